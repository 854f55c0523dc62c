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

// A device's wall-clock time, carried as UTC (the device's clock read without
// any zone, as its records and events give it), as the same date and time of
// day in the computer's local reading: how the record searches and players
// read a device's record times. Invalid when t is invalid.
QDateTime deviceClockAsLocal(const QDateTime &t);

// Converts a Gregorian date text written with `format` to the same pattern in
// the Persian calendar. The widgets library installs its own converter; until
// then the Jalali calendar of Qt does the work.
using PersianCalendarConverter = std::function<QString(const QString &text, const QString &format)>;
void setPersianCalendarConverter(PersianCalendarConverter converter);
QString toPersianCalendarTextDefault(const QString &text, const QString &format);
