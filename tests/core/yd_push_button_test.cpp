/*
 * Drives a sprite button with synthetic pointer events and checks which of its three frames shows,
 * first through the values o1, o2 and o3 and then through grabbed pixels. The tests that send
 * events wait for the button's state machine to run before the first one, then poll after an event
 * until the expected frame is reached. The last test covers a button that gets its image after
 * construction.
 */
#include "yd_push_button.h"

#include "skin_paths.h"
#include "test_support.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QStateMachine>
#include <gtest/gtest.h>

namespace {

// The order matters: a value picks the row in shows(), and the sprite holds the frames in the same
// order, hover from x = 24 and pressed from x = 48.
enum Frame { Normal, Hover, Pressed };

void send(QWidget *w, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(w, &e);
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        // The fourth argument is the button state after the event, so a release carries NoButton.
        QMouseEvent e(type, QPointF(5, 5), Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
}

// The state machine starts from the event loop; events before that are lost.
bool started(const YdPushButton &b)
{
    // Without a machine among the children the condition stays false and the wait ends in a
    // failure after 5 seconds.
    const QStateMachine *machine = b.findChild<QStateMachine *>();
    return yd::test::waitUntil([&] { return machine && machine->isRunning(); }, 5000);
}

// The comparison is exact, so a value part way between 0 and 1 matches no row and a poll goes on
// until the change is complete.
bool shows(const YdPushButton &b, Frame f)
{
    const double expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return b.o1() == expected[f][0] && b.o2() == expected[f][1] && b.o3() == expected[f][2];
}

TEST(YdPushButton, PointerAndButtonChooseTheFrame)
{
    const QString sprite = imagePath("common/titlebar/close");
    YdPushButton button(sprite, QSize(24, 24));
    EXPECT_EQ(button.size(), QSize(24, 24));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    ASSERT_TRUE(started(button));
    EXPECT_TRUE(shows(button, Normal));

    // Each step starts from the state the one before it left, so the order is part of the test.
    const struct { QEvent::Type event; Frame then; } steps[] = {
        {QEvent::Enter, Hover},
        {QEvent::MouseButtonPress, Pressed},
        {QEvent::MouseButtonRelease, Hover},
        {QEvent::Leave, Normal},
        // Pressing, then leaving with the button held: stays pressed until the
        // release, which leads to hover, and the next leave to normal.
        {QEvent::Enter, Hover},
        {QEvent::MouseButtonPress, Pressed},
        {QEvent::Leave, Pressed},
        {QEvent::MouseButtonRelease, Hover},
        {QEvent::Leave, Normal},
    };
    int i = 0;
    for (const auto &step : steps) {
        send(&button, step.event);
        EXPECT_TRUE(yd::test::waitUntil([&] { return shows(button, step.then); }, 2000)) << "step " << i;
        ++i;
    }
}

TEST(YdPushButton, PaintsOnlyTheVisibleFrame)
{
    const QString sprite = imagePath("common/titlebar/close");
    const QImage frames(sprite);
    ASSERT_FALSE(frames.isNull());
    YdPushButton button(sprite, QSize(24, 24));
    button.setAttribute(Qt::WA_TranslucentBackground);
    const QPoint corner(4, 19);   // background of the frame, away from the glyph and the border
    ASSERT_TRUE(started(button));
    auto painted = [&] { return button.grab().toImage().convertToFormat(QImage::Format_ARGB32).pixelColor(corner); };

    send(&button, QEvent::Enter);
    ASSERT_TRUE(yd::test::waitUntil([&] { return shows(button, Hover); }));
    // Frames are 24 pixels wide and side by side, so x = 4 in the button is x = 28 in the sprite
    // for hover and 52 for pressed.
    EXPECT_EQ(painted(), frames.pixelColor(24 + corner.x(), corner.y()));
    send(&button, QEvent::MouseButtonPress);
    ASSERT_TRUE(yd::test::waitUntil([&] { return shows(button, Pressed); }));
    EXPECT_EQ(painted(), frames.pixelColor(48 + corner.x(), corner.y()));
}

TEST(YdPushButton, ShortConstructorThenImage)
{
    YdPushButton button;
    EXPECT_TRUE(button.imagePath().isEmpty());
    EXPECT_NE(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(button.grab().isNull());   // paints the plain button parts only

    button.setImage(imagePath("common/titlebar/add"), QSize(24, 24), "Add");
    EXPECT_EQ(button.toolTip(), QString("Add"));
    EXPECT_EQ(button.size(), QSize(24, 24));
    button.setImage(imagePath("common/titlebar/more"), QSize(20, 20));
    EXPECT_EQ(button.toolTip(), QString("Add"));   // an empty tool tip keeps the old one
    EXPECT_EQ(button.size(), QSize(20, 20));
    EXPECT_EQ(button.frameSize(), QSize(20, 20));
}

} // namespace
