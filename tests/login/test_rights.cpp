// Channel rights rows and what the current user may do, by role, right and
// channel.

#include "device_login_mode.h"
#include "dbrecords.h"
#include "login_fixture.h"
#include "logincontext.h"
#include "ydchannelright.h"
#include "ydcuruserright.h"
#include "ydusertable.h"

#include <QMap>

using namespace logintest;
using ydlogin::RightsChannel;
using ydlogin::RightsDevice;

namespace {

// Devices: 1 speaks the HTTP API; 2 is an SDK device that restricts its
// device account; 3 is an SDK device with control bit 41 and no backup right.
class FakeTree : public ydlogin::RightsEnvironment {
public:
    QList<RightsChannel> channels;
    QMap<qint64, RightsDevice> devices;
    QList<RightsChannel> allChannels() const override { return channels; }
    std::optional<RightsDevice> deviceOf(const RightsChannel &c) const override
    {
        // Without this check QMap::value would return a default-constructed device for an unknown
        // ID, and a missing device would look like one with default settings.
        if (!devices.contains(c.deviceId))
            return std::nullopt;
        return devices.value(c.deviceId);
    }
};

// The arguments are the group channel ID, the device ID, the channel number on that device and the
// online flag. Channel numbers count from 0, as the mask bits do.
RightsChannel ch(qint64 gc, qint64 dev, int no, bool online = false) { return RightsChannel{gc, dev, no, online, {}, {}}; }

class RightsTest : public LoginTest {
protected:
    void SetUp() override
    {
        LoginTest::SetUp();
        RightsDevice http;
        http.connectProtocol = 0;
        RightsDevice sdk;
        // Channels 0 to 31 are bits of the first mask, later ones are bits of the extension words.
        // Bit 3 grants channel 3; channel 40 is 40 - 32 = 8, so bit 8 of the first extension word.
        // Channel 41 would need bit 9, which is not set.
        sdk.rights.preview = {true, 1u << 3, {1u << 8}};
        // The right is switched on but its mask is empty, so a refusal of playback has to come
        // from the mask.
        sdk.rights.playback = {true, 0, {}};
        sdk.rights.backup = {true, 1u << 3, {}};
        // The opposite case: the mask grants channels 0 to 31 while the flag is off, so a refusal
        // of PTZ has to come from the flag.
        sdk.rights.ptz = {false, 0xffffffffu, {}};
        RightsDevice bit41;
        // This device gets no preview or PTZ mask, so live view and PTZ on channel 104 can only be
        // allowed through the control bit.
        bit41.controlBit41 = true;
        bit41.rights.backup = {false, 0xffffffffu, {}};
        tree.devices = {{1, http}, {2, sdk}, {3, bit41}};
        // Channel number 300 is 268 past the first 32, and 268 / 32 gives word index 8, one past
        // the eight extension words. Group channel 999, used in the table below, is left out on
        // purpose.
        tree.channels = {ch(100, 1, 0), ch(101, 2, 3), ch(102, 2, 40), ch(103, 1, 1), ch(104, 3, 1), ch(105, 2, 41),
                         ch(106, 2, 300)};
        // The context gets the address of a fixture member, so the devices and channels stay valid
        // for the whole test body.
        LoginContext::instance().setRightsEnvironment(&tree);

        // The last argument is the account type: 0 makes the super user, 1 a normal user whose
        // rights come from the rows inserted below.
        adminId = addAccount(QStringLiteral("admin"), QStringLiteral("Admin1234"), 0);
        userId = addAccount(QStringLiteral("user1"), QStringLiteral("User12345"), 1);
        // user1: every channel but 103 has a row; PTZ is refused on 100.
        for (qint64 gc : {100, 101, 102, 104, 105, 106})
            EXPECT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight VALUES(%1,%2,1,%3,1,1,1,1,1,1)")
                                 .arg(userId)
                                 .arg(gc)
                                 .arg(gc == 100 ? 0 : 1)));
    }

    void becomeUser(const QString &name)
    {
        // The account is read from the table at each call, so flags saved with updateUser must be
        // written before becomeUser to take effect.
        YdUserTable t;
        LoginContext::instance().setCurrentUser(t.getUserByName(name));
    }

    FakeTree tree;
    qint64 adminId = 0, userId = 0;
};

