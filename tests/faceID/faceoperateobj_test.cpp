// The AI request hub: which replies count as failed (toast and Req_Failed
// with the request index), which page family a reply goes to, the tunnel
// road's refusals and reply texts, and replies of request index 273 that
// reach a device's hub through its record over real HTTP.

#include "deviceapi_test_support.h"

#include "devevents.h"
#include "faceoperateobj.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "yd_clock.h"
#include "yddev.h"

#include <QSignalSpy>

using namespace apitest;

namespace {

QJsonObject reply(const QString &msgId, const QJsonValue &result = QJsonValue::Undefined)
{
    QJsonObject data{{"MsgId", msgId}};
    if (!result.isUndefined())
        data.insert("Result", result);
    return QJsonObject{{"result", "success"}, {"data", data}};
}

class FaceHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool texts = (loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml"), true);
        (void)texts;
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override { Model_MsgHelper::setInstance(nullptr); }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    Model_MsgHelper toasts;
    FaceOperateObj hub;
    QSignalSpy tracking{&hub, &FaceOperateObj::EmapTracking_Rsp};
    QSignalSpy failed{&hub, &FaceOperateObj::Req_Failed};
};

TEST_F(FaceHubTest, RouterChecksTheResultThenPicksTheFirstFamily)
{
    struct Case {
        const char *what;
        QJsonObject reply;
        int res;
        bool check;
        int index;
        bool failure;
        bool toTracking;
    };
    const Case cases[] = {
        {"tracking reply", reply("EmapTracking_Add_ComparePic_ZEZ", 0), 0, true, 273, false, true},
        {"no Result at all", reply("EmapTracking_getSnapedFaces_ZEZ"), 0, true, 273, false, true},
        {"Result not 0", reply("EmapTracking_Add_ComparePic_ZEZ", 3), 0, true, 273, true, false},
        {"Result 0.5 counts as 0", reply("EmapTracking_Add_ComparePic_ZEZ", 0.5), 0, true, 273, false, true},
        {"Result an array is per item", reply("EmapTracking_x_ZEZ", QJsonArray{1, 2}), 0, true, 273, false, true},
        {"Result a text is not a number", reply("EmapTracking_x_ZEZ", "1"), 0, true, 273, false, true},
        {"not JSON", QJsonObject(), 1, true, 273, true, false},
        {"time-out", QJsonObject(), 2, true, 273, true, false},
        {"tunnel reply fails with index -1", reply("EmapTracking_x_ZEZ", 1), 0, true, -1, true, false},
        {"check off", reply("EmapTracking_x_ZEZ", 1), 2, false, -1, false, true},
        {"database replies are judged by their dialogs", reply("DataBase_EmapTracking_ZEZ", 1), 0, true, 100, false,
         false},
        {"index 104 is not checked", reply("EmapTracking_x_ZEZ", 1), 0, true, 104, false, false},
        {"an earlier family wins", reply("FaceID_EmapTracking_ZEZ", 0), 0, true, 273, false, false},
        {"unknown MsgId is dropped", reply("Other_ZEZ", 0), 0, true, 273, false, false},
        {"HTTP error page in JSON", QJsonObject{{"result", "error"}, {"htt_status", 500}}, 0, true, 273, true, false},
        {"HTTP 200 reply", [] {
             QJsonObject r = reply("EmapTracking_x_ZEZ", 0);
             r["htt_status"] = 200;
             return r;
         }(), 0, true, 273, false, true},
        {"HTTP error page, check off", QJsonObject{{"result", "error"}, {"htt_status", 500}}, 0, false, 273, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tracking.clear();
        failed.clear();
        if (toasts.popup())
            toasts.popup()->hide();
        hub.routeReply(c.reply, nullptr, c.res, c.check, c.index);
        EXPECT_EQ(failed.size(), c.failure ? 1 : 0);
        if (c.failure) {
            EXPECT_EQ(failed.first().first().toInt(), c.index);
        }
        EXPECT_EQ(toastText(), c.failure ? languageText(1201) : QString());
        EXPECT_EQ(tracking.size(), c.toTracking ? 1 : 0);
        if (c.toTracking) {
            EXPECT_EQ(tracking.first().first().toJsonObject(), c.reply); // the whole reply
        }
    }
}

TEST_F(FaceHubTest, TunnelRoadRefusesWithoutSessionAndParsesReplyTexts)
{
    EXPECT_FALSE(hub.OnOperateRsp(QJsonObject{{"msgType", "AI_x"}}));
    EXPECT_EQ(hub.currentDevice(), nullptr);
    DeviceIteminfo device(false);
    EXPECT_FALSE(hub.OnOperateRsp(QJsonObject{{"msgType", "AI_x"}}, &device)); // no device object, no session
    EXPECT_EQ(hub.currentDevice(), &device);

    hub.routeTunnelReply("<html>not json", &device);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toInt(), 0);
    EXPECT_EQ(toastText(), languageText(1201));
    hub.routeTunnelReply(QJsonDocument(reply("EmapTracking_getSnapedFaces_ZEZ", 0)).toJson(), &device);
    EXPECT_EQ(tracking.size(), 1);
}

// A device reached on its SDK port has its group query sent through the
// hub's tunnel; the effective port type decides ("auto" reaches the SDK
// port), not the type the user chose at login.
TEST_F(FaceHubTest, GroupQueryTakesTheTunnelForSdkDevices)
{
    struct TunnelEnv : DeviceApiEnv {
        QList<QByteArray> sent;
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            sent << QByteArray(bytes, length);
            return 0;
        }
    } env;
    DeviceApiEnv::install(&env);
    ydDev conn(99);
    int session = 0;
    struct Case {
        int loginPortType;
        int portType;
        bool tunnel;
    };
    const Case cases[] = {{2, 2, true}, {3, 2, true}, {0, 0, false}, {1, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.loginPortType) + "/" + std::to_string(c.portType));
        env.sent.clear();
        DeviceIteminfo device(false);
        device.m_loginPortType = c.loginPortType;
        device.m_portType = c.portType;
        device.m_conn = &conn;
        device.m_httpClientSession = &session;
        FaceOperateObj::getFaceGroupConfigReq(&hub, &device, "FDGroup_getInitGroupConfig_ZEZ", 123);
        EXPECT_EQ(env.sent.size(), c.tunnel ? 1 : 0);
        if (c.tunnel && !env.sent.isEmpty()) {
            const QJsonObject body = QJsonDocument::fromJson(env.sent.first()).object();
            EXPECT_EQ(body.value("msgType").toString(), "AI_getGroupConfig");
            EXPECT_EQ(body.value("data").toObject().value("MsgId").toString(), "FDGroup_getInitGroupConfig_ZEZ");
            EXPECT_EQ(hub.currentDevice(), &device);
        }
        device.m_conn = nullptr;
        device.m_httpClientSession = nullptr;
    }
    DeviceApiEnv::install(nullptr);
}

