// The view editor and its window grid: channels and groups dropped from
// the editor's channel tree, swaps, the window menu, the layout that fits a
// group, the save checks of both modes, and a cancel that changes nothing.

#include "vieweditor_fixture.h"

#include "addcruisetaskdialog.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "skin_paths.h"
#include "previewdrag.h"
#include "yddevparamwrap.h"
#include "ydlineedit.h"
#include "ydpreviewmodeldelege.h"
#include "ydtreeviewtable.h"
#include "ydvideoscreenlayout.h"
#include "ydviewscreen.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Each test opens an editor on a YdView of its own, acts on it through the grid, the tree or the
// buttons, and reads the result back with idAt(), bound() or the view's fields. Window numbers are
// positions in grid()->frames(), and an empty window reads as id 0.
class ViewEditor : public vieweditortest::ViewEditorTest {
protected:
    void TearDown() override
    {
        // The runner is static and the lambdas put in it refer to a test's locals. A test that
        // stops at a failed ASSERT would leave it set for the next one, so it is cleared here as
        // well.
        CruiseTaskTree::setDragRunner(nullptr);
        ViewEditorTest::TearDown();
    }
    // An editor on the empty view `v` (layout 1) and its tree's row of a group.
    QModelIndex openOnGroup(YdView &v, quint64 group)
    {
        // Layout 1 shows four windows, so 0 to 3 are the window numbers a test can use after this.
        v.ScreenIndex = 1;
        open(v);
        return editor->tree()->indexOfGroup(group);
    }
    // A drop of a tree row, as the grid's drop handler reads it.
    void drop(int type, quint64 id, int window = -1)
    {
        // Type 3 is a group and type 4 a channel. The payload is written and read back as in a
        // real drag, so the drop also exercises the coding of type and id.
        std::unique_ptr<QMimeData> data(ydpreviewdrag::makeTreePayload(type, id));
        // The tree is passed as the drag's source, which a payload needs to be accepted; real
        // drags give d->source() here.
        const ydpreviewdrag::TreeItem item = ydpreviewdrag::decodeTreePayload(data.get(), editor->tree());
        ASSERT_TRUE(item.valid);
        // Without a window the point lies outside the grid's area, so no window is under the
        // pointer. Otherwise it is the window's centre, in the coordinates of its parent.
        const QPoint at = window >= 0 ? grid()->frames().at(window)->geometry().center() : QPoint(-5, -5);
        grid()->dropTreeItem(item, at);
    }
};

} // namespace

TEST_F(ViewEditor, DroppedChannelsGoToTheWindowUnderThePointerAndMove)
{
    YdView v;
    v.ScreenIndex = 1;
    open(v);
    ASSERT_EQ(grid()->frames().size(), 4);
    drop(4, 1001, 2);
    EXPECT_EQ(idAt(2), 1001u);
    // A channel dropped on a window also selects that window, which the window menu then works on.
    EXPECT_EQ(grid()->selectedFrame(), grid()->frames().at(2));
    // The same channel onto another window moves it there.
    drop(4, 1001, 0);
    EXPECT_EQ(idAt(0), 1001u);
    EXPECT_EQ(idAt(2), 0u);
    // The window left behind must be emptied in full: its id is 0 again and its label is back to
    // the text of an empty window.
    EXPECT_EQ(grid()->frames().at(2)->label()->text(), languageText(1027));
    EXPECT_TRUE(grid()->frames().at(0)->label()->text().contains("CH2"));
    // A channel the user may not view live is not placed.
    env.useRestrictedUser({1003}, {});
    drop(4, 1003, 1);
    EXPECT_EQ(idAt(1), 0u);
    EXPECT_TRUE(env.sawToast(languageText(180)));
    // A payload without a drag of this program behind it is refused.
    std::unique_ptr<QMimeData> data(ydpreviewdrag::makeTreePayload(4, 1004));
    // The event is built by hand, so no QDrag is running and its source is null. The payload is
    // well formed and window 3 is free, so only the lack of a source can refuse it.
    QDropEvent stray(grid()->frames().at(3)->geometry().center(), Qt::MoveAction, data.get(), Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid(), &stray);
    EXPECT_EQ(idAt(3), 0u);
}

