// Picture buttons: sprite states of the strip button, strip style sheets,
// home tiles and picture radio buttons.
#include "test_env.h"

#include "skin_paths.h"
#include "sspushbutton.h"
#include "text_contrast.h"
#include "crafted_png.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"

#include <QImage>
#include <QFontMetrics>
#include <QStyle>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Picture buttons are driven with mouse clicks and hand-made enter and leave events, then judged
// by their sprite state, the slice they would draw, the style sheet they build or the pixels they
// paint. Most strip tests use one shared picture, so the expected slice is the state's position
// times the slice size. Tests of a tile's look put it in a shown host under the program's style
// sheet and compare or measure a grab. A disabled strip button is grabbed before its state is
// read, because the paint pass has to have taken place.
QString stripPath(const TestWidgetsEnv &env)
{
    return env.image(QStringLiteral("home/Header/max"), QStringLiteral("png")); // 4 slices of 24 x 24
}

// Without a picture there is no slice to take a size from, so the hint is a fixed 48 x 48.
TEST(PictureButton, SizeHintBeforeAnyPicture)
{
    TestWidgetsEnv env;
    YdClientSvgPushBtn b;
    EXPECT_EQ(b.sizeHint(), QSize(48, 48));
}

// States are numbered 0 at rest, 1 hovered, 2 pressed and 3 disabled, and in this layout a state's
// slice starts at 24 times its number: 24, 48 and 72.
TEST(PictureButton, FourStateStripFollowsHoverPressAndDisable)
{
    TestWidgetsEnv env;
    YdClientSvgPushBtn b;
    b.resize(24, 24);
    b.setImage(stripPath(env), QString(), 4, 2);
    EXPECT_EQ(b.sizeHint(), QSize(24, 24));
    EXPECT_EQ(b.sliceRect(), QRectF(0, 0, 24, 24));
    b.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.sliceRect().x(), 24);
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.spriteState(), 2);
    EXPECT_EQ(b.sliceRect().x(), 48);
    // The button goes back to hovered and not to rest, because the enter event has not been
    // followed by a leave.
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_EQ(b.spriteState(), 1);
    b.setEnabled(false);
    b.grab(); // one paint pass
    EXPECT_EQ(b.spriteState(), 3);
    EXPECT_EQ(b.sliceRect().x(), 72);
    // Enabling resets the state to rest at once, with no paint in between, and the earlier hover
    // is not restored.
    b.setEnabled(true);
    EXPECT_EQ(b.spriteState(), 0);
    EXPECT_EQ(b.sliceRect().x(), 0);
}

// A button disabled while shown drew nothing in the paint that found it
// disabled: it only moved to the disabled slice and asked for another
// paint, so a grab (and the screen until that next paint) showed no
// picture at all; the local player's buttons, disabled until a file plays,
// came out blank.
TEST(PictureButton, DisabledButtonDrawsItsPictureInTheFirstPaint)
{
    TestWidgetsEnv env;
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable ? "enabled again" : "disabled");
        YdClientSvgPushBtn b;
        b.resize(24, 24);
        b.setImage(stripPath(env), QString(), 4, 2);
        b.setEnabled(enable ? false : true);
        b.show();
        // Paints the opposite state first, so the change below happens on a button that has
        // already been drawn. The next grab is then the first paint to meet the new state, and it
        // must match the one after it.
        b.grab();
        b.setEnabled(enable);
        const QImage first = b.grab().toImage();
        const QImage again = b.grab().toImage();
        EXPECT_EQ(b.spriteState(), enable ? 0 : 3);
        EXPECT_TRUE(first == again) << "the first paint draws the new state's picture";
    }
}

// With a state count of 1, neither a press nor disabling may move the slice, whatever the layout.
TEST(PictureButton, OneStateStripShowsTheSameSliceAlways)
{
    TestWidgetsEnv env;
    YdClientSvgPushBtn b;
    b.setImage(stripPath(env), QString(), 1, 2);
    const QRectF first = b.sliceRect();
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.sliceRect(), first);
    b.setEnabled(false);
    b.grab(); // one paint pass
    EXPECT_EQ(b.sliceRect(), first);
}

