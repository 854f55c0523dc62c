// Busy indicator: blocking waits ended by the reply handler or the time limit.
#include "test_env.h"

#include "ydwaitingdialog.h"

#include <QGuiApplication>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(BusyIndicator, WindowIsATranslucentToolTile)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    WaitingDialog *w = busy.window();
    EXPECT_EQ(w->objectName(), QStringLiteral("WaitingDialog"));
    EXPECT_EQ(w->size(), QSize(130, 89));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(w->movie()->isValid());
    EXPECT_FALSE(w->animationStopped());
}

TEST(BusyIndicator, WaitWithoutAnchorIsCentredOnTheWorkAreaAndEndsAtItsTimeLimit)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    QPoint shownAt;
    int interval = 0;
    bool visible = false;
    whenModal([&] {
        visible = busy.window()->isVisible();
        shownAt = busy.window()->pos();
        interval = busy.timer()->interval();
        busy.timer()->start(0); // the 35 s have passed
    });
    busy.showWaiting(nullptr, 35);
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(visible);
    EXPECT_EQ(interval, 35000);
    EXPECT_EQ(shownAt, a.topLeft() + QPoint(a.width() / 2 - 65, a.height() / 2 - 44));
    EXPECT_FALSE(busy.window()->isVisible());
    EXPECT_TRUE(busy.window()->animationStopped());
}

TEST(BusyIndicator, WaitOnAnAnchorIsCentredOnItAndEndsWhenTheReplyArrives)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    QWidget page;
    page.setGeometry(100, 120, 400, 300);
    page.show();
    bool afterShowRan = false;
    QPoint shownAt;
    whenModal([&] {
        shownAt = busy.window()->pos();
        EXPECT_FALSE(afterShowRan);
        busy.hideWaiting(); // the reply handler
    });
    busy.showWaiting(&page, 35);
    afterShowRan = true;
    const QPoint c = page.mapToGlobal(QPoint(0, 0)) + QPoint(200, 150);
    EXPECT_EQ(shownAt, c - QPoint(65, 44));
    EXPECT_FALSE(busy.window()->isVisible());
}

TEST(BusyIndicator, ZeroSecondsEndsAtTheFirstTurnOfTheLoop)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    busy.showAtPoint(QPoint(300, 300), 0);
    EXPECT_FALSE(busy.window()->isVisible());
    EXPECT_EQ(busy.pendingWaits(), 0);
}

TEST(BusyIndicator, HideWhileHiddenDoesNothing)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    busy.hideWaiting();
    EXPECT_FALSE(busy.window()->isVisible());
    busy.showAtPoint(QPoint(200, 200), 0);
    busy.hideWaiting();
    EXPECT_FALSE(busy.window()->isVisible());
}

TEST(BusyIndicator, EscapeDoesNotEndTheWait)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    bool stillVisible = false;
    whenModal([&] {
        QTest::keyClick(busy.window(), Qt::Key_Escape);
        stillVisible = busy.window()->isVisible() && busy.pendingWaits() == 1;
        busy.hideWaiting();
    });
    busy.showAtPoint(QPoint(200, 200), 35);
    EXPECT_TRUE(stillVisible);
}

// A second wait started while one is up (a reply handler that sends the next
// request) must block its own caller until its own answer, not return at once.
TEST(BusyIndicator, SecondWaitDoesNotReturnBeforeItsOwnAnswer)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    QStringList events;
    QPoint outerPos, innerPos;
    whenModal([&] {
        outerPos = busy.window()->pos();
        whenModal([&] {
            innerPos = busy.window()->pos();
            EXPECT_EQ(busy.pendingWaits(), 2);
            events << QStringLiteral("inner answer");
            busy.hideWaiting();
        });
        busy.showAtPoint(QPoint(600, 500), 35); // ignored centre: the tile is up
        events << QStringLiteral("inner returned");
        EXPECT_TRUE(busy.window()->isVisible()); // the outer wait is still pending
        whenModal([&] {
            events << QStringLiteral("outer answer");
            busy.hideWaiting();
        });
    });
    busy.showAtPoint(QPoint(200, 200), 35);
    events << QStringLiteral("outer returned");
    EXPECT_EQ(events, (QStringList{QStringLiteral("inner answer"), QStringLiteral("inner returned"),
                                   QStringLiteral("outer answer"), QStringLiteral("outer returned")}));
    EXPECT_EQ(innerPos, outerPos);
    EXPECT_FALSE(busy.window()->isVisible());
}

// A reply handler that hides the tile and asks again at once (or from a
// dialog it opens) is still inside the finished wait's loop: the new wait
// shows the tile again, at its own centre, and blocks input.
TEST(BusyIndicator, WaitStartedRightAfterTheReplyHidTheTileShowsItAgain)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    bool shownForFollowUp = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPoint followUpCentre;
    whenModal([&] {
        busy.hideWaiting(); // the first answer arrived
        whenModal([&] {
            shownForFollowUp = busy.window()->isVisible();
            modality = busy.window()->windowModality();
            followUpCentre = busy.window()->geometry().center();
            busy.hideWaiting(); // the follow-up's answer
        });
        busy.showAtPoint(QPoint(600, 500), 35); // the follow-up request
    });
    busy.showAtPoint(QPoint(200, 200), 35);
    EXPECT_TRUE(shownForFollowUp);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_LE((followUpCentre - QPoint(600, 500)).manhattanLength(), 2);
    EXPECT_FALSE(busy.window()->isVisible());
    EXPECT_EQ(busy.pendingWaits(), 0);
}

TEST(BusyIndicator, OuterTimeLimitDuringAnInnerWaitKeepsTheTileForTheInnerCaller)
{
    TestWidgetsEnv env;
    ydWaitingDialog busy;
    bool visibleAfterOuterExpired = false;
    QTimer *outerTimer = nullptr;
    whenModal([&] {
        outerTimer = busy.timer();
        whenModal([&] {
            outerTimer->start(0); // the outer limit passes first
            whenModal([&] {
                visibleAfterOuterExpired = busy.window()->isVisible();
                busy.hideWaiting(); // the inner answer
            });
        });
        busy.showAtPoint(QPoint(200, 200), 35);
    });
    busy.showAtPoint(QPoint(200, 200), 35);
    EXPECT_TRUE(visibleAfterOuterExpired);
    EXPECT_FALSE(busy.window()->isVisible());
    EXPECT_EQ(busy.pendingWaits(), 0);
}

TEST(BusyIndicator, DeletingTheControllerDuringAWaitReturnsTheCaller)
{
    TestWidgetsEnv env;
    auto *busy = new ydWaitingDialog;
    QPointer<WaitingDialog> window = busy->window();
    whenModal([&] { delete busy; }); // the service locator at shut-down
    busy->showAtPoint(QPoint(100, 100), 35);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
