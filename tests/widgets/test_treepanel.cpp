// Searchable tree panel over a device tree fixture.
#include "test_env.h"

#include "fixture_device_tree.h"
#include "ydlineedit.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class TreePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int d = 0; d < 3; ++d) {
            auto *o = new QObject;
            o->setObjectName(QStringLiteral("device%1").arg(d));
            services.devices << o;
        }
    }
    void TearDown() override { qDeleteAll(services.devices); }
    TestWidgetsEnv env;
    FixtureDeviceTree tree{3, 4};
    FixturePanelServices services{&tree};
};

TEST_F(TreePanelTest, TypingFiltersAndOpensTheMatches)
{
    ydCustomTreeWidget panel(15, 0);
    QAbstractItemModelTester tester(panel.deviceFilter(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(panel.searchField()->placeholderText(), env.text(475));
    EXPECT_EQ(panel.deviceFilter()->rowCount(panel.deviceFilter()->index(0, 0)), 3);
    QTest::keyClicks(panel.searchField(), QStringLiteral("camera 1-3"));
    const QModelIndex root = panel.deviceFilter()->index(0, 0);
    ASSERT_EQ(panel.deviceFilter()->rowCount(root), 1);
    const QModelIndex dev = panel.deviceFilter()->index(0, 0, root);
    EXPECT_EQ(dev.data().toString(), QStringLiteral("NVR 1"));
    EXPECT_EQ(panel.deviceFilter()->rowCount(dev), 1);
    // The root is opened with its children (depth 1); channels are not opened.
    EXPECT_TRUE(panel.treeView()->isExpanded(root));
    EXPECT_TRUE(panel.treeView()->isExpanded(dev));
}

TEST_F(TreePanelTest, EmptyTextCollapsesEverything)
{
    ydCustomTreeWidget panel(15, 0);
    panel.treeView()->expandAll();
    panel.SearchFilter(true);
    EXPECT_FALSE(panel.treeView()->isExpanded(panel.deviceFilter()->index(0, 0)));
    EXPECT_EQ(panel.deviceFilter()->rowCount(panel.deviceFilter()->index(0, 0)), 3);
}

// The device list's tree answers a search with the root and the devices
// (groups, type 3) that hold matching channels, which the panel opens one
// level down.
class GroupHitsFilter : public FixtureTreeFilter {
public:
    using FixtureTreeFilter::FixtureTreeFilter;
    QMap<QModelIndex, int> findChannelsByName(const QString &text) const override
    {
        QMap<QModelIndex, int> out;
        const QMap<QModelIndex, int> hits = FixtureTreeFilter::findChannelsByName(text);
        for (auto it = hits.constBegin(); it != hits.constEnd(); ++it)
            out.insert(it.value() == 4 ? it.key().parent() : it.key(), it.value() == 4 ? 3 : it.value());
        return out;
    }
};

class GroupHitsServices : public FixturePanelServices {
public:
    explicit GroupHitsServices(FixtureDeviceTree *tree) : FixturePanelServices(tree), m_tree(tree) {}
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override { return new GroupHitsFilter(m_tree, parent); }

private:
    FixtureDeviceTree *m_tree;
};

// What the filtered tree shows for a text, worked out from the fixture's
// names: a channel whose name holds the text, a device whose name holds it
// or that holds such a channel. The root and every device shown are open
// (the root is opened with its children); after the text is cleared every
// row is back, closed, with its check marks and the selection as they were.
TEST_F(TreePanelTest, FilteredTreeShowsTheMatchesOpenAndClearingRestoresTheRows)
{
    FixtureDeviceTree big{12, 5};
    GroupHitsServices own{&big};
    big.root->child(4)->child(2)->setCheckable(true);
    big.root->child(4)->child(2)->setCheckState(Qt::Checked);
    big.root->child(11)->setCheckable(true);
    big.root->child(11)->setCheckState(Qt::PartiallyChecked);
    ydCustomTreeWidget panel(15, 0);
    panel.resize(300, 600);
    panel.show();
    QTreeView *view = panel.treeView();
    QSortFilterProxyModel *proxy = panel.deviceFilter();
    const auto checks = [&] {
        QStringList out;
        for (int d = 0; d < big.root->rowCount(); ++d) {
            QStandardItem *dev = big.root->child(d);
            out << QString::number(dev->checkState());
            for (int c = 0; c < dev->rowCount(); ++c)
                out << QString::number(dev->child(c)->checkState());
        }
        return out;
    };
    const QStringList checkedBefore = checks();

    const char *const texts[] = {
        "camera 1-1", // one channel of one device
        "CAMERA 1",   // case-insensitive: channels of NVR 1, 10 and 11
        "nvr 1",      // device names (NVR 1, 10, 11), none of their channels
        "-1",         // one channel of every device
        "no such row",
    };
    int opened = 0;
    QObject::connect(view, &QTreeView::expanded, [&](const QModelIndex &) { ++opened; });
    for (const char *typed : texts) {
        const QString text = QString::fromLatin1(typed);
        SCOPED_TRACE(text.toStdString());
        opened = 0;
        panel.searchField()->setText(text);
        QCoreApplication::processEvents();
        QStringList shown, wanted;
        for (int d = 0; d < big.root->rowCount(); ++d) {
            QStandardItem *dev = big.root->child(d);
            QStringList channels;
            for (int k = 0; k < dev->rowCount(); ++k)
                if (dev->child(k)->text().contains(text, Qt::CaseInsensitive))
                    channels << dev->child(k)->text();
            if (!channels.isEmpty() || dev->text().contains(text, Qt::CaseInsensitive))
                wanted << dev->text() + QStringLiteral(" open") << channels;
        }
        const QModelIndex root = proxy->index(0, 0);
        // Nothing matches: not even the root is left.
        ASSERT_EQ(root.isValid(), !wanted.isEmpty());
        if (!root.isValid())
            continue;
        EXPECT_TRUE(view->isExpanded(root));
        for (int r = 0; r < proxy->rowCount(root); ++r) {
            const QModelIndex dev = proxy->index(r, 0, root);
            shown << dev.data().toString() + (view->isExpanded(dev) ? QStringLiteral(" open") : QStringLiteral(" shut"));
            for (int k = 0; k < proxy->rowCount(dev); ++k)
                shown << proxy->index(k, 0, dev).data().toString();
        }
        EXPECT_EQ(shown, wanted);
        // The root and the devices are opened, each once; channel rows,
        // which hold no rows, are not marked open.
        EXPECT_EQ(opened, 1 + proxy->rowCount(root));
        // Every row the filter shows is laid out in the view: a parent opened
        // without its rows reaching the view would leave them unreachable.
        for (int r = 0; r < proxy->rowCount(root); ++r) {
            const QModelIndex dev = proxy->index(r, 0, root);
            EXPECT_TRUE(view->visualRect(dev).isValid()) << dev.data().toString().toStdString();
            if (proxy->rowCount(dev) > 0) {
                EXPECT_TRUE(view->visualRect(proxy->index(proxy->rowCount(dev) - 1, 0, dev)).isValid());
            }
        }
    }

    // A selected channel that the filter keeps stays selected.
    panel.searchField()->clear();
    QCoreApplication::processEvents();
    const QModelIndex selectedSource = big.root->child(1)->child(0)->index();
    view->setCurrentIndex(proxy->mapFromSource(selectedSource));
    ASSERT_TRUE(view->selectionModel()->isSelected(proxy->mapFromSource(selectedSource)));
    panel.searchField()->setText(QStringLiteral("camera 1-1"));
    QCoreApplication::processEvents();
    panel.searchField()->clear();
    QCoreApplication::processEvents();
    const QModelIndex root = proxy->index(0, 0);
    EXPECT_EQ(proxy->rowCount(root), 12);
    EXPECT_FALSE(view->isExpanded(root));
    for (int r = 0; r < proxy->rowCount(root); ++r) {
        const QModelIndex dev = proxy->index(r, 0, root);
        EXPECT_EQ(proxy->rowCount(dev), 5);
        EXPECT_FALSE(view->isExpanded(dev)) << dev.data().toString().toStdString();
    }
    EXPECT_EQ(checks(), checkedBefore);
    EXPECT_EQ(view->currentIndex(), proxy->mapFromSource(selectedSource));
    EXPECT_TRUE(view->selectionModel()->isSelected(proxy->mapFromSource(selectedSource)));
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(TreePanelTest, CurrentDeviceOfGroupAndChannelRows)
{
    ydCustomTreeWidget panel(15, 0);
    EXPECT_EQ(panel.currentDevice(), nullptr);
    panel.RefreshView(tree.root->child(2)->child(1)->index());
    EXPECT_EQ(panel.currentDevice(), services.devices[2]);
    panel.RefreshView(tree.root->child(1)->index());
    EXPECT_EQ(panel.currentDevice(), services.devices[1]);
    panel.RefreshView(tree.root->index());
    EXPECT_EQ(panel.currentDevice(), nullptr); // the root names no device
}

TEST_F(TreePanelTest, RefreshToAFilteredOutRowMakesNoRowCurrent)
{
    ydCustomTreeWidget panel(15, 0);
    panel.searchField()->setText(QStringLiteral("NVR 0"));
    panel.RefreshView(tree.root->child(2)->index());
    EXPECT_FALSE(panel.treeView()->currentIndex().isValid());
    panel.RefreshView(QModelIndex());
    EXPECT_TRUE(panel.treeView()->selectionModel()->selectedIndexes().isEmpty());
}

// Services of one view kind (as the map pages install for theirs): that
// kind's panels take their filter, view and devices from them, every other
// kind from the installed services, until they are removed.
class KindPanelServices : public YdTreePanelServices {
public:
    explicit KindPanelServices(FixtureDeviceTree *tree) : m_tree(tree) {}
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        ++filters;
        return new FixtureTreeFilter(m_tree, parent);
    }
    QTreeView *createView(int kind, QWidget *parent, QSortFilterProxyModel *model) override
    {
        auto *v = new QTreeView(parent);
        v->setObjectName(QStringLiteral("kind%1View").arg(kind));
        v->setModel(model);
        return v;
    }
    QAbstractItemModel *emapTreeModel() override { return nullptr; }
    QObject *deviceOf(const QModelIndex &, int) override { return &device; }
    QObject device;
    int filters = 0;

private:
    FixtureDeviceTree *m_tree;
};

TEST_F(TreePanelTest, ServicesOfAViewKindComeBeforeTheInstalledOnes)
{
    KindPanelServices own(&tree);
    YdTreePanelServices::installFor(1, &own);
    EXPECT_EQ(YdTreePanelServices::instanceFor(1), &own);
    EXPECT_EQ(YdTreePanelServices::instanceFor(0), &services);
    {
        ydCustomTreeWidget mine(1, 1);
        ydCustomTreeWidget other(15, 0);
        EXPECT_EQ(mine.treeView()->objectName(), "kind1View");
        EXPECT_EQ(own.filters, 1);
        EXPECT_TRUE(other.treeView()->objectName().isEmpty());
        mine.RefreshView(tree.root->child(2)->child(1)->index());
        EXPECT_EQ(mine.currentDevice(), &own.device);
        other.RefreshView(tree.root->child(2)->child(1)->index());
        EXPECT_EQ(other.currentDevice(), services.devices[2]);
    }
    YdTreePanelServices::installFor(1, nullptr);
    EXPECT_EQ(YdTreePanelServices::instanceFor(1), &services);
    ydCustomTreeWidget back(1, 1);
    EXPECT_TRUE(back.treeView()->objectName().isEmpty());
    EXPECT_EQ(own.filters, 1);
}

} // namespace

namespace {

// A tree model that says "add and open", as the program's tree model does.
class ExpandingTree : public FixtureDeviceTree {
    Q_OBJECT
public:
    using FixtureDeviceTree::FixtureDeviceTree;
signals:
    void SendExpandPreviewSig();
};

} // namespace

// Only a live tree panel with the filter mode of added devices opens its
// whole tree on "add and open".
TEST(TreePanelExpand, AddAndOpenExpandsTheTreeOfTheMode14PanelOnly)
{
    TestWidgetsEnv env;
    ExpandingTree tree{3, 4};
    FixturePanelServices services{&tree};
    for (int d = 0; d < 3; ++d)
        services.devices << new QObject;
    {
        ydCustomTreeWidget adding(14, 0);
        ydCustomTreeWidget other(15, 0);
        QTreeView *view = adding.treeView();
        view->collapseAll();
        other.treeView()->collapseAll();
        int expands = 0;
        QObject::connect(view, &QTreeView::expanded, [&](const QModelIndex &) { ++expands; });
        emit tree.SendExpandPreviewSig();
        const QModelIndex device = view->model()->index(0, 0, view->model()->index(0, 0));
        ASSERT_TRUE(device.isValid());
        EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0)));
        EXPECT_TRUE(view->isExpanded(device)) << "the whole tree, not just its root";
        const QModelIndex otherRoot = other.treeView()->model()->index(0, 0);
        EXPECT_FALSE(other.treeView()->isExpanded(otherRoot));
        EXPECT_GT(expands, 0);
    }
    qDeleteAll(services.devices);
}

#include "test_treepanel.moc"
