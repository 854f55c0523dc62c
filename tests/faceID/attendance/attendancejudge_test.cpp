// The per-day attendance verdicts: tables of punch sequences and rules with
// the verdict each one gets, worked out from the rules by hand, run through
// the calculation model from the records a recorder sends, in several time
// zones of the computer.
#include "attendance_support.h"
#include "date_text.h"
#include "ydattendancecalculationmodel.h"
#include "ydattendancejudge.h"
#include "ydpersondata.h"

#include <QAbstractItemModelTester>

#include <functional>

using namespace atttest;
using namespace YdAttendanceStatus;

namespace {

// The weekdays of these dates matter, not the dates themselves: the cases rely on Monday and
// Tuesday being workdays and on Saturday being a rest day under officeRules(). A replacement date
// has to keep its weekday.
const QDate kMonday(2024, 5, 6);
const QDate kTuesday(2024, 5, 7);
const QDate kSaturday(2024, 5, 4);
// Must not be 0, because the model drops that id from the person days, as
// CapturesAreFiledByTheDevicesDate checks.
const int kFace = 7;

// One entry stands for either a capture or a make-up range, and makeUpUntil decides which. The
// table fills it by position, so a new member belongs at the end with a default, or the existing
// rows change their meaning.
struct Punch {
    const char *at; // "hh:mm"
    // The length shows up in the verdicts, since a capture that starts before a window may count
    // by its end: 06:55 with 10 minutes signs in at 07:05, and a default capture at 17:20 signs
    // out at 17:21. It is not read for a make-up, where the table writes 0.
    int minutes = 1;
    // The range ends on the day it starts, since run() puts the same date before both times.
    const char *makeUpUntil = nullptr; // a make-up range from `at` until this time
    // An invalid date, the default, means the date of the case.
    QDate day = QDate();               // another day than the case's
};

// Filled by position like Punch. Whatever a case leaves out of edit comes from officeRules(), so a
// change there moves the expected values of the whole table.
struct DayCase {
    const char *what;
    QDate date;
    // Changes a fresh copy of the office rules, so nothing carries over to the next case. A
    // nullptr leaves the function empty, and run() tests for that because calling an empty
    // std::function throws.
    std::function<void(YdAttendanceBasicRules &)> edit;
    QList<Punch> punches;
    int status;
    // The sign-in time the row shows, which can be present although the verdict is Absent: a
    // single capture at 08:00 still shows 08:00:00.
    const char *signIn;  // "" for none
    // Can lie before signIn when a day has two pairs. With 08:00, 12:01, 12:55 and 17:40 and no
    // rest period, the row shows the punches that broke the rules: in at 12:55:00 and out at
    // 12:02:00, the end of the 12:01 capture.
    const char *signOut; // "" for none
    // Overtime on a workday, time worked on a rest day, in hours. An ordinary workday from 08:00
    // to 17:40 therefore expects 0.
    double hours;
    bool workday;
    // Last and with a default, so that only the cases about holidays need to name it. run() also
    // hands over an empty list, because all cases share one configuration and a holiday on kMonday
    // would otherwise turn later Monday cases into rest days.
    QList<YdAttendanceHoliday> holidays = {};
};

// Builds a holiday of a single day that is not marked as yearly; the yearly() helper further down
// raises days and sets annualCycle. Type 0 leaves the day a workday, while types 1 and 2 make it a
// rest day. The grade matters only for weighted hours.
YdAttendanceHoliday holidayOn(const QDate &d, int type, int grade = 0)
{
    YdAttendanceHoliday h;
    h.holiday = "h";
    h.date = d;
    h.days = 1;
    h.holidayType = type;
    h.grade = grade;
    return h;
}

// A tolerance of 0 means no limit rather than no tolerance: 09:15 is Absent under the office rules
// but Late once late is 0, and leaveEarly works the same way for 17:00. The rest periods are off
// unless a case sets restConfig, whose bits choose periods of restTime, so 2 enables the lunch
// period and 4 the third one.
const QList<DayCase> &dayCases()
{
    // The hours follow from the ends of the windows. Saturday 08:00 to 18:00 counts from 09:00 to
    // 17:30, which is 8.5, and 7.5 with the lunch hour taken off. Workday overtime starts at
    // 23:00, so leaving at 23:10 gives 10 minutes; a rest period of 23:02-23:05 takes off 3 and
    // leaves 7, and one of 23:05-23:30 stops the count at 23:05 and leaves 5.
    static const QList<DayCase> cases = {
        {"a workday without punches", kMonday, nullptr, {}, Absent, "", "", 0, true},
        {"no punches with both missing-punch rules lenient", kMonday,
         [](YdAttendanceBasicRules &r) { r.noSignIn = 1; r.notSignedOut = 1; }, {}, LateAndLeftEarly, "", "", 0, true},
        {"no punches with only the sign-in rule lenient", kMonday, [](YdAttendanceBasicRules &r) { r.noSignIn = 1; },
         {}, Absent, "", "", 0, true},
        // An odd number of captures: captures of one passage are one, and
        // otherwise the first signs in and the last signs out.
        {"one capture signs in, nothing signs out", kMonday, nullptr, {{"08:00"}}, Absent, "08:00:00", "", 0, true},
        {"three captures: the first in, the last out", kMonday, nullptr, {{"08:00"}, {"12:00"}, {"17:40"}}, Normal,
         "08:00:00", "17:40:00", 0, true},
        {"caught twice on the way in is one passage", kMonday, nullptr, {{"08:00"}, {"08:01"}, {"17:40"}}, Normal,
         "08:00:00", "17:40:00", 0, true},
        {"caught twice on the way out is one passage", kMonday, nullptr, {{"08:00"}, {"17:40"}, {"17:42"}}, Normal,
         "08:00:00", "17:40:00", 0, true},
        {"twice on the way in and late", kMonday, nullptr, {{"09:05"}, {"09:06"}, {"17:40"}}, Late, "09:05:00",
         "17:40:00", 0, true},
        {"a full day's make-up and one capture", kMonday, nullptr, {{"08:30", 0, "17:30"}, {"12:00"}}, Normal,
         "08:30:00", "17:30:00", 0, true},
        {"a morning's make-up and three captures", kMonday, nullptr,
         {{"08:00", 0, "12:00"}, {"12:05"}, {"12:06"}, {"17:40"}}, Late, "12:05:00", "17:40:00", 0, true},
        {"in and out on time", kMonday, nullptr, {{"08:00"}, {"17:40"}}, Normal, "08:00:00", "17:40:00", 0, true},
        {"out after the sign-out window is overtime", kMonday, nullptr, {{"08:00"}, {"23:10"}}, Normal, "08:00:00",
         "23:10:00", 10.0 / 60, true},
        {"late within the tolerance", kMonday, nullptr, {{"09:05"}, {"17:40"}}, Late, "09:05:00", "17:40:00", 0, true},
        {"late beyond the tolerance", kMonday, nullptr, {{"09:15"}, {"17:40"}}, Absent, "09:15:00", "17:40:00", 0, true},
        {"late beyond a tolerance of 0", kMonday, [](YdAttendanceBasicRules &r) { r.late = 0; },
         {{"09:15"}, {"17:40"}}, Late, "09:15:00", "17:40:00", 0, true},
        {"early within the tolerance", kMonday, nullptr, {{"08:00"}, {"17:20"}}, LeftEarly, "08:00:00", "17:21:00", 0, true},
        {"early beyond the tolerance", kMonday, nullptr, {{"08:00"}, {"17:00"}}, Absent, "08:00:00", "17:01:00", 0, true},
        {"early beyond a tolerance of 0", kMonday, [](YdAttendanceBasicRules &r) { r.leaveEarly = 0; },
         {{"08:00"}, {"17:00"}}, LeftEarly, "08:00:00", "17:01:00", 0, true},
        {"a capture running into the sign-in window signs in at its end", kMonday, nullptr,
         {{"06:55", 10}, {"17:40"}}, Normal, "07:05:00", "17:40:00", 0, true},
        {"a capture wholly before the sign-in window signs nobody in", kMonday, nullptr, {{"06:00"}, {"17:40"}}, Absent,
         "", "17:40:00", 0, true},
        {"out again within the sign-in window undoes the sign-in", kMonday, nullptr, {{"08:00"}, {"08:30"}}, Absent,
         "08:00:00", "", 0, true},
        {"undone sign-in with both missing-punch rules lenient", kMonday,
         [](YdAttendanceBasicRules &r) { r.noSignIn = 1; r.notSignedOut = 1; }, {{"08:00"}, {"08:30"}},
         LateAndLeftEarly, "08:00:00", "", 0, true},
        {"made-up sign-in, never signed out", kMonday, nullptr, {{"07:30", 0, "08:00"}}, Absent, "07:30:00", "", 0, true},
        {"made-up sign-in, not signing out is lenient", kMonday, [](YdAttendanceBasicRules &r) { r.notSignedOut = 1; },
         {{"07:30", 0, "08:00"}}, LeftEarly, "07:30:00", "", 0, true},
        {"lunch punches inside the enabled rest period are not judged", kMonday,
         [](YdAttendanceBasicRules &r) { r.restConfig = 2; }, {{"08:00"}, {"12:01"}, {"12:55"}, {"17:40"}}, Normal,
         "08:00:00", "17:40:00", 0, true},
        {"lunch punches without rest periods: out early, in late", kMonday, nullptr,
         {{"08:00"}, {"12:01"}, {"12:55"}, {"17:40"}}, Absent, "12:55:00", "12:02:00", 0, true},
        {"a rest text of two periods enables none", kMonday,
         [](YdAttendanceBasicRules &r) { r.restTime = "12:00-13:00 17:00-18:00"; r.restConfig = 7; },
         {{"08:00"}, {"12:01"}, {"12:55"}, {"17:40"}}, Absent, "12:55:00", "12:02:00", 0, true},
        {"a rest period inside the overtime is not paid", kMonday,
         [](YdAttendanceBasicRules &r) { r.restTime = "08:00-08:30 12:00-13:00 23:02-23:05"; r.restConfig = 4; },
         {{"08:00"}, {"23:10"}}, Normal, "08:00:00", "23:10:00", 7.0 / 60, true},
        {"overtime ends where the rest period of the last capture starts", kMonday,
         [](YdAttendanceBasicRules &r) { r.restTime = "08:00-08:30 12:00-13:00 23:05-23:30"; r.restConfig = 4; },
         {{"08:00"}, {"23:10"}}, Normal, "08:00:00", "23:10:00", 5.0 / 60, true},
        {"a holiday of type 0 is a workday", kMonday, nullptr, {{"08:00"}, {"17:40"}}, Normal, "08:00:00", "17:40:00", 0,
         true, {holidayOn(kMonday, 0)}},
        {"a holiday on a weekday is a rest day", kMonday, nullptr, {{"10:00"}, {"15:00"}}, RestDayWork, "10:00:00",
         "15:00:00", 5, false, {holidayOn(kMonday, 1)}},
        {"rest day worked", kSaturday, nullptr, {{"10:00"}, {"15:00"}}, RestDayWork, "10:00:00", "15:00:00", 5, false},
        {"rest day with an odd count", kSaturday, nullptr, {{"10:00"}, {"12:00"}, {"15:00"}}, Rest, "", "", 0, false},
        {"rest day without punches", kSaturday, nullptr, {}, Rest, "", "", 0, false},
        {"rest day counted between the windows", kSaturday, nullptr, {{"08:00"}, {"18:00"}}, RestDayWork, "08:00:00",
         "18:00:00", 8.5, false},
        {"rest day minus the enabled rest period", kSaturday, [](YdAttendanceBasicRules &r) { r.restConfig = 2; },
         {{"08:00"}, {"18:00"}}, RestDayWork, "08:00:00", "18:00:00", 7.5, false},
        {"rest day in the evening: the out window is no work", kSaturday, nullptr, {{"20:00"}, {"23:30"}}, RestDayWork,
         "20:00:00", "23:30:00", 0.5, false},
        {"made up in the morning, then late beyond the tolerance", kMonday, nullptr,
         {{"08:00", 0, "12:00"}, {"13:30"}, {"17:40"}}, Absent, "13:30:00", "17:40:00", 0, true},
        {"made up in the morning, then late within the tolerance", kMonday, nullptr,
         {{"08:00", 0, "12:00"}, {"12:05"}, {"17:40"}}, Late, "12:05:00", "17:40:00", 0, true},
        {"a make-up over the whole day", kMonday, nullptr, {{"08:00", 0, "18:00"}}, Normal, "08:00:00", "18:00:00", 0, true},
        {"a make-up before the first capture signs in", kMonday, nullptr, {{"07:00", 0, "08:30"}, {"08:45"}, {"17:40"}},
         Normal, "07:00:00", "17:40:00", 0, true},
        {"a make-up in the hour summer time skips", QDate(2024, 3, 10),
         [](YdAttendanceBasicRules &r) { r.weekendSettings = 0; }, {{"02:30", 0, "08:30"}, {"08:45"}, {"17:40"}}, Normal,
         "02:30:00", "17:40:00", 0, true},
        {"a make-up of another day does not count", kMonday, nullptr, {{"08:00", 0, "17:40", kTuesday}}, Absent, "", "",
         0, true},
        // Overtime of a second pair: the sign-in after the out window opens the
        // interval, the sign-out closes it (23:10-23:30).
        {"a second pair after the out window is overtime", kMonday, nullptr,
         {{"08:00"}, {"17:40"}, {"23:10"}, {"23:30"}}, Normal, "08:00:00", "23:30:00", 20.0 / 60, true},
        {"overtime opened inside a rest period starts at its end", kMonday,
         [](YdAttendanceBasicRules &r) { r.restTime = "08:00-08:30 12:00-13:00 23:05-23:20"; r.restConfig = 4; },
         {{"08:00"}, {"17:40"}, {"23:10"}, {"23:30"}}, Normal, "08:00:00", "23:30:00", 10.0 / 60, true},
        // The make-up signs in and excuses 09:00-12:30; the enabled lunch period
        // 12:00-13:00 widens that to 13:00, so 13:05 is within the tolerance.
        {"an excused range widened by the rest period it ends in", kMonday,
         [](YdAttendanceBasicRules &r) { r.restConfig = 2; }, {{"08:00", 0, "12:30"}, {"13:05"}, {"17:40"}}, Late,
         "13:05:00", "17:40:00", 0, true},
        {"the same excused range without rest periods", kMonday, nullptr, {{"08:00", 0, "12:30"}, {"13:05"}, {"17:40"}},
         Absent, "13:05:00", "17:40:00", 0, true},
        // Leaving within the tolerance before an excused range starts (09:00).
        {"out just before the excused range is early", kMonday, nullptr, {{"08:00", 0, "12:00"}, {"08:30"}, {"08:55"}},
         LeftEarly, "08:00:00", "08:56:00", 0, true},
        {"out well before the excused range is not judged", kMonday, nullptr,
         {{"08:00", 0, "12:00"}, {"08:30"}, {"08:45"}}, Absent, "08:00:00", "", 0, true},
        // A rest day counts from the end of the in window, make-up ranges too.
        {"rest day from a make-up before the in window ends", kSaturday, nullptr, {{"08:00", 0, "12:00"}, {"15:00"}},
         RestDayWork, "08:00:00", "15:00:00", 6, false},
        {"rest day punches around the out window's start are no work", kSaturday, nullptr, {{"17:25", 10}, {"20:00"}},
         Rest, "17:25:00", "20:00:00", 0, false},
    };
    return cases;
}

// Each test sets up the shared config object first and then lets a model judge captures against
// it. run() does this for one table case; the later tests do it by hand because they need several
// days, persons or levels.
class AttendanceVerdicts : public AttendanceDb {
protected:
    // Runs one case through the model as the data page does and returns
    // its row (the model keeps it).
    const YdAttendanceCalculationObj *run(YdAttendanceCalculationModel &model, const DayCase &c)
    {
        // Built anew for each case, so an edit made by the case before cannot leak into this one.
        YdAttendanceBasicRules rules = officeRules();
        if (c.edit)
            c.edit(rules);
        EXPECT_TRUE(config->setBasicRules(rules));
        EXPECT_TRUE(config->setHolidays(c.holidays));
        QList<QJsonObject> records;
        // Held in the fixture rather than in a local variable, so that the pointer given to the
        // model stays valid while the caller reads the returned row. The next call replaces the
        // person.
        person = std::make_unique<YdPersonData>();
        person->faceId = kFace;
        person->faceName = "Ann";
        // Becomes true only for a make-up on the judged day. The case with a make-up on Tuesday
        // therefore expects a Monday row without the flag and without a make-up type.
        bool madeUp = false;
        for (const Punch &p : c.punches) {
            const QDate day = p.day.isValid() ? p.day : c.date;
            const QTime at = parseTime(p.at, "hh:mm");
            // A make-up goes to the model through the person's fillChecks and not as a record, so
            // it must not reach the capture() call.
            if (!p.makeUpUntil) {
                records << capture(kFace, day, at, p.minutes);
                continue;
            }
            auto *f = new YdFillCheckInfo;
            // The range is passed as wall-clock text such as 2024-05-06 08:00:00, with no
            // conversion through the computer's zone. That keeps 02:30 on 10 March 2024 usable in
            // New York, where the clock skips that hour.
            f->startTime = formatDate(day, "yyyy-MM-dd ") + formatTime(at, "hh:mm:ss");
            f->endTime = formatDate(day, "yyyy-MM-dd ") + formatTime(parseTime(p.makeUpUntil, "hh:mm"), "hh:mm:ss");
            f->mainType = "leave";
            f->subType = "sick";
            person->fillChecks << f;
            madeUp = madeUp || day == c.date;
        }
        // The model is reused for all cases and zones, so the rows of the previous case go first.
        // The days are set before the data because they decide which rows can exist; one person
        // and one day must give exactly one row.
        model.clearData();
        model.setPersonDays({kFace}, c.date, c.date);
        model.SetCalculatData(records, {{kFace, "Ann"}}, {{kFace, person.get()}});
        EXPECT_EQ(model.rowCount(), 1) << c.what;
        // The ASSERT macros need a function returning void, so the count is tested again here.
        // Returning nullptr keeps rows().first() from running on an empty list.
        if (model.rowCount() != 1)
            return nullptr;
        const YdAttendanceCalculationObj *row = model.rows().first();
        EXPECT_EQ(row->madeUp, madeUp) << c.what;
        // The row reports the subType of the make-up, not its mainType.
        EXPECT_EQ(row->makeUpType, madeUp ? QString("sick") : QString()) << c.what;
        return row;
    }
    std::unique_ptr<YdPersonData> person;
};

// An invalid time becomes an empty string, to match the "" the table uses for none. Qt compares a
// null QString and an empty one as equal, so QString() is enough.
QString timeText(const QTime &t) { return t.isValid() ? formatTime(t, "hh:mm:ss") : QString(); }

} // namespace