// An unscoped enum prints as its number in the failure messages, so "op 3" there means Download.
enum Op { Live, Ptz, Play, Download, Capture, Record, RemoteRec, LocalPlay };

// Passes the channel pointer on unchanged, so a null item reaches the rights method itself and is
// not caught here.
bool ask(const YdCurUserRight *r, Op op, const RightsChannel *c)
{
    // There is no default branch, so a compiler can warn when a new Op has no case. The return
    // after the switch is reached only by a value outside the enum.
    switch (op) {
    case Live: return r->canLiveView(c);
    case Ptz: return r->canPtzControl(c);
    case Play: return r->canPlayback(c);
    case Download: return r->canDownloadRecord(c);
    case Capture: return r->canCapture(c);
    case Record: return r->canRecord(c);
    case RemoteRec: return r->canRemoteRecord(c);
    case LocalPlay: return r->canLocalPlayback(c);
    }
    return false;
}

} // namespace

TEST_F(RightsTest, RoleRightChannelTable)
{
    // Admin rows show the device part alone, because the super user needs no row. The user1 rows
    // add the database row, and the device rows take the row away again while the device part
    // stays.
    struct Case {
        const char *role; // "admin", "user1", or "device" (user1 in device-login mode)
        Op op;
        // The item is a separate value and not an element of tree.channels. With the online flag
        // set, its own ID is not enough: 999 matches no tree channel and is refused.
        RightsChannel item;
        bool allowed;
        const char *why;
    } cases[] = {
        {"admin", Live, ch(100, 1, 0), true, "HTTP device, super user"},
        {"admin", Capture, ch(103, 1, 1), true, "super user needs no row"},
        {"admin", LocalPlay, ch(103, 1, 1), true, "super user needs no row"},
        {"admin", Live, ch(101, 2, 3), true, "device grants preview bit 3"},
        {"admin", Live, ch(102, 2, 40), true, "channel 40: bit 8 of the first extension word"},
        {"admin", Live, ch(105, 2, 41), false, "channel 41: bit 9 not granted"},
        {"admin", Live, ch(106, 2, 300), false, "beyond the eighth extension word"},
        {"admin", Play, ch(101, 2, 3), false, "device playback mask empty"},
        {"admin", Ptz, ch(101, 2, 3), false, "device refuses PTZ at all"},
        {"admin", Download, ch(101, 2, 3), true, "device backup bit 3"},
        {"admin", Live, ch(104, 3, 1), true, "control bit 41 allows live view"},
        {"admin", Download, ch(104, 3, 1), false, "control bit 41 does not cover download"},
        {"user1", Live, ch(100, 1, 0), true, "row allows, HTTP device"},
        {"user1", Ptz, ch(100, 1, 0), false, "row refuses PTZ"},
        {"user1", Capture, ch(103, 1, 1), false, "no row, no right"},
        {"user1", Live, ch(103, 1, 1), false, "no row, no right"},
        {"user1", RemoteRec, ch(103, 1, 1), false, "no row, no right"},
        {"user1", Record, ch(101, 2, 3), true, "row allows, no device part"},
        {"user1", Play, ch(101, 2, 3), false, "row allows but device refuses"},
        {"user1", Ptz, ch(104, 3, 1), true, "row allows, control bit 41"},
        {"user1", Download, ch(104, 3, 1), false, "device without backup right"},
        {"user1", Live, ch(101, 2, 3, true), true, "online item resolved to its tree channel 101"},
        {"user1", Live, ch(999, 2, 7, true), false, "online item without a tree channel"},
        {"device", Capture, ch(103, 1, 1), true, "device-login mode ignores the rows"},
        {"device", Record, ch(103, 1, 1), true, "device-login mode ignores the rows"},
        {"device", Ptz, ch(100, 1, 0), true, "row refusal ignored, HTTP device"},
        {"device", Download, ch(101, 2, 3), true, "backup mask bit 3"},
        {"device", Download, ch(104, 3, 1), false, "backup right needed even with control bit 41"},
        {"device", Live, ch(105, 2, 41), false, "device mask still applies"},
    };
    for (const Case &c : cases) {
        const QString role = QString::fromLatin1(c.role);
        // The mode is a global, so it is set for every case, to 0 as well as to 1; a case
        // therefore doesn't depend on the one before it.
        DeviceLoginMode = role == QLatin1String("device") ? 1 : 0;
        // Device cases also log in user1, so only the mode differs between them: Capture on
        // channel 103 is refused to user1 and allowed in device-login mode.
        becomeUser(role == QLatin1String("admin") ? QStringLiteral("admin") : QStringLiteral("user1"));
        // Fetched after the user switch in every round, so no pointer obtained for the previous
        // user is used.
        const YdCurUserRight *r = LoginContext::instance().curUserRight();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ask(r, c.op, &c.item), c.allowed) << c.role << " op " << c.op << " ch " << c.item.groupChannelId
                                                    << ": " << c.why;
    }
}

