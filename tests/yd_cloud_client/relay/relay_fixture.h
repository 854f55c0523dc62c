#pragma once
// Relay sessions and managers against the simulated platform's relay
// service and relay servers (on 127.0.0.1), on the manual clock. Frames that
// a session hands on land in a recording stream; reports to the registry in
// a recording task manager of the device.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session_p2p_util.h"
#include "session_stun.h"
#include "session_turn.h"
#include "session_turn_mng.h"
#include "stream_net.h"
#include "p2p/p2p_mng_fixture.h"
#include "p2p/transport_stand_in.h"

namespace ydc_test {

using namespace yd_cloud;

struct relay_seen_frame {
    int32_t type = 0;
    uint8_t mark = 0;
    uint32_t number = 0;
    uint64_t size = 0;
};

// The stream a relayed channel feeds.
struct relay_recording_stream : channel_stream {
    io_context &stream_ctx() override { return net_pool().at(1); }
    void push_frame(const yd_frame &f) override
    {
        if (f.type == first_data) {
            first_data_notices.add(1);
            return;
        }
        relay_seen_frame s;
        s.type = f.type;
        s.size = f.size;
        if (!f.empty() && f.size >= 12) {
            s.mark = f.data()[4];
            s.number = uint32_t(f.data()[8]) | uint32_t(f.data()[9]) << 8 | uint32_t(f.data()[10]) << 16 |
                       uint32_t(f.data()[11]) << 24;
        }
        frames.add(s);
    }
    void notify_play_status(const std::string &text, int32_t, int32_t code) override
    {
        statuses.add(text + "/" + std::to_string(code));
    }
    Recorder<relay_seen_frame> frames; // media frames and events but the first-data notice
    Recorder<int> first_data_notices;
    Recorder<std::string> statuses;
};

// A relay session's manager in session tests: records the reports and
// answers them with `answer`.
struct relay_recording_sink : turn_status_sink {
    int32_t handle_turn_status(const turn_session_status &st) override
    {
        reports.add(st);
        return st.status == pm_success ? answer : 0;
    }
    int32_t answer = 0;
    Recorder<turn_session_status> reports;
};

class RelayFixture : public P2pMngFixture {
public:
    // The stream key of every task here: the device's stream is encrypted,
    // and the relayed device encrypts its key frames under it unless a
    // test gives it another key.
    static std::string stream_key() { return std::string(40, 'k'); }

protected:
    static constexpr const char *k_did = "D-relay";
    static constexpr uint64_t k_random = 9007199254740993ull;
    static constexpr const char *k_pair_id = "pair-7";

    void SetUp() override
    {
        P2pMngFixture::SetUp();
        if (HasFatalFailure())
            return;
        stream = std::make_shared<relay_recording_stream>();
        std::shared_ptr<relay_recording_stream> s = stream;
        set_channel_stream_resolver([s](const std::shared_ptr<void> &) -> std::shared_ptr<channel_stream> { return s; });
        add_recorded_device(k_did);
    }

    void TearDown() override
    {
        for (auto &m : relay_managers)
            m->stop("test end");
        for (auto &m : relay_managers)
            m->ctx().sync_post([] {}, __func__, __LINE__);
        relay_managers.clear();
        for (auto &s : relay_sessions)
            s->stop("test end");
        for (auto &s : relay_sessions)
            s->ctx().sync_post([] {}, __func__, __LINE__);
        relay_sessions.clear();
        set_channel_stream_resolver(nullptr);
        P2pMngFixture::TearDown();
    }

    // Starts relay servers with the given options; their ports.
    std::vector<int> start_relays(const QJsonArray &given)
    {
        QJsonArray servers;
        for (const auto &v : given) {
            QJsonObject o = v.toObject();
            if (!o.contains("frame_key"))
                o.insert("frame_key", QString::fromLatin1(QByteArray::fromStdString(stream_key()).toHex()));
            servers.append(o);
        }
        const QJsonObject r = sim.command(
            "relay_site", QJsonObject{{"op", "start"},
                                      {"servers", servers},
                                      {"expect", QJsonObject{{"random", QString::number(k_random)}, {"id", k_pair_id}}}});
        std::vector<int> ports;
        for (const auto &p : r.value("ports").toArray())
            ports.push_back(p.toInt());
        return ports;
    }
    QJsonArray relay_messages(int server)
    {
        const QJsonObject r = sim.command("relay_site", QJsonObject{{"op", "log"}});
        return r.value("servers").toArray().at(server).toObject().value("messages").toArray();
    }
    QJsonObject relay_log(int server)
    {
        const QJsonObject r = sim.command("relay_site", QJsonObject{{"op", "log"}});
        return r.value("servers").toArray().at(server).toObject();
    }
    std::vector<int> relay_types(int server)
    {
        std::vector<int> out;
        for (const auto &m : relay_messages(server))
            out.push_back(m.toObject().value("type").toInt());
        return out;
    }
    void relay_send(int server, int type, const QJsonObject &json)
    {
        sim.command("relay_site", QJsonObject{{"op", "send"}, {"server", server}, {"type", type}, {"json", json}});
    }
    void relay_send_hex(int server, int type, const QString &hex)
    {
        sim.command("relay_site",
                    QJsonObject{{"op", "send"}, {"server", server}, {"type", type}, {"payload_hex", hex}});
    }
    void relay_send_raw(int server, const QString &hex)
    {
        sim.command("relay_site", QJsonObject{{"op", "send"}, {"server", server}, {"type", 0}, {"raw_hex", hex}});
    }

