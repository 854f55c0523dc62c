#pragma once
// Dates and times written as text (database rows, device requests, file names,
// lists, reports) always use English (United States), whatever the interface
// language or the computer's own locale, so that month names and digits never
// change with them: Qt's QDate / QTime / QDateTime toString(format) and
// fromString(text, format) follow the system's locale, and a Persian or Arabic
// system would write and expect its own digits.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <string>

// The fixed locale of every date and time text.
const QLocale &textLocale();

QString formatDate(const QDate &date, const QString &format);
QString formatDateTime(const QDateTime &dateTime, const QString &format);
// An empty format gives the time as "hh:mm:ss".
QString formatTime(const QTime &time, const QString &format);

// The reverse of the above: texts written with `format` in the fixed locale,
// whatever the system's locale (Qt's own fromString follows it). Invalid when
// the text does not match.
QDate parseDate(const QString &text, const QString &format);
QDateTime parseDateTime(const QString &text, const QString &format);
QTime parseTime(const QString &text, const QString &format);

// As formatDate / formatDateTime; while the interface language is Persian the
// text is converted to the Persian calendar in the same pattern.
QString formatDateForLanguage(const QDate &date, const QString &format);
QString formatDateTimeForLanguage(const QDateTime &dateTime, const QString &format);

// The moment `seconds` before `t`, but never earlier than 00:00:00.000 of t's
// own day; invalid when t is invalid.
QDateTime subtractSecondsSameDay(const QDateTime &t, int seconds);

// ---- Which clock a time is read on ----
// Every time of the program is one of three kinds, converted in one place
// each (README, "Time zones"):
// - a device's wall clock: the date and time a recorder's or camera's clock
//   shows. Devices send it as seconds or microseconds since 1970 counted as
//   if that clock were UTC (record and frame times, AI, alarm and log times)
//   or as a text. It is held in a QDateTime of Qt::UTC spec, so that no rule
//   of this computer's zone skips, doubles or shifts it, and a length on it
//   is the difference of its fields;
// - an instant: a moment whatever the zone (ONVIF's UTC, certificates,
//   tokens, the cloud platform): seconds since 1970 of the moment, or a
//   QDateTime of Qt::UTC spec holding it;
// - the operator's local time: what this computer's clock shows (Qt's local
//   time): the clock, schedules, logs, file names, the local record index.

// The device clock showing `date` and `time`.
QDateTime deviceClock(const QDate &date, const QTime &time);
// The device clock of seconds since 1970 as a device counts them.
QDateTime deviceClockFromSeconds(qint64 seconds);
// The same of microseconds, rounded to the nearest second.
QDateTime deviceClockFromMicroseconds(quint64 microseconds);
// The fields of `t` (whatever its spec) as a device counts them: seconds
// since 1970, as if they were UTC.
qint64 deviceClockSeconds(const QDateTime &t);
// A device's clock text written with `format`; invalid when it does not match.
QDateTime parseDeviceClock(const QString &text, const QString &format);
// The operator's local time showing the fields of `wall` (a device clock, or
// any date-time taken by its fields): the form in which device times enter
// the local record index and the local time lines. Fields that the local
// clock skips (the hour of a spring change) name the moment as far past the
// skip's start, so that they stay a valid time in their order; in the hour
// shown twice (autumn) they name one of its two moments.
QDateTime deviceClockAsLocal(const QDateTime &wall);
// The fields of `local` (the operator's local time) as a device clock time:
// how a local time is asked of a device, or compared with its times.
QDateTime localAsDeviceClock(const QDateTime &local);

// The same clock for the code that speaks the SDKs' records of date and
// time fields (months and days from 1): a device clock's seconds as fields
// and back, and the "yyyy-MM-dd hh:mm:ss" text of its microseconds rounded
// to the nearest second (the SDKs' played-time texts).
struct DeviceClockFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
DeviceClockFields deviceClockFields(qint64 seconds);
qint64 deviceClockSeconds(const DeviceClockFields &fields);
std::string deviceClockText(quint64 microseconds);

// Converts a Gregorian date text written with `format` to the same pattern in
// the Persian calendar. The widgets library installs its own converter; until
// then the Jalali calendar of Qt does the work.
using PersianCalendarConverter = std::function<QString(const QString &text, const QString &format)>;
void setPersianCalendarConverter(PersianCalendarConverter converter);
QString toPersianCalendarTextDefault(const QString &text, const QString &format);
