// The topology page against the switch face of the device simulator: the
// switches of the device list are asked over HTTPS, their replies merged and
// drawn; the toolbar, the search field, panning and the node menu are driven
// with real events.
#include "test_cert.h"
#include "deviceapienv.h"
#include "qstring_print.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "switch_sim_records.h"
#include "httpobj.h"
#include "language_text.h"
#include "switchbroadcastrelay.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydevicedetails.h"
#include "ydgraphicsview.h"
#include "ydlineitem.h"
#include "ydnettopology.h"
#include "ydpopupdialog.h"
#include "ydrectitem.h"
#include "ydwidgetaction.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Two spellings name the same switches in this code. The simulator commands and the device records
// use the names "core" and "edge", while the page looks up nodes, switches and links by these
// upper-case, dash-separated addresses. Keys are compared as plain strings, so a key with colons
// finds nothing.
const QString kCore = "AA-00-00-00-00-01", kEdge = "AA-00-00-00-00-02";

// Replaces one service of the device environment: the hub that is handed out is the process-wide
// broadcast relay. Whatever else the base class offers keeps its default.
struct RelayEnv : DeviceApiEnv {
    DeviceAiReplyReceiver *globalAiHub() override { return SwitchBroadcastRelay::instance(); }
};

// Shared bench for the page tests. SetUp prepares certificate, environment, hooks and an empty
// device list; a test then calls startSwitches() to fill the list and openPage() to draw it.
// Changes to records, hooks or answers that should shape the first drawing have to be made before
// openPage().
class TopologyPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language table belongs to the process, so it is loaded by the first test that runs
        // and kept for the rest. The tests compare messages with languageText(id) instead of fixed
        // words, so a change of wording does not break them.
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
        // A fatal failure here makes gtest skip the test body, so no test starts the simulator
        // without the two files startSwitches() points it to. TearDown still runs, with `list` and
        // `page` possibly null.
        ASSERT_TRUE(yd::test::writeSelfSignedCert(certDir.path() + "/sw.pem", certDir.path() + "/sw.key",
                                                  -1, 30, "switch")) << "no certificate";
        DeviceApiEnv::install(&env);
        TopologyHooks &h = TopologyHooks::get();
        // The hooks take the place of indicator and message windows and write to the fixture's
        // counters. They capture `this`, so they must not outlive the fixture; TearDown puts a
        // default set in their place.
        h.showBusy = [this](QWidget *, int seconds) { busy << seconds; };
        h.hideBusy = [this] { ++hidden; };
        h.toast = [this](const QString &text, bool) { toasts << text; };
        list = std::make_unique<YdEquipmentModel>();
    }
    void TearDown() override
    {
        // The page goes first, while the device list, the hooks and the environment it was opened
        // with are still there. Resetting an empty pointer does nothing, so this also holds for a
        // test that never opened a page.
        page.reset();
        list.reset();
        TopologyHooks::get() = TopologyHooks();
        DeviceApiEnv::install(nullptr);
    }
    // Starts the face with `scenario` (the built-in one when empty) and puts
    // its switches into the device list, online over HTTPS.
    void startSwitches(const QJsonObject &scenario = {})
    {
        // The scenario key is left out when the argument is empty. The face then serves its
        // built-in site, the one with the switches "core" and "edge" that most tests here count
        // on.
        QJsonObject config{{"cert", certDir.path() + "/sw.pem"}, {"key", certDir.path() + "/sw.key"}};
        if (!scenario.isEmpty())
            config.insert("scenario", scenario);
        ASSERT_TRUE(sim.start({"http_api_switch"}, {{"http_api_switch", config}})) << sim.error().toStdString();
        // Record ids run from 1 in the order in which the face lists its switches. A test that
        // adds its own device has to take an id outside that run, as the recorder with id 90 does.
        int id = 1;
        for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray()) {
            const QJsonObject s = v.toObject();
            DeviceIteminfo *d = switchtest::switchRecord(s, id++, &nam);
            list->adoptDevice(d, false);
        }
    }
    // Finds a record by its present name and gives null when none has it. After a rename the old
    // name no longer finds the record, so callers must ask for the new one.
    DeviceIteminfo *device(const QString &name)
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    // The round is over when requests went out, as many replies were counted and a drawing exists.
    // Without the first condition 0 == 0 would count as finished before anything was sent. A page
    // that sends nothing therefore never settles, and tests of that case must not wait on this.
    bool settled()
    {
        ydGraphicsView *v = page->view();
        return v->requestsSent() > 0 && v->repliesCounted() == v->requestsSent() && !page->levels().isEmpty();
    }
    // The fixed size matters to the tests that work with pixel positions. On assignment the new
    // page is built before the old one is released, so a test that means "closed, then opened
    // again" has to reset `page` itself first.
    void openPage()
    {
        page = std::make_unique<YdNetTopology>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(yd::test::waitUntil([&] { return settled(); }, 30000));
    }
    // The click runs the button's handler before it returns, so the counts and levels looked at by
    // the wait already belong to the new round. Nodes are replaced by a refresh: pointers taken
    // before it must be fetched again.
    void refresh()
    {
        QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return settled(); }, 30000));
    }
    // Goes from the node's own coordinates to the scene and from there to the view. The default
    // point lies 100 units left of the node's origin. The result depends on scroll and zoom at the
    // time of the call, so callers centre the view on the node first.
    QPoint viewPosOf(ydRectItem *node, QPointF local = QPointF(-100, 0))
    {
        return page->view()->mapFromScene(node->mapToScene(local));
    }
    // Sets how one switch, given by its name, answers the broadcast request. The setting holds for
    // later requests until it is changed again; "auto" brings the regular answers back.
    void mode(const QString &sw, const QString &name, const QJsonObject &body = {})
    {
        sim.command("http_api_switch", "mode",
                    {{"switch", sw}, {"path", "/API/switch/broadcast/Get"}, {"mode", name}, {"body", body}});
    }
    // Flattens the levels into one sorted list, so a comparison does not depend on which switch
    // answered first or on the order inside a level. The top node is not part of the levels and so
    // is missing here.
    QStringList placedKeys()
    {
        QStringList keys;
        for (const QList<ydRectItem *> &level : page->levels())
            for (ydRectItem *n : level)
                keys << n->key();
        keys.sort();
        return keys;
    }
    // A null node counts as not drawn, so the result of placedNode() can be passed in unchecked.
    // Being placed is not enough: the node must sit in the page's scene and be visible.
    bool drawn(ydRectItem *n) { return n && n->scene() == page->scene() && n->isVisible(); }

    // Declared before the simulator and so destroyed after it: the certificate and key files stay
    // on disk as long as the process that was given their paths.
    QTemporaryDir certDir;
    yd::test::DevSimProcess sim;
    // The network manager given to the switch records. It is declared before the list, so it is
    // still alive when the records go.
    QNetworkAccessManager nam;
    RelayEnv env;
    std::unique_ptr<YdEquipmentModel> list;
    // Null until openPage(), and null again between a close and a reopening.
    std::unique_ptr<YdNetTopology> page;
    // One entry per call of the busy hook, holding the seconds asked for. This shows both how
    // often and for how long the indicator was wanted.
    QList<int> busy;
    int hidden = 0;
    QStringList toasts;
};