    // The settings a relay reply would carry, pointing at the given ports.
    std::shared_ptr<p2p_turn_config> relay_config(const std::vector<int> &ports, uint32_t create_time = 5000)
    {
        auto c = std::make_shared<p2p_turn_config>();
        for (int p : ports)
            c->server_list.push_back({"127.0.0.1", uint32_t(p), 0});
        c->create_time = create_time;
        c->random = k_random;
        c->id = k_pair_id;
        c->uuid = "relay-uuid-1";
        return c;
    }

    // A session to the server at `port`, made and paired on its loop.
    std::shared_ptr<session_turn> make_session(int port, const std::shared_ptr<p2p_turn_config> &config,
                                               uint32_t delay = 0)
    {
        auto s = std::make_shared<session_turn>(net_pool().at(0), k_did, sink, clk->steady_ms());
        relay_sessions.push_back(s);
        s->ctx().sync_post(
            [&] {
                s->set_addr("127.0.0.1", port);
                s->prepare_pair(config);
                s->start_pair(config->create_time, delay);
            },
            __func__, __LINE__);
        return s;
    }
    // The task of a stream of `kind` whose transport holds a full request.
    p2p_task business_task(uint32_t conn_id, int32_t kind = 3, const std::string &did = k_did)
    {
        std::shared_ptr<stream_net> net =
            transport_test::started_transport::make(net_pool().at(1), reinterpret_cast<void *>(1), kind, net_pool().at(1));
        stream_net_info info;
        info.kind = kind;
        info.did = did;
        info.channel = 1;
        info.uid = "u-100";
        info.stream_key = stream_key();
        info.stream_encryption = {1};
        info.begin_time = "2026-01-01 00:00:00";
        info.end_time = "2026-01-01 01:00:00";
        net->set_stream_net_info(info);
        nets.push_back(net);
        p2p_task task;
        task.did = did;
        task.conn_id = conn_id;
        task.net = net.get();
        task.net_ref = net;
        task.stream_ref = std::make_shared<int>(1);
        return task;
    }
    template <class F> void on_loop(const std::shared_ptr<session_turn> &s, F f)
    {
        s->ctx().sync_post(f, __func__, __LINE__);
    }
    bool paired(const std::shared_ptr<session_turn> &s)
    {
        return yd::test::waitUntil([&] {
            bool p = false;
            on_loop(s, [&] { p = s->paired(); });
            return p;
        });
    }
    // Waits until the relay has received `n` messages of `type`.
    bool relay_got(int server, int type, size_t n = 1)
    {
        return yd::test::waitUntil([&] {
            size_t c = 0;
            for (int t : relay_types(server))
                c += t == type;
            return c >= n;
        });
    }

    void set_relay_replies(const std::vector<std::pair<QString, QString>> &replies)
    {
        set_iot_replies("set_relay", replies);
    }
    static QString relay_body(const std::vector<int> &ports, const std::vector<int> &times, const QString &extra)
    {
        QJsonArray list;
        for (size_t i = 0; i < ports.size(); ++i)
            list.append(QJsonObject{{"ip", "127.0.0.1"}, {"port", ports[i]}, {"time", times.at(i)}});
        QString text = QString::fromUtf8(QJsonDocument(QJsonObject{{"server_list", list}}).toJson(QJsonDocument::Compact));
        text.chop(1);
        return text + QStringLiteral(R"(,"random":%1,"id":"%2","uuid":"relay-uuid-1"%3})")
                          .arg(QString::number(k_random), k_pair_id, extra);
    }
    std::shared_ptr<session_turn_mng_impl> make_manager_for(const std::shared_ptr<client_mng_iot> &iot)
    {
        auto m = std::make_shared<session_turn_mng_impl>(net_pool().at(0), k_did, iot, client_base::take_serial());
        relay_managers.push_back(m);
        return m;
    }
    template <class F> void on_mng(const std::shared_ptr<session_turn_mng_impl> &m, F f)
    {
        m->ctx().sync_post(f, __func__, __LINE__);
    }

    std::shared_ptr<relay_recording_sink> sink = std::make_shared<relay_recording_sink>();
    std::shared_ptr<relay_recording_stream> stream;
    std::vector<std::shared_ptr<session_turn>> relay_sessions;
    std::vector<std::shared_ptr<session_turn_mng_impl>> relay_managers;
    std::vector<std::shared_ptr<stream_net>> nets;
};

} // namespace ydc_test
