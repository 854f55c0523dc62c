// The screenshot writer's files read back, through Qt's own PNG reader, as
// the very pictures that were written.

#include "screenshot_png.h"
#include "test_support.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A window-like picture: flat fills, a gradient and some text.
QImage windowPicture(int w, int h, QImage::Format format)
{
    QImage img(w, h, format);
    img.fill(QColor(30, 34, 40));
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(200, 40, 10));
    g.setColorAt(1, QColor(10, 90, 220));
    // The + 1 keeps the fill at least one pixel wide and high: for a 1x1 picture it is QRect(0, 0,
    // 1, 1).
    p.fillRect(QRect(w / 4, h / 4, w / 2 + 1, h / 2 + 1), g);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, "Device list 12:34");
    return img;
}

// Noise, which deflate cannot pack: the output takes its largest size.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | (rng.generate() & 0xffffffu);
    }
    return img;
}

// Premultiplied pixels of every alpha, as a translucent window grabs.
QImage translucent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // Alpha is (x * 3 + y) % 256, which takes all values from 0 to 255 in a 300x200 picture. At
    // (0, 0) it is 0, and premultiplied storage keeps no colour for such a pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256, (x * 3 + y) % 256));
    return img;
}

// Saves each case to its own file and compares what comes back pixel by pixel. A failed save or
// read ends the whole test through ASSERT, so the later cases do not run then; a wrong size, alpha
// flag or pixel only fails its own case.
TEST(ScreenshotPng, ReadsBackAsThePictureWritten)
{
    // Pictures are functions, so each is drawn only when its turn comes. The odd width makes RGB
    // rows that are no multiple of four bytes, where line padding could slip into the file. The
    // all-opaque case still expects alpha, because the writer goes by the image's format and not
    // by its pixel values.
    const struct Case {
        const char *what;
        std::function<QImage()> picture;
        bool alpha;   // what the file must hold
    } cases[] = {
        {"a window of RGB32", [] { return windowPicture(1600, 900, QImage::Format_RGB32); }, false},
        {"an odd width", [] { return windowPicture(997, 3, QImage::Format_RGB32); }, false},
        {"one pixel", [] { return windowPicture(1, 1, QImage::Format_RGB888); }, false},
        {"noise", [] { return noise(640, 480); }, false},
        {"translucent pixels", [] { return translucent(300, 200); }, true},
        {"a window with an alpha channel, all opaque",
         [] { return windowPicture(200, 120, QImage::Format_ARGB32_Premultiplied); }, true},
    };
    yd::test::TempDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = c.picture();
        const QString path = dir.file(QString("shot%1.png").arg(n++));
        ASSERT_TRUE(walk::saveScreenshotPng(picture, path));
        QImageReader reader(path, "png");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), picture.size());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        // Compared unpremultiplied: what a file can hold of a pixel.
        const QImage want = picture.convertToFormat(QImage::Format_ARGB32);
        const QImage got = back.convertToFormat(QImage::Format_ARGB32);
        // Counted and checked once, so that a broken picture gives one failure and not one for
        // each of up to 1440000 pixels.
        int wrong = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                wrong += want.pixel(x, y) != got.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// The null picture is refused before any file is opened, hence the check that none exists.
// QFile::open makes no folders, so the second save fails at the open.
TEST(ScreenshotPng, NothingIsWrittenOfANullPictureOrToAFolderThatIsNot)
{
    yd::test::TempDir dir;
    EXPECT_FALSE(walk::saveScreenshotPng(QImage(), dir.file("null.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("null.png")));
    EXPECT_FALSE(walk::saveScreenshotPng(windowPicture(8, 8, QImage::Format_RGB32), dir.file("missing/shot.png")));
}

} // namespace
