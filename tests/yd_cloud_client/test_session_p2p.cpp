// The per-device P2P task manager over fake STUN and relay managers: which
// slots start, which stream gets which path with which bind code, the move
// of relayed streams to a punched path, failures, black lists and the tick.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "session_p2p.h"
#include "stream_net.h"
#include "p2p/transport_stand_in.h"

using namespace yd_cloud;

namespace {

struct fake_stun : session_stun_mng {
    p2p_manager_args args;
    std::vector<std::string> calls;
    std::set<uint32_t> streams;
    uint32_t limit = 0xFFFFFFFFu;
    std::vector<std::pair<uint32_t, std::string>> businesses; // conn_id, relay uuid
    void start(const std::string &) override { calls.push_back("start"); }
    void stop(const std::string &msg, uint32_t conn_id) override
    {
        calls.push_back("stop:" + std::to_string(conn_id) + ":" + msg);
    }
    void start_business(const std::string &, const p2p_task &task, const std::string &uuid) override
    {
        businesses.emplace_back(task.conn_id, uuid);
    }
    void add_stream_count(uint32_t conn_id, const std::string &) override { streams.insert(conn_id); }
    void del_stream_count(uint32_t conn_id, const std::string &) override { streams.erase(conn_id); }
    bool can_add_stream() override { return streams.size() < limit; }
    void stop_cache_msg(uint32_t conn_id) override { calls.push_back("stop_cache_msg:" + std::to_string(conn_id)); }
    void after_return_foreground() override { calls.push_back("foreground"); }
    int stops() const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c.rfind("stop:", 0) == 0;
        return n;
    }
};

struct fake_turn : session_turn_mng {
    p2p_manager_args args;
    std::string uuid = "relay-uuid";
    std::vector<std::string> calls;
    std::vector<uint32_t> businesses;
    void start(const std::string &) override { calls.push_back("start"); }
    void stop(const std::string &msg) override { calls.push_back("stop:" + msg); }
    void start_business(const std::string &, const p2p_task &task) override { businesses.push_back(task.conn_id); }
    std::string get_uuid() override { return uuid; }
    void send_end(uint32_t ptcp, const std::string &u) override
    {
        calls.push_back("send_end:" + std::to_string(ptcp) + ":" + u);
    }
    void after_return_foreground() override { calls.push_back("foreground"); }
};

class TaskManager : public ::testing::Test {
protected:
    io_context ctx;
    std::shared_ptr<session_p2p> s = std::make_shared<session_p2p>(ctx, "did-1");
    std::vector<std::shared_ptr<fake_stun>> stuns;
    std::vector<std::shared_ptr<fake_turn>> turns;
    std::vector<char> made; // 's' or 't' in creation order
    int complex_requests = 0;

    void SetUp() override
    {
        p2p_manager_factory f;
        f.make_stun = [this](const p2p_manager_args &a) {
            auto m = std::make_shared<fake_stun>();
            m->args = a;
            stuns.push_back(m);
            made.push_back('s');
            return m;
        };
        f.make_turn = [this](const p2p_manager_args &a) {
            auto m = std::make_shared<fake_turn>();
            m->args = a;
            turns.push_back(m);
            made.push_back('t');
            return m;
        };
        s->set_manager_factory(f);
        s->set_complex_stun_sink([this](uint32_t serial, const std::shared_ptr<session_p2p> &who) {
            EXPECT_EQ(serial, s->serial());
            EXPECT_EQ(who, s);
            ++complex_requests;
        });
    }

