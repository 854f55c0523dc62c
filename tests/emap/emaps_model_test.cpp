// The map model over the real main database and a loaded channel tree: the
// map tree built from the stored parents, the channel and link lookups, the
// channels' on-map marks, and what adding and deleting maps and objects does
// to the tables and the lookups.

#include "emap_fixture.h"

#include <QPointer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using emaptest::EmapTest;

// The shared start of the tests: one device with three channels, loaded into the channel tree.
// Tests write their map and object rows before loadModel, because the model takes them from the
// tables there; what they add afterwards goes through the model's own methods.
class EmapsModel : public EmapTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the database and the channel tree used below are made
        // there.
        EmapTest::SetUp();
        // The rows must be in the database before loadAll, or the tree has no channels to find for
        // this device. The 3 is the number of channels, asserted below.
        cameraId = addDeviceRows("Cam", 1, 3, 4);
        loadAll(false);
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(cameraId)))
            channels << c;
        // A fatal failure here keeps the test body from running, so ch(0) to ch(2) are valid
        // indexes in the tests.
        ASSERT_EQ(channels.size(), 3);
    }
    // Reads the id from the channel record itself, so a test that reloads the tree takes the ids
    // it needs before the reload.
    quint64 ch(int i) const { return channels.at(i)->id(); }
    // Keeps the order of the children, so comparing with an expected list checks their order as
    // well as which maps are there.
    QList<qint64> childIds(YdEmap *m) const
    {
        QList<qint64> out;
        for (YdEmap *c : m->children)
            out << c->ID;
        return out;
    }

    qint64 cameraId = 0;
    // Borrowed records: the tests set and read their marks but do not free them. A reload of the
    // tree makes new records, and these pointers must not be used after it.
    QList<ydChannelData *> channels;
};

// The second argument of addMapRow is the id of the stored parent, with 0 for the top level. The
// rows cover a chain, two siblings, a parent that does not exist and a map that is its own parent.
TEST_F(EmapsModel, LoadBuildsTheTreeFromStoredParents)
{
    const qint64 m1 = addMapRow("one", 0);
    const qint64 m2 = addMapRow("two", quint64(m1));
    const qint64 m3 = addMapRow("three", quint64(m1));
    const qint64 m4 = addMapRow("orphan", 9999);
    const qint64 m5 = addMapRow("self", 0);
    // The id is known after the insert, so the map is made its own parent in a second step. The
    // loader has to leave such a map out of the tree.
    exec("UPDATE TEmap SET Reserve1 = ID WHERE ID = ?", {m5});
    YdEMapsModel model;
    loadModel(model);
    YdEmap *root = model.rootEmap();
    // The root's id equals the parent value stored for top-level maps, which is how "one" comes to
    // hang below it.
    EXPECT_EQ(root->ID, 0);
    EXPECT_EQ(childIds(root), (QList<qint64>{m1}));
    YdEmap *one = model.emaps().value(m1);
    ASSERT_TRUE(one);
    EXPECT_EQ(childIds(one), (QList<qint64>{m2, m3}));
    // Children count from 0 in load order: m2 is row 0 and m3 is row 1.
    EXPECT_EQ(one->child(1)->row(), 1);
    EXPECT_EQ(one->child(1)->parent, one);
    // The qualified call is needed because the map's own member named parent hides the one of
    // QObject. Both links must agree: the QObject parent is the one that deletes the child.
    EXPECT_EQ(one->child(1)->QObject::parent(), one);
    // An index outside 0 to 1 gives null at either end.
    EXPECT_EQ(one->child(2), nullptr);
    EXPECT_EQ(one->child(-1), nullptr);
    // Filed, but in no tree.
    for (qint64 id : {m4, m5}) {
        ASSERT_TRUE(model.emaps().value(id));
        EXPECT_EQ(model.emaps().value(id)->parent, nullptr);
    }
    // The five stored rows, with the two that are in no tree; the root is not filed.
    EXPECT_EQ(model.emaps().size(), 5);
    // The name lookup compares case, while nameMatches below takes a pattern that may cover part
    // of the name.
    EXPECT_TRUE(model.hasEmapNamed("two"));
    EXPECT_FALSE(model.hasEmapNamed("Two"));
    EXPECT_TRUE(one->nameMatches(QRegularExpression("^on")));
}

