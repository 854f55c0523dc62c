#include "previewvideo.h"

#include "widget_popup.h"
#include "deviceiteminfo.h"
#include "date_text.h"
#include "devevents.h"
#include "json_document.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewenv.h"
#include "previewvideoframe.h"
#include "skin_paths.h"
#include "thread_handover.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "yddevthread.h"
#include "yddevwrap.h"
#include "ydplay.h"
#include "ydvideoscreen.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int kOpenState = 10;
constexpr int kCloseState = 11;
// Marks a ticket as a cell's (p2 of the poster's ticket).
const int kPreviewTicketTag = 0;
// A session through the relay ends after this long; sessions of the timed
// device models (model prefix "YDV", or a listed model code) after the
// shorter limit.
constexpr int kRelayStreamLimitMs = 900000;
constexpr int kTimedStreamLimitMs = 300000;
// What the cell says when each limit ended its session.
constexpr int kRelayLimitText = 907;
constexpr int kRelayShortLimitText = 3515;
// The channel's fisheye mode that means "no dewarping".
constexpr int kFisheyeModeOff = 41;
const char *const kTimedModelPrefix = "YDV";
constexpr int kTimedModelMaxLength = 20;

struct PreviewTicket : ydconRef {
    std::shared_ptr<PreviewTicketFields> fields;
};

QSharedPointer<ydconRef> makeTicket(const std::shared_ptr<PreviewTicketFields> &fields, int state)
{
    auto t = QSharedPointer<PreviewTicket>::create();
    t->fields = fields;
    t->p2 = const_cast<int *>(&kPreviewTicketTag);
    t->notify = 1;
    t->id = state;
    return t;
}

// A dated line of the diagnostic output about a stream the device refused
// or could not decode: the local time, what happened, the cell and where it
// was written.
void logStreamEnd(const char *what, const void *cell, const char *file, int line)
{
    const char *name = std::strrchr(file, '/');
    qDebug().noquote() << formatDateTime(YdPreviewEnv::instance()->now(), QStringLiteral("yyyy-MM-dd hh:mm:ss "))
                              + QString::asprintf("%s previewVideo:%p File:%s, Line:%d", what, cell,
                                                  name ? name + 1 : file, line);
}

QSet<const void *> &aliveVideos()
{
    static QSet<const void *> s;
    return s;
}

std::atomic<int> g_liveSessions{0};

QString statusOf(const QByteArray &payload)
{
    return yd::json::parse(payload).object().value(QStringLiteral("status")).toString();
}

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

PreviewTicketFields *previewTicketOf(const QSharedPointer<ydconRef> &ref)
{
    if (!ref || ref->p2 != &kPreviewTicketTag)
        return nullptr;
    return static_cast<PreviewTicket *>(ref.data())->fields.get();
}

// ---- surface and base ----------------------------------------------------------

VideoScreen::VideoScreen(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    hide();
    // The customer idle pictures come with the first surface of a build
    // that shows them.
    if (YdPreviewEnv::instance()->settingBool(QStringLiteral("build/customerIdlePictures"), false))
        previewLoadIdlePictures();
}

PreviewVideoBase::PreviewVideoBase(QWidget *parent) : QWidget(parent) { aliveVideos().insert(this); }
PreviewVideoBase::~PreviewVideoBase() { aliveVideos().remove(this); }
bool PreviewVideoBase::isAlive(const void *video) { return aliveVideos().contains(video); }

// ---- session -------------------------------------------------------------------

PreviewSession::PreviewSession(PreviewVideo *c) : cell(c) { ++g_liveSessions; }
PreviewSession::~PreviewSession() { --g_liveSessions; }
int PreviewSession::liveCount() { return g_liveSessions.load(); }

void PreviewSession::setDrawState(const PreviewDrawState &s)
{
    std::lock_guard<std::mutex> g(m_mu);
    m_draw = s;
}

PreviewDrawState PreviewSession::drawState() const
{
    std::lock_guard<std::mutex> g(m_mu);
    return m_draw;
}

namespace {
// The end of a cell's open on the device thread, posted to its session: the
// ticket's fields the device thread wrote reach the GUI thread with the event
// (a posted event tells the sanitizer build of the hand-over, which Qt's
// queued calls do not).
class OpenDoneEvent : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    explicit OpenDoneEvent(std::shared_ptr<PreviewTicketFields> f)
        : QEvent(kind())
        , fields(std::move(f))
    {
    }
    const std::shared_ptr<PreviewTicketFields> fields;
};

// The player's message byte of a frame drawn on the render thread, posted to
// its session (a queued signal's argument reaches the GUI thread out of the
// sanitizer build's sight).
class PlayerMessageEvent : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    explicit PlayerMessageEvent(uchar m)
        : QEvent(kind())
        , message(m)
    {
    }
    const uchar message;
};
} // namespace

