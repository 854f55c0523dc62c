/*
 * Stores recording channels through the "Local" database and weekly alarm schedules through the
 * "Alarm" database. In memory a schedule is 336 half-hour slots; in its table it is seven
 * integers, one per day, and dayValue and setDayValue convert between the two. Single changes go
 * through sendSql and hand back a success flag, while loadSchedules is posted and also creates and
 * seeds the schedule table when it is absent. Both load functions append records made with new and
 * keep no pointer to them, so the list's owner has to delete them.
 */
#include "ydschedules.h"

#include "databasewrap.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The position is the day number that dayValue takes, 0 for Sunday to 6 for Saturday. The SELECT
// in loadSchedules lists the columns in the same order, so a change here alone would load plans
// onto the wrong days.
const char *const kDayColumns[7] = {"SundayPlan",   "MondayPlan", "TuesdayPlan", "WednesdayPlan",
                                    "ThursdayPlan", "FridayPlan", "SaturdayPlan"};

// Binds by name, which lets the INSERT and the UPDATE share it although the UPDATE has a further
// :ID placeholder.
void bindDays(QSqlQuery &q, const AlarmScheduleRecord *s)
{
    q.bindValue(QStringLiteral(":Name"), s->Name);
    for (int d = 0; d < 7; ++d)
        q.bindValue(QLatin1Char(':') + QLatin1String(kDayColumns[d]), s->dayValue(d));
}

// Takes the open database instead of sending a job itself, because loadSchedules calls it from
// inside a running job and its transaction.
bool insertSchedule(ydDataBase *db, AlarmScheduleRecord *s)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("INSERT INTO TAlarmSchedule(Name, SundayPlan, MondayPlan, TuesdayPlan, WednesdayPlan, "
                             "ThursdayPlan, FridayPlan, SaturdayPlan) VALUES(:Name, :SundayPlan, :MondayPlan, :TuesdayPlan, "
                             ":WednesdayPlan, :ThursdayPlan, :FridayPlan, :SaturdayPlan)"));
    bindDays(q, s);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    s->ID = q.lastInsertId().toULongLong();
    return true;
}
} // namespace

// Slot k of the day becomes bit k. With slots 64 and 65 on, which is Monday 08:00 to 09:00,
// dayValue(1) sets bits 16 and 17 and gives 196608. A full day gives 2^48 - 1, so the result is
// not negative. The day must be 0 to 6; it is not checked.
qint64 AlarmScheduleRecord::dayValue(int day) const
{
    qint64 v = 0;
    for (int k = 0; k < 48; ++k)
        if (halfHours[size_t(day * 48 + k)] & 1)
            v |= qint64(1) << k;
    return v;
}

// Overwrites all 48 slots of the day, so earlier contents don't matter, and ignores bits 48 and
// up. A NULL column reads as 0 and turns the whole day off.
void AlarmScheduleRecord::setDayValue(int day, qint64 value)
{
    for (int k = 0; k < 48; ++k)
        halfHours[size_t(day * 48 + k)] = (value >> k) & 1;
}

bool ydAlarmAndManualSchedule::insertPlan(const YdLocalRecordPlanRecord &plan)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral(
            "INSERT INTO TAlarmAndManualSchedule( ChannelID, IsChecked, IsStart) VALUES (:ChannelID,:IsChecked,:IsStart)"));
        // Bound by position: the numbers follow the order of the placeholders in VALUES, so both
        // must change together.
        q.bindValue(0, plan.channelId);
        q.bindValue(1, plan.IsChecked ? 1 : 0);
        q.bindValue(2, plan.IsStart ? 1 : 0);
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

void ydAlarmAndManualSchedule::loadPlans(QList<YdLocalRecordPlanRecord *> *list)
{
    DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT ChannelID, IsChecked, IsStart FROM TAlarmAndManualSchedule;"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *p = new YdLocalRecordPlanRecord;
            p->channelId = q.value(0).toULongLong();
            p->IsChecked = q.value(1).toInt() != 0;
            p->IsStart = q.value(2).toInt() != 0;
            list->append(p);
        }
    });
}

