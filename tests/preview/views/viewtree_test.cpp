// The view tree's folders and views over a real main database: loading,
// the item model, and every change through the panel (menu, name dialog,
// view editor) read back after a restart; refused writes change nothing.

#include "views_fixture.h"

#include "addcruisetaskdialog.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewtreelist.h"
#include "widget_dialogbase.h"
#include "ydchangegroupname.h"
#include "ydlineedit.h"
#include "ydtreeviewmodel.h"
#include "ydviewscreen.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace viewstest;

namespace {

// name -> (parent name, type, layout, windows) of every shown item.
using TreeShape = QMap<QString, std::tuple<QString, int, int, ViewChannelMap>>;

// Flattens the tree into a value that can be compared with ==. The map is keyed by name, so it
// relies on names being unique. It holds copies and no item pointers, so a shape taken before a
// change or a restart can still be compared afterwards. A direct child of the root gets an empty
// parent name; IDs are left out.
TreeShape shapeOf(ydTreeViewModel *m)
{
    TreeShape out;
    for (ydTreeItem *item : m->rootItem()->subtree()) {
        if (item == m->rootItem())
            continue;
        out[item->Name] = {item->parentItem == m->rootItem() ? QString() : item->parentItem->Name, item->type,
                           item->ScreenIndex, item->channels};
    }
    return out;
}

} // namespace

// The model is a shared instance and the panel is only a view on it, so tests can change things
// through the panel and read the result from the model. Items are looked up by name again after a
// change instead of keeping a pointer across it.
class ViewTree : public ViewsDb {
protected:
    void TearDown() override
    {
        // The panel shows the shared model, so it goes first, before the base class takes its part
        // down. Tests that restart in the middle reset it themselves for the same reason;
        // resetting it again here does nothing.
        panel.reset();
        ViewsDb::TearDown();
    }
    ydTreeViewModel *model() { return ydTreeViewModel::instance(); }
    // Searches the flat list of loaded rows, not the shown tree, so it also finds rows that hang
    // under no shown folder. Null means that no row has the name, which the tests use to check
    // that something was deleted or not made.
    ydTreeItem *item(const QString &name)
    {
        for (ydTreeItem *i : model()->items)
            if (i->Name == name)
                return i;
        return nullptr;
    }
    void makePanel()
    {
        panel = std::make_unique<previewtreelist>();
        panel->resize(260, 400);
        panel->show();
    }
    // Types `name` into the name dialog and presses OK (and, when it stays
    // open because the name was refused, Cancel).
    void whenNameAsked(const QString &name)
    {
        // The callback runs later, when the dialog shows, so it captures the name by value; the
        // caller's string may be gone by then.
        whenDialogShows([name](Dialog_Base *dlg) {
            auto *box = qobject_cast<YdChangeGroupName *>(dlg->content());
            ASSERT_TRUE(box);
            // Key clicks add to the text already in the box, so it is emptied before typing.
            box->nameEdit()->clear();
            QTest::keyClicks(box->nameEdit(), name);
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
            if (dlg->isVisible())
                QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        });
    }
    // A menu entry on the item (null: the empty area).
    void menu(ydTreeItem *on, const char *entry)
    {
        // The menu has to be prepared for the item before an entry is looked at, as this decides
        // which entries are visible. trigger() runs the entry's handler directly and returns only
        // after a modal dialog it opens has closed, so whenNameAsked(), whenDialogShows() or
        // whenConfirmShows() must be called before menu().
        panel->prepareMenu(model()->indexOf(on));
        QAction *a = panel->menuAction(entry);
        ASSERT_TRUE(a->isVisible()) << entry;
        a->trigger();
    }
    std::unique_ptr<previewtreelist> panel;
};

TEST_F(ViewTree, TheTemplateHoldsOnlyTheTopFolder)
{
    // The tester checks the model's structure now and again at the model's change signals while it
    // lives. In Fatal mode a broken rule ends the test program at once instead of marking a
    // failure.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model()->rowCount(), 1);
    ydTreeItem *top = model()->itemOf(model()->index(0, 0));
    EXPECT_EQ(top->ID, 1);
    EXPECT_EQ(top->type, ydTreeItem::Folder);
    EXPECT_EQ(model()->rowCount(model()->index(0, 0)), 0);
    restart();
    env.settings["build/altTourWording"] = true;
    EXPECT_EQ(model()->data(model()->index(0, 0)).toString(), languageText(2624));
}

