// The tour settings page over a real main database: plans added, renamed
// and deleted in the plan list, tasks added, changed and deleted as tiles,
// all read back after a restart; a plan that a tour runs refuses changes.

#include "views_fixture.h"

#include "addcruisetaskdialog.h"
#include "crafted_png.h"
#include "cruisesetting.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_dialogbase.h"
#include "ydclientsvgpushbtn.h"
#include "ydcruiseplanlist.h"
#include "ydcruiseplans.h"
#include "ydcruiseplanwidget.h"
#include "ydlineedit.h"
#include "ydmodifynamedialog.h"
#include "ydviewscreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace viewstest;

class TourSettingsPage : public ViewsDb {
protected:
    void TearDown() override
    {
        // The page goes before the base class takes the database down. As a member it would
        // otherwise live until the fixture itself is destroyed, after ViewsDb::TearDown().
        page.reset();
        ViewsDb::TearDown();
    }
    void makePage()
    {
        // The page shows the plans and tasks that exist when it is built, so tests that need
        // prepared data add it first. It is also shown, because isVisible() on a child is false
        // while its window is hidden.
        page = std::make_unique<CruiseSetting>();
        page->resize(1020, 722);
        page->show();
    }
    // This and list() need a page: call them only after makePage() and not between page.reset()
    // and the next makePage().
    YdCruisePlanWidget *grid() const { return page->taskGrid(); }
    YdCruisePlanList *list() const { return page->planList(); }
    // Counts frames that show although none should, and closes them.
    void noDialogExpected()
    {
        // A zero timer fires in the next turn of an event loop. If the action opens a modal
        // dialog, that is the dialog's own loop; if not, it is the processEvents() call in the
        // test. So this must be called before the action, and events must be processed after it.
        QTimer::singleShot(0, [this] {
            if (auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget())) {
                ++unexpected;
                // Ends the dialog's loop so that the test goes on and reports the count instead of
                // hanging. The result -1 is neither QDialog::Accepted nor QDialog::Rejected.
                dlg->done(-1);
            }
        });
    }
    void whenTaskEdited(const QString &name, const QString &time, int layout = -1)
    {
        // Captures by value, because the handler runs after this function has returned. Call it
        // before the click that opens the editor: that click does not return until the dialog is
        // closed.
        whenDialogShows([=](Dialog_Base *dlg) {
            auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
            ASSERT_TRUE(ed);
            // When a task is changed the fields already hold its values, and typed keys would be
            // added to them.
            ed->nameEdit()->clear();
            QTest::keyClicks(ed->nameEdit(), name);
            ed->timeEdit()->clear();
            QTest::keyClicks(ed->timeEdit(), time);
            if (layout >= 0)
                ed->switchScreenLayout(layout);
            QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
        });
    }
    void whenNameAsked(const QString &name)
    {
        // Serves adding and renaming alike, since both ask for the name in the same dialog
        // content. Like the task helper, it has to be armed before the click.
        whenDialogShows([name](Dialog_Base *dlg) {
            auto *box = qobject_cast<YdModifyNameDialog *>(dlg->content());
            ASSERT_TRUE(box);
            box->nameEdit()->clear();
            QTest::keyClicks(box->nameEdit(), name);
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        });
    }
    QStringList tileNames() const
    {
        QStringList out;
        // Names are read from the tooltip because the label may hold a shortened one.
        for (YdCruiseTaskWidget *t : grid()->taskTiles())
            out << t->toolTip();
        return out;
    }
    // name -> (time, layout) of the tasks of the first plan with `planName`.
    QMap<QString, QPair<int, int>> storedTasks(const QString &planName)
    {
        // Keyed by task name, which works because the editor refuses a name the plan already has.
        // The values come from the plan objects, not from the tiles.
        QMap<QString, QPair<int, int>> out;
        for (YdCruisePlan *p : YdCruisePlans::instance()->plans)
            if (p->Name == planName)
                for (YdView *v : p->views)
                    out[v->Name] = {v->Time, v->ScreenIndex};
        return out;
    }
    int rowOf(const QString &name) const
    {
        // Gives -1 when no row has the name. Rows move when plans are deleted, so look the row up
        // again each time instead of keeping the number.
        for (int r = 0; r < list()->count(); ++r)
            if (list()->rowWidget(r)->toolTip() == name)
                return r;
        return -1;
    }

    std::unique_ptr<CruiseSetting> page;
    int unexpected = 0;
};

