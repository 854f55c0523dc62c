#include "ydrecordfileindex.h"
#include "thread_handover.h"

#include "app_utils.h"
#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "repairrecfile.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <utility>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kIndexTimeFormat = QStringLiteral("yyyyMMdd hh:mm:ss");
// SQLite 3.15 binds at most 999 values in one statement.
constexpr int kIdsPerStatement = 500;
// A file of our own format smaller than this holds no usable media.
constexpr qint64 kRepairMinBytes = 102400;

const char *const kCreate =
    "CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, GroupDevId INTEGER, ChannelId INTEGER, "
    "filePath TEXT, SaveTime TEXT, StartTime TEXT, EndTime TEXT, Factory INTEGER, SaveStartTime TEXT, Lock BOOL)";
const char *const kInsert =
    "INSERT INTO %1 (GroupDevId, ChannelId, filePath ,SaveTime,StartTime,EndTime,Factory,SaveStartTime,Lock) "
    "VALUES(:GroupDevId,:ChannelId,:filePath,:SaveTime,:StartTime,:EndTime,:Factory,:SaveStartTime,:Lock)";
const char *const kUpdateTimes =
    "UPDATE %1 set StartTime = :StartTime,EndTime = :EndTime,SaveTime = :SaveTime WHERE ID = :ID;";
const char *const kSelectOldest = "SELECT ID, GroupDevId, ChannelId, filePath ,SaveTime, StartTime, EndTime, Factory "
                                  ",SaveStartTime, Lock FROM %1 ORDER BY SaveTime ASC";
const char *const kListTables =
    "select name from sqlite_master where type='table' and name like'TLocalRecordFileInfo_%' ORDER BY name ASC";
const char *const kListAlarmTables =
    "select name from sqlite_master where type='table' and name like'TLocalAlarmRecordFileInfo_%' ORDER BY name ASC";

QMutex &lastCreatedMutex()
{
    static QMutex m;
    return m;
}
QString &lastCreated()
{
    static QString name;
    return name;
}

// A time not known yet is stored as an empty text, never as NULL.
QString timeText(const QDateTime &t) { return t.isNull() ? QStringLiteral("") : formatDateTime(t, kIndexTimeFormat); }
QDateTime readTime(const QVariant &v) { return parseDateTime(v.toString(), kIndexTimeFormat); }

bool execLogged(QSqlQuery &q)
{
    if (q.exec())
        return true;
    qDebug() << "sql errno:" << q.lastError().text();
    return false;
}

DataBaseWrap *localDb() { return DataBaseWrap::instance(QStringLiteral("Local")); }

// Runs "<statement> WHERE ID IN (?, ...)" over the ids in parts small enough
// for the engine's variable limit, in one transaction; `leading` values bind
// before the ids.
bool execForIds(const QString &statement, const QList<qint64> &ids, const QVariantList &leading)
{
    bool ok = true;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db) {
            ok = false;
            return;
        }
        SqlTransaction t(db);
        for (int from = 0; from < ids.size(); from += kIdsPerStatement) {
            const QList<qint64> part = ids.mid(from, kIdsPerStatement);
            QStringList marks;
            for (int i = 0; i < part.size(); ++i)
                marks << QStringLiteral("?");
            QSqlQuery q(db->database());
            q.prepare(statement + QStringLiteral(" WHERE ID IN (%1)").arg(marks.join(QLatin1Char(','))));
            int n = 0;
            for (const QVariant &v : leading)
                q.bindValue(n++, v);
            for (qint64 id : part)
                q.bindValue(n++, id);
            ok = execLogged(q) && ok;
        }
    });
    return ok;
}

// A record from the ten columns of kSelectOldest.
YdLocalRecordFileInfo *recordFromOldestRow(const QSqlQuery &q)
{
    auto *r = new YdLocalRecordFileInfo;
    r->id = q.value(0).toULongLong();
    r->groupDevId = q.value(1).toULongLong();
    r->channelId = q.value(2).toULongLong();
    r->filePath = q.value(3).toString();
    r->saveTime = readTime(q.value(4));
    r->startTime = readTime(q.value(5));
    r->endTime = readTime(q.value(6));
    r->factory = q.value(7).toInt();
    r->saveStartTime = readTime(q.value(8));
    r->locked = false;
    r->complete = !r->startTime.isNull() && !r->endTime.isNull();
    return r;
}

