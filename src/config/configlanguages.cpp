/*
 * Maps single-bit language values to name texts and codes through one table indexed by bit
 * position, and keeps combo box rows and row indexes in the same rising bit order.
 */
#include "configlanguages.h"

#include "language_text.h"

#include <QComboBox>

namespace {

struct Language {
    int text;
    const char *code;
};

// Bit index -> name text and code. Bits 10 and 22 stand for customer
// builds of English.
const Language kLanguages[] = {
    {327, "ENU"}, {323, "CHS"}, {348, "RUS"}, {330, "DEU"}, {350, "UKA"}, {334, "ITA"},  {331, "ELL"},
    {336, "PLK"}, {329, "FRA"}, {338, "ESN"}, {336, "ENU"}, {351, "KOR"}, {347, "TUR"},  {337, "PTB"},
    {337, "PTG"}, {346, "HOL"}, {324, "CHT"}, {335, "JPN"}, {342, "BRG"}, {333, "HUN"},  {343, "ARA"},
    {353, "POS"}, {2578, "ENU"},
};
constexpr int kLanguageCount = int(std::size(kLanguages));

// Gives -1 for zero or for a value with several bits set, which the callers turn into their
// defaults.
int bitIndexOf(unsigned bit)
{
    for (int i = 0; i < 32; ++i)
        if (bit == (1u << i))
            return i;
    return -1;
}

} // namespace

int languageTextId(int bitIndex) { return bitIndex >= 0 && bitIndex < kLanguageCount ? kLanguages[bitIndex].text : 0; }

QString generalLanguageCode(unsigned bit)
{
    const int i = bitIndexOf(bit);
    return QString::fromLatin1(i >= 0 && i < kLanguageCount ? kLanguages[i].code : "ENU");
}

// Bit 20 gives "ENU" here but "ARA" from generalLanguageCode.
QString fileLanguageCode(unsigned bit)
{
    // The file page's table ends with Hungarian (bit 19) and has no
    // customer English codes of its own.
    constexpr int kLastListed = 19;
    const int i = bitIndexOf(bit);
    return i > 0 && i <= kLastListed ? generalLanguageCode(bit) : QStringLiteral("ENU");
}

void fillLanguageList(QComboBox *list, unsigned mask, unsigned current)
{
    list->clear();
    // Mask bits past the table still get a row, named by text 0, so rows stay in step with
    // languageListIndex.
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i))
            list->addItem(languageText(languageTextId(i)), 1u << i);
    const int at = list->findData(current);
    list->setCurrentIndex(at >= 0 ? at : 0);
}

int languageListIndex(unsigned mask, unsigned bit)
{
    if (!(mask & bit) || bitIndexOf(bit) < 0)
        return 0;
    int n = 0;
    // Counts the set bits below: mask 22 (bits 1, 2 and 4) with bit value 16 gives 2, the third
    // row.
    for (int i = 0; i < bitIndexOf(bit); ++i)
        n += (mask >> i) & 1u;
    return n;
}
