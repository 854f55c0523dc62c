// The commands of a playback window's running session: play modes and
// speed steps, single frame, reverse, sound, proportion, fisheye, digital
// zoom, region capture, snapshots, local recording and tags.

#include "widget_playback_video.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localsession.h"
#include "widget_popup.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydgroupchtable.h"
#include "ydplaybackscreenshotpic.h"
#include "ydtagwidget.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

namespace {

constexpr int kToastNotOpen = 787;
constexpr int kToastNoReverse = 1039;
constexpr int kToastSnapshotFailed = 211;
constexpr int kToastRecordStopFailed = 786;
constexpr int kToastRecordStartFailed = 261;
constexpr int kToastRecordStarted = 262;
constexpr int kToastRegionNotSaved = 1340;
constexpr int kTitleSnapshot = 1334;
constexpr int kTitleAddTag = 1679;
constexpr int kToastTagFailed = 691;
constexpr int kTextSingleStep = 1705;

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray indented(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Indented); }

const char *const kSlower[] = {"16 times slower", "8 times slower", "4 times slower", "2 times slower"};
const char *const kSlowerLabels[] = {">>1/16", ">>1/8", ">>1/4", ">>1/2"};
const char *const kFaster[] = {"2 times faster", "4 times faster", "8 times faster", "16 times faster"};
const char *const kFasterLabels[] = {">>2x", ">>4x", ">>8x", ">>16x"};
const char *const kReverse[] = {"2 times reverse", "4 times reverse", "8 times reverse", "16 times reverse"};
const char *const kReverseLabels[] = {"<<2x", "<<4x", "<<8x", "<<16x"};

QString playMode(const QString &op) { return QString::fromUtf8(compact(QJsonObject{{QStringLiteral("operation type"), op}})); }

QString proportionText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("full window");
    case 1: return QStringLiteral("picture proportion");
    case 2: return QStringLiteral("4:3 proportion");
    case 3: return QStringLiteral("16:9 proportion");
    default: return QString();
    }
}

QCursor iconCursor(const QString &name)
{
    const QIcon icon(QStringLiteral(":/%1.svg").arg(name));
    if (icon.isNull())
        return QCursor(Qt::CrossCursor);
    const QPixmap pm = icon.pixmap(QSize(32, 32));
    return QCursor(pm, pm.width() / 2, pm.height() / 2);
}

void toast(int textId, bool success) { YdPlaybackEnv::instance()->showMessage(languageText(textId), success); }

} // namespace

int Widget_Playback_Video::sendPlayMode(const QString &json)
{
    if (!m_bRemote)
        return local_session_set_play_mode(m_sdkFamily, m_session, json.toUtf8().constData());
    if (!m_dev)
        return -1;
    return m_dev->setPlayMode(m_session, json.toUtf8());
}

void Widget_Playback_Video::playControl(const QString &op)
{
    if (!m_open || !m_channel)
        return;
    if (sendPlayMode(playMode(op)) < 0)
        return;
    if (op == QLatin1String("normal")) {
        m_paused = false;
    } else {
        m_paused = true;
        m_playState = 1;
    }
}

int Widget_Playback_Video::resumeNormal()
{
    if (!m_open)
        return -1;
    m_restart = true;
    const int r = sendPlayMode(playMode(QStringLiteral("normal")));
    if (r == 0) {
        m_paused = false;
        m_playState = 2;
        setSpeedText(QString());
    }
    return r;
}

void Widget_Playback_Video::setSpeed(uchar step)
{
    if (!m_open || !m_channel)
        return;
    const int old = m_speedStep;
    m_speedStep = step;
    if (step < 1 || step > 10 || applySpeed() < 0) {
        m_speedStep = old;
        return;
    }
    m_singleFrame = false;
}

int Widget_Playback_Video::applySpeed()
{
    QString op = QStringLiteral("normal"), label;
    if (m_speedStep >= 1 && m_speedStep <= 4) {
        op = QLatin1String(kSlower[m_speedStep - 1]);
        label = QLatin1String(kSlowerLabels[m_speedStep - 1]);
    } else if (m_speedStep >= 6 && m_speedStep <= 9) {
        op = QLatin1String(kFaster[m_speedStep - 6]);
        label = QLatin1String(kFasterLabels[m_speedStep - 6]);
    }
    const int r = sendPlayMode(playMode(op));
    if (r >= 0) {
        m_paused = false;
        setSpeedText(label);
        if (m_speedStep != 5)
            m_playState = 1;
        tellSpeed(uint(m_speedStep));
    }
    return r;
}

