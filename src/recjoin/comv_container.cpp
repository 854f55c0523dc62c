/*
 * Writes and reads the index at the front of a merged container and classifies sources by name and
 * by first bytes. The builder copies sizes and offsets as given, while the parser insists that the
 * sources lie back to back, so the caller has to lay them out that way. For sources of 100 and 50
 * bytes the index takes 12 + 2 * 24 = 60 bytes, the offsets are 60 and 160, and the parsed total
 * is 210.
 */
#include "comv_container.h"

#include "record_probe.h"

#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace recjoin {

namespace {

void putU16(QByteArray &b, int at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
void putU32(QByteArray &b, int at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
void putU64(QByteArray &b, int at, quint64 v) { qToLittleEndian<quint64>(v, b.data() + at); }

} // namespace

// The suffix need only contain the tag, so "clip.mp4_old" counts as mp4. The directory is cut off
// first, so a dot in a folder name does not matter.
uint8_t kindBySuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return comv_unknown;
    const QString suffix = name.mid(dot + 1);
    if (suffix.contains(QLatin1String("rf")))
        return comv_rf;
    if (suffix.contains(QLatin1String("mp4")))
        return comv_mp4;
    if (suffix.contains(QLatin1String("avi")))
        return comv_avi;
    return comv_unknown;
}

uint8_t kindByContent(const char *data, size_t len)
{
    // The zero-filled copy lets the comparisons below read their full length even when the source
    // is shorter.
    char head[16] = {};
    std::memcpy(head, data, len < sizeof head ? len : sizeof head);
    if (len == 0)
        return comv_unknown;
    if (isFinishedRecordFileHead(head, sizeof head))
        return comv_rf;
    if (std::memcmp(head, "IMKH", 4) == 0)
        return comv_mp4;
    if (std::memcmp(head, "DHAV", 4) == 0)
        return comv_avi;
    return comv_unknown;
}

QByteArray buildComvHeader(const QVector<ComvEntry> &entries)
{
    const int n = entries.size();
    // Beyond this the 16-bit list length would wrap. An empty array means failure; an empty list
    // still gives a 12-byte header.
    if (n > kComvMaxSources)
        return {};
    QByteArray b(int(comvHeaderLength(n)), '\0');
    std::memcpy(b.data(), "COMV", 4);
    putU16(b, 4, quint16(n));
    putU16(b, 6, quint16(kComvEntrySize * n));
    for (int i = 0; i < n; ++i) {
        const ComvEntry &e = entries[i];
        if (e.size > kComvMaxSourceSize)
            return {};
        const int at = kComvHeaderSize + kComvEntrySize * i;
        putU32(b, at, kComvEntrySize);
        std::memcpy(b.data() + at + 4, "LIST", 4);
        b[at + 8] = char(e.kindBySuffix);
        b[at + 9] = char(e.kindByContent);
        putU16(b, at + 10, e.encrypted ? 1 : 0);
        putU32(b, at + 12, quint32(e.size));
        putU64(b, at + 16, e.offset);
    }
    return b;
}

// Check `ok` before using `entries`, which may hold the entries read before a later one failed.
// With `ok` false, `needed` greater than `len` means that more bytes are required.
ComvParse parseComvHeader(const char *data, size_t len)
{
    ComvParse r;
    if (len < size_t(kComvHeaderSize) || std::memcmp(data, "COMV", 4) != 0)
        return r;
    const quint16 n = qFromLittleEndian<quint16>(data + 4);
    const quint16 listLen = qFromLittleEndian<quint16>(data + 6);
    if (quint32(listLen) != quint32(n) * kComvEntrySize)
        return r;
    // The builder leaves these four bytes zero.
    if (qFromLittleEndian<quint32>(data + 8) != 0)
        return r;
    r.needed = comvHeaderLength(n);
    if (len < r.needed)
        return r;
    quint64 next = r.needed;
    r.entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char *e = data + kComvHeaderSize + kComvEntrySize * i;
        if (qFromLittleEndian<quint32>(e) != quint32(kComvEntrySize) || std::memcmp(e + 4, "LIST", 4) != 0)
            return r;
        const quint16 flag = qFromLittleEndian<quint16>(e + 10);
        if (flag > 1)
            return r;
        ComvEntry entry;
        entry.kindBySuffix = uint8_t(e[8]);
        entry.kindByContent = uint8_t(e[9]);
        entry.encrypted = flag == 1;
        entry.size = qFromLittleEndian<quint32>(e + 12);
        entry.offset = qFromLittleEndian<quint64>(e + 16);
        // Rules out gaps and overlaps; an empty source shares its offset with the next one.
        if (entry.offset != next)
            return r;
        next += entry.size;
        r.entries.append(entry);
    }
    r.totalSize = next;
    r.ok = true;
    return r;
}

} // namespace recjoin
