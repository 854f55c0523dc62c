// The layout numbers of the topology drawing for cablings of the test's
// choosing, re-rooting through the node menu, and the path view between a
// recorder and one of its cameras.
#include "topology_fixture.h"

#include "ydcombobox.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QPushButton>

namespace {

using topo::Scenario;
using topo::onModal;

const QString kRoot = "AA-00-00-00-00-10";

class TopologyLayout : public topo::TopologyFixture {
protected:
    void restart()
    {
        page.reset();
        list = std::make_unique<YdEquipmentModel>();
        sim.stop();
    }
    static QString camMac(int i) { return QString("CC-00-00-00-01-%1").arg(i, 2, 10, QChar('0')); }
};

TEST_F(TopologyLayout, ChildrenOfOneSwitchLieSymmetricallyByPort)
{
    const struct {
        const char *what;
        QList<int> ports;     // a camera on each port, in this order in the scenario
        QList<int> expectedX; // each camera's x under the switch, same order
    } cases[] = {
        {"one child", {1}, {0}},
        {"the second moves the first", {1, 2}, {-170, 170}},
        {"three, not compact", {1, 2, 3}, {-340, 0, 340}},
        {"four: compact from four on", {1, 2, 3, 4}, {-360, -120, 120, 360}},
        {"five, compact", {1, 2, 3, 4, 5}, {-480, -240, 0, 240, 480}},
        {"placed by port, left to right", {5, 2, 9}, {0, -340, 340}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.sw("root", kRoot, 16);
        for (int i = 0; i < c.ports.size(); ++i)
            s.dev(QString("cam%1").arg(i), camMac(i), QString("192.168.7.%1").arg(10 + i)).link("root", c.ports[i],
                                                                                                QString("cam%1").arg(i));
        start(s.json());
        openPage(kRoot);
        ydRectItem *root = page->root();
        // The root hangs under the top node's link at (0, 230).
        EXPECT_EQ(root->pos(), QPointF(0, 230));
        ASSERT_TRUE(linkOf(root));
        EXPECT_EQ(linkOf(root)->startPoint(), QPoint(0, 70));
        EXPECT_EQ(linkOf(root)->endPoint(), QPoint(0, 170));
        EXPECT_EQ(linkOf(root)->parentItem(), page->topNode());
        EXPECT_EQ(root->childCount(), c.ports.size());
        for (int i = 0; i < c.ports.size(); ++i) {
            ydRectItem *cam = page->placedNode(camMac(i));
            ASSERT_TRUE(cam) << i;
            ydLineItem *link = linkOf(cam);
            ASSERT_TRUE(link) << i;
            EXPECT_EQ(link->parentItem(), root) << i;
            EXPECT_EQ(cam->pos(), QPointF(c.expectedX[i], 230)) << "port " << c.ports[i];
            EXPECT_EQ(link->startPoint(), QPoint(0, 70)) << i;
            EXPECT_EQ(link->endPoint(), QPoint(c.expectedX[i], 170)) << i;
        }
        restart();
    }
}

TEST_F(TopologyLayout, WideningSubtreesPushTheirSiblingsApart)
{
    // Two switches under the root, each with two cameras: each switch's
    // second child pushes the other switch sideways, whatever order the
    // children on equal ports come in.
    Scenario s;
    s.sw("root", kRoot, 8).sw("a", "AA-00-00-00-00-1A", 4).sw("b", "AA-00-00-00-00-1B", 4);
    s.link("root", 1, "a").link("root", 2, "b");
    for (int i = 0; i < 4; ++i)
        s.dev(QString("cam%1").arg(i), camMac(i), QString("192.168.7.%1").arg(10 + i))
            .link(i < 2 ? "a" : "b", i % 2 + 1, QString("cam%1").arg(i));
    start(s.json());
    openPage(kRoot);
    const struct {
        QString key, parent;
        double x;
    } expected[] = {
        {"AA-00-00-00-00-1A", kRoot, -340}, {"AA-00-00-00-00-1B", kRoot, 340},
        {camMac(0), "AA-00-00-00-00-1A", -170}, {camMac(1), "AA-00-00-00-00-1A", 170},
        {camMac(2), "AA-00-00-00-00-1B", -170}, {camMac(3), "AA-00-00-00-00-1B", 170},
    };
    for (const auto &e : expected) {
        ydRectItem *n = page->placedNode(e.key);
        ASSERT_TRUE(n) << e.key.toStdString();
        EXPECT_EQ(n->parentKey(), e.parent) << e.key.toStdString();
        EXPECT_EQ(n->pos(), QPointF(e.x, 230)) << e.key.toStdString();
        EXPECT_EQ(linkOf(n)->parentItem(), page->placedNode(e.parent)) << e.key.toStdString();
    }
    // A second refresh draws the same: the layout does not drift. The root
    // is chosen first, else the first switch to reply would be the root.
    if (page->rootKey() != kRoot) {
        page->ResettoMap(page->placedNode("AA-00-00-00-00-1A"));
        page->ResettoMap(page->placedNode(kRoot));
    }
    ASSERT_EQ(page->rootKey(), kRoot);
    for (const auto &e : expected)
        EXPECT_EQ(page->placedNode(e.key)->pos(), QPointF(e.x, 230)) << "chosen root " << e.key.toStdString();
    QTest::mouseClick(page->view()->button("m_pBtnRefresh"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return settled(); }, 30000));
    for (const auto &e : expected)
        EXPECT_EQ(page->placedNode(e.key)->pos(), QPointF(e.x, 230))
            << "after refresh " << e.key.toStdString() << " parent " << page->placedNode(e.key)->parentKey().toStdString()
            << " root " << page->root()->key().toStdString() << " children " << page->placedNode(e.key)->childCount();
    EXPECT_EQ(page->root()->pos(), QPointF(0, 230));
}

TEST_F(TopologyLayout, ASwitchAmongCompactChildrenKeepsTheGap)
{
    // Four children make the placement compact, but the switch placed last
    // (on the highest port) spaces all its siblings with the full gap.
    Scenario s;
    s.sw("root", kRoot, 16).sw("leaf", "AA-00-00-00-00-1C", 4).link("root", 4, "leaf");
    for (int i = 0; i < 3; ++i)
        s.dev(QString("cam%1").arg(i), camMac(i), QString("192.168.7.%1").arg(10 + i)).link("root", i + 1,
                                                                                            QString("cam%1").arg(i));
    start(s.json());
    openPage(kRoot);
    const QStringList keys{camMac(0), camMac(1), camMac(2), "AA-00-00-00-00-1C"};
    const QList<double> xs{-510, -170, 170, 510};
    for (int i = 0; i < keys.size(); ++i) {
        ydRectItem *n = page->placedNode(keys[i]);
        ASSERT_TRUE(n) << keys[i].toStdString();
        EXPECT_EQ(n->parentKey(), kRoot);
        EXPECT_EQ(n->pos(), QPointF(xs[i], 230)) << keys[i].toStdString();
        EXPECT_EQ(n->ordinal(), i + 1);
    }
}

TEST_F(TopologyLayout, MenuReRootsAndTheRootStaysAcrossRefreshes)
{
    start();
    const QString core = "AA-00-00-00-00-01", edge = "AA-00-00-00-00-02";
    openPage(core);
    ydGraphicsView *view = page->view();
    ydRectItem *node = page->placedNode(edge);
    ASSERT_TRUE(node);
    view->centerOn(node);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, viewPosOf(node));
    view->menu()->hide();
    ASSERT_TRUE(view->menuActions()[4]->isEnabled());
    view->menuActions()[4]->trigger();