int Widget_Playback_Video::applyStep(bool faster)
{
    const int step = faster ? m_fastStep : m_slowStep;
    QString op, label;
    if (faster && step >= 6 && step <= 9) {
        op = QLatin1String(kFaster[step - 6]);
        label = QLatin1String(kFasterLabels[step - 6]);
    } else if (!faster && step >= 1 && step <= 4) {
        op = QLatin1String(kSlower[step - 1]);
        label = QLatin1String(kSlowerLabels[step - 1]);
    } else {
        return -1;
    }
    const int r = sendPlayMode(playMode(op));
    if (r == 0) {
        setSpeedText(label);
        m_playState = 1;
        m_paused = false;
    }
    return r;
}

int Widget_Playback_Video::stepFaster()
{
    if (!m_open || !m_channel)
        return -1;
    int a = m_fastStep;
    if (m_singleFrame) {
        a = 5;
        m_singleFrame = false;
    }
    if (m_restart) {
        m_restart = false;
        m_fastStep = 6;
    } else {
        m_fastStep = a < 9 ? a + 1 : 6;
        if (m_fastStep < 6)
            m_fastStep = 6;
    }
    m_slowStep = 5;
    m_reverseStep = 0;
    const int r = applyStep(true);
    if (r < 0)
        m_fastStep = a;
    return r;
}

int Widget_Playback_Video::stepSlower()
{
    if (!m_open || !m_channel)
        return -1;
    int a = m_slowStep;
    if (m_singleFrame) {
        a = 5;
        m_singleFrame = false;
    }
    if (m_restart) {
        m_restart = false;
        m_slowStep = 4;
    } else {
        m_slowStep = a > 1 ? a - 1 : 4;
        if (m_slowStep > 4)
            m_slowStep = 4;
    }
    m_fastStep = 5;
    m_reverseStep = 0;
    const int r = applyStep(false);
    if (r < 0)
        m_slowStep = a;
    return r;
}

int Widget_Playback_Video::stepReverse()
{
    if (!m_session || !m_channel)
        return -1;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(m_channel);
    if (!device)
        return -1;
    if (!device->paramWrap() || !device->paramWrap()->supportBackwardPlay()) {
        toast(kToastNoReverse, false);
        return -1;
    }
    if (m_singleFrame) {
        m_singleFrame = false;
        m_reverseStep = 0;
    }
    const int saved = m_reverseStep;
    if (m_restart || saved > 3) {
        m_restart = false;
        m_reverseStep = 1;
    } else {
        m_reverseStep = saved + 1;
    }
    m_slowStep = m_fastStep = 5;
    const int r = sendPlayMode(playMode(QLatin1String(kReverse[m_reverseStep - 1])));
    if (r != 0) {
        m_reverseStep = saved;
        return r;
    }
    setSpeedText(QLatin1String(kReverseLabels[m_reverseStep - 1]));
    m_playState = 1;
    m_paused = false;
    return r;
}

int Widget_Playback_Video::singleFrame()
{
    if (!m_channel || !m_session)
        return -1;
    const int r = sendPlayMode(playMode(QStringLiteral("single frame")));
    if (r != 0)
        return r;
    setSpeedText(YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::CustomerProfileA)
                         ? languageText(kTextSingleStep)
                         : QStringLiteral(">>>"));
    m_playState = 1;
    m_paused = false;
    if (((isCurrentWindow() && !m_fisheyeDialog) || m_smartMode) && !m_singleFrame) {
        m_singleFrame = true;
        emit updateVideoSpeed(10);
    }
    if (m_fisheyeDialog)
        emit updateFisheyeWidgetSpeed(10);
    return r;
}

// ---- sound and picture -----------------------------------------------------------

void Widget_Playback_Video::openSound()
{
    if (!m_channel || !m_session || (m_bRemote && !m_dev))
        return;
    const int r = m_bRemote ? m_dev->enableSound(m_session, 1) : local_session_enable_sound(m_sdkFamily, m_session, 1);
    if (r == 0) {
        m_soundOpen = true;
        emit updateVideoSound(true);
    }
}

void Widget_Playback_Video::closeSound()
{
    if (!m_channel || !m_session || (m_bRemote && !m_dev))
        return;
    const int r = m_bRemote ? m_dev->enableSound(m_session, 0) : local_session_enable_sound(m_sdkFamily, m_session, 0);
    if (r == 0) {
        m_soundOpen = false;
        emit updateVideoSound(false);
    }
}

