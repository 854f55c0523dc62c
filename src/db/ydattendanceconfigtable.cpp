/*
 * Serves the attendance rules of the base database from memory and writes changes back to it. The
 * constructor loads basic rules, holidays and overtime levels, and findHoliday, weekendLevel and
 * overtimeHours then work on those copies alone. The setters for them replace a whole table in one
 * transaction and touch the copy only after the commit, so a failed save leaves both as they were.
 * Leave and attendance types are not cached but go to their tables on each call. upgradeSchema has
 * to run before the first load, because the loads select columns that it may have to add.
 */
#include "ydattendanceconfigtable.h"

#include "databasewrap.h"
#include "date_text.h"
#include "dbquery.h"
#include "dbupgrade.h"
#include "persiandate.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// Both the loads and the saves use this format, so changing it would leave the stored times in a
// form the loads no longer expect. It has no seconds: a saved time comes back to the minute.
const char kTimeFormat[] = "hh:mm";
const char kDateFormat[] = "yyyy-MM-dd";
// Three "start-end" periods separated by spaces. upgradeSchema writes them into the existing rows
// when it has to add the Rest_time column.
const char kDefaultRestTime[] = "08:00-08:30 12:00-13:00 17:00-18:00";

// The tables of the attendance rules, as the template has them; older files
// lack some of them.
const char *const kAttendanceTables[] = {
    "CREATE TABLE IF NOT EXISTS TAttendanceBasicRules(ID INTEGER PRIMARY KEY AUTOINCREMENT, Weekend_settings INTEGER, "
    "Late INTEGER, Leave_early INTEGER, No_sign_in INTEGER, Not_signed_out INTEGER, On_duty_time TEXT, "
    "Off_duty_time TEXT, Out_effective_time TEXT, In_effective_time TEXT, Rest_time TEXT, Rest_config INTEGER)",
    "CREATE TABLE IF NOT EXISTS TAttendanceHolidaySetting(ID INTEGER PRIMARY KEY AUTOINCREMENT, Holiday TEXT, "
    "Days INTEGER, Holiday_type INTEGER, Date TEXT, Grade INTEGER, Annual_cycle INTEGER)",
    "CREATE TABLE IF NOT EXISTS TAttendanceOvertimeSetting(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Overtime_level INTEGER, Level_state INTEGER, Mon TEXT, Tue TEXT, Wed TEXT, Thu TEXT, Fri TEXT, Sat TEXT, "
    "Sun TEXT, Hour_ratio REAL, Weekend_overtime INTEGER)",
    "CREATE TABLE IF NOT EXISTS TAttendanceLeaveSetting(ID INTEGER PRIMARY KEY AUTOINCREMENT, Leave_Type TEXT)",
    "CREATE TABLE IF NOT EXISTS TAttendanceType(ID INTEGER PRIMARY KEY AUTOINCREMENT, L_Type TEXT, Type TEXT)",
    "CREATE TABLE IF NOT EXISTS TAttendanceFillCheck(ID INTEGER PRIMARY KEY AUTOINCREMENT, personID INTEGER, "
    "StartTime TEXT, EndTime TEXT, MainType TEXT, SubType TEXT, Remark TEXT)",
    "CREATE TABLE IF NOT EXISTS TPersonnelManagement(ID INTEGER PRIMARY KEY AUTOINCREMENT, FACENAME TEXT, "
    "GRPID INTEGER, SEX INTEGER, AGE INTEGER, IDCODE TEXT, PHONE TEXT, FEATURE TEXT, FTVERION INTEGER, "
    "DeviceID INTEGER, FACEID INTEGER)",
};

const char kLevelInsert[] =
    "INSERT INTO TAttendanceOvertimeSetting(Overtime_level,Level_state,Mon,Tue,Wed,Thu,Fri,Sat,Sun,Hour_ratio,"
    "Weekend_overtime) VALUES(:Overtime_level,:Level_state,:Mon,:Tue,:Wed,:Thu,:Fri,:Sat,:Sun,:Hour_ratio,"
    ":Weekend_overtime)";