// Maps below the root are deleted by it, but a map without a parent has to be deleted by the
// model. If the model also deleted the maps below the orphan, they would go twice.
TEST_F(EmapsModel, MapsOutsideTheTreeGoWithTheModelEachOnce)
{
    // A parent that is gone, with a branch of its own below it: the branch
    // hangs off a map that has no parent itself.
    const qint64 orphan = addMapRow("orphan", 9999);
    const qint64 child = addMapRow("orphan child", quint64(orphan));
    const qint64 grandchild = addMapRow("orphan grandchild", quint64(child));
    const qint64 top = addMapRow("top", 0);
    // Held by pointer so that the model can be ended at a chosen point, while the counters still
    // exist.
    auto model = std::make_unique<YdEMapsModel>();
    loadModel(*model);
    ASSERT_EQ(model->emaps().size(), 4);
    EXPECT_EQ(model->emaps().value(child)->parent, model->emaps().value(orphan));
    QMap<qint64, int> destroyed;
    for (YdEmap *m : model->emaps()) {
        // The id is copied beforehand: destroyed is sent from QObject's destructor, when the
        // members of YdEmap are already gone.
        const qint64 id = m->ID;
        QObject::connect(m, &QObject::destroyed, [&destroyed, id] { ++destroyed[id]; });
    }
    model.reset();
    // A map left alive would have no entry here, so equality also proves that none of the four was
    // forgotten.
    EXPECT_EQ(destroyed, (QMap<qint64, int>{{orphan, 1}, {child, 1}, {grandchild, 1}, {top, 1}}));
}

// The arguments of addObjectRow are the map, the kind, the channel and the linked map; kind 0 is a
// hot spot and kind 1 a link to another map.
TEST_F(EmapsModel, LoadFilesObjectsAndMarksTheirChannels)
{
    // "low" is stored first and so has the lower id of the two maps. Its hot spot of ch(0) is
    // inserted after the one on "high", so a lookup taken by the last row inserted would give the
    // wrong object.
    const qint64 low = addMapRow("low", 0);
    const qint64 high = addMapRow("high", 0);
    // Two hot spots of one channel: the one on the higher map wins the lookup.
    const qint64 onHigh = addObjectRow(high, 0, ch(0), 0);
    addObjectRow(low, 0, ch(0), 0);
    addObjectRow(low, 0, ch(1), 0);
    addObjectRow(low, 1, 0, high);
    addObjectRow(low, 3, 0, 0); // an unknown kind is only listed
    auto owned = std::make_unique<YdEMapsModel>();
    YdEMapsModel &model = *owned;
    loadModel(model);
    ASSERT_TRUE(model.objectOfChannel(ch(0)));
    EXPECT_EQ(model.objectOfChannel(ch(0))->ID, onHigh);
    EXPECT_EQ(model.emapOfChannel(ch(0))->ID, high);
    // Two hot spots, one link and the object of unknown kind: the list of a map keeps even what no
    // lookup uses.
    EXPECT_EQ(model.objectsOfEmap(low).size(), 4);
    EXPECT_EQ(model.objectsOfEmap(high).size(), 1);
    EXPECT_TRUE(model.objectsOfEmap(12345).isEmpty());
    // The linked map comes first and the map that holds the link second. The link lies on "low"
    // and leads to "high", so the reverse question is false.
    EXPECT_TRUE(model.hasLink(high, low));
    EXPECT_FALSE(model.hasLink(low, high));
    // The mark is a flag and not a count: ch(0) has two hot spots and still gets 1.
    EXPECT_EQ(channels[0]->mapMark, 1);
    EXPECT_EQ(channels[1]->mapMark, 1);
    EXPECT_EQ(channels[2]->mapMark, 0);
    EXPECT_FALSE(model.isChannelOnEmap(ch(2)));
    EXPECT_EQ(model.emapOfChannel(ch(2)), nullptr);
    // The filed objects go with the model.
    QList<QPointer<YdEmapObject>> filed;
    for (qint64 id : {low, high})
        for (YdEmapObject *o : model.objectsOfEmap(id))
            filed << o;
    // Four objects on "low" and one on "high", with the hot spot that lost the lookup among them;
    // it too must be freed.
    ASSERT_EQ(filed.size(), 5);
    owned.reset();
    for (const QPointer<YdEmapObject> &o : filed)
        EXPECT_TRUE(o.isNull());
}

