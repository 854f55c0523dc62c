// The IP channel page against the simulated recorder: the channel list and
// its cached answer, the camera search that leaves out added cameras and
// recorders, the four set actions with their bounded indexes, and the
// network settings of one camera.

#include "schedule_golden.h"

#include "ipcset.h"

using namespace scheduletest;

namespace {

constexpr uint32_t kIpcUserKey = 0x1234ABCD;

class IpcSetPage : public GoldenPages {
protected:
    // The recorder of the golden case, whose search answers the case's cameras.
    QJsonObject startRecorder(const QJsonObject &extra = {})
    {
        QJsonObject cfg = extra;
        cfg["device_info"] = QJsonObject{{"UserKey", double(kIpcUserKey)}};
        if (!startPages({"ipc_channels", "ipc_network"}, cfg))
            return {};
        const QJsonObject c = goldenCase("ipc_channels");
        configure({{"temp_records", QJsonObject{{"310", c["search"]}}}});
        return c;
    }
    int setAction(const Json::Value &data) { return set(530, 2000, data); }
    int setAction(const char *data) { return set(530, 2000, std::string(data)); }
    QJsonArray lastRecords() { return sets().last().toObject()["records"].toArray(); }
    IPCSet &page() { return *static_cast<IPCSet *>(ParamPageRegistry::instance().find(530)->page.get()); }
};

TEST_F(IpcSetPage, TheChannelListIsReadForBothTypesAndAnsweredAgainFromTheCache)
{
    const QJsonObject c = startRecorder();
    ASSERT_FALSE(c.isEmpty());
    ASSERT_EQ(query(530, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "1200 reads the current values";
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(answer.size(), 4u);
    const Json::Value &ch2 = answer[2];
    EXPECT_EQ(ch2["ch"].asInt(), 2);
    EXPECT_EQ(ch2["sIPAddr"].asString(), "192.168.1.11");
    EXPECT_EQ(ch2["IP3"].asUInt(), 11u);
    EXPECT_EQ(ch2["Port"].asUInt(), 8000u);
    EXPECT_EQ(ch2["UserName"].asString(), "root");
    EXPECT_EQ(ch2["UserPW"].asString(), "cam2-secret");
    EXPECT_EQ(ch2["mask"].asString(), "255.255.255.0");
    EXPECT_EQ(ch2["MainStreamPath"].asString(), "rtsp://cam2/main");
    EXPECT_TRUE(ch2["GateWay"].isArray() && ch2["GateWay"].size() == 4u);
    EXPECT_EQ(ch2["u64devType_Low"].asInt(), int32_t(at<uint32_t>(bytesOf(c["elements"].toArray()[2]), 96)))
        << "the halves of the 64-bit type, signed";
    EXPECT_EQ(page().addedAddresses(), (std::map<std::string, int32_t>{{"192.168.1.10:80", 1}, {"192.168.1.11:8000", 1}}));

    const std::string first = answerText;
    const int asked = queries().size();
    ASSERT_EQ(query(530, 1300), 0);
    EXPECT_EQ(answerText, first);
    EXPECT_EQ(queries().size(), asked) << "1300 does not ask the device";

    configure({{"param_refuse", QJsonArray{530}}});
    EXPECT_EQ(query(530, 1000), -18);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{530}}});
    EXPECT_EQ(query(530, 1000), -1);
    ASSERT_EQ(query(530, 1300), 0);
    EXPECT_EQ(answerText, "[]\n") << "a failed read leaves no channels";
}