TEST_F(ViewTree, RowsAttachToTheirParentsWhereverTheyLie)
{
    // A child before its parent, an orphan, a loop of two rows, and two
    // window rows of one window.
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(5, 'Child', 6, 0)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(6, 'Parent', 1, 1)"));
    // No row has ID 99, so this row has a parent that cannot be found.
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(7, 'Orphan', 99, 0)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(8, 'LoopA', 9, 1)"));
    // 8 names 9 as its parent and 9 names 8, so following the parents never arrives at the top
    // folder.
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(9, 'LoopB', 8, 1)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeChannel(ID, GroupID, ChID, VideoIndex, ChStream) VALUES(1, 5, 1001, 3, 0)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeChannel(ID, GroupID, ChID, VideoIndex, ChStream) VALUES(2, 5, 1004, 3, 1)"));
    // This is the test's first use of the model, after all rows are written; nothing here asks it
    // to load again, so rows inserted later would not be seen.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(item("Child"));
    EXPECT_EQ(item("Child")->parentItem, item("Parent"));
    // Both window rows have GroupID 5 and VideoIndex 3, and the map has one entry per window: the
    // second row (1004, stream 1) replaces the first (1001, stream 0).
    EXPECT_EQ(item("Child")->channels, (ViewChannelMap{{3, {1004, 1}}}));
    EXPECT_FALSE(model()->indexOf(item("Orphan")).isValid() && item("Orphan")->parentItem);
    for (const char *hidden : {"Orphan", "LoopA", "LoopB"}) {
        bool shown = false;
        // Walks down from the root, so it sees just the rows attached to the tree, whereas item()
        // would find these three in the flat list.
        for (ydTreeItem *i : model()->rootItem()->subtree())
            shown = shown || i->Name == hidden;
        EXPECT_FALSE(shown) << hidden;
    }
    // An unshown row's name still counts as taken.
    makePanel();
    whenNameAsked("Orphan");
    menu(nullptr, "newgroup");
    EXPECT_TRUE(env.sawToast(languageText(1257)));
    EXPECT_EQ(item("Orphan")->type, 0) << "no folder was made";
}

TEST_F(ViewTree, FoldersMadeRenamedAndDeletedThroughThePanelReadBackAfterRestart)
{
    makePanel();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    whenNameAsked("Site");
    menu(nullptr, "newgroup");
    ASSERT_TRUE(item("Site"));
    EXPECT_EQ(item("Site")->ParentID, 1) << "nothing under the cursor: under the top folder";
    whenNameAsked("Gate");
    menu(item("Site"), "newgroup");
    whenNameAsked("Yard");
    menu(item("Site"), "newgroup");
    ASSERT_TRUE(item("Gate") && item("Yard"));
    // value(0) gives an empty string when no dialog was seen, so the check fails instead of
    // reading past the end of the list.
    EXPECT_EQ(titles.value(0), languageText(504));

    // Names are unique across the tree; a folder keeps its own name.
    whenNameAsked("Gate");
    menu(item("Yard"), "alter");
    EXPECT_TRUE(env.sawToast(languageText(1257)));
    EXPECT_TRUE(item("Yard"));
    // Renaming to the same name must pass the uniqueness check, so that check has to leave out the
    // item being renamed.
    whenNameAsked("Yard");
    menu(item("Yard"), "alter");
    whenNameAsked("Garden");
    menu(item("Yard"), "alter");
    EXPECT_FALSE(item("Yard"));
    ASSERT_TRUE(item("Garden"));
    // The old name is free again.
    whenNameAsked("Yard");
    menu(item("Site"), "newgroup");
    ASSERT_TRUE(item("Yard"));

    // Delete asks first; Cancel keeps everything.
    const TreeShape before = shapeOf(model());
    whenConfirmShows(false);
    menu(item("Yard"), "delete");
    EXPECT_EQ(shapeOf(model()), before);
    whenConfirmShows(true);
    menu(item("Yard"), "delete");
    EXPECT_FALSE(item("Yard"));
    // The deleted item was the one the menu acted on; the panel must not keep pointing at it as
    // its current item.
    EXPECT_EQ(panel->currentTreeItem(), nullptr);
    saveScreenshot(panel.get(), QStringLiteral("view_tree.png"));

    // Taken after the last change, so the comparison below covers the creations, the rename and
    // the delete together.
    const TreeShape expected = shapeOf(model());
    panel.reset();
    restart();
    EXPECT_EQ(shapeOf(model()), expected);
}

