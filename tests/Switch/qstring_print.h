#pragma once
// Texts read in quotes in a failed expectation (GoogleTest finds it beside
// QString, in the global namespace).

#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
