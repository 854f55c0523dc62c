// Pushed device messages, the settings on the same road, and channel names:
// defaults, OSD names read into the channel records, renames written back,
// the live-view page's OSD requests and the name length range.
#include "deviceapi_test_support.h"

#include "device_login_mode.h"

using namespace apitest;

namespace {

// Channel records 0 .. count-1 of the test's device, owned by `owner`, ids
// from `firstId`, named by `name` with the channel's number.
QList<ydChannelData *> channelRecords(QObject *owner, const DeviceIteminfo *device, int count, quint64 firstId,
                                      const char *name)
{
    QList<ydChannelData *> out;
    for (int i = 0; i < count; ++i) {
        auto *c = new ydChannelData(owner);
        c->row.ID = firstId + quint64(i);
        c->row.NO = quint64(i);
        c->row.DeviceID = quint64(device->m_id);
        c->row.Name = QString::fromLatin1(name).arg(i + 1);
        out << c;
    }
    return out;
}

TEST_F(DeviceApiTest, PushedMessagesReachTheirHandlers)
{
    dev->m_paramWrap->init(3, QJsonObject{{"ChannelNum", 2}}, 0, false);
    QSignalSpy states(dev->m_paramWrap, &YdDevParamWrap::updateChState);
    QSignalSpy jsonAlarm(dev->m_paramWrap, &YdDevParamWrap::updateJsonAlarmData);
    dev->dispatchDeviceMessage(1, QJsonObject{{"channel status", QJsonArray{QJsonObject{{"online", 1}}}}});
    EXPECT_EQ(dev->m_paramWrap->channelState(0), 2);
    EXPECT_EQ(states.count(), 1);
    dev->dispatchDeviceMessage(5, QJsonObject{{"channel ability", QJsonArray{QJsonObject{{"channel", 1}, {"ability", QJsonArray{"Ptz"}}}}}});
    EXPECT_TRUE(dev->m_paramWrap->supportPtzControl(1));
    dev->dispatchDeviceMessage(9, QJsonObject{{"a", 1}});
    EXPECT_EQ(jsonAlarm.count(), 1);
    dev->dispatchDeviceMessage(3, QJsonObject{{"port", 2}});
    for (int type : {0, 4, 6, 7, 10})
        dev->dispatchDeviceMessage(type, QJsonObject{{"t", type}});
    QList<int> toModel;
    for (const Call &c : apiEnv.of("model"))
        toModel << c.a;
    EXPECT_EQ(toModel, (QList<int>{0, 4, 6, 7, 10}));
    EXPECT_EQ(apiEnv.of("switchAlarm").size(), 1);

    // Live-view auto-open: only a present, non-null key changes the flag.
    const struct {
        QJsonObject msg;
        bool flag;
    } cases[] = {{QJsonObject{{"autoOpenPreview", false}}, false}, {QJsonObject(), false},
                 {QJsonObject{{"autoOpenPreview", QJsonValue()}}, false}, {QJsonObject{{"autoOpenPreview", true}}, true}};
    for (const auto &c : cases) {
        dev->dispatchDeviceMessage(11, c.msg);
        EXPECT_EQ(dev->m_autoOpenPreview, c.flag);
    }
    // Codes outside the table and messages while closing are ignored.
    apiEnv.calls.clear();
    dev->dispatchDeviceMessage(12, QJsonObject{{"x", 1}});
    dev->dispatchDeviceMessage(-1, QJsonObject{{"x", 1}});
    DeviceRecordEnv::setQuitting(true);
    dev->dispatchDeviceMessage(0, QJsonObject{{"x", 1}});
    EXPECT_TRUE(apiEnv.calls.isEmpty());
}

TEST_F(DeviceApiTest, AutoOpenSettingAndPushSubscription)
{
    dev->setAutoOpenPreview(false);
    dev->postHttpRequest("/API/Event/Subscribe/Get", QJsonObject(), 225, 20);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dev->m_autoOpenPreview);
    EXPECT_EQ(lastBody("/API/SystemConfig/General/Set"), (QJsonObject{{"data", QJsonObject{{"autoOpenPreview", false}}}}));
    EXPECT_EQ(dev->m_pushSubscribe, (QJsonObject{{"push", true}}));
    mode("/API/Event/Subscribe/Get", "nonjson");
    dev->postHttpRequest("/API/Event/Subscribe/Get", QJsonObject(), 225, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_pushSubscribe, (QJsonObject{{"push", true}}));
}

