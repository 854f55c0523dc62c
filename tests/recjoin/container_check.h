#pragma once
// Test support: reads a merged container with plain offsets (independently of
// the tool's own reader) and compares it with the sources that went in.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

namespace recjoin::test {

struct ExpectedSource {
    QString name;        // path as given (its suffix decides the first kind byte)
    QByteArray bytes;    // content
    int kindBySuffix;
    int kindByContent;
};

QByteArray readAll(const QString &path);

// Checks every field of the container against the sources, in order.
::testing::AssertionResult containerMatches(const QByteArray &container, const QVector<ExpectedSource> &sources,
                                            bool encry);

} // namespace recjoin::test
