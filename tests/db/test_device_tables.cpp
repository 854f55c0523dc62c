// Devices, groups and channels of base.db.
#include "db_fixture.h"
#include "dbhooks.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"

using namespace dbtest;

namespace {
// Each test works on a base.db made from the template, with a language hook that turns a text
// number n into "textn", so that expected texts can be computed. Rows are inserted and loaded
// through the table classes, then checked either by loading them again or by reading the column
// with plain SQL. Device records made by addOne or returned by load stay valid until TearDown,
// which frees them through owned.
class DeviceTablesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        DbHooks::get().languageText = [](int n) { return QStringLiteral("text%1").arg(n); };
        openFromTemplate("base", "base.db");
    }
    // Inserts a device through a job on the "base" connection and returns the caller's record,
    // with the ID the insert gave it. The record joins owned before the insert, so it is freed
    // even when that fails. ok is read straight after sendSql, which therefore has to have run the
    // job by then.
    YdDeviceRecord *addOne(const QString &name, const QString &p2p = {}, int factory = 0)
    {
        auto *d = new YdDeviceRecord;
        d->Name = name;
        d->Address = "10.0.0.1";
        d->User = "admin";
        d->Password = "secret";
        d->P2PID = p2p;
        d->FactoryType = factory;
        owned << d;
        bool ok = false;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = YdEquipmentTable::insertDeviceRow(d, db); });
        EXPECT_TRUE(ok);
        return d;
    }
    // Starts the load and waits for its single event, because the list is filled only once that
    // has arrived; list and sink must live until then. The records are new objects, so changes a
    // test made to its own record but did not save are not seen in them.
    QList<YdDeviceRecord *> load()
    {
        EventSink sink;
        QList<YdDeviceRecord *> list;
        YdEquipmentTable().loadDevices(&list, &sink);
        EXPECT_TRUE(waitEvents(sink, 1));
        EXPECT_EQ(sink.got.value(0).type, 1030);
        EXPECT_EQ(sink.got.value(0).status, 3);
        for (auto *d : list)
            owned << d;
        return list;
    }
    void TearDown() override
    {
        qDeleteAll(owned);
        DbTest::TearDown();
    }
    QList<YdDeviceRecord *> owned;
};
} // namespace

