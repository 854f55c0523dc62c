/*
 * Keeps the local day marks as bit flags, one row per channel in a table per month and one blob
 * column per day. A mark is set by reading the blob, setting a bit and writing it back within one
 * posted job; clearing works the same way with masks. Recordings go through beginRecordMark, which
 * only remembers the start day in memory, and endRecordMark, which passes it to markDay. Month
 * tables are created when the first mark needs them; clears and queries do not create any.
 * queryMonth returns the days as a list in an event.
 */
#include "ydlocalalarmtable.h"
#include "thread_handover.h"

#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"

#include <QCoreApplication>
#include <QPointer>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <cstring>

// A blob shorter than 32 bytes leaves the remaining flags zero, so an empty or NULL column reads
// as no marks; bytes beyond 32 are ignored.
localflag localflag::fromBlob(const QByteArray &blob)
{
    localflag f;
    memcpy(f.bytes.data(), blob.constData(), size_t(qMin(blob.size(), 32)));
    return f;
}

QByteArray localflag::toBlob() const { return QByteArray(reinterpret_cast<const char *>(bytes.data()), 32); }

// Types outside 0 to 127 are ignored, but set must be 0 or 1. Recording type 40 lands in byte 1 *
// 16 + 40 / 8 = 21, bit 0.
void localflag::setBit(int set, int type)
{
    if (type < 0 || type > 127)
        return;
    const int byte = set * 16 + type / 8;
    bytes[size_t(byte)] |= quint8(1u << (type % 8));
}

bool localflag::testBit(int set, int type) const
{
    if (type < 0 || type > 127)
        return false;
    return bytes[size_t(set * 16 + type / 8)] & (1u << (type % 8));
}

// The words are read as little-endian, so that bit t of a word is the flag setBit writes for type
// t: byte 21, bit 0 is bit 40 of word 2. Words 0 and 1 are pictures, 2 and 3 recordings; index
// must be 0 to 3.
quint64 localflag::word(int index) const { return qFromLittleEndian<quint64>(bytes.data() + index * 8); }

void localflag::setWord(int index, quint64 value) { qToLittleEndian<quint64>(value, bytes.data() + index * 8); }

namespace {

// True when the table exists or was created now. A month gets as many day columns as it has days,
// so a table for April ends at day30.
bool ensureMonthTable(ydDataBase *db, const QDate &date)
{
    const QString table = YdLocalAlarmTable::tableName(date);
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("SELECT count(*) from sqlite_master WHERE type='table' AND name= :name"));
    q.bindValue(0, table);
    if (!q.exec() || !q.next())
        return false;
    qDebug() << QStringLiteral("TLocalAlarm%1 exist:").arg(formatDate(date, QStringLiteral("yyyyMM")))
             << q.value(0).toInt();
    if (q.value(0).toInt() > 0)
        return true;
    QString sql = QStringLiteral("CREATE TABLE %1(ChannelID INTEGER").arg(table);
    for (int d = 1; d <= date.daysInMonth(); ++d)
        sql += QStringLiteral(",day%1 BLOB").arg(d);
    sql += QStringLiteral(");");
    return db->exec(sql);
}

// The channel's value of that day; false when the read failed.
bool readDay(ydDataBase *db, const QString &table, int day, qint64 channelId, localflag *out)
{
    // Table and column names cannot be bound as parameters, so they are put into the statement
    // text; only the channel id is bound.
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("SELECT day%1 FROM %2 WHERE ChannelID = :ch").arg(day).arg(table));
    q.bindValue(0, channelId);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    *out = localflag();
    // A channel without a row yields empty flags and still counts as a successful read.
    if (q.last())
        *out = localflag::fromBlob(q.value(0).toByteArray());
    return true;
}

// An UPDATE that matches no row also returns true, so callers that need the row must make sure it
// exists first.
bool writeDay(ydDataBase *db, const QString &table, int day, qint64 channelId, const localflag &f)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("UPDATE %1 SET day%2 = :day%2 WHERE ChannelID = :ChannelID").arg(table).arg(day));
    q.bindValue(0, f.toBlob());
    q.bindValue(1, channelId);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

YdLocalAlarmTable::YdLocalAlarmTable(QObject *parent) : QObject(parent)
{
    // Registering the types by name lets them travel as arguments of queued signals.
    qRegisterMetaType<localflag>("localflag");
    qRegisterMetaType<QList<localflag>>("QList<localflag>");
}

QString YdLocalAlarmTable::tableName(const QDate &date)
{
    return QStringLiteral("TLocalAlarm") + formatDate(date, QStringLiteral("yyyyMM"));
}

// Alarm types other than 40 and 41 share one map, so a channel has at most one open alarm mark,
// whatever its type.
QMap<qint64, YdLocalAlarmTable::OpenMark> &YdLocalAlarmTable::marksOf(int type)
{
    if (type == ManualType)
        return m_manual;
    if (type == ScheduledType)
        return m_scheduled;
    return m_alarm;
}

