#pragma once
// The plate CSV file of a plate group: a header line, then one plate per
// record with 11 fields (plate number, colour word, brand, type, owner, sex
// word, identity number, phone, domicile, occupation, remark). Written as
// UTF-8 with line feeds; a field holding a comma, a quote or a line feed is
// quoted (quotes doubled), carriage returns are dropped, and a field that a
// spreadsheet would take for a formula (leading = + - @ or a tab) is made
// inert with a leading apostrophe, which the reader takes off again. Pure
// functions over bytes, so that every file can be checked before anything
// is sent.

#include "lpinfo.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platecsv {

constexpr int kFields = 11;

// A field as it is written: no carriage return, inert for spreadsheets,
// quoted where it must be.
QString encodeField(const QString &value);

// The file: the header titles (each followed by ","), then one line per
// plate object of a device reply ("Id", "PlateColor", ... "Remark"; a
// missing text is empty, a missing number 0), each line ending in "\n".
QByteArray write(const QStringList &headerTitles, const QJsonArray &plates);

struct ReadResult {
    QList<PlateRecord> records; // the good records, in file order
    QList<int> badLines;        // 1-based line numbers of the records refused
    int recordLines = 0;        // records after the header, good or bad
};

// Reads a file's bytes (UTF-8, a leading byte-order mark allowed). The first
// record is the header and is skipped; blank lines are skipped. A record is
// refused, by the line it starts on, when its plate number is empty, its
// quoting is broken or it is not valid UTF-8. Fields beyond the eleventh
// are ignored; missing ones stay empty (colour and sex 0).
ReadResult parse(const QByteArray &bytes);

// Writes `write`'s bytes into `path`, truncating what the file held; false
// (with the diagnostic "open file fail") when it cannot be opened or written.
bool writeFile(const QString &path, const QStringList &headerTitles, const QJsonArray &plates);

} // namespace platecsv