// The record hands its SDK tunnel replies on by their MsgId: ours ("ZEZ")
// to its hub, the alarm ones to the program's; everything else stays with
// the record.
TEST(FaceHubTunnelIntake, TheRecordForwardsOnlyOurRepliesToAHub)
{
    struct ForwardEnv : DeviceRecordEnv {
        QList<QPair<DeviceIteminfo *, QByteArray>> forwarded;
        void faceHttpClientReply(DeviceIteminfo *device, QDevDataEvent *event) override
        {
            forwarded.append({device, event->payload()});
        }
    } env;
    DeviceRecordEnv::install(&env);
    DeviceIteminfo device(false);
    ydDev conn(99);
    device.m_enabled = true;
    device.m_conn = &conn; // a record without its device object takes no events
    FaceOperateObj *hub = FaceOperateObj::createForDevice(&device);
    QSignalSpy upgrade(&device, &DeviceIteminfo::FtpUpgradeData);
    QSignalSpy web(&device, &DeviceIteminfo::faceWebParam);
    enum To { Hub, Global, Upgrade, Web, Nowhere };
    struct Case {
        const char *text;
        bool withHub;
        To to;
    };
    const Case cases[] = {
        {R"({"msgType":"AI_getGroupConfig","data":{"MsgId":"FDGroup_getGroupConfig_ZEZ","Result":0}})", true, Hub},
        {R"({"msgType":"AI_x","data":{"MsgId":"FaceAlarm_x_ZEZ"}})", true, Global},
        {R"({"msgType":"getFtpUpgradeInfo","data":{"MsgId":"Up_ZEZ"}})", true, Upgrade},
        {R"({"msgType":"AI_x","data":{"MsgId":"FaceID_x_zez"}})", true, Web},
        {R"({"data":{"MsgId":"FaceID_x_ZEZ"}})", true, Web},
        {R"({"msgType":"AI_x","data":{"MsgId":"FaceID_x_ZEZ"}})", false, Web},
        {"not json", true, Nowhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        env.forwarded.clear();
        upgrade.clear();
        web.clear();
        device.m_faceOperate = c.withHub ? hub : nullptr;
        const QByteArray text(c.text);
        QDevDataEvent *e = QDevDataEvent::bytes(FaceOperateObj::kTunnelReplyEvent, text.constData(), text.size(),
                                                &device);
        QCoreApplication::sendEvent(&device, e);
        delete e;
        EXPECT_EQ(env.forwarded.size(), c.to == Hub || c.to == Global ? 1 : 0);
        if (!env.forwarded.isEmpty()) {
            EXPECT_EQ(env.forwarded.first().first, c.to == Hub ? &device : nullptr);
            EXPECT_EQ(env.forwarded.first().second, text);
        }
        EXPECT_EQ(upgrade.size(), c.to == Upgrade ? 1 : 0);
        EXPECT_EQ(web.size(), c.to == Web ? 1 : 0);
    }
    device.m_faceOperate = nullptr;
    device.m_conn = nullptr;
    DeviceRecordEnv::install(nullptr);
}

TEST(FaceHubLife, AHubGoesWithItsDevice)
{
    auto *device = new DeviceIteminfo(false);
    QPointer<FaceOperateObj> hub = FaceOperateObj::createForDevice(device);
    EXPECT_EQ(hub->owner(), device);
    delete device;
    EXPECT_TRUE(hub.isNull());
}

// Replies of index 273 reach the hub of the device whose request it was.
TEST_F(DeviceApiTest, FaceRepliesReachTheDevicesHub)
{
    FaceOperateObj *hub = FaceOperateObj::createForDevice(dev);
    dev->m_faceOperate = hub;
    QSignalSpy tracking(hub, &FaceOperateObj::EmapTracking_Rsp);
    QSignalSpy failed(hub, &FaceOperateObj::Req_Failed);
    setDevice({{"ai_snaps", QJsonArray{}}});
    const QJsonObject add{{"msgType", "AI_addCompareFaces"},
                          {"data", QJsonObject{{"MsgId", "EmapTracking_Add_ComparePic_ZEZ"},
                                               {"FaceInfo", QJsonArray{QJsonObject{{"Image1", "AAAA"}}}}}}};
    ASSERT_TRUE(dev->m_httpObj->postJson("/API/AI/CompareFaces/Add", add, 273, 20));
    ASSERT_TRUE(yd::test::waitUntil([&] { return tracking.size() == 1; }));
    EXPECT_EQ(hub->currentDevice(), dev);
    const QJsonObject data = tracking.first().first().toJsonObject().value("data").toObject();
    EXPECT_EQ(data.value("FaceInfo").toArray().first().toObject().value("Id").toInt(), 1);
    // A search for a face the device never registered is refused by "Result".
    const QJsonObject search{{"msgType", "AI_searchSnapedFaces"},
                             {"data", QJsonObject{{"MsgId", "EmapTracking_SnapedFacesCompare_ZEZ"},
                                                  {"FaceInfo", QJsonArray{QJsonObject{{"Id", 99}}}}}}};
    ASSERT_TRUE(dev->m_httpObj->postJson("/API/AI/SnapedFaces/Search", search, 273, 20));
    ASSERT_TRUE(yd::test::waitUntil([&] { return failed.size() == 1; }));
    EXPECT_EQ(failed.first().first().toInt(), 273);
    EXPECT_EQ(recEnv.count("toast"), 0); // the hub's toast is the program's, not the record's
}

// A failure that names no request (an HTTP error page in JSON, a reply that
// is no JSON, a time-out, a queued request the client could not send any
// more) reaches the pages with the MsgId of the request it answers, so that
// of two pages sharing the index only the one that asked takes it.
TEST_F(DeviceApiTest, AFailedFaceRequestNamesTheRequestItAnswers)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    FaceOperateObj *hub = FaceOperateObj::createForDevice(dev);
    dev->m_faceOperate = hub;
    QSignalSpy failed(hub, &FaceOperateObj::Req_FailedReply);
    struct Case {
        const char *what;
        QJsonObject mode; // of the request's path
        bool queuedAndRefused;
    };
    const Case cases[] = {
        {"HTTP error page in JSON", {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}},
         false},
        {"not JSON", {{"mode", "nonjson"}}, false},
        {"time-out", {{"mode", "silence"}}, false},
        {"refused after waiting in the queue", {}, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        failed.clear();
        const QString path = QStringLiteral("/API/AI/Case%1").arg(++n);
        const QString msgId = QStringLiteral("Attendance_Case%1_ZEZ").arg(n);
        const QJsonObject body{{"msgType", "AI_x"}, {"data", QJsonObject{{"MsgId", msgId}}}};
        if (c.queuedAndRefused) {
            // Behind a slow request; the record then logs in again through
            // the SDK alone, so the client sends nothing more.
            mode("/API/Slow", "silence");
            dev->postHttpRequest("/API/Slow", QJsonObject(), 102, 20);
            dev->postHttpRequest(path, body, 102, 20);
            ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/Slow"); }));
            dev->m_portType = 2;
        } else {
            QJsonObject m = c.mode;
            m.insert("path", path);
            sim.command("http_api", "mode", m);
            ASSERT_TRUE(dev->m_httpObj->postJson(path, body, 102, 20));
            ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains(path); }));
        }
        QCoreApplication::processEvents();
        clock.advance(21000);
        dev->m_httpObj->httpTimeout();
        const bool named = yd::test::waitUntil([&] {
            for (const QList<QVariant> &f : failed)
                if (f.at(1).toString() == msgId)
                    return true;
            return false;
        });
        dev->m_portType = 0;
        EXPECT_TRUE(named) << failed.size() << " failures, none naming " << msgId.toStdString();
        if (!named)
            continue;
        EXPECT_EQ(failed.last().at(0).toInt(), 102);
        EXPECT_EQ(failed.last().at(2).value<DeviceIteminfo *>(), dev);
        EXPECT_FALSE(paths().contains(path) && c.queuedAndRefused);
    }
}

