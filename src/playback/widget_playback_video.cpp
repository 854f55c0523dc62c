/*
 * Plays one channel's recordings, from a device or from local files, in one window of a playback
 * page. play checks the right and the recordings, opens a session with its own status relay and
 * publishes the draw state; then a one-second timer reads the played time, moves the time line,
 * walks over the segments and ends the playback at the end time. Status texts of the session
 * arrive as events and are handled in handleStatus. stop undoes this in a fixed order, because the
 * player's draw callback reads the shared draw table under a lock. Windows of one owner share the
 * field that names the current window.
 */
#include "widget_playback_video.h"

#include "json_document.h"
#include "sessionstatusrelay.h"
#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "localsession.h"
#include "sdk_facade.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "widget_playback_smartrect.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydplay.h"
#include "thread_handover.h"
#include "ydtreemodel.h"
#include "ydviews.h"
#include "yd_clock.h"

#include <QAbstractProxyModel>
#include <algorithm>
#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <atomic>
#include <functional>
#include <mutex>

namespace {

constexpr int kTextWindow = 310;
constexpr int kToastNoRight = 252;
constexpr int kToastBandwidth = 1318;
constexpr int kToastDevicePlayback = 1038;
constexpr int kToastDecoder = 1117;
// A recorder that would not open the playback.
constexpr int kToastOpenFailed = 895, kToastNoAuthority = 180, kToastTooManyPlaybacks = 282;
constexpr int kToastRelayLimit = 907;
constexpr int kToastNoSegments = 1271;
constexpr int kToastNoSession = 1272;
constexpr int kToastNoData = 1390;
// How long a device playback may run without telling a played time before
// the window gives up on it: longer than a slow device takes to deliver its
// first key frame.
constexpr qint64 kNoPlayedTimeMs = 10000;
constexpr int kRelayLimitMs = 300000;
// The formats of the two drags a window accepts. The first carries the 8-byte id of a playback
// window and is written by startDrag; the second carries the kind and the id of an item in the
// channel tree.
const char *const kWindowDrag = "plaback-video-drag";
const char *const kTreeDrag = "DragedIndex";
const char *const kIdleTime = "0000-00-00 00:00:00";
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// What the player's draw callback may read of a window, copied on the GUI
// thread whenever it changes. A window is in the table only while its
// session is open; stop takes it out before the session closes, so no
// callback reaches a closed window.
struct DrawState {
    bool remote = true;
    int family = 0;
    ydDev *dev = nullptr;
    void *handle = nullptr;
    bool zoom = false, capture = false;
    QRect zoomSelection, capture_rect;
    int width = 0, height = 0;
};
// Guards the draw table between the GUI thread and the player's draw
// thread. A standard mutex: a contended QMutex waits inside Qt, out of the
// thread sanitizer's sight.
std::mutex g_drawLock;
// Every access needs g_drawLock. The window's address serves only as a key here, so looking up a
// window that has gone finds nothing and touches no freed memory.
QHash<const Widget_Playback_Video *, DrawState> &drawTable()
{
    static QHash<const Widget_Playback_Video *, DrawState> table;
    return table;
}

// The windows of each owner, by the owner's current-window field: a dragged
// window's id is resolved among these only.
QHash<Widget_Playback_Video **, QList<Widget_Playback_Video *>> &ownerWindows()
{
    static QHash<Widget_Playback_Video **, QList<Widget_Playback_Video *>> table;
    return table;
}
// Starts at 1 and only counts up, so a later window does not take over the id of a deleted one,
// and 0 names no window.
std::atomic<quint64> g_nextWindowId{1};

// Text in another format gives an invalid QDateTime. refreshPlayedTime uses that to tell a missing
// time from a played one.
QDateTime parseTime(const QString &text) { return textLocale().toDateTime(text, kTimeFormat); }

} // namespace

// ---- window ------------------------------------------------------------------