// The same verdicts whatever the computer's zone: UTC, one with summer time
// (the case of 10 March falls on its spring-forward day), and two with
// offsets in hours and a half.
TEST_F(AttendanceVerdicts, EveryCaseGetsItsVerdictInEveryZone)
{
    // One model serves every zone and case, so state left over from an earlier calculation would
    // show up as a wrong verdict in a later one.
    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata", "Asia/Tehran"}) {
        // Has to live through the whole inner loop, since both the calculation and the checks must
        // run in this zone.
        ScopedTimeZone tz(zone);
        for (const DayCase &c : dayCases()) {
            const YdAttendanceCalculationObj *row = run(model, c);
            // run() has already recorded the failure, so the remaining cases still get their turn.
            if (!row)
                continue;
            // Names the zone and the case in each message, since the same expectation is checked
            // once per zone.
            const std::string what = std::string(zone) + ": " + c.what;
            EXPECT_EQ(row->status, c.status) << what;
            EXPECT_EQ(timeText(row->signInTime), QString(c.signIn)) << what;
            EXPECT_EQ(timeText(row->signOutTime), QString(c.signOut)) << what;
            // The tolerance of 1e-4 hours is 0.36 seconds: wide enough for fractions such as
            // 10/60, narrow enough to catch an error of one second in two or more...
            EXPECT_NEAR(row->hours, c.hours, 1e-4) << what;
            EXPECT_EQ(row->isWorkday, c.workday) << what;
            EXPECT_EQ(row->date, c.date) << what;
            EXPECT_EQ(row->personId, kFace) << what;
            EXPECT_EQ(row->name, QString("Ann")) << what;
        }
    }
}

