/*
 * Compares a container held in memory with the sources it should hold and returns a gtest result
 * that describes the first mismatch. readAll loads a file into such a byte array. The total size
 * is checked before anything else, because the later field reads use raw pointers and rely on the
 * header and entries being there. Sources must follow one another in list order without gaps.
 */
#include "container_check.h"

#include <QFile>
#include <QtEndian>

namespace recjoin::test {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

::testing::AssertionResult containerMatches(const QByteArray &c, const QVector<ExpectedSource> &sources, bool encry)
{
    const int n = sources.size();
    // Twelve fixed bytes, then 24 per source. Two sources of 100 and 50 bytes give a header of 60,
    // data at offsets 60 and 160, and a total of 210.
    const int headerLen = 12 + 24 * n;
    qint64 total = headerLen;
    for (const ExpectedSource &s : sources)
        total += s.bytes.size();
    if (c.size() != total)
        return ::testing::AssertionFailure() << "container is " << c.size() << " bytes, expected " << total;
    if (c.left(4) != "COMV")
        return ::testing::AssertionFailure() << "no COMV magic";
    if (qFromLittleEndian<quint16>(c.constData() + 4) != n)
        return ::testing::AssertionFailure() << "count field";
    if (qFromLittleEndian<quint16>(c.constData() + 6) != 24 * n)
        return ::testing::AssertionFailure() << "list length field";
    if (qFromLittleEndian<quint32>(c.constData() + 8) != 0)
        return ::testing::AssertionFailure() << "bytes 8-11 not zero";
    quint64 offset = quint64(headerLen);
    for (int i = 0; i < n; ++i) {
        const char *e = c.constData() + 12 + 24 * i;
        const ExpectedSource &s = sources[i];
        if (qFromLittleEndian<quint32>(e) != 24 || QByteArray(e + 4, 4) != "LIST")
            return ::testing::AssertionFailure() << "entry " << i << " length or tag";
        // The cast keeps values above 127 from turning negative where char is signed.
        if (uint8_t(e[8]) != s.kindBySuffix)
            return ::testing::AssertionFailure() << "entry " << i << " kind by suffix " << int(uint8_t(e[8]))
                                                 << ", expected " << s.kindBySuffix;
        if (uint8_t(e[9]) != s.kindByContent)
            return ::testing::AssertionFailure() << "entry " << i << " kind by content " << int(uint8_t(e[9]))
                                                 << ", expected " << s.kindByContent;
        if (qFromLittleEndian<quint16>(e + 10) != (encry ? 1 : 0))
            return ::testing::AssertionFailure() << "entry " << i << " encryption flag";
        if (qFromLittleEndian<quint32>(e + 12) != quint32(s.bytes.size()))
            return ::testing::AssertionFailure() << "entry " << i << " size";
        if (qFromLittleEndian<quint64>(e + 16) != offset)
            return ::testing::AssertionFailure() << "entry " << i << " offset " << qFromLittleEndian<quint64>(e + 16)
                                                 << ", expected " << offset;
        if (c.mid(int(offset), s.bytes.size()) != s.bytes)
            return ::testing::AssertionFailure() << "bytes of source " << i << " differ";
        // Advances by the expected size, so each entry's offset is checked against the sources and
        // not against the previous entry.
        offset += quint64(s.bytes.size());
    }
    return ::testing::AssertionSuccess();
}

} // namespace recjoin::test
