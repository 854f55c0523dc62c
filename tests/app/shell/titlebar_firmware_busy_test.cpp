// The busy indicator of a firmware check the operator starts from the title
// bar in device-login mode: the program's device-login record talks to a
// simulated device, the program's device environment shows the indicator,
// and the device's answer, whatever it is, takes it away.

#include "deviceapienv.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "program_startup.h"
#include "program_titlebar_device.h"
#include "shell_fixture.h"
#include "titlebar.h"
#include "titlebardevice.h"
#include "ydclientsvgpushbtn.h"
#include "yddevparamwrap.h"
#include "ydnetworkserial.h"
#include "ydwaitingdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QString kCheck = QStringLiteral("/API/Maintenance/FtpUpgrade/Check");

class TitleBarFirmwareBusy : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        DeviceLoginMode = 1;
        locator = std::make_unique<Model_ServiceLocator>();
        locator->createCoreServices();
        Model_MsgHelper::setInstance(&toasts);
        DeviceApiEnv::install(yd::shell::programDeviceApiEnv());
        installTitleBarDevice();
        Model_ServiceLocator::setDeviceLoginInfo(QStringLiteral("127.0.0.1"), 6000, QStringLiteral("admin"),
                                                 QStringLiteral("Admin123!"), 0, sim.port("http_api"), 0);
        device = Model_ServiceLocator::deviceLoginItem();
        ASSERT_TRUE(device);
        // What the login wires: the web API client, its queue, the replies,
        // and the device's report that it takes firmware from the server.
        device->CreateConnection();
        device->m_portType = 0;
        device->m_devType = 3;
        device->m_webPort = sim.port("http_api");
        device->m_httpObj = new httpObj(device, device, &nam);
        device->m_serial = new YdNetworkSerial(device, device->m_httpObj);
        QObject::connect(device->m_httpObj, &httpObj::HttpResp, device, &DeviceIteminfo::recHttpResp);
        ASSERT_TRUE(device->m_paramWrap);
        device->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 1}, {"support_ftp_upgrade", true}}, 0, true);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        bar = new TitleBar(host.get());
        layout->addWidget(bar);
        host->resize(1280, 120);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ASSERT_TRUE(bar->upgradeButton()->isVisible());
    }
    void TearDown() override
    {
        host.reset();
        TitleBarDevice::setSource(nullptr);
        DeviceApiEnv::install(nullptr);
        locator.reset();
        Model_MsgHelper::setInstance(nullptr);
        sim.stop();
        ShellDatabaseTest::TearDown();
    }
    void answer(const QJsonObject &set, const QJsonObject &mode)
    {
        sim.command("http_api", "device", {{"set", set}});
        QJsonObject m = mode;
        m.insert("path", kCheck);
        sim.command("http_api", "mode", m);
    }
    int checksSent()
    {
        int n = 0;
        for (const QJsonValue &r : sim.command("http_api", "requests").value("requests").toArray())
            n += r.toObject().value("path").toString() == kCheck;
        return n;
    }
    static bool indicatorShown()
    {
        WaitingDialog *w = Model_ServiceLocator::waitingDialog()->window();
        return w && w->isVisible();
    }

    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    Model_MsgHelper toasts;
    std::unique_ptr<Model_ServiceLocator> locator;
    std::unique_ptr<QWidget> host;
    TitleBar *bar = nullptr;
    DeviceIteminfo *device = nullptr;
};

// The operator presses the upgrade button: the indicator shows until the
// device answers, and is gone once the answer is in, before any prompt
// shows: on new firmware, on a refused check, on an HTTP error, on a check
// the automatic one had already sent, and when the window went to the task
// bar or out of sight while the check ran.
TEST_F(TitleBarFirmwareBusy, TheIndicatorShowsWhileTheCheckRunsAndGoesWithItsAnswer)
{
    const QJsonObject newer{{"cur_version", "V1"}, {"new_version", "V2"}, {"has_new_firmware", true}};
    enum Away { Stay, Minimise, Hide };
    struct Case {
        const char *what;
        QJsonObject device; // what the device holds
        QJsonObject mode;   // how it answers the check
        bool automaticFirst;
        Away away;
        bool prompt;
    };
    const Case cases[] = {
        {"new firmware", {{"upgrade", newer}, {"upgrade_result", "success"}}, {{"mode", "auto"}, {"delay", 0.4}}, false,
         Stay, true},
        {"the device refuses the check",
         {{"upgrade_result", "fail"}, {"upgrade_reason", "CHK_VER_RES_TIMEOUT"}},
         {{"mode", "auto"}, {"delay", 0.4}}, false, Stay, false},
        {"HTTP error", {{"upgrade_result", "success"}}, {{"mode", "error"}, {"status", 500}, {"delay", 0.4}}, false,
         Stay, false},
        {"the automatic check was under way", {{"upgrade", newer}, {"upgrade_result", "success"}},
         {{"mode", "auto"}, {"delay", 0.6}}, true, Stay, true},
        {"minimised while checking", {{"upgrade", newer}, {"upgrade_result", "success"}},
         {{"mode", "auto"}, {"delay", 0.4}}, false, Minimise, true},
        {"hidden while a refused check runs",
         {{"upgrade_result", "fail"}, {"upgrade_reason", "CHK_VER_RES_TIMEOUT"}},
         {{"mode", "auto"}, {"delay", 0.4}}, false, Hide, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        // A prompt closed in an earlier case left its offer on the button;
        // each case starts from a plain press.
        TitleBarDevice::current()->setUpgradePending(false);
        answer(c.device, c.mode);
        host->showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        if (c.automaticFirst) {
            device->m_autoUpgradeCheck = true;
            ASSERT_TRUE(device->requestUpgradeCheck(true, 171));
            ASSERT_TRUE(yd::test::waitUntil([&] { return checksSent() == 1; }));
        }
        bool shownWhileRunning = false;
        bool shownAtPrompt = false;
        int prompts = 0;
        bool moved = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (indicatorShown() && Model_ServiceLocator::waitingDialog()->pendingWaits() > 0) {
                shownWhileRunning = true;
                if (!moved && c.away == Minimise)
                    host->showMinimized();
                else if (!moved && c.away == Hide)
                    host->hide();
                moved = true;
            }
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (dlg && dlg->isVisible()) {
                ++prompts;
                shownAtPrompt = shownAtPrompt || indicatorShown();
                dlg->closeDialog();
            }
        });
        watch.start(20);
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
        // The press returns once the wait is over; a prompt closed by the
        // watch may still be on its way out.
        ASSERT_TRUE(yd::test::waitUntil([] { return !QApplication::activeModalWidget(); }, 5000));
        QApplication::processEvents();
        watch.stop();
        EXPECT_TRUE(shownWhileRunning) << "the check ran without the indicator";
        EXPECT_FALSE(indicatorShown()) << "the indicator stays after the answer";
        EXPECT_EQ(Model_ServiceLocator::waitingDialog()->pendingWaits(), 0);
        EXPECT_LT(took.elapsed(), 15000) << "the wait ran into its time limit instead of ending with the answer";
        EXPECT_EQ(checksSent(), 1) << "one check for the press";
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
        EXPECT_FALSE(shownAtPrompt) << "the indicator covers the prompt";
        EXPECT_FALSE(device->m_upgrade.userCheckPending) << "the next press asks again";
    }
}

} // namespace
