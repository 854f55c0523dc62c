// The LAN search page: a search across two interfaces of a test-made network
// namespace finds the simulated devices by multicast, merges them with the
// maker's SDK search on 127.0.0.1 into one table, and the address range
// filter narrows the next search. Driven by real clicks; read from the model.
#include "../widgets/test_env.h"

#include "devevents.h"
#include "devsim_process.h"
#include "netns_lab.h"
#include "test_support.h"

#include "widget_device_online.h"
#include "lan_search_result.h"
#include "multicast.pb.h"
#include "x25519.h"
#include "widget_device_online_netfilter.h"
#include "ydequipment.h"
#include "ydnet.h"
#include "yd_onvifs.h"
#include "ydcombobox.h"
#include "ydonlinedevicesmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using M = YdOnlineDevicesModel;

QJsonObject multicastDevice(const QString &name, const QString &mac, const QString &ip, bool activated)
{
    return {{"dev_name", name}, {"mac", mac}, {"wired_ip", ip}, {"channel_num", 4}, {"category", 0},
            {"activated", activated}, {"media_port", 6036}, {"web_port", 80}, {"p2pid", "P2P" + mac.right(2) + "ABCDE"},
            {"password_rule", QJsonObject{{"min_length", 8}, {"max_length", 32}, {"combinations", QJsonArray{0, 3}}}}};
}

QJsonObject sdkDevice(const QString &name, const QString &mac, const QString &ip)
{
    return {{"ip", ip}, {"mac addr", mac}, {"device name", name}, {"media port", 6036}, {"web port", 0},
            {"network mode", "static"}, {"device version", "V9.9"}};
}

bool startResponderOn(yd::test::DevSimProcess &sim, const NetnsLab::Link &link, const QJsonArray &devices)
{
    sim.setLauncher({"ip", "netns", "exec", link.ns});
    return sim.start({"discovery"}, {{"discovery", QJsonObject{{"iface_addr", link.deviceAddr}, {"devices", devices}}}});
}

YdEquipment *pageRowByMac(const QString &mac)
{
    for (YdEquipment *e : M::instance()->devices())
        if (e->macAddress == mac)
            return e;
    return nullptr;
}

// The page's model lives for the program; every test starts from an empty one.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        M::instance()->clearDevices();
        Widget_Device_Online::Timing t;
        t.windowMs = 700;
        t.sdkMs = 2500;
        t.onvifSdkMs = 2500;
        Widget_Device_Online::setTiming(t);
    }
    void TearDown() override
    {
        M::instance()->clearDevices();
        Widget_Device_Online::setTiming({});
        YdNetStandInSetSearchTarget(nullptr, 0);
    }
    TestWidgetsEnv env;
};

} // namespace