    auto checkEdgeRoot = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(page->root()->key(), edge);
        EXPECT_EQ(page->rootKey(), edge);
        EXPECT_EQ(page->levels().value(1), QList<ydRectItem *>{page->root()});
        EXPECT_EQ(page->root()->pos(), QPointF(0, 230));
        // The core switch now hangs under the edge switch's uplink, with its
        // own devices below it; nothing of the old drawing is left.
        ydRectItem *c = page->placedNode(core);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->parentKey(), edge);
        EXPECT_EQ(c->parentPort(), 5);
        EXPECT_EQ(page->placedNode("CC-00-00-00-00-01")->parentKey(), core);
        EXPECT_EQ(page->placedNode("DD-00-00-00-00-01")->parentKey(), core);
        for (const QList<ydRectItem *> &level : page->levels())
            for (ydRectItem *n : level)
                EXPECT_EQ(n->scene(), page->scene()) << n->key().toStdString();
        // Cameras and the other nodes are offered to the path dialog apart.
        for (ydRectItem *n : view->cameraNodes())
            EXPECT_EQ(n->kind(), SwitchNodeCamera);
        EXPECT_EQ(view->cameraNodes().size(), 6);
    };
    checkEdgeRoot("after the menu");
    // Re-rooting at the root itself changes nothing.
    ydRectItem *before = page->root();
    page->ResettoMap(before);
    EXPECT_EQ(page->root(), before);
    QTest::mouseClick(view->button("m_pBtnRefresh"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return settled(); }, 30000));
    checkEdgeRoot("after a refresh");
}