TEST_F(TourSettingsPage, TasksAddedChangedAndDeletedAsTilesReadBackAfterRestart)
{
    makePage();
    ASSERT_EQ(list()->count(), 1);
    EXPECT_EQ(page->planName()->text(), languageText(271) + "0");
    const QString planName = page->planName()->text();

    // Each round arms the handler first and then clicks; the click returns after the editor was
    // filled in and saved, so the second round starts with no dialog open.
    for (const auto &t : {std::make_pair("Gate", "15"), std::make_pair("Yard", "20")}) {
        whenTaskEdited(t.first, t.second);
        QTest::mouseClick(grid()->addTile(), Qt::LeftButton);
    }
    // value(0) gives an empty string when no title was recorded, so a missing dialog fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(titles.value(0), languageText(539));
    EXPECT_EQ(tileNames(), (QStringList{"Gate", "Yard"}));
    // A second task may not take a name of the plan.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        QTest::keyClicks(ed->nameEdit(), "Gate");
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
        // A refused name leaves the editor open, so the operator can correct it without typing the
        // rest again.
        EXPECT_TRUE(dlg->isVisible());
    });
    QTest::mouseClick(grid()->addTile(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(283)));
    EXPECT_EQ(tileNames().size(), 2);

    // Changed by a double click, then through the modify button.
    whenTaskEdited("Gates", "30", 2);
    QTest::mouseDClick(grid()->taskTiles().at(0), Qt::LeftButton);
    EXPECT_EQ(titles.last(), languageText(540));
    whenTaskEdited("Yards", "25");
    QTest::mouseClick(grid()->taskTiles().at(1)->modifyButton(), Qt::LeftButton);
    EXPECT_EQ(tileNames(), (QStringList{"Gates", "Yards"}));

    // Deleted after the question; Cancel keeps it.
    whenConfirmShows(false);
    // The tile is still there after Cancel, so the same index 1 can be used for the second try.
    QTest::mouseClick(grid()->taskTiles().at(1)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(tileNames().size(), 2);
    whenConfirmShows(true);
    QTest::mouseClick(grid()->taskTiles().at(1)->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(tileNames(), QStringList{"Gates"});
    saveScreenshot(page.get(), QStringLiteral("tour_settings.png"));

    // Taken from the objects and pinned to the literal values first; otherwise two equally wrong
    // maps would match after the restart.
    const auto expected = storedTasks(planName);
    EXPECT_EQ(expected, (QMap<QString, QPair<int, int>>{{"Gates", {30, 2}}}));
    // The page is destroyed before the restart, so no widget is left working on plan objects from
    // before it.
    page.reset();
    restart();
    EXPECT_EQ(storedTasks(planName), expected);
    makePage();
    EXPECT_EQ(tileNames(), QStringList{"Gates"});
}

TEST_F(TourSettingsPage, APlanARunningTourUsesAndAFullPlanRefuseChanges)
{
    YdCruisePlan *plan = YdCruisePlans::instance()->plans.first();
    // Fills the plan up to one below the limit, straight through the data and before the page is
    // built. That leaves room for exactly one task, which the second half of the test adds.
    for (int i = 0; i < YdCruisePlanWidget::taskLimit() - 1; ++i) {
        auto *v = new YdView;
        v->Name = QStringLiteral("T%1").arg(i);
        v->ScreenIndex = 1;
        v->Time = 10;
        ASSERT_TRUE(YdCruisePlans::instance()->addView(plan, v));
    }
    makePage();
    // While a tour runs the plan: every change is refused before any dialog.
    cruisePlanRunCounts()[plan->ID] = 1;
    YdCruiseTaskWidget *tile = grid()->taskTiles().first();
    // Add, double click, modify, delete and rename of the plan. The tile pointer stays good for
    // the whole loop only because every one of these actions is refused.
    const QList<std::function<void()>> actions = {
        [&] { QTest::mouseClick(grid()->addTile(), Qt::LeftButton); },
        [&] { QTest::mouseDClick(tile, Qt::LeftButton); },
        [&] { QTest::mouseClick(tile->modifyButton(), Qt::LeftButton); },
        [&] { QTest::mouseClick(tile->deleteButton(), Qt::LeftButton); },
        [&] { list()->ModifyItemRsp(list()->rowWidget(0)); },
    };
    for (const auto &act : actions) {
        noDialogExpected();
        act();
        QCoreApplication::processEvents(); // the guard runs even when nothing blocked
    }
    EXPECT_EQ(unexpected, 0);
    // One toast for each action: an action ignored without a message would fail here, just as one
    // that reports twice would.
    EXPECT_EQ(env.toasts.size(), actions.size());
    for (const auto &t : env.toasts)
        EXPECT_EQ(t.text, languageText(1195));
    EXPECT_EQ(plan->views.size(), YdCruisePlanWidget::taskLimit() - 1);

    // Unlocked: one more fits, then the plan is full.
    cruisePlanRunCounts()[plan->ID] = 0;
    // The count is back at 0 but its entry is still in the map, so it is the number that locks the
    // plan and not the presence of the entry.
    whenTaskEdited("Last", "10");
    QTest::mouseClick(grid()->addTile(), Qt::LeftButton);
    // Fatal, because the last step means something only when the plan is really full.
    ASSERT_EQ(grid()->taskTiles().size(), YdCruisePlanWidget::taskLimit());
    noDialogExpected();
    QTest::mouseClick(grid()->addTile(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(unexpected, 0);
    EXPECT_TRUE(env.sawToast(languageText(538)));
}

TEST_F(TourSettingsPage, ARefusedTaskLeavesNoTileAndNoRow)
{
    makePage();
    failWrites("TViewChannel", "INSERT");
    // Only window rows fail: a task with a window.
    ydChannelData ch;
    ch.row.ID = 1001;
    // The channel lives on the stack, so it is registered just for this step and taken out again
    // before it goes out of scope.
    env.addChannel(&ch);
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *ed = qobject_cast<AddCruiseTaskDialog *>(dlg->content());
        QTest::keyClicks(ed->nameEdit(), "Yard");
        // Without a channel in a window, saving would write no TViewChannel row and the armed
        // failure would never be hit.
        ed->screen()->frames().at(0)->setChannel(&ch);
        QTest::mouseClick(ed->saveButton(), Qt::LeftButton);
    });
    QTest::mouseClick(grid()->addTile(), Qt::LeftButton);
    healWrites();
    env.removeChannel(&ch);
    EXPECT_TRUE(env.sawToast(languageText(2769)));
    EXPECT_TRUE(tileNames().isEmpty());
    // The insert into TView itself was not made to fail, so an empty table shows that the task row
    // was taken back along with its window.
    EXPECT_EQ(count("TView"), 0);
    EXPECT_TRUE(YdCruisePlans::instance()->plans.first()->views.isEmpty());
}

TEST_F(TourSettingsPage, TileAndRowNamesAreCutAndTheTooltipKeepsThemWhole)
{
    struct Case {
        int length, shownTile, shownRow;
    };
    // A tile shows at most 12 characters and a list row at most 22, dots included. Length 13
    // becomes 9 letters and "..." on the tile but fits the row whole; length 23 becomes 19 letters
    // and "..." in the row. Lengths 12 and 22 are the last ones left uncut.
    const QList<Case> cases = {{12, 12, 12}, {13, 12, 13}, {22, 12, 22}, {23, 12, 22}};
    for (const Case &c : cases) {
        const QString name(c.length, QLatin1Char('a'));
        YdCruiseTaskWidget tile(QString(), true);
        tile.setName(name);
        EXPECT_EQ(tile.toolTip(), name);
        EXPECT_EQ(tile.nameLabel()->text().size(), c.shownTile) << c.length;
        EXPECT_EQ(tile.nameLabel()->text().endsWith("..."), c.length > 12);
        QListWidgetItem item;
        YdCruisePlanListItem row(name, &item, nullptr, false);
        EXPECT_EQ(row.toolTip(), name);
        EXPECT_EQ(row.nameLabel()->text().size(), c.shownRow) << c.length;
        EXPECT_EQ(row.nameLabel()->text().endsWith("..."), c.length > 22);
    }
    // The plan name field takes letters and digits, at most 32 of them.
    YdModifyNameDialog dlg;
    // The 33rd letter is refused for length. Of the rest, "x" would be a permitted letter but
    // finds the field already full.
    QTest::keyClicks(dlg.nameEdit(), QString(33, QLatin1Char('b')) + " x-");
    EXPECT_EQ(dlg.name(), QString(32, QLatin1Char('b')));
    dlg.nameEdit()->clear();
    // The event is built by hand to carry the accented letter as its text. The field was cleared
    // just before, so the refusal is due to the letter and not to the length.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(dlg.nameEdit(), &accented);
    EXPECT_TRUE(dlg.name().isEmpty());
}

TEST(TourTile, APicturePastThePictureBoundShowsNoPicture)
{
    yd::test::TempDir dir;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString good = dir.file("good.png");
    ASSERT_TRUE(red.save(good));
    const QString huge = dir.write("huge.png", craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    // Proves that Qt can load the file, so a tile without a picture comes from the tile's own
    // bound and not from a broken image.
    ASSERT_FALSE(QImage(huge).isNull());
    const struct { QString path; bool shown; } cases[] = {{good, true}, {huge, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        YdCruiseTaskWidget tile(c.path, true);
        // Asking by value gives a null pixmap when the label has none, so there is no pointer to
        // check first.
        EXPECT_EQ(!tile.pictureLabel()->pixmap(Qt::ReturnByValue).isNull(), c.shown);
        // The second way in: a tile made without a picture, given a fixed size and then the path.
        // The bound must hold here as it does in the constructor.
        YdCruiseTaskWidget later(QString(), true);
        later.fixPictureSize(QSize(80, 60));
        later.setPicture(c.path);
        EXPECT_EQ(!later.pictureLabel()->pixmap(Qt::ReturnByValue).isNull(), c.shown);
    }
}

TEST_F(TourSettingsPage, PlansAddedRenamedCheckedAndDeletedInTheListReadBackAfterRestart)
{
    makePage();
    EXPECT_FALSE(list()->rowWidget(0)->checkBox()->isVisible()) << "the default plan cannot be checked";
    // Delete with nothing checked: nothing happens, no message.
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(list()->count(), 1);
    EXPECT_TRUE(env.toasts.isEmpty());

    for (const char *name : {"North", "South", "East"}) {
        whenNameAsked(name);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
    }
    ASSERT_EQ(list()->count(), 4);
    // Row 0 is the default plan, current since the page was built; four rows are the default one
    // and the three just added.
    EXPECT_EQ(list()->currentRow(), 0) << "a new row is not made current";
    whenNameAsked("North");
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(283)));
    EXPECT_EQ(list()->count(), 4);

    // Renaming: double click and the modify button open the same dialog.
    whenNameAsked("West");
    QTest::mouseDClick(list()->rowWidget(rowOf("East")), Qt::LeftButton);
    // Fatal, because the next step uses this row number to reach the widget, and -1 would name no
    // row.
    ASSERT_GE(rowOf("West"), 0);
    whenNameAsked("West");
    QTest::mouseClick(list()->rowWidget(rowOf("West"))->modifyButton(), Qt::LeftButton);
    EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{languageText(142), languageText(142)}));

    // The check-all box follows the rows.
    struct Step {
        const char *row;
        bool check;
        Qt::CheckState all;
    };
    // Only three of the four rows can be checked, as the default plan has no visible box. So one
    // or two checks give a partial state, the third gives Checked, and taking them away leads back
    // through partial to Unchecked.
    const QList<Step> steps = {{"North", true, Qt::PartiallyChecked}, {"South", true, Qt::PartiallyChecked},
                               {"West", true, Qt::Checked},           {"South", false, Qt::PartiallyChecked},
                               {"North", false, Qt::PartiallyChecked}, {"West", false, Qt::Unchecked}};
    for (const Step &s : steps) {
        // A click toggles the box, so the steps depend on their order; the check member only
        // labels the failure message.
        QTest::mouseClick(list()->rowWidget(rowOf(s.row))->checkBox(), Qt::LeftButton);
        EXPECT_EQ(page->checkAll()->checkState(), s.all) << s.row << " " << s.check;
    }

    // A checked plan in use blocks the whole delete.
    QTest::mouseClick(page->checkAll(), Qt::LeftButton);
    EXPECT_EQ(page->checkAll()->checkState(), Qt::Checked);
    // The running tour is set by plan id, so the id is fetched through the row widget.
    const qint64 southId = list()->planOf(list()->rowWidget(rowOf("South")))->ID;
    cruisePlanRunCounts()[southId] = 1;
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(1195)));
    // North and West are not in use but stay as well: one locked plan among the checked ones stops
    // the delete for all of them.
    EXPECT_EQ(list()->count(), 4);
    cruisePlanRunCounts()[southId] = 0;
    // Takes South out of the selection that check-all made, leaving North and West checked for the
    // delete.
    QTest::mouseClick(list()->rowWidget(rowOf("South"))->checkBox(), Qt::LeftButton);
    // Deleting asks first; Cancel keeps the plans.
    whenConfirmShows(false);
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(list()->count(), 4);
    whenConfirmShows(true);
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    // Four rows less North and West: the default plan and South remain.
    EXPECT_EQ(list()->count(), 2);
    EXPECT_GE(rowOf("South"), 0);
    // South is left unchecked and the checked rows are gone, so the box must fall back from
    // partial to empty.
    EXPECT_EQ(page->checkAll()->checkState(), Qt::Unchecked);

    QStringList names;
    for (YdCruisePlan *p : YdCruisePlans::instance()->plans)
        names << p->Name;
    page.reset();
    restart();
    QStringList after;
    for (YdCruisePlan *p : YdCruisePlans::instance()->plans)
        after << p->Name;
    // Compares the lists in order, so the plans must come back in the same sequence and not just
    // with the same names.
    EXPECT_EQ(after, names);
    EXPECT_EQ(after.size(), 2);
}
