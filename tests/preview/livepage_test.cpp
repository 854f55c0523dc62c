// The live page's frame: its menus as widget rows (sizes, texts, order, and
// clicks on the rows), the side panel's tool box and side bar with the
// hidden second tree, the face panel switches, the alarm-picture switch,
// the colours of the build's colour scheme and the window-count table.
#include "ydlineedit.h"
#include "preview_fixture.h"

#include "previewdevlist.h"
#include "previewmenurow.h"
#include "previewtree.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayoutmenu.h"

#include "devicerecordenv.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydbasetoolbox.h"
#include "ydcustomtreewidget.h"
#include "yddocksidebar.h"
#include "yddevparamwrap.h"
#include "ydtreemodelproxy.h"
#include "ydwidgetaction.h"

#include <QHBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QApplication>
#include <QToolButton>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// Clicks the row of a menu entry as the operator does: the menu is up, the
// mouse goes down and up on the row's text.
void clickRow(QMenu *menu, QAction *entry, const QPoint &at)
{
    // QMenu::popup returns at once, where exec would hold the test inside the menu's own event
    // loop. The caller must have filled the menu for its row beforehand, because this helper just
    // shows it and clicks.
    menu->popup(at);
    // A failed ASSERT leaves this helper alone, not the test that called it, so the caller goes on
    // and fails at its own next expectation.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The click lands on the label inside the row widget, not on the QMenu, so the entry works
    // only if the press finds its way from the label to the action. The entry must be a
    // YdWidgetAction, since the result of the cast is used directly.
    QLabel *text = qobject_cast<YdWidgetAction *>(entry)->row()->textLabel();
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
}

// Stands in for the wall's cell control bar: records what the page asks.
class RecordingControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // This class shares no base but QObject with any other control bar, so the wall and the page
    // can reach these methods only by name through the meta-object system. Q_INVOKABLE makes that
    // possible; renaming a method or changing its parameter types cuts it off without a compile
    // error.
    Q_INVOKABLE void hideControlBar() {}
    Q_INVOKABLE void retargetPanels(PreviewVideoFrame *) {}
    Q_INVOKABLE void hidePtzDialog() { calls << "ptz hidden"; }
    // The bool is formatted as a number, so a request to hide is recorded as "fisheye 0" and one
    // to show as "fisheye 1". The expected list in the test that uses this class is written in
    // that form.
    Q_INVOKABLE void setFisheyeWindowVisible(bool show) { calls << QStringLiteral("fisheye %1").arg(show); }
    Q_INVOKABLE void setDragState(bool dragging) { calls << QStringLiteral("drag %1").arg(dragging); }
    QStringList calls;
signals:
    // No test here emits these signals. They are declared so that a connection made by name to the
    // control bar finds them.
    void setVideoSelRequest(PreviewVideoFrame *);
    void OpenDevTalkSig(DeviceIteminfo *);
};

// Stands in for the wall's cell control bar: records the cell events it
// sees, by cell and kind.
class WatchingControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // One counter serves the four requests that hide or change something, whatever their argument:
    // setDragState(false) adds one just as setDragState(true) does. retargetPanels is left out of
    // the count.
    Q_INVOKABLE void hideControlBar() { ++hides; }
    Q_INVOKABLE void retargetPanels(PreviewVideoFrame *) {}
    Q_INVOKABLE void hidePtzDialog() { ++hides; }
    Q_INVOKABLE void setFisheyeWindowVisible(bool) { ++hides; }
    Q_INVOKABLE void setDragState(bool) { ++hides; }
    // The class does not install itself as a filter, so whoever asks the maker for a hub has to
    // install it on the cells. Returning false lets each event go on to its cell, which keeps the
    // cells behaving as usual while they are watched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Just the receiver and the type are kept, because the event object itself is gone once
        // its delivery ends.
        seen << qMakePair(watched, event->type());
        return false;
    }
    QList<QPair<QObject *, QEvent::Type>> seen;
    int hides = 0;
signals:
    void setVideoSelRequest(PreviewVideoFrame *);
    void OpenDevTalkSig(DeviceIteminfo *);
};

// The face subsystem's panel as the page sees it.
class FakeFacePanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    // The class is local to this file, so the page can connect to this signal by its name alone;
    // the spelling is part of what is tested.
    void OpenAlarmConfigReq();
};