Widget_Playback_Video::Widget_Playback_Video(QWidget *parent, Widget_Playback_Video **currentWindow)
    : QFrame(parent), m_current(currentWindow), m_windowId(g_nextWindowId++)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_Playback_Video"));
    resize(400, 269);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(QStringLiteral("Frame"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("titlebar"));
    m_titleBar->setFixedHeight(20);
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    bar->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(QStringLiteral("Window01"), m_titleBar);
    m_name->setObjectName(QStringLiteral("window"));
    bar->addWidget(m_name);
    bar->addItem(new QSpacerItem(233, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setContentsMargins(0, 0, 3, 0);
    m_datetime = new QLabel(QLatin1String(kIdleTime), m_titleBar);
    m_datetime->setObjectName(QStringLiteral("datetime"));
    inner->addWidget(m_datetime);
    inner->addItem(new QSpacerItem(13, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_speed = new QLabel(m_titleBar);
    m_speed->setObjectName(QStringLiteral("speed"));
    inner->addWidget(m_speed);
    m_speed->hide();
    bar->addLayout(inner);
    vertical->addWidget(m_titleBar);
    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("video"));
    vertical->addWidget(m_video, 1);
    // The picture is a child widget and gets the mouse events over it first; the filter lets the
    // window serve its zoom, capture and fisheye modes from there.
    m_video->installEventFilter(this);
    m_video->setMouseTracking(true);

    m_smartRect = new widget_playback_SmartRect(this);
    m_smartRect->setOwner(this);
    m_smartRect->hide();
    // In smart mode a left press goes to the overlay and does not select the window. A release
    // without a drag comes back through this signal and selects it then.
    connect(m_smartRect, &widget_playback_SmartRect::systree, this, qOverload<>(&Widget_Playback_Video::setSelected));
    // The signal is emitted on the player's draw thread while g_drawLock is held. The queued
    // connection moves the work to the GUI thread, where the session may be used without that
    // lock.
    connect(this, &Widget_Playback_Video::sendvideomsg, this, &Widget_Playback_Video::recvvideomsg,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Widget_Playback_Video::refreshPlayedTime);
    m_relayTimer.setSingleShot(true);
    connect(&m_relayTimer, &QTimer::timeout, this, &Widget_Playback_Video::relayLimitReached);

    setAcceptDrops(true);
    setMouseTracking(true);
    ownerWindows()[m_current].append(this);
}

Widget_Playback_Video::~Widget_Playback_Video()
{
    {
        // Taking the lock waits for a draw callback that is running now; one that comes later no
        // longer finds the window.
        std::lock_guard<std::mutex> g(g_drawLock);
        drawTable().remove(this);
    }
    // A synchronous device session is left open, because the other windows of the group use it
    // too.
    if (m_open && m_session && m_bRemote && m_dev && !m_sync)
        m_dev->closeRemotePlayback(m_session);
    else if (m_open && m_session && !m_bRemote)
        local_session_close(m_sdkFamily, m_session);
    QList<Widget_Playback_Video *> &mine = ownerWindows()[m_current];
    mine.removeAll(this);
    // The key is the address of the owner's field, so an empty entry must not outlive the owner.
    if (mine.isEmpty())
        ownerWindows().remove(m_current);
    // The field the constructor was given must still exist when the window is deleted, since it is
    // read and perhaps cleared here.
    if (*m_current == this)
        *m_current = nullptr;
    delete m_smartRect; // a top-level frame of its own
    m_smartRect = nullptr;
}

// ---- configuration -------------------------------------------------------------

void Widget_Playback_Video::setSpeedText(const QString &text)
{
    m_speed->setText(text);
    m_speed->setVisible(!text.isEmpty());
}

// The index counts from 0 and is also the window's row in the time rows; the title counts from 1,
// so index 0 is shown with the number 1.
void Widget_Playback_Video::setWindowIndex(int index)
{
    m_index = index;
    m_name->setText(QStringLiteral("%1 %2").arg(languageText(kTextWindow)).arg(index + 1));
}

// The old link is cut by its kept handle, so a position goes to one set of time rows and only
// once. Null detaches the window from its rows; the window does not own them.
void Widget_Playback_Video::setTimeCtrl(PlaybackTimeRows *timeCtrl)
{
    if (m_timeLink)
        disconnect(m_timeLink);
    m_timeCtrl = timeCtrl;
    if (timeCtrl)
        m_timeLink = connect(this, qOverload<QTime, int, bool>(&Widget_Playback_Video::SendChangeSmartRecordPos),
                             timeCtrl, &PlaybackTimeRows::SendChangePos, Qt::UniqueConnection);
}

void Widget_Playback_Video::setChannel(ydChannelData *channel)
{
    // A session of another channel is closed through its own device before
    // the window takes the new channel's.
    if (m_open && channel != m_channel)
        stop();
    m_localFiles.clear();
    // Makes the answer of a file-time repair that is still running stale, so that it cannot write
    // the old files' times into the new list.
    ++m_repairGeneration;
    m_channel = channel;
    m_timeRepaired = false;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel);
    if (device) {
        m_dev = device->connection();
        m_sdkFamily = device->sdkType();
        // The same device can come back with another channel; the unique connection keeps one
        // logout from being handled twice.
        if (m_dev && m_bRemote)
            connect(device, &DeviceIteminfo::DevLogout, this, &Widget_Playback_Video::stopPlayBackStream,
                    Qt::UniqueConnection);
    }
}

void Widget_Playback_Video::setPlayParams(const QString &begin, const QString &end, const QString &streamType,
                                          qint64 recordType, const QJsonValue &recordTypeEx)
{
    m_begin = begin;
    m_end = end;
    m_streamType = streamType;
    m_recordType = recordType;
    m_recordTypeEx = recordTypeEx;
}

void Widget_Playback_Video::setRecordMode(bool remote)
{
    // The stop has to come before the switch: it chooses between the device and the local way of
    // closing by m_bRemote, and would take the wrong one for the open session.
    stop();
    m_bRemote = remote;
    if (!remote)
        m_video->setPlaying(false);
}

void Widget_Playback_Video::setSmartMode(bool on)
{
    m_smartMode = on;
    m_smartRect->setSmartFlag(on);
}

void Widget_Playback_Video::setHoverBarState(bool state, int height)
{
    m_hoverState = state;
    m_hoverHeight = height;
}

void Widget_Playback_Video::resetSource()
{
    m_localFiles.clear();
    ++m_repairGeneration;
    // A window with recordings keeps its channel and device, so that it can still be played.
    if (!m_hasRecords) {
        m_channel = nullptr;
        m_dev = nullptr;
    }
}

// Invalid begin and end times tell nextSegment that no segment is chosen yet. It then picks one by
// the next played time instead of going on from m_segIndex.
void Widget_Playback_Video::clearSegmentPosition()
{
    m_segBegin = QDateTime();
    m_segEnd = QDateTime();
    m_segIndex = 0;
    m_segAtEnd = 0;
}

QString Widget_Playback_Video::streamTypeCode() const
{
    if (m_streamType == QLatin1String("main stream"))
        return QStringLiteral("0");
    if (m_streamType == QLatin1String("sub stream"))
        return QStringLiteral("1");
    return QString();
}

const std::array<quint32, 18> &Widget_Playback_Video::smartArea() const { return m_smartRect->mask(); }

void Widget_Playback_Video::errorToast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

// The control bar hears only the current window, or a window in smart mode, which need not be the
// current one. An open fisheye dialog takes the speed over through a signal of its own.
void Widget_Playback_Video::tellSpeed(uint step)
{
    if ((isCurrentWindow() && !m_fisheyeDialog) || m_smartMode)
        emit updateVideoSpeed(step);
    if (m_fisheyeDialog)
        emit updateFisheyeWidgetSpeed(uchar(step));
}

// ---- playing -------------------------------------------------------------------

bool Widget_Playback_Video::hasPlayableRecordings() const
{
    // Local playback counts the valid files of the window, device playback the segments in its row
    // of the time line.
    if (!m_bRemote)
        return std::any_of(m_localFiles.begin(), m_localFiles.end(), [](const PlaybackLocalFile &f) { return f.valid(); });
    return m_timeCtrl && m_timeCtrl->recordCount(m_index) != 0;
}

// Returns true when a session is open afterwards, and also when one was open before, which is then
// left as it is. A missing channel or missing recordings give a silent false; a missing right is
// told with a message.
bool Widget_Playback_Video::play()
{
    if (!m_channel)
        return false;
    if (m_session)
        return true;
    clearSegmentPosition();
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (!env->may(m_bRemote ? PlaybackRight::Playback : PlaybackRight::LocalPlayback, m_channel)) {
        errorToast(kToastNoRight);
        return false;
    }
    QJsonArray files;
    if (!m_bRemote) {
        for (const PlaybackLocalFile &f : m_localFiles)
            if (f.valid())
                files.append(QJsonObject{{QStringLiteral("path"), f.filePath},
                                         {QStringLiteral("begin time"), toUtcMicroseconds(f.StartTime)},
                                         {QStringLiteral("end time"), toUtcMicroseconds(f.EndTime)}});
        if (files.isEmpty())
            return false;
    } else if (!m_timeCtrl || m_timeCtrl->recordCount(m_index) == 0) {
        return false;
    }
    m_portrait = false;
    QJsonObject request;
    if (m_bRemote) {
        request[QStringLiteral("channel")] = m_channel->channelIndex();
        request[QStringLiteral("record type")] = m_recordType;
        // The key is left out when there is no value, instead of being sent as null.
        if (!m_recordTypeEx.isNull() && !m_recordTypeEx.isUndefined())
            request[QStringLiteral("record type ex")] = m_recordTypeEx;
        request[QStringLiteral("stream type")] = m_streamType;
        request[QStringLiteral("begin time")] = m_begin;
        request[QStringLiteral("end time")] = m_end;
    } else {
        request[QStringLiteral("file list")] = files;
    }
    request[QStringLiteral("sync play")] = m_sync;
    int strategy = 0;
    // The first match decides: with both CustomerProfileC and GreySkin set, the strategy is 1.
    if (env->buildOption(PlaybackBuildOption::CustomerProfileC))
        strategy = 1;
    else if (env->buildOption(PlaybackBuildOption::GreySkin) || env->buildOption(PlaybackBuildOption::CustomerProfileF))
        strategy = 2;
    request[QStringLiteral("strategy")] = strategy;

    void *handle = nullptr;
    // Relays kept from earlier synchronous sessions are let go here if those sessions have closed
    // in the meantime.
    dropHeldRelays();
    // Each session's status texts come through a relay of its own, let go
    // at the stop: the end of a session closed since (posted before its
    // close) never stops the window's next one.
    SessionStatusRelay *relay = new SessionStatusRelay(this, [this](QEvent *e) { customEvent(e); });
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    if (m_bRemote && m_dev) {
        ydSessionParam p;
        p.receiver = relay;
        // The user pointer comes back with each status event, and customEvent drops an event that
        // carries another one.
        p.user = this;
        p.json = json;
        // winId gives the native window of the picture widget, creating it when there is none yet;
        // the player draws into that window.
        p.window = reinterpret_cast<void *>(m_video->winId());
        handle = m_dev->openRemotePlayback(p);
    } else if (!m_bRemote) {
        ydLocalPlaybackParam p;
        p.receiver = relay;
        p.user = this;
        p.json = json;
        p.window = reinterpret_cast<void *>(m_video->winId());
        p.draw = reinterpret_cast<sdk_draw_callback>(&Widget_Playback_Video::localDrawCallback);
        int error = -1;
        handle = local_session_open_playback(m_sdkFamily, DevEventType::LocalPlaybackStatus, p, &error);
    }
    if (!handle) {
        // Without a session nothing is registered under this relay's name, so it is deleted
        // directly. The open flag, the timer and the play state are set only further down, so a
        // failed opening leaves the window stopped.
        delete relay;
        qDebug() << "Widget_Playback_Video::play" << "play fish Fail";
        return false;
    }
    m_session = handle;
    m_statusRelay = relay;
    m_open = true;
    // The start of the waiting time in giveUpWithoutPlayedTime. The monotonic clock keeps a change
    // of the system time from shortening or stretching it.
    m_openedAtMs = yd::Clock::instance().monotonicMs();
    m_playedTimeSeen = false;
    update();
    m_paused = false;
    m_timer.start(1000);
    DeviceIteminfo *device = env->deviceOfChannel(m_channel);
    if (device && m_sdkFamily != 0)
        SwitchPainter(false);
    if (!m_bRemote)
        m_video->setPlaying(true);
    if (m_timeCtrl)
        m_timeCtrl->setPlayState(m_index, true, m_sync);
    m_playState = 2;
    // Must come before the draw callback is registered below: a callback that does not find the
    // window in the table draws nothing. Frames of a local session that arrive before this point
    // are passed over for the same reason.
    publishDrawState();
    if (!m_bRemote) {
        if (isCurrentWindow() && !m_fisheyeDialog)
            emit updateVideoSpeed(uint(m_speedStep));
        env->logPlayback(m_channel, false, true);
        return true;
    }
    m_dev->registerDrawCallback(handle, reinterpret_cast<sdk_draw_callback>(&Widget_Playback_Video::drawCallback), this);

    env->logPlayback(m_channel, true, true);
    if (m_smartMode) {
        // Placed before it is shown, so that the overlay does not appear for a moment at an old
        // position or size.
        placeSmartRect();
        m_smartRect->show();
        emit SmartPlaySig(true);
    }
    if ((isCurrentWindow() && !m_fisheyeDialog) || m_smartMode)
        emit updateVideoSpeed(uint(m_speedStep));
    // Devices of the short-lived relay allowance play for five minutes only.
    const QString id = env->p2pId(device);
    // All four conditions have to hold. The prefix is compared without regard to case and the id
    // must be shorter than 20 characters: one with 19 starts the timer, one with 20 does not.
    if (device && id.startsWith(QLatin1String("YDV"), Qt::CaseInsensitive) && id.size() < 20 &&
        env->relayConnected(device))
        m_relayTimer.start(kRelayLimitMs);
    return true;
}

void Widget_Playback_Video::relayLimitReached()
{
    if (!m_session)
        return;
    YdPlaybackEnv::instance()->showLongMessage(languageText(kToastRelayLimit));
    stop();
}

void Widget_Playback_Video::stop()
{
    if (!m_open) {
        // A second stop in a row clears the flag, so resume restarts a window only when the last
        // stop really ended a playback.
        m_stoppedAfterOpen = false;
        return;
    }
    emit stopRepeatVistorPlaybackSig();
    m_stoppedAfterOpen = true;
    // Sound, recording, zoom and area capture end while the session still exists. The last three
    // calls switch their mode both ways, so each is made only when its mode is on.
    if (m_soundOpen)
        closeSound();
    if (m_recording)
        toggleRecord();
    if (m_zoom)
        OpenOrCloseZoom();
    if (m_screenShot)
        OpenOrCloseScreenShot();
    // The draw callback lets go of the window before the session closes.
    {
        std::lock_guard<std::mutex> g(g_drawLock);
        drawTable().remove(this);
    }
    // Stays false for a synchronous device session, which is not closed here. That decides below
    // whether the status relay can go now or has to be kept.
    bool closed = false;
    if (m_session && m_channel && m_bRemote && m_dev) {
        YdPlaybackEnv::instance()->logPlayback(m_channel, true, false);
        if (!m_sync) {
            m_dev->closeRemotePlayback(m_session);
            closed = true;
        }
    } else if (m_session && m_channel && !m_bRemote) {
        local_session_close(m_sdkFamily, m_session);
        YdPlaybackEnv::instance()->logPlayback(m_channel, false, false);
        closed = true;
    }
    // A stop ends the relay allowance as well: a later session of this
    // window starts its own.
    m_relayTimer.stop();
    clearSegmentPosition();
    m_open = false;
    update();
    m_paused = false;
    m_fisheyeMouse = false;
    m_speedStep = m_slowStep = m_fastStep = 5;
    m_portrait = false;
    m_reverseStep = 0;
    m_playState = 0;
    m_timer.stop();
    m_video->setPlaying(false);
    // Has to run while m_session is still set, because a kept relay is stored together with its
    // session. It can be released only once no session is left that might post to it.
    if (closed || !m_session)
        releaseStatusRelay();
    else
        holdStatusRelay(m_session);
    m_session = nullptr;
    dropHeldRelays();
    setSpeedText(QString());
    m_datetime->setText(QLatin1String(kIdleTime));
    m_shownTime = QDateTime();
    if (m_timeCtrl) {
        m_timeCtrl->setPlayState(m_index, false, m_sync);
        // Read before the row is set back to midnight below; resume seeks to this time. For a
        // synchronous window all the rows go back to zero together.
        m_savedPosition = m_timeCtrl->curTime(m_index);
        if (m_sync)
            m_timeCtrl->setAllCurTimes(QTime(0, 0, 0));
        else
            m_timeCtrl->setCurTime(m_index, 0, 0, 0, false);
    }
    m_smartRect->hide();
    // Sent at every real stop, also by a window that is not in smart mode, so a receiver must
    // accept an "off" without an "on" before it.
    emit SmartPlaySig(false);
    if ((isCurrentWindow() && !m_fisheyeDialog) || m_smartMode)
        emit updateVideoSpeed(5);
    else if (m_fisheyeDialog)
        emit updateFisheyeWidgetSpeed(5);
}

// Ends the playback when its device or channel has gone. Events for another device or another
// channel are passed over; chNo -1 means all channels of the device.
void Widget_Playback_Video::stopPlayBackStream(qulonglong devID, int chNo)
{
    if (!m_channel)
        return;
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(m_channel);
    if (!device || qulonglong(device->m_id) != devID)
        return;
    if (chNo != -1 && chNo != m_channel->channelIndex())
        return;
    // The number is kept because the channel is cleared before it is reported. The stop in turn
    // must run before the clearing, since it closes the session only while channel and device are
    // known.
    const int number = m_channel->channelIndex();
    m_timer.stop();
    stop();
    m_channel = nullptr;
    m_dev = nullptr;
    if (!YdPlaybackEnv::instance()->deviceLoginMode())
        YdPlaybackEnv::instance()->playbackStopped(device->m_id, number);
    if (m_timeCtrl) {
        m_hasRecords = false;
        m_timeCtrl->clearRecords(m_index);
    }
    emit updatePbPlayState();
}

// One tick of the playback. It reads the played time from the device or the local session, maps it
// to the saved time for local files, and asks nextSegment whether a gap has to be skipped. Without
// a jump the time line follows the played time; with a jump it is set to the start of the next
// segment and the signal passes that start on. Either way the tick stops the window once the end
// time is reached.
void Widget_Playback_Video::refreshPlayedTime()
{
    if (!m_open || !m_session)
        return;
    // The buffer is cleared and its last byte is never offered for writing, so the text stays
    // terminated even when the answer fills it.
    std::memset(m_playedText, 0, sizeof m_playedText);
    const int read = m_bRemote ? (m_dev ? m_dev->getPlayedTimeText(m_session, m_playedText, sizeof m_playedText - 1) : -1)
                               : local_session_get_played_time(m_sdkFamily, m_session, m_playedText,
                                                               sizeof m_playedText - 1);
    QDateTime cur;
    if (read == 0)
        cur = parseTime(QString::fromLatin1(m_playedText, int(qstrnlen(m_playedText, sizeof m_playedText))));
    if (!cur.isValid()) {
        giveUpWithoutPlayedTime();
        return;
    }
    m_playedTimeSeen = true;
    QDateTime fileStart;
    if (!m_bRemote) {
        // The files' own times are mapped to the times they were saved at.
        for (const PlaybackLocalFile &f : m_localFiles)
            if (f.SaveStartTime.isValid() && !(f.StartTime < cur)) {
                // The saved start of the first file in the list that begins at or after the played
                // time. It is the target of a jump between local files, and the list is in order
                // of start time after resetTimeCtrlBarRespone has sorted it.
                fileStart = f.SaveStartTime;
                break;
            }
        // Example: a file runs from 08:00:00 to 09:00:00 by its own times and was saved from
        // 10:00:00 on. A played time of 08:10:00 is 600 seconds into it and becomes 10:10:00. A
        // time outside every such file stays as it is.
        QDateTime mapped = cur;
        for (const PlaybackLocalFile &f : m_localFiles)
            if (f.SaveStartTime.isValid() && f.StartTime <= cur && cur <= f.EndTime)
                mapped = f.SaveStartTime.addSecs(f.StartTime.secsTo(cur));
        cur = mapped;
    }
    QDateTime nextBegin;
    bool jumped = false;
    // Plain device playback does not walk over segments; it follows the played time across gaps.
    if (m_timeCtrl && (!m_bRemote || m_smartMode))
        jumped = nextSegment(cur, &nextBegin);
    const QDateTime end = parseTime(m_end);
    m_shownTime = cur;
    m_datetime->setText(formatDateTimeForLanguage(cur, kTimeFormat));
    if (!jumped) {
        if (!m_sync && m_timeCtrl)
            m_timeCtrl->setCurTime(m_index, cur.time().hour(), cur.time().minute(), cur.time().second(), false);
        // Stops one second early: with an end of 12:00:00 it plays on at 11:59:58 and stops at
        // 11:59:59. An end that cannot be parsed sets no limit.
        if (end.isValid() && !(cur.addSecs(1) < end))
            stop();
        return;
    }
    if (!m_sync && m_timeCtrl) {
        if (!m_bRemote && fileStart.isValid()) {
            m_timeCtrl->setCurTime(m_index, fileStart.time().hour(), fileStart.time().minute(),
                                   fileStart.time().second(), false);
            // setTimeCtrl connects this signal to the time rows. The false says that the move did
            // not come from the mouse, so the walk over the segments is not started anew.
            emit SendChangeSmartRecordPos(fileStart.time(), m_index, false);
            if (end.isValid() && !(fileStart.addSecs(1) < end)) {
                stop();
                return;
            }
        } else {
            m_timeCtrl->setCurTime(m_index, nextBegin.time().hour(), nextBegin.time().minute(),
                                   nextBegin.time().second(), false);
            emit SendChangeSmartRecordPos(nextBegin.time(), m_index, false);
        }
    }
    // A next segment that begins at or after the end time is not played.
    if (end.isValid() && !(nextBegin < end))
        stop();
}

// Called at each tick without a readable time. One time read since the opening is enough to rule
// it out until the next play, so a later gap in the answers does not end a running playback.
void Widget_Playback_Video::giveUpWithoutPlayedTime()
{
    // A device playback that opened but never delivered a picture (the
    // device's stream cannot be reached, or it sends nothing for the range)
    // ends with a message rather than a black window at the idle time. A
    // synchronous playback shares its session with the other windows, which
    // this one cannot close alone.
    if (!m_bRemote || m_sync || m_playedTimeSeen)
        return;
    const qint64 now = yd::Clock::instance().monotonicMs();
    if (m_paused) {
        // A paused window waits for nothing: its allowance starts again
        // when it plays on.
        m_openedAtMs = now;
        return;
    }
    // Example: opened at 5000 ms, the window still waits at 14999 and gives up at 15000, or at the
    // first tick after that.
    if (now - m_openedAtMs < kNoPlayedTimeMs)
        return;
    qDebug() << "Widget_Playback_Video::giveUpWithoutPlayedTime" << "no played time from the device";
    stop();
    errorToast(kToastNoData);
}

// Returns true only when the playback has to jump, and nextBegin counts only then. While a segment
// is chosen the played time is compared with its end; otherwise the segment is looked up by time
// of day. Example with 08:00-08:10 and 09:00-09:05: at 08:05 it returns false, and after 08:10 it
// moves to the second segment and returns true with 09:00.
bool Widget_Playback_Video::nextSegment(const QDateTime &cur, QDateTime *nextBegin)
{
    const QList<PlaybackRecordSegment> segs = m_timeCtrl ? m_timeCtrl->recordList(m_index) : QList<PlaybackRecordSegment>();
    if (m_segBegin.isValid() && m_segEnd.isValid()) {
        if (cur < m_segEnd)
            return false;
        // The last second of a segment gets one more tick, so that it is shown before the walk
        // moves on.
        if (cur == m_segEnd && !m_segAtEnd) {
            m_segAtEnd = 1;
            return false;
        }
        if (m_segIndex + 1 < segs.size()) {
            m_segAtEnd = 0;
            const QDateTime previousEnd = m_segEnd;
            ++m_segIndex;
            m_segBegin = segs.at(m_segIndex).beginTime();
            m_segEnd = segs.at(m_segIndex).endTime();
            *nextBegin = m_segBegin;
            // Segments that touch or overlap need no jump: from 08:00-08:10 to 08:10-08:20 the
            // position moves on but the playback simply runs through.
            return previousEnd < m_segBegin;
        }
        // After the last segment there is nowhere to jump; the end time in refreshPlayedTime ends
        // the playback.
        return false;
    }
    // The first segment that fits is taken, which needs a list in order of begin times. Only the
    // time of day is compared. With 08:00-08:10 and 09:00-09:05 a played time of 08:30 misses the
    // first and jumps to 09:00.
    for (int i = 0; i < segs.size(); ++i) {
        const QDateTime b = segs.at(i).beginTime(), e = segs.at(i).endTime();
        if (b.time() > cur.time()) {
            m_segIndex = i;
            m_segBegin = b;
            m_segEnd = e;
            *nextBegin = b;
            return true;
        }
        if (b.time() <= cur.time() && cur.time() < e.time()) {
            m_segIndex = i;
            m_segBegin = b;
            m_segEnd = e;
            return false;
        }
    }
    return false;
}

// Moves the playback to a time of day and opens the window first if it is stopped. The time rows
// decide whether the row accepts the time; a refused time changes nothing.
void Widget_Playback_Video::seekTo(const QTime &time)
{
    if (!m_timeCtrl || !m_timeCtrl->acceptsTime(m_index, time))
        return;
    if (!m_open)
        play();
    // The opening above may have failed, and then there is nothing to seek in.
    if (!m_session)
        return;
    // The time line gives only a time of day; the date comes from the begin time of the play
    // parameters.
    const QDateTime target(parseTime(m_begin).date(), time);
    const QString text = formatDateTime(target, kTimeFormat);
    if (m_bRemote) {
        if (m_dev) {
            const QJsonObject o{{QStringLiteral("curDateTime"), text}};
            m_dev->seek(m_session, QJsonDocument(o).toJson(QJsonDocument::Compact));
        }
        return;
    }
    QDateTime earliest;
    for (const PlaybackLocalFile &f : m_localFiles) {
        if (!f.SaveStartTime.isValid())
            continue;
        if (f.SaveStartTime < target && target <= f.SaveTime) {
            // The way back from the saved time to the file's own time. A file saved from 10:00:00
            // to 11:00:00 with an own start of 08:00:00 is sought at 08:20:00 when the target is
            // 10:20:00.
            const QDateTime inFile = f.StartTime.addSecs(f.SaveStartTime.secsTo(target));
            local_session_seek(m_sdkFamily, m_session, formatDateTime(inFile, kTimeFormat).toUtf8().constData());
            return;
        }
        // For a target in a gap, or exactly at a saved start, the files beginning at or after it
        // are candidates, and the one with the earliest own start wins.
        if (f.SaveStartTime >= target && (!earliest.isValid() || f.StartTime < earliest))
            earliest = f.StartTime;
    }
    // Without such a file the target itself is sent. This is also the case for files with no saved
    // start, whose own times already match the time line.
    const QString where = earliest.isValid() ? formatDateTime(earliest, kTimeFormat) : text;
    local_session_seek(m_sdkFamily, m_session, where.toUtf8().constData());
}

// Starts the playback again where the last stop left it. Does nothing unless that stop ended an
// open playback.
void Widget_Playback_Video::resume()
{
    if (!m_stoppedAfterOpen)
        return;
    play();
    seekTo(m_savedPosition);
}

// Brings the local files to the time line. An empty list only reports the finish, and only with a
// channel; login types 1 and 2 go to repairToUISlot at once; the others have their files' real
// times read first, so for them the result comes after this call has returned.
void Widget_Playback_Video::resetTimeCtrlBarRespone()
{
    if (m_localFiles.isEmpty()) {
        if (m_channel)
            emit repairFileFinish();
        return;
    }
    // The other vendors' players read their files' times themselves.
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(m_channel);
    if (device && (device->m_loginType == 1 || device->m_loginType == 2)) {
        repairToUISlot();
        return;
    }
    // Sorted before the paths are copied, because the answer matches times to files by their
    // position.
    std::stable_sort(m_localFiles.begin(), m_localFiles.end(),
                     [](const PlaybackLocalFile &a, const PlaybackLocalFile &b) { return a.StartTime < b.StartTime; });
    // The files' own first and last frame times are read away from the GUI
    // thread, from a copy of the paths: a list that changes meanwhile (a new
    // search, another channel) makes the answer stale, and it is dropped.
    QStringList paths;
    for (const PlaybackLocalFile &f : m_localFiles)
        paths << f.filePath;
    const int family = m_sdkFamily;
    const quint64 generation = ++m_repairGeneration;
    // The paths go to a pool thread and the times come back to the GUI
    // thread through hand-overs the thread sanitizer sees (a future's result
    // store is Qt's, behind a lock out of its sight).
    QPointer<Widget_Playback_Video> self(this);
    // The job works on copies alone. The window pointer is only passed through and is tested on
    // the GUI thread, where the window lives and may have been deleted in the meantime.
    zez::startOnPool([self, paths, family, generation] {
        QList<QPair<QDateTime, QDateTime>> times;
        for (const QString &path : paths) {
            char info[512] = {};
            // Stays invalid when the file cannot be read. It is still added to the list, so that
            // the times keep the same positions as the paths.
            QPair<QDateTime, QDateTime> t;
            if (record_file_get_info(family, path.toUtf8().constData(), info, sizeof info, "") == 0) {
                const QJsonObject o = yd::json::parse(QByteArray(info, int(qstrnlen(info, sizeof info)))).object();
                auto fields = [&o](const char *key) {
                    // A missing key gives 0 and so an invalid time. Parts of a second are cut off:
                    // 5999 ms counts as 5 seconds.
                    const qint64 ms = o.value(QLatin1String(key)).toVariant().toLongLong();
                    if (ms <= 0)
                        return QDateTime();
                    // The file's times are the recorder's wall clock: entered
                    // into local time in the one place that keeps a time of
                    // the hour the local clock skips valid.
                    return deviceClockAsLocal(deviceClockFromSeconds(ms / 1000));
                };
                t = {fields("begin time millisecond"), fields("end time millisecond")};
            }
            times << t;
        }
        zez::runOnAppThread([self, generation, paths, times] {
            if (!self)
                return;
            QStringList now;
            for (const PlaybackLocalFile &f : self->m_localFiles)
                now << f.filePath;
            // The generation catches a new search or another channel, the paths catch a list that
            // was changed without one.
            if (generation != self->m_repairGeneration || now != paths)
                return;
            for (int i = 0; i < self->m_localFiles.size() && i < times.size(); ++i) {
                // A file takes over both times or neither, so that a new start is not paired with
                // an old end.
                if (!times.at(i).first.isValid() || !times.at(i).second.isValid())
                    continue;
                self->m_localFiles[i].StartTime = times.at(i).first;
                self->m_localFiles[i].EndTime = times.at(i).second;
            }
            self->repairToUISlot();
        });
    });
}

namespace {
struct LocalKind {
    quint32 flag;
    QColor colour;
};
// Gives the type value and the colour of a file's segment on the time line. `alt` changes only the
// red of type 1, types 46 and 47 share one entry, and a type not listed gets the default blue.
LocalKind localKind(int recordType, bool alt)
{
    switch (recordType) {
    case 0: return {4, QColor(255, 255, 0)};
    case 1: return {8, alt ? QColor(255, 0, 0) : QColor(255, 55, 55)};
    case 8: return {65536, QColor(158, 51, 255)};
    case 40: return {262144, QColor(122, 201, 67)};
    case 41: return {1, QColor(0, 128, 0)};
    case 46: case 47: return {3, QColor(252, 105, 137)};
    default: return {128, QColor(0, 180, 255)};
    }
}
} // namespace

// Fills the window's row from its local files in two passes. The first looks for files whose own
// start lies more than 10 seconds from the saved start; one of them is enough to set m_timeShift
// for the whole list. The second enters each valid file, by its saved times if shifted and by its
// own times otherwise. Returns whether at least one file was entered.
bool Widget_Playback_Video::repairToUISlot()
{
    int count = 0;
    m_timeShift = false;
    if (!m_bRemote) {
        for (PlaybackLocalFile &f : m_localFiles) {
            if (f.SaveStartTime.isValid() && f.StartTime.isValid() && std::abs(f.SaveStartTime.secsTo(f.StartTime)) > 10) {
                m_timeShift = true;
                // The saved end is the saved start plus the file's own length. Saved at 10:00:00
                // and running from 09:59:45 to 10:29:45 by its own times, the file differs by 15
                // seconds and ends at 10:30:00.
                f.SaveTime = f.SaveStartTime.addSecs(f.StartTime.secsTo(f.EndTime));
                m_timeRepaired = true;
                emit exceedDay();
            }
        }
    }
    const bool alt = YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::AltDeviceProfile);
    for (PlaybackLocalFile &f : m_localFiles) {
        if (!f.valid())
            continue;
        QDateTime b = f.StartTime, e = f.EndTime;
        if (f.SaveStartTime.isValid() && m_timeShift) {
            b = f.SaveStartTime;
            e = f.SaveTime;
        } else {
            // Without a shift the saved start is dropped. seekTo and refreshPlayedTime map only
            // files that have one, so they use the own times of these files unchanged.
            f.SaveStartTime = QDateTime();
        }
        const QString bt = b.isValid() ? formatDateTime(b, kTimeFormat) : QString();
        const QString et = e.isValid() ? formatDateTime(e, kTimeFormat) : QString();
        if (bt.isEmpty() || et.isEmpty()) {
            f.StartTime = QDateTime(); // the entry no longer counts as valid
            continue;
        }
        ++count;
        if (m_timeCtrl) {
            PlaybackRecordSegment s;
            s.begin = bt;
            s.end = et;
            s.rsp.setStart(b);
            s.rsp.setEnd(e);
            const LocalKind k = localKind(f.recordType, alt);
            s.rsp.type = k.flag;
            s.colour = k.colour;
            m_timeCtrl->setRecordInfo(m_index, s);
        }
    }
    emit repairFileFinish();
    m_hasRecords = count > 0;
    return m_hasRecords;
}

// ---- status events ---------------------------------------------------------------

void Widget_Playback_Video::customEvent(QEvent *event)
{
    // The kind is checked before the cast below, which is valid only for these two events. The
    // status relay made in play hands its events to this function.
    const int kind = int(event->type());
    if (kind != DevEventType::RemotePlaybackStatus && kind != DevEventType::LocalPlaybackStatus)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    // A status of a session this window no longer holds changes nothing.
    if (d->user != this)
        return;
    handleStatus(kind, d->payload());
}

// The picture size is handled first for both kinds; after that local and device sessions have
// separate sets of texts, and an unknown text changes nothing. Most device errors leave a
// synchronous window open, because its session belongs to the group.
void Widget_Playback_Video::handleStatus(int kind, const QByteArray &payload)
{
    const QJsonObject o = yd::json::parse(payload).object();
    if (o.isEmpty())
        return;
    const QString text = o.value(QStringLiteral("status")).toString();
    // The status can itself be a JSON text, so it is parsed a second time to reach the picture
    // size.
    if (text.contains(QLatin1String("frame_info"))) {
        const QJsonObject info = yd::json::parse(text.toUtf8()).object().value(QStringLiteral("frame_info")).toObject();
        if (!info.isEmpty()) {
            // A picture higher than wide, such as 1080 x 1920, is shown in its own proportion. The
            // former setting is kept in m_prevProportion.
            if (info.value(QStringLiteral("height")).toInt() > info.value(QStringLiteral("width")).toInt()) {
                if (m_session && m_dev) {
                    m_prevProportion = m_proportion;
                    m_proportion = 1;
                    m_dev->setDisplayProportion(m_session, QJsonDocument(QJsonObject{{QStringLiteral("proportion"),
                                                                                      QStringLiteral("picture proportion")}})
                                                               .toJson(QJsonDocument::Compact));
                }
                m_portrait = true;
            }
            return;
        }
    }
    if (kind == DevEventType::LocalPlaybackStatus) {
        if (text == QLatin1String("file play end")) {
            stop();
            emit curWndPlayFileEnd();
        } else if (text == QLatin1String("normal frame") || text == QLatin1String("fisheye frame")) {
            // Both texts apply the mode stored for the channel; the text does not choose it. Local
            // and device playback each have a stored mode of their own.
            if (m_channel)
                setFisheyeMode(uint(m_channel->row.LocalPlayBackEyeMode));
        } else if (text == QLatin1String("create decoder failed")) {
            errorToast(kToastDecoder);
            stop();
            emit curWndPlayFileEnd();
            if (map_login_type(m_sdkFamily) == 0)
                sdk_play_clear_flag(0);
        } else if (text == QLatin1String("render picture")) {
            if (m_open)
                SwitchPainter(false);
        } else if (text == QLatin1String("file play next")) {
            // The Dahua and Hikvision players go from file to file only when
            // asked; the maker's player walks its list by itself.
            if (m_session)
                local_session_vendor_state(m_sdkFamily, m_session);
        }
        return;
    }
    if (text == QLatin1String("not enough bandwidth")) {
        // The one device error that stops a synchronous window too.
        stop();
        errorToast(kToastBandwidth);
    } else if (text == QLatin1String("file play end")) {
        if (!m_sync) {
            stop();
            emit otherClientPbNow();
        }
    } else if (text == QLatin1String("device playback")) {
        errorToast(kToastDevicePlayback);
        if (!m_sync) {
            stop();
            emit otherClientPbNow();
        }
    } else if (text == QLatin1String("normal frame") || text == QLatin1String("fisheye frame")) {
        if (m_channel)
            setFisheyeMode(uint(m_channel->row.PlayBackEyeMode));
    } else if (text == QLatin1String("create decoder failed")) {
        errorToast(kToastDecoder);
        if (!m_sync) {
            stop();
            emit otherClientPbNow();
        }
    } else if (text == QLatin1String("render picture")) {
        if (m_open)
            SwitchPainter(false);
    } else if (text == QLatin1String("open stream failed") || text == QLatin1String("no authority") ||
               text == QLatin1String("max playback number")) {
        // The recorder will send nothing: said at once, not by the give-up
        // of a window that never played.
        errorToast(text == QLatin1String("no authority")          ? kToastNoAuthority
                   : text == QLatin1String("max playback number") ? kToastTooManyPlaybacks
                                                                  : kToastOpenFailed);
        if (!m_sync)
            stop();
    }
}

// ---- selection, drawing, smart overlay -------------------------------------------

void Widget_Playback_Video::setSelected(bool bSelect)
{
    // The former current window loses its border and its sound first, so at most the newly
    // selected one is heard. This also happens when the window is selected again. With false no
    // window is current afterwards, whichever one the call was made on.
    if (m_fisheyeDialog)
        return;
    if (Widget_Playback_Video *cur = *m_current) {
        cur->setStyleSheet(QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(0,0,0);}"));
        if (cur->m_soundOpen)
            cur->closeSound();
    }
    if (!bSelect) {
        *m_current = nullptr;
        return;
    }
    setStyleSheet(QStringLiteral("QFrame#Widget_Playback_Video{border:1px solid rgb(255,153,0);}"));
    *m_current = this;
    emit curIndexChanged(m_index);
    uint v = uint(m_speedStep);
    // Single frame is told as 10, outside the speed steps 1 to 9, and goes before the others.
    // After it a fast step other than 5 wins over a slow one: with m_fastStep 7 the control bar
    // gets 7.
    if (m_singleFrame)
        v = 10;
    else if (m_fastStep != 5)
        v = uint(m_fastStep);
    else if (m_slowStep != 5)
        v = uint(m_slowStep);
    emit updateVideoSpeed(v);
}

void Widget_Playback_Video::setSelected() { setSelected(true); }

// The meaning is turned round: false marks the picture as playing, true as not playing.
void Widget_Playback_Video::SwitchPainter(bool PaintLoading) { m_video->setPlaying(!PaintLoading); }

void Widget_Playback_Video::setSyncPlaySpeed(const QString &text)
{
    if (m_open)
        setSpeedText(text);
}

// The pointer is cleared in any case, so a second call does nothing.
void Widget_Playback_Video::releaseStatusRelay()
{
    if (auto *relay = static_cast<SessionStatusRelay *>(m_statusRelay.data()))
        relay->release();
    m_statusRelay = nullptr;
}

void Widget_Playback_Video::holdStatusRelay(void *session)
{
    // The synchronous group closes this session later: until then the
    // player may still post to the relay, so it must not go yet.
    if (auto *relay = static_cast<SessionStatusRelay *>(m_statusRelay.data())) {
        // Silenced first, since the window may open its next session while the old one still
        // posts.
        relay->silence();
        m_heldRelays.append({session, m_statusRelay});
    }
    m_statusRelay = nullptr;
}

void Widget_Playback_Video::dropHeldRelays()
{
    // Runs from the end because removeAt moves the later entries down. An entry stays only while
    // its relay and its session both exist; `held` must not be used after the removal.
    for (int i = m_heldRelays.size() - 1; i >= 0; --i) {
        const HeldRelay &held = m_heldRelays.at(i);
        if (held.relay && yd_dev_session_exists(held.session))
            continue;
        if (auto *relay = static_cast<SessionStatusRelay *>(held.relay.data()))
            relay->release();
        m_heldRelays.removeAt(i);
    }
}

// To be called on the GUI thread after a change to any value copied here, as the draw thread sees
// only this copy. Without a session the window is taken out of the table instead.
void Widget_Playback_Video::publishDrawState()
{
    std::lock_guard<std::mutex> g(g_drawLock);
    if (!m_session) {
        drawTable().remove(this);
        return;
    }
    DrawState &s = drawTable()[this];
    s.remote = m_bRemote;
    s.family = m_sdkFamily;
    s.dev = m_dev;
    s.handle = m_session;
    s.zoom = m_zoom;
    s.capture = m_screenShot;
    s.zoomSelection = m_zoomSelection;
    s.capture_rect = m_RectForScreenShot;
    s.width = m_video->width();
    s.height = m_video->height();
}

void Widget_Playback_Video::drawCallback(const void *info, void *user)
{
    auto *self = static_cast<Widget_Playback_Video *>(user);
    // Held until the function returns. stop and the destructor need the same lock to take the
    // window out, so a window found here stays alive and its session open while it is drawn on.
    // `user` is only a key until then.
    std::lock_guard<std::mutex> g(g_drawLock);
    auto it = drawTable().constFind(self);
    if (it == drawTable().constEnd())
        return;
    const DrawState &s = it.value();
    self->m_drawnFrames.fetch_add(1, std::memory_order_relaxed);
    // Zoom goes before capture when both are on. The rectangle is passed on as shares of the
    // picture: in 400 x 300, edges at 100, 75, 300 and 225 become 0.25, 0.25, 0.75 and 0.75.
    const QRect r = s.zoom ? s.zoomSelection : s.capture ? s.capture_rect : QRect();
    if ((s.zoom || s.capture) && !r.isNull() && s.width > 0 && s.height > 0) {
        const float rect4[4] = {float(r.left()) / s.width, float(r.top()) / s.height, float(r.right()) / s.width,
                                float(r.bottom()) / s.height};
        ydDrawColor red;
        red.rgb[0] = 1.0f;
        if (s.remote && s.dev)
            s.dev->drawRect(s.handle, red, rect4, 1);
        else if (!s.remote)
            local_session_draw_rect(s.family, s.handle, red, rect4, 1);
    }
    const auto *drawInfo = static_cast<const YdPlayDrawInfo *>(info);
    if (drawInfo)
        emit self->sendvideomsg(drawInfo->message);
}

void Widget_Playback_Video::localDrawCallback(const void *info, void *context)
{
    // The player hands back the local session's context: the window is
    // reached only while that session is registered.
    struct Args {
        const void *info;
    } args{info};
    // The function passed here captures nothing, so the draw information reaches it through
    // `args`, which lives until the call returns.
    local_session_with_user(context, [](void *user, void *arg) {
        drawCallback(static_cast<Args *>(arg)->info, user);
    }, &args);
}

void Widget_Playback_Video::recvvideomsg(uchar msg)
{
    // The message was queued by the draw thread, so the session may have ended before it arrives.
    // Only message 2 makes the player reset.
    if (!m_session || msg != 2)
        return;
    if (m_bRemote && m_dev)
        qDebug() << "m_bRemote resetres:" << m_dev->resetPlay(m_session);
    else if (!m_bRemote)
        qDebug() << "local resetres:" << local_session_reset_play(m_sdkFamily, m_session);
}

void Widget_Playback_Video::placeSmartRect()
{
    if (!m_smartMode)
        return;
    // The overlay is a window of its own and needs screen coordinates. Its grid gets the same size
    // as the picture, so that a pixel of the picture is the same pixel of the grid; this also
    // drops the points of a running drag.
    m_smartRect->setFixedSize(m_video->size());
    m_smartRect->move(m_video->mapToGlobal(QPoint(0, 0)));
    m_smartRect->setGridSize(m_video->size());
}

void Widget_Playback_Video::clearSmartRect(int what)
{
    if (what == 1)
        m_smartRect->clearRect();
}

// A search in the marked area needs found segments and an open session. Segments are checked
// first, so a window with neither is told about the segments.
bool Widget_Playback_Video::canSmartSearch()
{
    if (m_timeCtrl && m_timeCtrl->recordCount(m_index) > 0) {
        if (m_session)
            return true;
        errorToast(kToastNoSession);
        return false;
    }
    errorToast(kToastNoSegments);
    return false;
}

// ---- mouse and drag ------------------------------------------------------------------

bool Widget_Playback_Video::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_video) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            // Only one mode gets the event, in the order fisheye, zoom, capture. Without a mode a
            // double click cancels the press, so that a small move after it does not start a
            // window drag.
            if (m_fisheyeMouse)
                fisheyeMouseEvent(event);
            else if (m_zoom)
                zoomMouseEvent(event);
            else if (m_screenShot)
                captureMouseEvent(event);
            else if (event->type() == QEvent::MouseButtonDblClick)
                m_pressed = false;
            break;
        case QEvent::Resize:
            // The draw state holds the picture's size, by which drawCallback scales its rectangle.
            publishDrawState();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