void PreviewSession::customEvent(QEvent *event)
{
    if (event->type() == OpenDoneEvent::kind()) {
        const std::shared_ptr<PreviewTicketFields> &fields = static_cast<OpenDoneEvent *>(event)->fields;
        if (fields->owner)
            fields->owner->finishOpen(fields.get());
        return;
    }
    if (event->type() == PlayerMessageEvent::kind()) {
        emit playerMessage(static_cast<PlayerMessageEvent *>(event)->message);
        return;
    }
    // Events of a session whose cell is gone are dropped here.
    if (cell && event->type() >= QEvent::User)
        cell->handleDevEvent(static_cast<QDevDataEvent *>(event));
}

void PreviewSession::drawCallback(const YdPlayDrawInfo *info, void *user)
{
    auto *self = static_cast<PreviewSession *>(user);
    if (!self)
        return;
    self->drawnFrames++;
    const PreviewDrawState s = self->drawState();
    if (!s.playing)
        return;
    const int w = info && info->width > 0 ? info->width : s.width;
    const int h = info && info->height > 0 ? info->height : s.height;
    // Draws only while the session and its device object exist.
    previewDrawOverlays(s.device, s.handle, s, w, h);
    // The message reaches the GUI thread only, as an event posted to the
    // session, which signals it there.
    if (info)
        zez::postEvent(self, new PlayerMessageEvent(info->message));
}

// ---- cell ----------------------------------------------------------------------

PreviewVideo::PreviewVideo(QWidget *parent) : PreviewVideoBase(parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *inner = new QHBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_surface = new VideoScreen(this);
    inner->addWidget(m_surface);
    outer->addLayout(inner);
    m_surface->installEventFilter(this);
    connect(this, &PreviewVideo::sendpreviewmsgsig, this, &PreviewVideo::recvpreviewmsg);
    m_streamTimer.setSingleShot(true);
    connect(&m_streamTimer, &QTimer::timeout, this, &PreviewVideo::onStreamTimeout);
}

PreviewVideo::~PreviewVideo()
{
    if (m_playing || m_channel) {
        m_overlayFlags = 0;
        closeStream(false, false);
    }
    // No parameter result or device reply is delivered to a deleted cell.
    if (m_paramReceiver)
        if (ydDevWrap *wrap = ydDevWrap::instance())
            wrap->removeReceiver(this);
    dropZeroQuery();
}

ydDev *PreviewVideo::liveDevice() const
{
    // The record forgets its device object the moment it hands it over for
    // destruction; a cell never calls one the record no longer holds.
    return m_device && m_dev && m_device->connection() == m_dev ? m_dev : nullptr;
}

long PreviewVideo::drawnFrames() const { return m_sessionObj ? m_sessionObj->drawnFrames.load() : 0; }

void PreviewVideo::bindChannel(ydChannelData *channel)
{
    DeviceIteminfo *device = YdPreviewEnv::instance()->deviceOfChannel(channel);
    if (!channel || !device)
        return;
    if (device != m_device) {
        if (m_device) {
            disconnect(m_device, nullptr, this, nullptr);
            if (YdDevParamWrap *old = m_device->paramWrap())
                disconnect(old, &YdDevParamWrap::hddAlaramSig, this, &PreviewVideo::drawHddAlarmPic);
        }
        // A request to the previous device is not this device's business,
        // nor is its HDD alarm: the new device's comes with its next report.
        dropZeroQuery();
        m_hddAlarmLevel = 0;
        connect(device, &DeviceIteminfo::DevLogout, this, &PreviewVideo::stopStream, Qt::UniqueConnection);
        connect(device, &DeviceIteminfo::SendHttpZeroChnInfo, this, &PreviewVideo::ParseHttpZeroChnRes,
                Qt::UniqueConnection);
    }
    if (m_channel && m_channel != channel) {
        // What the cell asked about its previous channel is no longer its
        // business.
        m_tagTimeChannel = 0;
        m_zeroHttpAsked = false;
        m_zeroChoicesOut = 0;
        unregisterOpenPreview(m_channel, this);
        disconnect(m_channel, &ydChannelData::videoState, this, &PreviewVideo::videoLostForVideoScreen);
        disconnect(m_channel, &ydChannelData::switchAlarmStatus, this, &PreviewVideo::refreshOverlay);
        disconnect(m_channel, &ydChannelData::leavingTree, this, &PreviewVideo::channelLeavingTree);
    }
    connect(channel, &ydChannelData::videoState, this, &PreviewVideo::videoLostForVideoScreen, Qt::UniqueConnection);
    connect(channel, &ydChannelData::leavingTree, this, &PreviewVideo::channelLeavingTree, Qt::UniqueConnection);
    // The icons follow the channel's alarm and recording marks.
    connect(channel, &ydChannelData::switchAlarmStatus, this, &PreviewVideo::refreshOverlay, Qt::UniqueConnection);
    m_channel = channel;
    m_channelNo = channel->channelIndex();
    m_loginType = device->m_loginType;
    m_dev = device->connection();
    m_device = device;
    if (YdDevParamWrap *w = device->paramWrap()) {
        if (!w->supportSubStream(m_channelNo) && device->sdkType() == 0)
            ydpreview::setStreamType(channel, 0);
        connect(w, &YdDevParamWrap::hddAlaramSig, this, &PreviewVideo::drawHddAlarmPic, Qt::UniqueConnection);
    }
    registerOpenPreview(channel, this);
}