// Fixture for one live page at a time on top of LiveSim, which supplies the simulated device, its
// channels and the settings. Tests set the options and the login mode first and build the page
// afterwards, since the page takes its shape from them while it is built.
class LivePageFrame : public LiveSim {
protected:
    // The page goes first, while the device, the tree and the settings it uses still exist. This
    // also cleans up after a test that stopped at a failed ASSERT with its page still up. The
    // face-alarm memory and the login mode are put back so that the next test does not inherit
    // them.
    void TearDown() override
    {
        page.reset();
        faceAlarmDeviceSeen() = false;
        env.loginMode = false;
        LiveSim::TearDown();
    }
    // With shown set to false the page is built but never put on screen. Tests that do so have to
    // ask isHidden or isVisibleTo, because isVisible is false for every child of a window that is
    // not shown.
    void makePage(bool shown = true)
    {
        // The new page is constructed before the assignment deletes the old one. Tests that build
        // several pages in a loop therefore call page.reset() at the end of each round, so that
        // two pages never live side by side.
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        if (!shown)
            return;
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Device-login mode with a two-channel device whose channels fill the
    // wall; the page's channel list.
    PreviewDevList *loginPageWithTwoChannels()
    {
        // Failure is reported as nullptr, since ASSERT macros cannot be used in a function that
        // returns a value. Each caller checks the result before using it.
        if (!startDevice(2))
            return nullptr;
        // The mode has to be set before the page is built: it decides whether the page's device
        // widget is the channel list or the tree.
        env.loginMode = true;
        makePage();
        // This waits until two cells are in use, not until their pictures play. A test that needs
        // a playing channel has to wait for that itself.
        if (!page || !waitUntil([&] { return page->wall()->usedCellCount() == 2; }, 3000))
            return nullptr;
        return qobject_cast<PreviewDevList *>(page->deviceTreeWidget());
    }
    // Gives nullptr in device-login mode, where the same page member returns the channel list and
    // the cast fails.
    PreviewTree *deviceTree() const { return qobject_cast<PreviewTree *>(page->deviceTreeWidget()); }
    QToolButton *bar(const char *name) const { return page->findChild<QToolButton *>(QLatin1String(name)); }
    // Returns a point in viewport coordinates, eight pixels inside the left edge of the item, so
    // it hits the row however short its text is. The row has to be laid out: under a collapsed
    // parent visualRect is empty and the point means nothing, which is why callers expand the tree
    // first.
    QPoint bodyOf(PreviewTree *view, ydItemData *item) const
    {
        const QRect r = view->visualRect(view->proxyIndexOf(item));
        return QPoint(r.left() + 8, r.center().y());
    }
    // Counts cells, not channels: a channel shown in two cells counts twice, so an expected 3 for
    // three channels also rules out a channel opened again. Empty cells have no channel and add
    // nothing.
    int cellsShowing(const QList<ydChannelData *> &chs) const
    {
        int n = 0;
        for (PreviewVideoFrame *c : page->wall()->cells())
            n += c->channel() && chs.contains(c->channel());
        return n;
    }

    std::unique_ptr<YdPreview> page;
};

// Each round builds a page with another set of options and compares the rows and then their order.
// Every code in the table must have a row in every build, even where the build leaves that entry
// out of its menu.
TEST_F(LivePageFrame, TheDeviceMenuIsRowsOf260By35InTheOrderOfTheBuild)
{
    struct Entry {
        int code, text;
    };
    // Pairs an action code with the id of its text. Codes 1 and 2 share text 43, so the order
    // further down is compared by action and not by wording. Code 4 has a row but stands in none
    // of the three expected menus.
    const Entry entries[] = {{0, 160}, {1, 43}, {2, 43}, {3, 1147}, {4, 1153}, {5, 213},
                             {6, 1175}, {7, 1870}, {10, 2284}, {11, 2009}, {13, 3266}, {14, 3267}};
    struct Build {
        // The third build turns on the manual-alarm option together with the other wording and
        // expects the plain order: in that combination the option adds no entry.
        const char *what;
        QStringList options;
        QList<int> order;
    } builds[] = {
        {"plain build", {}, {0, 1, 5, 2, 6, 10, 11}},
        {"every optional entry",
         {"build/manualAlarmEntry", "build/groupDisplayEntries", "build/mobileDevEntry"},
         {0, 1, 5, 7, 2, 13, 14, 6, 3, 10, 11}},
        {"manual alarm with the other wording", {"build/manualAlarmEntry", "build/altTourWording"}, {0, 1, 5, 2, 6, 10, 11}},
    };
    for (const Build &b : builds) {
        // Options from the round before would otherwise stay set and add their entries to this
        // build.
        env.settings.clear();
        for (const QString &o : b.options)
            env.settings[o] = true;
        makePage(false);
        PreviewTree *view = deviceTree();
        ASSERT_NE(view, nullptr);
        for (const Entry &e : entries) {
            // No right click has happened yet, so asking for an action has to be enough to bring
            // the menu and its rows into being.
            QAction *a = view->menuAction(e.code);
            ASSERT_TRUE(qobject_cast<YdWidgetAction *>(a)) << b.what << " code " << e.code;
            EXPECT_EQ(menuRowSize(a), QSize(260, 35)) << b.what << " code " << e.code;
            EXPECT_EQ(ydpreview::menuRowText(a), languageText(e.text)) << "code " << e.code;
        }
        QList<int> order;
        // Separators are skipped, and an action that matches no code in the table is passed over
        // without a failure. The comparison thus covers the listed entries and their order, not
        // the total number of actions.
        for (QAction *a : view->contextMenu()->actions()) {
            if (a->isSeparator())
                continue;
            for (const Entry &e : entries)
                if (view->menuAction(e.code) == a)
                    order << e.code;
        }
        EXPECT_EQ(order, b.order) << b.what;
        page.reset();
    }
}

TEST_F(LivePageFrame, ClickingTheDeviceMenuRowsOpensAndClosesTheDevicesChannels)
{
    ASSERT_TRUE(startDevice(3));
    buildTree();
    makePage();
    page->switchScreenLayout(1);
    PreviewTree *view = deviceTree();
    // The device row and its channels must be laid out before their position is taken; bodyOf
    // reads it from the view.
    view->expandAll();
    ydGroupData *deviceRow = tree->findGroup(70);
    const QPoint at = view->viewport()->mapToGlobal(bodyOf(view, deviceRow));

    // prepareMenu fills the menu for the row at this viewport position without showing it;
    // clickRow shows it. It has to run before every clickRow, since the entries act on the row it
    // was last given.
    ASSERT_TRUE(view->prepareMenu(bodyOf(view, deviceRow)));
    clickRow(view->contextMenu(), view->menuAction(PreviewTreeAction::OpenAll), at);
    // Opening goes through the device and takes time, so the test waits for three cells. Closing
    // is checked without a wait further down: the cells must be free as soon as the click returns.
    ASSERT_TRUE(waitUntil([&] { return cellsShowing(channels()) == 3; }, 10000)) << "open all";
    EXPECT_FALSE(view->contextMenu()->isVisible()) << "a chosen entry closes the menu";

    // The talk entry reads the device's state anew on every menu.
    ASSERT_TRUE(view->prepareMenu(bodyOf(view, deviceRow)));
    EXPECT_EQ(ydpreview::menuRowText(view->menuAction(PreviewTreeAction::Talk)), languageText(263));
    clickRow(view->contextMenu(), view->menuAction(PreviewTreeAction::CloseAll), at);
    EXPECT_EQ(cellsShowing(channels()), 0) << "close all";
}

// The device menu is made on the first right click on a group row, not with
// the tree: it is then filled for that row, its entries work, and later
// right clicks open the same menu.
TEST_F(LivePageFrame, TheDeviceMenuIsMadeWhenFirstOpened)
{
    ASSERT_TRUE(startDevice(3));
    buildTree();
    makePage();
    page->switchScreenLayout(1);
    PreviewTree *view = deviceTree();
    ASSERT_NE(view, nullptr);
    view->expandAll();
    // These two checks have to come before any call to menuAction, which makes the menu itself
    // when there is none.
    EXPECT_TRUE(view->findChildren<QMenu *>().isEmpty()) << "no device menu before the first right click";
    EXPECT_TRUE(view->findChildren<YdWidgetAction *>().isEmpty()) << "no menu rows before the first right click";

    ydGroupData *deviceRow = tree->findGroup(70);
    const QPoint pos = bodyOf(view, deviceRow);
    const QPoint at = view->viewport()->mapToGlobal(pos);
    // The event goes to the viewport, as real ones do, and the scroll area hands it to the tree
    // with its position in viewport coordinates. sendEvent returns after the handler has run, so
    // the handler must leave the menu open and return; running it with exec would block here.
    const auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, at);
        QApplication::sendEvent(view->viewport(), &event);
    };
    rightClick();
    QMenu *menu = view->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr) << "made by the first right click";
    EXPECT_EQ(view->contextMenu(), menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 3000));
    EXPECT_EQ(view->menuDevice(), device.get()) << "filled for the row clicked";
    QAction *openAll = view->menuAction(PreviewTreeAction::OpenAll);
    ASSERT_NE(openAll, nullptr);
    EXPECT_TRUE(menu->actions().contains(openAll));
    EXPECT_EQ(ydpreview::menuRowText(openAll), languageText(160));
    // The count is taken now and compared after the second right click, instead of assuming one
    // menu, because findChildren also counts any submenus.
    const int menus = view->findChildren<QMenu *>().size();
    // clickRow is not used here because it would pop the menu up by itself. The menu has to be the
    // one the right click opened.
    QLabel *text = qobject_cast<YdWidgetAction *>(openAll)->row()->textLabel();
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    ASSERT_TRUE(waitUntil([&] { return cellsShowing(channels()) == 3; }, 10000)) << "the entry works";
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }, 3000));

    rightClick();
    EXPECT_EQ(view->contextMenu(), menu) << "the second right click opens the same menu";
    EXPECT_EQ(view->findChildren<QMenu *>().size(), menus) << "the menu is made once";
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }, 3000));
    menu->hide();
}