TEST_F(RightsTest, NullItemIsRefusedForEveryOperation)
{
    // The super user passes without a row, so a refusal here must come from the missing item and
    // not from a missing right.
    becomeUser(QStringLiteral("admin"));
    for (Op op : {Live, Ptz, Play, Download, Capture, Record, RemoteRec, LocalPlay})
        EXPECT_FALSE(ask(LoginContext::instance().curUserRight(), op, nullptr)) << op;
}

TEST_F(RightsTest, PageRightsFollowUserFlagsExceptForTheSuperUser)
{
    YdUserTable t;
    YdUser *u = t.getUserByName(QStringLiteral("user1"));
    u->AlarmConfig = false;
    u->LogOP = false;
    u->UploadCloudOP = false;
    // The three cleared flags must be in the table before becomeUser reads the account again
    // below.
    ASSERT_TRUE(t.updateUser(u));
    // The caller owns the object that getUserByName returned, and updateUser leaves it to the
    // caller.
    delete u;
    using Getter = bool (YdCurUserRight::*)() const;
    // Pairs each getter, held as a member function pointer, with the answer expected for user1.
    // The three false entries match the three flags cleared above; the super user must get true
    // from each getter despite the table.
    struct Page {
        Getter get;
        bool userHas;
    } pages[] = {{&YdCurUserRight::canConfigureAlarms, false}, {&YdCurUserRight::canManageDevices, true},
                 {&YdCurUserRight::canManageEmaps, true},      {&YdCurUserRight::canManageLogs, false},
                 {&YdCurUserRight::canUseAISearch, true},      {&YdCurUserRight::canAnalyzeData, true},
                 {&YdCurUserRight::canManageTopology, true},   {&YdCurUserRight::canUseAttendance, true},
                 {&YdCurUserRight::canUseAIScene, true},       {&YdCurUserRight::canConfigureAI, true},
                 {&YdCurUserRight::canUploadCloud, false}};
    becomeUser(QStringLiteral("user1"));
    EXPECT_FALSE(YdCurUserRight::isAdminUser());
    for (const Page &p : pages)
        EXPECT_EQ((LoginContext::instance().curUserRight()->*p.get)(), p.userHas);
    becomeUser(QStringLiteral("admin"));
    EXPECT_TRUE(YdCurUserRight::isAdminUser());
    for (const Page &p : pages)
        EXPECT_TRUE((LoginContext::instance().curUserRight()->*p.get)());
}