// The editor's rows show the shared records' state icons and follow them;
// a dragged row shows the picture of a group or of a channel.
TEST_F(ViewEditor, TreeRowsShowTheChannelStateAndDragTheirPicture)
{
    YdView v;
    const QModelIndex group = openOnGroup(v, 70);
    ASSERT_TRUE(group.isValid());
    CruiseTaskTree *tree = editor->tree();
    // QIcon has no equality operator, so two icons are compared by the pixels they give at one
    // fixed size.
    auto picture = [](const QVariant &icon) { return qvariant_cast<QIcon>(icon).pixmap(QSize(21, 21)).toImage(); };
    for (int status : {1, 2}) {
        SCOPED_TRACE(status);
        // The state is set on the shared record and the editor is told nothing, so the row can
        // only match if it follows that record.
        ydpreview::setPreviewStatus(channels.at(1), status);
        const QModelIndex row = tree->indexOfChannel(1001);
        ASSERT_TRUE(row.isValid());
        EXPECT_FALSE(qvariant_cast<QIcon>(row.data(YdPreviewModelDelege::StateIconRole)).isNull());
        EXPECT_EQ(picture(row.data(YdPreviewModelDelege::StateIconRole)), picture(channels.at(1)->icon(360)));
    }

    const struct {
        const char *what;
        QModelIndex row;
        const char *image;
        int type;
        quint64 id;
    } cases[] = {
        {"group", group, "model/grp_online", 3, 70},
        {"channel", tree->indexOfChannel(1002), "model/ch_online", 4, 1002},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.row.isValid());
        QImage dragged;
        ydpreviewdrag::TreeItem item;
        int drags = 0;
        // The runner takes the place of the drag's blocking loop. Picture and payload are copied
        // out here, while the QDrag still exists, and IgnoreAction reports that nothing took the
        // drop.
        CruiseTaskTree::setDragRunner([&](QDrag *d) {
            ++drags;
            dragged = d->pixmap().toImage();
            item = ydpreviewdrag::decodeTreePayload(d->mimeData(), d->source());
            return Qt::IgnoreAction;
        });
        pressAndMove(tree, pointOf(tree, c.row));
        // The lambda refers to variables of this pass of the loop, so it has to go before they do.
        CruiseTaskTree::setDragRunner(nullptr);
        ASSERT_EQ(drags, 1);
        // The expected picture is the skin's image scaled to a width of 30, compared pixel by
        // pixel.
        EXPECT_EQ(dragged, QPixmap(imagePath(QLatin1String(c.image))).scaledToWidth(30).toImage());
        EXPECT_TRUE(item.valid);
        EXPECT_EQ(item.itemType, c.type);
        EXPECT_EQ(item.id, c.id);
    }
}

TEST_F(ViewEditor, AGroupFillsWindowsAndTheLayoutGrowsToHoldIt)
{
    struct Case {
        quint64 group;
        int channels, layout, windows;
    };
    // 20 channels: layout 13 (22 windows; 12 has 19); 40: the 48-window
    // layout; 140: filled up to window 127 only.
    const QList<Case> cases = {{70, 20, 13, 22}, {71, 40, 16, 48}, {72, 128, 16, 48}};
    for (const Case &c : cases) {
        YdView v;
        v.ScreenIndex = 1;
        open(v);
        // The spy is attached after open() and before the drop, so it counts the one request this
        // drop makes on the grid of this editor.
        QSignalSpy asked(grid(), &YdViewScreen::ChangeScreenLayoutRequest);
        drop(3, c.group);
        // Bindings are counted beyond the windows on show: group 72 binds 128 channels, windows 0
        // to 127, while the largest layout shows 48.
        EXPECT_EQ(bound(), c.channels) << c.group;
        ASSERT_EQ(asked.size(), 1);
        // The request carries a number of channels and not a layout; the layout is chosen from it.
        // For 20 channels, 19 windows are one short, so the 22 of layout 13 are taken.
        EXPECT_EQ(asked.at(0).at(0).toInt(), c.channels);
        EXPECT_EQ(editor->layoutIndex(), c.layout);
        EXPECT_EQ(grid()->currentLayout()->windowCount(), c.windows);
        // A group fills many windows, so none of them is left selected, unlike the drop of a
        // single channel.
        EXPECT_EQ(grid()->selectedFrame(), nullptr);
    }
    // A group whose channels are all in the grid binds nothing and still asks.
    YdView v;
    v.ScreenIndex = 1;
    open(v);
    drop(3, 70);
    // A new spy counts from zero, so the request of the first drop is not mixed with that of the
    // second.
    QSignalSpy again(grid(), &YdViewScreen::ChangeScreenLayoutRequest);
    drop(3, 70);
    EXPECT_EQ(bound(), 20);
    ASSERT_EQ(again.size(), 1);
    // The request still says 20 and not 0, although the second drop had nothing left to bind.
    EXPECT_EQ(again.at(0).at(0).toInt(), 20);
}

