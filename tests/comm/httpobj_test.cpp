/*
 * Drives httpObj against a simulated device process and checks both what goes out on the wire and
 * what comes back through its signals. A test usually sets a behaviour for one path in the
 * simulator, posts through a client, waits on a ReplyLog, and then reads the logged reply or the
 * simulator's own record of the request. Clients hold a pointer to the fixture's session, so a
 * change to session.info between two posts is meant to reach the second one. Time limits are
 * mostly tested by moving a ManualClock and calling httpTimeout directly, so those tests don't
 * wait in real time. The last three tests need no device and check reply text decoding, address
 * building and the gzip codec.
 */
#include "comm_test_support.h"
#include "date_text.h"
#include "devicecertpins.h"
#include "gzip_codec.h"
#include "yd_clock.h"

#include <QAuthenticator>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace commtest;

namespace {

// GoogleTest builds a new fixture for each test, so each test starts its own simulator and request
// counts can begin at zero. Clients and logs are locals of the test bodies, so they are destroyed
// before the session and manager they point to.
class HttpObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // simulator that did not start. The port is asked for only after the start.
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        // Kind 0 is one that lets requests through; NoRequestWithoutWebApiOrManager switches to 2
        // and expects a refusal.
        session.info.kind = 0;
        session.info.address = "127.0.0.1";
        session.info.port = sim.port("http_api");
        session.info.csrfToken = "csrf-1";
        session.info.cookie = "session=abc";
        session.info.user = "admin";
        session.info.password = "Admin123!";
    }
    // Gives the newest request the simulator recorded, so callers first wait for the reply;
    // otherwise they could read the record of an earlier request. With no record the result is an
    // empty object, whose lookups give empty strings and false rather than a crash.
    QJsonObject lastRequest()
    {
        const QJsonArray reqs = sim.command("http_api", "requests").value("requests").toArray();
        return reqs.isEmpty() ? QJsonObject() : reqs.last().toObject();
    }
    // Tells the simulator how to answer one path, and has to run before the request is posted. The
    // two fixed keys are inserted last, so they win over the same keys in the extra settings.
    void mode(const QString &path, const QString &name, QJsonObject extra = {})
    {
        extra.insert("path", path);
        extra.insert("mode", name);
        sim.command("http_api", "mode", extra);
    }

    // Members are destroyed in reverse order: first the manager with its replies, then the
    // session, and the simulator last.
    yd::test::DevSimProcess sim;
    FakeSession session;
    QNetworkAccessManager nam;
};

TEST_F(HttpObjTest, RequestCarriesLocalTimeQuerySessionHeadersAndJsonBody)
{
    // Month, day, hour, minute and second are all single digits, so the expected query also proves
    // the zero padding.
    yd::ManualClock clock(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    yd::ScopedClock guard(clock);
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    ASSERT_TRUE(client.postJson("/API/AccountRules/Get", QJsonObject{{"version", "1.0"}}, 7));
    ASSERT_TRUE(log.waitFor(1));

    const QJsonObject req = lastRequest();
    EXPECT_EQ(req.value("path").toString(), "/API/AccountRules/Get");
    // The simulator records the query still encoded: the space shows as %20 while the colons stay
    // as they are.
    EXPECT_EQ(req.value("query").toString(), "2024-02-03%2009:05:07");
    const QJsonObject h = req.value("headers").toObject();
    EXPECT_EQ(h.value("X-csrftoken").toString(), "csrf-1");
    EXPECT_EQ(h.value("Cookie").toString(), "session=abc");
    EXPECT_EQ(h.value("Content-Type").toString(), "application/json;charset=UTF-8");
    EXPECT_FALSE(h.contains("Content-Encoding")) << "a plain body is not said to be compressed";
    EXPECT_EQ(h.value("Accept-Encoding").toString(), "gzip");
    EXPECT_EQ(req.value("body").toString(), R"({"version":"1.0"})");
    EXPECT_FALSE(req.value("raw_gzip").toBool());

    const Reply &r = log.replies.at(0);
    EXPECT_EQ(r.result, httpObj::ResultOk);
    EXPECT_EQ(r.index, 7);
    EXPECT_EQ(r.obj.value("currentIndex").toInt(), 7);
    EXPECT_EQ(r.obj.value("htt_status").toInt(), 200);
    // Looking up a missing key also reads as an empty string, so this check is what proves that
    // the token key is present even when the device sent no token.
    EXPECT_TRUE(r.obj.contains("x-download-token"));
    EXPECT_EQ(r.obj.value("x-download-token").toString(), "");
    EXPECT_EQ(r.obj.value("data").toObject().value("min_length").toInt(), 8);
    // The only request has ended, so nothing is left to scan for time-outs.
    EXPECT_FALSE(client.scanTimerActive());
}

// The time in the query is the clock's at each request, to the second, on
// the day it is then: a text kept from an earlier request never stands in
// for a later second, nor for the same second of another day.
TEST_F(HttpObjTest, QueryTimeFollowsTheClockAcrossSecondsAndDays)
{
    yd::ManualClock clock(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    yd::ScopedClock guard(clock);
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // The steps add up. From 09:05:07.000, 999 ms more is still second 07, and 1 ms more is
    // 08.000. A day forward and then two days back keep the time of day, so only the date tells
    // those requests apart.
    const struct {
        qint64 advanceMs;
        const char *query;
    } steps[] = {
        {0, "2024-02-03%2009:05:07"},
        {999, "2024-02-03%2009:05:07"},
        {1, "2024-02-03%2009:05:08"},
        {24LL * 3600 * 1000, "2024-02-04%2009:05:08"},
        {-48LL * 3600 * 1000, "2024-02-02%2009:05:08"},
    };
    size_t sent = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.query);
        // Moves on from the clock's current value, not from the start time, which is what makes
        // the steps cumulative.
        clock.setWall(clock.now().addMSecs(step.advanceMs));
        ASSERT_TRUE(client.postJson("/API/Echo", {}, 4));
        // Waiting for this step's reply before the next look at the simulator ties the last
        // recorded request to this step.
        ASSERT_TRUE(log.waitFor(++sent));
        EXPECT_EQ(lastRequest().value("query").toString(), step.query);
    }
}