TEST_F(ViewTree, TheMenuOffersWhatTheItemAllows)
{
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(6, 'Folder', 1, 1)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(7, 'View', 6, 1, 0)"));
    makePanel();
    struct Case {
        const char *on;
        QList<bool> shown; // open, new, newgroup, alter, delete
    };
    // A folder can take new content and be changed or deleted, but not opened. The top folder
    // cannot be altered or deleted, and the empty area behaves like it. A view can be opened,
    // altered and deleted, but holds nothing.
    const QList<Case> cases = {{"Folder", {false, true, true, true, true}},
                               {"Views", {false, true, true, false, false}},
                               {"View", {true, false, false, true, true}},
                               {nullptr, {false, true, true, false, false}}};
    // Must stay in the order of Case::shown, as both are read with the same index.
    const char *entries[] = {"open", "new", "newgroup", "alter", "delete"};
    for (const char *e : entries)
        EXPECT_EQ(previewtest::menuRowSize(panel->menuAction(e)), QSize(240, 35)) << e;
    for (const Case &c : cases) {
        // The same five actions serve every case, so the visibility left by the previous item has
        // to be worked out again.
        panel->prepareMenu(model()->indexOf(c.on ? item(c.on) : nullptr));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(panel->menuAction(entries[i])->isVisible(), c.shown.at(i)) << (c.on ? c.on : "none") << " "
                                                                                  << entries[i];
    }
    // The Alter entry's text: one text, or two in builds with other titles.
    EXPECT_EQ(panel->menuAction("alter")->text(), languageText(2112));
    // The setting shows in the entry's text after the next prepareMenu(), so the menu is prepared
    // again before each check. With it on, a folder and a view get different texts.
    env.settings["build/altNewPlanTitle"] = true;
    panel->prepareMenu(model()->indexOf(item("Folder")));
    EXPECT_EQ(panel->menuAction("alter")->text(), languageText(2771));
    panel->prepareMenu(model()->indexOf(item("View")));
    EXPECT_EQ(panel->menuAction("alter")->text(), languageText(919));
    // A double click opens a view and only selects a folder.
    QList<ydTreeItem *> opened;
    QObject::connect(panel.get(), &previewtreelist::openview, [&](ydTreeItem *i) { opened << i; });
    panel->onTreeDoubleClicked(model()->indexOf(item("Folder")));
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(panel->currentTreeItem(), item("Folder"));
    // The view lies inside a folder, so it has a rectangle only while that folder is expanded;
    // without one the clicks below would miss it.
    const QRect r = panel->visualRect(model()->indexOf(item("View")));
    ASSERT_TRUE(r.isValid());
    // Qt's item views take a double click on a row other than the one last pressed as a plain
    // press, so the row is clicked first. A count of one below also shows that the single click
    // opens nothing.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(panel->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), item("View"));
}

