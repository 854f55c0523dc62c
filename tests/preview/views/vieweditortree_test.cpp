// The view editor's channel tree follows the shared tree while the editor is
// open: devices added or removed elsewhere in the program come and go in
// it, a device's state change repaints its row, and a row dragged from it
// still fills a window of the grid. Written against the plain tree view, as
// the operator sees it: rows found by their text, drags made with the mouse.

#include "vieweditor_fixture.h"

#include "previewdrag.h"

#include <QDrag>
#include <QMimeData>

namespace {

using vieweditortest::ViewEditorTest;

class ViewEditorTree : public ViewEditorTest {
protected:
    void TearDown() override
    {
        CruiseTaskTree::setDragRunner(nullptr);
        ViewEditorTest::TearDown();
    }
    // The first row (depth first) of the editor's tree whose text is `text`.
    QModelIndex row(const QString &text, const QModelIndex &parent = QModelIndex()) const
    {
        QAbstractItemModel *m = editor->tree()->model();
        for (int r = 0; m && r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (i.data().toString() == text)
                return i;
            const QModelIndex below = row(text, i);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }
    // What the tree paints of the row `index`.
    QImage shotOf(const QModelIndex &index) const
    {
        QTreeView *view = editor->tree();
        view->scrollTo(index);
        view->viewport()->repaint();
        return view->viewport()->grab(view->visualRect(index)).toImage();
    }
};

TEST_F(ViewEditorTree, DevicesAddedOrRemovedInTheSharedTreeComeAndGoInTheOpenEditor)
{
    YdView v;
    v.ScreenIndex = 1;
    open(v);
    ASSERT_TRUE(row("Recorder").isValid());
    ASSERT_FALSE(row("Gate").isValid());

    // A device added on the device page: its group and channels join the
    // shared tree, with no refresh of the editor.
    addGroup(80, 1, QStringLiteral("Gate"));
    QList<ydChannelData *> gate;
    for (int i = 0; i < 3; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 2000 + i;
        ch->row.DeviceID = 8;
        ch->row.GroupID = 80;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("Door%1").arg(i + 1);
        gate << ch;
    }
    tree->addChannels(gate);
    const QModelIndex added = row("Gate");
    ASSERT_TRUE(added.isValid()) << "the new device is not listed";
    EXPECT_EQ(editor->tree()->model()->rowCount(added), 3);
    EXPECT_TRUE(row("Door2").isValid());

    // Removed again: its rows go.
    tree->removeGroupItem(80);
    EXPECT_FALSE(row("Gate").isValid()) << "the removed device is still listed";
    EXPECT_FALSE(row("Door2").isValid());
    EXPECT_TRUE(row("Recorder").isValid());
}

TEST_F(ViewEditorTree, AStateChangeOfADeviceRepaintsItsRow)
{
    ydGroupData *recorder = tree->findGroup(70);
    ASSERT_NE(recorder, nullptr);
    // The row of the device as an editor opened on that state paints it.
    auto freshRow = [&](int offline) {
        recorder->offline = offline;
        YdView v;
        v.ScreenIndex = 1;
        open(v);
        return shotOf(row("Recorder"));
    };
    const QImage online = freshRow(0);
    const QImage offline = freshRow(1);
    ASSERT_NE(online, offline) << "both states look alike";

    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        recorder->offline = 1 - state;
        YdView v;
        v.ScreenIndex = 1;
        open(v);
        // The device logs in or out while the editor is open.
        recorder->offline = state;
        tree->refreshItem(recorder);
        EXPECT_EQ(shotOf(row("Recorder")), state == 0 ? online : offline);
    }
}

TEST_F(ViewEditorTree, ARowDraggedFromTheTreeFillsTheWindowsOfTheGrid)
{
    struct Case {
        const char *row;
        int window;   // where it is dropped
        int bound;    // windows bound after the drop
        quint64 at;   // the channel in the window dropped on (0: none checked)
    };
    const QList<Case> cases = {
        {"CH2", 2, 1, 1001},
        {"Recorder", -1, 20, 0}, // a device brings its channels
        {"Lobby", -1, 40, 0},    // and so does a group
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        YdView v;
        v.ScreenIndex = 1;
        open(v);
        // The drag lands where the operator lets go: on the grid.
        CruiseTaskTree::setDragRunner([&](QDrag *d) {
            const QPoint at = c.window >= 0 ? grid()->frames().at(c.window)->geometry().center() : QPoint(-5, -5);
            grid()->dropTreeItem(ydpreviewdrag::decodeTreePayload(d->mimeData(), d->source()), at);
            return Qt::MoveAction;
        });
        const QModelIndex index = row(QString::fromLatin1(c.row));
        ASSERT_TRUE(index.isValid());
        pressAndMove(editor->tree(), pointOf(editor->tree(), index));
        EXPECT_EQ(bound(), c.bound);
        if (c.at) {
            EXPECT_EQ(idAt(c.window), c.at);
        }
    }
}

} // namespace