// The day tables that the list query gives, names checked.
bool listTables(ydDataBase *db, const char *sql, QStringList *names, bool (*valid)(const QString &))
{
    QSqlQuery q(db->database());
    if (!q.exec(QString::fromLatin1(sql))) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (valid(name))
            *names << name;
    }
    return true;
}

bool isRecordDayTable(const QString &name) { return YdLocalRecordFileInfoTable::isDayTableName(name); }
bool isAlarmDayTable(const QString &name) { return yddb::isDatedAlarmTableName(name); }

bool updateTimesOn(ydDataBase *db, const RecordFileEntry &e)
{
    if (!YdLocalRecordFileInfoTable::isDayTableName(e.tableName)) {
        qDebug() << "sql errno:" << "not a day table:" << e.tableName;
        return false;
    }
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kUpdateTimes).arg(e.tableName));
    q.bindValue(0, timeText(e.startTime));
    q.bindValue(1, timeText(e.endTime));
    q.bindValue(2, timeText(e.saveTime));
    q.bindValue(3, e.id);
    return execLogged(q);
}

QString rootWithSlash(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

bool underOneOf(const QString &path, const QStringList &roots)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString &r : roots)
        if (!r.isEmpty() && clean.startsWith(rootWithSlash(r)))
            return true;
    return false;
}

} // namespace

const QString &YdLocalRecordFileInfoTable::baseName()
{
    static const QString name = QStringLiteral("TLocalRecordFileInfo");
    return name;
}

bool YdLocalRecordFileInfoTable::isDayTableName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^TLocalRecordFileInfo_[0-9]{8}$"));
    return re.match(name).hasMatch();
}

QString YdLocalRecordFileInfoTable::lastCreatedTable()
{
    QMutexLocker l(&lastCreatedMutex());
    return lastCreated();
}

void YdLocalRecordFileInfoTable::forgetLastCreatedTable()
{
    QMutexLocker l(&lastCreatedMutex());
    lastCreated().clear();
}

bool YdLocalRecordFileInfoTable::isDatedTableExpired(const QString &name, int keepDays, QDate *date)
{
    if (name.isEmpty())
        return false;
    const QDate d = parseDate(name.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
    if (date)
        *date = d;
    if (keepDays < 0)
        return false;
    if (keepDays == 0 || !d.isValid())
        return true;
    return yd::Clock::instance().now().date() >= d.addDays(keepDays);
}

QString YdLocalRecordFileInfoTable::tableNameOfFile(const QString &filePath) const
{
    QStringList parts = filePath.split(QLatin1Char('/'));
    if (parts.size() < 2)
        return QString();
    parts.removeLast();
    const QString day = parts.last();
    const QString name = baseName() + QLatin1Char('_') + day;
    if (!isDayTableName(name) || !parseDate(day, QStringLiteral("yyyyMMdd")).isValid())
        return QString();
    return name;
}

bool YdLocalRecordFileInfoTable::insertFileRecord(YdLocalRecordFileInfo *record)
{
    if (!record)
        return false;
    const QString name = tableNameOfFile(record->filePath);
    if (name.isEmpty()) {
        qDebug() << "sql errno:" << "no day folder for" << record->filePath;
        return false;
    }
    const bool create = name != lastCreatedTable();
    quint64 id = 0;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        if (create)
            db->exec(QString::fromLatin1(kCreate).arg(name));
        QSqlQuery q(db->database());
        q.prepare(QString::fromLatin1(kInsert).arg(name));
        q.bindValue(0, record->groupDevId);
        q.bindValue(1, record->channelId);
        q.bindValue(2, record->filePath);
        q.bindValue(3, timeText(record->saveTime));
        q.bindValue(4, timeText(record->startTime));
        q.bindValue(5, timeText(record->endTime));
        q.bindValue(6, record->factory);
        q.bindValue(7, timeText(record->saveStartTime));
        q.bindValue(8, record->locked ? 1 : 0);
        if (execLogged(q))
            id = q.lastInsertId().toULongLong();
    });
    if (create) {
        QMutexLocker l(&lastCreatedMutex());
        lastCreated() = name;
    }
    record->id = id;
    return id != 0;
}

bool YdLocalRecordFileInfoTable::updateFileTimes(const RecordFileEntry &entry)
{
    bool ok = false;
    localDb()->sendSql([&](ydDataBase *db) { ok = db && updateTimesOn(db, entry); });
    return ok;
}

