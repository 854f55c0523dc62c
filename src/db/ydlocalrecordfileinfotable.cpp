/*
 * Maintains two indexes of local recording files: alarm recordings in one table per day, manual
 * recordings in a single table. addRecordingFile keeps a recording in memory, one per channel,
 * until setDevCurTimeForRecord has completed its times or finishRecordingFile ends it;
 * insertRecord then writes the row. saveOpenRecords writes what is still open at shutdown and must
 * run before the destructors, which only free. The searches with a receiver also drop rows whose
 * file has gone. removeOldestFiles takes one day's files out of the alarm index, and its
 * removeFinished signal leads to clearing that day's alarm marks.
 */
#include "ydlocalrecordfileinfotable.h"
#include "thread_handover.h"

#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"
#include "dbhooks.h"
#include "dbquery.h"
#include "dbupgrade.h"
#include "ydlocalalarmtable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

namespace yddb {

// Fixed width with the largest unit first, so comparing the texts orders them by time: "20240310
// 08:00:00" sorts before "20240310 17:30:00". The manual search relies on this in SQL.
const QString kRecordTimeFormat = QStringLiteral("yyyyMMdd hh:mm:ss");

// The day comes from the folder directly above the file: /rec/20240310/ch1.mp4 gives
// TLocalAlarmRecordFileInfo_20240310. A folder such as 20241399 has eight digits but is no date,
// so the result is empty, as it is for a path without a separator.
QString alarmTableForPath(const QString &filePath)
{
    // The program's own paths use "/", but a path handed over in Windows form
    // (C:\rec\20240310\ch1.mp4) names its day folder just as well.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList parts = filePath.split(separators);
    if (parts.size() < 2)
        return QString();
    parts.removeLast();
    const QString day = parts.last();
    static const QRegularExpression re(QStringLiteral("^[0-9]{8}$"));
    if (!re.match(day).hasMatch() || !parseDate(day, QStringLiteral("yyyyMMdd")).isValid())
        return QString();
    return QStringLiteral("TLocalAlarmRecordFileInfo_") + day;
}

// Checks the form only, so the digits need not be a real date. Callers use it before placing a
// name in SQL text, where a table name cannot be bound.
bool isDatedAlarmTableName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^TLocalAlarmRecordFileInfo_[0-9]{8}$"));
    return re.match(name).hasMatch();
}

} // namespace yddb