    std::shared_ptr<stream_net> stream()
    {
        // Started, with a stream: a binding is taken only then.
        std::shared_ptr<stream_net> net = transport_test::started_transport::make(ctx, this, 1, ctx);
        p2p_task t;
        t.did = "did-1";
        t.net = net.get();
        t.conn_id = net->serial();
        t.net_ref = net;
        t.is_stream = true;
        EXPECT_EQ(s->add_task(t), 0);
        return net;
    }
    p2p_task task_of(const std::shared_ptr<stream_net> &net) const
    {
        p2p_task t;
        t.did = "did-1";
        t.net = net.get();
        t.conn_id = net->serial();
        return t;
    }
    stream_net::binding bound(const std::shared_ptr<stream_net> &net)
    {
        ctx.restart();
        ctx.poll();
        return net->current_binding();
    }
    static port_map_status status_of(bool turn, const void *manager, uint32_t slot, int32_t code, uint32_t conn_id)
    {
        port_map_status st;
        st.is_turn = turn;
        st.did = "did-1";
        st.status = code;
        st.conn_id = conn_id;
        st.manager = manager;
        st.slot_id = slot;
        return st;
    }
    static port_map_status status(fake_turn *m, int32_t code, uint32_t conn_id = 0)
    {
        return status_of(true, static_cast<session_turn_mng *>(m), m->args.serial, code, conn_id);
    }
    static port_map_status status(fake_stun *m, int32_t code, uint32_t conn_id = 0)
    {
        port_map_status st = status_of(false, static_cast<session_stun_mng *>(m), m->args.serial, code, conn_id);
        st.uuid = "stun-uuid";
        return st;
    }
    const p2p_task &stored(const std::shared_ptr<stream_net> &net) const { return s->all_tasks().at(net->serial()); }
};

} // namespace

TEST_F(TaskManager, OnlineStartsOneRelayThenOnePunchAndASecondOnlineAddsNoSlots)
{
    s->set_iot(this, {});
    s->process_dids_online();
    ASSERT_EQ(made, (std::vector<char>{'t', 's'}));
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
    EXPECT_EQ(s->stun_punching_list().size(), 1u);
    EXPECT_TRUE(s->turn_waiting_list().empty());
    EXPECT_TRUE(s->stun_waiting_list().empty());
    // Each manager is made with its slot's key and the device's context.
    EXPECT_EQ(turns[0]->args.serial, s->turn_punching_list().begin()->first);
    EXPECT_EQ(stuns[0]->args.serial, s->stun_punching_list().begin()->first);
    EXPECT_EQ(stuns[0]->args.did, "did-1");
    EXPECT_EQ(stuns[0]->args.iot_context, this);
    EXPECT_EQ(stuns[0]->args.stun_index, 0u);
    EXPECT_TRUE(stuns[0]->args.easy_stun);
    EXPECT_EQ(stuns[0]->calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(s->stun_counter(), 1u);

    s->process_dids_online();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
    EXPECT_EQ(s->stun_punching_list().size(), 1u);
}

TEST_F(TaskManager, ARelayServesTheLowestWaitingStreamAndAParkedRelayGoesToTheNextNewStream)
{
    auto a = stream(); // offline: both wait without a path
    auto b = stream();
    s->process_dids_online();
    ASSERT_EQ(turns.size(), 1u);
    // Each new stream with nothing parked adds a relay slot while online; these
    // came before, so only the online slot exists.
    EXPECT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_success), 1), 0);
    EXPECT_EQ(stored(a).turn, turns[0]);
    EXPECT_FALSE(stored(b).turn);
    EXPECT_EQ(bound(a).turn, turns[0]);
    EXPECT_EQ(bound(a).code, 1);
    EXPECT_EQ(turns[0]->businesses, (std::vector<uint32_t>{a->serial()}));
    // No other relay slot existed: a fresh one is started at once.
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);

    EXPECT_EQ(s->handle_port_map_status(status(turns[1].get(), pm_success), 2), 0);
    EXPECT_EQ(stored(b).turn, turns[1]);
    ASSERT_EQ(turns.size(), 3u);
    // Nobody waits now: the third relay is parked when it comes up...
    EXPECT_EQ(s->handle_port_map_status(status(turns[2].get(), pm_success), 3), 0);
    EXPECT_EQ(s->turn_successed_list().size(), 1u);
    EXPECT_TRUE(s->turn_punching_list().empty());
    // ...and the next stream takes it with code 0, and one spare is started.
    auto c = stream();
    EXPECT_EQ(stored(c).turn, turns[2]);
    EXPECT_EQ(bound(c).code, 0);
    EXPECT_TRUE(s->turn_successed_list().empty());
    EXPECT_EQ(turns.size(), 4u);
    // A report from a manager that does not hold the slot changes nothing.
    auto stray = std::make_shared<fake_turn>();
    stray->args.serial = turns[3]->args.serial;
    EXPECT_EQ(s->handle_port_map_status(status(stray.get(), pm_success), 4), -1);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
    // "all_end" and unknown codes are ignored.
    EXPECT_EQ(s->handle_port_map_status(status(turns[3].get(), pm_all_end), 4), 0);
    EXPECT_EQ(s->handle_port_map_status(status(turns[3].get(), 9), 4), 0);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
}

