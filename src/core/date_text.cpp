#include "date_text.h"

#include "persiandate.h"

#include <QCalendar>
#include <QMutex>
#include <QTimeZone>

#include <cstdio>
#include <ctime>

namespace {

// Qt 5 makes the Gregorian calendar that every date text is written with on
// its first use, without a lock: threads that write their first date texts
// at the same moment can get an empty text back (or crash). Made here, while
// the program is still loading on one thread, it is only read later.
[[maybe_unused]] const bool calendarMadeAtLoad = QCalendar().isValid();

PersianCalendarConverter &converterSlot()
{
    static PersianCalendarConverter c;
    return c;
}

QMutex &converterMutex()
{
    static QMutex m;
    return m;
}

QString toPersian(const QString &text, const QString &format)
{
    PersianCalendarConverter c;
    {
        QMutexLocker lock(&converterMutex());
        c = converterSlot();
    }
    return c ? c(text, format) : toPersianCalendarTextDefault(text, format);
}

} // namespace

const QLocale &textLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString formatDate(const QDate &date, const QString &format)
{
    return textLocale().toString(date, format);
}

QString formatDateTime(const QDateTime &dateTime, const QString &format)
{
    return textLocale().toString(dateTime, format);
}

QString formatTime(const QTime &time, const QString &format)
{
    // A date format cannot describe a time; an empty format means the usual
    // clock text rather than literal date letters.
    return textLocale().toString(time, format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
}

QDate parseDate(const QString &text, const QString &format)
{
    return textLocale().toDate(text, format);
}

QDateTime parseDateTime(const QString &text, const QString &format)
{
    return textLocale().toDateTime(text, format);
}

QTime parseTime(const QString &text, const QString &format)
{
    return textLocale().toTime(text, format);
}

QString formatDateForLanguage(const QDate &date, const QString &format)
{
    const QString text = formatDate(date, format);
    return interfaceIsPersian() ? toPersian(text, format) : text;
}

QString formatDateTimeForLanguage(const QDateTime &dateTime, const QString &format)
{
    const QString text = formatDateTime(dateTime, format);
    return interfaceIsPersian() ? toPersian(text, format) : text;
}

QDateTime subtractSecondsSameDay(const QDateTime &t, int seconds)
{
    if (!t.isValid())
        return QDateTime();
    const QDateTime r = t.addSecs(-qint64(seconds));
    if (r.date() == t.date())
        return r;
    // The day's first moment: 00:00, or the end of the skipped hour on a day
    // whose summer time begins at midnight (00:00 does not exist there).
    switch (t.timeSpec()) {
    case Qt::TimeZone: return t.date().startOfDay(t.timeZone());
    case Qt::OffsetFromUTC: return t.date().startOfDay(Qt::OffsetFromUTC, t.offsetFromUtc());
    default: return t.date().startOfDay(t.timeSpec());
    }
}

QDateTime deviceClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime deviceClockFromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QDateTime deviceClockFromMicroseconds(quint64 microseconds)
{
    return deviceClockFromSeconds(qint64((microseconds + 500000) / 1000000));
}

qint64 deviceClockSeconds(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime parseDeviceClock(const QString &text, const QString &format)
{
    // Read in local time, fields that the local clock skips would come back
    // invalid: the text is read as UTC, which skips none.
    const QDateTime t = textLocale().toDateTime(text + QLatin1String(" UTC"), format + QLatin1String(" t"));
    return t.isValid() ? deviceClock(t.date(), t.time()) : QDateTime();
}

QDateTime deviceClockAsLocal(const QDateTime &wall)
{
    if (!wall.isValid())
        return QDateTime();
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    if (local.isValid())
        return local;
    // Skipped by the local clock: read with the offset in force before the
    // skip, found on the last valid hour before it.
    const qint64 fields = deviceClockSeconds(wall);
    for (int hours = 1; hours <= 48; ++hours) {
        const QDateTime before = deviceClockFromSeconds(fields - qint64(hours) * 3600);
        const QDateTime earlier(before.date(), before.time(), Qt::LocalTime);
        if (earlier.isValid())
            return QDateTime::fromSecsSinceEpoch(fields - earlier.offsetFromUtc(), Qt::LocalTime);
    }
    return QDateTime();
}

DeviceClockFields deviceClockFields(qint64 seconds)
{
    // The C library's breakdown in UTC: no zone, and every value a time_t
    // holds, not only the years a QDateTime writes.
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    DeviceClockFields f;
    if (!gmtime_r(&t, &tm))
        return f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
    return f;
}

qint64 deviceClockSeconds(const DeviceClockFields &fields)
{
    std::tm tm{};
    tm.tm_year = fields.year - 1900;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.minute;
    tm.tm_sec = fields.second;
    return qint64(timegm(&tm));
}

std::string deviceClockText(quint64 microseconds)
{
    const DeviceClockFields f = deviceClockFields(qint64((microseconds + 500000) / 1000000));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                  f.second);
    return buf;
}

QDateTime localAsDeviceClock(const QDateTime &local)
{
    if (!local.isValid())
        return QDateTime();
    const QDateTime shown = local.toLocalTime();
    return deviceClock(shown.date(), shown.time());
}

void setPersianCalendarConverter(PersianCalendarConverter converter)
{
    QMutexLocker lock(&converterMutex());
    converterSlot() = std::move(converter);
}

QString toPersianCalendarTextDefault(const QString &text, const QString &format)
{
    const QDateTime moment = textLocale().toDateTime(text, format);
    if (!moment.isValid())
        return text;
    return textLocale().toString(moment, format, QCalendar(QCalendar::System::Jalali));
}
