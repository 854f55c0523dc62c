// The face picture tile of a face entry's strip: a click is reported on the
// left press and only while the tile may be clicked, other buttons change
// nothing, the pointer's presence and the held button show as the
// properties the style sheet draws by, and the delete button reports the
// tile whatever the click switch says.

#include "alarmprocesswidgets.h"
#include "ydclientsvgpushbtn.h"
#include "ydrepeatvisitorsfaceimage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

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
        QTest::mousePress(&tile, c.button, {}, QPoint(60, 100));
        EXPECT_EQ(clicks.size(), c.clicks) << c.name << ": a second press while held is dropped";
        QTest::mouseRelease(&tile, c.button, {}, QPoint(60, 100));
        EXPECT_FALSE(tile.property("pressed").toBool()) << c.name;
        EXPECT_EQ(clicks.size(), c.clicks) << c.name << ": nothing on the release";
        EXPECT_FALSE(tile.property("selected").toBool());
    }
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