TEST_F(ViewEditor, RefusedChannelsOfAGroupAreNamedInOneToast)
{
    YdView v;
    v.ScreenIndex = 1;
    open(v);
    // One of the group's 20 channels is refused, so 19 are bound. A single refused channel is
    // named in the toast: 1002 is CH3, as ids start at 1000 and names at CH1.
    env.useRestrictedUser({1002}, {});
    drop(3, 70);
    EXPECT_EQ(bound(), 19);
    EXPECT_TRUE(env.sawToast(languageText(279) + "CH3 " + languageText(180)));
    env.useRestrictedUser({1002, 1005}, {});
    // The windows are emptied first, or the 19 bindings of the first drop, 1005 among them, would
    // still be counted after the second.
    grid()->OnUnbindAllClick();
    drop(3, 70);
    EXPECT_EQ(bound(), 18);
    // With two channels refused the toast uses a general text in place of a name, and 20 less 2
    // leaves 18 bound.
    EXPECT_TRUE(env.sawToast(languageText(251) + languageText(180)));
}

TEST_F(ViewEditor, WindowsSwapAndTheMenuFollowsTheSelectedWindow)
{
    YdView v;
    v.ScreenIndex = 1;
    // Each entry maps a window to a channel id and a stream, where 0 is the main stream and 1 the
    // sub stream.
    v.channels = {{0, {1000, 0}}, {1, {1001, 1}}};
    open(v);
    // The stream moves along with the channel: 1001 brings its sub stream to window 0, which the
    // menu cases below count on.
    grid()->doSwitchViewFrame(grid()->frames().at(0), grid()->frames().at(1));
    EXPECT_EQ(idAt(0), 1001u);
    EXPECT_EQ(idAt(1), 1000u);
    // A window's payload without that window's drag behind it swaps nothing.
    std::unique_ptr<QMimeData> data(grid()->frames().at(0)->dragPayload());
    // This event goes to the window itself and not to the grid, so its point is in the window's
    // own coordinates.
    QDropEvent stray(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid()->frames().at(1), &stray);
    EXPECT_EQ(idAt(0), 1001u);
    EXPECT_EQ(idAt(1), 1000u);

    struct Case {
        int window;
        // A value of -1 means not locked. The menu offers just the stream that is not in use, so
        // an unlocked channel has one of the two enabled.
        int locked;
        bool main, sub;
    };
    // Window 0 holds a sub-stream channel, window 1 a main-stream one,
    // window 3 nothing; a locked channel offers neither.
    const QList<Case> cases = {{0, -1, true, false}, {1, -1, false, true}, {3, -1, false, false}, {0, 1, false, false}};
    for (const char *e : {"unbind", "unbindall", "main", "sub"})
        EXPECT_EQ(previewtest::menuRowSize(grid()->menuAction(e)), QSize(240, 40)) << e;
    for (const Case &c : cases) {
        // Window 3 is empty and has no channel to lock, hence the null check.
        if (ydChannelData *ch = grid()->frames().at(c.window)->channel())
            ch->setProperty("lockedStream", c.locked);
        // The right press selects the window, and prepareMenu() then sets the actions for the
        // selected window, so the press has to come first.
        QTest::mousePress(grid()->frames().at(c.window), Qt::RightButton);
        grid()->prepareMenu();
        EXPECT_EQ(grid()->menuAction("main")->isEnabled(), c.main) << c.window;
        EXPECT_EQ(grid()->menuAction("sub")->isEnabled(), c.sub) << c.window;
        EXPECT_TRUE(grid()->menuAction("unbind")->isEnabled());
        EXPECT_TRUE(grid()->menuAction("unbindall")->isEnabled());
    }
    // The last case left 1001 locked, and a locked channel would keep the main stream action
    // disabled. The lock is taken off before the action is triggered.
    channels.at(1)->setProperty("lockedStream", -1);
    // The record's own stream is noted beforehand, so the check holds whichever stream that is.
    const int own = ydpreview::streamType(channels.at(1));
    QTest::mousePress(grid()->frames().at(0), Qt::LeftButton);
    grid()->menuAction("main")->trigger();
    // The grid keeps a stream choice of its own for a channel: streamOf() reads it, while
    // streamType() reads the record.
    EXPECT_EQ(grid()->streamOf(channels.at(1)), 0);
    EXPECT_EQ(ydpreview::streamType(channels.at(1)), own) << "the channel's own choice changed";
    EXPECT_TRUE(grid()->frames().at(0)->label()->text().contains(languageText(548)));
    grid()->menuAction("unbind")->trigger();
    EXPECT_EQ(idAt(0), 0u);
}

