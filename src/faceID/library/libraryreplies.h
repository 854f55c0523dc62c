#pragma once
// How the recorders' face and plate library replies report their results.

#include <QJsonObject>
#include <QList>

namespace libraryreplies {

// "Result" of a reply's "data": a number, or one result per entry of a
// multi-entry request (an entry that is not a number counts as -1); empty
// when there is none.
QList<int> resultsOf(const QJsonObject &data);

} // namespace libraryreplies
