/*
 * Plays one local clip at a time inside a widget that swaps between a still picture and a video
 * surface. Clicking the picture reads the clip's first bytes to choose a player family, then opens
 * a session that draws into the video widget. Status texts come back through a relay object into
 * customEvent, while draw messages arrive on a player thread and cross over by a signal. stop() is
 * the common way back to the still picture: it runs before a new file is taken, after errors and
 * at the clip's end. The session pointer and the family belong together, as session calls pass
 * both.
 */
#include "ydalarmplaybackwidget.h"

#include "json_document.h"
#include "sessionstatusrelay.h"
#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "devevents.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localsession.h"
#include "model_msghelper.h"
#include "playbacksurface.h"
#include "sdk_facade.h"
#include "skin_paths.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydplay.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kSessionKind = DevEventType::LocalPlaybackStatus;
// Shared by all players in the process and read at each open, so a change reaches the next clip
// started, not one already playing.
int g_strategy = 0;

// Does nothing when there is no message helper. The defaults give a failure message lasting three
// seconds.
void toast(const QString &text, bool success = false, int kind = 0, int ms = 3000)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, kind, false, ms, true);
}

YdClientSvgPushBtn *barButton(QWidget *parent, int tip, const char *image)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setFixedSize(24, 24);
    b->setToolTip(languageText(tip));
    b->setImage(imagePath(QString::fromLatin1(image)), QString(), 4, 2);
    return b;
}

} // namespace

// ---- control bar ------------------------------------------------------------------

YdAlarmControlBar::YdAlarmControlBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(6);
    row->setContentsMargins(0, 3, 0, 3);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_play = barButton(this, 175, "playback/Controlbar_pause");
    m_stop = barButton(this, 268, "preview/CtrBar_stop");
    m_capture = barButton(this, 30, "preview/CtrBar_snap");
    m_fullScreen = barButton(this, 99, "preview/CtrBar_fullscreen");
    m_play->enableLeaveCheck();
    // Equal stretches at both ends keep the four buttons centred at any bar width.
    row->addStretch();
    row->addWidget(m_play);
    row->addWidget(m_stop);
    row->addWidget(m_capture);
    row->addWidget(m_fullScreen);
    row->addStretch();
    connect(m_play, &QPushButton::clicked, this, &YdAlarmControlBar::playOrPauseReq);
    connect(m_stop, &QPushButton::clicked, this, &YdAlarmControlBar::stopReq);
    connect(m_capture, &QPushButton::clicked, this, &YdAlarmControlBar::captureReq);
    connect(m_fullScreen, &QPushButton::clicked, this, &YdAlarmControlBar::fullScreenReq);
}

YdAlarmControlBar::~YdAlarmControlBar() = default;

void YdAlarmControlBar::setPaused(bool paused)
{
    // Tooltip and picture name what the next click will do, not the current state.
    m_play->setToolTip(languageText(paused ? 190 : 175));
    m_play->setImage(imagePath(paused ? QStringLiteral("playback/Controlbar_play")
                                      : QStringLiteral("playback/Controlbar_pause")),
                     QString(), 4, 2);
}

void YdAlarmControlBar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The translucent attribute leaves the bar without a ground of its own, so this fill supplies
    // it behind the buttons.
    p.fillRect(rect(), QColor(43, 44, 46));
    QWidget::paintEvent(event);
}

// ---- player -----------------------------------------------------------------------

YdAlarmPlayBackWidget::YdAlarmPlayBackWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdAlarmPlayBackWidget"));
    // A widget not yet shown gets its resize event only when it is shown. By then m_bar exists,
    // which placeBar() needs because resizeEvent() calls it without a null check.
    resize(400, 300);
    auto *form = new QVBoxLayout(this);
    form->setSpacing(0);
    form->setContentsMargins(0, 0, 0, 0);
    m_picture = new YdFacePicWidget(this);
    m_picture->setObjectName(QStringLiteral("m_pause"));
    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("m_video"));
    form->addWidget(m_picture);
    form->addWidget(m_video);
    // The bar is left out of the layout so that it can lie over the video; placeBar() positions
    // it.
    m_bar = new YdAlarmControlBar(this);
    m_bar->hide();
    m_picture->setPlayMark(true);
    // Non-empty bytes show the play button; the picture itself comes from the path.
    m_picture->setPicData(QByteArray("1"));
    m_picture->setPicPath(imagePath(QStringLiteral("playback/playeritem")));
    m_video->hide();
    m_pictureTimer.setInterval(kPictureMs);
    connect(&m_pictureTimer, &QTimer::timeout, this, &YdAlarmPlayBackWidget::delayshowPic);
    connect(m_bar, &YdAlarmControlBar::playOrPauseReq, this, &YdAlarmPlayBackWidget::play);
    connect(m_bar, &YdAlarmControlBar::stopReq, this, &YdAlarmPlayBackWidget::stop);
    connect(m_bar, &YdAlarmControlBar::captureReq, this, &YdAlarmPlayBackWidget::capture);
    connect(m_bar, &YdAlarmControlBar::fullScreenReq, this, &YdAlarmPlayBackWidget::fullScreen);
    // Emitted on a player thread: the slot runs queued on the GUI thread.
    connect(this, &YdAlarmPlayBackWidget::sendalarmlocalplaymsgsig, this,
            &YdAlarmPlayBackWidget::recvalarmlocalplaymsgsig, Qt::UniqueConnection);
}