TEST_F(TaskManager, APunchedPathIsSharedUpToItsLimitAndRelayedStreamsMoveOverToIt)
{
    s->process_dids_online();
    auto a = stream(), b = stream(), c = stream(), d = stream();
    // Each stream found nothing: four relay slots in all, one STUN slot.
    ASSERT_EQ(turns.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        ASSERT_EQ(s->handle_port_map_status(status(turns[i].get(), pm_success), 1), 0);
    turns[3]->uuid.clear(); // d's relay has no uuid yet: it cannot move
    stuns[0]->limit = 2;
    EXPECT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success), 2), 0);
    EXPECT_EQ(s->stun_successed_list().size(), 1u);
    EXPECT_TRUE(stored(a).is_switching);
    EXPECT_TRUE(stored(b).is_switching);
    EXPECT_FALSE(stored(c).stun);
    EXPECT_FALSE(stored(d).stun);
    EXPECT_EQ(stuns[0]->businesses,
              (std::vector<std::pair<uint32_t, std::string>>{{a->serial(), "relay-uuid"}, {b->serial(), "relay-uuid"}}));
    EXPECT_EQ(stuns[0]->streams, (std::set<uint32_t>{a->serial(), b->serial()}));
    // Still on the relay until the device acknowledges.
    EXPECT_EQ(bound(a).turn, turns[0]);
    // The streams left over asked for more punching, once: a second STUN manager.
    ASSERT_EQ(stuns.size(), 2u);
    EXPECT_EQ(stuns[1]->args.stun_index, 1u);

    // The device acknowledges the move of a: the relay ends it, the stream binds to STUN.
    auto ack = status(stuns[0].get(), pm_change_ack, a->serial());
    ack.ptcp = 7;
    EXPECT_EQ(s->handle_port_map_status(ack, 3), 0);
    EXPECT_EQ(turns[0]->calls.back(), "send_end:7:stun-uuid");
    EXPECT_EQ(bound(a).stun, stuns[0]);
    EXPECT_EQ(bound(a).code, 2);
    // A channel report for the stream is only logged.
    EXPECT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success, a->serial()), 3), 0);
    // The relay confirms the end: the move is complete.
    auto end = status(turns[0].get(), pm_end_ack, a->serial());
    end.last_frame_info = resume_info{1, 1, 49, 1000, 2000, 77};
    EXPECT_EQ(s->handle_port_map_status(end, 4), 0);
    EXPECT_FALSE(stored(a).turn);
    EXPECT_EQ(stored(a).stun, stuns[0]);
    EXPECT_TRUE(stored(a).is_switching);
    EXPECT_TRUE(bound(a).switched);
    EXPECT_EQ(a->info().resume().last_video_frame_no, 77u);
    EXPECT_EQ(stuns[0]->calls.back(), "stop_cache_msg:" + std::to_string(a->serial()));
    EXPECT_TRUE(s->all_tasks_black_list().empty());

    // b's relay fails before its move completes: the STUN side is stopped and
    // the stream waits in the black list for the next tick.
    EXPECT_EQ(s->handle_port_map_status(status(turns[1].get(), pm_fail, b->serial()), 5), 0);
    EXPECT_EQ(s->all_tasks_black_list().count(b->serial()), 1u);
    EXPECT_EQ(s->all_tasks_black_list().at(b->serial()).after_time, 6u);
    EXPECT_FALSE(s->all_tasks_black_list().at(b->serial()).stun);
    EXPECT_FALSE(s->all_tasks_black_list().at(b->serial()).is_switching);
    EXPECT_EQ(stuns[0]->streams.count(b->serial()), 0u);
    EXPECT_EQ(stuns[0]->calls.back(),
              "stop:" + std::to_string(b->serial()) + ":turn_switch_to_stun_failed_because_turn_is_failed");
    EXPECT_EQ(bound(b).unbinds, 1u);
    EXPECT_FALSE(bound(b).last_unbind_business_failed);
    // At the tick it returns and takes the room the punched path has again.
    s->handle_timer(6);
    EXPECT_EQ(stored(b).stun, stuns[0]);
    EXPECT_EQ(bound(b).code, 0);
}