TEST(CredentialCodecTest, RoundTripAndLimits)
{
    // This test does not use the fixture and therefore sets the key itself; encoding is refused
    // without one.
    YdEquipmentTable::setApplicationKey(kAppKey);
    struct Case {
        QString plain;
        bool storable;
    };
    // The limit counts UTF-8 bytes, not characters: 16 times U+00FC is 16 * 2 = 32 bytes and fits,
    // while 33 ASCII letters do not.
    const Case cases[] = {{"a", true},
                          {QString(32, 'x'), true},
                          {QString(16, QChar(0x00fc)), true}, // 32 UTF-8 bytes
                          {QString(33, 'x'), false},
                          {QString(), false}};
    for (const Case &c : cases) {
        const QString enc = YdEquipmentTable::encryptCredential(c.plain);
        // A null result is how encryptCredential refuses a value, so callers have to test for it
        // before storing.
        EXPECT_EQ(!enc.isNull(), c.storable) << c.plain.toStdString();
        if (c.storable) {
            EXPECT_FALSE(YdEquipmentTable::isEarlierCredentialForm(enc)) << enc.toStdString();
            EXPECT_NE(enc, c.plain);
            EXPECT_NE(enc, YdEquipmentTable::encryptCredential(c.plain)) << "a nonce per value";
            EXPECT_EQ(YdEquipmentTable::decryptCredential(enc), c.plain);
        }
    }
    EXPECT_TRUE(YdEquipmentTable::decryptCredential(QString(65, 'A')).isEmpty());
    // Columns the earlier cipher wrote under this key (kept as it wrote them).
    EXPECT_EQ(YdEquipmentTable::decryptCredential("BBTS0+sCKUJRB7DlDqeqhjwhAqeMOZP9DW2NeKKvPdM="), "admin");
    EXPECT_EQ(YdEquipmentTable::decryptCredential("hT9K9hrNXOm7Wc9amKx6NoyyRybCZOS5OK9RcAPbNfS="), "Cam-pw-77");
    // A changed sealed column gives no credential, not garbage.
    QString changed = YdEquipmentTable::encryptCredential("Cam-pw-77");
    // The replacement must differ from what is there, or nothing would be changed: an 'A' becomes
    // 'B', anything else becomes 'A'.
    changed[10] = changed[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(YdEquipmentTable::decryptCredential(changed).isNull());
}

// Rows of the earlier cipher read as before and are written in the sealed
// form by the load that read them, without waiting for an edit.
TEST_F(DeviceTablesTest, CredentialsOfTheEarlierFormAreSealedAnewWhenLoaded)
{
    addOne("old");
    addOne("new");
    // Plain SQL puts the columns in directly, since the table class would write them in the sealed
    // form. The row "new" stays untouched for comparison.
    ASSERT_TRUE(execOn("base", "UPDATE TDevice SET User = 'BBTS0+sCKUJRB7DlDqeqhjwhAqeMOZP9DW2NeKKvPdM=', "
                               "Password = 'hT9K9hrNXOm7Wc9amKx6NoyyRybCZOS5OK9RcAPbNfS=' WHERE Name = 'old'"));
    // Sealing the same password twice gives different text, so if this column is unchanged after
    // the load, the row was not written again.
    const QString newColumn = scalar("base", "SELECT Password FROM TDevice WHERE Name = 'new'").toString();
    QMap<QString, QString> passwords;
    for (const YdDeviceRecord *d : load())
        passwords[d->Name] = d->User + "/" + d->Password;
    EXPECT_EQ(passwords["old"], "admin/Cam-pw-77");
    EXPECT_EQ(passwords["new"], "admin/secret");
    for (const char *column : {"User", "Password"}) {
        const QString stored =
            scalar("base", QStringLiteral("SELECT %1 FROM TDevice WHERE Name = 'old'").arg(column)).toString();
        EXPECT_FALSE(YdEquipmentTable::isEarlierCredentialForm(stored)) << column << ": " << stored.toStdString();
    }
    EXPECT_EQ(scalar("base", "SELECT Password FROM TDevice WHERE Name = 'new'").toString(), newColumn)
        << "a sealed row is left as it is";
    passwords.clear();
    // The second load reads the columns the first one wrote, which shows that sealing them anew
    // kept the values.
    for (const YdDeviceRecord *d : load())
        passwords[d->Name] = d->User + "/" + d->Password;
    EXPECT_EQ(passwords["old"], "admin/Cam-pw-77");
}

TEST_F(DeviceTablesTest, CredentialsAreStoredEncodedAndTooLongOnesAreRefused)
{
    YdDeviceRecord *d = addOne("cam");
    EXPECT_NE(scalar("base", "SELECT Password FROM TDevice").toString(), QStringLiteral("secret"));
    // A cleared password is stored as NULL, not as an encoded empty text, and loads back as empty.
    d->Password.clear();
    ASSERT_TRUE(YdEquipmentTable().updateDevice(d));
    EXPECT_TRUE(scalar("base", "SELECT Password FROM TDevice").isNull());
    EXPECT_TRUE(load().value(0)->Password.isEmpty());

    d->Password = QString(32, 'p');
    ASSERT_TRUE(YdEquipmentTable().updateDevice(d));
    EXPECT_EQ(load().value(0)->Password, QString(32, 'p'));

    // 33 bytes: refused with an error, the stored password stays as it was.
    d->Password = QString(33, 'q');
    EXPECT_FALSE(YdEquipmentTable().updateDevice(d));
    EXPECT_EQ(load().value(0)->Password, QString(32, 'p'));
    // Without the application key nothing can be encoded: refused as well.
    YdEquipmentTable::setApplicationKey(QByteArray());
    d->Password = "fresh";
    EXPECT_FALSE(YdEquipmentTable().updateDevice(d));
    // The key has to be back before the load, which decodes the stored password with it.
    YdEquipmentTable::setApplicationKey(kAppKey);
    EXPECT_EQ(load().value(0)->Password, QString(32, 'p'));
}

TEST_F(DeviceTablesTest, UpdateFormsFollowTheP2pIdAndManufacturerFollowsFactoryType)
{
    YdDeviceRecord *onvif = addOne("onvif", "P2P-1", 0);
    // The row was inserted with a P2P id and another type. Changing the type only now gives
    // updateDevice an ONVIF record that still carries the id.
    onvif->FactoryType = 3;
    const qint64 onvifGroup = onvif->GroupID;
    // 77 is there to be ignored: if the other update form were used, it would turn up in the row.
    onvif->GroupID = 77;
    ASSERT_TRUE(YdEquipmentTable().updateDevice(onvif));
    // ONVIF never keeps a P2P id, but the row is written in the P2P form it
    // came with: its GroupID stays as stored.
    EXPECT_TRUE(scalar("base", QString("SELECT P2PID FROM TDevice WHERE ID=%1").arg(onvif->ID)).isNull());
    EXPECT_EQ(scalar("base", QString("SELECT GroupID FROM TDevice WHERE ID=%1").arg(onvif->ID)).toLongLong(), onvifGroup);
    // updateDevice also changes the caller's record, so that it matches the row without another
    // load.
    EXPECT_TRUE(onvif->P2PID.isEmpty());
    EXPECT_FALSE(onvif->isP2P);

    // Without a P2P id the GroupID is written.
    YdDeviceRecord *plain = addOne("plain", {}, 3);
    plain->GroupID = 78;
    ASSERT_TRUE(YdEquipmentTable().updateDevice(plain));
    EXPECT_TRUE(scalar("base", QString("SELECT P2PID FROM TDevice WHERE ID=%1").arg(plain->ID)).isNull());
    EXPECT_EQ(scalar("base", QString("SELECT GroupID FROM TDevice WHERE ID=%1").arg(plain->ID)).toInt(), 78);

    YdDeviceRecord *p2p = addOne("p2p", "P2P-2", 0);
    const qint64 group = p2p->GroupID;
    // The id is kept for this type, and the changed GroupID is again left out of the row.
    p2p->GroupID = 99;
    ASSERT_TRUE(YdEquipmentTable().updateDevice(p2p));
    EXPECT_EQ(scalar("base", QString("SELECT GroupID FROM TDevice WHERE ID=%1").arg(p2p->ID)).toLongLong(), group);
    EXPECT_EQ(scalar("base", QString("SELECT P2PID FROM TDevice WHERE ID=%1").arg(p2p->ID)).toString(), QStringLiteral("P2P-2"));

    // Set behind the table class, so the stored text no longer fits the type. The load must derive
    // it from FactoryType: type 2 asks for text 569, which the fixture's hook returns as
    // "text569".
    ASSERT_TRUE(execOn("base", QString("UPDATE TDevice SET FactoryType = 2, AgreementType = 'stale' WHERE ID=%1").arg(p2p->ID)));
    for (YdDeviceRecord *d : load())
        if (d->ID == p2p->ID) {
            EXPECT_EQ(d->AgreementType, QStringLiteral("text569"));
            EXPECT_TRUE(d->isP2P);
        }
    // An update of a row that does not exist is a failure, not a success.
    YdDeviceRecord ghost;
    // No row has this ID. For SQL an UPDATE that matches nothing still succeeds, so the number of
    // changed rows has to decide the result.
    ghost.ID = 4242;
    EXPECT_FALSE(YdEquipmentTable().updateDevice(&ghost));
    EventSink sink;
    // The asynchronous form reports the same failure through ok in its event. ghost is on the
    // stack and must outlive the job, hence the wait.
    YdEquipmentTable().updateDeviceAsync(&ghost, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_FALSE(sink.got[0].ok);
}

// The operator's leave for Basic on a device's plain links is kept per
// device, off unless given, in both update forms.
TEST_F(DeviceTablesTest, TheLeaveForBasicIsKeptPerDevice)
{
    YdDeviceRecord *off = addOne("off");
    YdDeviceRecord *plain = addOne("plain");
    YdDeviceRecord *p2p = addOne("p2p", "P2P-9");
    // Loads the table again for each question, so the answer comes from the database and not from
    // the record just changed. A missing row is reported as a failure of its own, since false
    // alone would look like "off".
    const auto stored = [&](const YdDeviceRecord *d) {
        for (YdDeviceRecord *r : load())
            if (r->ID == d->ID)
                return r->AllowBasicAuth;
        ADD_FAILURE() << "no row " << d->ID;
        return false;
    };
    EXPECT_FALSE(stored(off));
    EXPECT_EQ(scalar("base", QString("SELECT AllowBasicAuth FROM TDevice WHERE ID=%1").arg(off->ID)).toInt(), 0);
    // plain has no P2P id and p2p has one, so the two update forms are each taken in both
    // directions, on and off.
    for (YdDeviceRecord *d : {plain, p2p}) {
        SCOPED_TRACE(d->Name.toStdString());
        d->AllowBasicAuth = true;
        ASSERT_TRUE(YdEquipmentTable().updateDevice(d));
        EXPECT_TRUE(stored(d));
        d->AllowBasicAuth = false;
        ASSERT_TRUE(YdEquipmentTable().updateDevice(d));
        EXPECT_FALSE(stored(d));
    }
    // The flag must also survive the insert, not only an update. The last check shows that the
    // other device's row was not touched.
    auto *given = new YdDeviceRecord;
    given->Name = "given";
    given->Address = "10.0.0.2";
    given->User = "admin";
    given->AllowBasicAuth = true;
    owned << given;
    bool ok = false;
    DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = YdEquipmentTable::insertDeviceRow(given, db); });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(stored(given));
    EXPECT_FALSE(stored(off));
}

