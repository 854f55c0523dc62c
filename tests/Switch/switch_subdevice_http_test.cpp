// The web API client of a device on a switch port against the simulated
// device: headers and compression, reply decoding (GBK, arrays, bodies
// that are not JSON), one outcome per request, time-outs on an injected
// clock, the shared network manager, and device certificates.
#include "test_cert.h"
#include "switch_subdevice_fixture.h"

#include "gzip_codec.h"
#include "yd_clock.h"
#include "ydswsubhttpobj.h"

#include <algorithm>

#include <QSignalSpy>
#include <QSslError>
#include <QSslCertificate>

using namespace subdevtest;
using yd::test::waitUntil;

namespace {

// The client holds a pointer to this owner and asks it for the session data, so a test changes
// info between requests and the next post goes by the new values.
struct SubTestSession : HttpSessionOwner {
    HttpSessionInfo info;
    HttpSessionInfo httpSessionInfo() const override { return info; }
};

// One HttpSubResp report as it arrived. In the tests below result 0 is a reply parsed as JSON, 1 a
// failed request or a body that is no JSON object or array, and 2 a time-out or a body that
// inflates past its limit.
struct SubOutcome {
    int index;
    QJsonObject reply;
    int result;
};

// The client reports into outcomes in order of arrival. Nothing empties that list between
// requests, so a test either clears it or counts on from the reports it already has.
class SubDeviceHttp : public SubDeviceSim {
protected:
    void SetUp() override
    {
        // The base goes first: it installs the shared network manager that a client built without
        // one of its own sends through.
        SubDeviceSim::SetUp();
        ASSERT_TRUE(startWeb());
        // Kind 0 is plain HTTP, 1 is TLS and 2 is no web access. Kind and port must be changed
        // together, since the device answers each on its own port.
        owner.info.kind = 0;
        owner.info.address = "127.0.0.1";
        owner.info.port = webPort(false);
        owner.info.csrfToken = "csrf-x";
        owner.info.cookie = "sid=y";
        client = std::make_unique<YdSwSubhttpObj>(&owner, nullptr);
        QObject::connect(client.get(), &YdSwSubhttpObj::HttpSubResp,
                         [this](int i, const QJsonObject &r, int res) { outcomes.push_back({i, r, res}); });
    }
    void TearDown() override
    {
        // The client goes while its device and the shared manager still exist, because the base's
        // TearDown stops the one and withdraws the other. After a failed SetUp the client is null
        // and this does nothing.
        client.reset();
        SubDeviceSim::TearDown();
    }
    // Waits for n reports in total, not for n new ones.
    bool waitOutcomes(size_t n) { return waitUntil([&] { return outcomes.size() >= n; }, 20000); }

    SubTestSession owner;
    std::unique_ptr<YdSwSubhttpObj> client;
    std::vector<SubOutcome> outcomes;
};

TEST_F(SubDeviceHttp, GzipLabelsOnlyACompressedBody)
{
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "device accepts gzip" : "device without gzip");
        // Empties the device's request log, so that the single request expected below is the one
        // of this round.
        web.command("http_api", "clear");
        owner.info.acceptsGzip = gzip;
        // The last two arguments are the index that comes back with the report and the time limit
        // in seconds.
        client->post("/API/Test/Get", QJsonObject{{"data", QJsonObject{{"k", 1}}}}, 7, 20);
        ASSERT_TRUE(waitOutcomes(1));
        const QList<QJsonObject> got = webRequests("/API/Test/Get");
        ASSERT_EQ(got.size(), 1);
        const QJsonObject h = got[0].value("headers").toObject();
        EXPECT_EQ(h.value("Accept-Encoding").toString(), "gzip");
        // Accept-Encoding goes out in both rounds, but Content-Encoding must appear only when the
        // body really was compressed, or the device would try to inflate plain text.
        EXPECT_EQ(h.contains("Content-Encoding"), gzip);
        EXPECT_EQ(got[0].value("raw_gzip").toBool(), gzip);
        EXPECT_EQ(h.value("X-csrftoken").toString(), "csrf-x");
        EXPECT_EQ(h.value("Cookie").toString(), "sid=y");
        // The simulator logs the body after inflating it, so both rounds compare with the same
        // text; raw_gzip above tells how it travelled.
        EXPECT_EQ(got[0].value("body").toString(), R"({"data":{"k":1}})");
        // The time stamp query: date, blank, time.
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d(%20| )\d\d:\d\d:\d\d$)")
                        .match(got[0].value("query").toString())
                        .hasMatch())
            << got[0].value("query").toString().toStdString();
        // The reply came back uncompressed and still parsed.
        EXPECT_EQ(outcomes[0].result, 0);
        EXPECT_EQ(outcomes[0].reply.value("htt_status").toInt(), 200);
        // Without this the second round's waitOutcomes(1) would be satisfied at once by the first
        // round's report.
        outcomes.clear();
    }
}

