#include "ydspeakertables.h"

#include "databasewrap.h"
#include "dbevents.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

const char *const kConfigCreate =
    "CREATE TABLE IF NOT EXISTS \"TSpeakerAlarmConfig\" (\"ID\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "\"DeviceID\" INTEGER NOT NULL,\"number\" INTEGER NOT NULL,\"AlarmType\" integer NOT NULL,\"Type\" integer NOT "
    "NULL,\"Path\" TEXT,\"PlayCount\" integer NOT NULL);";
const char *const kConfigSelect = "SELECT ID, DeviceID, number, AlarmType, Type, Path, PlayCount FROM TSpeakerAlarmConfig";
const char *const kConfigInsert =
    "INSERT INTO TSpeakerAlarmConfig(DeviceID, number, AlarmType, Type, Path, PlayCount) VALUES (:DeviceID, :number, "
    ":AlarmType, :Type, :Path, :PlayCount)";
const char *const kConfigUpdate =
    "UPDATE TSpeakerAlarmConfig SET AlarmType = :AlarmType, Type = :Type, Path = :Path, PlayCount = :PlayCount WHERE "
    "DeviceID = :DeviceID AND number = :number";
const char *const kConfigDelete = "DELETE FROM TSpeakerAlarmConfig WHERE DeviceID = :DeviceID AND number = :number";

const char *const kChannelCreate =
    "CREATE TABLE IF NOT EXISTS \"TSpeakerChannel\" (\"ID\" integer NOT NULL PRIMARY KEY AUTOINCREMENT,\"DeviceID\" "
    "INTEGER NOT NULL,\"ChannelID\" INTEGER NOT NULL,CONSTRAINT \"ChannelID\" FOREIGN KEY (\"ChannelID\") REFERENCES "
    "\"TGroupChannel\" (\"ID\") ON DELETE CASCADE ON UPDATE NO ACTION,CONSTRAINT \"DeviceID\" FOREIGN KEY "
    "(\"DeviceID\") REFERENCES \"TDevice\" (\"ID\") ON DELETE CASCADE ON UPDATE NO ACTION);";
const char *const kChannelSelect = "SELECT ID, DeviceID, ChannelID FROM TSpeakerChannel";
const char *const kChannelInsert = "INSERT INTO TSpeakerChannel(DeviceID,ChannelID) VALUES (:DeviceID,:ChannelID)";
const char *const kChannelDelete = "DELETE FROM TSpeakerChannel WHERE DeviceID = :DeviceID AND ChannelID = :ChannelID";

DataBaseWrap *alarmDb() { return DataBaseWrap::instance(QStringLiteral("Alarm")); }
DataBaseWrap *baseDb() { return DataBaseWrap::instance(QStringLiteral("base")); }

// A failed statement ends the job: the transaction is rolled back whole.
[[noreturn]] void fail(const QSqlQuery &q)
{
    qDebug() << "sql errno:" << q.lastError().text();
    throw std::runtime_error("speaker table write failed");
}

void bindConfig(QSqlQuery &q, const SpeakerAlarmConfig &r, bool keyOnly)
{
    q.bindValue(QStringLiteral(":DeviceID"), r.DeviceID);
    q.bindValue(QStringLiteral(":number"), r.number);
    if (keyOnly)
        return;
    q.bindValue(QStringLiteral(":AlarmType"), r.AlarmType);
    q.bindValue(QStringLiteral(":Type"), qint32(r.Type));
    q.bindValue(QStringLiteral(":Path"), r.Path);
    q.bindValue(QStringLiteral(":PlayCount"), r.PlayCount);
}

// Runs `sql` once per row inside one transaction; all or nothing.
// The table is made first when missing (a write may come before the load).
template <typename Bind>
bool writeRows(DataBaseWrap *wrap, const char *create, const char *sql, int rows, Bind bind)
{
    if (rows == 0)
        return true;
    return wrap->sendSql([&](ydDataBase *db) {
        db->exec(QString::fromLatin1(create));
        SqlTransaction t(db);
        if (!t.began())
            throw std::runtime_error("no transaction");
        QSqlQuery q(db->database());
        if (!q.prepare(QString::fromLatin1(sql)))
            fail(q);
        for (int i = 0; i < rows; ++i) {
            bind(q, i);
            if (!q.exec())
                fail(q);
        }
        if (!t.commit())
            throw std::runtime_error("commit failed");
    });
}

void postLoaded(QPointer<QObject> receiver, int type, bool ok)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QDataBaseEvent(type, DbStatus::Loaded, ok, receiver.data()));
}

} // namespace

// ---- TSpeakerAlarmConfig ----------------------------------------------------------

void ydSpeakerAlarmConfigTable::loadAll(std::shared_ptr<QList<SpeakerAlarmConfig>> rows, QObject *receiver)
{
    QPointer<QObject> to(receiver);
    alarmDb()->postSql([pending = std::move(rows), to](ydDataBase *db) {
        db->exec(QString::fromLatin1(kConfigCreate));
        QSqlQuery q(db->database());
        const bool ok = q.exec(QString::fromLatin1(kConfigSelect));
        while (ok && q.next()) {
            SpeakerAlarmConfig r;
            r.DeviceID = q.value(1).toLongLong();
            r.number = q.value(2).toLongLong();
            r.AlarmType = q.isNull(3) ? -1 : q.value(3).toLongLong();
            r.Type = q.value(4).toInt();
            r.Path = q.value(5).toString();
            r.PlayCount = q.value(6).toLongLong();
            pending->append(r);
        }
        postLoaded(to, SpeakerDbEvent::AlarmConfig, ok);
    });
}