namespace {

// Shared by all instances. ensureTable skips its CREATE while the name matches, so
// forgetLastCreatedTable has to be called when that table or its database is replaced.
QString &lastCreated()
{
    static QString name;
    return name;
}

// An invalid time is stored as an empty value; a row without SaveStartTime therefore falls outside
// any range of the manual search.
QString timeText(const QDateTime &t) { return t.isValid() ? formatDateTime(t, yddb::kRecordTimeFormat) : QString(); }
QDateTime parseTime(const QVariant &v) { return parseDateTime(v.toString(), yddb::kRecordTimeFormat); }

// Replaces the media times by those read from a file of the program's own
// format; SaveTime then follows from SaveStartTime and the media length.
void readTimesFromFile(YdLocalRecordFileRecord *r)
{
    const DbHooks &h = DbHooks::get();
    // Without a reader hook nothing can be read, and a non-zero vendor means another file format.
    // If no vendor hook is set, the read is tried.
    if (!h.readRecordFileTimes || (h.recordFileVendor && h.recordFileVendor(r->filePath) != 0))
        return;
    QDateTime b, e;
    // Unless both times are read and valid, the record keeps the times it had.
    if (!h.readRecordFileTimes(r->filePath, &b, &e) || !b.isValid() || !e.isValid())
        return;
    // The index keeps local times; the media length is the device clock's,
    // which no local summer-time change stretches or shortens.
    r->StartTime = deviceClockAsLocal(b);
    r->EndTime = deviceClockAsLocal(e);
    // A recording saved from 10:00:00 whose file spans 300 seconds gets SaveTime 10:05:00. This
    // replaces a SaveTime set earlier.
    if (r->SaveStartTime.isValid())
        r->SaveTime = r->SaveStartTime.addSecs(deviceClockSeconds(e) - deviceClockSeconds(b));
    r->timesValid = true;
}

// Each call fills at most one gap in the media times and one in the save times. With none set, a
// call at 10:00:00 gives both starts and returns false; a call at 10:05:00 gives both ends and
// returns true. A record added with its start times is complete after one call.
bool applyDeviceTime(YdLocalRecordFileRecord *r, const QDateTime &time)
{
    if (!r->StartTime.isValid())
        r->StartTime = time;
    else if (!r->EndTime.isValid())
        r->EndTime = time;
    if (!r->SaveStartTime.isValid())
        r->SaveStartTime = time;
    else if (!r->SaveTime.isValid())
        r->SaveTime = time;
    r->timesValid = r->StartTime.isValid() && r->EndTime.isValid();
    return r->timesValid;
}

// The values every record file table starts its rows with: GroupDevId,
// ChannelId, filePath, StartTime, EndTime and Factory, bound at 0 to 5.
void bindLeadingValues(QSqlQuery &q, const YdLocalRecordFileRecord *r)
{
    q.bindValue(0, r->GroupDevId);
    q.bindValue(1, r->ChannelId);
    q.bindValue(2, r->filePath);
    q.bindValue(3, timeText(r->StartTime));
    q.bindValue(4, timeText(r->EndTime));
    q.bindValue(5, r->Factory);
}

// A record from the columns every record file query starts with: ID,
// GroupDevId, ChannelId, filePath, StartTime, EndTime, Factory.
YdLocalRecordFileRecord *recordFromRow(const QSqlQuery &q)
{
    // The caller owns the record. AlarmType, the save times and Lock are left to the caller,
    // because the columns after Factory differ between the alarm and manual queries.
    auto *r = new YdLocalRecordFileRecord;
    r->ID = q.value(0).toLongLong();
    r->GroupDevId = q.value(1).toLongLong();
    r->ChannelId = q.value(2).toLongLong();
    r->filePath = q.value(3).toString();
    r->StartTime = parseTime(q.value(4));
    r->EndTime = parseTime(q.value(5));
    r->Factory = q.value(6).toInt();
    return r;
}

// Tells the channel list that the channel has local recordings.
void registerChannel(qint64 channelId)
{
    // The hook is optional; without it the channel list is not told.
    if (DbHooks::get().addAlarmOrManualChannel)
        DbHooks::get().addAlarmOrManualChannel(quint64(channelId));
}

// The device's time reached the open recording of a channel: once the
// recording has its times it is written to `index` and closed. False while it
// still lacks a time (or there is no open recording).
template <class Index>
bool applyTimeAndSave(Index &index, QMap<qint64, YdLocalRecordFileRecord *> &open, qint64 channelId,
                      const QDateTime &time)
{
    // A channel without an open recording yields a null pointer here.
    YdLocalRecordFileRecord *r = open.value(channelId);
    if (!r || !applyDeviceTime(r, time))
        return false;
    // Must come before insertRecord, so that the row gets the times found in the file.
    readTimesFromFile(r);
    registerChannel(channelId);
    index.insertRecord(r);
    open.remove(channelId);
    delete r;
    return true;
}

void registerChannels(const QMap<qint64, YdLocalRecordFileRecord *> &open)
{
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        registerChannel(it.key());
}

// At shutdown: writes the open recordings in one job through `insert` (a
// missing end becomes now).
template <class Insert>
void saveOpen(const QMap<qint64, YdLocalRecordFileRecord *> &open, Insert insert)
{
    // Read once, so recordings without an end all get the same one.
    const QDateTime now = DbHooks::get().currentTime();
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        SqlTransaction t(db);
        for (YdLocalRecordFileRecord *r : open) {
            if (!r->EndTime.isValid())
                r->EndTime = now;
            insert(db, r);
        }
    });
}

// A finished recording is written to `index` when it has both media times,
// and freed either way.
template <class Index>
void saveFinished(Index &index, YdLocalRecordFileRecord *r)
{
    if (r->StartTime.isValid() && r->EndTime.isValid()) {
        r->timesValid = true;
        readTimesFromFile(r);
        index.insertRecord(r);
    }
    delete r;
}