TEST_F(SubDeviceHttp, RepliesAsTheDeviceSendsThem)
{
    struct Case {
        const char *name;
        QJsonObject mode;
        bool gzip;
        int result;
        int status;
        QString member; // a member the reply must hold
        QString value;
    };
    // A 401 with a JSON body still gives result 0: the result tells whether the reply could be
    // parsed, and htt_status carries the refusal.
    const Case cases[] = {
        {"GBK names", {{"mode", "gbk"}}, false, 0, 200, "echo", ""},
        {"gzip without a header", {{"mode", "gzip_noheader"}}, true, 0, 200, "result", "success"},
        {"JSON array", {{"mode", "raw"}, {"status", 200}, {"text", "[1,2,3]"}}, false, 0, 200, "", ""},
        {"empty body, 500", {{"mode", "raw"}, {"status", 500}, {"text", ""}}, false, 1, 500, "", ""},
        {"not JSON", {{"mode", "nonjson"}}, false, 1, 200, "", ""},
        {"JSON error, 401", {{"mode", "error"}, {"status", 401}, {"body", QJsonObject{{"error_code", "no_permission"}}}},
         false, 0, 401, "error_code", "no_permission"},
        {"download token", {{"mode", "token"}, {"token", "dl-9"}}, false, 0, 200, "x-download-token", "dl-9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        owner.info.acceptsGzip = c.gzip;
        webMode("/API/Reply/Get", c.mode);
        client->post("/API/Reply/Get", QJsonObject{{"name", QStringLiteral("前门摄像机")}}, 42, 20);
        ASSERT_TRUE(waitOutcomes(1));
        const SubOutcome &o = outcomes[0];
        EXPECT_EQ(o.index, 42);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.reply.value("htt_status").toInt(), c.status);
        EXPECT_EQ(o.reply.value("currentIndex").toInt(), 42);
        // A parsed reply holds the x-download-token member even when the device sent no token. A
        // failed one holds just the two members the client adds, which keys() returns in sorted
        // order.
        if (c.result == 0)
            EXPECT_TRUE(o.reply.contains("x-download-token"));
        else
            EXPECT_EQ(o.reply.keys(), (QStringList{"currentIndex", "htt_status"}));
        // The three members are currentIndex, htt_status and x-download-token: the array's
        // elements are not carried into the reply object.
        if (QLatin1String(c.name) == QLatin1String("JSON array")) {
            EXPECT_EQ(o.reply.size(), 3);
        }
        // The GBK row names a member but no value, so it is skipped here and its nested name is
        // checked below.
        if (!c.member.isEmpty() && !c.value.isEmpty()) {
            EXPECT_EQ(o.reply.value(c.member).toString(), c.value);
        }
        // The device echoes the request back in GBK, so the name matches only if it survived both
        // the way out and the decoding of the reply.
        if (QLatin1String(c.name) == QLatin1String("GBK names")) {
            EXPECT_EQ(o.reply.value("echo").toObject().value("body").toObject().value("name").toString(),
                      QStringLiteral("前门摄像机"));
        }
        EXPECT_EQ(client->pendingCount(), 0);
    }
}