TEST_F(EmapsModel, LoadOfAnEmptyOrBrokenDatabaseLeavesTheRootAlone)
{
    // Without the table the query for the maps fails. The model must still offer a root, with no
    // children.
    exec("DROP TABLE TEmap");
    YdEMapsModel model;
    loadModel(model);
    EXPECT_EQ(model.rootEmap()->childCount(), 0);
    EXPECT_TRUE(model.emaps().isEmpty());
}

// Deleting a map takes the objects that lie on it. Links on other maps that lead to it are left
// alone, in the lookups and in the table.
TEST_F(EmapsModel, DeletingAMapDropsItsObjectsMarksAndLinks)
{
    const qint64 five = addMapRow("five", 0);
    const qint64 doomed = addMapRow("doomed", 0);
    const qint64 keeper = addMapRow("keeper", 0);
    addObjectRow(doomed, 1, 0, five);
    addObjectRow(doomed, 0, ch(1), 0);
    const qint64 keptLink = addObjectRow(keeper, 1, 0, five);
    const qint64 keptLinkToDoomed = addObjectRow(keeper, 1, 0, doomed);
    YdEMapsModel model;
    loadModel(model);
    ASSERT_TRUE(model.isChannelOnEmap(ch(1)));
    // The signal carries the map, the object and the kind of change, in this order, so index 2
    // below is the kind.
    QSignalSpy spy(&model, &YdEMapsModel::updateEmapobjSig);
    // Taken before the delete, as the model's list is empty afterwards. The dropped objects are
    // the caller's to free, which needs these pointers.
    const QList<YdEmapObject *> objects = model.objectsOfEmap(doomed);
    YdEmap *map = model.emaps().value(doomed);
    ASSERT_TRUE(model.deleteEmap(map));
    // One signal for each of the two objects on the map: the link to "five" and the hot spot.
    ASSERT_EQ(spy.size(), 2);
    for (const QList<QVariant> &args : spy)
        EXPECT_EQ(args.at(2).value<YdEMapsModel::UPDATEOBJ>(), YdEMapsModel::ObjectDeleted);
    EXPECT_FALSE(model.isChannelOnEmap(ch(1)));
    EXPECT_EQ(channels[1]->mapMark, 0);
    EXPECT_FALSE(model.hasLink(five, doomed));
    // The model knows two links to "five"; the one on "keeper" must survive the loss of the one on
    // "doomed".
    EXPECT_TRUE(model.hasLink(five, keeper));
    EXPECT_TRUE(model.hasLink(doomed, keeper));
    EXPECT_FALSE(model.emaps().contains(doomed));
    EXPECT_TRUE(model.objectsOfEmap(doomed).isEmpty());
    // Writes still under way have to reach the tables before the rows are counted.
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmap WHERE ID = ?", {doomed}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE EmapID = ?", {doomed}).toInt(), 0);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ID IN (?, ?)", {keptLink, keptLinkToDoomed}).toInt(), 2);
    // A map no longer filed is refused.
    EXPECT_FALSE(model.deleteEmap(map));
    qDeleteAll(objects);
    // The caller frees the record; it is still in the tree until then.
    model.rootEmap()->removeChild(map);
    delete map;
}

