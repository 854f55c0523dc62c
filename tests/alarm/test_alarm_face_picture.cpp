#include "alarmprocesswidgets.h"

#include "bounded_picture.h"
#include "crafted_png.h"
#include "test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray filledPng(QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return pngOf(image);
}

// What the operator sees near the top left corner, away from the play button.
QColor cornerOf(YdFacePicWidget &w) { return w.grab().toImage().pixelColor(4, 4); }

// Counts how often a file is opened, as the kernel sees it: a decode of a
// picture file opens it, whichever code decodes.
class OpenCounter {
public:
    explicit OpenCounter(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK))
    {
        if (m_fd >= 0)
            // Closes are watched too: the kernel folds an event into an
            // identical one still unread, and an open then a close are not.
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_watch >= 0; }
    // Opens since the last call.
    int opens()
    {
        int n = 0;
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buf, sizeof buf);
            if (got <= 0)
                return n;
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
                n += (e->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

struct ShownPicture : ::testing::Test {
    ShownPicture()
    {
        widget.resize(160, 120);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    YdFacePicWidget widget;
};

} // namespace

// Each repaint of an alarm picture used to decode it again; it is decoded
// once per picture given, whether bytes or a file.
TEST_F(ShownPicture, APictureIsDecodedOnceAcrossRepaints)
{
    yd::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("plate.png"), filledPng(Qt::green));
    const struct { const char *name; std::function<void()> give; QColor shown; } steps[] = {
        {"bytes", [&] { widget.setPicData(filledPng(Qt::red)); }, Qt::red},
        {"other bytes", [&] { widget.setPicData(filledPng(Qt::blue)); }, Qt::blue},
        {"a file over the bytes", [&] { widget.setPicPath(file); }, Qt::green},
    };
    OpenCounter fileOpens(file);
    ASSERT_TRUE(fileOpens.watching());
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.give();
        const quint64 before = boundedpicture::decodeCount();
        // Repaints on screen, at new sizes, and grabs: each one paints.
        for (int i = 0; i < 3; ++i) {
            widget.resize(widget.width() + 1, widget.height());
            widget.repaint();
            EXPECT_EQ(cornerOf(widget), s.shown);
        }
        EXPECT_EQ(boundedpicture::decodeCount(), before + 1);
    }
    // The file was read once, by the first paint after it was given.
    EXPECT_EQ(fileOpens.opens(), 1);
}

// A camera's picture on a small card is kept at most twice the card's size,
// not whole; a card grown past that decodes the picture again, once, and
// small changes of size after it do not.
TEST_F(ShownPicture, ALargePictureIsKeptAtTheSizeItIsShown)
{
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(big.save(&buffer, "JPG"));
    widget.resize(110, 110);
    widget.setPicData(jpeg);
    quint64 before = boundedpicture::decodeCount();
    const QColor corner = cornerOf(widget);
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.green() + corner.blue(), 80);
    const qreal ratio = widget.devicePixelRatioF();
    const QSize kept = widget.keptPictureSize();
    EXPECT_LE(kept.width(), qRound(220 * ratio));
    EXPECT_LE(kept.height(), qRound(220 * ratio));
    EXPECT_GE(kept.width(), qRound(110 * ratio));
    EXPECT_EQ(boundedpicture::decodeCount(), before + 1);

    before = boundedpicture::decodeCount();
    widget.resize(500, 400);
    widget.repaint();
    EXPECT_GT(cornerOf(widget).red(), 200);
    EXPECT_EQ(boundedpicture::decodeCount(), before + 1);
    EXPECT_GE(widget.keptPictureSize().width(), qRound(500 * ratio));
    EXPECT_GE(widget.keptPictureSize().height(), qRound(375 * ratio));
    for (int i = 1; i <= 3; ++i) {
        widget.resize(500 + i, 400);
        widget.repaint();
    }
    EXPECT_EQ(boundedpicture::decodeCount(), before + 1);
}

// Bytes that decode to a picture past the bound are refused: the widget shows
// what it shows for no picture, the empty picture under the play mark.
TEST_F(ShownPicture, APicturePastTheBoundShowsTheEmptyPicture)
{
    const QByteArray white = craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff));
    ASSERT_FALSE(QImage::fromData(white).isNull()) << "the fixture decodes when nothing bounds it";
    widget.setPicData(white);
    EXPECT_NE(cornerOf(widget), QColor(Qt::white));
    widget.setPlayMark(true);
    EXPECT_EQ(cornerOf(widget), YdFacePicWidget::emptyPictureColour());
    // A picture within the bound after it is shown again.
    widget.setPicData(filledPng(Qt::red));
    EXPECT_EQ(cornerOf(widget), QColor(Qt::red));
}