TEST_F(IpcSetPage, TheSearchLeavesOutAddedCamerasAndRecorders)
{
    ASSERT_FALSE(startRecorder().isEmpty());
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(query(530, 1100), 0);
    ASSERT_EQ(answer.size(), 1u) << answerText;
    const Json::Value &cam = answer[0];
    EXPECT_EQ(cam["IPAddr"].asString(), "192.168.1.20");
    EXPECT_EQ(cam["port"].asUInt(), 80u);
    EXPECT_EQ(cam["Netmask"].size(), 4u);
    EXPECT_EQ(cam["Netmask_0"].asUInt(), 255u);
    EXPECT_EQ(cam["UserPW"].asString(), "found-secret");
    EXPECT_EQ(cam["DevTypeULLlo"].asInt(), int32_t(0x80000001u)) << "signed";
    EXPECT_EQ(cam["MulChannel"].size(), 8u);
    const QJsonObject asked = stats()["temp_queries"].toArray().last().toObject();
    EXPECT_EQ(asked["main"].toInt(), 310);
    EXPECT_EQ(asked["input"].toString(), "cdab3412") << "the login's user key, 4 bytes";

    // One record whose address starts with 0: nothing found.
    QJsonObject none = goldenCase("ipc_channels")["search"].toObject();
    none["records"] = QJsonArray{QString(816, '0')};
    configure({{"temp_records", QJsonObject{{"310", none}}}});
    ASSERT_EQ(query(530, 1100), 0);
    EXPECT_EQ(answerText, "[]\n");
    // A device that refuses the key answers 0.
    none["user_key"] = 1;
    configure({{"temp_records", QJsonObject{{"310", none}}}});
    EXPECT_EQ(query(530, 1100), -1);
}