TEST_F(DeviceApiTest, MobileDeviceAndSubscriptionCallbacksOfTheSdk)
{
    QSignalSpy usb(dev, &DeviceIteminfo::ParseUsbJsonData);
    QSignalSpy set(dev, &DeviceIteminfo::SetUsbJsonData);
    QSignalSpy sub(dev, &DeviceIteminfo::AlarmConfigRefresh);
    auto query = [&](const QByteArray &text, int cut = -1) {
        DeviceIteminfo::UsbQueryCallBack(text.constData(), cut < 0 ? text.size() : cut, dev);
    };
    query(R"({"msgType": "getMobileDevInfo", "data": {"MobileDevEnable": "1"}})");
    query(R"({"msgType": "getMobileDevInfo", "data": {"MobileDevEnable": "0"}})");
    query(R"({"msgType": "getMobileDevInfo", "data": {"other": 1}})");
    query(R"({"msgType": "getMobileDevInfo", "data": {}})");  // empty data: nothing
    query(R"({"msgType": "getMobileDevInfo", "data": {"MobileDevEnable": "1"}})", 20); // cut short
    query("garbage");
    DeviceIteminfo::UsbQueryCallBack(nullptr, 50, dev);
    query(R"({"msgType": "getPushSubscribe", "data": {"push": 1}})");
    auto control = [&](const QByteArray &text) { DeviceIteminfo::UsbControlCallBack(nullptr, text.constData(), text.size(), dev); };
    control(R"({"msgType": "setMobileDevInfo", "data": {"result": "success"}})");
    control(R"({"msgType": "setPushSubscribe", "data": {"result": "success"}})");
    ASSERT_TRUE(yd::test::waitUntil([&] { return usb.count() == 3 && set.count() == 1 && sub.count() == 1; }));
    EXPECT_EQ(usb.at(0).at(0).toBool(), true);
    EXPECT_EQ(usb.at(1).at(0).toBool(), false);
    EXPECT_EQ(usb.at(2).at(0).toBool(), false);
    EXPECT_TRUE(set.at(0).at(0).toBool());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !dev->m_alarmConfig.isEmpty(); }));
    EXPECT_EQ(dev->m_alarmConfig, (QJsonObject{{"push", 1}}));
    EXPECT_FALSE(dev->sendFaceSessionMessage("x", 1)); // no face session yet
}

TEST_F(DeviceApiTest, DefaultChannelNamesFollowTheDeviceKind)
{
    const struct {
        int kind, analog, magic;
        uint channels;
        QStringList names;
    } cases[] = {
        {0, 2, 0, 4, {"CH1", "CH2", "CH3", "CH4"}},
        {4, 0, 0, 1, {"CH1"}},
        {3, 0, 0, 2, {"CH1", "CH2"}},
        {6, 4, 0, 5, {"CH1", "CH2", "CH3", "CH4", "IP_CH1"}},
        {6, 2, 1, 4, {"CH1", "CH2", "CH3", "IP_CH1"}},
        {6, 0, 0, 1, {"CH1"}},
        {6, 0, 0, 2, {"IP_CH1", "IP_CH2"}},
    };
    for (const auto &c : cases) {
        dev->m_devType = c.kind;
        dev->m_analogNum = c.analog;
        dev->m_magicChannelNum = c.magic;
        dev->m_channelNum = c.channels;
        QStringList got;
        for (uint i = 0; i < c.channels; ++i)
            got << dev->channelName(i);
        EXPECT_EQ(got, c.names) << c.kind << " " << c.analog;
    }
    setProfileFlag(DeviceApiEnv::kCustomerFlagAPosition, true);
    EXPECT_EQ(dev->channelName(0), "CH1");
}