// The values are bound by position, so the order of the placeholders must match positions 0 to 9
// in insertAlarmRow.
const char *const kAlarmInsert =
    "INSERT INTO %1 (GroupDevId, ChannelId, filePath ,StartTime,EndTime,Factory,AlarmType,SaveStartTime,SaveTime,Lock) "
    "VALUES(:GroupDevId,:ChannelId,:filePath,:StartTime,:EndTime,:Factory,:AlarmType,:SaveStartTime,:SaveTime,:Lock)";

// The table has to exist already: SQLite compiles the statement in prepare, which fails for a
// missing table. On success the new row id is stored in the record.
bool insertAlarmRow(ydDataBase *db, const QString &table, YdLocalRecordFileRecord *r)
{
    QSqlQuery q(db->database());
    if (!q.prepare(QString::fromLatin1(kAlarmInsert).arg(table))) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    bindLeadingValues(q, r);
    q.bindValue(6, r->AlarmType);
    q.bindValue(7, timeText(r->SaveStartTime));
    q.bindValue(8, timeText(r->SaveTime));
    q.bindValue(9, r->Lock ? 1 : 0);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    r->ID = q.lastInsertId().toLongLong();
    return true;
}

const char *const kManualInsert =
    "INSERT INTO TLocalManualRecordFileInfo (GroupDevId, ChannelId, filePath ,StartTime,EndTime,Factory,SaveStartTime,"
    "SaveTime)VALUES(:GroupDevId,:ChannelId,:filePath,:StartTime,:EndTime,:Factory,:SaveStartTime,:SaveTime)";

// The record is const, so unlike the alarm insert it does not receive the new row id. AlarmType
// and Lock are not written to this table.
bool insertManualRow(ydDataBase *db, const YdLocalRecordFileRecord *r)
{
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kManualInsert));
    bindLeadingValues(q, r);
    q.bindValue(6, timeText(r->SaveStartTime));
    q.bindValue(7, timeText(r->SaveTime));
    if (!q.exec()) {
        qDebug() << "sql :" << q.lastQuery();
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    return true;
}

// Can be run repeatedly: a column that exists is skipped. The fill runs only right after a column
// was added, so values stored later are not overwritten.
void upgradeColumns(QSqlQuery &q, const QString &table, bool withLock)
{
    struct Col {
        const char *name, *type, *fill;
    };
    // Lock is filled with 1: SQLite 3.15 has no TRUE literal.
    static const Col cols[] = {{"SaveStartTime", "TEXT", "''"}, {"SaveTime", "TEXT", "''"}, {"Lock", "TEXT", "1"}};
    for (const Col &c : cols) {
        if (!withLock && QLatin1String(c.name) == QLatin1String("Lock"))
            continue;
        if (yddb::hasColumn(q, table, QLatin1String(c.name)))
            continue;
        if (q.exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, QLatin1String(c.name), QLatin1String(c.type))))
            q.exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, QLatin1String(c.name), QLatin1String(c.fill)));
    }
}

} // namespace

// ------------------------------------------------------------- alarm index

