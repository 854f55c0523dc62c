// Node and link items: state colours and pictures, captions, the marker
// that folds a subtree, and the link's geometry and arrow.
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydlineitem.h"
#include "ydrectitem.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TopologyItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
    }
};

TEST_F(TopologyItems, SwitchStateDrivesColourIconAndMarkers)
{
    DeviceIteminfo device(true);
    QGraphicsScene scene;
    auto *node = new ydRectItem(SwitchNodeSwitch, "sw", "10.0.0.1", "AA-01");
    scene.addItem(node);
    node->setDevice(&device);
    auto *link = new ydLineItem(QPoint(0, 70), QPoint(0, 170), node);
    node->addChild();
    const struct {
        int status;
        const char *colour, *icon, *marker;
    } cases[] = {
        {1, "#ff0000", "Switch/SwitchdeviceAlarm", "Switch/r-"},
        {2, "#666666", "Switch/SwitchdeviceOffline", "Switch/g-"},
        {0, "#6e95fa", "Switch/Switchdevice", "Switch/b-"},
    };
    for (const auto &c : cases) {
        emit device.sendSwitchStatus(c.status);
        EXPECT_EQ(node->status(), c.status);
        EXPECT_EQ(node->colour(), QColor(c.colour)) << c.status;
        EXPECT_EQ(node->iconPicture(), c.icon);
        EXPECT_EQ(node->markerPicture(), c.marker);
    }
    // A folded subtree shows the "+" picture of the state.
    link->hide();
    emit device.sendSwitchStatus(1);
    EXPECT_EQ(node->markerPicture(), "Switch/r+");

    // A switch that is only seen keeps its plain picture whatever the state.
    ydRectItem plain(SwitchNodePlainSwitch, "", "", "");
    plain.setCurStatus(1);
    EXPECT_EQ(plain.iconPicture(), "Switch/Switchdevice");
    EXPECT_EQ(plain.colour(), QColor("#ff0000"));
}

TEST_F(TopologyItems, BadgesByKind)
{
    const struct {
        int kind;
        QString badge;
    } cases[] = {
        {SwitchNodeTop, languageText(1969)},    {SwitchNodeSwitch, languageText(1968)},
        {SwitchNodeNvr, "NVR"},                 {SwitchNodeDvr, "DVR"},
        {SwitchNodeCamera, "IPC"},              {SwitchNodeJunction, languageText(648)},
        {SwitchNodeUnknown, languageText(2230)}, {42, languageText(1969)},
    };
    for (const auto &c : cases) {
        ydRectItem n(c.kind, "", "", "");
        EXPECT_EQ(n.badgeText(), c.badge) << c.kind;
        EXPECT_FALSE(c.badge.isEmpty()) << c.kind;
    }
    EXPECT_TRUE(ydRectItem(42, "", "", "").iconPicture().isEmpty());
}

TEST_F(TopologyItems, UplinkPortsOfKnownModelsAreNamed)
{
    YdEquipmentModel list;
    const struct {
        quint64 type;
        int port;
        QString shown;
    } cases[] = {
        {(quint64(7) << 40) | 0x0104, 5, "G1"},  {(quint64(7) << 40) | 0x0104, 4, "4"},
        {(quint64(7) << 40) | 0x0108, 9, "G1"},  {(quint64(7) << 40) | 0x0110, 17, "G1"},
        {(quint64(7) << 40) | 0x0110, 18, "G2"}, {(quint64(7) << 40) | 0x0999, 5, "5"},
    };
    auto *sw = new DeviceIteminfo(true);
    sw->m_id = 1;
    sw->m_mac = "AA:00:00:00:00:09";
    list.adoptDevice(sw, false);
    for (const auto &c : cases) {
        sw->m_devTypeCode = qint64(c.type);
        ydRectItem cam(SwitchNodeCamera, "c", "1.1.1.1", "CC-01");
        cam.setParentInfo("AA-00-00-00-00-09", c.port);
        EXPECT_EQ(cam.portCaption(), languageText(708) + ": " + c.shown) << c.type << " " << c.port;
    }
    ydRectItem top(SwitchNodeSwitch, "", "", "");
    top.setParentInfo("", -1);
    EXPECT_TRUE(top.portCaption().isEmpty());
}

