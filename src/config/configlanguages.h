#pragma once
// The interface languages the configuration pages offer: one bit each of
// "function-customize/LanguageMask", the text of its name, and the
// three-letter code a save puts into the settings record.

#include <QString>

class QComboBox;

// Text number of the name of language bit `bitIndex` (0 to 31); 0 past the table.
int languageTextId(int bitIndex);
// Code of a language bit value as the general page gives it.
QString generalLanguageCode(unsigned bit);
// Code of a language bit value as the file settings page gives it (its
// shorter table: English for anything it does not list).
QString fileLanguageCode(unsigned bit);

// Fills `list` with one item per bit of `mask` (rising order; value the bit)
// and selects the item of `current`, else the first item.
void fillLanguageList(QComboBox *list, unsigned mask, unsigned current);
// The index of `bit` among the set bits of `mask`; 0 when not in the mask.
int languageListIndex(unsigned mask, unsigned bit);
