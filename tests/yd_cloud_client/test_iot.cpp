// The IoT request manager against the simulated signalling server:
// sign-in, requests, resends, time-outs, cancellation, pushes, server loss
// and reconnection, and the discovery cache across restarts.

#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "cloud_fixture.h"
#include "client_net.h"
#include "iot_observer.h"
#include "session_p2p_util.h"

using namespace yd_cloud;
using namespace ydc_test;

namespace {

// Copy of one result, made while the callback runs, so that the tests do not depend on how long
// the library keeps its strings.
struct result_rec {
    int32_t seq;
    std::string head, body, reason;
};

// The recorder comes in through the user pointer and has to outlive the requests made with it.
// Head and body are taken by length, and a null one is stored as empty; an empty reason stands for
// a request that was answered.
void on_result(const yd_cloud_operate_result *r)
{
    static_cast<Recorder<result_rec> *>(r->user)->add(
        {r->seq, r->head ? std::string(r->head, size_t(r->head_len)) : std::string(),
         r->body ? std::string(r->body, size_t(r->body_len)) : std::string(), r->reason ? r->reason : ""});
}

void on_queue(const char *json, void *user)
{
    static_cast<Recorder<std::string> *>(user)->add(json);
}

// Text that is not a JSON object gives an empty one, so a check on a broken reply fails on its
// value and does not crash.
QJsonObject obj(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// Records what the manager tells its observer. The encodings are a plain vector read from a
// callback, so a test fills it before it hands the observer over.
struct push_observer : iot_observer {
    Recorder<iot_push> pushes;
    Recorder<std::string> closed, offline;
    std::vector<int> encodings;
    void handle_iot_status(const std::shared_ptr<client_mng_iot> &, const iot_push &p, const std::string &) override
    {
        pushes.add(p);
    }
    void handle_iot_closed(const std::shared_ptr<client_mng_iot> &, const std::string &r) override { closed.add(r); }
    void handle_iot_offline(const std::shared_ptr<client_mng_iot> &, const std::string &r) override { offline.add(r); }
    std::vector<int> device_encodings(const std::string &) override { return encodings; }
};

class IotTest : public CloudFixture {
protected:
    void TearDown() override
    {
        // The observer is set for the whole process. It is taken out before the base class tears
        // down, so that it hears nothing of that and does not reach into the next test.
        set_iot_observer(nullptr);
        CloudFixture::TearDown();
    }

    // Makes a request the way an application does, with on_result as callback and rec as its user
    // pointer. The return value is the positive sequence number or a negative code; rec must stay
    // alive until no callback can come.
    int call(const std::shared_ptr<client_mng_iot> &m, const char *url, const std::string &body,
             Recorder<result_rec> &rec, int timeout_s = 0, const char *did = nullptr)
    {
        yd_cloud_operate_call_param p{url, body.c_str(), did, timeout_s, &on_result, &rec, 0};
        return m->call_impl(&p, nullptr);
    }

    // The "status" values in the order they came. The region notice has no such key and is left
    // out, which lets tests compare the whole list.
    std::vector<std::string> statuses() const
    {
        std::vector<std::string> out;
        for (const auto &n : notices.all()) {
            const auto o = obj(n);
            if (o.contains("status"))
                out.push_back(o.value("status").toString().toStdString());
        }
        return out;
    }

    // Polls snapshots for an exact state. A state passed through quickly can be missed, so tests
    // wait for ones that hold until a reply comes or the clock moves.
    bool wait_status(const std::shared_ptr<client_mng_iot> &m, int status)
    {
        return yd::test::waitUntil([&] { return m->take_snapshot().iot_status == status; });
    }

    // Creates a manager and signs it in with the simulator's password.
    std::shared_ptr<client_mng_iot> signed_in(Recorder<result_rec> &login_rec, int *login_seq = nullptr)
    {
        // EXPECT is used in this helper because gtest's ASSERT macros need a function that returns
        // void; after a failed check the helper goes on and the test is marked as failed.
        auto m = make_manager("DE:iot.test", &on_queue, &notices);
        EXPECT_TRUE(m);
        const int seq = call(m, "/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", login_rec);
        EXPECT_GT(seq, 0);
        if (login_seq)
            *login_seq = seq;
        EXPECT_TRUE(wait_status(m, status_subscribed));
        return m;
    }

    // How many HTTP requests the simulator served for this host.
    int http_gets(const char *host)
    {
        // Counts over the simulator's whole log, which goes on across a restart of the library, so
        // tests either know the earlier number or take it first.
        int n = 0;
        for (const auto &e : sim.command("http_log").value("log").toArray())
            n += e.toObject().value("host").toString() == host;
        return n;
    }

    // Signs one manager in, so that the region file and the route list are
    // cached, and stops the library.
    void sign_in_once_and_stop()
    {
        {
            Recorder<result_rec> login;
            signed_in(login);
        }
        // The fresh route list is refreshed at once in the background; that
        // fetch is let through first, or it may land after the caller has
        // counted the fetches.
        EXPECT_TRUE(yd::test::waitUntil([&] { return http_gets("routeeu.iot.test") >= 2; }));
        stop_library();
    }

    Recorder<std::string> notices;
};

} // namespace

TEST_F(IotTest, SignInRunsInitLoginAndSubscriptionsThenRewritesTheLogin)
{
    Recorder<result_rec> login;
    int login_seq = 0;
    auto m = signed_in(login, &login_seq);

    EXPECT_EQ(statuses(), (std::vector<std::string>{"connecting", "success", "inited", "logined", "subscribed"}));
    const auto first_notice = obj(notices.all().front()); // the region comes before the connection
    EXPECT_EQ(first_notice.value("area_code").toString(), "eu");
    EXPECT_EQ(first_notice.value("country_code").toString(), "DE");

    // The login reply and both subscription replies reach the login callback.
    ASSERT_TRUE(yd::test::waitUntil([&] { return login.size() >= 3; }));
    const auto got = login.all();
    EXPECT_EQ(obj(got[0].head).value("ret").toString(), "ok");
    EXPECT_EQ(obj(got[0].body).value("uid").toString(), "u-100");
    // The three results differ in content but share the login's number: the library sends the
    // subscriptions itself, and their replies are passed on under the number the caller knows.
    for (const auto &r : got)
        EXPECT_EQ(r.seq, login_seq);

    const auto snap = m->take_snapshot();
    EXPECT_EQ(snap.uid, "u-100");
    // After a password sign-in the stored login is turned into a token login with the token
    // received, so a later reconnection does not have to send the password again.
    EXPECT_EQ(snap.login_url, "/usr/auth_token");
    const auto body = obj(snap.login_body);
    EXPECT_EQ(body.value("auth_token").toString(), "tok-1");
    EXPECT_EQ(body.value("terminal_uuid").toString(), "term-1");
    EXPECT_EQ(snap.heartbeat_timeout_s, 45);
    EXPECT_EQ(snap.iot_heart_beat_ms, 10000u);
    EXPECT_EQ(snap.iot_recv_timeout_ms, 45000u);

    // What went over the wire: the init body carries country and app name,
    // every head names its sequence number in "via".
    const auto init = heads_for("/iot/get_base_info");
    ASSERT_GE(init.size(), 1);
    EXPECT_EQ(obj(init[0].toObject().value("body").toString().toStdString()).value("code").toString(), "DEapp1");
    const auto log = sim.command("http_log").value("log").toArray();
    ASSERT_GE(log.size(), 2);
    // Discovery runs in two steps, seen here in log order. The region file gives the area for the
    // country, and the area then makes the host of the route list: "route", "eu" and ".iot.test".
    EXPECT_EQ(log[0].toObject().value("host").toString(), "info.iot.test");
    EXPECT_EQ(log[0].toObject().value("path").toString(), "/platform/app1/regions.json");
    EXPECT_EQ(log[1].toObject().value("host").toString(), "routeeu.iot.test");
    EXPECT_EQ(log[1].toObject().value("path").toString(), "/DE/app1");
    const QStringList files = cache_files();
    // Both answers end up in the cache: the route list under area and country, the region file
    // under a decimal stamp, which the pattern below leaves open.
    EXPECT_TRUE(files.contains("+1+eu-DE.iot.test.app1")) << files.join(',').toStdString();
    EXPECT_EQ(files.filter(QRegularExpression("^\\+0\\+\\d+\\.iot\\.test\\.app1$")).size(), 1);
}

TEST_F(IotTest, RequestsAreRefusedOrAnsweredByLoginState)
{
    auto m = make_manager();
    Recorder<result_rec> early;
    // This refusal is not a negative return value: the call gives a positive number, and the
    // callback, run inside the call, gives the reason under that same number.
    const int s1 = call(m, "/usr/get_terminals", "{}", early);
    EXPECT_GT(s1, 0);
    ASSERT_EQ(early.size(), 1u) << "refusals arrive before the call returns";
    EXPECT_EQ(early.all()[0].reason, "yd_cloud_call_login_first");
    EXPECT_EQ(early.all()[0].seq, s1);

    Recorder<result_rec> rec;
    // The first and the third request are known but refused through the callback; the second is
    // not in the table and returns -14 without a callback. That makes two records for three calls.
    EXPECT_GT(call(m, "/iot/get_base_info", "{}", rec), 0);
    EXPECT_EQ(call(m, "/not/in/table", "{}", rec), -14);
    EXPECT_GT(call(m, "/usr/sub_dev_state", "{}", rec), 0);
    ASSERT_EQ(rec.size(), 2u);
    for (const auto &r : rec.all())
        EXPECT_EQ(r.reason, "yd_cloud_unknown_request");

    Recorder<result_rec> login;
    auto signed_mng = signed_in(login);
    Recorder<result_rec> second;
    // A manager holds one login at a time. This second one is refused before the call returns,
    // with a reason of its own.
    call(signed_mng, "/usr/auth_pwd", R"({"pwd":"secret"})", second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.all()[0].reason, "yd_cloud_already_had_login");

    Recorder<result_rec> answered;
    const int s2 = call(signed_mng, "/usr/get_terminals", R"({"page":1})", answered);
    ASSERT_TRUE(yd::test::waitUntil([&] { return answered.size() == 1; }));
    EXPECT_EQ(answered.all()[0].seq, s2);
    EXPECT_EQ(answered.all()[0].reason, "");
    EXPECT_EQ(obj(answered.all()[0].body).value("echo").toString(), R"({"page":1})");
    EXPECT_NE(s1, s2);
    yd_cloud_operate_call_param null_url{nullptr, nullptr, nullptr, 0, &on_result, &rec, 0};
    EXPECT_EQ(signed_mng->call_impl(&null_url, nullptr), -7);
    EXPECT_EQ(signed_mng->call_impl(nullptr, nullptr), -7);
}

TEST_F(IotTest, UnauthenticatedRequestsUseAOnceSessionThatClosesWhenDone)
{
    auto m = make_manager("DE:iot.test", &on_queue, &notices);
    Recorder<result_rec> rec;
    const int seq = call(m, "/usr/reg", R"({"mail":"x@y"})", rec);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    EXPECT_EQ(rec.all()[0].seq, seq);
    EXPECT_EQ(obj(rec.all()[0].body).value("echo").toString(), R"({"mail":"x@y"})");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !m->take_snapshot().has_once; }));
    EXPECT_TRUE(statuses().empty()) << "the once session sends no status notices";
    // The next such request opens a new one.
    call(m, "/usr/forget_pwd", "{}", rec);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 2; }));
    // Two requests, two connections: the first session was closed before the second request was
    // made, so it could not be used again.
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 2);
}