// The system clock's time and a clock a test installed never stand in for
// each other, however quickly one follows the other.
TEST_F(HttpObjTest, QueryTimeIsTheClockInUseAtEachRequest)
{
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    yd::ManualClock manual(QDateTime(QDate(2024, 2, 3), QTime(9, 5, 7)));
    // Builds the expected text and encodes just the space, to match the form in which the
    // simulator records the query.
    const auto asQuery = [](const QDateTime &t) {
        return formatDateTime(t, QLatin1String("yyyy-MM-dd hh:mm:ss")).replace(' ', "%20");
    };
    // The order covers each kind of change: system to test clock, test to system, and two system
    // requests in a row.
    const bool useManual[] = {false, true, false, false, true, false};
    size_t sent = 0;
    for (const bool m : useManual) {
        SCOPED_TRACE(m ? "test clock" : "system clock");
        yd::Clock::install(m ? &manual : nullptr);
        // The system clock can pass into a new second while the request is built, so the time is
        // taken before and after the post and either text is accepted. With the test clock both
        // are equal.
        const QString before = asQuery(m ? manual.now() : QDateTime::currentDateTime());
        const bool posted = client.postJson("/API/Echo", {}, 4);
        const QString after = asQuery(m ? manual.now() : QDateTime::currentDateTime());
        // The system clock goes back in before the first ASSERT. A failed ASSERT returns from the
        // test, and would otherwise leave a pointer to the local manual clock installed.
        yd::Clock::install(nullptr);
        ASSERT_TRUE(posted);
        ASSERT_TRUE(log.waitFor(++sent));
        const QString query = lastRequest().value("query").toString();
        EXPECT_TRUE(query == before || query == after)
            << query.toStdString() << " is neither " << before.toStdString() << " nor " << after.toStdString();
        // The second use of the test clock must therefore read 2024-02-04 09:05:08, so a text kept
        // from its first use would be noticed.
        if (m)
            manual.setWall(manual.now().addDays(1).addSecs(1));
    }
}

// A client keeps what it set up for a session (headers, address) from one
// request to the next: a new token, cookie, transport or address reaches the
// next request, never one of the session before.
TEST_F(HttpObjTest, SessionChangesReachTheNextRequest)
{
    const int simPort = sim.port("http_api");
    // Nothing listens on this port, so a request sent to it is refused and doesn't show up in the
    // simulator's record.
    const int closedPort = yd::test::closedTcpPort();
    session.info.deviceAddress = "127.0.0.1";
    // One client serves all the steps; a new client for each would have nothing to carry over and
    // the test would prove nothing.
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // Session port and device port are swapped between rows so that just one of them leads to the
    // simulator. The scheme column picks which is used, and a client that kept the previous
    // address would reach, or miss, the device in the wrong row.
    const struct {
        const char *name;
        const char *csrf;
        const char *cookie;
        int sessionPort;
        int devicePort;
        int scheme; // -1: the session's address, 0: the device record's
        bool reaches;
    } steps[] = {
        {"first request", "csrf-1", "session=abc", simPort, closedPort, -1, true},
        {"same session", "csrf-1", "session=abc", simPort, closedPort, -1, true},
        {"new token", "csrf-2", "session=abc", simPort, closedPort, -1, true},
        {"new cookie", "csrf-2", "session=def", simPort, closedPort, -1, true},
        {"device record address, nothing there", "csrf-2", "session=def", simPort, closedPort, 0, false},
        {"device record address, the device", "csrf-2", "session=def", closedPort, simPort, 0, true},
        {"session address moved away", "csrf-2", "session=def", closedPort, simPort, -1, false},
        {"session address back", "csrf-3", "session=ghi", simPort, closedPort, -1, true},
    };
    // Each step ends in a logged reply, even a refused one, but only some reach the device. Over
    // the eight rows the first counter ends at 8 and the second at 6.
    size_t answered = 0;
    int received = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        session.info.csrfToken = step.csrf;
        session.info.cookie = step.cookie;
        session.info.port = step.sessionPort;
        session.info.devicePort = quint16(step.devicePort);
        ASSERT_TRUE(client.postJson("/API/Echo", QJsonObject{{"step", step.name}}, 6, 20, step.scheme));
        ASSERT_TRUE(log.waitFor(++answered));
        const Reply &r = log.replies.back();
        // A refused connection still gives a reply, and its status reads as 0.
        EXPECT_EQ(r.obj.value("htt_status").toInt(), step.reaches ? 200 : 0);
        const QJsonArray reqs = sim.command("http_api", "requests").value("requests").toArray();
        if (!step.reaches) {
            // An unchanged count shows that the request did not go to the address used before.
            EXPECT_EQ(reqs.size(), received) << "nothing reached the device";
            continue;
        }
        ASSERT_EQ(reqs.size(), ++received);
        const QJsonObject req = reqs.last().toObject();
        const QJsonObject h = req.value("headers").toObject();
        EXPECT_EQ(h.value("X-csrftoken").toString(), step.csrf);
        EXPECT_EQ(h.value("Cookie").toString(), step.cookie);
        EXPECT_FALSE(h.contains("Content-Encoding"));
        EXPECT_EQ(h.value("Accept-Encoding").toString(), "gzip");
        // The step's name travels in the body, so the record is known to be from this step and not
        // from an earlier one with the same token and cookie.
        EXPECT_EQ(req.value("body").toString(), QString(R"({"step":"%1"})").arg(step.name));
    }
}

// A manager that counts who listens for its finished replies.
class ListenedManager : public QNetworkAccessManager {
public:
    // QObject::receivers is protected, so it takes a subclass to ask how many slots are connected
    // to the signal.
    int finishedListeners() const { return receivers(SIGNAL(finished(QNetworkReply *))); }
};

