#include "basicplaybackplay.h"

#include "date_text.h"
#include "devevents.h"
#include "json_document.h"
#include "language_text.h"
#include "localsession.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "sessionstatusrelay.h"
#include "widget_playback_video.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QJsonDocument>
#include <QJsonObject>

BasicPlaybackPlay::BasicPlaybackPlay(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &BasicPlaybackPlay::pollPlayedTime);
}

namespace {
// Status events of a synchronous session over local playback sessions.
constexpr int kLocalSyncStatus = 1058;
constexpr int kToastSyncOtherMake = 275;
constexpr int kToastSyncFailed = 226;
} // namespace

extern "C" int map_login_type(int loginType);

BasicPlaybackPlay::~BasicPlaybackPlay()
{
    if (m_syncSession && m_syncDevice)
        m_syncDevice->closeRemotePlayback(m_syncSession);
    else if (m_syncSession && !m_remote)
        local_session_close(0, m_syncSession);
}

bool BasicPlaybackPlay::anyPlaying() const
{
    for (Widget_Playback_Video *w : m_windows)
        if (w->m_open)
            return true;
    return false;
}

bool BasicPlaybackPlay::playAll()
{
    bool started = false;
    if (!m_sync) {
        for (Widget_Playback_Video *w : m_windows) {
            if (w->m_open)
                continue;
            w->m_sync = false; // each window closes its own session
            if (w->play())
                w->setProportion(m_proportion);
        }
        started = anyPlaying();
    } else {
        ydDev *device = nullptr;
        for (Widget_Playback_Video *w : m_windows)
            if (w->m_dev) {
                device = w->m_dev;
                break;
            }
        QList<void *> handles;
        for (Widget_Playback_Video *w : m_windows) {
            w->m_sync = true;
            if (w->m_dev && w->m_dev != device)
                continue;
            if (!m_rows || m_rows->recordCount(w->windowIndex()) == 0)
                continue;
            if (!w->play())
                continue;
            w->setProportion(m_proportion);
            w->m_paused = false;
            handles << w->m_session;
        }
        if (!handles.isEmpty() && !m_syncSession) {
            if (openSyncSession(handles, device)) {
                m_poll.start();
                if (m_rows)
                    for (Widget_Playback_Video *w : m_windows)
                        m_rows->setPlayState(w->windowIndex(), true, true);
                started = true;
            } else {
                abandonMembers(handles, device);
            }
        }
    }
    if (started) {
        emit playButtonState(2);
        emit calendarEnabled(false);
    }
    return started;
}

void BasicPlaybackPlay::abandonMembers(const QList<void *> &handles, ydDev *device)
{
    // The members were opened for a group that did not come: in sync mode a
    // window leaves its session to the group, so without one nothing would
    // ever close them. Each closes its own.
    for (Widget_Playback_Video *w : m_windows)
        if (w->m_open && handles.contains(w->m_session)) {
            w->m_sync = false;
            w->stop();
            w->m_sync = true;
        }
    m_syncDevice = nullptr;
    const bool otherMake = device && map_login_type(device->loginType()) != 0;
    YdPlaybackEnv::instance()->showMessage(languageText(otherMake ? kToastSyncOtherMake : kToastSyncFailed), false);
}

bool BasicPlaybackPlay::openSyncSession(const QList<void *> &handles, ydDev *device)
{
    m_syncDevice = device;
    if (m_syncSession)
        return true;
    // The session's texts come through a relay of its own, let go when it
    // closes: the end of a session stopped since never ends the next one.
    auto *relay = new SessionStatusRelay(this, [this](QEvent *e) { customEvent(e); });
    if (!m_remote && !handles.isEmpty()) {
        m_syncDevice = nullptr;
        m_syncSession = local_session_open_sync_playback(handles, kLocalSyncStatus, relay, this);
    } else if (device) {
        ydTaskParam t;
        t.receiver = relay;
        t.user = this;
        m_syncSession = device->openSyncPlayback(handles, t);
    }
    if (m_syncSession)
        m_statusRelay = relay;
    else
        delete relay;
    return m_syncSession != nullptr;
}

bool BasicPlaybackPlay::startSyncSession(const QList<void *> &handles, ydDev *device)
{
    if (m_syncSession || handles.isEmpty() || !openSyncSession(handles, device))
        return false;
    m_poll.start();
    if (m_rows)
        for (Widget_Playback_Video *w : m_windows)
            m_rows->setPlayState(w->windowIndex(), true, true);
    emit playButtonState(2);
    emit calendarEnabled(false);
    return true;
}