TEST_F(SubDeviceHttp, DecodingWithoutTheNetwork)
{
    // Plain input must parse even when inflating was asked for, while gzip bytes that nobody asked
    // to inflate are just a body that is not JSON. In the last row 4096 blanks and 7 bytes of JSON
    // make 4103 bytes against the limit of 1024. Leading blanks are legal JSON, so the limit alone
    // refuses it, and with 2 rather than 1.
    const QByteArray json = R"({"a":1})";
    const struct {
        const char *name;
        QByteArray body;
        bool inflate;
        int result;
    } cases[] = {
        {"plain JSON", json, false, 0},
        {"gzip JSON", gzip_compress(json), true, 0},
        {"inflate asked, body plain", json, true, 0},
        {"gzip not asked", gzip_compress(json), false, 1},
        {"truncated JSON", QByteArray(R"({"a":)"), false, 1},
        {"empty", QByteArray(), false, 1},
        {"inflates past the limit", gzip_compress(QByteArray(4096, ' ') + json), true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SubDeviceReply r = decodeSubDeviceReply(5, c.body, c.inflate, 200, "t", 1024);
        EXPECT_EQ(r.result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(r.obj.value("a").toInt(), 1);
            EXPECT_EQ(r.obj.value("x-download-token").toString(), "t");
        }
    }
    // The device cannot overwrite the members the client adds.
    const SubDeviceReply r = decodeSubDeviceReply(9, R"({"currentIndex":1,"htt_status":2})", false, 200, "", 1024);
    EXPECT_EQ(r.obj.value("currentIndex").toInt(), 9);
    EXPECT_EQ(r.obj.value("htt_status").toInt(), 200);
}

TEST_F(SubDeviceHttp, EveryRequestIsAnsweredOnceAndOnlyItsOwn)
{
    // Two requests of the same index are both reported.
    client->post("/API/A/Get", {}, 3, 20);
    client->post("/API/B/Get", {}, 3, 20);
    // Pending requests must not be keyed by index, or the second post would replace the first and
    // one report would be missing.
    ASSERT_TRUE(waitOutcomes(2));
    EXPECT_EQ(outcomes[0].index, 3);
    EXPECT_EQ(outcomes[1].index, 3);
    // The time-out timer runs only while something is pending.
    EXPECT_FALSE(client->timerActive());

    // Another client's reply on the shared manager is not this one's.
    webMode("/API/Slow/Get", {{"mode", "silence"}});
    // The silent request keeps this client waiting while the foreign reply finishes on the same
    // manager.
    client->post("/API/Slow/Get", {}, 4, 20);
    QNetworkReply *foreign = httpObj::sharedNetworkManager()->get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/API/Other").arg(webPort(false)))));
    ASSERT_TRUE(waitUntil([&] { return foreign->isFinished(); }));
    // Runs the event loop a little longer, so that a wrongly delivered report would have time to
    // arrive before the counts are checked.
    QTest::qWait(100);
    EXPECT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(client->pendingCount(), 1);
    EXPECT_TRUE(client->timerActive());
    foreign->deleteLater();

    // A client that goes with a request pending reports nothing.
    QSignalSpy spy(client.get(), &YdSwSubhttpObj::HttpSubResp);
    client.reset();
    QTest::qWait(200);
    EXPECT_EQ(outcomes.size(), 2u);

    // No web access: nothing is sent and nothing reported.
    owner.info.kind = 2;
    // A new client is needed because the fixture's own was destroyed above.
    YdSwSubhttpObj idle(&owner, nullptr);
    QSignalSpy idleSpy(&idle, &YdSwSubhttpObj::HttpSubResp);
    web.command("http_api", "clear");
    idle.post("/API/A/Get", {}, 1, 20);
    idle.postUpgrade("/API/Maintenance/SystemUpgrade/Upgrade", "x", "t", 1, 20);
    // Both kinds of post drop the request at once, before any event loop runs.
    EXPECT_EQ(idle.pendingCount(), 0);
    QTest::qWait(200);
    EXPECT_EQ(idleSpy.count(), 0);
    EXPECT_TRUE(web.command("http_api", "requests").value("requests").toArray().isEmpty());
}

// A manager that counts who listens for the replies it carries.
class ListenedManager : public QNetworkAccessManager {
public:
    // receivers() is protected in QObject, hence the subclass. It counts connections to the
    // manager's own signals. A client connected there would be called for every other client's
    // replies too.
    int replyListeners() const
    {
        return receivers(SIGNAL(finished(QNetworkReply *)))
            + receivers(SIGNAL(sslErrors(QNetworkReply *, QList<QSslError>)));
    }
};

// Every device of every switch has a client on the program's one manager: a
// reply (plain or over TLS) runs the handlers of the client that sent it and
// of no other, and each client still gets exactly its own answer.
TEST_F(SubDeviceHttp, AReplyRunsOnlyTheHandlersOfTheClientThatSentIt)
{
    DeviceCertPins pins;
    ListenedManager shared;
    // Declared after the pins and the manager, so the clients are destroyed before what they point
    // to.
    std::vector<std::unique_ptr<YdSwSubhttpObj>> clients;
    // Sized before the clients connect: each handler writes to its own slot by position.
    std::vector<std::vector<SubOutcome>> answers(3);
    for (size_t i = 0; i < answers.size(); ++i) {
        clients.push_back(std::make_unique<YdSwSubhttpObj>(&owner, nullptr, &shared));
        clients.back()->setCertPins(&pins);
        QObject::connect(clients.back().get(), &YdSwSubhttpObj::HttpSubResp,
                         [&answers, i](int index, const QJsonObject &r, int res) { answers[i].push_back({index, r, res}); });
    }
    // Creating a client must not connect anything to the manager.
    EXPECT_EQ(shared.replyListeners(), 0);
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "over TLS" : "plain");
        owner.info.kind = https ? 1 : 0;
        owner.info.port = webPort(https);
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i]->post("/API/A/Get", {}, int(10 + i), 20);
        // The answers add up over the rounds: one for each client after the plain round, two after
        // TLS. The wait accepts more than that, and the exact count is asserted afterwards.
        const size_t each = https ? 2 : 1;
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(answers.begin(), answers.end(), [each](const auto &a) { return a.size() >= each; });
        }));
        for (size_t i = 0; i < clients.size(); ++i) {
            ASSERT_EQ(answers[i].size(), each);
            // The clients post with indexes 10, 11 and 12, so an answer delivered to the wrong
            // client shows by its number.
            EXPECT_EQ(answers[i].back().index, int(10 + i));
            EXPECT_EQ(answers[i].back().result, YdSwSubhttpObj::ResultJson);
            EXPECT_EQ(answers[i].back().reply.value("htt_status").toInt(), 200);
            EXPECT_EQ(clients[i]->pendingCount(), 0);
        }
        EXPECT_EQ(shared.replyListeners(), 0);
    }
    EXPECT_FALSE(pins.pinned("127.0.0.1", webPort(true)).isEmpty()) << "the device's certificate was pinned";
}

