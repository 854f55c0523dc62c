// Firmware upgrade of a batch of devices from the device list, with the
// device maintenance's jobs behind the records: one device over raw HTTP,
// one over HTTPS and one through the maker's SDK, each against a simulated
// device; progress and each device's result read from the list model.
#include "test_cert.h"
#include "device_page_fixture.h"
#include "upgrade_fixture.h"

#include "batchupgrade.h"
#include "deviceapienv.h"
#include "deviceupgradejobs.h"
#include "ydhttpupgrade.h"
#include "yddevparamwrap.h"
#include "ydcheckdelegates.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <openssl/rand.h>

namespace {

using namespace upgradetest;
using pagetest::DevicePageTest;

// The program's forwarding of the records' upgrade calls.
class MaintenanceEnv : public DeviceApiEnv {
public:
    bool startUpgradeJob(DeviceIteminfo *d, const QString &path) override
    {
        return devupgrade::startDeviceUpgrade(d, path);
    }
    void stopUpgradeJob(DeviceIteminfo *d, const QString &) override { devupgrade::stopDeviceUpgrade(d); }
    void releaseUpgradeFile() override
    {
        ++released;
        devupgrade::releaseUpgradeFile();
    }
    int released = 0;
};

class DeviceBatchUpgrade : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        DeviceApiEnv::install(&env);
        widget_device_table::setFileChooser([this](QWidget *, const QString &) { return firmwarePath; });
    }
    void TearDown() override
    {
        widget_device_table::setFileChooser({});
        DevicePageTest::TearDown();
        DeviceApiEnv::install(nullptr);
        release_upgrade_file();
        web.stop();
        sdk.stop();
    }
    // Three devices on the page: raw HTTP and HTTPS on one simulated web
    // API device, the third logged in to a simulated device of the SDK.
    void openWithThreeDevices(const QJsonObject &webUpgrade = {}, const QJsonObject &sdkConfig = {})
    {
        ASSERT_TRUE(startWeb(webUpgrade));
        QJsonObject sdkCfg = sdkConfig;
        sdkCfg["channels"] = 1;
        sdkCfg["kind"] = "nvr";
        ASSERT_TRUE(sdk.startOrFail({"sdk"}, QJsonObject{{"sdk", sdkCfg}}));
        const quint64 site = addGroupRow("Site", 1);
        for (const char *name : {"Raw", "Tls", "Sdk"})
            addDeviceRows(name, site, 1, 3);
        openPage();
        raw = list->deviceAt(0);
        tls = list->deviceAt(1);
        viaSdk = list->deviceAt(2);
        for (DeviceIteminfo *d : {raw, tls}) {
            d->m_loggedIn = true;
            d->m_realIp = "127.0.0.1";
            d->m_token = "csrf-9";
            d->m_cookie = "session=sess-9; path=/";
            d->m_password = kPassword;
            d->m_passwordEnc = 1;
        }
        raw->m_portType = 0;
        raw->m_webPort = web.port("http_api");
        tls->m_portType = 1;
        tls->m_webPort = web.port("http_api", "tls_port");
        const quint16 sdkPort = sdk.port("sdk");
        viaSdk->m_port = viaSdk->m_mediaPort = sdkPort;
        viaSdk->m_user = "admin";
        viaSdk->m_password = "admin";
        viaSdk->m_channelNum = 1;
        viaSdk->login(true, true, QString());
        ASSERT_TRUE(yd::test::waitUntil([&] { return viaSdk->m_connStatus == 1; }))
            << "SDK device not connected: " << viaSdk->m_connStatus;
        viaSdk->m_portType = 2;
    }
    bool startWeb(const QJsonObject &upgrade)
    {
        if (!yd::test::writeSelfSignedCert(files.file("dev.pem"), files.file("dev.key"), -1, 30, "device"))
            return false;
        const QJsonObject config{{"cert", files.file("dev.pem")}, {"key", files.file("dev.key")},
                                 {"password", kPassword}, {"upgrade", upgrade}};
        return web.startOrFail({"http_api"}, QJsonObject{{"http_api", config}});
    }
    void checkAll()
    {
        auto *h = table()->headerView();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->checkBoxRect(0).topLeft() + QPoint(6, 6));
    }
    // Chooses the firmware, checks every device and presses the button.
    void startBatch(const QByteArray &firmware)
    {
        firmwarePath = files.write("nvr_v5.2.bin", firmware);
        clickButton("m_pbtnOpenFile");
        checkAll();
        clickButton("m_pbtnUpdate");
    }
    QModelIndex statusCell(DeviceIteminfo *d) { return cellOf(d, 7); }
    int codeOf(DeviceIteminfo *d) { return statusCell(d).data(YdEquipmentModel::UpgradeCodeRole).toInt(); }
    int stateOf(DeviceIteminfo *d) { return statusCell(d).data(YdEquipmentModel::UpgradeStateRole).toInt(); }
    // Progress each device's job reported.
    void followProgress()
    {
        for (DeviceIteminfo *d : {raw, tls, viaSdk})
            QObject::connect(devupgrade::jobOf(d), &batchUpgrade::currentProgress, d,
                             [this, d](int, int value) { progress[d] << value; });
    }

    MaintenanceEnv env;
    yd::test::TempDir files;
    yd::test::DevSimProcess web, sdk;
    QString firmwarePath;
    DeviceIteminfo *raw = nullptr, *tls = nullptr, *viaSdk = nullptr;
    QHash<DeviceIteminfo *, QList<int>> progress;
};

