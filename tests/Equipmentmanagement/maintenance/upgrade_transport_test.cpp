// The two HTTP transports of the firmware upgrade against a simulated
// device: the whole exchange, the device's refusals, a device that drops the
// connection, missing keys and files, time limits and stopping.
#include "upgrade_fixture.h"

#include "devicecertpins.h"
#include "ydhttpsupgrade.h"
#include "ydhttpupgrade.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <memory>

namespace {

using namespace upgradetest;

class UpgradeTransport : public UpgradeSimTest {
protected:
    std::unique_ptr<UpgradeBase> make(int protocol)
    {
        if (protocol == UpgradeTask::RawHttp)
            return std::make_unique<YdHttpUpgrade>();
        auto https = std::make_unique<YdHttpsUpgrade>();
        https->setCertPins(&pins);
        return https;
    }
    // Runs one upgrade of `t` to its end; the log of what was reported.
    std::unique_ptr<StatusLog> run(const UpgradeTask &t)
    {
        transport = make(t.protocol);
        transport->setTask(t);
        auto log = std::make_unique<StatusLog>(transport.get());
        transport->start();
        EXPECT_TRUE(log->waitForEnd()) << "protocol " << t.protocol;
        return log;
    }
    static const char *name(int protocol) { return protocol == UpgradeTask::RawHttp ? "raw http" : "https"; }

