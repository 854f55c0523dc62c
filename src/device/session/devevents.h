#pragma once
// Result events of the device layer. Whatever the device layer learns on a
// foreign thread (SDK callbacks, the parameter worker, player callbacks)
// reaches the GUI thread as one of these, posted with
// QCoreApplication::postEvent. Each event deep-copies its payload when it is
// built, so the poster may free its buffer as soon as the constructor
// returns; Qt's event loop deletes the event (and its copy) after delivery.
//
// The database results (QDataBaseEvent, QLocalPbDataEvent) live with the
// database layer in dbevents.h; their type numbers are listed here too.

#include <QEvent>
#include <QString>

class devBase;

// Event type numbers of the device layer and of everything that answers the
// device pages (QEvent::Type values).
namespace DevEventType {
enum : int {
    LoginResult = 1000,          // QDevDataEvent text: {"status": ...}, user = the device's user pointer
    LanSearchResult = 1001,      // QDevDataEvent text: one LAN search result
    PreviewStatus = 1003,        // QDevDataEvent text: live-view session status
    RecordSearchByDay = 1004,    // QDevDataEvent text: record search by day result
    RecordSearchByMonth = 1005,  // QDevDataEvent text: record search by month result
    RemotePlaybackStatus = 1006, // QDevDataEvent text: remote or synchronous playback status
    DeviceReport = 1007,         // QAlaramEvent: one raw device status report
    UpgradeProgress = 1008,      // QDevDataEvent text: firmware upgrade progress
    DownloadRecord = 1009,       // QDevDataEvent text: download of a found record
    DownloadByTime = 1010,       // QDevDataEvent text: download by time
    TalkDevice = 1013,           // QDevDataEvent text: talk with the device
    TalkChannel = 1014,          // QDevDataEvent text: talk with one channel
    ParamQuery = 1027,           // QDevDataEvent message: parameter query reply
    ParamSet = 1028,             // QDevDataEvent message: parameter set reply
    ParamSimple = 1029,          // QDevDataEvent message: temporary or simple query/set reply
    DbDevices = 1030,            // QDataBaseEvent
    DbGroups = 1031,             // QDataBaseEvent
    DbGroupChannels = 1032,      // QDataBaseEvent (also attendance persons loaded)
    FaceAlarmReport = 1033,      // QDevDataEvent named bytes: name = report name
    FaceRemoteParam = 1034,      // QDevDataEvent bytes (data) or text (status)
    FileConversion = 1035,       // QDevDataEvent text: file conversion progress
    LocalPlaybackStatus = 1036,  // QDevDataEvent text: local file playback status
    PictureFrame = 1037,         // QPicDataEvent: one picture frame
    RemoteTest = 1038,           // QDevDataEvent message: msgId = test code
    VendorMessage = 1044,        // QDevDataEvent named text: message of another vendor's SDK
    WebPageData = 1045,          // QDevDataEvent bytes, handed over synchronously (sendEvent)
    DbRecordSchedule = 1046,     // QDataBaseEvent
    LocalRecordSearch = 1047,    // QLocalPbDataEvent
    LocalRecordMonth = 1048,     // QLocalPbDataEvent
    DbEmaps = 1049,              // QDataBaseEvent
    DbEmapObjects = 1050,        // QDataBaseEvent
    P2pProgress = 1051,          // QDevDataEvent named text: progress text in name, no payload
    DbTreeCopy = 1054,           // QDataBaseEvent
    DbRelayBoxCommands = 1057,   // QDataBaseEvent
    DbSpeakerChannels = 1059,    // QDataBaseEvent
    DbSpeakerAlarm = 1060,       // QDataBaseEvent
    DbChannelAlarm = 1061,       // QDataBaseEvent
};
}

// The most any event copies of a text or a device report: a misbehaving
// device cannot make one event allocate without limit.
constexpr int kDevEventMaxCopy = 4194304;

// The general result event.
class QDevDataEvent : public QEvent {
public:
    // Message form: data = copy of `text` up to its first zero byte, at most
    // min(maxLength, 4 MiB) bytes; no buffer and length 0 for a null text.
    // maxLength bounds the read for texts in buffers of a known size.
    QDevDataEvent(int type, int msgId, int result, const char *text, void *user, int maxLength = kDevEventMaxCopy);
    // Text form: as the message form, msgId 0 and result -1.
    QDevDataEvent(int type, const char *text, void *user);

    // Byte forms: exactly `length` bytes are copied when length > 0 and bytes
    // is not null; `length` is kept as given either way, so a receiver tests
    // `data` before it reads.
    static QDevDataEvent *bytes(int type, const void *bytes, int length, void *user);
    static QDevDataEvent *namedBytes(int type, const char *name, const void *bytes, int length, void *user);
    // Named text form: data as the text form, name from Latin-1.
    static QDevDataEvent *namedText(int type, const char *name, const char *text, void *user);

    ~QDevDataEvent() override;
    QDevDataEvent(const QDevDataEvent &) = delete;
    QDevDataEvent &operator=(const QDevDataEvent &) = delete;

    // The payload as bytes (empty without a buffer).
    QByteArray payload() const;

    // Owned buffer or null; `length` bytes then two zero bytes (the byte
    // forms add the two zero bytes as well, so a JSON payload is terminated).
    char *data = nullptr;
    QString name;
    void *user = nullptr;
    int length = 0;
    int msgId = 0;
    int result = -1;

private:
    explicit QDevDataEvent(int type);
    void copyText(const char *text, int maxLength);
    void copyBytes(const void *bytes, int length);
};

// One raw device status report of the maker's SDK (always type 1007).
class QAlaramEvent : public QEvent {
public:
    // Holds the first min(length, 4 MiB) bytes (a negative length counts as
    // 0) followed by two zero bytes.
    QAlaramEvent(int type, int alarmType, const char *bytes, int length, devBase *device);
    ~QAlaramEvent() override;
    QAlaramEvent(const QAlaramEvent &) = delete;
    QAlaramEvent &operator=(const QAlaramEvent &) = delete;

    int alarmType;
    char *data = nullptr;
    int length = 0;
    devBase *device;
};

// One picture frame of a stream callback (always type 1037). Holds exactly
// `length` bytes, no terminator.
class QPicDataEvent : public QEvent {
public:
    QPicDataEvent(int type, const void *bytes, int length, void *user, void *owner);
    ~QPicDataEvent() override;
    QPicDataEvent(const QPicDataEvent &) = delete;
    QPicDataEvent &operator=(const QPicDataEvent &) = delete;

    char *data = nullptr;
    int length = 0;
    void *owner;   // the holder of the receiving object; the poster reads the receiver through it
    void *user;
};
