// The closing animation waits for the worker threads, at least a little over
// three seconds, and gives up on a thread that never stops.

#include "shell_fixture.h"
#include "test_support.h"
#include "yd_clock.h"
#include "ydcloseflash.h"
#include "ydsplashscreen.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QPixmap>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class CloseFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        flash = std::make_unique<YdCloseFlash>();
        flash->setThreadProbes({{"database base", [this] { return dbRunning; }},
                                {"device worker", [this] { return workerRunning; }}});
        flash->setUpperBoundMs(20000);
    }
    // One poll `ms` after the window was made.
    void pollAt(qint64 ms)
    {
        clock.advance(ms - now);
        now = ms;
        flash->checkThreadexit();
    }
    yd::ManualClock clock;
    yd::ScopedClock guard{clock};
    std::unique_ptr<YdCloseFlash> flash;
    qint64 now = 0;
    bool dbRunning = false;
    bool workerRunning = false;
};

// The closing window stands where the splash screen stood: in the middle
// of the screen's free area, not in its top left corner.
TEST_F(CloseFlash, ItStandsInTheMiddleOfTheScreenLikeTheSplash)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    flash->start(screen);
    const QRect free = screen->availableGeometry();
    const QRect at = flash->frameGeometry();
    EXPECT_TRUE(free.contains(at));
    EXPECT_LE(std::abs(at.center().x() - free.center().x()), 2) << at.x();
    EXPECT_LE(std::abs(at.center().y() - free.center().y()), 2) << at.y();
}

TEST_F(CloseFlash, StoppedThreadsStillGiveJustOverThreeSeconds)
{
    QSignalSpy closed(flash.get(), &YdCloseFlash::closeMain);
    flash->start();
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->pollTimer()->interval(), 200);
    EXPECT_TRUE(flash->pollTimer()->isActive());
    pollAt(200);
    pollAt(3000);   // 3000 exactly is not enough
    EXPECT_EQ(closed.count(), 0);
    pollAt(3001);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(flash->isVisible());
    EXPECT_FALSE(flash->pollTimer()->isActive());
    pollAt(3200);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(CloseFlash, WaitsForEveryThread)
{
    QSignalSpy closed(flash.get(), &YdCloseFlash::closeMain);
    dbRunning = true;
    workerRunning = true;
    pollAt(4000);
    dbRunning = false;
    pollAt(4200);
    EXPECT_EQ(closed.count(), 0);
    workerRunning = false;
    pollAt(4400);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(CloseFlash, AThreadThatNeverStopsIsNamedAfterTheUpperBound)
{
    QSignalSpy closed(flash.get(), &YdCloseFlash::closeMain);
    QSignalSpy hung(flash.get(), &YdCloseFlash::threadsHung);
    workerRunning = true;
    flash->start();
    pollAt(20000);
    EXPECT_EQ(hung.count(), 0);
    pollAt(20200);
    ASSERT_EQ(hung.count(), 1);
    EXPECT_EQ(hung.at(0).at(0).toStringList(), QStringList{"device worker"});
    EXPECT_FALSE(flash->pollTimer()->isActive());
    workerRunning = false;
    pollAt(20400);
    EXPECT_EQ(closed.count(), 0);   // the program is already on its way out
    EXPECT_EQ(hung.count(), 1);
}

TEST(SplashScreen, RepairLineFollowsTheWorker)
{
    YdSplashScreen splash;
    QLabel *line = splash.progressLabel();
    // No files to repair: the line stays hidden and later numbers change nothing.
    splash.updateRepairLocalRecFiles(0);
    EXPECT_TRUE(line->isHidden());
    EXPECT_TRUE(splash.updateCurRepairLocalRecFile(3));
    EXPECT_TRUE(line->text().isEmpty());

    useProgramTexts();
    YdSplashScreen second;
    line = second.progressLabel();
    second.updateRepairLocalRecFiles(5);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), "Repairing local record files: 1 of 5");
    EXPECT_FALSE(second.updateCurRepairLocalRecFile(7));   // above the total: shown as it is
    EXPECT_EQ(line->text(), "Repairing local record files: 7 of 5");
}

