// The switch topology opened through the page table, with the program's own
// reply hub and busy indicator, against the simulator's switch face.
#include "test_cert.h"
#include "control_walk.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "switch_sim_records.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "page_table.h"
#include "program_startup.h"
#include "program_switch.h"
#include "program_switch_alarms.h"
#include "shell_fixture.h"
#include "test_support.h"
#include "language_text.h"
#include "ydequipmentmodel.h"
#include "ydeventhandling.h"
#include "ydeventhandlingmodel.h"
#include "ydpopupdialog.h"
#include "ydgraphicsview.h"
#include "ydnettopology.h"
#include "ydrectitem.h"
#include "dialog_base.h"
#include "ydremoteswitchsetting.h"
#include "ydremoteswitchsettingattriconfig.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QJsonArray>
#include <QStackedWidget>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace yd::shell;

namespace {

// Runs one simulator process that plays the switches over a self-signed certificate, and keeps its
// own device list with a record for each switch the simulator names.
class TopologyThroughShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProgramTexts();
        installProgramSwitch();
        DeviceApiEnv::install(programDeviceApiEnv());
        ASSERT_TRUE(pageIsBuilt(21));
        ASSERT_TRUE(yd::test::writeSelfSignedCert(certDir.path() + "/sw.pem", certDir.path() + "/sw.key",
                                                  -1, 30, "switch"));
        // The certificate files must exist by now, since the simulator is handed their paths at
        // its start. addSwitches comes last because it asks the running simulator for its
        // switches.
        ASSERT_TRUE(sim.start({"http_api_switch"},
                              {{"http_api_switch", QJsonObject{{"cert", certDir.path() + "/sw.pem"},
                                                               {"key", certDir.path() + "/sw.key"}}}}))
            << sim.error().toStdString();
        addSwitches();
    }
    void TearDown() override { DeviceApiEnv::install(nullptr); }
    void addSwitches();
    DeviceIteminfo *device(const QString &name)
    {
        for (DeviceIteminfo *d : list.allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    // The page of the page table, once every switch has answered.
    YdNetTopology *openPage(QWidget *parent)
    {
        // The cast gives null when the page table makes another kind of widget for 21, and the
        // callers take that null as a failed opening.
        auto *page = qobject_cast<YdNetTopology *>(makePage(21, parent));
        if (!page)
            return nullptr;
        parent->resize(1280, 800);
        page->resize(1280, 800);
        parent->show();
        // Two switches mean two requests and two replies. Checking both counters keeps a page that
        // has not asked everyone yet from passing as finished; after 30 seconds the opening counts
        // as failed.
        if (!yd::test::waitUntil(
                [&] { return page->view()->requestsSent() == 2 && page->view()->repliesCounted() == 2; }, 30000))
            return nullptr;
        return page;
    }

    // Members are destroyed in reverse order: the list goes first, before the network manager
    // whose address the records were given, and the certificate directory outlasts the simulator
    // that uses its files.
    QTemporaryDir certDir;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    YdEquipmentModel list;
};

void TopologyThroughShell::addSwitches()
{
    // Records are numbered in the order the simulator lists them, the first 100, the second 101,
    // so their IDs are distinct and not zero.
    int id = 100;
    for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray()) {
        const QJsonObject s = v.toObject();
        DeviceIteminfo *d = switchtest::switchRecord(s, id++, &nam);
        list.adoptDevice(d, false);
    }
}

