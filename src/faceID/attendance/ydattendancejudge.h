#pragma once
// The verdict of one person's day: the face captures and make-up ranges of
// the day, judged against the basic attendance rules. Pure functions over
// values, so every rule can be checked on its own.

#include "ydattendanceconfigtable.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTime>

// One interval of a day: a face capture or the range of a make-up record.
struct YdAttendanceTimeEntry {
    QDateTime start;
    QDateTime end;
    bool makeUp = false;
};

// What was filed for one person and date.
struct YdAttendanceDayRecord {
    QList<YdAttendanceTimeEntry> timeEntries; // in the order filed
    QStringList captureTexts;                 // "hh:mm:ss-hh:mm:ss" per capture
};

// The status of a row.
namespace YdAttendanceStatus {
enum Code : int {
    Absent = 0,
    Normal = 1,
    Late = 2,
    LeftEarly = 3,
    LateAndLeftEarly = 4,
    RestDayWork = 5,
    Rest = 6,
};
}

// The three rest periods of the rules' Rest_time text that its restConfig
// bits switch on. Period numbers are 1 to 3; 0 means none.
class YdRestPeriods {
public:
    explicit YdRestPeriods(const YdAttendanceBasicRules &rules);

    int at(const QTime &t) const;
    int overlapping(const QTime &s, const QTime &e) const;
    int secondsInside(const QTime &s, const QTime &e) const;
    QTime start(int number) const { return m_periods[number - 1].start; }
    QTime end(int number) const { return m_periods[number - 1].end; }

private:
    struct Period {
        QTime start, end;
        bool enabled = false;
    };
    Period m_periods[3];
};

struct YdAttendanceVerdict {
    int status = YdAttendanceStatus::Absent;
    QTime signInTime; // invalid: none
    QTime signOutTime;
    float hours = 0; // overtime on a workday, hours worked on a rest day
};

// The entries a workday is judged on. With an even number of captures, all
// of them. With an odd number, captures that follow each other within
// moments count as one; if that still leaves an odd number, the first and the
// last capture stay (a lone capture stays alone). Make-up ranges always stay.
QList<YdAttendanceTimeEntry> pairableEntries(const QList<YdAttendanceTimeEntry> &entries);
// A workday: sign-in and sign-out states, excused ranges, rest periods and
// the overtime after the sign-out window. `entries` sorted by start.
YdAttendanceVerdict judgeWorkday(const YdAttendanceBasicRules &rules, const YdRestPeriods &rest,
                                 const QList<YdAttendanceTimeEntry> &entries);
// A rest day: the hours worked between pairs of entries.
YdAttendanceVerdict judgeRestDay(const YdAttendanceBasicRules &rules, const YdRestPeriods &rest,
                                 const QList<YdAttendanceTimeEntry> &entries);
