// The map tables over the real main database: what each kind of object
// writes and reads back, the links a map may still take, and the start-up
// upgrade of older map tables.

#include "emap_fixture.h"

#include <QSqlQuery>

namespace {

using emaptest::EmapTest;

// The selects under test are asynchronous: they take the address of a container and answer later
// through mapReceiver, so a test reads the container only after waitSelect has returned true.
class EmapTables : public EmapTest {
protected:
    // Runs a queued select and waits for its answer (posted to `sink`).
    template <class Select>
    bool waitSelect(Select select)
    {
        // Answers left from an earlier select would spoil the count below, which accepts exactly
        // one; this also lets callers read answers.first() as their own.
        mapReceiver.answers.clear();
        select(&mapReceiver);
        flushDatabase();
        // The answer is a posted event and no event loop runs here, so it must be delivered by
        // hand after the database work is done.
        QCoreApplication::sendPostedEvents(&mapReceiver);
        return mapReceiver.answers.size() == 1;
    }
};

TEST_F(EmapTables, MapsInsertUpdateAndSelect)
{
    YdEmap map(QStringLiteral("Floor 1"), QStringLiteral("/maps/f1.png"));
    map.Reserve2 = YdEmap::PictureMap;
    map.Reserve1 = 0;
    map.setView(10, 20, 1.5);
    map.Width = 300;  // not part of an insert
    ASSERT_TRUE(YdEmapTable().insert(&map));
    ASSERT_GT(map.ID, 0);
    EXPECT_EQ(exec("SELECT Width FROM TEmap WHERE ID = ?", {map.ID}).toDouble(), 0.0);
    EXPECT_FALSE(YdEmapTable().insert(nullptr));

    map.Name = QStringLiteral("Floor 1 east");
    map.Height = 120;
    // The update does write Width: the 300 set before the insert is still in the record and is
    // read back below.
    ASSERT_TRUE(YdEmapTable().update(&map));

    YdEmapTable::EmapMap loaded;
    ASSERT_TRUE(waitSelect([&](QObject *r) { YdEmapTable().selectAll(&loaded, r); }));
    EXPECT_EQ(mapReceiver.answers.first(), qMakePair(1049, true));
    ASSERT_TRUE(loaded.contains(map.ID));
    const YdEmap *back = loaded.value(map.ID);
    EXPECT_EQ(back->Name, QStringLiteral("Floor 1 east"));
    EXPECT_EQ(back->Path, QStringLiteral("/maps/f1.png"));
    // Written as PictureMap, so this also pins that constant's stored value to 0.
    EXPECT_EQ(back->Reserve2, 0);
    EXPECT_DOUBLE_EQ(back->ZoomRate, 1.5);
    EXPECT_DOUBLE_EQ(back->CoordinateX, 10);
    EXPECT_DOUBLE_EQ(back->CoordinateY, 20);
    EXPECT_DOUBLE_EQ(back->Width, 300);
    EXPECT_DOUBLE_EQ(back->Height, 120);
    // The select allocates the records and the caller frees them.
    qDeleteAll(loaded);

    YdEmapTable().remove(&map);
    flushDatabase();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmap").toInt(), 0);
}

TEST_F(EmapTables, ObjectsOfEachKindWriteAndReadTheirOwnColumns)
{
    const qint64 emap = addMapRow("plan", 0);
    YdEmapObject spot;
    spot.Type = YdEmapObject::HotSpot;
    spot.EmapID = emap;
    spot.ChannelID = 77;
    spot.angle = 45;
    spot.picType = 1;
    spot.Name = QStringLiteral("Gate");
    ASSERT_TRUE(YdEmapObjectTable().insert(&spot));
    EXPECT_EQ(exec("SELECT Reserve5 FROM TEmapObject WHERE ID = ?", {spot.ID}).toString(), QStringLiteral("45"));
    // A column that belongs to the other kind is stored as NULL, not as 0.
    EXPECT_TRUE(exec("SELECT LinkMapID FROM TEmapObject WHERE ID = ?", {spot.ID}).isNull());

    YdEmapObject link;
    link.Type = YdEmapObject::MapLink;
    link.EmapID = emap;
    link.LinkMapID = 9;
    link.picType = 1;
    // Only hot spots store an angle: this 30 is dropped and Reserve5 stays NULL.
    link.angle = 30;
    ASSERT_TRUE(YdEmapObjectTable().insert(&link));
    EXPECT_TRUE(exec("SELECT ChannelID FROM TEmapObject WHERE ID = ?", {link.ID}).isNull());
    EXPECT_TRUE(exec("SELECT Reserve5 FROM TEmapObject WHERE ID = ?", {link.ID}).isNull());

    YdEmapObject other;
    // Type 2 is neither a hot spot nor a link, so both writes are refused and the preset ID must
    // survive.
    other.Type = 2;
    other.ID = 555;
    EXPECT_FALSE(YdEmapObjectTable().insert(&other));
    EXPECT_EQ(other.ID, 555);
    EXPECT_FALSE(YdEmapObjectTable().update(&other));

    // Rows whose other kind's column holds something, and an empty angle.
    const qint64 oddSpot = addObjectRow(emap, 0, 12, 99);
    const qint64 oddLink = addObjectRow(emap, 1, 12, 99, QString());
    const qint64 oddKind = addObjectRow(emap, 5, 12, 99);

    spot.angle = 180;
    spot.CoordinateX = 0.25;
    ASSERT_TRUE(YdEmapObjectTable().update(&spot));

    QList<YdEmapObject *> list;
    YdEmapObjectTable().selectByEmap(emap, &list);
    // The spot, the link and the three odd rows; the refused object left no row.
    ASSERT_EQ(list.size(), 5);
    QMap<qint64, YdEmapObject *> byId;
    for (YdEmapObject *o : list)
        byId.insert(o->ID, o);
    EXPECT_EQ(byId[spot.ID]->angle, 180);
    EXPECT_DOUBLE_EQ(byId[spot.ID]->CoordinateX, 0.25);
    EXPECT_EQ(byId[spot.ID]->ChannelID, 77u);
    EXPECT_EQ(byId[spot.ID]->picType, 1);
    EXPECT_EQ(byId[link.ID]->LinkMapID, 9);
    struct Case { qint64 id; quint64 channel; qint64 link; int angle; };
    // Each odd row holds channel 12 and link 99, and its type decides which is read: type 0 keeps
    // 12, type 1 keeps 99, type 5 keeps neither but is still listed. An empty stored angle reads
    // as 0.
    for (const Case &c : {Case{oddSpot, 12, 0, 90}, Case{oddLink, 0, 99, 0}, Case{oddKind, 0, 0, 90}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(byId[c.id]->ChannelID, c.channel);
        EXPECT_EQ(byId[c.id]->LinkMapID, c.link);
        EXPECT_EQ(byId[c.id]->angle, c.angle);
        EXPECT_EQ(byId[c.id]->backGroundColor, QStringLiteral("Blue"));
        EXPECT_EQ(byId[c.id]->ColorName, QStringLiteral("Red"));
    }
    qDeleteAll(list);

    EXPECT_TRUE(YdEmapObjectTable().remove(&link));
    YdEmapObjectTable::ObjectMap all;
    ASSERT_TRUE(waitSelect([&](QObject *r) { YdEmapObjectTable().selectAll(&all, r); }));
    EXPECT_EQ(mapReceiver.answers.first(), qMakePair(1050, true));
    // Objects are grouped under their map's ID; five less the removed link leaves four.
    EXPECT_EQ(all.value(emap).size(), 4);
    for (const auto &l : all)
        qDeleteAll(l);

    YdEmapObjectTable().removeByEmap(emap);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject").toInt(), 0);
}

TEST_F(EmapTables, LinkableMapsLeaveOutTheMapAndThoseItLinksTo)
{
    qint64 ids[5];
    for (int i = 0; i < 5; ++i)
        ids[i] = addMapRow(QStringLiteral("m%1").arg(i), 0);
    const qint64 seven = ids[2];
    addObjectRow(seven, 1, 0, ids[0]);        // linked from the map: left out
    addObjectRow(ids[1], 1, 0, ids[3]);       // linked from another map: kept
    addObjectRow(seven, 0, ids[4], ids[4]);   // a hot spot's column is no link
    QList<YdEmap *> out;
    ASSERT_TRUE(waitSelect([&](QObject *r) { YdEmapTable().selectLinkable(seven, &out, r); }));
    QList<qint64> got;
    for (YdEmap *m : out)
        got << m->ID;
    // Map ids[2] itself and ids[0], which it links to, are missing. The comparison also fixes the
    // order, ascending by ID.
    EXPECT_EQ(got, (QList<qint64>{ids[1], ids[3], ids[4]}));
    qDeleteAll(out);
}

TEST_F(EmapTables, FailedSelectStillAnswers)
{
    // Without its table the select must fail, yet a caller waiting for the answer still gets one,
    // marked false.
    exec("DROP TABLE TEmapObject");
    YdEmapObjectTable::ObjectMap all;
    ASSERT_TRUE(waitSelect([&](QObject *r) { YdEmapObjectTable().selectAll(&all, r); }));
    EXPECT_EQ(mapReceiver.answers.first(), qMakePair(1050, false));
    EXPECT_TRUE(all.isEmpty());
    // Nothing to answer to: nothing posted, nothing crashes.
    YdEmapObjectTable().selectAll(&all, nullptr);
    // The queued select was given the address of the local map, so it has to finish before the
    // test returns.
    flushDatabase();
}

TEST_F(EmapTables, UpgradeAddsPicTypeOnceAndMakesMissingTables)
{
    auto upgrade = [&] {
        DataBaseWrap::instance("base")->sendSql([](ydDataBase *db) {
            QSqlQuery q(db->database());
            YdEmapObjectTable::upgradeSchema(q);
        });
    };
    // An older table without the icon kind, with rows.
    exec("DROP TABLE TEmapObject");
    exec("CREATE TABLE TEmapObject(ID INTEGER PRIMARY KEY AUTOINCREMENT, CoordinateX REAL, CoordinateY REAL, Type "
         "INTEGER, EmapID INTEGER, ChannelID INTEGER, LinkMapID INTEGER, Name TEXT, ColorName TEXT, Reserve4 TEXT, "
         "Reserve5 TEXT)");
    exec("INSERT INTO TEmapObject(Type,EmapID,ChannelID) VALUES(0,1,5)");
    exec("INSERT INTO TEmapObject(Type,EmapID,LinkMapID) VALUES(1,1,2)");
    upgrade();
    // NULL would not match picType = 0, so the upgrade must fill the new column in rows that
    // already exist.
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE picType = 0").toInt(), 2);
    // A value other than the fill value shows whether a second upgrade resets the column.
    exec("UPDATE TEmapObject SET picType = 1");
    upgrade();
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TEmapObject WHERE picType = 1").toInt(), 2);

    // A database made before the maps existed gets both tables.
    exec("DROP TABLE TEmapObject");
    exec("DROP TABLE TEmap");
    upgrade();
    // Inserting a row into each table proves that it exists again with the columns the helpers
    // write.
    EXPECT_GT(addMapRow("new", 0), 0);
    EXPECT_GT(addObjectRow(1, 0, 3, 0), 0);
}

} // namespace