// Gives the stored form of a time window: 17:00 and 18:30 become "17:00-18:30". loadBasicRules
// splits the text at the dash, so the separator has to stay the same in both places.
QString windowText(const QTime &start, const QTime &end)
{
    return formatTime(start, QLatin1String(kTimeFormat)) + QLatin1Char('-') +
           formatTime(end, QLatin1String(kTimeFormat));
}

// Runs `body` inside one transaction on the "base" thread; false, with
// nothing of it kept, when the body reports a failure or COMMIT fails.
template <class Body>
bool inOneTransaction(Body body)
{
    // Stays false through each early return, so a missing database or a transaction that did not
    // begin is reported just like a failed statement.
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        if (!t.began())
            return;
        // Queries that are local to the body are destroyed when it returns, so they are gone
        // before the commit or rollback below.
        if (!body(db)) {
            t.rollback();
            return;
        }
        ok = t.commit();
    });
    return ok;
}

} // namespace

// Takes Qt's day numbers, 1 for Monday to 7 for Sunday. Any other number, such as the 0 an invalid
// QDate gives, yields an empty band.
const QString &YdOvertimeLevel::band(int dayOfWeek) const
{
    // Static because the method returns a reference, which must outlive the call.
    static const QString none;
    switch (dayOfWeek) {
    case 1: return mon;
    case 2: return tue;
    case 3: return wed;
    case 4: return thu;
    case 5: return fri;
    case 6: return sat;
    case 7: return sun;
    default: return none;
    }
}

namespace {
// Holds the one table object in a single place, so that instance() can fill it and resetInstance()
// can empty it.
std::unique_ptr<ydAttendanceConfigTable> &instanceSlot()
{
    static std::unique_ptr<ydAttendanceConfigTable> table;
    return table;
}
} // namespace

ydAttendanceConfigTable *ydAttendanceConfigTable::instance()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot.reset(new ydAttendanceConfigTable);
    return slot.get();
}

// Deletes the table together with its level records, so pointers taken earlier from instance() or
// overtimeLevels() must not be used afterwards.
void ydAttendanceConfigTable::resetInstance() { instanceSlot().reset(); }

ydAttendanceConfigTable::ydAttendanceConfigTable(QObject *parent) : QObject(parent)
{
    loadBasicRules();
    loadHolidays();
    loadLevels();
}

// Deletes by the owned set, not by m_levels: the set also holds records that were replaced in the
// map or belonged to a failed save, and it holds each pointer once, so none is deleted twice.
ydAttendanceConfigTable::~ydAttendanceConfigTable() { qDeleteAll(m_ownedLevels); }

// Reads the columns by position, so the indexes below must follow the order of the SELECT list. If
// the query fails or the table is empty, m_rules keeps the defaults of its struct.
void ydAttendanceConfigTable::loadBasicRules()
{
    yddb::baseDb()->sendSql([this](ydDataBase *db) {
        if (!db || !db->exec(QStringLiteral("SELECT Weekend_settings,Late,Leave_early,No_sign_in,Not_signed_out,"
                                            "On_duty_time,Off_duty_time,Out_effective_time,In_effective_time,"
                                            "Rest_time,Rest_config  FROM TAttendanceBasicRules;")))
            return;
        QSqlQuery *q = db->query();
        while (q->next()) {
            YdAttendanceBasicRules r;
            r.weekendSettings = q->value(0).toInt();
            r.late = q->value(1).toInt();
            r.leaveEarly = q->value(2).toInt();
            r.noSignIn = q->value(3).toInt();
            r.notSignedOut = q->value(4).toInt();
            r.onDutyTime = parseTime(q->value(5).toString(), QLatin1String(kTimeFormat));
            r.offDutyTime = parseTime(q->value(6).toString(), QLatin1String(kTimeFormat));
            // "17:00-18:30" splits into two parts. value(0) and value(1) return an empty string
            // for a part that is not there, so text without a dash does not index past the end of
            // the list.
            const QStringList out = q->value(7).toString().split(QLatin1Char('-'));
            r.outEffectiveStart = parseTime(out.value(0), QLatin1String(kTimeFormat));
            r.outEffectiveEnd = parseTime(out.value(1), QLatin1String(kTimeFormat));
            const QStringList in = q->value(8).toString().split(QLatin1Char('-'));
            r.inEffectiveStart = parseTime(in.value(0), QLatin1String(kTimeFormat));
            r.inEffectiveEnd = parseTime(in.value(1), QLatin1String(kTimeFormat));
            r.restTime = q->value(9).toString();
            r.restConfig = q->value(10).toInt();
            m_rules = r; // the last row wins
        }
    });
}