// One map goes through its whole life, with each change checked in the record, the lookups and the
// tables. The model files what it is given; placing a map in the tree is the caller's step, and an
// object it has dropped is freed by the caller.
TEST_F(EmapsModel, AddModifyAndDeleteKeepTablesAndLookupsInStep)
{
    YdEMapsModel model;
    loadModel(model);
    auto *map = new YdEmap(QStringLiteral("plan"), QStringLiteral("/p.png"));
    ASSERT_TRUE(model.addEmap(map));
    model.rootEmap()->addChild(map);
    EXPECT_EQ(model.emaps().value(map->ID), map);

    // A changed copy carries the id of the filed map. The model finds its own record by that id
    // and takes the values over, while the record keeps its place in the tree.
    YdEmap edited(*map);
    edited.Name = QStringLiteral("plan B");
    edited.setView(3, 4, 2);
    ASSERT_TRUE(model.modifyEmap(&edited));
    EXPECT_EQ(map->Name, QStringLiteral("plan B"));
    EXPECT_DOUBLE_EQ(map->ZoomRate, 2);
    EXPECT_EQ(map->parent, model.rootEmap());
    EXPECT_EQ(exec("SELECT Name FROM TEmap WHERE ID = ?", {map->ID}).toString(), QStringLiteral("plan B"));
    YdEmap stranger(QStringLiteral("x"), QString());
    // No map with this id is filed, so there is nothing to change and the call is refused.
    stranger.ID = 4242;
    EXPECT_FALSE(model.modifyEmap(&stranger));

    // Makes a hot spot that the model does not know yet; it counts for the lookups once
    // addEmapObject has taken it.
    auto spot = [&](quint64 channel) {
        auto *o = new YdEmapObject;
        o->Type = YdEmapObject::HotSpot;
        o->EmapID = map->ID;
        o->ChannelID = channel;
        return o;
    };
    YdEmapObject *first = spot(ch(2));
    YdEmapObject *second = spot(ch(2));
    ASSERT_TRUE(model.addEmapObject(first));
    ASSERT_TRUE(model.addEmapObject(second));
    // The later hot spot of the channel takes its lookup.
    EXPECT_EQ(model.objectOfChannel(ch(2)), second);
    EXPECT_EQ(model.objectsOfEmap(map->ID).size(), 2);

    auto *link = new YdEmapObject;
    link->Type = YdEmapObject::MapLink;
    link->EmapID = map->ID;
    // No map 77 exists here; the link is filed all the same, as the lookup goes by the id alone.
    link->LinkMapID = 77;
    ASSERT_TRUE(model.addEmapObject(link));
    EXPECT_TRUE(model.hasLink(77, map->ID));

    auto *bad = new YdEmapObject;
    // Adding is stricter than loading: a stored object of unknown kind is listed, but a new one is
    // refused. It stays with the caller, and the map keeps its two hot spots and one link.
    bad->Type = 4;
    bad->EmapID = map->ID;
    EXPECT_FALSE(model.addEmapObject(bad));
    EXPECT_EQ(model.objectsOfEmap(map->ID).size(), 3);
    delete bad;

    link->Name = QStringLiteral("to 77");
    EXPECT_TRUE(model.modifyEmapObject(link));
    // A view's copy, stored: the filed record follows it.
    YdEmapObject moved;
    // assign has to bring the id across, since the model matches the copy to the filed record by
    // it. It also brings the name, which is why the stored name is still "to 77" after this second
    // save.
    moved.assign(*link);
    moved.CoordinateX = 0.75;
    ASSERT_TRUE(model.modifyEmapObject(&moved));
    EXPECT_DOUBLE_EQ(link->CoordinateX, 0.75);
    EXPECT_EQ(exec("SELECT Name FROM TEmapObject WHERE ID = ?", {link->ID}).toString(), QStringLiteral("to 77"));

    ASSERT_TRUE(model.deleteEmapObject(link));
    EXPECT_FALSE(model.hasLink(77, map->ID));
    delete link;

    // Deleting the hot spot that no longer holds the channel's lookup keeps
    // the channel on the map by the other one.
    channels[2]->mapMark = 1;
    ASSERT_TRUE(model.deleteEmapObject(first));
    delete first;
    EXPECT_EQ(model.objectOfChannel(ch(2)), second);
    EXPECT_EQ(channels[2]->mapMark, 1);
    // No other hot spot of the channel is left now, so this delete clears the lookup and the mark.
    ASSERT_TRUE(model.deleteEmapObject(second));
    EXPECT_FALSE(model.isChannelOnEmap(ch(2)));
    EXPECT_EQ(channels[2]->mapMark, 0);
    delete second;
    EXPECT_TRUE(model.objectsOfEmap(map->ID).isEmpty());
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);

    // Made this late so that it does not count the changes above. A change may be announced
    // without an object, and it is still sent once.
    QSignalSpy spy(&model, &YdEMapsModel::updateEmapobjSig);
    model.updateEmapobj(map, nullptr, YdEMapsModel::ObjectModified);
    ASSERT_EQ(spy.size(), 1);
}

} // namespace

