// The STUN manager: punch tokens, the platform's punch exchange, the choice
// of the winning session, the result reports, batch punching and the
// streams it carries, against the simulated platform.

#include <unistd.h>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "log.h"
#include "stun_mng_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

std::atomic<uint16_t> fake_stun_session::next_port{41000};

namespace {

std::string addr_text(const void *p)
{
    return fmt::format("{}", p);
}

} // namespace

TEST_F(StunMngTest, PunchRequestAnnouncesTheFirstSessionAndTheSettingsStartPairing)
{
    auto m = punching(R"(,"mtu_size":1200,"report_log":true)");
    const QJsonArray punch = heads_for("/iot/p2p/punch");
    ASSERT_EQ(punch.size(), 1);
    EXPECT_EQ(punch[0].toObject().value("did").toString(), QString(k_did));
    const QJsonObject body = body_of(punch[0]);
    EXPECT_FALSE(body.value("is_easy_punch").toBool(true));
    const QJsonArray cand = body.value("candidate").toArray();
    ASSERT_EQ(cand.size(), 1);
    // The local address is that of the library's last TCP connection: the
    // signalling session's, on loopback.
    EXPECT_EQ(cand[0].toObject().value("ip").toString(), QString::fromStdString(global_config::instance().local_ip()));
    on_loop(m, [&] {
        fake_stun_session *f = first_of(m);
        ASSERT_TRUE(f);
        EXPECT_EQ(cand[0].toObject().value("port").toInt(), f->port);
        EXPECT_EQ(f->calls.front(), "bind:0");
        ASSERT_TRUE(f->config);
        EXPECT_EQ(f->config->mtu_size, 1200u);
        EXPECT_EQ(f->config->server_list.size(), 2u);
        EXPECT_EQ(f->candidates[0]["ip"].asString(), "192.168.1.20");
        const Json::Value &ev = m->iot_events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_EQ(ev[0]["msg"].asString(), "recv_iot_list");
        EXPECT_EQ(ev[1]["msg"].asString(), "recv_lan_list");
    });
    EXPECT_EQ(statuses.size(), 0u) << "nothing is reported while punching";
}

TEST_F(StunMngTest, FirstSessionWinsAndTheOkReportCarriesItsRecordsAndSummary)
{
    auto m = punching(R"(,"report_log":true)");
    int32_t result = -99;
    std::string first_addr;
    on_loop(m, [&] {
        fake_stun_session *f = first_of(m);
        f->records["198.18.0.10:3478"] = {Json::Value(Json::objectValue), addr_stun_server};
        f->records["198.18.0.10:3478"].json["host"] = "198.18.0.10:3478";
        f->records["192.168.1.20:6000"] = {Json::Value(Json::objectValue), addr_local_candidate};
        f->records["192.168.1.20:6000"].json["host"] = "192.168.1.20:6000";
        f->summary["choose_candidate"] = "192.168.1.20:6000";
        first_addr = addr_text(f);
        result = m->notify_stun_status(pm_success, f, addr_local_candidate, std::nullopt);
        EXPECT_EQ(m->winner(), f);
        EXPECT_EQ(m->first(), nullptr);
        // A second success changes nothing.
        EXPECT_EQ(m->notify_stun_status(pm_success, f, addr_local_candidate, std::nullopt), -34);
    });
    EXPECT_EQ(result, 0);
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].status, pm_success);
    EXPECT_EQ(st[0].msg, "fd0:" + first_addr + " =is_win=, local_candidate");
    EXPECT_FALSE(st[0].is_turn);
    EXPECT_EQ(st[0].uuid, "att-1");
    EXPECT_EQ(st[0].manager, static_cast<const session_stun_mng *>(m.get()));

    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log").size() == 1; }));
    const QJsonObject log = body_of(heads_for("/iot/p2p/punch/log")[0]);
    EXPECT_EQ(log.value("result").toString(), "ok");
    EXPECT_EQ(log.value("uuid").toString(), "att-1");
    const QJsonObject status = log.value("status").toObject();
    EXPECT_EQ(status.value("uuid").toString(), "att-1");
    EXPECT_EQ(status.value("iot").toArray().size(), 2);
    ASSERT_EQ(status.value("stun").toArray().size(), 1);
    EXPECT_EQ(status.value("stun").toArray()[0].toObject().value("host").toString(), "198.18.0.10:3478");
    const QJsonObject p2p = status.value("p2p").toObject();
    ASSERT_EQ(p2p.value("resend_list").toArray().size(), 1);
    EXPECT_EQ(p2p.value("resend_list").toArray()[0].toObject().value("host").toString(), "192.168.1.20:6000");
    ASSERT_EQ(p2p.value("summary").toArray().size(), 1);
    EXPECT_EQ(p2p.value("summary").toArray()[0].toObject().value("choose_candidate").toString(),
              "192.168.1.20:6000");
    EXPECT_EQ(log.value("rand").toString(), "") << "the pairing value is not part of the report";
}