TEST_F(TaskManager, RelayFailuresBlackListOrGiveUpTheStream)
{
    struct row {
        int32_t code;
        bool switching;
        bool given_up;
    } rows[] = {{pm_fail, false, false}, {pm_end_ack, false, false}, {pm_business_error, false, true}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.code);
        TearDown();
        s = std::make_shared<session_p2p>(ctx, "did-1");
        stuns.clear();
        turns.clear();
        made.clear();
        SetUp();
        s->process_dids_online();
        auto a = stream();
        ASSERT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_success), 1), 0);
        ASSERT_EQ(stored(a).turn, turns[0]);
        EXPECT_EQ(s->handle_port_map_status(status(turns[0].get(), r.code, a->serial()), 10), 0);
        EXPECT_EQ(s->all_tasks().count(a->serial()), 0u);
        EXPECT_EQ(s->all_tasks_black_list().count(a->serial()), r.given_up ? 0u : 1u);
        EXPECT_EQ(bound(a).unbinds, 1u);
        EXPECT_EQ(bound(a).last_unbind_business_failed, r.given_up);
        // Other relay slots exist (the one started after a took its relay), so
        // no relay marker is added.
        EXPECT_TRUE(s->turn_black_list().empty());
        if (!r.given_up) {
            // Back at tick 11 with nothing parked: no relay slot and no STUN
            // capacity is added for it.
            const size_t relay_slots = s->turn_waiting_list().size() + s->turn_punching_list().size();
            const size_t stun_made = stuns.size();
            s->handle_timer(11);
            EXPECT_EQ(s->all_tasks().count(a->serial()), 1u);
            EXPECT_EQ(s->turn_waiting_list().size() + s->turn_punching_list().size(), relay_slots);
            EXPECT_EQ(stuns.size(), stun_made);
        }
    }
}

TEST_F(TaskManager, TheLastRelayFailingLeavesAMarkerThatRestartsARelayAtTheNextTick)
{
    s->process_dids_online();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_fail), 20), 0);
    ASSERT_EQ(s->turn_black_list().size(), 1u);
    EXPECT_EQ(s->turn_black_list().begin()->second.after_time, 21u);
    EXPECT_EQ(s->turn_black_list().begin()->second.did, "did-1");
    s->handle_timer(20);
    EXPECT_EQ(turns.size(), 1u);
    s->handle_timer(21);
    EXPECT_TRUE(s->turn_black_list().empty());
    EXPECT_EQ(turns.size(), 2u);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
    // A late failure of a slot that is gone changes no slot but still runs
    // its closing steps (another relay slot exists: no marker).
    EXPECT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_fail), 22), 0);
    EXPECT_EQ(s->turn_punching_list().size(), 1u);
    EXPECT_TRUE(s->turn_black_list().empty());
}