// The page is shared by every recorder. The cached list (its cameras'
// addresses, user names and passwords) is one recorder's: another recorder
// that has not read its own list is answered with none of it, and its search
// is not filtered by the first recorder's cameras.
TEST_F(IpcSetPage, OneRecordersChannelListNeverAnswersAnother)
{
    ASSERT_FALSE(startRecorder().isEmpty());
    void *first = context;
    ASSERT_EQ(query(530, 1100), 0);
    const Json::Value unfiltered = answer;
    ASSERT_GT(unfiltered.size(), 1u) << "the search finds the added cameras too";
    ASSERT_EQ(query(530, 1000), 0);
    rec.clear();
    ASSERT_TRUE(login());
    void *second = context;
    const struct {
        const char *name;
        int type;
        int result;
        bool filtered; // for 1100: the first recorder's cameras left out
    } cases[] = {
        {"cached list", 1300, -1, false},
        {"search", 1100, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context = second;
        EXPECT_EQ(query(530, c.type), c.result);
        EXPECT_EQ(answerText.find("cam2-secret"), std::string::npos) << answerText;
        if (c.type == 1100) {
            EXPECT_EQ(ydw::write_compact(answer), ydw::write_compact(unfiltered));
        }
        // The first recorder still gets its own answers.
        context = first;
        ASSERT_EQ(query(530, c.type), 0);
        if (c.type == 1300)
            EXPECT_NE(answerText.find("cam2-secret"), std::string::npos);
        else
            EXPECT_LT(answer.size(), unfiltered.size());
    }
    // Once the second recorder read its own list, its cache answers it.
    context = second;
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(query(530, 1300), 0);
    EXPECT_EQ(answer.size(), 4u);
    context = first;
    EXPECT_EQ(query(530, 1300), -1);
    sdk_destroy_device_context(0, second);
}

TEST_F(IpcSetPage, APartialChannelListOrAnotherRecordersListLeavesNothingToSend)
{
    const QJsonObject c = startRecorder();
    ASSERT_FALSE(c.isEmpty());
    expectPartialAndOtherDevice(530, 530, 1000, 2000, ydw::write_compact(toJson(c["change"])));
    // After a list delivered in part, the cached answer holds none of it.
    configure({{"param_partial", QJsonObject{{"530", 1}}}});
    EXPECT_EQ(query(530, 1000), -1);
    ASSERT_EQ(query(530, 1300), 0);
    EXPECT_EQ(answerText, "[]\n");
}

TEST_F(IpcSetPage, ModifyingAChannelSendsThatRecordAloneWithItsChannelCode)
{
    const QJsonObject c = startRecorder();
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(setAction(toJson(c["change"])), 0);
    const QJsonObject check = goldenChecks().last().toObject();
    EXPECT_TRUE(check["match"].toBool()) << QJsonDocument(check["diff"].toObject()).toJson().toStdString();
    ASSERT_EQ(query(530, 1000), 0);
    EXPECT_EQ(answer[2]["sIPAddr"].asString(), "10.0.0.7");
    EXPECT_EQ(answer[2]["DevAlias"].asString(), "Gate");
    EXPECT_EQ(answer[2]["Enable"].asUInt(), 1u) << "a modify does not write Enable";

    const int sent = sets().size();
    for (const char *bad : {R"({"type": 1, "data": {"boundchannel": -1}})", R"({"type": 1, "data": {"boundchannel": 4}})",
                            R"({"type": 1, "data": {"boundchannel": "2"}})", R"({"type": 1, "data": {"boundchannel": 2, "port": "80"}})",
                            R"({"type": 1, "data": [{"boundchannel": 2}]})", R"({"type": 4, "data": {}})",
                            R"({"type": "1", "data": {}})", R"({"type": 1)", "null"})
        EXPECT_EQ(setAction(bad), -1) << bad;
    EXPECT_EQ(sets().size(), sent) << "nothing was sent for them";
}

TEST_F(IpcSetPage, AddingChannelsWritesEachNamedRecordAndRefusesIndexesBeyondTheCache)
{
    // A recorder of 34 channels, so that channel 33 has its code from 32 on.
    QJsonArray elements;
    ASSERT_FALSE(startRecorder().isEmpty());
    const QJsonArray four = goldenCase("ipc_channels")["elements"].toArray();
    for (int i = 0; i < 34; ++i)
        elements << four[i % 4];
    configure({{"param_records", QJsonObject{{"530", QJsonObject{{"elements", elements}}}}}});
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(answer.size(), 34u);

    ASSERT_EQ(setAction(R"({"type": 0, "data": [
        {"boundchannel": 33, "ip": "10.0.0.5", "port": 80, "username": "a", "password": "b", "protocol": 1,
         "mask_0": 1, "mask_1": 2, "mask_2": 3, "mask_3": 4},
        {"boundchannel": 1, "ip": "10.0.0.6", "Enable": 2, "Netmask_0": 255, "mask_0": 255, "mask_1": 254,
         "mask_2": 0, "mask_3": 0, "DevTypeULLlo": 7, "DevTypeULLhi": 1, "MulChannel": [1, 2]}]})"), 0);
    const QJsonArray records = lastRecords();
    ASSERT_EQ(records.size(), 2);
    const QByteArray r33 = bytesOf(records[0]), r1 = bytesOf(records[1]);
    const QByteArray device33 = bytesOf(four[33 % 4]), device1 = bytesOf(four[1]);
    EXPECT_EQ(at<uint32_t>(r33, 4), uint32_t(33 - 65536));
    EXPECT_EQ(r33.mid(328, 9), QByteArray("10.0.0.5\0", 9));
    EXPECT_EQ(int(r33[90]), 1) << "Enable 1 when absent";
    EXPECT_EQ(r33.mid(284, 4), device33.mid(284, 4)) << "without Netmask_0 the mask stays as read";
    EXPECT_EQ(r33.mid(104, 36), device33.mid(104, 36)) << "an optional key left out keeps its field";
    EXPECT_EQ(at<uint32_t>(r1, 4), 2u);
    EXPECT_EQ(int(r1[90]), 2);
    EXPECT_EQ(r1.mid(284, 4).toHex(), QByteArray("fffe0000"));
    EXPECT_EQ(at<uint64_t>(r1, 96), (uint64_t(1) << 32) + 7);
    EXPECT_EQ(r1.mid(448, 8).toHex(), QByteArray("0102000000000000")) << "missing entries write 0";
    EXPECT_EQ(r1.mid(12, 4), QByteArray(4, '\0')) << "a required key left out writes 0";

    const int sent = sets().size();
    for (const char *bad : {R"({"type": 0, "data": [{"boundchannel": 34}]})", R"({"type": 0, "data": [{"boundchannel": -1}]})",
                            R"({"type": 0, "data": []})", R"({"type": 0, "data": {"boundchannel": 1}})",
                            R"({"type": 0, "data": [{"boundchannel": 1}, {"boundchannel": 99}]})",
                            R"({"type": 0, "data": [{"boundchannel": 1, "port": -1}]})"})
        EXPECT_EQ(setAction(bad), -1) << bad;
    Json::Value tooMany(Json::objectValue);
    tooMany["type"] = 0;
    for (int i = 0; i < 35; ++i)
        tooMany["data"][i]["boundchannel"] = 1;
    EXPECT_EQ(setAction(tooMany), -1) << "more objects than channels";
    EXPECT_EQ(sets().size(), sent) << "nothing was sent for them";
    ASSERT_EQ(query(530, 1300), 0);
    EXPECT_EQ(answer[2]["sIPAddr"].asString(), "192.168.1.11") << "a refused set changed no cached record";
}