TEST_F(IotTest, UnansweredRequestIsResentWithTheNextSidAndTheSameVia)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", "drop"}, {"count", 1}});
    Recorder<result_rec> rec;
    const int seq = call(m, "/usr/get_terminals", "{}", rec);
    // The first copy has to be at the server before the clock moves, or the 9 and 10 seconds below
    // would not be measured from a request already sent.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/usr/get_terminals").size() == 1; }));
    advance_seconds(*clk, 9);
    EXPECT_EQ(heads_for("/usr/get_terminals").size(), 1);
    advance_seconds(*clk, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    const auto heads = heads_for("/usr/get_terminals");
    ASSERT_EQ(heads.size(), 2);
    const auto a = heads[0].toObject(), b = heads[1].toObject();
    // The sid goes up by one for the resend, while "via" holds the caller's sequence number and
    // stays the same, so a reply to either copy can be matched to the request.
    EXPECT_EQ(b.value("sid").toVariant().toLongLong(), a.value("sid").toVariant().toLongLong() + 1);
    EXPECT_EQ(a.value("via").toArray(), QJsonArray{seq});
    EXPECT_EQ(b.value("via").toArray(), QJsonArray{seq});
    EXPECT_EQ(a.value("act").toString(), "req");
}

TEST_F(IotTest, ServiceUnreachableIsIgnoredUntilAResendIsAnswered)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", "unreachable"}, {"count", 1}});
    Recorder<result_rec> rec;
    call(m, "/usr/get_terminals", "{}", rec);
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/usr/get_terminals").size() == 1; }));
    // Handlers already queued run to their end here, so the zero below is read after the
    // "unreachable" reply has had its chance to reach the caller.
    drain_net_pool();
    EXPECT_EQ(rec.size(), 0u);
    advance_seconds(*clk, 10);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    EXPECT_EQ(obj(rec.all()[0].head).value("ret").toString(), "ok");
}

TEST_F(IotTest, RequestWithoutReplyTimesOutOnce)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    // Without a count the simulator goes on dropping copies, so no answer can end the request
    // before its time-out.
    sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", "drop"}});
    Recorder<result_rec> rec;
    // The 5-second time-out lies before the 10-second resend time, so the request ends after one
    // send; the 30 seconds further down bring neither a resend nor a second callback.
    const int seq = call(m, "/usr/get_terminals", "{}", rec, 5);
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/usr/get_terminals").size() == 1; }));
    advance_seconds(*clk, 4);
    EXPECT_EQ(rec.size(), 0u);
    advance_seconds(*clk, 1);
    // No waiting here: when advance_seconds returns, the time-out that fell due has been delivered
    // and its callback is recorded.
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.all()[0].reason, "yd_cloud_timeout");
    EXPECT_EQ(rec.all()[0].seq, seq);
    advance_seconds(*clk, 30);
    EXPECT_EQ(rec.size(), 1u);
    EXPECT_EQ(heads_for("/usr/get_terminals").size(), 1) << "a timed-out request is not resent";
    m->cancel(seq); // already gone: only logged
    EXPECT_EQ(rec.size(), 1u);
}

TEST_F(IotTest, CancellingTheLoginTellsQueuedRequestsInOrderAndClosesTheSession)
{
    sim.command("set_behaviour", {{"url", "/usr/auth_pwd"}, {"mode", "drop"}});
    auto obs = std::make_shared<push_observer>();
    set_iot_observer(obs);
    auto m = make_manager();
    Recorder<result_rec> login, rec;
    const int login_seq = call(m, "/usr/auth_pwd", R"({"pwd":"secret"})", login);
    const int a = call(m, "/usr/get_terminals", "{}", rec);
    const int b = call(m, "/usr/del_terminal", "{}", rec);
    // The login's reply is dropped, so the session stays at "inited" and the two requests stay
    // queued behind the login until it is cancelled.
    ASSERT_TRUE(wait_status(m, status_inited));
    m->cancel(login_seq);
    // The queued requests have been told by the time cancel returns, so the records are read
    // without waiting, in the order of the calls.
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec.all()[0].seq, a);
    EXPECT_EQ(rec.all()[1].seq, b);
    EXPECT_EQ(rec.all()[0].reason, "yd_cloud_login_canceled");
    EXPECT_EQ(rec.all()[1].reason, "yd_cloud_login_canceled");
    // The cancelled login itself brings no callback, as its caller is the one who ended it; the
    // requests that depended on it are told.
    EXPECT_EQ(login.size(), 0u);
    const auto snap = m->take_snapshot();
    EXPECT_FALSE(snap.has_iot);
    EXPECT_FALSE(snap.has_login);
    EXPECT_GE(obs->closed.size(), 1u);
}