// at() answers with the number of the enabled period, counted from 1, or 0 for none. Both ends
// belong to a period: 08:30 is still in the first one and 08:31 is not.
TEST(AttendanceRestPeriods, OnlyEnabledPeriodsOfAThreePartTextAnswer)
{
    YdAttendanceBasicRules r;
    r.restTime = "08:00-08:30 12:00-13:00 17:00-18:00";
    struct Case {
        // A bit mask with the lowest bit for the first period: 7 enables all three, 5 the first
        // and third, 4 only the third. So 12:30 gives 2 under 7 but 0 under 5.
        int config;
        QTime at;
        int period;
    } cases[] = {
        {7, QTime(8, 0), 1},   {7, QTime(8, 30), 1}, {7, QTime(8, 31), 0}, {7, QTime(12, 30), 2},
        {7, QTime(17, 0), 3},  {5, QTime(12, 30), 0}, {4, QTime(8, 15), 0}, {4, QTime(17, 59), 3},
        {0, QTime(12, 30), 0},
    };
    for (const Case &c : cases) {
        r.restConfig = c.config;
        // Builds a new YdRestPeriods for each case, after restConfig has been set.
        EXPECT_EQ(YdRestPeriods(r).at(c.at), c.period) << c.config << " " << c.at.toString().toStdString();
    }
    r.restConfig = 7;
    const YdRestPeriods rest(r);
    EXPECT_EQ(rest.overlapping(QTime(11, 0), QTime(12, 0)), 2); // touching counts
    // Lies strictly between the second and third period, one minute away from each, so not even
    // touching applies.
    EXPECT_EQ(rest.overlapping(QTime(13, 1), QTime(16, 59)), 0);
    EXPECT_EQ(rest.overlapping(QTime(7, 0), QTime(19, 0)), 1); // the first in order
    // All three periods lie inside: 1800 + 3600 + 3600 = 9000 seconds.
    EXPECT_EQ(rest.secondsInside(QTime(7, 0), QTime(19, 0)), 30 * 60 + 60 * 60 + 60 * 60);
    // The range starts in the middle of the 12:00-13:00 period, whose remaining half hour counts
    // for nothing, so only 17:00-18:00 is left.
    EXPECT_EQ(rest.secondsInside(QTime(12, 30), QTime(19, 0)), 60 * 60); // only whole periods
    // An unreadable period reads as invalid times: below every time of day.
    r.restTime = "xx-yy 12:00-13:00 17:00-18:00";
    // Enables just the unreadable period, so the two good ones cannot supply the answer. 10:00
    // lies after the invalid start but also after the invalid end, and so is not inside.
    r.restConfig = 1;
    EXPECT_EQ(YdRestPeriods(r).at(QTime(10, 0)), 0);
}