// Checks the three stream entries of the channel list and then uses one. The mobile entry has the
// same row size and a text but is expected to be hidden for this device, so the operator sees two
// rows.
TEST_F(LivePageFrame, TheChannelListMenuIsThreeRowsOf240By35AndItsRowsSwitchTheStream)
{
    PreviewDevList *list = loginPageWithTwoChannels();
    ASSERT_NE(list, nullptr);
    YdDevParamWrap *w = device->paramWrap();
    // Limited models name their streams HD and SD in every language, other devices use the
    // translated texts. A device without parameters counts as not limited.
    const bool limited = w && w->isLimitedModel();
    struct Row {
        QAction *entry;
        QString text;
        bool visible;
    } rows[] = {
        {list->mainAction(), limited ? QStringLiteral("HD") : languageText(235), true},
        {list->subAction(), limited ? QStringLiteral("SD") : languageText(240), true},
        {list->mobileAction(), languageText(237), false},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(menuRowSize(r.entry), QSize(240, 35)) << r.text.toStdString();
        EXPECT_EQ(ydpreview::menuRowText(r.entry), r.text);
        EXPECT_EQ(r.entry->isVisible(), r.visible) << r.text.toStdString();
    }
    // A click on a row switches the channel of the current list row.
    const int before = ydpreview::streamType(channel(1));
    // Picks a stream the channel is not on, so the click must change something: from 1 the target
    // is 0 and the main entry is clicked, from 0 the target is 1 and the sub entry is clicked.
    const int target = before == 1 ? 0 : 1;
    list->setCurrentRow(1);
    ASSERT_TRUE(list->prepareMenu(1));
    const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).center());
    clickRow(list->streamMenu(), target == 1 ? list->subAction() : list->mainAction(), at);
    // Read straight after the click with no wait, so the stream type has to change within the
    // click's own handling.
    EXPECT_EQ(ydpreview::streamType(channel(1)), target);
}

// The cell menu and the layout picker are made when first opened, not with
// the page: a page just built holds neither, and the first right click on a
// cell and the first click of the layout button bring them up whole, their
// entries in the program's language, the picker's choice laid on the wall.
TEST_F(LivePageFrame, TheCellMenuAndTheLayoutPickerAreMadeWhenFirstOpened)
{
    // The picker is a window of its own, so it is looked for among the top-level widgets of the
    // whole program. That list may hold pickers from elsewhere, which is why the test compares
    // with the number found at the start instead of with zero.
    const auto layoutPickers = [] {
        int n = 0;
        for (QWidget *t : QApplication::topLevelWidgets())
            n += qobject_cast<YdVideoScreenLayoutMenu *>(t) != nullptr;
        return n;
    };
    const int pickersBefore = layoutPickers();
    makePage();
    YdVideoScreen *wall = page->wall();
    EXPECT_TRUE(wall->findChildren<QMenu *>().isEmpty()) << "no cell menu before the first right click";
    EXPECT_EQ(layoutPickers(), pickersBefore) << "no layout picker before the layout button is pressed";

    PreviewVideoFrame *cell = wall->cells().at(0);
    // QTest sends just the mouse press and release, without the context menu event a window system
    // would add. The cell menu must therefore open from the mouse events, unlike the tree's menu,
    // which opens from a QContextMenuEvent.
    QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
    ydPopMenuWidget *menu = wall->cellMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 3000));
    // Serves as the mark for the second right click: whatever the first one made, submenus
    // included, the second may add nothing.
    const int menus = wall->findChildren<QMenu *>().size();
    EXPECT_GT(menus, 0);
    const struct {
        const char *name;
        int textId;
    } entries[] = {{"snapshot", 1334}, {"previous", 2192}, {"next", 147}, {"fullscreen", 99}};
    for (const auto &e : entries) {
        auto *row = qobject_cast<YdWidgetAction *>(wall->menuAction(QLatin1String(e.name)));
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_TRUE(menu->actions().contains(row)) << e.name;
        EXPECT_EQ(row->row()->textLabel()->text(), languageText(e.textId)) << e.name;
    }
    menu->hide();
    QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
    EXPECT_EQ(wall->cellMenu(), menu) << "the second right click opens the same menu";
    EXPECT_EQ(wall->findChildren<QMenu *>().size(), menus) << "the menu is made once";
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }, 3000));
    menu->hide();

    QTest::mouseClick(bar("m_pBtnLayout"), Qt::LeftButton);
    YdVideoScreenLayoutMenu *picker = page->layoutMenu();
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }, 3000));
    EXPECT_EQ(layoutPickers(), pickersBefore + 1);
    EXPECT_EQ(picker->button(QStringLiteral("m_pBtnEdit"))->text(), languageText(919));
    QTest::mouseClick(picker->button(QStringLiteral("m_pBtn16")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !picker->isVisible(); }, 3000)) << "a choice closes the picker";
    // Visible cells are counted rather than the length of cells(), because the wall may hold more
    // cells than the current layout shows.
    int shown = 0;
    for (PreviewVideoFrame *c : wall->cells())
        shown += c->isVisible();
    EXPECT_EQ(shown, 16) << "the chosen layout is on the wall";
    QTest::mouseClick(bar("m_pBtnLayout"), Qt::LeftButton);
    EXPECT_EQ(page->layoutMenu(), picker);
    EXPECT_EQ(layoutPickers(), pickersBefore + 1) << "the picker is made once";
    picker->hide();
}

