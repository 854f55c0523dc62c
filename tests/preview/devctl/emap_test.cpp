// The e-map live window against the simulated device: which cell a channel
// opens in, the refusals, the cell menu, and full screen with one enlarged
// cell.

#include "devctl_fixture.h"

#include "language_text.h"
#include "previewvideo.h"
#include "ydemapvideoscreen.h"
#include "ydvideocontrolbar.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace devctltest;

namespace {

class EmapWindow : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        ASSERT_TRUE(startDevice(6));
        for (ydChannelData *ch : channels)
            ydpreview::setPreviewStatus(ch, 1);
        top = std::make_unique<QWidget>();
        auto *lay = new QVBoxLayout(top.get());
        stack = new QStackedWidget(top.get());
        lay->addWidget(stack);
        screen = new YdEmapVideoScreen(stack);
        stack->addWidget(screen);
        top->resize(400, 800);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    void TearDown() override
    {
        top.reset();
        DevCtlSim::TearDown();
    }
    QList<ydChannelData *> shown()
    {
        QList<ydChannelData *> out;
        for (PreviewVideoFrameForEmap *c : screen->cells())
            out << c->channel();
        return out;
    }
    std::unique_ptr<QWidget> top;
    QStackedWidget *stack = nullptr;
    YdEmapVideoScreen *screen = nullptr;
};

TEST_F(EmapWindow, IdleCellsFillFirstThenCellsAreTakenInTurn)
{
    ASSERT_EQ(screen->cells().size(), 4);
    for (int i = 0; i < 4; ++i) {
        screen->openChannel(channels[i]);
        EXPECT_EQ(screen->selectedCell(), screen->cells()[i]);
    }
    EXPECT_EQ(shown(), channels.mid(0, 4));
    screen->openChannel(channels[4]);
    screen->openChannel(channels[5]);
    EXPECT_EQ(shown(), (QList<ydChannelData *>{channels[4], channels[5], channels[2], channels[3]}));
    EXPECT_EQ(screen->selectedCell(), screen->cells()[3]) << "a replacement does not move the selection";
    screen->openChannel(channels[2]);
    EXPECT_EQ(screen->selectedCell(), screen->cells()[2]) << "a shown channel is only selected";
    screen->stopChannel(channels[3]);
    EXPECT_EQ(screen->cells()[3]->channel(), nullptr);
    screen->openChannel(channels[0]);
    EXPECT_EQ(screen->cells()[3]->channel(), channels[0]) << "the idle cell comes before any replacement";
    ASSERT_TRUE(waitFor([&] { return screen->cells()[0]->video()->isPlaying(); }, 20000));
}

TEST_F(EmapWindow, RefusedChannelsAndTheIdleCellsMenu)
{
    ydpreview::setPreviewStatus(channels[0], 0);
    screen->openChannel(channels[0]);
    EXPECT_EQ(toastCount(2337), 1);
    env.useRestrictedUser({1001}, {});
    screen->openChannel(channels[1]);
    EXPECT_EQ(toastCount(180), 1);
    EXPECT_EQ(shown(), (QList<ydChannelData *>{nullptr, nullptr, nullptr, nullptr}));
    PreviewVideoFrameForEmap *idle = screen->cells()[0];
    idle->prepareMenu();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(idle->menuAction(i)->isEnabled()) << i;
    EXPECT_TRUE(idle->menuAction(4)->isEnabled());
}

TEST_F(EmapWindow, FullScreenEnlargesADoubleClickedCellAndEscapeDocks)
{
    screen->openChannel(channels[0]);
    screen->dofullOrRestoreScreen();
    ASSERT_TRUE(screen->isFullScreen());
    EXPECT_EQ(screen->currentLayoutKind(), 1);
    EXPECT_EQ(screen->cells()[0]->menuAction(4)->text(), languageText(202));
    PreviewVideoFrameForEmap *cell = screen->cells()[0];
    QTest::qWait(20); // the grid is laid out again after each change
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(screen->currentLayoutKind(), 2) << "the cell fills the screen";
    screen->openChannel(channels[1]);
    EXPECT_EQ(screen->cells()[1]->channel(), nullptr) << "ignored while one cell is enlarged";
    QTest::qWait(20); // the grid is laid out again after each change
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(screen->currentLayoutKind(), 1);
    QTest::qWait(300); // the grid is laid out again; the next press is no second click
    QTest::mouseClick(screen->cells()[2], Qt::LeftButton);
    EXPECT_EQ(screen->selectedCell(), screen->cells()[2]);
    QTest::mouseDClick(screen->cells()[2], Qt::LeftButton);
    EXPECT_EQ(screen->currentLayoutKind(), 1) << "an idle cell does nothing";
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_FALSE(screen->isFullScreen());
    EXPECT_EQ(screen->currentLayoutKind(), 0);
    EXPECT_EQ(stack->indexOf(screen), 0) << "docked again";
}

TEST_F(EmapWindow, APressOnAPlayingPictureSelectsItsCellAndTellsTheMap)
{
    for (int i = 0; i < 3; ++i)
        screen->openChannel(channels[i]);
    PreviewVideoFrameForEmap *cell = screen->cells()[1];
    ASSERT_TRUE(waitFor([&] { return cell->video()->isPlaying(); }, 20000));
    QSignalSpy pressed(screen, &YdEmapVideoScreen::pressPreview);
    QTest::mouseClick(cell->video(), Qt::LeftButton);
    EXPECT_EQ(screen->selectedCell(), cell);
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0][0].toULongLong(), ydpreview::channelId(channels[1]));
    // The map's own selection: the matching cell, or none highlighted.
    screen->selectChannel(ydpreview::channelId(channels[0]));
    EXPECT_EQ(screen->selectedCell(), screen->cells()[0]);
    EXPECT_TRUE(screen->cells()[0]->styleSheet().contains("255, 210, 55"));
    EXPECT_FALSE(cell->styleSheet().contains("255, 210, 55"));
    screen->selectChannel(ydpreview::channelId(channels[5]));
    EXPECT_FALSE(screen->cells()[0]->styleSheet().contains("255, 210, 55"));
    // A press on an idle cell selects it and tells nobody.
    QTest::mouseClick(screen->cells()[3], Qt::LeftButton);
    EXPECT_EQ(screen->selectedCell(), screen->cells()[3]);
    EXPECT_EQ(pressed.size(), 1);
}