// Captures are filed by the device's own date: one after midnight belongs to
// the next day, whatever the computer's zone, and a day without rows of its
// person stays out.
TEST_F(AttendanceVerdicts, CapturesAreFiledByTheDevicesDate)
{
    ASSERT_TRUE(config->setBasicRules(officeRules()));
    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    // Watches the model's signals and row counts while the rows are replaced in both rounds, and
    // aborts the test program at the first inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    YdPersonData ann, bob;
    ann.faceId = kFace;
    ann.faceName = "Ann";
    bob.faceId = 9;
    bob.faceName = "Bob";
    for (const char *zone : {"Asia/Tehran", "America/New_York"}) {
        ScopedTimeZone tz(zone);
        // Id 0 is dropped from the days, while 11 keeps its two days even though it gets no rows.
        // The last lines of the loop check both.
        model.setPersonDays({kFace, 0, 9, 11}, kMonday, kTuesday);
        const QList<QJsonObject> records = {
            capture(kFace, kMonday, QTime(8, 0)),   capture(kFace, kMonday, QTime(17, 40)),
            capture(kFace, kTuesday, QTime(0, 30)), capture(kFace, kTuesday, QTime(8, 0)),
            capture(kFace, kTuesday, QTime(17, 40)), capture(9, kMonday, QTime(23, 30)),
            capture(9, kTuesday, QTime(9, 5)),      capture(9, QDate(2024, 5, 8), QTime(8, 0)), // outside the days
            capture(11, kMonday, QTime(8, 0)),      capture(0, kMonday, QTime(8, 0)),
        };
        // Person 11 has days but no person record: no rows, no capture texts.
        model.SetCalculatData(records, {{kFace, "Ann"}, {9, "Bob"}}, {{kFace, &ann}, {9, &bob}});
        // Two persons with a record times two days, ordered by person and then by day: Ann's
        // Monday and Tuesday, then Bob's.
        ASSERT_EQ(model.rowCount(), 4) << zone;
        const auto &rows = model.rows();
        EXPECT_EQ(rows[0]->status, Normal) << zone;
        // With an odd number of captures the first one signs in, and here that is 00:30, wholly
        // before the sign-in window. Nobody is signed in, so the day is Absent although 08:00 and
        // 17:40 alone would be Normal.
        EXPECT_EQ(rows[1]->status, Absent) << zone; // three captures on Tuesday
        EXPECT_FALSE(rows[1]->signInTime.isValid()) << zone;
        EXPECT_EQ(rows[2]->name, QString("Bob"));
        EXPECT_EQ(rows[2]->date, kMonday);
        // The texts run parallel to the rows, so the same index means the same person and day in
        // both.
        EXPECT_EQ(model.rowCaptureTexts().size(), 4);
        EXPECT_EQ(model.rowCaptureTexts()[1], (QStringList{"00:30:00-00:31:00", "08:00:00-08:01:00", "17:40:00-17:41:00"}))
            << zone;
        EXPECT_EQ(model.rowCaptureTexts()[2], QStringList{"23:30:00-23:31:00"}) << zone;
        // Bob's capture of 8 May lies outside the requested days and must not be added to his last
        // row.
        EXPECT_EQ(model.rowCaptureTexts()[3], QStringList{"09:05:00-09:06:00"}) << zone;
        EXPECT_FALSE(model.days().contains(0));
        EXPECT_EQ(model.days().value(11).size(), 2);
    }
}