namespace {

// A delete the database refuses leaves the row, and so the object, its
// channel's lookup and mark, where they were.
TEST_F(EmapsModel, ARefusedObjectDeleteKeepsTheObject)
{
    YdEMapsModel model;
    loadModel(model);
    auto *map = new YdEmap(QStringLiteral("plan"), QStringLiteral("/p.png"));
    ASSERT_TRUE(model.addEmap(map));
    model.rootEmap()->addChild(map);
    auto *o = new YdEmapObject;
    o->Type = YdEmapObject::HotSpot;
    o->EmapID = map->ID;
    o->ChannelID = ch(1);
    ASSERT_TRUE(model.addEmapObject(o));
    channels[1]->mapMark = 1;
    // Created after the object is stored. The trigger stops deletes on this table and nothing
    // else, so the queries below still work.
    exec("CREATE TRIGGER keep_objects BEFORE DELETE ON TEmapObject BEGIN SELECT RAISE(ABORT, 'kept'); END", {});

    EXPECT_FALSE(model.deleteEmapObject(o));
    EXPECT_EQ(model.objectOfChannel(ch(1)), o);
    EXPECT_EQ(model.objectsOfEmap(map->ID).size(), 1);
    EXPECT_EQ(channels[1]->mapMark, 1);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ID = ?", {o->ID}).toInt(), 1);

    exec("DROP TRIGGER keep_objects", {});
    // The same call succeeds once the database allows it, which shows that the refusal left the
    // model fit for another try. After it the test owns the object again.
    EXPECT_TRUE(model.deleteEmapObject(o));
    EXPECT_FALSE(model.isChannelOnEmap(ch(1)));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);
    delete o;
}

// A view works on copies and hands them back in one call. The copies here live on the stack, so
// the model must take over their values and keep no pointer to them.
TEST_F(EmapsModel, AViewSaveOfCopiesUpdatesTheFiledRecords)
{
    const qint64 m = addMapRow("plan", 0);
    const qint64 spot = addObjectRow(m, 0, ch(0), 0);
    YdEMapsModel model;
    loadModel(model);
    // Changes to the copy do not touch the filed map until saveEmapView.
    YdEmap view(*model.emaps().value(m));
    view.setView(5, 6, 1.5);
    view.Width = 40;
    YdEmapObject copy;
    copy.assign(*model.objectOfChannel(ch(0)));
    copy.CoordinateX = 0.5;
    copy.CoordinateY = 0.25;
    ASSERT_TRUE(model.saveEmapView(&view, {&copy}));
    EXPECT_DOUBLE_EQ(model.emaps().value(m)->ZoomRate, 1.5);
    EXPECT_DOUBLE_EQ(model.emaps().value(m)->Width, 40);
    EXPECT_DOUBLE_EQ(model.objectOfChannel(ch(0))->CoordinateX, 0.5);
    EXPECT_DOUBLE_EQ(model.objectOfChannel(ch(0))->CoordinateY, 0.25);
    // The records and the rows are checked apart, since a save could reach one and miss the other.
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmapObject WHERE ID = ?", {spot}).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID = ?", {m}).toDouble(), 1.5);
}

} // namespace