TEST_F(IotTest, LoginThatTimesOutTellsQueuedRequests)
{
    sim.command("set_behaviour", {{"url", "/usr/auth_pwd"}, {"mode", "drop"}});
    auto m = make_manager();
    Recorder<result_rec> login, rec;
    call(m, "/usr/auth_pwd", R"({"pwd":"secret"})", login, 3);
    // This request has no time-out of its own and ends with the login after 3 seconds. The two
    // reasons differ, so a caller can tell its own time-out from the login's.
    call(m, "/usr/get_terminals", "{}", rec);
    advance_seconds(*clk, 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1 && login.size() == 1; }));
    EXPECT_EQ(rec.all()[0].reason, "yd_cloud_login_timeout");
    EXPECT_EQ(login.all()[0].reason, "yd_cloud_timeout");
}

namespace {

// Notes every callback; the first queued request's stops the manager from
// inside the callback (on the manager's thread, so the stop runs inline).
struct inline_stop_probe {
    std::shared_ptr<client_mng_iot> m;
    int32_t login_seq = 0;
    Recorder<std::string> events;
    static void on_result(const yd_cloud_operate_result *r)
    {
        auto *p = static_cast<inline_stop_probe *>(r->user);
        const bool first = p->events.size() == 0;
        p->events.add(std::string(r->seq == p->login_seq ? "login: " : "request: ") + (r->reason ? r->reason : ""));
        if (first && r->seq != p->login_seq) {
            p->m->stop();
            // Recorded after stop has returned. A callback made from inside stop would stand
            // before this entry and a later one behind it, and either would break the exact match
            // in the test.
            p->events.add("stop returned");
        }
    }
};

} // namespace

TEST_F(IotTest, AStopFromTheCallbackOfARequestQueuedBehindTheLoginEndsTheNotices)
{
    // The login goes (cancelled or timed out) and the requests queued behind
    // it are told one after the other; once a callback has stopped the
    // manager, no other callback comes.
    const struct {
        const char *what;
        bool cancel;
        const char *told;
    } rows[] = {
        {"login cancelled", true, "request: yd_cloud_login_canceled"},
        {"login timed out", false, "request: yd_cloud_login_timeout"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        sim.command("set_behaviour", {{"url", "/usr/auth_pwd"}, {"mode", "drop"}});
        inline_stop_probe probe;
        probe.m = make_manager();
        auto call_probe = [&](const char *url, const char *body, int timeout_s) {
            yd_cloud_operate_call_param p{url, body, nullptr, timeout_s, &inline_stop_probe::on_result, &probe, 0};
            return probe.m->call_impl(&p, nullptr);
        };
        probe.login_seq = call_probe("/usr/auth_pwd", R"({"pwd":"secret"})", r.cancel ? 0 : 3);
        // Three queued requests, so that two are still waiting for their notice when the first
        // callback stops the manager.
        for (int i = 0; i < 3; ++i)
            call_probe("/usr/get_terminals", "{}", 0);
        ASSERT_TRUE(wait_status(probe.m, status_inited));
        if (r.cancel)
            probe.m->cancel(probe.login_seq);
        else
            advance_seconds(*clk, 3);
        ASSERT_TRUE(yd::test::waitUntil([&] { return probe.events.size() >= 2; }));
        drain_net_pool();
        EXPECT_EQ(probe.events.all(), (std::vector<std::string>{r.told, "stop returned"}));
        probe.m.reset();
    }
}

TEST_F(IotTest, TokenLoginWithABodyThatIsNotJsonIsToldNotDropped)
{
    auto m = make_manager();
    Recorder<result_rec> rec;
    // No token login can be built from this body. The callback says so before the call returns,
    // and no login is kept, as the snapshot below shows.
    const int seq = call(m, "/usr/auth_token", "not json", rec);
    EXPECT_GT(seq, 0);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec.all()[0].reason, reason::bad_auth_token);
    EXPECT_FALSE(m->take_snapshot().has_login);
}

TEST_F(IotTest, CallsFromOtherThreadsWhileTokenLoginsChangeTheUid)
{
    // The call's log line reads the user id on the calling thread while
    // token logins rewrite it on the manager's thread (a race a thread
    // checker sees at once); every call still gets its number and the last
    // token's id is the one kept.
    auto m = make_manager();
    constexpr int k_rounds = 100;
    // A plain string is enough: the writer thread alone touches it until the join, and the test
    // reads it after that.
    std::string last_uid;
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        Recorder<result_rec> rec;
        for (int i = 0; i < k_rounds; ++i) {
            // The factor changes both digits and length: i = 0 gives an id of 21 characters, i =
            // 99 gives 783981 at the end and 26 characters, so a reader without a lock would meet
            // changing sizes as well as changing text.
            last_uid = "user-with-a-long-id-" + std::to_string(i * 7919);
            const std::string body = R"({"uid":")" + last_uid + R"(","terminal_uuid":"t","auth_token":"x"})";
            const int seq = call(m, "/usr/auth_token", body, rec);
            EXPECT_GT(seq, 0);
            // The login has to go before the next round, whose login would otherwise meet one
            // already held. The user id stays after the cancel, as the last check shows.
            m->cancel(seq);
        }
        writing = false;
    });
    Recorder<result_rec> refused;
    int calls = 0;
    // The second condition makes at least one call happen even when the writer has finished before
    // this loop starts.
    while (writing.load() || calls == 0) {
        EXPECT_GT(call(m, "/usr/get_terminals", "{}", refused), 0);
        ++calls;
    }
    writer.join();
    EXPECT_EQ(refused.size(), size_t(calls)) << "each call is told, none is lost";
    EXPECT_EQ(m->take_snapshot().uid, last_uid);
}

TEST_F(IotTest, PushesReachTheLoginCallbackInflatedAndTheObserverAsReceived)
{
    auto obs = std::make_shared<push_observer>();
    set_iot_observer(obs);
    Recorder<result_rec> login;
    int login_seq = 0;
    auto m = signed_in(login, &login_seq);
    // Waits for the sign-in's own results, three at the login callback and two at the observer,
    // before clearing. One that came later would be counted as a push.
    ASSERT_TRUE(yd::test::waitUntil([&] { return login.size() >= 3 && obs->pushes.size() >= 2; }));
    login.clear();
    obs->pushes.clear();

    ASSERT_EQ(sim.command("push", {{"body", R"({"did":"D1","online":1})"}}).value("sent").toInt(), 1);
    ASSERT_EQ(sim.command("push", {{"body", R"({"did":"D2","online":0})"}, {"gzip", true}}).value("sent").toInt(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return login.size() == 2 && obs->pushes.size() == 2; }));
    const auto got = login.all();
    EXPECT_EQ(got[0].seq, login_seq);
    EXPECT_EQ(got[1].seq, login_seq);
    EXPECT_EQ(obj(got[0].body).value("did").toString(), "D1");
    EXPECT_EQ(obj(got[1].body).value("did").toString(), "D2") << "gzip bodies are inflated for the caller";
    const auto pushed = obs->pushes.all();
    EXPECT_EQ(pushed[1].seq, login_seq);
    ASSERT_GE(pushed[1].body.size(), 2u);
    // 0x1f is the first byte of a gzip stream, so the observer got the compressed body, while the
    // login callback got the inflated text of the same push.
    EXPECT_EQ(uint8_t(pushed[1].body[0]), 0x1f) << "the registry gets the push as received";
    EXPECT_EQ(m->take_snapshot().iot_status, status_subscribed);
}