// Every family of pages gets its replies, the first name in the router's
// order winning; index 104 selects the database dialogs unless an earlier
// name is in the MsgId.
TEST_F(FaceHubTest, EachFamilyGetsItsReplies)
{
    const QList<QPair<const char *, QSignalSpy *>> spies = {
        {"FaceID", new QSignalSpy(&hub, &FaceOperateObj::FaceID_Req)},
        {"SelDevPicDialog", new QSignalSpy(&hub, &FaceOperateObj::SelDevPicDialog_Req)},
        {"Repeat", new QSignalSpy(&hub, &FaceOperateObj::RepeatVisitor_rsp)},
        {"Attendance", new QSignalSpy(&hub, &FaceOperateObj::Attendance_Req)},
        {"AddFace", new QSignalSpy(&hub, &FaceOperateObj::FaceConfigAddFaceDialog)},
        {"DataBase", new QSignalSpy(&hub, &FaceOperateObj::DBOperatRespondProcess)},
        {"DeviceDialog", new QSignalSpy(&hub, &FaceOperateObj::FaceConfigFaceReq)},
        {"Recognition", new QSignalSpy(&hub, &FaceOperateObj::QueryFacePicRes)},
        {"ConfigImage", new QSignalSpy(&hub, &FaceOperateObj::FaceConfigImage)},
        {"ItemInfo", new QSignalSpy(&hub, &FaceOperateObj::FaceItemInfo_Req)},
        {"Personnel", new QSignalSpy(&hub, &FaceOperateObj::OnPersonnelManagementReq)},
        {"Clock", new QSignalSpy(&hub, &FaceOperateObj::SendRecordObj)},
        {"Calculat", new QSignalSpy(&hub, &FaceOperateObj::SendCalculatObj)},
        {"CurModel", new QSignalSpy(&hub, &FaceOperateObj::SendUpdataModel)},
        {"Tracking", new QSignalSpy(&hub, &FaceOperateObj::EmapTracking_Rsp)},
    };
    struct Case {
        const char *msgId;
        int index;
        const char *family; // null: dropped
    };
    const Case cases[] = {
        {"FaceID_Add_ComparePic_ZEZ", 100, "FaceID"},
        {"SelDevPicDialog_x_ZEZ", 101, "SelDevPicDialog"},
        {"RepeatVisitor_x_ZEZ", 102, "Repeat"},
        {"Attendance_Clock_ZEZ", 103, "Attendance"},
        {"FaceConfigAddFaceDialog_x_ZEZ", 105, "AddFace"},
        {"DataBase_backup_ZEZ", 100, "DataBase"},
        {"", 104, "DataBase"},
        {"FaceID_x_ZEZ", 104, "FaceID"},
        {"FaceConfigDeviceDialog_x_ZEZ", 106, "DeviceDialog"},
        {"Recognition_x_ZEZ", 107, "Recognition"},
        {"FaceConfigImage_x_ZEZ", 108, "ConfigImage"},
        {"FaceItemInfo_x_ZEZ", 109, "ItemInfo"},
        {"PersonnelManagement_x_ZEZ", 134, "Personnel"},
        {"Clock_x_ZEZ", 135, "Clock"},
        {"Calculat_x_ZEZ", 136, "Calculat"},
        {"getCurModel_ZEZ", 137, "CurModel"},
        {"EmapTracking_x_ZEZ", 273, "Tracking"},
        {"Nobody_ZEZ", 100, nullptr},
        {"", 100, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.msgId) + " / " + std::to_string(c.index));
        for (auto &s : spies)
            s.second->clear();
        hub.routeReply(reply(c.msgId, 0), nullptr, 0, true, c.index);
        for (auto &s : spies)
            EXPECT_EQ(s.second->size(), c.family && QByteArray(c.family) == s.first ? 1 : 0) << s.first;
    }
    // The database family gets the transport result to judge for itself.
    QSignalSpy *db = spies[5].second;
    db->clear();
    hub.routeReply(QJsonObject(), nullptr, 2, true, 104);
    ASSERT_EQ(db->size(), 1);
    EXPECT_EQ(db->first().at(1).toInt(), 2);
    EXPECT_EQ(failed.size(), 0);
    for (auto &s : spies)
        delete s.second;
}

