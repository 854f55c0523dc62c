// The relay manager against the simulated platform: the relay request and
// its reply, the race of its sessions, its reports to the registry and the
// step report, and the business it forwards to the winner.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "log.h"
#include "relay_fixture.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// A clear talk frame as the talk stream hands it over.
std::vector<uint8_t> talk_frame(size_t payload)
{
    // Filling the buffer with 0x11 first leaves the payload non-zero once the loop below has
    // cleared the rest of the 40-byte header. A payload of 32 gives a frame of 72 bytes.
    std::vector<uint8_t> f(40 + payload, 0x11);
    // These four bytes read 59 44 46 6d in hex, the prefix the winner test looks for at the relay
    // to recognise this frame.
    std::memcpy(f.data(), "YDFm", 4);
    f[4] = 'A';
    f[5] = 0;
    for (int i = 6; i < 40; ++i)
        f[size_t(i)] = 0;
    // The payload length goes into a single byte and bytes 13 to 15 stay zero, so payload must be
    // below 256. The tests here pass 32 and 48.
    f[12] = uint8_t(payload);
    f[16] = 1;
    return f;
}

} // namespace

// Each test builds its managers on one signed-in client and drives them by two means: the
// simulated relays decide how pairing goes, and the manual clock decides when a timer comes due.
class TurnMngTest : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one, so the
        // failure has to be checked here before the client is built on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        iot = signed_in_iot();
        ASSERT_TRUE(iot);
    }

    // A manager started on a relay reply naming the given servers.
    std::shared_ptr<session_turn_mng_impl> started(const std::vector<int> &ports, const std::vector<int> &times,
                                                   const QString &extra)
    {
        // The reply has to be in place before start, because start sends the relay request that
        // consumes it. ports and times run in parallel: times[i] is the start delay in
        // milliseconds of the server at ports[i]. extra is pasted into the reply body as raw JSON
        // and so begins with a comma when it is not empty.
        set_relay_replies({{"ok", relay_body(ports, times, extra)}});
        auto m = make_manager_for(iot);
        m->start("test");
        return m;
    }
    std::shared_ptr<client_mng_iot> iot;
};

// Relay 0 pairs normally and relay 1 accepts the pairing request without answering, so the winner
// is known in advance and the loser is still waiting when the race is decided.
TEST_F(TurnMngTest, FirstSessionToPairWinsAndTheOkReportCoversEverySession)
{
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{}, QJsonObject{{"pair", "silent"}}});
    auto m = started(ports, {0, 0}, R"(,"create_time":5000,"report_log":true)");
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_TRUE(st[0].is_turn);
    EXPECT_EQ(st[0].status, pm_success);
    EXPECT_EQ(st[0].manager, static_cast<const session_turn_mng *>(m.get()));
    EXPECT_EQ(st[0].did, k_did);
    EXPECT_NE(st[0].msg.find("=is_win=, turn_server"), std::string::npos) << st[0].msg;
    EXPECT_EQ(m->get_uuid(), "relay-uuid-1");

    const QJsonArray req = heads_for("/iot/p2p/relay");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].toObject().value("did").toString(), QString(k_did));

    // The report is a separate request that goes out after the status has been delivered, so its
    // arrival has to be waited for.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay/log").size() == 1; }));
    const QJsonObject report =
        QJsonDocument::fromJson(heads_for("/iot/p2p/relay/log")[0].toObject().value("body").toString().toUtf8())
            .object();
    EXPECT_EQ(report.value("result").toString(), "ok");
    EXPECT_EQ(report.value("uuid").toString(), "relay-uuid-1");
    const QJsonObject status = report.value("status").toObject();
    EXPECT_EQ(status.value("uuid").toString(), "relay-uuid-1");
    const QJsonArray iot_log = status.value("iot").toArray();
    ASSERT_EQ(iot_log.size(), 1);
    EXPECT_EQ(iot_log[0].toObject().value("msg").toString(), "recv_iot_list");
    const QJsonArray turn = status.value("turn").toArray();
    ASSERT_EQ(turn.size(), 2) << "the winner's entry and the loser's";
    QStringList states;
    for (const auto &e : turn)
        states << e.toObject().value("state").toString();
    // The entries may come in either order, so the states are sorted before they are compared.
    states.sort();
    EXPECT_EQ(states, (QStringList{"pair ok", "pair wait"}));
    const QString reported = heads_for("/iot/p2p/relay/log")[0].toObject().value("body").toString();
    EXPECT_FALSE(reported.contains(QString::number(k_random))) << "pairing values stay out of the report";

    // Manager state is read inside a step on the manager's own loop, where it cannot change
    // halfway through the checks. on_mng returns once that step has run, which is why the lambdas
    // can capture locals by reference.
    on_mng(m, [&] {
        ASSERT_TRUE(m->winner());
        // Every slot is empty after the race: the winner has moved to its own place and the loser
        // has been let go.
        for (const auto &slot : m->turns())
            EXPECT_FALSE(slot);
        EXPECT_TRUE(m->log_sent());
        EXPECT_EQ(m->iot_log().size(), 0u) << "the report took the step list over";
        turn_session_status again;
        again.status = pm_success;
        again.session = m->winner().get();
        // Once a winner is set, any further success is refused with -34, even one that names the
        // winner itself.
        EXPECT_EQ(m->handle_turn_status(again), -34);
    });
    ASSERT_TRUE(yd::test::waitUntil([&] { return relay_log(1).value("connections").toInt() == 1; }));
}

