#pragma once
// Alarm linkage records: per channel (or per device, the template of its
// channels), what each alarm kind triggers, on which weekly schedule it is
// armed, its alarm level and its check mark. Stored in TChannelAlarmConfig of
// the "Alarm" database and cached in one program-wide map.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class ydDataBase;
struct AlarmScheduleRecord;

// A set over alarm kinds 0..127: kind k is bit k mod 64 of word k div 64.
struct AlarmKindSet {
    quint64 words[2] = {0, 0};
    void set(int kind, bool on = true);
    bool has(int kind) const;
    bool isEmpty() const { return !words[0] && !words[1]; }
    // 16 bytes, word 0 then word 1, little-endian. A shorter blob reads
    // what it has, zeros for the rest; extra bytes are ignored.
    QByteArray toBlob() const;
    static AlarmKindSet fromBlob(const QByteArray &blob);
    bool operator==(const AlarmKindSet &o) const { return words[0] == o.words[0] && words[1] == o.words[1]; }
};

// Schedule ids of the linkage records: 1 never armed, 2 always armed, any
// other number a schedule template.
constexpr quint64 kScheduleNever = 1;
constexpr quint64 kScheduleAlways = 2;
// Kinds with per-kind list entries.
constexpr int kLinkedKinds = 58;

QString joinIdList(const QVector<quint64> &ids);
QString joinByteList(const QVector<quint8> &bytes);
// Exactly 58 entries; missing ones default (2 for AI kinds, else 1).
QVector<quint64> parseScheduleIds(const QString &text);
// Exactly 58 entries; missing ones `missing` (a NULL text gives them all).
QVector<quint8> parseByteList(const QString &text, quint8 missing = 0);

// The half-hour cell of the week grid (Sunday 00:00 is cell 0).
int scheduleCellOf(const QDateTime &t);

class YdChannelAlarmConfig : public QObject {
    Q_OBJECT
public:
    YdChannelAlarmConfig();
    YdChannelAlarmConfig(quint64 id, bool isChannel);
    YdChannelAlarmConfig(const YdChannelAlarmConfig &other);
    YdChannelAlarmConfig &operator=(const YdChannelAlarmConfig &) = delete;

    void fillDefaults();
    // Whether the kind's schedule covers the present moment (the injectable
    // clock), looking templates up in `schedules`.
    bool isArmedNow(int kind, const QList<AlarmScheduleRecord *> &schedules) const;
    // The same against the schedule model's templates (or, before the model
    // is made, the templates loaded at start-up).
    bool isArmedNow(int kind) const;
    // What the linkage page shows and edits per kind: the trigger sets, the
    // schedules, levels and check marks.
    void takeLinkage(const YdChannelAlarmConfig &from);
    bool sameLinkage(const YdChannelAlarmConfig &other) const;

    quint64 ID = 0;
    quint64 ChannelID = 0;
    AlarmKindSet TriggerCapture, TriggerRecord, TriggerPopup, TriggerSound, TriggerEmail;
    qint32 AlarmType = 0;
    quint64 IntelligentBit = 0;
    QString AIFDAlarm;
    QString AILPDAlarm;
    quint64 AIBit = 2047;
    QVector<quint64> ScheduleID;
    bool isChannel = true;
    QVector<quint8> AlarmLevel;
    QVector<quint8> Checkbox;

    bool modified = false;
    QString deviceName;
    QString channelName;
    bool selected = true;

    // Records alive in the process: the worker, its posted answers and the
    // map hand them on, and one nobody took must still be freed.
    static int liveCount();

private:
    struct Counted {
        Counted();
        Counted(const Counted &) : Counted() {}
        Counted &operator=(const Counted &) = delete;
        ~Counted();
    } m_counted;
};

// One channel of the channel tree, as the default rows need it.
struct AlarmChannelRef {
    quint64 channelId = 0;
    quint64 deviceId = 0;
};

using ChannelConfigKey = QPair<quint64, bool>; // (ChannelID, isChannel)
// The program-wide map of loaded records; changed on the GUI thread only.
QMap<ChannelConfigKey, YdChannelAlarmConfig *> &channelAlarmConfigMap();
// Set when the schema upgrade made the table anew with nothing to copy.
extern bool configTableRecreated;

class ydChannelAlarm;

class YdChannelAlarmConfigTable : public QObject {
    Q_OBJECT
public:
    explicit YdChannelAlarmConfigTable(ydChannelAlarm *cache);

    // Posted jobs on the "Alarm" connection.
    void loadAll(QObject *receiver);
    // Writes the given copies (taken on the GUI thread), frees them, and
    // answers with ModifyChnConfigReq on the cache.
    // `newRecords` (the table's, freed with the job) have no row yet: each
    // is inserted and handed to the cache; one whose key has a row by then
    // makes the answer false.
    void saveModified(const QList<YdChannelAlarmConfig *> &copies,
                      const QList<YdChannelAlarmConfig *> &newRecords = {});
    void deleteConfig(quint64 id, bool isChannel);
    void deleteConfigsAsync(const QList<quint64> &ids, bool isChannel);
    // Blocking, in a transaction: a default channel row for each channel.
    bool insertChannelDefaults(const QList<AlarmChannelRef> &channels);