TEST_F(ViewEditor, HiddenWindowsKeepTheirChannelsButAreNotSaved)
{
    YdView v;
    v.ScreenIndex = 10; // 16 windows
    open(v);
    drop(3, 70);
    // Twenty channels need more than 16 windows, so the drop enlarges the layout; it is set back
    // to the 16 windows this test counts with.
    editor->switchScreenLayout(10);
    ASSERT_EQ(grid()->currentLayout()->windowCount(), 16);
    editor->switchScreenLayout(1);
    editor->switchScreenLayout(10);
    // Window 15 holds the sixteenth channel, 1015. It is out of sight in the four-window layout
    // and must be back when 16 windows are shown again.
    EXPECT_EQ(idAt(15), 1015u);
    editor->switchScreenLayout(1);
    ViewChannelMap saved;
    grid()->collectChannels(saved);
    // All the channels are still bound, but collectChannels() takes only the windows of the
    // current layout, here 0 to 3.
    EXPECT_EQ(saved.keys(), (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(ViewEditor, SaveChecksOfTourMode)
{
    struct Case {
        QString name, time;
        int toast; // 0: saved
    };
    // Taken names are compared with case, so "taken" passes beside "Taken". The shortest time is
    // 5: 4 is refused with its own text, and an empty time with another.
    const QList<Case> cases = {{"", "10", 534},         {"Taken", "10", 283}, {"taken", "10", 0},
                               {"Gate", "", 535},       {"Gate", "4", 2582},  {"Gate", "5", 0},
                               {"Gate", "300", 0}};
    for (const Case &c : cases) {
        YdView v;
        v.ScreenIndex = 1;
        v.Time = 10;
        open(v);
        // The names are given to the editor and not to the view, so each newly opened editor needs
        // them again.
        editor->setExistingNames({"Taken"});
        editor->nameEdit()->clear();
        QTest::keyClicks(editor->nameEdit(), c.name);
        // The field already shows the view's 10; keys typed without clearing it would be added to
        // that.
        editor->timeEdit()->clear();
        QTest::keyClicks(editor->timeEdit(), c.time);
        // A toast left from an earlier case would satisfy sawToast() for this one.
        env.toasts.clear();
        QSignalSpy done(editor.get(), &Widget_DialogBase::doneRequest);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        if (c.toast) {
            EXPECT_TRUE(env.sawToast(languageText(c.toast))) << c.name.toStdString() << "/" << c.time.toStdString();
            EXPECT_EQ(done.size(), 0);
            // A refused save leaves the editor open and must not have written part of the input
            // into the view.
            EXPECT_TRUE(v.Name.isEmpty());
        } else {
            ASSERT_EQ(done.size(), 1) << c.name.toStdString() << "/" << c.time.toStdString();
            // The editor finishes with 1 when it saved and with -1 when it was cancelled.
            EXPECT_EQ(done.at(0).at(0).toInt(), 1);
            EXPECT_EQ(v.Name, c.name);
            EXPECT_EQ(v.Time, c.time.toInt());
        }
    }
}

TEST_F(ViewEditor, TreeModeReportsANewOrChangedViewAndRefusesTakenNames)
{
    YdView v;
    v.ScreenIndex = 1;
    // The list also holds the name of the view opened second, to show that a view's own name does
    // not count as taken.
    v.namesInUse = {{"Taken", 1}, {"Mine", 1}};
    open(v);
    editor->setTreeMode();
    EXPECT_FALSE(editor->timeEdit()->isVisible());
    QList<int> types;
    // The signal hands over an item which the receiver has to delete. Type 1 reports a new view
    // and type 3 a changed one.
    QObject::connect(editor.get(), &AddCruiseTaskDialog::sigInform, [&](ydTreeItem *item, int type) {
        types << type;
        delete item;
    });
    QTest::keyClicks(editor->nameEdit(), "Taken");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(1257)));
    EXPECT_TRUE(types.isEmpty());
    // The refusal left the editor open, so another name can be tried in the same editor.
    editor->nameEdit()->clear();
    QTest::keyClicks(editor->nameEdit(), "Fresh");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(types, QList<int>{1});

    YdView mine;
    mine.Name = "Mine";
    mine.ScreenIndex = 1;
    mine.namesInUse = v.namesInUse;
    open(mine);
    editor->setTreeMode();
    types.clear();
    // The first connection belongs to the first editor, so the second one needs its own; the list
    // was cleared to drop the 1 recorded before.
    QObject::connect(editor.get(), &AddCruiseTaskDialog::sigInform, [&](ydTreeItem *item, int type) {
        types << type;
        delete item;
    });
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(types, QList<int>{3}) << "a view keeps its own name";
}

TEST_F(ViewEditor, AChannelListedTwiceOpensInItsLastWindow)
{
    YdView v;
    v.ScreenIndex = 10;
    // Channel 1001 is listed for windows 2 and 5, and no record has the id 4242.
    v.channels = {{2, {1001, 0}}, {5, {1001, 1}}, {6, {4242, 0}}};
    open(v);
    EXPECT_EQ(idAt(2), 0u);
    EXPECT_EQ(idAt(5), 1001u);
    EXPECT_EQ(idAt(6), 0u) << "an unknown channel is dropped";
    ViewChannelMap now;
    grid()->collectChannels(now);
    // The later entry wins with its stream as well: window 5 keeps stream 1, and the stream 0 of
    // window 2 is gone.
    EXPECT_EQ(now, (ViewChannelMap{{5, {1001, 1}}}));
}

TEST_F(ViewEditor, CancelAsksOnlyAfterAChangeAndThenChangesNothing)
{
    // The cancel of each case, with the change made before it.
    struct Case {
        const char *what;
        // The change is run after open(), so the editor and grid it reaches are those of the
        // current case, not the ones present when the list was built.
        std::function<void()> change;
    };
    const QList<Case> cases = {
        {"name", [&] { QTest::keyClicks(editor->nameEdit(), "x"); }},
        {"time", [&] { QTest::keyClicks(editor->timeEdit(), "5"); }},
        {"layout", [&] { editor->switchScreenLayout(2); }},
        {"binding", [&] { drop(4, 1007, 3); }},
        {"a channel moved to another window",
         [&] { grid()->doSwitchViewFrame(grid()->frames().at(0), grid()->frames().at(1)); }},
        {"a stream",
         [&] {
             QTest::mousePress(grid()->frames().at(0), Qt::LeftButton);
             grid()->menuAction("main")->trigger();
         }},
    };
    for (const Case &c : cases) {
        YdView v = gateTask({{0, {1000, 1}}});
        open(v);
        // The view asks for the sub stream while the record is on the main stream, so a view's
        // stream leaking into the record would show at the end of the case.
        ASSERT_EQ(grid()->streamOf(channels.at(0)), 1) << "the view's stream is shown";
        QSignalSpy done(editor.get(), &Widget_DialogBase::doneRequest);
        c.change();
        bool asked = false;
        // Cancel opens a modal box and the click does not return until that is closed. The answer
        // is therefore queued first and runs inside the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            asked = dlg != nullptr;
            if (!dlg)
                return;
            auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(asked) << c.what;
        EXPECT_EQ(done.size(), 0) << c.what << ": the box's cancel keeps the editor open";
        // The second round answers yes, after which the editor must finish with -1 and leave the
        // view as it was.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            QTest::mouseClick(qobject_cast<Widget_ConfirmBox *>(dlg->content())->yesButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        ASSERT_EQ(done.size(), 1) << c.what;
        EXPECT_EQ(done.at(0).at(0).toInt(), -1);
        EXPECT_EQ(v.Name, "Gate");
        EXPECT_EQ(v.channels, (ViewChannelMap{{0, {1000, 1}}}));
        EXPECT_EQ(ydpreview::streamType(channels.at(0)), 0) << c.what << ": the channel's own choice changed";
    }
    // Without a change Cancel closes at once.
    YdView v;
    v.ScreenIndex = 1;
    open(v);
    // No answer is queued this time, since no box is expected; one that did appear would hold the
    // test in its modal loop.
    QSignalSpy done(editor.get(), &Widget_DialogBase::doneRequest);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), -1);
}