TEST_F(StunMngTest, FailuresOfThePlatformReplyStopTheAttemptWithTheirReason)
{
    const struct {
        const char *name;
        QString ret, body;
        std::string msg;
        uint32_t after_try;
    } rows[] = {
        {"ret not ok", "e_busy", R"({"x":1})", "<iot_sess_callback>, get_iot_list_cb_ret_error:e_busy", 0},
        {"body not JSON", "ok", "{not json", "<iot_sess_callback>, parse_json_body_error", 0},
        {"no usable server", "ok", R"({"server_list":[{"ip":"","port":1},{"ip":"a","port":65536}]})",
         "<iot_sess_callback>, <init_stun_info> failed", 0},
        {"try later", "ok", R"({"after_try":30})", "<iot_sess_callback>, recv_after_try:30", 30},
        {"unknown body", "ok", R"({"other":1})", "<iot_sess_callback>, no_server_list_or_candidate_in_callback_info",
         0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        set_punch({{r.ret, r.body}});
        auto m = make_stun();
        m->start("test");
        const auto st = wait_statuses(1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_fail);
        EXPECT_EQ(st[0].msg, r.msg);
        EXPECT_EQ(st[0].after_try, r.after_try);
        on_loop(m, [&] {
            EXPECT_FALSE(m->is_running());
            EXPECT_EQ(m->first(), nullptr);
            EXPECT_EQ(m->seq(), 0) << "the punch request is cancelled";
        });
        // The token went back: the next attempt can start.
        EXPECT_TRUE(yd::test::waitUntil([] { return p2p_util::instance().complex_free_slots() == 1; }));
    }
    EXPECT_EQ(heads_for("/iot/p2p/punch/log").size(), 0) << "reply errors send no result report";
}

TEST_F(StunMngTest, PairTimeoutSendsAFailReportWithTheFirstSessionsRecordsThenFails)
{
    auto m = punching(R"(,"report_log":true)");
    on_loop(m, [&] {
        fake_stun_session *f = first_of(m);
        f->records["192.168.1.20:6000"] = {Json::Value(Json::objectValue), addr_local_candidate};
        f->records["192.168.1.20:6000"].json["state"] = "pair wait";
        f->summary["x"] = 1;
    });
    clk->advance(4999);
    drain_net_pool();
    on_loop(m, [] {});
    EXPECT_EQ(statuses.size(), 0u);
    clk->advance(1);
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "timer_create_time_timeout:5000");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log").size() == 1; }));
    const QJsonObject log = body_of(heads_for("/iot/p2p/punch/log")[0]);
    EXPECT_EQ(log.value("result").toString(), "fail");
    const QJsonObject status = log.value("status").toObject();
    const QJsonArray iot_events = status.value("iot").toArray();
    ASSERT_EQ(iot_events.size(), 4);
    EXPECT_EQ(iot_events[2].toObject().value("msg").toString(), "pair_timeout");
    EXPECT_EQ(iot_events[2].toObject().value("time").toInt(), 5000);
    EXPECT_EQ(iot_events[3].toObject().value("server_list").toString(), "198.18.0.10:3478 198.18.0.11:3479 ");
    EXPECT_TRUE(status.value("p2p").toObject().value("summary").isNull());
    EXPECT_EQ(status.value("p2p").toObject().value("resend_list").toArray().size(), 1);
    on_loop(m, [&] { EXPECT_FALSE(m->is_running()); });
}

// A wait that came due just as its timer was cancelled still completes
// without an error; the step that cancelled it decides, not the late expiry.
TEST_F(StunMngTest, ATimerThatCameDueAsItWasCancelledChangesNothing)
{
    // Pair timer against the first success: the winner stays.
    {
        auto m = punching();
        on_loop(m, [&] {
            clk->advance(5000); // the expiry is queued behind this step
            EXPECT_EQ(m->notify_stun_status(pm_success, m->first(), addr_local_candidate, std::nullopt), 0);
        });
        on_loop(m, [] {});
        drain_net_pool();
        const auto st = statuses.all();
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_success);
        on_loop(m, [&] {
            EXPECT_TRUE(m->is_running());
            EXPECT_NE(m->winner(), nullptr);
        });
        m->stop("next", 0);
        on_loop(m, [] {});
    }
    statuses.clear();

    // IoT timer against the settings reply: pairing goes on.
    set_punch({{"ok", candidates()}});
    auto m = make_stun();
    m->start("test");
    ASSERT_TRUE(yd::test::waitUntil([&] {
        bool r = false;
        on_loop(m, [&] { r = first_of(m) && first_of(m)->called("candidate"); });
        return r;
    }));
    // Hold the manager's loop while the settings reply is posted to it and
    // the IoT timer comes due behind that.
    {
        loop_hold hold(m->ctx());
        ASSERT_EQ(iot->take_snapshot().punch_pending, 1u) << "the punch request still takes replies";
        sim.command("punch_reply", QJsonObject{{"body", settings()}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return iot->take_snapshot().punch_pending == 0; }));
        iot->ctx().sync_post([] {}, __func__, __LINE__); // the reply's dispatch has posted its handling
        clk->advance(15000);
    }
    on_loop(m, [] {});
    drain_net_pool();
    EXPECT_EQ(statuses.size(), 0u);
    on_loop(m, [&] {
        EXPECT_TRUE(m->is_running());
        ASSERT_TRUE(first_of(m));
        EXPECT_TRUE(first_of(m)->called("start:start_pair"));
        for (const auto &e : m->iot_events())
            EXPECT_NE(e["msg"].asString(), "iot_timeout");
    });
}