// Checks the built-in site as a tree under the core switch. Level 1 is the core, level 2 holds
// cam1, the recorder, the edge switch and the junction on port 4, and level 3 holds the two
// cameras of the edge switch and the three behind the junction: 1 + 4 + 5 = 10 nodes.
TEST_F(TopologyPage, EverySwitchPortDeviceAndJunctionIsDrawn)
{
    startSwitches();
    openPage();
    // One broadcast request to each switch, the busy indicator once.
    for (const char *sw : {"core", "edge"}) {
        const QJsonArray reqs = sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray();
        ASSERT_EQ(reqs.size(), 1) << sw;
        EXPECT_EQ(reqs[0].toObject().value("path").toString(), "/API/switch/broadcast/Get");
        // The face records the body as text inside its own JSON, so it is parsed a second time.
        // Comparing objects instead of text leaves key order and spacing free but still fails on
        // any additional key.
        const QJsonObject body = QJsonDocument::fromJson(reqs[0].toObject().value("body").toString().toUtf8()).object();
        EXPECT_EQ(body, (QJsonObject{{"version", "1.0"}}));
    }
    // One entry although two switches were asked: the indicator covers the whole round, not the
    // single request.
    EXPECT_EQ(busy, QList<int>{35});
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(page->topNode()->isVisible());

    // Whichever switch replied first is the root; make it the core switch
    // for the checks by position.
    if (page->root()->key() != kCore)
        page->ResettoMap(page->placedNode(kCore));
    ASSERT_EQ(page->root()->key(), kCore);
    // A junction has no address of its own. Its key is built from the switch, the port and a fixed
    // word, here AA-00-00-00-00-01_4_UNKNOWN, so the same junction gets another key when it is
    // seen from another switch.
    const QString junction = kCore + "_4_UNKNOWN";
    QStringList expected{kCore, kEdge, junction};
    for (int i = 1; i <= 6; ++i)
        expected << QString("CC-00-00-00-00-0%1").arg(i);
    expected << "DD-00-00-00-00-01";
    expected.sort();
    EXPECT_EQ(placedKeys(), expected);
    for (const QString &key : expected)
        EXPECT_TRUE(drawn(page->placedNode(key))) << key.toStdString();

    // Levels and parents.
    ydRectItem *edge = page->placedNode(kEdge);
    EXPECT_EQ(page->levels().value(1), QList<ydRectItem *>{page->root()});
    EXPECT_EQ(edge->parentKey(), kCore);
    EXPECT_EQ(edge->parentPort(), 3);
    EXPECT_EQ(page->placedNode("CC-00-00-00-00-02")->parentKey(), kEdge);
    EXPECT_EQ(page->placedNode("CC-00-00-00-00-05")->parentKey(), junction);
    EXPECT_EQ(page->placedNode(junction)->deviceList().size(), 3);
    EXPECT_EQ(page->levels().value(3).size(), 5); // two cameras under edge, three behind the hub
    // The direct links, both ways between the switches.
    const YdTopoPortDevice *down = page->links().value({kCore, 3});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->mac, kEdge);
    const YdTopoPortDevice *up = page->links().value({kEdge, 5});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->mac, kCore);
    EXPECT_EQ(up->index, -1);
    EXPECT_EQ(up->kind, SwitchNodeSwitch);
    const QMap<int, YdTopoPortDevice> ports = page->portDevices(kEdge, 5);
    EXPECT_EQ(ports.keys(), (QList<int>{1, 2, 5}));
    EXPECT_EQ(ports.value(1).mac, "CC-00-00-00-00-02");

    // The switch records drive their nodes' state.
    emit device("edge")->sendSwitchStatus(1);
    // The signal runs its slots directly, so the colour has changed by the time the emit returns
    // and no event loop is needed in between.
    EXPECT_EQ(edge->colour(), QColor("#ff0000"));

    // Saving the picture does not create missing folders, so the target folder is made first. An
    // existing one is no problem.
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(page->view()->button("m_pBtnZoomOut"), Qt::LeftButton);
    EXPECT_EQ(page->zoomSteps(), YdNetTopology::kZoomStart - 3);
    page->view()->searchField()->setText("core");
    page->view()->searchAction()->trigger();
    page->topNode()->moveBy(0, -280); // the whole tree below the core switch in view
    QTest::qWait(50);
    EXPECT_TRUE(page->grab().save(yd::test::binDir() + "/../screenshots/switch_topology.png"));
}