TEST_F(DeviceBatchUpgrade, ThreeDevicesTakeTheFirmwareWithProgressAndEachReportsAcceptance)
{
    openWithThreeDevices();
    followProgress();
    const QByteArray fw = firmwareBytes(300000);
    startBatch(fw);
    ASSERT_TRUE(table()->upgradeRunning());
    ASSERT_TRUE(yd::test::waitUntil([&] { return codeOf(raw) == 1 && codeOf(tls) == 1 && codeOf(viaSdk) == 1; }, 20000))
        << codeOf(raw) << " " << codeOf(tls) << " " << codeOf(viaSdk);
    for (DeviceIteminfo *d : {raw, tls, viaSdk}) {
        SCOPED_TRACE(d->m_name.toStdString());
        ASSERT_FALSE(progress[d].isEmpty());
        EXPECT_EQ(progress[d].last(), 100);
        // Accepted and waiting for the device to come back with the new firmware.
        EXPECT_EQ(stateOf(d), 1);
        EXPECT_EQ(statusCell(d).data(YdEquipmentModel::UpgradePercentRole).toInt(), 100);
        EXPECT_EQ(devupgrade::jobOf(d)->task().id, int(d->m_id));
    }
    EXPECT_TRUE(table()->upgradeRunning()) << "the batch waits for the devices to restart";
    // What reached the devices: the whole file, announced with a salted proof.
    const QJsonObject state = web.command("http_api", "upgrade");
    EXPECT_EQ(state["clear_passwords"].toInt(), 0);
    const QJsonArray uploads = state["uploads"].toArray();
    ASSERT_EQ(uploads.size(), 2);
    for (const QJsonValue &u : uploads)
        EXPECT_EQ(u.toObject()["sha256"].toString(), sha256Hex(fw));
    EXPECT_EQ(state["tokens"].toArray().at(0).toObject()["cookie"].toString(), "session=sess-9");
    const QJsonArray sdkUpgrades = sdk.command("sdk", "stats")["upgrades"].toArray();
    ASSERT_EQ(sdkUpgrades.size(), 1);
    EXPECT_EQ(sdkUpgrades.at(0).toObject()["received"].toInt(), fw.size());
    EXPECT_EQ(sdkUpgrades.at(0).toObject()["kind"].toInt(), devupgrade::jobOf(viaSdk)->task().fileType);

    // The operator stops the batch: every job stops and the file goes.
    whenConfirmShows(true);
    clickButton("m_pbtnUpdate");
    EXPECT_FALSE(table()->upgradeRunning());
    EXPECT_EQ(currentUpgradeFile(), nullptr);
}

TEST_F(DeviceBatchUpgrade, ARefusedADroppingAndAnSdkRefusedDeviceEachEndWithTheirOwnResult)
{
    openWithThreeDevices({{"drop_after", 80000}}, {{"upgrade_refuse", 396}});
    raw->m_password = "Wrong-pass1"; // the device refuses the secondary authentication
    // Only the HTTPS device uploads; its file is larger than the socket
    // buffers hold, or a drop would look like a whole file sent.
    startBatch(firmwareBytes(16 << 20));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !table()->upgradeRunning(); }, 20000));
    EXPECT_EQ(codeOf(raw), UpgradePasswordRefused);
    EXPECT_EQ(codeOf(tls), UpgradeTransferFailed);
    EXPECT_EQ(codeOf(viaSdk), UpgradeAlreadyRunning);
    for (DeviceIteminfo *d : {raw, tls, viaSdk}) {
        EXPECT_EQ(stateOf(d), 2) << d->m_name.toStdString();
        EXPECT_FALSE(d->m_fileUpgradeSuccess);
    }
    EXPECT_EQ(env.released, 1);
    EXPECT_EQ(currentUpgradeFile(), nullptr);
}