TEST_F(EmapWindow, ThePlayingCellsMenuFollowsTheChannelAndItsDevice)
{
    screen->openChannel(channels[0]);
    PreviewVideoFrameForEmap *cell = screen->cells()[0];
    cell->prepareMenu();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(cell->menuAction(i)->isEnabled()) << i;
    EXPECT_EQ(cell->menuAction(2)->text(), languageText(260));
    // No colour settings for a device reached through another login type.
    device->m_loginType = 3;
    cell->prepareMenu();
    EXPECT_FALSE(cell->menuAction(3)->isEnabled());
    EXPECT_TRUE(cell->menuAction(0)->isEnabled());
    device->m_loginType = 0;
    // Without the capture and record rights those entries are off.
    env.useRestrictedUser({}, {ydpreview::channelId(channels[0])});
    cell->prepareMenu();
    EXPECT_FALSE(cell->menuAction(1)->isEnabled());
    EXPECT_FALSE(cell->menuAction(2)->isEnabled());
    EXPECT_TRUE(cell->menuAction(3)->isEnabled());
}

TEST_F(EmapWindow, ACellWhoseVideoLetGoOfItsChannelTakesTheChannelAgain)
{
    screen->openChannel(channels[0]);
    PreviewVideoFrameForEmap *cell = screen->cells()[0];
    ASSERT_TRUE(waitFor([&] { return cell->video()->isPlaying(); }, 20000));
    // The device logs out: the video lets go of the channel, and so does
    // the cell; otherwise the next open only selected it and left it black,
    // with its stop entry dead.
    device->logout(false, false, true, true);
    ASSERT_EQ(cell->video()->channel(), nullptr);
    EXPECT_EQ(cell->channel(), nullptr);
    screen->openChannel(channels[0]);
    EXPECT_EQ(cell->channel(), channels[0]);
    EXPECT_EQ(cell->video()->channel(), channels[0]) << "bound to the video again";
    cell->stopCurPreview();
    EXPECT_EQ(cell->channel(), nullptr);
    // A channel whose device is not in the list cannot be bound: the cell
    // stays idle and the next channel still fills it.
    ydChannelData orphan;
    orphan.row.ID = 1999;
    orphan.row.DeviceID = 424242;
    ydpreview::setPreviewStatus(&orphan, 1);
    screen->openChannel(&orphan);
    EXPECT_EQ(cell->channel(), nullptr);
    // A window that goes with a channel bound still logs that preview's stop.
    screen->openChannel(channels[1]);
    EXPECT_EQ(cell->channel(), channels[1]);
    env.logs.clear();
    delete screen;
    screen = nullptr;
    EXPECT_EQ(env.logs, QStringList({QStringLiteral("stop %1").arg(channels[1]->row.ID)}));
}

} // namespace

namespace {

TEST_F(EmapWindow, OverlapFloatsTheCellsAndFullScreenGivesThemBack)
{
    screen->openChannel(channels[0]);
    const QList<PreviewVideoFrameForEmap *> floating = screen->toggleOverlap();
    ASSERT_EQ(floating.size(), 4);
    for (PreviewVideoFrameForEmap *c : floating) {
        EXPECT_EQ(c->parentWidget(), nullptr);
        EXPECT_EQ(c->size(), QSize(300, 225));
        EXPECT_TRUE(c->floating);
    }
    // The owner re-parents floating cells; leaving full screen asks it to
    // float them again.
    QSignalSpy restore(screen, &YdEmapVideoScreen::restoreOverlap);
    screen->dofullOrRestoreScreen();
    EXPECT_EQ(screen->cells()[0]->parentWidget(), screen) << "in full screen the cells sit in the grid";
    screen->dofullOrRestoreScreen();
    EXPECT_EQ(restore.size(), 1);
    EXPECT_FALSE(screen->overlap());
    screen->toggleOverlap();
    EXPECT_TRUE(screen->overlap());
    screen->toggleOverlap();
    for (PreviewVideoFrameForEmap *c : screen->cells())
        EXPECT_EQ(c->parentWidget(), screen) << "switched off, the cells are docked again";
}

} // namespace

namespace {

// A mouse move with the left button held (the offscreen platform moves no
// cursor, so the event is sent to the widget).
void moveWithButton(QWidget *w, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(EmapWindow, OnlyFloatingCellsAreDraggedAndRememberWhereTheyWent)
{
    PreviewVideoFrameForEmap *docked = screen->cells()[1];
    const QPoint dockedPos = docked->pos();
    QTest::mousePress(docked, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    moveWithButton(docked, QPoint(60, 40));
    QTest::mouseRelease(docked, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(docked->pos(), dockedPos);
    EXPECT_EQ(docked->savedTopLeft, QPoint());

    PreviewVideoFrameForEmap *cell = screen->toggleOverlap().first();
    cell->move(100, 100);
    cell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cell));
    const QPoint start = cell->pos();
    QTest::mousePress(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    moveWithButton(cell, QPoint(60, 40));
    QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(cell->pos(), start + QPoint(50, 30));
    EXPECT_EQ(cell->savedTopLeft, cell->mapToGlobal(QPoint(0, 0)));
}

} // namespace
