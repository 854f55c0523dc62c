// Requests of a device record go out through its queue; each reply reaches
// the consumer that its request index names, over real HTTP to the
// simulated device.
#include "deviceapi_test_support.h"

#include "device_login_mode.h"
#include "yd_clock.h"

using namespace apitest;

namespace {

// Records which reply signal of the record fired, with its index.
struct SignalLog {
    // Each entry pairs a signal's name with a number. For signals that carry a caller value the
    // number is index plus value, so index 152 with value 1000000 is logged as 1000152 and one
    // figure shows that both came back.
    QList<QPair<QString, int>> hits;
    // The lambdas keep this object's address, so a log has to stay where it was built for as long
    // as the record may still emit.
    explicit SignalLog(DeviceIteminfo *d)
    {
// The macro turns the signal's own name into the logged text, so the expected tables below must
// spell the names exactly as the record declares them.
#define LOG3(sig) QObject::connect(d, &DeviceIteminfo::sig, [this](int i, QJsonObject, int) { hits.append({#sig, i}); })
#define LOG4(sig)                                                                                                  \
    QObject::connect(d, &DeviceIteminfo::sig, [this](int i, QJsonObject, int, qlonglong p) { hits.append({#sig, int(i + p)}); })
        LOG3(sendHttpObjSigConfig);
        LOG3(sendHttpObjSigAlarmWidget);
        LOG3(sendHttpObjSigSetupWidget);
        LOG3(sendHttpObjSigSceneCountWidget);
        LOG3(sendHttpObjSigCognition);
        LOG3(sendHttpObjSigChangeGroup);
        LOG3(sendHttpObjSigAISceneCC);
        LOG3(sendHttpObjSigPreviewPTZ);
        LOG3(sendHttpObjSigVideoSetting);
        LOG3(sendPlayBackPic);
        LOG3(sendPicimage);
        LOG3(sendRemoteLog);
        LOG3(sendSearchTagPlayBack);
        LOG3(sendAddTagName);
        LOG3(sendModifyTagName);
        LOG3(sendDelTagPlayBack);
        LOG3(sendGetPreviewTimeSeq);
        LOG3(SetEncyPwdSuccess);
        LOG3(sendSwitchRemoteSetting);
        LOG3(sendSwitchStatusInfo);
        LOG3(sendGetRangeRes);
        LOG3(sendGetPasswordRuleRes);
        LOG3(sendGetPublicKeyRes);
        LOG3(getRecoverPwdRangeRes);
        LOG3(recvSetRecoverPwd);
        LOG3(getDevChannelInfo);
        LOG3(sendLPDetectHttpObjSig);
        LOG3(getPlateByIdRes);
        LOG3(SearchAISceneFaceCount);
        LOG3(sendPromptsPageRes);
        LOG3(SendHttpZeroChnInfo);
        LOG3(SendHttpkomandInfo);
        LOG3(addPlatePicRes);
        LOG3(SendHttpDevInfo);
        LOG3(sendftpUpgradeInfo);
        LOG3(SendHttpLightInfo);
        LOG3(SendDeviceConfig);
        LOG3(sendVoiceChangeInfo);
        LOG3(searchPlateRes);
        LOG3(searchPicbyID);
        LOG3(sendSetEventLockState);
        // The month replies: the listener takes the caller value as the page
        // that asked does (the values of these tests are no records, so
        // nothing must free them).
#define LOG4TAKE(sig)                                                                                              \
    QObject::connect(d, &DeviceIteminfo::sig, [this, d](int i, QJsonObject, int, qlonglong p) {                     \
        d->takeCallerObject(i, p);                                                                                  \
        hits.append({#sig, int(i + p)});                                                                            \
    })
        LOG4TAKE(sendGetPicRecordByMonth);
        LOG4TAKE(sendGetTagRecordByMonth);
        LOG4(sendGetReordDevTime);
        LOG4(sendSwitchPollReply);
        LOG4TAKE(LicensePlateMonthRes);
        LOG4TAKE(FaceMonthSearchReq);
        LOG4TAKE(RepeatorMonthSearchReq);
        LOG4TAKE(EmapTrackMonthSearchReq);
#undef LOG3
#undef LOG4
#undef LOG4TAKE
        // This signal has two overloads, so the macros cannot take its address. The form with a
        // caller value is logged under a name ending in 4, which lets a test tell which of the two
        // fired.
        QObject::connect(d, QOverload<int, QJsonObject, int>::of(&DeviceIteminfo::sendGetPreviewTime),
                         [this](int i, QJsonObject, int) { hits.append({"sendGetPreviewTime", i}); });
        QObject::connect(d, QOverload<int, QJsonObject, int, qlonglong>::of(&DeviceIteminfo::sendGetPreviewTime),
                         [this](int i, QJsonObject, int, qlonglong p) { hits.append({"sendGetPreviewTime4", int(i + p)}); });
        // This signal and the next two carry no index, so a fixed number is logged for them. The
        // entry proves that the signal fired, not which index the record saw.
        QObject::connect(d, &DeviceIteminfo::SendGetMobiledevInfo, [this](QJsonObject) { hits.append({"SendGetMobiledevInfo", 248}); });
        QObject::connect(d, &DeviceIteminfo::SendSetMobiledevInfo, [this](QJsonObject) { hits.append({"SendSetMobiledevInfo", 249}); });
        QObject::connect(d, &DeviceIteminfo::SendHttpLpdDataBaseInfo, [this](QJsonObject, int) { hits.append({"SendHttpLpdDataBaseInfo", 229}); });
        // The record itself comes first in this signal's arguments, so it does not fit the
        // three-argument macro.
        QObject::connect(d, &DeviceIteminfo::sendUserResq,
                         [this](DeviceIteminfo *, int i, QJsonObject, int) { hits.append({"sendUserResq", i}); });
    }
};

// Checks the table that picks a consumer from the index alone. Some of the indexes without a route
// here, such as 144, 207 and 274, still reach a listener when the request carried a caller value,
// because those replies take another path.
TEST(HttpRouteTable, RangesAreSortedDisjointAndStopBelowTheSequenceRange)
{
    const auto &routes = DeviceIteminfo::httpRoutes();
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(routes.isEmpty());
    for (int i = 0; i < routes.size(); ++i) {
        EXPECT_LE(routes[i].first, routes[i].last);
        // Indexes from 1000 upward are sequence numbers and share one consumer,
        // sendGetPreviewTimeSeq, so a table range reaching 1000 would compete with it.
        EXPECT_LT(routes[i].last, 1000);
        if (i > 0) {
            // The strict comparison rules out a shared index as well as a wrong order: after a
            // range ending at 7 the next may start at 8 but not at 7. An index therefore matches
            // one range at most.
            EXPECT_LT(routes[i - 1].last, routes[i].first);
        }
    }
    // Indexes no page consumes.
    for (int dropped : {-1, 144, 145, 165, 167, 207, 209, 210, 211, 250, 251, 252, 255, 256, 261, 262, 263,
                        274, 275, 278, 500, 999})
        EXPECT_EQ(DeviceIteminfo::httpRouteFor(dropped), nullptr) << dropped;
}

// Sends one request per row through the queue and compares the whole log with the table. A new
// route needs a row here, and a listener in SignalLog if its signal is new.
TEST_F(DeviceApiTest, RepliesReachTheConsumerOfTheirIndex)
{
    const struct {
        int index;
        // Null means that none of the logged signals may fire for the index.
        const char *consumer;
    } cases[] = {
        {1, "sendHttpObjSigConfig"},       {7, "sendHttpObjSigConfig"},          {9, "sendHttpObjSigAlarmWidget"},
        {40, "sendHttpObjSigAlarmWidget"}, {41, "sendHttpObjSigSetupWidget"},    {74, "sendHttpObjSigSetupWidget"},
        {77, "sendHttpObjSigSceneCountWidget"}, {79, "sendHttpObjSigCognition"}, {84, "sendHttpObjSigChangeGroup"},
        {88, "sendHttpObjSigCognition"},   {193, "sendHttpObjSigCognition"},     {94, "sendHttpObjSigAISceneCC"},
        {122, "sendHttpObjSigAISceneCC"},  {268, "sendHttpObjSigAISceneCC"},     {98, "sendHttpObjSigPreviewPTZ"},
        {130, "sendHttpObjSigPreviewPTZ"}, {187, "sendHttpObjSigPreviewPTZ"},    {254, "sendHttpObjSigPreviewPTZ"},
        {115, "sendHttpObjSigVideoSetting"}, {131, "sendPlayBackPic"},          {132, "sendPicimage"},
        {133, "sendRemoteLog"},            {138, "sendSearchTagPlayBack"},       {139, "sendAddTagName"},
        {140, "sendModifyTagName"},        {141, "sendDelTagPlayBack"},          {142, "sendGetPreviewTime"},
        {146, "SetEncyPwdSuccess"},        {160, "sendSwitchRemoteSetting"},     {161, "sendSwitchStatusInfo"},
        {168, "sendSwitchStatusInfo"},
        {163, "sendSwitchRemoteSetting"},  {181, "sendSwitchRemoteSetting"},     {183, "sendSwitchStatusInfo"},
        {242, "sendSwitchRemoteSetting"},  {166, "sendGetRangeRes"},             {169, "sendGetPasswordRuleRes"},
        {170, "sendGetPublicKeyRes"},      {173, "getRecoverPwdRangeRes"},       {176, "recvSetRecoverPwd"},
        {239, "recvSetRecoverPwd"},        {182, "getDevChannelInfo"},           {202, "sendLPDetectHttpObjSig"},
        {205, "getPlateByIdRes"},          {208, "SearchAISceneFaceCount"},      {217, "sendPromptsPageRes"},
        {218, "SendHttpZeroChnInfo"},      {219, "SendHttpZeroChnInfo"},         {222, "SendHttpkomandInfo"},
        {224, "addPlatePicRes"},           {228, "addPlatePicRes"},              {229, "SendHttpLpdDataBaseInfo"},
        {233, "SendHttpDevInfo"},          {244, "sendSetEventLockState"},       {247, "SendHttpLightInfo"},
        {248, "SendGetMobiledevInfo"},     {249, "SendSetMobiledevInfo"},        {260, "SendDeviceConfig"},
        {265, "sendVoiceChangeInfo"},      {272, "sendUserResq"},                {276, "searchPlateRes"},
        {277, "searchPicbyID"},
        {1000, "sendGetPreviewTimeSeq"},   {123456, "sendGetPreviewTimeSeq"},
        // Taken by the record's own handlers, or by nobody: no signal.
        {0, nullptr}, {165, nullptr}, {255, nullptr}, {999, nullptr}, {266, nullptr},
    };
    SignalLog log(dev);
    int posted = 0;
    for (const auto &c : cases) {
        // Path and body are the same for all rows, so nothing but the index can decide where a
        // reply goes.
        dev->postHttpRequest("/API/Echo/Route", QJsonObject{{"version", "1.0"}}, c.index, 20);
        ++posted;
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(requests().size(), posted); // one at a time, each released by its reply
    QList<QPair<QString, int>> expected;
    for (const auto &c : cases)
        if (c.consumer)
            expected.append({c.consumer, c.index});
    // Comparing in order works because the queue sends the next request after the previous reply.
    // The equality also shows that no row fired a second signal and that the null rows fired none.
    EXPECT_EQ(log.hits, expected);
}

// Two hubs listen here, the global one and one set on the record. Indexes 100, 137, 143 and 273
// belong to the record's own receiver, while 99, 123, 223 and 147 go to the global hub even though
// an own receiver is set.
TEST_F(DeviceApiTest, AiRepliesGoToTheHubWithOrWithoutFailureReports)
{
    RecordingAiHub own;
    // The record is given the address of a local, so the requests must be settled before the test
    // body ends.
    dev->setAiReplyReceiver(&own);
    for (int index : {99, 100, 137, 143, 273, 123, 223, 147})
        dev->postHttpRequest("/API/AI/Echo", QJsonObject{{"data", QJsonObject{{"MsgId", "x_ZEZ"}}}}, index, 20);
    ASSERT_TRUE(settle());
    // The second number is the index handed to the hub, which the recorder keeps in b. The global
    // hub gets -1 in place of the request's index, and the recorder writes 0 for a broadcast
    // because that call has no index.
    QList<QPair<QString, int>> global, mine;
    for (const Call &c : apiEnv.hub.calls)
        global.append({c.what, c.b});
    for (const Call &c : own.calls)
        mine.append({c.what, c.b});
    EXPECT_EQ(global, (QList<QPair<QString, int>>{{"reported", -1}, {"silent", -1}, {"silent", -1}, {"broadcast", 0}}));
    EXPECT_EQ(mine, (QList<QPair<QString, int>>{{"reported", 100}, {"reported", 137}, {"reported", 143}, {"reported", 273}}));
}

TEST_F(DeviceApiTest, RepliesWithACallerValueBypassTheQueue)
{
    SignalLog log(dev);
    // The silent path keeps the queue's first request unanswered. Had the direct requests gone
    // through the queue as well, they would be stuck behind it and no signal would fire.
    mode("/API/Queued", "silence");
    dev->postHttpRequest("/API/Queued", QJsonObject(), 5, 20);
    // 150, 169, 181, 183, 241: the switch settings and upgrade dialogs'; 168
    // the status dialog's counter reset; 170 has no route for them.
    for (int index : {142, 144, 145, 150, 152, 161, 167, 168, 169, 181, 183, 207, 241, 250, 251, 252, 274, 170})
        dev->m_httpObj->postJsonWithParam("/API/Param", QJsonObject(), index, 1000000, 20);
    // Eighteen direct requests go out and seventeen signals are expected, because index 170 has no
    // route for replies with a caller value.
    ASSERT_TRUE(yd::test::waitUntil([&] { return log.hits.size() == 17; }));
    QStringList names;
    for (const auto &h : log.hits) {
        names << h.first;
        EXPECT_GE(h.second, 1000000); // the caller value came back
    }
    // Direct requests run side by side: their replies come in any order.
    names.sort();
    // The switch pages share one signal, which is why its name stands here eight times. Sorting
    // keeps duplicates, so the comparison also checks how often each signal fired.
    QStringList expected{"sendGetPreviewTime4", "sendGetPicRecordByMonth", "sendGetTagRecordByMonth",
                         "sendSwitchPollReply", "sendSwitchPollReply", "sendSwitchPollReply", "sendSwitchPollReply",
                         "sendSwitchPollReply", "sendSwitchPollReply", "sendSwitchPollReply", "sendSwitchPollReply",
                         "sendGetReordDevTime", "LicensePlateMonthRes", "FaceMonthSearchReq",
                         "FaceMonthSearchReq", "RepeatorMonthSearchReq", "EmapTrackMonthSearchReq"};
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(dev->m_serial->size(), 1); // the queued request still waits for its own reply
}

// A request with a caller value that the client gave up on comes back
// without the value. A switch page's (a status poll's, the settings
// dialog's) goes to the switch pages' route with the value the client
// echoed, neither to the windows listening for its index nor to the queue
// waiting for a reply of that index; the others' go to their index's own
// route, where their askers look for them.
TEST_F(DeviceApiTest, TimedOutCallerValueRequestsGoWhereTheirAskersLook)
{
    // The hand-driven clock lets the requests expire at once instead of after a real wait.
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    SignalLog log(dev);
    mode("/API/Param", "silence");
    mode("/API/Queued", "silence");
    // This request shares index 152 with a direct one below but has the longer limit of 60. If the
    // expired direct request were taken for its reply, the queue would be empty at the end.
    dev->postHttpRequest("/API/Queued", QJsonObject(), 152, 60);
    for (int index : {152, 161, 169, 142})
        dev->m_httpObj->postJsonWithParam("/API/Param", QJsonObject(), index, 1000000, 20);
    // Four direct requests and the queued one make five. Waiting until the device has seen them
    // all ensures that each is pending before the clock moves.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requests().size() == 5; }));
    // The clock counts milliseconds and the limits seconds: 21000 is past the direct requests' 20
    // and well short of the queued request's 60.
    clock.advance(21000);
    dev->m_httpObj->httpTimeout();
    QStringList hits;
    for (const auto &h : log.hits)
        hits << QString("%1 %2").arg(h.first).arg(h.second);
    // The order in which the client gives up on requests is not part of the rule, so the entries
    // are sorted before they are compared.
    hits.sort();
    // Index 142 arrives through the overload without a caller value, so its number stays 142. The
    // three switch requests still show the value, as in 1000000 + 152 = 1000152.
    EXPECT_EQ(hits.join(", ").toStdString(),
              "sendGetPreviewTime 142, sendSwitchPollReply 1000152, sendSwitchPollReply 1000161, "
              "sendSwitchPollReply 1000169");
    EXPECT_EQ(dev->m_serial->size(), 1); // the queued request still waits for its own reply
}

// A base information request that times out must leave the record's data as it was and still let
// the next queued request go.
TEST_F(DeviceApiTest, FailedBaseInformationOnlyAdvancesTheQueue)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    mode("/API/SystemInfo/Base/Get", "silence");
    // A marker value: if the failed reply were read as device data, the version would no longer be
    // V0.
    dev->m_version = "V0";
    dev->queryHttpBaseInfo(0);
    dev->queryHttpBaseInfo(238);
    // Two queries were made but one request has arrived, since the second waits in the queue for
    // the first to end.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requests().size() == 1; }));
    clock.advance(21000);
    dev->m_httpObj->httpTimeout();
    ASSERT_TRUE(settle());
    // The second path appears only because the expired first request was released from the queue.
    EXPECT_EQ(paths(), (QStringList{"/API/SystemInfo/Base/Get", "/API/SystemConfig/User/Get"}));
    EXPECT_EQ(dev->m_version, "V0");
    EXPECT_FALSE(dev->m_httpInfoAnswered);
    EXPECT_TRUE(dev->m_recover_password_show); // the second request went out and was answered
}

TEST_F(DeviceApiTest, NothingIsQueuedOrRoutedWhenItMustNotBe)
{
    SignalLog log(dev);
    dev->m_portType = 2; // the maker's SDK only
    // The caller hears that nothing went, so it waits for no answer.
    EXPECT_FALSE(dev->postHttpRequest("/API/X", QJsonObject(), 1, 20));
    EXPECT_TRUE(dev->m_serial->isEmpty());
    // This record never went through wire(), so it has no client and no queue. Port type 0 permits
    // the web API, which leaves the missing login as the reason for the refusal.
    DeviceIteminfo neverLoggedIn(false);
    neverLoggedIn.m_portType = 0;
    EXPECT_FALSE(neverLoggedIn.postHttpRequest("/API/X", QJsonObject(), 1, 20));

    dev->m_portType = 0;
    mode("/API/Slow", "silence");
    EXPECT_TRUE(dev->postHttpRequest("/API/Slow", QJsonObject(), 1, 20));
    EXPECT_TRUE(dev->postHttpRequest("/API/Next", QJsonObject(), 2, 20));
    DeviceRecordEnv::setQuitting(true);
    // The reply is handed in directly, as if the device had answered index 1. That index normally
    // fires sendHttpObjSigConfig, so the empty log shows that routing stops too, not just the
    // queue.
    dev->recHttpResp(1, QJsonObject(), 0);
    EXPECT_EQ(dev->m_serial->size(), 2); // not advanced while the program closes
    EXPECT_TRUE(log.hits.isEmpty());
}

// Follows the chain from the range reply (173) through the operator's choice to the set request
// and its reply (176). The set-up dialog is replaced by the environment, which answers with the
// choice of the current case.
TEST_F(DeviceApiTest, RecoverPasswordAndTagRepliesInDeviceLoginMode)
{
    DeviceLoginMode = 1;
    mode("/API/RecoverPassword/Range", "reply", {{"body", QJsonObject{{"result", "success"}, {"data", QJsonObject()}}}});
    dev->postHttpRequest("/API/RecoverPassword/Range", QJsonObject(), 173, 20);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(paths().contains("/API/RecoverPassword/Set")); // empty data: nothing

    // The device's ways change only on the operator's choice.
    const QJsonObject allOff{{"answer_flag", false}, {"email_flag", false}, {"certificate_flag", false},
                             {"super_pwd_flag", false}};
    const QJsonObject questions{{"answer_flag", true}, {"email_flag", false}, {"certificate_flag", false},
                                {"super_pwd_flag", false}, {"questions", QJsonArray{1, 2, 3}},
                                {"answers", QJsonArray{"a", "b", "c"}}};
    const struct Case {
        const char *what;
        // No value stands for a dialog that ended without OK. That differs from an object with all
        // flags false, which is a real choice and must be sent.
        std::optional<QJsonObject> choice;
    } cases[] = {
        {"cancelled, closed or the key never came", std::nullopt},
        {"OK with no way ticked", allOff},
        {"OK with the questions ticked", questions},
    };
    // Replaces the fixed empty reply set above, so the range reply now carries data and the set-up
    // is reached.
    mode("/API/RecoverPassword/Range", "auto");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        apiEnv.recoverChoice = c.choice;
        // Both logs are emptied for each case. Otherwise a set request or toast from an earlier
        // case could satisfy, or break, the checks of this one.
        sim.command("http_api", "clear");
        recEnv.calls.clear();
        dev->postHttpRequest("/API/RecoverPassword/Range", QJsonObject(), 173, 20);
        ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/RecoverPassword/Range"); }));
        ASSERT_TRUE(settle());
        ASSERT_FALSE(apiEnv.calls.isEmpty());
        EXPECT_EQ(apiEnv.calls.last().what, "recoverSetup");
        if (!c.choice) {
            EXPECT_FALSE(paths().contains("/API/RecoverPassword/Set"));
            EXPECT_TRUE(recEnv.calls.isEmpty());
            continue;
        }
        // The set request is posted as a result of the range reply, so the test waits for it by
        // path before it reads the body.
        ASSERT_TRUE(yd::test::waitUntil([&] { return paths().contains("/API/RecoverPassword/Set"); }));
        ASSERT_TRUE(settle());
        const QJsonObject set = lastBody("/API/RecoverPassword/Set");
        EXPECT_EQ(set.value("version").toString(), "1.0");
        // The operator's object travels unchanged as the request's data, also when it switches off
        // all four ways.
        EXPECT_EQ(set.value("data").toObject(), *c.choice);
        // The set reply (index 176) shows the success toast.
        ASSERT_FALSE(recEnv.calls.isEmpty());
        EXPECT_EQ(recEnv.calls.last().what, "toast");
        // Here 273 is the number of a text in the language table and has nothing to do with
        // request index 273.
        EXPECT_EQ(recEnv.calls.last().obj.value("text").toString(), languageText(273));
    }
    // The tag reply below is checked with the mode off. TearDown resets it too, for the case that
    // an assertion above ends the test early.
    DeviceLoginMode = 0;

    mode("/API/Tag/Add", "reply", {{"body", QJsonObject{{"result", "success"}}}});
    dev->postHttpRequest("/API/Tag/Add", QJsonObject(), 139, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(recEnv.calls.last().obj.value("text").toString(), languageText(2274));
}

// Runs the same logout reply twice, first with no login pending and then with one. The flag must
// stay false the first time and be cleared the second.
TEST_F(DeviceApiTest, WebLogoutReplyLogsInAgainOnlyWhenPending)
{
    dev->m_enabled = false; // login itself stays inert here
    dev->m_delayLogin = false;
    dev->postHttpRequest("/API/Web/Logout", QJsonObject(), 227, 20);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dev->m_delayLogin);
    dev->m_delayLogin = true;
    dev->postHttpRequest("/API/Web/Logout", QJsonObject(), 227, 20);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(dev->m_delayLogin); // consumed by the re-login
}

} // namespace
