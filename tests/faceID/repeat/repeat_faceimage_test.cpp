// The face picture tile of a face entry's strip: a click is reported on the
// left press and only while the tile may be clicked, other buttons change
// nothing, the pointer's presence and the held button show as the
// properties the style sheet draws by, and the delete button reports the
// tile whatever the click switch says.

#include "alarmprocesswidgets.h"
#include "test_support.h"
#include "ydclientsvgpushbtn.h"
#include "ydrepeatvisitorsfaceimage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QByteArray png(Qt::GlobalColor colour)
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(RepeatVisitorsFaceImage, PressesReportTheClickOnlyForTheLeftButtonAndAClickableTile)
{
    struct Case {
        const char *name;
        Qt::MouseButton button;
        bool canClick;
        int clicks;
        bool pressedWhileHeld;
    } cases[] = {
        {"left, clickable", Qt::LeftButton, true, 1, true},
        {"left, not clickable", Qt::LeftButton, false, 0, true},
        {"right", Qt::RightButton, true, 0, false},
        {"middle", Qt::MiddleButton, true, 0, false},
    };
    for (const Case &c : cases) {
        YdRepeatVisitorsFaceImage tile(png(Qt::darkGreen));
        tile.m_bCanClick = c.canClick;
        tile.m_nPicId = 17;
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy clicks(&tile, &YdRepeatVisitorsFaceImage::RepeatPicIsClick);
        QTest::mousePress(&tile, c.button, {}, QPoint(60, 100));
        EXPECT_EQ(clicks.size(), c.clicks) << c.name << ": reported on the press";
        if (c.clicks) {
            EXPECT_EQ(clicks.first().first().toInt(), 17) << c.name;
        }
        EXPECT_EQ(tile.property("pressed").toBool(), c.pressedWhileHeld) << c.name;
        // A press while the tile still looks pressed means its release went
        // elsewhere: it is a new press.
        QTest::mousePress(&tile, c.button, {}, QPoint(60, 100));
        EXPECT_EQ(clicks.size(), 2 * c.clicks) << c.name << ": a press after a lost release";
        QTest::mouseRelease(&tile, c.button, {}, QPoint(60, 100));
        EXPECT_FALSE(tile.property("pressed").toBool()) << c.name;
        EXPECT_EQ(clicks.size(), 2 * c.clicks) << c.name << ": nothing on the release";
        EXPECT_FALSE(tile.property("selected").toBool());
    }
}

// The add tile's press opens a modal dialog before the button comes up: the
// release goes to no one. The next click still opens the dialog, and the
// tile does not stay drawn pressed.
TEST(RepeatVisitorsFaceImage, AClickAfterAModalDialogAteTheReleaseStillCounts)
{
    YdRepeatVisitorsFaceImage tile(png(Qt::darkGreen));
    tile.m_bCanClick = true;
    tile.resize(154, 177);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    int opened = 0;
    QObject::connect(&tile, &YdRepeatVisitorsFaceImage::RepeatPicIsClick, &tile, [&] {
        QTimer::singleShot(0, &tile, [&] {
            QDialog source;
            source.setModal(true);
            // The button comes up while the dialog is open, and the window
            // system gives that release to the dialog, not to the tile.
            QTimer::singleShot(0, &source, &QDialog::reject);
            ++opened;
            source.exec();
        });
    });
    for (int click = 1; click <= 2; ++click) {
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(60, 100));
        EXPECT_TRUE(yd::test::waitUntil([&] { return opened == click; }, 2000)) << "click " << click;
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.property("pressed").toBool()) << "not drawn pressed once the pointer has gone";
}

TEST(RepeatVisitorsFaceImage, HoverFollowsThePointerAndTheStyleSheetRedraws)
{
    YdRepeatVisitorsFaceImage tile(png(Qt::darkBlue));
    EXPECT_EQ(tile.objectName(), "YdRepeatVisitorsFaceImage");
    tile.setStyleSheet("YdRepeatVisitorsFaceImage[hover=\"true\"] { border: 2px solid #336ed3; }"
                       "YdRepeatVisitorsFaceImage[hover=\"false\"] { border: 2px solid #9fc3d6; }");
    tile.resize(154, 177);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    auto edge = [&] { return tile.grab().toImage().pixelColor(0, 88).name(); };
    EXPECT_FALSE(tile.property("hover").toBool());
    EXPECT_EQ(edge(), "#9fc3d6");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(tile.property("hover").toBool());
    EXPECT_EQ(edge(), "#336ed3") << "re-polished on the change";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.property("hover").toBool());
    EXPECT_EQ(edge(), "#9fc3d6");
}

TEST(RepeatVisitorsFaceImage, TheDeleteButtonReportsTheTileAndCanBeHidden)
{
    for (bool canClick : {true, false}) {
        YdRepeatVisitorsFaceImage tile(QByteArray("not a picture"));
        tile.m_bCanClick = canClick;
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy deletes(&tile, &YdRepeatVisitorsFaceImage::DelPicReq);
        QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
        ASSERT_EQ(deletes.size(), 1);
        EXPECT_EQ(deletes.first().first().value<YdRepeatVisitorsFaceImage *>(), &tile);
        tile.setDelBtnVisible(false);
        EXPECT_FALSE(tile.deleteButton()->isVisible());
        QSignalSpy clicks(&tile, &YdRepeatVisitorsFaceImage::RepeatPicIsClick);
        QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(60, 100));
        EXPECT_EQ(clicks.size(), canClick ? 1 : 0) << "the click stays without the button";
    }
}

} // namespace