// Settings that name no usable pairing time must not end the attempt before
// a single answer could come back: the default pairing time stands in.
TEST_F(StunMngTest, SettingsWithoutASanePairTimeKeepTheDefault)
{
    const struct {
        const char *name;
        const char *create_time; // the member as the reply carries it, empty: none
    } cases[] = {
        {"absent", ""},
        {"zero", R"(,"create_time":0)"},
        {"negative", R"(,"create_time":-5000)"},
        {"beyond any wait", R"(,"create_time":4000000000)"},
        {"not a number", R"(,"create_time":"5000")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        set_punch({{"ok", QStringLiteral(R"({"server_list":[{"ip":"198.18.0.10","port":3478}]%1})")
                              .arg(QLatin1String(c.create_time))}});
        auto m = make_stun();
        m->start("test");
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool r = false;
            on_loop(m, [&] { r = first_of(m) && first_of(m)->called("start:start_pair"); });
            return r;
        }));
        clk->advance(0);
        clk->advance(4999);
        drain_net_pool();
        on_loop(m, [] {});
        EXPECT_EQ(statuses.size(), 0u) << "still punching within the default pairing time";
        clk->advance(1);
        const auto st = wait_statuses(1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].msg, "timer_create_time_timeout:5000");
        EXPECT_TRUE(yd::test::waitUntil([] { return p2p_util::instance().complex_free_slots() == 1; }));
    }
    EXPECT_EQ(heads_for("/iot/p2p/punch/log").size(), 0) << "report_log absent means no report";
}

TEST_F(StunMngTest, NoReplyWithinFifteenSecondsFails)
{
    sim.command("set_behaviour", QJsonObject{{"url", "/iot/p2p/punch"}, {"mode", "drop"}});
    set_punch({});
    auto m = make_stun();
    m->start("test");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch").size() == 1; }));
    on_loop(m, [] {});
    clk->advance(14999);
    on_loop(m, [] {});
    EXPECT_EQ(statuses.size(), 0u);
    clk->advance(1);
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "timer_get_list_time_timeout:15000");
    on_loop(m, [&] {
        ASSERT_EQ(m->iot_events().size(), 1u);
        EXPECT_EQ(m->iot_events()[0]["msg"].asString(), "iot_timeout");
    });
}

// The platform answers only after the attempt has ended (stopped by its
// stream, or failed on the 15 s timer): the answer lands nowhere. A second
// attempt's answer on the same connection shows that the late one was read.
TEST_F(StunMngTest, APlatformAnswerAfterTheAttemptEndedLandsNowhere)
{
    const struct {
        const char *name;
        bool timed_out; // else stopped
        QString ret, body;
    } rows[] = {
        {"settings after the stop", false, "ok", settings()},
        {"candidates after the stop", false, "ok", candidates()},
        {"refusal after the stop", false, "e_busy", R"({"x":1})"},
        {"settings after the time-out", true, "ok", settings()},
        {"try later after the time-out", true, "ok", R"({"after_try":30})"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        const int requests = heads_for("/iot/p2p/punch").size();
        set_punch({});
        auto a = make_stun();
        a->start("a");
        ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch").size() == requests + 1; }));
        on_loop(a, [] {});
        size_t ended_with = 0;
        if (r.timed_out) {
            clk->advance(15000);
            ASSERT_EQ(wait_statuses(1).size(), 1u);
            EXPECT_EQ(statuses.all()[0].msg, "timer_get_list_time_timeout:15000");
            ended_with = 1;
        } else {
            a->stop("stream gone", 0);
            on_loop(a, [] {});
        }
        sim.command("punch_reply", QJsonObject{{"ret", r.ret}, {"body", r.body}});

        // An easy attempt: the ended one may hold the normal token until it
        // is let go.
        set_punch({{"ok", settings()}});
        auto b = make_stun(true);
        b->start("b");
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool started = false;
            on_loop(b, [&] { started = first_of(b) && first_of(b)->called("start:start_pair"); });
            return started;
        }));
        on_loop(a, [] {});
        EXPECT_EQ(statuses.size(), ended_with) << "no second outcome for the ended attempt";
        on_loop(a, [&] {
            EXPECT_FALSE(a->is_running());
            EXPECT_EQ(a->first(), nullptr) << "no session for an ended attempt";
            EXPECT_EQ(a->iot_events().size(), ended_with) << "only the time-out is an event of the attempt";
        });
        b->stop("next", 0);
        on_loop(b, [] {});
        stun_managers.clear();
        a.reset();
        b.reset();
        EXPECT_TRUE(yd::test::waitUntil([] { return p2p_util::instance().complex_free_slots() == 1; }));
    }
}

TEST_F(StunMngTest, EasyPunchingThatIsNotSupportedFailsAtOnceAndGivesTheTokenBack)
{
    {
        std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
        global_config::instance().port_tokens = {47001};
    }
    const int32_t before = p2p_util::instance().easy_free_slots();
    auto m = make_stun(true, false);
    m->start("test");
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "<start_in_loop>, but_not_support_easy_stun");
    EXPECT_TRUE(st[0].is_easy_stun);
    on_loop(m, [] {});
    EXPECT_EQ(p2p_util::instance().easy_free_slots(), before);
    EXPECT_EQ(heads_for("/iot/p2p/punch").size(), 0);
    std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
    EXPECT_EQ(global_config::instance().port_tokens.count(47001), 1u)
        << "the declined token takes no port out of the pool";
}

TEST_F(StunMngTest, OneNormalAttemptAtATimeTheNextStartsWhenTheFirstReports)
{
    set_punch({{"ok", settings()}, {"ok", candidates()}});
    auto a = make_stun();
    auto b = make_stun();
    a->start("a");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch").size() == 1; }));
    b->start("b");
    on_loop(b, [] {});
    drain_net_pool();
    EXPECT_EQ(heads_for("/iot/p2p/punch").size(), 1) << "the second waits for the token";
    on_loop(a, [&] { a->notify_stun_status(pm_success, a->first(), addr_local_candidate, std::nullopt); });
    EXPECT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch").size() == 2; }));
}