TEST_F(DeviceTablesTest, UpdateWithoutReceiverStillWritesTheRow)
{
    // Channel-count and device-type changes are saved with no one to tell.
    YdDeviceRecord *d = addOne("nvr");
    d->ChannelNum = 16;
    d->DevType = 3;
    // With a null receiver no event comes that could be waited for.
    YdEquipmentTable().updateDeviceAsync(d, nullptr);
    // Jobs on one connection run in order: a later load sees the write.
    for (YdDeviceRecord *r : load())
        if (r->ID == d->ID) {
            EXPECT_EQ(r->ChannelNum, 16u);
            EXPECT_EQ(r->DevType, 3);
        }
    EXPECT_EQ(scalar("base", QString("SELECT ChannelNum FROM TDevice WHERE ID=%1").arg(d->ID)).toInt(), 16);
}

TEST_F(DeviceTablesTest, AddDevicesWritesGroupsChannelsAndRightsInOneJob)
{
    int rightsCalls = 0;
    // Adds up channels rather than calls, so the expected 2 holds however the channels are divided
    // among the calls.
    DbHooks::get().insertChannelRightsForAllUsers = [&](ydDataBase *, const QList<YdChannelRecord *> &chs) {
        rightsCalls += chs.size();
        return true;
    };
    YdEquipmentTable::NewDeviceMap entries;
    YdDeviceRecord dev;
    dev.Name = "nvr";
    YdGroupRecord grp;
    grp.Name = "nvr";
    grp.parentID = 1;
    YdChannelRecord ch[2];
    ch[1].NO = 1;
    // The map holds pointers to these local records, and the job writes the new IDs into them;
    // they have to live until the event arrives.
    entries.insert(0, {&dev, &grp, {&ch[0], &ch[1]}});
    YdDeviceRecord bad;
    bad.Name = "bad";
    bad.User = QString(40, 'u'); // cannot be stored
    YdGroupRecord badGrp;
    entries.insert(1, {&bad, &badGrp, {}});
    EventSink sink;
    YdEquipmentTable().addDevices(&entries, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].status, 4);
    // One refused entry makes the whole event a failure, but the other device stays stored, as the
    // count of 1 below shows.
    EXPECT_FALSE(sink.got[0].ok);
    EXPECT_NE(dev.ID, 0);
    // The generated IDs are written back and link the records: the device gets its group's ID, and
    // the channels get both the device's and the group's.
    EXPECT_EQ(quint64(dev.GroupID), grp.ID);
    EXPECT_EQ(ch[1].DeviceID, quint64(dev.ID));
    EXPECT_EQ(ch[1].GroupID, grp.ID);
    EXPECT_NE(ch[0].ID, ch[1].ID);
    EXPECT_EQ(rightsCalls, 2);
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TDevice").toInt(), 1);

    QList<qint64> alarmDeleted;
    // The hook may be called for channels as well; only calls with isChannel 0 carry device IDs
    // and are collected.
    DbHooks::get().deleteAlarmConfigs = [&](const QList<qint64> &ids, int isChannel) {
        if (isChannel == 0)
            alarmDeleted << ids;
    };
    QList<quint64> groups{grp.ID, 9999}, channels{ch[0].ID, ch[1].ID};
    EventSink del;
    YdEquipmentTable().deleteDevice(dev.ID, &groups, &channels, &del, {});
    ASSERT_TRUE(waitEvents(del, 1));
    EXPECT_TRUE(del.got[0].ok); // deleting a missing group is no error
    EXPECT_EQ(del.got[0].status, 2);
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TDevice").toInt(), 0);
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TGroupChannel").toInt(), 0);
    EXPECT_EQ(alarmDeleted, QList<qint64>{dev.ID});
}