TEST_F(TopologyThroughShell, PageShowsEverySwitchPortDeviceAndJunction)
{
    QWidget parent;
    YdNetTopology *page = openPage(&parent);
    ASSERT_NE(page, nullptr) << "not the plain page of an unbuilt subsystem, or the switches did not answer";
    EXPECT_EQ(page->objectName(), "Topology_Management");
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

    // The node menu's remote configuration of a switch opens the switch's
    // settings dialog, modal; every port page it shows has its texts.
    ydRectItem *core = nullptr;
    for (const QList<ydRectItem *> &level : page->levels())
        for (ydRectItem *n : level)
            if (n->key() == "AA-00-00-00-00-01")
                core = n;
    ASSERT_TRUE(core && core->device());
    ASSERT_TRUE(bool(TopologyHooks::get().remoteConfigDialog));
    QStringList problems;
    bool opened = false;
    // The dialog call below blocks until the dialog closes, so the checks are queued beforehand
    // and run inside the dialog's own event loop. They leave their results in the captured locals,
    // which are judged after the call returns.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        auto *settings = dlg ? qobject_cast<ydRemoteSwitchSetting *>(dlg->content()) : nullptr;
        opened = settings != nullptr;
        if (settings) {
            // The attribute rows are filled in after the dialog opens, so the walk waits for them
            // first.
            yd::test::waitUntil([&] { return !settings->attributePage()->rows().isEmpty(); }, 30000);
            settings->mainStack()->setCurrentIndex(2);
            for (int i = 0; i < settings->portStack()->count(); ++i) {
                settings->portStack()->setCurrentIndex(i);
                // The index goes into the label, as in "switch settings 2", so that a reported
                // problem names its port page.
                problems << walk::emptyControls(settings, QString("switch settings %1").arg(i));
            }
        }
        // Any dialog is closed here, even one without the switch settings, because the blocked
        // call would not return otherwise.
        if (dlg)
            dlg->done(0);
    });
    TopologyHooks::get().remoteConfigDialog(page, core);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    DeviceApiEnv::install(nullptr);
}

TEST_F(TopologyThroughShell, SwitchNodesKeepTheirAlarmStateAndOpenTheirAlarmEvents)
{
    // Declared before the parent widget and so destroyed after it: the alarm model's owner
    // outlives the page.
    QObject owner;
    ydEventHandlingModel *alarms = createSwitchAlarmModel(&owner);
    ASSERT_NE(alarms, nullptr);
    for (DeviceIteminfo *d : list.allDevices())
        d->m_onlineState = 0; // logged in
    QWidget parent;
    YdNetTopology *page = openPage(&parent);
    ASSERT_NE(page, nullptr);
    const QString core = device("core")->m_mac, edge = device("edge")->m_mac;

    // The edge switch's session went: the alarm model marks its node
    // offline, on this drawing and on every new one.
    device("edge")->m_onlineState = 1;
    // The message is empty, so the offline mark can come only from the record's online state set
    // just before.
    alarms->AnalysisAlarmEvent(device("edge"), QJsonObject());
    // The first pass checks the drawing that was open when the session went, the second the one
    // made by the refresh. Nodes are looked up by MAC on each pass, so no pointer is kept across a
    // redraw.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(page->placedNode(edge) && page->placedNode(core)) << i;
        EXPECT_EQ(page->placedNode(edge)->status(), ydRectItem::StatusOffline) << "drawing " << i;
        EXPECT_EQ(page->placedNode(core)->status(), ydRectItem::StatusNormal) << "drawing " << i;
        QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return page->view()->repliesCounted() == 2 && !page->levels().isEmpty(); }, 30000));
    }

    // The node menu's alarm events of a switch: its rows in their dialog.
    ydGraphicsView *view = page->view();
    ydRectItem *node = page->placedNode(core);
    view->centerOn(node);
    // The click point is taken from the node's own coordinates through the scene to the viewport.
    // Centring on the node first brings that point into view; the right click then makes it the
    // current node, which the menu entry works on.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->mapFromScene(node->mapToScene(QPointF(-100, 0))));
    view->menu()->hide();
    ASSERT_EQ(view->currentNode(), node);
    ASSERT_TRUE(view->menuActions()[1]->isEnabled()) << "the alarm events entry opens a dialog";
    QString title;
    DeviceIteminfo *shown = nullptr;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *events = dialog->findChild<ydEventHandling *>();
        ASSERT_NE(events, nullptr);
        title = dialog->titleBar()->titleLabel()->text();
        EXPECT_EQ(events->switchName(), "core");
        // Read while the dialog is still open; reject then ends the blocked trigger call below.
        shown = alarms->shownDevice();
        dialog->reject();
    });
    view->menuActions()[1]->trigger();
    EXPECT_EQ(title, languageText(1956));
    // Without this check a missing text would pass, since two empty strings are equal.
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(shown, device("core"));
}

TEST(TopologyDialogsThroughShell, ProgramOffersTheTopologyDialogs)
{
    useProgramTexts();
    // The hooks are shared by the whole process, so they are emptied first. Otherwise hooks left
    // by an earlier test could hide one that installProgramSwitch does not set.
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
    // value() gives null for an index past the end, so a shorter menu fails the check before the
    // subscript is reached.
    EXPECT_TRUE(view.menuActions().value(6) && view.menuActions()[6]->isEnabled());
    h.resendSwitchStatus(); // safe before and after the models exist
}

} // namespace