namespace {
// Turns a point of the window into one of the grid, which begins under the title bar. With a title
// 20 high, y 50 becomes 30, and y 12 in the title counts as 0.
QPoint overlayPoint(const QPoint &p, int titleHeight) { return QPoint(p.x(), std::max(0, p.y() - titleHeight)); }
} // namespace

void Widget_Playback_Video::mousePressEvent(QMouseEvent *event)
{
    // Returns before the selection: here the press may begin an area, and the release decides
    // whether it was a click.
    if (m_smartMode && m_smartRect->isVisible() && event->button() == Qt::LeftButton) {
        m_smartRect->pressAt(overlayPoint(event->pos(), m_titleBar->height()));
        return;
    }
    setSelected(true);
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->pos();
        m_pressed = true;
        return;
    }
    QFrame::mousePressEvent(event);
}

void Widget_Playback_Video::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    if (m_smartMode && m_smartRect->isVisible()) {
        m_smartRect->dragTo(overlayPoint(event->pos(), m_titleBar->height()));
        return;
    }
    // A drag starts from a left press inside this window with no mouse mode on.
    if (m_pressed && !m_zoom && !m_screenShot && !m_fisheyeMouse &&
        (event->pos() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, because the drag runs until the drop and the release
        // that ends it may not reach this window.
        m_pressed = false;
        startDrag();
    }
}