// About 6 s: four simulators in three namespaces, and three real searches
// (multicast with the maker's SDK, ONVIF, filtered) each waiting out its window.
TEST_F(PageFixture, SearchAcrossTwoInterfacesMergesWithTheSdkSearch)
{
    NetnsLab lab(2);
    REQUIRE_LAB(lab);
    // Two devices behind each interface; one of them also answers the SDK search.
    yd::test::DevSimProcess link1, link2, sdk;
    ASSERT_TRUE(startResponderOn(link1, lab.link(1),
                                 QJsonArray{multicastDevice("Cam-A", "aa:bb:cc:00:00:01", "10.213.1.21", true),
                                            multicastDevice("Cam-B", "aa:bb:cc:00:00:02", "10.213.1.22", false)}));
    ASSERT_TRUE(startResponderOn(link2, lab.link(2),
                                 QJsonArray{multicastDevice("Cam-C", "aa:bb:cc:00:00:03", "010.213.002.021", true),
                                            multicastDevice("", "aa:bb:cc:00:00:04", "10.213.2.22", false)}));
    ASSERT_TRUE(sdk.start({"sdk_search"},
                          {{"sdk_search", QJsonObject{{"devices", QJsonArray{sdkDevice("Nvr-SDK", "AA:BB:CC:00:00:01", "10.213.1.21"),
                                                                             sdkDevice("Only-SDK", "aa:bb:cc:00:00:09", "127.0.0.1")}}}}}))
        << sdk.error().toStdString();
    YdNetStandInSetSearchTarget("127.0.0.1", sdk.port("sdk_search"));
    YdNetStandInSetSearchWindow(300);

    std::unique_ptr<Widget_Device_Online> page;
    {
        // The transport's sockets are made in the client namespace.
        ThreadInNamespace there(lab.client());
        ASSERT_TRUE(there.ok());
        page = std::make_unique<Widget_Device_Online>();
    }
    page->show();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(page->refreshButton()->isEnabled()) << "no second search while one runs";
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    EXPECT_EQ(page->searchingLabel()->text(), "text#1715");

    M *model = M::instance();
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(page->totalLabel()->text(), "5");
    EXPECT_EQ(page->foundDevices().size(), 5u);
    // Found by both: one row, named by the SDK, sealed-search data from multicast.
    YdEquipment *both = pageRowByMac("AA-BB-CC-00-00-01");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->deviceName, "Nvr-SDK");
    EXPECT_FALSE(both->deviceId.isEmpty());
    EXPECT_FALSE(both->devicePublicKey.isEmpty());
    EXPECT_EQ(both->deviceVersion, "V9.9");
    YdEquipment *c = pageRowByMac("AA-BB-CC-00-00-03");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ipAddress, "10.213.2.21") << "leading zeros are dropped";
    EXPECT_EQ(c->deviceTypeCode, 0x5964040000000000ull);
    YdEquipment *unnamed = pageRowByMac("AA-BB-CC-00-00-04");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->deviceName.startsWith("text#587")) << unnamed->deviceName.toStdString();
    EXPECT_FALSE(unnamed->activated);
    YdEquipment *only = pageRowByMac("AA-BB-CC-00-00-09");
    ASSERT_NE(only, nullptr);
    EXPECT_TRUE(only->deviceId.isEmpty());
    EXPECT_EQ(only->webPort, 80) << "web port 0 shows 80";
    // Sorted by activation state, descending: activated devices first.
    EXPECT_EQ(model->sortColumn(), int(M::ColStatus));
    EXPECT_TRUE(model->devices().first()->activated);
    EXPECT_FALSE(model->devices().last()->activated);

    // An ONVIF search adds its devices to the same table: a camera also found
    // by multicast merges into its row, a new one gets a row of its own.
    yd::test::DevSimProcess onvif;
    onvif.setLauncher({"ip", "netns", "exec", lab.link(1).ns});
    const QJsonArray cameras{
        QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-aabbcc000002"},
                    {"xaddrs", "http://10.213.1.2:8080/onvif/device_service"},
                    {"scopes", "onvif://www.onvif.org/name/CamB"}},
        QJsonObject{{"epr", "urn:uuid:11111111-2222-3333-4444-aabbcc0000aa"},
                    {"xaddrs", "http://10.213.1.2:8081/onvif/device_service"},
                    {"scopes", "onvif://www.onvif.org/name/Other"}}};
    ASSERT_TRUE(onvif.start({"wsdiscovery"}, {{"wsdiscovery", QJsonObject{{"interface", "10.213.1.2"}, {"devices", cameras}}}}));
    page->protocolBox()->setCurrentIndex(page->protocolBox()->findData(3));
    YdOnvifSetSearchTimeout(1, 1, 1);
    {
        // WS-Discovery's threads take the namespace of the thread that starts them.
        ThreadInNamespace there(lab.client());
        ASSERT_TRUE(there.ok());
        page->SearchOnlineDev();
    }
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    YdOnvifSetSearchTimeout(5, 5, 5);
    EXPECT_EQ(page->protocolType(), 3);
    EXPECT_EQ(model->rowCount(), 6);
    YdEquipment *camB = pageRowByMac("AA-BB-CC-00-00-02");
    ASSERT_NE(camB, nullptr);
    EXPECT_EQ(camB->protocolType, 0u) << "the row stays the multicast-found one";
    EXPECT_EQ(camB->webPort, 80);
    YdEquipment *other = pageRowByMac("AA-BB-CC-00-00-AA");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->protocolType, 3u);
    EXPECT_EQ(other->webPort, 8081);
    EXPECT_TRUE(other->deviceId.isEmpty());
    page->protocolBox()->setCurrentIndex(0);

    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    page->resize(1035, 347);
    page->grab().save(yd::test::binDir() + "/../screenshots/lan_search_page_results.png");

    // The range filter, through its dialog, narrows the next search to one
    // address; afterwards it no longer applies.
    whenModal([] {
        auto *dialog = QApplication::activeModalWidget()->findChild<Widget_Device_Online_NetFilter *>();
        ASSERT_NE(dialog, nullptr);
        dialog->setRange("10.213.1.21", "10.213.1.21");
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    EXPECT_TRUE(page->searching());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page->searching(); }, 8000));
    EXPECT_EQ(model->rowCount(), 1);
    ASSERT_NE(pageRowByMac("AA-BB-CC-00-00-01"), nullptr);
    EXPECT_FALSE(page->ipFilterOn());
    EXPECT_TRUE(page->passesIpFilter("10.213.1.22")) << "the filter applies to one search only";
}