// Three ways for a reply to be unusable: a return code other than ok, a server list from which no
// relay can be set up, and a body that does not parse. Each ends the attempt with one failure
// status and leaves the manager stopped with no sessions.
TEST_F(TurnMngTest, RefusedRepliesEndTheAttemptWithTheirText)
{
    struct row {
        QString ret, body, text;
    } rows[] = {
        {"e_no_relay", "{}", "<iot_sess_callback>, get_iot_list_cb_ret_error:e_no_relay"},
        {"ok", R"({"server_list":[{"ip":"","port":1}]})", "<iot_sess_callback>, <init_turn_info> failed"},
        {"ok", "not json", "<iot_sess_callback>, parse_json_body_error"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        // The status list is shared by all rows, so the previous row's failure has to go before
        // wait_statuses(1) can mean this row's.
        statuses.clear();
        set_relay_replies({{r.ret, r.body}});
        auto m = make_manager_for(iot);
        m->start("test");
        const auto st = wait_statuses(1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_fail);
        EXPECT_EQ(st[0].msg, r.text.toStdString());
        on_mng(m, [&] {
            EXPECT_FALSE(m->is_running());
            EXPECT_TRUE(m->turns().empty());
        });
    }
    EXPECT_EQ(heads_for("/iot/p2p/relay/log").size(), 0) << "no report without a good reply";
}

// The manager waits for the largest start delay plus the pairing time: max(3000, 0) + 1000 = 4000
// ms. Counting from the pairing time alone would give up at 1000 ms, before the first server had
// even been tried.
TEST_F(TurnMngTest, PairTimeOutSpansTheSlowestServerAndReportsTheServerList)
{
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"pair", "silent"}}, QJsonObject{{"pair", "silent"}}});
    // The first server starts late; the last one at once.
    auto m = started(ports, {3000, 0}, R"(,"create_time":1000,"report_log":true)");
    // The time-out reads 0 until the relay reply has been handled, so a non-zero value shows that
    // the sessions exist and the clock may be moved.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        uint32_t t = 0;
        on_mng(m, [&] { t = m->pair_timeout_ms(); });
        return t != 0;
    }));
    on_mng(m, [&] { EXPECT_EQ(m->pair_timeout_ms(), 4000u); });
    // The second server must be pairing before time moves on; otherwise its 1000 ms would start to
    // count from a later moment.
    ASSERT_TRUE(relay_got(1, relay_msg_type::pair_req));
    clk->advance(1000); // the second server's own pairing time is up
    // An empty step serves as a barrier: when it returns, whatever was queued on the manager's
    // loop before it has run, including the expiries that the clock has just released.
    on_mng(m, [] {});
    clk->advance(2000);
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req)) << "the first server is tried after its delay";
    // 1000 + 2000 + 999 = 3999 ms, one short of the limit. The next advance by 1 reaches 4000.
    clk->advance(999);
    on_mng(m, [] {});
    EXPECT_EQ(statuses.size(), 0u) << "the late server still has time to pair";
    clk->advance(1);
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].status, pm_fail);

    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay/log").size() == 1; }));
    const QJsonObject report =
        QJsonDocument::fromJson(heads_for("/iot/p2p/relay/log")[0].toObject().value("body").toString().toUtf8())
            .object();
    EXPECT_EQ(report.value("result").toString(), "fail");
    // The second server failed first: its pair log was collected then.
    const QJsonArray turn = report.value("status").toObject().value("turn").toArray();
    // The first server's pairing time ends at the same 4000 ms as the manager's own wait, so its
    // entry may or may not have been collected. The second server's entry is the one that must be
    // there.
    ASSERT_GE(turn.size(), 1);
    QStringList hosts;
    for (const auto &e : turn)
        hosts << e.toObject().value("host").toString();
    EXPECT_TRUE(hosts.contains(QString("127.0.0.1:%1").arg(ports[1]))) << hosts.join(' ').toStdString();
}