void Widget_Playback_Video::setVolume(uint volume)
{
    if (!m_channel || !m_session)
        return;
    if (m_bRemote && m_dev)
        m_dev->setVolume(m_session, volume);
    else if (!m_bRemote)
        local_session_set_volume(m_sdkFamily, m_session, volume);
}

void Widget_Playback_Video::setProportion(int type)
{
    if (!m_session || !m_dev)
        return;
    QString p = proportionText(type);
    if (m_portrait) {
        p = QStringLiteral("picture proportion");
        type = 1;
    }
    m_prevProportion = m_proportion;
    m_proportion = type;
    m_dev->setDisplayProportion(m_session, compact(QJsonObject{{QStringLiteral("proportion"), p}}));
}

void Widget_Playback_Video::setFisheyeMode(uint mode)
{
    if (!m_open || !m_session)
        return;
    m_fisheyeMouse = mode != 41;
    if (m_bRemote) {
        if (m_channel)
            m_channel->setPlaybackFishEyeMode(int(mode));
        if (m_dev)
            m_dev->setFisheyeMode(m_session, mode);
    } else {
        if (m_channel)
            m_channel->setLocalPlaybackFishEyeMode(int(mode));
        local_session_fish_set_mode(m_sdkFamily, m_session, mode);
    }
}

void Widget_Playback_Video::setFisheyeZoomFlags(bool fisheyeMouse, bool zoom)
{
    m_fisheyeMouse = fisheyeMouse;
    m_zoom = zoom;
}

void Widget_Playback_Video::fisheyeMouseEvent(QEvent *event)
{
    QString flag;
    QPoint at;
    int delta = 0;
    bool wheel = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_fishPress = m_fishLast = static_cast<QMouseEvent *>(event)->pos();
        flag = QStringLiteral("mouse lbutton down");
        at = m_fishLast;
        break;
    case QEvent::MouseButtonRelease:
        flag = QStringLiteral("mouse lbutton up");
        at = m_fishLast;
        break;
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton b = static_cast<QMouseEvent *>(event)->button();
        flag = b == Qt::LeftButton ? QStringLiteral("mouse lbutton dbclick")
               : b == Qt::RightButton ? QStringLiteral("mouse rbutton dbclick")
                                      : QString();
        at = m_fishLast;
        break;
    }
    case QEvent::MouseMove:
        m_fishLast = static_cast<QMouseEvent *>(event)->pos();
        flag = QStringLiteral("mouse move");
        at = m_fishLast;
        break;
    case QEvent::Wheel:
        flag = QStringLiteral("mouse wheel");
        delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        wheel = true;
        at = m_fishLast;
        break;
    default:
        return;
    }
    const double w = std::max(1, m_video->width()), h = std::max(1, m_video->height());
    QJsonObject o{{QStringLiteral("mouse flag"), flag}, {QStringLiteral("mouse x"), at.x() / w},
                  {QStringLiteral("mouse y"), at.y() / h}};
    if (wheel)
        o[QStringLiteral("mouse delta")] = delta;
    if (m_bRemote && m_dev && m_session)
        m_dev->fishMouseControl(m_session, indented(o));
    else if (!m_bRemote && m_session)
        local_session_fish_control(m_sdkFamily, m_session, indented(o).constData());
}

// ---- digital zoom -----------------------------------------------------------------

void Widget_Playback_Video::sendViewArea(double left, double top, double right, double bottom)
{
    const float area[4] = {float(left), float(top), float(right), float(bottom)};
    if (m_bRemote && m_dev && m_session)
        m_dev->adjustViewArea(m_session, area);
    else if (!m_bRemote && m_session)
        local_session_adjust_view_area(m_sdkFamily, m_session, area);
}

void Widget_Playback_Video::OpenOrCloseZoom()
{
    if (!m_open) {
        toast(kToastNotOpen, false);
        return;
    }
    if (m_zoom) {
        m_zoom = false;
        m_zoomPress = m_zoomCurrent = QPoint(0, 0);
        m_zoomSelection = m_zoomArea = QRect();
        setProportion(m_prevProportion);
        // The stream is as upright as before the zoom: a landscape one keeps
        // the proportions the operator chooses.
        m_portrait = m_portraitBeforeZoom;
        sendViewArea(0, 0, 1, 1);
        m_video->unsetCursor();
        publishDrawState();
        return;
    }
    if (m_screenShot) {
        OpenOrCloseScreenShot();
        emit sendSetScreenShotorZoom(2);
    }
    m_portraitBeforeZoom = m_portrait;
    m_portrait = false;
    if (m_session && m_dev) {
        m_prevProportion = m_proportion;
        m_proportion = 0;
        m_dev->setDisplayProportion(m_session, compact(QJsonObject{{QStringLiteral("proportion"), QStringLiteral("full window")}}));
    }
    m_zoom = true;
    m_video->setCursor(iconCursor(QStringLiteral("preview/zoom_mouse_icon")));
    publishDrawState();
}