void PreviewVideo::setChannel(ydChannelData *channel)
{
    DeviceIteminfo *device = YdPreviewEnv::instance()->deviceOfChannel(channel);
    if (!channel || !device)
        return;
    if (device != m_device) {
        if (m_device)
            disconnect(m_device, &DeviceIteminfo::DevLogout, this, nullptr);
        dropZeroQuery();
        connect(device, &DeviceIteminfo::DevLogout, this, &PreviewVideo::stopPopStream, Qt::UniqueConnection);
    }
    if (m_channel && m_channel != channel)
        disconnect(m_channel, &ydChannelData::leavingTree, this, &PreviewVideo::channelLeavingTree);
    connect(channel, &ydChannelData::leavingTree, this, &PreviewVideo::channelLeavingTree, Qt::UniqueConnection);
    m_popup = true;
    m_channel = channel;
    m_channelNo = channel->channelIndex();
    m_loginType = device->m_loginType;
    m_dev = device->connection();
    m_device = device;
}

void PreviewVideo::openPreview()
{
    if (!m_popup || !m_channel || !m_device || !m_device->connection() || m_session || m_playing)
        return;
    const int type = YdPreviewEnv::instance()->buildOption(PreviewBuildOption::PopupMainStream) ? 0 : 1;
    ydpreview::setStreamType(m_channel, type);
    // On the device worker like every other open: the GUI never waits for
    // a device.
    open(true);
}

void PreviewVideo::closeVideoTools()
{
    m_surface->hide();
    closeStream(false, true);
    update();
}

void PreviewVideo::stopPopStream(qulonglong devID, int chNo)
{
    if (!m_channel || !m_device || quint64(m_device->m_id) != devID)
        return;
    if (chNo != -1 && chNo != m_channelNo)
        return;
    closeVideoTools();
}

QString PreviewVideo::streamName(int type)
{
    switch (type) {
    case 1: return QStringLiteral("sub stream");
    case 2: return QStringLiteral("mobile stream");
    case 3: return QStringLiteral("fourth stream");
    default: return QStringLiteral("main stream");
    }
}