// The wall's hover controls are made when the pointer first enters a cell
// (or a cell is double-clicked), not with the page: requests to hide or close
// what they have reach nothing before, and from then on the one hub sees
// every event of every cell, the first one included.
TEST_F(LivePageFrame, TheCellControlsAreMadeWhenThePointerFirstEntersACell)
{
    const struct {
        const char *what;
        QEvent::Type first;
        bool makes;
    } cases[] = {
        {"the pointer enters a cell", QEvent::Enter, true},
        {"a double click on a cell", QEvent::MouseButtonDblClick, true},
        {"a cell leaves the screen", QEvent::Hide, false},
        {"a cell is resized", QEvent::Resize, false},
        {"the pointer leaves a cell", QEvent::Leave, false},
    };
    // Each event is tried on a new page with a new maker, because the hub is made once per wall
    // and a second case on the same wall would find it already there. Enter and double click make
    // the hub; hide, resize and leave must not.
    for (const auto &c : cases) {
        QList<WatchingControls *> made;
        // The wall is the parent of the hub and deletes it with the page. Every hub made is kept
        // in the list, so its size tells how often the maker ran.
        YdVideoScreen::setControlsMaker([&](YdVideoScreen *w) {
            made << new WatchingControls(w);
            return made.last();
        });
        // The maker is static and refers to the local list. It is removed at the end of every
        // round, also when an ASSERT leaves the test early, and before the list goes away, since
        // locals are destroyed in reverse order.
        struct Reset {
            ~Reset() { YdVideoScreen::setControlsMaker(nullptr); }
        } reset;
        makePage();
        YdVideoScreen *wall = page->wall();
        ASSERT_GE(wall->cells().size(), 2) << c.what;
        PreviewVideoFrame *first = wall->cells().at(0);
        PreviewVideoFrame *second = wall->cells().at(1);
        EXPECT_TRUE(made.isEmpty()) << c.what << ": made with the page";
        EXPECT_EQ(wall->madeCellControls(), nullptr) << c.what;
        // None of these three requests may create a hub just to tell it to hide something. They
        // have to look at madeCellControls, not at cellControls.
        page->closePtzDialog();
        page->closeImageDialog();
        page->setDragState(1);
        EXPECT_TRUE(made.isEmpty()) << c.what << ": made by a request to hide or close";

        // Qt's handlers cast an event by its type, so double click, resize and hide need their own
        // event classes; a plain QEvent of those types would be read as something it is not. The
        // resize event carries the same size twice, and the hide event leaves the cell on screen,
        // so nothing else changes.
        std::unique_ptr<QEvent> event;
        const QPoint centre = first->rect().center();
        if (c.first == QEvent::MouseButtonDblClick)
            event = std::make_unique<QMouseEvent>(c.first, QPointF(centre), QPointF(first->mapToGlobal(centre)),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        else if (c.first == QEvent::Resize)
            event = std::make_unique<QResizeEvent>(first->size(), first->size());
        else if (c.first == QEvent::Hide)
            event = std::make_unique<QHideEvent>();
        else
            event = std::make_unique<QEvent>(c.first);
        QApplication::sendEvent(first, event.get());
        ASSERT_EQ(made.size(), c.makes ? 1 : 0) << c.what;
        if (c.makes) {
            // The hub is made while the first event is being handled, and installing it as a
            // filter then does not by itself show it that event. The wall has to pass it on,
            // otherwise the control bar would miss the entry that called for it.
            ASSERT_FALSE(made.at(0)->seen.isEmpty()) << c.what;
            EXPECT_EQ(made.at(0)->seen.first(), qMakePair(static_cast<QObject *>(first), c.first))
                << c.what << ": the event that made the hub reached it";
            EXPECT_EQ(wall->madeCellControls(), made.at(0)) << c.what;
        }
        // A later entry into another cell reaches the same hub.
        QEvent enter(QEvent::Enter);
        // In the cases that make no hub so far, this entry makes it, so from here on there is
        // exactly one in every case.
        QApplication::sendEvent(second, &enter);
        ASSERT_EQ(made.size(), 1) << c.what;
        EXPECT_EQ(made.at(0)->seen.last(), qMakePair(static_cast<QObject *>(second), QEvent::Enter)) << c.what;
        if (!c.makes) {
            EXPECT_EQ(made.at(0)->seen.first(), qMakePair(static_cast<QObject *>(second), QEvent::Enter))
                << c.what << ": an event before the hub reached nothing";
        }
        // cellControls makes the hub if there is none, madeCellControls reports it or nullptr.
        // Asked for now, the first must return the existing hub and not run the maker again.
        EXPECT_EQ(wall->cellControls(), made.at(0)) << c.what << ": asked for, the same hub";
        // Requests now reach it.
        const int hides = made.at(0)->hides;
        page->closePtzDialog();
        page->setDragState(0);
        EXPECT_EQ(made.at(0)->hides, hides + 2) << c.what;
        EXPECT_EQ(made.size(), 1) << c.what << ": made once";
        page.reset();
    }
}

// Builds the page without and with the second tree. The second tree adds one page to the tool box
// and nothing visible, yet its rows must open channels just as those of the first tree do.
TEST_F(LivePageFrame, TheSidePanelIsAToolBoxInASideBarWithTheHiddenSecondTreeWhenBuilt)
{
    ASSERT_TRUE(startDevice(2));
    buildTree();
    for (bool second : {false, true}) {
        env.settings["build/secondDeviceTree"] = second;
        makePage();
        auto *box = qobject_cast<YdBaseToolBox *>(page->leftPanel());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->width(), 270);
        ASSERT_EQ(box->count(), second ? 2 : 1) << second;
        EXPECT_EQ(box->header(0)->title(), languageText(2560));
        EXPECT_TRUE(page->deviceTreePanel()->isVisible());
        auto *side = qobject_cast<YdDockSideBar *>(page->sideBar());
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->contentWidget(), box);
        EXPECT_EQ(page->layout()->indexOf(side), 0) << "first in the root row";
        // The channel list exists, hidden, outside device-login mode.
        auto *list = page->findChild<PreviewDevList *>();
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isVisible());
        if (!second) {
            EXPECT_EQ(page->secondTreePanel(), nullptr);
            page.reset();
            continue;
        }
        ydCustomTreeWidget *panel = page->secondTreePanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(box->header(1)->title(), languageText(2561));
        // The second page is counted by the box but both its header and its panel stay hidden, so
        // a count of 2 does not mean that two headers are seen.
        EXPECT_FALSE(box->header(1)->isVisible());
        EXPECT_FALSE(panel->isVisible());
        auto *secondView = qobject_cast<PreviewTree *>(panel->treeView());
        ASSERT_NE(secondView, nullptr);
        // The two trees filter differently, so the same channel has a different proxy index in
        // each. An index must be taken from the view it is used with.
        EXPECT_EQ(secondView->proxyModel()->filterMode(), 13);
        EXPECT_EQ(deviceTree()->proxyModel()->filterMode(), 15);

        // Both trees reach the page: an open from the second tree's rows
        // fills a cell like one from the device tree.
        page->switchScreenLayout(1);
        // The test emits the panel's signal itself, which checks the connection to the page
        // without needing a visible row in the hidden tree.
        emit panel->clickChannel(channel(1), PreviewTreeAction::Open);
        ASSERT_TRUE(waitUntil([&] { return cellsShowing({channel(1)}) == 1; }, 10000));
        // The device tree follows the wall's selection to the channel's row.
        PreviewVideoFrame *cell = nullptr;
        for (PreviewVideoFrame *c : page->wall()->cells())
            if (c->channel() == channel(1))
                cell = c;
        // The opened cell may already be the selected one, and choosing it again might not count
        // as a change. The selection is cleared and the tree moved to channel 0 first, so that a
        // move to channel 1 can only come from the last selection.
        page->wall()->setSelectedVideo(nullptr);
        deviceTree()->setCurrentIndex(deviceTree()->proxyIndexOf(channel(0)));
        page->wall()->setSelectedVideo(cell);
        EXPECT_EQ(deviceTree()->currentIndex(), deviceTree()->proxyIndexOf(channel(1)));
        page.reset();
    }
}