TEST_F(TopologyLayout, PathBetweenARecorderAndItsCameraIsDrawnAndLeft)
{
    start();
    const QString core = "AA-00-00-00-00-01", cam1 = "CC-00-00-00-00-01", nvr1 = "DD-00-00-00-00-01";
    openPage(core);
    ydGraphicsView *view = page->view();
    QPushButton *showPath = view->button("m_pBtnShowPath");
    ASSERT_TRUE(showPath->isEnabled());
    onModal([&](QWidget *frame) {
        auto *dialog = frame->findChild<ydShowPath *>();
        ASSERT_TRUE(dialog);
        dialog->cameraBox()->setCurrentIndex(dialog->cameraBox()->findText("192.168.1.101"));
        dialog->recorderBox()->setCurrentIndex(dialog->recorderBox()->findText("192.168.1.200"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(showPath, Qt::LeftButton);

    // The recorder confirmed the camera among its IP channels.
    const QJsonArray reqs = sim.command("http_api_switch", "requests", {{"switch", "nvr1"}}).value("requests").toArray();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].toObject().value("path").toString(), "/API/ChannelConfig/IPChannel/Get");
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("|").toStdString();

    // The chain, from the recorder down through the switch to the camera.
    QGraphicsScene *path = view->scene();
    ASSERT_NE(path, page->scene());
    ASSERT_TRUE(view->pathMode());
    ydRectItem *top = view->topItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->scene(), path);
    EXPECT_EQ(top->key(), nvr1);
    EXPECT_EQ(top->pos(), QPointF(0, 0));
    QStringList chain;
    QList<QPointF> positions;
    for (QGraphicsItem *n = top; n;) {
        auto *node = static_cast<ydRectItem *>(n);
        chain << node->key();
        positions << node->pos();
        QGraphicsItem *link = node->childItems().value(0);
        n = link ? link->childItems().value(0) : nullptr;
    }
    EXPECT_EQ(chain, (QStringList{nvr1, core, cam1}));
    EXPECT_EQ(positions, (QList<QPointF>{{0, 0}, {0, 230}, {0, 230}}));
    // The copies are the path's own: the main drawing is untouched.
    EXPECT_EQ(page->placedNode(cam1)->scene(), page->scene());
    page->resize(900, 700);
    view->centerOn(static_cast<QGraphicsItem *>(top->childItems().value(0)->childItems().value(0)));
    page->grab().save(screenshotPath("switch_path.png"));

    // Leaving the path view returns to the whole drawing.
    QPushButton *close = view->button("m_pBtnClosePath");
    ASSERT_TRUE(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(view->scene(), page->scene());
    EXPECT_EQ(view->topItem(), page->topNode());
    EXPECT_FALSE(view->pathMode());
}

TEST_F(TopologyLayout, PathSidesMeetOrEndBelowTheTop)
{
    start();
    const QString core = "AA-00-00-00-00-01", edge = "AA-00-00-00-00-02";
    openPage(core);
    auto chainOf = [&](const QString &nvrKey, const QString &ipcKey) {
        page->setShowPath(page->placedNode(nvrKey), page->placedNode(ipcKey), false);
        QStringList keys;
        for (QGraphicsItem *n = page->view()->topItem(); n;) {
            keys << static_cast<ydRectItem *>(n)->key();
            QGraphicsItem *link = n->childItems().value(0);
            n = link ? link->childItems().value(0) : nullptr;
        }
        return keys;
    };
    const struct {
        const char *what;
        QString nvr, ipc;
        QStringList chain;
    } cases[] = {
        {"switch straight above the camera", edge, "CC-00-00-00-00-02", {edge, "CC-00-00-00-00-02"}},
        {"recorder beside the camera's switch", "DD-00-00-00-00-01", "CC-00-00-00-00-01",
         {"DD-00-00-00-00-01", core, "CC-00-00-00-00-01"}},
        {"camera behind a junction", "DD-00-00-00-00-01", "CC-00-00-00-00-04",
         {"DD-00-00-00-00-01", core, core + "_4_UNKNOWN", "CC-00-00-00-00-04"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chainOf(c.nvr, c.ipc), c.chain) << c.what;
    // Without both ends the path view is empty.
    page->setShowPath(nullptr, page->placedNode("CC-00-00-00-00-02"), false);
    EXPECT_TRUE(page->view()->scene()->items().isEmpty());
    EXPECT_NE(page->view()->scene(), page->scene());
}

} // namespace
