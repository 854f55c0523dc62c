// Found devices handed from the LAN search page to the device-management
// page: the checked rows with one account, or one row with its own; rows
// whose address and port collide are refused; the added devices appear in
// the device list (and its database) and their rows show as added.
#include "../Equipmentmanagement/device_page_fixture.h"
#include "../widgets/test_env.h"

#include "devevents.h"
#include "lan_search_devicelist.h"
#include "widget_device_online.h"
#include "widget_device_online_add.h"
#include "ydcombobox.h"
#include "ydequipment.h"
#include "ydlineedit.h"
#include "ydonlinedevicesmodel.h"

namespace {

using M = YdOnlineDevicesModel;

class LanAdd : public pagetest::DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        M::instance()->clearDevices();
        YdEquipmentmanagement::setOnlinePageMaker([](QWidget *parent) { return new Widget_Device_Online(parent); });
        M::setContainsDevice([this](const QString &p2p, const QString &address, quint16 media, quint16 web,
                                    const QString &mac) {
            return list && list->isConfigured(p2p, address, media, web, mac);
        });
    }
    void TearDown() override
    {
        M::instance()->clearDevices();
        M::setContainsDevice({});
        YdEquipmentmanagement::setOnlinePageMaker({});
        DevicePageTest::TearDown();
    }
    Widget_Device_Online *lan() const { return qobject_cast<Widget_Device_Online *>(page->onlinePage()); }
    // One SDK search result, as the search object posts it (ports nobody
    // listens on: the logins fail at once).
    void found(const QString &name, const QString &mac, int media, int web)
    {
        const QByteArray json = QStringLiteral(R"({"ip":"127.0.0.1","mac addr":"%1","device name":"%2",)"
                                               R"("media port":%3,"web port":%4,"channel number":2})")
                                    .arg(mac, name)
                                    .arg(media)
                                    .arg(web)
                                    .toUtf8();
        QCoreApplication::postEvent(lan(), new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), lan()));
        QCoreApplication::sendPostedEvents(lan());
    }
    int rowOf(const QString &name) const
    {
        const QList<YdEquipment *> rows = M::instance()->devices();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)->deviceName == name)
                return i;
        return -1;
    }
    YdEquipment *row(const QString &name) const { return M::instance()->devices().value(rowOf(name)); }
    DeviceIteminfo *listed(const QString &name) const
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    // Types the account into the next add dialog and presses its button.
    static void answerAddDialog(const QString &user, const QString &password)
    {
        whenModal([user, password] {
            auto *dialog = QApplication::activeModalWidget()->findChild<Widget_Device_Online_Add *>();
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->userEdit(), user);
            QTest::keyClicks(dialog->passwordEdit(), password);
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        });
    }
    TestWidgetsEnv wenv;
};

} // namespace

TEST_F(LanAdd, FoundDevicesJoinTheDeviceList)
{
    openPage();
    ASSERT_NE(lan(), nullptr);
    lan()->protocolBox()->setCurrentIndex(lan()->protocolBox()->findData(1)); // no datagram leaves this host
    found("Cam-1", "00:00:00:00:00:01", 9, 7);
    found("Cam-2", "00:00:00:00:00:02", 11, 13);
    found("Clash", "00:00:00:00:00:03", 9, 15);
    found("Cam-3", "00:00:00:00:00:04", 17, 19);
    ASSERT_EQ(M::instance()->rowCount(), 4);

    // Same address and media port as another device: refused, no dialog.
    wenv.toasts.clear();
    lan()->AddDeviceRespone(rowOf("Clash"));
    EXPECT_EQ(wenv.toasts, QStringList{"text#2409"});
    // The page's add button without checked rows does nothing.
    QTest::mouseClick(lan()->addDeviceButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Two checked rows, one account for both.
    for (const char *name : {"Cam-1", "Cam-2"})
        M::instance()->setData(M::instance()->index(rowOf(name), M::ColCheck), Qt::Checked, Qt::CheckStateRole);
    answerAddDialog("admin", "pw1");
    QTest::mouseClick(lan()->addDeviceButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 2 && table()->pendingCount() == 0; }));
    EXPECT_EQ(deviceRows(), 2);
    for (const char *name : {"Cam-1", "Cam-2"}) {
        DeviceIteminfo *d = listed(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->m_address, "127.0.0.1");
        EXPECT_EQ(d->m_user, "admin");
        EXPECT_EQ(d->m_password, "pw1");
        EXPECT_TRUE(row(name)->inDeviceList) << name;
        EXPECT_FALSE(row(name)->checked) << "check marks are cleared after the add";
    }
    EXPECT_EQ(listed("Cam-1")->m_port, 7) << "the web port, as the device table logs in";

    // One row with its own account; a cancelled dialog adds nothing.
    whenModal([] { QApplication::activeModalWidget()->close(); });
    lan()->AddDeviceRespone(rowOf("Cam-3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowCount(), 2);
    answerAddDialog("operator", "pw3");
    lan()->AddDeviceRespone(rowOf("Cam-3"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 3 && table()->pendingCount() == 0; }));
    ASSERT_NE(listed("Cam-3"), nullptr);
    EXPECT_EQ(listed("Cam-3")->m_user, "operator");
    EXPECT_TRUE(row("Cam-3")->inDeviceList);
    EXPECT_FALSE(row("Clash")->inDeviceList);
}