void Widget_Playback_Video::zoomMouseEvent(QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress) {
        m_zoomPress = m_zoomCurrent = static_cast<QMouseEvent *>(event)->pos();
        m_pressed = true;
        return;
    }
    if (t == QEvent::MouseMove) {
        if (!m_pressed)
            return;
        const QPoint p = static_cast<QMouseEvent *>(event)->pos();
        if (std::abs(p.x() - m_zoomPress.x()) < 4 || std::abs(p.y() - m_zoomPress.y()) < 4)
            return;
        m_zoomCurrent = p;
        m_zoomSelection = QRect(m_zoomPress, m_zoomCurrent);
        publishDrawState();
        return;
    }
    if (t != QEvent::MouseButtonRelease)
        return;
    const QTime now = QTime::currentTime();
    if (m_lastZoomRelease.isValid() && m_lastZoomRelease.msecsTo(now) >= 0 && m_lastZoomRelease.msecsTo(now) < 300)
        m_zoomPress = m_zoomCurrent; // a double click counts as a click
    m_lastZoomRelease = now;
    if (m_zoomPress == m_zoomCurrent && m_zoom) {
        m_zoomSelection = m_zoomArea = QRect();
        sendViewArea(0, 0, 1, 1);
        publishDrawState();
        return;
    }
    const int dx = std::abs(m_zoomCurrent.x() - m_zoomPress.x()), dy = std::abs(m_zoomCurrent.y() - m_zoomPress.y());
    if (dx <= 3 || dy <= 3) {
        m_zoomSelection = QRect();
        publishDrawState();
        m_video->update();
        return;
    }
    m_pressed = false;
    const QRect sel = QRect(m_zoomPress, m_zoomCurrent).normalized();
    if (sel.width() == 0 && sel.height() == 0) {
        m_zoomArea = QRect();
        return;
    }
    const double w = std::max(1, m_video->width()), h = std::max(1, m_video->height());
    if (m_zoomArea.isEmpty()) {
        m_zoomArea = sel;
    } else {
        const double sx = m_zoomArea.width() / w, sy = m_zoomArea.height() / h;
        const QRect inner(int(sel.left() * sx + m_zoomArea.left()), int(sel.top() * sy + m_zoomArea.top()),
                          int(sel.width() * sx), int(sel.height() * sy));
        if (inner.width() < 10 || inner.height() < 10) {
            m_zoomSelection = QRect();
            publishDrawState();
            m_video->update();
            return;
        }
        m_zoomArea = inner;
    }
    const double left = std::min(1.0, m_zoomArea.left() / w), top = std::min(1.0, m_zoomArea.top() / h);
    const double right = std::min(1.0, (m_zoomArea.left() + m_zoomArea.width()) / w);
    const double bottom = std::min(1.0, (m_zoomArea.top() + m_zoomArea.height()) / h);
    const bool degenerate = (left == 1 && right == 1 && (top == bottom || (top < 0 && bottom < 0))) ||
                            (top == 1 && bottom == 1 && (left == right || (left < 0 && right < 0))) ||
                            (left <= 0 && top <= 0 && right <= 0 && bottom <= 0);
    if (degenerate) {
        m_zoomArea = m_zoomSelection;
        m_zoomSelection = QRect();
        m_pressed = false;
        publishDrawState();
        m_video->update();
        return;
    }
    sendViewArea(left, top, right, bottom);
    m_zoomSelection = QRect();
    publishDrawState();
}

// ---- region capture --------------------------------------------------------------------

void Widget_Playback_Video::OpenOrCloseScreenShot()
{
    if (!m_open) {
        toast(kToastNotOpen, false);
        return;
    }
    emit pauseOrStartPreview(m_screenShot);
    if (m_screenShot) {
        m_screenShot = false;
        m_capPress = m_capCurrent = QPoint(0, 0);
        m_RectForScreenShot = QRect();
        m_video->unsetCursor();
        publishDrawState();
        return;
    }
    if (m_zoom) {
        OpenOrCloseZoom();
        emit sendSetScreenShotorZoom(1);
    }
    m_screenShot = true;
    m_video->setCursor(iconCursor(QStringLiteral("preview/Cut_mouse_icon")));
    publishDrawState();
}