TEST_F(TaskManager, APunchFailureBlackListsItsStreamsAndWaitsAsThePunchServerAsks)
{
    s->process_dids_online();
    auto a = stream(), b = stream();
    ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success), 1), 0);
    ASSERT_EQ(stored(a).stun, stuns[0]);
    ASSERT_EQ(stored(b).stun, stuns[0]);
    EXPECT_EQ(bound(a).code, 1);
    // A relay slot that came up meanwhile is parked, not taken: both streams
    // have a path.
    auto fail = status(stuns[0].get(), pm_business_error);
    fail.after_try = 3000;
    fail.is_easy_stun = true;
    fail.last_frame_infos = std::map<uint32_t, std::pair<bool, resume_info>>{
        {a->serial(), {true, resume_info{1, 1, 49, 5, 6, 31}}}, {b->serial(), {false, resume_info{1, 1, 49, 5, 6, 99}}}};
    EXPECT_EQ(s->handle_port_map_status(fail, 50), 0);
    // A whole path's business error only black-lists its streams.
    EXPECT_EQ(s->all_tasks_black_list().size(), 2u);
    EXPECT_TRUE(s->stun_successed_list().empty());
    EXPECT_TRUE(s->stun_waiting_list().empty());
    EXPECT_FALSE(s->easy_stun());
    EXPECT_EQ(bound(a).unbinds, 1u);
    EXPECT_FALSE(bound(a).last_unbind_business_failed);
    EXPECT_EQ(a->info().resume().last_video_frame_no, 31u);
    EXPECT_NE(b->info().resume().last_video_frame_no, 99u); // not valid: not handed over
    ASSERT_EQ(s->stun_black_list().size(), 1u);
    EXPECT_EQ(s->stun_black_list().begin()->second.after_time, 53u);
    EXPECT_EQ(complex_requests, 0);
    // The STUN manager that failed is not stopped by the task manager.
    EXPECT_EQ(stuns[0]->stops(), 0);

    s->handle_timer(52);
    EXPECT_EQ(stuns.size(), 1u);
    s->handle_timer(53);
    EXPECT_EQ(stuns.size(), 2u);
    EXPECT_FALSE(stuns[1]->args.easy_stun); // easy punching failed for good

    // Failure with no wait asked: a complex-grant marker and one request.
    EXPECT_EQ(s->handle_port_map_status(status(stuns[1].get(), pm_fail), 60), 0);
    ASSERT_EQ(s->stun_black_list().size(), 1u);
    EXPECT_EQ(s->stun_black_list().begin()->second.after_time, complex_stun_marker);
    EXPECT_EQ(complex_requests, 1);
    s->handle_timer(1000);
    EXPECT_EQ(stuns.size(), 2u); // never expires by time
    // A failure that finds a marker adds none.
    EXPECT_EQ(s->handle_port_map_status(status(stuns[1].get(), pm_fail), 61), 0);
    EXPECT_EQ(s->stun_black_list().size(), 1u);
    EXPECT_EQ(complex_requests, 1);
    // The grant turns it into a waiting slot in the same tick.
    EXPECT_EQ(s->notify_complex_stun(70), 0);
    EXPECT_EQ(s->notify_complex_stun(70), -1);
    s->handle_timer(70);
    EXPECT_TRUE(s->stun_black_list().empty());
    EXPECT_EQ(stuns.size(), 3u);
}

TEST_F(TaskManager, APunchFailureForOneStreamStopsItsRelayAndAnErrorGivesItUp)
{
    for (int32_t code : {pm_fail, pm_business_error}) {
        SCOPED_TRACE(code);
        TearDown();
        s = std::make_shared<session_p2p>(ctx, "did-1");
        stuns.clear();
        turns.clear();
        made.clear();
        SetUp();
        s->process_dids_online();
        auto a = stream();
        ASSERT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_success), 1), 0);
        ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success), 1), 0);
        ASSERT_TRUE(stored(a).is_switching);
        EXPECT_EQ(s->handle_port_map_status(status(stuns[0].get(), code, a->serial()), 5), 0);
        EXPECT_EQ(turns[0]->calls.back(), "stop:turn_switch_to_stun_failed_because_stun_is_failed");
        EXPECT_TRUE(stuns[0]->streams.empty());
        EXPECT_EQ(s->all_tasks().count(a->serial()), 0u);
        EXPECT_EQ(s->all_tasks_black_list().count(a->serial()), code == pm_fail ? 1u : 0u);
        EXPECT_EQ(bound(a).last_unbind_business_failed, code == pm_business_error);
        // The punched path itself stays.
        EXPECT_EQ(s->stun_successed_list().size(), 1u);
    }
}