// With no create_time in the reply the default of 5000 ms applies, so the wait is 2000 + 5000 =
// 7000 ms. The timer text names the pairing time, 5000, and not the whole wait.
TEST_F(TurnMngTest, PairTimerTextNamesTheCreateTimeAndListsTheServers)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"pair", "silent"}}});
    // No create time: the default pairing time follows the start delay.
    auto m = started(ports, {2000}, R"(,"report_log":false)");
    ASSERT_TRUE(yd::test::waitUntil([&] {
        uint32_t t = 0;
        on_mng(m, [&] { t = m->pair_timeout_ms(); });
        return t != 0;
    }));
    on_mng(m, [&] {
        EXPECT_EQ(m->pair_timeout_ms(), 7000u);
        EXPECT_EQ(m->config()->create_time, 5000u);
    });
    clk->advance(6999);
    on_mng(m, [] {});
    EXPECT_EQ(statuses.size(), 0u);
    clk->advance(1);
    const auto st = wait_statuses(1);
    ASSERT_GE(st.size(), 1u);
    EXPECT_EQ(st[0].status, pm_fail);
    // The session's own pairing timer and the manager's timer come due at the same instant.
    // Whichever is handled first supplies the text, so both are accepted.
    EXPECT_TRUE(st[0].msg == "timer_create_time_timeout:5000" || st[0].msg == "all_turns_failed") << st[0].msg;
    EXPECT_EQ(heads_for("/iot/p2p/relay/log").size(), 0) << "report_log false sends no report";
}

// A reply that names no usable pairing time still gives a relay that starts
// at once the time to connect and pair.
TEST_F(TurnMngTest, RepliesWithoutASanePairTimeStillPair)
{
    const struct {
        const char *name;
        const char *extra;
    } cases[] = {
        {"absent", ""},
        {"zero", R"(,"create_time":0)"},
        {"beyond any wait", R"(,"create_time":4000000000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        // The relay answers the pairing a moment later, as one across the
        // internet would; the clock moves on while it does.
        const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"pair_delay_ms", 300}}});
        auto m = started(ports, {0}, QLatin1String(c.extra));
        // The sessions must exist before the clock moves, or the advance below would pass before
        // any pairing timer was armed.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool r = false;
            on_mng(m, [&] { r = !m->turns().empty(); });
            return r;
        }));
        // One millisecond is enough to expire a wait of zero, so a create_time of 0 taken
        // literally would fail the attempt here, while the relay is still holding its answer back.
        clk->advance(1);
        const auto st = wait_statuses(1);
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_success) << st[0].msg;
        on_mng(m, [&] {
            EXPECT_EQ(m->config()->create_time, 5000u);
            EXPECT_EQ(m->pair_timeout_ms(), 5000u);
        });
        // The manager of this case is stopped, and the stop is seen through by the empty step,
        // before the next case clears the shared status list.
        m->stop("case end");
        on_mng(m, [] {});
    }
}