// A recorder of ten channels, four wireless then six digital: the channel
// configuration's keys CH1 ... CH10 sort as text with CH10 second, yet each
// entry is its channel. Default names, the wireless marks, the OSD names
// read in and a rename written back all land on the channel they belong to.
TEST_F(DeviceApiTest, ChannelEntriesOfTenChannelsGoToTheirChannelNumbers)
{
    QJsonObject config, osd;
    QStringList wanted;
    for (int i = 1; i <= 10; ++i) {
        const bool wireless = i <= 4;
        config.insert(QString("CH%1").arg(i), QJsonObject{{"camera_type", wireless ? "Wireless" : "Digital"}});
        const QString key = wireless ? QString("WIFI_CH%1").arg(i) : QString("IP_CH%1").arg(i - 4);
        osd.insert(key, QJsonObject{{"name", QJsonObject{{"text", QString("Camera %1").arg(i)}}}});
        wanted << QString("Camera %1").arg(i);
    }
    setDevice({{"channel_config", config}, {"osd", osd}});
    dev->postHttpRequest("/API/ChannelConfig/ChannelConfig/Get", QJsonObject{{"version", "1.0"}}, 188, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_channelConfigNames,
              (QStringList{"WIFI_CH1", "WIFI_CH2", "WIFI_CH3", "WIFI_CH4", "IP_CH1", "IP_CH2", "IP_CH3", "IP_CH4",
                           "IP_CH5", "IP_CH6"}));
    EXPECT_EQ(dev->m_wirelessMask, 0xfu);
    EXPECT_EQ(dev->m_wirelessCount, 4);
    EXPECT_EQ(dev->m_digitalCount, 6);

    dev->m_devType = 3;
    dev->m_channelConfigPage = true;
    QObject owner;
    recEnv.channels = channelRecords(&owner, dev, 10, 200, "local %1");
    const auto names = [&] {
        QStringList out;
        for (ydChannelData *c : recEnv.channels)
            out << c->row.Name;
        return out;
    };
    dev->queryChannelOsd(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(names(), wanted);

    // The second channel renamed: the device's entry of that channel changes.
    recEnv.channels[1]->row.Name = "Gate";
    dev->setRenameList({recEnv.channels[1]});
    dev->queryChannelOsd(false);
    ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/ChannelConfig/OSD/Set"); }));
    ASSERT_TRUE(settle());
    const QJsonObject stored = sim.command("http_api", "device").value("device").toObject().value("osd").toObject();
    const auto text = [&](const char *key) {
        return stored.value(key).toObject().value("name").toObject().value("text").toString();
    };
    EXPECT_EQ(text("WIFI_CH2"), "Gate");
    EXPECT_EQ(text("IP_CH1"), "Camera 5");
    EXPECT_EQ(text("IP_CH6"), "Camera 10");
    recEnv.channels.clear();
}

class ChannelNameTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        dev->m_devType = 0; // defaults CH1, CH2, ...
        recEnv.channels = channelRecords(&owner, dev, 4, 100, "CH%1");
    }
    QStringList names() const
    {
        QStringList out;
        for (ydChannelData *c : recEnv.channels)
            out << c->row.Name;
        return out;
    }
    QObject owner;
};

TEST_F(ChannelNameTest, OsdNamesAreReadIntoTheChannelRecords)
{
    dev->queryChannelOsd(true);
    ASSERT_TRUE(settle());
    // CH3 has an empty "name" object: it maps to its key and stays.
    EXPECT_EQ(names(), (QStringList{"Door", "Yard", "CH3", "CH4"}));
    ASSERT_EQ(apiEnv.of("store").size(), 1);
    // Nothing changed the second time: nothing stored.
    dev->queryChannelOsd(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(apiEnv.of("store").size(), 1);
    // OSD replies of the wrong shape change nothing.
    for (const QJsonValue &osd : {QJsonValue(QJsonArray{1, 2}), QJsonValue("x"), QJsonValue(7)}) {
        setDevice({{"osd", osd}});
        dev->queryChannelOsd(true);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(names(), (QStringList{"Door", "Yard", "CH3", "CH4"}));
}

TEST_F(ChannelNameTest, RenamesAreWrittenBackOnlyWhenTheyDiffer)
{
    recEnv.channels[0]->row.Name = "Door"; // as the device has it
    dev->setRenameList({recEnv.channels[0]});
    dev->queryChannelOsd(false);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/ChannelConfig/OSD/Set"));

    QSignalSpy res(dev, &DeviceIteminfo::SendOSDChannelRes);
    recEnv.channels[0]->row.Name = "Gate";
    dev->queryChannelOsd(false);
    ASSERT_TRUE(yd::test::waitUntil([&] { return res.count() == 1; }));
    ASSERT_TRUE(settle());
    const QJsonObject osd = sim.command("http_api", "device").value("device").toObject().value("osd").toObject();
    EXPECT_EQ(osd.value("CH1").toObject().value("name").toObject().value("text").toString(), "Gate");
    EXPECT_EQ(osd.value("CH2").toObject().value("name").toObject().value("text").toString(), "Yard");
    EXPECT_TRUE(osd.value("CH3").toObject().value("name").toObject().isEmpty());
}

// A channel deleted between its rename and the device's reply is not
// written: the device record kept the channel itself and wrote through it
// after the tree had freed it.
TEST_F(ChannelNameTest, AChannelGoneBeforeTheReplyIsNotWritten)
{
    recEnv.channels[0]->row.Name = "Gate";
    dev->setRenameList({recEnv.channels[0]});
    ydChannelData *gone = recEnv.channels.takeFirst();
    dev->queryChannelOsd(false);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/ChannelConfig/OSD/Set"));
    recEnv.channels.prepend(gone);
}

TEST_F(ChannelNameTest, LiveViewPageOsdRequestsComeBackToThePage)
{
    QSignalSpy info(dev, &DeviceIteminfo::SendOSDChannelInfo);
    QSignalSpy res(dev, &DeviceIteminfo::SendOSDChannelRes);
    dev->queryOsdForPage(QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"channel", "CH1"}}}}, true);
    ASSERT_TRUE(settle()); // one OSD request at a time: the flag belongs to the one in flight
    dev->setChannelOsd(QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"channel_info", QJsonObject()}}}});
    ASSERT_TRUE(settle());
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(res.count(), 1);
    EXPECT_TRUE(apiEnv.of("store").isEmpty()); // the page's reply is not a name read
}

