// Call-log lines of the talk, tunnel, face, LAN search and network edit
// starts that fail or succeed without a device.

#include "device_fixture.h"

#include "wrapper_context.h"

#include <fstream>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// Makes start calls whose outcome needs no camera and compares the whole call log with a fixed
// list. SetUp opens the log in a temporary directory and aims the LAN search at a closed local
// port, the test makes its calls and waits for both searches to end, and lines() then reads the
// file back. The expected lines stand in the order of the calls, so a call added or moved needs
// its line at the same place.
class NetCallLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(ydw::open_call_log(dir.file("YdWrapper.txt").toStdString()));
        YdNetStandInSetSearchTarget("127.0.0.1", yd::test::closedUdpPort()); // nobody answers there
        YdNetStandInSetSearchWindow(50);
    }
    void TearDown() override
    {
        ydw::close_call_log();
        YdNetStandInSetSearchTarget(nullptr, 0);
    }
    // The lines without their time prefix.
    std::vector<std::string> lines()
    {
        std::ifstream in(dir.file("YdWrapper.txt").toStdString());
        std::vector<std::string> out;
        std::string l;
        // A line of 22 characters or fewer is kept whole, so it still shows in the comparison; of
        // a 30-character line the last 8 remain.
        while (std::getline(in, l))
            out.push_back(l.size() > 22 ? l.substr(22) : l);
        return out;
    }
    // Destroyed only after TearDown, so the log is closed first.
    yd::test::TempDir dir;
};

void ignore(const char *, void *) {}

TEST_F(NetCallLog, StartsAndFailuresAreLogged)
{
    void *idle = sdk_create_device_context(0); // never logged in: empty device log name
    // Text that does not parse logs one error line; the "{}" below parses, gets further and logs
    // two, the failed start and a stop.
    EXPECT_EQ(sdk_start_talk(0, idle, "{", &ignore, nullptr), nullptr);
    EXPECT_EQ(sdk_start_talk(0, idle, "{}", &ignore, nullptr), nullptr);
    face_session_request face{};
    face.context = idle;
    face.status = &ignore;
    EXPECT_EQ(sdk_start_face_alarm_report(0, &face), nullptr);
    EXPECT_EQ(sdk_start_face_remote_param(0, &face), nullptr);
    EXPECT_EQ(sdk_start_p2p_tunnel(0, "nonsense", &ignore, nullptr), nullptr);
    // This request parses, so its log line carries the name "cam-7", where the unparsable one
    // above has empty brackets.
    EXPECT_EQ(sdk_start_p2p_tunnel(0, "{\"ip or id\": \"cam-7\", \"p2p type\": \"ip\", \"media port\": 80}", &ignore,
                                   nullptr),
              nullptr);
    Recorder rec;
    // Refused with -3 before any search runs, so it adds no entry to rec.results.
    EXPECT_EQ(sdk_start_lan_search(0, "", &Recorder::onResult, &rec), -3);
    EXPECT_EQ(sdk_start_lan_search(0, "{}", &Recorder::onResult, &rec), 0);
    // The address range makes this search log as udp_point_to_point instead of normal.
    EXPECT_EQ(sdk_start_lan_search(0, "{\"start ip\": \"127.0.0.1\", \"stop ip\": \"127.0.0.2\"}", &Recorder::onResult,
                                   &rec),
              0);
    EXPECT_EQ(sdk_set_device_network_info(0, "{"), -3);
    EXPECT_EQ(sdk_set_device_network_info(0, "{\"original ip\": \"1.2.3\"}"), -1);
    // The two searches end by themselves, nobody having answered.
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(rec.mu);
        return rec.results.size() == 2;
    }));
    // Each search that finds nothing delivers one empty text, its end mark.
    EXPECT_EQ(rec.results, (std::vector<std::string>{"", ""}));
    sdk_destroy_device_context(0, idle);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[] call <talk start> error:yd_parse_json_error",
                           "[] call <talk start> result:fail",
                           "[] call <talk stop> result:success", // the half-started talk player is destroyed
                           "[] call <human_face_alarm_report start> result:fail",
                           "[] call <human_face_remote_param start> result:fail",
                           "[] call <p2p_tunnel start> error:yd_parse_json_error",
                           "[cam-7] call <p2p_tunnel start> result:fail",
                           "[:] call <searh_device> error:yd_parse_json_error",
                           "[:] call <searh_device normal> result:success",
                           "[:] call <searh_device udp_point_to_point> result:success",
                           "[:] call <modify_device> error:yd_parse_json_error",
                           "[:] call <modify_device> result:fail",
                       }));
}

} // namespace