TEST_F(RightsTest, NewChannelRowsGoToListedAccountsAndReachTheCurrentRights)
{
    becomeUser(QStringLiteral("user1"));
    // While a normal user is logged in only that account is listed.
    LoginContext::instance().setListedAccountIds({userId});
    YdChannelRecord c1, c2;
    c1.ID = 201;
    c2.ID = 202;
    YdChannelRightTable t;
    // Called without a database pointer, the insert runs as a job on the database thread, so
    // nothing may be counted before the sendSql below has returned.
    EXPECT_TRUE(t.insertForAllUsers({&c1, &c2}));
    yddb::baseDb()->sendSql([](ydDataBase *) {}); // the posted job ran before this one
    // Two channels times one listed account gives two rows; the next check shows that the super
    // user, who isn't listed, got none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE GroupChannelID IN (201,202)")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(adminId)).toInt(), 0);
    // Channel 202 had no row when user1 logged in, so PTZ can be allowed only if the new right
    // also reached the rights held in memory. Device 1 speaks HTTP and adds no mask of its own.
    const RightsChannel item = ch(202, 1, 5);
    EXPECT_TRUE(LoginContext::instance().curUserRight()->canPtzControl(&item));

    // While the super user is logged in every listed account gets rows.
    LoginContext::instance().setListedAccountIds({adminId, userId});
    YdChannelRecord c3;
    c3.ID = 203;
    EXPECT_TRUE(t.insertForAllUsers({&c3}));
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    // One channel times two listed accounts gives two rows.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE GroupChannelID = 203")).toInt(), 2);
}

TEST_F(RightsTest, FailedInsertStopsHandOversButLaterRowsAreStillTried)
{
    becomeUser(QStringLiteral("user1"));
    LoginContext::instance().setListedAccountIds({userId});
    // RAISE(ABORT) undoes only the failing statement, so the insert for 302 fails while rows
    // written before it stay.
    ASSERT_TRUE(exec(QStringLiteral("CREATE TRIGGER refuse302 BEFORE INSERT ON TChannelRight WHEN NEW.GroupChannelID = 302 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    YdChannelRecord a, b, c;
    a.ID = 301;
    b.ID = 302;
    c.ID = 303;
    // Starts as true, so the false expected below must have been set by the job.
    bool ok = true;
    // sendSql waits for the job, which makes it possible to capture locals by reference. The
    // database pointer is passed on so that the insert runs inside this job.
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        YdChannelRightTable t;
        ok = t.insertForAllUsers({&a, &b, &c}, db);
    });
    EXPECT_FALSE(ok);
    // 301 was written before the failure and 303 after it, so a count of two shows that the loop
    // went on.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE GroupChannelID IN (301,303)")).toInt(), 2);
    const YdCurUserRight *r = LoginContext::instance().curUserRight();
    const RightsChannel i301 = ch(301, 1, 0), i303 = ch(303, 1, 0);
    EXPECT_TRUE(r->canLiveView(&i301));
    // The row for 303 is in the table, yet the rights in memory don't have it: after the first
    // failure rows are still written but no longer handed over.
    EXPECT_FALSE(r->canLiveView(&i303)) << "handed over after the failure";
}

TEST_F(RightsTest, SelectUpdateAndDeleteRowsAndAnUpdateWritesAMissingRow)
{
    YdChannelRightTable t;
    YdUser u;
    u.ID = userId;
    // A duplicate row read later replaces the earlier one.
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO TChannelRight VALUES(%1,100,0,0,0,0,0,0,0,1)").arg(userId)));
    YdChannelRightMap map = t.selectRights(&u);
    // Seven rows are read, six from SetUp and the duplicate for channel 100, but the map has one
    // entry per channel.
    ASSERT_EQ(map.size(), 6);
    // The SetUp row had live view on, so false shows that the later row won.
    EXPECT_FALSE(map.value(100)->LiveView);
    EXPECT_TRUE(map.value(100)->LocalPlayBack);

    // Update: the flags of an existing row change (no second row is
    // written); a record without a row is written as a new row, so that
    // the rights saved are the rights the account has.
    map.value(101)->Playback = false;
    // The map takes over this record, and deleteRightMap frees it with the others. The init call
    // leaves the flags on, as the LiveView check further down shows, so only Capture differs.
    auto *stray = new YdChannelRight;
    stray->init(userId, 999);
    stray->Capture = false;
    map.insert(999, stray);
    t.updateRights(map);
    map.value(101)->Record = false; // after posting: must not reach the job
    // The records are changed and freed while the posted update may still be waiting, so the job
    // has to work on copies made when updateRights was called.
    deleteRightMap(&map);
    YdChannelRightMap again = t.selectRights(&u);
    EXPECT_FALSE(again.value(101)->Playback);
    EXPECT_TRUE(again.value(101)->Record);
    // One row for channel 101 means that the update changed the existing row and did not add a
    // second.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1 AND GroupChannelID = 101")
                         .arg(userId))
                  .toInt(),
              1);
    ASSERT_TRUE(again.contains(999));
    EXPECT_FALSE(again.value(999)->Capture);
    EXPECT_TRUE(again.value(999)->LiveView);
    EXPECT_EQ(again.value(999)->UserID, userId);
    deleteRightMap(&again);

    // Removes every row of the account, including the duplicate for channel 100 and the row just
    // added for 999.
    t.deleteRights(userId);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TChannelRight WHERE UserID = %1").arg(userId)).toInt(), 0);
    YdChannelRightMap none = t.selectRights(&u);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(RightsTest, InsertRightsCopiesRecordsAtPostTime)
{
    YdChannelRightTable t;
    YdChannelRightMap map;
    auto *r = new YdChannelRight;
    r->init(77, 500);
    r->Playback = false;
    map.insert(500, r);
    t.insertRights(map);
    // Changed and then freed after posting. A job that read the record through the pointer would
    // store 1 or touch freed memory; the table must show the 0 set before insertRights.
    r->Playback = true;
    deleteRightMap(&map);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Playback FROM TChannelRight WHERE UserID = 77 AND GroupChannelID = 500")).toInt(), 0);
}

