// Tree and table views, the item delegate, the slide-in panel and the menu.
#include "test_env.h"

#include "ydpopupdialog.h"
#include "ydviews.h"

#include <QAbstractItemModelTester>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A mouse move with no button held, delivered straight to the widget.
void moveMouse(QWidget *w, const QPoint &pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A tree of groups, devices and channels whose items carry ids, as the shared
// device tree does.
class FixtureTree : public QStandardItemModel, public YdTreeHoverModel {
public:
    enum { IdRole = Qt::UserRole + 50, TypeRole, GroupIdRole, GroupKindRole };

    FixtureTree()
    {
        quint64 next = 1000;
        for (int g = 0; g < 2; ++g) {
            auto *group = makeItem(QStringLiteral("group%1").arg(g), next++, 3);
            group->setData(10 + g, GroupIdRole);
            group->setData(g == 1 ? 2 : 0, GroupKindRole);
            appendRow(group);
            for (int d = 0; d < 2; ++d) {
                auto *dev = makeItem(QStringLiteral("dev%1.%2").arg(g).arg(d), next++, 5);
                group->appendRow(dev);
                for (int c = 0; c < 3; ++c)
                    dev->appendRow(makeItem(QStringLiteral("ch%1.%2.%3").arg(g).arg(d).arg(c), next++, 4));
            }
        }
    }
    static QStandardItem *makeItem(const QString &text, quint64 id, int type)
    {
        auto *i = new QStandardItem(text);
        i->setData(id, IdRole);
        i->setData(type, TypeRole);
        return i;
    }
    // The drop side: the item with that id, or null when it is gone.
    QStandardItem *itemById(quint64 id) const
    {
        const QModelIndexList hits = match(index(0, 0), IdRole, id, 1, Qt::MatchRecursive | Qt::MatchExactly);
        return hits.isEmpty() ? nullptr : itemFromIndex(hits.first());
    }

    void setHoverIndex(const QModelIndex &i) override { hover = i; }
    void setHoverGroupId(int id) override { hoverGroup = id; }
    int hoverOffset() const override { return 0; }
    int treeItemType(const QModelIndex &i) const override { return i.isValid() ? i.data(TypeRole).toInt() : 9; }
    int groupIdOf(const QModelIndex &i) const override { return i.data(GroupIdRole).isValid() ? i.data(GroupIdRole).toInt() : -1; }
    int groupKindOf(const QModelIndex &i) const override { return i.data(GroupKindRole).isValid() ? i.data(GroupKindRole).toInt() : -1; }
    quint64 itemIdOf(const QModelIndex &i) const override { return i.data(IdRole).toULongLong(); }

    QPersistentModelIndex hover;
    int hoverGroup = -99;
};

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proxy.setSourceModel(&tree);
        view.setModel(&proxy);
        view.setProxyModel(&proxy);
        view.expandAll();
        view.resize(300, 600);
        view.show();
    }
    QModelIndex at(int g, int d = -1, int c = -1)
    {
        QModelIndex i = proxy.index(g, 0);
        if (d >= 0)
            i = proxy.index(d, 0, i);
        if (c >= 0)
            i = proxy.index(c, 0, i);
        return i;
    }
    TestWidgetsEnv env;
    FixtureTree tree;
    QAbstractItemModelTester tester{&tree, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSortFilterProxyModel proxy;
    YdTreeView view;
};

