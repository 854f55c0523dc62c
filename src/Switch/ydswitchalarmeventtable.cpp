#include "ydswitchalarmeventtable.h"

#include "databasewrap.h"
#include "dbrows.h"
#include "language_text.h"

#include <QDebug>
#include <QSqlQuery>

#include <stdexcept>

namespace {

const char *const kCountTable =
    "SELECT count(*) from sqlite_master where type='table' and name='TSwitchAlarmEvent'";
const char *const kCountStatus = "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                 "name='TSwitchAlarmEvent' AND sql LIKE '%Status%'";
const char *const kCountResolved = "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                                   "name='TSwitchAlarmEvent' AND sql LIKE '%Resolved%'";
// Resolved: 1 for an alarm row that a later recovery answered.
const char *const kCreate = "CREATE TABLE TSwitchAlarmEvent(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "DeviceID INT NOT NULL, Port INT, Time TEXT, Source TEXT, PortInfo TEXT, "
                            "EventContent TEXT, Status INT, Resolved INT DEFAULT 0)";
const char *const kInsert =
    "INSERT INTO TSwitchAlarmEvent(DeviceID,Port,Time,Source,PortInfo,EventContent,Status,Resolved) "
    "VALUES(?,?,?,?,?,?,?,?)";
// Insertion order: the rows of a switch come back in the order written.
const char *const kSelect =
    "SELECT DeviceID,Port,Time,Source,PortInfo,EventContent,Status,Resolved FROM TSwitchAlarmEvent ORDER BY ID";

DataBaseWrap *alarmDb() { return DataBaseWrap::instance(QStringLiteral("Alarm")); }

int countOf(ydDataBase *db, const char *sql)
{
    if (!db->exec(QLatin1String(sql)) || !db->query()->next())
        return -1;
    return db->query()->value(0).toInt();
}

// The texts that name each kind, in English and in the current language,
// for rows written before the table had its Status column.
QString kindFromTextCase()
{
    using namespace switchalarm;
    const struct {
        const char *key;
        int text;
        int kind;
    } table[] = {
        {kLinkUpKey, kPortConnectionText, SwitchLinkUp},       {kLinkDownKey, kPortDisconnectionText, SwitchLinkDown},
        {kPoeOnKey, kPoeOnText, SwitchPoeOn},          {kPoeOffKey, kPoeOffText, SwitchPoeOff},
        {kPowerNormal, -1, SwitchPowerNormal},         {kPowerMaxLimit, -1, SwitchPowerMaxLimit},
    };
    QString sql = QStringLiteral("CASE EventContent");
    const auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    for (const auto &e : table) {
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(quoted(QLatin1String(e.key))).arg(e.kind);
        const QString shown = e.text >= 0 ? languageText(e.text) : QString();
        if (!shown.isEmpty() && shown != QLatin1String(e.key))
            sql += QStringLiteral(" WHEN %1 THEN %2").arg(quoted(shown)).arg(e.kind);
    }
    return sql + QStringLiteral(" ELSE 0 END");
}

} // namespace

bool ydSwitchAlarmEventTable::ensureTable(ydDataBase *db)
{
    const int n = countOf(db, kCountTable);
    if (n < 0)
        return false;
    if (n > 0)
        return true;
    const bool ok = db->exec(QLatin1String(kCreate));
    qDebug() << (ok ? " Create Table Success" : " Create Table Fail");
    return ok;
}

bool ydSwitchAlarmEventTable::upgradeTable()
{
    bool ok = false;
    alarmDb()->sendSql([&ok](ydDataBase *db) {
        if (!ensureTable(db))
            return;
        const int status = countOf(db, kCountStatus), resolved = countOf(db, kCountResolved);
        if (status < 0 || resolved < 0)
            return;
        if (status > 0 && resolved > 0) {
            ok = true;
            return;
        }
        // The columns and the kinds of the rows already there, together.
        // The rows of an older program are all unanswered alarms or
        // recoveries: it deleted the alarms a recovery answered.
        SqlTransaction t(db);
        if (!t.began())
            return;
        if (status == 0) {
            if (!db->exec(QStringLiteral("ALTER TABLE TSwitchAlarmEvent ADD Status INT")))
                throw std::runtime_error("switch alarm column");
            if (!db->exec(QStringLiteral("UPDATE TSwitchAlarmEvent SET Status = %1").arg(kindFromTextCase())))
                throw std::runtime_error("switch alarm kinds");
        }
        if (resolved == 0 && !db->exec(QStringLiteral("ALTER TABLE TSwitchAlarmEvent ADD Resolved INT DEFAULT 0")))
            throw std::runtime_error("switch alarm resolved column");
        ok = t.commit();
    });
    return ok;
}

