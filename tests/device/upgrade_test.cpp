// Firmware upgrade through the facade: the file reaches the simulated device
// with progress, cameras behind a recorder report one by one.

#include "device_fixture.h"

#include "upgrade.h"

using namespace devtest;
using yd::test::waitUntil;

namespace {

// The receiving end of the SDK callback, whose static cb finds its object through the user
// pointer. The mutex guards the list because the test thread searches it while callbacks still
// append; the two atomics are used outside that lock. A Progress has to outlive the upgrade
// instance that holds its address.
struct Progress {
    std::mutex mu;
    std::vector<Json::Value> messages;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void cb(const char *json, int number, void *user)
    {
        auto *p = static_cast<Progress *>(user);
        // A test sets stopped after sdk_stop_instance has returned, so a count above 0 means that
        // a callback came in after the stop.
        if (p->stopped)
            p->late++;
        EXPECT_EQ(number, 0);
        std::lock_guard<std::mutex> g(p->mu);
        p->messages.push_back(parse(json));
    }
    // Searches the whole history rather than the last message, so a poll through waitUntil still
    // finds a status that other messages have already followed.
    bool saw(const std::string &status)
    {
        std::lock_guard<std::mutex> g(mu);
        for (const auto &m : messages)
            if (m["status"].asString() == status)
                return true;
        return false;
    }
};

class Upgrade : public SimDevice {
protected:
    std::string firmware(size_t size)
    {
        QByteArray bytes(int(size), '\0');
        // The pattern 0, 7, 14 and so on repeats every 256 bytes, as 7 is odd. The tests compare
        // the received size, not these contents.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        return dir.write("fw.bin", bytes).toStdString();
    }
    yd::test::TempDir dir;
};

TEST_F(Upgrade, FileReachesTheDeviceWithProgress)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    const std::string file = firmware(100000);
    Progress p;
    void *u = sdk_start_upgrade(0, context, ("{\"file name\": \"" + file + "\", \"file type\": \"normal\", \"channel\": \"\"}").c_str(),
                                &Progress::cb, &p);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(waitUntil([&] { return p.saw("upgrade ok"); }, 20000));
    {
        std::lock_guard<std::mutex> g(p.mu);
        // Starting at -1 lets a first report of 0 pass. The comparison is strict: 0, 40, 100 is
        // accepted, while 40 reported twice fails.
        int last = -1;
        for (const auto &m : p.messages)
            if (m["status"].asString() == "percent") {
                EXPECT_GT(m["percent"].asInt(), last);
                last = m["percent"].asInt();
            }
        EXPECT_EQ(last, 100);
    }
    const QJsonObject up = stats().value("upgrades").toArray().at(0).toObject();
    EXPECT_EQ(up.value("size").toInt(), 100000);
    EXPECT_EQ(up.value("received").toInt(), 100000);
    // Kind 3 is what upgrade_kind returns for "normal".
    EXPECT_EQ(up.value("kind").toInt(), 3);
    EXPECT_EQ(sdk_stop_instance(0, u), 0);
    p.stopped = true;
    EXPECT_EQ(p.late.load(), 0);
}

TEST_F(Upgrade, CamerasBehindARecorderReportEach)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    const std::string file = firmware(1000);
    Progress p;
    // The cameras travel as one text of numbers parted by spaces, which the device must receive as
    // a list of four.
    void *u = sdk_start_upgrade(6, context, ("{\"file name\": \"" + file + "\", \"file type\": \"yd ipc\", \"channel\": \"0 31 32 33\"}").c_str(),
                                &Progress::cb, &p);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(waitUntil([&] { return p.saw("upgrade ok"); }, 20000));
    const QJsonArray chans = stats().value("upgrades").toArray().at(0).toObject().value("channels").toArray();
    ASSERT_EQ(chans.size(), 4);
    EXPECT_EQ(chans.at(1).toInt(), 31);
    EXPECT_EQ(chans.at(3).toInt(), 33);
    std::vector<int> done;
    {
        std::lock_guard<std::mutex> g(p.mu);
        for (const auto &m : p.messages)
            if (m["status"].asString() == "ipc upgrade success")
                done.push_back(m["channel"].asInt());
    }
    // Comparing whole vectors demands one success per camera, in the order asked for, with no
    // camera repeated.
    EXPECT_EQ(done, (std::vector<int>{0, 31, 32, 33}));
    EXPECT_EQ(sdk_stop_instance(0, u), 0);
}