TEST_F(StunMngTest, ABatchSessionWinsTheOthersCloseAndTheirPortsGoToThePool)
{
    auto m = punching(R"(,"report_log":true,"socket_number":3)");
    std::vector<fake_stun_session *> batch;
    on_loop(m, [&] {
        m->config()->batch_fd_list.push_back({"203.0.113.5", 7000, 0x0571CB});
        EXPECT_EQ(m->notify_start_batch_fd(), 0);
        ASSERT_EQ(m->batch_session_count(), 3u);
    });
    for (size_t i = 1; i < session_count(); ++i)
        batch.push_back(session_at(i).get());
    ASSERT_EQ(batch.size(), 3u);
    std::set<uint16_t> others;
    on_loop(m, [&] {
        for (auto *b : batch) {
            EXPECT_TRUE(b->called("start:fdx start"));
            EXPECT_TRUE(b->config);
        }
        others = {batch[0]->port, batch[2]->port};
        batch[1]->records["203.0.113.5:7000"] = {Json::Value(Json::objectValue), addr_batch_fd};
        batch[1]->summary["won"] = true;
        EXPECT_EQ(m->notify_stun_status(pm_success, batch[1], addr_batch_fd, std::nullopt), 0);
        EXPECT_EQ(m->winner(), batch[1]);
        EXPECT_EQ(m->first(), nullptr);
        EXPECT_EQ(m->batch_session_count(), 0u);
        EXPECT_TRUE(batch[1]->open) << "the winner keeps its socket";
        EXPECT_FALSE(batch[0]->open);
        EXPECT_FALSE(batch[2]->open);
    });
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "fdx:" + addr_text(batch[1]) + " =is_win=, batch_fd_addr");
    on_loop(m, [&] {
        EXPECT_TRUE(batch[0]->called("stop:" + st[0].msg));
        EXPECT_TRUE(batch[2]->called("stop:" + st[0].msg));
    });
    {
        std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
        std::set<uint16_t> pooled;
        for (uint64_t p : global_config::instance().port_tokens)
            pooled.insert(uint16_t(p));
        EXPECT_EQ(pooled, others) << "the losers' ports, not the winner's";
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log").size() == 1; }));
    const QJsonObject p2p = body_of(heads_for("/iot/p2p/punch/log")[0]).value("status").toObject().value("p2p").toObject();
    EXPECT_EQ(p2p.value("summary").toArray().size(), 1);
    EXPECT_EQ(p2p.value("resend_list").toArray().size(), 1);
}

TEST_F(StunMngTest, TheFirstFailureWithoutAWinnerReportsAllFailedAndStopsTheRest)
{
    const struct {
        const char *name;
        bool batch_fails;
        int reports;
    } rows[] = {
        // Whichever session fails first, the fail report holds the first
        // session's records, gathered as the failure came in.
        {"batch session", true, 1},
        {"first session", false, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        const int reports_before = heads_for("/iot/p2p/punch/log").size();
        const size_t sessions_before = session_count();
        auto m = punching(R"(,"report_log":true,"socket_number":2)");
        fake_stun_session *first = nullptr;
        on_loop(m, [&] {
            first = first_of(m);
            first->records["192.168.1.20:6000"] = {Json::Value(Json::objectValue), addr_local_candidate};
            m->config()->batch_fd_list.push_back({"203.0.113.5", 7000, 0});
            m->notify_start_batch_fd();
        });
        fake_stun_session *failing = r.batch_fails ? session_at(sessions_before + 1).get() : first;
        last_frame_map frames{{7, {true, resume_info{}}}};
        on_loop(m, [&] { EXPECT_EQ(m->notify_stun_status(pm_fail, failing, 0, frames), 0); });
        const auto st = wait_statuses(1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_fail);
        EXPECT_EQ(st[0].msg, "all_stuns_failed");
        ASSERT_TRUE(st[0].last_frame_infos);
        EXPECT_EQ(st[0].last_frame_infos->count(7), 1u);
        on_loop(m, [&] {
            EXPECT_FALSE(m->is_running());
            EXPECT_EQ(m->batch_session_count(), 0u);
        });
        drain_net_pool();
        // The report reaches the platform over its own connection: it is
        // waited for, not taken to be there once the pool has drained.
        if (r.reports) {
            ASSERT_TRUE(yd::test::waitUntil(
                [&] { return int(heads_for("/iot/p2p/punch/log").size()) == reports_before + r.reports; }));
        }
        EXPECT_EQ(heads_for("/iot/p2p/punch/log").size(), reports_before + r.reports);
        if (r.reports) {
            const QJsonObject log = body_of(heads_for("/iot/p2p/punch/log").last());
            EXPECT_EQ(log.value("result").toString(), "fail");
            EXPECT_EQ(log.value("status").toObject().value("p2p").toObject().value("resend_list").toArray().size(), 1);
        }
        m->stop("next", 0);
        on_loop(m, [] {});
    }
}

TEST_F(StunMngTest, SuccessThatTheRegistryCannotTakeDropsTheWinner)
{
    auto m = punching();
    p2p_util::instance().stop();
    on_loop(m, [&] {
        fake_stun_session *f = first_of(m);
        EXPECT_EQ(m->notify_stun_status(pm_success, f, addr_local_candidate, std::nullopt), -1);
        EXPECT_EQ(m->winner(), nullptr);
        EXPECT_EQ(m->notify_stun_status(pm_success, f, addr_local_candidate, std::nullopt), -35)
            << "a session that is no longer the manager's";
    });
    p2p_util::instance().start(p2p_pool().next());
}

TEST_F(StunMngTest, ChannelsOnTheWinnerAndStopsByConnId)
{
    auto m = punching();
    fake_stun_session *w = nullptr;
    on_loop(m, [&] {
        w = first_of(m);
        m->notify_stun_status(pm_success, w, addr_local_candidate, std::nullopt);
        w->ready = true;
    });
    p2p_task t;
    t.did = k_did;
    t.conn_id = 5;
    m->start_business("<start_business>", t, "");
    t.conn_id = 6;
    m->start_business("<turn_switch_to_stun>", t, "relay-uuid");
    m->request_more_packet(5);
    m->stop_cache_msg(6);
    m->after_return_foreground();
    m->stop("task gone", 5);
    on_loop(m, [&] {
        ASSERT_GE(w->calls.size(), 4u);
        const std::vector<std::string> after_pairing(w->calls.begin() + 4, w->calls.end());
        EXPECT_EQ(after_pairing, (std::vector<std::string>{"channel:5:", "channel:6:relay-uuid", "more:5",
                                                           "stop_cache:6", "foreground", "stop_channel:5"}));
        EXPECT_TRUE(m->is_running()) << "stopping one channel keeps the path";
    });
}

TEST_F(StunMngTest, AStreamWhoseBusinessCannotStartFailsAloneAndThePathGoesOn)
{
    struct row {
        const char *name;
        bool paired;
        const char *msg;
    };
    const row rows[] = {
        {"the winner refuses the channel", true, "<start_business_in_loop>, but_start_channel_failed"},
        {"no winner yet", false, "<start_business_in_loop>, but_stun_is_null"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        statuses.clear();
        auto m = punching();
        fake_stun_session *w = nullptr;
        on_loop(m, [&] {
            w = first_of(m);
            if (r.paired) {
                m->notify_stun_status(pm_success, w, addr_local_candidate, std::nullopt);
                w->ready = true;
                w->open_channels = {5};
                w->channel_result = -1;
            }
        });
        const size_t before = r.paired ? 1 : 0; // the path's own success
        auto net = std::make_shared<int>(0);
        p2p_task t;
        t.did = k_did;
        t.conn_id = 7;
        t.net = reinterpret_cast<const stream_net *>(net.get());
        m->start_business("<start_business>", t, "");
        const auto st = wait_statuses(before + 1);
        ASSERT_EQ(st.size(), before + 1);
        EXPECT_EQ(st[before].msg, r.msg);
        EXPECT_EQ(st[before].status, pm_fail);
        EXPECT_EQ(st[before].conn_id, 7u) << "reported for the stream, not for the whole path";
        EXPECT_EQ(st[before].net, t.net);
        on_loop(m, [&] {
            EXPECT_TRUE(m->is_running());
            if (r.paired) {
                EXPECT_EQ(m->winner(), w);
                EXPECT_EQ(w->open_channels, (std::set<uint32_t>{5})) << "the other stream keeps its channel";
            }
        });
        m->stop("next", 0);
        on_loop(m, [] {});
    }
}

TEST_F(StunMngTest, TalkDataIsCopiedAndSentOnlyOnAReadyWinnersOpenChannel)
{
    auto m = punching();
    fake_stun_session *w = nullptr;
    on_loop(m, [&] {
        w = first_of(m);
        m->notify_stun_status(pm_success, w, addr_local_candidate, std::nullopt);
        w->open_channels = {3};
    });
    char bytes[] = "talk-frame-1";
    m->send_talk_data(reinterpret_cast<const uint8_t *>(bytes), 12, 3); // not ready yet: dropped
    on_loop(m, [&] { w->ready = true; });
    m->send_talk_data(reinterpret_cast<const uint8_t *>(bytes), 12, 3);
    std::memcpy(bytes, "XXXX", 4); // the caller reuses its buffer at once
    m->send_talk_data(reinterpret_cast<const uint8_t *>(bytes), 12, 4); // no such channel
    on_loop(m, [&] {
        ASSERT_EQ(w->talk.size(), 1u);
        EXPECT_EQ(w->talk[0].first, 3u);
        EXPECT_EQ(w->talk[0].second, "talk-frame-1");
    });
}

TEST_F(StunMngTest, StreamCountsLimitTheStreamsAndSizeTheWinnersReceiveBuffer)
{
    auto m = punching(R"(,"max_stream_per_stun":2,"recv_buf_per_stream":100000)");
    fake_stun_session *w = nullptr;
    on_loop(m, [&] {
        w = first_of(m);
        m->notify_stun_status(pm_success, w, addr_local_candidate, std::nullopt);
    });
    EXPECT_TRUE(m->can_add_stream());
    m->add_stream_count(11, "a");
    EXPECT_TRUE(m->can_add_stream());
    m->add_stream_count(12, "b");
    EXPECT_FALSE(m->can_add_stream());
    m->del_stream_count(99, "not counted");
    m->del_stream_count(11, "a gone");
    EXPECT_TRUE(m->can_add_stream());
    m->del_stream_count(12, "b gone");
    on_loop(m, [&] {
        EXPECT_EQ(w->recv_sizes, (std::vector<uint32_t>{100000, 200000, 100000}))
            << "the last stream leaving and an unknown id change nothing";
    });
}

TEST_F(StunMngTest, BatchFdTakesPooledPortsFirstAndDropsOnesThatFail)
{
    {
        std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
        global_config::instance().port_tokens = {45001, 45002};
    }
    // Every new session refuses 45001.
    auto m = punching(R"(,"socket_number":3)");
    on_loop(m, [&] {
        EXPECT_EQ(m->ports(), (std::set<uint16_t>{45001, 45002})) << "borrowed with the token";
    });
    {
        std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
        EXPECT_TRUE(global_config::instance().port_tokens.empty());
    }
    const size_t before = session_count();
    on_loop(m, [&] {
        m->config()->batch_fd_list.push_back({"203.0.113.5", 7000, 0});
        // The maker hands out fresh fakes; make 45001 fail on each of them.
        m->set_session_maker([this](io_context &ctx, const std::string &, const std::weak_ptr<session_stun_mng_impl> &,
                                    uint64_t, bool is_first, bool) {
            auto s = std::make_shared<fake_stun_session>();
            s->ctx = &ctx;
            s->is_first = is_first;
            s->refused_ports = {45001};
            std::lock_guard<std::mutex> l(sessions_mutex);
            sessions.push_back(s);
            return s;
        });
        m->notify_start_batch_fd();
        EXPECT_EQ(m->batch_session_count(), 3u);
        EXPECT_EQ(m->ports().count(45001), 0u) << "a port that failed is not kept";
        EXPECT_EQ(m->ports().count(45002), 1u);
        EXPECT_EQ(m->ports().size(), 3u);
    });
    ASSERT_EQ(session_count(), before + 3);
    on_loop(m, [&] {
        EXPECT_EQ(session_at(before)->port, 45002);
        EXPECT_NE(session_at(before + 1)->port, 0);
        EXPECT_NE(session_at(before + 2)->port, 0);
    });
}

TEST_F(StunMngTest, BatchPortProbesWalkTheAddressesForEachRandomPort)
{
    auto m = punching(R"(,"times_per_ip":3,"send_packet_us":1000)");
    fake_stun_session *f = nullptr;
    on_loop(m, [&] {
        f = first_of(m);
        m->config()->batch_port_list = {{"203.0.113.5", 7000, 5}, {"203.0.113.6", 7001, 6}};
        m->notify_start_batch_port();
    });
    for (int i = 0; i < 6; ++i) {
        clk->advance(1);
        on_loop(m, [] {});
    }
    on_loop(m, [&] {
        ASSERT_EQ(f->probes.size(), 6u);
        const struct {
            const char *ip;
            uint32_t index;
        } want[] = {{"203.0.113.6", 0}, {"203.0.113.5", 1}, {"203.0.113.6", 1},
                    {"203.0.113.5", 2}, {"203.0.113.6", 2}, {"203.0.113.5", 0}};
        std::set<uint16_t> ports;
        for (size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f->probes[i].ip, want[i].ip);
            EXPECT_EQ(f->probes[i].index, want[i].index);
            EXPECT_EQ(f->probes[i].kind, addr_batch_port);
            EXPECT_GE(f->probes[i].port, 1024);
            ports.insert(f->probes[i].port);
        }
        EXPECT_EQ(ports.size(), 3u) << "three distinct random ports";
        m->notify_stop_batch();
    });
    clk->advance(5);
    on_loop(m, [&] { EXPECT_EQ(f->probes.size(), 6u) << "no probe after the stop"; });
}

// The clock counts whole milliseconds; a pace between them is kept on
// average, not rounded to the next millisecond.
TEST_F(StunMngTest, BatchProbesKeepTheirPaceBetweenWholeMilliseconds)
{
    const struct {
        int send_packet_us;
        int ms;
        size_t probes;
    } rows[] = {
        {1000, 30, 30}, {1500, 30, 20}, {2500, 30, 12}, {300, 10, 33}, {200, 10, 50}, {0, 10, 10},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.send_packet_us);
        auto m = punching(QStringLiteral(R"(,"times_per_ip":3,"send_packet_us":%1)").arg(r.send_packet_us));
        fake_stun_session *f = nullptr;
        on_loop(m, [&] {
            f = first_of(m);
            m->config()->batch_port_list = {{"203.0.113.5", 7000, 5}, {"203.0.113.6", 7001, 6}};
            m->notify_start_batch_port();
        });
        ASSERT_TRUE(f);
        for (int i = 0; i < r.ms; ++i) {
            clk->advance(1);
            on_loop(m, [] {});
        }
        on_loop(m, [&] {
            EXPECT_EQ(f->probes.size(), r.probes);
            m->notify_stop_batch();
        });
        m->stop("next", 0);
        on_loop(m, [] {});
        // The token goes back with the manager.
        stun_managers.clear();
        m.reset();
        ASSERT_TRUE(yd::test::waitUntil([] { return p2p_util::instance().complex_free_slots() == 1; }));
    }
}