TEST_F(IpcSetPage, DeletingChannelsDisablesTheNamedRecords)
{
    const QJsonObject c = startRecorder();
    ASSERT_EQ(query(530, 1000), 0);
    ASSERT_EQ(setAction(R"({"type": 2, "data": [{"deleteindex": 3}]})"), 0);
    QJsonArray records = lastRecords();
    ASSERT_EQ(records.size(), 1);
    QByteArray want = bytesOf(c["elements"].toArray()[3]);
    want[90] = 0;
    EXPECT_EQ(bytesOf(records[0]), want);

    ASSERT_EQ(setAction(R"({"type": 2, "data": [{"deleteindex": 0}, {"deleteindex": 2}, {"deleteindex": 1},
                                                {"deleteindex": 1}, {"deleteindex": 9}]})"), 0)
        << "objects beyond the cached count are not read";
    EXPECT_EQ(lastRecords().size(), 4);
    const int sent = sets().size();
    for (const char *bad : {R"({"type": 2, "data": [{"deleteindex": 4}]})", R"({"type": 2, "data": [{"deleteindex": -1}]})",
                            R"({"type": 2, "data": []})", R"({"type": 2, "data": [{"deleteindex": [0]}]})"})
        EXPECT_EQ(setAction(bad), -1) << bad;
    EXPECT_EQ(sets().size(), sent);
}

TEST_F(IpcSetPage, ADeleteSendsWholeRecordsWhateverSizeWordTheDeviceLeftInThem)
{
    // The device's size words, smaller and larger than the record: the
    // records go out at their own size with that size in their first word.
    const QJsonObject c = startRecorder();
    ASSERT_FALSE(c.isEmpty());
    for (const int32_t word : {100, 1000, 0}) {
        SCOPED_TRACE(word);
        QJsonArray elements;
        for (const QJsonValue &e : c["elements"].toArray()) {
            QByteArray b = bytesOf(e);
            std::memcpy(b.data(), &word, 4);
            elements << QString::fromLatin1(b.toHex());
        }
        configure({{"param_records", QJsonObject{{"530", QJsonObject{{"elements", elements}}}}}});
        ASSERT_EQ(query(530, 1000), 0);
        ASSERT_EQ(setAction(R"({"type": 2, "data": [{"deleteindex": 2}, {"deleteindex": 0}]})"), 0);
        const QJsonArray records = lastRecords();
        ASSERT_EQ(records.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QByteArray sent = bytesOf(records[i]);
            QByteArray want = bytesOf(elements[i == 0 ? 2 : 0]);
            want[90] = 0;
            ASSERT_EQ(sent.size(), IPCSet::kChannelSize);
            EXPECT_EQ(at<int32_t>(sent, 0), IPCSet::kChannelSize);
            EXPECT_EQ(sent.mid(4), want.mid(4)) << "record " << i;
        }
    }
}

