#pragma once
// Which language files start-up loads for the "function-customize/
// LanguageCurrent" setting: the three-letter code, the language file (loaded
// into the UI text table) and the optional Qt catalogue, all relative to the
// program folder.

#include <QString>

#include <functional>
#include <vector>

struct LanguageChoice {
    QString code;        // e.g. "ENU"; stored in Model_Settings::languageCode
    QString file;        // e.g. "/Language/ENU.xml"
    QString qtCatalogue; // e.g. "/qt_ru.qm"; empty for none
};

// A customer's own language file: the first pair of a language whose customer
// profile flag is set gives the file (and may change the code).
struct LanguageVariant {
    int flag;
    const char *file;
    const char *code;   // null: keep the language's code
};

// The choice for `languageBit`; anything that is not exactly one known bit
// gives English. `hasFlag` tells which customer profile flags are set.
LanguageChoice chooseLanguage(unsigned languageBit, const std::function<bool(int)> &hasFlag);
// The same with an explicit variant list for the language (tests, and the
// languages whose customer files are shipped).
LanguageChoice chooseLanguage(unsigned languageBit, const std::function<bool(int)> &hasFlag,
                              const std::vector<LanguageVariant> &variants);

// The locale the program shows numbers and dates in, whatever the system's:
// set as the process starts, before any widget, so that a count on a button
// reads the same on a Persian or an Arabic system. Stored text never takes
// it (that is the C locale's).
void setProgramLocale();