// While the button is checked, enter and leave must not replace the checked slice with the hovered
// or resting one. Unchecking returns it to state 0.
TEST(PictureButton, CheckedButtonKeepsItsCheckedSlice)
{
    TestWidgetsEnv env;
    YdClientSvgPushBtn b;
    b.setCheckable(true);
    b.setImage(stripPath(env), QString(), 4, 0);
    b.setBtnChecked(true);
    EXPECT_EQ(b.spriteState(), 2);
    for (QEvent::Type t : {QEvent::Enter, QEvent::Leave}) {
        QEvent e(t);
        QCoreApplication::sendEvent(&b, &e);
        EXPECT_EQ(b.spriteState(), 2);
    }
    QSignalSpy mouse(&b, &YdClientSvgPushBtn::SendMouseEvent);
    QTest::mouseClick(&b, Qt::LeftButton); // unchecks
    EXPECT_EQ(b.spriteState(), 0);
    QTest::mouseClick(&b, Qt::LeftButton); // checks again
    EXPECT_EQ(b.spriteState(), 2);
    // Two clicks give four signals, one for each press and one for each release.
    EXPECT_EQ(mouse.count(), 4);
}

// Layouts 0 and 1 stack the slices vertically, 2 and 3 place them side by side. Layouts 0 and 2
// take the third slice when pressed (2 * 6 = 12 down, 2 * 24 = 48 across); 1 and 3 take the second
// (6 down, 24 across).
struct LayoutCase {
    int layout;
    QRectF pressedSlice;
};

class PictureButtonLayouts : public ::testing::TestWithParam<LayoutCase> {};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter in
// messages, instead of dumping the bytes of the struct. It has to stay in the same namespace as
// LayoutCase.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << "layout" << c.layout;
}

TEST_P(PictureButtonLayouts, PressedSliceByLayout)
{
    TestWidgetsEnv env;
    const LayoutCase c = GetParam();
    YdClientSvgPushBtn b;
    b.setImage(stripPath(env), QString(), 4, c.layout);
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.sliceRect(), c.pressedSlice);
}

// The test picture is 96 x 24: horizontal slices of 24 x 24, vertical slices
// of 96 x 6.
INSTANTIATE_TEST_SUITE_P(Layouts, PictureButtonLayouts,
                         ::testing::Values(LayoutCase{0, QRectF(0, 12, 96, 6)}, LayoutCase{1, QRectF(0, 6, 96, 6)},
                                           LayoutCase{2, QRectF(48, 0, 24, 24)},
                                           LayoutCase{3, QRectF(24, 0, 24, 24)}));

TEST(PictureButton, ScaleResizesWidgetAndCaption)
{
    TestWidgetsEnv env;
    YdClientSvgPushBtn b;
    b.resize(40, 30);
    QFont f = b.font();
    f.setPointSize(9); // 12 px
    b.setFont(f);
    b.setImage(stripPath(env), QStringLiteral("Caption"), 4, 2);
    // The scale applies to the size the widget has at this moment, so 40 x 30 becomes 60 x 45. At
    // 96 dpi, 9 points are 12 px, and the caption becomes 12 * 1.5 = 18 px.
    b.setScale(1.5);
    EXPECT_EQ(b.size(), QSize(60, 45));
    EXPECT_EQ(b.font().pixelSize(), 18);
}

