// Devices found by the LAN search added through the device-management page:
// names made unique, ports and protocol texts chosen, P2P ids classified,
// one batch with the spinner at the search page's result table, and the
// found devices marked added (read back from the list and the database).
#include "device_page_fixture.h"

#include "language_text.h"
#include "ydfounddevice.h"

namespace {

using pagetest::DevicePageTest;

// A LAN search page as the device-management page sees it.
class FakeLanPage : public QWidget, public YdOnlineDevicePage {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QList<YdFoundDevice> selected;
    int marked = 0;
    QList<YdFoundDevice> selectedFoundDevices() const override { return selected; }
    QPoint resultTableCentre() const override { return QPoint(321, 123); }
    void markSelectedAdded() override { ++marked; }

signals:
    void AddOnlineDeviceRequest();
};

FakeLanPage *g_lan = nullptr;

class OnlineAdd : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        YdEquipmentmanagement::setOnlinePageMaker([](QWidget *parent) { return g_lan = new FakeLanPage(parent); });
    }
    void TearDown() override
    {
        YdEquipmentmanagement::setOnlinePageMaker({});
        g_lan = nullptr;
        DevicePageTest::TearDown();
    }
    static YdFoundDevice found(const QString &name, int loginType, int first, int second)
    {
        YdFoundDevice f;
        f.name = name;
        f.address = "127.0.0.1"; // ports nobody listens on: logins fail at once
        f.user = "admin";
        f.password = "admin";
        f.loginType = loginType;
        f.firstPort = first;
        f.secondPort = second;
        f.channelNum = 2;
        f.softwareVersion = "V5.1";
        f.deviceTypeText = "NVR";
        return f;
    }
};

TEST_F(OnlineAdd, FoundDevicesJoinTheListAsOneBatch)
{
    addDeviceRows("Cam", addGroupRow("Site", 1), 1);
    openPage();
    ASSERT_TRUE(g_lan);
    YdFoundDevice p2p = found("Cloud", 0, 19, 0);
    p2p.p2pId = " sn123456 ";
    p2p.classifyP2pId = 1;
    g_lan->selected = {found("Cam", 0, 9, 7), found("Cam", 1, 11, 13), found("Onvif", 3, 17, 0), p2p};
    emit g_lan->AddOnlineDeviceRequest();
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 5 && table()->pendingCount() == 0; }));
    EXPECT_EQ(g_lan->marked, 1);
    EXPECT_EQ(penv.busyShown, QList<QPoint>({QPoint(321, 123)}));
    EXPECT_EQ(penv.busyHidden, 1);
    const struct {
        const char *name;
        int port;
        int loginType;
        int agreementText;
        int kind;
    } expected[] = {
        {"Cam(1)", 7, 0, 567, 0},  // the second port; the name was taken
        {"Cam(2)", 11, 1, 568, 0}, // login type 1 keeps the first port
        {"Onvif", 17, 3, 570, 0},  // no second port: the first
        {"Cloud", 19, 0, 567, 1},  // an "sn" id
    };
    for (const auto &e : expected) {
        DeviceIteminfo *d = nullptr;
        for (DeviceIteminfo *r : list->allDevices())
            if (r->m_name == QLatin1String(e.name))
                d = r;
        ASSERT_TRUE(d) << e.name;
        EXPECT_EQ(d->m_port, e.port) << e.name;
        EXPECT_EQ(d->m_loginType, e.loginType) << e.name;
        EXPECT_EQ(d->m_agreementText, languageText(e.agreementText)) << e.name;
        EXPECT_EQ(d->m_p2pType, e.kind) << e.name;
        EXPECT_EQ(d->m_loginPortType, 3) << e.name;
        EXPECT_EQ(exec("SELECT Port FROM TDevice WHERE ID=?", {d->m_id}).toInt(), e.port) << e.name;
        EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroupChannel WHERE DeviceID=?", {d->m_id}).toInt(), 2) << e.name;
    }
    DeviceIteminfo *cloud = list->allDevices().last();
    EXPECT_EQ(cloud->m_p2pId, "sn123456");
    EXPECT_TRUE(cloud->m_hasP2pId);
    EXPECT_EQ(exec("SELECT P2PID FROM TDevice WHERE ID=?", {cloud->m_id}).toString(), "sn123456");
}

} // namespace

#include "device_online_add_test.moc"