void YdLocalRecordFileInfoTable::updateFileTimesBatch(const QList<RecordFileEntry *> &entries)
{
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        for (const RecordFileEntry *e : entries)
            if (e)
                updateTimesOn(db, *e);
    });
}

void YdLocalRecordFileInfoTable::deleteFileRecord(const RecordFileEntry &entry)
{
    if (!isDayTableName(entry.tableName))
        return;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(entry.tableName));
        q.bindValue(0, entry.id);
        execLogged(q);
    });
}

bool YdLocalRecordFileInfoTable::tableExists(const QString &name)
{
    bool exists = false;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = :name"));
        q.bindValue(0, name);
        exists = execLogged(q) && q.next() && q.value(0).toInt() > 0;
    });
    return exists;
}

int YdLocalRecordFileInfoTable::rowCount(const QString &name)
{
    if (!isDayTableName(name))
        return -1;
    int count = -1;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(name)) && q.next())
            count = q.value(0).toInt();
    });
    return count;
}

bool YdLocalRecordFileInfoTable::deleteFileRecords(const QString &name, const QList<qint64> &ids)
{
    if (ids.isEmpty() || !isDayTableName(name) || !tableExists(name))
        return false;
    return execForIds(QStringLiteral("DELETE FROM %1").arg(name), ids, {});
}

bool YdLocalRecordFileInfoTable::dropTable(const QString &name)
{
    if (!isDayTableName(name))
        return false;
    bool ok = false;
    localDb()->sendSql([&](ydDataBase *db) { ok = db && db->exec(QStringLiteral("DROP TABLE %1").arg(name)); });
    if (ok && name == lastCreatedTable())
        forgetLastCreatedTable();
    return ok;
}

QString YdLocalRecordFileInfoTable::oldestDayFiles(int keepDays, QList<YdLocalRecordFileInfo *> *out,
                                                   bool *allUnlocked)
{
    QString name;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QStringList names;
        if (!listTables(db, kListTables, &names, isRecordDayTable))
            return;
        *allUnlocked = true;
        if (names.isEmpty())
            return;
        name = names.first();
        if (!isDatedTableExpired(name, keepDays))
            return;
        QSqlQuery q(db->database());
        if (!q.exec(QString::fromLatin1(kSelectOldest).arg(name))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            if (q.value(9).toInt() != 0) {
                *allUnlocked = false;
                continue;
            }
            out->append(recordFromOldestRow(q));
        }
    });
    return name;
}

QString YdLocalRecordFileInfoTable::oldestDayFilesOnDrives(int keepDays, const QStringList &roots,
                                                           QList<YdLocalRecordFileInfo *> *out, bool *allUnlocked)
{
    QString found;
    localDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QStringList names;
        if (!listTables(db, kListTables, &names, isRecordDayTable))
            return;
        *allUnlocked = true;
        for (const QString &name : qAsConst(names)) {
            if (!isDatedTableExpired(name, keepDays))
                continue;
            QSqlQuery q(db->database());
            if (!q.exec(QString::fromLatin1(kSelectOldest).arg(name))) {
                qDebug() << "sql errno:" << q.lastError().text();
                continue;
            }
            int taken = 0;
            while (q.next()) {
                if (q.value(9).toInt() != 0) {
                    *allUnlocked = false;
                    continue;
                }
                if (!underOneOf(q.value(3).toString(), roots))
                    continue;
                out->append(recordFromOldestRow(q));
                ++taken;
            }
            if (taken > 0) {
                found = name;
                return;
            }
        }
    });
    return found;
}

bool YdLocalRecordFileInfoTable::setLockState(const QDate &day, const QList<qint64> &rowIds, int lock)
{
    if (rowIds.isEmpty())
        return true;
    const QString name = baseName() + QLatin1Char('_') + formatDate(day, QStringLiteral("yyyyMMdd"));
    if (!isDayTableName(name))
        return false;
    return execForIds(QStringLiteral("UPDATE %1 SET Lock = ?").arg(name), rowIds, {lock != 0 ? 1 : 0});
}

