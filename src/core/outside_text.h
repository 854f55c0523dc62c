#pragma once
// Text that comes from outside the program (device, channel and group names,
// alarm texts, device replies): cleaned once where it enters, and made fit
// for a file name where a name becomes part of one.

#include <QString>

// True for the characters no name may hold: NUL and the other control
// characters below 0x20, and DEL. A NUL cuts the name wherever it is handed
// on as C text (file names, SDK records), so the part after it is lost.
bool isNameControlCharacter(QChar c);

// `text` without its control characters; everything else is kept as it is.
// Names read from a device or a device's JSON go through this once.
QString withoutControlCharacters(const QString &text);

// True for what a file name cannot hold on the program's systems: path
// separators, the characters Windows refuses in names, and control
// characters.
bool isFileNameUnsafe(QChar c);

// `name` as one field of a file name: every character a file name cannot
// hold becomes `replacement`, or is dropped when `replacement` is null.
QString fileNameField(const QString &name, QChar replacement = QLatin1Char('_'));

// `text` cut to at most `maxBytes` bytes of UTF-8, never inside a character.
QString boundedUtf8(const QString &text, int maxBytes);

class QLabel;

// Outside text as a tool tip: Qt shows a tip as rich text when it looks like
// HTML, so such a text is escaped (and kept on its lines); any other text is
// returned as it is.
QString plainToolTip(const QString &text);

// Shows outside text on `label` as the literal text it is: a name such as
// `<img src="/dev/zero">` is never read as markup.
void setPlainLabelText(QLabel *label, const QString &text);