// Feeds the page unusable answers from one switch while the other answers well. The edge switch
// must stay in the drawing, because the core reports it on its port 3, but without ports or
// devices of its own.
TEST_F(TopologyPage, BrokenRepliesLeaveTheSwitchWithoutPorts)
{
    startSwitches();
    // The first case is no JSON at all and the second a well-formed refusal with its own message.
    // The other three are valid JSON with wrong types: `data` as an array, `port_dev` with entries
    // that are no objects, and `port_dev` and `other_dev` as a plain string and number.
    const struct {
        const char *mode;
        QJsonObject body;
        int toast; // what the operator is told once the refresh is in
    } cases[] = {
        {"nonjson", {}, 2384},
        {"error", QJsonObject{{"result", "error"}}, 1397},
        {"reply", QJsonObject{{"data", QJsonArray{1, 2}}}, 2384},
        {"reply", QJsonObject{{"data", QJsonObject{{"port_dev", QJsonArray{1, "x", QJsonArray()}}}}}, 2384},
        {"reply", QJsonObject{{"data", QJsonObject{{"port_dev", "Eth1"}, {"other_dev", 5}}}}, 2384},
    };
    openPage();
    EXPECT_TRUE(toasts.isEmpty());
    for (const auto &c : cases) {
        mode("edge", c.mode, c.body);
        toasts.clear();
        refresh();
        EXPECT_EQ(toasts, QStringList{languageText(c.toast)}) << c.mode;
        // Either switch may have answered first and become the root. The checks below describe the
        // site as seen from the core, so it is made the root explicitly.
        page->ResettoMap(page->switches().value(kCore).node);
        ASSERT_EQ(page->root()->key(), kCore) << c.mode;
        ydRectItem *edge = page->placedNode(kEdge);
        ASSERT_TRUE(edge) << c.mode;
        EXPECT_TRUE(drawn(edge));
        EXPECT_TRUE(edge->portMap().isEmpty());
        // What only the edge switch says is gone; the core's view is whole.
        EXPECT_FALSE(page->placedNode("CC-00-00-00-00-02"));
        EXPECT_TRUE(drawn(page->placedNode("CC-00-00-00-00-01")));
        EXPECT_TRUE(drawn(page->placedNode(kCore + "_4_UNKNOWN")));
    }
    // A good reply again restores everything, and says nothing.
    mode("edge", "auto");
    // The last broken case left its message in the list; without clearing it the check for silence
    // below would fail.
    toasts.clear();
    refresh();
    EXPECT_TRUE(drawn(page->placedNode("CC-00-00-00-00-02")));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TopologyPage, AJunctionDrawsFourOfItsDevicesAndListsAll)
{
    // Six cameras hang behind a hub on port 2 of a single switch. The scenario writes their
    // addresses with colons while the page is asked with dashes, so the test also depends on the
    // addresses being brought to one form on the way.
    QJsonArray devices, links;
    for (int i = 1; i <= 6; ++i) {
        const QString name = QString("cam%1").arg(i);
        // JSON numbers are doubles here. 4 << 40 is 4398046511104, far below 2^53, so the type
        // code passes through exactly. The shift needs the 64-bit operand, since it would overflow
        // a 32-bit int.
        devices.append(QJsonObject{{"name", name}, {"mac", QString("CC:00:00:00:00:0%1").arg(i)},
                                   {"ip", QString("192.168.1.%1").arg(100 + i)},
                                   {"type", double(quint64(4) << 40)}});
        links.append(QJsonObject{{"switch", "hub"}, {"port", i}, {"to", name}});
    }
    // The hub has a null address, so the switch reports several devices on one port and nothing
    // that joins them. That is what makes the page draw a junction.
    devices.append(QJsonObject{{"name", "hub"}, {"mac", QJsonValue()}});
    links.append(QJsonObject{{"switch", "solo"}, {"port", 2}, {"to", "hub"}});
    startSwitches({{"switches", QJsonArray{QJsonObject{{"name", "solo"}, {"mac", "AA-00-00-00-00-07"}, {"ports", 8},
                                                       {"type", double((quint64(7) << 40) | 0x0108)}}}},
                   {"devices", devices},
                   {"links", links}});
    openPage();
    ydRectItem *junction = page->placedNode("AA-00-00-00-00-07_2_UNKNOWN");
    ASSERT_TRUE(drawn(junction));
    EXPECT_EQ(junction->deviceList().size(), 6);
    // Adds up the true results over the six cameras. Only the number drawn is fixed, not which
    // four they are; the full set is kept in the junction's device list.
    int cameras = 0;
    for (int i = 1; i <= 6; ++i)
        cameras += drawn(page->placedNode(QString("CC-00-00-00-00-0%1").arg(i)));
    EXPECT_EQ(cameras, 4);
}

TEST_F(TopologyPage, ASwitchBehindAnUnmanagedHubHangsOffAJunctionWithTheHubsDevices)
{
    // alpha's port 3 and beta's uplink both lead to a hub with two cameras:
    // each switch sees the other and both cameras on that port.
    const QString alpha = "AA-00-00-00-00-11", beta = "AA-00-00-00-00-12";
    QJsonArray devices{QJsonObject{{"name", "hub"}, {"mac", QJsonValue()}}};
    for (int i = 1; i <= 2; ++i)
        devices.append(QJsonObject{{"name", QString("cam%1").arg(i)}, {"mac", QString("CC-00-00-00-00-1%1").arg(i)},
                                   {"ip", QString("192.168.1.%1").arg(110 + i)},
                                   {"type", double(quint64(4) << 40)}});
    startSwitches(
        {{"switches", QJsonArray{QJsonObject{{"name", "alpha"}, {"mac", alpha}, {"ports", 8},
                                             {"type", double((quint64(7) << 40) | 0x0108)}},
                                 QJsonObject{{"name", "beta"}, {"mac", beta}, {"ports", 4},
                                             {"type", double((quint64(7) << 40) | 0x0104)}}}},
         {"devices", devices},
         {"links", QJsonArray{QJsonObject{{"switch", "alpha"}, {"port", 3}, {"to", "hub"}},
                              QJsonObject{{"switch", "hub"}, {"port", 1}, {"to", "beta"}},
                              QJsonObject{{"switch", "hub"}, {"port", 2}, {"to", "cam1"}},
                              QJsonObject{{"switch", "hub"}, {"port", 3}, {"to", "cam2"}}}}});
    openPage();
    // Beta has four numbered ports and its uplink is port 5, which is why the junction is
    // AA-00-00-00-00-11_3_UNKNOWN from alpha and AA-00-00-00-00-12_5_UNKNOWN from beta. The third
    // case goes back to alpha to show that changing the root twice leaves nothing behind from the
    // drawing in between.
    const struct {
        QString root, other;
        int port;
    } cases[] = {{alpha, beta, 3}, {beta, alpha, 5}, {alpha, beta, 3}};
    for (const auto &c : cases) {
        page->ResettoMap(page->switches().value(c.root).node);
        ASSERT_EQ(page->root()->key(), c.root);
        const QString junction = QString("%1_%2_UNKNOWN").arg(c.root).arg(c.port);
        ydRectItem *j = page->placedNode(junction);
        ASSERT_TRUE(j) << junction.toStdString();
        EXPECT_EQ(page->levels().value(2), QList<ydRectItem *>{j});
        EXPECT_EQ(j->parentKey(), c.root);
        EXPECT_EQ(j->parentPort(), c.port);
        QStringList third;
        for (ydRectItem *n : page->levels().value(3)) {
            third << n->key();
            EXPECT_EQ(n->parentKey(), junction) << n->key().toStdString();
            EXPECT_TRUE(drawn(n)) << n->key().toStdString();
        }
        // The level is sorted because the order of its nodes is left open. The junction's device
        // list below is compared unsorted, so there the order counts: the other switch first, then
        // the cameras by address.
        third.sort();
        EXPECT_EQ(third, (QStringList{c.other, "CC-00-00-00-00-11", "CC-00-00-00-00-12"})) << c.root.toStdString();
        QStringList listed;
        for (const YdTopoOtherDevice *d : j->deviceList())
            listed << d->mac;
        EXPECT_EQ(listed, (QStringList{c.other, "CC-00-00-00-00-11", "CC-00-00-00-00-12"}));
        // No direct link on a port that leads to a junction.
        EXPECT_FALSE(page->links().contains({c.root, c.port}));
    }
}