// Each reply goes to the client that sent it and wakes no other: a program
// with hundreds of devices must not run every client's reply handler for each
// reply of one of them.
TEST_F(HttpObjTest, AReplyWakesOnlyTheClientThatSentIt)
{
    // Declared before the clients so that it outlives them, and the logs come after the clients so
    // that they go first.
    ListenedManager shared;
    std::vector<std::unique_ptr<httpObj>> clients;
    std::vector<std::unique_ptr<ReplyLog>> logs;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<httpObj>(nullptr, &session, &shared));
        logs.push_back(std::make_unique<ReplyLog>(*clients.back()));
    }
    // Three clients exist by now and none is connected to the manager's shared signal. One
    // connection per client there would run three handlers for each reply.
    EXPECT_EQ(shared.finishedListeners(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(clients[size_t(i)]->postJson("/API/Echo", {}, 10 + i));
    // Asks for exactly one reply per log. The index check below then shows that it is the client's
    // own: 10, 11 or 12.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return std::all_of(logs.begin(), logs.end(), [](const auto &l) { return l->replies.size() == 1; });
    }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(logs[size_t(i)]->replies[0].index, 10 + i);
}

TEST_F(HttpObjTest, NoRequestWithoutWebApiOrManager)
{
    session.info.kind = 2;
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // A refusal is told by the return value alone: nothing is left pending and no reply follows.
    EXPECT_FALSE(client.postJson("/API/AccountRules/Get", {}, 1));
    EXPECT_EQ(client.pendingCount(), 0);

    // The kind is valid again here, so the second refusal can only come from the null manager.
    session.info.kind = 0;
    httpObj orphan(nullptr, &session, nullptr);
    ReplyLog log2(orphan);
    EXPECT_FALSE(orphan.postJson("/API/AccountRules/Get", {}, 1));
    // Lets queued signals run first, so the empty logs also rule out a reply posted for later.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.replies.empty());
    EXPECT_TRUE(log2.replies.empty());
}

TEST_F(HttpObjTest, SchemeOverrideUsesDeviceRecordAddress)
{
    session.info.port = yd::test::closedTcpPort(); // the session port leads nowhere
    session.info.deviceAddress = "127.0.0.1";
    session.info.devicePort = sim.port("http_api");
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // The last argument, 0, chooses the device record's address; its default would lead to the
    // closed session port. The 20 before it is the time limit in seconds.
    ASSERT_TRUE(client.postJson("/API/Echo", QJsonObject{{"a", 1}}, 3, 20, 0));
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.replies[0].result, httpObj::ResultOk);
    EXPECT_EQ(log.replies[0].obj.value("echo").toObject().value("path").toString(), "/API/Echo");
}

// How each kind of device answer reaches the caller.
TEST_F(HttpObjTest, ReplyKindsGiveTheirResults)
{
    // One row is one answer: the simulator's mode, the index the request is sent under, and what
    // the caller must see. The index matters because 163 marks a text download, which is handed
    // over unparsed, while 5 gets the usual JSON handling.
    struct Case {
        const char *name;
        const char *mode;
        int index;
        bool deviceGzip;
        int result;
        int status;
        bool fileSignal;
    };
    const Case cases[] = {
        {"plain json", "echo", 5, false, 0, 200, false},
        {"json that does not parse", "badjson", 5, false, 1, 200, false},
        {"not json, a file", "file", 5, false, 1, 200, true},
        {"download text is never parsed", "nonjson", 163, false, 0, 200, false},
        {"gzip reply with header", "gzip", 5, false, 0, 200, false},
        {"gzip without header, device without gzip", "gzip_noheader", 5, false, 1, 200, false},
        {"gzip without header, device with gzip", "gzip_noheader", 5, true, 0, 200, false},
        {"gzip cut short", "truncated_gzip", 5, false, 1, 200, false},
        // Headers, then half the body, then the connection closes: a failure,
        // whatever kind the answer was to be.
        {"json cut short", "cut", 5, false, 2, 200, false},
        {"download text cut short", "cut", 163, false, 2, 200, false},
        {"file cut short", "cut_file", 5, false, 2, 200, false},
        {"json error status", "error", 5, false, 0, 500, false},
        {"gbk text", "gbk", 5, false, 0, 200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This one flag works in both directions. It makes the client compress the request body,
        // and it lets a gzip reply without its header be unpacked: the same gzip_noheader answer
        // gives result 1 with the flag off and 0 with it on.
        session.info.acceptsGzip = c.deviceGzip;
        // The case's name makes a path of its own, so a mode set for one case does not carry over
        // to another. Spaces and commas become underscores, as in "/API/Kind/gbk_text".
        const QString path = QString("/API/Kind/%1").arg(c.name).replace(' ', '_').replace(',', '_');
        // The simulator is not sent a mode called cut_file. It stands for the cut mode with an
        // image content type, which shows that a broken file transfer gives a failure and no file
        // signal.
        if (QByteArray(c.mode) == "cut_file")
            mode(path, "cut", QJsonObject{{"ctype", "image/jpeg"}});
        else
            mode(path, c.mode);
        httpObj client(nullptr, &session, &nam);
        ReplyLog log(client);
        ASSERT_TRUE(client.postJson(path, QJsonObject{{"text", QString::fromUtf8("设备")}}, c.index));
        ASSERT_TRUE(log.waitFor(1));
        const Reply &r = log.replies[0];
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.obj.value("htt_status").toInt(), c.status);
        EXPECT_EQ(r.obj.value("currentIndex").toInt(), c.index);
        EXPECT_EQ(!log.files.empty(), c.fileSignal);
        // A body that could not be read must add nothing to the reply, so the whole key list is
        // compared. QJsonObject gives its keys sorted, which is why the expected list is
        // alphabetical.
        if (c.result == 1) {
            EXPECT_EQ(r.obj.keys(), (QStringList{"currentIndex", "htt_status"}));
        }
        if (c.index == 163 && c.result == httpObj::ResultOk) {
            EXPECT_EQ(r.obj.value("download text").toString(), "<html>not json</html>");
        }
        // The text goes out as UTF-8 and comes back in GBK or gzip, so equal text proves that the
        // reply was decoded before it was parsed.
        if (QByteArray(c.mode) == "gbk" || QByteArray(c.mode) == "gzip") {
            EXPECT_EQ(r.obj.value("echo").toObject().value("body").toObject().value("text").toString(),
                      QString::fromUtf8("设备"));
        }
        // The request side is checked in each case too, whatever the answer was. An absent header
        // reads as an empty string, which is what an uncompressed body must show.
        const QJsonObject sent = lastRequest();
        EXPECT_EQ(sent.value("raw_gzip").toBool(), c.deviceGzip) << "request body compressed for a gzip device";
        EXPECT_EQ(sent.value("headers").toObject().value("Content-Encoding").toString(),
                  c.deviceGzip ? "gzip" : "")
            << "said compressed exactly when it is";
    }
}