// The program's adapter of the device list: containment, and the two
// changes a device action makes to a listed device, stored in the database.
TEST_F(LanAdd, DeviceListAdapterChangesListedDevices)
{
    openPage();
    lan()->protocolBox()->setCurrentIndex(lan()->protocolBox()->findData(1));
    found("Cam-1", "00:00:00:00:00:01", 9, 7);
    answerAddDialog("admin", "old");
    lan()->AddDeviceRespone(0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 1 && table()->pendingCount() == 0; }));
    DeviceIteminfo *d = listed("Cam-1");
    ASSERT_NE(d, nullptr);
    d->m_mac = "00-00-00-00-00-01"; // learnt at login

    YdLanSearchDeviceList adapter([this] { return list.get(); });
    const struct {
        const char *p2p, *address;
        quint16 media, web;
        const char *mac;
        bool listed;
    } cases[] = {{"", "127.0.0.1", 1, 7, "", true},           {"", "127.0.0.1", 7, 1, "", true},
                 {"", "127.0.0.1", 1, 2, "", false},          {"", "127.0.0.2", 7, 7, "", false},
                 {"", "10.9.9.9", 1, 2, "00-00-00-00-00-01", true}};
    for (const auto &c : cases)
        EXPECT_EQ(adapter.contains(c.p2p, c.address, c.media, c.web, c.mac), c.listed) << c.address << " " << c.media;
    ASSERT_EQ(adapter.devices().size(), 1);
    EXPECT_EQ(adapter.devices().first().port, 7);
    EXPECT_EQ(adapter.findByAddress("127.0.0.1", 7), d);

    adapter.setPasswordByMac("00-00-00-00-00-01", "new1");
    EXPECT_EQ(d->m_password, "new1");
    adapter.setPasswordByMac("00-00-00-00-00-99", "other");
    EXPECT_EQ(d->m_password, "new1");
    adapter.moveDevice("00-00-00-00-00-01", "127.0.0.9", "new2");
    EXPECT_EQ(d->m_address, "127.0.0.9");
    EXPECT_EQ(exec("SELECT Address FROM TDevice WHERE ID = ?", {QVariant::fromValue(qint64(d->m_id))}).toString(),
              "127.0.0.9");

    // The list keeps the MAC as the device reported it at login, the search
    // in capitals: one device either way.
    d->m_mac = "aa-bb-cc-00-00-0f";
    EXPECT_TRUE(adapter.contains("", "10.9.9.9", 1, 2, "AA-BB-CC-00-00-0F"));
    EXPECT_EQ(adapter.devices().first().mac, "AA-BB-CC-00-00-0F");
    adapter.setPasswordByMac("AA-BB-CC-00-00-0F", "new3");
    EXPECT_EQ(d->m_password, "new3");
}

// The customer build that adds one found device, logs it in from the add
// dialog, then opens its live view, or deletes it again when it does not
// log in.
TEST_F(LanAdd, CustomerBuildLogsTheFoundDeviceInAndOpensItOrDeletesIt)
{
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", 1}}}}))
        << sim.error().toStdString();
    const int port = sim.ready()["sdk_fleet"].toObject()["ports"].toArray().at(0).toInt();
    OnlineDevicesBuild koral;
    koral.koral = true;
    M::setBuild(koral);
    YdTreeEnv::switches().addAndOpen = true;
    struct Restore {
        ~Restore()
        {
            M::setBuild({});
            YdTreeEnv::switches().addAndOpen = false;
        }
    } restore;
    openPage();
    lan()->protocolBox()->setCurrentIndex(0);
    QList<DeviceIteminfo *> deleted;
    QObject::connect(lan(), &Widget_Device_Online::delLoginFailDev, [&](DeviceIteminfo *d) { deleted << d; });

    const struct {
        const char *password;
        bool online;
    } cases[] = {{"wrong", false}, {"admin", true}};
    for (const auto &c : cases) {
        M::instance()->clearDevices();
        lan()->clearFoundDevices();
        found("Lobby", "00:00:00:00:00:71", port, port);
        const QString password = c.password;
        whenModal([password] {
            auto *dialog = QApplication::activeModalWidget()->findChild<Widget_Device_Online_Add *>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->userEdit()->text(), "admin");
            QTest::keyClicks(dialog->passwordEdit(), password);
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        });
        lan()->AddDeviceRespone(0);
        if (c.online) {
            ASSERT_EQ(list->rowCount(), 1);
            EXPECT_TRUE(list->deviceAt(0)->m_loggedIn);
            EXPECT_EQ(penv.liveViewsOpened, QList<DeviceIteminfo *>({list->deviceAt(0)}));
            EXPECT_TRUE(row("Lobby")->inDeviceList);
        } else {
            EXPECT_EQ(deleted.size(), 1);
            ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 0 && deviceRows() == 0; }));
            EXPECT_TRUE(penv.liveViewsOpened.isEmpty());
        }
    }
}