void Widget_Playback_Video::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_smartMode && m_smartRect->isVisible())
        m_smartRect->releaseGesture();
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
}

void Widget_Playback_Video::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_smartMode && !m_fisheyeMouse)
        emit mouseDoubleClickSignal();
    QFrame::mouseDoubleClickEvent(event);
}

void Widget_Playback_Video::moveEvent(QMoveEvent *event)
{
    // Qt reports only moves within the parent here. A move of the main window does not change that
    // position, so the overlay has to be placed for it separately.
    QFrame::moveEvent(event);
    m_smartRect->setFixedSize(m_video->size());
    m_smartRect->move(m_video->mapToGlobal(QPoint(0, 0)));
    m_smartRect->setGridSize(m_video->size());
}

void Widget_Playback_Video::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeSmartRect();
}

void Widget_Playback_Video::startDrag()
{
    auto *data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const quint64 id = m_windowId;
    // Written raw, without a length before it, because dropEvent accepts exactly 8 bytes and
    // copies them back in the same byte order.
    out.writeRawData(reinterpret_cast<const char *>(&id), 8);
    data->setData(QLatin1String(kWindowDrag), bytes);
    auto *drag = new QDrag(this);
    // The drag object takes over the data, so it is not deleted here.
    drag->setMimeData(data);
    const QIcon icon(QStringLiteral(":/preview/ChannelTree.svg"));
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(QSize(30, 30)).scaledToHeight(30));
    drag->setHotSpot(QPoint(20, 13));
    drag->exec(Qt::MoveAction);
}