TEST_F(HttpObjTest, RawDataAndUpgradeBodiesAndTheirHeaders)
{
    // With gzip accepted, an uncompressed upgrade body shows a decision made for upgrades, not
    // just a device without gzip.
    session.info.acceptsGzip = true;
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    client.postUpgrade("/API/Maintenance/Upgrade", QByteArray("\x00\x01firmware", 10), "up-7", 21);
    ASSERT_TRUE(log.waitFor(1));
    QJsonObject req = lastRequest();
    QJsonObject h = req.value("headers").toObject();
    EXPECT_EQ(h.value("X-Upgrade-Token").toString(), "up-7");
    EXPECT_EQ(h.value("Content-Type").toString(), "application/json");
    EXPECT_FALSE(h.contains("Content-Encoding"));
    EXPECT_FALSE(req.value("raw_gzip").toBool()) << "an upgrade body is never compressed";

    client.postData("/API/Raw", "{\"raw\":true}", 22);
    ASSERT_TRUE(log.waitFor(2));
    req = lastRequest();
    EXPECT_TRUE(req.value("raw_gzip").toBool()) << "raw data for a gzip device is compressed";
    // The simulator records the body unpacked and keeps the fact that it was compressed in
    // raw_gzip, so both can be checked.
    EXPECT_EQ(req.value("body").toString(), "{\"raw\":true}");
    EXPECT_EQ(log.replies[1].result, httpObj::ResultOk);
}

// Error statuses the network layer names are answers to read; those it
// only knows as "unknown" end the request as a failure, told without its
// caller value (handed back inside the reply when it is no object).
TEST_F(HttpObjTest, ErrorStatusesAreReadOrFailAsTheNetworkLayerNamesThem)
{
    // A param of 0 means the request is posted without a caller value. Status 500 and 422 appear
    // both with and without one, because the value takes a different way back in a read answer
    // than in a failure.
    const struct {
        int status;
        qint64 param;
        int result;
        bool read;
    } cases[] = {
        {404, 0, httpObj::ResultOk, true},
        {500, 0, httpObj::ResultOk, true},
        {500, 77, httpObj::ResultOk, true},
        {422, 0, httpObj::ResultFailed, false},
        {422, 77, httpObj::ResultFailed, false},
        {502, 0, httpObj::ResultFailed, false},
    };
    httpObj client(nullptr, &session, &nam);
    // Index 31 asks for its request body to be handed back. The check at the end of the loop
    // expects it after failures as well as after answers that were read.
    client.setFailureEcho([](int index) { return index == 31; });
    ReplyLog log(client);
    size_t sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("status %1 param %2").arg(c.status).arg(c.param).toStdString());
        const QString path = QString("/API/Status/%1").arg(c.status);
        mode(path, "error", QJsonObject{{"status", c.status}, {"body", QJsonObject{{"result", "fail"}}}});
        // The number differs in each round, so a body handed back from an earlier request would
        // not match.
        const QJsonObject body{{"n", int(sent)}};
        ASSERT_TRUE(c.param ? client.postJsonWithParam(path, body, 31, c.param) : client.postJson(path, body, 31));
        ASSERT_TRUE(log.waitFor(++sent));
        const Reply &r = log.replies.back();
        EXPECT_EQ(r.result, c.result);
        // The caller value arrives through the signal that carries one only if the answer was
        // read. For 422 with 77 this is false, and the value must be inside the reply object
        // instead.
        EXPECT_EQ(r.withParam, c.read && c.param != 0);
        EXPECT_EQ(client.pendingCount(), 0);
        if (c.read) {
            EXPECT_EQ(r.obj.value("htt_status").toInt(), c.status);
            EXPECT_EQ(r.obj.value("result").toString(), "fail");
        } else {
            // A failure has no status key at all, so a caller can't learn from the reply that it
            // was a 422 or a 502.
            EXPECT_FALSE(r.obj.contains("htt_status"));
            EXPECT_EQ(r.obj.contains(httpObj::kEchoedParamKey), c.param != 0);
        }
        EXPECT_EQ(r.obj.value(httpObj::kEchoedRequestKey).toObject(), body);
    }
    // Gives a second, queued report of the same request the chance to arrive before the count is
    // compared.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log.replies.size(), sent) << "each request ends in one reply";
}

TEST_F(HttpObjTest, RefusedConnectionArrivesAsNotJsonWithStatusZero)
{
    session.info.port = yd::test::closedTcpPort();
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    client.postJson("/API/AccountRules/Get", {}, 30);
    ASSERT_TRUE(log.waitFor(1));
    // A refused connection ends as ResultNotJson and not as ResultFailed, so a caller that looks
    // only for ResultFailed does not notice it.
    EXPECT_EQ(log.replies[0].result, httpObj::ResultNotJson);
    EXPECT_EQ(log.replies[0].obj.value("htt_status").toInt(), 0);
    EXPECT_TRUE(log.files.empty());
}