void BasicPlaybackPlay::changePlayPos(const QTime &time, int windowIndex, bool mouse)
{
    if (m_sync) {
        if (!m_syncSession)
            playAll();
        if (!m_syncSession)
            return;
        const QString target = formatDateTime(QDateTime(m_selected, time), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (mouse)
            for (Widget_Playback_Video *w : m_windows)
                w->clearSegmentPosition();
        if (!m_remote)
            local_session_seek(0, m_syncSession, target.toUtf8().constData());
        else if (m_syncDevice)
            m_syncDevice->seek(m_syncSession,
                               QJsonDocument(QJsonObject{{QStringLiteral("curDateTime"), target}}).toJson(QJsonDocument::Compact));
        return;
    }
    if (windowIndex == -1)
        return;
    for (Widget_Playback_Video *w : m_windows)
        if (w->windowIndex() == windowIndex) {
            if (mouse)
                w->clearSegmentPosition();
            w->seekTo(time);
            return;
        }
}

int BasicPlaybackPlay::sendSyncPlayMode(const QByteArray &json)
{
    if (!m_syncSession)
        return -1;
    // A local synchronous session has no device: the local player paces it.
    if (!m_remote)
        return local_session_set_play_mode(0, m_syncSession, json.constData());
    return m_syncDevice ? m_syncDevice->setPlayMode(m_syncSession, json) : -1;
}

void BasicPlaybackPlay::resets()
{
    emit calendarEnabled(true);
    m_fast = 6;
    m_slow = 4;
    emit playButtonState(0);
    emit soundReset();
}

void BasicPlaybackPlay::stopAll()
{
    if (!m_sync) {
        for (Widget_Playback_Video *w : m_windows)
            if (w->m_open)
                w->stop();
    } else if (m_syncSession) {
        for (Widget_Playback_Video *w : m_windows)
            if (w->m_open)
                w->stop();
        m_poll.stop();
        if (m_rows)
            for (Widget_Playback_Video *w : m_windows)
                m_rows->setPlayState(w->windowIndex(), false, true);
        // The synchronous session owns its members and closes them with it.
        if (!m_remote)
            local_session_close(0, m_syncSession);
        else if (m_syncDevice)
            m_syncDevice->closeRemotePlayback(m_syncSession);
        m_syncSession = nullptr;
        m_syncDevice = nullptr;
        if (auto *relay = static_cast<SessionStatusRelay *>(m_statusRelay.data()))
            relay->release();
        m_statusRelay = nullptr;
    }
    resets();
}

void BasicPlaybackPlay::closeSync()
{
    if (!m_sync) {
        if (m_current)
            m_current->stop();
        m_fast = 6;
        m_slow = 4;
        emit playButtonState(0);
        if (!anyPlaying()) {
            emit calendarEnabled(true);
            emit soundReset();
        }
        return;
    }
    if (m_syncSession)
        stopAll();
}

void BasicPlaybackPlay::stopAndClear(bool clear)
{
    stopAll();
    if (!clear)
        return;
    for (Widget_Playback_Video *w : m_windows) {
        if (m_rows) {
            playbackrecords::releaseSegments(m_rows->recordList(w->windowIndex()));
            m_rows->clearRecords(w->windowIndex());
        }
        w->setHasRecords(false);
        w->resetSource();
    }
}

void BasicPlaybackPlay::leaveTab(bool stop)
{
    if (stop) {
        if (m_sync)
            closeSync();
        else
            stopAll();
    }
    if (m_current && m_current->getChannel())
        emit soundReset();
}

void BasicPlaybackPlay::pollPlayedTime()
{
    if (!m_syncSession || (m_remote && !m_syncDevice) || !m_rows)
        return;
    // The time line follows the first member that reports its time.
    for (Widget_Playback_Video *w : m_windows) {
        if (!w->m_open || !w->m_session)
            continue;
        char text[64] = {};
        const int failed = m_remote ? m_syncDevice->getPlayedTimeText(w->m_session, text, sizeof text - 1)
                                    : local_session_get_played_time(0, w->m_session, text, sizeof text - 1);
        if (failed != 0)
            continue;
        const QDateTime t = textLocale().toDateTime(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (t.isValid()) {
            m_rows->setAllCurTimes(t.time());
            return;
        }
    }
}

void BasicPlaybackPlay::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (!m_sync)
        return;
    if (kind == DevEventType::RemotePlaybackStatus) {
        auto *d = static_cast<QDevDataEvent *>(event);
        if (d->user != this || !m_syncSession)
            return;
        const QString status =
            yd::json::parse(d->payload()).object().value(QStringLiteral("status")).toString();
        if (status == QLatin1String("record no data") || status == QLatin1String("file play end"))
            closeSync();
    } else if (kind == kLocalSyncStatus) {
        stopAll();
    }
}