TEST_F(IpcSetPage, ChannelSetsNeedAReadOfTheSameDeviceAndTheNetworkSetDoesNot)
{
    const QJsonObject c = startRecorder();
    ASSERT_FALSE(c.isEmpty());
    // The network settings carry all they send.
    ASSERT_EQ(setAction(toJson(goldenCase("ipc_network")["change"])), 0);
    const QJsonObject check = goldenChecks().last().toObject();
    EXPECT_EQ(check["case"].toString(), "ipc_network");
    EXPECT_TRUE(check["match"].toBool()) << QJsonDocument(check["diff"].toObject()).toJson().toStdString();
    EXPECT_EQ(sets().last().toObject()["param_type"].toInt(), 848);
    EXPECT_EQ(setAction(R"({"type": 3, "data": {"ipaddr": "10.0.0.9"}})"), -1) << "an address is four numbers";
    EXPECT_EQ(setAction(R"({"type": 3, "data": {"ipaddr": [10, 0, 0, 9, 256]}})"), 0)
        << "entries beyond the four are not read";
    EXPECT_EQ(setAction(R"({"type": 3, "data": {"ipaddr": [10, 0, 0, 256]}})"), -1)
        << "an address byte cannot hold 256 (it went out as 0)";

    ASSERT_EQ(query(530, 1000), 0);
    // The same recorder under another context: the cache is not its.
    void *first = context;
    void *other = sdk_create_device_context(0);
    ASSERT_NE(other, nullptr);
    const std::string json = loginJson();
    ASSERT_EQ(sdk_start_connection(0, other, json.c_str(), &devtest::Recorder::onStatus, &devtest::Recorder::onMessage,
                                   &devtest::Recorder::onReport, &rec), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return rec.countStatus("success") >= 2; }));
    context = other;
    const int sent = sets().size();
    EXPECT_EQ(setAction(toJson(c["change"])), -1);
    EXPECT_EQ(setAction(R"({"type": 2, "data": [{"deleteindex": 0}]})"), -1);
    EXPECT_EQ(sets().size(), sent) << "another device's records are never sent";
    ASSERT_EQ(query(530, 1000), 0);
    EXPECT_EQ(setAction(R"({"type": 2, "data": [{"deleteindex": 0}]})"), 0) << "after its own read";
    sdk_destroy_device_context(0, other);
    context = first;
}

TEST_F(IpcSetPage, APageThatReadNothingAnswersAnEmptyListAndRefusesChannelSets)
{
    ASSERT_FALSE(startRecorder().isEmpty());
    IPCSet fresh; // the registry's page has read other tests' devices
    fresh.context = context;
    EXPECT_EQ(fresh.queryExtra(), "[]\n");
    const std::string modify = ydw::write_compact(toJson(goldenCase("ipc_channels")["change"]));
    EXPECT_EQ(fresh.set(modify), 0);
    EXPECT_EQ(fresh.set(R"({"type": 0, "data": [{"boundchannel": 0}]})"), 0);
    EXPECT_EQ(fresh.set(R"({"type": 2, "data": [{"deleteindex": 0}]})"), 0);
    EXPECT_TRUE(sets().isEmpty()) << "nothing of a read to send";
    EXPECT_EQ(fresh.set(ydw::write_compact(toJson(goldenCase("ipc_network")["change"]))), 1);
    // A search before any render leaves out only the recorder.
    const std::string found = fresh.queryTemporary();
    EXPECT_EQ(devtest::parse(found).size(), 2u) << found;
}

TEST_F(IpcSetPage, SpoiledChannelAndSearchRecordsGiveACode)
{
    ASSERT_FALSE(startRecorder().isEmpty());
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        configure({{"param_spoil", QJsonObject{{"530", how}, {"310", how}}}});
        const int q = query(530, 1000);
        EXPECT_TRUE(q == 0 || q == -1);
        if (q == 0) {
            EXPECT_LE(answer.size(), 256u);
        }
        const int s = query(530, 1100);
        EXPECT_TRUE(s == 0 || s == -1);
        const int d = setAction(R"({"type": 2, "data": [{"deleteindex": 0}]})");
        EXPECT_TRUE(d == 0 || d == -1);
    }
}

} // namespace