// A task opened only to change its dwell time and saved: the view keeps
// the sub stream of its window, and the camera keeps its own choice, which
// the rest of the program (the live wall's reconnects, alarm recordings)
// goes by.
TEST_F(ViewEditor, SavingAViewLeavesTheChannelsOwnStreamChoice)
{
    YdView v = gateTask({{0, {1000, 1}}, {1, {1001, 0}}});
    // Both records are on the main stream, so each sub stream seen below comes from the view or
    // from the grid.
    ydpreview::setStreamType(channels.at(1), 0);
    open(v);
    EXPECT_TRUE(grid()->frames().at(0)->label()->text().contains(languageText(549)));
    editor->timeEdit()->clear();
    QTest::keyClicks(editor->timeEdit(), "30");
    // and a stream changed in the grid, on the second window
    QTest::mousePress(grid()->frames().at(1), Qt::LeftButton);
    // Window 1 goes from main to sub in the grid only. The saved view must take the new stream
    // while the record of 1001 stays at 0.
    grid()->menuAction("sub")->trigger();
    QSignalSpy done(editor.get(), &Widget_DialogBase::doneRequest);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(v.Time, 30);
    EXPECT_EQ(v.channels, (ViewChannelMap{{0, {1000, 1}}, {1, {1001, 1}}}));
    EXPECT_EQ(ydpreview::streamType(channels.at(0)), 0) << "the view's stream became the camera's";
    EXPECT_EQ(ydpreview::streamType(channels.at(1)), 0) << "the grid's choice became the camera's";
    // Closing the editor is one more moment at which a stream could be written back to the record,
    // so it is checked again afterwards.
    editor.reset();
    EXPECT_EQ(ydpreview::streamType(channels.at(0)), 0);
}