namespace {

// A channel that goes takes its hot spots off every map with the model
// alone, with no map page open: the table rows, the lookups and the mark go,
// each hot spot with one type-2 change, and its record is freed after it.
TEST_F(EmapsModel, ChannelsThatGoLeaveEveryMapWithoutAMapPage)
{
    // remove gets the device and its two channel ids in rising order; wholeDevice tells whether
    // the second channel goes too, which decides the expected counts.
    struct Case {
        const char *what;
        std::function<void(qint64 device, const QList<quint64> &ids)> remove;
        bool wholeDevice;
    };
    auto deleteDevice = [this](qint64 d, const QList<quint64> &) {
        list->deleteDevice(-1, nullptr, list->findDevice(quint64(d)));
    };
    const Case cases[] = {
        {"one channel is deleted", [this](qint64, const QList<quint64> &ids) { tree->removeChannel(ids.at(0)); },
         false},
        {"channels chosen on the device page are deleted",
         [this](qint64, const QList<quint64> &ids) { tree->removeChannels({ids.at(0)}); }, false},
        {"the device is deleted", deleteDevice, true},
    };
    // Ids stay; the channel records are made anew by the reload below.
    const quint64 stays = ch(0);
    // One device for each case, since a case uses up the channels it removes.
    QList<qint64> devices;
    for (int i = 0; i < int(std::size(cases)); ++i)
        devices << addDeviceRows(QStringLiteral("Door %1").arg(i), 1, 2);
    receiver.seen.clear();
    loadAll(false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // Each case starts with empty map tables, so its counts do not depend on the case before.
        exec("DELETE FROM TEmapObject");
        exec("DELETE FROM TEmap");
        QList<quint64> ids;
        for (ydChannelData *ch : tree->channelsOfDeviceAll(quint64(devices[i])))
            ids << ch->id();
        // Sorted so that the first and second channel are fixed whatever order the tree lists them
        // in.
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), 2);
        const qint64 hall = addMapRow("Hall", 0), yard = addMapRow("Yard", 0);
        // The first channel is placed on both maps, the second on one; a
        // camera of another device stays.
        addObjectRow(hall, 0, ids.at(0), -1);
        addObjectRow(yard, 0, ids.at(0), -1);
        addObjectRow(yard, 0, ids.at(1), -1);
        addObjectRow(yard, 0, stays, -1);
        YdEMapsModel model;
        mapReceiver.answers.clear();
        loadModel(model);
        // Weak pointers taken before the removal, as they turn null when a record is freed and so
        // can be read afterwards.
        QList<QPointer<YdEmapObject>> records;
        for (qint64 m : {hall, yard})
            for (YdEmapObject *o : model.objectsOfEmap(m))
                records << o;
        QList<QPair<qint64, quint64>> deleted; // (map, channel)
        // The slot reads the channel from the object, so the record must still be alive while the
        // signal is sent.
        QObject::connect(&model, &YdEMapsModel::updateEmapobjSig,
                         [&deleted](YdEmap *m, YdEmapObject *o, YdEMapsModel::UPDATEOBJ type) {
                             if (type == YdEMapsModel::ObjectDeleted)
                                 deleted.append({m->ID, o->ChannelID});
                         });

        c.remove(devices[i], ids);
        flushDatabase();
        // The comparison includes the order: the hot spot on "Hall" goes before those on "Yard".
        const QList<QPair<qint64, quint64>> expected =
            c.wholeDevice ? QList<QPair<qint64, quint64>>{{hall, ids.at(0)}, {yard, ids.at(0)}, {yard, ids.at(1)}}
                          : QList<QPair<qint64, quint64>>{{hall, ids.at(0)}, {yard, ids.at(0)}};
        EXPECT_EQ(deleted, expected);
        EXPECT_FALSE(model.isChannelOnEmap(ids.at(0)));
        EXPECT_EQ(model.isChannelOnEmap(ids.at(1)), !c.wholeDevice);
        EXPECT_TRUE(model.isChannelOnEmap(stays));
        EXPECT_TRUE(model.objectsOfEmap(hall).isEmpty());
        // "Yard" starts with three hot spots. Removing the first channel leaves the second and the
        // camera, so 2; removing the device leaves the camera, so 1.
        EXPECT_EQ(model.objectsOfEmap(yard).size(), c.wholeDevice ? 1 : 2);
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), c.wholeDevice ? 1 : 2);
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE ChannelID=?", {stays}).toInt(), 1);
        // The records of the hot spots that went are freed; the others stay.
        int freed = 0;
        for (const QPointer<YdEmapObject> &r : records)
            freed += r.isNull() ? 1 : 0;
        // As many records are freed as changes were announced: 2 of the 4 for one channel, 3 of
        // the 4 for the device.
        EXPECT_EQ(freed, expected.size());
        if (!c.wholeDevice) {
            ydChannelData *left = tree->findChannelById(ids.at(1), 3);
            ASSERT_TRUE(left);
            EXPECT_TRUE(left->mapMark);
        }
    }
}

} // namespace