// A search opens the rows that hold its matches; a row without rows stays
// as it was (Qt's own recursion keeps each one it reaches as open, and a
// filter change then moves all of them).
TEST_F(TreeViewTest, OpeningRowsToADepthOpensOnlyRowsThatHoldRows)
{
    const auto openNames = [&] {
        QStringList names;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < proxy.rowCount(parent); ++r) {
                const QModelIndex i = proxy.index(r, 0, parent);
                if (view.isExpanded(i))
                    names << i.data().toString();
                walk(i);
            }
        };
        walk(QModelIndex());
        return names;
    };
    const struct {
        int group, device, channel, depth;
        QStringList open;
    } cases[] = {
        {-1, -1, -1, 1, {"group0", "group1"}},
        {-1, -1, -1, -1, {"group0", "dev0.0", "dev0.1", "group1", "dev1.0", "dev1.1"}},
        {0, -1, -1, 0, {"group0"}},
        {0, -1, -1, 1, {"group0", "dev0.0", "dev0.1"}},
        {1, 0, -1, 1, {"dev1.0"}},
        {1, 0, -1, -1, {"dev1.0"}},
        {1, 0, 2, 0, {}},
    };
    for (const auto &c : cases) {
        view.collapseAll();
        const QModelIndex index = c.group < 0 ? QModelIndex() : at(c.group, c.device, c.channel);
        openTreeRows(&view, index, c.depth);
        EXPECT_EQ(openNames(), c.open) << c.group << "/" << c.device << "/" << c.channel << " to depth " << c.depth;
        QCoreApplication::processEvents();
        EXPECT_EQ(openNames(), c.open) << "after the layout";
    }
    // What it is kept from: the leaves Qt's recursion marks open.
    view.collapseAll();
    view.expandRecursively(at(1, 0), 1);
    EXPECT_TRUE(view.isExpanded(at(1, 0, 0)));
}

TEST_F(TreeViewTest, GroupsAreNeverDragged)
{
    view.setDeviceDragEnabled(true);
    view.setChannelDragEnabled(true);
    EXPECT_EQ(view.makeDrag(at(0)), nullptr);
    EXPECT_EQ(view.makeDrag(QModelIndex()), nullptr);
}

struct DragCase {
    bool deviceFlag, channelFlag;
    bool onChannel;
    bool drags;
};

void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << (c.onChannel ? "channel" : "device") << "_flags" << c.deviceFlag << c.channelFlag;
}