bool YdLocalRecordFileInfoTable::searchChannelFiles(quint64 channelId, const QDateTime &start, const QDateTime &end,
                                                    QObject *receiver, QList<YdLocalRecordFileInfo *> *out)
{
    const QString name = baseName() + QLatin1Char('_') + formatDate(start.date(), QStringLiteral("yyyyMMdd"));
    if (!isDayTableName(name) || !tableExists(name))
        return false;
    localDb()->postSql([=](ydDataBase *db) {
        QList<qint64> missing;
        if (db) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath ,SaveTime, StartTime, EndTime, "
                                     "Factory ,SaveStartTime, Lock FROM %1 WHERE ChannelId = :ChannelId")
                          .arg(name));
            q.bindValue(0, channelId);
            if (execLogged(q)) {
                while (q.next()) {
                    const QString path = q.value(3).toString();
                    if (!QFileInfo::exists(path)) {
                        // The row of a file on an unmounted disk stays.
                        if (localdisk::fileGoneFromMountedDisk(path))
                            missing << q.value(0).toLongLong();
                        continue;
                    }
                    YdLocalRecordFileInfo *r = recordFromOldestRow(q);
                    r->locked = q.value(9).toInt() != 0;
                    if (r->complete && start <= r->saveStartTime && r->saveStartTime < end)
                        out->append(r);
                    else
                        delete r;
                }
            }
            QSqlQuery del(db->database());
            del.prepare(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(name));
            for (qint64 id : qAsConst(missing)) {
                del.bindValue(0, id);
                execLogged(del);
            }
        }
        if (receiver)
            zez::postEvent(receiver,
                                        new QLocalPbDataEvent(DbEventType::LocalRecordSearch, qint64(channelId), 0, receiver));
    });
    return true;
}

IncompleteFiles::~IncompleteFiles() { qDeleteAll(m_records); }

void IncompleteFiles::forgetReceiver()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_receiver = nullptr;
}

void IncompleteFiles::take(QList<YdLocalRecordFileInfo *> *records, QStringList *tableNames)
{
    std::lock_guard<std::mutex> lock(m_lock);
    *records += std::exchange(m_records, {});
    *tableNames += std::exchange(m_tableNames, {});
}

std::shared_ptr<IncompleteFiles> YdLocalRecordFileInfoTable::findIncompleteFiles(QObject *receiver)
{
    auto result = std::make_shared<IncompleteFiles>();
    result->m_receiver = receiver;
    localDb()->postSql([result](ydDataBase *db) {
        QList<YdLocalRecordFileInfo *> found;
        QStringList foundTables;
        QList<YdLocalRecordFileInfo *> *out = &found;
        QStringList *tableNames = &foundTables;
        // The main window waits for this answer before it ends its loading:
        // a database that cannot list its tables still answers, with nothing
        // to repair.
        QStringList names;
        if (db)
            listTables(db, kListTables, &names, isRecordDayTable);
        // Every day table: a crash may leave open rows in several days.
        for (const QString &name : qAsConst(names)) {
            QSqlQuery q(db->database());
            if (!q.exec(QStringLiteral("SELECT ID, GroupDevId, ChannelId, filePath, StartTime, EndTime, Factory, Lock "
                                       "FROM %1 WHERE StartTime = '' OR EndTime = '' OR StartTime IS NULL OR "
                                       "EndTime IS NULL")
                            .arg(name))) {
                qDebug() << "sql errno:" << q.lastError().text();
                continue;
            }
            QList<YdLocalRecordFileInfo *> open;
            while (q.next()) {
                const QString path = q.value(3).toString();
                const QFileInfo info(path);
                if (!info.isFile() || info.size() <= kRepairMinBytes || recordFileVendor(path) != 0)
                    continue;
                auto *r = new YdLocalRecordFileInfo;
                r->id = q.value(0).toULongLong();
                r->groupDevId = q.value(1).toULongLong();
                r->channelId = q.value(2).toULongLong();
                r->filePath = path;
                r->factory = q.value(6).toInt();
                r->locked = q.value(7).toInt() != 0;
                open.append(r);
            }
            q.finish();
            // A recording that went on in numbered parts and was cut before
            // its stop has a row for its first file only: the parts the
            // player wrote after it get open rows of their own here, so that
            // they are repaired and listed like the first. A part too small
            // to hold anything playable gets no row (and stays on disk).
            const QList<YdLocalRecordFileInfo *> firsts = open;
            for (const YdLocalRecordFileInfo *first : firsts) {
                for (const QString &part : repairRecFile::recordingParts(first->filePath)) {
                    if (QFileInfo(part).size() <= kRepairMinBytes)
                        continue;
                    QSqlQuery known(db->database());
                    known.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE filePath = :filePath").arg(name));
                    known.bindValue(0, part);
                    if (!execLogged(known) || !known.next() || known.value(0).toInt() != 0)
                        continue;
                    auto *r = new YdLocalRecordFileInfo;
                    r->groupDevId = first->groupDevId;
                    r->channelId = first->channelId;
                    r->filePath = part;
                    r->factory = first->factory;
                    r->saveStartTime = yd::Clock::instance().now();
                    QSqlQuery add(db->database());
                    add.prepare(QString::fromLatin1(kInsert).arg(name));
                    add.bindValue(0, r->groupDevId);
                    add.bindValue(1, r->channelId);
                    add.bindValue(2, r->filePath);
                    add.bindValue(3, QString(""));
                    add.bindValue(4, QString(""));
                    add.bindValue(5, QString(""));
                    add.bindValue(6, r->factory);
                    add.bindValue(7, timeText(r->saveStartTime));
                    add.bindValue(8, 0);
                    if (!execLogged(add)) {
                        delete r;
                        continue;
                    }
                    r->id = add.lastInsertId().toULongLong();
                    open.append(r);
                }
            }
            for (YdLocalRecordFileInfo *r : qAsConst(open)) {
                out->append(r);
                tableNames->append(name);
            }
        }
        // Under the block's lock the asker cannot finish going away, so the
        // receiver is alive while the event is posted; once it is gone Qt
        // drops the event with it.
        std::lock_guard<std::mutex> lock(result->m_lock);
        result->m_records += found;
        result->m_tableNames += foundTables;
        if (QObject *receiver = result->m_receiver)
            zez::postEvent(receiver, new QLocalPbDataEvent(DbEventType::LocalRecordSearch, 0, 0, receiver));
    });
    return result;
}