// Appends to m_holidays without clearing it, which fits its single call from the constructor; a
// second call would list the holidays twice. The row order is kept and matters, since findHoliday
// takes the first match.
void ydAttendanceConfigTable::loadHolidays()
{
    yddb::baseDb()->sendSql([this](ydDataBase *db) {
        if (!db || !db->exec(QStringLiteral("SELECT Holiday,Days,Holiday_type,Date,Grade,Annual_cycle FROM "
                                            "TAttendanceHolidaySetting;")))
            return;
        QSqlQuery *q = db->query();
        while (q->next()) {
            YdAttendanceHoliday h;
            h.holiday = q->value(0).toString();
            h.days = q->value(1).toInt();
            h.holidayType = q->value(2).toInt();
            h.date = parseDate(q->value(3).toString(), QLatin1String(kDateFormat));
            h.grade = q->value(4).toInt();
            h.annualCycle = q->value(5).toBool();
            m_holidays.append(h);
        }
    });
}

void ydAttendanceConfigTable::loadLevels()
{
    yddb::baseDb()->sendSql([this](ydDataBase *db) {
        if (!db || !db->exec(QStringLiteral("SELECT Overtime_level,Level_state,Mon,Tue,Wed,Thu,Fri,Sat,Sun,Hour_ratio,"
                                            "Weekend_overtime FROM TAttendanceOvertimeSetting;")))
            return;
        QSqlQuery *q = db->query();
        while (q->next()) {
            // Each row gets its own record, which goes into the owned set before the map. When two
            // rows name the same level, the earlier record drops out of the map but is still freed
            // by the destructor.
            auto *l = new YdOvertimeLevel;
            l->levelState = q->value(1).toBool();
            l->mon = q->value(2).toString();
            l->tue = q->value(3).toString();
            l->wed = q->value(4).toString();
            l->thu = q->value(5).toString();
            l->fri = q->value(6).toString();
            l->sat = q->value(7).toString();
            l->sun = q->value(8).toString();
            l->hourRatio = q->value(9).toDouble();
            // Brings any non-zero stored value to 1, the form weekendLevel and the cache work
            // with.
            l->weekendOvertime = q->value(10).toInt() != 0 ? 1 : 0;
            m_ownedLevels.insert(l);
            // The map sorts by level number, so overtimeHours walks the bands in ascending level
            // order, whatever the order of the rows.
            m_levels.insert(q->value(0).toInt(), l); // a later row of the same level replaces it
        }
    });
}

