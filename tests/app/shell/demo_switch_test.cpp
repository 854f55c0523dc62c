// The demo site's PoE switch as `scripts/run.sh --demo` sets it up: its
// simulator settings (tools/demo/demo_sims.py), its record written by
// zez_demo_site and loaded as the program loads its device list, logged in
// the way the program logs a device in, then the topology page with the
// switch, its ports and the site's devices on them, and the switch's status
// and details panels and its remote settings dialog, all with the program's
// own hooks.
#include "databasewrap.h"
#include "dbrecords.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devsim_process.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "installation_keys.h"
#include "page_table.h"
#include "program_alarms.h"
#include "program_startup.h"
#include "program_switch.h"
#include "program_switch_alarms.h"
#include "shell_fixture.h"
#include "switch_sim_records.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydeventhandlingmodel.h"
#include "ydevicedetails.h"
#include "ydevicestatuspage.h"
#include "ydgraphicsview.h"
#include "ydnettopology.h"
#include "ydrectitem.h"
#include "ydremoteswitchsetting.h"
#include "ydremoteswitchsettingattriconfig.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace yd::shell;

namespace {

using yd::test::waitUntil;

constexpr int kTopologyPage = 21;
const char *const kSwitchMac = "00-5D-E0-00-01-10";

class DemoSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProgramTexts();
        installProgramSwitch();
        DeviceApiEnv::install(programDeviceApiEnv());
        DeviceRecordEnv::install(programRecordEnv());
        // The program's one network manager, as its start-up sets it.
        httpObj::setSharedNetworkManager(&nam);
        // The switches' port alarms, which the front panels draw.
        alarms = createSwitchAlarmModel(&owner);
        ASSERT_NE(alarms, nullptr);
        ASSERT_TRUE(pageIsBuilt(kTopologyPage));
    }
    void TearDown() override
    {
        if (device)
            device->logout(false, false, true, true);
        DataBaseWrap::release("base");
        httpObj::setSharedNetworkManager(nullptr);
        DeviceRecordEnv::install(nullptr);
        DeviceApiEnv::install(nullptr);
    }

    // The switch face with the demo's settings, on a port of its own choosing.
    void startSwitch()
    {
        QProcess p;
        p.start("/usr/bin/python3", {yd::test::sourceDir() + "/tools/demo/demo_sims.py", "--folder",
                                     dir.file("site"), "--now", "2026-12-01 10:30:00"});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().constData();
        QFile f(dir.file("site/switch.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the demo's settings have no switch";
        QJsonObject settings = QJsonDocument::fromJson(f.readAll()).object().value("http_api_switch").toObject();
        ASSERT_FALSE(settings.isEmpty());
        settings["base_port"] = 0;
        ASSERT_TRUE(sim.start({"http_api_switch"}, {{"http_api_switch", settings}})) << sim.error().toStdString();
        const QJsonArray switches = sim.command("http_api_switch", "switches").value("switches").toArray();
        ASSERT_EQ(switches.size(), 1);
        port = switches[0].toObject().value("port").toInt();
        ASSERT_GT(port, 0);
        switchtest::forgetEarlierCertificate(port);
    }

    // The switch's record as the demo writes it into a profile, loaded as
    // the program loads its device list.
    void loadRecord()
    {
        const QString folder = dir.file("db");
        QProcess site;
        site.start(yd::test::binDir() + "/zez_demo_site",
                   {"--folder", folder, "--templates", yd::test::binDir() + "/sqldatabase", "--switch",
                    QString("Demo switch:127.0.0.1:%1:9").arg(port)});
        ASSERT_TRUE(site.waitForFinished(30000) && site.exitCode() == 0)
            << site.readAllStandardError().constData() << site.readAllStandardOutput().constData();
        ASSERT_TRUE(yd::services::loadInstallationKeys(folder));
        DataBaseWrap *db = DataBaseWrap::instance("base");
        db->open(folder + "/base.db");
        QList<YdDeviceRecord *> records;
        YdEquipmentTable().loadDevices(&records, nullptr);
        db->sendSql({});
        ASSERT_EQ(records.size(), 1);
        const YdDeviceRecord &r = *records[0];
        EXPECT_EQ(r.Name, "Demo switch");
        EXPECT_EQ(r.DevType, 7);
        EXPECT_EQ(r.LoginPortType, 1);   // HTTPS
        EXPECT_EQ(r.WebPort, port);
        device = new DeviceIteminfo(true);
        device->loadFromRecord(r);
        qDeleteAll(records);
        list.adoptDevice(device, false);
    }

    YdNetTopology *openPage()
    {
        auto *page = qobject_cast<YdNetTopology *>(makePage(kTopologyPage, &parent));
        if (!page)
            return nullptr;
        parent.resize(1280, 800);
        page->resize(1280, 800);
        parent.show();
        const bool drawn = waitUntil(
            [&] {
                return page->view()->requestsSent() == 1 && page->view()->repliesCounted() == 1
                       && !page->levels().isEmpty();
            },
            30000);
        if (!drawn) {
            ADD_FAILURE() << "asked " << page->view()->requestsSent() << ", answered " << page->view()->repliesCounted()
                          << ", levels " << page->levels().size();
            return nullptr;
        }
        return page;
    }

    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    QObject owner;
    ydEventHandlingModel *alarms = nullptr;
    YdEquipmentModel list;
    DeviceIteminfo *device = nullptr;
    QWidget parent;
    int port = 0;
};

// Runs `act` on the first modal dialog that shows up.
void onModal(std::function<void(Dialog_Base *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (dlg || ++*tries > 1200) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start(25);
}

TEST_F(DemoSwitch, LogsInOverHttpsAndShowsTheSiteOnItsPorts)
{
    ASSERT_NO_FATAL_FAILURE(startSwitch());
    ASSERT_NO_FATAL_FAILURE(loadRecord());

    device->login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return device->isOnline(); }, 20000))
        << "not online, status " << device->m_connStatus;
    EXPECT_EQ(device->m_devType, 7);
    EXPECT_EQ(device->m_portType, 1);
    EXPECT_EQ(device->m_webPort, port);
    EXPECT_EQ(device->m_mac, kSwitchMac);
    EXPECT_EQ(device->m_channelNum, 9u);
    ASSERT_NE(device->httpClient(), nullptr);
    // At the login the switch tells every port's link: up where the site's
    // devices and the hub hang, down elsewhere.
    ASSERT_TRUE(waitUntil([&] { return alarms->portStates(device).size() == 9; }, 20000));
    QStringList links;
    for (const SwitchAlarmPortState &s : alarms->portStates(device))
        links << QString("%1 %2").arg(s.port).arg(s.status);
    EXPECT_EQ(links.join(", ").toStdString(),
              "1 online, 2 online, 3 online, 4 online, 5 offline, 6 offline, 7 offline, 8 offline, 9 offline");

    YdNetTopology *page = openPage();
    ASSERT_NE(page, nullptr) << "the topology page did not ask the switch, or it did not answer: "
                             << QJsonDocument(sim.command("http_api_switch", "requests", {{"switch", "Demo switch"}}))
                                    .toJson(QJsonDocument::Compact).left(3000).toStdString();
    ydRectItem *sw = nullptr;
    QMap<QString, QString> nodes;   // key -> name
    for (const QList<ydRectItem *> &level : page->levels())
        for (ydRectItem *n : level) {
            nodes.insert(n->key(), n->name());
            if (n->key() == topoMacKey(kSwitchMac))
                sw = n;
        }
    ASSERT_NE(sw, nullptr) << QStringList(nodes.keys()).join(' ').toStdString();
    EXPECT_EQ(sw->device(), device);
    // The site's own devices on ports 1 to 3, the hub's two cameras behind
    // port 4 (under the junction the page draws for it).
    const QMap<QString, QString> wanted{{topoMacKey("00-5D-E0-00-01-01"), "Demo recorder 1"},
                                        {topoMacKey("00-5D-E0-00-01-02"), "Demo recorder 2"},
                                        {topoMacKey("00-5D-E0-00-01-03"), "Demo camera"},
                                        {topoMacKey("00-5D-E0-00-01-21"), "Gate camera"},
                                        {topoMacKey("00-5D-E0-00-01-22"), "Yard camera"}};
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
        EXPECT_EQ(nodes.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(nodes.size(), 1 + 5 + 1) << QStringList(nodes.keys()).join(' ').toStdString();
    if (qEnvironmentVariableIsSet("ZEZ_SCREENSHOTS"))
        parent.grab().save(qEnvironmentVariable("ZEZ_SCREENSHOTS") + "/demo_switch_topology.png");

    const TopologyHooks &h = TopologyHooks::get();
    ASSERT_TRUE(h.statusDialog && h.remoteConfigDialog && h.detailsPanel);

    // The status panel: a row per port, the uplink too; the linked ports
    // with their speed, the others without.
    int statusRows = 0;
    QStringList speeds;
    onModal([&](Dialog_Base *dlg) {
        auto *status = dlg ? dlg->findChild<YdDeviceStatusPage *>() : nullptr;
        if (status)
            waitUntil([&] { return status->portModel()->rowCount() == 9; }, 30000);
        statusRows = status ? status->portModel()->rowCount() : -1;
        for (int r = 0; r < statusRows; ++r)
            speeds << status->portModel()->index(r, 1).data().toString();
        if (dlg)
            dlg->done(0);
    });
    h.statusDialog(page, sw);
    EXPECT_EQ(statusRows, 9);
    ASSERT_EQ(speeds.size(), 9);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(speeds[r] == "--", r >= 4) << "port " << r + 1 << ": " << speeds[r].toStdString();

    // The details panel: the site's devices on their ports.
    QStringList ports;
    onModal([&](Dialog_Base *dlg) {
        auto *details = dlg ? dlg->findChild<ydDevicedetails *>() : nullptr;
        if (details && waitUntil([&] { return details->portTable()->rowCount() == 9; }, 30000)) {
            QTableWidget *t = details->portTable();
            for (int r = 0; r < 4; ++r)
                ports << (t->item(r, 3) ? t->item(r, 3)->text() : QString());
        }
        if (dlg)
            dlg->done(0);
    });
    h.detailsPanel(device);
    EXPECT_EQ(ports, (QStringList{"Demo recorder 1", "Demo recorder 2", "Demo camera", ""}));

    // The remote settings dialog reads the switch's port settings.
    int attributeRows = -1;
    onModal([&](Dialog_Base *dlg) {
        auto *settings = dlg ? qobject_cast<ydRemoteSwitchSetting *>(dlg->content()) : nullptr;
        if (settings) {
            waitUntil([&] { return !settings->attributePage()->rows().isEmpty(); }, 30000);
            attributeRows = settings->attributePage()->rows().size();
        }
        if (dlg)
            dlg->done(0);
    });
    h.remoteConfigDialog(page, sw);
    EXPECT_EQ(attributeRows, 9);
}

TEST_F(DemoSwitch, RefusesAWrongPassword)
{
    ASSERT_NO_FATAL_FAILURE(startSwitch());
    ASSERT_NO_FATAL_FAILURE(loadRecord());
    device->m_password = "wrong";
    device->login(true, true, QString());
    const auto count = [&](const char *what) {
        return sim.command("http_api_switch", "switches").value("switches").toArray()[0].toObject().value(what).toInt();
    };
    ASSERT_TRUE(waitUntil([&] { return count("failed_logins") > 0; }, 20000));
    EXPECT_EQ(count("logins"), 0);
    EXPECT_FALSE(device->isOnline());
}

} // namespace