void PreviewVideo::open(bool async)
{
    if (!m_channel || !m_device || m_playing)
        return;
    m_dev = m_device->connection();
    YdDevParamWrap *wrap = m_device->paramWrap();
    if (!wrap || !m_dev)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    m_overlayFlags = 0;
    if (!m_popup)
        ydpreview::setPreviewStatus(m_channel, 2);
    m_pausedWhileHidden = false;
    m_firstFrame = false;
    m_portraitAdapted = false;
    m_openFailed = false;
    m_statusText.clear();
    // The played time belongs to one session: the new one tells its own at
    // its close, or none, and an earlier session's close no longer writes.
    m_lastPlayedTime.clear();
    m_closedTicket.reset();

    // The stream: the page's choice, the channel's own type, its lock.
    int type = m_wall ? m_wall->pageStreamType() : 0;
    QString name = streamName(type == 1 || type == 2 ? type : 0);
    int channelNo = m_channelNo;
    const bool zero = wrap->isZeroChannel(m_channelNo);
    if (zero) {
        name = QStringLiteral("zero stream");
        channelNo = int(m_device->m_channelNum) - 1;
    }
    if (!zero) {
        const int own = ydpreview::streamType(m_channel);
        if (own >= 0)
            name = streamName(own == 1 || own == 2 ? own : 0);
        const int locked = ydpreview::lockedStream(m_channel);
        if (locked != -1)
            name = streamName(locked == 1 || locked == 2 ? locked : 0);
    }
    m_streamType = name == QLatin1String("main stream") ? 0 : name == QLatin1String("sub stream") ? 1 : 2;
    m_openedStreamType = m_streamType;
    ydpreview::setStreamType(m_channel, m_streamType);

    const QJsonObject request{{QStringLiteral("channel"), channelNo},
                              {QStringLiteral("stream type"), name},
                              {QStringLiteral("auto connect"), wrap->autoReconnect(m_channelNo) != 0}};
    const QByteArray json = compact(request);

    m_sessionObj = std::shared_ptr<PreviewSession>(new PreviewSession(this), [](PreviewSession *s) {
        // Freed on the GUI thread, whichever thread lets go last. While the
        // application object is being torn down, the last reference can go
        // with a queued call it throws away under its own event-list lock,
        // where posting the deferred delete would wait on that lock for ever;
        // the process is ending then, so the session is left to it.
        if (QCoreApplication::closingDown())
            return;
        s->deleteLater();
    });
    m_ticket = std::make_shared<PreviewTicketFields>();
    m_ticket->session = m_sessionObj;
    m_ticket->owner = this;
    m_ticket->state = kOpenState;
    const bool customerIcons = env->settingBool(QStringLiteral("build/customerIconSet"), false);
    // Copies made here: the open item encodes them on the worker thread.
    const QList<QImage> standardPictures = standardPictureSet();
    connect(m_sessionObj.get(), &PreviewSession::playerMessage, this, &PreviewVideo::sendpreviewmsgsig,
            Qt::QueuedConnection);
    m_openPending = true;
    pushDrawState();

    ydDev *dev = m_dev;
    void *window = reinterpret_cast<void *>(m_surface->winId());
    const bool drawWanted = !m_alarmImagesHidden;
    auto fields = m_ticket;
    auto openItem = [dev, window, json, drawWanted, customerIcons, standardPictures,
                     fields](QSharedPointer<ydconRef>) -> int {
        if (fields->closed.load())
            return 0;
        if (!yd_dev_is_registered(dev))
            return 0;
        ydSessionParam p;
        p.receiver = fields->session.get();
        p.user = fields->session.get();
        p.json = json;
        p.window = window;
        void *handle = dev->openPreview(p);
        // The icons are uploaded once per session; the draw callback names
        // them by id for every frame.
        if (handle) {
            fields->pictureIds = dev->uploadPictures(handle, standardPictures);
            if (customerIcons)
                fields->customerPictureIds = dev->uploadPictures(handle, previewOverlayPictures(true));
        }
        if (handle && drawWanted)
            dev->registerDrawCallback(handle, reinterpret_cast<sdk_draw_callback>(&PreviewSession::drawCallback),
                                      fields->session.get());
        fields->handle = handle;
        // The cell completes the open itself on the GUI thread (a page may
        // add its own steps through finishedSig).
        zez::postEvent(fields->session.get(), new OpenDoneEvent(fields));
        return handle ? 1 : 0;
    };
    ydDevThread *worker = async ? env->devThread() : nullptr;
    if (worker) {
        m_ticket->async = true;
        worker->postWork(openItem, makeTicket(m_ticket, kOpenState));
    } else {
        m_ticket->async = false;
        openItem({});
        m_session = m_ticket->handle.load();
        m_openPending = false;
        m_pictureIds = m_ticket->pictureIds;
        m_customerPictureIds = m_ticket->customerPictureIds;
        if (m_session) {
            m_surface->show();
            applyChannelAlarms();
            emit openMACPreview(m_channel);
        } else {
            m_openFailed = true;
            m_statusText = QStringLiteral("open failed");
        }
    }
    // A reused cell must not keep the previous channel's fisheye pointer
    // control: it would swallow double-clicks, zoom and 3D drags. The first
    // fisheye picture of this stream sets it again.
    m_fisheyeMouse = false;
    m_playing = true;
    m_pausedByOffline = false;
    m_openTime = env->now();
    pushDrawState();
    m_surface->update();
    update();
}

void PreviewVideo::finishOpen(PreviewTicketFields *ticket)
{
    if (!ticket || ticket != m_ticket.get() || ticket->closed.load() || !m_openPending)
        return;
    m_session = ticket->handle.load();
    m_openPending = false;
    m_pictureIds = ticket->pictureIds;
    m_customerPictureIds = ticket->customerPictureIds;
    if (!m_session) {
        // A failed open shows as failed, never as playing without a session:
        // the cell keeps its channel, shows the failure, and opens again
        // when its device comes back.
        closeStream(true, false);
        m_openFailed = true;
        m_statusText = QStringLiteral("open failed");
        emit openFinished(false);
        emit videoStatusChanged();
        return;
    }
    // Timed models through the relay: the limit runs from the moment the
    // stream runs.
    if (m_device && m_device->m_relayMode == 1 && timedModel())
        startStreamLimit(kTimedStreamLimitMs);
    // A stream switch asked for while the open was on its way reaches the
    // device now; the open itself still carried the old stream.
    if (m_streamType != m_openedStreamType) {
        if (ydDev *dev = liveDevice())
            dev->switchStreamType(m_session, compact({{QStringLiteral("stream type"), streamName(m_streamType)}}));
        m_openedStreamType = m_streamType;
    }
    applyChannelAlarms();
    m_surface->show();
    pushDrawState();
    m_surface->update();
    update();
    emit openMACPreview(m_channel);
    emit openFinished(true);
}

void PreviewVideo::applyChannelAlarms()
{
    // Alarms that were raised before the stream ran show from its first
    // frame on.
    if (!m_channel)
        return;
    for (int kind : m_channel->alarmKinds())
        setOverlayEnabled(kind, true);
}

