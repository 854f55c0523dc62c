#pragma once
// What the scheduled recorder and its tables need of the device layer and the
// channel tree: the state of a channel's device, the windowless live session
// and its recording, the channel lookups and rights, and the day marks. The
// program installs its own at start-up (the device records and their device
// objects); tests install a fake device. Without one, no channel has a
// device, so nothing records.


#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

class QObject;
class ydChannelData;

// A channel's device as the recorder sees it at one moment.
struct LocalRecordDeviceState {
    bool found = false;        // the channel has a device record
    bool relayMode = false;    // connected in relay mode
    bool productGroup = false; // the ability model's product-group flag
    bool hasObject = false;    // logged in: a device object exists
    int videoState = 0;        // 2 while the device's channels count as offline
    int channelState = 0;      // the channel's state on its device; 2 online
    int loginType = 0;
    bool autoReconnect = false;
    const void *device = nullptr; // identity of the device record
};

constexpr quint64 kNoStrategy = ~quint64(0);

// A channel's local recording marks.
struct LocalRecordMarks {
    quint64 strategyId = kNoStrategy;
    int checkState = 0; // Qt check state, 2 checked
    bool isStart = false;
};

class LocalRecordEnv {
public:
    virtual ~LocalRecordEnv() = default;
    // Never null: the installed environment, or one where no channel has a device.
    static LocalRecordEnv *instance();
    // Installs `env` (not owned); null restores the default.
    static void install(LocalRecordEnv *env);

    virtual LocalRecordDeviceState deviceOf(const ydChannelData *) { return {}; }
    // A live session without a window; events of kind 1003 go to `receiver`
    // with `user`. Null when refused.
    virtual void *openSession(const ydChannelData *, QObject *receiver, void *user, const QByteArray &json)
    {
        (void)receiver, (void)user, (void)json;
        return nullptr;
    }
    virtual void closeSession(const ydChannelData *, void *session) { (void)session; }
    // 0 when the session records into the file the JSON names.
    virtual int startRecord(const ydChannelData *, void *session, const QByteArray &json)
    {
        (void)session, (void)json;
        return -1;
    }
    // 0 when stopped; *begin and *end get the first and last frame times in
    // microseconds since 1970 (UTC) when known, else stay 0.
    virtual int stopRecord(const ydChannelData *, void *session, quint64 *begin, quint64 *end)
    {
        (void)session, (void)begin, (void)end;
        return -1;
    }
    // The JSON text of a record file's times ("begin time", "end time",
    // "end time millisecond"...) as the player reads them; 0 on success.
    virtual int fileInfo(int loginType, const QString &path, QByteArray *json);
    // Stores the channel's row (its HasRecord mark).
    virtual void storeChannel(ydChannelData *) {}
    virtual void beginRecordMark(const QDate &, quint64 channelId, int kind) { (void)channelId, (void)kind; }
    virtual void endRecordMark(quint64 channelId, int kind) { (void)channelId, (void)kind; }
    // The channel of an id in the device branch of the tree; null when none.
    virtual ydChannelData *findChannel(quint64 id) { (void)id; return nullptr; }
    // Every channel of the device branch.
    virtual QList<ydChannelData *> allChannels() { return {}; }
    virtual bool canRemoteRecord(const ydChannelData *) { return false; }
    virtual QString deviceName(const ydChannelData *) { return QString(); }
    // The toast of a failure, 3000 ms.
    virtual void toast(const QString &) {}
};

// The marks of a channel, kept on the channel item: its strategy
// (recordScheduleId, -1 none), its check box (recordingState) and its
// started flag (scheduleOption). Callers hold the record lock where the
// recorder's worker may read them.
LocalRecordMarks localRecordMarksOf(const ydChannelData *channel);
void setLocalRecordMarks(ydChannelData *channel, const LocalRecordMarks &marks);
void setLocalRecordStarted(ydChannelData *channel, bool started);
void setLocalRecordCheckState(ydChannelData *channel, int state);
void setLocalRecordStrategy(ydChannelData *channel, quint64 strategyId);
