// Window arrangement across runs: a live view dragged into a second window
// comes back there at the next start; saved geometry is applied by the
// start-up rules. Also a screenshot of a two-window layout.
#include "titlebar.h"
#include "window_fixture.h"
#include "window_status.h"
#include "ydtab.h"
#include "ydwindowarrangement.h"
#include "skin_paths.h"

#include <QDir>
#include <QDrag>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>

using namespace wintest;

namespace {

// A live view that keeps its layout index in its saved cells record.
class LiveView : public QWidget {
public:
    explicit LiveView(QWidget *parent = nullptr, int layout = 4)
        : QWidget(parent), layout(layout)
    {
        setObjectName("Mainview");
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(30, 30, 30));
        setPalette(p);
    }
    int layout;
};

class ArrangementTest : public WindowTest {
protected:
    void TearDown() override
    {
        YdWindBase::setDragRunner({});
        WindowTest::TearDown();
    }

    static void fill(QWidget *page, MainViewStatus *s) { s->screenIndex = static_cast<LiveView *>(page)->layout; }

    static QWidget *make(YdWindBase *w, const ViewStatus &v)
    {
        return new LiveView(w, v.mainViews.empty() ? 0 : v.mainViews.front()->screenIndex);
    }
};

} // namespace

TEST_F(ArrangementTest, LiveViewDraggedIntoASecondWindowIsRestoredThereAtTheNextStart)
{
    QRect secondGeometry;
    {
        auto *main = new FakeMainWindow;
        main->setGeometry(0, 0, 800, 600);
        main->addPage(new TestPage("home"), imagePath("home/Header/HomeTab"), imagePath("home/Header/HomeTab_on"),
                      "text 1041");
        auto *first = new LiveView(main, 9);
        auto *moving = new LiveView(main, 16);
        for (LiveView *v : {first, moving}) {
            main->addPage(v, imagePath("home/Header/MainViewTab"), imagePath("home/Header/MainViewTab_on"), "text 131");
            pageList << v;
        }
        main->show();

        // Drag the live view out of the main window and drop it nowhere.
        YdWindBase::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
        QCursor::setPos(120, 90);
        YdTab *tab = main->titleBar()->tab(1);
        ASSERT_EQ(main->titleBar()->tabData(1).value<void *>(), moving);
        QMouseEvent down(QEvent::MouseButtonPress, QPoint(10, 10), tab->mapToGlobal(QPoint(10, 10)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &down);
        QMouseEvent out(QEvent::MouseMove, QPoint(10, 200), tab->mapToGlobal(QPoint(10, 200)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tab, &out);
        QApplication::processEvents();
        ASSERT_EQ(main->secondaryWindows().size(), 1);
        YdWindBase *second = main->secondaryWindows().first();
        EXPECT_EQ(moving->window(), second);
        secondGeometry = second->geometry();

        // What the operator sees: both windows side by side.
        second->setGeometry(0, 0, 800, 600);
        const QPixmap left = main->grab(), right = second->grab();
        QPixmap both(left.width() + right.width() + 10, qMax(left.height(), right.height()));
        both.fill(Qt::black);
        QPainter p(&both);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width() + 10, 0, right);
        p.end();
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        EXPECT_TRUE(both.save(yd::test::binDir() + "/../screenshots/two_windows.png"));
        second->setGeometry(secondGeometry);

        WindowStatusList arrangement = captureWindowArrangement(main, &ArrangementTest::fill);
        ASSERT_EQ(arrangement.size(), 2u);
        EXPECT_TRUE(arrangement[0]->isMainWindow);
        EXPECT_EQ(arrangement[0]->views.size(), 1u);
        EXPECT_EQ(arrangement[1]->views.size(), 1u);
        EXPECT_EQ(arrangement[1]->windowGeometry, secondGeometry);
        saveWindowStatus(arrangement);
    }
    // The program ends: every window goes.
    WindowTest::TearDown();

    // Next start.
    auto *main = new FakeMainWindow;
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    const WindowStatusList saved = loadWindowStatus();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(restoreWindowArrangement(main, saved, &ArrangementTest::make));
    ASSERT_EQ(main->secondaryWindows().size(), 1);
    YdWindBase *second = main->secondaryWindows().first();
    ASSERT_EQ(second->titleBar()->count(), 1);
    auto *restored = static_cast<LiveView *>(second->currentPage());
    EXPECT_EQ(restored->objectName(), "Mainview");
    EXPECT_EQ(restored->layout, 16) << "the view that moved, with its own cells";
    EXPECT_EQ(second->geometry(), secondGeometry);
    EXPECT_EQ(second->titleBar()->tabTitle(0), "text 131");
    // The main window kept the other live view behind its home tab.
    ASSERT_EQ(main->titleBar()->count(), 2);
    EXPECT_EQ(static_cast<LiveView *>(main->pageStack()->widget(1))->layout, 9);
    EXPECT_EQ(pageList.size(), 2);
}

TEST_F(ArrangementTest, SavedGeometryFollowsTheStartUpRules)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *what;
        QRect saved;
        bool fullScreen;
        QRect expected;
        bool maximised;
    } cases[] = {
        {"inside the screen", QRect(10, 20, 500, 400), false, QRect(10, 20, 500, 400), false},
        {"saved maximised", QRect(10, 20, 500, 400), true, area, true},
        {"only a tenth visible", QRect(screen.right() - 49, 20, 500, 400), false, area, true},
        {"off every screen", QRect(5000, 5000, 500, 400), false,
         QRect(qMax(0, (screen.width() - 500) / 2), qMax(0, (screen.height() - 400) / 2), 500, 400), false},
    };
    for (const Case &c : cases) {
        auto *w = new YdWindBase(nullptr, 1);
        w->setupSecondaryWindow();
        w->setMinimumSize(0, 0);
        WindowStatus s;
        s.windowGeometry = c.saved;
        s.isFullScreen = c.fullScreen;
        applySavedGeometry(w, s);
        EXPECT_EQ(w->geometry(), c.expected) << c.what;
        EXPECT_EQ(w->isMaximized(), c.maximised) << c.what;
        EXPECT_EQ(w->titleBar()->isMaximizedLook(), c.maximised) << c.what;
        delete w;
    }
    // Nothing saved: the main window starts maximised.
    auto *main = new FakeMainWindow;
    EXPECT_FALSE(restoreWindowArrangement(main, WindowStatusList(), &ArrangementTest::make));
    EXPECT_TRUE(main->isMaximized());
}