// A wait that came due just as its timer was cancelled still completes
// without an error; the step that cancelled it decides, not the late expiry.
TEST_F(TurnMngTest, ATimerThatCameDueAsItWasCancelledChangesNothing)
{
    // The first relay's own pair ok comes late, after this test's one; the
    // second never pairs.
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"pair_delay_ms", 1500}}, QJsonObject{{"pair", "silent"}}});

    // Pair timer against the first success: the winner stays.
    {
        auto m = started({ports[0]}, {0}, R"(,"create_time":2000)");
        ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));
        // The whole race is staged within one step on the loop. The expiries released by advance
        // cannot run until the step returns, so the pair ok handed in below is processed first and
        // the cancelled timers complete after it.
        on_mng(m, [&] {
            ASSERT_EQ(m->pair_timeout_ms(), 2000u);
            ASSERT_EQ(m->turns().size(), 1u);
            std::shared_ptr<session_turn> s = m->turns()[0];
            ASSERT_TRUE(s);
            clk->advance(2000); // both pair timers' expiries are queued behind this step
            bool alive = false;
            // The pair ok is handed straight to the session, with no body, in place of the relay's
            // own, which is held back for 1500 ms and would arrive too late to stage the order.
            EXPECT_EQ(s->dispatch_msg(relay_msg_type::pair_ok, nullptr, 0, alive), 0);
        });
        on_mng(m, [] {});
        // Work may also be pending on the other loops of the pool, so all of them are drained
        // before the status list is read without waiting.
        drain_net_pool();
        const auto st = statuses.all();
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].status, pm_success);
        on_mng(m, [&] {
            EXPECT_TRUE(m->is_running());
            ASSERT_TRUE(m->winner());
            EXPECT_TRUE(m->winner()->paired());
            // The step list would hold a pair_timeout entry if the late expiry had been acted on,
            // even where the status itself stayed right.
            for (const auto &e : m->iot_log())
                EXPECT_NE(e["msg"].asString(), "pair_timeout");
        });
        m->stop("next");
        on_mng(m, [] {});
        drain_net_pool();
    }
    statuses.clear();

    // Request timer against the relay reply: pairing goes on.
    sim.command("set_relay", QJsonObject{{"replies", QJsonArray{QJsonObject{{"silent", true}}}}});
    // The first half of this test has already sent a relay request, so the new one is recognised
    // by the count going up by one.
    const int asked = heads_for("/iot/p2p/relay").size();
    // On the loop the IoT request manager does not run on: that one must
    // go on while this one is held.
    io_context &loop = &iot->ctx() == &net_pool().at(0) ? net_pool().at(1) : net_pool().at(0);
    // The manager is built by hand here because the test has to choose its loop.
    auto m = std::make_shared<session_turn_mng_impl>(loop, k_did, iot, client_base::take_serial());
    relay_managers.push_back(m);
    m->start("test");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay").size() == asked + 1; }));
    // This is the number of open requests while the relay request is unanswered. It drops once the
    // client has taken the reply in, which is how the test can tell that the reply arrived
    // although the manager's loop is held.
    const size_t requests = iot->take_snapshot().requests;
    ASSERT_GT(requests, 0u);
    // Hold the manager's loop while the reply is posted to it and the
    // request timer comes due behind that.
    {
        loop_hold hold(m->ctx());
        sim.command("relay_reply", QJsonObject{{"body", relay_body({ports[1]}, {0}, R"(,"create_time":5000)")}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return iot->take_snapshot().requests < requests; }));
        iot->ctx().sync_post([] {}, __func__, __LINE__); // the reply's dispatch has posted its handling
        // The full 15000 ms request wait passes while the loop is held, so the expiry is queued
        // behind the reply. When the hold ends with this block, the loop handles the reply first
        // and the expiry second.
        clk->advance(15000);
    }
    on_mng(m, [] {});
    drain_net_pool();
    EXPECT_EQ(statuses.size(), 0u);
    on_mng(m, [&] {
        EXPECT_TRUE(m->is_running());
        // The session is still pairing, since its relay stays silent. Its 5000 ms are counted from
        // after the jump of the clock, because the reply was handled only once the hold was
        // released.
        ASSERT_EQ(m->turns().size(), 1u);
        EXPECT_TRUE(m->turns()[0]);
        for (const auto &e : m->iot_log())
            EXPECT_NE(e["msg"].asString(), "iot_timeout");
    });
}