// A text typed into the device panel's search opens the rows down to every
// matching channel: the top group too, which the tree model names by the
// invisible root's index, so that the matches are seen without a click.
TEST_F(LivePageFrame, TypingInTheDevicePanelsSearchOpensTheRowsDownToTheMatchingChannels)
{
    ASSERT_TRUE(startDevice(2));
    buildTree();
    makePage();
    ASSERT_TRUE(page);
    // The tree is not expanded here, unlike in the menu tests: opening the rows is what the search
    // has to do.
    PreviewTree *view = deviceTree();
    ASSERT_NE(view, nullptr);
    const QString name = channel(1)->name();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(view->proxyIndexOf(channel(1)).isValid()) << "shown before the search";
    page->deviceTreePanel()->searchField()->setText(name);
    // The index is asked for again after the text is set, since filtering rebuilds the rows of the
    // proxy and an index taken before it may no longer hold.
    const QModelIndex row = view->proxyIndexOf(channel(1));
    ASSERT_TRUE(row.isValid()) << "the matching channel is kept by the filter";
    int levels = 0;
    // Walks from the parent of the channel up to the invisible root, whose index is invalid and
    // ends the loop. For a channel under its device under the top group, two rows are checked and
    // levels ends at 2.
    for (QModelIndex up = row.parent(); up.isValid(); up = up.parent(), ++levels)
        EXPECT_TRUE(view->isExpanded(up)) << up.data().toString().toStdString() << " stays shut";
    // Without this the loop above would pass with nothing checked if the channel had no parent
    // rows.
    EXPECT_GE(levels, 2) << "the channel sits under its device under the top group";
    view->scrollTo(row);
    // visualRect is empty for a row under a shut parent, so this confirms from the view itself
    // that the match can be seen.
    EXPECT_FALSE(view->visualRect(row).isEmpty());
}

TEST_F(LivePageFrame, DeviceLoginModeKeepsOnlyTheChannelListAndASingleCameraNoPanel)
{
    ASSERT_TRUE(startDevice(2));
    env.loginMode = true;
    struct Case {
        int devType;
        bool panel;
    } cases[] = {{3, true}, {4, false}};
    // Type 3 keeps the panel with the channel list and type 4, the single camera, goes without it.
    // The type is set before each page is built, and the page is not shown, hence the isHidden
    // checks.
    for (const Case &c : cases) {
        device->m_devType = c.devType;
        makePage(false);
        auto *box = qobject_cast<YdBaseToolBox *>(page->leftPanel());
        ASSERT_NE(box, nullptr);
        if (c.panel) {
            ASSERT_EQ(box->count(), 1);
            EXPECT_EQ(box->header(0)->title(), QStringLiteral("channel group"));
            ASSERT_NE(page->sideBar(), nullptr);
            EXPECT_FALSE(box->isHidden());
        } else {
            EXPECT_EQ(page->sideBar(), nullptr) << "an IPC gets no side bar";
            EXPECT_TRUE(box->isHidden());
            // The list and the paging buttons still exist for a single camera and can be found by
            // name; they are hidden, not left out. Code that looks them up does not get nullptr.
            EXPECT_TRUE(page->findChild<PreviewDevList *>()->isHidden());
            for (const char *paging : {"m_pBtnFirst", "m_pBtnPrve", "m_pBtnNext", "m_pBtnLast"})
                EXPECT_TRUE(bar(paging)->isHidden()) << paging;
        }
        page.reset();
    }
}

