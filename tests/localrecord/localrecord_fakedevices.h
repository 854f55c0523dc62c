#pragma once
// A device layer for the scheduled recorder's tests: devices with their
// login and channel states, windowless sessions that write a file of a set
// size when recording starts (a real device object writes frames into it),
// and the calls the recorder made.

#include "localrecordenv.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ydChannelData;

namespace lrtest {

class FakeDevices : public LocalRecordEnv {
public:
    FakeDevices();
    ~FakeDevices() override;

    // A channel (id, name, channel number) on device `device` (0, 1, ...).
    ydChannelData *addChannel(quint64 id, const QString &name, int device, int number = 0);
    LocalRecordDeviceState &device(int index);

    LocalRecordDeviceState deviceOf(const ydChannelData *channel) override;
    void *openSession(const ydChannelData *channel, QObject *receiver, void *user, const QByteArray &json) override;
    void closeSession(const ydChannelData *channel, void *session) override;
    int startRecord(const ydChannelData *channel, void *session, const QByteArray &json) override;
    int stopRecord(const ydChannelData *channel, void *session, quint64 *begin, quint64 *end) override;
    int fileInfo(int loginType, const QString &path, QByteArray *json) override;
    void storeChannel(ydChannelData *channel) override { stored.append(channel); }
    void beginRecordMark(const QDate &day, quint64 channelId, int kind) override;
    void endRecordMark(quint64 channelId, int kind) override;
    ydChannelData *findChannel(quint64 id) override;
    QList<ydChannelData *> allChannels() override;
    bool canRemoteRecord(const ydChannelData *channel) override { return !noRight.contains(channel); }
    QString deviceName(const ydChannelData *channel) override;
    void toast(const QString &text) override { toasts.append(text); }

    // Behaviour.
    bool refuseSessions = false;
    int startResult = 0;
    int stopResult = 0;
    bool stopWithoutTimes = false;
    qint64 fileBytes = 200 * 1024;
    QMap<QString, QByteArray> infoByPath; // fileInfo answers; others -1
    QList<const ydChannelData *> noRight;

    // What happened.
    QList<QByteArray> openJson;
    QList<QByteArray> startJson;
    int closed = 0;
    int openSessions = 0;
    QStringList marks;
    QList<ydChannelData *> stored;
    QStringList toasts;

private:
    struct Session {
        const ydChannelData *channel = nullptr;
        QString file;
        quint64 beginUs = 0;
    };
    std::vector<std::unique_ptr<ydChannelData>> m_channels;
    QMap<const ydChannelData *, int> m_deviceOf;
    QList<LocalRecordDeviceState> m_devices;
    QList<Session *> m_sessions;
    int m_deviceTokens[16] = {};
};

} // namespace lrtest