// Both relays drop the session during pairing. One failure alone must not end the attempt; the
// status comes when the last session has gone, and the report then carries both entries.
TEST_F(TurnMngTest, AllSessionsFailingReportsOnceWithTheLastStatus)
{
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"pair", "drop"}}, QJsonObject{{"pair", "drop"}}});
    auto m = started(ports, {0, 0}, R"(,"report_log":true)");
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].status, pm_fail);
    EXPECT_EQ(st[0].msg, "all_turns_failed");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay/log").size() == 1; }));
    const QJsonObject report =
        QJsonDocument::fromJson(heads_for("/iot/p2p/relay/log")[0].toObject().value("body").toString().toUtf8())
            .object();
    EXPECT_EQ(report.value("result").toString(), "fail");
    EXPECT_EQ(report.value("status").toObject().value("turn").toArray().size(), 2);
    // 20000 ms is beyond both the 15000 ms request wait and the 5000 ms default pairing time, so a
    // timer left armed would show up here as a second status or report.
    clk->advance(20000);
    on_mng(m, [] {});
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_EQ(heads_for("/iot/p2p/relay/log").size(), 1);
}

// The relay request stays unanswered in both halves. The first attempt ends by its 15000 ms timer,
// the second because business is started while there is no winner to carry it.
TEST_F(TurnMngTest, RequestTimeOutAndBusinessWithoutAWinner)
{
    sim.command("set_relay", QJsonObject{{"replies", QJsonArray{QJsonObject{{"silent", true}}}}});
    auto m = make_manager_for(iot);
    m->start("test");
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay").size() == 1; }));
    // The platform may have the request before the manager's start step has
    // armed the 15 s timer (it does so once the request is handed over):
    // time moves only after that step, or the timer would count from later.
    on_mng(m, [] {});
    // The uuid comes with the relay reply, so it is empty until then.
    EXPECT_EQ(m->get_uuid(), "");
    clk->advance(14999);
    on_mng(m, [] {});
    EXPECT_EQ(statuses.size(), 0u);
    clk->advance(1);
    auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "timer_get_list_time_timeout:15000");
    EXPECT_EQ(heads_for("/iot/p2p/relay/log").size(), 0);

    statuses.clear();
    auto m2 = make_manager_for(iot);
    m2->start("test");
    // The simulator's request count runs on from the first manager, hence 2.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay").size() == 2; }));
    m2->start_business("early", business_task(3));
    st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "<start_business_in_loop>, but_turn_is_null");
    on_mng(m2, [&] { EXPECT_FALSE(m2->is_running()); });
}

TEST_F(TurnMngTest, AStrangerSuccessStopsThePairingSessionsAndLateReportsFindAStoppedManager)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"pair", "silent"}}});
    auto m = started(ports, {0}, "");
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));

    // This session sits in none of the manager's slots and has no sink, so it reports to nobody.
    // Its success is handed to the manager by hand.
    auto stranger = std::make_shared<session_turn>(m->ctx(), k_did, std::weak_ptr<turn_status_sink>(), 0);
    on_mng(m, [&] {
        ASSERT_EQ(m->turns().size(), 1u);
        turn_session_status st;
        st.status = pm_success;
        st.session = stranger.get();
        // A success from a session that is in no slot returns -35 and sets no winner, yet the
        // sessions still pairing are stopped as they would be after a real win.
        EXPECT_EQ(m->handle_turn_status(st), -35);
        EXPECT_FALSE(m->winner());
        EXPECT_FALSE(m->turns()[0]) << "the session in the slot was stopped";
    });
    // The stopped session's own close then ends the attempt: it was the last.
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].msg, "all_turns_failed");
    EXPECT_EQ(st[0].status, pm_fail);

    m->stop("bye");
    on_mng(m, [&] {
        EXPECT_FALSE(m->is_running());
        EXPECT_TRUE(m->turns().empty());
        turn_session_status st;
        st.status = pm_success;
        // A stopped manager answers -33 before the session matters, so the status can leave its
        // session unset. notify_status likewise refuses with -1 and delivers nothing.
        EXPECT_EQ(m->handle_turn_status(st), -33);
        session_turn_mng_impl::p2p_notify late;
        late.msg = "late";
        late.status = pm_success;
        EXPECT_EQ(m->notify_status(late), -1);
    });
}