TEST_F(DeviceTablesTest, GroupLoadsWholeTreeOrOneSubtree)
{
    ydgroupTable t;
    YdGroupRecord a{0, "a", 1, 1}, b{0, "b", 0, 1}, c{0, "c", 0, 1}, leaf{0, "leaf", 0, 1};
    ASSERT_TRUE(t.addGroup(&a));
    // Each parent is added first, because its ID is known only after addGroup. The result is leaf
    // under b, b under a, and c under group 1.
    b.parentID = a.ID;
    ASSERT_TRUE(t.addGroup(&b));
    c.parentID = 1;
    ASSERT_TRUE(t.addGroup(&c));
    leaf.parentID = b.ID;
    ASSERT_TRUE(t.addGroup(&leaf));
    struct Case {
        quint64 root;
        QList<quint64> expect;
    };
    // Root 0 means the whole table, including groups 1 and 2, which the test did not add. A root
    // without a row gives an empty map and still counts as success. The IDs are listed in the
    // order of adding, so the comparison relies on them growing with each insert.
    const Case cases[] = {{0, {1, 2, a.ID, b.ID, c.ID, leaf.ID}}, {a.ID, {a.ID, b.ID, leaf.ID}}, {leaf.ID, {leaf.ID}}, {4242, {}}};
    for (const Case &cs : cases) {
        EventSink sink;
        ydgroupTable::GroupMap map;
        t.loadGroups(&map, &sink, cs.root);
        ASSERT_TRUE(waitEvents(sink, 1));
        EXPECT_TRUE(sink.got[0].ok);
        EXPECT_EQ(map.keys(), cs.expect) << cs.root;
        // The loaded groups belong to the caller.
        qDeleteAll(map);
    }
    // Moving b under c moves its subtree with it.
    b.parentID = c.ID;
    // Only b's row is written. leaf still names b as its parent and is found under c by following
    // the parent IDs.
    ASSERT_TRUE(t.updateGroup(&b));
    EventSink sink;
    ydgroupTable::GroupMap map;
    t.loadGroups(&map, &sink, c.ID);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(map.keys(), (QList<quint64>{b.ID, c.ID, leaf.ID}));
    qDeleteAll(map);
}