// SDK results and their edge cases, posted to the page as the search object does.
TEST_F(PageFixture, SdkResultsAreCheckedAndMerged)
{
    Widget_Device_Online page;
    auto post = [&](const QByteArray &json) {
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    };
    post(R"({"ip":"10.0.0.5","mac addr":"00:00:00:00:00:01","device name":"Sw","device type ull":6441281063647905025,"p2p id":"ABCD1234"})");
    post(R"({"ip":"10.0.0.6","mac addr":"00:00:00:00:00:02","device name":"Twin","p2p id":"ABCD1234"})");
    post(R"({"ip":"10.0.0.7","mac addr":"00:00:00:00:00:03","device name":"Short","p2p id":"ABC1234"})");
    post(R"({"ip":"10.0.0.8","mac addr":"00:00:00:00:00:04","device name":"Dash","p2p id":"ABCD-1234"})");
    post(R"({"ip":"10.0.0.9","mac addr":"00:00:00:00:00:01","device name":"Renamed","device version":"V2"})");
    ASSERT_EQ(page.foundDevices().size(), 3u) << "same P2P id: only the first; same MAC: merged";
    YdEquipment *sw = pageRowByMac("00-00-00-00-00-01");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->deviceTypeCode, 0x59640700012F0501ull) << "exact, low bits included";
    EXPECT_EQ(sw->deviceName, "Renamed");
    EXPECT_EQ(sw->deviceVersion, "V2");
    EXPECT_EQ(sw->ipAddress, "10.0.0.5");
    EXPECT_EQ(pageRowByMac("00-00-00-00-00-03")->p2pId, "");
    EXPECT_EQ(pageRowByMac("00-00-00-00-00-04")->p2pId, "");

    // The end of the SDK search (an empty result) alone does not end the
    // search while the multicast window is open; the time limit does.
    page.SearchTimeout();
    EXPECT_FALSE(page.searching());
    EXPECT_EQ(page.totalLabel()->text(), "3");
}

// WS-Discovery answers whose endpoint carries no MAC arrive without one: an
// empty MAC says nothing about identity, so such devices keep their own rows.
TEST_F(PageFixture, ResultsWithoutMacAreNotMergedIntoEachOther)
{
    Widget_Device_Online page;
    auto post = [&](const QByteArray &json) {
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    };
    post(R"({"ip":"10.0.0.21","mac addr":"","device name":"Cam A","device version":"V1"})");
    post(R"({"ip":"10.0.0.22","device name":"Cam B","device version":"V2"})");
    ASSERT_EQ(page.foundDevices().size(), 2u);
    const QList<YdEquipment *> rows = M::instance()->devices();
    ASSERT_EQ(rows.size(), 2);
    QSet<QString> seen;
    for (const YdEquipment *e : rows)
        seen.insert(e->ipAddress + " " + e->deviceName);
    EXPECT_TRUE(seen.contains("10.0.0.21 Cam A"));
    EXPECT_TRUE(seen.contains("10.0.0.22 Cam B")) << "the second device must not rename the first one's row";
}