YdLocalAlarmRecordFileInfoTable::YdLocalAlarmRecordFileInfoTable(QObject *parent) : QObject(parent)
{
    // A table name is cut after its underscore, so TLocalAlarmRecordFileInfo_20240310 gives 10
    // March 2024. Type 0 makes clearDayMarks remove alarm marks while keeping the manual and
    // scheduled ones.
    connect(this, &YdLocalAlarmRecordFileInfoTable::removeFinished, this, [](const QStringList &tables) {
        for (const QString &t : tables) {
            const QDate d = parseDate(t.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
            if (YdLocalAlarmTable *marks = DbHooks::get().dayMarks ? DbHooks::get().dayMarks() : nullptr)
                marks->clearDayMarks(d, 0);
        }
    });
}

// Records still open are freed without being written.
YdLocalAlarmRecordFileInfoTable::~YdLocalAlarmRecordFileInfoTable() { qDeleteAll(m_open); }

void YdLocalAlarmRecordFileInfoTable::forgetLastCreatedTable() { lastCreated().clear(); }

// Takes ownership of an accepted record. One that is null or has no path is turned away and stays
// with the caller.
void YdLocalAlarmRecordFileInfoTable::addRecordingFile(YdLocalRecordFileRecord *record)
{
    if (!record || record->filePath.isEmpty())
        return;
    // A channel has one open recording; an earlier one is dropped without a row. If there is none,
    // take returns null and the delete does nothing.
    delete m_open.take(record->ChannelId);
    m_open.insert(record->ChannelId, record);
}

// Once this returns true the recording is written and closed, so a later finishRecordingFile for
// the channel finds nothing to do.
bool YdLocalAlarmRecordFileInfoTable::setDevCurTimeForRecord(qint64 channelId, const QDateTime &time)
{
    return applyTimeAndSave(*this, m_open, channelId, time);
}

void YdLocalAlarmRecordFileInfoTable::finishRecordingFile(qint64 channelId)
{
    YdLocalRecordFileRecord *r = m_open.take(channelId);
    if (!r)
        return;
    registerChannel(channelId);
    const QDateTime now = DbHooks::get().currentTime();
    // Only a missing end is filled in. A recording that has no StartTime either is freed by
    // saveFinished without a row.
    if (!r->EndTime.isValid())
        r->EndTime = now;
    // A provisional value: saveFinished may replace it by SaveStartTime plus the media length.
    r->SaveTime = now;
    saveFinished(*this, r);
}

bool YdLocalAlarmRecordFileInfoTable::ensureTable(const QString &name)
{
    if (name == lastCreated())
        return true;
    // The name becomes part of the statement text below, so anything but a dated alarm table name
    // is refused.
    if (!yddb::isDatedAlarmTableName(name))
        return false;
    bool ok = false;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        // The column order matters: searchFiles selects * and reads by position, with filePath at
        // 3, AlarmType at 7 and Lock at 10.
        ok = db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, GroupDevId INTEGER, "
                                     "ChannelId INTEGER, filePath TEXT, StartTime TEXT, EndTime TEXT, Factory INTEGER, "
                                     "AlarmType INTEGER, SaveStartTime TEXT, SaveTime TEXT, Lock BOOL)")
                          .arg(name));
    });
    if (ok)
        lastCreated() = name;
    return ok;
}

// The day table follows from the file's folder and not from the recording's times. A file without
// a day folder is not indexed.
bool YdLocalAlarmRecordFileInfoTable::insertRecord(YdLocalRecordFileRecord *record)
{
    const QString table = yddb::alarmTableForPath(record->filePath);
    if (table.isEmpty()) {
        qDebug() << "sql errno:" << "no day folder for" << record->filePath;
        return false;
    }
    // If this fails, the prepare in insertAlarmRow fails too and the method returns false.
    ensureTable(table);
    bool ok = false;
    yddb::localDb()->sendSql([&](ydDataBase *db) { ok = insertAlarmRow(db, table, record); });
    return ok;
}

void YdLocalAlarmRecordFileInfoTable::saveOpenRecords()
{
    if (m_open.isEmpty())
        return;
    registerChannels(m_open);
    // Each open recording goes into the day table of its own file, as a
    // finished one does: recordings open across midnight belong to two days.
    QMap<qint64, YdLocalRecordFileRecord *> dated;
    QHash<const YdLocalRecordFileRecord *, QString> tables;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        const QString table = yddb::alarmTableForPath(it.value()->filePath);
        if (table.isEmpty()) {
            qDebug() << "sql errno:" << "no day folder for" << it.value()->filePath;
            continue;
        }
        // Done here because ensureTable runs its own sendSql, while the inserts below share a
        // single job.
        ensureTable(table);
        tables.insert(it.value(), table);
        dated.insert(it.key(), it.value());
    }
    saveOpen(dated, [&](ydDataBase *db, YdLocalRecordFileRecord *r) { insertAlarmRow(db, tables.value(r), r); });
    // Frees every open record, including those skipped for lack of a day folder.
    qDeleteAll(m_open);
    m_open.clear();
}

bool YdLocalAlarmRecordFileInfoTable::tableExists(const QString &name)
{
    bool exists = false;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = :name"));
        q.bindValue(0, name);
        exists = q.exec() && q.next() && q.value(0).toInt() > 0;
    });
    return exists;
}