    // Inside a job on the "Alarm" connection: default rows for the channels
    // and their devices that have none, handed to `cache` on the GUI thread.
    static void addDefaultConfigs(ydDataBase *db, const QList<AlarmChannelRef> &channels,
                                  const QPointer<ydChannelAlarm> &cache);
    // A default row, or one with the linkage of `like` when given.
    static YdChannelAlarmConfig *insertDefaultConfig(ydDataBase *db, quint64 id, bool isChannel,
                                                     const YdChannelAlarmConfig *like = nullptr);
    // The (ChannelID, isChannel) pairs that have a row; `ok` false (and no
    // pairs) when the table could not be read.
    static QSet<ChannelConfigKey> existingRows(ydDataBase *db, bool *ok);
    // Blocking, once at start-up, before anything loads.
    static void upgradeSchema(ydDataBase *db);

    // Job bodies, on the worker thread.
    static QList<YdChannelAlarmConfig *> readAll(ydDataBase *db, bool *ok);
    static bool writeRecords(ydDataBase *db, const QList<YdChannelAlarmConfig *> &records);
    static bool insertRecords(ydDataBase *db, const QList<YdChannelAlarmConfig *> &records,
                              const QPointer<ydChannelAlarm> &cache);

private:
    ydChannelAlarm *m_cache;
};

// What the cache needs of the channel tree and the shell.
struct ChannelAlarmHooks {
    // Every channel of the devices that get rows (not switches, not IP
    // speakers). Called on the GUI thread only: it reads the device models.
    std::function<QList<AlarmChannelRef>()> allChannels;
    // The channel ids of one device.
    std::function<QList<quint64>(quint64 deviceId)> channelsOfDevice;
    // The busy indicator for `seconds`, or hidden with 0.
    std::function<void(int seconds)> busy;
};

class ydChannelAlarm : public QObject {
    Q_OBJECT
public:
    explicit ydChannelAlarm(QObject *parent = nullptr);
    ~ydChannelAlarm() override;

    YdChannelAlarmConfigTable *table() const { return m_table; }
    ChannelAlarmHooks &hooks() { return m_hooks; }

    // Loads the records, then the schedule templates: into the schedule
    // model when it exists by the time they arrive, else into the start-up
    // list the model takes when made.
    void reload(QObject *receiver);
    // Blocking jobs on the schedule table.
    bool insertSchedule(AlarmScheduleRecord *schedule);
    bool deleteSchedule(const AlarmScheduleRecord *schedule);
    bool updateSchedule(const AlarmScheduleRecord *schedule);
    void createMissingConfigs(const QList<AlarmChannelRef> &channels);
    // Copies the modified records here, on the GUI thread, and has the
    // worker write the copies: a page editing a record meanwhile cannot
    // tear what is written. `newRecords` (taken over) are records the map
    // lacks: their rows are made with the save, and the map takes them.
    void saveModified(const QList<YdChannelAlarmConfig *> &newRecords = {});
    void resetSchedules(const QList<quint64> &scheduleIds);
    int countAlarmRecordChannels() const;

    // The database worker's answers: the signals are emitted on the GUI
    // thread, whose receivers (and the records the signals carry) are read
    // there; the worker's writes reach them with the posted call. Nothing is
    // emitted when `cache` is gone by then.
    static void emitOnGuiThread(const QPointer<ydChannelAlarm> &cache, std::function<void(ydChannelAlarm *)> emitIt);
    // Hands records the worker made to the map, through addChnConfig; those
    // the map already holds a record for, and all of them when the call is
    // dropped, are freed.
    static void handOverRecords(const QPointer<ydChannelAlarm> &cache, const QList<YdChannelAlarmConfig *> &records);

signals:
    void StopWaitreq();
    // The schedule templates of a load have been handed over.
    void schedulesLoaded();
    void addChnConfig(const QList<YdChannelAlarmConfig *> &chs);
    void delChnConfig(const QList<quint64> &chIDs, bool isChannel);
    void ModifyChnConfigReq(bool);

public slots:
    void getDBnotify(bool b);
    void getSubDBnotify(bool b);
    void addChnConfigRes(const QList<YdChannelAlarmConfig *> &chs);
    void delChnConfigRes(const QList<quint64> &chIDs, bool isChannel);
    void StopWaitingRes();

private:
    void takeLoadedSchedules(QList<AlarmScheduleRecord *> *loaded);
    YdChannelAlarmConfigTable *m_table;
    QList<AlarmChannelRef> m_pendingChannels;
    ChannelAlarmHooks m_hooks;
};

Q_DECLARE_METATYPE(QList<YdChannelAlarmConfig *>)