TEST_F(TopologyItems, MarkerFoldsAndUnfoldsTheSubtree)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.resize(600, 600);
    auto *node = new ydRectItem(SwitchNodeSwitch, "sw", "10.0.0.1", "AA-01");
    scene.addItem(node);
    auto *link = new ydLineItem(QPoint(0, 70), QPoint(0, 170), node);
    auto *child = new ydRectItem(SwitchNodeCamera, "cam", "10.0.0.2", "CC-01");
    child->setParentItem(link);
    child->setPos(0, 230);
    node->addChild();
    view.show();
    view.centerOn(node);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.grab(); // paints, which places the marker
    ASSERT_FALSE(node->markerRect().isNull());
    // The marker straddles the box's lower edge; its upper half is the
    // node's.
    const QPoint marker = view.mapFromScene(node->mapToScene(node->markerRect().center() - QPointF(0, 5)));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, marker);
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(node->markerPicture(), "Switch/b+");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, marker);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(node->markerPicture(), "Switch/b-");
    // A press elsewhere on the box folds nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(node->mapToScene(QPointF(-100, -50))));
    EXPECT_TRUE(child->isVisible());
}

TEST_F(TopologyItems, LongNamesAreElidedAndShownWhole)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto *longName = new ydRectItem(SwitchNodeCamera, QString(40, 'N'), "10.0.0.2", "CC-01");
    auto *shortName = new ydRectItem(SwitchNodeCamera, "cam", "10.0.0.3", "CC-02");
    shortName->setPos(400, 0);
    scene.addItem(longName);
    scene.addItem(shortName);
    view.show();
    view.grab();
    EXPECT_TRUE(longName->nameElided());
    EXPECT_TRUE(longName->ShowCompleteName());
    EXPECT_FALSE(shortName->nameElided());
    EXPECT_FALSE(shortName->ShowCompleteName());
}

TEST_F(TopologyItems, TheMaroonLookOfTheSettingsRecordColoursNodesAndLinks)
{
    Model_Settings *record = Model_Settings::instance();
    ASSERT_TRUE(record);
    // The colour of the vertical link's line, drawn on white.
    const auto linkColour = [] {
        QGraphicsScene scene;
        scene.addItem(new ydLineItem(QPoint(0, 0), QPoint(0, 100)));
        QImage image(20, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 20, 100), QRectF(-10, 0, 20, 100));
        painter.end();
        return QColor(image.pixel(9, 50));
    };
    const struct {
        bool maroon;
        const char *colour;
    } cases[] = {{true, "#932900"}, {false, "#6e95fa"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour);
        record->maroonLook = c.maroon;
        ydRectItem node(SwitchNodeSwitch, "sw", "10.0.0.1", "AA-01");
        EXPECT_EQ(node.colour(), QColor(c.colour));
        // Back to normal after an alarm: the look's colour again.
        node.setCurStatus(1);
        node.setCurStatus(0);
        EXPECT_EQ(node.colour(), QColor(c.colour));
        EXPECT_EQ(linkColour(), QColor(c.colour));
    }
    record->maroonLook = false;
}

TEST_F(TopologyItems, LinkGeometryAndArrow)
{
    const struct {
        QPoint start, end;
        QRectF rect;
    } cases[] = {
        {{0, 70}, {170, 170}, {0, 70, 170, 100}},
        {{0, 70}, {-340, 170}, {-340, 70, 340, 100}},
        {{0, 70}, {0, 170}, {-10, 70, 20, 100}},
    };
    for (const auto &c : cases) {
        ydLineItem link(c.start, c.end);
        EXPECT_EQ(link.boundingRect(), c.rect);
        link.setPoints(c.end * 0 + QPoint(0, 70), QPoint(0, 170));
        EXPECT_EQ(link.boundingRect(), QRectF(-10, 70, 20, 100));
    }
    ydLineItem link(QPoint(0, 100), QPoint(0, 300));
    EXPECT_FALSE(link.animating());
    link.startAnimation();
    EXPECT_TRUE(link.animationTimer().isActive());
    EXPECT_EQ(link.animationTimer().interval(), 50);
    EXPECT_EQ(link.arrowPosition(), 300);
    for (int i = 0; i < 100; ++i)
        link.paintAnimation();
    EXPECT_EQ(link.arrowPosition(), 100);
    link.paintAnimation();
    EXPECT_EQ(link.arrowPosition(), 300);
}

} // namespace
