#include "ydchannelalarmconfig.h"

#include "alarm_modelitem.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "dbrows.h"
#include "dbupgrade.h"
#include "language_text.h"
#include "thread_handover.h"
#include "widgets_env.h"
#include "yd_clock.h"
#include "ydschedulemodel.h"
#include "ydschedules.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtEndian>

#include <atomic>
#include <memory>

bool configTableRecreated = false;

namespace {

const char kCreateTable[] =
    "CREATE TABLE TChannelAlarmConfig(ID             INTEGER  PRIMARY KEY   AUTOINCREMENT, ChannelID      INTEGER, "
    "TriggerCapture BLOB, TriggerRecord  BLOB, TriggerPopup   BLOB, TriggerSound   BLOB, AlarmType      INTEGER, "
    "IntelligentBit BIGINT, AIFDAlarm      TEXT, AILPDAlarm     TEXT, AIBit          BIGINT, ScheduleID     TEXT, "
    "isChannel      INTEGER, TriggerEmail   BLOB, AlarmLevel     TEXT,Checkbox       TEXT );";
const char kSelect[] =
    "SELECT ID, ChannelID, TriggerCapture, TriggerRecord, TriggerPopup, TriggerSound, AlarmType, IntelligentBit, "
    "AIFDAlarm, AILPDAlarm, AIBit, ScheduleID, isChannel, TriggerEmail, AlarmLevel, Checkbox FROM TChannelAlarmConfig";
const char kInsert[] =
    "INSERT INTO TChannelAlarmConfig(ChannelID,TriggerCapture,TriggerRecord,TriggerPopup,TriggerSound,AlarmType,"
    "IntelligentBit,AIFDAlarm,AILPDAlarm,AIBit,ScheduleID,isChannel,TriggerEmail,AlarmLevel,Checkbox)values(:ChannelID,"
    ":TriggerCapture,:TriggerRecord,:TriggerPopup,:TriggerSound,:AlarmType,:IntelligentBit,:AIFDAlarm,:AILPDAlarm,:AIBit,"
    ":ScheduleID,:isChannel,:TriggerEmail,:AlarmLevel,:Checkbox)";
const char kUpdate[] =
    "UPDATE TChannelAlarmConfig SET TriggerCapture = :TriggerCapture,TriggerRecord = :TriggerRecord,TriggerPopup = "
    ":TriggerPopup,TriggerSound = :TriggerSound ,IntelligentBit = :IntelligentBit,AIFDAlarm = :AIFDAlarm,AILPDAlarm = "
    ":AILPDAlarm,AIBit = :AIBit,ScheduleID = :ScheduleID, AlarmType = :AlarmType,TriggerEmail = :TriggerEmail, "
    "AlarmLevel = :AlarmLevel,Checkbox = :Checkbox WHERE ID = :ID;";
const char kDelete[] = "DELETE FROM TChannelAlarmConfig WHERE ChannelID = :ChannelID AND isChannel = :isChannel";

// Columns of the old table that the new one keeps, in the new table's names.
const char *const kCopiedColumns[] = {"ChannelID", "TriggerCapture", "TriggerRecord", "TriggerPopup", "TriggerSound",
                                      "AlarmType", "IntelligentBit", "AIFDAlarm", "AILPDAlarm", "AIBit", "ScheduleID",
                                      "TriggerEmail", "AlarmLevel", "Checkbox"};

void logError(const QSqlQuery &q, const char *what = "sql errno:")
{
    qWarning() << what << q.lastError().text();
}

bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    logError(q);
    return false;
}

void bindRecord(QSqlQuery &q, const YdChannelAlarmConfig &r)
{
    q.bindValue(QStringLiteral(":TriggerCapture"), r.TriggerCapture.toBlob());
    q.bindValue(QStringLiteral(":TriggerRecord"), r.TriggerRecord.toBlob());
    q.bindValue(QStringLiteral(":TriggerPopup"), r.TriggerPopup.toBlob());
    q.bindValue(QStringLiteral(":TriggerSound"), r.TriggerSound.toBlob());
    q.bindValue(QStringLiteral(":AlarmType"), r.AlarmType);
    q.bindValue(QStringLiteral(":IntelligentBit"), qint64(r.IntelligentBit));
    q.bindValue(QStringLiteral(":AIFDAlarm"), r.AIFDAlarm);
    q.bindValue(QStringLiteral(":AILPDAlarm"), r.AILPDAlarm);
    q.bindValue(QStringLiteral(":AIBit"), qint64(r.AIBit));
    q.bindValue(QStringLiteral(":ScheduleID"), joinIdList(r.ScheduleID));
    q.bindValue(QStringLiteral(":TriggerEmail"), r.TriggerEmail.toBlob());
    q.bindValue(QStringLiteral(":AlarmLevel"), joinByteList(r.AlarmLevel));
    q.bindValue(QStringLiteral(":Checkbox"), joinByteList(r.Checkbox));
}

} // namespace