// Emptying the table before the insert leaves exactly one row. Both statements share a
// transaction, so a failed insert also brings the deleted rows back.
bool ydAttendanceConfigTable::setBasicRules(const YdAttendanceBasicRules &rules)
{
    const bool ok = inOneTransaction([&rules](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("DELETE FROM TAttendanceBasicRules"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return false;
        }
        q.prepare(QStringLiteral("INSERT INTO TAttendanceBasicRules(Weekend_settings,Late,Leave_early,No_sign_in,"
                                 "Not_signed_out,On_duty_time,Off_duty_time,Out_effective_time,In_effective_time,"
                                 "Rest_time,Rest_config) VALUES(:Weekend_settings,:Late,:Leave_early,:No_sign_in,"
                                 ":Not_signed_out,:On_duty_time,:Off_duty_time,:Out_effective_time,"
                                 ":In_effective_time,:Rest_time,:Rest_config)"));
        q.bindValue(QStringLiteral(":Weekend_settings"), rules.weekendSettings);
        q.bindValue(QStringLiteral(":Late"), rules.late);
        q.bindValue(QStringLiteral(":Leave_early"), rules.leaveEarly);
        q.bindValue(QStringLiteral(":No_sign_in"), rules.noSignIn);
        q.bindValue(QStringLiteral(":Not_signed_out"), rules.notSignedOut);
        q.bindValue(QStringLiteral(":On_duty_time"), formatTime(rules.onDutyTime, QLatin1String(kTimeFormat)));
        q.bindValue(QStringLiteral(":Off_duty_time"), formatTime(rules.offDutyTime, QLatin1String(kTimeFormat)));
        q.bindValue(QStringLiteral(":Out_effective_time"), windowText(rules.outEffectiveStart, rules.outEffectiveEnd));
        q.bindValue(QStringLiteral(":In_effective_time"), windowText(rules.inEffectiveStart, rules.inEffectiveEnd));
        q.bindValue(QStringLiteral(":Rest_time"), rules.restTime);
        q.bindValue(QStringLiteral(":Rest_config"), rules.restConfig);
        return yddb::execLogged(q);
    });
    // The copy changes only after the commit, so basicRules() never returns rules that were not
    // stored.
    if (ok)
        m_rules = rules;
    return ok;
}

// Replaces the whole list, so the caller must pass the holidays to keep as well as the new ones.
// An empty list clears the table and the cache.
bool ydAttendanceConfigTable::setHolidays(const QList<YdAttendanceHoliday> &list)
{
    const bool ok = inOneTransaction([&list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("DELETE FROM TAttendanceHolidaySetting"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return false;
        }
        // Prepared once and bound anew for each holiday. The first insert that fails ends the
        // loop, and the false result rolls back the DELETE and the rows already written.
        q.prepare(QStringLiteral("INSERT INTO TAttendanceHolidaySetting(Holiday,Days,Holiday_type,Date,Grade,"
                                 "Annual_cycle) VALUES(:Holiday,:Days,:Holiday_type,:Date,:Grade,:Annual_cycle)"));
        for (const YdAttendanceHoliday &h : list) {
            q.bindValue(QStringLiteral(":Holiday"), h.holiday);
            q.bindValue(QStringLiteral(":Days"), h.days);
            q.bindValue(QStringLiteral(":Holiday_type"), h.holidayType);
            q.bindValue(QStringLiteral(":Date"), formatDate(h.date, QLatin1String(kDateFormat)));
            q.bindValue(QStringLiteral(":Grade"), h.grade);
            q.bindValue(QStringLiteral(":Annual_cycle"), h.annualCycle);
            if (!yddb::execLogged(q))
                return false;
        }
        return true;
    });
    if (ok)
        m_holidays = list;
    return ok;
}

QDate ydAttendanceConfigTable::moveToYear(const QDate &date, int year)
{
    return holidayspan::moveToYear(date, year);
}

namespace {

// Translates a holiday record into the form the holidayspan functions work on. Type 2 selects the
// weekday rule; any other type, 0 included, goes by the date. The language flag is passed in so
// that a loop over many holidays has to ask for it only once.
holidayspan::Rule ruleOf(const YdAttendanceHoliday &h, bool persian)
{
    holidayspan::Rule r;
    r.first = h.date;
    r.days = h.days;
    r.yearly = h.annualCycle;
    r.weekday = h.holidayType == 2;
    r.persian = persian;
    return r;
}

} // namespace

holidayspan::Rule ydAttendanceConfigTable::holidayRule(const YdAttendanceHoliday &h)
{
    return ruleOf(h, interfaceIsPersian());
}