TEST_F(TopologyPage, NodeMenuOffersWhatTheNodeKindHas)
{
    startSwitches();
    openPage();
    page->ResettoMap(page->placedNode(kCore));
    ydGraphicsView *view = page->view();
    // The number of entries for each kind of node: six for a switch, one for a camera, one for a
    // junction and none for the recorder, for which the menu must not open at all.
    const struct {
        QString key;
        int entries;
    } cases[] = {
        {kCore, 6}, {"CC-00-00-00-00-01", 1}, {kCore + "_4_UNKNOWN", 1}, {"DD-00-00-00-00-01", 0},
    };
    for (const auto &c : cases) {
        // Emptying the menu by hand makes the count below belong to this click. Otherwise a node
        // that fills nothing in, like the recorder, would seem to have the entries of the node
        // before it.
        view->menu()->hide();
        view->menu()->clear();
        ydRectItem *node = page->placedNode(c.key);
        ASSERT_TRUE(node);
        view->centerOn(node);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(node));
        EXPECT_EQ(view->menu()->actions().size(), c.entries) << c.key.toStdString();
        EXPECT_EQ(view->menu()->isVisible(), c.entries > 0);
        // The cast is unchecked and relies on the node menu holding nothing but YdWidgetAction
        // entries. An entry of another kind would have to be told apart here first.
        for (QAction *a : view->menu()->actions())
            EXPECT_FALSE(static_cast<YdWidgetAction *>(a)->row()->textLabel()->text().isEmpty());
    }
    view->menu()->hide();
    // An offline switch has no menu.
    ydRectItem *edge = page->placedNode(kEdge);
    // Status 2 stands for the offline switch, and 0 below makes it reachable again. The status is
    // set on the node alone, so the device record and the simulator know nothing of it.
    edge->setCurStatus(2);
    view->menu()->clear();
    view->centerOn(edge);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(edge));
    EXPECT_FALSE(view->menu()->isVisible());
    EXPECT_TRUE(view->menu()->actions().isEmpty());
    // Set as root on the edge switch re-roots the drawing.
    edge->setCurStatus(0);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(edge));
    ASSERT_EQ(view->currentNode(), edge);
    // The actions are addressed by their place in the list and work on the current node, which the
    // right click before has set. That is why the current node is asserted first. Triggering the
    // action directly does without a click inside the popup.
    view->menuActions()[4]->trigger();
    view->menu()->hide();
    EXPECT_EQ(page->root()->key(), kEdge);
    EXPECT_EQ(page->rootKey(), kEdge);
    EXPECT_EQ(page->placedNode(kCore)->parentKey(), kEdge);
    // The same cable from its other end: with the core as root the edge hung on port 3, and now
    // the core hangs on port 5 of the edge.
    EXPECT_EQ(page->placedNode(kCore)->parentPort(), 5);
    // The chosen root stays across refreshes, whichever switch answers
    // first, and stays right under the top node.
    for (int i = 0; i < 2; ++i) {
        refresh();
        ydRectItem *root = page->root();
        EXPECT_EQ(root->key(), kEdge);
        // The items are nested: the top node holds the connecting line and the line holds the
        // root, whose position is therefore relative to the line. The line ends at 170 and the
        // root's origin lies at 230, 60 units below. A root placed anew on each refresh must come
        // out at these same values.
        EXPECT_EQ(root->pos(), QPointF(0, 230));
        ASSERT_TRUE(root->parentItem());
        EXPECT_EQ(static_cast<ydLineItem *>(root->parentItem())->endPoint(), QPoint(0, 170));
        EXPECT_EQ(root->parentItem()->parentItem(), page->topNode());
    }
}