TEST_F(StunMngTest, ATickAlreadyDueWhenBatchPunchingStopsSendsNothing)
{
    // The timer's expiry may already wait in the loop when the stop (or the
    // success) cancels it: that expiry must not probe or tick again.
    auto m = punching(R"(,"times_per_ip":3,"send_packet_us":1000)");
    fake_stun_session *f = nullptr;
    on_loop(m, [&] {
        f = first_of(m);
        m->config()->batch_port_list = {{"203.0.113.5", 7000, 5}};
        m->notify_start_batch_port();
    });
    clk->advance(1);
    on_loop(m, [] {});
    size_t sent = 0;
    on_loop(m, [&] {
        sent = f->probes.size();
        EXPECT_GT(sent, 0u);
        clk->advance(1); // the next expiry is queued behind this step
        m->notify_stop_batch();
    });
    for (int i = 0; i < 5; ++i) {
        clk->advance(1);
        on_loop(m, [] {});
    }
    on_loop(m, [&] { EXPECT_EQ(f->probes.size(), sent) << "no probe after the stop"; });
}

TEST_F(StunMngTest, BatchFdMovesToTheNextSocketAtEachWrapAndEnds)
{
    auto m = punching(R"(,"socket_number":2,"send_packet_us":1000)");
    const size_t before = session_count();
    on_loop(m, [&] {
        m->config()->batch_fd_list = {{"203.0.113.5", 7000, 5}, {"203.0.113.6", 7001, 6}};
        m->notify_start_batch_fd();
    });
    for (int i = 0; i < 6; ++i) {
        clk->advance(1);
        on_loop(m, [] {});
    }
    on_loop(m, [&] {
        // The batch map is ordered by session identity.
        fake_stun_session *a = session_at(before).get();
        fake_stun_session *b = session_at(before + 1).get();
        if (std::less<stun_session *>()(b, a))
            std::swap(a, b);
        ASSERT_EQ(a->probes.size(), 1u);
        EXPECT_EQ(a->probes[0].ip, "203.0.113.6");
        ASSERT_EQ(b->probes.size(), 2u);
        EXPECT_EQ(b->probes[0].ip, "203.0.113.5");
        EXPECT_EQ(b->probes[1].ip, "203.0.113.6");
        EXPECT_EQ(b->probes[1].kind, addr_batch_fd);
    });
}