TEST_F(IotTest, DevNormalBodiesAreCompressedForDevicesThatTakeGzip)
{
    auto obs = std::make_shared<push_observer>();
    obs->encodings = {1};
    set_iot_observer(obs);
    Recorder<result_rec> login;
    auto m = signed_in(login);
    Recorder<result_rec> rec;
    // The 300 equal characters compress well. The first request names a device whose encodings can
    // be asked for; the second names none and goes out as plain text without a "did".
    const std::string body = R"({"cmd":"get","pad":")" + std::string(300, 'z') + "\"}";
    call(m, "/dev/normal", body, rec, 0, "DEV1");
    call(m, "/dev/normal", body, rec, 0, nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 2; }));
    const auto heads = heads_for("/dev/normal");
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[0].toObject().value("Content-Encoding").toString(), "gzip");
    EXPECT_EQ(heads[0].toObject().value("did").toString(), "DEV1");
    EXPECT_EQ(heads[0].toObject().value("inflated_body").toString().toStdString(), body);
    EXPECT_FALSE(heads[1].toObject().contains("Content-Encoding"));
    EXPECT_FALSE(heads[1].toObject().contains("did"));
}

TEST_F(IotTest, ServerLossReopensTheSessionAndSignsInWithTheToken)
{
    auto obs = std::make_shared<push_observer>();
    set_iot_observer(obs);
    Recorder<result_rec> login;
    auto m = signed_in(login);
    // Drops the notices of the first sign-in, so that the list checked at the end begins with the
    // loss of the server.
    notices.clear();
    sim.command("kill_connections");
    ASSERT_TRUE(yd::test::waitUntil([&] { return m->take_snapshot().iot_status == status_close; }));
    EXPECT_GE(obs->offline.size(), 1u);
    // Requests made while the server is gone wait for the new sign-in.
    Recorder<result_rec> rec;
    // The login is still held while the session is down, so this request is not refused as one
    // without a login would be; it is queued and goes out after the new sign-in.
    call(m, "/usr/get_terminals", R"({"while":"down"})", rec);
    advance_seconds(*clk, 1);
    ASSERT_TRUE(wait_status(m, status_subscribed));
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    EXPECT_EQ(obj(rec.all()[0].body).value("echo").toString(), R"({"while":"down"})");
    EXPECT_EQ(heads_for("/usr/auth_token").size(), 1) << "the second sign-in uses the token";
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 2);
    const auto st = statuses();
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st.front(), "close");
    EXPECT_EQ(st.back(), "subscribed");
}

TEST_F(IotTest, BadReplyHeadEndsTheConnectionWhichIsReopened)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    // An empty "via", and one of seq + 2^32 (past 32 bits: refused, never thrown on).
    for (const char *mode : {"bad_head", "via_overflow"}) {
        // The bad head is sent once. The client ends the connection on it but keeps the request,
        // so the copy sent after the new sign-in gets a proper answer.
        sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", mode}, {"count", 1}});
        Recorder<result_rec> rec;
        call(m, "/usr/get_terminals", "{}", rec);
        ASSERT_TRUE(yd::test::waitUntil([&] { return m->take_snapshot().iot_status == status_close; })) << mode;
        advance_seconds(*clk, 1);
        ASSERT_TRUE(wait_status(m, status_subscribed)) << mode;
        ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; })) << "resent after the new sign-in: " << mode;
    }
}

TEST_F(IotTest, HeartbeatTimesOutOfRangeAreNotUsed)
{
    // 2^64-1 seconds: no integer of the session holds it; the session keeps
    // its interval and takes the valid time-out.
    sim.command("set_init_body", {{"body", R"({"max_heartbeat_time": 18446744073709551615, "heartbeat_timeout": 12})"}});
    Recorder<result_rec> login;
    auto m = signed_in(login);
    const auto snap = m->take_snapshot();
    EXPECT_EQ(snap.iot_status, status_subscribed);
    // The two values are judged separately: the interval is out of range and dropped, while the
    // time-out of 12 seconds is taken and becomes 12000 ms.
    EXPECT_EQ(snap.iot_recv_timeout_ms, 12000u);
    EXPECT_EQ(snap.heartbeat_timeout_s, 12);
}

TEST_F(IotTest, HeartbeatsGoOutAtTheInterval)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    EXPECT_EQ(sim.command("stats").value("heartbeats").toInt(), 0);
    advance_seconds(*clk, 10);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("stats").value("heartbeats").toInt() >= 1; }));
    EXPECT_EQ(m->take_snapshot().iot_status, status_subscribed) << "echoed beats keep the session alive";
}

TEST_F(IotTest, CountryNoAreaServesEndsDiscoveryAndTheSessionCloses)
{
    // No area serves XX, so discovery ends before there is an address to connect to. The
    // application is told "close", and the server sees no connection.
    auto m = make_manager("XX:iot.test", &on_queue, &notices);
    Recorder<result_rec> login;
    call(m, "/usr/auth_pwd", R"({"pwd":"secret"})", login);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        const auto s = statuses();
        return !s.empty() && s.back() == "close";
    }));
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 0);
}

TEST_F(IotTest, RestartConnectsFromTheCacheWithoutFetchingTheRegionFile)
{
    sign_in_once_and_stop();
    EXPECT_EQ(http_gets("info.iot.test"), 1);
    // Taken after the helper has let the background refresh through, so that the fetch expected at
    // the end can be put down to the new run of the library.
    const int route_gets = http_gets("routeeu.iot.test");
    start_library();
    Recorder<result_rec> login;
    notices.clear();
    signed_in(login);
    EXPECT_EQ(http_gets("info.iot.test"), 1) << "the region file came from the cache";
    // The cached route list served the connection and is refreshed in the
    // background.
    ASSERT_TRUE(yd::test::waitUntil([&] { return http_gets("routeeu.iot.test") == route_gets + 1; }))
        << http_gets("routeeu.iot.test") << " route list fetches after " << route_gets;
}

TEST_F(IotTest, ForegroundAfterAShortAbsenceBeatsAfterALongOneReconnects)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    const int beats = sim.command("stats").value("heartbeats").toInt();
    m->before_enter_background();
    drain_net_pool();
    advance_seconds(*clk, 25); // two periodic beats, plus 5 s of margin: 30 <= 45
    // Beats fall due at 10 and 20 of the 25 seconds. Returning to the foreground then adds a third
    // at once, with the clock standing still.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("stats").value("heartbeats").toInt() == beats + 2; }));
    m->after_return_foreground();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("stats").value("heartbeats").toInt() == beats + 3; }));
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 1);

    m->before_enter_background();
    drain_net_pool();
    // 41 is the first whole second over the limit: 40 + 5 would be 45 and still pass. The manager
    // then opens a second connection in place of sending a beat.
    advance_seconds(*clk, 41); // 41 + 5 > 45
    m->after_return_foreground();
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("stats").value("connections_total").toInt() == 2; }));
    ASSERT_TRUE(wait_status(m, status_subscribed));
}

