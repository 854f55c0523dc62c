// The container layout, the kind codes and the recording reader.
#include "comv_container.h"
#include "record_probe.h"
#include "record_writer.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace recjoin;
using namespace recjoin::test;

// The kind comes from looking for known names inside the suffix after the last dot, not from an
// exact match. "rfx" therefore counts as rf, and "xmp4rf", which holds both names, gives comv_rf
// because rf goes before mp4. A dot in a directory name does not count: /d.rf/noext has no suffix.
TEST(ContainerKinds, KindBySuffixFollowsTheCaseSensitiveSubstringOrder)
{
    struct Case {
        const char *path;
        int kind;
    } cases[] = {
        {"/d/a.rf", comv_rf},        {"/d/a.rfx", comv_rf},   {"/d/a.mp4", comv_mp4},
        {"/d/a.MP4", comv_unknown},  {"/d/a.avi", comv_avi},  {"/d/a.mkv", comv_unknown},
        {"/d/noext", comv_unknown},  {"/d.rf/noext", comv_unknown}, {"/d/a.mp4.rf", comv_rf},
        {"/d/a.rf.mp4", comv_mp4},   {"/d/a.xmp4rf", comv_rf}, {"/d/a.", comv_unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kindBySuffix(QString::fromUtf8(c.path)), c.kind) << c.path;
}

// A head starting with "ALYDFile" counts as comv_rf only with "Full" at bytes 12 to 15, so the
// 15-byte head ending in "Ful" stays unknown. IMKH decides by its four bytes, whatever follows
// them. Short, empty and all-zero heads give comv_unknown.
TEST(ContainerKinds, KindByContentFromTheFirstBytes)
{
    const QByteArray finished = recordFile(videoSequence(4, 2, false, 1));
    const QByteArray unfinished = recordFile(videoSequence(4, 2, false, 1), false);
    struct Case {
        QByteArray head;
        int kind;
    } cases[] = {
        {finished, comv_rf},
        {unfinished, comv_unknown}, // "Data": not finished
        {QByteArray("ALYDFile\x10\0\0\0Ful", 15), comv_unknown},
        {QByteArray("IMKH"), comv_mp4},
        {QByteArray("IMKHxxxxALYDFile"), comv_mp4},
        {QByteArray("DHAV\1\2\3"), comv_avi},
        {QByteArray("QELTFile\x10\0\0\0Full", 16), comv_unknown},
        {QByteArray("DHA"), comv_unknown},
        {QByteArray(), comv_unknown},
        {QByteArray(16, '\0'), comv_unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kindByContent(c.head.constData(), size_t(c.head.size())), c.kind) << c.head.left(16).toHex().constData();
}

// Offsets run on from the end of the header: 12 + 3 * 24 = 84, then 184, and 184 again after the
// empty source. The last size is the largest a 32-bit field holds, so the total, 184 + 4294967295,
// needs 64 bits.
TEST(ContainerHeader, BuildsAndReadsBackEntries)
{
    QVector<ComvEntry> entries;
    quint64 offset = comvHeaderLength(3);
    const quint64 sizes[] = {100, 0, 0xFFFFFFFFull};
    for (int i = 0; i < 3; ++i) {
        ComvEntry e;
        e.kindBySuffix = uint8_t(i);
        e.kindByContent = uint8_t(i == 1 ? comv_unknown : i);
        e.encrypted = i == 2;
        e.size = sizes[i];
        e.offset = offset;
        offset += sizes[i];
        entries.append(e);
    }
    const QByteArray h = buildComvHeader(entries);
    ASSERT_EQ(h.size(), 12 + 72);
    const ComvParse p = parseComvHeader(h.constData(), size_t(h.size()));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.entries.size(), 3);
    EXPECT_EQ(p.totalSize, offset);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.entries[i].size, entries[i].size);
        EXPECT_EQ(p.entries[i].offset, entries[i].offset);
        EXPECT_EQ(p.entries[i].kindBySuffix, entries[i].kindBySuffix);
        EXPECT_EQ(p.entries[i].kindByContent, entries[i].kindByContent);
        EXPECT_EQ(p.entries[i].encrypted, entries[i].encrypted);
    }
}

// An empty array is how the builder refuses. A size one above 0xFFFFFFFF would wrap to 0 in its
// field, and one source too many is refused while exactly kComvMaxSources passes.
TEST(ContainerHeader, RefusesWhatTheFieldsCannotHold)
{
    ComvEntry big;
    big.size = 0x100000000ull; // 4 GiB: beyond the 32-bit size field
    big.offset = comvHeaderLength(1);
    EXPECT_TRUE(buildComvHeader({big}).isEmpty());
    EXPECT_TRUE(buildComvHeader(QVector<ComvEntry>(kComvMaxSources + 1)).isEmpty());
    EXPECT_FALSE(buildComvHeader(QVector<ComvEntry>(kComvMaxSources)).isEmpty());
}