// Weighted hours come from the levels: a rest day's hours by the holiday's
// grade before the weekend level, a workday's overtime by the bands; the
// hour columns show two decimals.
TEST_F(AttendanceVerdicts, HoursAreWeightedAndShownRounded)
{
    ASSERT_TRUE(config->setBasicRules(officeRules()));
    ydAttendanceConfigTable::LevelMap levels;
    // Level n gets the n-th band of overtime hours and the ratios 1.5, 2 and 3. Since the ratios
    // differ, a weighted result tells which level was used.
    for (int n = 1; n <= 3; ++n) {
        auto *l = new YdOvertimeLevel;
        l->levelState = true;
        l->mon = l->tue = l->wed = l->thu = l->fri = l->sat = l->sun =
            QStringList{"0-2", "2-4", "4-24"}.at(n - 1);
        l->hourRatio = n == 1 ? 1.5 : n;
        // The same on each level, and different from the ratio of level 2, so that the Saturday
        // and the Sunday holiday below cannot give the same result by accident.
        l->weekendOvertime = 3;
        levels.insert(n, l);
    }
    ASSERT_TRUE(config->setOvertimeLevels(levels));
    const QDate sunday(2024, 5, 5);
    // The holiday falls on a weekend day on purpose: grade 2 has to win over the weekend level
    // there.
    ASSERT_TRUE(config->setHolidays({holidayOn(sunday, 1, 2)}));

    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    YdPersonData ann;
    ann.faceId = kFace;
    ann.faceName = "Ann";
    model.setPersonDays({kFace}, kSaturday, kMonday);
    model.SetCalculatData({capture(kFace, kSaturday, QTime(10, 0)), capture(kFace, kSaturday, QTime(15, 0)),
                           capture(kFace, sunday, QTime(10, 0)), capture(kFace, sunday, QTime(15, 0)),
                           capture(kFace, kMonday, QTime(8, 0)), capture(kFace, kMonday, QTime(23, 10))},
                          {{kFace, "Ann"}}, {{kFace, &ann}});
    ASSERT_EQ(model.rowCount(), 3);
    const auto &rows = model.rows();
    EXPECT_NEAR(rows[0]->weightedHours, 5 * 3, 1e-4); // Saturday: the weekend level
    // 5 hours times the ratio 2 of level 2 is 10; the weekend level would give 15.
    EXPECT_NEAR(rows[1]->weightedHours, 5 * 2, 1e-4); // Sunday holiday of grade 2
    // Overtime from 23:00 to 23:10 falls into the first band, 0-2 hours, with the ratio 1.5, which
    // makes 0.25 weighted hours.
    EXPECT_NEAR(rows[2]->weightedHours, 10.0 / 60 * 1.5, 1e-4);
    // 10/60 rounds to 0.17. The comparison is exact and the cell holds a float, so the literal
    // needs its f: 0.17 as a double is a different number.
    EXPECT_EQ(model.index(2, YdAttendanceCalculationModel::HoursColumn).data().toDouble(), 0.17f);
    EXPECT_EQ(model.index(2, YdAttendanceCalculationModel::WeightedHoursColumn).data().toDouble(), 0.25f);
}