// The program's manager goes before the pages at the program's end: its
// replies go with it, and the client neither reports nor touches them
// afterwards, on a time-out or at its own end.
TEST_F(SubDeviceHttp, AManagerGoneWithRequestsInFlightLeavesNothingBehind)
{
    yd::ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    yd::ScopedClock scoped(clock);
    webMode("/API/Slow/Get", {{"mode", "silence"}});
    // Not owned by a smart pointer, because the test deletes it while the client is still alive.
    auto *manager = new QNetworkAccessManager;
    auto gone = std::make_unique<YdSwSubhttpObj>(&owner, nullptr, manager);
    QSignalSpy spy(gone.get(), &YdSwSubhttpObj::HttpSubResp);
    gone->post("/API/Slow/Get", {}, 5, 20);
    // The request must have reached the device first, so that the manager is deleted with a reply
    // really in flight.
    ASSERT_TRUE(waitUntil([&] { return !webRequests("/API/Slow/Get").isEmpty(); }));
    // The manager is the parent of its replies, so they are destroyed here as well. The client has
    // to forget them at once: no event loop runs before the next checks.
    delete manager;
    EXPECT_EQ(gone->pendingCount(), 0);
    EXPECT_FALSE(gone->timerActive());
    // One minute is well past the 20 second limit, so an entry left behind would be timed out here
    // and its freed reply touched.
    clock.advance(60000);
    gone->httpTimeout();
    gone->post("/API/Slow/Get", {}, 6, 20); // no manager: nothing is sent
    EXPECT_EQ(gone->pendingCount(), 0);
    // The client's end is the last occasion for a stray report, so the spy is read only after it.
    gone.reset();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SubDeviceHttp, TimeOutCountsWholeSecondsAcrossMidnight)
{
    yd::ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 50)));
    clock.advance(500); // posted half a second into a second
    // The clock must be in place before the post, which takes the request's start time from it.
    yd::ScopedClock scoped(clock);
    webMode("/API/Slow/Get", {{"mode", "silence"}});
    client->post("/API/Slow/Get", {}, 11, 20);
    ASSERT_EQ(client->pendingCount(), 1);
    // The request starts at 23:59:50.5 with a limit of 20. At 00:00:09.5 the clock seconds differ
    // by 19, at 00:00:10.9 by 20, which is not yet over, and at 00:00:11.4 by 21, which is
    // reported although only 20.9 seconds have passed. A difference of times without the date
    // would turn negative at midnight. The last step shows that a request is reported once.
    const struct {
        qint64 advanceMs;
        size_t reported;
    } steps[] = {{19000, 0}, {1400, 0}, {500, 1}, {5000, 1}};
    for (const auto &st : steps) {
        clock.advance(st.advanceMs);
        // Called directly in place of the timer, so the test does not depend on real time.
        client->httpTimeout();
        EXPECT_EQ(outcomes.size(), st.reported) << "after +" << st.advanceMs << " ms";
    }
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].index, 11);
    EXPECT_EQ(outcomes[0].result, 2);
    // A time-out carries an empty object, without even currentIndex, so the index has to be taken
    // from the signal's own argument.
    EXPECT_TRUE(outcomes[0].reply.isEmpty());
    EXPECT_FALSE(client->timerActive());
    QTest::qWait(300);
    EXPECT_EQ(outcomes.size(), 1u) << "the aborted reply brings no second report";
}