TEST(StripButton, SlicesOfAFourStateStrip)
{
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    QImage img(80, 20, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    const QString path = dir.file(QStringLiteral("strip.png"));
    ASSERT_TRUE(img.save(path));
    // An entry lists the cuts from the top, right, bottom and left edges, as border-image expects.
    // In a strip 80 wide the second slice cuts 20 on the left and 80 - 40 = 40 on the right. The
    // argument 3 gives four entries, so it is one less than the number of slices.
    EXPECT_EQ(SSPushButton::sliceList(QSize(80, 20), 3, 20), QStringLiteral("0 60 0 0:0 40 0 20:0 20 0 40:0 0 0 60"));
    SSPushButton b;
    b.setImageStrip(path, 3, 20, 6, 0);
    const QString expected = QStringLiteral("QPushButton{border-image:url(%1) 0 60 0 0;}"
                                            "QPushButton:hover{border-image:url(%1) 0 40 0 20;}"
                                            "QPushButton:pressed{border-image:url(%1) 0 20 0 40; padding: 1px; margin: 1px;}"
                                            "QPushButton:disabled{border-image:url(%1) 0 0 0 60;}")
                                 .arg(path);
    EXPECT_EQ(b.styleSheet(), expected);
    b.setStyleSheet(QStringLiteral("kept"));
    // Mode 9 is not one the button knows, so the sheet set just before has to stay untouched.
    b.applyStateImages(SSPushButton::sliceList(QSize(80, 20), 3, 20), 9, 0);
    EXPECT_EQ(b.styleSheet(), QStringLiteral("kept"));
    // Mode 3 writes a resting and a hover rule only, and the start index 1 shifts them to the
    // second and third slices. The picture path is the one kept from setImageStrip, since this
    // call is given no path.
    b.applyStateImages(SSPushButton::sliceList(QSize(80, 20), 3, 20), 3, 1);
    EXPECT_EQ(b.styleSheet(), QStringLiteral("QPushButton{border-image:url(%1) 0 40 0 20;}"
                                             "QPushButton:hover{border-image:url(%1) 0 20 0 40;}")
                                  .arg(path));
    // A tall strip is read from the bottom up: the first entry cuts 40 from the top and so keeps
    // the lowest 20 rows.
    EXPECT_EQ(SSPushButton::sliceList(QSize(20, 60), 2, 20), QStringLiteral("40 0 0 0:20 0 20 0:0 0 40 0"));
}

// Under the program's style sheet every widget paints the window colour; the
// tile's caption lies over the lower part of the tile's picture and must not
// cover it (the tiles looked cut off).
TEST(HomeTile, TheCaptionLeavesTheTilePictureVisible)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    const QString picture = imagePath(QStringLiteral("home/controlPanel/07_Device"));
    const QImage drawn = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    // The sample points below are fixed positions in a 140 x 140 picture, so another size would
    // make them meaningless.
    ASSERT_EQ(drawn.size(), QSize(140, 140));
    QWidget host;
    auto *tile = new HomeToolButton(&host);
    tile->setImages(picture, imagePath(QStringLiteral("home/controlPanel/07_Device_hover")), QString(), QString());
    tile->setTitle(QStringLiteral("Devices"), 6);
    host.resize(160, 160);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shown = tile->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Inside the tile's panel, below and beside the caption's text.
    for (const QPoint p : {QPoint(30, 130), QPoint(110, 130), QPoint(70, 136), QPoint(12, 90)}) {
        const QColor want = drawn.pixelColor(p), got = shown.pixelColor(p);
        // A transparent pixel would show what lies behind the tile and prove nothing about the
        // picture, so the sampled points must be opaque.
        ASSERT_EQ(want.alpha(), 255) << p.x() << "," << p.y();
        // Adds up the differences of the three channels and allows 6 in total, enough for rounding
        // in painting but not for a covering colour.
        EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) +
                      std::abs(want.blue() - got.blue()), 6)
            << p.x() << "," << p.y() << ": tile " << want.name().toStdString() << ", shown "
            << got.name().toStdString();
    }
}

// A tile takes the size of its picture, read from the file's header when it
// is set (the picture is decoded only for painting): PNG and SVG pictures,
// a missing file (no size), and a damaged file whose header still states
// its size, which the tile keeps so that its caption stays in its place.
TEST(HomeTile, TakesTheSizeOfItsPicture)
{
    yd::test::TempDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;   // empty: no file
        QSize size;
    };
    const QList<Case> cases = {
        {"tile.png", craftedpng::completePng(120, 90), QSize(120, 90)},
        {"tile.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\">"
         "<rect width=\"64\" height=\"48\" fill=\"#336699\"/></svg>",
         QSize(64, 48)},
        {"missing.png", QByteArray(), QSize(0, 0)},
        {"damaged.png", craftedpng::png(140, 100, 2), QSize(140, 100)},
    };
    for (const Case &c : cases) {
        // For empty bytes only the path is formed and no file is written, which gives the missing
        // picture its case.
        const QString path = c.bytes.isEmpty() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        HomeToolButton tile;
        tile.setImages(path, path, QString(), QString());
        EXPECT_EQ(tile.size(), c.size) << c.name;
        // Minimum and maximum equal the size, so a layout can neither stretch nor squeeze the
        // tile.
        EXPECT_EQ(tile.minimumSize(), c.size) << c.name;
        EXPECT_EQ(tile.maximumSize(), c.size) << c.name;
    }
}