TEST_F(DeviceBatchUpgrade, AFileTooShortForFirmwareEndsEveryDeviceAtOnce)
{
    openWithThreeDevices();
    startBatch(firmwareBytes(800));
    EXPECT_FALSE(table()->upgradeRunning());
    for (DeviceIteminfo *d : {raw, tls, viaSdk}) {
        EXPECT_EQ(codeOf(d), UpgradeFileError) << d->m_name.toStdString();
        EXPECT_EQ(stateOf(d), 2);
    }
    EXPECT_TRUE(web.command("http_api", "upgrade")["tokens"].toArray().isEmpty());
}

TEST_F(DeviceBatchUpgrade, StartingAnSdkUpgradeAgainStopsTheFirstOne)
{
    // The device takes the first transfer's pieces slowly (seconds for the
    // whole file): on a loaded machine a full-speed transfer could end
    // before the second start came.
    openWithThreeDevices({}, {{"upgrade_first_pause_ms", 150}});
    const QString fw = files.write("nvr.bin", firmwareBytes(600000));
    StatusLog log(devupgrade::jobOf(viaSdk));
    ASSERT_TRUE(devupgrade::startDeviceUpgrade(viaSdk, fw));
    ASSERT_TRUE(devupgrade::startDeviceUpgrade(viaSdk, fw));
    ASSERT_TRUE(log.waitForEnd());
    QTest::qWait(0);
    EXPECT_EQ(log.codes, QList<int>({UpgradeAccepted}));
    const QJsonArray done = sdk.command("sdk", "stats")["upgrades"].toArray();
    ASSERT_EQ(done.size(), 1) << "the first transfer never reached its end";
    EXPECT_EQ(done.at(0).toObject()["received"].toInt(), 600000);
}

// What each record hands its job, from its login data.
class DeviceUpgradeTask : public rectest::RecordTest {};

TEST_F(DeviceUpgradeTask, WebDevicesGiveTheirSessionAndAddress)
{
    DeviceIteminfo d(true);
    d.m_id = 33;
    d.m_address = "cam.local";
    d.m_realIp = "10.1.2.3";
    d.m_webPort = 8443;
    d.m_token = "csrf";
    d.m_password = "pw";
    struct Case {
        int portType, devType, passwordEnc;
        const char *cookie;
        const char *session;
        bool switchPaths;
    } cases[] = {
        {0, 3, 1, "session=abc; path=/", "abc", false},
        {1, 3, 0, "session=c2Vzcw==; HttpOnly", "c2Vzcw==", false},
        {1, 7, 1, "session=sw", "sw", true},
        {0, 7, 1, "session=sw", "sw", false}, // switch paths exist on HTTPS only
    };
    for (const Case &c : cases) {
        d.m_portType = c.portType;
        d.m_devType = c.devType;
        d.m_passwordEnc = c.passwordEnc;
        d.m_cookie = c.cookie;
        const UpgradeTask t = devupgrade::taskFor(d, "/fw/x.bin");
        SCOPED_TRACE(c.cookie);
        EXPECT_EQ(t.id, 33);
        EXPECT_EQ(t.protocol, c.portType);
        EXPECT_EQ(t.session, c.session);
        EXPECT_EQ(t.csrfToken, "csrf");
        EXPECT_EQ(t.host, "10.1.2.3");
        EXPECT_EQ(t.port, 8443);
        EXPECT_EQ(t.password, "pw");
        EXPECT_EQ(t.saltedAuth, c.passwordEnc != 0);
        EXPECT_EQ(t.switchPaths, c.switchPaths);
        EXPECT_FALSE(t.compress);
        EXPECT_EQ(t.device, nullptr);
    }
}