    DeviceCertPins pins;
    std::unique_ptr<UpgradeBase> transport;
};

const int kProtocols[] = {UpgradeTask::RawHttp, UpgradeTask::Https};

TEST_F(UpgradeTransport, TheWholeFileReachesTheDeviceWithProgressAndIsAccepted)
{
    ASSERT_TRUE(startSim());
    const QByteArray fw = loadFirmware(200000);
    for (int protocol : kProtocols) {
        for (bool salted : {true, false}) {
            SCOPED_TRACE(std::string(name(protocol)) + (salted ? " salted" : " plain"));
            setUpgrade({{"tokens", QJsonArray()}, {"uploads", QJsonArray()}, {"clear_passwords", 0}});
            UpgradeTask t = task(protocol);
            t.saltedAuth = salted;
            const auto log = run(t);
            EXPECT_EQ(log->codes, QList<int>({UpgradeAccepted}));
            EXPECT_EQ(log->ids, QList<int>({41}));
            ASSERT_FALSE(log->progress.isEmpty());
            EXPECT_EQ(log->progress.last(), 100);
            EXPECT_TRUE(log->progressRises()) << log->progress.size();

            const QJsonObject state = upgradeState();
            const QJsonObject token = state["tokens"].toArray().at(0).toObject();
            EXPECT_EQ(token["path"].toString(), "/API/Maintenance/SystemUpgrade/Token");
            EXPECT_EQ(token["file_name"].toString(), "nvr_fw.bin");
            EXPECT_EQ(token["file_size"].toInt(), fw.size());
            EXPECT_EQ(token["salted"].toBool(), salted);
            EXPECT_EQ(token["clear"].toBool(), !salted);
            EXPECT_EQ(state["clear_passwords"].toInt(), salted ? 0 : 1);
            EXPECT_EQ(token["csrf"].toString(), "csrf-1");
            EXPECT_EQ(token["cookie"].toString(), "session=sess-1");
            // Only the raw transport puts a version into the token request.
            EXPECT_EQ(token["version"].toString(), protocol == UpgradeTask::RawHttp ? "1.0" : "");
            const QJsonObject upload = state["uploads"].toArray().at(0).toObject();
            EXPECT_EQ(upload["token"].toString(), "UPG-TOKEN-1");
            EXPECT_EQ(upload["path"].toString(), "/API/Maintenance/SystemUpgrade/Upgrade");
            EXPECT_EQ(upload["sha256"].toString(), sha256Hex(fw));
        }
    }
}

TEST_F(UpgradeTransport, TheDevicesRefusalsEndTheRunWithTheirOwnCode)
{
    ASSERT_TRUE(startSim());
    struct Case {
        const char *what;
        QJsonObject set;
        const char *password;
        const char *magic;
        int raw, https;
    } cases[] = {
        {"upgrade already running", {{"token_error", "updating"}}, kPassword, "YDFW", 4, 4},
        {"wrong password", {}, "Wrong-pass1", "YDFW", 10, 10},
        {"not firmware of this device", {}, kPassword, "ZZZZ", 3, 3},
        {"no memory for the image", {{"upload_error", "lack_memory"}}, kPassword, "YDFW", 15, 15},
        {"token of another upload", {{"token_data", QJsonObject{{"upgrade_token", "stale"}}}}, kPassword, "YDFW", 13, 18},
        {"local menu open", {{"token_error", "in_user_interface"}}, kPassword, "YDFW", 11, 11},
    };
    for (const Case &c : cases) {
        loadFirmware(30000, c.magic);
        for (int protocol : kProtocols) {
            SCOPED_TRACE(std::string(c.what) + ", " + name(protocol));
            QJsonObject reset{{"token_error", QJsonValue()}, {"upload_error", QJsonValue()}, {"token_data", QJsonValue()}};
            for (auto it = c.set.begin(); it != c.set.end(); ++it)
                reset[it.key()] = it.value();
            setUpgrade(reset);
            UpgradeTask t = task(protocol);
            t.password = c.password;
            const auto log = run(t);
            EXPECT_EQ(log->codes, QList<int>({protocol == UpgradeTask::RawHttp ? c.raw : c.https}));
        }
    }
}

TEST_F(UpgradeTransport, ADeviceDroppingTheConnectionMidUploadIsALostTransfer)
{
    ASSERT_TRUE(startSim({{"drop_after", 60000}}));
    for (int protocol : kProtocols) {
        SCOPED_TRACE(name(protocol));
        // The HTTPS upload hands its bytes to the system as fast as it takes
        // them: a file that the socket buffers hold whole would look sent.
        const int size = protocol == UpgradeTask::Https ? 16 << 20 : 300000;
        loadFirmware(size);
        setUpgrade({{"uploads", QJsonArray()}});
        const auto log = run(task(protocol));
        EXPECT_EQ(log->codes, QList<int>({UpgradeTransferFailed}));
        const QJsonObject upload = upgradeState()["uploads"].toArray().at(0).toObject();
        EXPECT_TRUE(upload["dropped"].toBool());
        EXPECT_LT(upload["size"].toInt(), size);
    }
}

// A device that has read the whole file may close the connection to flash
// it and restart instead of answering: that is no lost transfer, the device
// session waits for it to come back.
TEST_F(UpgradeTransport, AConnectionCutAfterTheLastByteWaitsForTheRestart)
{
    const int size = 300000;
    ASSERT_TRUE(startSim({{"drop_after", size}}));
    loadFirmware(size);
    for (int protocol : kProtocols) {
        SCOPED_TRACE(name(protocol));
        setUpgrade({{"uploads", QJsonArray()}});
        transport = make(protocol);
        transport->setTask(task(protocol));
        StatusLog log(transport.get());
        transport->start();
        ASSERT_TRUE(yd::test::waitUntil([&] {
            const QJsonObject upload = upgradeState()["uploads"].toArray().at(0).toObject();
            return upload["dropped"].toBool();
        }));
        // The transport has seen the connection end.
        if (protocol == UpgradeTask::Https) {
            auto *https = static_cast<YdHttpsUpgrade *>(transport.get());
            ASSERT_TRUE(yd::test::waitUntil([&] { return !https->pending(); }));
        } else {
            auto *raw = static_cast<YdHttpUpgrade *>(transport.get());
            ASSERT_TRUE(yd::test::waitUntil([&] { return raw->position() == size; }));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !log.progress.isEmpty() && log.progress.last() == 100; }));
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.codes.isEmpty()) << log.codes.size();
        ASSERT_FALSE(log.progress.isEmpty());
        EXPECT_EQ(log.progress.last(), 100);
        EXPECT_EQ(upgradeState()["uploads"].toArray().at(0).toObject()["size"].toInt(), size);
    }
}