TEST_F(IotTest, SilentServerEndsTheSessionByTheReceiveTimeOutAndItReopens)
{
    sim.command("set_init_body", {{"body", QJsonObject{{"max_heartbeat_time", 5}, {"heartbeat_timeout", 12}}}});
    Recorder<result_rec> login;
    auto m = signed_in(login);
    const auto snap = m->take_snapshot();
    EXPECT_EQ(snap.iot_heart_beat_ms, 5000u);
    EXPECT_EQ(snap.iot_recv_timeout_ms, 12000u);
    EXPECT_EQ(snap.heartbeat_timeout_s, 12);
    // Beats still fall due every 5 seconds, but no echo comes back, so nothing received pushes the
    // time-out further away.
    sim.command("set_echo", {{"on", false}});
    // At exactly 12 seconds the session is still open; it closes when more than the time-out has
    // passed, which is at the next second.
    advance_seconds(*clk, 12);
    EXPECT_EQ(m->take_snapshot().iot_status, status_subscribed);
    advance_seconds(*clk, 1);
    EXPECT_EQ(m->take_snapshot().iot_status, status_close);
    sim.command("set_echo", {{"on", true}});
    advance_seconds(*clk, 1);
    ASSERT_TRUE(wait_status(m, status_subscribed));
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 2);
}

TEST_F(IotTest, NetworkChangeReopensASignedInSession)
{
    auto obs = std::make_shared<push_observer>();
    set_iot_observer(obs);
    Recorder<result_rec> login;
    auto m = signed_in(login);
    m->network_status_changed();
    // The clock has not moved, so the new connection depends neither on the reopen tick nor on a
    // time-out.
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("stats").value("connections_total").toInt() == 2; }));
    ASSERT_TRUE(wait_status(m, status_subscribed));
    EXPECT_EQ(obs->offline.all().front(), "network_status_changed");
}

TEST_F(IotTest, TwoManagersNeverShareASequenceNumber)
{
    // Neither manager is signed in, so the calls are refused at once, but they still use up a
    // number. Two managers with 20 calls each must give 40 different ones, which counters kept per
    // manager could not ensure.
    auto a = make_manager();
    auto b = make_manager();
    Recorder<result_rec> rec;
    std::set<int> seqs;
    for (int i = 0; i < 20; ++i) {
        seqs.insert(call(a, "/usr/get_terminals", "{}", rec));
        seqs.insert(call(b, "/usr/get_terminals", "{}", rec));
    }
    EXPECT_EQ(seqs.size(), 40u);
    EXPECT_EQ(rec.size(), 40u);
}

namespace {
// The route list first names a port where nothing listens.
class IotAddrChangeTest : public IotTest {
protected:
    // Reads dead_port, which its member initialiser sets. The configuration therefore has to be
    // asked for after construction: called from a base constructor, this override would not be
    // reached.
    QJsonObject sim_config() const override
    {
        QJsonObject routes{{"eu-DE", QJsonObject{{"status", 200}, {"body", route_body({"127.0.0.1"}, dead_port)}}}};
        return QJsonObject{{"routes", routes}};
    }
    quint16 dead_port = yd::test::closedTcpPort();
};
} // namespace

TEST_F(IotAddrChangeTest, NewRouteListReopensAWaitingSessionAtOnce)
{
    auto m = make_manager("DE:iot.test", &on_queue, &notices);
    Recorder<result_rec> login;
    call(m, "/usr/auth_pwd", R"({"pwd":"secret"})", login);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        const auto s = statuses();
        return std::count(s.begin(), s.end(), "close") >= 1;
    }));
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 0);
    // The refresh started when the only address was handed out has ended.
    auto routes = domain_search::instance().find(k_host, k_app)->second("eu", "DE");
    ASSERT_TRUE(routes);
    // A refresh still running could bring the old list again or keep the next one from starting,
    // so it has to end before the route is changed.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !routes->refresh_in_flight(); }));
    // The platform moves the service; the next refresh of the route list
    // brings the new address, and the waiting session goes there at once.
    sim.command("set_route", {{"area", "eu"}, {"country", "DE"}, {"status", 200},
                              {"body", route_body({"127.0.0.1"}, sim.iot_port())}});
    // One second is both the session's reopen tick and the shortest gap between refreshes. The
    // session takes the dead address again, which starts a refresh; the clock then stands still,
    // so the sign-in has to follow from the new list itself.
    advance_seconds(*clk, 1);
    ASSERT_TRUE(wait_status(m, status_subscribed));
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 1);
    EXPECT_TRUE(cache_files().contains("+1+eu-DE.iot.test.app1"));
    QFile f(cache.file("+1+eu-DE.iot.test.app1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray::number(sim.iot_port()))) << "the cache holds the new list";
}

TEST_F(IotTest, UnusableConfigurationRefusesEveryCall)
{
    Recorder<result_rec> rec;
    for (const char *server : {"not json", R"({"server":"DE"})", R"({"app name":"x"})"}) {
        // The three texts fail in different ways: no JSON, a server of two characters without the
        // colon, and no "server" at all. A manager is still created, but its calls return -14 and
        // bring no callback.
        const yd_cloud_operate_queue_param qp{server, nullptr, nullptr};
        auto m = client_mng_iot::create(&qp);
        ASSERT_TRUE(m);
        managers.push_back(m);
        EXPECT_EQ(call(m, "/usr/reg", "{}", rec), -14) << server;
    }
    EXPECT_EQ(rec.size(), 0u);
    // Three characters are usable: an empty host and a two-letter country.
    auto m = make_manager("DE:");
    // "DE:" splits into the country "DE" and an empty host. That is enough for a call to be
    // accepted and numbered; whether a server is found is not checked here.
    EXPECT_EQ(m->host(), "");
    EXPECT_EQ(m->country(), "DE");
    EXPECT_GT(call(m, "/usr/reg", "{}", rec), 0);
}

namespace {
struct requester : client_base {
    explicit requester(io_context &c) : client_base(c, "session_turn_mng") {}
};
} // namespace

TEST_F(IotTest, LibraryRequestsGetTheirValuesAndOwnerBack)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    auto owner = std::make_shared<requester>(net_pool().at(0));
    struct got_rec {
        int32_t seq;
        uint64_t u1, u2;
        bool owner_alive;
        std::string body;
    };
    auto got = std::make_shared<Recorder<got_rec>>();
    req_param p;
    p.msg = "/iot/p2p/relay";
    p.body = R"({"did":"D9"})";
    p.did = "D9";
    p.owner = owner;
    p.user1 = 11;
    p.user2 = 22;
    p.callback = [got](const req_result *r) {
        got->add({r->seq, r->user1, r->user2, !r->owner.expired(),
                  r->body ? std::string(r->body, size_t(r->body_len)) : ""});
    };
    // The library's own form of a request: the application's struct is null and the req_param is
    // given instead. It is numbered in the same way.
    const int seq = m->call_impl(nullptr, &p);
    ASSERT_GT(seq, 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return got->size() == 1; }));
    const auto r = got->all()[0];
    EXPECT_EQ(r.seq, seq);
    EXPECT_EQ(r.u1, 11u);
    EXPECT_EQ(r.u2, 22u);
    EXPECT_TRUE(r.owner_alive);
    EXPECT_EQ(obj(r.body).value("echo").toString(), R"({"did":"D9"})");
    EXPECT_EQ(heads_for("/iot/p2p/relay")[0].toObject().value("did").toString(), "D9");

    // An owner already gone cannot make a request.
    std::weak_ptr<client_base> gone;
    {
        auto tmp = std::make_shared<requester>(net_pool().at(0));
        gone = tmp;
    }
    // The other fields stay as in the request that succeeded, so the -7 is due to the expired
    // owner alone.
    p.owner = gone;
    EXPECT_EQ(m->call_impl(nullptr, &p), -7);
    EXPECT_EQ(global_config::instance().local_ip(), "127.0.0.1") << "the IoT session records its local address";
}

