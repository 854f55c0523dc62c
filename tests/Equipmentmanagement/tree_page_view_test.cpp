// The pages' tree view over the program's own tree model, driven by real
// mouse events: a drag out of it carries the id by which the drop sites of
// the playback pages find the channel or device again, and the row under
// the mouse is told to the model.
#include "tree_fixture.h"

#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

namespace {

using treetest::TreeTest;

// Keeps each drag the view starts instead of running it: the offscreen
// platform ends a running drag at once, before any window could take it.
class KeptDragTreeView : public YdTreeView {
public:
    struct Kept {
        bool decoded = false;
        TreeDragPayload payload;
        QSize pixmap;
    };
    QList<Kept> drags;

protected:
    void runDrag(QDrag *drag) override
    {
        Kept k;
        k.decoded = TreeDragPayload::fromMimeData(drag->mimeData(), k.payload);
        k.pixmap = drag->pixmap().size();
        drags << k;
    }
};

class PageTreeViewTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        addDeviceRows("CamA", 1, 3, 4, &groupA);
        addDeviceRows("CamB", 1, 2, 4, &groupB);
        loadAll();
        proxy = std::make_unique<ydTreeModelProxy>(false);
        proxy->setFilterMode(1);
        proxy->setSourceModel(tree.get());
        proxy->update();
        view = std::make_unique<KeptDragTreeView>();
        view->setModel(proxy.get());
        view->setProxyModel(proxy.get());
        view->setChannelDragEnabled(true);
        view->setDeviceDragEnabled(true);
        view->resize(400, 600);
        view->expandAll();
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        proxy.reset();
        TreeTest::TearDown();
    }
    QModelIndex viewIndex(ydItemData *item) { return proxy->mapFromSource(tree->modelIndexOf(item)); }
    QPoint pointOf(ydItemData *item) { return view->visualRect(viewIndex(item)).center(); }
    ydItemData *channelOf(quint64 group, int row) { return tree->findGroup(group)->childAt(row); }
    void move(const QPoint &at, Qt::MouseButtons held)
    {
        QMouseEvent e(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
    // Presses on the row of `item` and moves the mouse, button held, past
    // the start-drag distance.
    void dragFrom(ydItemData *item)
    {
        const QPoint at = pointOf(item);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        move(at + QPoint(0, QApplication::startDragDistance() + 2), Qt::LeftButton);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }

    quint64 groupA = 0, groupB = 0;
    std::unique_ptr<ydTreeModelProxy> proxy;
    std::unique_ptr<KeptDragTreeView> view;
};

TEST_F(PageTreeViewTest, DragsCarryTheIdsByWhichTheDropSitesFindChannelsAndDevicesAgain)
{
    ydItemData *channel = channelOf(groupA, 1);
    ydGroupData *device = tree->findGroup(groupB);
    ydItemData *top = tree->findGroup(1);
    ASSERT_TRUE(channel && device && top);
    ASSERT_TRUE(viewIndex(channel).parent().parent().isValid()) << "a channel row sits two levels down";
    ASSERT_TRUE(viewIndex(device).parent().isValid() && !viewIndex(device).parent().parent().isValid());
    ASSERT_FALSE(viewIndex(top).parent().isValid()) << "the default group is a top row";

    dragFrom(channel);
    ASSERT_EQ(view->drags.size(), 1) << "a channel row starts a drag";
    EXPECT_TRUE(view->drags[0].decoded);
    EXPECT_EQ(view->drags[0].payload.level, TreeDragPayload::ChannelLevel);
    EXPECT_EQ(view->drags[0].pixmap, QSize(16, 16));
    // What the playback windows' drops look the id up with.
    EXPECT_EQ(tree->findChannelById(view->drags[0].payload.itemId, 3), channel);

    dragFrom(device);
    ASSERT_EQ(view->drags.size(), 2) << "a device row starts a drag";
    EXPECT_EQ(view->drags[1].payload.level, TreeDragPayload::DeviceLevel);
    EXPECT_EQ(view->drags[1].pixmap.width(), 20);
    EXPECT_EQ(tree->findGroup(view->drags[1].payload.itemId), device);

    dragFrom(top);
    EXPECT_EQ(view->drags.size(), 2) << "a top group is never dragged";
}

TEST_F(PageTreeViewTest, TheRowUnderTheMouseIsToldToTheTreeModel)
{
    ydItemData *channel = channelOf(groupB, 0);
    ydGroupData *device = tree->findGroup(groupA);
    ASSERT_TRUE(channel && device);
    const QModelIndex channelRow = tree->modelIndexOf(channel);
    const QModelIndex deviceRow = tree->modelIndexOf(device);
    // The live page's row buttons are its own tree's: one that showed there
    // does not follow the mouse onto another page's tree.
    tree->setHoverMarker(deviceRow, true, true, 1);

    const struct {
        const char *what;
        ydItemData *item;
        QModelIndex hover;
        int group;
    } steps[] = {
        {"over a channel", channel, channelRow, -1},
        {"over a device's group", device, deviceRow, int(groupA)},
        {"over another channel", channelOf(groupA, 2), tree->modelIndexOf(channelOf(groupA, 2)), -1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        move(pointOf(s.item), Qt::NoButton);
        EXPECT_EQ(tree->hoverIndex(), s.hover);
        EXPECT_EQ(tree->hoverGroupId(), s.group);
        EXPECT_FALSE(tree->data(s.hover, 382).toBool());
        EXPECT_FALSE(tree->data(s.hover, 389).toBool());
        EXPECT_EQ(tree->data(s.hover, 393).toInt(), -1);
    }
    EXPECT_TRUE(view->drags.isEmpty()) << "moves without a button drag nothing";

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(tree->hoverIndex().isValid());
}

} // namespace