TEST_F(Upgrade, RefusedRequestsStartNothing)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    const std::string file = firmware(10);
    Progress p;
    // In turn: JSON that breaks off, a type in capitals, a channel text that is no number, and an
    // empty channel list, which "yd ipc" does not accept although "normal" does.
    for (const std::string &bad : {std::string("{"), "{\"file name\": \"" + file + "\", \"file type\": \"NORMAL\"}",
                                   "{\"file name\": \"" + file + "\", \"file type\": \"yd ipc\", \"channel\": \"all\"}",
                                   "{\"file name\": \"" + file + "\", \"file type\": \"yd ipc\", \"channel\": \"\"}"})
        EXPECT_EQ(sdk_start_upgrade(0, context, bad.c_str(), &Progress::cb, &p), nullptr) << bad;
    EXPECT_EQ(sdk_start_upgrade(0, nullptr, "{}", &Progress::cb, &p), nullptr);
    EXPECT_EQ(sdk_start_upgrade(3, context, "{}", &Progress::cb, &p), nullptr);
    // A file that cannot be read is the SDK's report, not a refused start.
    void *u = sdk_start_upgrade(0, context, ("{\"file name\": \"" + dir.file("none.bin").toStdString() + "\", \"file type\": \"normal\"}").c_str(),
                                &Progress::cb, &p);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(waitUntil([&] { return p.saw("read file error"); }));
    sdk_stop_instance(0, u);
    // Neither the refused calls nor the unreadable file may have left an upgrade on the device.
    EXPECT_TRUE(stats().value("upgrades").toArray().isEmpty());
}

TEST(UpgradeMessages, StatusTable)
{
    // The meaning of the second argument depends on the status: for 394 it is the percentage
    // itself, for 402 further down the address of a record.
    EXPECT_EQ(parse(ydw::upgrade_status_message(394, 37))["percent"].asInt(), 37);
    EXPECT_EQ(parse(ydw::upgrade_status_message(401, 0))["status"].asString(), "unknown error");
    EXPECT_FALSE(parse(ydw::upgrade_status_message(391, 0)).isMember("percent"));
    unsigned char rec[16] = {0};
    const int32_t ch = 3;
    // The record holds the channel as 32 bits at offset 4, the state in byte 8 and the percentage
    // in byte 9. Only its address is passed, so rec must stay alive during the call.
    std::memcpy(rec + 4, &ch, 4);
    rec[8] = 0;
    rec[9] = 50;
    Json::Value m = parse(ydw::upgrade_status_message(402, int64_t(reinterpret_cast<intptr_t>(rec))));
    EXPECT_EQ(m["status"].asString(), "ipc upgrade percent");
    EXPECT_EQ(m["percent"].asInt(), 50);
    EXPECT_EQ(m["channel"].asInt(), 3);
    // With an unknown state the percentage is left out of the message, although byte 9 still holds
    // 50.
    rec[8] = 7;
    m = parse(ydw::upgrade_status_message(402, int64_t(reinterpret_cast<intptr_t>(rec))));
    EXPECT_EQ(m["status"].asString(), "ipc upgrade unknown error");
    EXPECT_FALSE(m.isMember("percent"));
}

// Every "file type" text the pages send names its kind; any other text,
// capitals included, refuses the upgrade.
TEST(UpgradeMessages, FileTypeTexts)
{
    const struct {
        const char *text;
        int kind;
    } cases[] = {
        {"normal", 3}, {"tessa ipc", 4}, {"yd ipc", 5}, {"zez ipc", 5}, {"98c", 6}, {"srp6", 7},
        {"Normal", 0}, {"NORMAL", 0}, {"tessa", 0}, {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ydw::upgrade_kind(c.text), c.kind) << c.text;
}

} // namespace