// A saved arrangement may hold more live views than may be open (a file from
// elsewhere, or edited): the extra ones are refused and must not stay behind
// as hidden pages in the page list, nor leave an empty window.
TEST_F(ArrangementTest, LiveViewsBeyondTheLimitAreDroppedNotLeftBehind)
{
    ToastScope toasts;
    auto *main = new FakeMainWindow;
    main->addPage(new TestPage("home"), QString(), QString(), "text 1041");
    WindowStatusList saved;
    auto window = [&](bool isMain, int views, int currentView) {
        auto w = std::make_unique<WindowStatus>();
        w->isMainWindow = isMain;
        w->windowGeometry = QRect(10, 10, 600, 400);
        for (int i = 0; i < views; ++i) {
            auto v = std::make_unique<ViewStatus>();
            v->viewType = 1;
            v->isCurView = i == currentView;
            auto cells = std::make_unique<MainViewStatus>();
            cells->screenIndex = 10 * (saved.size() + 1) + i;
            v->mainViews.push_back(std::move(cells));
            w->views.push_back(std::move(v));
        }
        saved.push_back(std::move(w));
    };
    window(true, 3, 1);
    window(false, 1, 0);   // the fourth: still fits
    window(false, 2, -1);  // the fifth and sixth: refused
    QList<QPointer<QWidget>> made;
    EXPECT_TRUE(restoreWindowArrangement(main, saved, [&](YdWindBase *w, const ViewStatus &v) {
        QWidget *page = ArrangementTest::make(w, v);
        made << page;
        return page;
    }));
    ASSERT_EQ(made.size(), 6);
    EXPECT_EQ(pageList.size(), 4);
    for (int i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i].isNull(), i >= 4) << "view " << i;
    for (QWidget *page : qAsConst(pageList))
        EXPECT_TRUE(qobject_cast<YdWindBase *>(page->window())) << "every listed page is in a window";
    // The window whose views were all refused is not made.
    ASSERT_EQ(main->secondaryWindows().size(), 1);
    EXPECT_EQ(main->secondaryWindows().first()->titleBar()->count(), 1);
    // The main window shows the view that was current there.
    EXPECT_EQ(static_cast<LiveView *>(main->currentPage())->layout, 11);
    EXPECT_EQ(toasts.lastText(), "text 292");
}
