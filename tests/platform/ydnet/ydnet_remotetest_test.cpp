// Remote tests of the network SDK stand-in on its own: refusals, the
// time-out of a test and the stop of an extended test, with the device's
// replies held back by the simulator and a clock the test moves.

#include "devsim_process.h"
#include "test_support.h"

#include "ydnet.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using yd::test::waitUntil;

namespace {

// Advanced by the tests and never set back, so each test may rely only on differences, not on the
// starting value. Atomic because the SDK may read it from a thread other than the one moving it.
std::atomic<int64_t> g_now{1000000};
int64_t fakeClock() { return g_now.load(); }

struct Replies {
    std::mutex mu;
    std::vector<std::pair<int, std::string>> seen;
    // Static so that it fits the SDK's plain function pointer; the object comes back through the
    // user pointer. The reply is copied by its length, so the stored text doesn't depend on the
    // SDK's buffer or on a terminating zero.
    static void onReply(int type, const char *reply, int length, void *user)
    {
        auto *r = static_cast<Replies *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->seen.emplace_back(type, std::string(reply, size_t(length)));
    }
    size_t count(int type)
    {
        std::lock_guard<std::mutex> g(mu);
        size_t n = 0;
        for (const auto &s : seen)
            n += s.first == type;
        return n;
    }
};

// Only code 101 sets the flag and nothing clears it: it says that a login has happened, not that
// the link is still up.
int loginStatus(int code, const void *, void *user)
{
    if (code == 101)
        *static_cast<std::atomic<bool> *>(user) = true;
    return 0;
}

class StandInRemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        YdNetStandInSetRetryInterval(20);
        YdNetStandInSetRemoteTestClock(&fakeClock);
        ASSERT_TRUE(sim.startOrFail({"sdk"}));
    }
    void TearDown() override
    {
        // The connection holds pointers to loggedIn and replies, so it is stopped here, before the
        // fixture's members are destroyed.
        if (handle)
            YdNetConnectionStop(&handle);
        YdNetStandInSetRemoteTestClock(nullptr);
    }
    // The handle is kept before the wait, so TearDown stops the connection even when the login
    // never comes and this returns false.
    bool connect(const char *password = "admin")
    {
        YdNetLoginRecord r;
        std::memset(&r, 0, sizeof r);
        r.ipOrId = "127.0.0.1";
        r.port = sim.port("sdk");
        r.user = "admin";
        r.password = password;
        r.userData = &loggedIn;
        r.status = &loginStatus;
        handle = YdNetConnectionStartV1(&r);
        return handle != 0 && waitUntil([&] { return loggedIn.load(); });
    }
    RemoteTestRequest request(int type, int timeoutMs)
    {
        RemoteTestRequest r;
        std::memset(&r, 0, sizeof r);
        r.type = int16_t(type);
        r.user = &replies;
        r.callback = &Replies::onReply;
        r.timeoutMs = timeoutMs;
        return r;
    }
    void hold(bool on) { sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"remote_test_hold", on}}}}); }
    // Counts the tests that reached the device, answered or not, so it also works while replies
    // are held.
    int received() { return sim.command("sdk", "stats")["remote_tests"].toArray().size(); }

    yd::test::DevSimProcess sim;
    uint64_t handle = 0;
    std::atomic<bool> loggedIn{false};
    Replies replies;
};

TEST_F(StandInRemoteTest, RefusedWithoutALoggedInConnectionOrATestType)
{
    RemoteTestRequest r = request(626, 12000);
    EXPECT_EQ(YdNetRemoteTest(12345, &r), 0) << "unknown connection";
    EXPECT_EQ(YdNetRemoteTest(12345, nullptr), 0);
    EXPECT_EQ(YdNetRemoteTestEx(12345, &r), 0);
    ASSERT_TRUE(connect());
    RemoteTestRequest zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(YdNetRemoteTest(handle, &zero), 0) << "type 0 is no test";
    RemoteTestRequest huge = request(436, 12000);
    // 2u << 20 is 2,097,152 bytes.
    std::vector<unsigned char> big(2u << 20, 0);
    huge.input = big.data();
    huge.inputSize = int32_t(big.size());
    EXPECT_EQ(YdNetRemoteTest(handle, &huge), 0) << "input larger than any test's";
    // The same request that was refused above for its unknown handle now passes, so the handle
    // alone made the difference.
    EXPECT_EQ(YdNetRemoteTest(handle, &r), 1);
    ASSERT_TRUE(waitUntil([&] { return replies.count(626) == 1; }));
    // One test at the device: none of the refused calls was sent.
    EXPECT_EQ(received(), 1);
}

TEST_F(StandInRemoteTest, ReplyAfterTheTimeOutIsDropped)
{
    ASSERT_TRUE(connect());
    hold(true);
    RemoteTestRequest limited = request(626, 12000);
    RemoteTestRequest unlimited = request(303, 0);
    ASSERT_EQ(YdNetRemoteTest(handle, &limited), 1);
    ASSERT_EQ(YdNetRemoteTest(handle, &unlimited), 1);
    // Both tests must be at the device before the clock moves, so that the time-out meets a test
    // still waiting for its reply.
    ASSERT_TRUE(waitUntil([&] { return received() == 2; }));
    g_now += 12001; // the firmware check ran out of time; a reboot has no limit
    hold(false);
    // Made after the clock moved, so the jump doesn't use up its own 12000 ms.
    RemoteTestRequest next = request(302, 12000);
    ASSERT_EQ(YdNetRemoteTest(handle, &next), 1);
    // The held replies come first on the link.
    ASSERT_TRUE(waitUntil([&] { return replies.count(302) == 1; }));
    // The 302 reply serves as a marker: once it is in, a count of 0 means the 626 reply was
    // dropped, not that it is still on its way.
    EXPECT_EQ(replies.count(626), 0u);
    EXPECT_EQ(replies.count(303), 1u);
}

TEST_F(StandInRemoteTest, StoppedExtendedTestReportsNothingMore)
{
    ASSERT_TRUE(connect());
    hold(true);
    RemoteTestRequest mail = request(301, 60000);
    // Unlike the plain call, which gives 1, the result here identifies the test: the stop takes
    // it, and the device's record of the stop must show the same number.
    const int32_t test = YdNetRemoteTestEx(handle, &mail);
    ASSERT_GT(test, 0);
    ASSERT_TRUE(waitUntil([&] { return received() == 1; }));
    RemoteTestRequest stop = request(412, 60000);
    EXPECT_EQ(YdNetRemoteTestStopEx(handle, test, &stop), 1);
    hold(false);
    RemoteTestRequest next = request(302, 12000);
    ASSERT_EQ(YdNetRemoteTest(handle, &next), 1);
    ASSERT_TRUE(waitUntil([&] { return replies.count(302) == 1; }));
    EXPECT_EQ(replies.count(301), 0u);
    const QJsonArray stops = sim.command("sdk", "stats")["remote_test_stops"].toArray();
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].toObject()["test"].toInt(), test);
    EXPECT_EQ(stops[0].toObject()["type"].toInt(), 412);
}

} // namespace