// Searches only the day table of the start date, even if end lies on a later day. On false nothing
// was posted, so the receiver gets no event. On true, results is filled later and must stay alive
// until the event; the records added to it belong to the caller.
bool YdLocalAlarmRecordFileInfoTable::searchFiles(const QList<int> &alarmTypes, qint64 channelId, const QDateTime &start,
                                                  const QDateTime &end, QObject *receiver,
                                                  QList<YdLocalRecordFileRecord *> *results)
{
    const QString table = m_baseName + QLatin1Char('_') + formatDate(start.date(), QStringLiteral("yyyyMMdd"));
    if (!yddb::isDatedAlarmTableName(table) || !tableExists(table))
        return false;
    yddb::localDb()->postSql([=](ydDataBase *db) {
        QStringList types;
        for (int t : alarmTypes)
            types << QString::number(t);
        QList<qint64> missing;
        // An empty type list finds nothing, but the event is still sent.
        if (!types.isEmpty()) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("select * from %1 where ChannelId= :ch and AlarmType IN(%2)").arg(table, types.join(',')));
            q.bindValue(0, channelId);
            if (!q.exec())
                qDebug() << "sql errno:" << q.lastError().text();
            // After a failed exec the query is not active, so the loop is skipped.
            while (q.isActive() && q.next()) {
                const QString path = q.value(3).toString();
                // A file that no longer exists is not reported; its row id is collected and the
                // row removed after the loop.
                if (!QFileInfo::exists(path)) {
                    missing << q.value(0).toLongLong();
                    continue;
                }
                auto *r = recordFromRow(q);
                r->AlarmType = q.value(7).toInt();
                r->SaveStartTime = parseTime(q.value(8));
                r->SaveTime = parseTime(q.value(9));
                r->Lock = q.value(10).toInt() != 0;
                r->timesValid = r->StartTime.isValid() && r->EndTime.isValid();
                // The start is included and the end is not: for 10:00 to 11:00, a recording saved
                // from 11:00:00 belongs to the next range.
                if (start <= r->SaveStartTime && r->SaveStartTime < end)
                    results->append(r);
                else
                    delete r;
            }
        }
        yddb::deleteRowsById(db, table, missing);
        if (receiver)
            zez::postEvent(receiver, new QLocalPbDataEvent(DbEventType::LocalRecordSearch, channelId, 0, receiver));
    });
    return true;
}