void PreviewVideo::finishClose(PreviewTicketFields *ticket)
{
    if (!ticket)
        return;
    if (!ticket->lastPlayedTime.isEmpty() && ticket == m_closedTicket.lock().get())
        m_lastPlayedTime = ticket->lastPlayedTime;
    if (!m_playing)
        m_surface->hide();
    update();
}

void PreviewVideo::stopPreview()
{
    m_overlayFlags = 0;
    closeStream(false, false);
}

void PreviewVideo::pauseStream(bool keepStatus)
{
    m_pausedByOffline = true;
    closeStream(true, keepStatus);
}

void PreviewVideo::closeStream(bool pause, bool keepStatus)
{
    m_firstFrame = false;
    if (m_manualRecordOn)
        startOrStopManualRecord();
    // No talk outlives the session it was started from.
    if (m_playing)
        YdPreviewCellTools::instance()->closeChannelTalk(this);
    closeCHTalk(true);
    if (m_zoomOn)
        OpenOrCloseZoom();
    m_soundOn = false;
    m_audioActive = false;
    dropAlarmSoundLinks();
    m_openPending = false;
    m_portraitAdapted = false;
    m_streamTimer.stop();
    bool statusSet = false;
    if (m_playing) {
        m_playing = false;
        std::shared_ptr<PreviewTicketFields> ticket = m_ticket;
        ydDev *dev = m_dev;
        const bool maker = m_device && m_device->sdkType() == 0;
        if (ticket) {
            ticket->closed = 1;
            ticket->state = kCloseState;
            m_closedTicket = ticket;
            if (m_sessionObj) {
                PreviewDrawState off;
                m_sessionObj->setDrawState(off);
                m_sessionObj->cell = nullptr;
            }
            // The player's clock is read here, before the close is queued: an
            // instant playback asked for right after this close needs this
            // session's time, and the worker would tell it only later.
            if (maker && m_session && dev && yd_dev_is_registered(dev)) {
                char buf[64] = {0};
                if (dev->getPlayedTimeText(m_session, buf, sizeof buf - 1) >= 0)
                    ticket->lastPlayedTime = QString::fromLatin1(buf);
            }
            if (!ticket->lastPlayedTime.isEmpty())
                m_lastPlayedTime = ticket->lastPlayedTime;
            const bool timeRead = !ticket->lastPlayedTime.isEmpty();
            auto closeItem = [dev, maker, timeRead, ticket](QSharedPointer<ydconRef>) -> int {
                void *handle = ticket->handle.exchange(nullptr);
                if (!handle || !yd_dev_is_registered(dev))
                    return 0;
                if (maker && !timeRead) {
                    char buf[64] = {0};
                    if (dev->getPlayedTimeText(handle, buf, sizeof buf - 1) >= 0)
                        ticket->lastPlayedTime = QString::fromLatin1(buf);
                }
                dev->registerDrawCallback(handle, nullptr, nullptr);
                dev->closePreview(handle);
                return 1;
            };
            ydDevThread *worker = ticket->async ? YdPreviewEnv::instance()->devThread() : nullptr;
            if (worker) {
                worker->postWork(closeItem, makeTicket(ticket, kCloseState));
            } else {
                m_surface->hide();
                closeItem({});
                if (!ticket->lastPlayedTime.isEmpty())
                    m_lastPlayedTime = ticket->lastPlayedTime;
            }
        }
        m_ticket.reset();
        m_sessionObj.reset();
        m_session = nullptr;
        // The pictures went with the player.
        m_pictureIds.clear();
        m_customerPictureIds.clear();
        m_mouse = PreviewMouseState();
        m_streamType = -1;
        if (!keepStatus) {
            applyClosedStatus(pause);
            statusSet = true;
        }
        qDebug() << "close video ch:" << m_channelNo << "pause:" << pause;
        update();
    }
    if (YdPreviewEnv::instance()->deviceLoginMode() && !statusSet && !keepStatus && m_channel) {
        applyClosedStatus(pause);
        statusSet = true;
    }
    if (pause || !m_channel)
        return;
    if (!statusSet && !m_popup)
        applyClosedStatus(false);
    unregisterOpenPreview(m_channel, this);
    disconnect(m_channel, &ydChannelData::videoState, this, &PreviewVideo::videoLostForVideoScreen);
    disconnect(m_channel, &ydChannelData::leavingTree, this, &PreviewVideo::channelLeavingTree);
    m_channel = nullptr;
    // Answers to what the cell asked about the channel it let go land nowhere.
    m_tagTimeChannel = 0;
    m_zeroHttpAsked = false;
    m_zeroChoicesOut = 0;
    m_loginType = 4;
    m_openFailed = false;
    emit SendClearChannelInfoSig();
}

