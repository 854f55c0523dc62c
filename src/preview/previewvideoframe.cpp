#include "previewvideoframe.h"

#include "date_text.h"
#include "previewinstantplayback.h"
#include <QPointer>

#include "deviceiteminfo.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewdrag.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "ydchanneldata.h"
#include "ydvideoscreen.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace {
// Cells by drag id; ids are never reused, so a stale id finds nothing.
QHash<quint64, PreviewVideoFrame *> &framesById()
{
    static QHash<quint64, PreviewVideoFrame *> h;
    return h;
}
quint64 g_nextDragId = 1;
PreviewVideoFrame::DragRunner &dragRunner()
{
    static PreviewVideoFrame::DragRunner runner;
    return runner;
}
} // namespace

void PreviewVideoFrame::setDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

PreviewVideoFrame::PreviewVideoFrame(YdVideoScreen *wall)
    : QFrame(wall), m_wall(wall), m_video(new PreviewVideo(this)), m_dragId(g_nextDragId++)
{
    framesById().insert(m_dragId, this);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("PreviewVideoFrame"));
    m_video->setFrame(this);
    m_video->setWall(wall);
    connect(m_video, &PreviewVideo::videoStatusChanged, this, &PreviewVideoFrame::videoStatusChanged);
    connect(m_video, &PreviewVideo::ChNStalkStatusChanged, this, &PreviewVideoFrame::ChNStalkStatusChangedreq);
    if (wall) {
        connect(m_video, &PreviewVideo::stopAllPreview, wall, &YdVideoScreen::stopAllPreviewClicked);
        connect(m_video, &PreviewVideo::SendActivatePreviewSig, wall, &YdVideoScreen::ActivatePreview);
        connect(m_video, &PreviewVideo::talkChangeSound, wall, &YdVideoScreen::talkSound);
        connect(m_video, &PreviewVideo::openMACPreview, wall, &YdVideoScreen::previewStart);
    }
    placeVideo();
    qDebug() << "start prev:" << m_video;
}

namespace {
// At most one instant playback in the program, on whichever cell asked last.
QPointer<PreviewInstantPlayback> &instantPlayback()
{
    static QPointer<PreviewInstantPlayback> widget;
    return widget;
}
constexpr qint64 kInstantPlaybackSpanMs = 600000;
} // namespace

PreviewVideoFrame::~PreviewVideoFrame()
{
    framesById().remove(m_dragId);
    // Whichever cell shows it, the widget goes with any cell.
    delete instantPlayback().data();
}

bool PreviewVideoFrame::isInstantPlaybackOpen(const PreviewVideoFrame *frame, bool onThisFrame)
{
    PreviewInstantPlayback *w = instantPlayback();
    if (!w || !w->isVisible())
        return false;
    return !onThisFrame || w->parentWidget() == frame;
}

void PreviewVideoFrame::instantSoundLeaves()
{
    if (!isInstantPlaybackOpen(this, true))
        return;
    PreviewInstantPlayback *player = instantPlayback();
    m_instantSoundWasOn = player->soundOn();
    if (m_instantSoundWasOn)
        player->OpenSoundOn();
}

void PreviewVideoFrame::instantSoundReturns()
{
    if (!isInstantPlaybackOpen(this, true))
        return;
    PreviewInstantPlayback *player = instantPlayback();
    if (!player->soundOn() && m_instantSoundWasOn)
        player->OpenSoundOn();
}

void PreviewVideoFrame::startInstantPlayback()
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    ydChannelData *ch = m_channel;
    if (!ch)
        return;
    if (!env->may(PreviewRight::Playback, ch)) {
        env->showMessage(languageText(252), false);
        return;
    }
    PreviewInstantPlayback *player = YdPreviewCellTools::instance()->createInstantPlayback(this);
    if (!player)
        return; // no remote playback in this build: the cell stays live
    if (m_wall)
        m_wall->stopDelayedOpen();
    if (m_video->channel())
        stopPreview(false);
    // The player's clock at the last close, when it told one; else now.
    QDateTime end = parseDateTime(m_video->lastPlayedTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!end.isValid())
        end = env->now();
    const QDateTime begin = end.addMSecs(-kInstantPlaybackSpanMs);
    m_video->hide();
    delete instantPlayback().data();
    instantPlayback() = player;
    m_instantSoundWasOn = false; // a new playback starts silent
    player->setParent(this);
    connect(player, &PreviewInstantPlayback::restorePreviewSig, this, &PreviewVideoFrame::restorePreviewSlot,
            Qt::UniqueConnection);
    connect(player, &PreviewInstantPlayback::selCurChannel, this, &PreviewVideoFrame::selCurChannel,
            Qt::UniqueConnection);
    player->startPlayback(this, ch, begin, end);
    player->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
    player->show();
    if (m_wall)
        m_wall->setInstantPlaybackChannel(ch);
}

void PreviewVideoFrame::restorePreviewSlot()
{
    PreviewInstantPlayback *player = instantPlayback();
    if (!player)
        return;
    player->stopPlayback();
    player->hide();
    m_selected = false;
    if (m_wall)
        m_wall->setInstantPlaybackChannel(nullptr);
    if (m_channel)
        m_video->bindChannel(m_channel);
    placeVideo();
    m_video->show();
    openPreview(true);
    if (m_wall)
        m_wall->setSelectedVideo(this);
}

