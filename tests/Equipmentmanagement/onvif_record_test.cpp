// A device record of login type 3 (an ONVIF camera, as stored in the device
// table) logs in through the same record and device-object code as the
// maker's devices, reaching the simulator's ONVIF face.
#include "record_fixture.h"

#include "yddev.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

using rectest::RecordTest;
using yd::test::waitUntil;

// Each test starts a simulated camera, points a DeviceIteminfo at it, calls login and polls the
// record's m_connStatus for up to ten seconds, as the outcome may come after login has returned.
// startCamera has to run before setUpRecord, which reads the port from the running simulator. Both
// tests log out before their record goes out of scope.
class OnvifRecordTest : public RecordTest {
protected:
    bool startCamera(int channels, const QString &password = "admin")
    {
        QJsonArray profiles;
        // One profile per video source, numbered from 1: two channels give Profile_1 on VS1 and
        // Profile_2 on VS2.
        for (int i = 1; i <= channels; ++i)
            profiles.append(QJsonObject{{"token", QString("Profile_%1").arg(i)}, {"source", QString("VS%1").arg(i)}});
        return sim.startOrFail({"onvif"}, {{"onvif", QJsonObject{{"video_sources", channels},
                                                                  {"profiles", profiles},
                                                                  {"password", password},
                                                                  {"auth", QJsonArray{"digest"}},
                                                                  {"unauth_status", 401}}}});
    }
    void setUpRecord(DeviceIteminfo &d, const QString &password)
    {
        d.m_id = 9;
        d.m_groupId = 90;
        d.m_address = "127.0.0.1";
        d.m_loginType = 3;
        d.m_port = sim.port("onvif");
        d.m_user = "admin";
        d.m_password = password;
        d.m_name = "onvif camera";
    }
    void TearDown() override
    {
        // The base waits for the device work posted to the worker, so the simulator is stopped
        // after that wait and not under work still in progress.
        RecordTest::TearDown();
        sim.stop();
    }
    yd::test::DevSimProcess sim;
};

TEST_F(OnvifRecordTest, StoredOnvifDeviceLogsInAndOut)
{
    ASSERT_TRUE(startCamera(2));
    DeviceIteminfo d(true);
    setUpRecord(d, "admin");
    d.m_channelNum = 2;
    QSignalSpy success(&d, &DeviceIteminfo::loginSuccess);
    d.login(true, true, QString());
    ASSERT_NE(d.connection(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }, 10000)) << "status " << d.m_connStatus;
    EXPECT_EQ(success.count(), 1);
    EXPECT_TRUE(d.m_loggedIn);
    EXPECT_EQ(d.m_devType, 3) << "a multi-channel camera reads as a recorder of the maker's";
    EXPECT_EQ(d.m_channelNum, 2u);
    EXPECT_EQ(d.connection()->getDeviceType(), 3);
    d.logout(false, false, true, true);
    // Checked without waiting: the record must have let go of its connection by the time logout
    // returns.
    EXPECT_EQ(d.connection(), nullptr);
    EXPECT_FALSE(d.m_loggedIn);
}

TEST_F(OnvifRecordTest, WrongStoredPasswordIsReportedAsSuch)
{
    ASSERT_TRUE(startCamera(1));
    DeviceIteminfo d(true);
    setUpRecord(d, "wrong");
    d.m_channelNum = 1;
    d.login(true, true, QString());
    // 5: the status of "user or password error".
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 5; }, 10000)) << "status " << d.m_connStatus;
    EXPECT_FALSE(d.m_loggedIn);
    // A refused login is logged out too, because d is destroyed at the end of this body, before
    // TearDown runs.
    d.logout(false, false, true, true);
}

} // namespace