YdAlarmPlayBackWidget::~YdAlarmPlayBackWidget()
{
    if (m_session) {
        local_session_close(m_family, m_session);
        m_session = nullptr;
    }
}

// Can run inside the relay's own callback, since customEvent() calls stop(). Deleting the relay
// here would destroy it while that callback is still on the stack.
void YdAlarmPlayBackWidget::releaseStatusRelay()
{
    if (auto *relay = static_cast<SessionStatusRelay *>(m_statusRelay.data()))
        relay->release();
    m_statusRelay = nullptr;
}

void YdAlarmPlayBackWidget::setOpenStrategy(int strategy) { g_strategy = strategy; }

// Only the last suffix is replaced: "a/clip.avi" keeps "a/clip." and becomes "a/clip.png". A name
// without a suffix, "a/clip", gets ".png" appended.
QString YdAlarmPlayBackWidget::clipPicturePath(const QString &clip)
{
    const QString suffix = QFileInfo(clip).suffix();
    if (suffix.isEmpty())
        return clip + QStringLiteral(".png");
    return clip.left(clip.size() - suffix.size()) + QStringLiteral("png");
}

// Chooses the player from the file's leading bytes, not its suffix. Only a failed open gives
// Unreadable; files shorter than eight bytes and unknown headers fall to OwnPlayer.
int YdAlarmPlayBackWidget::getFileFactory(QString file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Unreadable;
    const QByteArray head = f.read(8);
    if (head.size() < 8 || head == "ALYDFile")
        return OwnPlayer;
    if (head.startsWith("IMKH"))
        return HikvisionPlayer;
    if (head.startsWith("DHAV"))
        return DahuaPlayer;
    return OwnPlayer;
}

void YdAlarmPlayBackWidget::setFile(const QString &path)
{
    // Must come before the path changes, so that an open session ends with the clip it was opened
    // for.
    stop();
    m_path = path;
    const QString picture = clipPicturePath(path);
    // If a timer from an earlier clip is still running, its next tick finds this picture too and
    // stops itself.
    if (QFileInfo::exists(picture))
        m_picture->setPicPath(picture);
    else if (!m_pictureTimer.isActive())
        m_pictureTimer.start();
}

// Runs every 500 ms until the picture file appears. Each tick that misses shows the placeholder,
// which also replaces the picture of the previous clip.
void YdAlarmPlayBackWidget::delayshowPic()
{
    const QString picture = clipPicturePath(m_path);
    if (!m_path.isEmpty() && QFileInfo::exists(picture)) {
        m_picture->setPicPath(picture);
        m_pictureTimer.stop();
        return;
    }
    m_picture->setPicPath(imagePath(QStringLiteral("playback/playeritem")));
}

// Serves as both start and pause switch: with a session open it toggles, otherwise it opens the
// clip.
void YdAlarmPlayBackWidget::play()
{
    m_picture->hide();
    m_video->show();
    m_bar->show();
    m_bar->raise();
    placeBar();
    if (m_session) {
        // The state and the button change only when the player accepts the mode by returning 0, so
        // a refused request leaves both as they were.
        if (m_state == Playing && changePlayState(QStringLiteral("pause")) == 0) {
            m_state = Paused;
            m_bar->setPaused(true);
        } else if (m_state == Paused && changePlayState(QStringLiteral("normal")) == 0) {
            m_state = Playing;
            m_bar->setPaused(false);
        }
        return;
    }
    if (m_path.isEmpty())
        return;
    // Set only while no session is open. Changing it later would send the close, capture and mode
    // calls to the wrong player family.
    m_family = getFileFactory(m_path);
    if (m_family == Unreadable) {
        // Brings back the still picture, since the video and bar were already shown above.
        stop();
        toast(languageText(1120));
        return;
    }
    QJsonObject request;
    request.insert(QStringLiteral("file name"), m_path);
    request.insert(QStringLiteral("strategy"), g_strategy);
    auto *relay = new SessionStatusRelay(this, [this](QEvent *e) { customEvent(e); });
    ydLocalPlaybackParam param;
    param.receiver = relay;
    param.user = this;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Indented);
    param.window = reinterpret_cast<void *>(m_video->winId());
    param.draw = reinterpret_cast<sdk_draw_callback>(&YdAlarmPlayBackWidget::drawCallback);
    int error = -1;
    void *session = local_session_open_playback(m_family, kSessionKind, param, &error);
    if (session) {
        m_session = session;
        m_statusRelay = relay;
        m_video->setPlaying(true);
        m_state = Playing;
        m_bar->setPaused(false);
        return;
    }
    // The relay is not yet stored in m_statusRelay, so stop() would not find it and it has to be
    // deleted here.
    delete relay;
    stop();
    // The suffix only picks the error text, in either letter case: "A.AVI" gives 653, other
    // suffixes 654.
    const bool avi = QFileInfo(m_path).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0;
    toast(languageText(avi ? 653 : 654));
    // stop() resets this only when it closes a session, and here none was opened.
    m_video->setPlaying(false);
}

