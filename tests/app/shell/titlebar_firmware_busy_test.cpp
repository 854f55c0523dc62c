// The busy indicator of a firmware check the operator starts from the title
// bar in device-login mode: the program's device-login record talks to a
// simulated device, the program's device environment shows the indicator,
// and the device's answer, whatever it is, takes it away. The device is
// asked over its web API, or over the maker's SDK port (the FTP road's
// remote test 626 and the HTTP road's report 615).

#include "deviceapienv.h"
#include "deviceduetimers.h"
#include "device_login_mode.h"
#include "deviceiteminfo.h"
#include "deviceloginitems.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "language_text.h"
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
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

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

// What one press of the upgrade button brought: the prompts that showed (each
// closed as the operator closes it: declined), whether the busy indicator
// was up while the check ran, and whether it was gone at the end.
struct Press {
    QStringList prompts; // the texts each prompt showed, joined by '|'
    bool shownWhileRunning = false;
    bool shownAtEnd = false;
    int pendingAtEnd = 0;
};

// Counts the times a widget is shown.
struct ShowWatch : QObject {
    explicit ShowWatch(QWidget *w) : target(w)
    {
        if (w)
            w->installEventFilter(this);
    }
    ~ShowWatch() override
    {
        if (target)
            target->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Show;
        return false;
    }
    QPointer<QWidget> target;
    int count = 0;
};

// Presses the button and waits until no modal window is left. `atWait` runs
// once while the indicator waits.
Press pressUpgrade(TitleBar *bar, std::function<void()> atWait = {})
{
    Press p;
    bool waited = false;
    // A device that answers at once hides the indicator before a poll sees it.
    ShowWatch shows(Model_ServiceLocator::waitingDialog()->window());
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        WaitingDialog *w = Model_ServiceLocator::waitingDialog()->window();
        if (w && w->isVisible() && Model_ServiceLocator::waitingDialog()->pendingWaits() > 0) {
            p.shownWhileRunning = true;
            if (!waited && atWait) {
                waited = true;
                atWait();
            }
        }
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            QStringList lines;
            for (const QLabel *l : dlg->findChildren<QLabel *>())
                if (l->isVisibleTo(dlg) && !l->text().isEmpty())
                    lines << l->text();
            p.prompts << lines.join(QLatin1Char('|'));
            dlg->closeDialog();
        }
    });
    watch.start(20);
    QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
    yd::test::waitUntil([] { return !QApplication::activeModalWidget(); }, 5000);
    QApplication::processEvents();
    watch.stop();
    p.shownWhileRunning = p.shownWhileRunning || shows.count > 0;
    WaitingDialog *w = Model_ServiceLocator::waitingDialog()->window();
    p.shownAtEnd = w && w->isVisible();
    p.pendingAtEnd = Model_ServiceLocator::waitingDialog()->pendingWaits();
    return p;
}

// The operator declines new firmware: the button stays lit, and pressing it
// offers the firmware again, after asking the device once more with the
// indicator up. The record keeps no new-firmware notice of its own in
// device-login mode, so the stored answer is not there to show again.
TEST_F(TitleBarFirmwareBusy, TheLitButtonAfterADeclinedOfferOffersTheFirmwareAgain)
{
    const QJsonObject newer{{"cur_version", "V1"}, {"new_version", "V2"}, {"has_new_firmware", true}};
    answer({{"upgrade", newer}, {"upgrade_result", "success"}}, {{"mode", "auto"}, {"delay", 0.3}});
    const Press first = pressUpgrade(bar);
    ASSERT_EQ(first.prompts.size(), 1);
    EXPECT_TRUE(first.prompts[0].contains("V2")) << first.prompts[0].toStdString();
    EXPECT_TRUE(TitleBarDevice::current()->upgradePending());
    EXPECT_EQ(bar->upgradeImage(), QStringLiteral("home/Header/Upgrade_on"));
    EXPECT_EQ(checksSent(), 1);

    const Press again = pressUpgrade(bar);
    EXPECT_EQ(checksSent(), 2) << "the lit button did not ask the device";
    ASSERT_EQ(again.prompts.size(), 1) << "the lit button offered nothing";
    EXPECT_EQ(again.prompts[0], first.prompts[0]);
    EXPECT_TRUE(again.shownWhileRunning);
    EXPECT_FALSE(again.shownAtEnd);
    EXPECT_EQ(again.pendingAtEnd, 0);
    // Declined again: on offer again.
    EXPECT_TRUE(TitleBarDevice::current()->upgradePending());
}