TEST_F(SubDeviceHttp, DeviceCertificatesArePinned)
{
    // A store of its own keeps the false pin below out of the shared one.
    DeviceCertPins pins;
    client->setCertPins(&pins);
    owner.info.kind = 1;
    owner.info.port = webPort(true);
    // A device whose certificate is not the one pinned for its address is
    // refused before anything is sent.
    ASSERT_TRUE(yd::test::writeSelfSignedCert(dir.file("other.pem"), dir.file("other.key"), -1, 30, "device"));
    const QList<QSslCertificate> other = QSslCertificate::fromPath(dir.file("other.pem"));
    ASSERT_FALSE(other.isEmpty());
    // Pins belong to an address and port together, so the same port must be used here, for the
    // request and in forget().
    pins.accept("127.0.0.1", webPort(true), other.first());
    client->post("/API/Tls/Get", {}, 1, 20);
    ASSERT_TRUE(waitOutcomes(1));
    EXPECT_EQ(outcomes[0].index, 1);
    EXPECT_EQ(outcomes[0].result, 1);
    EXPECT_TRUE(webRequests("/API/Tls/Get").isEmpty()) << "nothing reached the other certificate's holder";
    // First use: the device's own certificate is taken and pinned.
    pins.forget("127.0.0.1", webPort(true));
    client->post("/API/Tls/Get", {}, 2, 20);
    ASSERT_TRUE(waitOutcomes(2));
    EXPECT_EQ(outcomes[1].result, 0);
    EXPECT_EQ(outcomes[1].reply.value("htt_status").toInt(), 200);
    // dev.pem is the certificate startWeb() wrote for this device, so the pin must be its
    // fingerprint and not the one accepted above.
    EXPECT_EQ(pins.pinned("127.0.0.1", webPort(true)),
              DeviceCertPins::fingerprint(QSslCertificate::fromPath(dir.file("dev.pem")).value(0)));
}

