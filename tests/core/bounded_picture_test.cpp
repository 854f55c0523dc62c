#include "bounded_picture.h"

#include "crafted_png.h"
#include "test_support.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

using namespace boundedpicture;

namespace {

// Counts what the decoder reads, to show that a refused picture is judged by
// its header alone.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 len) override
    {
        const qint64 n = QBuffer::readData(data, len);
        if (n > 0)
            bytesRead += n;
        return n;
    }
};

// Keeps the warnings written while it lives.
class WarningLog {
public:
    WarningLog() { s_log = this; m_previous = qInstallMessageHandler(&WarningLog::keep); }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    QStringList lines;

private:
    static void keep(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (s_log && type == QtWarningMsg)
            s_log->lines << text;
    }
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous = nullptr;
};

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of one 1 x 1 frame at (x, y) on a logical screen of the given size,
// with a two-colour table.
QByteArray gif(int screenWidth, int screenHeight, int x, int y)
{
    QByteArray b("GIF89a");
    const auto u16 = [&b](int v) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    };
    u16(screenWidth);
    u16(screenHeight);
    b.append(char(0x80)).append(char(0)).append(char(0)); // a global table of 2 colours
    b.append("\x00\x00\x00\xff\xff\xff", 6);
    b.append(',');
    u16(x);
    u16(y);
    u16(1);
    u16(1);
    b.append(char(0));
    // LZW, minimum code size 2: clear, colour 0, end.
    b.append("\x02\x02\x44\x01\x00", 5);
    b.append(';');
    return b;
}

QImage sample()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    return image;
}

} // namespace