TEST_F(TopologyPage, SearchFindsByAddressThenNameAndDragPans)
{
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    QTest::mouseClick(view->button("m_pBtnZoomOut"), Qt::LeftButton); // room to move
    const struct {
        QString text;
        QString key;
    } cases[] = {
        {"192.168.1.105", "CC-00-00-00-00-05"}, // the camera reports 192.168.001.105
        {"192.168.1.200", "DD-00-00-00-00-01"},
        {"cam3", "CC-00-00-00-00-03"},
        {"edge", kEdge},
    };
    for (const auto &c : cases) {
        view->searchField()->clear();
        QTest::keyClicks(view->searchField(), c.text);
        view->searchAction()->trigger();
        ydRectItem *node = page->placedNode(c.key);
        ASSERT_TRUE(node);
        // After a hit the node should stand in the middle of the view. Mapping to whole pixels
        // rounds, so a distance of up to 4 pixels, counted as horizontal plus vertical, is
        // accepted.
        const QPoint centre = view->mapFromScene(node->sceneBoundingRect().center());
        EXPECT_LE((centre - view->viewport()->rect().center()).manhattanLength(), 4) << c.text.toStdString();
    }
    // No match moves nothing; an empty search asks for a text.
    const QPointF placed = page->topNode()->pos();
    // The field still holds "edge" from the last case, so this key makes it "edgex", which matches
    // no node.
    QTest::keyClicks(view->searchField(), "x");
    view->searchAction()->trigger();
    EXPECT_EQ(page->topNode()->pos(), placed);
    EXPECT_TRUE(toasts.isEmpty());
    view->searchField()->clear();
    view->searchAction()->trigger();
    EXPECT_EQ(toasts, QStringList{languageText(1949)});

    // A left drag moves the whole drawing; a right drag does not.
    const QPointF before = page->topNode()->pos();
    QWidget *vp = view->viewport();
    // The last successful search left the edge switch in the middle, so the drag starts 300 pixels
    // to the right and below it, still inside a page 1280 wide and 800 high.
    const QPoint from = vp->rect().center() + QPoint(300, 300);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    // The move event is built by hand so that it carries the held button. For a move, the button
    // that caused the event is none, and the set of pressed buttons tells a left drag from a right
    // one.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(40, 25), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(40, 25));
    // The drawing was zoomed out one step above, yet 40 by 25 pixels of mouse travel move the top
    // node by exactly 40 by 25 units: the distance is not converted by the zoom.
    EXPECT_EQ(page->topNode()->pos(), before + QPointF(40, 25));
    QTest::mousePress(vp, Qt::RightButton, {}, from);
    QMouseEvent rmove(QEvent::MouseMove, from + QPoint(60, 60), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &rmove);
    QTest::mouseRelease(vp, Qt::RightButton, {}, from + QPoint(60, 60));
    EXPECT_EQ(page->topNode()->pos(), before + QPointF(40, 25));
}

// The first view holds the whole drawing, clear of the toolbar, at the zoom
// the steps count from; a refresh then keeps where the operator moved it.
TEST_F(TopologyPage, TheFirstViewHoldsTheWholeDrawing)
{
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    const QRect viewport = view->viewport()->rect();
    // What lies over the drawing: the search field, the legend, the tool
    // buttons and, below, what the mouse does on the nodes.
    EXPECT_TRUE(view->mouseHint()->isVisible());
    EXPECT_EQ(view->mouseHint()->text(), languageText(3518));
    EXPECT_TRUE(viewport.contains(view->mouseHint()->geometry()));
    QList<QRect> over;
    for (QWidget *w : view->findChildren<QWidget *>())
        if (w->isVisible() && w->parentWidget() == view && w != view->viewport())
            over << w->geometry();
    // These two lower limits keep the loops below from passing with nothing to compare, should the
    // controls or the nodes not be found.
    ASSERT_GE(over.size(), 10);
    QStringList keys = placedKeys();
    ASSERT_GE(keys.size(), 9);
    keys << QString();   // the top node
    for (const QString &key : keys) {
        // The empty key stands for the top node, which placedKeys() does not list but which has to
        // be in view as well.
        ydRectItem *node = key.isEmpty() ? page->topNode() : page->placedNode(key);
        ASSERT_TRUE(node && node->isVisible()) << key.toStdString();
        // The node's rectangle is turned into view pixels, zoom included, so that it can be
        // compared with the geometry of the controls lying on the view.
        const QRect shown = view->mapFromScene(node->sceneBoundingRect()).boundingRect();
        EXPECT_TRUE(viewport.contains(shown)) << key.toStdString() << " at " << shown.x() << "," << shown.y();
        for (const QRect &w : over)
            EXPECT_FALSE(shown.intersects(w)) << key.toStdString() << " under a control at " << w.x() << "," << w.y();
    }
    EXPECT_LT(view->transform().m11(), 1.0) << "the site is wider than the view";
    // The fitting shrinks the view without using up zoom steps: the scale is below 1 while the
    // count still stands at its start value. The operator's steps are counted from the fitted
    // size.
    EXPECT_EQ(page->zoomSteps(), YdNetTopology::kZoomStart);

    // Moves the drawing away from the fitted position first. If the refresh fitted the view again,
    // position and scale would jump back and the checks below would notice.
    page->topNode()->moveBy(30, 20);
    const QPointF moved = page->topNode()->pos();
    const qreal scale = view->transform().m11();
    refresh();
    EXPECT_EQ(page->topNode()->pos(), moved);
    EXPECT_DOUBLE_EQ(view->transform().m11(), scale);
}

// A device of the device list shows the name the operator gave it there,
// on its node and in the switch's port table, and a rename in the list
// shows at once; a device the list does not hold keeps the name its switch
// reports.
TEST_F(TopologyPage, ADeviceOfTheListShowsTheNameItHasThere)
{
    startSwitches();
    auto *nvr = new DeviceIteminfo(true);
    nvr->m_id = 90;
    nvr->m_name = "Back office NVR";
    nvr->m_mac = "DD:00:00:00:00:01";   // the list may write it with colons
    nvr->m_devType = 3;
    list->adoptDevice(nvr, false);
    openPage();
    const QString nvrKey = "DD-00-00-00-00-01";
    ASSERT_TRUE(page->placedNode(nvrKey));
    EXPECT_EQ(page->placedNode(nvrKey)->name(), "Back office NVR");
    // The counterpart: this camera is not in the device list, so the name reported by its switch
    // stays.
    EXPECT_EQ(page->placedNode("CC-00-00-00-00-01")->name(), "cam1");
    ASSERT_TRUE(page->links().value({kCore, 2}));
    EXPECT_EQ(page->links().value({kCore, 2})->name, "Back office NVR");

    // The core switch's details: the recorder on port 2 under its list name.
    ydDevicedetails::setTopologyFinder([this] { return page.get(); });
    // Each call opens a new details panel, so a name cannot linger from an earlier one. It waits
    // for more than two rows and reads column 3 of the first two. A timeout gives an empty list
    // and a missing cell an empty string, and either makes the comparison fail.
    const auto portNames = [&] {
        ydDevicedetails panel(true);
        panel.InitDevice(device("core"));
        panel.getDevicedetails();
        QStringList names;
        if (yd::test::waitUntil([&] { return panel.portTable()->rowCount() > 2; }, 30000))
            for (int r : {0, 1})
                names << (panel.portTable()->item(r, 3) ? panel.portTable()->item(r, 3)->text() : QString());
        return names;
    };
    EXPECT_EQ(portNames(), (QStringList{"cam1", "Back office NVR"}));

    // Renamed in the list: the drawing and the table follow.
    nvr->m_name = "Front desk NVR";
    // Writing to the record's name informs nobody. The list's change signal is what the page
    // follows, so it is sent by hand for the row of this device.
    const int row = list->rowOf(nvr);
    emit list->dataChanged(list->index(row, 0), list->index(row, 0));
    EXPECT_EQ(page->placedNode(nvrKey)->name(), "Front desk NVR");
    EXPECT_EQ(portNames(), (QStringList{"cam1", "Front desk NVR"}));
    // The finder captures the fixture and lives in a static place, so it is taken out before the
    // page and the fixture go.
    ydDevicedetails::setTopologyFinder(nullptr);
}