// Setting the same mark twice changes nothing, since the bit is only ORed in.
void YdLocalAlarmTable::markDay(const QDate &date, qint64 channelId, int type, int set)
{
    if (!date.isValid() || type < 0 || type > 127 || (set != 0 && set != 1))
        return;
    yddb::localDb()->postSql([date, channelId, type, set](ydDataBase *db) {
        if (!ensureMonthTable(db, date))
            return;
        const QString table = tableName(date);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE ChannelID = :ch LIMIT 1").arg(table));
        q.bindValue(0, channelId);
        if (!q.exec() || !q.next()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        // An existing row keeps the marks of its other types and days: just this day's blob is
        // read, extended and written. If the read fails, nothing is written, so stored marks are
        // not replaced by empty ones.
        if (q.value(0).toInt() > 0) {
            localflag f;
            if (!readDay(db, table, date.day(), channelId, &f))
                return;
            f.setBit(set, type);
            writeDay(db, table, date.day(), channelId, f);
            return;
        }
        const int days = date.daysInMonth();
        QStringList cols{QStringLiteral("ChannelID")}, params{QStringLiteral(":ChannelID")};
        for (int d = 1; d <= days; ++d) {
            cols << QStringLiteral("day%1").arg(d);
            params << QStringLiteral(":day%1").arg(d);
        }
        QSqlQuery ins(db->database());
        ins.prepare(QStringLiteral("INSERT INTO ") + table + QLatin1Char('(') + cols.join(',') + QStringLiteral(") ")
                    + QStringLiteral("VALUES(") + params.join(QStringLiteral(", ")) + QLatin1Char(')'));
        // ChannelID takes position 0, so the bind position of each day column equals its day
        // number. Days other than the marked one are stored as 32 zero bytes.
        ins.bindValue(0, channelId);
        for (int d = 1; d <= days; ++d) {
            localflag f;
            if (d == date.day())
                f.setBit(set, type);
            ins.bindValue(d, f.toBlob());
        }
        if (!ins.exec())
            qDebug() << "sql errno:" << ins.lastError().text();
    });
}

void YdLocalAlarmTable::beginRecordMark(const QDate &date, qint64 channelId, int type)
{
    // A second begin for the channel in the same map replaces the earlier mark, which is then not
    // stored.
    marksOf(type).insert(channelId, {date, type});
}

void YdLocalAlarmTable::endRecordMark(qint64 channelId, int type)
{
    auto &m = marksOf(type);
    auto it = m.find(channelId);
    if (it == m.end())
        return;
    // Copied before the erase, which invalidates the iterator. The stored date is the start day,
    // so a recording begun on 10 March and ended after midnight marks the 10th.
    const OpenMark mark = it.value();
    m.erase(it);
    markDay(mark.date, channelId, mark.type, 1);
}

void YdLocalAlarmTable::clearChannelDayMarks(const QDate &date, const QList<qint64> &channelIds,
                                             std::array<quint64, 2> mask, int set)
{
    if (!date.isValid() || channelIds.isEmpty() || (set != 0 && set != 1))
        return;
    yddb::localDb()->postSql([=](ydDataBase *db) {
        const QString table = tableName(date);
        for (qint64 ch : channelIds) {
            localflag f;
            // Fails when the month has no table yet; the channel is then skipped, as there is
            // nothing to clear.
            if (!readDay(db, table, date.day(), ch, &f))
                continue;
            // Set 1 addresses words 2 and 3. A mask of bit 40 in its first word clears the
            // recording mark of type 40 there and leaves the other bits.
            f.setWord(set * 2, f.word(set * 2) & ~mask[0]);
            f.setWord(set * 2 + 1, f.word(set * 2 + 1) & ~mask[1]);
            writeDay(db, table, date.day(), ch, f);
        }
    });
}

void YdLocalAlarmTable::clearDayMarks(const QDate &date, int type)
{
    if (!date.isValid())
        return;
    yddb::localDb()->postSql([date, type](ydDataBase *db) {
        const QString table = tableName(date);
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT ChannelID, day%1 FROM %2").arg(date.day()).arg(table))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        // Manual (40) and scheduled (41) marks are kept by an alarm clear.
        constexpr quint64 kKeepManualAndScheduled = (quint64(1) << ManualType) | (quint64(1) << ScheduledType);
        SqlTransaction t(db);
        while (q.next()) {
            localflag f = localflag::fromBlob(q.value(1).toByteArray());
            // Word 2 holds the recording types 0 to 63, including 40 and 41; the picture words are
            // written back unchanged.
            quint64 w = f.word(2);
            if (type == ManualType || type == ScheduledType)
                w &= ~(quint64(1) << type);
            else
                w &= kKeepManualAndScheduled;
            f.setWord(2, w);
            writeDay(db, table, date.day(), q.value(0).toLongLong(), f);
        }
    });
}

void YdLocalAlarmTable::queryMonth(const QDate &date, qint64 channelId, QObject *receiver)
{
    // The receiver may be gone when the worker answers (a page closed while
    // its query waited): the answer is handed over on the GUI thread, and
    // only to a receiver that still lives.
    const QPointer<QObject> guard(receiver);
    yddb::localDb()->postSql([date, channelId, guard](ydDataBase *db) {
        QList<localflag> days;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE ChannelID = :ch").arg(tableName(date)));
        q.bindValue(0, channelId);
        // An invalid date, a failed query or a channel without a row all lead to an empty list,
        // which is still sent as the answer.
        if (date.isValid() && q.exec()) {
            while (q.next())
                for (int d = 1; d <= date.daysInMonth(); ++d)
                    days << localflag::fromBlob(q.value(d).toByteArray());
        }
        zez::runOnMainThread([guard, channelId, date, days] {
            if (QObject *r = guard.data())
                zez::postEvent(r, new QLocalPbDataEvent(DbEventType::LocalDayMarks, channelId, date,
                                                        QVariant::fromValue(days), r));
        });
    });
}