// Row ids are counted separately in each day table, so date must be the day the ids were read
// from. An empty list succeeds without touching the database.
bool YdLocalAlarmRecordFileInfoTable::setFilesLock(const QDate &date, const QList<qint64> &ids, bool lock)
{
    if (ids.isEmpty())
        return true;
    const QString table = m_baseName + QLatin1Char('_') + formatDate(date, QStringLiteral("yyyyMMdd"));
    if (!yddb::isDatedAlarmTableName(table))
        return false;
    QStringList idText;
    for (qint64 id : ids)
        idText << QString::number(id);
    bool ok = false;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE %1 SET Lock = :Lock WHERE ID IN (%2)").arg(table, idText.join(',')));
        q.bindValue(0, lock ? 1 : 0);
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

// The date output is set before the decision, for any non-empty name. A keepDays of 0 makes each
// table expired, a negative one none.
bool YdLocalAlarmRecordFileInfoTable::isDatedTableExpired(const QString &tableName, int keepDays, QDate *date) const
{
    if (tableName.isEmpty())
        return false;
    const QDate d = parseDate(tableName.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
    if (date)
        *date = d;
    if (keepDays == 0)
        return true;
    if (keepDays < 0)
        return false;
    // With a positive keepDays, a name whose digits are no real date counts as expired.
    if (!d.isValid())
        return true;
    // With keepDays 7, the table of 10 March expires on 17 March.
    return d.addDays(keepDays) <= DbHooks::get().currentTime().date();
}

// Removes index rows only and returns their paths, leaving the files themselves to the caller. One
// call takes files from a single day at most, the oldest expired one that has unlocked files on
// this disk.
QStringList YdLocalAlarmRecordFileInfoTable::removeOldestFiles(int keepDays, const QString &diskRoot, int limit)
{
    QStringList paths;
    QString root = diskRoot;
    if (root.isEmpty())
        return paths;
    // The closing slash keeps /disk1 from also matching files under /disk10.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QDate today = DbHooks::get().currentTime().date();
    QStringList emptied;
    yddb::localDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        // The yyyyMMdd suffix makes name order the same as date order, oldest first. An underscore
        // in LIKE stands for any character, so the names are checked again below.
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' and name like"
                                   "'TLocalAlarmRecordFileInfo_%' ORDER BY name ASC"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        QStringList tables;
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (yddb::isDatedAlarmTableName(name) && isDatedTableExpired(name, keepDays, nullptr))
                tables << name;
        }
        for (const QString &table : qAsConst(tables)) {
            QDate d;
            isDatedTableExpired(table, keepDays, &d);
            // Two placeholder names carry the same root, one for each bind position.
            QString clause = QStringLiteral(" FROM %1 WHERE Lock = 0 AND substr(filePath, 1, length(:root)) = :root2").arg(table);
            // Today's table can be expired only with keepDays 0, and then at most limit files are
            // taken from it; older days are taken whole. A negative limit becomes 0, because
            // SQLite reads a negative LIMIT as no limit.
            if (d == today)
                clause += QStringLiteral(" LIMIT %1").arg(qMax(0, limit));
            QSqlQuery s(db->database());
            s.prepare(QStringLiteral("SELECT filePath") + clause);
            s.bindValue(0, root);
            s.bindValue(1, root);
            if (!s.exec()) {
                qDebug() << "sql errno:" << s.lastError().text();
                continue;
            }
            while (s.next())
                paths << s.value(0).toString();
            // Nothing to take from this day, so the next older table in the list gets its turn.
            if (paths.isEmpty())
                continue;
            QSqlQuery del(db->database());
            // Uses the same clause as the SELECT, so the lock, disk and limit conditions apply to
            // the delete as well.
            del.prepare(QStringLiteral("DELETE FROM %1 WHERE ID IN (SELECT ID").arg(table) + clause + QLatin1Char(')'));
            del.bindValue(0, root);
            del.bindValue(1, root);
            if (!del.exec()) {
                qDebug() << "sql errno:" << del.lastError().text();
                break;
            }
            // Only a day with no file left (on any disk, locked or not) has
            // no alarm recording to mark any more.
            QSqlQuery left(db->database());
            const bool none = left.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) && left.next()
                              && left.value(0).toInt() == 0;
            if (none)
                emptied << table;
            // Stops after the first day that gave files, so the caller can delete these before
            // asking for more.
            break;
        }
    });
    // Emitted after the database job has ended, since the connected handler posts a new job
    // through clearDayMarks.
    if (!emptied.isEmpty())
        emit removeFinished(emptied);
    return paths;
}

// Covers the undated base table only; ensureTable creates the dated ones with these columns.
void YdLocalAlarmRecordFileInfoTable::upgradeBaseTable(QSqlQuery &query)
{
    upgradeColumns(query, QStringLiteral("TLocalAlarmRecordFileInfo"), true);
}

// ------------------------------------------------------------ manual index

YdLocalManualRecordFileInfoTable::~YdLocalManualRecordFileInfoTable() { qDeleteAll(m_open); }

// Takes ownership as the alarm index does, but accepts an empty path, because the manual table
// does not depend on the file's folder.
void YdLocalManualRecordFileInfoTable::addRecordingFile(YdLocalRecordFileRecord *record)
{
    if (!record)
        return;
    delete m_open.take(record->ChannelId);
    m_open.insert(record->ChannelId, record);
}

bool YdLocalManualRecordFileInfoTable::setDevCurTimeForRecord(qint64 channelId, const QDateTime &time)
{
    return applyTimeAndSave(*this, m_open, channelId, time);
}

// Here the caller supplies the end for a recording that has none, while SaveTime is the current
// time until the file's own length replaces it.
void YdLocalManualRecordFileInfoTable::finishRecordingFile(qint64 channelId, const QDateTime &endTime)
{
    YdLocalRecordFileRecord *r = m_open.take(channelId);
    if (!r)
        return;
    registerChannel(channelId);
    r->SaveTime = DbHooks::get().currentTime();
    if (!r->EndTime.isValid())
        r->EndTime = endTime;
    saveFinished(*this, r);
}

