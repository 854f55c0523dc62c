// The map tree model and view on offscreen widgets: rows with and without
// the root, where the selection goes after a delete, whole subtrees deleted,
// maps moved, and the drags that place channels and maps (what they carry,
// when they start, which channels may not go), and the channel icon of the
// map pages' delegate.

#include "emap_fixture.h"

#include "ydcheckdelegates.h"
#include "ydemaptreemodel.h"
#include "ydtreemodelproxy.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

using emaptest::EmapTest;

// Keeps what a drag would carry instead of running its loop.
class CapturingTreeView : public YdEmapTreeView {
public:
    using YdEmapTreeView::YdEmapTreeView;
    // These hold what the last drag carried, while drags counts every call since the view was made
    // and is never reset, so a test compares it with an absolute count or one taken earlier.
    QStringList formats;
    QByteArray payload;
    QObject *source = nullptr;
    int drags = 0;

protected:
    // Returns at once instead of blocking until a drop. The drag is deleted here, which also takes
    // it off its source's children, so any QDrag a test later finds under the view did not come
    // through this method.
    void execDrag(QDrag *drag) override
    {
        ++drags;
        formats = drag->mimeData()->formats();
        // first() needs a non-empty list, so a drag without data leaves the payload as it was.
        if (!formats.isEmpty())
            payload = drag->mimeData()->data(formats.first());
        source = drag->source();
        // The drag owns its mime data and takes it along when deleted below, so every format is
        // copied into an object that outlives it and can be handed to droppedId later.
        lastMime.reset(new QMimeData);
        for (const QString &f : formats)
            lastMime->setData(f, drag->mimeData()->data(f));
        delete drag;
    }

public:
    std::unique_ptr<QMimeData> lastMime;
};

// The view under test is a child of this page and asks it, through the interface, which map to
// select. The index starts invalid, meaning no map is shown until a test sets one.
class ShownMapPage : public QWidget, public YdEmapShownMapSource {
public:
    QModelIndex shown;
    QModelIndex indexOfShownEmap() const override { return shown; }
};

class EmapTree : public EmapTest {
protected:
    void SetUp() override
    {
        EmapTest::SetUp();
        // The device's rows go in before loadAll, so that the tree it reads already holds the
        // channels the tests look up by cameraId.
        cameraId = addDeviceRows("Cam", 1, 2, 4);
        loadAll(false);
    }
    // Maps with their parent map IDs, loaded into a fresh model.
    void loadMaps(const QList<QPair<QString, int>> &maps, const std::function<void()> &beforeLoad = {})
    {
        QList<qint64> ids;
        // The number in a pair is the parent's position in the list, not its ID, and any negative
        // one means top level, stored as 0. For {"a", -1}, {"a1", 0} the second row gets the ID
        // just made for "a". A parent must therefore come before its children, or ids.at() is out
        // of range.
        for (const auto &m : maps)
            ids << addMapRow(m.first, m.second < 0 ? 0 : quint64(ids.at(m.second)));
        mapIds = ids;
        // Runs when the map IDs are known but nothing has been read yet, so rows that refer to
        // mapIds can be added in time for the load to see them.
        if (beforeLoad)
            beforeLoad();
        maps_ = std::make_unique<YdEMapsModel>();
        loadModel(*maps_);
    }
    QStringList childNames(YdEmap *m) const
    {
        QStringList out;
        for (YdEmap *c : m->children)
            out << c->Name;
        return out;
    }

    qint64 cameraId = 0;
    QList<qint64> mapIds;
    // The tests keep their tree models as locals on top of this object. Locals are destroyed
    // before the fixture's members, so the maps outlive the models that point at them.
    std::unique_ptr<YdEMapsModel> maps_;
};