// Checks one page per scheme. The empty name gives the default colours, the wall keeps its own
// colour in most schemes, and "grey" alone paints it like the page around it.
TEST_F(LivePageFrame, PageColoursFollowTheColourScheme)
{
    struct Case {
        const char *scheme;
        QColor background, showFace;
        int scale;
        QColor wall; // behind and between the cells
    } cases[] = {
        {"slate", QColor(119, 119, 119), QColor(149, 165, 185), 0, QColor(18, 27, 35)},
        {"silver", QColor(185, 185, 185), QColor(149, 165, 185), 0, QColor(18, 27, 35)},
        {"grey", QColor(73, 73, 73), QColor(149, 165, 185), 0, QColor(73, 73, 73)},
        {"dark", QColor(83, 83, 83), QColor(149, 165, 185), 1, QColor(0, 0, 0)},
        {"green", QColor(245, 247, 248), QColor(161, 196, 174), 0, QColor(18, 27, 35)},
        {"lilac", QColor(245, 247, 248), QColor(192, 170, 207), 0, QColor(18, 27, 35)},
        {"sand", QColor(245, 247, 248), QColor(235, 189, 159), 0, QColor(18, 27, 35)},
        {"", QColor(245, 247, 248), QColor(149, 165, 185), 0, QColor(18, 27, 35)},
    };
    for (const Case &c : cases) {
        env.settings["build/colourScheme"] = QString::fromLatin1(c.scheme);
        makePage(false);
        // Qt picks the palette group from the state of the window. A colour set for one group
        // alone would change when the window loses focus or is disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(page->palette().color(group, QPalette::Window), c.background) << c.scheme << " " << group;
            EXPECT_EQ(page->wall()->palette().color(group, QPalette::Window), c.wall) << c.scheme << " " << group;
        }
        // A child widget does not paint its Window colour unless it fills its background, so the
        // palette checks above mean nothing on screen without this.
        EXPECT_TRUE(page->wall()->autoFillBackground());
        EXPECT_TRUE(page->autoFillBackground());
        EXPECT_TRUE(page->acceptDrops());
        EXPECT_EQ(page->displayScaleIndex(), c.scale) << c.scheme;
        QToolButton *face = bar("showorhide");
        ASSERT_NE(face, nullptr);
        // QColor::name gives the colour as lower-case hex, for example "#95a5b9" for 149, 165,
        // 185. The style sheet has to contain it in exactly that form.
        EXPECT_TRUE(face->styleSheet().contains(c.showFace.name())) << c.scheme;
        EXPECT_TRUE(face->isHidden());
        EXPECT_LE(face->maximumWidth(), 10);
        EXPECT_EQ(page->layout()->indexOf(face), page->layout()->count() - 1) << "at the right edge";
        page.reset();
    }
}