TEST_F(ViewEditor, TheGroupMenuSwitchesAllItsChannels)
{
    YdView v;
    const QModelIndex row = openOnGroup(v, 71);
    ASSERT_TRUE(row.isValid());
    // Group 71 holds the channels at positions 20 to 59. With all of them on the main stream,
    // switching all to main would change nothing, so that action is disabled.
    for (int i = 20; i < 60; ++i)
        ydpreview::setStreamType(channels.at(i), 0);
    ASSERT_TRUE(editor->tree()->prepareStreamMenu(row));
    EXPECT_FALSE(editor->tree()->mainAllAction()->isEnabled());
    EXPECT_TRUE(editor->tree()->subAllAction()->isEnabled());
    // One channel of the group is put in a window, so the switch can also be seen in a label.
    drop(4, 1023, 0);
    editor->tree()->setCurrentIndex(row);
    editor->tree()->subAllAction()->trigger();
    for (int i = 20; i < 60; ++i) {
        // The choice is kept for all 40 channels of the group, not just for 1023, the only one in
        // a window.
        EXPECT_EQ(grid()->streamOf(channels.at(i)), 1);
        EXPECT_EQ(ydpreview::streamType(channels.at(i)), 0) << "the channel's own choice changed";
    }
    EXPECT_TRUE(grid()->frames().at(0)->label()->text().contains(languageText(549)));
    // The actions are set anew by each prepareStreamMenu() call, so it has to run before their
    // state is read. The grid's choice counts here, since the records are still on the main
    // stream.
    editor->tree()->prepareStreamMenu(row);
    EXPECT_TRUE(editor->tree()->mainAllAction()->isEnabled());
    EXPECT_FALSE(editor->tree()->subAllAction()->isEnabled());
    EXPECT_EQ(editor->tree()->prepareStreamMenu(editor->tree()->indexOfChannel(1023)), nullptr);
}