TEST_F(ChannelNameTest, NameRangeLimitsTheNames)
{
    dev->m_devType = 3;
    recEnv.channels[0]->row.Name = "AVeryLongChannelName";
    recEnv.channels[1]->row.Name = "AnotherRatherLongName";
    EXPECT_EQ(dev->maxChannelNameLength(0), 31);
    dev->postHttpRequest("/API/ChannelConfig/OSD/Range", QJsonObject{{"version", "1.0"}}, 237, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->maxChannelNameLength(0), 8);  // channel_name.max_len
    EXPECT_EQ(dev->maxChannelNameLength(1), 31); // max_len 1 is no limit
    EXPECT_EQ(dev->maxChannelNameLength(5), 31); // no entry
    EXPECT_EQ(recEnv.channels[0]->row.Name, "AVeryLon");
    EXPECT_EQ(recEnv.channels[1]->row.Name, "AnotherRatherLongName");
    dev->m_devType = 4;
    setDevice({{"osd_range", QJsonObject{{"CH1", QJsonObject{{"name", QJsonObject{{"items", QJsonObject{{"text", QJsonObject{{"max_len", 5}}}}}}}}}}}});
    dev->postHttpRequest("/API/ChannelConfig/OSD/Range", QJsonObject{{"version", "1.0"}}, 237, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->maxChannelNameLength(0), 5);
}

TEST_F(ChannelNameTest, SdkChannelPageNamesAreTakenAsTheyCome)
{
    dev->m_readNames = true;
    dev->channelOsdQueryResult(R"([{"ChnName": "A"}, {"ChnName": "B", "NewNameFlag": 165, "NewChName": "Bnew"}])", 0);
    EXPECT_EQ(names(), (QStringList{"A", "Bnew", "CH3", "CH4"}));
    EXPECT_EQ(apiEnv.of("store").size(), 1);
    dev->channelOsdQueryResult("{\"not\": \"a list\"}", 0);
    dev->channelOsdQueryResult("garbage", -1);
    EXPECT_EQ(names(), (QStringList{"A", "Bnew", "CH3", "CH4"}));
}

// Names a device gives may hold NUL and other control characters: they are
// taken without them, on every road a name comes in (the web API's OSD names,
// the SDK channel page, the device's own name), so no later use of the name
// (a file name, a C text, a label) sees them. Separators and markup stay:
// they are the name's own text.
TEST_F(ChannelNameTest, NamesFromTheDeviceAreTakenWithoutControlCharacters)
{
    const QString nul(QChar(0));
    const QString dirty = "Ga" + nul + "te/1\x01\x1f\x7f<b>x</b>\t\n";
    const QString clean = "Gate/1<b>x</b>";
    setDevice({{"osd", QJsonObject{{"CH1", QJsonObject{{"name", QJsonObject{{"text", dirty}}}}}}},
               {"base", QJsonObject{{"device_name", "NVR" + nul + "\x02" + "7"}}}});
    dev->queryChannelOsd(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(recEnv.channels[0]->row.Name, clean);

    dev->m_name.clear();
    dev->queryHttpBaseInfo(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dev->m_name, "NVR7");

    dev->m_readNames = true;
    QJsonArray page{QJsonObject{{"ChnName", dirty}},
                    QJsonObject{{"ChnName", "old"}, {"NewNameFlag", 165}, {"NewChName", "\x1b[2J" + nul + "Yard"}}};
    dev->channelOsdQueryResult(QJsonDocument(page).toJson(QJsonDocument::Compact), 0);
    EXPECT_EQ(names().mid(0, 2), (QStringList{clean, "[2JYard"}));
}

} // namespace