// Each case overwrites bytes in place in a valid two-entry header of 12 + 2 * 24 = 60 bytes, so
// one field at a time goes wrong. The list length turns from 48 to 49, the entry length from 24 to
// 25, the first offset from 60 to 61 and the second from 70 to 71: even a one-byte gap has to be
// refused.
TEST(ContainerHeader, ParseRejectsMalformedHeaders)
{
    ComvEntry e;
    e.size = 10;
    e.offset = comvHeaderLength(2);
    ComvEntry f = e;
    f.offset = e.offset + 10;
    const QByteArray good = buildComvHeader({e, f});
    // Without this check a header that was bad from the start would let the cases below pass for
    // the wrong reason.
    ASSERT_TRUE(parseComvHeader(good.constData(), size_t(good.size())).ok);
    struct Case {
        const char *what;
        int at;
        QByteArray bytes;
    } cases[] = {
        {"magic", 0, "COMX"},
        {"count without list", 4, QByteArray("\x03\x00", 2)},
        {"list length", 6, QByteArray("\x31\x00", 2)},
        {"reserved", 8, QByteArray("\x01", 1)},
        {"entry length", 12, QByteArray("\x19", 1)},
        {"entry tag", 16, "LIZT"},
        {"flag", 22, QByteArray("\x02", 1)},
        {"first offset", 28, QByteArray("\x3d", 1)},
        {"second offset", 52, QByteArray("\x47", 1)},
    };
    for (const Case &c : cases) {
        QByteArray bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_FALSE(parseComvHeader(bad.constData(), size_t(bad.size())).ok) << c.what;
    }
    // Lengths 0 to 59 are all tried; a header that ends early must not parse as a shorter list.
    for (int cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(parseComvHeader(good.constData(), size_t(cut)).ok) << "cut at " << cut;
}

TEST(RecordProbe, WalksFilesAsTheRecorderLeavesThem)
{
    const QVector<TestFrame> seq = videoSequence(30, 10, true, 7);
    int videoKeys = 0;
    // 30 video frames with a gop of 10 give 'I' frames at 0, 10 and 20, so this is 3 out of 60
    // frames, audio included.
    for (const TestFrame &f : seq)
        videoKeys += f.type == 'I' || f.type == 'V';
    // The "no frames" case asks for a finished file but gets the bare 56-byte header with "Data",
    // hence finished is false there.
    struct Case {
        const char *what;
        QByteArray bytes;
        RecordFileSummary::Layout layout;
        bool ok, finished, backInfo;
    } cases[] = {
        {"finished", recordFile(seq), RecordFileSummary::RecordFile, true, true, false},
        {"finished with BackInfo", recordFile(seq, true, true), RecordFileSummary::RecordFile, true, true, true},
        {"unfinished", recordFile(seq, false), RecordFileSummary::RecordFile, true, false, false},
        {"plain frames", plainFrames(seq), RecordFileSummary::PlainFrames, true, false, false},
        {"no frames", recordFile({}, true), RecordFileSummary::RecordFile, false, false, false},
        {"not a recording", QByteArray("IMKH0123456789abcdef"), RecordFileSummary::NotRecord, false, false, false},
    };
    for (const Case &c : cases) {
        const RecordFileSummary s = probeRecordFile(c.bytes.constData(), size_t(c.bytes.size()));
        EXPECT_EQ(s.layout, c.layout) << c.what;
        EXPECT_EQ(s.ok, c.ok) << c.what;
        EXPECT_EQ(s.finished, c.finished) << c.what;
        EXPECT_EQ(s.hasBackInfo, c.backInfo) << c.what;
        if (c.ok) {
            EXPECT_EQ(s.frames, seq.size()) << c.what;
            EXPECT_EQ(s.keyFrames, videoKeys) << c.what;
        }
        if (c.ok && c.finished) {
            EXPECT_EQ(s.index.size(), videoKeys) << c.what;
            EXPECT_EQ(s.beginTime, seq.first().absoluteTime) << c.what;
        }
    }
}

TEST(RecordProbe, FramesArePaddedToEightBytes)
{
    for (int payload : {0, 1, 7, 8, 9, 15, 16}) {
        TestFrame f;
        f.type = 'I';
        f.payload = QByteArray(payload, 'x');
        const QByteArray rec = plainFrames({f});
        EXPECT_EQ(quint64(rec.size()), frameRecordLength(uint32_t(payload))) << payload;
        EXPECT_EQ(rec.size() % 8, 0) << payload;
    }
    // Fixed numbers, so an error shared by the writer and frameRecordLength would still show: 40 +
    // 1 rounds up to 48.
    EXPECT_EQ(frameRecordLength(1), 48u);
    EXPECT_EQ(frameRecordLength(0), 40u);
}

TEST(RecordProbe, DamagedFinishedFilesDoNotPass)
{
    const QByteArray good = recordFile(videoSequence(20, 5, false, 3));
    // The header keeps the trailer's offset at byte 16. The first index entry's own offset field
    // lies 16 + 8 bytes into the trailer, after the trailer's head and the entry's time.
    const quint64 trailer = qFromLittleEndian<quint64>(good.constData() + 16);
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"trailer offset at the end", [&] {
             QByteArray b = good;
             qToLittleEndian<quint64>(quint64(b.size()), b.data() + 16);
             return b;
         }()},
        {"trailer offset far beyond", [&] {
             QByteArray b = good;
             // Adding a length to this value wraps around, so a plain offset-plus-length bound
             // check would let it pass.
             qToLittleEndian<quint64>(~0ull, b.data() + 16);
             return b;
         }()},
        {"trailer cut off", good.left(int(trailer) + 8)},
        {"index entry points into a payload", [&] {
             QByteArray b = good;
             // 60 lies inside the first frame record, which starts at 56, so no frame begins
             // there.
             qToLittleEndian<quint64>(quint64(60), b.data() + int(trailer) + 16 + 8);
             return b;
         }()},
        {"frame magic broken", [&] {
             QByteArray b = good;
             b[56] = 'X';
             return b;
         }()},
        {"time block length too small", [&] {
             QByteArray b = good;
             qToLittleEndian<quint32>(8, b.data() + 8);
             return b;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(probeRecordFile(c.bytes.constData(), size_t(c.bytes.size())).ok) << c.what;
    for (int cut = 0; cut < good.size(); cut += 37)
        probeRecordFile(good.constData(), size_t(cut)); // must stay inside the buffer
}