// The start-up reads the splash picture on a thread while the database
// opens: the screen made meanwhile shows that very picture, taken once, and
// one made later reads it itself.
TEST(SplashScreen, PrefetchedPictureIsTheOneItWouldReadItself)
{
    const QImage own = YdSplashScreen().pixmap().toImage();
    ASSERT_FALSE(own.isNull());
    YdSplashScreen::PicturePrefetch prefetch;
    EXPECT_TRUE(YdSplashScreen::PicturePrefetch::take(QStringLiteral(":/no/such/picture.png")).isNull());
    YdSplashScreen first;
    EXPECT_EQ(first.pixmap().toImage(), own);
    EXPECT_TRUE(YdSplashScreen::PicturePrefetch::take(YdSplashScreen::picturePath()).isNull()) << "taken twice";
    YdSplashScreen second;
    EXPECT_EQ(second.pixmap().toImage(), own);
}

// Records when the main window's expose and the splash's hide come.
class ExposeThenHide : public QObject {
public:
    QStringList order;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Expose && qobject_cast<QWindow *>(o) && static_cast<QWindow *>(o)->isExposed())
            order << QStringLiteral("window exposed");
        else if (e->type() == QEvent::Hide && qobject_cast<QSplashScreen *>(o))
            order << QStringLiteral("splash hidden");
        return false;
    }
};

TEST(SplashScreen, ClosesOnceTheMainWindowIsOnScreen)
{
    struct Case {
        const char *what;
        bool shown;
        QStringList order;
    } cases[] = {{"shown", true, {"window exposed", "splash hidden"}},
                 // Never exposed: the wait ends at its bound, as finish() does.
                 {"never shown", false, {"splash hidden"}}};
    for (const Case &c : cases) {
        YdSplashScreen splash;
        splash.show();
        QMainWindow window;
        window.resize(640, 480);
        window.createWinId();
        ExposeThenHide seen;
        window.windowHandle()->installEventFilter(&seen);
        splash.installEventFilter(&seen);
        if (c.shown)
            window.show();
        QElapsedTimer t;
        t.start();
        splash.finishOnceExposed(&window);
        EXPECT_FALSE(splash.isVisible()) << c.what;
        EXPECT_EQ(seen.order, c.order) << c.what;
        EXPECT_EQ(window.windowHandle()->isExposed(), c.shown) << c.what;
        if (!c.shown) {
            EXPECT_GE(t.elapsed(), 1000) << c.what;
        }
    }
}

// The start and closing windows are a picture with a running loading line
// in its lower left corner: without the picture the start window shrinks to
// the sliver its labels need and the closing window is transparent.
QMovie *loadingLine(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->movie())
            return label->movie();
    return nullptr;
}

// Share of the window's pixels that are opaque.
double opaqueShare(const QImage &image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    return opaque / (double((image.height() + 3) / 4) * ((image.width() + 3) / 4));
}

TEST(StartAndCloseWindows, ShowTheirPictureAndALoadingLine)
{
    YdSplashScreen splash;
    EXPECT_FALSE(splash.pixmap().isNull());
    EXPECT_GE(splash.width(), 400);
    EXPECT_GE(splash.height(), 250);
    const QImage shownSplash = splash.grab().toImage();
    EXPECT_GT(opaqueShare(shownSplash), 0.95);

    YdCloseFlash flash;
    const QImage shownFlash = flash.grab().toImage();
    ASSERT_EQ(shownFlash.size(), QSize(598, 366));
    EXPECT_GT(opaqueShare(shownFlash), 0.95);
    // Dark, as the rest of the skin: the middle of the top edge, above the mark.
    EXPECT_LT(qGray(shownFlash.pixel(299, 50)), 80);

    for (QWidget *window : {static_cast<QWidget *>(&splash), static_cast<QWidget *>(&flash)}) {
        QMovie *line = loadingLine(window);
        ASSERT_NE(line, nullptr) << window->metaObject()->className();
        EXPECT_TRUE(line->isValid()) << window->metaObject()->className();
        EXPECT_GT(line->frameCount(), 1) << window->metaObject()->className();
        EXPECT_GT(line->currentImage().width(), 40) << window->metaObject()->className();
    }
}

} // namespace
