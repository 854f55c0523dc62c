#include "language_choice.h"

#include "uilanguage.h"

#include <QLocale>

namespace {

struct LanguageRow {
    unsigned bit;
    const char *code;
    const char *file;
    const char *catalogue;
};

// Spelled as the shipped files are: Ukrainian uses UKR.xml with the Russian
// catalogue, Spanish SPA.xml with qt_sp.qm, Italian and Greek share qt_lt.qm,
// Vietnamese is VNU.xml.
const LanguageRow kLanguages[] = {
    {UiLanguageEnglish, "ENU", "/Language/ENU.xml", ""},
    {UiLanguageChineseSimplified, "CHS", "/Language/CHS.xml", "/qt_zh_CN.qm"},
    {UiLanguageRussian, "RUS", "/Language/RUS.xml", "/qt_ru.qm"},
    {UiLanguageGerman, "DEU", "/Language/DEU.xml", "/qt_de.qm"},
    {UiLanguageUkrainian, "UKA", "/Language/UKR.xml", "/qt_ru.qm"},
    {UiLanguageItalian, "ITA", "/Language/ITA.xml", "/qt_lt.qm"},
    {UiLanguageGreek, "ELL", "/Language/ELL.xml", "/qt_lt.qm"},
    {UiLanguagePolish, "PLK", "/Language/PLK.xml", "/qt_pl.qm"},
    {UiLanguageFrench, "FRA", "/Language/FRA.xml", "/qt_fr.qm"},
    {UiLanguageSpanish, "ESN", "/Language/SPA.xml", "/qt_sp.qm"},
    {UiLanguageKorean, "KOR", "/Language/KOR.xml", "/qt_ko.qm"},
    {UiLanguageTurkish, "TUR", "/Language/TUR.xml", ""},
    {UiLanguagePortugueseBrazil, "PTB", "/Language/PTB.xml", ""},
    {UiLanguagePortuguese, "PTG", "/Language/PTG.xml", ""},
    {UiLanguageDutch, "HOL", "/Language/HOL.xml", ""},
    // Traditional Chinese, Japanese, Arabic and Persian have no general file:
    // these names are where the files of the customers that use them go.
    {UiLanguageChineseTraditional, "CHT", "/Language/CHT.xml", ""},
    {UiLanguageJapanese, "JPN", "/Language/JPN.xml", ""},
    {UiLanguageBulgarian, "BRG", "/Language/BRG.xml", ""},
    {UiLanguageHungarian, "HUN", "/Language/HUN.xml", ""},
    {UiLanguageArabic, "ARA", "/Language/ARA.xml", ""},
    {UiLanguagePersian, "POS", "/Language/POS.xml", ""},
    {UiLanguageVietnamese, "VIE", "/Language/VNU.xml", ""},
};

} // namespace

LanguageChoice chooseLanguage(unsigned languageBit, const std::function<bool(int)> &hasFlag)
{
    // No customer language files are shipped with this build: every language
    // uses its general file.
    return chooseLanguage(languageBit, hasFlag, {});
}

LanguageChoice chooseLanguage(unsigned languageBit, const std::function<bool(int)> &hasFlag,
                              const std::vector<LanguageVariant> &variants)
{
    LanguageChoice choice{"ENU", "/Language/ENU.xml", QString()};
    for (const LanguageRow &row : kLanguages) {
        if (row.bit == languageBit) {
            choice = LanguageChoice{row.code, row.file, row.catalogue};
            break;
        }
    }
    if (choice.code == "ENU" && languageBit != UiLanguageEnglish)
        return choice;   // unknown values: English without variants
    for (const LanguageVariant &v : variants) {
        if (hasFlag && hasFlag(v.flag)) {
            choice.file = v.file;
            if (v.code)
                choice.code = v.code;
            break;
        }
    }
    return choice;
}

void setProgramLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
