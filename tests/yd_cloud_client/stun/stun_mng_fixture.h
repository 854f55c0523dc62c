#pragma once
// A STUN manager against the simulated punch service, over recording
// punching sessions: the manager's reports to the registry land in a
// recording task manager of the device.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client_net.h"
#include "p2p/p2p_mng_fixture.h"
#include "json_util.h"
#include "session_p2p_util.h"
#include "session_stun_mng.h"

namespace ydc_test {

using namespace yd_cloud;

// What the manager did to one session, read on the manager's loop.
struct fake_stun_session : stun_session {
    io_context *ctx = nullptr;
    bool is_first = false;
    uint16_t port = 0;
    bool open = false;
    std::set<uint16_t> refused_ports; // binding these fails
    std::vector<std::string> calls;
    std::shared_ptr<p2p_stun_config> config;
    Json::Value candidates;
    std::set<uint32_t> open_channels;
    std::vector<std::pair<uint32_t, std::string>> talk;
    struct probe {
        std::string ip;
        uint16_t port;
        int32_t kind;
        uint32_t index;
    };
    std::vector<probe> probes;
    std::vector<uint32_t> recv_sizes;
    int32_t channel_result = 0;
    static std::atomic<uint16_t> next_port;

    uint16_t bind(uint16_t p) override
    {
        if (refused_ports.count(p))
            return 0;
        port = p ? p : next_port++;
        open = true;
        calls.push_back("bind:" + std::to_string(p));
        return port;
    }
    uint16_t force_close_socket() override
    {
        const uint16_t p = port;
        open = false;
        port = 0;
        return p;
    }
    uint16_t bound_port() const override { return port; }
    bool socket_open() const override { return open; }
    void set_stun_config(const std::shared_ptr<p2p_stun_config> &c) override
    {
        config = c;
        calls.push_back("config");
    }
    int32_t set_local_candidate(const Json::Value &body) override
    {
        candidates = body["candidate"];
        calls.push_back("candidate");
        return 0;
    }
    void start(const std::string &msg, bool) override { calls.push_back("start:" + msg); }
    void stop(const std::string &msg, int32_t) override { calls.push_back("stop:" + msg); }
    int32_t send_probe(const p2p_batch_addr &a, int32_t kind, uint32_t index) override
    {
        probes.push_back({a.ip, a.port, kind, index});
        return 0;
    }
    int32_t start_channel(const std::string &msg, const p2p_task &task, const std::string &uuid) override
    {
        calls.push_back("channel:" + std::to_string(task.conn_id) + ":" + uuid);
        if (channel_result == 0)
            open_channels.insert(task.conn_id);
        return channel_result;
    }
    void stop_channel(const std::string &, uint32_t conn_id) override
    {
        calls.push_back("stop_channel:" + std::to_string(conn_id));
        open_channels.erase(conn_id);
    }
    void stop_cache_msg(uint32_t conn_id) override { calls.push_back("stop_cache:" + std::to_string(conn_id)); }
    void request_more_packet(uint32_t conn_id) override { calls.push_back("more:" + std::to_string(conn_id)); }
    void after_return_foreground() override { calls.push_back("foreground"); }
    bool channel_open(uint32_t conn_id) const override { return open_channels.count(conn_id) != 0; }
    int32_t send_talk(uint32_t conn_id, buffer &buf) override
    {
        talk.emplace_back(conn_id, std::string(reinterpret_cast<const char *>(buf.read_ptr()), buf.readable()));
        return 0;
    }
    void set_recv_buffer_size(uint32_t bytes) override { recv_sizes.push_back(bytes); }
    int recv_buffer_size() override { return recv_sizes.empty() ? 212992 : int(recv_sizes.back()); }

    bool called(const std::string &c) const
    {
        for (const auto &x : calls)
            if (x == c)
                return true;
        return false;
    }
};

class StunMngTest : public P2pMngFixture {
protected:
    static constexpr const char *k_did = "D-stun";