// The program's style draws each legend text in a box of its own: the
// text keeps clear of the box's edges, which would cut its first and last
// letters, and the last box stays inside the view.
TEST(TopologyLegend, EachTextKeepsClearOfItsBox)
{
    // The view stands alone here, without page, simulator or fixture. The style sheet is set
    // before the view is shown, so that the legend is laid out with the boxes it draws.
    ydGraphicsView view;
    view.setStyleSheet("QLabel#legendText { background-color: #252b33; color: #ffffff; }");
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    const QList<QLabel *> labels = view.findChildren<QLabel *>("legendText");
    ASSERT_EQ(labels.size(), 3);
    for (QLabel *l : labels) {
        // The contents rectangle is what remains for the text inside the label. It has to begin
        // and end at least 4 pixels from the box and be as wide as the text in the label's own
        // font. For the 900 pixel view, the last line allows a right edge of 896 at most.
        const QRect text = l->contentsRect();
        EXPECT_GE(text.left() - l->rect().left(), 4) << l->text().toStdString();
        EXPECT_GE(l->rect().right() - text.right(), 4) << l->text().toStdString();
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), text.width()) << l->text().toStdString();
        EXPECT_LE(l->geometry().right(), view.width() - 4) << l->text().toStdString();
    }
}

TEST_F(TopologyPage, AnAcceptedPathSwitchesTheToolbarToPathModeAndCloseBringsItBack)
{
    bool accept = false;
    QList<int> offered;
    // Plays the part of the dialog. The choice goes out through the pointers and the return value
    // says whether it was accepted. The recorder and camera are filled in even when it is
    // cancelled, so the cancelled case proves that the return value alone decides. The hook refers
    // to locals of this test.
    TopologyHooks::get().pathDialog = [&](QWidget *, const QList<ydRectItem *> &others,
                                          const QList<ydRectItem *> &cameras, ydRectItem **nvr, ydRectItem **ipc,
                                          bool *flag) {
        offered = {others.size(), cameras.size()};
        for (ydRectItem *n : others)
            if (n->key() == "DD-00-00-00-00-01")
                *nvr = n;
        for (ydRectItem *n : cameras)
            if (n->key() == "CC-00-00-00-00-02")
                *ipc = n;
        *flag = false;
        return accept;
    };
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    QList<QList<QVariant>> paths;
    int restored = 0;
    QObject::connect(view, &ydGraphicsView::sendShowPath, [&](ydRectItem *nvr, ydRectItem *ipc, bool flag) {
        // Keeps keys instead of node pointers, so the record can be compared later without
        // touching the nodes. A null node becomes an empty string.
        paths << QList<QVariant>{nvr ? nvr->key() : QString(), ipc ? ipc->key() : QString(), flag};
    });
    QObject::connect(view, &ydGraphicsView::sendRestoreView, [&] { ++restored; });
    const QStringList normal{"m_pBtnConfig", "m_pBtnExport", "m_pBtnZoomIn", "m_pBtnZoomOut", "m_pBtnRefresh",
                             "m_pBtnShowPath"};
    // The two sets of controls are opposites: when the normal toolbar is shown, the path label and
    // its close button must be hidden, and the other way round. Checking both sides finds a
    // control left over from the other mode.
    auto toolbarShown = [&](bool shown) {
        for (const QString &name : normal)
            EXPECT_EQ(view->button(name)->isVisible(), shown) << name.toStdString();
        EXPECT_EQ(view->searchField()->isVisible(), shown);
        EXPECT_EQ(view->mouseHint()->isVisible(), shown);
        EXPECT_EQ(view->findChild<QWidget *>("m_pLabShowPath")->isVisible(), !shown);
        EXPECT_EQ(view->findChild<QWidget *>("m_pBtnClosePath")->isVisible(), !shown);
    };
    toolbarShown(true);
    EXPECT_FALSE(view->button("m_pBtnDescription")->isVisible());

    // Cancelled: nothing changes.
    QTest::mouseClick(view->button("m_pBtnShowPath"), Qt::LeftButton);
    EXPECT_EQ(offered, (QList<int>{page->view()->otherNodes().size(), page->view()->cameraNodes().size()}));
    EXPECT_EQ(offered.value(1), 6);
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(view->pathMode());
    toolbarShown(true);

    // Accepted: path mode, and the page is asked for the path of the chosen
    // recorder and camera.
    accept = true;
    QTest::mouseClick(view->button("m_pBtnShowPath"), Qt::LeftButton);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths.first(), (QList<QVariant>{"DD-00-00-00-00-01", "CC-00-00-00-00-02", false}));
    EXPECT_TRUE(view->pathMode());
    toolbarShown(false);

    QTest::mouseClick(view->findChild<QPushButton *>("m_pBtnClosePath"), Qt::LeftButton);
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(view->pathMode());
    toolbarShown(true);
    // Closing the path must also leave the view on the page's own scene, not just bring the
    // buttons back.
    EXPECT_EQ(view->scene(), page->scene());
}