// A salted device that hands out no key: over TLS (its pinned certificate)
// the password goes in the token request as it is; over raw HTTP it would go
// in clear, so nothing is sent. A key that cannot be used sends nothing on
// either transport.
TEST_F(UpgradeTransport, ASaltedDeviceWithoutKeyGetsThePasswordOnlyInsideTls)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    struct Case {
        const char *what;
        QJsonArray keys;
        int protocol;
        int code;
        bool clearToken;
    } cases[] = {
        {"no key, https", QJsonArray(), UpgradeTask::Https, UpgradeAccepted, true},
        {"no key, raw http", QJsonArray(), UpgradeTask::RawHttp, UpgradeProtocolError, false},
        {"unusable key, https", QJsonArray{QJsonObject{{"key", "!!"}, {"seq", 1}, {"iter", 0}}}, UpgradeTask::Https,
         UpgradeProtocolError, false},
        {"unusable key, raw http", QJsonArray{QJsonObject{{"key", "!!"}, {"seq", 1}, {"iter", 0}}},
         UpgradeTask::RawHttp, UpgradeProtocolError, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setUpgrade({{"tokens", QJsonArray()}, {"uploads", QJsonArray()}, {"clear_passwords", 0}});
        setMode("/API/Maintenance/TransKey/Get",
                {{"mode", "reply"},
                 {"body", QJsonObject{{"result", "success"}, {"data", QJsonObject{{"Key_lists", c.keys}}}}}});
        UpgradeTask t = task(c.protocol);
        t.saltedAuth = true;
        EXPECT_EQ(run(t)->codes, QList<int>({c.code}));
        const QJsonArray tokens = upgradeState()["tokens"].toArray();
        EXPECT_EQ(tokens.size(), c.clearToken ? 1 : 0);
        if (c.clearToken) {
            EXPECT_TRUE(tokens.at(0).toObject()["clear"].toBool());
        }
    }
}

TEST_F(UpgradeTransport, UnreadableRepliesMissingFilesAndRefusedConnections)
{
    ASSERT_TRUE(startSim());
    // A key reply that is no JSON.
    setMode("/API/Maintenance/TransKey/Get", {{"mode", "nonjson"}});
    loadFirmware(30000);
    for (int protocol : kProtocols)
        EXPECT_EQ(run(task(protocol))->codes, QList<int>({UpgradeReplyNotJson})) << name(protocol);
    setMode("/API/Maintenance/TransKey/Get", {{"mode", "auto"}});
    // No file loaded: nothing is announced.
    release_upgrade_file();
    for (int protocol : kProtocols)
        EXPECT_EQ(run(task(protocol))->codes, QList<int>({UpgradeFileError})) << name(protocol);
    EXPECT_TRUE(upgradeState()["tokens"].toArray().isEmpty());
    // Nobody listens on the port.
    loadFirmware(30000);
    for (int protocol : kProtocols) {
        UpgradeTask t = task(protocol);
        t.port = yd::test::closedTcpPort();
        EXPECT_EQ(run(t)->codes, QList<int>({UpgradeTransferFailed})) << name(protocol);
    }
}

// A file of exactly the head's size is announced; the raw transport then
// refuses to stream it, the HTTPS one uploads it.
TEST_F(UpgradeTransport, AFileOfExactlyTheHeadIsAnnouncedButOnlyHttpsUploadsIt)
{
    ASSERT_TRUE(startSim());
    loadFirmware(1024);
    EXPECT_EQ(run(task(UpgradeTask::RawHttp))->codes, QList<int>({UpgradeFileError}));
    EXPECT_EQ(upgradeState()["tokens"].toArray().size(), 1);
    EXPECT_EQ(run(task(UpgradeTask::Https))->codes, QList<int>({UpgradeAccepted}));
}

TEST_F(UpgradeTransport, SwitchesUseTheirOwnPathsOverHttpsOnly)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    UpgradeTask t = task(UpgradeTask::Https);
    t.switchPaths = true;
    EXPECT_EQ(run(t)->codes, QList<int>({UpgradeAccepted}));
    t = task(UpgradeTask::RawHttp);
    t.switchPaths = true;
    EXPECT_EQ(run(t)->codes, QList<int>({UpgradeAccepted}));
    const QJsonObject state = upgradeState();
    EXPECT_EQ(state["tokens"].toArray().at(0).toObject()["path"].toString(),
              "/API/switch/Maintenance/SystemUpgrade/Token");
    EXPECT_EQ(state["uploads"].toArray().at(0).toObject()["path"].toString(),
              "/API/switch/Maintenance/SystemUpgrade/Upgrade");
    EXPECT_EQ(state["tokens"].toArray().at(1).toObject()["path"].toString(), "/API/Maintenance/SystemUpgrade/Token");
}