// The captions of both tile colours, at rest and hovered, read on their
// tiles: the teal and blue of the skin left 3.6:1 and 4.1:1.
TEST(HomeTile, TheCaptionReadsOnItsTile)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    for (const char *name : {"home/controlPanel/01_MainView", "home/controlPanel/01_MainView_hover",
                             "home/controlPanel/07_Device", "home/controlPanel/07_Device_hover"}) {
        SCOPED_TRACE(name);
        QWidget host;
        auto *tile = new HomeToolButton(&host);
        const QString picture = imagePath(QLatin1String(name));
        // The same picture serves for rest and hover, so the hover colours can be measured without
        // moving a mouse over the tile.
        tile->setImages(picture, picture, QString(), QString());
        tile->setTitle(QStringLiteral("Device Management"), 6);
        host.resize(160, 160);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QLabel *caption = tile->caption();
        const QFontMetrics fm = caption->fontMetrics();
        // Works out where the text itself lies within the label from its alignment and font
        // metrics, so the measurement is not spread over the empty part of the label. The band is
        // then mapped to the host, whose grab is measured.
        const QRect band = QStyle::alignedRect(Qt::LeftToRight, caption->alignment(),
                                               QSize(fm.horizontalAdvance(caption->text()), fm.height()),
                                               caption->contentsRect());
        const yd::test::MeasuredText m =
            yd::test::measureText(shown, QRect(caption->mapTo(&host, band.topLeft()), band.size()));
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(name));
    }
}

// The index is the second argument of setTitle and comes back in the enter signal. The tile takes
// the whole 96 x 24 picture as its size, not one slice of it.
TEST(HomeTile, SignalsCarryTheIndexUnlessTheMouseIsDisabled)
{
    TestWidgetsEnv env;
    HomeToolButton tile;
    tile.setImages(stripPath(env), stripPath(env), QString(), QString());
    tile.setTitle(QStringLiteral("Preview"), 4);
    EXPECT_EQ(tile.size(), QSize(96, 24));
    QSignalSpy enter(&tile, &HomeToolButton::mouseEnter);
    QSignalSpy clicked(&tile, &HomeToolButton::mouseClicked);
    QEvent e(QEvent::Enter);
    QCoreApplication::sendEvent(&tile, &e);
    QTest::mouseClick(&tile, Qt::LeftButton);
    ASSERT_EQ(enter.count(), 1);
    EXPECT_EQ(enter.at(0).at(0).toInt(), 4);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(tile.hoverState(), 1);
    QEvent l(QEvent::Leave);
    // The leave brings the hover state back to 0 before the mouse is disabled. A final 0 therefore
    // shows that the second enter was ignored, as do the two counts that stay at 1.
    QCoreApplication::sendEvent(&tile, &l);
    tile.setMouseDisabled(true);
    QCoreApplication::sendEvent(&tile, &e);
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(tile.hoverState(), 0);
}

// The second and fourth paths are empty and add no rule, while the third serves both the pressed
// and the checked rule. With no paths and size 0, just the pressed rule's padding and margin
// remain.
TEST(PictureRadio, FisheyeIndicatorSheet)
{
    TestWidgetsEnv env;
    SSRadioButton r;
    r.setIndicatorImages(QStringLiteral(":/a.png"), QString(), QStringLiteral(":/a_on.png"), QString(), 32);
    EXPECT_EQ(r.styleSheet(), QStringLiteral("QRadioButton::indicator { width: 32px;height: 32px; }"
                                             "QRadioButton::indicator:unchecked{image: url(:/a.png);}"
                                             "QRadioButton::indicator:pressed{image: url(:/a_on.png);padding: 1px; margin: 1px;}"
                                             "QRadioButton::indicator:checked{image: url(:/a_on.png);}"));
    r.setIndicatorImages(QString(), QString(), QString(), QString(), 0);
    EXPECT_EQ(r.styleSheet(), QStringLiteral("QRadioButton::indicator:pressed{padding: 1px; margin: 1px;}"));
}

} // namespace