class FaceGroupCacheTest : public FaceHubTest {
protected:
    void SetUp() override
    {
        FaceHubTest::SetUp();
        device.m_id = 42;
        DeviceLoginMode = 0;
        FaceGroupHooks::get().channelsOfDevice = [this](quint64 id) {
            return id == 42 ? channels : QList<quint64>();
        };
        FaceGroupHooks::get().switchedOffGroups = [this](quint64 channel, bool plate) {
            return channel == 11 ? (plate ? plateOff : faceOff) : QString();
        };
    }
    void TearDown() override
    {
        FaceGroupHooks::get() = FaceGroupHooks();
        DeviceLoginMode = 0;
        FaceHubTest::TearDown();
    }
    static QJsonObject groups(const char *msgId, const QJsonArray &list)
    {
        return QJsonObject{{"data", QJsonObject{{"MsgId", msgId}, {"Result", 0}, {"Group", list}}}};
    }
    DeviceIteminfo device{false};
    QList<quint64> channels{11, 12};
    QString faceOff, plateOff;
};

// Library names come from the device: their control characters (a NUL cuts
// a name wherever it goes on as C text) are dropped as they are read.
TEST_F(FaceGroupCacheTest, LibraryNamesAreTakenWithoutControlCharacters)
{
    const QString nul(QChar(0));
    const QJsonArray list{QJsonObject{{"Id", 7}, {"Name", "Sta" + nul + "ff\x01\x7f/<b>x</b>\n"}}};
    hub.routeReply(groups("FDGroup_getGroupConfig_ZEZ", list), &device, 0, true, -1);
    EXPECT_EQ(device.m_aiGroupMap.value(7), "Staff/<b>x</b>");
    hub.routeReply(groups("PlateGroup_getInitGroupConfig_ZEZ", list), &device, 0, false, -1);
    EXPECT_EQ(device.m_aiGroupMap2.value(7), "Staff/<b>x</b>");
}