bool ydAttendanceConfigTable::holidayCovers(const YdAttendanceHoliday &h, const QDate &date)
{
    return holidayspan::covers(holidayRule(h), date);
}

YdAttendanceHoliday ydAttendanceConfigTable::findHoliday(const QDate &date) const
{
    // The language is read once for the whole list: the calculation asks
    // for every person's every day.
    const bool persian = interfaceIsPersian();
    for (const YdAttendanceHoliday &h : m_holidays)
        if (holidayspan::covers(ruleOf(h, persian), date))
            return h;
    // The empty holiday has type 0 and grade 0, which overtimeHours reads as an ordinary day.
    return YdAttendanceHoliday();
}

// The map runs in ascending order, so if several levels carry the flag, the highest number is
// returned.
int ydAttendanceConfigTable::weekendLevel() const
{
    int chosen = 0;
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it)
        if (it.value()->weekendOvertime != 0)
            chosen = it.key(); // the last such level
    return chosen;
}

bool ydAttendanceConfigTable::setOvertimeLevels(const LevelMap &levels)
{
    // Ownership passes before the save is tried, so the caller must not delete the records even
    // when the result is false. They must come from new, as the destructor deletes them. Handing
    // back records from overtimeLevels() adds nothing to the set, since it already holds those
    // pointers.
    for (YdOvertimeLevel *l : levels)
        m_ownedLevels.insert(l);
    // The stored form: 1 on the level whose number the records name.
    QMap<int, int> weekendFlag;
    // With levels 1, 2 and 3 all carrying the number 2, the flags become 0, 1 and 0. They are kept
    // apart from the records, so a failed save leaves the records as they were passed.
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        weekendFlag.insert(it.key(), it.value()->weekendOvertime == it.key() ? 1 : 0);
    const bool ok = inOneTransaction([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("DELETE FROM TAttendanceOvertimeSetting"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return false;
        }
        q.prepare(QLatin1String(kLevelInsert));
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            const YdOvertimeLevel *l = it.value();
            q.bindValue(QStringLiteral(":Overtime_level"), it.key());
            q.bindValue(QStringLiteral(":Level_state"), l->levelState);
            q.bindValue(QStringLiteral(":Mon"), l->mon);
            q.bindValue(QStringLiteral(":Tue"), l->tue);
            q.bindValue(QStringLiteral(":Wed"), l->wed);
            q.bindValue(QStringLiteral(":Thu"), l->thu);
            q.bindValue(QStringLiteral(":Fri"), l->fri);
            q.bindValue(QStringLiteral(":Sat"), l->sat);
            q.bindValue(QStringLiteral(":Sun"), l->sun);
            q.bindValue(QStringLiteral(":Hour_ratio"), l->hourRatio);
            q.bindValue(QStringLiteral(":Weekend_overtime"), weekendFlag.value(it.key()));
            if (!yddb::execLogged(q))
                return false;
        }
        return true;
    });
    if (!ok)
        return false;
    // Clearing the map frees no record; the owned set keeps the replaced ones alive for callers
    // that still hold an older copy of the map.
    if (!levels.isEmpty()) {
        m_levels.clear();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
            it.value()->weekendOvertime = weekendFlag.value(it.key());
            m_levels.insert(it.key(), it.value());
        }
    }
    return true;
}