// A device that is not logged in has no streams to choose: its row offers
// no menu; once it is online, it does.
TEST_F(ViewEditor, TheMenuOfADeviceRowFollowsWhetherTheDeviceIsOnline)
{
    YdView v;
    const QModelIndex row = openOnGroup(v, 70);
    ASSERT_TRUE(row.isValid());
    // The cast is valid because this row was looked up as a group's row.
    auto *group = static_cast<ydGroupData *>(editor->tree()->itemAt(row));
    ASSERT_TRUE(group);
    group->offline = 1;
    EXPECT_EQ(editor->tree()->prepareStreamMenu(row), nullptr);
    group->offline = 0;
    EXPECT_NE(editor->tree()->prepareStreamMenu(row), nullptr);
}

TEST_F(ViewEditor, TheSelectedWindowIsFramedAndTheOthersTakeTheGridColour)
{
    struct Case {
        bool black;
        QString idle;
    };
    const QList<Case> cases = {{false, "rgb(18, 27, 35)"}, {true, "rgb(0, 0, 0)"}};
    for (const Case &c : cases) {
        // The setting is made before open(), so the new grid starts out with it.
        env.settings["build/blackGridScheme"] = c.black;
        YdView v;
        v.ScreenIndex = 1;
        open(v);
        // Both forms name the same colour: 12, 1b and 23 in hexadecimal are 18, 27 and 35.
        EXPECT_EQ(grid()->palette().color(QPalette::Window).name(), c.black ? "#000000" : "#121b23");
        EXPECT_TRUE(grid()->frames().at(1)->styleSheet().isEmpty()) << "never selected";
        // Window 0 is selected and then loses the selection to window 1. Only so does it get the
        // idle colour, as a window never selected has no style sheet of its own.
        QTest::mousePress(grid()->frames().at(0), Qt::LeftButton);
        QTest::mousePress(grid()->frames().at(1), Qt::LeftButton);
        EXPECT_EQ(grid()->selectedFrame(), grid()->frames().at(1));
        EXPECT_TRUE(grid()->frames().at(1)->styleSheet().contains("rgb(255,210,55)"));
        EXPECT_TRUE(grid()->frames().at(0)->styleSheet().contains(c.idle)) << grid()->frames().at(0)->styleSheet().toStdString();
    }
}

TEST_F(ViewEditor, TheGroupMenuLeavesMainStreamOnlyChannelsOutOfTheSubStreamCount)
{
    // Group 71 (channels 20 to 59): 20 to 24 offer the main stream only, the
    // others a sub stream too.
    YdDevParamWrap *wrap = device->paramWrap();
    ASSERT_TRUE(wrap);
    // Abilities are found by the channel's position, so the list starts at 0 and covers all 60
    // channels, although the group begins at 20.
    for (int i = 0; i < 60; ++i) {
        auto *a = new YdDevParamWrap::ChannelAbility;
        a->abilityBits = i < 25 ? 0x0 : 0x2;
        wrap->abilities << a;
    }
    YdView v;
    const QModelIndex row = openOnGroup(v, 71);
    ASSERT_TRUE(row.isValid());
    struct Case {
        int subFrom; // channels from here on use the sub stream, the others the main stream
        bool mainAll, subAll;
        const char *what;
    } cases[] = {
        {25, true, false, "every channel that can is on the sub stream already"},
        {26, true, true, "one channel that could use the sub stream is on the main stream"},
        {20, true, false, "all on the sub stream"},
        {60, false, true, "all on the main stream"},
    };
    for (const Case &c : cases) {
        // With a bound of 25, channels 20 to 24 stay on main and 25 to 59 are on sub, so none is
        // left to switch to sub. With 26, channel 25 is on main though it could use sub, which
        // enables the action again.
        for (int i = 20; i < 60; ++i)
            ydpreview::setStreamType(channels.at(i), i >= c.subFrom ? 1 : 0);
        ASSERT_TRUE(editor->tree()->prepareStreamMenu(row));
        EXPECT_EQ(editor->tree()->mainAllAction()->isEnabled(), c.mainAll) << c.what;
        EXPECT_EQ(editor->tree()->subAllAction()->isEnabled(), c.subAll) << c.what;
    }
    // The entries were allocated by this test. They are freed and the list is emptied, so the
    // device is left with no pointers to them.
    qDeleteAll(wrap->abilities);
    wrap->abilities.clear();
}

