/*
 * Builds frame records and whole recordings as byte arrays in memory, with numbers stored
 * little-endian whatever the host. recordFile writes a 56-byte header, appends padded frames while
 * gathering index entries, and for a finished file adds the trailer and then goes back to patch
 * the header. plainFrames uses the same padded records without a header, and videoSequence
 * supplies repeatable input for both.
 */
#include "record_writer.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <cstring>

namespace recjoin::test {

namespace {

void appendU16(QByteArray &b, uint16_t v)
{
    char x[2];
    qToLittleEndian<quint16>(v, x);
    b.append(x, 2);
}
void appendU32(QByteArray &b, uint32_t v)
{
    char x[4];
    qToLittleEndian<quint32>(v, x);
    b.append(x, 4);
}
void appendU64(QByteArray &b, uint64_t v)
{
    char x[8];
    qToLittleEndian<quint64>(v, x);
    b.append(x, 8);
}
void putU64(QByteArray &b, int at, uint64_t v) { qToLittleEndian<quint64>(v, b.data() + at); }

} // namespace

QByteArray frameBytes(const TestFrame &f)
{
    QByteArray b("YDFm", 4);
    b.append(f.type);
    b.append(char(f.codec));
    b.append(char(f.channel));
    b.append(char(f.flags));
    appendU32(b, f.sequence);
    appendU32(b, uint32_t(f.payload.size()));
    appendU64(b, f.absoluteTime);
    appendU64(b, f.absoluteTime); // time stamp: the same value inside the library
    // Both branches add 8 bytes to the 32 before them, so the header is 40 bytes for every type,
    // which the padding in appendRecord relies on.
    if (f.type == 'A') {
        appendU32(b, 8000);
        b.append(char(1));
        b.append(char(8));
        appendU16(b, 160);
    } else {
        appendU16(b, 1920);
        appendU16(b, 1080);
        b.append(QByteArray(4, '\0'));
    }
    b.append(f.payload);
    return b;
}

static void appendRecord(QByteArray &out, const TestFrame &f)
{
    out.append(frameBytes(f));
    // A 1-byte payload gives 41 bytes and 7 of padding; an empty one gives 40 and, through the
    // outer remainder, 0 instead of 8.
    const int pad = int((8 - (f.payload.size() + 40) % 8) % 8);
    out.append(QByteArray(pad, '\0'));
}

QByteArray plainFrames(const QVector<TestFrame> &frames)
{
    QByteArray out;
    for (const TestFrame &f : frames)
        appendRecord(out, f);
    return out;
}

QByteArray recordFile(const QVector<TestFrame> &frames, bool finished, bool backInfo)
{
    QByteArray out("ALYDFile", 8);
    appendU32(out, 16);
    out.append("Data", 4);
    appendU64(out, 0);
    // Taken from the global generator, so two files built from the same frames still differ in
    // bytes 24 to 39.
    for (int i = 0; i < 4; ++i)
        appendU32(out, QRandomGenerator::global()->generate()); // file identifier
    out.append(QByteArray(16, '\0'));

    struct Entry {
        uint64_t time, offset;
    };
    QVector<Entry> index;
    bool waiting = true;
    uint64_t begin = 0, end = 0;
    int channel = 0;
    for (const TestFrame &f : frames) {
        if (waiting) {
            if (f.type != 'I')
                continue;
            waiting = false;
            begin = f.absoluteTime;
            channel = f.channel;
        }
        if (f.type == 'I' || f.type == 'V') {
            // The size is read before the record is appended, so the offset is where the frame
            // starts; the first one is 56.
            index.append({f.absoluteTime, uint64_t(out.size())});
            end = f.absoluteTime;
        }
        appendRecord(out, f);
    }
    // Size 56 means no 'I' frame came, and the file then stays unfinished even when finished is
    // true.
    if (!finished || out.size() == 56)
        return out;

    const uint64_t trailer = uint64_t(out.size());
    out.append("ListIdx\0", 8);
    appendU16(out, 0);
    appendU16(out, 16);
    appendU32(out, uint32_t(index.size() * 16));
    for (const Entry &e : index) {
        appendU64(out, e.time);
        appendU64(out, e.offset);
    }
    if (backInfo) {
        QByteArray block(512, '\0');
        std::memcpy(block.data(), "BackInfo", 8);
        qToLittleEndian<quint32>(512, block.data() + 8);
        block[12] = char(channel);
        putU64(block, 112, begin);
        putU64(block, 120, end);
        out.append(block);
    }
    // These values are known only after the frames are written, so the zeros and "Data" from the
    // start are overwritten in place.
    putU64(out, 16, trailer);
    putU64(out, 40, begin);
    putU64(out, 48, end);
    std::memcpy(out.data() + 12, "Full", 4);
    return out;
}

QVector<TestFrame> videoSequence(int count, int gop, bool audio, uint32_t seed, uint64_t startTime)
{
    QVector<TestFrame> frames;
    QRandomGenerator rng(seed);
    uint32_t vseq = 0, aseq = 0;
    for (int i = 0; i < count; ++i) {
        TestFrame v;
        v.type = (i % gop == 0) ? 'I' : 'P';
        v.sequence = vseq++;
        v.absoluteTime = startTime + uint64_t(i) * 40000;
        v.payload = QByteArray(int(rng.bounded(v.type == 'I' ? 2000 : 300) + 1), char('a' + i % 26));
        frames.append(v);
        if (audio) {
            TestFrame a;
            a.type = 'A';
            a.sequence = aseq++;
            a.absoluteTime = v.absoluteTime + 1000;
            // 160 to 167 bytes reach each of the eight paddings, 0 to 7.
            a.payload = QByteArray(160 + int(rng.bounded(8)), char(0x55));
            frames.append(a);
        }
    }
    return frames;
}

} // namespace recjoin::test