void PreviewVideo::applyClosedStatus(bool pause)
{
    if (!m_channel)
        return;
    int status = pause ? 3 : 0;
    if (m_device && m_device->isOnline()) {
        // The device's own word on the channel (a battery camera asleep is
        // state 6, though it counts as online); the record's otherwise.
        const int reported = m_device->channelState(m_channelNo);
        const int st = reported >= 0 ? reported : ydpreview::channelState(m_channel);
        if (st == 2 || st == 3)
            status = 1;
        else if (st == 6)
            status = 6;
    }
    ydpreview::setPreviewStatus(m_channel, status);
}

bool PreviewVideo::switchStream(int type)
{
    if (type == m_streamType || !m_playing || !m_channel)
        return true;
    if (m_device && m_device->paramWrap() && m_device->paramWrap()->isZeroChannel(m_channelNo))
        return true;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (type == 0 && !env->deviceLoginMode()) {
        const int threshold = env->settingInt(QStringLiteral("gen/cpuThreshold"), 85);
        if (threshold < env->cpuLoad() || threshold < env->gpuLoad()) {
            env->showMessage(languageText(2956) + languageText(2953), false);
            return false;
        }
    }
    const bool soundWasOn = m_soundOn;
    m_streamType = type;
    ydpreview::setStreamType(m_channel, type == 3 ? 0 : type);
    if (ydDev *dev = liveDevice()) {
        if (m_session)
            dev->switchStreamType(m_session, compact({{QStringLiteral("stream type"), streamName(type)}}));
    }
    if (soundWasOn) {
        m_soundOn = false;
        openSound();
    }
    return true;
}

void PreviewVideo::stopStream(qulonglong devID, int chNo)
{
    if (!m_channel || !m_device || quint64(m_device->m_id) != devID)
        return;
    if (chNo != -1 && chNo != m_channelNo)
        return;
    if (m_frame)
        m_frame->stopPreview(true);
    else
        stopPreview();
}

void PreviewVideo::channelLeavingTree()
{
    // Only the item this cell was opened from: the same camera's other items
    // (the device branch, other custom groups) keep their cells playing.
    if (!m_channel || sender() != m_channel)
        return;
    if (m_popup)
        closeVideoTools();
    else if (m_frame)
        m_frame->stopPreview(true);
    else
        stopPreview();
}

void PreviewVideo::videoLostForVideoScreen(bool lost)
{
    if (!m_device || !m_channel)
        return;
    if (lost) {
        if (m_playing) {
            qDebug() << "offline stop dev:" << m_device->m_name << "ch:" << m_channelNo;
            m_pausedByOffline = true;
            closeStream(true, false);
        }
        return;
    }
    if (m_playing)
        return;
    qDebug() << "online start dev:" << m_device->m_name << "ch:" << m_channelNo;
    open(true);
    if (m_wall && !m_wall->isVisible()) {
        m_pausedByOffline = true;
        closeStream(true, true);
        m_pausedWhileHidden = true;
    } else if (!isVisible()) {
        m_pausedByOffline = true;
        closeStream(true, true);
    }
}

bool PreviewVideo::timedModel() const
{
    if (!m_device)
        return false;
    const QString model = m_device->m_equipmentType;
    if (model.startsWith(QLatin1String(kTimedModelPrefix)) && model.size() <= kTimedModelMaxLength)
        return true;
    return !model.isEmpty() && YdPreviewEnv::instance()->timedModelCodes().contains(model);
}

void PreviewVideo::startStreamLimit(int ms)
{
    m_streamLimitMs = ms;
    m_streamTimer.start(ms);
}

void PreviewVideo::onStreamTimeout()
{
    if (!m_session)
        return;
    YdPreviewEnv::instance()->showLongMessage(
        languageText(m_streamLimitMs == kTimedStreamLimitMs ? kRelayShortLimitText : kRelayLimitText));
    stopFrameAndForget(QString());
}

void PreviewVideo::stopFrameAndForget(const QString &toast)
{
    if (!toast.isEmpty())
        YdPreviewEnv::instance()->showMessage(toast, false);
    if (m_frame)
        m_frame->stopPreview(true);
}

void PreviewVideo::setAlarmImagesHidden(bool hidden)
{
    m_alarmImagesHidden = hidden;
    pushDrawState();
    updateDrawCallback();
}

void PreviewVideo::pushDrawState()
{
    if (!m_sessionObj)
        return;
    PreviewDrawState s;
    s.playing = m_playing && m_session;
    s.handle = m_session;
    s.device = liveDevice();
    s.width = m_surface->width();
    s.height = m_surface->height();
    s.overlayFlags = m_overlayFlags.load();
    s.drawIcons = !m_alarmImagesHidden;
    s.selecting = m_zoomOn || m_ptz3dOn;
    s.selection = m_mouse.selection;
    s.pictureIds = m_pictureIds;
    s.overlay = overlayState();
    m_sessionObj->setDrawState(s);
}

void PreviewVideo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pushDrawState();
}

// ---- status events -------------------------------------------------------------