class TreeDrags : public TreeViewTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(TreeDrags, PayloadCarriesLevelAndItemId)
{
    const DragCase c = GetParam();
    view.setDeviceDragEnabled(c.deviceFlag);
    view.setChannelDragEnabled(c.channelFlag);
    const QModelIndex index = c.onChannel ? at(1, 1, 2) : at(0, 1);
    std::unique_ptr<QDrag> drag(view.makeDrag(index));
    ASSERT_EQ(drag != nullptr, c.drags);
    if (!drag)
        return;
    TreeDragPayload payload;
    ASSERT_TRUE(TreeDragPayload::fromMimeData(drag->mimeData(), payload));
    EXPECT_EQ(payload.level, c.onChannel ? 3 : 2);
    const QStandardItem *found = tree.itemById(payload.itemId);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index(), proxy.mapToSource(index));
    if (c.onChannel) {
        EXPECT_EQ(drag->pixmap().size(), QSize(16, 16));
    } else {
        EXPECT_EQ(drag->pixmap().width(), 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, TreeDrags,
                         ::testing::Values(DragCase{true, false, false, true}, DragCase{false, true, false, false},
                                           DragCase{false, true, true, true}, DragCase{true, false, true, false},
                                           DragCase{true, true, true, true}));

// The payload used to carry the address of the tree item, which a drop then
// used even when the item had been deleted in between.
TEST_F(TreeViewTest, DropOfAnItemDeletedDuringTheDragFindsNothing)
{
    view.setChannelDragEnabled(true);
    std::unique_ptr<QDrag> drag(view.makeDrag(at(0, 0, 1)));
    ASSERT_TRUE(drag);
    TreeDragPayload payload;
    ASSERT_TRUE(TreeDragPayload::fromMimeData(drag->mimeData(), payload));
    tree.item(0)->child(0)->removeRow(1);
    EXPECT_EQ(tree.itemById(payload.itemId), nullptr);
}

TEST(TreeDragPayload, MalformedPayloadsAreRefused)
{
    TreeDragPayload p;
    QMimeData none;
    EXPECT_FALSE(TreeDragPayload::fromMimeData(&none, p));
    EXPECT_FALSE(TreeDragPayload::fromMimeData(nullptr, p));
    QMimeData shortData;
    shortData.setData(QStringLiteral("DragedIndex"), QByteArray("\0\0\0\2", 4));
    EXPECT_FALSE(TreeDragPayload::fromMimeData(&shortData, p));
    TreeDragPayload bad;
    bad.level = 7;
    bad.itemId = 5;
    std::unique_ptr<QMimeData> badMime(bad.toMimeData());
    EXPECT_FALSE(TreeDragPayload::fromMimeData(badMime.get(), p));
    TreeDragPayload good;
    good.level = 3;
    good.itemId = 0x1122334455667788ULL;
    std::unique_ptr<QMimeData> goodMime(good.toMimeData());
    // Big-endian level then id.
    EXPECT_EQ(goodMime->data(QStringLiteral("DragedIndex")).toHex(), QByteArray("000000031122334455667788"));
    ASSERT_TRUE(TreeDragPayload::fromMimeData(goodMime.get(), p));
    EXPECT_EQ(p.itemId, good.itemId);
}

TEST_F(TreeViewTest, HoverTracksTheRowAndGroupsOfOrdinaryKinds)
{
    const QRect groupRect = view.visualRect(at(0));
    moveMouse(view.viewport(), groupRect.center());
    EXPECT_EQ(QModelIndex(tree.hover), proxy.mapToSource(at(0)));
    EXPECT_EQ(tree.hoverGroup, 10);
    moveMouse(view.viewport(), view.visualRect(at(1)).center()); // kind 2
    EXPECT_EQ(tree.hoverGroup, -1);
    moveMouse(view.viewport(), view.visualRect(at(0, 1, 1)).center());
    EXPECT_EQ(QModelIndex(tree.hover), proxy.mapToSource(at(0, 1, 1)));
    EXPECT_EQ(tree.hoverGroup, -1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(tree.hover.isValid());
}

TEST_F(TreeViewTest, ExpandAndCollapseAGroupWithItsChildren)
{
    view.collapseAll();
    view.setCurrentIndex(at(0));
    view.expandAction()->trigger();
    EXPECT_TRUE(view.isExpanded(at(0)));
    EXPECT_TRUE(view.isExpanded(at(0, 0)));
    EXPECT_TRUE(view.isExpanded(at(0, 1)));
    EXPECT_FALSE(view.isExpanded(at(1)));
    view.collapseAction()->trigger();
    EXPECT_FALSE(view.isExpanded(at(0)));
    EXPECT_FALSE(view.isExpanded(at(0, 1)));
    EXPECT_EQ(view.menu(0)->actions().size(), 2);
}

// ---- table ----

class FixtureTable : public YdTableModel {
public:
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 4; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1,%2").arg(i.row()).arg(i.column());
        if (role == Qt::BackgroundRole && i.row() == hoverRow)
            return QColor(Qt::yellow);
        return {};
    }
};

TEST(TableView, HoverRowFollowsTheMouseAndLeavesOnTheHeader)
{
    TestWidgetsEnv env;
    FixtureTable model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    YdTableView view;
    view.setModel(&model);
    view.resize(400, 400);
    view.show();
    moveMouse(view.viewport(), view.visualRect(model.index(2, 1)).center());
    EXPECT_EQ(model.hoverRow, 2);
    EXPECT_EQ(view.hoverRow(), 2);
    moveMouse(view.viewport(), view.visualRect(model.index(3, 0)).center());
    EXPECT_EQ(model.hoverRow, 3);
    // Below the last row: the last highlight stays.
    moveMouse(view.viewport(), QPoint(10, view.viewport()->height() - 2));
    EXPECT_EQ(model.hoverRow, 3);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view.horizontalHeader(), &enter);
    EXPECT_EQ(model.hoverRow, -1);
    EXPECT_EQ(view.hoverRow(), -1);
}

// ---- delegate ----