// Ordinary days pass through the bands in level order. With level 1 "0-2" at 1.5 and level 2 "2-4"
// at 2.0, both switched on, 3 hours give 2 * 1.5 + 1 * 2.0 = 5, and 5 hours give 3 + 4 + 1 = 8,
// the hour past the last band counting once. A holiday with a grade, or else a rest day, instead
// weighs all hours with the ratio of one level. With no levels cached the result is 0.
float ydAttendanceConfigTable::overtimeHours(const QDate &date, float hours) const
{
    if (hours == 0.0f || !date.isValid())
        return 0.0f;
    const YdAttendanceHoliday holiday = findHoliday(date);
    const int dow = date.dayOfWeek();
    // Monday is bit 0 and Sunday bit 6, so a weekendSettings of 96 (32 + 64) marks Saturday and
    // Sunday as rest days.
    const int bit = 1 << (dow - 1);
    const int weekend = weekendLevel();
    // A rest day needs three things: its bit is set, no holiday with a type falls on it, and a
    // weekend level is chosen. Without a chosen level the day goes through the bands like a
    // working day.
    const bool weekendDay = (m_rules.weekendSettings & bit) != 0 && holiday.holidayType == 0 && weekend != 0;
    float acc = 0.0f;
    bool first = true;
    for (auto it = m_levels.cbegin(); it != m_levels.cend(); ++it) {
        const YdOvertimeLevel *level = it.value();
        const QStringList parts = level->band(dow).split(QLatin1Char('-'));
        // A level without a "from-to" text for this weekday ends the calculation with 0. The test
        // comes before the holiday and weekend branches, so it applies to them too.
        if (parts.size() < 2)
            return 0.0f;
        const float from = parts[0].toFloat();
        const float to = parts[1].toFloat();
        // A level that is switched off weighs nothing: its hours count once.
        const double ratio = level->levelState ? level->hourRatio : 1.0;
        if (first) {
            first = false;
            // With a first band of "1-3" at 2.0, 2 hours start from 1 and end as 1 + 1 * 2.0 = 3.
            if (from > 0 && hours > from)
                acc = from; // the hours below the first band count once
        }
        // Checked before the rest day, so a holiday's own grade decides when both apply. Levels
        // with another number are passed over.
        if (holiday.grade != 0) {
            if (it.key() == holiday.grade)
                return float(double(hours) * ratio);
            continue;
        }
        if (weekendDay) {
            if (it.key() == weekend)
                return float(double(hours) * ratio);
            continue;
        }
        if (from == to && to >= hours)
            return hours;
        // The last band the hours reach: the sum of the lower bands plus the part of the hours
        // above this band's start.
        if (from < hours && hours <= to)
            return float(double(acc) + double(hours - from) * ratio);
        // The hours go beyond this band, so its full width is weighted and the next level
        // continues from there.
        if (hours > to) {
            acc = float(double(acc) + double(to - from) * ratio);
            if (std::next(it) == m_levels.cend())
                acc = float(double(acc) + double(hours - to));
            continue;
        }
        return hours; // at or below the band's lower bound
    }
    return acc;
}

// Groups the rows by L_Type and appends to what the map already holds, so pass an empty map for a
// plain copy of the table. The pointer must not be null.
void ydAttendanceConfigTable::loadAttendanceTypes(QMap<QString, QStringList> *out)
{
    yddb::baseDb()->sendSql([out](ydDataBase *db) {
        if (!db || !db->exec(QStringLiteral("SELECT L_Type,Type FROM TAttendanceType;")))
            return;
        QSqlQuery *q = db->query();
        while (q->next())
            (*out)[q->value(0).toString()].append(q->value(1).toString());
    });
}

// False means that the DELETE itself failed; when no database is handed to the job, the result
// stays true.
bool ydAttendanceConfigTable::deleteAttendanceTypes()
{
    bool ok = true;
    yddb::baseDb()->sendSql([&ok](ydDataBase *db) {
        if (db)
            ok = db->exec(QStringLiteral("DELETE FROM TAttendanceType"));
    });
    return ok;
}

namespace {
// Writes one row for each pair of key and type, so a key with an empty list leaves no row and will
// not come back from loadAttendanceTypes. It opens no transaction: replaceTypes runs it inside
// one, while in insertAttendanceTypes the rows written before a failure are not rolled back here.
bool insertTypeRows(ydDataBase *db, const QMap<QString, QStringList> &types)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("INSERT INTO TAttendanceType(L_Type,Type)VALUES(:L_Type, :Type)"));
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        for (const QString &type : it.value()) {
            q.bindValue(QStringLiteral(":L_Type"), it.key());
            q.bindValue(QStringLiteral(":Type"), type);
            if (!yddb::execLogged(q))
                return false;
        }
    return true;
}

