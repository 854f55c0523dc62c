#pragma once
// The attendance rules in base.db: basic working-time rules, holidays,
// overtime levels, leave types and attendance types. The basic rules,
// holidays and levels are read once and served from memory, so the
// calculation never waits for the database.

#include "holiday_span.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

class QSqlQuery;

struct YdAttendanceBasicRules {
    int weekendSettings = 0; // bit (dayOfWeek - 1) set: a rest day
    int restConfig = 0;      // bit 1, 2, 4: rest period 1, 2, 3 applies
    int late = 0;            // minutes of tolerance
    int leaveEarly = 0;      // minutes of tolerance
    int noSignIn = 0;        // non-zero: a missing sign-in only counts as late
    int notSignedOut = 0;    // non-zero: a missing sign-out only counts as early
    QTime onDutyTime;
    QTime offDutyTime;
    QTime outEffectiveStart;
    QTime outEffectiveEnd;
    QTime inEffectiveStart;
    QTime inEffectiveEnd;
    QString restTime; // "hh:mm-hh:mm hh:mm-hh:mm hh:mm-hh:mm"
};

struct YdAttendanceHoliday {
    QString holiday;
    int days = 0;
    int holidayType = 0; // 1 fixed date, 2 n-th weekday of a month, 0 none
    int grade = 0;       // overtime level of the holiday, 0 none
    QDate date;          // first day
    bool annualCycle = false;
};

struct YdOvertimeLevel {
    bool levelState = false;
    // Per weekday, the band of overtime hours the level covers: "from-to".
    QString mon, tue, wed, thu, fri, sat, sun;
    double hourRatio = 1.0;
    // 1 on the chosen weekend level, 0 on the others, as stored. Records
    // handed to setOvertimeLevels may instead carry the chosen level's
    // number in every record; the save turns that into the stored form.
    int weekendOvertime = 0;

    const QString &band(int dayOfWeek) const;
};

class ydAttendanceConfigTable : public QObject {
    Q_OBJECT
public:
    using LevelMap = QMap<int, YdOvertimeLevel *>;

    // Reads the basic rules, holidays and levels (three blocking jobs).
    explicit ydAttendanceConfigTable(QObject *parent = nullptr);
    ~ydAttendanceConfigTable() override;

    // The program's one table object, made on first use (after the
    // database is open and upgraded).
    static ydAttendanceConfigTable *instance();
    // Tests and a database swap drop it; the next instance() reads anew.
    static void resetInstance();

    YdAttendanceBasicRules basicRules() const { return m_rules; }
    // Blocking, one transaction: every row is replaced by one. False (cache
    // unchanged, nothing kept) when a statement failed.
    bool setBasicRules(const YdAttendanceBasicRules &rules);

    QList<YdAttendanceHoliday> holidays() const { return m_holidays; }
    // Blocking, one transaction; false (cache unchanged) on a failure.
    bool setHolidays(const QList<YdAttendanceHoliday> &list);
    // The first holiday of the list covering the date, else the empty
    // holiday.
    YdAttendanceHoliday findHoliday(const QDate &date) const;
    // How `h` comes back in later years (holiday_span.h): a holiday of type 2
    // on its n-th weekday of the month worked out again in each year, any
    // other on its month and day; while the interface is Persian (where
    // holidays are entered in the Persian calendar), on the Persian months.
    static holidayspan::Rule holidayRule(const YdAttendanceHoliday &h);
    // Whether `h` covers `date` by that rule. The holiday page and its
    // calendar mark the same days, so what the operator sees marked is what
    // the calculation treats as a holiday.
    static bool holidayCovers(const YdAttendanceHoliday &h, const QDate &date);
    // `date` with the year `year`, its own month and day; invalid for
    // 29 February in a common year.
    static QDate moveToYear(const QDate &date, int year);

    // The cached map; the records stay valid as long as the table lives.
    LevelMap overtimeLevels() const { return m_levels; }
    // Blocking, one transaction. Takes over the records. On success the
    // cache holds the given levels (an empty map keeps the cached levels
    // while the table is emptied); false, with cache and table unchanged,
    // when a statement failed.
    bool setOvertimeLevels(const LevelMap &levels);
    // The weighted hours of `hours` overtime on `date`.
    float overtimeHours(const QDate &date, float hours) const;
    // The number of the chosen weekend level, 0 for none.
    int weekendLevel() const;

    void loadAttendanceTypes(QMap<QString, QStringList> *out);
    bool deleteAttendanceTypes();
    void insertAttendanceTypes(const QMap<QString, QStringList> &types, const QStringList &leaveTypes);
    void loadLeaveTypes(QStringList *out);
    bool deleteLeaveTypes();
    void insertLeaveTypes(const QStringList &leaveTypes);
    // Blocking: leave types and attendance types replaced in one
    // transaction; false, nothing kept, when a statement failed.
    bool replaceTypes(const QStringList &leaveTypes, const QMap<QString, QStringList> &types);

    // Creates the attendance tables an older file lacks and adds the rest
    // period columns, on the query of the one upgrade transaction.
    static void upgradeSchema(QSqlQuery &q);

private:
    void loadBasicRules();
    void loadHolidays();
    void loadLevels();

    YdAttendanceBasicRules m_rules;
    QList<YdAttendanceHoliday> m_holidays;
    LevelMap m_levels;
    // Every level record the table was handed or read: copies of the map
    // handed out may still point to replaced ones, so they live as long as
    // the table.
    QSet<YdOvertimeLevel *> m_ownedLevels;
};