void PreviewVideo::handleDevEvent(QDevDataEvent *event)
{
    const int kind = event->type();
    if (kind == DevEventType::PreviewStatus) {
        const QByteArray payload = event->payload();
        qDebug() << "prv stat:" << payload;
        handleLiveStatus(statusOf(payload));
    } else if (kind == DevEventType::TalkDevice || kind == DevEventType::TalkChannel) {
        handleTalkStatus(statusOf(event->payload()));
    }
}

void PreviewVideo::handleLiveStatus(const QString &status)
{
    if (status.contains(QLatin1String("frame_info"), Qt::CaseInsensitive)) {
        const QJsonObject info =
            yd::json::parse(status.toUtf8()).object().value(QStringLiteral("frame_info")).toObject();
        if (info.isEmpty())
            return;
        const int height = info.value(QStringLiteral("height")).toInt(0);
        const int width = info.value(QStringLiteral("width")).toInt(0);
        if (width < height) {
            if (ydDev *dev = liveDevice()) {
                if (m_session) {
                    m_prevProportion = m_proportion;
                    m_proportion = 1;
                    dev->setDisplayProportion(m_session, compact({{QStringLiteral("proportion"),
                                                                   QStringLiteral("picture proportion")}}));
                }
            }
            m_portraitAdapted = true;
        }
        return;
    }
    qDebug() << "preview:" << status << "ch:" << m_channelNo;
    const QString s = status.toLower();
    if (!s.isEmpty())
        m_statusText = status;
    if (s == QLatin1String("max preivew number")) {
        logStreamEnd("Max Preview number and stopPreview!", this, __FILE__, __LINE__);
        stopFrameAndForget(languageText(134));
    } else if (s == QLatin1String("network frame arrieved")) {
        if (m_session) {
            m_firstFrame = true;
            pushDrawState();
        }
    } else if (s == QLatin1String("not enough bandwidth")) {
        logStreamEnd("Not enough bandwith and stopPreview!", this, __FILE__, __LINE__);
        stopFrameAndForget(languageText(217));
    } else if (s == QLatin1String("no authority")) {
        logStreamEnd("No authority and stopPreview!", this, __FILE__, __LINE__);
        stopFrameAndForget(languageText(181));
    } else if (s == QLatin1String("open stream failed")) {
        if (m_channel && m_device && m_device->paramWrap() && !m_device->paramWrap()->autoReconnect(m_channelNo)) {
            qDebug() << "Open stream failed and Pause preview! previewVideo:" << this;
            videoLostForVideoScreen(true);
        }
    } else if (s == QLatin1String("create decoder failed")) {
        logStreamEnd("Create decoder failed and stop All preview!", this, __FILE__, __LINE__);
        const bool maker = m_device && m_device->sdkType() == 0;
        emit stopAllPreview();
        if (maker)
            YdPreviewEnv::instance()->clearPlayerFlag();
    } else if (s == QLatin1String("4k frame")) {
        if (m_frame)
            emit m_frame->switchCh4kResolutionreq();
    } else if (s == QLatin1String("device playback")) {
        QString name;
        if (m_streamType == 0) {
            switchStream(1);
            name = ydpreview::channelName(m_channel);
        }
        if (!name.isEmpty())
            YdPreviewEnv::instance()->showMessage(
                QStringLiteral("%1 %2 %3").arg(languageText(2877), name, languageText(2878)), false);
        else
            YdPreviewEnv::instance()->showMessage(languageText(1038), false);
    } else if (s == QLatin1String("relay mode")) {
        // A timed model's shorter limit, once running, is not lengthened.
        if (!(timedModel() && m_streamTimer.isActive()))
            startStreamLimit(timedModel() ? kTimedStreamLimitMs : kRelayStreamLimitMs);
    } else if (s == QLatin1String("p2p mode")) {
        m_streamTimer.stop();
    } else if (s == QLatin1String("fisheye frame")) {
        reapplyFisheyeMode();
    }
    emit videoStatusChanged();
}

void PreviewVideo::reapplyFisheyeMode()
{
    // A fisheye camera's picture comes as the raw circle until the channel's
    // dewarping mode is handed to this session's player.
    if (!m_channel)
        return;
    const int mode = m_channel->row.PreviewFishEyeMode;
    m_channel->setPreviewFishEyeMode(mode);
    m_fisheyeMouse = mode != kFisheyeModeOff;
    ydDev *dev = liveDevice();
    if (dev && m_session) {
        const int result = dev->setFisheyeMode(m_session, unsigned(mode));
        qDebug() << "fisheye mode :" << mode << "ret" << result;
    }
}

// ---- tools ---------------------------------------------------------------------

QString PreviewVideo::proportionText(int scale)
{
    switch (scale) {
    case 1: return QStringLiteral("picture proportion");
    case 2: return QStringLiteral("4:3 proportion");
    case 3: return QStringLiteral("16:9 proportion");
    default: return QStringLiteral("full window");
    }
}

