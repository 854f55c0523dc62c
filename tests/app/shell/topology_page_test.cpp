// The switch topology opened through the page table, with the program's own
// reply hub and busy indicator, against the simulator's switch face.
#include "control_walk.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "page_table.h"
#include "program_startup.h"
#include "program_switch.h"
#include "shell_fixture.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydgraphicsview.h"
#include "ydnettopology.h"
#include "ydrectitem.h"
#include "ydwidgetaction.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace yd::shell;

namespace {

TEST(TopologyThroughShell, PageShowsEverySwitchPortDeviceAndJunction)
{
    useProgramTexts();
    installProgramSwitch();
    DeviceApiEnv::install(programDeviceApiEnv());
    ASSERT_TRUE(pageIsBuilt(21));

    QTemporaryDir certDir;
    QProcess cert;
    cert.start("/usr/bin/python3", {yd::test::sourceDir() + "/tests/comm/make_cert.py", certDir.path() + "/sw.pem",
                                    certDir.path() + "/sw.key", "-1", "30", "switch"});
    ASSERT_TRUE(cert.waitForFinished(30000) && cert.exitCode() == 0);
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"http_api_switch"}, {{"http_api_switch", QJsonObject{{"cert", certDir.path() + "/sw.pem"},
                                                                                {"key", certDir.path() + "/sw.key"}}}}))
        << sim.error().toStdString();
    QNetworkAccessManager nam;
    YdEquipmentModel list;
    int id = 100;
    for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray()) {
        const QJsonObject s = v.toObject();
        auto *d = new DeviceIteminfo(true);
        d->m_id = id++;
        d->m_name = s.value("name").toString();
        d->m_mac = s.value("mac").toString();
        d->m_address = "127.0.0.1";
        d->m_webPort = s.value("port").toInt();
        d->m_portType = 1;
        d->m_devType = 7;
        d->m_connStatus = 1;
        d->m_devTypeCode = qint64(s.value("type").toDouble());
        d->m_channelNum = uint(s.value("ports").toInt() + 1);
        d->m_httpObj = new httpObj(d, d, &nam);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        list.addDevice(d, false);
    }

    QWidget parent;
    auto *page = qobject_cast<YdNetTopology *>(makePage(21, &parent));
    ASSERT_NE(page, nullptr) << "not the plain page of an unbuilt subsystem";
    EXPECT_EQ(page->objectName(), "Topology_Management");
    parent.resize(1280, 800);
    page->resize(1280, 800);
    parent.show();
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return page->view()->requestsSent() == 2 && page->view()->repliesCounted() == 2; }, 30000));
    QStringList keys;
    for (const QList<ydRectItem *> &level : page->levels())
        for (ydRectItem *n : level) {
            keys << n->key();
            EXPECT_TRUE(n->isVisible() && n->scene() == page->scene()) << n->key().toStdString();
        }
    EXPECT_EQ(keys.size(), 10);
    EXPECT_TRUE(keys.contains("AA-00-00-00-00-02"));
    EXPECT_TRUE(keys.contains("AA-00-00-00-00-01_4_UNKNOWN"));
    // Every control of the page shows a text or a picture.
    EXPECT_EQ(walk::emptyControls(page, "topology"), QStringList());
    DeviceApiEnv::install(nullptr);
}

TEST(TopologyThroughShell, ProgramOffersTheTopologyDialogs)
{
    useProgramTexts();
    TopologyHooks::get() = TopologyHooks();
    installProgramSwitch();
    const TopologyHooks &h = TopologyHooks::get();
    EXPECT_TRUE(h.levelPopup && h.exportDialog && h.pathDialog && h.askNewName && h.unknownDevicesDialog);
    EXPECT_TRUE(h.resendSwitchStatus);
    ydGraphicsView view;
    for (const char *name : {"m_pBtnConfig", "m_pBtnExport", "m_pBtnShowPath"}) {
        ASSERT_TRUE(view.button(name)) << name;
        EXPECT_TRUE(view.button(name)->isEnabled()) << name;
    }
    // Rename and the junction's device list in the node menu.
    EXPECT_TRUE(view.menuActions().value(3) && view.menuActions()[3]->isEnabled());
    EXPECT_TRUE(view.menuActions().value(6) && view.menuActions()[6]->isEnabled());
    h.resendSwitchStatus(); // safe before and after the models exist
}

} // namespace