TEST_F(HttpObjTest, DownloadTokenAndSentBodyAreHandedBack)
{
    // The path answers with a token, which must reach the caller under the same key that is empty
    // in other replies.
    mode("/API/Token", "token", QJsonObject{{"token", "dl-42"}});
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // The two requests differ in index and body: only index 88 gets its sent body back, while both
    // get the token.
    client.postJson("/API/Token", QJsonObject{{"ask", 1}}, 88);
    client.postJson("/API/Token", QJsonObject{{"ask", 2}}, 89);
    ASSERT_TRUE(log.waitFor(2));
    for (const Reply &r : log.replies) {
        EXPECT_EQ(r.obj.value("x-download-token").toString(), "dl-42");
        EXPECT_EQ(r.obj.contains("vmssendobj"), r.index == 88);
    }
    // Two requests in flight may be answered in either order, so the reply is looked up by index
    // and not by position.
    auto it = std::find_if(log.replies.begin(), log.replies.end(), [](const Reply &r) { return r.index == 88; });
    // Has to be fatal, since the next line reads through the iterator.
    ASSERT_NE(it, log.replies.end());
    EXPECT_EQ(it->obj.value("vmssendobj").toObject().value("ask").toInt(), 1);
}

// Bodies on either side of the network layer's read chunk (16 KiB) and
// far above it arrive whole.
TEST_F(HttpObjTest, RepliesOfEverySizeArriveWhole)
{
    // The device pads a JSON object of 11 bytes around its size.
    const int sizes[] = {1, 16372, 16373, 16374, 32757, 32758, 200000, 3000000};
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    size_t sent = 0;
    // With the 11 bytes around the padding, 16373 makes a body of 16384 bytes, exactly one chunk;
    // its neighbours are one byte below and one above. In the same way 32757 makes 32768, exactly
    // two chunks, and 32758 one byte more.
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const QString path = QString("/API/Size/%1").arg(size);
        mode(path, "big", QJsonObject{{"size", size}});
        ASSERT_TRUE(client.postJson(path, {}, 8));
        // The wait is set longer here because the last body is about 3 MB.
        ASSERT_TRUE(log.waitFor(++sent, 30000));
        const Reply &r = log.replies.back();
        EXPECT_EQ(r.result, httpObj::ResultOk);
        // Comparing the whole padding, and not just its length, also catches a chunk that was
        // lost, doubled or overwritten.
        EXPECT_EQ(r.obj.value("pad").toString(), QString(size, 'x'));
    }
}

TEST_F(HttpObjTest, OversizedReplyFailsInsteadOfFillingMemory)
{
    mode("/API/Big", "big", QJsonObject{{"size", 300000}});
    httpObj client(nullptr, &session, &nam);
    // The limit is set before the post and is a third of what the device sends, so the reply has
    // to be given up while it arrives or when it is complete.
    client.setMaxReplyBytes(100000);
    ReplyLog log(client);
    client.postJson("/API/Big", {}, 9);
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.replies[0].result, httpObj::ResultFailed);
    EXPECT_EQ(log.replies[0].obj.value("error").toString(), "reply too large");
}

TEST_F(HttpObjTest, SilentDeviceTimesOutOnceAndLateRepliesAreIgnored)
{
    mode("/API/Silent", "silence");
    yd::ManualClock clock;
    clock.advance(900); // sent at .900 of a second
    yd::ScopedClock guard(clock);
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    client.postJson("/API/Silent", {}, 11, 20);
    // The three requests differ in how they end. Index 144 carries a heap object passed as an
    // integer and fails with an empty reply, while index 12 carries the plain number 77, which is
    // put into the reply. Index 12 also has 30 seconds instead of 20, so it must survive the first
    // scan.
    client.postJsonWithParam("/API/Silent", {}, 144, qint64(reinterpret_cast<quintptr>(new HttpCallerObject)), 20);
    client.postJsonWithParam("/API/Silent", {}, 12, 77, 30);
    EXPECT_TRUE(client.hasPendingRequest(144));

    // Only 20.1 seconds have passed, but the age is counted between whole seconds: second 21 less
    // second 0 is 21, which is over the limit of 20.
    clock.advance(20100); // 21.000: age 21 s > 20 s
    // Called by hand, because the manual clock moves without the event loop, where the scan timer
    // would run.
    client.httpTimeout();
    ASSERT_EQ(log.replies.size(), 2u);
    for (const Reply &r : log.replies) {
        EXPECT_EQ(r.result, httpObj::ResultFailed);
        EXPECT_TRUE(r.obj.isEmpty());
        EXPECT_FALSE(r.withParam) << "a timed-out request is reported without its caller value";
    }
    EXPECT_FALSE(client.hasPendingRequest(144));
    EXPECT_TRUE(client.hasPendingRequest(12));
    // One request still waits, so the scan has to go on; it stops when that one fails below.
    EXPECT_TRUE(client.scanTimerActive());

    clock.advance(10000); // 31.000: the 30 s request is 31 s old
    client.httpTimeout();
    ASSERT_EQ(log.replies.size(), 3u);
    // A caller value that is no object comes back inside the reply, so that
    // its asker can tell the failure as its own.
    EXPECT_EQ(log.replies[2].index, 12);
    EXPECT_FALSE(log.replies[2].withParam);
    // JSON numbers are read as doubles, hence the comparison with 77.0.
    EXPECT_EQ(log.replies[2].obj.value(httpObj::kEchoedParamKey).toDouble(), 77.0);
    EXPECT_FALSE(client.scanTimerActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.replies.size(), 3u);
}