// A yearly holiday comes back as it was entered: on its month and day, or on
// its n-th weekday of the month worked out again; while the interface is
// Persian (where holidays are entered in the Persian calendar) on the
// Persian months.
TEST_F(AttendanceVerdicts, YearlyHolidaysComeBackAsTheyWereEntered)
{
    // No weekend: every day that is not a holiday is a workday.
    YdAttendanceBasicRules rules = officeRules();
    // Several of the days below are Saturdays or Sundays in the Gregorian week, and a weekend rule
    // could make them rest days without any holiday.
    rules.weekendSettings = 0;
    ASSERT_TRUE(config->setBasicRules(rules));
    // The type selects how the day repeats: 1 on the month and day of the first date, 2 on its
    // n-th weekday of the month. A holiday of several days runs on from the repeated first day.
    auto yearly = [](const QDate &first, int days, int type) {
        YdAttendanceHoliday h = holidayOn(first, type);
        h.days = days;
        h.annualCycle = true;
        return h;
    };
    // 1 Farvardin 1403 for four days.
    const YdAttendanceHoliday nowruz = yearly(QDate(2024, 3, 20), 4, 1);
    // The 4th Thursday of November 2024.
    const YdAttendanceHoliday thanksgiving = yearly(QDate(2024, 11, 28), 1, 2);
    // The 5th Friday of May 2024 (May 2027 has four Fridays).
    const YdAttendanceHoliday fifthFriday = yearly(QDate(2024, 5, 31), 1, 2);
    // The 1st Saturday of Farvardin 1403; in the Gregorian calendar the
    // 4th Saturday of March 2024.
    const YdAttendanceHoliday saturday = yearly(QDate(2024, 3, 23), 1, 2);
    // 30 Esfand 1403, a day only Persian leap years have.
    const YdAttendanceHoliday esfand30 = yearly(QDate(2025, 3, 20), 1, 1);
    YdAttendanceCalculationModel model;
    model.setConfigTable(config.get());
    YdPersonData ann;
    ann.faceId = kFace;
    ann.faceName = "Ann";
    // The same holiday can move with the calendar. Nowruz covers 21 to 24 March 2025 in the
    // Persian one and 20 to 23 March in the Gregorian one. In 2026 the 1st Saturday of Farvardin
    // is 21 March, the 4th Saturday of March is the 28th. A day the year lacks gives no holiday:
    // May 2027 has no 5th Friday, and Esfand 1404 ends on the 29th.
    struct Case {
        YdAttendanceHoliday holiday;
        bool persian;
        QDate day;
        bool holidayThen;
        const char *date; // as the table shows it
    } cases[] = {
        {nowruz, true, QDate(2025, 3, 20), false, "1403-12-30"},
        {nowruz, true, QDate(2025, 3, 21), true, "1404-01-01"},
        {nowruz, true, QDate(2025, 3, 24), true, "1404-01-04"},
        {nowruz, true, QDate(2025, 3, 25), false, "1404-01-05"},
        {nowruz, false, QDate(2025, 3, 20), true, "2025-03-20"},
        {nowruz, false, QDate(2025, 3, 24), false, "2025-03-24"},
        {thanksgiving, false, QDate(2025, 11, 27), true, "2025-11-27"},
        {thanksgiving, false, QDate(2025, 11, 28), false, "2025-11-28"},
        {thanksgiving, false, QDate(2026, 11, 26), true, "2026-11-26"},
        {fifthFriday, false, QDate(2025, 5, 30), true, "2025-05-30"},
        {fifthFriday, false, QDate(2026, 5, 29), true, "2026-05-29"},
        {fifthFriday, false, QDate(2027, 5, 28), false, "2027-05-28"},
        {fifthFriday, false, QDate(2027, 5, 31), false, "2027-05-31"},
        {saturday, true, QDate(2025, 3, 22), true, "1404-01-02"},
        {saturday, true, QDate(2026, 3, 21), true, "1405-01-01"},
        {saturday, true, QDate(2026, 3, 28), false, "1405-01-08"},
        {saturday, false, QDate(2026, 3, 28), true, "2026-03-28"},
        {saturday, false, QDate(2026, 3, 21), false, "2026-03-21"},
        {esfand30, true, QDate(2026, 3, 20), false, "1404-12-29"},
        {esfand30, true, QDate(2030, 3, 20), true, "1408-12-30"},
        {esfand30, false, QDate(2026, 3, 20), true, "2026-03-20"},
    };
    for (const Case &c : cases) {
        // Comes before the holiday is stored and the rows are calculated, because the interface
        // calendar decides both how the holiday repeats and how the date column is written.
        setPersian(c.persian);
        // Only one holiday at a time, because they would overlap: Nowruz in the Gregorian calendar
        // covers 21 March 2026, where the Saturday holiday expects a workday.
        ASSERT_TRUE(config->setHolidays({c.holiday}));
        const QList<QJsonObject> punches = {capture(kFace, c.day, QTime(10, 0)), capture(kFace, c.day, QTime(15, 0))};
        model.setPersonDays({kFace}, c.day, c.day);
        model.SetCalculatData(punches, {{kFace, "Ann"}}, {{kFace, &ann}});
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.index(0, YdAttendanceCalculationModel::DateColumn).data().toString(), QString(c.date));
        // Punches of 10:00 and 15:00 are a rest day's work, and late beyond
        // the tolerance on a workday.
        const bool workday = !c.holidayThen;
        EXPECT_EQ(model.rows()[0]->isWorkday, workday) << c.date;
        EXPECT_EQ(model.rows()[0]->status, workday ? Absent : RestDayWork) << c.date;
        // Judging again changes nothing.
        model.calculate();
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.rows()[0]->isWorkday, workday) << c.date;
    }
}