TEST_F(TopologyPage, OnlyOnlineHttpsSwitchesAreAsked)
{
    startSwitches();
    device("edge")->m_portType = 0;   // logged in over plain HTTP
    openPage();
    EXPECT_EQ(page->view()->requestsSent(), 1);
    EXPECT_EQ(page->root()->key(), kCore);
    // No switch online: nothing is sent, no busy indicator.
    device("core")->m_connStatus = 0;
    // Opening the page left its own entry here; it is cleared so that an empty list proves the
    // next click asked for no indicator. The button is clicked directly because refresh() waits
    // for at least one request and would run into its time limit.
    busy.clear();
    QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
    EXPECT_EQ(page->view()->requestsSent(), 0);
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_FALSE(page->topNode()->isVisible());
    EXPECT_TRUE(page->levels().isEmpty());
}

TEST_F(TopologyPage, ARequestThatCannotGoOutIsNotWaitedFor)
{
    startSwitches();
    // The edge switch's client has no network to send on.
    DeviceIteminfo *edge = device("edge");
    // The client is given a null network manager, so its request fails when it is to be sent. Such
    // a request must not be counted as sent, or the page would wait for a reply that cannot come.
    edge->m_httpObj = new httpObj(edge, edge, nullptr);
    openPage();
    EXPECT_EQ(page->view()->requestsSent(), 1);
    EXPECT_EQ(busy, QList<int>{35});
    EXPECT_GE(hidden, 1);
    EXPECT_EQ(page->root()->key(), kCore);
    EXPECT_TRUE(drawn(page->placedNode(kCore)));

    // Neither can send: the refresh ends at once, with no busy indicator.
    DeviceIteminfo *core = device("core");
    core->m_httpObj = new httpObj(core, core, nullptr);
    busy.clear();
    QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
    EXPECT_EQ(page->view()->requestsSent(), 0);
    EXPECT_TRUE(busy.isEmpty());
    // A round in which nothing could be sent also clears the old drawing instead of leaving the
    // last one standing.
    EXPECT_TRUE(page->levels().isEmpty());
}

TEST_F(TopologyPage, ABroadcastReplyThatComesLateLandsNowhere)
{
    startSwitches();
    openPage();
    const QString path = "/API/switch/broadcast/Get";
    // The face's records of the broadcast requests `sw` received.
    const auto records = [&](const QString &sw) {
        QList<QJsonObject> found;
        for (const QJsonValue &v : sim.command("http_api_switch", "requests", {{"switch", sw}}).value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                found << v.toObject();
        return found;
    };
    // With a gate the face takes the request but holds back the answer until that gate is opened.
    // Without one, later requests are answered directly, while a request already held stays behind
    // its gate.
    const auto answerMode = [&](const QString &sw, const QString &gate) {
        QJsonObject args{{"switch", sw}, {"path", path}, {"mode", "auto"}};
        if (!gate.isEmpty())
            args.insert("gate", gate);
        sim.command("http_api_switch", "mode", args);
    };
    const struct {
        const char *what;
        bool closePage; // the operator closes the page (else refreshes again)
    } cases[] = {{"page closed and opened again", true}, {"refreshed again", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString gate = QString("edge-") + (c.closePage ? "closed" : "refreshed");
        answerMode("edge", gate);
        // The number of requests so far is also the index of the one about to be held. In the
        // first case the page has asked once, so held is 1 and the delayed request is entry 1. The
        // reopened page adds entry 2, so the second case starts with held = 3.
        const int held = records("edge").size();
        QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return page->view()->repliesCounted() == 1; }, 30000));
        // The request must have reached the face before the mode is changed back. Otherwise it
        // could be answered under the new mode and there would be no late reply at all.
        ASSERT_TRUE(yd::test::waitUntil([&] { return records("edge").size() == held + 1; }, 30000));
        answerMode("edge", {});
        if (c.closePage) {
            page.reset();
            openPage();
        } else {
            refresh();
        }
        const QStringList keys = placedKeys();
        ASSERT_EQ(page->view()->repliesCounted(), 2);
        // The edge switch's first answer comes now (the face says when it
        // was written, or that the client had gone): nothing counts it or
        // draws it.
        sim.command("http_api_switch", "open_gate", {{"gate", gate}});
        ASSERT_TRUE(yd::test::waitUntil(
            [&] {
                // An index beyond the list gives an empty object, for which both flags are false,
                // so the wait just goes on.
                const QJsonObject r = records("edge").value(held);
                return r.value("done").toBool() || r.value("write_failed").toBool();
            },
            30000));
        // The expected outcome is that nothing happens, so there is no condition to wait for. The
        // pause lets the event loop deliver the late reply, if it is going to arrive, before the
        // counts are compared.
        QTest::qWait(200);
        EXPECT_EQ(page->view()->requestsSent(), 2);
        EXPECT_EQ(page->view()->repliesCounted(), 2);
        EXPECT_EQ(placedKeys(), keys);
        EXPECT_EQ(page->switches().size(), 2);
    }
}