// A manager that goes while requests wait (the program ending) frees their
// replies: the requests are forgotten with their caller values, told to no
// one (the pages that asked may be going too), and no later scan or abort
// reads them.
TEST_F(HttpObjTest, RepliesFreedWithTheirManagerAreForgottenAndNotReadAgain)
{
    mode("/API/Silent", "silence");
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    // Held by pointer so that the test can end the manager while the client lives on, the reverse
    // of the usual order.
    auto manager = std::make_unique<QNetworkAccessManager>();
    httpObj client(nullptr, &session, manager.get());
    ReplyLog log(client);
    client.postJson("/API/Silent", {}, 11, 20);
    client.postJsonWithParam("/API/Silent", {}, 144, qint64(reinterpret_cast<quintptr>(new HttpCallerObject)), 20);
    ASSERT_EQ(client.pendingCount(), 2);
    // The replies are the manager's children, so this deletes them. The client must drop its
    // entries at that moment, as the checks right below run without the event loop.
    manager.reset();
    EXPECT_EQ(client.pendingCount(), 0);
    EXPECT_FALSE(client.hasPendingRequest(144));
    EXPECT_FALSE(client.scanTimerActive());
    // Goes past the 20 second limit, so an entry left behind would be due and the scan would touch
    // a deleted reply.
    clock.advance(30000);
    client.httpTimeout();
    client.abortAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.replies.empty());
}

// A device that answers after the request's time ran out: the caller was
// told of the failure once, and the late answer lands nowhere.
TEST_F(HttpObjTest, AnAnswerAfterTheTimeoutLandsNowhere)
{
    // The delay runs in the simulator in real time, while the client's limit follows the manual
    // clock. That is how the request can time out at once and the device still answer later.
    mode("/API/Late", "echo", QJsonObject{{"delay", 1.0}});
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    client.postJson("/API/Late", {}, 21, 5);
    clock.advance(6000);
    client.httpTimeout();
    ASSERT_EQ(log.replies.size(), 1u);
    EXPECT_EQ(log.replies[0].result, httpObj::ResultFailed);
    // The device writes its answer a second later; the client has let go.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        // The client has given up the request, so the device may finish its write or fail at it.
        // Either one means that its late answer has been dealt with.
        const QJsonObject r = lastRequest();
        return r.value("done").toBool() || r.value("write_failed").toBool();
    }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log.replies.size(), 1u);
    EXPECT_EQ(client.pendingCount(), 0);
}

TEST_F(HttpObjTest, TimeoutNotBeforeItsSecondHasPassed)
{
    mode("/API/Silent", "silence");
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // The limit is 2 seconds from second 0. At 2.999 the age is 2, which is not over the limit; at
    // 3.000 it is 3 and the request fails.
    client.postJson("/API/Silent", {}, 1, 2);
    clock.advance(2999);
    client.httpTimeout();
    EXPECT_TRUE(log.replies.empty());
    clock.advance(1);
    client.httpTimeout();
    EXPECT_EQ(log.replies.size(), 1u);
}

// Clients of silent devices are all scanned for their time-outs on the
// running event loop, also when a failure's receiver ends another client that
// waits: each waiting request fails once, the ended client says nothing, and
// no scan runs once nothing waits.
TEST_F(HttpObjTest, TimeOutsOfManyClientsEndOnTheEventLoop)
{
    mode("/API/Silent", "silence");
    struct Limit {
        // The limit is static and so holds for all clients of the process. The destructor puts it
        // back to 0 even when an ASSERT leaves the test early, so later tests don't inherit 60 ms
        // time-outs.
        Limit() { httpObj::setTimeoutLimitMs(60); }
        ~Limit() { httpObj::setTimeoutLimitMs(0); }
    } limit;
    // The receiver below destroys clients from inside another client's signal, so they are held by
    // pointers that can be emptied one at a time.
    std::vector<std::unique_ptr<httpObj>> clients;
    std::vector<std::unique_ptr<ReplyLog>> logs;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<httpObj>(nullptr, &session, &nam));
        logs.push_back(std::make_unique<ReplyLog>(*clients.back()));
    }
    // Whichever of the first two fails first ends the other.
    for (int i = 0; i < 2; ++i)
        QObject::connect(clients[size_t(i)].get(), &httpObj::HttpResp, [&clients, &logs, i](int, QJsonObject, int) {
            // The pair is 0 and 1, so 1 - i is the other one. Only the other client is destroyed,
            // not the one whose signal is running. Its log goes first because it was built on that
            // client.
            const size_t other = size_t(1 - i);
            if (clients[other]) {
                logs[other].reset();
                clients[other].reset();
            }
        });
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(clients[size_t(i)]->postJson("/API/Silent", {}, 30 + i, 20));
    // A second request on client 3 checks that all of a client's waiting requests are scanned; its
    // log must end with two failures.
    clients[3]->postJson("/API/Silent", {}, 40, 20);
    // The event loop has not run since the posts, so none of the requests can have timed out yet.
    for (const auto &c : clients)
        EXPECT_TRUE(c->scanTimerActive());
    // An emptied log counts as finished, since an ended client reports nothing more. The survivor
    // of the pair needs exactly one reply, client 2 one and client 3 two.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        return logs[2]->replies.size() == 1 && logs[3]->replies.size() == 2
               && (!logs[0] || logs[0]->replies.size() == 1) && (!logs[1] || logs[1]->replies.size() == 1);
    }));
    // Each negation tells whether that pointer is empty, so the comparison holds when exactly one
    // of the two is.
    EXPECT_TRUE(!clients[0] != !clients[1]) << "exactly one of the pair was ended by the other's failure";
    for (int i = 0; i < 4; ++i) {
        if (!clients[size_t(i)])
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(clients[size_t(i)]->pendingCount(), 0);
        EXPECT_FALSE(clients[size_t(i)]->scanTimerActive());
        for (const Reply &r : logs[size_t(i)]->replies)
            EXPECT_EQ(r.result, httpObj::ResultFailed);
    }
    // Runs the loop a little longer so that a request reported twice would show up in the counts.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(logs[2]->replies.size(), 1u);
    EXPECT_EQ(logs[3]->replies.size(), 2u);
}