TEST_F(DeviceTablesTest, ChannelsLoadIntoBothMapsAndAFailedInsertIsReported)
{
    // A channel named "fail" cannot be inserted.
    ASSERT_TRUE(execOn("base", "CREATE TRIGGER failing BEFORE INSERT ON TGroupChannel WHEN NEW.Name = 'fail' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    YdChannelRecord c0, c1, c2;
    c0.Name = "c0";
    c1.Name = "fail";
    c2.Name = "c2";
    c2.NO = 1;
    for (auto *c : {&c0, &c1, &c2}) {
        c->GroupID = 5;
        c->DeviceID = 7;
    }
    EventSink sink;
    // The refused channel in the middle does not stop the one after it. The event fails as a whole
    // and carries the group ID 5 as text; which channels were saved shows in their IDs, as a
    // refused one keeps 0.
    ydgroupChTable().addChannels({&c0, &c1, &c2}, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_FALSE(sink.got[0].ok);
    EXPECT_EQ(sink.got[0].text, QStringLiteral("5"));
    EXPECT_NE(c0.ID, 0u);
    EXPECT_EQ(c1.ID, 0u);
    EXPECT_NE(c2.ID, 0u);

    ydgroupChTable::ChannelMap byId;
    ydgroupChTable::DeviceChannelMap byDevice;
    EventSink load;
    // The last argument selects the channel: 0 loads all of them, while an ID, as further down,
    // loads just that one.
    ydgroupChTable().loadChannels(&byId, &byDevice, &load, 0);
    ASSERT_TRUE(waitEvents(load, 1));
    EXPECT_EQ(byId.size(), 2);
    ASSERT_EQ(byDevice.value(7).size(), 2);
    EXPECT_EQ(byDevice.value(7).value(1)->Name, QStringLiteral("c2"));
    // Both maps point to the same records, so they are freed through one map only. byDevice then
    // holds dangling pointers and is cleared before it is used again.
    qDeleteAll(byId);

    byId.clear();
    byDevice.clear();
    EventSink one;
    ydgroupChTable().loadChannels(&byId, &byDevice, &one, c2.ID);
    ASSERT_TRUE(waitEvents(one, 1));
    EXPECT_EQ(byId.keys(), QList<quint64>{c2.ID});
    EXPECT_EQ(byDevice.size(), 1);
    qDeleteAll(byId);

    c2.PreviewFishEyeMode = 3;
    EXPECT_TRUE(ydgroupChTable().updateChannel(&c2));
    EXPECT_EQ(scalar("base", QString("SELECT PreviewFishEyeMode FROM TGroupChannel WHERE ID=%1").arg(c2.ID)).toInt(), 3);
    QList<quint64> ids{c0.ID, c2.ID};
    EventSink del;
    ydgroupChTable().deleteChannels(&ids, &del);
    ASSERT_TRUE(waitEvents(del, 1));
    EXPECT_TRUE(del.got[0].ok);
    EXPECT_EQ(scalar("base", "SELECT count(*) FROM TGroupChannel").toInt(), 0);
}

// The caller's toast says "saved" on true: an update of a group or channel
// that another window deleted meanwhile saved nothing and must say so.
TEST_F(DeviceTablesTest, AnUpdateThatMatchesNoRowReportsFailure)
{
    YdGroupRecord g{0, "g", 1, 1};
    ASSERT_TRUE(ydgroupTable().addGroup(&g));
    YdChannelRecord c;
    c.Name = "c";
    c.GroupID = g.ID;
    c.DeviceID = 7;
    EventSink sink;
    ydgroupChTable().addChannels({&c}, &sink);
    ASSERT_TRUE(waitEvents(sink, 1));
    ASSERT_NE(c.ID, 0u);

    g.Name = "renamed";
    c.Name = "renamed";
    // These updates succeed on existing rows, so the failures below can only come from the rows
    // being gone.
    EXPECT_TRUE(ydgroupTable().updateGroup(&g));
    EXPECT_TRUE(ydgroupChTable().updateChannel(&c));

    // Plain SQL removes the rows while g and c keep their IDs, as they would in a window that has
    // not heard of the deletion.
    ASSERT_TRUE(execOn("base", QString("DELETE FROM TGroup WHERE ID=%1").arg(g.ID)));
    ASSERT_TRUE(execOn("base", QString("DELETE FROM TGroupChannel WHERE ID=%1").arg(c.ID)));
    EXPECT_FALSE(ydgroupTable().updateGroup(&g));
    EXPECT_FALSE(ydgroupChTable().updateChannel(&c));
}

TEST_F(DeviceTablesTest, DeleteDevicesRemovesTheListedRowsInOneJob)
{
    YdDeviceRecord *a = addOne("a"), *b = addOne("b"), *c = addOne("c");
    QList<qint64> alarmDeleted;
    DbHooks::get().deleteAlarmConfigs = [&](const QList<qint64> &ids, int isChannel) {
        if (isChannel == 0)
            alarmDeleted << ids;
    };
    QList<quint64> groups;
    // 4242 has no row; the job must still succeed and remove the other two.
    QList<qint64> devices{a->ID, c->ID, 4242};
    QList<quint64> channels;
    QObject item;
    EventSink sink;
    // The lists are passed by address and must live until the event arrives. The object in the
    // last argument comes back with the event, counted in items.
    YdEquipmentTable().deleteDevices(&groups, &devices, &channels, &sink, {&item});
    ASSERT_TRUE(waitEvents(sink, 1));
    EXPECT_EQ(sink.got[0].status, 2);
    EXPECT_TRUE(sink.got[0].ok);
    EXPECT_EQ(sink.got[0].items, 1);
    // With one row left, group_concat gives just its ID. If two were left, the text would hold a
    // comma and convert to 0, so this checks both the number of rows and which one remains.
    EXPECT_EQ(scalar("base", "SELECT group_concat(ID) FROM TDevice").toLongLong(), b->ID);
    // The hook gets the IDs as they were listed, in the same order and including the one without a
    // row.
    EXPECT_EQ(alarmDeleted, devices);
}