TEST_F(TopologyPage, RenameReachesNodeRecordAndStoreAndCurrentNodeSurvivesRefresh)
{
    QStringList asked;
    QString answer;
    QList<qint64> stored;
    TopologyHooks &h = TopologyHooks::get();
    // An empty answer plays the cancelled dialog and any other text an accepted one. The name is
    // written in both cases, so the page must go by the return value. Both hooks are set before
    // the page opens, and the rename entry is expected to be enabled because of that.
    h.askNewName = [&](QWidget *, const QString &current, QString *name) {
        asked << current;
        *name = answer;
        return !answer.isEmpty();
    };
    h.storeDevice = [&](DeviceIteminfo *d) {
        stored << d->m_id;
        return true;
    };
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    ASSERT_TRUE(view->menuActions()[3]->isEnabled()) << "a rename dialog is installed";
    ydRectItem *edge = page->placedNode(kEdge);
    view->centerOn(edge);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(edge));
    view->menu()->hide();
    ASSERT_EQ(view->currentNode(), edge);

    // Cancelled: nothing changes.
    view->menuActions()[3]->trigger();
    EXPECT_EQ(asked, QStringList{"edge"});
    EXPECT_EQ(edge->name(), "edge");
    EXPECT_TRUE(stored.isEmpty());
    // Accepted: the node, the device record and the device list take it,
    // and it is stored.
    answer = "yard switch";
    view->menuActions()[3]->trigger();
    EXPECT_EQ(edge->name(), answer);
    ASSERT_TRUE(device(answer));
    EXPECT_TRUE(list->nameInUse(0, answer));
    // One entry, although the rename was triggered twice: the cancelled attempt must not reach the
    // store.
    EXPECT_EQ(stored, QList<qint64>{device(answer)->m_id});

    // A refresh draws new nodes: the current node is the new one of the
    // same switch, never the deleted one.
    refresh();
    ASSERT_TRUE(view->currentNode());
    EXPECT_EQ(view->currentNode(), page->placedNode(kEdge));
    EXPECT_EQ(view->currentNode()->name(), answer);
    // A current node that is gone after the refresh is none: a camera that
    // only the edge switch reported, which now answers nonsense.
    page->ResettoMap(page->switches().value(kCore).node);
    ydRectItem *cam = page->placedNode("CC-00-00-00-00-02");
    ASSERT_TRUE(cam);
    view->centerOn(cam);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(cam));
    view->menu()->hide();
    ASSERT_EQ(view->currentNode(), cam);
    mode("edge", "nonjson");
    refresh();
    // The old node was deleted with the old drawing and no new one has its key, so the pointer has
    // to be null and not point to the deleted node.
    EXPECT_EQ(view->currentNode(), nullptr);
}

TEST_F(TopologyPage, DoubleClickOpensDetailsOfAReachableSwitchOnly)
{
    QList<DeviceIteminfo *> opened;
    TopologyHooks::get().detailsPanel = [&](DeviceIteminfo *d) { opened << d; };
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    // Status 0 and 1 open the details and status 2 does not, so it is the unreachable switch that
    // is refused, not the one marked red. The camera and the junction open nothing even with
    // status 0: the kind of node counts as well.
    const struct {
        QString key;
        int status;
        bool opens;
    } cases[] = {{kEdge, 0, true}, {kEdge, 1, true}, {kEdge, 2, false}, {"CC-00-00-00-00-02", 0, false},
                 {kCore + "_4_UNKNOWN", 0, false}};
    for (const auto &c : cases) {
        opened.clear();
        ydRectItem *node = page->placedNode(c.key);
        node->setCurStatus(c.status);
        view->centerOn(node);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, viewPosOf(node));
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.key.toStdString() << " " << c.status;
        if (c.opens && !opened.isEmpty()) {
            EXPECT_EQ(opened.first(), device("edge"));
        }
    }
}

TEST_F(TopologyPage, ZoomLevelsAndCameraPreviewLimits)
{
    startSwitches();
    openPage();
    ydGraphicsView *view = page->view();
    // 25 steps in from the start, then a message; 7 out, then a message.
    for (int i = 0; i < 25; ++i)
        QTest::mouseClick(view->button("m_pBtnZoomIn"), Qt::LeftButton);
    EXPECT_TRUE(toasts.isEmpty());
    const qreal largest = view->transform().m11();
    QTest::mouseClick(view->button("m_pBtnZoomIn"), Qt::LeftButton);
    EXPECT_EQ(toasts, QStringList{languageText(1965)});
    EXPECT_DOUBLE_EQ(view->transform().m11(), largest);
    // The way back down is 25 steps to the start and 7 more to the lower limit, 32 in all, and
    // none of them may give a message. The click after that is the first one that does.
    for (int i = 0; i < 32; ++i)
        QTest::mouseClick(view->button("m_pBtnZoomOut"), Qt::LeftButton);
    EXPECT_EQ(toasts, (QStringList{languageText(1965)}));
    QTest::mouseClick(view->button("m_pBtnZoomOut"), Qt::LeftButton);
    EXPECT_EQ(toasts.value(1), languageText(1966));
    EXPECT_EQ(page->zoomSteps(), YdNetTopology::kZoomMin);
    // The view leaves the wheel to the page, where it zooms.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    QApplication::sendEvent(page.get(), &wheel);
    EXPECT_EQ(page->zoomSteps(), YdNetTopology::kZoomMin + 1);
    QWheelEvent back(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // One wheel notch is 120 and counts as one step. The view stood one step above the minimum, so
    // the first event reaches the limit and the second goes against it: the count stays and the
    // message comes again as the third toast.
    QApplication::sendEvent(page.get(), &back);
    QApplication::sendEvent(page.get(), &back);
    EXPECT_EQ(page->zoomSteps(), YdNetTopology::kZoomMin);
    EXPECT_EQ(toasts.value(2), languageText(1966));

    // Three levels shown: the top node and the root expanded, the level
    // below the root folded.
    page->ResettoMap(page->switches().value(kCore).node);
    // The count alone is only stored; the signal makes the page apply it. With three levels the
    // top node, the root and the edge switch show and the edge's cameras are folded away. With one
    // level just the top node remains.
    view->setLevelCount(3);
    emit view->updataLevelNum();
    EXPECT_TRUE(page->placedNode(kEdge)->isVisible());
    EXPECT_FALSE(page->placedNode("CC-00-00-00-00-02")->isVisible());
    view->setLevelCount(1);
    emit view->updataLevelNum();
    EXPECT_FALSE(page->root()->isVisible());
    EXPECT_TRUE(page->topNode()->isVisible());

    // A camera that is not a device of the list has no preview.
    view->setLevelCount(7);
    emit view->updataLevelNum();
    // The levels were opened up again just before, since a folded node could not be clicked. The
    // right click makes this camera the current node, which the preview entry, addressed by its
    // place in the list, then works on.
    ydRectItem *cam = page->placedNode("CC-00-00-00-00-01");
    view->centerOn(cam);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(cam));
    view->menu()->hide();
    view->menuActions()[7]->trigger();
    EXPECT_EQ(toasts.last(), languageText(1959));
}

} // namespace