TEST_F(TaskManager, AFullPathAfterEasyPunchingFailedQueuesTheSessionOnceAndStillStartsARelay)
{
    s->process_dids_online();
    auto fail = status(stuns[0].get(), pm_fail);
    fail.is_easy_stun = true;
    fail.after_try = 1000;
    ASSERT_EQ(s->handle_port_map_status(fail, 1), 0);
    ASSERT_FALSE(s->easy_stun());
    s->handle_timer(2);
    ASSERT_EQ(stuns.size(), 2u);
    ASSERT_EQ(s->handle_port_map_status(status(stuns[1].get(), pm_success), 2), 0);
    stuns[1]->limit = 1;
    auto a = stream();
    ASSERT_EQ(stored(a).stun, stuns[1]);
    ASSERT_EQ(complex_requests, 0);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t relays = turns.size();
        auto b = stream();
        EXPECT_FALSE(stored(b).stun);
        EXPECT_EQ(complex_requests, 1); // the second full stream finds the marker
        ASSERT_EQ(s->stun_black_list().size(), 1u);
        EXPECT_EQ(s->stun_black_list().begin()->second.after_time, complex_stun_marker);
        EXPECT_EQ(turns.size(), relays + 1);
    }
    EXPECT_EQ(stuns.size(), 2u);
}

TEST_F(TaskManager, OfflineDropsPathsAndSlotsButKeepsTheStreams)
{
    s->process_dids_online();
    auto a = stream(), b = stream(), c = stream();
    ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success), 1), 0);
    ASSERT_EQ(stored(a).stun, stuns[0]);
    ASSERT_EQ(stored(b).stun, stuns[0]);
    // c loses its path and waits in the black list.
    ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_fail, c->serial()), 2), 0);
    ASSERT_EQ(s->all_tasks_black_list().size(), 1u);

    s->process_dids_offline(by_did_offline);
    EXPECT_FALSE(s->online());
    EXPECT_FALSE(s->has_turn_task());
    EXPECT_FALSE(s->has_stun_task());
    EXPECT_TRUE(s->all_tasks_black_list().empty());
    ASSERT_EQ(s->all_tasks().size(), 3u);
    for (const auto &e : s->all_tasks()) {
        EXPECT_FALSE(e.second.stun);
        EXPECT_FALSE(e.second.turn);
        EXPECT_FALSE(e.second.is_switching);
    }
    // The shared path is stopped once; each stream on it is unbound once.
    EXPECT_EQ(stuns[0]->stops(), 1);
    EXPECT_EQ(bound(a).unbinds, 1u);
    EXPECT_EQ(bound(b).unbinds, 1u);
    for (const auto &t : turns)
        EXPECT_EQ(t->calls.back().rfind("stop:", 0), 0u);
    // While offline a new stream only waits.
    const size_t made_before = made.size();
    stream();
    EXPECT_EQ(made.size(), made_before);
}

// The registry drives the session on its I/O thread under its own mutex,
// while a caller on another thread asks whether the device is online and for
// which account without that mutex: the answers must be safe to read and
// follow the device going offline and its account changing.
TEST_F(TaskManager, TheOnlineStateIsReadableFromAnotherThreadWhileTheRegistryChangesIt)
{
    std::mutex registry;
    int account_a = 0, account_b = 0;
    {
        std::lock_guard<std::mutex> g(registry);
        s->set_iot(&account_a, {});
        s->process_dids_online();
    }
    ASSERT_TRUE(s->online());
    std::atomic<bool> done{false};
    std::thread io([&] {
        std::lock_guard<std::mutex> g(registry);
        s->set_iot(&account_b, {});
        s->process_dids_offline(by_did_offline);
        done.store(true);
    });
    // Read while the change may be under way (at least once before the
    // reader learns it is done), then once after.
    // The state before the account: the order of a call's arguments is the
    // compiler's, and the account read first and the state after the change
    // looked like the old account offline.
    std::vector<std::pair<bool, void *>> seen;
    do {
        const bool online = s->online();
        seen.emplace_back(online, s->iot_context());
    } while (!done.load());
    EXPECT_FALSE(s->online());
    EXPECT_EQ(s->iot_context(), &account_b);
    io.join();
    // The account changed before the device went offline: no reader saw it
    // offline under the old account.
    for (const auto &r : seen)
        EXPECT_FALSE(!r.first && r.second == &account_a);
}