// An answered request is forgotten at once: its record (owner, callback and
// what the callback holds) is not kept until a time-out or resend time that
// no longer applies, nor, without a time-out, for the manager's lifetime.
TEST_F(IotTest, AnsweredRequestsKeepNothingOfTheirsAlive)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    struct case_t {
        const char *url; // "/usr/reg" needs no sign-in: it goes over the once session
        int32_t timeout_s;
    };
    for (const case_t c : {case_t{"/iot/p2p/relay", 0}, case_t{"/iot/p2p/relay", 30}, case_t{"/usr/reg", 0},
                           case_t{"/usr/reg", 30}}) {
        SCOPED_TRACE(std::string(c.url) + " timeout " + std::to_string(c.timeout_s));
        auto owner = std::make_shared<requester>(net_pool().at(0));
        auto held = std::make_shared<int>(0); // what the callback captures
        std::atomic<int> answers{0};
        // The sessions keep records of their own in the same table, so the number at the end is
        // compared with this one and not with zero.
        const size_t kept = m->take_snapshot().requests; // the sessions' own
        req_param p;
        p.msg = c.url;
        p.body = "{}";
        p.owner = owner;
        p.timeout_s = c.timeout_s;
        // The callback holds a copy of held, which therefore lives as long as some copy of the
        // callback does. A result that carries a reason is not counted as an answer.
        p.callback = [held, &answers](const req_result *r) {
            if (!r->reason)
                ++answers;
        };
        ASSERT_GT(m->call_impl(nullptr, &p), 0);
        // p has its own copy of the callback and with it one of held. Left in place, it would keep
        // held alive, and the check below would blame the manager for it.
        p.callback = nullptr;
        ASSERT_TRUE(yd::test::waitUntil([&] { return answers.load() == 1; }));
        m->take_snapshot(); // the reply's handler has finished
        // Weak pointers are taken first and the test's own references dropped after that, so
        // whatever still keeps the two objects alive must be the manager.
        const std::weak_ptr<requester> owner_seen = owner;
        const std::weak_ptr<int> held_seen = held;
        owner.reset();
        held.reset();
        EXPECT_TRUE(owner_seen.expired()) << "the manager still holds the owner";
        EXPECT_TRUE(held_seen.expired()) << "the manager still holds the callback";
        // The once session's own init request joins the table with it.
        EXPECT_LE(m->take_snapshot().requests, kept + 1);
    }
}

TEST_F(IotTest, OnceSessionLostWithARequestOutstandingReopensAndSendsItAgain)
{
    sim.command("set_behaviour", {{"url", "/usr/reg"}, {"mode", "close"}, {"count", 1}});
    auto m = make_manager();
    Recorder<result_rec> rec;
    const int seq = call(m, "/usr/reg", R"({"mail":"a@b"})", rec);
    ASSERT_TRUE(yd::test::waitUntil([&] { return m->take_snapshot().once_status == status_close; }));
    EXPECT_EQ(rec.size(), 0u);
    EXPECT_TRUE(m->take_snapshot().has_once) << "kept until its reopen tick";
    // The tick opens a second connection and sends the request again, this time answered. The
    // caller sees one result, under the number it was given at first.
    advance_seconds(*clk, 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    EXPECT_EQ(rec.all()[0].seq, seq);
    EXPECT_EQ(heads_for("/usr/reg").size(), 2);
    EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), 2);
}

TEST_F(IotTest, PunchRequestAnsweredOkTakesOneMoreReplyOnly)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    sim.command("set_behaviour", {{"url", "/iot/p2p/punch"}, {"mode", "thrice"}});
    Recorder<result_rec> rec;
    const int seq = call(m, "/iot/p2p/punch", R"({"did":"D1"})", rec, 0, "D1");
    // After an "ok" a punch request stays open for one further reply. Steps 0 and 1 reach the
    // caller; for the simulator's third reply the record is gone.
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 2; }));
    drain_net_pool();
    ASSERT_EQ(rec.size(), 2u) << "the third reply finds no request";
    EXPECT_EQ(obj(rec.all()[0].body).value("step").toInt(), 0);
    EXPECT_EQ(obj(rec.all()[1].body).value("step").toInt(), 1);
    EXPECT_EQ(rec.all()[1].seq, seq);
    EXPECT_EQ(m->take_snapshot().punch_pending, 0u);
}

TEST_F(IotTest, ExpiredRegionFileIsFetchedAgainAndStillServesWhenThatFails)
{
    sign_in_once_and_stop();
    // The file's age becomes 25 hours against a refresh time of 24, while it stays on disk, so the
    // next start reads it and takes it for expired.
    clk->shift_system(25 * 3600); // the region file says 24 hours
    sim.command("set_region", {{"status", 500}, {"body", "down"}});
    start_library();
    Recorder<result_rec> login;
    signed_in(login);
    // One fetch from the first run and one from now. The second is answered with 500, yet the
    // sign-in above went through, because the area from the expired file is still used.
    EXPECT_EQ(http_gets("info.iot.test"), 2) << "an expired region file is fetched again";
    EXPECT_EQ(cache_files().filter(QRegularExpression("^\\+0\\+")).size(), 1)
        << "the failed fetch left the old file in place";
}

TEST_F(IotTest, OnlyTheDeviceSubscriptionReplyCompletesSignInAndItIsResent)
{
    // Just the device subscription loses its first copy; the user subscription is answered. That
    // keeps the effects of the two replies apart.
    sim.command("set_behaviour", {{"url", "/usr/sub_dev_state"}, {"mode", "drop"}, {"count", 1}});
    auto m = make_manager("DE:iot.test", &on_queue, &notices);
    Recorder<result_rec> login;
    call(m, "/usr/auth_pwd", R"({"pwd":"secret"})", login);
    ASSERT_TRUE(wait_status(m, status_logined));
    ASSERT_TRUE(yd::test::waitUntil([&] { return heads_for("/usr/sub_usr_info").size() == 1; }));
    drain_net_pool();
    EXPECT_EQ(m->take_snapshot().iot_status, status_logined) << "the user subscription alone is not enough";
    advance_seconds(*clk, 10);
    ASSERT_TRUE(wait_status(m, status_subscribed));
    EXPECT_EQ(heads_for("/usr/sub_dev_state").size(), 2);
    EXPECT_EQ(heads_for("/usr/sub_usr_info").size(), 1) << "the answered subscription is not resent";
}

TEST_F(IotTest, TheRegionIsAnnouncedOncePerCountryCode)
{
    Recorder<result_rec> first_login;
    signed_in(first_login);
    auto area_notices = [](const Recorder<std::string> &r) {
        int n = 0;
        for (const auto &t : r.all())
            n += obj(t).contains("area_code");
        return n;
    };
    EXPECT_EQ(area_notices(notices), 1);
    Recorder<std::string> second_notices;
    auto second = make_manager("DE:iot.test", &on_queue, &second_notices);
    Recorder<result_rec> rec;
    call(second, "/usr/reg", "{}", rec);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
    EXPECT_EQ(area_notices(second_notices), 0) << "already announced, and the area came from memory";
}

