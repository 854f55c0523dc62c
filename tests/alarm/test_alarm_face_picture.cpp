#include "alarmprocesswidgets.h"

#include "bounded_picture.h"
#include "crafted_png.h"
#include "test_support.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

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

struct ShownPicture : ::testing::Test {
    ShownPicture()
    {
        widget.resize(160, 120);
        widget.show();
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
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.give();
        const quint64 before = boundedpicture::decodeCount();
        for (int i = 0; i < 5; ++i) {
            widget.repaint();
            widget.resize(widget.width() + 1, widget.height());
        }
        EXPECT_EQ(cornerOf(widget), s.shown);
        EXPECT_EQ(boundedpicture::decodeCount(), before + 1);
    }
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