TEST_F(StunMngTest, AStoppedManagerOpensNoBatchSockets)
{
    // The first session may still read a candidate message between the
    // manager's stop and its own: nobody would stop what it asks for then.
    auto m = punching(R"(,"socket_number":3)");
    m->stop("gone", 0);
    const size_t before = session_count();
    on_loop(m, [&] {
        m->config()->batch_fd_list.push_back({"203.0.113.5", 7000, 0});
        EXPECT_EQ(m->notify_start_batch_fd(), 0);
        EXPECT_EQ(m->batch_session_count(), 0u);
    });
    EXPECT_EQ(session_count(), before);
}

TEST_F(StunMngTest, PlatformLimitsOnBatchPunchingAreCapped)
{
    p2p_stun_config c;
    ASSERT_TRUE(c.init_iot_config("t", [] {
        Json::Value v;
        std::string text = R"({"server_list":[{"ip":"a","port":1}],"times_per_ip":1000000,"socket_number":90000})";
        parse_json(text.data(), text.size(), &v);
        return v;
    }()));
    EXPECT_EQ(c.times_per_ip, k_max_times_per_ip);
    EXPECT_EQ(c.socket_number, k_max_socket_number);
}

TEST_F(StunMngTest, ADestroyedManagerThatNeverReportedGivesBackItsTokenAndPorts)
{
    {
        std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
        global_config::instance().port_tokens = {46001};
    }
    set_punch({{"ok", settings()}});
    {
        auto m = make_stun();
        m->start("test");
        ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch").size() == 1; }));
        EXPECT_EQ(p2p_util::instance().complex_free_slots(), 0);
        m->stop("gone", 0);
        on_loop(m, [] {});
        stun_managers.clear();
    }
    EXPECT_TRUE(yd::test::waitUntil([] { return p2p_util::instance().complex_free_slots() == 1; }));
    std::lock_guard<std::mutex> l(global_config::instance().port_tokens_mutex);
    EXPECT_EQ(global_config::instance().port_tokens.count(46001), 1u);
}

TEST(P2pAddrKind, NamesByNumber)
{
    const char *names[] = {"unknown",        "turn_server",     "stun_server",   "turn_candidate",
                           "local_candidate", "stun_candidate", "fd0_null_addr", "fd0_synack_addr",
                           "fdx_null_addr",  "fdx_synack_addr", "batch_port_addr", "batch_fd_addr", "unknown"};
    for (int i = 0; i <= 12; ++i)
        EXPECT_STREQ(p2p_addr_kind_name(i), names[i]) << i;
}