TEST_F(IotTest, RegistryLearnsTheAccountsDevicesAndTheirOnlineStateFromTheSubscriptions)
{
    // Builds one device entry. The two-argument arg replaces its places in one pass, and %1 stands
    // in the text twice, for the did and inside the cloud_id.
    auto dev = [](const char *did, const char *ki) {
        return QString(R"({"did":"%1","name":"cam","cloud_id":"c-%1","KI":"%2",)"
                       R"("dev_info":{"device_info":{"stream_encryption":["AES-128-CBC"]},"channel_info":[]}})")
            .arg(did, ki);
    };
    sim.command("set_devices", {{"body", QString("{\"devs\":[%1,%2]}").arg(dev("D1", "a2V5"), dev("D2", "b3RoZXI="))}});
    auto &reg = p2p_util::instance();
    Recorder<result_rec> login;
    auto m = signed_in(login);
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.device_count() == 2; }));
    // The KI text a2V5 of the list arrives as the stream key "key", and the devices are filed
    // under the user id of the sign-in.
    EXPECT_EQ(reg.get_device_info("D1", -1).stream_key, "key");
    EXPECT_EQ(reg.get_device_info("D2", -1).uid, "u-100");

    ASSERT_EQ(sim.command("push", {{"body", R"([{"did":"D1","online":true}])"}}).value("sent").toInt(), 1);
    // device_online has three answers in this test: 1 for online, 0 for known but offline and -1
    // for a device the registry does not have.
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.device_online("D1") == 1; }));
    auto session = reg.session("D1");
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->online());
    EXPECT_EQ(session->iot_context(), m.get());

    ASSERT_EQ(sim.command("push", {{"body", R"([{"did":"D1","online":false}])"}, {"gzip", true}})
                  .value("sent")
                  .toInt(),
              1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.device_online("D1") == 0; }));
    EXPECT_FALSE(session->online());

    // A new list pushed on the account drops D2 and adds D3.
    ASSERT_EQ(sim.command("push", {{"msg", "/usr/sub_usr_info"},
                                   {"body", QString("{\"devs\":[%1,%2]}").arg(dev("D1", "a2V5"), dev("D3", "a2V5"))}})
                  .value("sent")
                  .toInt(),
              1);
    // Both changes are waited for together: D3 appears as offline, since no state was pushed for
    // it, and D2 is gone and gives -1.
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.device_online("D3") == 0 && reg.device_online("D2") == -1; }));

    // Closing the client takes its devices out of the registry.
    m->stop();
    ASSERT_TRUE(yd::test::waitUntil([&] { return reg.device_count() == 0; }));
}

// A step of the sign-in that the server answers with a failure. An init or
// a device subscription refused is sent again at its resend time, as an
// unanswered one is, and the session then signs in; a login refused is
// told to its caller, is not sent again, and leaves the session waiting at
// "inited" with the requests queued behind it waiting for their own
// time-outs. The session for requests without an account (the once
// session) retries its init alike.
TEST_F(IotTest, SignInStepsTheServerRefuses)
{
    struct row {
        const char *what;
        const char *refused_url; // answered with a failure once; nullptr: none
        const char *url, *body;  // the caller's request
        int held_status;         // of the signed-in session until the resend; -1: not checked
        bool caller_waits;       // the caller hears back only after the resend
        const char *ret;         // what the caller hears first
        int final_status;        // of the signed-in session; -1: the once session
        // Copies sent in this row. A refused step counts 2, the refused copy and its resend; the
        // caller's own request counts 1, because it is not repeated.
        int refused_sends, request_sends;
    } rows[] = {
        {"init refused", "/iot/get_base_info", "/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", status_success, true,
         "ok", status_subscribed, 2, 1},
        {"init of the once session refused", "/iot/get_base_info", "/usr/reg", R"({"mail":"x@y"})", -1, true, "ok", -1,
         2, 1},
        {"device subscription refused", "/usr/sub_dev_state", "/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})",
         status_logined, false, "ok", status_subscribed, 2, 1},
        {"login refused", nullptr, "/usr/auth_pwd", R"({"usr":"a","pwd":"wrong"})", -1, false, "e_pwd", status_inited,
         0, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const QString refused = r.refused_url ? r.refused_url : "/iot/get_base_info";
        if (r.refused_url)
            sim.command("set_behaviour", {{"url", refused}, {"mode", "fail"}, {"count", 1}});
        // The simulator's log goes on from row to row, so the counts are taken first and the later
        // ones compared with them.
        const int refused_before = heads_for(refused).size();
        const int requests_before = heads_for(r.url).size();
        const int account_requests_before = heads_for("/usr/get_terminals").size();
        Recorder<std::string> told;
        auto m = make_manager("DE:iot.test", &on_queue, &told);
        ASSERT_TRUE(m);
        Recorder<result_rec> rec, queued;
        const int seq = call(m, r.url, r.body, rec);
        ASSERT_GT(seq, 0);
        // A request of the account's, queued behind the login, with a
        // time-out of its own.
        const bool signed_in_session = r.final_status >= 0;
        // 25 seconds outlast the 10 until the resend, so in rows that sign in the request is
        // answered first. After a refused login it runs out during the 30 seconds further down.
        if (signed_in_session)
            call(m, "/usr/get_terminals", "{}", queued, 25);
        if (r.refused_url) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return int(heads_for(refused).size()) > refused_before; }));
            drain_net_pool();
            // Nine seconds are one short of the resend time: the count stays at one copy and the
            // session in the state the refusal left it in. The single second that follows sends
            // the second copy.
            advance_seconds(*clk, 9);
            if (r.caller_waits) {
                EXPECT_EQ(rec.size(), 0u) << "answered before the refused step was sent again";
            }
            EXPECT_EQ(int(heads_for(refused).size()), refused_before + 1);
            if (r.held_status >= 0) {
                EXPECT_EQ(m->take_snapshot().iot_status, r.held_status);
            }
            advance_seconds(*clk, 1);
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() >= 1; })) << "the caller never heard back";
        EXPECT_EQ(rec.all()[0].seq, seq);
        // A refused login reaches the caller as an ordinary reply whose "ret" names the failure,
        // here "e_pwd", and not as a reason set by the library.
        EXPECT_EQ(obj(rec.all()[0].head).value("ret").toString().toStdString(), r.ret);
        if (signed_in_session) {
            ASSERT_TRUE(wait_status(m, r.final_status));
        }

        // Half a minute on: nothing more is sent for what was settled.
        advance_seconds(*clk, 30);
        if (r.refused_url) {
            EXPECT_EQ(int(heads_for(refused).size()), refused_before + r.refused_sends);
        }
        EXPECT_EQ(int(heads_for(r.url).size()), requests_before + r.request_sends);
        if (signed_in_session) {
            EXPECT_EQ(m->take_snapshot().iot_status, r.final_status);
            ASSERT_EQ(queued.size(), 1u);
            if (r.final_status == status_subscribed) {
                EXPECT_EQ(queued.all()[0].reason, "") << "the queued request went out once signed in";
            } else {
                EXPECT_EQ(queued.all()[0].reason, "yd_cloud_timeout") << "it waited for its own time-out";
                EXPECT_EQ(int(heads_for("/usr/get_terminals").size()), account_requests_before)
                    << "nothing of the account's went out";
                // The caller gives the refused login up and signs in anew.
                m->cancel(seq);
                Recorder<result_rec> again;
                call(m, "/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", again);
                // Cancelling the login closes its session, so a new one has to be opened and
                // signed in. The manual clock is moved along while the state is checked.
                ASSERT_TRUE(advance_until(*clk, [&] { return m->take_snapshot().iot_status == status_subscribed; },
                                          3000));
                ASSERT_TRUE(yd::test::waitUntil([&] { return again.size() >= 1; }));
                EXPECT_EQ(obj(again.all()[0].head).value("ret").toString(), "ok");
            }
        }
        // Stopped before the next row, whose counts would otherwise include what this manager
        // still sends, and before the recorders local to the row go out of scope.
        m->stop();
    }
}