TEST_F(ViewTree, ViewsMadeAndChangedInTheEditorReadBackAfterRestart)
{
    // These channels live on the test's stack while env is given their addresses, so they are
    // removed from env before the test ends.
    ydChannelData a, b;
    a.row.ID = 1001;
    a.row.Name = "Gate";
    b.row.ID = 1002;
    b.row.Name = "Yard";
    env.addChannel(&a);
    env.addChannel(&b);
    makePanel();
    // New view in the top folder: name, two windows on the sub stream.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        ASSERT_TRUE(ed);
        EXPECT_FALSE(ed->tourMode());
        EXPECT_TRUE(ed->nameEdit()->text().isEmpty());
        QTest::keyClicks(ed->nameEdit(), "Entry");
        ed->switchScreenLayout(1);
        // The frame's position becomes the window number stored with the view: frames 0 and 2 give
        // the keys 0 and 2, and the empty window 1 gets no entry.
        ed->screen()->frames().at(0)->setChannel(&a);
        ed->screen()->frames().at(2)->setChannel(&b);
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
    });
    menu(item("Views"), "new");
    ASSERT_TRUE(item("Entry"));
    EXPECT_EQ(item("Entry")->ScreenIndex, 1);
    // The stream type is asked from the channel instead of written as a number, so the expected
    // value follows whatever the channel reports.
    const ViewChannelMap first{{0, {1001, quint64(ydpreview::streamType(&a))}},
                               {2, {1002, quint64(ydpreview::streamType(&b))}}};
    EXPECT_EQ(item("Entry")->channels, first);

    // A second view may not take the name.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        EXPECT_EQ(ed->layoutIndex(), 1) << "the editor starts with the layout edited last";
        QTest::keyClicks(ed->nameEdit(), "Entry");
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
        // The refused save leaves the editor open. whenDialogShows() closes it after this
        // callback, which lets the menu() call below return.
        EXPECT_TRUE(dlg->isVisible());
    });
    menu(item("Views"), "new");
    EXPECT_TRUE(env.sawToast(languageText(1257)));
    // The top folder and "Entry"; the invisible root is not in this list.
    EXPECT_EQ(model()->items.size(), 2);

    // Changing it: keeps its own name, moves a window, switches the layout.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        EXPECT_EQ(ed->nameEdit()->text(), "Entry");
        // Window 3 is empty, so the swap moves channel 1002 from window 2 to window 3. The layout
        // change after it keeps the window numbers, hence the keys 0 and 3 below.
        ed->screen()->doSwitchViewFrame(ed->screen()->frames().at(2), ed->screen()->frames().at(3));
        ed->switchScreenLayout(2);
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
    });
    menu(item("Entry"), "alter");
    ASSERT_TRUE(item("Entry"));
    EXPECT_EQ(item("Entry")->ScreenIndex, 2);
    EXPECT_EQ(item("Entry")->channels.keys(), (QList<qint64>{0, 3}));

    // A refused change leaves the view as it was, on screen and stored.
    const TreeShape kept = shapeOf(model());
    // Only the window rows are refused; writing the new name to TTreeGroup is not blocked. The
    // unchanged shape therefore shows that name, layout and windows are saved together or not at
    // all.
    failWrites("TTreeChannel", "INSERT");
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        ed->nameEdit()->clear();
        QTest::keyClicks(ed->nameEdit(), "Other");
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
    });
    menu(item("Entry"), "alter");
    healWrites();
    EXPECT_TRUE(env.sawToast(languageText(2769)));
    EXPECT_EQ(shapeOf(model()), kept);
    // The list of taken names is kept apart from the items and has to be put back as well, or
    // "Entry" would count as free and "Other" as taken.
    EXPECT_TRUE(nameListContains(model()->names, "Entry"));
    EXPECT_FALSE(nameListContains(model()->names, "Other"));

    panel.reset();
    restart();
    EXPECT_EQ(shapeOf(model()), kept);
    env.removeChannel(&a);
    env.removeChannel(&b);
}

