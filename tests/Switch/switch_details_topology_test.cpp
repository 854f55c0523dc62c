// The switch details panel beside the topology page: the devices a switch
// reports on its ports come from the topology's own records, and a double
// click on a switch node opens the panel.
#include "topology_fixture.h"

#include "dialog_base.h"
#include "switchstatusopeners.h"
#include "ydevicedetails.h"

#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

using namespace topo;

namespace {

class DetailsBesideTopology : public TopologyFixture {
protected:
    void SetUp() override
    {
        TopologyFixture::SetUp();
        if (HasFatalFailure())
            return;
        start();
        if (HasFatalFailure())
            return;
        openPage();
        if (HasFatalFailure())
            return;
        yd::sw::installSwitchStatusDialogs([this] { return page.get(); });
        // Every port of the 8-port switch takes its device from the topology.
        QJsonArray ports;
        for (int p = 1; p <= 9; ++p)
            ports.append(QJsonObject{{"index", p}, {"multi_channel", 2}});
        sim.command("http_api_switch", "status", {{"switch", "core"}, {"set", QJsonObject{{"ports", ports}}}});
    }
    void TearDown() override
    {
        ydDevicedetails::setTopologyFinder(nullptr);
        TopologyFixture::TearDown();
    }
    static QStringList row(QTableWidget *t, int r)
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }
};

} // namespace

TEST_F(DetailsBesideTopology, PortsShowTheDevicesTheTopologyHasOnThem)
{
    ydDevicedetails panel(true);
    panel.InitDevice(device("core"));
    panel.getDevicedetails();
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel.portTable()->rowCount() == 9; }, 30000));
    QTableWidget *t = panel.portTable();
    EXPECT_EQ(row(t, 0), (QStringList{"Eth1", "IPC", "192.168.1.101", "cam1"}));
    EXPECT_EQ(row(t, 1), (QStringList{"Eth2", "NVR", "192.168.1.200", "nvr1"}));
    EXPECT_EQ(row(t, 2), (QStringList{"Eth3", "SWITCH", "127.0.0.1", "edge"}));
    // Several devices behind an unmanaged hub: no one device on that port.
    EXPECT_EQ(row(t, 3), (QStringList{"Eth4", "", "", ""}));
    EXPECT_EQ(row(t, 8), (QStringList{"G1", "", "", ""}));
}

TEST_F(DetailsBesideTopology, DoubleClickOnASwitchNodeOpensItsDetails)
{
    ydRectItem *core = page->placedNode(topoMacKey("AA-00-00-00-00-01"));
    ASSERT_TRUE(core);
    QString title;
    QStringList first;
    bool standalone = false;
    QWidget *parent = nullptr;
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame)
            return;
        timer->stop();
        timer->deleteLater();
        title = frame->titleBar()->titleLabel()->text();
        parent = frame->parentWidget();
        auto *panel = frame->findChild<ydDevicedetails *>();
        if (panel && yd::test::waitUntil([&] { return panel->portTable()->rowCount() == 9; }, 30000)) {
            standalone = panel->standalone() && !panel->baseGroup()->isHidden();
            first = row(panel->portTable(), 0);
            QDir().mkpath(yd::test::binDir() + "/../screenshots");
            frame->grab().save(yd::test::binDir() + "/../screenshots/switch_details_from_topology.png");
        }
        frame->done(-1);
    });
    timer->start(25);
    QTest::mouseDClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, viewPosOf(core, QPointF(0, 0)));
    EXPECT_TRUE(yd::test::waitUntil([&] { return !title.isEmpty(); }, 30000));
    EXPECT_EQ(title, languageText(1971));
    // Over the window that holds the page, not a free window of its own.
    EXPECT_EQ(parent, page->window());
    EXPECT_TRUE(standalone);
    EXPECT_EQ(first, (QStringList{"Eth1", "IPC", "192.168.1.101", "cam1"}));
}