TEST_F(FaceGroupCacheTest, AReplyReplacesTheGroupsAndTheFirstChannelSwitchesAlarmsOff)
{
    QSignalSpy all(&hub, &FaceOperateObj::updateAlarmGrpReq);
    QSignalSpy pics(&hub, &FaceOperateObj::updateFaceAlarmGrpReq);
    faceOff = "4-x-";
    QMap<qint64, bool> seenAtSignal;
    QObject::connect(&hub, &FaceOperateObj::updateAlarmGrpReq, [&] { seenAtSignal = device.m_faceAlarmGroups; });
    const QJsonArray list{QJsonObject{{"Id", 4}, {"Name", "Stranger"}}, QJsonObject{{"Id", 0}, {"Name", "zero"}},
                          QJsonObject{{"Id", 7}, {"Name", "first"}}, QJsonObject{{"Id", 7}, {"Name", "later"}},
                          QJsonObject{{"Id", "8589934593"}, {"Name", "wide"}}};
    device.m_faceAlarmGroups = {{99, true}};
    hub.routeReply(groups("FDGroup_getGroupConfig_ZEZ", list), &device, 0, true, -1);
    EXPECT_EQ(device.m_faceGroups.size(), 4);
    EXPECT_EQ(device.m_faceGroups.value(7).value("Name").toString(), "later");
    EXPECT_TRUE(device.m_faceGroups.contains(8589934593LL)) << "ids are 64-bit";
    const QMap<qint64, bool> expected{{0, true}, {4, false}, {7, true}, {8589934593LL, true}};
    EXPECT_EQ(device.m_faceAlarmGroups, expected);
    EXPECT_EQ(device.m_aiGroupMap.value(7), "later");
    EXPECT_EQ(device.m_aiGroupMap.value(8589934593LL), "wide") << "a wide id keeps its name under its own id";
    EXPECT_EQ(device.m_aiGroupMap.value(1), QString()) << "and is not taken for group 1";
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().first().toULongLong(), 42u);
    EXPECT_EQ(seenAtSignal, (QMap<qint64, bool>{{99, true}})) << "the signal comes before the alarm switches";
    EXPECT_EQ(pics.size(), 0);

    // The two picture variants of the AI search page.
    all.clear();
    hub.routeReply(groups("FDGroup_getPic1_ZEZ", list), &device, 0, true, -1);
    hub.routeReply(groups("FDGroup_getPic0_ZEZ", list), &device, 0, true, -1);
    EXPECT_EQ(all.size(), 0);
    ASSERT_EQ(pics.size(), 2);
    EXPECT_TRUE(pics.at(0).at(1).toBool());
    EXPECT_FALSE(pics.at(1).at(1).toBool());

    // Plates: their own maps and text.
    plateOff = "21";
    hub.routeReply(groups("PlateGroup_getInitGroupConfig_ZEZ", {QJsonObject{{"Id", 21}}, QJsonObject{{"Id", 22}}}),
                   &device, 0, false, -1);
    EXPECT_EQ(device.m_plateGroups.size(), 2);
    EXPECT_EQ(device.m_plateAlarmGroups, (QMap<qint64, bool>{{21, false}, {22, true}}));
    EXPECT_EQ(device.m_faceGroups.size(), 4) << "faces untouched";
}