    void SetUp() override
    {
        P2pMngFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(add_recorded_device(k_did));
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
        {
            std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
            global_config::instance().port_tokens.clear();
        }
    }

    void TearDown() override
    {
        for (auto &m : stun_managers)
            m->stop("test end", 0);
        for (auto &m : stun_managers)
            on_loop(m, [] {});
        stun_managers.clear();
        {
            std::lock_guard<std::mutex> l(sessions_mutex);
            sessions.clear();
        }
        {
            std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
            global_config::instance().port_tokens.clear();
        }
        P2pMngFixture::TearDown();
    }

    void set_punch(const std::vector<std::pair<QString, QString>> &replies) { set_iot_replies("set_punch", replies); }

    static QString settings(const QString &extra = {})
    {
        const QString random = extra.contains("\"random\"") ? QString() : QStringLiteral(R"(,"random":77)");
        return QStringLiteral(R"({"server_list":[{"ip":"198.18.0.10","port":3478},{"ip":"198.18.0.11","port":3479}],)"
                              R"("create_time":5000,"uuid":"att-1"%1%2})")
            .arg(random, extra);
    }
    static QString candidates()
    {
        return QStringLiteral(R"({"candidate":[{"ip":"192.168.1.20","port":6000}]})");
    }

    std::shared_ptr<session_stun_mng_impl> make_stun(bool easy = false, bool support = true, bool real = false)
    {
        auto m = std::make_shared<session_stun_mng_impl>(p2p_pool().at(0), k_did, iot, client_base::take_serial(),
                                                         easy, support);
        stun_managers.push_back(m);
        if (real)
            return m;
        m->set_session_maker([this](io_context &ctx, const std::string &, const std::weak_ptr<session_stun_mng_impl> &,
                                    uint64_t, bool is_first, bool) {
            auto s = std::make_shared<fake_stun_session>();
            s->ctx = &ctx;
            s->is_first = is_first;
            std::lock_guard<std::mutex> l(sessions_mutex);
            sessions.push_back(s);
            return s;
        });
        return m;
    }

    // Runs `f` on the manager's loop and waits for it.
    template <class F> void on_loop(const std::shared_ptr<session_stun_mng_impl> &m, F f)
    {
        m->ctx().sync_post(f, __func__, __LINE__);
    }

    std::shared_ptr<fake_stun_session> session_at(size_t i)
    {
        std::lock_guard<std::mutex> l(sessions_mutex);
        return i < sessions.size() ? sessions[i] : nullptr;
    }
    size_t session_count()
    {
        std::lock_guard<std::mutex> l(sessions_mutex);
        return sessions.size();
    }

    // A started manager whose first session has the settings and the
    // device's candidates.
    std::shared_ptr<session_stun_mng_impl> punching(const QString &extra = {}, bool easy = false)
    {
        set_punch({{"ok", settings(extra)}, {"ok", candidates()}});
        auto m = make_stun(easy);
        m->start("test");
        const bool ready = yd::test::waitUntil([&] {
            bool r = false;
            on_loop(m, [&] {
                auto *f = static_cast<fake_stun_session *>(m->first());
                r = f && f->called("start:start_pair") && f->called("candidate");
            });
            return r;
        });
        EXPECT_TRUE(ready);
        return m;
    }

    fake_stun_session *first_of(const std::shared_ptr<session_stun_mng_impl> &m)
    {
        return static_cast<fake_stun_session *>(m->first());
    }

    static QJsonObject body_of(const QJsonValue &head)
    {
        return QJsonDocument::fromJson(head.toObject().value("body").toString().toUtf8()).object();
    }

    std::shared_ptr<client_mng_iot> iot;
    std::vector<std::shared_ptr<session_stun_mng_impl>> stun_managers;
    std::mutex sessions_mutex;
    std::vector<std::shared_ptr<fake_stun_session>> sessions;
};

} // namespace ydc_test