bool insertLeaveRows(ydDataBase *db, const QStringList &leaveTypes)
{
    QSqlQuery q(db->database());
    q.prepare(QStringLiteral("INSERT INTO TAttendanceLeaveSetting(Leave_Type) VALUES(:Leave_Type)"));
    for (const QString &name : leaveTypes) {
        q.bindValue(QStringLiteral(":Leave_Type"), name);
        if (!yddb::execLogged(q))
            return false;
    }
    return true;
}
} // namespace

void ydAttendanceConfigTable::insertAttendanceTypes(const QMap<QString, QStringList> &types, const QStringList &)
{
    // The job is posted and may run after this method has returned, so it captures a copy of the
    // map, not a reference. A failed insert is not reported to the caller.
    yddb::baseDb()->postSql([types](ydDataBase *db) {
        if (db)
            insertTypeRows(db, types);
    });
}

void ydAttendanceConfigTable::loadLeaveTypes(QStringList *out)
{
    yddb::baseDb()->sendSql([out](ydDataBase *db) {
        if (!db || !db->exec(QStringLiteral("SELECT Leave_Type FROM TAttendanceLeaveSetting;")))
            return;
        QSqlQuery *q = db->query();
        while (q->next())
            out->append(q->value(0).toString());
    });
}

bool ydAttendanceConfigTable::deleteLeaveTypes()
{
    bool ok = true;
    yddb::baseDb()->sendSql([&ok](ydDataBase *db) {
        if (db)
            ok = db->exec(QStringLiteral("DELETE FROM TAttendanceLeaveSetting"));
    });
    return ok;
}

void ydAttendanceConfigTable::insertLeaveTypes(const QStringList &leaveTypes)
{
    yddb::baseDb()->postSql([leaveTypes](ydDataBase *db) {
        if (db)
            insertLeaveRows(db, leaveTypes);
    });
}

bool ydAttendanceConfigTable::replaceTypes(const QStringList &leaveTypes, const QMap<QString, QStringList> &types)
{
    return inOneTransaction([&](ydDataBase *db) {
        // The chain stops at the first step that fails, and its false result makes
        // inOneTransaction roll back both deletions and all inserts.
        return db->exec(QStringLiteral("DELETE FROM TAttendanceLeaveSetting")) &&
               db->exec(QStringLiteral("DELETE FROM TAttendanceType")) && insertLeaveRows(db, leaveTypes) &&
               insertTypeRows(db, types);
    });
}

// The order matters: a table created here already has both rest columns, so the two checks after
// the loop act only on a table that existed before without them.
void ydAttendanceConfigTable::upgradeSchema(QSqlQuery &q)
{
    for (const char *sql : kAttendanceTables)
        q.exec(QLatin1String(sql));
    // The UPDATE runs only when the column was just added. Existing rows hold NULL in a new column
    // and get the default periods here, while rest times in a file that already has the column are
    // left alone.
    if (!yddb::hasColumn(q, QStringLiteral("TAttendanceBasicRules"), QStringLiteral("Rest_time")) &&
        q.exec(QStringLiteral("ALTER TABLE TAttendanceBasicRules ADD Rest_time TEXT")))
        q.exec(QStringLiteral("UPDATE TAttendanceBasicRules SET Rest_time = '%1'").arg(QLatin1String(kDefaultRestTime)));
    if (!yddb::hasColumn(q, QStringLiteral("TAttendanceBasicRules"), QStringLiteral("Rest_config")) &&
        q.exec(QStringLiteral("ALTER TABLE TAttendanceBasicRules ADD Rest_config INTEGER")))
        q.exec(QStringLiteral("UPDATE TAttendanceBasicRules SET Rest_config = 0"));
}
