// The application's notices (background, foreground, network change) reach
// the signed-in IoT managers through the P2P registry, which learns them
// from their device-state pushes.

#include "cloud_fixture.h"
#include "client_net.h"
#include "session_p2p_util.h"

using namespace ydc_test;
using yd_cloud::p2p_util;

namespace {

void ignore_result(const yd_cloud_operate_result *) {}

class AppNoticesTest : public CloudFixture {
protected:
    int connections() { return sim.command("stats").value("connections_total").toInt(); }
    bool subscribed(const std::shared_ptr<yd_cloud::client_mng_iot> &m)
    {
        return yd::test::waitUntil([&] { return m->take_snapshot().iot_status == yd_cloud::status_subscribed; });
    }
};

} // namespace

TEST_F(AppNoticesTest, TheRegistryPassesTheApplicationsNoticesToItsManagers)
{
    sim.command("set_devices", {{"body", R"({"devs":[{"did":"D1","cloud_id":"c","KI":"a2V5",)"
                                         R"("dev_info":{"device_info":{},"channel_info":[]}}]})"}});
    auto &reg = p2p_util::instance();
    auto m = make_manager();
    ASSERT_TRUE(m);
    const yd_cloud_operate_call_param login{"/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", nullptr, 5,
                                            ignore_result, nullptr, 0};
    ASSERT_GT(m->call_impl(&login, nullptr), 0);
    ASSERT_TRUE(subscribed(m));

    // Without a device-state push the registry does not know the manager:
    // a notice changes nothing.
    reg.network_status_changed();
    drain_net_pool();
    EXPECT_EQ(connections(), 1);

    ASSERT_EQ(sim.command("push", {{"body", R"([{"did":"D1","online":true}])"}}).value("sent").toInt(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.iot_client_count() == 1 && reg.device_online("D1") == 1; }));

    reg.network_status_changed();
    ASSERT_TRUE(yd::test::waitUntil([&] { return connections() == 2; }));
    ASSERT_TRUE(subscribed(m));

    // A long absence in the background: the return reconnects.
    reg.before_enter_background();
    drain_net_pool();
    advance_seconds(*clk, 41);
    reg.after_return_foreground();
    ASSERT_TRUE(yd::test::waitUntil([&] { return connections() == 3; }));
    ASSERT_TRUE(subscribed(m));

    // Once the library has stopped the registry, notices go nowhere.
    reg.stop();
    reg.network_status_changed();
    drain_net_pool();
    EXPECT_EQ(connections(), 3);
}