// The route list cannot be fetched while a session looks for the server.
// With a list kept from before (the region file had expired, so discovery
// asks again) the session connects to the kept address; without one it
// closes and tries again a second later, until the list comes.
TEST_F(IotTest, RouteListThatCannotBeFetchedFallsBackToTheKeptListOrIsAskedForAgain)
{
    const QJsonObject route_down{{"area", "eu"}, {"country", "DE"}, {"status", 404}, {"body", "not found"}};
    const QJsonObject route_up{{"area", "eu"}, {"country", "DE"}, {"status", 200}, {"body", route_body({"127.0.0.1"})}};
    const struct {
        const char *what;
        bool kept_list;
    } rows[] = {{"no list kept", false}, {"a list kept from before", true}};
    // The order of the rows matters: the first needs an empty cache and a library that has kept no
    // list, while the second leaves a region file and a route list behind.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.kept_list) {
            sim.command("set_route", route_up);
            sign_in_once_and_stop();
            // With a region file still fresh the session would connect from the cache straight
            // away. The expired one sends it through discovery again, where the fetch of the route
            // list fails.
            clk->shift_system(25 * 3600); // the region file says 24 hours
            start_library();
        } else {
            ASSERT_TRUE(cache_files().isEmpty());
        }
        sim.command("set_route", route_down);
        const int route_gets = http_gets("routeeu.iot.test");
        const int connections = sim.command("stats").value("connections_total").toInt();
        notices.clear();
        auto m = make_manager("DE:iot.test", &on_queue, &notices);
        ASSERT_TRUE(m);
        Recorder<result_rec> login;
        call(m, "/usr/auth_pwd", R"({"usr":"a","pwd":"secret"})", login);
        if (r.kept_list) {
            ASSERT_TRUE(wait_status(m, status_subscribed));
            EXPECT_GT(http_gets("routeeu.iot.test"), route_gets) << "the list was asked for";
            EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), connections + 1);
        } else {
            ASSERT_TRUE(yd::test::waitUntil([&] {
                const auto s = statuses();
                return std::count(s.begin(), s.end(), "close") >= 1;
            }));
            drain_net_pool();
            EXPECT_EQ(http_gets("routeeu.iot.test"), route_gets + 1);
            EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), connections) << "nowhere to connect";
            EXPECT_EQ(m->take_snapshot().iot_status, status_close);
            // A second later it asks again; once the list comes, it signs in.
            advance_seconds(*clk, 1);
            // The second fetch is awaited before the good list is set, so the retry is seen to
            // follow from the one second and not from the new answer.
            ASSERT_TRUE(yd::test::waitUntil([&] { return http_gets("routeeu.iot.test") == route_gets + 2; }));
            sim.command("set_route", route_up);
            ASSERT_TRUE(advance_until(*clk, [&] { return m->take_snapshot().iot_status == status_subscribed; }, 3000));
            EXPECT_EQ(sim.command("stats").value("connections_total").toInt(), connections + 1);
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return login.size() >= 1; }));
        EXPECT_EQ(obj(login.all()[0].head).value("ret").toString(), "ok");
        m->stop();
    }
}

// A background refresh of the route list that fails keeps the list in use
// (and in the cache); the next address handed out at the end of the list
// asks again, at most once a second.
TEST_F(IotTest, FailedRouteRefreshKeepsTheListAndIsAskedForAgainAtMostOnceASecond)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    // Two fetches belong to the sign-in: the first list, and the background refresh started when
    // its one address was handed out. Both must be over, or they would be counted in the steps
    // below.
    ASSERT_TRUE(yd::test::waitUntil([&] { return http_gets("routeeu.iot.test") >= 2; }));
    auto routes = domain_search::instance().find(k_host, k_app)->second("eu", "DE");
    ASSERT_TRUE(routes);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !routes->refresh_in_flight(); }));
    const auto list = routes->endpoints();
    ASSERT_EQ(list.size(), 1u);
    QFile cached(cache.file("+1+eu-DE.iot.test.app1"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    const QByteArray cached_text = cached.readAll();
    cached.close();

    sim.command("set_route", {{"area", "eu"}, {"country", "DE"}, {"status", 500}, {"body", "down"}});
    const struct {
        const char *what;
        // The limit runs from the last fetch. The first step fetches at 1000 ms; the calls at 1000
        // and 1500 ms come too soon and ask for nothing, and the one at 2000 ms asks again.
        int after_ms; // manual time since the step before
        int asked;    // fetches this address caused
    } steps[] = {
        {"a second after the last fetch", 1000, 1},
        {"at once again", 0, 0},
        {"half a second on", 500, 0},
        {"a second after the failed fetch", 500, 1},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.what);
        clk->advance(uint64_t(st.after_ms));
        const int before = http_gets("routeeu.iot.test");
        EXPECT_EQ(routes->get_one(), list[0]);
        // In steps without a fetch this holds at once. In the others it waits until the 500 has
        // been dealt with, so that the next step is held back by the time limit and not by a
        // refresh in flight.
        ASSERT_TRUE(yd::test::waitUntil([&] { return !routes->refresh_in_flight(); }));
        EXPECT_EQ(http_gets("routeeu.iot.test"), before + st.asked);
        EXPECT_EQ(routes->endpoints(), list) << "the list in use is kept";
    }
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), cached_text) << "the cached list is kept";

    // A session lost now comes back to the kept address and signs in again.
    const int connections = sim.command("stats").value("connections_total").toInt();
    sim.command("kill_connections");
    ASSERT_TRUE(advance_until(*clk, [&] {
        // The number of connections is part of the condition because, just after the loss, a
        // snapshot may still say "subscribed" from the old session.
        return sim.command("stats").value("connections_total").toInt() > connections &&
               m->take_snapshot().iot_status == status_subscribed;
    }, 5000));
}

// A reply that comes after the library is done with its request (timed
// out, cancelled by the caller, or answered already on a resend) lands
// nowhere: the caller is told nothing more and the session carries on.
TEST_F(IotTest, LateRepliesLandNowhere)
{
    Recorder<result_rec> login;
    auto m = signed_in(login);
    const struct {
        const char *what;
        int timeout_s;     // of the request; 0: none
        int held;          // sends held unanswered; -1: all of them
        bool cancel;       // the caller cancels it
        // 3 seconds meet the time-out of the first row and 10 the resend time of the third, where
        // the second copy is answered while the first is still held.
        int advance_s;     // manual time before the held replies come
        const char *told;  // what the caller was told before ("" the reply itself)
    } rows[] = {
        {"after its time-out", 3, -1, false, 3, "yd_cloud_timeout"},
        {"after the caller cancelled it", 0, -1, true, 0, nullptr},
        {"after a resend was answered", 0, 1, false, 10, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", "hold"}, {"count", r.held}});
        const int sent_before = heads_for("/usr/get_terminals").size();
        Recorder<result_rec> rec;
        const int seq = call(m, "/usr/get_terminals", R"({"late":1})", rec, r.timeout_s);
        // The copy must be at the server before the cancel or the time-out, or there would be no
        // held reply to release later.
        ASSERT_TRUE(yd::test::waitUntil([&] { return int(heads_for("/usr/get_terminals").size()) > sent_before; }));
        if (r.cancel)
            m->cancel(seq);
        advance_seconds(*clk, r.advance_s);
        // A null told means that no callback is expected, while an empty one means an answer
        // without a reason, so the two are kept apart here.
        if (r.told) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return rec.size() == 1; }));
            EXPECT_EQ(rec.all()[0].seq, seq);
            EXPECT_EQ(rec.all()[0].reason, r.told);
        } else {
            drain_net_pool();
            EXPECT_EQ(rec.size(), 0u) << "a cancelled request is not answered";
        }
        const size_t told_before = rec.size();
        // The behaviour is reset before the release, so that the request made afterwards is
        // answered straight away and not held as well.
        sim.command("set_behaviour", {{"url", "/usr/get_terminals"}, {"mode", "none"}, {"count", 0}});
        // At least one held reply must really go out, or the checks below would pass without a
        // late reply having come.
        EXPECT_GE(sim.command("release", {{"url", "/usr/get_terminals"}}).value("released").toInt(), 1);
        // The next request's answer comes after the late one on the same
        // connection: by then the late one has been dealt with.
        Recorder<result_rec> after;
        call(m, "/usr/get_terminals", R"({"after":1})", after);
        ASSERT_TRUE(yd::test::waitUntil([&] { return after.size() == 1; }));
        EXPECT_EQ(after.all()[0].reason, "");
        EXPECT_EQ(rec.size(), told_before) << "the late reply reached the caller";
        EXPECT_EQ(m->take_snapshot().iot_status, status_subscribed);
    }
}
