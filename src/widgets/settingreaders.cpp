/*
 * Reads single settings afresh on each call and builds date texts from them. The date functions
 * first format in a fixed locale, then pass the text on to the Persian conversion if the language
 * setting asks for it, so a language change shows at the next call.
 */
#include "settingreaders.h"

#include "persiandate.h"

#include <QDateTime>
#include <QLocale>
#include <QSettings>

int settingIntValue(const SettingKey &key)
{
    QSettings *s = WidgetsEnv::instance().settings();
    const QVariant v = s ? s->value(key.key, key.defaultValue) : QVariant(key.defaultValue);
    // The default stands in only for a missing key or missing settings. A stored value of another
    // type is converted: the text "12" gives 12, but "abc" gives 0, not the default.
    if (v.type() == QVariant::Int)
        return v.toInt();
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : 0;
}

unsigned settingUIntValue(const SettingKey &key)
{
    QSettings *s = WidgetsEnv::instance().settings();
    const QVariant v = s ? s->value(key.key, unsigned(key.defaultValue)) : QVariant(unsigned(key.defaultValue));
    if (v.type() == QVariant::UInt)
        return v.toUInt();
    bool ok = false;
    const unsigned u = v.toUInt(&ok);
    return ok ? u : 0;
}

bool uiLanguageIsPersian()
{
    return settingUIntValue(languageSettingKey()) == UiLanguagePersian;
}

QString localizedDateText(const QString &text, const QString &format)
{
    return uiLanguageIsPersian() ? toPersianDateText(text, format) : QString(text);
}

QString delocalizedDateText(const QString &text, const QString &format)
{
    return uiLanguageIsPersian() ? toGregorianDateText(text, format) : QString(text);
}

namespace {
QLocale usLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
} // namespace

QString formatDateText(const QDate &date, const QString &format)
{
    return usLocale().toString(date, format);
}

QString formatTimeText(const QTime &time, const QString &format)
{
    return usLocale().toString(time, format.isEmpty() ? QStringLiteral("ddd MMM d yyyy") : format);
}

QString formatDateForUi(const QDate &date, const QString &format)
{
    // The same format goes to both steps, because the conversion works on the finished text and
    // not on the date.
    return localizedDateText(formatDateText(date, format), format);
}

QString formatDateTimeForUi(const QDateTime &dateTime, const QString &format)
{
    return localizedDateText(usLocale().toString(dateTime, format), format);
}