TEST(PunchReply, HeadSequenceAndBodyDecideWhatAReplyCarries)
{
    const struct {
        const char *name;
        std::string head, body;
        int32_t seq;
        punch_reply::kind_t kind;
        std::string failure;
        uint32_t after_try;
    } rows[] = {
        {"head not JSON", "{", "{}", 9, punch_reply::refused, "<iot_sess_callback>, parse_json_head_error", 0},
        {"head an array", "[]", "{}", 9, punch_reply::refused, "<iot_sess_callback>, parse_json_head_error", 0},
        {"ret missing", R"({"msg":"x"})", "{}", 9, punch_reply::refused,
         "<iot_sess_callback>, get_iot_list_cb_ret_error:", 0},
        {"other request's number", R"({"ret":"ok"})", R"({"server_list":[]})", 8, punch_reply::refused,
         "<iot_sess_callback>, seq_is_not_equal:8-9, json_body_len:18", 0},
        {"empty body", R"({"ret":"ok"})", "", 9, punch_reply::refused,
         "<iot_sess_callback>, seq_is_not_equal:9-9, json_body_len:0", 0},
        {"body an array", R"({"ret":"ok"})", "[1]", 9, punch_reply::refused,
         "<iot_sess_callback>, parse_json_body_error", 0},
        {"settings first", R"({"ret":"ok"})", R"({"server_list":[],"candidate":[]})", 9, punch_reply::settings, "",
         0},
        {"candidates", R"({"ret":"ok"})", R"({"candidate":[],"after_try":3})", 9, punch_reply::candidates, "", 0},
        {"after_try", R"({"ret":"ok"})", R"({"after_try":30})", 9, punch_reply::after_try, "", 30},
        {"after_try not a number", R"({"ret":"ok"})", R"({"after_try":"soon"})", 9, punch_reply::after_try, "", 0},
        {"nothing known", R"({"ret":"ok"})", R"({"x":1})", 9, punch_reply::unknown, "", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const punch_reply got = read_punch_reply(r.head, r.body, r.seq, 9);
        EXPECT_EQ(got.kind, r.kind);
        EXPECT_EQ(got.failure, r.failure);
        EXPECT_EQ(got.after_try_value, r.after_try);
    }
}

TEST_F(StunMngTest, ThePairingValueNeverReachesTheLog)
{
    const std::string path = ::testing::TempDir() + "stun_mng_log_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    log::start(log::instance(), path, 1, 1);
    auto m = punching(R"(,"report_log":true)" R"(,"random":918273645546)");
    on_loop(m, [&] { m->notify_stun_status(pm_success, m->first(), addr_local_candidate, std::nullopt); });
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/punch/log").size() == 1; }));
    m->stop("end", 0);
    on_loop(m, [] {});
    log::release(log::instance());
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<handle_log_success>, uuid:att-1"), std::string::npos);
    EXPECT_EQ(text.find("918273645546"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(StunMngTest, ASecondReplyIsTakenAsItComesWithoutRestartingThePairing)
{
    // The request manager hands on two replies of a punch request: the
    // second one comes here whenever the test sends it.
    auto started = [&](const std::shared_ptr<session_stun_mng_impl> &m) {
        return yd::test::waitUntil([&] {
            bool r = false;
            on_loop(m, [&] { r = first_of(m) && first_of(m)->called("start:start_pair"); });
            return r;
        });
    };
    auto events = [&](const std::shared_ptr<session_stun_mng_impl> &m) {
        size_t n = 0;
        on_loop(m, [&] { n = m->iot_events().size(); });
        return n;
    };

    // Settings twice: parsed again, pairing started once.
    set_punch({{"ok", settings()}});
    auto a = make_stun(true);
    a->start("a");
    ASSERT_TRUE(started(a));
    sim.command("punch_reply", QJsonObject{{"body", settings()}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return events(a) == 2; }));
    on_loop(a, [&] {
        EXPECT_EQ(a->iot_events()[1]["msg"].asString(), "recv_iot_list");
        EXPECT_EQ(a->config()->server_list.size(), 4u) << "the servers are appended again";
        fake_stun_session *f = first_of(a);
        EXPECT_EQ(std::count(f->calls.begin(), f->calls.end(), "start:start_pair"), 1);
    });
    EXPECT_EQ(statuses.size(), 0u);

    // Candidates once a winner exists: only logged.
    auto b = make_stun(true);
    b->start("b");
    ASSERT_TRUE(started(b));
    on_loop(b, [&] { b->notify_stun_status(pm_success, b->first(), addr_local_candidate, std::nullopt); });
    ASSERT_EQ(wait_statuses(1).size(), 1u);
    const std::string path = ::testing::TempDir() + "stun_mng_again_log_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    log::start(log::instance(), path, 1, 1);
    sim.command("punch_reply", QJsonObject{{"body", candidates()}});
    auto log_text = [&] {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The reply used up the punch request at the request manager, and the
    // manager's loop has handled what it posted.
    ASSERT_TRUE(yd::test::waitUntil([&] { return iot->take_snapshot().punch_pending == 0; }));
    on_loop(b, [] {});
    log::release(log::instance());
    const bool seen = log_text().find("<iot_sess_callback>, recv_candidate_again") != std::string::npos;
    std::remove(path.c_str());
    EXPECT_TRUE(seen);
    on_loop(b, [&] {
        EXPECT_TRUE(b->is_running());
        EXPECT_EQ(b->iot_events().size(), 1u);
    });
    EXPECT_EQ(statuses.size(), 1u);
}

namespace {
struct factory_view : session_p2p {
    using session_p2p::session_p2p;
    const p2p_manager_factory &factory() const { return m_factory; }
};
} // namespace

TEST(StunMngFactory, TheTaskManagerMakesRealStunManagersByDefault)
{
    io_context ctx;
    auto s = std::make_shared<factory_view>(ctx, "D-f");
    ASSERT_TRUE(s->factory().make_stun);
    p2p_manager_args args;
    EXPECT_FALSE(s->factory().make_stun(args)) << "no io context, no manager";
    args.ctx = &ctx;
    args.did = "D-f";
    args.serial = 4242;
    args.easy_stun = false;
    auto m = std::dynamic_pointer_cast<session_stun_mng_impl>(s->factory().make_stun(args));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->serial(), 4242u);
    EXPECT_EQ(m->did(), "D-f");
    EXPECT_FALSE(m->is_easy_stun());
}