quint32 YdLocalRecordFileInfoTable::dayMaskOfTables(ydDataBase *db, quint64 channelId, const QStringList &tables,
                                                    const QDate &first, const QDate &last)
{
    quint32 mask = 0;
    for (const QString &name : tables) {
        if (!isDayTableName(name) && !yddb::isDatedAlarmTableName(name))
            continue;
        const QDate day = parseDate(name.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
        if (!day.isValid() || day < first || day > last)
            continue;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE ChannelId = :ChannelId").arg(name));
        q.bindValue(0, channelId);
        if (!execLogged(q))
            continue;
        while (q.next()) {
            if (QFileInfo::exists(q.value(3).toString())) {
                mask |= quint32(1) << (day.day() - 1);
                break;
            }
        }
    }
    return mask;
}

void YdLocalRecordFileInfoTable::queryMonthMask(quint64 channelId, const QDate &first, const QDate &last,
                                                QObject *receiver)
{
    localDb()->postSql([=](ydDataBase *db) {
        quint32 mask = 0;
        if (db) {
            QStringList names;
            listTables(db, kListTables, &names, isRecordDayTable);
            listTables(db, kListAlarmTables, &names, isAlarmDayTable);
            mask = dayMaskOfTables(db, channelId, names, first, last);
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT filePath, StartTime, EndTime FROM TLocalManualRecordFileInfo WHERE "
                                     "ChannelId = :ChannelId AND StartTime >= :first AND StartTime <= :last"));
            q.bindValue(0, channelId);
            q.bindValue(1, formatDate(first, QStringLiteral("yyyyMMdd")) + QStringLiteral(" 00:00:00"));
            q.bindValue(2, formatDate(last, QStringLiteral("yyyyMMdd")) + QStringLiteral(" 23:59:59"));
            if (execLogged(q)) {
                while (q.next()) {
                    if (!QFileInfo::exists(q.value(0).toString()))
                        continue;
                    QDateTime t = readTime(q.value(1));
                    if (t.isNull())
                        t = readTime(q.value(2));
                    if (!t.isNull())
                        mask |= quint32(1) << (t.date().day() - 1);
                }
            }
        }
        if (receiver)
            zez::postEvent(
                receiver, new QLocalPbDataEvent(DbEventType::LocalDayMarks, qint64(channelId), int(mask), receiver));
    });
}