bool YdAlarmScheduleTable::addSchedule(AlarmScheduleRecord *schedule)
{
    bool ok = false;
    // The job writes to a local variable by reference, so it has to finish before this method
    // returns; a posted job would not do here.
    DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([&](ydDataBase *db) { ok = insertSchedule(db, schedule); });
    return ok;
}

bool YdAlarmScheduleTable::removeSchedule(quint64 id)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TAlarmSchedule WHERE ID = :ID"));
        q.bindValue(0, id);
        // True means that the statement ran, even if no schedule had this id; updateSchedule is
        // stricter.
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

bool YdAlarmScheduleTable::updateSchedule(const AlarmScheduleRecord *schedule)
{
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TAlarmSchedule SET Name = :Name, SundayPlan = :SundayPlan, MondayPlan = :MondayPlan, "
                                 "TuesdayPlan = :TuesdayPlan, WednesdayPlan = :WednesdayPlan, ThursdayPlan = :ThursdayPlan, "
                                 "FridayPlan = :FridayPlan, SaturdayPlan = :SaturdayPlan  WHERE ID = :ID"));
        bindDays(q, schedule);
        q.bindValue(QStringLiteral(":ID"), schedule->ID);
        // SQLite counts a matched row as affected even when its values stay the same, so saving an
        // unchanged schedule still succeeds.
        ok = q.exec() && q.numRowsAffected() > 0;
        if (!ok)
            qDebug() << "sql errno:" << (q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no schedule row"));
    });
    return ok;
}

void YdAlarmScheduleTable::loadSchedules(QList<AlarmScheduleRecord *> *list)
{
    // The job holds just the pointer, so the list must stay alive until the job has run.
    DataBaseWrap::instance(QStringLiteral("Alarm"))->postSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("SELECT count(*) from sqlite_master where type='table' and name='TAlarmSchedule'"))
            && q.next()) {
            const int count = q.value(0).toInt();
            qDebug() << "TAlarmSchedule exist:" << count;
            if (count == 0) {
                // Creating the table and adding the three defaults share this transaction, whose
                // scope ends before the SELECT below.
                SqlTransaction t(db);
                if (db->exec(QStringLiteral(
                        "CREATE TABLE TAlarmSchedule(ID             INTEGER  PRIMARY KEY   AUTOINCREMENT,Name           TEXT, "
                        "SundayPlan     BIGINT, MondayPlan     BIGINT, TuesdayPlan    BIGINT, WednesdayPlan  BIGINT, "
                        "ThursdayPlan   BIGINT, FridayPlan     BIGINT, SaturdayPlan   BIGINT);"))) {
                    qDebug() << " Create Table Success";
                    AlarmScheduleRecord off, on, week;
                    off.Name = QStringLiteral("OFF");
                    on.Name = QStringLiteral("ON");
                    on.halfHours.fill(1);
                    week.Name = QStringLiteral("5*24");
                    // Slots 48 to 287 are days 1 to 5, Monday to Friday around the clock; Sunday
                    // (0 to 47) and Saturday (288 to 335) stay off.
                    for (int s = 48; s < 288; ++s)
                        week.halfHours[size_t(s)] = 1;
                    insertSchedule(db, &off);
                    insertSchedule(db, &on);
                    insertSchedule(db, &week);
                } else {
                    qDebug() << " Create Table Fail";
                }
            }
        }
        // Runs for an old and a newly made table alike, so the defaults reach the list with their
        // database ids. If creation failed, this query fails too and the list stays as it was.
        QSqlQuery s(db->database());
        if (!s.exec(QStringLiteral("SELECT ID, Name, SundayPlan, MondayPlan, TuesdayPlan, WednesdayPlan, ThursdayPlan, "
                                   "FridayPlan, SaturdayPlan FROM TAlarmSchedule"))) {
            qDebug() << "sql errno:" << s.lastError().text();
            return;
        }
        while (s.next()) {
            auto *r = new AlarmScheduleRecord;
            r->ID = s.value(0).toULongLong();
            r->Name = s.value(1).toString();
            for (int d = 0; d < 7; ++d)
                r->setDayValue(d, s.value(2 + d).toLongLong());
            list->append(r);
        }
    });
}