bool YdLocalManualRecordFileInfoTable::insertRecord(YdLocalRecordFileRecord *record)
{
    bool ok = false;
    yddb::localDb()->sendSql([&](ydDataBase *db) { ok = insertManualRow(db, record); });
    return ok;
}

void YdLocalManualRecordFileInfoTable::saveOpenRecords()
{
    if (!m_open.isEmpty()) {
        registerChannels(m_open);
        saveOpen(m_open, [](ydDataBase *db, YdLocalRecordFileRecord *r) { insertManualRow(db, r); });
    }
    qDeleteAll(m_open);
    m_open.clear();
}

namespace {
// Both ends of the range are included, unlike in the alarm search. The caller owns the records
// appended to results.
void manualSearch(ydDataBase *db, QList<YdLocalRecordFileRecord *> *results, qint64 channelId, const QString &from,
                  const QString &to, bool deleteMissing)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, StartTime, EndTime, Factory,SaveStartTime,SaveTime "
                             "FROM TLocalManualRecordFileInfo WHERE ChannelId = :ch AND SaveStartTime >= :from AND "
                             "SaveStartTime <= :to"));
    q.bindValue(0, channelId);
    q.bindValue(1, from);
    q.bindValue(2, to);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return;
    }
    QList<qint64> missing;
    while (q.next()) {
        const QString path = q.value(3).toString();
        if (!QFileInfo::exists(path)) {
            missing << q.value(0).toLongLong();
            continue;
        }
        auto *r = recordFromRow(q);
        r->SaveStartTime = parseTime(q.value(7));
        r->SaveTime = parseTime(q.value(8));
        // The table has no type column; 40 is the manual record type of the day marks.
        r->AlarmType = 40;
        r->timesValid = r->StartTime.isValid() && r->EndTime.isValid();
        results->append(r);
    }
    // Rows of missing files are left out of the results in either case; this decides only whether
    // they are also deleted from the index.
    if (!deleteMissing)
        return;
    yddb::deleteRowsById(db, QStringLiteral("TLocalManualRecordFileInfo"), missing);
}
} // namespace

// The result is true as soon as the job is posted. The results list must stay alive until the
// event arrives, which is also sent when the query failed.
bool YdLocalManualRecordFileInfoTable::searchFiles(QList<YdLocalRecordFileRecord *> *results, qint64 channelId,
                                                   const QDateTime &start, const QDateTime &end, QObject *receiver)
{
    const QString from = formatDateTime(start, yddb::kRecordTimeFormat),
                  to = formatDateTime(end, yddb::kRecordTimeFormat);
    yddb::localDb()->postSql([=](ydDataBase *db) {
        manualSearch(db, results, channelId, from, to, true);
        if (receiver)
            zez::postEvent(receiver, new QLocalPbDataEvent(DbEventType::LocalRecordSearch, channelId, 0, receiver));
    });
    return true;
}

// Returns with the results already filled, sends no event and leaves the index unchanged.
void YdLocalManualRecordFileInfoTable::searchFilesByDates(QList<YdLocalRecordFileRecord *> *results, qint64 channelId,
                                                          const QDate &first, const QDate &last)
{
    // Covers whole days: 10 March for both dates searches from "20240310 00:00:00" to "20240310
    // 23:59:59".
    const QString from = formatDate(first, QStringLiteral("yyyyMMdd")) + QStringLiteral(" 00:00:00");
    const QString to = formatDate(last, QStringLiteral("yyyyMMdd")) + QStringLiteral(" 23:59:59");
    yddb::localDb()->sendSql([&](ydDataBase *db) { manualSearch(db, results, channelId, from, to, false); });
}

void YdLocalManualRecordFileInfoTable::upgradeBaseTable(QSqlQuery &query)
{
    // False leaves out Lock, which neither the manual insert nor the manual search uses.
    upgradeColumns(query, QStringLiteral("TLocalManualRecordFileInfo"), false);
}