namespace {

// The program's style sheet writes a window's channel in white on #252b33;
// without its rule the text took the page's colours.
TEST(ViewFrameLook, WindowTextWithoutItsStyleSheetRule)
{
    QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    {
        // The block ends the window's life before the program's style sheet is taken away again.
        YdViewFrame frame;
        // Wide, heavy letters give pixels that lie wholly inside a stroke, so pure white occurs
        // even with smoothed edges.
        frame.label()->setText(QStringLiteral("WWWW"));
        frame.resize(200, 120);
        frame.show();
        const QImage image = frame.label()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A pixel near the corner lies clear of the text and shows the background alone.
        EXPECT_EQ(QColor(image.pixel(3, 3)).name().toStdString(), "#252b33");
        bool white = false;
        for (int y = 0; y < image.height() && !white; ++y)
            for (int x = 0; x < image.width() && !white; ++x)
                white = (image.pixel(x, y) & 0xffffff) == 0xffffff;
        EXPECT_TRUE(white) << "no white text";
    }
    // The style sheet belongs to the one application object that all tests share, so it must not
    // outlast this test.
    qApp->setStyleSheet(QString());
}

} // namespace

TEST_F(ViewEditor, AChannelRecordDeletedWhileTheEditorIsOpenLeavesItsWindowEmpty)
{
    // A recorder that logs in again with fewer channels deletes the records
    // above the new count; the modal editor keeps running meanwhile. Save
    // and Cancel then neither read nor write the deleted record.
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "cancel");
        // The record belongs to the test, which can so delete it under the open editor. It joins
        // group 70 of device 7, beside the fixture's channels.
        auto *gone = new ydChannelData;
        gone->row.ID = 5000;
        gone->row.DeviceID = 7;
        gone->row.GroupID = 70;
        gone->row.Name = QStringLiteral("CH99");
        env.addChannel(gone);
        YdView v = gateTask({{0, {1000, 1}}, {1, {5000, 0}}});
        open(v);
        ASSERT_EQ(idAt(1), 5000u);
        // The record leaves the environment first and is deleted after that, so a lookup by id
        // cannot find a deleted record.
        env.removeChannel(gone);
        delete gone;
        // The window must report no channel once the record is gone, rather than keep a pointer to
        // it.
        EXPECT_EQ(grid()->frames().at(1)->channel(), nullptr);
        ViewChannelMap saved;
        grid()->collectChannels(saved);
        EXPECT_EQ(saved.keys(), QList<qint64>{0}) << "only the channel that is still there";
        if (save) {
            QSignalSpy done(editor.get(), &Widget_DialogBase::doneRequest);
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            ASSERT_EQ(done.size(), 1);
            // The save writes the windows as they are now, so the entry for window 1 disappears
            // from the view too.
            EXPECT_FALSE(v.channels.contains(1));
            EXPECT_EQ(v.channels.value(0).second, 1u) << "the view keeps its stream";
        } else {
            editor.reset();
        }
        EXPECT_EQ(ydpreview::streamType(channels.at(0)), 0) << "the channel's own choice changed";
        // In both passes the editor is gone before the next one adds a new record with the id
        // 5000.
        editor.reset();
    }
}
