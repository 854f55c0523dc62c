#pragma once
// The table of user-visible texts. Every text the operator sees is looked up by
// its number: the 0-based position of its <string> element in the language file
// chosen at start-up. Code never holds user-visible literals.

#include <QString>
#include <QStringList>

class QIODevice;

// One loaded language file.
struct LanguageTextTable {
    int count = 0;      // number of texts after loading
    QStringList texts;  // in file order; the index is the text number
};

// Reads the language file at `path` into a new process-wide table. A missing or
// unreadable file gives an empty table; a malformed one keeps the texts read
// before the first error. Called once by start-up before any lookup runs.
void loadLanguageTable(const QString &path);

// The texts of one language file, read from `device`, in number order (the
// loader's parsing step, without touching the process-wide table).
QStringList readLanguageTexts(QIODevice &device);

// The texts of the language file at `path`, as loadLanguageTable reads them
// (none for a missing or unreadable file), without touching the table: safe
// on any thread, so that start-up can read the file while it does other work.
QStringList readLanguageFile(const QString &path);

// Makes `texts` the process-wide table, as loadLanguageTable does with the
// texts it read.
void installLanguageTexts(const QStringList &texts);

// The text with number `n`; the empty string when the table has no such text
// (or when no table was loaded). Safe from any thread once loading is done.
QString languageText(int n);

// The loaded table, or null before the first load.
const LanguageTextTable *languageTextTable();

// Texts several subsystems show for the same thing: the record entry of a
// video cell's menu (live, e-map, playback) and the local recording page's
// buttons. "Stop" alone read like the menu's other Stop, which ends the video.
constexpr int kStartRecordingText = 260, kStopRecordingText = 3503;