TEST_F(HttpObjTest, AbortDropsWithoutSignals)
{
    mode("/API/Silent", "silence");
    httpObj client(nullptr, &session, &nam);
    ReplyLog log(client);
    // Index 1 is used twice, with index 2 between them, so aborting by index has to remove every
    // match and leave the other alone.
    client.postJson("/API/Silent", {}, 1);
    client.postJson("/API/Silent", {}, 2);
    client.postJson("/API/Silent", {}, 1);
    client.abortRequests(1);
    EXPECT_FALSE(client.hasPendingRequest(1));
    EXPECT_TRUE(client.hasPendingRequest(2));
    client.abortAll();
    EXPECT_EQ(client.pendingCount(), 0);
    // Aborting a network reply can still produce events of its own, so these get time to run
    // before the log is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(log.replies.empty());
}

TEST_F(HttpObjTest, TwoClientsSeeOnlyTheirOwnReplies)
{
    // Both clients share a session and a manager, so only their own bookkeeping keeps the replies
    // apart.
    httpObj a(nullptr, &session, &nam), b(nullptr, &session, &nam);
    ReplyLog la(a), lb(b);
    a.postJson("/API/A", {}, 1);
    b.postJson("/API/B", {}, 2);
    b.postJson("/API/B", {}, 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return la.replies.size() == 1 && lb.replies.size() == 2; }));
    EXPECT_EQ(la.replies[0].index, 1);
    for (const Reply &r : lb.replies)
        EXPECT_NE(r.index, 1);
}

// Five challenges inside one second mean the device refuses the session.
TEST_F(HttpObjTest, ChallengeStormLogsOutOnlyWithinOneSecond)
{
    // The device stays silent so that the request remains pending while the challenges are fed in
    // by hand.
    mode("/API/Silent", "silence");
    struct Case {
        const char *name;
        int stepMs;
        bool logout;
    };
    // Five challenges have four gaps between them. Four steps of 249 ms make 996 ms, inside the
    // second, and four of 375 ms make 1500 ms, outside it.
    for (const Case &c : {Case{"five within 999 ms", 249, true}, Case{"five over 1.5 s", 375, false}}) {
        SCOPED_TRACE(c.name);
        yd::ManualClock clock;
        yd::ScopedClock guard(clock);
        httpObj client(nullptr, &session, &nam);
        ReplyLog log(client);
        QSignalSpy logout(&client, &httpObj::SendLoginOutSig);
        client.postJson("/API/Silent", {}, 1);
        // The client doesn't hand out its reply, but replies are children of the manager. The last
        // one found is the one just posted, even if the earlier case's reply is still waiting to
        // be deleted.
        QNetworkReply *reply = nam.findChildren<QNetworkReply *>().last();
        for (int i = 0; i < 5; ++i) {
            QAuthenticator auth;
            client.authenticationReq(reply, &auth);
            // The clock stands still after the fifth challenge, so the time covered is exactly
            // four steps.
            if (i < 4)
                clock.advance(c.stepMs);
        }
        // A logout is signalled once and drops the waiting request without a reply. With the
        // slower challenges the request simply goes on waiting.
        EXPECT_EQ(logout.count(), c.logout ? 1 : 0);
        EXPECT_EQ(client.pendingCount(), c.logout ? 0 : 1);
        EXPECT_TRUE(log.replies.empty());
        client.abortAll();
    }
}

TEST_F(HttpObjTest, CredentialsOnlyForDigestOverPlainHttp)
{
    struct Case {
        const char *mode;
        int status;
    };
    // The digest challenge is answered and ends in 200. The basic one is left unanswered, so the
    // 401 itself reaches the caller.
    for (const Case &c : {Case{"digest", 200}, Case{"basic", 401}}) {
        SCOPED_TRACE(c.mode);
        const QString path = QString("/API/Auth/%1").arg(c.mode);
        if (QByteArray(c.mode) == "cut_file")
            mode(path, "cut", QJsonObject{{"ctype", "image/jpeg"}});
        else
            mode(path, c.mode);
        QNetworkAccessManager fresh; // no cached credentials between cases
        httpObj client(nullptr, &session, &fresh);
        ReplyLog log(client);
        client.postJson(path, {}, 4);
        ASSERT_TRUE(log.waitFor(1));
        EXPECT_EQ(log.replies[0].obj.value("htt_status").toInt(), c.status);
        const QJsonArray reqs = sim.command("http_api", "requests").value("requests").toArray();
        // Looks at every request the simulator has recorded, since a login takes more than one. A
        // request without the header reads as an empty string and passes.
        for (const QJsonValue &v : reqs) {
            const QString auth = v.toObject().value("headers").toObject().value("Authorization").toString();
            EXPECT_FALSE(auth.startsWith("Basic")) << "Basic credentials sent in clear";
        }
    }
}

// Reply text as UTF-8: ASCII and UTF-8 pass as they are (a leading
// byte-order mark dropped), text that is not UTF-8 is read as GBK.
TEST(DeviceReplyText, ReadsUtf8OrGbkAndDropsTheByteOrderMark)
{
    const QByteArray device = QString::fromUtf8("设备").toUtf8();
    // The last row holds the same two characters as the device text, but in GBK with two bytes
    // each, and must come out as their UTF-8 form. The byte-order mark row loses its three leading
    // bytes and keeps the braces.
    const struct {
        const char *name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"ascii", R"({"result":"success"})", R"({"result":"success"})"},
        {"ascii with control bytes", QByteArray("a\tb\x01c", 5), QByteArray("a\tb\x01c", 5)},
        {"utf-8", "{\"name\":\"" + device + "\"}", "{\"name\":\"" + device + "\"}"},
        {"utf-8 with a byte-order mark", "\xEF\xBB\xBF{}", "{}"},
        {"gbk", "{\"name\":\"\xC9\xE8\xB1\xB8\"}", "{\"name\":\"" + device + "\"}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normaliseText(c.in), c.out);
    }
}