// The switched-off text names groups by number; nothing else in it, empty
// parts included, may silence a group (group 0 least of all).
TEST_F(FaceGroupCacheTest, OnlyNumericPartsSwitchGroupsOff)
{
    const QJsonArray list{QJsonObject{{"Id", 0}}, QJsonObject{{"Id", 3}}, QJsonObject{{"Id", 7}},
                          QJsonObject{{"Id", 12}}};
    struct Case {
        const char *off;
        QList<qint64> silenced;
    };
    const Case cases[] = {
        {"", {}},
        {"3-7-12", {3, 7, 12}},
        {"4-x-", {}},
        {"x-3", {3}},
        {"-7-", {7}},
        {"0", {0}},
        {"3a-12", {12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.off);
        faceOff = c.off;
        plateOff = c.off;
        hub.routeReply(groups("FDGroup_getGroupConfig_ZEZ", list), &device, 0, true, -1);
        hub.routeReply(groups("PlateGroup_getInitGroupConfig_ZEZ", list), &device, 0, false, -1);
        QMap<qint64, bool> expected;
        for (qint64 id : {0, 3, 7, 12})
            expected.insert(id, !c.silenced.contains(id));
        EXPECT_EQ(device.m_faceAlarmGroups, expected);
        EXPECT_EQ(device.m_plateAlarmGroups, expected);
    }
}

TEST_F(FaceGroupCacheTest, NoChannelsOrDeviceLoginKeepsTheAlarmSwitches)
{
    const QJsonArray list{QJsonObject{{"Id", 3}}};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        DeviceLoginMode = mode;
        channels = mode == 0 ? QList<quint64>() : QList<quint64>{11};
        faceOff = "3";
        device.m_faceAlarmGroups = {{9, false}};
        hub.routeReply(groups("FDGroup_getGroupConfig_ZEZ", list), &device, 0, true, -1);
        EXPECT_TRUE(device.m_faceGroups.contains(3));
        EXPECT_EQ(device.m_faceAlarmGroups, (QMap<qint64, bool>{{9, false}}));
    }
}