TEST_F(RightsTest, HandOversFromTheDatabaseThreadWhileTheGuiThreadReads)
{
    becomeUser(QStringLiteral("user1"));
    // One pointer is kept for the whole test, so the hand-overs must change this rights object in
    // place while it is being read.
    const YdCurUserRight *r = LoginContext::instance().curUserRight();
    // The database thread hands over 2000 records (replacing each ID twice)
    // while this thread keeps asking; no reader may see a torn entry.
    yddb::baseDb()->postSql([](ydDataBase *) {
        for (int round = 0; round < 2; ++round)
            for (qint64 id = 1000; id < 2000; ++id) {
                auto *rec = new YdChannelRight;
                rec->init(5, id);
                // Capture is off in the first round and on in the second, which lets the last
                // check tell which record is in place.
                rec->Capture = round == 1;
                // The record is given away here; the test neither frees it nor uses it again,
                // since a later hand-over for the same ID replaces it.
                LoginContext::instance().handOverChannelRight(id, rec);
            }
    });
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        // The index wraps at 1000, so the loop goes 20 times over the IDs 1000 to 1999 that are
        // being written.
        const RightsChannel item = ch(1000 + i % 1000, 1, 0);
        // The answer depends on how far the other thread has got, so it is ignored.
        r->canLiveView(&item); // a granted or missing entry, never a crash
        ++answered;
    }
    // Waits until the posted job has finished; the count and the last record are fixed only from
    // here on.
    yddb::baseDb()->sendSql([](ydDataBase *) {});
    EXPECT_EQ(answered, 20000);
    // Six rows loaded for user1 plus 1000 new IDs. The second round must replace entries,
    // otherwise the count would be higher.
    EXPECT_EQ(r->rightCount(), 6 + 1000);
    const RightsChannel last = ch(1999, 1, 0);
    EXPECT_TRUE(r->canCapture(&last)) << "the second hand-over replaced the first";
}