QMap<DeviceIteminfo *, SwitchAlarmEventList> ydSwitchAlarmEventTable::loadAlarmEvents(const DeviceLookup &find)
{
    QList<QPair<qint64, SwitchAlarmEvent>> rows;
    alarmDb()->sendSql([&rows](ydDataBase *db) {
        if (!ensureTable(db))
            return;
        db->selectRows(QLatin1String(kSelect), {}, [&rows](const DbRow &r) {
            SwitchAlarmEvent e;
            e.port = int(r.integer(1));
            e.time = r.text(2);
            e.deviceText = r.text(3);
            e.portText = r.text(4);
            e.eventText = r.text(5);
            // A row without its kind (written before the Status column, or
            // emptied by an older upgrade) takes it from its event text.
            e.kind = r.isNull(6) || r.text(6).isEmpty() || r.integer(6) == 0
                         ? switchalarm::kindFromEventText(e.eventText)
                         : int(r.integer(6));
            e.resolved = !r.isNull(7) && r.integer(7) != 0;
            rows.append({r.integer(0), e});
        });
    });
    QMap<DeviceIteminfo *, SwitchAlarmEventList> out;
    QHash<qint64, DeviceIteminfo *> found;
    for (const auto &row : qAsConst(rows)) {
        auto it = found.find(row.first);
        if (it == found.end())
            it = found.insert(row.first, find ? find(row.first) : nullptr);
        if (*it)
            out[*it].append(row.second);
    }
    return out;
}

bool ydSwitchAlarmEventTable::replaceRows(ydDataBase *db, const QList<SwitchAlarmRows> &changed, bool wholeTable)
{
    if (!ensureTable(db))
        return false;
    SqlTransaction t(db);
    if (!t.began())
        return false;
    // A failed delete leaves the previous rows: nothing is written then.
    if (wholeTable) {
        if (!db->exec(QStringLiteral("Delete FROM TSwitchAlarmEvent")))
            throw std::runtime_error("switch alarm delete");
    }
    for (const SwitchAlarmRows &s : changed) {
        if (!wholeTable &&
            !db->execBound(QStringLiteral("DELETE FROM TSwitchAlarmEvent WHERE DeviceID = ?"), {s.deviceId}))
            throw std::runtime_error("switch alarm delete");
        for (const SwitchAlarmEvent &e : s.rows) {
            if (!db->execBound(QLatin1String(kInsert),
                               {s.deviceId, e.port, e.time, e.deviceText, e.portText, e.eventText, e.kind,
                                int(e.resolved)}))
                qDebug() << "sql errno:" << db->lastErrorText();
        }
    }
    return t.commit();
}

bool ydSwitchAlarmEventTable::addAlarmEvent(const QList<SwitchAlarmRows> &all)
{
    bool ok = false;
    const bool ran = alarmDb()->sendSql([&](ydDataBase *db) { ok = replaceRows(db, all, true); });
    return ran && ok;
}

void ydSwitchAlarmEventTable::postSwitchRows(const QList<SwitchAlarmRows> &changed)
{
    alarmDb()->postSql([changed](ydDataBase *db) { replaceRows(db, changed, false); });
}

bool ydSwitchAlarmEventTable::writeSwitchRows(const QList<SwitchAlarmRows> &changed)
{
    bool ok = false;
    const bool ran = alarmDb()->sendSql([&](ydDataBase *db) { ok = replaceRows(db, changed, false); });
    return ran && ok;
}