// A device's own name is kept whichever search reports it first: an answer
// that names nothing renames nothing, and a name made up here for a device
// that named none gives way to the one the device reports later.
TEST_F(PageFixture, ANamelessAnswerRenamesNothing)
{
    enum From { Multicast, Sdk };
    const struct {
        From first;
        const char *firstName;
        From second;
        const char *secondName;
        const char *shown;
    } cases[] = {
        {Multicast, "Hall NVR", Sdk, "", "Hall NVR"},
        {Sdk, "Sdk name", Sdk, "", "Sdk name"},
        {Multicast, "Hall NVR", Sdk, "Renamed", "Renamed"},
        {Sdk, "Sdk name", Multicast, "Hall NVR", "Sdk name"},
        {Multicast, "", Sdk, "Named", "Named"},
        {Sdk, "", Multicast, "Real", "Real"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.firstName) + " then " + c.secondName);
        M::instance()->clearDevices();
        Widget_Device_Online page;
        auto answer = [&page](From from, const char *name) {
            if (from == Sdk) {
                const QByteArray json =
                    QString(R"({"ip":"10.0.0.30","mac addr":"00:00:00:00:00:30","device name":"%1"})").arg(name).toUtf8();
                QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
                QCoreApplication::sendPostedEvents(&page);
                return;
            }
            multicast::DecReply_SearchDevice body;
            body.mutable_dev_info()->set_mac("00:00:00:00:00:30");
            body.mutable_dev_info()->set_wired_ip("10.0.0.30");
            body.mutable_dev_info()->set_dev_name(name);
            page.analysis_devInfo("dev-30", body, QByteArray(32, 'k'));
        };
        answer(c.first, c.firstName);
        answer(c.second, c.secondName);
        ASSERT_EQ(M::instance()->rowCount(), 1);
        EXPECT_EQ(M::instance()->devices().first()->deviceName, c.shown);
    }
}

// Results the previous search had posted but the page had not yet read
// when a new search starts are not the new search's: neither a device nor
// the end of the search lands in it.
TEST_F(PageFixture, ResultsOfTheSearchBeforeLandNowhere)
{
    const struct {
        const char *what;
        QByteArray json;
    } cases[] = {
        {"a device", R"({"ip":"10.0.0.40","mac addr":"00:00:00:00:00:40","device name":"Old"})"},
        {"the end", "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        M::instance()->clearDevices();
        Widget_Device_Online page;
        page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1)); // nothing leaves this host
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, c.json.constData(), &page));
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(page.searching());
        QCoreApplication::sendPostedEvents(&page, DevEventType::LanSearchResult);
        EXPECT_EQ(M::instance()->rowCount(), 0);
        EXPECT_TRUE(page.foundDevices().empty());
        EXPECT_TRUE(page.searching()) << "the search goes on to its own end";
        page.SearchTimeout();
    }
}

// The table's customer build comes from the settings' "build/" keys, as the
// other pages' customer options do; a page made in the customer build hides
// its columns and buttons and searches no other maker's SDK.
TEST_F(PageFixture, CustomerBuildComesFromTheSettings)
{
    QTemporaryDir dir;
    const struct {
        const char *key;
        bool koral, grey, slate, altPort;
    } cases[] = {
        {nullptr, false, false, false, false},
        {"build/customerKoral", true, false, false, false},
        {"build/greySkin", false, true, false, false},
        {"build/themeSlate", false, false, true, false},
        {"build/altPortLabel", false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "standard build");
        QSettings store(dir.filePath(QString("s%1.ini").arg(c.key ? QString(c.key).mid(6) : "none")), QSettings::IniFormat);
        if (c.key)
            store.setValue(c.key, true);
        const OnlineDevicesBuild b = readOnlineDevicesBuild(store);
        EXPECT_EQ(b.koral, c.koral);
        EXPECT_EQ(b.greySkin, c.grey);
        EXPECT_EQ(b.slateSkin, c.slate);
        EXPECT_EQ(b.altPortLabel, c.altPort);
        M::setBuild(b);
        EXPECT_EQ(M::instance()->headerData(M::ColWebPort, Qt::Horizontal).toString(),
                  c.altPort ? "text#2772" : "text#708");
        Widget_Device_Online page;
        for (int column : {int(M::ColManufacture), int(M::ColStatus), int(M::ColCheck)})
            EXPECT_EQ(page.table()->isColumnHidden(column), c.koral) << column;
        EXPECT_EQ(page.table()->isColumnHidden(M::ColName), !c.koral);
        EXPECT_EQ(page.batchActivateButton()->isHidden(), c.koral);
        EXPECT_EQ(page.addDeviceButton()->isHidden(), c.koral);
        QList<int> protocols;
        for (int i = 0; i < page.protocolBox()->count(); ++i)
            protocols << page.protocolBox()->itemData(i).toInt();
        EXPECT_EQ(protocols, c.koral ? QList<int>({0, 3}) : QList<int>({0, 1, 2, 3}));
    }
    M::setBuild({});
}