TEST_F(DeviceUpgradeTask, SdkDevicesGetTheFirmwareKindAndPauseOfTheirLogin)
{
    DeviceIteminfo d(true);
    d.m_portType = 2;
    struct Case {
        int devType;
        const char *file;
        QJsonArray controlBits;
        int p2pType, connStatus;
        int fileType, sleep;
    } cases[] = {
        {4, "/fw/ipc.sw", {}, 0, 1, 5, 10},
        {4, "/fw/ipc.IMG", {}, 0, 1, 4, 10},
        {4, "/fw/ipc.bin", {}, 0, 1, 4, 10},
        {4, "/fw/ipc.pkg", {}, 0, 1, 3, 10},
        {3, "/fw/nvr.bin", {}, 0, 1, 7, 10},           // no control bits: srp6 logins
        {3, "/fw/nvr.bin", {0, 0x100}, 1, 14, 7, 20},  // relayed P2P login waits longer
        {3, "/fw/nvr.bin", {0, 0}, 1, 13, 3, 10},
        {3, "/fw/nvr.bin", {0, 0}, 0, 14, 3, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.devType));
        d.m_devType = c.devType;
        d.m_p2pType = c.p2pType;
        d.m_connStatus = c.connStatus;
        d.paramWrap()->loginReply = QJsonObject{{"ControlBitArray", c.controlBits}};
        if (c.controlBits.isEmpty())
            d.paramWrap()->loginReply = QJsonObject();
        const UpgradeTask t = devupgrade::taskFor(d, c.file);
        EXPECT_EQ(t.protocol, UpgradeTask::DeviceSdk);
        EXPECT_EQ(t.fileType, c.fileType);
        EXPECT_EQ(t.timeSleep, c.sleep);
        EXPECT_EQ(t.device, nullptr) << "not logged in";
    }
    d.m_connStatus = -1;
}

TEST_F(DeviceUpgradeTask, RawUploadsThroughTheP2pServerUseSmallChunks)
{
    yd::test::TempDir dir;
    const QString fw = dir.write("fw.bin", firmwareBytes(4096));
    DeviceIteminfo d(true);
    d.m_portType = 0;
    d.m_realIp = "127.0.0.1";
    d.m_webPort = yd::test::closedTcpPort();
    // The last case: the chunk size of an earlier P2P upgrade does not stick
    // to a direct one.
    const QList<QPair<QPair<int, int>, int>> cases = {
        {{0, 1}, 8192}, {{1, 13}, 4096}, {{1, 14}, 2048}, {{0, 1}, 8192}};
    for (const auto &c : cases) {
        d.m_p2pType = c.first.first;
        d.m_connStatus = c.first.second;
        ASSERT_TRUE(devupgrade::startDeviceUpgrade(&d, fw));
        auto *raw = qobject_cast<YdHttpUpgrade *>(devupgrade::jobOf(&d)->upgrader());
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->chunkSize(), c.second) << c.first.first << " " << c.first.second;
        devupgrade::stopDeviceUpgrade(&d);
    }
    d.m_connStatus = -1;
    release_upgrade_file();
}

// The network manager's thread makes the TLS handshakes of the HTTPS
// upgrades and is detached: it may end after the process's exit began. A
// copy of this program runs the child case below, whose thread draws
// random numbers (as a handshake does) and ends only once exit handlers
// registered before OpenSSL's have started, that is after OpenSSL's own
// clean-up would have run. The leak checker of a sanitizer build then finds
// that thread's state lost unless OpenSSL stays whole until the end.
constexpr const char *kLateThreadChild = "ZEZ_LATE_OPENSSL_THREAD_CHILD";

struct LateThread {
    std::mutex m;
    std::condition_variable cv;
    bool drawn = false, release = false;
    std::thread t;
    static LateThread &get()
    {
        static auto *late = new LateThread; // read by an exit handler: never destroyed
        return *late;
    }
    static void endAtExit()
    {
        LateThread &l = get();
        {
            std::lock_guard<std::mutex> lock(l.m);
            l.release = true;
        }
        l.cv.notify_all();
        l.t.join();
    }
};

TEST(ProcessExitChild, AThreadDrawsRandomNumbersAndEndsAfterExitBegan)
{
    if (!qEnvironmentVariableIsSet(kLateThreadChild))
        GTEST_SKIP() << "run by ProcessExit in a copy of this program";
    LateThread &l = LateThread::get();
    std::atexit(&LateThread::endAtExit);
    l.t = std::thread([&l] {
        unsigned char b[16];
        const bool ok = RAND_bytes(b, sizeof b) == 1;
        std::unique_lock<std::mutex> lock(l.m);
        l.drawn = ok;
        l.cv.notify_all();
        l.cv.wait(lock, [&l] { return l.release; });
    });
    std::unique_lock<std::mutex> lock(l.m);
    ASSERT_TRUE(l.cv.wait_for(lock, std::chrono::seconds(10), [&l] { return l.drawn; }));
}

TEST(ProcessExit, AThreadThatUsedOpenSslAndEndsDuringExitLeavesNothingBehind)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the address sanitizer's leak checker sees what such a thread leaves";
#endif
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kLateThreadChild, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ProcessExitChild.AThreadDrawsRandomNumbersAndEndsAfterExitBegan"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains("LeakSanitizer")) << out.right(3000).toStdString();
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace
