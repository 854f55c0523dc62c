// The AI request hub: which replies count as failed (toast and Req_Failed
// with the request index), which page family a reply goes to, the tunnel
// road's refusals and reply texts, and replies of request index 273 that
// reach a device's hub through its record over real HTTP.

#include "deviceapi_test_support.h"

#include "faceoperateobj.h"
#include "model_msghelper.h"
#include "widget_popup.h"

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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tracking.clear();
        failed.clear();
        if (toasts.popup())
            toasts.popup()->hide();
        hub.routeReply(c.reply, nullptr, c.res, c.check, c.index);
        EXPECT_EQ(failed.size(), c.failure ? 1 : 0);
        if (c.failure)
            EXPECT_EQ(failed.first().first().toInt(), c.index);
        EXPECT_EQ(toastText(), c.failure ? languageText(1201) : QString());
        EXPECT_EQ(tracking.size(), c.toTracking ? 1 : 0);
        if (c.toTracking)
            EXPECT_EQ(tracking.first().first().toJsonObject(), c.reply); // the whole reply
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

} // namespace