void Widget_Playback_Video::captureMouseEvent(QEvent *event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress) {
        m_capPress = m_capCurrent = static_cast<QMouseEvent *>(event)->pos();
        m_capSelecting = true;
        return;
    }
    if (t == QEvent::MouseMove) {
        if (!m_capSelecting)
            return;
        const QPoint p = static_cast<QMouseEvent *>(event)->pos();
        m_capCurrent = QPoint(std::clamp(p.x(), 0, width()), std::clamp(p.y(), 0, height() - m_titleBar->height()));
        m_RectForScreenShot = QRect(std::min(m_capPress.x(), m_capCurrent.x()), std::min(m_capPress.y(), m_capCurrent.y()),
                                    std::abs(m_capCurrent.x() - m_capPress.x()), std::abs(m_capCurrent.y() - m_capPress.y()));
        publishDrawState();
        return;
    }
    if (t != QEvent::MouseButtonRelease || !m_capSelecting)
        return;
    const QRect rect = m_RectForScreenShot;
    auto clear = [this] {
        m_capPress = m_capCurrent = QPoint(0, 0);
        m_RectForScreenShot = QRect();
        m_capSelecting = false;
        publishDrawState();
        m_video->update();
    };
    if (rect.width() < 10 || rect.height() < 10) {
        clear();
        return;
    }
    // The red frame of the selection is drawn for one more picture or so.
    QPointer<Widget_Playback_Video> self(this);
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    if (!self)
        return;
    captureRegion(rect);
    clear();
}

void Widget_Playback_Video::captureRegion(const QRect &rect)
{
    // Leave the red frame out.
    const QRect inner(rect.x() + 2, rect.y() + 2, rect.width() - 4, rect.height() - 4);
    QPixmap picture = m_video->grab(inner);
    auto *content = new YdPlayBackScreenShotPic;
    content->setPicture(picture);
    Dialog_Base dialog(content, languageText(kTitleSnapshot), this);
    QPointer<Widget_Playback_Video> self(this);
    const int result = YdPlaybackEnv::instance()->runDialog(&dialog);
    if (!self || result != 0)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    const QString path = env->captureFilePath(QDateTime::currentDateTime(), m_channel);
    if (picture.isNull() || path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) || !picture.save(path)) {
        toast(kToastRegionNotSaved, false);
        return;
    }
    env->snapshotSaved(m_channel, QDate::currentDate());
    env->showSavedFile(path, true, ToastPictureSaved);
}

// ---- snapshot and recording through the player -------------------------------------------

QDateTime Widget_Playback_Video::labelTime() const
{
    // Not read back from the label: it is written for the interface's calendar.
    return m_shownTime;
}

