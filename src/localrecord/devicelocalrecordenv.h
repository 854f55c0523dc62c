#pragma once
// The recorder's environment over the program's device records: a channel's
// device record and its device object, windowless live sessions and their
// recording, the channel tree's lookups and rights, and the day marks of the
// local alarm table. The tree and the mark table are looked up at each call
// (the program makes them after this environment is installed).

#include "localrecordenv.h"

#include <functional>

class YdLocalAlarmTable;
class ydTreeModel;

class DeviceLocalRecordEnv : public LocalRecordEnv {
public:
    DeviceLocalRecordEnv(std::function<ydTreeModel *()> tree, std::function<YdLocalAlarmTable *()> marks);

    LocalRecordDeviceState deviceOf(const ydChannelData *channel) override;
    void *openSession(const ydChannelData *channel, QObject *receiver, void *user, const QByteArray &json) override;
    void closeSession(const ydChannelData *channel, void *session) override;
    int startRecord(const ydChannelData *channel, void *session, const QByteArray &json) override;
    int stopRecord(const ydChannelData *channel, void *session, quint64 *begin, quint64 *end) override;
    void storeChannel(ydChannelData *channel) override;
    void beginRecordMark(const QDate &day, quint64 channelId, int kind) override;
    void endRecordMark(quint64 channelId, int kind) override;
    ydChannelData *findChannel(quint64 id) override;
    QList<ydChannelData *> allChannels() override;
    bool canRemoteRecord(const ydChannelData *channel) override;
    QString deviceName(const ydChannelData *channel) override;
    void toast(const QString &text) override;

private:
    std::function<ydTreeModel *()> m_tree;
    std::function<YdLocalAlarmTable *()> m_marks;
};