void PreviewVideo::setDisplayScale(int scale)
{
    ydDev *dev = liveDevice();
    if (!dev || !m_session)
        return;
    // A portrait picture keeps its own proportion whatever is asked.
    if (m_portraitAdapted)
        scale = 1;
    m_prevProportion = m_proportion;
    m_proportion = scale;
    const QString text = scale >= 0 && scale <= 3 ? proportionText(scale) : QString();
    dev->setDisplayProportion(m_session, compact({{QStringLiteral("proportion"), text}}));
}

void PreviewVideo::setVolume(int value)
{
    m_volume = value;
    if (ydDev *dev = liveDevice())
        if (m_session)
            dev->setVolume(m_session, unsigned(qBound(0, value, 100)));
}

bool PreviewVideo::capture()
{
    if (!m_session)
        return false;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const QString path = env->captureFilePath(env->now(), m_channel);
    ydDev *dev = liveDevice();
    const int rc = dev ? dev->capturePicture(m_session, compact({{QStringLiteral("picture name"), path}})) : -1;
    const bool showPath = env->settingBool(QStringLiteral("gen/showsavepath"), true);
    if (rc < 0) {
        // A failed snapshot is always reported; the operator would otherwise
        // look for a file that was never written.
        env->showMessage(languageText(29), false);
        return false;
    }
    if (showPath) {
        // The day mark follows the saved-path setting, like the toast.
        env->snapshotSaved(m_channel, env->now().date());
        env->showSavedFile(path, true, ToastPictureSaved);
    }
    return true;
}

bool PreviewVideo::startOrStopManualRecord()
{
    if (!m_session || !m_channel)
        return false;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const QDateTime now = env->now();
    const bool showPath = env->settingBool(QStringLiteral("gen/showsavepath"), true);
    ydDev *dev = liveDevice();
    if (m_manualRecordOn) {
        const int rc = dev ? dev->stopLocalRecord(m_session) : -1;
        m_manualRecordOn = false;
        // The recording icon goes with the recording.
        pushDrawState();
        if (rc < 0) {
            QFile::remove(m_recordPath);
            env->recordingFinished(m_channel, QDateTime());
            env->showSavedFile(m_recordPath, false, ToastVideoSaved);
            return false;
        }
        env->recordingFinished(m_channel, now);
        // The channel now has a local recording; its stored row keeps that.
        ydpreview::setHasLocalRecord(m_channel, true);
        env->storeChannelRow(m_channel);
        if (showPath)
            env->showSavedFile(m_recordPath, true, ToastVideoSaved);
        return true;
    }
    const QString path = env->recordFilePath(now, m_channel);
    // The cover picture sits beside the recording, named after it.
    QString cover;
    if (env->buildOption(PreviewBuildOption::RecordCoverPicture)) {
        int dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot <= path.lastIndexOf(QLatin1Char('/')))
            dot = path.size(); // no extension: the name itself
        cover = path.left(dot) + QStringLiteral(".png");
    }
    const QJsonObject json{{QStringLiteral("picture name"), cover},
                           {QStringLiteral("file name"), path},
                           {QStringLiteral("max single file size"), env->recordFileSizeMb()}};
    const int rc = dev ? dev->startLocalRecord(m_session, compact(json)) : -1;
    if (rc < 0) {
        // A refused recording leaves no file record and no mark behind.
        env->showMessage(languageText(261), false);
        return false;
    }
    m_recordPath = path;
    m_manualRecordOn = true;
    // The cell shows that it records, as a scheduled recording's does.
    pushDrawState();
    env->recordingStarted(m_channel, path, now);
    if (showPath)
        env->showMessage(languageText(262), true);
    return true;
}

void PreviewVideo::OpenOrCloseZoom()
{
    m_zoomRect = QRect();
    m_mouse.dragging = false;
    m_mouse.selection = QRect();
    if (!m_session) {
        // A close resets a zoom that was on; there is nothing to zoom into.
        m_zoomOn = false;
        return;
    }
    ydDev *dev = liveDevice();
    if (!m_zoomOn) {
        m_surface->unsetCursor();
        const QPixmap cursor(imagePath(QStringLiteral("preview/zoom_mouse_icon"), true));
        if (!cursor.isNull())
            m_surface->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
        m_zoomOn = true;
        m_portraitAdapted = false;
        if (dev) {
            // The zoom works on the whole window.
            m_prevProportion = m_proportion;
            m_proportion = 0;
            dev->setDisplayProportion(m_session, compact({{QStringLiteral("proportion"), proportionText(0)}}));
        }
    } else {
        if (dev) {
            const float whole[4] = {0, 0, 1, 1};
            dev->adjustViewArea(m_session, whole);
        }
        if (!m_ptz3dOn)
            m_surface->setCursor(Qt::ArrowCursor);
        m_zoomOn = false;
        setDisplayScale(m_prevProportion);
        // Until the next open the cell keeps the picture's own proportion.
        m_portraitAdapted = true;
    }
    updateDrawCallback();
    pushDrawState();
}