// The same title bar over a device of the maker's SDK port: the device-login
// record logs in to the simulated device and asks it through the SDK.
class TitleBarFirmwareSdk : public ShellDatabaseTest {
protected:
    // The device reports an administrator login (byte 173) and FTP upgrade
    // support (bit 6 of byte 231), or HTTP upgrade support (bit 25 of its
    // first control word).
    static QJsonObject ftpDevice() { return {{"u8", QJsonObject{{"173", 1}, {"231", 0x40}}}}; }
    static QJsonObject httpDevice() { return {{"ControlBit", 1 << 25}}; }

    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        DeviceLoginMode = 1;
        locator = std::make_unique<Model_ServiceLocator>();
        locator->createCoreServices();
        Model_MsgHelper::setInstance(&toasts);
        DeviceApiEnv::install(yd::shell::programDeviceApiEnv());
        installTitleBarDevice();
    }
    void TearDown() override
    {
        leave();
        TitleBarDevice::setSource(nullptr);
        DeviceApiEnv::install(nullptr);
        locator.reset();
        Model_MsgHelper::setInstance(nullptr);
        ShellDatabaseTest::TearDown();
    }
    // Logs the device-login record in to a simulated device of the SDK port
    // and builds the bar.
    void loginOver(const QJsonObject &config)
    {
        ASSERT_TRUE(sim.start({"sdk"}, QJsonObject{{"sdk", config}})) << sim.error().toStdString();
        const int port = sim.port("sdk");
        Model_ServiceLocator::setDeviceLoginInfo(QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"),
                                                 QStringLiteral("admin"), 2, 0, port);
        device = Model_ServiceLocator::deviceLoginItem();
        ASSERT_TRUE(device);
        device->m_id = 7;
        device->m_name = QStringLiteral("sim");
        // As the login window starts it.
        Model_ServiceLocator::deviceLoginItems()->startLogin(QString());
        ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_connStatus == 1; }, 20000))
            << "status " << device->m_connStatus;
        ASSERT_EQ(device->m_portType, 2);
        ASSERT_TRUE(yd::test::waitUntil([&] {
            const YdDevParamWrap *caps = device->paramWrap();
            return caps && (caps->supportFtpUpgrade() || caps->supportHttpUpgrade());
        })) << "the device's upgrade support did not arrive";
        // The record's own check a few seconds after the login is not what
        // these cases look at.
        DeviceDueTimers::instance().cancel(device, DeviceDueTimers::FirmwareCheckTurn);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        bar = new TitleBar(host.get());
        layout->addWidget(bar);
        host->resize(1280, 120);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ASSERT_TRUE(bar->upgradeButton()->isVisible());
    }
    // Logs the record out and stops its device.
    void leave()
    {
        host.reset();
        bar = nullptr;
        if (device && device->m_conn)
            device->logout(false, false, true, true);
        sim.stop();
    }
    QJsonArray stats(const char *what) { return sim.command("sdk", "stats")[what].toArray(); }
    int firmwareTests(const char *what)
    {
        int n = 0;
        for (const QJsonValue &t : stats(what))
            n += t.toObject()["type"].toInt() == 626;
        return n;
    }
    int upgradeQueries()
    {
        int n = 0;
        for (const QJsonValue &c : stats("simple_cmds"))
            n += c.toArray().at(0).toInt() == 890 && c.toArray().at(1).toInt() == 615;
        return n;
    }

    yd::test::DevSimProcess sim;
    Model_MsgHelper toasts;
    std::unique_ptr<Model_ServiceLocator> locator;
    std::unique_ptr<QWidget> host;
    TitleBar *bar = nullptr;
    DeviceIteminfo *device = nullptr;
};

