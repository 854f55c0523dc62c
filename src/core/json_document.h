#pragma once
// JSON documents read from outside (devices' replies and reports, the cloud,
// files). A member whose key comes again later in its object is read by
// nobody (the last one counts), but Qt 5.15's parser never frees such a
// member's array or object: a device that repeats a member in each report
// would grow the program by every report. In an object of 17 members or
// more, Qt's parser also keeps the wrong member of a repeated key.

#include <QByteArray>
#include <QJsonDocument>
#include <QPair>
#include <QVector>

namespace yd::json {

// What QJsonDocument::fromJson(text, error) gives, with the same errors and
// offsets, read as if each member whose key comes again later in its object
// were not there: the last member of a key is the one kept, and no earlier
// one is built.
QJsonDocument parse(const QByteArray &text, QJsonParseError *error = nullptr);

// The [begin, end) byte ranges parse() leaves out: each a whole member (key,
// value and the comma after it) whose key comes again later in its object,
// as Qt's parser reads the text up to where it would refuse it. A member
// holding a number Qt may refuse (an exponent, many digits) is kept, so that
// Qt's verdict on the text stays its own. `qtMixesUp`, when given, hears
// whether an object of the text is one whose repeated key Qt reads wrongly
// (17 members or more, or a key holding a NUL among them).
QVector<QPair<int, int>> repeatedMembers(const QByteArray &text, bool *qtMixesUp = nullptr);

} // namespace yd::json