QImage paintCell(const YdItemDelegate &d, const QModelIndex &i, QStyle::State extra)
{
    QImage img(120, 24, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QStyleOptionViewItem opt;
    opt.rect = img.rect();
    opt.state = QStyle::State_Enabled | QStyle::State_Selected | extra;
    opt.decorationSize = QSize(16, 16);
    d.paint(&p, opt, i);
    return img;
}

TEST(ItemDelegate, ColorRoleBecomesTheIconAndFocusIsNotDrawn)
{
    TestWidgetsEnv env;
    QStandardItemModel model(3, 1);
    model.setData(model.index(0, 0), QStringLiteral("red"));
    model.setData(model.index(0, 0), QColor(Qt::red), Qt::UserRole + 2);
    const QIcon fromRole = QIcon(env.image(QStringLiteral("playback/left"), QStringLiteral("png")));
    model.setData(model.index(1, 0), fromRole, Qt::DecorationRole);
    model.setData(model.index(1, 0), QVariant(), Qt::UserRole + 2);
    model.setData(model.index(2, 0), QPixmap(10, 12), Qt::UserRole + 2);
    YdItemDelegate d;

    QStyleOptionViewItem opt;
    opt.decorationSize = QSize(16, 16);
    d.initStyleOption(&opt, model.index(0, 0));
    ASSERT_TRUE(opt.features & QStyleOptionViewItem::HasDecoration);
    EXPECT_EQ(opt.icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    QStyleOptionViewItem opt1;
    opt1.decorationSize = QSize(16, 16);
    d.initStyleOption(&opt1, model.index(1, 0));
    EXPECT_EQ(opt1.icon.cacheKey(), fromRole.cacheKey());

    QStyleOptionViewItem opt2;
    d.initStyleOption(&opt2, model.index(2, 0));
    EXPECT_EQ(opt2.decorationSize, QSize(10, 12));

    EXPECT_EQ(paintCell(d, model.index(0, 0), QStyle::State_HasFocus), paintCell(d, model.index(0, 0), {}));
}

// ---- slide-in panel and menu ----

TEST(SlideInPanel, SlidesInOnceAndDocksAtTheRightEdge)
{
    TestWidgetsEnv env;
    QWidget page;
    page.resize(800, 600);
    auto *content = new ydpopupwidget;
    content->setPopupWidth(250);
    ydpopupdialog frame(content, &page);
    QSignalSpy hidden(&frame, &ydpopupdialog::hideSig);
    frame.setFixedSize(800, 600);
    page.show();
    EXPECT_FALSE(frame.isVisible());
    frame.showPanel();
    EXPECT_EQ(frame.animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(frame.animation()->endValue().toPoint(), QPoint(550, 0));
    frame.animation()->setCurrentTime(150);
    const QPoint mid = frame.panel()->pos();
    frame.showPanel(); // does not restart the slide
    EXPECT_EQ(frame.animation()->currentTime(), 150);
    EXPECT_EQ(frame.panel()->pos(), mid);
    frame.animation()->setCurrentTime(300); // the slide ends
    EXPECT_TRUE(frame.isDocked());
    frame.setFixedSize(1000, 600);
    QCoreApplication::processEvents();
    frame.layout()->activate();
    EXPECT_EQ(frame.panel()->geometry().right(), 999);
    EXPECT_EQ(frame.panel()->width(), 250);

    frame.closeButton()->click();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(frame.isDocked());
    EXPECT_EQ(hidden.count(), 1);
    frame.showPanel();
    EXPECT_EQ(frame.animation()->startValue().toPoint(), QPoint(1000, 0));
}

TEST(PopMenu, TealMenuHasItsBorder)
{
    TestWidgetsEnv env;
    ydPopMenuWidget plain;
    EXPECT_TRUE(plain.styleSheet().isEmpty());
    env.flags.tealTheme = true;
    ydPopMenuWidget teal;
    EXPECT_TRUE(teal.styleSheet().contains(QStringLiteral("border:1px solid #23a3a4")));
    EXPECT_TRUE(teal.styleSheet().contains(QStringLiteral("QMenu::separator{background-color: #23a3a4;height: 1px;}")));
}

} // namespace