TEST_F(UpgradeTransport, HeaderValuesCannotAddHeadersOfTheirOwn)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    for (int protocol : kProtocols) {
        UpgradeTask t = task(protocol);
        t.csrfToken = "csrf-1\r\nX-Evil: 1";
        EXPECT_EQ(run(t)->codes, QList<int>({UpgradeAccepted})) << name(protocol);
    }
    const QJsonArray requests = sim.command("http_api", "requests")["requests"].toArray();
    ASSERT_FALSE(requests.isEmpty());
    for (const QJsonValue &r : requests)
        EXPECT_FALSE(r.toObject()["headers"].toObject().contains("X-Evil")) << r.toObject()["path"].toString().toStdString();
}

TEST_F(UpgradeTransport, RequestsWithoutAnswerEndAsLostTransfers)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    // The device answers long after the test is done with the request.
    setMode("/API/Maintenance/TransKey/Get", {{"mode", "auto"}, {"delay", 3}});
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);

    YdHttpsUpgrade https;
    https.setCertPins(&pins);
    https.setTask(task(UpgradeTask::Https));
    StatusLog httpsLog(&https);
    https.start();
    ASSERT_TRUE(https.pending());
    const auto arrived = [this] { return !sim.command("http_api", "requests")["requests"].toArray().isEmpty(); };
    ASSERT_TRUE(yd::test::waitUntil(arrived));
    clock.advance(59000);
    https.httpsTimeout();
    EXPECT_TRUE(httpsLog.codes.isEmpty());
    clock.advance(2000);
    https.httpsTimeout();
    EXPECT_EQ(httpsLog.codes, QList<int>({UpgradeTransferFailed}));
    EXPECT_FALSE(https.pending());

    YdHttpUpgrade raw;
    raw.setTask(task(UpgradeTask::RawHttp));
    StatusLog rawLog(&raw);
    sim.command("http_api", "clear");
    raw.start();
    ASSERT_TRUE(yd::test::waitUntil(arrived));
    EXPECT_TRUE(rawLog.codes.isEmpty());
    raw.replyTimeout();
    EXPECT_EQ(rawLog.codes, QList<int>({UpgradeTransferFailed}));
    EXPECT_FALSE(raw.running());
}

// A device that stops reading mid-upload: the job ends as a lost transfer
// once no byte has gone out for the limit, not before, over either transport.
TEST_F(UpgradeTransport, AnUploadThatTheDeviceStopsReadingEndsAfterAMinuteWithoutProgress)
{
    loadFirmware(16 << 20);
    for (int protocol : kProtocols) {
        SCOPED_TRACE(name(protocol));
        // The device reads one piece, then nothing: its small receive window
        // and the client's send buffer (at most a few MiB on this system)
        // hold a part of the file. A fresh device for each transport: the
        // last one is still asleep over its piece.
        sim.stop();
        ASSERT_TRUE(startSim({{"read_pause", 30}}));
        yd::ManualClock clock;
        yd::ScopedClock useClock(clock);
        transport = make(protocol);
        transport->setTask(task(protocol));
        auto *raw = qobject_cast<YdHttpUpgrade *>(transport.get());
        auto *https = qobject_cast<YdHttpsUpgrade *>(transport.get());
        const auto phase = [&] { return raw ? raw->phase() : https->phase(); };
        const auto running = [&] { return raw ? raw->running() : https->pending(); };
        const auto check = [&] {
            if (raw)
                raw->stallCheck();
            else
                https->httpsTimeout();
        };
        StatusLog log(transport.get());
        transport->start();
        ASSERT_TRUE(yd::test::waitUntil([&] { return phase() == YdHttpUpgrade::PhaseUpload; }));
        // The device has read its one piece; what the system's buffers take
        // after it goes out within a moment, then nothing more.
        const auto readByDevice = [this] {
            return upgradeState()["uploads"].toArray().at(0).toObject()["size"].toInt();
        };
        ASSERT_TRUE(yd::test::waitUntil([&] { return readByDevice() > 0; }));
        yd::test::waitUntil([] { return false; }, 1500);
        ASSERT_LT(readByDevice(), 16 << 20);
        if (https)
            EXPECT_FALSE(https->uploadedAll());
        else
            EXPECT_LT(raw->position(), 16 << 20);
        clock.advance(UpgradeBase::kUploadStallMs - 1000);
        check();
        EXPECT_TRUE(log.codes.isEmpty());
        EXPECT_TRUE(running());
        clock.advance(2000);
        check();
        EXPECT_EQ(log.codes, QList<int>({UpgradeTransferFailed}));
        EXPECT_FALSE(running());
    }
}