// Right-click on the empty space below the tree, New: the view goes into
// the top folder.
TEST_F(ViewTree, NewOnTheEmptySpaceBelowTheTreeMakesAViewInTheTopFolder)
{
    ydChannelData a;
    a.row.ID = 1001;
    a.row.Name = "Gate";
    env.addChannel(&a);
    makePanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Ten pixels above the lower edge, far below the single row of the tree; the next check makes
    // sure that no item lies there.
    const QPoint empty(20, panel->viewport()->height() - 10);
    ASSERT_FALSE(panel->indexAt(empty).isValid());
    // Sent to the viewport, whose coordinates the position uses, so this goes through the panel's
    // real right-click handling and not through prepareMenu() called by the test.
    QContextMenuEvent press(QContextMenuEvent::Mouse, empty, panel->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(panel->viewport(), &press);
    // This local variable hides the fixture's menu() helper for the rest of the test.
    auto *menu = panel->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // The menu is still open after sendEvent() has returned, so it does not block and can be
    // clicked from here.
    ASSERT_TRUE(menu->isVisible());
    QAction *entry = panel->menuAction("new");
    ASSERT_TRUE(entry->isVisible());
    // The checks inside the callback do not run if no dialog appears; this flag makes that case
    // fail too.
    bool edited = false;
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        ASSERT_TRUE(ed);
        edited = true;
        QTest::keyClicks(ed->nameEdit(), "Spare");
        ed->screen()->frames().at(0)->setChannel(&a);
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    EXPECT_TRUE(edited) << "New did nothing";
    ASSERT_TRUE(item("Spare"));
    EXPECT_EQ(item("Spare")->ParentID, 1);
    panel.reset();
    restart();
    ASSERT_TRUE(item("Spare"));
    EXPECT_EQ(item("Spare")->ParentID, 1);
    EXPECT_EQ(item("Spare")->channels.keys(), QList<qint64>{0});
    env.removeChannel(&a);
}

TEST_F(ViewTree, SavingTheWallNeedsAFolderAndAFailedStoreShowsNothingNew)
{
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(7, 'View', 1, 1, 0)"));
    makePanel();
    // Makes a new item for each call; the test hands it to addoralter() and does not touch it
    // again.
    auto wallItem = [] {
        auto *i = new ydTreeItem;
        i->ScreenIndex = 1;
        i->channels = {{0, {1001, 1}}};
        return i;
    };
    // No current item, then a view as the current item: refused.
    panel->addoralter(wallItem(), 2);
    panel->onTreeClicked(model()->indexOf(item("View")));
    panel->addoralter(wallItem(), 2);
    // Counted, because looking for the toast once would not show that both attempts were refused.
    EXPECT_EQ(std::count_if(env.toasts.begin(), env.toasts.end(),
                            [](const auto &t) { return t.text == languageText(2845); }),
              2);
    // The top folder and "View": neither refused attempt wrote a row.
    EXPECT_EQ(count("TTreeGroup"), 2);

    panel->onTreeClicked(model()->indexOf(item("Views")));
    // The view's own row in TTreeGroup can still be written; the save fails at its windows.
    failWrites("TTreeChannel", "INSERT");
    whenNameAsked("Wall");
    panel->addoralter(wallItem(), 2);
    healWrites();
    EXPECT_FALSE(item("Wall"));
    EXPECT_FALSE(nameListContains(model()->names, "Wall"));
    EXPECT_EQ(count("TTreeGroup"), 2) << "the view row went back with its windows";

    // The same name again: had the failed attempt left "Wall" among the taken names, this one
    // would be refused.
    whenNameAsked("Wall");
    panel->addoralter(wallItem(), 2);
    ASSERT_TRUE(item("Wall"));
    EXPECT_EQ(item("Wall")->channels, (ViewChannelMap{{0, {1001, 1}}}));
}

TEST_F(ViewTree, DeletingAFolderRemovesEverythingInsideRowsAndNames)
{
    // The levels are 1 > 6 > 7 > 8 with one window row on the deepest, so the delete has to reach
    // through two folders to find it.
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(6, 'Top', 1, 1)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(7, 'Mid', 6, 1)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeGroup(ID, Name, ParentID, ScreenIndex, type) VALUES(8, 'Leaf', 7, 1, 0)"));
    ASSERT_TRUE(exec("INSERT INTO TTreeChannel(GroupID, ChID, VideoIndex, ChStream) VALUES(8, 1001, 0, 0)"));
    makePanel();
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A refused delete keeps all three levels.
    failWrites("TTreeGroup", "DELETE");
    whenConfirmShows(true);
    menu(item("Top"), "delete");
    healWrites();
    EXPECT_TRUE(item("Top") && item("Mid") && item("Leaf"));
    // Deleting from TTreeChannel is not blocked, so the window row still being there means that
    // its removal was undone or not reached.
    EXPECT_EQ(count("TTreeChannel"), 1);

    whenConfirmShows(true);
    menu(item("Top"), "delete");
    for (const char *n : {"Top", "Mid", "Leaf"}) {
        EXPECT_FALSE(item(n)) << n;
        EXPECT_FALSE(nameListContains(model()->names, n)) << n;
    }
    // Only the top folder's row is left.
    EXPECT_EQ(count("TTreeGroup"), 1);
    EXPECT_EQ(count("TTreeChannel"), 0);
}
