#pragma once
// What the punching and the relay manager tests share: the device's task
// manager recording the manager's reports to the registry, a request
// manager signed in at the simulated platform and the platform's canned
// replies.

#include <QJsonArray>
#include <QJsonObject>

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud_fixture.h"
#include "io_pool.h"
#include "session_p2p.h"
#include "session_p2p_util.h"

namespace ydc_test {

// The device's task manager: records the manager's reports.
struct recording_task_manager : yd_cloud::session_p2p {
    using yd_cloud::session_p2p::session_p2p;
    Recorder<yd_cloud::port_map_status> *statuses = nullptr;
    int32_t add_task(const yd_cloud::p2p_task &) override { return 0; }
    int32_t remove_task(const yd_cloud::p2p_task &) override { return 0; }
    int32_t handle_port_map_status(const yd_cloud::port_map_status &st, uint32_t) override
    {
        statuses->add(st);
        return 0;
    }
    void handle_timer(uint32_t) override {}
};

// Holds a loop from its making until it goes, however the test's block
// ends: what is posted to the loop meanwhile waits behind the hold.
class loop_hold {
public:
    explicit loop_hold(yd_cloud::io_context &ctx)
    {
        std::shared_future<void> released = m_release.get_future().share();
        std::promise<void> *holding = &m_holding;
        ctx.post_fn([released, holding] {
            holding->set_value();
            released.wait();
        });
        m_holding.get_future().wait();
    }
    ~loop_hold() { m_release.set_value(); }
    loop_hold(const loop_hold &) = delete;
    loop_hold &operator=(const loop_hold &) = delete;

private:
    std::promise<void> m_release, m_holding;
};

class P2pMngFixture : public CloudFixture {
protected:
    void TearDown() override
    {
        yd_cloud::p2p_util::instance().set_session_factory(nullptr);
        CloudFixture::TearDown();
    }

    // Gives `did` a recording task manager and one task, so that the
    // manager's reports reach `statuses`.
    void add_recorded_device(const char *did)
    {
        yd_cloud::p2p_util::instance().set_session_factory(
            [this](yd_cloud::io_context &ctx, const std::string &d) {
                auto m = std::make_shared<recording_task_manager>(ctx, d);
                m->statuses = &statuses;
                return m;
            });
        yd_cloud::p2p_task t;
        t.did = did;
        t.conn_id = 1;
        ASSERT_EQ(yd_cloud::p2p_util::instance().add_task("test", t), 0);
    }

    // Signs a request manager in at the simulator.
    std::shared_ptr<yd_cloud::client_mng_iot> signed_in_iot()
    {
        auto m = make_manager();
        if (!m)
            return m;
        yd_cloud_operate_call_param p{"/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", nullptr, 0, nullptr,
                                      nullptr, 0};
        EXPECT_GT(m->call_impl(&p, nullptr), 0);
        EXPECT_TRUE(
            yd::test::waitUntil([&] { return m->take_snapshot().iot_status == yd_cloud::status_subscribed; }));
        return m;
    }

    // The platform's next answers (ret, body) to the requests `command`
    // sets ("set_punch", "set_relay"), in order.
    void set_iot_replies(const char *command, const std::vector<std::pair<QString, QString>> &replies)
    {
        QJsonArray arr;
        for (const auto &r : replies)
            arr.append(QJsonObject{{"ret", r.first}, {"body", r.second}});
        sim.command(command, QJsonObject{{"replies", arr}});
    }

    std::vector<yd_cloud::port_map_status> wait_statuses(size_t n)
    {
        yd::test::waitUntil([&] { return statuses.size() >= n; });
        return statuses.all();
    }

    Recorder<yd_cloud::port_map_status> statuses;
};

} // namespace ydc_test
