#pragma once
// Live readers of single ini settings, and date texts in the calendar of the
// UI language.

#include "widgets_env.h"

#include <QString>

int settingIntValue(const SettingKey &key);
unsigned settingUIntValue(const SettingKey &key);
// True when the UI language is Persian.
bool uiLanguageIsPersian();
// The Persian form of a Gregorian date text when the UI runs in Persian.
QString localizedDateText(const QString &text, const QString &format);
// The Gregorian form of a Persian date text when the UI runs in Persian.
QString delocalizedDateText(const QString &text, const QString &format);
// Dates shown to the operator: the fixed English (United States) locale, then
// the Persian calendar when the UI runs in Persian.
QString formatDateText(const QDate &date, const QString &format);
QString formatTimeText(const QTime &time, const QString &format);
QString formatDateForUi(const QDate &date, const QString &format);
QString formatDateTimeForUi(const QDateTime &dateTime, const QString &format);