// A press asks the device over the SDK: the indicator shows until the answer
// and the prompt shows it; on the FTP road the check's device session is
// closed once its answer is in (it stayed open until the next check or the
// logout, the record's own handler being off in device-login mode).
TEST_F(TitleBarFirmwareSdk, APressAsksTheDeviceAndShowsItsAnswer)
{
    const QJsonObject newer{{"OldVersion", "V1.0.0"}, {"NewVersion", "V1.1.0"}, {"model", "SIM-NVR"}};
    const QJsonObject same{{"OldVersion", "V1.1.0"}, {"NewVersion", "V1.1.0"}};
    const struct {
        const char *what;
        QJsonObject config;
        bool ftp;
        QString prompt; // a text of the prompt
    } cases[] = {
        {"FTP road, new firmware file", QJsonObject{{"device_info", ftpDevice()}, {"firmware_status", 1}}, true,
         languageText(557)},
        {"FTP road, nothing new", QJsonObject{{"device_info", ftpDevice()}, {"firmware_status", 0}}, true,
         languageText(533)},
        {"HTTP road, new firmware", QJsonObject{{"device_info", httpDevice()}, {"upgrade_info", newer}}, false,
         languageText(556) + "V1.1.0"},
        {"HTTP road, nothing new", QJsonObject{{"device_info", httpDevice()}, {"upgrade_info", same}}, false,
         languageText(553)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(loginOver(c.config));
        const int tests = firmwareTests("remote_tests");
        const int queries = upgradeQueries();
        const Press p = pressUpgrade(bar);
        EXPECT_EQ(firmwareTests("remote_tests"), tests + (c.ftp ? 1 : 0));
        EXPECT_EQ(upgradeQueries(), queries + (c.ftp ? 0 : 1));
        EXPECT_TRUE(p.shownWhileRunning) << "the check ran without the indicator";
        EXPECT_FALSE(p.shownAtEnd) << "the indicator stays after the answer";
        EXPECT_EQ(p.pendingAtEnd, 0);
        ASSERT_EQ(p.prompts.size(), 1);
        EXPECT_TRUE(p.prompts[0].contains(c.prompt))
            << p.prompts[0].toStdString() << " lacks " << c.prompt.toStdString();
        EXPECT_EQ(device->m_upgrade.session, nullptr) << "the answered check's session is still open";
        leave();
    }
}

// A device that takes the HTTP road's query and never sends its report 615:
// no request time-out ends the wait sooner, so the indicator keeps its 35 s
// limit; when that passes the indicator goes, no prompt shows, and the next
// press asks the device again.
TEST_F(TitleBarFirmwareSdk, ACheckWithoutReportEndsAtTheIndicatorsLimit)
{
    ASSERT_NO_FATAL_FAILURE(loginOver(QJsonObject{{"device_info", httpDevice()}, {"upgrade_report_silent", true}}));
    const int queries = upgradeQueries();
    int limitMs = -1;
    const Press p = pressUpgrade(bar, [&] {
        // The time limit of the wait, fired now instead of after 35 s.
        QTimer *limit = Model_ServiceLocator::waitingDialog()->timer();
        limitMs = limit ? limit->interval() : -1;
        if (limit)
            limit->start(0);
    });
    EXPECT_EQ(limitMs, 35000);
    EXPECT_TRUE(p.shownWhileRunning);
    EXPECT_FALSE(p.shownAtEnd);
    EXPECT_EQ(p.pendingAtEnd, 0);
    EXPECT_TRUE(p.prompts.isEmpty());
    EXPECT_EQ(upgradeQueries(), queries + 1);

    // The device answers again: the next press asks it and shows the answer.
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"upgrade_report_silent", false}}}});
    const Press next = pressUpgrade(bar);
    EXPECT_EQ(upgradeQueries(), queries + 2);
    EXPECT_EQ(next.prompts.size(), 1);
    EXPECT_FALSE(next.shownAtEnd);
}

} // namespace