TEST_F(TurnMngTest, TheWinnerCarriesTheBusinessAndItsEndAck)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"frames_per_batch", 2}, {"batches", 1}}});
    auto m = started(ports, {0}, R"(,"create_time":5000)");
    ASSERT_EQ(wait_statuses(1).size(), 1u);

    // Talk before the business has started is dropped.
    const std::vector<uint8_t> talk = talk_frame(32);
    // This frame must leave no trace: the count at the relay further down expects one talk frame,
    // the one sent after the business has started.
    m->send_talk_data(talk.data(), talk.size(), 3);
    p2p_task task = business_task(3, 3);
    m->start_business("test", task);
    ASSERT_TRUE(yd::test::waitUntil([&] { return stream->frames.size() >= 3; }));
    ASSERT_TRUE(yd::test::waitUntil([&] { return statuses.size() >= 2; }));
    auto st = statuses.all();
    EXPECT_EQ(st[1].status, pm_all_end);
    EXPECT_EQ(st[1].msg, "file_all_end");
    EXPECT_EQ(st[1].conn_id, 3u);
    EXPECT_EQ(st[1].net, task.net);

    std::vector<uint8_t> copy = talk;
    m->send_talk_data(copy.data(), copy.size(), 3);
    // Wiping the buffer right after the call shows that send_talk_data has taken its own copy,
    // since the sending itself happens later on the loop. Without the copy the relay could receive
    // zeros in place of the frame.
    std::fill(copy.begin(), copy.end(), 0); // the caller's buffer is reused at once
    m->request_more_packet(3);
    ASSERT_TRUE(relay_got(0, channel_msg_type::need_frame));
    // The relay's message list is read once below without polling, so the talk frame has to have
    // arrived before that.
    ASSERT_TRUE(relay_got(0, channel_msg_type::frame));
    size_t talk_frames = 0;
    for (const auto &msg : relay_messages(0)) {
        const QJsonObject o = msg.toObject();
        if (o.value("type").toInt() != channel_msg_type::frame)
            continue;
        ++talk_frames;
        // The relay sees the whole frame, header included: 40 + 32 = 72 bytes.
        EXPECT_EQ(o.value("length").toInt(), int(talk.size()));
        EXPECT_TRUE(o.value("hex").toString().startsWith("5944466d")) << "the frame's own bytes, not the reused buffer";
    }
    EXPECT_EQ(talk_frames, 1u) << "the early talk frame was dropped";

    m->send_end(3, "relay-uuid-1");
    // Other statuses may come in between, so the test looks for the text of the latest one and not
    // for a fixed count.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        const auto all = statuses.all();
        return !all.empty() && all.back().msg == "all_turns_failed";
    }));
    const port_map_status last = statuses.all().back();
    // The text is the same as for a failed race, but the status tells them apart: a winner that
    // closes after the end was sent gives pm_end_ack, not pm_fail.
    EXPECT_EQ(last.status, pm_end_ack);
    ASSERT_TRUE(last.last_frame_info.has_value());
    EXPECT_EQ(last.last_frame_info->kind, 3);
    on_mng(m, [&] {
        EXPECT_TRUE(m->is_running()) << "an end ack does not stop the manager";
        EXPECT_FALSE(m->winner());
    });
}