TEST(BoundedPicture, TheBoundHoldsPerSideAndInAll)
{
    const struct { QSize size; bool within; } cases[] = {
        {{8192, 8192}, true},
        {{16384, 4096}, true},    // 64 MP exactly, on the side bound
        {{16385, 1}, false},      // a side past the bound
        {{1, 16385}, false},
        {{8192, 8193}, false},    // past the pixel count
        {{16384, 16384}, false},
        {{0, 10}, false},
        {{-1, -1}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withinBound(c.size), c.within) << c.size.width() << "x" << c.size.height();
}

// A PNG of about a kilobyte whose header claims 60000 x 60000 would cost
// gigabytes to decode: it is refused from its header, and so is one whose
// data would decode fully but lies past the bound.
TEST(BoundedPicture, AHugeClaimIsRefusedFromItsHeaderWithoutDecoding)
{
    const struct { const char *name; QByteArray png; QSize claim; } cases[] = {
        {"60000x60000, one row of data", craftedpng::png(60000, 60000, 1), {60000, 60000}},
        {"20000x20000 grey, 2000 rows of data", craftedpng::png(20000, 20000, 2000, craftedpng::Grey), {20000, 20000}},
        {"16385x2, every row", craftedpng::completePng(16385, 2), {16385, 2}},
        {"8193x8193 claimed", craftedpng::png(8193, 8193, 4, craftedpng::Grey), {8193, 8193}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 decodesBefore = decodeCount();
        CountingBuffer device;
        device.setData(c.png);
        // Unbuffered, so that what is counted is what the reader asked for.
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        WarningLog log;
        const Result r = decodeDevice(&device, "test picture");
        EXPECT_EQ(r.refusal, Refusal::TooLarge);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_EQ(r.claimedSize, c.claim);
        EXPECT_EQ(decodeCount(), decodesBefore);
        // Only the header was read: the signature and IHDR are 33 bytes, and
        // the reader may look a little further ahead, never through the data.
        EXPECT_LT(device.bytesRead, 1024) << "of " << c.png.size();
        ASSERT_EQ(log.lines.size(), 1);
        const QString claim = QStringLiteral("%1x%2").arg(c.claim.width()).arg(c.claim.height());
        EXPECT_TRUE(log.lines.first().contains(QLatin1String("test picture"))) << log.lines.first().toStdString();
        EXPECT_TRUE(log.lines.first().contains(claim)) << log.lines.first().toStdString();
    }
}

TEST(BoundedPicture, NormalPicturesDecodeOnce)
{
    const QImage original = sample();
    const struct { const char *format; bool exact; } kinds[] = {{"PNG", true}, {"BMP", true}, {"JPG", false}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.format);
        const QByteArray bytes = encoded(original, k.format);
        ASSERT_FALSE(bytes.isEmpty());
        const quint64 before = decodeCount();
        const Result r = decode(bytes, "test picture");
        EXPECT_TRUE(r.ok()) << r.reason().toStdString();
        EXPECT_EQ(r.image.size(), original.size());
        EXPECT_EQ(r.claimedSize, original.size());
        EXPECT_EQ(decodeCount(), before + 1);
        if (k.exact) {
            EXPECT_EQ(r.image.convertToFormat(QImage::Format_RGB32), original);
        }
    }
    // A picture on the bound itself still decodes.
    const Result edge = decode(craftedpng::completePng(16384, 1, craftedpng::Grey), "test picture");
    EXPECT_TRUE(edge.ok()) << edge.reason().toStdString();
    EXPECT_EQ(edge.image.size(), QSize(16384, 1));
}

// A limit decodes a larger picture at the size that fits it, its aspect
// kept; a picture that fits, or no limit, decodes whole. Files as bytes.
TEST(BoundedPicture, ALimitDecodesALargePictureAtTheSizeItFits)
{
    // Left half red, right half blue, so that what is kept is still the picture.
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width() / 2; ++x)
            big.setPixel(x, y, qRgb(255, 0, 0));
    yd::test::TempDir dir;
    const struct { const char *format; QSize atMost; QSize got; } cases[] = {
        {"JPG", QSize(220, 220), QSize(220, 165)},
        {"PNG", QSize(220, 220), QSize(220, 165)},
        {"JPG", QSize(100, 300), QSize(100, 75)},
        {"JPG", QSize(4000, 4000), QSize(1600, 1200)},
        {"JPG", QSize(), QSize(1600, 1200)},
        {"PNG", QSize(1600, 1200), QSize(1600, 1200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " within " << c.atMost.width() << "x" << c.atMost.height());
        const QByteArray bytes = encoded(big, c.format);
        const QString file = dir.write(QStringLiteral("big.") + QString::fromLatin1(c.format).toLower(), bytes);
        for (bool fromFile : {false, true}) {
            const quint64 before = decodeCount();
            const Result r = fromFile ? decodeFile(file, "test picture", nullptr, c.atMost)
                                      : decode(bytes, "test picture", nullptr, c.atMost);
            ASSERT_TRUE(r.ok()) << r.reason().toStdString();
            EXPECT_EQ(r.image.size(), c.got) << (fromFile ? "file" : "bytes");
            EXPECT_EQ(r.claimedSize, big.size());
            EXPECT_EQ(decodeCount(), before + 1);
            const QColor left = r.image.pixelColor(r.image.width() / 4, r.image.height() / 2);
            const QColor right = r.image.pixelColor(3 * r.image.width() / 4, r.image.height() / 2);
            EXPECT_GT(left.red(), 200);
            EXPECT_LT(left.blue(), 60);
            EXPECT_GT(right.blue(), 200);
            EXPECT_LT(right.red(), 60);
        }
    }
    // The bound still judges the size the header claims, not the reduced one.
    const Result huge = decode(craftedpng::png(60000, 60000, 1), "test picture", nullptr, QSize(100, 100));
    EXPECT_EQ(huge.refusal, Refusal::TooLarge);
}

TEST(BoundedPicture, FilesDecodeAsBytesDo)
{
    yd::test::TempDir dir;
    const QString good = dir.write(QStringLiteral("face.png"), encoded(sample(), "PNG"));
    const QString huge = dir.write(QStringLiteral("huge.png"), craftedpng::png(60000, 60000, 1));
    EXPECT_EQ(readFile(good, "test picture").size(), QSize(64, 48));
    WarningLog log;
    const Result r = decodeFile(huge, "test picture");
    EXPECT_EQ(r.refusal, Refusal::TooLarge);
    EXPECT_EQ(log.lines.size(), 1);
    EXPECT_EQ(decodeFile(dir.file(QStringLiteral("missing.png")), "test picture").refusal, Refusal::Empty);
}

TEST(BoundedPicture, WhatIsNoPictureIsRefusedWithItsReason)
{
    QByteArray truncated = encoded(sample(), "PNG");
    truncated.truncate(truncated.size() / 2);   // the header and half the data
    const struct { const char *name; QByteArray bytes; Refusal refusal; int logLines; } cases[] = {
        {"no bytes", QByteArray(), Refusal::Empty, 0},
        {"text", QByteArray("not a picture at all"), Refusal::Unreadable, 1},
        {"data cut short", truncated, Refusal::Broken, 1},
        {"rows missing", craftedpng::png(64, 64, 1), Refusal::Broken, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        const quint64 before = decodeCount();
        const Result r = decode(c.bytes, "test picture");
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_TRUE(r.image.isNull());
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(decodeCount(), before);
        // libpng may write its own line as well; ours names the picture.
        EXPECT_EQ(log.lines.filter(QLatin1String("test picture")).size(), c.logLines);
    }
}

// Qt's GIF reader gives the first frame's extent as the size but draws on the
// logical screen the header names: a 40-byte picture claiming one pixel could
// cost a screen of 65535 x 255. The screen counts, from the header alone.
TEST(BoundedPicture, AGifIsJudgedByTheScreenItsHeaderNames)
{
    const struct { const char *name; QByteArray bytes; Refusal refusal; QSize claim; } cases[] = {
        {"a frame on a small screen", gif(8, 6, 2, 3), Refusal::None, {8, 6}},
        {"a one-pixel frame on a screen past the side bound", gif(65327, 255, 2570, 0), Refusal::TooLarge, {65327, 255}},
        {"a one-pixel frame on a screen past the pixel bound", gif(9000, 9000, 0, 0), Refusal::TooLarge, {9000, 9000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        const quint64 before = decodeCount();
        const Result r = decode(c.bytes, "test picture");
        EXPECT_EQ(r.refusal, c.refusal) << r.reason().toStdString();
        EXPECT_EQ(r.claimedSize, c.claim);
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(r.image.size(), c.claim);
            EXPECT_EQ(decodeCount(), before + 1);
        } else {
            EXPECT_TRUE(r.image.isNull());
            EXPECT_EQ(decodeCount(), before);
        }
    }
}