TEST_F(UpgradeTransport, TheRawConnectionIsGivenUpAtTheFourthConnectExpiry)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    YdHttpUpgrade raw;
    raw.setTask(task(UpgradeTask::RawHttp));
    StatusLog log(&raw);
    raw.start();
    for (int i = 0; i < YdHttpUpgrade::kConnectExpiries - 1; ++i)
        raw.connectTimeout();
    EXPECT_TRUE(log.codes.isEmpty());
    raw.connectTimeout();
    EXPECT_EQ(log.codes, QList<int>({UpgradeTransferFailed}));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.codes.size(), 1) << "the aborted connection reports nothing more";
}

TEST_F(UpgradeTransport, StoppingReportsNothingAndTheNextStartBeginsAgain)
{
    ASSERT_TRUE(startSim());
    loadFirmware(30000);
    setMode("/API/Maintenance/TransKey/Get", {{"mode", "auto"}, {"delay", 0.3}});
    for (int protocol : kProtocols) {
        SCOPED_TRACE(name(protocol));
        transport = make(protocol);
        transport->setTask(task(protocol));
        StatusLog log(transport.get());
        transport->start();
        transport->stop();
        transport->start();
        ASSERT_TRUE(log.waitForEnd());
        EXPECT_EQ(log.codes, QList<int>({UpgradeAccepted}));
    }
}

// The page's cancel: the job stops mid-upload, then the batch releases the
// file. The network stack may still read the aborted body afterwards; it
// must find the firmware there, and the next upload must run as usual.
// (About 2 s: a large file that the device reads slowly, so that the
// cancel comes mid-upload.)
TEST_F(UpgradeTransport, CancellingAnHttpsUploadAndReleasingTheFileLeavesTheNextOneWhole)
{
    ASSERT_TRUE(startSim());
    loadFirmware(16 * 1024 * 1024);
    YdHttpsUpgrade https;
    https.setCertPins(&pins);
    https.setTask(task(UpgradeTask::Https));
    setUpgrade({{"read_pause", 0.01}});
    StatusLog log(&https);
    // Cancelled from the progress report itself: on a quiet machine a poll
    // could see the whole file already sent.
    int cancelledAt = -1;
    auto cancel = QObject::connect(&https, &YdHttpsUpgrade::currentProgress, [&](int, int value) {
        if (cancelledAt >= 0 || value < 5)
            return;
        cancelledAt = value;
        https.stop();
        release_upgrade_file();
    });
    https.start();
    ASSERT_TRUE(yd::test::waitUntil([&] { return cancelledAt >= 0; }, 20000));
    QObject::disconnect(cancel);
    ASSERT_LT(cancelledAt, 100);
    // Whatever the network stack still had queued for the aborted upload runs now.
    yd::test::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(log.codes.isEmpty());

    setUpgrade({{"uploads", QJsonArray()}, {"read_pause", 0}});
    const QByteArray fw = loadFirmware(30000);
    https.start();
    ASSERT_TRUE(log.waitForEnd());
    EXPECT_EQ(log.codes, QList<int>({UpgradeAccepted}));
    EXPECT_EQ(upgradeState()["uploads"].toArray().last().toObject()["sha256"].toString(), sha256Hex(fw));
}

} // namespace