// ---- sets and lists ----------------------------------------------------------------------------

void AlarmKindSet::set(int kind, bool on)
{
    if (kind < 0 || kind >= 128)
        return;
    const quint64 bit = quint64(1) << (kind % 64);
    if (on)
        words[kind / 64] |= bit;
    else
        words[kind / 64] &= ~bit;
}

bool AlarmKindSet::has(int kind) const
{
    return kind >= 0 && kind < 128 && (words[kind / 64] >> (kind % 64)) & 1;
}

QByteArray AlarmKindSet::toBlob() const
{
    QByteArray b(16, '\0');
    qToLittleEndian<quint64>(words[0], b.data());
    qToLittleEndian<quint64>(words[1], b.data() + 8);
    return b;
}

AlarmKindSet AlarmKindSet::fromBlob(const QByteArray &blob)
{
    QByteArray b = blob.left(16);
    b.append(QByteArray(16 - b.size(), '\0'));
    AlarmKindSet s;
    s.words[0] = qFromLittleEndian<quint64>(b.constData());
    s.words[1] = qFromLittleEndian<quint64>(b.constData() + 8);
    return s;
}

QString joinIdList(const QVector<quint64> &ids)
{
    QStringList parts;
    for (quint64 v : ids)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

QString joinByteList(const QVector<quint8> &bytes)
{
    QStringList parts;
    for (quint8 v : bytes)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

namespace {
// The lists of a record with the defaults, made once. Every default record,
// and every record read whose list equals them, holds this one copy (shared
// until a record changes its own): a site's tens of thousands of channels
// would otherwise each carry the same three lists.
const QVector<quint64> &defaultScheduleIds()
{
    static const QVector<quint64> ids = [] {
        QVector<quint64> v;
        v.reserve(kLinkedKinds);
        for (int k = 0; k < kLinkedKinds; ++k)
            v.append(isAiAlarmKind(k) || k == 17 ? kScheduleAlways : kScheduleNever);
        return v;
    }();
    return ids;
}

const QVector<quint8> &defaultBytes(quint8 value)
{
    static const QVector<quint8> zeros(kLinkedKinds, quint8(0));
    static const QVector<quint8> ones(kLinkedKinds, quint8(1));
    return value ? ones : zeros;
}

template <typename T>
QVector<T> sharedIfEqual(const QVector<T> &list, const QVector<T> &common)
{
    return list == common ? common : list;
}

// A part of plain digits, as the program writes them, is read here; anything
// else (signs, spaces, too many digits, junk) goes to Qt's own conversion,
// so that every text reads as it always has.
quint64 partValue(const QStringRef &part, bool wide)
{
    const int n = part.size();
    if (n > 0 && n <= (wide ? 18 : 9)) {
        quint64 v = 0;
        const QChar *c = part.constData();
        int i = 0;
        for (; i < n && c[i].unicode() >= '0' && c[i].unicode() <= '9'; ++i)
            v = v * 10 + (c[i].unicode() - '0');
        if (i == n)
            return v;
    }
    return wide ? part.toULongLong() : part.toUInt();
}

// The first kLinkedKinds comma-separated parts of `text` as views into it,
// the way QString::split cuts them (an empty text is one empty part), passed
// to `take(index, part)`; returns how many there were. Both lists are read
// for every channel's row at each start.
template <typename Take>
int forEachPart(const QString &text, Take take)
{
    int from = 0;
    for (int i = 0; i < kLinkedKinds; ++i) {
        int comma = text.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = text.size();
        take(i, text.midRef(from, comma - from));
        if (comma == text.size())
            return i + 1;
        from = comma + 1;
    }
    return kLinkedKinds;
}
} // namespace

QVector<quint64> parseScheduleIds(const QString &text)
{
    QVector<quint64> out(kLinkedKinds);
    const int parts = forEachPart(text, [&](int i, const QStringRef &part) { out[i] = partValue(part, true); });
    for (int i = parts; i < kLinkedKinds; ++i)
        out[i] = isAiAlarmKind(i) ? kScheduleAlways : kScheduleNever;
    return sharedIfEqual(out, defaultScheduleIds());
}

QVector<quint8> parseByteList(const QString &text, quint8 missing)
{
    QVector<quint8> out(kLinkedKinds, missing);
    if (!text.isEmpty())
        forEachPart(text, [&](int i, const QStringRef &part) { out[i] = quint8(partValue(part, false)); });
    for (const quint8 common : {0, 1})
        if (out == defaultBytes(common))
            return defaultBytes(common);
    return out;
}

int scheduleCellOf(const QDateTime &t)
{
    const int day = t.date().dayOfWeek() % 7; // Sunday 0
    return day * 48 + 2 * t.time().hour() + (t.time().minute() >= 30 ? 1 : 0);
}

// ---- the record ----------------------------------------------------------------------------------

namespace {
std::atomic<int> liveRecords{0};
} // namespace

YdChannelAlarmConfig::Counted::Counted()
{
    ++liveRecords;
}

YdChannelAlarmConfig::Counted::~Counted()
{
    --liveRecords;
}

int YdChannelAlarmConfig::liveCount()
{
    return liveRecords.load();
}

YdChannelAlarmConfig::YdChannelAlarmConfig()
{
    fillDefaults();
}

YdChannelAlarmConfig::YdChannelAlarmConfig(quint64 id, bool channel)
    : ChannelID(id)
    , isChannel(channel)
{
    fillDefaults();
}

YdChannelAlarmConfig::YdChannelAlarmConfig(const YdChannelAlarmConfig &o)
    : QObject()
    , ID(o.ID)
    , ChannelID(o.ChannelID)
    , TriggerCapture(o.TriggerCapture)
    , TriggerRecord(o.TriggerRecord)
    , TriggerPopup(o.TriggerPopup)
    , TriggerSound(o.TriggerSound)
    , TriggerEmail(o.TriggerEmail)
    , AlarmType(o.AlarmType)
    , IntelligentBit(o.IntelligentBit)
    , AIFDAlarm(o.AIFDAlarm)
    , AILPDAlarm(o.AILPDAlarm)
    , AIBit(o.AIBit)
    , ScheduleID(o.ScheduleID)
    , isChannel(o.isChannel)
    , AlarmLevel(o.AlarmLevel)
    , Checkbox(o.Checkbox)
    , modified(o.modified)
    , deviceName(o.deviceName)
    , channelName(o.channelName)
    , selected(o.selected)
{
}

void YdChannelAlarmConfig::takeLinkage(const YdChannelAlarmConfig &from)
{
    TriggerCapture = from.TriggerCapture;
    TriggerRecord = from.TriggerRecord;
    TriggerPopup = from.TriggerPopup;
    TriggerSound = from.TriggerSound;
    ScheduleID = from.ScheduleID;
    TriggerEmail = from.TriggerEmail;
    AlarmLevel = from.AlarmLevel;
    Checkbox = from.Checkbox;
}

bool YdChannelAlarmConfig::sameLinkage(const YdChannelAlarmConfig &o) const
{
    return TriggerCapture == o.TriggerCapture && TriggerRecord == o.TriggerRecord && TriggerPopup == o.TriggerPopup
        && TriggerSound == o.TriggerSound && ScheduleID == o.ScheduleID && TriggerEmail == o.TriggerEmail
        && AlarmLevel == o.AlarmLevel && Checkbox == o.Checkbox;
}

void YdChannelAlarmConfig::fillDefaults()
{
    // A new record takes the shared default lists; one that has lists
    // already gets the defaults after them, as it always did.
    const bool fresh = AlarmLevel.isEmpty() && Checkbox.isEmpty() && ScheduleID.isEmpty();
    if (fresh) {
        AlarmLevel = defaultBytes(0);
        Checkbox = defaultBytes(1);
        ScheduleID = defaultScheduleIds();
    }
    for (int k = 0; k < kLinkedKinds; ++k) {
        if (!fresh) {
            AlarmLevel.append(0);
            Checkbox.append(1);
        }
        if (isAiAlarmKind(k)) {
            TriggerCapture.set(k);
            if (!fresh)
                ScheduleID.append(kScheduleAlways);
        } else if (k == 17) {
            TriggerSound.set(k);
            if (!fresh)
                ScheduleID.append(kScheduleAlways);
            if (AlarmEnv::instance()->emailOnConnectionLost())
                TriggerEmail.set(k);
        } else if (!fresh) {
            ScheduleID.append(kScheduleNever);
        }
    }
}

bool YdChannelAlarmConfig::isArmedNow(int kind) const
{
    QList<AlarmScheduleRecord *> templates;
    if (YdScheduleModel *m = YdScheduleModel::current())
        for (AlarmScheduleInfo *s : m->rows())
            templates.append(s);
    else
        for (AlarmScheduleInfo *s : startupScheduleList())
            templates.append(s);
    return isArmedNow(kind, templates);
}

bool YdChannelAlarmConfig::isArmedNow(int kind, const QList<AlarmScheduleRecord *> &schedules) const
{
    if (kind < 0 || kind >= ScheduleID.size())
        return false;
    const quint64 s = ScheduleID.at(kind);
    if (s == kScheduleAlways)
        return true;
    if (s == kScheduleNever)
        return false;
    const int cell = scheduleCellOf(yd::Clock::instance().now());
    for (const AlarmScheduleRecord *r : schedules)
        if (r && r->ID == s)
            return r->halfHours[size_t(cell)] & 1;
    return false;
}

QMap<ChannelConfigKey, YdChannelAlarmConfig *> &channelAlarmConfigMap()
{
    static QMap<ChannelConfigKey, YdChannelAlarmConfig *> map;
    return map;
}

namespace {

// Records a job or a posted call owns until someone takes them: whatever is
// left goes with the last copy of the job.
struct OwnedRecords {
    explicit OwnedRecords(const QList<YdChannelAlarmConfig *> &list) : records(list) {}
    ~OwnedRecords() { qDeleteAll(records); }
    OwnedRecords(const OwnedRecords &) = delete;
    OwnedRecords &operator=(const OwnedRecords &) = delete;
    QList<YdChannelAlarmConfig *> records;
};

} // namespace

// ---- the table -------------------------------------------------------------------------------------

YdChannelAlarmConfigTable::YdChannelAlarmConfigTable(ydChannelAlarm *cache)
    : QObject(cache)
    , m_cache(cache)
{
}

QList<YdChannelAlarmConfig *> YdChannelAlarmConfigTable::readAll(ydDataBase *db, bool *ok)
{
    // Read straight off the engine's statement: a site's thousands of rows
    // of sixteen columns each are read while the start-up waits for them.
    QList<YdChannelAlarmConfig *> out;
    *ok = db->selectRows(QLatin1String(kSelect), {}, [&out](const DbRow &q) {
        auto *r = new YdChannelAlarmConfig;
        r->ID = quint64(q.integer(0));
        r->ChannelID = quint64(q.integer(1));
        r->TriggerCapture = AlarmKindSet::fromBlob(q.bytes(2));
        r->TriggerRecord = AlarmKindSet::fromBlob(q.bytes(3));
        r->TriggerPopup = AlarmKindSet::fromBlob(q.bytes(4));
        r->TriggerSound = AlarmKindSet::fromBlob(q.bytes(5));
        r->AlarmType = int(q.integer(6));
        r->IntelligentBit = quint64(q.integer(7));
        r->AIFDAlarm = q.text(8);
        r->AILPDAlarm = q.text(9);
        r->AIBit = quint64(q.integer(10));
        r->ScheduleID = parseScheduleIds(q.text(11));
        r->isChannel = q.integer(12) != 0;
        r->TriggerEmail = AlarmKindSet::fromBlob(q.bytes(13));
        r->AlarmLevel = parseByteList(q.text(14));
        // A kind without a mark (a row from before the column, or from
        // before the kind) counts as checked, as a new record has it.
        r->Checkbox = parseByteList(q.text(15), 1);
        out.append(r);
    });
    if (!*ok) {
        qDeleteAll(out);
        out.clear();
    }
    return out;
}

void YdChannelAlarmConfigTable::loadAll(QObject *receiver)
{
    QPointer<QObject> to(receiver);
    // The jobs name the cache only through a guard taken here: the cache
    // (and this table, its child) may be gone by the time they run.
    const QPointer<ydChannelAlarm> cache(m_cache);
    // The channel list walks the device models, which only this (the GUI)
    // thread may read: it is taken here, as plain ids, for the default rows
    // the job may have to make. Whether it must is known only on the
    // worker, where the upgrade left its mark.
    const auto &listChannels = m_cache->hooks().allChannels;
    const bool haveChannels = bool(listChannels);
    const QList<AlarmChannelRef> channels = haveChannels ? listChannels() : QList<AlarmChannelRef>();
    yddb::alarmDb()->postSql([cache, haveChannels, channels, to](ydDataBase *db) {
        bool ok = false;
        const QList<YdChannelAlarmConfig *> list = readAll(db, &ok);
        if (!ok)
            return;
        if (!list.isEmpty())
            ydChannelAlarm::handOverRecords(cache, list);
        if (configTableRecreated && haveChannels) {
            SqlTransaction t(db);
            addDefaultConfigs(db, channels, cache);
            // A new table gets its default rows once: a later load of the
            // same run would add a second row per channel and put defaults
            // over what the operator saved since.
            configTableRecreated = false;
        }
        if (to)
            zez::postEvent(to, new QDataBaseEvent(1061, 3, true, nullptr));
    });
}

bool YdChannelAlarmConfigTable::writeRecords(ydDataBase *db, const QList<YdChannelAlarmConfig *> &records)
{
    bool ok = true;
    if (!db)
        return ok;
    SqlTransaction t(db);
    QSqlQuery q(db->database());
    for (const YdChannelAlarmConfig *r : records) {
        q.prepare(QLatin1String(kUpdate));
        bindRecord(q, *r);
        q.bindValue(QStringLiteral(":ID"), qint64(r->ID));
        if (!q.exec()) {
            logError(q);
            ok = false;
        }
    }
    return ok;
}

void YdChannelAlarmConfigTable::saveModified(const QList<YdChannelAlarmConfig *> &copies,
                                             const QList<YdChannelAlarmConfig *> &newRecords)
{
    // The copies go with the job, also with one dropped unrun.
    auto owned = std::make_shared<OwnedRecords>(copies);
    auto added = std::make_shared<OwnedRecords>(newRecords);
    const QPointer<ydChannelAlarm> cache(m_cache);
    yddb::alarmDb()->postSql([cache, owned, added](ydDataBase *db) {
        bool ok = writeRecords(db, owned->records);
        if (db && !added->records.isEmpty() && !insertRecords(db, added->records, cache))
            ok = false;
        ydChannelAlarm::emitOnGuiThread(cache, [ok](ydChannelAlarm *c) { emit c->ModifyChnConfigReq(ok); });
    });
}

bool YdChannelAlarmConfigTable::insertRecords(ydDataBase *db, const QList<YdChannelAlarmConfig *> &records,
                                              const QPointer<ydChannelAlarm> &cache)
{
    SqlTransaction t(db);
    bool ok = false;
    const QSet<ChannelConfigKey> have = existingRows(db, &ok);
    if (!ok)
        return false;
    QList<YdChannelAlarmConfig *> kept;
    for (const YdChannelAlarmConfig *r : records) {
        // A row made meanwhile is not doubled; this save did not reach it.
        YdChannelAlarmConfig *made = have.contains(ChannelConfigKey(r->ChannelID, r->isChannel))
                                         ? nullptr
                                         : insertDefaultConfig(db, r->ChannelID, r->isChannel, r);
        if (made)
            kept.append(made);
        else
            ok = false;
    }
    if (!kept.isEmpty())
        ydChannelAlarm::handOverRecords(cache, kept);
    return ok;
}

void YdChannelAlarmConfigTable::deleteConfig(quint64 id, bool isChannel)
{
    const QPointer<ydChannelAlarm> cache(m_cache);
    yddb::alarmDb()->postSql([cache, id, isChannel](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QLatin1String(kDelete));
        q.bindValue(QStringLiteral(":ChannelID"), qint64(id));
        q.bindValue(QStringLiteral(":isChannel"), isChannel);
        if (!q.exec()) {
            logError(q);
            return;
        }
        ydChannelAlarm::emitOnGuiThread(cache, [id, isChannel](ydChannelAlarm *c) { emit c->delChnConfig({id}, isChannel); });
    });
}

void YdChannelAlarmConfigTable::deleteConfigsAsync(const QList<quint64> &ids, bool isChannel)
{
    const QPointer<ydChannelAlarm> cache(m_cache);
    yddb::alarmDb()->postSql([cache, ids, isChannel](ydDataBase *db) {
        {
            SqlTransaction t(db);
            QSqlQuery q(db->database());
            for (quint64 id : ids) {
                q.prepare(QLatin1String(kDelete));
                q.bindValue(QStringLiteral(":ChannelID"), qint64(id));
                q.bindValue(QStringLiteral(":isChannel"), isChannel);
                if (!q.exec())
                    logError(q);
            }
        }
        ydChannelAlarm::emitOnGuiThread(cache, [ids, isChannel](ydChannelAlarm *c) { emit c->delChnConfig(ids, isChannel); });
    });
}

bool YdChannelAlarmConfigTable::insertChannelDefaults(const QList<AlarmChannelRef> &channels)
{
    return yddb::alarmDb()->sendSql([channels](ydDataBase *db) {
        SqlTransaction t(db);
        for (const AlarmChannelRef &c : channels)
            delete insertDefaultConfig(db, c.channelId, true);
    });
}

YdChannelAlarmConfig *YdChannelAlarmConfigTable::insertDefaultConfig(ydDataBase *db, quint64 id, bool isChannel,
                                                                     const YdChannelAlarmConfig *like)
{
    auto *r = new YdChannelAlarmConfig(id, isChannel);
    if (like)
        r->takeLinkage(*like);
    QSqlQuery q(db->database());
    q.prepare(QLatin1String(kInsert));
    q.bindValue(QStringLiteral(":ChannelID"), qint64(id));
    bindRecord(q, *r);
    q.bindValue(QStringLiteral(":isChannel"), isChannel);
    if (!q.exec()) {
        logError(q);
        delete r;
        return nullptr;
    }
    r->ID = q.lastInsertId().toULongLong();
    return r;
}

QSet<ChannelConfigKey> YdChannelAlarmConfigTable::existingRows(ydDataBase *db, bool *ok)
{
    QSet<ChannelConfigKey> rows;
    QSqlQuery q(db->database());
    q.setForwardOnly(true);
    *ok = q.exec(QStringLiteral("SELECT ChannelID, isChannel FROM TChannelAlarmConfig"));
    if (!*ok) {
        logError(q);
        return rows;
    }
    while (q.next())
        rows.insert(ChannelConfigKey(q.value(0).toULongLong(), q.value(1).toBool()));
    return rows;
}

void YdChannelAlarmConfigTable::addDefaultConfigs(ydDataBase *db, const QList<AlarmChannelRef> &channels,
                                                  const QPointer<ydChannelAlarm> &cache)
{
    // Rows only for what has none: a new channel of a device with a row
    // already must not give that device a second one (the loads would read
    // both, and saves reach only one). The rows there are come from one read
    // of the table: ChannelID has no index, and a look-up per channel scanned
    // the table once for each of a site's thousands of channels.
    bool ok = false;
    QSet<ChannelConfigKey> have = existingRows(db, &ok);
    if (!ok)
        return;   // unknown what exists: adding could make second rows
    QList<YdChannelAlarmConfig *> kept;
    QList<quint64> devices;
    QHash<quint64, QList<quint64>> storedChannels; // of each device, the channels that had a row
    auto add = [&](quint64 id, bool isChannel, const YdChannelAlarmConfig *like) {
        const ChannelConfigKey key(id, isChannel);
        if (have.contains(key))
            return;
        if (YdChannelAlarmConfig *r = insertDefaultConfig(db, id, isChannel, like)) {
            have.insert(key);
            kept.append(r);
        }
    };
    for (const AlarmChannelRef &c : channels) {
        if (!storedChannels.contains(c.deviceId))
            devices.append(c.deviceId);
        QList<quint64> &stored = storedChannels[c.deviceId];
        if (have.contains(ChannelConfigKey(c.channelId, true)))
            stored.append(c.channelId);
        add(c.channelId, true, nullptr);
    }
    // A device that lacks its row while its channels have theirs (a table
    // kept from before device rows): the row the page shows and copies to
    // the channels starts as what they hold when they all hold the same, so
    // a save from the device view does not put defaults over them.
    QHash<quint64, YdChannelAlarmConfig *> storedRows;
    bool storedRead = false;
    for (quint64 d : qAsConst(devices)) {
        const QList<quint64> &stored = storedChannels[d];
        if (have.contains(ChannelConfigKey(d, false)) || stored.isEmpty()) {
            add(d, false, nullptr);
            continue;
        }
        if (!storedRead) {
            storedRead = true;
            bool read = false;
            for (YdChannelAlarmConfig *r : readAll(db, &read))
                if (r->isChannel && !storedRows.contains(r->ChannelID))
                    storedRows.insert(r->ChannelID, r);
                else
                    delete r;
        }
        const YdChannelAlarmConfig *like = storedRows.value(stored.first());
        for (quint64 c : stored) {
            const YdChannelAlarmConfig *other = storedRows.value(c);
            if (!like || !other || !like->sameLinkage(*other)) {
                like = nullptr;
                break;
            }
        }
        add(d, false, like);
    }
    qDeleteAll(storedRows);
    if (!kept.isEmpty())
        ydChannelAlarm::handOverRecords(cache, kept);
}

void YdChannelAlarmConfigTable::upgradeSchema(ydDataBase *db)
{
    QSqlQuery q(db->database());
    if (!yddb::hasColumn(q, QStringLiteral("TChannelAlarmConfig"), QStringLiteral("isChannel"))) {
        // A table from before device rows, or none at all: make it anew and
        // keep the old rows as channel rows.
        const bool hadOld = q.exec(QStringLiteral("ALTER TABLE TChannelAlarmConfig RENAME TO TChannelAlarmConfigOld"));
        if (!q.exec(QLatin1String(kCreateTable))) {
            logError(q, "create sql errno:");
            return;
        }
        int copied = 0;
        if (hadOld) {
            QStringList oldColumns;
            if (q.exec(QStringLiteral("PRAGMA table_info(TChannelAlarmConfigOld)")))
                while (q.next())
                    oldColumns << q.value(1).toString();
            QStringList columns;
            for (const char *c : kCopiedColumns)
                for (const QString &o : qAsConst(oldColumns))
                    if (o.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                        columns << QLatin1String(c);
            if (columns.contains(QStringLiteral("ChannelID"))) {
                const QString list = columns.join(QLatin1Char(','));
                if (run(q, QStringLiteral("INSERT INTO TChannelAlarmConfig(%1,isChannel) SELECT %1,1 FROM "
                                          "TChannelAlarmConfigOld ORDER BY ID")
                                   .arg(list)))
                    copied = q.numRowsAffected();
            }
            run(q, QStringLiteral("DROP TABLE TChannelAlarmConfigOld"));
        }
        // Only an empty new table needs every device's default rows; copied
        // rows keep what the operator set, and channels without one get
        // theirs after the first load.
        if (copied <= 0)
            configTableRecreated = true;
    }

    if (!q.exec(QStringLiteral("SELECT ScheduleID FROM TChannelAlarmConfig LIMIT 1")))
        return;
    if (q.next()) {
        const int n = q.value(0).toString().split(QLatin1Char(',')).size();
        if (n < kLinkedKinds) {
            if (!q.exec(QStringLiteral("SELECT ID, TriggerCapture, ScheduleID FROM TChannelAlarmConfig")))
                return;
            struct Row {
                qint64 id;
                AlarmKindSet capture;
                QVector<quint64> schedules;
            };
            QList<Row> rows;
            while (q.next()) {
                Row r{q.value(0).toLongLong(), AlarmKindSet::fromBlob(q.value(1).toByteArray()),
                      parseScheduleIds(q.value(2).toString())};
                for (int i = n; i < kLinkedKinds; ++i)
                    if (isAiAlarmKind(i))
                        r.capture.set(i);
                rows.append(r);
            }
            QSqlQuery u(db->database());
            for (const Row &r : qAsConst(rows)) {
                u.prepare(QStringLiteral(
                    "UPDATE TChannelAlarmConfig SET TriggerCapture = :TriggerCapture, ScheduleID = :ScheduleID where ID = :ID;"));
                u.bindValue(QStringLiteral(":TriggerCapture"), r.capture.toBlob());
                u.bindValue(QStringLiteral(":ScheduleID"), joinIdList(r.schedules));
                u.bindValue(QStringLiteral(":ID"), r.id);
                if (!u.exec())
                    logError(u);
            }
        }
    }
    const std::pair<const char *, const char *> later[] = {
        {"TriggerEmail", "BLOB"}, {"AlarmLevel", "TEXT"}, {"CheckBox", "TEXT"}};
    for (const auto &c : later)
        if (!yddb::hasColumn(q, QStringLiteral("TChannelAlarmConfig"), QLatin1String(c.first)))
            run(q, QStringLiteral("ALTER TABLE TChannelAlarmConfig ADD %1 %2")
                       .arg(QLatin1String(c.first), QLatin1String(c.second)));
}

// ---- the cache -------------------------------------------------------------------------------------

ydChannelAlarm::ydChannelAlarm(QObject *parent)
    : QObject(parent)
    , m_table(new YdChannelAlarmConfigTable(this))
{
    qRegisterMetaType<QList<YdChannelAlarmConfig *>>();
    qRegisterMetaType<QList<YdChannelAlarmConfig *>>("YdChannelAlarmConfigObject");
    // Under the name the signals are declared with: the typedef is not resolved.
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
    connect(this, &ydChannelAlarm::addChnConfig, this, &ydChannelAlarm::addChnConfigRes);
    connect(this, &ydChannelAlarm::delChnConfig, this, &ydChannelAlarm::delChnConfigRes);
    connect(this, &ydChannelAlarm::ModifyChnConfigReq, this, &ydChannelAlarm::getDBnotify);
    connect(this, &ydChannelAlarm::StopWaitreq, this, &ydChannelAlarm::StopWaitingRes, Qt::UniqueConnection);
}

ydChannelAlarm::~ydChannelAlarm()
{
    // The map's records were made for the cache and taken in by its slots:
    // they go with it (the pages and the alarm handling that read them are
    // gone before it). Left in the map, they were never freed.
    auto &map = channelAlarmConfigMap();
    const QList<YdChannelAlarmConfig *> records = map.values();
    map.clear();
    qDeleteAll(records);
}

void ydChannelAlarm::reload(QObject *receiver)
{
    m_table->loadAll(receiver);
    // The loaded templates until the GUI thread takes them: a queued call
    // dropped with its receiver (gone before the load ended) frees them.
    struct Loaded {
        QList<AlarmScheduleRecord *> *list = new QList<AlarmScheduleRecord *>;
        ~Loaded()
        {
            if (list)
                qDeleteAll(*list);
            delete list;
        }
    };
    auto loaded = std::make_shared<Loaded>();
    YdAlarmScheduleTable().loadSchedules(loaded->list);
    // Runs after the load on the same worker; the templates cross to the GUI
    // thread with the posted call. Held as a QObject: the worker tests it
    // without looking at it as this class.
    QPointer<QObject> self(this);
    yddb::alarmDb()->postSql([self, loaded](ydDataBase *) {
        if (QObject *target = self.data())
            zez::runOnAppThread(target, [target, loaded] {
                QList<AlarmScheduleRecord *> *list = loaded->list;
                loaded->list = nullptr;
                static_cast<ydChannelAlarm *>(target)->takeLoadedSchedules(list);
            });
    });
}

void ydChannelAlarm::takeLoadedSchedules(QList<AlarmScheduleRecord *> *loaded)
{
    QList<AlarmScheduleInfo *> infos;
    for (AlarmScheduleRecord *r : qAsConst(*loaded)) {
        auto *s = new AlarmScheduleInfo;
        static_cast<AlarmScheduleRecord &>(*s) = *r;
        infos.append(s);
    }
    qDeleteAll(*loaded);
    delete loaded;
    // A model made before the load ended fills now; otherwise it takes the
    // list when it is made.
    if (YdScheduleModel *m = YdScheduleModel::current())
        m->adoptLoaded(infos);
    else
        startupScheduleList().append(infos);
    emit schedulesLoaded();
}

bool ydChannelAlarm::insertSchedule(AlarmScheduleRecord *schedule)
{
    return YdAlarmScheduleTable().addSchedule(schedule);
}

bool ydChannelAlarm::deleteSchedule(const AlarmScheduleRecord *schedule)
{
    return YdAlarmScheduleTable().removeSchedule(schedule->ID);
}

bool ydChannelAlarm::updateSchedule(const AlarmScheduleRecord *schedule)
{
    return YdAlarmScheduleTable().updateSchedule(schedule);
}

void ydChannelAlarm::createMissingConfigs(const QList<AlarmChannelRef> &channels)
{
    m_pendingChannels.clear();
    const auto &map = channelAlarmConfigMap();
    // A device without its own row (a table kept from before device rows)
    // is passed with all its channels: its row is made from theirs.
    QSet<quint64> deviceLacksRow;
    for (const AlarmChannelRef &c : channels)
        if (!map.contains(ChannelConfigKey(c.deviceId, false)))
            deviceLacksRow.insert(c.deviceId);
    for (const AlarmChannelRef &c : channels)
        if (deviceLacksRow.contains(c.deviceId) || !map.contains(ChannelConfigKey(c.channelId, true)))
            m_pendingChannels.append(c);
    if (m_pendingChannels.isEmpty())
        return;
    const QList<AlarmChannelRef> pending = m_pendingChannels;
    const QPointer<ydChannelAlarm> self(this);
    yddb::alarmDb()->postSql([self, pending](ydDataBase *db) {
        SqlTransaction t(db);
        YdChannelAlarmConfigTable::addDefaultConfigs(db, pending, self);
    });
}

void ydChannelAlarm::saveModified(const QList<YdChannelAlarmConfig *> &newRecords)
{
    QList<YdChannelAlarmConfig *> copies;
    const auto &map = channelAlarmConfigMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (it.value()->modified)
            copies.append(new YdChannelAlarmConfig(*it.value()));
    m_table->saveModified(copies, newRecords);
}

void ydChannelAlarm::resetSchedules(const QList<quint64> &scheduleIds)
{
    for (YdChannelAlarmConfig *r : qAsConst(channelAlarmConfigMap()))
        for (quint64 &s : r->ScheduleID)
            if (scheduleIds.contains(s)) {
                s = kScheduleNever;
                r->modified = true;
            }
    saveModified();
    if (m_hooks.busy)
        m_hooks.busy(35);
}

int ydChannelAlarm::countAlarmRecordChannels() const
{
    QSet<quint64> ids;
    for (const YdChannelAlarmConfig *r : qAsConst(channelAlarmConfigMap())) {
        if (r->TriggerRecord.isEmpty())
            continue;
        if (r->isChannel)
            ids.insert(r->ChannelID);
        else if (m_hooks.channelsOfDevice)
            for (quint64 c : m_hooks.channelsOfDevice(r->ChannelID))
                ids.insert(c);
    }
    return ids.size();
}

void ydChannelAlarm::getDBnotify(bool b)
{
    emit StopWaitreq();
    if (b)
        for (YdChannelAlarmConfig *r : qAsConst(channelAlarmConfigMap()))
            r->modified = false;
    WidgetsEnv::instance().toast(languageText(b ? 690 : 691), b, 3000);
}

void ydChannelAlarm::getSubDBnotify(bool) {}

void ydChannelAlarm::addChnConfigRes(const QList<YdChannelAlarmConfig *> &chs)
{
    auto &map = channelAlarmConfigMap();
    for (YdChannelAlarmConfig *r : chs) {
        const ChannelConfigKey key(r->ChannelID, r->isChannel);
        // A replaced record is not freed here: a page may still hold it.
        map.insert(key, r);
    }
}

void ydChannelAlarm::delChnConfigRes(const QList<quint64> &chIDs, bool isChannel)
{
    auto &map = channelAlarmConfigMap();
    for (quint64 id : chIDs) {
        YdChannelAlarmConfig *r = map.take(ChannelConfigKey(id, isChannel));
        if (r)
            r->deleteLater();
    }
}

void ydChannelAlarm::emitOnGuiThread(const QPointer<ydChannelAlarm> &cache, std::function<void(ydChannelAlarm *)> emitIt)
{
    // The guard is read on the GUI thread only, where the cache is deleted.
    zez::runOnAppThread([cache, emitIt = std::move(emitIt)] {
        if (ydChannelAlarm *c = cache.data())
            emitIt(c);
    });
}

void ydChannelAlarm::handOverRecords(const QPointer<ydChannelAlarm> &cache, const QList<YdChannelAlarmConfig *> &records)
{
    // The records are the call's until the map takes them: a call dropped
    // (the cache gone, or the application object ended before it ran) frees
    // them with itself.
    auto owned = std::make_shared<OwnedRecords>(records);
    emitOnGuiThread(cache, [owned](ydChannelAlarm *c) {
        QList<YdChannelAlarmConfig *> taken;
        const auto &map = channelAlarmConfigMap();
        for (YdChannelAlarmConfig *r : qAsConst(owned->records)) {
            // A record the map already holds stays: pages point at it and
            // its unsaved edits are the operator's. The loaded copy goes.
            if (map.contains(ChannelConfigKey(r->ChannelID, r->isChannel)))
                delete r;
            else
                taken.append(r);
        }
        owned->records.clear();
        if (!taken.isEmpty())
            emit c->addChnConfig(taken);
    });
}

void ydChannelAlarm::StopWaitingRes()
{
    if (m_hooks.busy)
        m_hooks.busy(0);
}