TEST_F(EmapTree, RowsWithAndWithoutTheRoot)
{
    loadMaps({});
    YdEmapTreeModel hidden(maps_.get());
    YdEmapTreeModel shown(maps_.get(), nullptr, true);
    // The testers stay attached for the rest of the test and abort it on the first broken model
    // rule, including one broken while the model changes.
    QAbstractItemModelTester t1(&hidden, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(hidden.rowCount(), 0);
    ASSERT_EQ(shown.rowCount(), 1);
    const QModelIndex root = shown.index(0, 0);
    EXPECT_TRUE(shown.isRoot(shown.itemFromIndex(root)));
    EXPECT_EQ(root.data().toString(), QString());
    // ID 0 finds the root, the same value that top-level maps store as their parent ID.
    EXPECT_EQ(shown.findEmap(0), maps_->rootEmap());
    EXPECT_FALSE(hidden.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_EQ(hidden.flags(QModelIndex()), Qt::NoItemFlags);
    // The comparison is exact, so an extra flag such as ItemIsDropEnabled on the root would fail
    // here.
    EXPECT_EQ(shown.flags(root), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
}

TEST_F(EmapTree, ParentsIndexesAndRoles)
{
    loadMaps({{"a", -1}, {"a1", 0}, {"b", -1}});
    YdEmapTreeModel model(maps_.get());
    QAbstractItemModelTester t(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex a = model.index(0, 0);
    EXPECT_EQ(a.data().toString(), "a");
    EXPECT_FALSE(model.parent(a).isValid());
    const QModelIndex a1 = model.index(0, 0, a);
    EXPECT_EQ(model.parent(a1), a);
    EXPECT_EQ(model.indexForItem(model.findEmap(mapIds[1])), a1);
    EXPECT_EQ(a1.data(Qt::ToolTipRole).toString(), QString());
    EXPECT_FALSE(a1.data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_FALSE(a1.data(Qt::UserRole).isValid());
    // The sibling at row 0 of row 0 is "a" itself, so the one row counted is "a1".
    EXPECT_EQ(model.rowCount(model.index(0, 0).sibling(0, 0)), 1);
}

// A map page opened before the maps were read from the table: its tree (and
// a view on it) fills when they arrive, and finds every map.
TEST_F(EmapTree, AModelMadeBeforeTheMapsLoadTakesThemWhenTheyArrive)
{
    // The rows are in the table from here on, but the maps model made below stays empty until
    // loadModel reads them.
    const qint64 a = addMapRow("a", 0);
    const qint64 a1 = addMapRow("a1", quint64(a));
    const qint64 b = addMapRow("b", 0);
    maps_ = std::make_unique<YdEMapsModel>();
    YdEmapTreeModel model(maps_.get());
    YdEmapTreeModel withRoot(maps_.get(), nullptr, true);
    QAbstractItemModelTester t1(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(&withRoot, QAbstractItemModelTester::FailureReportingMode::Fatal);
    YdEmapTreeView view;
    view.setModel(&model);
    EXPECT_EQ(model.rowCount(), 0);
    // The root row is there even before the load; only its children are missing.
    EXPECT_EQ(withRoot.rowCount(withRoot.index(0, 0)), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    loadModel(*maps_);
    // The whole load reaches the tree as a single reset, not as one change per map.
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "a");
    EXPECT_EQ(model.index(1, 0).data().toString(), "b");
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
    // Takes in the nested "a1" as well as the top-level maps: each must be found by its ID and
    // lead back to a valid index.
    for (qint64 id : {a, a1, b}) {
        ASSERT_TRUE(model.findEmap(id)) << id;
        EXPECT_TRUE(model.indexForItem(model.findEmap(id)).isValid()) << id;
    }
    EXPECT_EQ(withRoot.rowCount(withRoot.index(0, 0)), 2);
    EXPECT_EQ(view.model()->rowCount(), 2);
}

TEST_F(EmapTree, SelectionAfterDeleteFollowsTheRowThatTookItsPlace)
{
    // root: p with c0 c1 c2; q alone with one child.
    loadMaps({{"p", -1}, {"c0", 0}, {"c1", 0}, {"c2", 0}, {"q", -1}, {"only", 4}});
    YdEmapTreeModel model(maps_.get());
    QSignalSpy changed(&model, &YdEmapTreeModel::ChangeCurEmap);
    QSignalSpy deleted(&model, &YdEmapTreeModel::deleteCurEmap);
    // map is a position in mapIds, and selected is the name of the map that must become current
    // once that one is deleted.
    struct Case {
        int map;
        QString selected;
    };
    // The cases share one model and build on each other, so their order matters. Deleting c1 from
    // c0 c1 c2 leaves c2 in row 1; deleting c2 then leaves no row 1, so the last row, c0, is
    // taken; deleting c0 leaves p childless, so p itself is selected.
    const Case cases[] = {
        {2, "c2"}, // the second of three: the new second
        {3, "c0"}, // the last one: the new last
        {1, "p"},  // an only child: its parent
        {5, "q"},
        {4, "p"},  // the last top-level map: the new last one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected.toStdString());
        // Cleared for each case so that first() belongs to this delete. The other spy is left to
        // add up and must show one signal per case at the end.
        changed.clear();
        YdEmap *map = model.findEmap(mapIds[c.map]);
        ASSERT_TRUE(map);
        ASSERT_TRUE(model.applyEmapChange(map, YdEmapTreeModel::DeleteEmap));
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().at(0).value<YdEmap *>()->Name, c.selected);
        // The second argument is true for a delete; AddAndMove expects false for an add.
        EXPECT_TRUE(changed.first().at(1).toBool());
        EXPECT_EQ(model.findEmap(mapIds[c.map]), nullptr);
        EXPECT_FALSE(maps_->emaps().contains(mapIds[c.map]));
    }
    EXPECT_EQ(deleted.size(), 5);
    // The last top-level map goes: the root is what is left to select.
    changed.clear();
    ASSERT_TRUE(model.applyEmapChange(model.findEmap(mapIds[0]), YdEmapTreeModel::DeleteEmap));
    EXPECT_EQ(changed.first().at(0).value<YdEmap *>(), maps_->rootEmap());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmap").toInt(), 0);
}

TEST_F(EmapTree, DeletingAMapDeletesItsWholeSubtree)
{
    ydChannelData *channel = tree->channelsOfDeviceAll(quint64(cameraId)).at(0);
    // The object is placed on leaf1, two levels below the map that gets deleted, so it only goes
    // away if the delete walks the whole subtree.
    loadMaps({{"top", -1}, {"mid", 0}, {"leaf1", 1}, {"leaf2", 1}, {"other", -1}},
             [&] { addObjectRow(mapIds[2], 0, channel->id(), 0); });
    // Loading the object's row marked the channel as placed; the delete has to take the mark back
    // to 0.
    EXPECT_EQ(channel->mapMark, 1);
    YdEmapTreeModel model(maps_.get());
    QSignalSpy objects(maps_.get(), &YdEMapsModel::updateEmapobjSig);
    // A QPointer turns null when its object is destroyed, so the test can ask whether the objects
    // are gone without touching freed memory.
    QList<QPointer<YdEmapObject>> leafObjects;
    for (YdEmapObject *o : maps_->objectsOfEmap(mapIds[2]))
        leafObjects << o;
    ASSERT_EQ(leafObjects.size(), 1);
    ASSERT_TRUE(model.applyEmapChange(model.findEmap(mapIds[0]), YdEmapTreeModel::DeleteEmap));
    // Positions 0 to 3 are top, mid, leaf1 and leaf2. Position 4, "other", lies outside the
    // subtree and must survive.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.findEmap(mapIds[i]), nullptr) << i;
        EXPECT_FALSE(maps_->emaps().contains(mapIds[i])) << i;
    }
    // One signal comes for the whole delete, although four maps go.
    EXPECT_EQ(objects.size(), 1);
    EXPECT_EQ(channel->mapMark, 0);
    EXPECT_EQ(childNames(maps_->rootEmap()), QStringList{"other"});
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmap").toInt(), 1);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);
    // The deleted maps' objects went with them.
    for (const QPointer<YdEmapObject> &o : leafObjects)
        EXPECT_TRUE(o.isNull());
    // A map no longer filed: nothing changes.
    YdEmap stray(QStringLiteral("stray"), QString());
    // No loaded map has this ID. The map lives on the stack, so a refused delete must leave the
    // object itself alone.
    stray.ID = 999;
    EXPECT_FALSE(model.applyEmapChange(&stray, YdEmapTreeModel::DeleteEmap));
    EXPECT_FALSE(model.applyEmapChange(nullptr, YdEmapTreeModel::AddEmap));
}

TEST_F(EmapTree, AddAndMove)
{
    loadMaps({{"a", -1}, {"a1", 0}, {"b", -1}, {"b1", 2}});
    YdEmapTreeModel model(maps_.get());
    QSignalSpy changed(&model, &YdEmapTreeModel::ChangeCurEmap);
    YdEmap *a = model.findEmap(mapIds[0]);
    YdEmap *b = model.findEmap(mapIds[2]);

    // Made on the heap and not deleted here, because a successful add makes it part of the map
    // tree.
    auto *fresh = new YdEmap(QStringLiteral("new"), QStringLiteral("/n.png"));
    // Reserve1 holds the parent's ID, in the object as in the table, and is set to match the
    // parent handed to the call.
    fresh->Reserve1 = quint64(a->ID);
    ASSERT_TRUE(model.applyEmapChange(fresh, YdEmapTreeModel::AddEmap, false, a));
    EXPECT_EQ(childNames(a), (QStringList{"a1", "new"}));
    EXPECT_EQ(model.findEmap(fresh->ID), fresh);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<YdEmap *>(), fresh);
    EXPECT_FALSE(changed.first().at(1).toBool());

    // A move appends the map as the last child of its new parent, stored.
    changed.clear();
    // The true asks for a move to the parent given last. It has to change three things together:
    // the old parent's children, the new parent's children and the stored Reserve1. No selection
    // signal is expected.
    ASSERT_TRUE(model.applyEmapChange(fresh, YdEmapTreeModel::ModifyEmap, true, b));
    EXPECT_EQ(childNames(a), QStringList{"a1"});
    EXPECT_EQ(childNames(b), (QStringList{"b1", "new"}));
    EXPECT_EQ(exec("SELECT Reserve1 FROM TEmap WHERE ID = ?", {fresh->ID}).toLongLong(), b->ID);
    EXPECT_TRUE(changed.isEmpty());

    // A map under its own child is refused, its parent kept.
    YdEmap *b1 = model.findEmap(mapIds[3]);
    // b1 is a child of b, so accepting this would close a loop and cut both off from the root.
    // Reserve1 stays 0, as b is at top level.
    EXPECT_FALSE(model.applyEmapChange(b, YdEmapTreeModel::ModifyEmap, true, b1));
    EXPECT_EQ(b->Reserve1, 0u);
    EXPECT_EQ(b->parent, maps_->rootEmap());

    // A store that fails restores the parent ID.
    YdEmap stray(QStringLiteral("stray"), QString());
    // The table has no row with this ID, so there is nothing to update. The 7 set below must come
    // back although the call was asked to put a's ID there.
    stray.ID = 4242;
    stray.Reserve1 = 7;
    EXPECT_FALSE(model.applyEmapChange(&stray, YdEmapTreeModel::ModifyEmap, true, a));
    EXPECT_EQ(stray.Reserve1, 7u);
}

TEST_F(EmapTree, MapDragCarriesTheMapIdAndBringsTheSelectionBack)
{
    loadMaps({{"a", -1}, {"b", -1}});
    YdEmapTreeModel model(maps_.get());
    ShownMapPage page;
    page.resize(300, 300);
    auto *view = new CapturingTreeView(&page);
    view->resize(300, 300);
    view->setModel(&model);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // With no map shown by the page, the first row is current once the model is set and the page
    // is up.
    EXPECT_EQ(view->currentIndex(), model.index(0, 0));

    const QPoint onB = view->visualRect(model.index(1, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onB);
    // A right press does not move the point a drag starts from.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, onB + QPoint(0, 40));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, onB + QPoint(0, 40));
    EXPECT_EQ(view->pressPos(), onB);
    // Built by hand so that the left button counts as held during the move. One pixel from the
    // press is still within the start distance, so no drag may begin.
    QMouseEvent near(QEvent::MouseMove, onB + QPoint(1, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &near);
    EXPECT_EQ(view->drags, 0);
    QMouseEvent far(QEvent::MouseMove, onB + QPoint(QApplication::startDragDistance() + 1, 0), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &far);
    ASSERT_EQ(view->drags, 1);
    EXPECT_EQ(view->formats, QStringList{"DragWeb_emap"});
    qint64 id = 0;
    ASSERT_TRUE(YdEmapTreeView::droppedId(view->lastMime.get(), view->source, YdEmapTreeView::kMapFormat, &id));
    EXPECT_EQ(id, mapIds[1]);
    // Only a drag out of one of these views is resolved.
    EXPECT_FALSE(YdEmapTreeView::droppedId(view->lastMime.get(), &page, YdEmapTreeView::kMapFormat, &id));
    // The source is right this time, but the data holds only the map format, so asking for the
    // channel format fails.
    EXPECT_FALSE(YdEmapTreeView::droppedId(view->lastMime.get(), view, YdEmapTreeView::kChannelFormat, &id));
    // The drag sets this flag, and the next enter event uses it up by selecting the page's map.
    EXPECT_TRUE(view->selectShownOnEnter());

    // Entering again selects the map the page shows.
    page.shown = model.index(1, 0);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_EQ(view->currentIndex(), model.index(1, 0));
    EXPECT_FALSE(view->selectShownOnEnter());

    // No drags from a tree that may not drag.
    view->setDragAllowed(false);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onB);
    // The same far move that started a drag before; the count includes that first drag, so 1 means
    // no new one.
    QCoreApplication::sendEvent(view->viewport(), &far);
    EXPECT_EQ(view->drags, 1);
}

TEST_F(EmapTree, ChannelDragCarriesTheChannelIdUnlessItIsOnAMap)
{
    loadMaps({});
    ydTreeModelProxy proxy(false);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree.get());
    proxy.update();
    QWidget page;
    page.resize(400, 600);
    auto *view = new CapturingTreeView(&page);
    view->resize(400, 600);
    view->setModel(&proxy);
    view->attachProxy(&proxy, 1);
    // A row under a collapsed parent has an empty visualRect, whose centre would be no use as a
    // point to press.
    view->expandAll();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QList<ydChannelData *> chans = tree->channelsOfDeviceAll(quint64(cameraId));
    ASSERT_EQ(chans.size(), 2);
    // Set directly, without any object on a map: it is the same mark that loading a placed channel
    // leaves.
    chans[1]->mapMark = 1;
    QSignalSpy doubleClicked(view, &YdEmapTreeView::clickEmapChannel);
    // Finds the channel's row through the tree and the proxy, then presses, moves past the start
    // distance, releases and double-clicks, so one call tries both the drag and the double-click
    // signal.
    auto drag = [&](ydChannelData *c) {
        const QModelIndex at = proxy.mapFromSource(tree->indexOfItem(c));
        EXPECT_TRUE(at.isValid());
        const QPoint p = view->visualRect(at).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, p);
        QMouseEvent far(QEvent::MouseMove, p + QPoint(0, QApplication::startDragDistance() + 2), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &far);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
    };
    drag(chans[0]);
    ASSERT_EQ(view->drags, 1);
    qint64 id = 0;
    ASSERT_TRUE(YdEmapTreeView::droppedId(view->lastMime.get(), view, YdEmapTreeView::kChannelFormat, &id));
    EXPECT_EQ(quint64(id), chans[0]->id());
    ASSERT_GE(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.last().at(0).toULongLong(), chans[0]->id());
    // A channel already placed cannot be dragged.
    drag(chans[1]);
    EXPECT_EQ(view->drags, 1);
}

// The item view's own drag (of the model's rows) never follows one of these
// drags: the drop's release ends in the drag loop, so the view would still
// take the button as held and start it on the next move; nor does it start
// for a channel that may not be dragged.
TEST_F(EmapTree, NoSecondDragOfTheViewsOwnFollowsAMapOrChannelDrag)
{
    loadMaps({{"a", -1}, {"b", -1}});
    YdEmapTreeModel model(maps_.get());
    ydTreeModelProxy proxy(false);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree.get());
    proxy.update();
    QList<ydChannelData *> chans = tree->channelsOfDeviceAll(quint64(cameraId));
    ASSERT_EQ(chans.size(), 2);
    chans[1]->mapMark = 1;
    QWidget page;
    page.resize(600, 400);
    auto *mapView = new CapturingTreeView(&page);
    mapView->setGeometry(0, 0, 300, 400);
    mapView->setModel(&model);
    auto *channels = new CapturingTreeView(&page);
    channels->setGeometry(300, 0, 300, 400);
    channels->setModel(&proxy);
    channels->attachProxy(&proxy, 1);
    channels->expandAll();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // drags is how many drags the moves of one case must add, not the view's total.
    const struct {
        const char *what;
        CapturingTreeView *view;
        QModelIndex at;
        int drags;
    } cases[] = {
        {"a map", mapView, model.index(1, 0), 1},
        {"a channel", channels, proxy.mapFromSource(tree->indexOfItem(chans[0])), 1},
        {"a placed channel", channels, proxy.mapFromSource(tree->indexOfItem(chans[1])), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.at.isValid());
        // The channel view serves two cases, so its count is compared with the one before the
        // press.
        const int before = c.view->drags;
        const QPoint p = c.view->visualRect(c.at).center();
        QTest::mousePress(c.view->viewport(), Qt::LeftButton, {}, p);
        // Each step goes further from the press with the button still held: for a start distance
        // of 10 the moves end 12, 24 and 36 pixels below it. The first is enough to start the
        // drag, and the other two would set off a second one.
        for (int step = 1; step <= 3; ++step) {
            QMouseEvent move(QEvent::MouseMove, p + QPoint(0, step * (QApplication::startDragDistance() + 2)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c.view->viewport(), &move);
        }
        EXPECT_EQ(c.view->drags - before, c.drags);
        // execDrag deletes the drags it is given, so a QDrag still among the view's children was
        // started by the item view itself.
        EXPECT_TRUE(c.view->findChildren<QDrag *>().isEmpty()) << "the view started a drag of its own";
        // Qt deletes its own drags later, through the event loop. Running those deletions now
        // keeps a leftover of one case from being counted in the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Exposes the style option the delegate prepares.
class OpenDelegate : public YdEmapModelDelege {
public:
    using YdEmapModelDelege::YdEmapModelDelege;
    // initStyleOption is protected, hence the subclass. The option starts with a 16 by 16
    // decoration, so a test can tell whether the delegate changed the size or left it.
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        QStyleOptionViewItem o;
        o.decorationSize = QSize(16, 16);
        o.state = QStyle::State_Enabled;
        initStyleOption(&o, index);
        return o;
    }
};

TEST(EmapDelegate, TakesTheIconOfTheMapRole)
{
    QStandardItemModel model;
    auto add = [&](const QVariant &v) {
        auto *item = new QStandardItem(QStringLiteral("x"));
        // An invalid value leaves the role unset, which gives the row without an icon. Role 368 is
        // where the delegate looks for one.
        if (v.isValid())
            item->setData(v, 368);
        model.appendRow(item);
        return model.index(model.rowCount() - 1, 0);
    };
    // The pixmap and the image differ in size from each other and from the 16 by 16 default, so
    // each expected size can only come from its own source.
    QPixmap pix(30, 20);
    pix.fill(Qt::red);
    QImage img(12, 10, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    const QModelIndex byPixmap = add(pix);
    const QModelIndex byColour = add(QColor(Qt::green));
    const QModelIndex byImage = add(img);
    const QModelIndex none = add(QVariant());
    OpenDelegate d;
    EXPECT_EQ(d.optionFor(byPixmap).decorationSize, QSize(30, 20));
    EXPECT_FALSE(d.optionFor(byPixmap).icon.isNull());
    // A colour has no size of its own, so the default stays and the icon is filled with the
    // colour; the pixel read next is in the middle of it.
    EXPECT_EQ(d.optionFor(byColour).decorationSize, QSize(16, 16));
    EXPECT_EQ(d.optionFor(byColour).icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_EQ(d.optionFor(byImage).decorationSize, QSize(12, 10));
    EXPECT_TRUE(d.optionFor(none).icon.isNull());
    // An invalid index must be accepted too and gives no icon.
    EXPECT_TRUE(d.optionFor(QModelIndex()).icon.isNull());
}

} // namespace