PreviewVideoFrame *PreviewVideoFrame::frameOfDragId(quint64 id) { return framesById().value(id, nullptr); }

void PreviewVideoFrame::placeVideo() { m_video->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2)); }

void PreviewVideoFrame::stopAndForget() { stopPreview(true); }

void PreviewVideoFrame::setChannel(ydChannelData *channel, bool open, bool async, int streamType)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (!channel) {
        stopAndForget();
        return;
    }
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    int type = 0;
    if (streamType >= 0 && streamType <= 2) {
        type = streamType;
    } else if (device && device->sdkType() == 0) {
        const int setting = env->settingInt(QStringLiteral("gen/liveDefaultStream"), 1);
        type = setting == 1 ? 1 : setting == 2 ? 2 : 0;
    }
    ydpreview::setStreamType(channel, type);
    if (m_video->channel() == channel && m_video->isPlaying()) {
        ydpreview::setPreviewStatus(channel, 2);
        qDebug() << "opend vido ch:" << ydpreview::channelName(channel);
        return;
    }
    if (m_wall)
        m_wall->stopDelayedOpen();
    if (m_channel)
        stopAndForget();
    // A channel shows in one cell of a wall only.
    for (PreviewVideo *other : openPreviewsOfChannel(channel)) {
        auto *f = qobject_cast<PreviewVideoFrame *>(other->parentWidget());
        if (f && f != this && f->wall() == m_wall)
            f->stopAndForget();
    }
    m_video->bindChannel(channel);
    placeVideo();
    m_channel = channel;
    if (open)
        openPreview(async);
    m_video->show();
}

void PreviewVideoFrame::openPreview(bool async)
{
    if (!m_video->channel())
        return;
    const int state = ydpreview::channelState(m_video->channel());
    if (state != 1 && state != 2 && state != 4 && state != 6)
        return;
    if (m_wall && m_wall->isInstantPlaybackChannel(m_video->channel())) {
        YdPreviewEnv::instance()->showMessage(languageText(2357), false);
        return;
    }
    m_video->open(async);
    m_video->setDisplayScale(m_scale);
    YdPreviewEnv::instance()->logPreviewStart(m_video->channel());
}

void PreviewVideoFrame::stopPreview(bool forgetChannel)
{
    if (m_wall)
        m_wall->stopDelayedOpen();
    if (m_video->channel() && m_channel) {
        ydChannelData *ch = m_channel;
        m_video->stopPreview();
        YdPreviewEnv::instance()->logPreviewStop(ch);
        if (forgetChannel)
            m_channel = nullptr;
        emit previewStoped(this);
    } else if (forgetChannel) {
        m_channel = nullptr;
    }
}

void PreviewVideoFrame::setScale(int scale)
{
    if (m_video->isPlaying())
        m_video->setDisplayScale(scale);
    m_scale = scale;
}

void PreviewVideoFrame::setSound(bool on)
{
    if (on)
        m_video->openSound();
    else
        m_video->closeSound();
}

void PreviewVideoFrame::setVolume(int value)
{
    if (m_video->isPlaying())
        m_video->setVolume(value);
}

bool PreviewVideoFrame::capture()
{
    if (!m_video->isPlaying())
        return false;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (!env->may(PreviewRight::Capture, m_video->channel())) {
        env->showMessage(languageText(180), false);
        return false;
    }
    return m_video->capture();
}

bool PreviewVideoFrame::toggleRecord()
{
    if (!m_video->isPlaying())
        return false;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // Stopping a running recording needs no right: the file must be closed.
    if (!m_video->manualRecordOn() && !env->may(PreviewRight::Record, m_video->channel())) {
        env->showMessage(languageText(180), false);
        return false;
    }
    return m_video->startOrStopManualRecord();
}

void PreviewVideoFrame::addRecordTag()
{
    if (m_video->isPlaying())
        m_video->requestTagTime();
}

void PreviewVideoFrame::selCurChannel()
{
    if (m_wall)
        m_wall->setSelectedVideo(this);
}

void PreviewVideoFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->pos();
        event->accept();
    } else {
        event->ignore();
    }
}

void PreviewVideoFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void PreviewVideoFrame::mouseMoveEvent(QMouseEvent *event)
{
    // Under the alternative wording a channel talk holds the cells where
    // they are.
    const bool talkHolds = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::AltTourWording) &&
                           YdPreviewCellTools::instance()->openChannelTalkCount() > 0;
    if (!m_channel || m_video->zoomOn() || m_video->ptz3dOn() || (m_wall && m_wall->tourRunning()) || talkHolds) {
        event->ignore();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        event->ignore();
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(ydpreviewdrag::makeCellPayload(m_dragId));
    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    event->accept();
}

void PreviewVideoFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(dragFormat()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        m_dragEntered = true;
    } else {
        event->ignore();
    }
}

void PreviewVideoFrame::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(dragFormat()))) {
        event->ignore();
        return;
    }
    m_dragEntered = false;
    // The payload names a cell by id; it is honoured only when it comes from
    // a drag this program started on one of its own cells.
    PreviewVideoFrame *source = ydpreviewdrag::cellOfPayload(event);
    if (source && source != this)
        emit switchVideoFrame(source, this);
    event->accept();
}

void PreviewVideoFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeVideo();
    if (isInstantPlaybackOpen(this, true))
        instantPlayback()->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
}