TEST(LanSearchPageRules, AddressesCodesAndFilter)
{
    const struct {
        const char *in, *out;
    } ips[] = {{"010.000.000.005", "10.0.0.5"}, {"192.168.001.010", "192.168.1.10"}, {"1.2.x.4", "1.2.0.4"}};
    for (const auto &c : ips)
        EXPECT_EQ(Widget_Device_Online::normalizeIp(c.in), c.out);

    const struct {
        int category;
        quint32 channels, analog;
        quint64 code;
    } codes[] = {
        {0, 1, 0, 0x5964040000000000ull}, {1, 16, 0, 0x5964030000000000ull}, {1, 8, 8, 0x5964000000000000ull},
        {1, 16, 4, 0x5964060000000000ull}, {2, 5, 0, 0x59640700012F0501ull}, {2, 10, 0, 0x59640700012F0901ull},
        {2, 18, 0, 0x5964070001331802ull}, {2, 24, 0, 0}, {5, 1, 0, 0},
    };
    for (const auto &c : codes)
        EXPECT_EQ(Widget_Device_Online::deviceTypeCode(c.category, c.channels, c.analog), c.code)
            << c.category << " " << c.channels;
}

// A delayed refresh starts the search later; a search whose SDK never ends
// (the vendors' searches are not built) ends by its time limit. Protocol 1
// sends no datagram, so nothing leaves this host.
TEST_F(PageFixture, DelayedRefreshAndTimeLimit)
{
    Widget_Device_Online::Timing t = Widget_Device_Online::timing();
    t.dotsMs = 20;
    t.researchMs = 50;
    t.sdkMs = 300;
    Widget_Device_Online::setTiming(t);
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    page.refresh(true);
    EXPECT_FALSE(page.searching()) << "the search waits for the delay";
    QStringList labels;
    ASSERT_TRUE(yd::test::waitUntil([&] {
        labels.append(page.searchingLabel()->text());
        return page.searching();
    }));
    EXPECT_TRUE(labels.contains("text#1716")) << labels.join("|").toStdString();
    EXPECT_EQ(page.protocolType(), 1);
    EXPECT_FALSE(page.batchActivateButton()->isEnabled());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.searching(); }));
    EXPECT_EQ(page.searchingLabel()->text(), "text#1715");
    EXPECT_TRUE(page.refreshButton()->isEnabled());
    EXPECT_FALSE(page.batchActivateButton()->isEnabled()) << "activation is for the maker's devices";
}

// Clicking the header of a column that does not sort leaves the rows as they are.
TEST_F(PageFixture, HeaderClicksSortOnlySortingColumns)
{
    Widget_Device_Online page;
    page.resize(1035, 347);
    page.show();
    auto post = [&](const QByteArray &json) {
        QCoreApplication::postEvent(&page, new QDevDataEvent(DevEventType::LanSearchResult, json.constData(), &page));
        QCoreApplication::sendPostedEvents(&page);
    };
    post(R"({"ip":"10.0.0.10","mac addr":"00:00:00:00:00:01","device name":"b","web port":90})");
    post(R"({"ip":"10.0.0.9","mac addr":"00:00:00:00:00:02","device name":"a","web port":70})");
    M *model = M::instance();
    model->resort();
    auto ips = [&] {
        QStringList out;
        for (YdEquipment *e : model->devices())
            out << e->ipAddress;
        return out;
    };
    QHeaderView *header = page.table()->horizontalHeader();
    auto clickHeader = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeader(M::ColIp);
    const QStringList byIp = ips();
    EXPECT_EQ(model->sortColumn(), int(M::ColIp));
    EXPECT_EQ(QSet<QString>(byIp.begin(), byIp.end()), QSet<QString>({"10.0.0.9", "10.0.0.10"}));
    clickHeader(M::ColIp);
    EXPECT_NE(ips(), byIp) << "a second click turns the order round";
    const QStringList before = ips();
    clickHeader(M::ColWebPort);
    EXPECT_EQ(ips(), before);
    EXPECT_EQ(model->sortColumn(), int(M::ColIp));
    EXPECT_EQ(header->sortIndicatorSection(), int(M::ColIp));
}