TEST_F(TurnMngTest, StopWhilePairingStopsEverySessionAndReportsNothing)
{
    const std::vector<int> ports =
        start_relays(QJsonArray{QJsonObject{{"pair", "silent"}}, QJsonObject{{"pair", "silent"}}});
    auto m = started(ports, {0, 0}, R"(,"report_log":true)");
    ASSERT_TRUE(relay_got(0, relay_msg_type::pair_req));
    ASSERT_TRUE(relay_got(1, relay_msg_type::pair_req));
    std::vector<std::shared_ptr<session_turn>> sessions;
    // The copied pointers keep the sessions alive after stop has emptied the manager's slots, so
    // their own state can still be looked at.
    on_mng(m, [&] { sessions = m->turns(); });
    ASSERT_EQ(sessions.size(), 2u);

    m->stop("bye");
    on_mng(m, [&] {
        EXPECT_FALSE(m->is_running());
        EXPECT_FALSE(m->started());
        EXPECT_TRUE(m->turns().empty());
        EXPECT_EQ(m->seq(), 0) << "the relay request is cancelled";
    });
    // Stopping the manager does not mean that the sessions have finished at that same moment, so
    // each one is polled until it no longer runs.
    for (auto &s : sessions)
        ASSERT_TRUE(yd::test::waitUntil([&] {
            bool stopped = false;
            on_mng(m, [&] { stopped = !s->is_running(); });
            return stopped;
        }));
    on_mng(m, [&] {
        turn_session_status st;
        st.status = pm_success;
        // This session did belong to the manager, and the answer is still -33: having been stopped
        // outweighs where the success comes from.
        st.session = sessions[0].get();
        EXPECT_EQ(m->handle_turn_status(st), -33);
    });
    clk->advance(20000);
    on_mng(m, [] {});
    EXPECT_EQ(statuses.size(), 0u) << "a stopped manager reports nothing";
    EXPECT_EQ(heads_for("/iot/p2p/relay/log").size(), 0);
}

TEST_F(TurnMngTest, PairingValuesNeverReachTheLog)
{
    // The process id in the name keeps test processes running side by side from writing to the
    // same log file.
    const std::string path = ::testing::TempDir() + "relay_secret_log_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    log::start(log::instance(), path, 1, 1);
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{}});
    auto m = started(ports, {0}, R"(,"report_log":true)");
    ASSERT_EQ(wait_statuses(1).size(), 1u);
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/iot/p2p/relay/log").size() == 1; }));
    on_mng(m, [] {});
    log::release(log::instance());
    std::ifstream in(path);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // A line known to be written is looked for first. On an empty or missing log the two checks
    // that follow would pass without proving anything.
    ASSERT_NE(text.find("<handle_log_success>, uuid:relay-uuid-1"), std::string::npos) << "the log was written";
    EXPECT_EQ(text.find(std::to_string(k_random)), std::string::npos) << "\"random\" is a pairing value";
    EXPECT_EQ(text.find(k_pair_id), std::string::npos) << "the relay id is a pairing value";
}

TEST_F(TurnMngTest, TalkCrossesTheRelayToTheDevice)
{
    const std::vector<int> ports = start_relays(QJsonArray{QJsonObject{{"two_legs", true}}});
    // The device takes its place at relay 0 before the manager starts, so the other end is there
    // when the session pairs.
    sim.command("relay_site", QJsonObject{{"op", "device"}, {"server", 0}});
    auto m = started(ports, {0}, R"(,"create_time":5000)");
    const auto st = wait_statuses(1);
    ASSERT_EQ(st.size(), 1u);
    ASSERT_EQ(st[0].status, pm_success);

    m->start_business("talk", business_task(8, 6));
    // The device's log is fetched anew on each poll and searched for the message type, so the
    // order of arrival and other messages in between do not matter.
    auto device_got = [&](int type) {
        return yd::test::waitUntil([&] {
            const QJsonArray r =
                sim.command("relay_site", QJsonObject{{"op", "device_log"}, {"device", 0}}).value("received").toArray();
            for (const auto &t : r)
                if (t.toInt() == type)
                    return true;
            return false;
        });
    };
    // Talk sent before the business has started is dropped, so the test waits for the talk request
    // to arrive before it sends any frames.
    ASSERT_TRUE(device_got(channel_msg_type::dual_talk)) << "the talk request reached the device";
    const std::vector<uint8_t> talk = talk_frame(48);
    for (int i = 0; i < 3; ++i)
        m->send_talk_data(talk.data(), talk.size(), 8);
    ASSERT_TRUE(device_got(channel_msg_type::frame));
    size_t frames = 0;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        // Each poll reads the relay's full message list again, so the count restarts from zero;
        // otherwise frames would be counted once per poll.
        frames = 0;
        for (const auto &msg : relay_messages(0))
            frames += msg.toObject().value("type").toInt() == channel_msg_type::frame;
        return frames == 3;
    })) << frames;
}