TEST_F(LivePageFrame, TheFacePanelSwitchesShowAndHideThePanelBesideTheWall)
{
    Model_MsgHelper helper;
    // The instance must be set before any page is built or any signal is sent, since the news of a
    // face device travels through this helper. The Reset below clears it before the helper on the
    // stack is destroyed.
    Model_MsgHelper::setInstance(&helper);
    struct Reset {
        ~Reset() { Model_MsgHelper::setInstance(nullptr); }
    } reset;
    ASSERT_TRUE(startDevice(1));
    // The AI alarm button: shown once a face-alarm device logged in, in
    // builds that offer it.
    struct Case {
        const char *what;
        // The button shows when the build offers it and a face device is known, from before or
        // from the signal. In the last case the device is known and signals again, yet the button
        // stays hidden because the option is off.
        bool seenBefore, option, signalled, shown;
    } cases[] = {
        {"no face device yet", false, true, false, false},
        {"a face device logged in before", true, true, false, true},
        {"a face device logs in later", false, true, true, true},
        {"the build offers no button", true, false, true, false},
    };
    for (const Case &c : cases) {
        // Set anew in each round, because a round that signals leaves it true and the next would
        // start from that.
        faceAlarmDeviceSeen() = c.seenBefore;
        env.settings["build/showAiAlarmButton"] = c.option;
        makePage();
        if (c.signalled) {
            // The device reports face alarms: the program remembers it and
            // the toast service tells the pages.
            emit device->supportFaceAlarm();
            EXPECT_TRUE(faceAlarmDeviceSeen()) << c.what;
        }
        EXPECT_EQ(bar("m_pShowAiAlarmPage")->isVisible(), c.shown) << c.what;
        page.reset();
    }

    faceAlarmDeviceSeen() = true;
    env.settings["build/showAiAlarmButton"] = true;
    makePage();
    QWidget *panel = page->facePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    // 0 means that the panel is not shown; otherwise the value is the panel's left edge in screen
    // coordinates, as the check after the first click shows.
    EXPECT_EQ(page->facePanelLeft(), 0);
    QToolButton *ai = bar("m_pShowAiAlarmPage");
    QTest::mouseClick(ai, Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(page->facePanelLeft(), panel->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_GT(page->facePanelLeft(), page->wall()->mapToGlobal(QPoint(0, 0)).x()) << "right of the wall";
    EXPECT_EQ(ai->toolTip(), languageText(2232));
    EXPECT_EQ(ai->property("iconName").toString(), "preview/AiAlarmShow");
    QTest::mouseClick(ai, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ai->toolTip(), languageText(2231));
    EXPECT_EQ(page->facePanelLeft(), 0);
    // Leaving full screen, the button shows the panel as it is, and its
    // next click flips the panel and the button together.
    for (bool shown : {true, false}) {
        // Clicks only when the panel is not yet in the wanted state. The first round starts
        // hidden, clicks to show, and its last click hides again; the second finds it hidden
        // already, needs no click, and ends with the panel shown.
        if (panel->isVisible() != shown)
            QTest::mouseClick(ai, Qt::LeftButton);
        ASSERT_EQ(panel->isVisible(), shown);
        // Called twice: the first call enters full screen, the second leaves it. The panel has to
        // come back as it was, with icon and tooltip to match.
        page->wall()->dofullOrRestoreScreen();
        page->wall()->dofullOrRestoreScreen();
        EXPECT_EQ(panel->isVisible(), shown);
        EXPECT_EQ(ai->property("iconName").toString(), QString(shown ? "preview/AiAlarmShow" : "preview/AiAlarmHide")) << shown;
        EXPECT_EQ(ai->toolTip(), languageText(shown ? 2232 : 2231)) << shown;
        QTest::mouseClick(ai, Qt::LeftButton);
        EXPECT_EQ(panel->isVisible(), !shown);
        EXPECT_EQ(ai->property("iconName").toString(), QString(shown ? "preview/AiAlarmHide" : "preview/AiAlarmShow")) << shown;
    }
    // The narrow face button toggles the same panel with its own icon.
    QToolButton *face = bar("showorhide");
    const bool before = panel->isVisible();
    // click() works on a button that is not visible, and the narrow button starts hidden, so a
    // mouse click is not used.
    face->click();
    EXPECT_NE(panel->isVisible(), before);
    // This icon names what the next click does, hideFace while the panel is shown. The alarm
    // button's icon names the present state instead, AiAlarmShow while the panel is shown.
    EXPECT_EQ(face->property("iconName").toString(), panel->isVisible() ? "preview/hideFace" : "preview/showFace");
}

TEST_F(LivePageFrame, TheInstalledFacePanelSitsBesideTheWallAndAsksForItsConfigurationThroughThePage)
{
    FakeFacePanel *made = nullptr;
    // The maker is static, so it has to be installed before the page is built and removed
    // afterwards; it writes to a local variable of this test.
    YdPreview::setFacePanelMaker([&](QWidget *parent) { return made = new FakeFacePanel(parent); });
    struct Reset {
        ~Reset() { YdPreview::setFacePanelMaker(nullptr); }
    } reset;
    for (bool resizable : {false, true}) {
        env.settings["build/resizableFacePanel"] = resizable;
        makePage();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(page->facePanel(), made);
        // QSplitter becomes the parent of the widgets put into it, so the panel's parent is the
        // splitter and not the page the maker may have been given.
        auto *splitter = qobject_cast<QSplitter *>(made->parentWidget());
        ASSERT_NE(splitter, nullptr);
        EXPECT_EQ(splitter->indexOf(page->wall()), 0) << "the wall first, the panel beside it";
        EXPECT_EQ(splitter->indexOf(made), 1);
        // handle(1) is the one to the left of widget 1, between wall and panel. QSplitter also has
        // a handle(0), which is always hidden.
        EXPECT_EQ(splitter->handle(1)->isEnabled(), resizable) << "the handle moves only in builds that say so";
        EXPECT_FALSE(made->isVisible()) << "hidden at start";
        QSignalSpy asked(page.get(), &YdPreview::OpenAIAlarmConfig);
        emit made->OpenAlarmConfigReq();
        EXPECT_EQ(asked.size(), 1);
        page.reset();
    }
}

// Full screen maximised the page's whole window (tree, bars and all) instead
// of putting the wall alone on its screen.
TEST_F(LivePageFrame, FullScreenPutsTheWallAloneOnItsScreenAndEscapeBringsItBack)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    YdVideoScreen *wall = page->wall();
    // Kept now because the wall has no parent while it is in full screen, and it must return to
    // this same splitter, in first place.
    auto *splitter = qobject_cast<QSplitter *>(wall->parentWidget());
    ASSERT_NE(splitter, nullptr);
    wall->openChannels(channels());
    PreviewVideo *video = wall->cells().at(0)->video();
    // Waits for a drawn frame, not just for a session, so that the later check shows drawing going
    // on across the change of window and not starting there.
    ASSERT_TRUE(waitUntil([&] { return video->session() && video->drawnFrames() > 0; }, 20000));
    QSignalSpy strip(wall, &YdVideoScreen::UpdataStrip);
    QSignalSpy changed(wall, &YdVideoScreen::fullScreenChanged);

    wall->dofullOrRestoreScreen();
    EXPECT_TRUE(wall->fullScreen());
    EXPECT_TRUE(wall->isWindow());
    // Without a parent Qt no longer deletes the wall along with the page, so the page has to do
    // it. The end of this test depends on that.
    EXPECT_EQ(wall->parentWidget(), nullptr);
    EXPECT_TRUE(wall->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(wall->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(wall->isVisible());
    EXPECT_FALSE(page->isVisible()) << "the main window steps aside";
    EXPECT_FALSE(page->windowState() & Qt::WindowFullScreen);
    // The cell goes on drawing in its new window.
    const long drawn = video->drawnFrames();
    // More than two further frames are asked for: with 10 drawn before, it takes 13. A single
    // frame could be one that was already on its way when the window changed.
    EXPECT_TRUE(waitUntil([&] { return video->drawnFrames() > drawn + 2; }, 20000));

    QTest::keyClick(wall, Qt::Key_Escape);
    EXPECT_FALSE(wall->fullScreen());
    EXPECT_EQ(wall->parentWidget(), splitter);
    EXPECT_EQ(splitter->indexOf(wall), 0);
    EXPECT_FALSE(wall->isWindow());
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(wall->isVisible());
    // One round trip sends UpdataStrip once and fullScreenChanged twice, once for each direction.
    EXPECT_EQ(strip.count(), 1);
    EXPECT_EQ(changed.count(), 2);

    // Left in full screen, the wall goes with its page.
    wall->dofullOrRestoreScreen();
    // QPointer turns null when the object is deleted, so the wall can be asked about after its
    // page is gone.
    QPointer<YdVideoScreen> alone(wall);
    page.reset();
    EXPECT_TRUE(alone.isNull());
}

// The wall can start with its pictures off for two reasons, the user's setting or the build. Icon
// and tooltip follow the setting alone, so in the third case they say on while the wall is off.
TEST_F(LivePageFrame, TheAlarmPictureSwitchStartsFromTheSettingAndTheBuild)
{
    struct Case {
        const char *what;
        bool showImage, offAtStart;
        int tooltip;
        const char *icon;
        bool wallOff;
    } cases[] = {
        {"pictures on", true, false, 3221, "preview/AlarmIcon", false},
        {"pictures off", false, false, 3220, "preview/AlarmIcon_off", true},
        {"build starts them off, icon untouched", true, true, 3221, "preview/AlarmIcon", true},
    };
    for (const Case &c : cases) {
        env.settings.clear();
        env.settings["alarm/ShowImage"] = c.showImage;
        env.settings["build/alarmPicturesOffAtStart"] = c.offAtStart;
        env.settings["build/alarmPictureSwitch"] = true;
        makePage();
        QToolButton *sw = bar("m_peasyMode");
        EXPECT_TRUE(sw->isVisible());
        EXPECT_EQ(sw->toolTip(), languageText(c.tooltip)) << c.what;
        EXPECT_EQ(sw->property("iconName").toString(), c.icon) << c.what;
        EXPECT_EQ(page->wall()->alarmPicturesOff(), c.wallOff) << c.what;
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_EQ(page->wall()->alarmPicturesOff(), !c.wallOff) << c.what;
        // After a click the icon follows the new state of the wall. In the third case the wall
        // goes from off to on, and the icon therefore stays "preview/AlarmIcon" although the
        // switch was used.
        EXPECT_EQ(sw->property("iconName").toString(),
                  c.wallOff ? "preview/AlarmIcon" : "preview/AlarmIcon_off") << c.what;
        EXPECT_EQ(env.settings.value("alarm/ShowImage").toBool(), c.showImage) << "the setting is not written";
        page.reset();
    }
}

// Layouts are addressed by index, not by window count. Index 18 stands for 128 windows; with the
// model rules it is missing and index 17, with 64 windows, is the last.
TEST_F(LivePageFrame, WithoutThe128WindowEntryAWallOf200SelectsTheLastLayout)
{
    struct Case {
        bool modelRules;
        int last, chosenFor200;
    } cases[] = {{false, 128, 18}, {true, 64, 17}};
    for (const Case &c : cases) {
        env.settings["build/modelStreamRules"] = c.modelRules;
        makePage(false);
        EXPECT_EQ(page->windowCountOf(c.chosenFor200), c.last);
        // -1 is the answer for an index without a layout, so callers can tell a missing entry from
        // a count.
        EXPECT_EQ(page->windowCountOf(18), c.modelRules ? -1 : 128);
        // No layout has 200 windows. The request must fall back to the largest one there is and
        // not leave the old choice standing.
        emit page->wall()->ChangeScreenLayoutRequest(200);
        EXPECT_EQ(page->currentLayoutIndex(), c.chosenFor200) << c.modelRules;
        page.reset();
    }
}

TEST_F(LivePageFrame, TheControlBarsTabOrderWalksItsButtonsInOrder)
{
    makePage();
    // Normal mode: the buttons of the bar the page itself holds, in order
    // (the open-all button is hidden here and left out).
    const char *const order[] = {"m_pBtnVolume", "m_pBtnStopAll", "m_pComSwitch", "m_pBtnPrve",
                                 "m_pEditPage",  "m_pBtnNext",    "m_pBtnLayout", "m_pBtnFullScreen"};
    QStringList names;
    for (const char *n : order)
        names << QLatin1String(n);
    // The named buttons as the focus chain meets them, from the first on.
    QStringList met;
    QWidget *first = page->findChild<QWidget *>(names.first());
    ASSERT_NE(first, nullptr);
    QWidget *w = first;
    // The focus chain is a ring that holds every widget of the window, so the walk ends when it is
    // back at the first button. Widgets without a listed name are passed over: an extra one
    // between two buttons is not noticed, a swapped pair is.
    do {
        if (names.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != first);
    EXPECT_EQ(met, names);
}

TEST_F(LivePageFrame, TheMainWindowsRequestsReachTheCellBarAndTheChannelList)
{
    ASSERT_TRUE(startDevice(3));
    RecordingControls *controls = nullptr;
    YdVideoScreen::setControlsMaker([&](YdVideoScreen *w) { return controls = new RecordingControls(w); });
    struct Reset {
        ~Reset() { YdVideoScreen::setControlsMaker(nullptr); }
    } reset;
    makePage(false);
    // Asking for the controls makes them. Without this call the requests below would find no hub
    // on a new page, and nothing would be recorded.
    ASSERT_NE(page->wall()->cellControls(), nullptr);
    ASSERT_NE(controls, nullptr);
    page->closeImageDialog();
    page->closePtzDialog();
    page->setDragState(1);
    page->setDragState(0);
    EXPECT_EQ(controls->calls, (QStringList{"fisheye 0", "ptz hidden", "drag 1", "drag 0"}));
    // Two of the device's three channels are handed over, so a count of 2 shows that the list
    // takes what it is given and does not fill itself from the device.
    page->setDeviceListItems(firstChannels(2));
    auto *list = page->findChild<PreviewDevList *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), ydpreview::channelName(channel(1)));
}

TEST_F(LivePageFrame, TheDeviceButtonsAndTheThirdStreamAreHiddenOnlyInBuildsThatSaySo)
{
    struct Case {
        const char *what;
        const char *option;
        bool shown;
    } cases[] = {
        {"plain build", nullptr, true},
        {"device buttons hidden", "build/hideDeviceButtons", false},
        {"first device opened at start", "build/autoOpenFirstDevice", false},
    };
    for (const Case &c : cases) {
        // Cleared so that an option from the round before does not hide the buttons in this one.
        env.settings.clear();
        if (c.option)
            env.settings[QLatin1String(c.option)] = true;
        makePage(false);
        // The page is not on screen, so isVisible would be false for every button. isVisibleTo
        // tells whether the button would show once its bar does.
        for (const char *name : {"m_pBtnManual", "m_pBtnDevInfo"})
            EXPECT_EQ(bar(name)->isVisibleTo(page->controlBar()), c.shown) << c.what << " " << name;
        // Stream buttons are counted from 0, so 2 is the third stream.
        QToolButton *third = page->streamButton(2);
        EXPECT_EQ(third->isVisibleTo(third->parentWidget()), c.shown) << c.what << " third stream";
        page.reset();
    }
}

TEST_F(LivePageFrame, TheChannelListSelectsAChannelsCellOnAClickAndShowsItAloneOnADoubleClick)
{
    PreviewDevList *list = loginPageWithTwoChannels();
    ASSERT_NE(list, nullptr);
    YdVideoScreen *wall = page->wall();
    // Looks the cell up anew on every call, because a channel's cell is not fixed. It gives
    // nullptr when no cell shows the channel, so the wait below checks that before asking for its
    // video.
    auto cellOf = [&](ydChannelData *ch) -> PreviewVideoFrame * {
        for (PreviewVideoFrame *c : wall->cells())
            if (c->channel() == ch)
                return c;
        return nullptr;
    };
    // The double click below treats a playing channel differently from one that is not, so the
    // picture has to be running before the test starts clicking.
    ASSERT_TRUE(waitUntil([&] { return cellOf(channel(1)) && cellOf(channel(1))->video()->isPlaying(); }, 10000));
    auto rowCentre = [&](int row) { return list->visualItemRect(list->item(row)).center(); };

    // A click on a row selects the cell that shows its channel.
    wall->setSelectedVideo(cellOf(channel(0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(wall->selectedCell(), cellOf(channel(1)));

    // A double click on the row of a playing channel shows its cell alone
    // (and again restores the wall) instead of opening it a second time.
    wall->setSelectedVideo(cellOf(channel(0)));
    for (bool alone : {true, false}) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
        EXPECT_EQ(wall->isMaximised(), alone);
        EXPECT_EQ(wall->selectedCell(), cellOf(channel(1)));
        // A second opening would put the channel into another cell and make this 2.
        EXPECT_EQ(cellsShowing({channel(1)}), 1);
    }
}

} // namespace

#include "livepage_test.moc"
