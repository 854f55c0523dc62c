/*
 * Stands in for the devices behind local recording: it installs itself as the LocalRecordEnv,
 * answers from values a test sets, and keeps the requests it gets. A channel leads to a device
 * state by index, a session to the file and start time of its recording. Recording writes a real
 * file of filler bytes and takes its times from yd::Clock, so a test that controls the clock
 * controls the times.
 */
#include "date_text.h"
#include "localrecord_fakedevices.h"

#include "localfilenames.h"
#include "yd_clock.h"
#include "ydchanneldata.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace lrtest {

FakeDevices::FakeDevices() { LocalRecordEnv::install(this); }

FakeDevices::~FakeDevices()
{
    // Uninstalled before the sessions are freed, so later calls can't reach them here.
    LocalRecordEnv::install(nullptr);
    qDeleteAll(m_sessions);
}

ydChannelData *FakeDevices::addChannel(quint64 id, const QString &name, int device, int number)
{
    auto c = std::make_unique<ydChannelData>();
    c->row.ID = id;
    c->row.Name = name;
    c->row.DeviceID = quint64(100 + device);
    c->row.NO = number;
    ydChannelData *p = c.get();
    m_channels.push_back(std::move(c));
    m_deviceOf.insert(p, device);
    this->device(device); // exists from now on
    return p;
}

// Creates all states up to the index, so device(2) on an empty list makes three, each with a
// distinct token as its device pointer. Use the returned reference before asking for a higher
// index, since growing the list may move the states.
LocalRecordDeviceState &FakeDevices::device(int index)
{
    while (m_devices.size() <= index) {
        LocalRecordDeviceState s;
        s.found = true;
        s.hasObject = true;
        s.channelState = 2;
        s.device = &m_deviceTokens[m_devices.size()];
        m_devices.append(s);
    }
    return m_devices[index];
}

// A channel not added here gets a default state.
LocalRecordDeviceState FakeDevices::deviceOf(const ydChannelData *channel)
{
    const auto it = m_deviceOf.constFind(channel);
    return it == m_deviceOf.constEnd() ? LocalRecordDeviceState{} : m_devices.value(*it);
}

void *FakeDevices::openSession(const ydChannelData *channel, QObject *, void *, const QByteArray &json)
{
    // Kept even when the session is then refused, so a test can still see the request.
    openJson.append(json);
    if (refuseSessions)
        return nullptr;
    auto *s = new Session;
    s->channel = channel;
    m_sessions.append(s);
    ++openSessions;
    return s;
}

void FakeDevices::closeSession(const ydChannelData *, void *session)
{
    auto *s = static_cast<Session *>(session);
    // The pointer is freed only if it is in the list, so closing a session twice counts once.
    if (m_sessions.removeOne(s)) {
        delete s;
        ++closed;
        --openSessions;
    }
}

int FakeDevices::startRecord(const ydChannelData *, void *session, const QByteArray &json)
{
    startJson.append(json);
    auto *s = static_cast<Session *>(session);
    // A result set by the test wins over the session check; an unknown session alone gives -1. The
    // pointer is not followed until the list confirms it.
    if (!m_sessions.contains(s) || startResult != 0)
        return startResult != 0 ? startResult : -1;
    s->file = QJsonDocument::fromJson(json).object().value("file name").toString();
    s->beginUs = quint64(toUtcMicroseconds(yd::Clock::instance().now()));
    QFile f(s->file);
    if (!f.open(QIODevice::WriteOnly))
        return -2;
    f.write(QByteArray(int(fileBytes), 'v'));
    return 0;
}

int FakeDevices::stopRecord(const ydChannelData *, void *session, quint64 *begin, quint64 *end)
{
    auto *s = static_cast<Session *>(session);
    if (stopResult != 0)
        return stopResult;
    // Reports success but leaves begin and end untouched, so the caller's initial values remain.
    if (!m_sessions.contains(s) || stopWithoutTimes)
        return 0;
    *begin = s->beginUs;
    *end = quint64(toUtcMicroseconds(yd::Clock::instance().now()));
    s->file.clear();
    return 0;
}

int FakeDevices::fileInfo(int, const QString &path, QByteArray *json)
{
    // An unknown path fails with -1 and leaves the output as it was.
    if (!infoByPath.contains(path))
        return -1;
    *json = infoByPath.value(path);
    return 0;
}

void FakeDevices::beginRecordMark(const QDate &day, quint64 channelId, int kind)
{
    marks.append(QString("begin %1 %2 %3").arg(formatDate(day, "yyyyMMdd")).arg(channelId).arg(kind));
}

void FakeDevices::endRecordMark(quint64 channelId, int kind) { marks.append(QString("end %1 %2").arg(channelId).arg(kind)); }

ydChannelData *FakeDevices::findChannel(quint64 id)
{
    for (const auto &c : m_channels)
        if (c->id() == id)
            return c.get();
    return nullptr;
}

QList<ydChannelData *> FakeDevices::allChannels()
{
    QList<ydChannelData *> out;
    for (const auto &c : m_channels)
        out.append(c.get());
    return out;
}

// A channel without a device is named "Dev-1".
QString FakeDevices::deviceName(const ydChannelData *channel)
{
    return QString("Dev%1").arg(m_deviceOf.value(channel, -1));
}

} // namespace lrtest
