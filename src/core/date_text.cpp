#include "date_text.h"

#include "model_settings.h"

#include <QCalendar>
#include <QMutex>
#include <QTimeZone>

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

bool interfaceIsPersian()
{
    Model_Settings *record = Model_Settings::instance();
    if (!record)
        return false;
    return settingUIntValue(record->customizeLanguageCurrent) == UiLanguagePersian;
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

QDateTime deviceClockAsLocal(const QDateTime &t)
{
    if (!t.isValid())
        return QDateTime();
    return QDateTime(t.date(), t.time(), Qt::LocalTime);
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