// A group query the device refused (its "Result" not 0) reaches the cache
// unchecked on the silent indices and the tunnel's initial query: the
// groups and alarm switches known so far must stay.
TEST_F(FaceGroupCacheTest, ARefusedQueryKeepsTheKnownGroups)
{
    QSignalSpy all(&hub, &FaceOperateObj::updateAlarmGrpReq);
    QSignalSpy pics(&hub, &FaceOperateObj::updateFaceAlarmGrpReq);
    struct Case {
        const char *msgId;
        QJsonValue result;
        bool check;
        bool kept;
    };
    const Case cases[] = {
        {"FDGroup_getInitGroupConfig_ZEZ", 5, false, true},
        {"FDGroup_getInitGroupConfig_ZEZ", -1, true, true}, // the tunnel's initial query is not checked
        {"FDGroup_getPic1_ZEZ", 2, false, true},
        {"PlateGroup_getInitGroupConfig_ZEZ", 5, false, true},
        {"FDGroup_getInitGroupConfig_ZEZ", 0, false, false},
        {"PlateGroup_getInitGroupConfig_ZEZ", QJsonArray{1}, false, false}, // per-item answers are no refusal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.msgId) + " " + QJsonDocument(QJsonArray{c.result}).toJson(QJsonDocument::Compact).toStdString());
        all.clear();
        pics.clear();
        device.m_faceGroups = {{3, QJsonObject{{"Id", 3}}}};
        device.m_plateGroups = {{5, QJsonObject{{"Id", 5}}}};
        device.m_faceAlarmGroups = {{3, false}};
        device.m_plateAlarmGroups = {{5, false}};
        QJsonObject reply{{"data", QJsonObject{{"MsgId", c.msgId}, {"Result", c.result}}}};
        hub.routeReply(reply, &device, 0, c.check, -1);
        const bool plate = QByteArray(c.msgId).startsWith("Plate");
        EXPECT_EQ((plate ? device.m_plateGroups : device.m_faceGroups).isEmpty(), !c.kept);
        EXPECT_EQ((plate ? device.m_plateAlarmGroups : device.m_faceAlarmGroups).isEmpty(), !c.kept);
        EXPECT_EQ(all.size() + pics.size(), c.kept ? 0 : 1);
    }
}

TEST_F(FaceHubTest, ComparePictureLists)
{
    auto pic = [](int id, bool sel = false) { return QJsonObject{{"UIid", id}, {"bSelOnUi", sel}, {"p", id * 10}}; };
    hub.m_comparePics2 = {pic(1), pic(2), pic(3)};
    hub.removeComparePics({pic(2), QJsonObject{{"UIid", 3}}});
    EXPECT_EQ(hub.m_comparePics2, (QList<QJsonObject>{pic(1)})) << "the first list is empty: the second";
    hub.m_comparePics = {pic(5), pic(6), pic(7)};
    hub.markSelectedOnUi({QJsonObject{{"UIid", 6}}});
    EXPECT_EQ(hub.m_comparePics, (QList<QJsonObject>{pic(5, false), pic(6, true), pic(7, false)}));
    hub.removeComparePics({QJsonObject{{"UIid", 5}}});
    EXPECT_EQ(hub.m_comparePics.size(), 2);
    EXPECT_EQ(hub.m_comparePics2.size(), 1) << "the second list is left alone";
}