TEST_F(SubDeviceHttp, ChallengesAreAnsweredOnlyWhereThePasswordStaysHidden)
{
    owner.info.user = "admin";
    owner.info.password = kDevicePassword;
    // Basic sends the password merely encoded, so over HTTP the challenge stays unanswered and the
    // 401 is the final reply. Digest sends only a hash and may be answered without TLS.
    const struct {
        const char *name;
        const char *challenge;
        bool https;
        int status;
    } cases[] = {{"Basic over HTTP", "basic", false, 401},
                 {"Basic over HTTPS", "basic", true, 200},
                 {"Digest over HTTP", "digest", false, 200}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        webMode("/API/Auth/Get", {{"mode", c.challenge}});
        owner.info.kind = c.https ? 1 : 0;
        owner.info.port = webPort(c.https);
        client->post("/API/Auth/Get", {}, 60 + n, 20);
        // The outcomes are not cleared in this loop, so n counts the requests made so far; the
        // post above used it before the increase, giving the indexes 60, 61 and 62.
        ASSERT_TRUE(waitOutcomes(size_t(++n)));
        EXPECT_EQ(outcomes.back().reply.value("htt_status").toInt(), c.status);
    }
    // The request log covers all three cases. Only the one over HTTPS may add to the count, since
    // an answer to a Digest challenge begins with another word.
    int basic = 0;
    for (const QJsonObject &r : webRequests("/API/Auth/Get"))
        basic += r.value("headers").toObject().value("Authorization").toString().startsWith("Basic");
    EXPECT_EQ(basic, 1) << "the password went in Basic form only inside TLS";
}

TEST(SubDeviceCheckRecord, StartsEmptyAndCopiesWhole)
{
    DEV_INFO_S r;
    EXPECT_TRUE(r.ipAddress.isEmpty());
    EXPECT_EQ(r.mediaPort, 0);
    EXPECT_TRUE(r.activated);
    EXPECT_TRUE(r.wiredConnected);
    EXPECT_EQ(r.pwdMinLength, 1);
    EXPECT_EQ(r.pwdMaxLength, 8);
    EXPECT_TRUE(r.pwdCharTypes.isEmpty());
    EXPECT_TRUE(r.ipcPassword.isEmpty());
    EXPECT_FALSE(r.ipcPassword.isNull()) << "the last text is empty, not null";
    r.pwdCharTypes << "ALPHA" << "digit";
    r.devicePublicKey = QByteArray(32, '\x07');
    // Taken after the list and the key were filled, so the comparison covers members that differ
    // from their defaults.
    const DEV_INFO_S copy = r;
    EXPECT_EQ(copy.pwdCharTypes, r.pwdCharTypes);
    EXPECT_EQ(copy.devicePublicKey, r.devicePublicKey);
    // The session's check record carries its address, port and credentials.
    YdSubDevInfo s;
    s.m_address = "10.0.0.8";
    s.m_port = 8000;
    s.m_UserName = "admin";
    YdSubDevInfo::setCheckPort(1); // nothing listens: only the record matters here
    // The record is filled during the call itself; the checks below do not wait for any answer.
    s.httpCheck();
    EXPECT_EQ(s.checkRecord().ipAddress, "10.0.0.8");
    EXPECT_EQ(s.checkRecord().mediaPort, 8000);
    EXPECT_EQ(s.checkRecord().userName, "admin");
    // The check port is static and this test has no fixture to restore it, so later tests would
    // otherwise keep port 1.
    YdSubDevInfo::setCheckPort(YdSubDevInfo::kDefaultCheckPort);
}

} // namespace