namespace {

// A device's answer to the search, sealed for the page as the device does.
class SealingDevice {
public:
    SealingDevice() : m_ctx(createX25519()) {}
    ~SealingDevice() { destroyX25519(m_ctx); }
    QByteArray answer(const QByteArray &pageKey, const QString &mac, const QString &ip, const QByteArray &prefix = "\x11\xaa",
                      bool garbledPlaintext = false, std::function<void(multicast::DeviceInfo *)> more = {})
    {
        multicast::DecReply reply;
        reply.set_multi_id(("dev-" + mac).toStdString());
        auto *info = reply.mutable_search_device()->mutable_dev_info();
        info->set_mac(mac.toStdString());
        info->set_wired_ip(ip.toStdString());
        info->set_dev_name(("cam " + mac.right(2)).toStdString());
        info->set_activated(true);
        if (more)
            more(info);
        std::string plain = reply.SerializeAsString();
        if (garbledPlaintext)
            plain = "\xff\xff\xff";
        std::string sealed;
        encrypt(m_ctx, pageKey.toStdString(), plain, sealed, false);
        multicast::Multicast msg;
        msg.set_public_key(getPublicKey(m_ctx, true));
        msg.mutable_reply()->set_enc_data(sealed);
        return prefix + QByteArray::fromStdString(msg.SerializeAsString());
    }

private:
    X25519Context *m_ctx;
};

} // namespace

// A found device's claimed channel counts size the records made when it is
// added (20,000 blocked the GUI for 95 s): every count is held to the
// program's limit as the answer is read, on the multicast and SDK roads.
TEST_F(PageFixture, ClaimedChannelCountsAreHeldToTheProgramsLimit)
{
    Widget_Device_Online page;
    SealingDevice dev;
    page.recv_search(dev.answer(page.publicKey(), "aa:00:00:00:00:09", "192.168.1.9", "\x11\xaa", false,
                                [](multicast::DeviceInfo *info) {
                                    info->set_channel_num(2147483647u);
                                    info->set_analog_num(4000000000u);
                                    info->set_sys_channel_num(5);
                                }));
    ASSERT_EQ(page.foundDevices().size(), 1u);
    const DEV_INFO_S *found = page.foundDevices().front();
    EXPECT_EQ(found->channelNumber, yd_discovery::kMaxReportedChannels);
    EXPECT_EQ(found->analogChannelNumber, yd_discovery::kMaxReportedChannels);
    EXPECT_EQ(found->sysChannelNumber, 5);
    YdEquipment *row = pageRowByMac("AA-00-00-00-00-09");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->channelNumber, quint32(yd_discovery::kMaxReportedChannels));

    DEV_INFO_S d;
    ASSERT_TRUE(yd_discovery::readSdkSearchResult(
        R"({"ip":"10.0.0.1","channel number":20000,"analogy channel number":1024,"sys_channel_num":2147483647})", &d));
    EXPECT_EQ(d.channelNumber, yd_discovery::kMaxReportedChannels);
    EXPECT_EQ(d.analogChannelNumber, 1024);
    EXPECT_EQ(d.sysChannelNumber, yd_discovery::kMaxReportedChannels);
}