int YdAlarmPlayBackWidget::changePlayState(QString type)
{
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("operation type"), type}}).toJson(QJsonDocument::Compact);
    return local_session_set_play_mode(m_family, m_session, json.constData());
}

// May be called with nothing open: the close is skipped and the widgets simply return to the still
// picture.
void YdAlarmPlayBackWidget::stop()
{
    if (m_session) {
        m_video->setPlaying(false);
        local_session_close(m_family, m_session);
        m_session = nullptr;
    }
    releaseStatusRelay();
    m_state = Stopped;
    m_picture->show();
    m_video->hide();
    m_bar->hide();
}

void YdAlarmPlayBackWidget::capture()
{
    const QString time = formatDateTime(yd::Clock::instance().now(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString path = playbackSnapshotPath(m_path, time);
    if (path.isEmpty()) {
        toast(languageText(657));
        return;
    }
    // A picture taken earlier in the same second keeps its file: only what
    // this snapshot wrote is removed when it fails.
    const bool existed = QFileInfo::exists(path);
    // Stays -1 without a session, so a capture while stopped ends in the failure message.
    int result = -1;
    if (m_session) {
        const QByteArray json =
            QJsonDocument(QJsonObject{{QStringLiteral("picture name"), path}}).toJson(QJsonDocument::Compact);
        result = local_session_capture(m_family, m_session, json.constData());
    }
    if (result == 0) {
        toast(path, true, 1);
        return;
    }
    if (!existed)
        QFile::remove(path);
    toast(languageText(657));
}

void YdAlarmPlayBackWidget::fullScreen()
{
    // Ends playback here before the clip is handed on; m_path survives stop() and is still valid
    // for the signal.
    stop();
    emit videoFullScreen(m_path);
}

// Reached through the relay's callback as well as Qt's own dispatch. Other event types and
// payloads that yield no JSON object are ignored.
void YdAlarmPlayBackWidget::customEvent(QEvent *event)
{
    if (int(event->type()) != kSessionKind)
        return;
    const QJsonObject o = yd::json::parse(static_cast<QDevDataEvent *>(event)->payload()).object();
    if (o.isEmpty())
        return;
    const QString status = o.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("file play end")) {
        stop();
    } else if (status == QLatin1String("check crc failed")) {
        toast(languageText(2396), false, 0, 10000);
        stop();
    } else if (status == QLatin1String("create decoder failed")) {
        const int family = m_family;
        stop();
        toast(languageText(1117));
        if (map_login_type(family) == 0)
            sdk_play_clear_flag(0);
    } else if (status == QLatin1String("render picture")) {
        // A status can arrive after the session was closed; without this check the hidden video
        // would be marked as playing.
        if (m_session)
            m_video->setPlaying(true);
    }
}

void YdAlarmPlayBackWidget::drawCallback(const YdPlayDrawInfo *info, void *context)
{
    if (!info)
        return;
    unsigned char message = info->message;
    // Reaches the player only while its session is registered: a close
    // unregisters it under the same lock before the player is gone.
    local_session_with_user(
        context,
        [](void *user, void *arg) {
            // The signal takes the byte by value, so the queued delivery does not depend on the
            // local variable this pointer refers to.
            emit static_cast<YdAlarmPlayBackWidget *>(user)->sendalarmlocalplaymsgsig(
                *static_cast<unsigned char *>(arg));
        },
        &message);
}

void YdAlarmPlayBackWidget::recvalarmlocalplaymsgsig(unsigned char msg)
{
    // The session may have closed between the emit and this queued call, so it is checked again
    // here.
    if (!m_session || msg != 2)
        return;
    qInfo() << "YdAlarmPlayBackWidget resetres:" << local_session_reset_play(m_family, m_session);
}

void YdAlarmPlayBackWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_picture->isVisible()) {
        // Ensures no session is left, so that play() opens the clip from its start instead of
        // toggling pause.
        stop();
        play();
    }
    QWidget::mouseReleaseEvent(event);
}

void YdAlarmPlayBackWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    stop();
    emit videoFullScreen(m_path);
    QWidget::mouseDoubleClickEvent(event);
}

void YdAlarmPlayBackWidget::enterEvent(QEvent *event)
{
    // Over the still picture the bar stays hidden, as there is no session to control.
    if (m_session && m_video->isVisible()) {
        m_bar->show();
        m_bar->raise();
    }
    event->ignore();
}

void YdAlarmPlayBackWidget::leaveEvent(QEvent *event)
{
    m_bar->hide();
    event->ignore();
}

void YdAlarmPlayBackWidget::resizeEvent(QResizeEvent *event)
{
    placeBar();
    QWidget::resizeEvent(event);
}

void YdAlarmPlayBackWidget::placeBar()
{
    // Leaves one pixel free on each side: at 400 by 300 the 30 pixel bar sits at x 1, y 270 and is
    // 398 wide.
    m_bar->setGeometry(1, height() - m_bar->height(), width() - 2, m_bar->height());
}