int Widget_Playback_Video::capturePicture()
{
    if (!m_open || !m_channel)
        return -1;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QDateTime time = labelTime();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    const QString path = env->captureFilePath(time, m_channel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    int r = -1;
    const QByteArray request = compact(QJsonObject{{QStringLiteral("picture name"), path}});
    if (m_bRemote && m_dev)
        r = m_dev->capturePicture(m_session, request);
    else if (!m_bRemote)
        r = local_session_capture(m_sdkFamily, m_session, request.constData());
    if (r == -1) {
        QFile::remove(path);
        if (env->showSavePath())
            toast(kToastSnapshotFailed, false);
        return r;
    }
    env->snapshotSaved(m_channel, time.date());
    if (env->showSavePath())
        env->showSavedFile(path, true, ToastPictureSaved);
    return r;
}

QDateTime Widget_Playback_Video::playedOrNow()
{
    char text[64] = {};
    const int read = m_bRemote ? (m_dev ? m_dev->getPlayedTimeText(m_session, text, sizeof text - 1) : -1)
                               : local_session_get_played_time(m_sdkFamily, m_session, text, sizeof text - 1);
    if (read == 0) {
        const QDateTime t = textLocale().toDateTime(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (t.isValid())
            return t;
    }
    return QDateTime::currentDateTime();
}

void Widget_Playback_Video::toggleRecord()
{
    if (!m_open || !m_channel || !m_session)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    const QDateTime played = playedOrNow();
    if (m_recording) {
        const int r = m_bRemote ? (m_dev ? m_dev->stopLocalRecord(m_session) : -1)
                                : local_session_stop_record(m_sdkFamily, m_session);
        if (r != 0) {
            // What the player wrote before the failed stop may be all there
            // is of this recording: the file stays where it is, and the
            // toast says where.
            env->showMessage(QStringLiteral("%1 %2").arg(languageText(kToastRecordStopFailed), m_recordVideoPath),
                             false);
        } else {
            if (!env->deviceLoginMode())
                env->recordingFinished(m_channel, played);
            // Stored as well: the channel tree marks the channels that hold
            // local recordings from the stored rows after a restart.
            m_channel->row.HasRecord = true;
            ydgroupChTable().updateChannel(&m_channel->row);
            if (env->showSavePath())
                env->showSavedFile(m_recordVideoPath, true, ToastVideoSaved);
        }
        m_recording = false;
        emit updateVideoRecord(false);
        return;
    }
    QDateTime time = labelTime();
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    const QString video = env->recordFilePath(time, m_channel);
    const int dot = video.lastIndexOf(QLatin1Char('.'));
    const QString picture = (dot > 0 ? video.left(dot) : video) + QStringLiteral(".png");
    m_recordVideoPath = video;
    m_recordPicturePath = picture;
    QDir().mkpath(QFileInfo(video).absolutePath());
    const QJsonObject request{{QStringLiteral("file name"), video},
                              {QStringLiteral("picture name"), picture},
                              {QStringLiteral("max single file size"), env->recordFileSizeMb()}};
    const int r = m_bRemote ? (m_dev ? m_dev->startLocalRecord(m_session, compact(request)) : -1)
                            : local_session_start_record(m_sdkFamily, m_session, compact(request).constData());
    if (r != 0) {
        m_recording = false;
        if (env->showSavePath())
            toast(kToastRecordStartFailed, false);
    } else {
        env->recordingStarted(m_channel, video, played);
        m_recording = true;
        if (env->showSavePath())
            toast(kToastRecordStarted, true);
    }
    emit updateVideoRecord(m_recording);
}

// ---- tags ---------------------------------------------------------------------------------

void Widget_Playback_Video::addTag(bool quick)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(m_channel);
    if (!device)
        return;
    const QDate day = textLocale().toDateTime(m_begin, QStringLiteral("yyyy-MM-dd hh:mm:ss")).date();
    const QDateTime time(day, m_timeCtrl ? m_timeCtrl->curTime(m_index) : QTime(0, 0, 0));
    const QString channelName = device->channelName(uint(m_channel->channelIndex()));
    QString name = QStringLiteral("Tag");
    if (!quick) {
        auto *tag = new YdTagWidget;
        tag->setTagInfo(channelName, formatDateTimeForLanguage(time, QStringLiteral("yyyy/MM/dd hh:mm:ss")), name);
        Dialog_Base dialog(tag, languageText(kTitleAddTag), this);
        dialog.activateWindow();
        dialog.raise();
        emit AddTagSig();
        QPointer<Widget_Playback_Video> self(this);
        QPointer<DeviceIteminfo> alive(device);
        const int result = env->runDialog(&dialog);
        if (!self || !alive || result != 0)
            return;
        name = tag->tagName();
    }
    const QJsonObject data{{QStringLiteral("channel"), QJsonArray{channelName}},
                           {QStringLiteral("Tag_name"), name},
                           {QStringLiteral("Tag_date"), formatDate(time.date(), QStringLiteral("MM/dd/yyyy"))},
                           {QStringLiteral("Tag_time"), formatTime(time.time(), QStringLiteral("hh:mm:ss"))},
                           {QStringLiteral("label_id"), 0},
                           {QStringLiteral("record_id"), 0},
                           {QStringLiteral("operate"), 0}};
    // The next tag reply of the device answers this request; a failed one
    // (or a device that cannot take the request) is said.
    auto reply = std::make_shared<QMetaObject::Connection>();
    *reply = connect(device, &DeviceIteminfo::sendAddTagName, this, [reply](int, const QJsonObject &obj, int res) {
        QObject::disconnect(*reply);
        if (res != 0 || obj.value(QStringLiteral("result")).toString() != QLatin1String("success"))
            toast(kToastTagFailed, false);
    });
    if (!env->postTag(device,
                      QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("version"), QStringLiteral("1.0")}})) {
        QObject::disconnect(*reply);
        toast(kToastTagFailed, false);
    }
}
