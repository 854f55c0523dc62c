#pragma once
// One row of the live alarm list: one alarm (or device-log entry) on one
// channel, its texts, the files its linkage actions produced and the handling
// records operators add. Also the small kind functions the alarm list, the
// event model and the linkage records share.

#include "alarmenv.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class DeviceIteminfo;
class ydChannelData;

// One alarm entry as the distributor queues it; a row is made from it.
struct AlarmCacheEntry {
    int kind = 0;    // alarm kind; 15 marks device log information
    int channel = 0; // zero-based channel index (0 for device-level entries)
    int state = 0;   // 1 on, 0 off
    QDateTime time;
    QJsonObject json; // AI reports and log information; empty otherwise
};

// One handling record of an alarm.
struct AlarmProcessRecord {
    QString user;
    QString comment;
    QDateTime time;
};

// True for the AI snapshot kinds (24 to 33, 49 to 57), and for the plate and
// face reports (34, 35) unless the customer flag shows those with details.
bool isAiAlarmKind(int kind);

class alarm_modelitem : public QObject {
    Q_OBJECT
public:
    alarm_modelitem(DeviceIteminfo *device, const AlarmCacheEntry &entry, ydChannelData *channel,
                    QObject *parent = nullptr);
    // A copy for the pop-up window: same id, files, texts and deep copies of
    // the handling records.
    explicit alarm_modelitem(const alarm_modelitem &other, QObject *parent = nullptr);
    ~alarm_modelitem() override;
    alarm_modelitem &operator=(const alarm_modelitem &) = delete;

    void setAlarmInfo(DeviceIteminfo *device, const AlarmCacheEntry &entry, ydChannelData *channel);
    void setRecordResult(const QString &path, bool ok);
    void addProcessRecord(const AlarmProcessRecord &record);

    int kindGroup() const;
    QString typeText() const;
    QString alarmKindText() const;
    static int kindGroup(int kind);
    static int typeTextId(int kind);      // 0: the empty text
    static int alarmKindTextId(int kind); // 0: the empty text
    // The text number of a row of `kind` in `state`; 0 for none.
    static int stateTextId(int kind, int state);

    // Fields, in the order the list reads them.
    QString deviceName;
    QString channelName;
    ydChannelData *channel = nullptr;
    QDateTime time;
    int kind = 0;
    QString text;
    bool valid = true;
    int state = 0;
    QString capturePath;
    QString recordPath;
    AlarmLogStatement logStatement;
    bool captureLinked = false;
    bool recordEnded = false;
    bool recordLinked = false;
    quint64 id = 0;
    int level = 0;
    bool checked = false;
    bool captureBusy = false;
    bool listed = false;
    QList<AlarmProcessRecord *> processRecords; // owned, newest first

signals:
    void SendUpdataTab(QString path);

public slots:
    void RecUpdataTab(QString path);
};