// The address of a device request reads as the text
// "scheme://host:port" + path + "?" + query would in the tolerant parse,
// whatever the host, port and path, and whatever came before it.
TEST(DeviceUrlBuilder, ReadsAsTheTextWould)
{
    // Neighbouring rows often differ in one part only, such as the port, the last digit of the
    // host or the path, so a part kept from the row before gives a wrong address. Others are odd
    // on purpose: an empty host, ports outside the valid range, a path without its slash, or one
    // that has its own query.
    const struct {
        bool https;
        const char *host;
        int port;
        const char *path;
    } cases[] = {
        {false, "127.0.0.1", 80, "/API/ChannelConfig/Get"},
        {true, "127.0.0.1", 443, "/API/ChannelConfig/Get"},
        {false, "127.0.0.1", 8080, "/API/ChannelConfig/Get"},
        {false, "127.0.0.2", 8080, "/API/ChannelConfig/Get"},
        {false, "Recorder-7.Local", 80, "/API/Login"},
        {false, "cam.local.", 80, "/API/Login"},
        {false, "fe80::1", 80, "/API/Login"},
        {false, "[fe80::1]", 80, "/API/Login"},
        {false, "", 80, "/API/Login"},
        {false, "10.0.0.1 ", 80, "/API/Login"},
        {false, "10.0.0.1", 0, "/API/Login"},
        {false, "10.0.0.1", 65535, "/API/Login"},
        {false, "10.0.0.1", 70000, "/API/Login"},
        {false, "10.0.0.1", -1, "/API/Login"},
        {false, "10.0.0.1", 80, ""},
        {false, "10.0.0.1", 80, "/"},
        {false, "10.0.0.1", 80, "API/Login"},
        {false, "10.0.0.1", 80, "/API/a b"},
        {false, "10.0.0.1", 80, "/API/%41%2f%zz"},
        {false, "10.0.0.1", 80, "/API/设备"},
        {false, "10.0.0.1", 80, "/API/x?y=1"},
        {false, "10.0.0.1", 80, "/API/x#frag"},
        {false, "10.0.0.1", 80, "/API/[x]{y}|\\^`\"<>"},
        {false, "10.0.0.1", 80, "//API//Login/../x/./y"},
    };
    const QString queries[] = {"2024-02-03 09:05:07", "2024-02-03 09:05:08"};
    // One builder is used for all the rows, because what it keeps from call to call is the thing
    // under test.
    DeviceUrl built;
    for (int round = 0; round < 2; ++round) { // the second round after every other address
        for (const auto &c : cases) {
            // Two queries one second apart change nothing but the query, as two requests in a row
            // to the same device do.
            for (const QString &query : queries) {
                SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.https).arg(c.host).arg(c.port).arg(c.path).toStdString());
                // The path is added after the placeholders are filled in. Passed in earlier, a
                // path such as "/API/%41%2f%zz" would have its percent signs taken for
                // placeholders.
                const QString text = QString("%1://%2:%3").arg(c.https ? "https" : "http", c.host).arg(c.port)
                                     + QString::fromUtf8(c.path) + "?" + query;
                const QUrl expected(text, QUrl::TolerantMode);
                const QUrl got = built.url(c.https, c.host, c.port, QString::fromUtf8(c.path), query);
                // Addresses that QUrl rejects count as well: the builder must give an invalid one
                // exactly where the parsed text does. Comparing part by part shows which piece
                // differs, which the final comparison alone would not.
                EXPECT_EQ(got.isValid(), expected.isValid());
                EXPECT_EQ(got.toEncoded(), expected.toEncoded());
                EXPECT_EQ(got.toString(), expected.toString());
                EXPECT_EQ(got.port(), expected.port());
                EXPECT_EQ(got.host(), expected.host());
                EXPECT_EQ(got.path(QUrl::FullyEncoded), expected.path(QUrl::FullyEncoded));
                EXPECT_EQ(got.query(QUrl::FullyEncoded), expected.query(QUrl::FullyEncoded));
                EXPECT_EQ(got, expected);
            }
        }
    }
}

TEST(GzipCodec, RoundTripsAndRefusesWhatIsNotGzip)
{
    // Empty input gives empty output both ways, with no gzip header written for it.
    EXPECT_TRUE(gzip_compress({}).isEmpty());
    EXPECT_TRUE(gzip_uncompress({}).isEmpty());
    // The samples are a single byte, a long run that shrinks a lot, and binary data with zero
    // bytes and the gzip signature inside, which must not be taken for a new stream.
    const QByteArray samples[] = {"x", QByteArray(100000, 'a'), QByteArray::fromHex("00ff00ff1f8b")};
    for (const QByteArray &s : samples) {
        const QByteArray z = gzip_compress(s);
        EXPECT_TRUE(z.startsWith("\x1f\x8b"));
        EXPECT_EQ(gzip_uncompress(z), s);
        EXPECT_EQ(gzip_uncompress(z + "trailing"), s) << "bytes after the first member are ignored";
        // The cut half still starts with the gzip signature, so the signature alone does not
        // decide. A stream that can't be unpacked to its end is returned unchanged, with no
        // partial output.
        EXPECT_EQ(gzip_uncompress(z.left(z.size() / 2)), z.left(z.size() / 2)) << "a cut stream comes back as it was";
    }
    EXPECT_EQ(gzip_uncompress("not gzip at all"), QByteArray("not gzip at all"));
    bool tooLarge = false;
    // Going over the cap is told differently from bad data: 50000 bytes against a cap of 1000 give
    // an empty result and set the flag, where input that isn't gzip would come back as it was.
    EXPECT_TRUE(gzip_uncompress_capped(gzip_compress(QByteArray(50000, 'z')), 1000, &tooLarge).isEmpty());
    EXPECT_TRUE(tooLarge);
}

} // namespace