bool ydSpeakerAlarmConfigTable::insertConfigs(const QList<SpeakerAlarmConfig> &rows)
{
    return writeRows(alarmDb(), kConfigCreate, kConfigInsert, rows.size(), [&](QSqlQuery &q, int i) { bindConfig(q, rows[i], false); });
}

bool ydSpeakerAlarmConfigTable::updateConfigs(const QList<SpeakerAlarmConfig> &rows)
{
    return writeRows(alarmDb(), kConfigCreate, kConfigUpdate, rows.size(), [&](QSqlQuery &q, int i) { bindConfig(q, rows[i], false); });
}

bool ydSpeakerAlarmConfigTable::deleteConfigs(const QList<SpeakerAlarmConfig> &rows)
{
    return writeRows(alarmDb(), kConfigCreate, kConfigDelete, rows.size(), [&](QSqlQuery &q, int i) { bindConfig(q, rows[i], true); });
}

bool ydSpeakerAlarmConfigTable::saveConfigs(const QList<SpeakerAlarmConfig> &rows)
{
    if (rows.isEmpty())
        return true;
    return alarmDb()->sendSql([&](ydDataBase *db) {
        db->exec(QString::fromLatin1(kConfigCreate));
        SqlTransaction t(db);
        if (!t.began())
            throw std::runtime_error("no transaction");
        QSqlQuery update(db->database()), insert(db->database());
        if (!update.prepare(QString::fromLatin1(kConfigUpdate)))
            fail(update);
        if (!insert.prepare(QString::fromLatin1(kConfigInsert)))
            fail(insert);
        for (const SpeakerAlarmConfig &r : rows) {
            bindConfig(update, r, false);
            if (!update.exec())
                fail(update);
            if (update.numRowsAffected() > 0)
                continue;
            bindConfig(insert, r, false);
            if (!insert.exec())
                fail(insert);
        }
        if (!t.commit())
            throw std::runtime_error("commit failed");
    });
}

// ---- TSpeakerChannel ---------------------------------------------------------------

void ydSpeakerChannelTable::loadAll(std::shared_ptr<SpeakerChannelMap> rows, QObject *receiver)
{
    QPointer<QObject> to(receiver);
    baseDb()->postSql([pending = std::move(rows), to](ydDataBase *db) {
        db->exec(QString::fromLatin1(kChannelCreate));
        QSqlQuery q(db->database());
        const bool ok = q.exec(QString::fromLatin1(kChannelSelect));
        while (ok && q.next()) {
            QList<qint64> &list = (*pending)[q.value(1).toLongLong()];
            const qint64 channel = q.value(2).toLongLong();
            if (!list.contains(channel))
                list.append(channel);
        }
        postLoaded(to, SpeakerDbEvent::Channels, ok);
    });
}

namespace {

QList<QPair<qint64, qint64>> pairsOf(const SpeakerChannelMap &relations)
{
    QList<QPair<qint64, qint64>> out;
    for (auto it = relations.cbegin(); it != relations.cend(); ++it)
        for (qint64 channel : it.value())
            out.append({it.key(), channel});
    return out;
}

} // namespace

bool ydSpeakerChannelTable::insertRelations(const SpeakerChannelMap &relations)
{
    const auto pairs = pairsOf(relations);
    return writeRows(baseDb(), kChannelCreate, kChannelInsert, pairs.size(), [&](QSqlQuery &q, int i) {
        q.bindValue(QStringLiteral(":DeviceID"), pairs[i].first);
        q.bindValue(QStringLiteral(":ChannelID"), pairs[i].second);
    });
}

bool ydSpeakerChannelTable::deleteRelations(const SpeakerChannelMap &relations)
{
    const auto pairs = pairsOf(relations);
    return writeRows(baseDb(), kChannelCreate, kChannelDelete, pairs.size(), [&](QSqlQuery &q, int i) {
        q.bindValue(QStringLiteral(":DeviceID"), pairs[i].first);
        q.bindValue(QStringLiteral(":ChannelID"), pairs[i].second);
    });
}

bool ydSpeakerChannelTable::replaceRelations(const SpeakerChannelMap &removed, const SpeakerChannelMap &added)
{
    const auto gone = pairsOf(removed), fresh = pairsOf(added);
    if (gone.isEmpty() && fresh.isEmpty())
        return true;
    return baseDb()->sendSql([&](ydDataBase *db) {
        db->exec(QString::fromLatin1(kChannelCreate));
        SqlTransaction t(db);
        if (!t.began())
            throw std::runtime_error("no transaction");
        QSqlQuery del(db->database()), ins(db->database());
        if (!del.prepare(QString::fromLatin1(kChannelDelete)))
            fail(del);
        if (!ins.prepare(QString::fromLatin1(kChannelInsert)))
            fail(ins);
        for (const auto &p : gone) {
            del.bindValue(QStringLiteral(":DeviceID"), p.first);
            del.bindValue(QStringLiteral(":ChannelID"), p.second);
            if (!del.exec())
                fail(del);
        }
        for (const auto &p : fresh) {
            ins.bindValue(QStringLiteral(":DeviceID"), p.first);
            ins.bindValue(QStringLiteral(":ChannelID"), p.second);
            if (!ins.exec())
                fail(ins);
        }
        if (!t.commit())
            throw std::runtime_error("commit failed");
    });
}