// The face group query over HTTP reaches the program's hub with index 99;
// a second one while the first is out is not sent.
TEST_F(DeviceApiTest, FaceGroupQueryGoesOverHttpOnceAtATime)
{
    setDevice({{"ai_face_groups", QJsonArray{QJsonObject{{"Id", 12}, {"Name", "Staff"}}}},
               {"ai_plate_groups", QJsonArray{QJsonObject{{"Id", 3}, {"Name", "Cars"}}}}});
    FaceOperateObj hub;
    FaceOperateObj::getFaceGroupConfigReq(&hub, dev, "FDGroup_getGroupConfig_ZEZ", 99);
    FaceOperateObj::getFaceGroupConfigReq(&hub, dev, "FDGroup_getGroupConfig_ZEZ", 99);
    FaceOperateObj::getPlateGroupConfigReq(&hub, dev, "PlateGroup_getInitGroupConfig_ZEZ", 223);
    ASSERT_TRUE(settle());
    EXPECT_EQ(paths().count("/API/AI/FDGroup/Get"), 1);
    const QJsonObject body = lastBody("/API/AI/FDGroup/Get");
    EXPECT_EQ(body.value("msgType").toString(), "AI_getGroupConfig");
    EXPECT_EQ(body.value("data").toObject().value("TypeFlags").toInt(), 1);
    EXPECT_EQ(lastBody("/API/AI/PlateGroup/Get").value("version").toString(), "1.0");
    QList<Call> replies;
    for (const Call &c : apiEnv.hub.calls)
        replies << c;
    ASSERT_EQ(replies.size(), 2);
    for (const Call &c : replies)
        hub.routeReply(c.obj, dev, c.a, c.what == "reported", c.b);
    EXPECT_EQ(dev->m_faceGroups.value(12).value("Name").toString(), "Staff");
    EXPECT_EQ(dev->m_plateGroups.value(3).value("Name").toString(), "Cars");
}

} // namespace

// The losses of a device's SDK session cost this hub only its own requests
// out on that device: an unreadable answer the oldest of them, the session's
// end all of them. Requests answered by their MsgId, or past the pages'
// request time-out, are no longer out, and a loss while nothing of the hub
// waits is another asker's: no toast, no failure.
TEST(FaceHubTunnel, LostAnswersFailTheRequestsTheyCost)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    struct TunnelEnv : DeviceApiEnv {
        int sendSessionData(DeviceIteminfo *, void *, const char *, int) override { return 0; }
    } tunnel;
    DeviceApiEnv *restore = DeviceApiEnv::instance();
    DeviceApiEnv::install(&tunnel);
    DeviceIteminfo a(false), b(false);
    for (DeviceIteminfo *d : {&a, &b}) {
        d->m_portType = 2;
        d->m_conn = reinterpret_cast<ydDev *>(0x1);
        d->m_httpClientSession = reinterpret_cast<void *>(0x2);
    }
    FaceOperateObj hub;
    QSignalSpy failed(&hub, &FaceOperateObj::Req_FailedReply);
    QSignalSpy toasted(&hub, &FaceOperateObj::Req_Failed);
    auto ask = [&](DeviceIteminfo *d, const char *msgId) {
        return hub.OnOperateRsp(QJsonObject{{"msgType", "AI_x"}, {"data", QJsonObject{{"MsgId", msgId}}}}, d);
    };
    // Given up by its page long ago.
    ASSERT_TRUE(ask(&a, "Attendance_A0_ZEZ"));
    clock.advance(FaceOperateObj::kTunnelRequestMs + 1000);
    ASSERT_TRUE(ask(&a, "Attendance_A1_ZEZ"));
    ASSERT_TRUE(ask(&b, "Attendance_B1_ZEZ"));
    ASSERT_TRUE(ask(&a, "Attendance_A2_ZEZ"));
    ASSERT_TRUE(ask(&a, "Attendance_A3_ZEZ"));
    hub.routeTunnelReply(QJsonDocument(QJsonObject{{"data", QJsonObject{{"MsgId", "Attendance_A2_ZEZ"}}}}).toJson(),
                         &a);
    EXPECT_EQ(hub.tunnelRequestsOut(), 3);

    struct Case {
        const char *what;
        DeviceIteminfo *device;
        bool ended;
        QStringList lost;
    } cases[] = {
        {"an unreadable answer", &a, false, {"Attendance_A1_ZEZ"}},
        {"the session's end", &a, true, {"Attendance_A3_ZEZ"}},
        {"the end again, nothing out", &a, true, {}},
        {"the other device's unreadable answer", &b, false, {"Attendance_B1_ZEZ"}},
        {"nothing out on it any more", &b, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        failed.clear();
        toasted.clear();
        hub.tunnelAnswerLost(c.device, c.ended);
        QStringList lost;
        for (const QList<QVariant> &f : failed) {
            EXPECT_EQ(f.at(0).toInt(), 0);
            EXPECT_EQ(f.at(2).value<DeviceIteminfo *>(), c.device);
            lost << f.at(1).toString();
        }
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(toasted.size(), c.lost.isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(hub.tunnelRequestsOut(), 0);
    for (DeviceIteminfo *d : {&a, &b}) {
        d->m_conn = nullptr;
        d->m_httpClientSession = nullptr;
    }
    DeviceApiEnv::install(restore);
}