TEST_F(TaskManager, RemovingAStreamStopsItsRelayButNotTheSharedPath)
{
    s->process_dids_online();
    auto a = stream(), b = stream();
    ASSERT_EQ(s->handle_port_map_status(status(turns[0].get(), pm_success), 1), 0);
    ASSERT_EQ(stored(a).turn, turns[0]);
    EXPECT_EQ(s->remove_task(task_of(a)), 0);
    EXPECT_EQ(turns[0]->calls.back().rfind("stop:<process_task_removed>, type:by_remove_task", 0), 0u);
    EXPECT_EQ(bound(a).unbinds, 1u);

    ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_success), 2), 0);
    ASSERT_EQ(stored(b).stun, stuns[0]);
    EXPECT_EQ(s->remove_task(task_of(b)), 0);
    EXPECT_EQ(stuns[0]->calls.back(), "stop:" + std::to_string(b->serial()) +
                                          ":<process_task_removed>, type:by_remove_task, net:" +
                                          fmt::format("{}", static_cast<const void *>(b.get())) +
                                          ", did:did-1, conn_id:" + std::to_string(b->serial()));
    EXPECT_EQ(s->stun_successed_list().size(), 1u);
    EXPECT_TRUE(stuns[0]->streams.empty());
    // Unknown streams: nothing happens.
    EXPECT_EQ(s->remove_task(task_of(b)), 0);
    EXPECT_EQ(bound(b).unbinds, 1u);

    // A black-listed stream is unbound through its reference and stops nothing.
    auto c = stream();
    ASSERT_EQ(stored(c).stun, stuns[0]);
    ASSERT_EQ(s->handle_port_map_status(status(stuns[0].get(), pm_fail, c->serial()), 3), 0);
    const size_t stun_calls = stuns[0]->calls.size();
    EXPECT_EQ(s->remove_task(task_of(c)), 0);
    EXPECT_TRUE(s->all_tasks_black_list().empty());
    EXPECT_EQ(stuns[0]->calls.size(), stun_calls);
    EXPECT_EQ(bound(c).unbinds, 2u);
}

TEST_F(TaskManager, NetworkChangeTurnsMarkersIntoOneWaitingSlotPerFamily)
{
    s->process_dids_online();
    // Three STUN markers and three relay markers, no other slot.
    s->process_dids_offline(by_iot_closed);
    s->process_dids_online();
    EXPECT_EQ(s->handle_port_map_status(status(stuns.back().get(), pm_fail), 1), 0);
    EXPECT_EQ(s->handle_port_map_status(status(turns.back().get(), pm_fail), 1), 0);
    ASSERT_EQ(s->stun_black_list().size(), 1u);
    ASSERT_EQ(s->turn_black_list().size(), 1u);
    const size_t made_before = made.size();
    s->network_status_changed();
    EXPECT_TRUE(s->stun_black_list().empty());
    EXPECT_TRUE(s->turn_black_list().empty());
    EXPECT_EQ(s->stun_waiting_list().size(), 1u);
    EXPECT_EQ(s->turn_waiting_list().size(), 1u);
    EXPECT_EQ(made.size(), made_before); // nothing starts here
    s->process_dids_online();
    EXPECT_EQ(made.size(), made_before + 2);
}

TEST(TaskManagerText, TasksAreDescribedForLogLines)
{
    EXPECT_EQ(session_p2p::describe_tasks({}), "empty");
    p2p_task a, b;
    a.did = "d1";
    a.conn_id = 5;
    b.did = "d2";
    b.net = reinterpret_cast<const stream_net *>(0x10);
    b.conn_id = 6;
    EXPECT_EQ(session_p2p::describe_tasks({a, b}), "[d1 null 5][d2 0x10 6]");
    EXPECT_STREQ(reason_name(7), "by_notify_failed_consume_one");
    EXPECT_STREQ(reason_name(8), "unknown");
}
