#pragma once
// Texts of device log entries: the operation codes of entries read through
// the maker's SDK (0 to 127), and the English sub-type names that the device
// HTTP API sends, each turned into a text of the UI text table.

#include <QString>
#include <QStringList>

// Fills the operation texts in the language chosen at start-up; run once,
// right after the text table is loaded.
void buildDeviceLogTexts();
// The text of an operation code; empty outside 0 to 127 or before the build.
QString deviceLogText(int index);
// Appends the sub-type names and their texts in step, "All" first (291 rows;
// a few names repeat, and a map built in order keeps the later text).
void deviceLogSubTypes(QStringList &names, QStringList &texts);