// Answers handed to the page as the transport does, and the range filter set
// through its dialog (protocol 1: no datagram leaves this host).
TEST_F(PageFixture, MulticastAnswersAndTheRangeFilter)
{
    Widget_Device_Online page;
    SealingDevice dev;
    const QByteArray key = page.publicKey();
    page.recv_search(QByteArray("\x11"));
    page.recv_search(QByteArray("\x11\xaa"));
    page.recv_search(dev.answer(key, "aa:00:00:00:00:01", "192.168.1.5", "\x11\xaa", true));
    EXPECT_TRUE(page.foundDevices().empty()) << "short datagrams and unreadable plaintext are dropped";

    // The first two bytes are dropped whatever they are; the same device on a
    // second interface gives one row.
    page.recv_search(dev.answer(key, "aa:00:00:00:00:01", "192.168.001.005", "\x00\x00"));
    page.recv_search(dev.answer(key, "aa:00:00:00:00:01", "192.168.1.5"));
    ASSERT_EQ(page.foundDevices().size(), 1u);
    EXPECT_EQ(page.foundDevices().front()->ipAddress, "192.168.1.5");
    EXPECT_EQ(page.foundDevices().front()->deviceId, "dev-aa:00:00:00:00:01");
    ASSERT_NE(pageRowByMac("AA-00-00-00-00-01"), nullptr);

    // An answer sealed for another client does not open.
    SealingDevice other;
    Widget_Device_Online stranger;
    page.recv_search(other.answer(stranger.publicKey(), "aa:00:00:00:00:02", "192.168.1.6"));
    EXPECT_EQ(page.foundDevices().size(), 1u);

    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    whenModal([] {
        auto *dialog = QApplication::activeModalWidget()->findChild<Widget_Device_Online_NetFilter *>();
        ASSERT_NE(dialog, nullptr);
        dialog->setRange("192.168.1.10", "192.168.1.20");
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page.filterButton(), Qt::LeftButton);
    ASSERT_TRUE(page.ipFilterOn());
    EXPECT_TRUE(page.foundDevices().empty()) << "a filtered search starts from an empty table";
    EXPECT_EQ(M::instance()->rowCount(), 0);
    const struct {
        const char *ip;
        bool passes;
    } cases[] = {{"192.168.1.10", true}, {"192.168.1.15", true}, {"192.168.1.20", true}, {"192.168.1.21", false},
                 {"192.168.2.15", false}, {"192.168.1.9", false}, {"192.168.1", false}};
    for (const auto &c : cases)
        EXPECT_EQ(page.passesIpFilter(c.ip), c.passes) << c.ip;
    page.recv_search(dev.answer(key, "aa:00:00:00:00:03", "192.168.1.30"));
    page.recv_search(dev.answer(key, "aa:00:00:00:00:04", "192.168.1.12"));
    EXPECT_EQ(page.foundDevices().size(), 1u);
    page.SearchTimeout();
    EXPECT_FALSE(page.ipFilterOn()) << "the filter applies to one search only";
}

// A refresh in the middle of a multicast window frees the found devices; a
// device that answers again must get its row back, never be compared with
// the freed record.
TEST_F(PageFixture, AnswerAfterRefreshInTheWindowGetsItsRowBack)
{
    Widget_Device_Online page;
    page.protocolBox()->setCurrentIndex(page.protocolBox()->findData(1));
    SealingDevice dev;
    page.recv_search(dev.answer(page.publicKey(), "aa:00:00:00:00:07", "192.168.1.7"));
    ASSERT_EQ(M::instance()->rowCount(), 1);
    page.refresh(true);
    EXPECT_EQ(M::instance()->rowCount(), 0);
    page.recv_search(dev.answer(page.publicKey(), "aa:00:00:00:00:07", "192.168.1.7"));
    EXPECT_EQ(page.foundDevices().size(), 1u);
    EXPECT_NE(pageRowByMac("AA-00-00-00-00-07"), nullptr);
}

// SDK results as the reader sees them: the end of a search, and numbers that
// do not fit their fields (read as 0, never converted out of range).
TEST(LanSearchPageRules, SdkResultReader)
{
    DEV_INFO_S d;
    for (const char *end : {"", "{}", "[1]", "not json", "null"})
        EXPECT_FALSE(yd_discovery::readSdkSearchResult(end, &d)) << end;
    ASSERT_TRUE(yd_discovery::readSdkSearchResult(
        R"({"ip":"10.0.0.1","mac addr":"a0:b1:c2:d3:e4:f5","media port":1e300,"web port":70000,"channel number":-5,
            "analogy channel number":4.5,"sys_channel_num":"8","device type":["N",9],"device type ull":-1})",
        &d));
    EXPECT_EQ(d.macAddress, "A0-B1-C2-D3-E4-F5");
    EXPECT_EQ(d.mediaPort, 0);
    EXPECT_EQ(d.webPort, 80) << "an unusable web port shows the default";
    EXPECT_EQ(d.channelNumber, 0);
    EXPECT_EQ(d.analogChannelNumber, 0);
    EXPECT_EQ(d.sysChannelNumber, 0);
    EXPECT_EQ(d.deviceTypeName, R"(["N",9])");
    EXPECT_EQ(d.deviceTypeCode, 0u);
}