void Widget_Playback_Video::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the format is checked while the drag hovers; the content is examined at the drop.
    if (event->mimeData()->hasFormat(QLatin1String(kWindowDrag)) || event->mimeData()->hasFormat(QLatin1String(kTreeDrag)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Widget_Playback_Video::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(kWindowDrag)) || event->mimeData()->hasFormat(QLatin1String(kTreeDrag)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Widget_Playback_Video::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QLatin1String(kWindowDrag))) {
        const QByteArray bytes = data->data(QLatin1String(kWindowDrag));
        if (bytes.size() != 8) {
            event->ignore();
            return;
        }
        quint64 id = 0;
        std::memcpy(&id, bytes.constData(), 8);
        // Only a window of this owner is swapped with this one; an id from
        // anywhere else (another page, another process) names nothing.
        Widget_Playback_Video *source = nullptr;
        for (Widget_Playback_Video *w : ownerWindows().value(m_current))
            if (w->m_windowId == id)
                source = w;
        if (!source) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // A window dropped on itself is accepted but swaps nothing.
        if (source != this)
            emit changeFramPosition(source, this);
        return;
    }
    // A drag from another application has no source widget and is refused here. The cast to the
    // tree view below relies on this check.
    if (!data->hasFormat(QLatin1String(kTreeDrag)) || !qobject_cast<YdTreeView *>(event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dropFromTree(static_cast<YdTreeView *>(event->source())->model(), data->data(QLatin1String(kTreeDrag)));
}

// The data is a 32-bit kind followed by a 64-bit id. Kind 3 is a channel, which is selected,
// marked and searched for; kind 2 is a group, which is handed on. Short data, an id of 0 and an id
// the tree does not know change nothing.
void Widget_Playback_Video::dropFromTree(const QAbstractItemModel *view, const QByteArray &dragData)
{
    QByteArray bytes = dragData;
    QDataStream in(&bytes, QIODevice::ReadOnly);
    qint32 kind = 0;
    quint64 id = 0;
    in >> kind >> id;
    if (in.status() != QDataStream::Ok || !id)
        return;
    // The drag names the item by its id: it is looked up in the tree the drag
    // came from, never taken as an address.
    const QAbstractItemModel *model = view;
    // The view may show the tree through one or more proxy models; they are unwrapped until the
    // source model is reached.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    const auto *tree = qobject_cast<const ydTreeModel *>(model);
    if (!tree)
        return;
    if (kind == 3) {
        ydChannelData *channel = tree->findChannelById(id, 3);
        if (!channel)
            return;
        setSelected(true);
        const int role = m_smartTreeMark ? 385 : 373;
        // The old mark is taken away before the new one is set. When the same channel is dropped
        // again it therefore ends with mark 2 and not with 0.
        if (m_channel)
            YdPlaybackEnv::instance()->setTreePlaybackMark(m_channel, role, 0);
        YdPlaybackEnv::instance()->setTreePlaybackMark(channel, role, 2);
        emit searhRequest(channel, this, true);
    } else if (kind == 2) {
        if (ydGroupData *group = tree->findGroup(id))
            emit openDragDev(group);
    }
}
