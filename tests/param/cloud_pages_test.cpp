// The e-mail, cloud and push pages against a simulated device holding the
// golden records of tools/devsim/faces/sdk_params_cloud.py.

#include "netpages_fixture.h"

using namespace nettest;

namespace {

// Every test drives a page through the simulated device: a query fills answer, a set is captured
// as the bytes the device received, and those bytes are compared with the golden record patched at
// fixed offsets. Because the whole record is compared, a byte missing from a patch list is
// asserted to be unchanged. Most pages need a successful query before a set, since the set writes
// into the record that was read; the push pages 596 and 728 are set without one. Each query
// replaces answer, and what configure changes stays in force for the later steps of the same test.
class CloudPages : public NetPages {
protected:
    void SetUp() override
    {
        NetPages::SetUp();
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a
        // device that failed to start.
        ASSERT_TRUE(startFamily("cloud"));
    }
    QByteArray goldenChannel(int i) const { return bytesOf(golden["805"].toObject()["elements"].toArray()[i]); }
    // Walks the captured sets from the newest back, so an earlier set of the same param type does
    // not hide the latest. With no match it returns an empty object, whose "records" is an empty
    // array and fails the size check of the 805 test.
    QJsonObject lastSet(int paramType)
    {
        const QJsonArray all = sets();
        for (int i = all.size() - 1; i >= 0; --i)
            if (all[i].toObject()["param_type"].toInt() == paramType)
                return all[i].toObject();
        return {};
    }
};

TEST_F(CloudPages, EmailRecordsKeepTheirKeysAtTheirOwnOffsets)
{
    // The keys listed for a page are a sample, not the whole answer. A page without a default key
    // must answer type 1200 exactly as it answers type 1000.
    const struct {
        int message;
        std::vector<std::pair<const char *, const char *>> keys;
        const char *defaultKey, *defaultValue; // null: 1200 answers the current values
    } pages[] = {
        {514,
         {{"SMTP", R"("smtp.example.net")"}, {"SendEmail", R"("cam@example.net")"}, {"SendEmailPW", R"("smtp-secret")"},
          {"RecvEmail_2", R"("to2@example.net")"}, {"Port", "465"}, {"EmailSwitch", "1"}, {"SSLSwitch", "0"},
          {"intervaltime", "5"}, {"username", R"("smtp-login")"}},
         "Port", "25"},
        {813,
         {{"EnReceivePasswd", "[1,0,1]"}, {"StreamType", "2"}, {"SMTP", R"("smtp.example.net")"},
          {"RecvEmail_1", R"("to1@example.net")"}, {"Port", "587"}, {"SSLSwitch", "1"}, {"intervaltime", "10"}},
         "Port", "25"},
        {564,
         {{"SMTP", R"("smtp.cloud.example")"}, {"RecvEmail", R"("owner@example.net")"}, {"Port", "993"},
          {"SSLSwitch", "1"}, {"EmailSwitch", "0"}},
         nullptr, nullptr},
        {563,
         {{"key_0", R"("key-zero")"}, {"key_1", R"("key-one")"}, {"secret_0", R"("secret-zero")"},
          {"secret_1", R"("secret-one")"}, {"Enable", "1"}, {"CloudType", "2"}, {"TimeTrigger", "3"},
          {"MotionEnable", "1"}, {"DriveName", R"("drive-name")"}, {"Channel", "4026531841"}, {"FTPPATH", R"("/ftp/path")"},
          {"Channel_EX", "[1,2,4,8,16,32,64,128]"}},
         nullptr, nullptr},
        {728,
         {{"intellect", "1"}, {"hddPush", "2"}, {"hddPushSub", "3000000000"}, {"motionAlarm", "[-3,-2,-1,0,1,2,3,4]"},
          {"smartAlarm", "[47,48,49,50,51,52,53,54]"}},
         nullptr, nullptr},
    };
    for (const auto &p : pages) {
        const std::string name = "page " + std::to_string(p.message);
        ASSERT_EQ(query(p.message, 1000), 0) << name;
        // A copy is needed because the 1200 query below overwrites answer, and the two are
        // compared.
        const Json::Value current = answer;
        for (const auto &k : p.keys)
            EXPECT_EQ(current[k.first], jsonOf(k.second)) << name << " " << k.first;
        ASSERT_EQ(query(p.message, 1200), 0) << name;
        if (p.defaultKey) {
            EXPECT_EQ(answer[p.defaultKey], jsonOf(p.defaultValue)) << name;
        } else if (p.message != 728) {
            EXPECT_EQ(answer, current) << name;
        }
    }
}

TEST_F(CloudPages, EmailAndCloudSetsWriteEveryKeyIntoTheReadRecord)
{
    // Keys missing from the JSON appear in the patches as empty texts or zeros, so a set on these
    // pages clears what it is not given. For 514 only "SMTP" is given as a text, and the text
    // fields at 40, 76, 112, 148, 184 and 228 must all come out empty.
    const struct {
        int message;
        const char *data;
        std::vector<Patch> patches;
    } cases[] = {
        // SSL before e-mail in the cloud e-mail record.
        {564, R"({"SMTP": "s", "SendEmail": "e", "SendEmailPW": "p", "RecvEmail": "r", "Port": 25, "SSLSwitch": 1, "EmailSwitch": 0})",
         {textAt(4, 36, "s"), textAt(40, 36, "e"), textAt(76, 36, "p"), textAt(112, 36, "r"), u32At(220, 25), u8At(224, 1),
          u8At(225, 0)}},
        // A server's name of 35 bytes fills 36 with its NUL here ...
        {514,
         R"({"SMTP": "01234567890123456789012345678901234",
             "EmailSwitch": 0, "SSLSwitch": 1, "Port": 65535})",
         {textAt(4, 36, "01234567890123456789012345678901234"), textAt(40, 36, ""), textAt(76, 36, ""), textAt(112, 36, ""),
          textAt(148, 36, ""), textAt(184, 36, ""), u32At(220, 65535), u8At(224, 0), u8At(225, 1), u8At(226, 0),
          textAt(228, 36, "")}},
        // ... and one of 127 bytes 128 on the longer record.
        {813,
         R"({"SMTP": "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456",
             "EnReceivePasswd": [0, 1], "StreamType": 3, "Port": 2525})",
         {u8At(4, 0), u8At(5, 1), u8At(6, 0), u8At(7, 3),
          textAt(8, 128, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456"),
          textAt(136, 128, ""), textAt(264, 128, ""), textAt(392, 128, ""), textAt(520, 128, ""), textAt(648, 128, ""),
          u32At(776, 2525), u8At(780, 0), u8At(781, 0), u8At(782, 0), textAt(784, 128, "")}},
        // "Channel" as a real, and the extra channel words unsigned.
        {563, R"({"key_0": "k", "Channel": 3.9, "Channel_EX": [4294967295]})",
         {textAt(4, 64, "k"), textAt(68, 64, ""), textAt(196, 64, ""), textAt(260, 64, ""), bytesAt(388, QByteArray(4, '\0')),
          textAt(392, 32, ""), u32At(424, 3), textAt(428, 36, ""), bytesAt(464, QByteArray::fromHex("ffffffff") + QByteArray(28, '\0'))}},
    };
    for (const auto &c : cases) {
        const std::string name = std::to_string(c.message) + " " + c.data;
        // The read comes first because the set writes into its record. The device answers later
        // reads with what was written, so goldenHead is the right base only while each message
        // occurs once in the table.
        ASSERT_EQ(query(c.message, 1000), 0) << name;
        ASSERT_EQ(set(c.message, 2000, c.data), 0) << name;
        const QByteArray out = sent(c.message), want = patched(goldenHead(c.message), c.patches);
        EXPECT_EQ(out.toHex(), want.toHex()) << name << ": differs at " << differences(out, want);
    }
    // Reads the 813 record back after the set: all 127 characters of the server name return, with
    // the NUL as byte 128 of the field.
    ASSERT_EQ(query(813, 1000), 0);
    EXPECT_EQ(answer["SMTP"].asString().size(), 127u);
    // Three spellings of one 32-bit word: the unsigned maximum, -1 with the same bit pattern, and
    // the maximum written as a real. All must store FFFFFFFF at offset 424.
    for (const char *channel : {"4294967295", "-1", "4294967295.0"}) {
        ASSERT_EQ(query(563, 1000), 0);
        ASSERT_EQ(set(563, 2000, std::string(R"({"Channel": )") + channel + "}"), 0) << channel;
        EXPECT_EQ(word(sent(563), 424), 0xFFFFFFFFu) << channel;
    }
    for (int message : {514, 813, 563, 564}) {
        // A fresh read makes sure that the -1 below is due to the data and not to a missing
        // record.
        ASSERT_EQ(query(message, 1000), 0);
        const int before = sets().size();
        // The same four texts serve all four pages, so each of the last two mixes keys of several
        // pages: "key_0" and "Channel_EX" belong to 563, "SMTP" and "Port" to the mail pages. The
        // second text is cut off and does not parse.
        for (const char *bad : {"null", "{\"SMTP\"", R"({"SMTP": 5, "key_0": 5, "Port": "x"})", R"({"Channel_EX": [-1], "Port": [1]})"})
            EXPECT_EQ(set(message, 2000, bad), -1) << message << " " << bad;
        EXPECT_EQ(sets().size(), before) << message;
    }
}

TEST_F(CloudPages, KoralCloudAnswersOneObjectPerChannelAndWritesOnlyTheReadChannels)
{
    ASSERT_EQ(query(805, 1000), 0);
    ASSERT_TRUE(answer.isArray());
    ASSERT_EQ(answer.size(), 4u);
    // Values that follow the index reveal swapped channels: channel 2 must show "drive-2", mask
    // word 9 and record time 32. The token, "ChnRecordEnable" and "MaxChnRecNum" are the same in
    // every element.
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        EXPECT_EQ(answer[i]["ch"].asUInt(), i);
        EXPECT_EQ(answer[i]["Dropboxtoken"].asString(), "dropbox-token");
        EXPECT_EQ(answer[i]["ChnRecordEnable"][0].asUInt(), 4294967295u);
        EXPECT_EQ(answer[i]["MaxChnRecNum"].asInt(), 16);
        EXPECT_EQ(answer[i]["DriveName"].asString(), "drive-" + std::to_string(i));
        EXPECT_EQ(answer[i]["ChannelMask"][7].asUInt(), i + 7);
        EXPECT_EQ(answer[i]["RecordTime"].asInt(), int(30 + i));
    }
    ASSERT_EQ(query(805, 1200), 0);
    ASSERT_EQ(answer.size(), 1u) << "the device's default channel records";
    EXPECT_EQ(answer[0]["DriveName"].asString(), "drive-9");
    EXPECT_EQ(answer[0]["Dropboxtoken"].asString(), "");

    // Six elements over four read channels: four channel records go out, the
    // device-wide values from the element "curCh" names.
    ASSERT_EQ(query(805, 1000), 0);
    // Four elements as read plus two copies of the first make six. Only "new-0" to "new-3" may
    // reach the device; "new-4" and "new-5" have no channel record to go to.
    Json::Value data = answer;
    data.append(answer[0]);
    data.append(answer[0]);
    for (Json::ArrayIndex i = 0; i < 6; ++i)
        data[i]["DriveName"] = "new-" + std::to_string(i);
    // "curCh" in element 0 points at element 1, so "token-from-1" must be sent and "token-from-0",
    // set below as a decoy, must not.
    data[0]["curCh"] = 1;
    data[1]["Dropboxtoken"] = "token-from-1";
    data[1]["cloudEnable"] = 0;
    // The real 1.9 is cut to 1, and the six words beyond the two given become 0, which gives the
    // bytes 01000000 02000000 followed by 24 zero bytes.
    data[1]["ChnRecordEnable"] = parse("[1.9, 2]");
    // The expected device record has no patch for this value, so the 99 must not be written.
    data[1]["MaxChnRecNum"] = 99;
    data[0]["Dropboxtoken"] = "token-from-0";
    ASSERT_EQ(set(805, 2000, ydw::write_compact(data)), 0);
    const QJsonObject s = lastSet(805);
    const QJsonArray channels = s["records"].toArray();
    ASSERT_EQ(channels.size(), 4);
    // Only the 64 bytes of the drive name at offset 36 may differ from each golden channel record.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytesOf(channels[i]).toHex(),
                  patched(goldenChannel(i), {textAt(36, 64, QByteArray("new-") + QByteArray::number(i))}).toHex())
            << i;
    const QByteArray device = bytesOf(s["input"]);
    // The last patch below covers bytes 164 to 195 and so ends exactly at the end of the 196-byte
    // record.
    ASSERT_EQ(device.size(), 196);
    QByteArray want = patched(goldenHead(805), {textAt(5, 128, "token-from-1"), u8At(133, 0),
                                                bytesAt(164, QByteArray::fromHex("0100000002000000") + QByteArray(24, '\0'))});
    EXPECT_EQ(device.toHex(), want.toHex()) << differences(device, want);

    // A "curCh" that names no element, or no element at all: refused.
    ASSERT_EQ(query(805, 1000), 0);
    const int before = sets().size();
    // The six elements have the indices 0 to 5, so 6 is the first one past the end.
    data[0]["curCh"] = 6;
    EXPECT_EQ(set(805, 2000, ydw::write_compact(data)), -1);
    for (const char *bad : {"[]", "{}", "null", R"([{"curCh": -1}])", R"([{"DriveName": 5}])"})
        EXPECT_EQ(set(805, 2000, bad), -1) << bad;
    EXPECT_EQ(sets().size(), before);

    // No channel records: "[]" although the device-wide record came.
    QJsonObject records = golden;
    // Qt's JSON values are copies: the changed page has to be put back into records, or the device
    // would still get the old elements.
    QJsonObject page = records["805"].toObject();
    page["elements"] = QJsonArray();
    records["805"] = page;
    configure({{"param_records", records}});
    ASSERT_EQ(query(805, 1000), 0);
    EXPECT_EQ(answerText, "[]\n");
    configure({{"param_refuse", QJsonArray{805}}});
    EXPECT_EQ(query(805, 1000), -18);
    EXPECT_EQ(query(805, 1200), 0) << "the defaults call does not tell a refusal apart";
}

// The cloud storage channels (a device-wide record and one per channel)
// and the e-mail and cloud records under a device that delivers in part,
// and a set for another device than the one read.
TEST_F(CloudPages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    // Page 805 needs an array whose "curCh" names an element. The "{}" used for the others is
    // refused by 805 whatever was read, and would prove nothing about the read.
    const struct {
        int message;
        const char *data;
    } pages[] = {{805, R"([{"curCh": 0}])"}, {514, "{}"}, {813, "{}"}, {563, "{}"}, {564, "{}"}};
    for (const auto &p : pages)
        expectPartialAndOtherDevice(p.message, p.message, p.data);
}

TEST_F(CloudPages, PushPagesWriteWhatTheirKeysNameAndReportARefusal)
{
    // Registration: the texts in their 256 bytes, the time-out in the request.
    const std::string token(255, 't');
    // The token's 255 letters and the NUL fill the 256-byte field completely, the longest text
    // that fits.
    Json::Value push;
    push["msg type"] = 1;
    push["device type"] = 2;
    push["push flag"] = 3;
    push["push type"] = 4;
    // A negative status goes out as its 32-bit pattern: -5 becomes FFFFFFFB at offset 20.
    push["status"] = -5;
    push["device token"] = token;
    push["channel id"] = "chan";
    push["api key"] = "api";
    push["secret key"] = "secret";
    push["deviece name"] = "nvr";
    push["phone name"] = "phone";
    push["phone type"] = "android";
    push["time out"] = 30;
    ASSERT_EQ(set(596, 2000, ydw::write_compact(push)), 0) << "no read is needed";
    const QJsonObject s = lastSet(596);
    const QByteArray out = bytesOf(s["records"].toArray()[0]);
    ASSERT_EQ(out.size(), 1824);
    // The base is all zeros because nothing was read. Bytes 24 to 31 have no patch and must stay
    // 0, and the last text at 1568 ends at 1824, the length stored in the first word.
    const QByteArray want = patched(QByteArray(1824, '\0'),
                                    {u32At(0, 1824), u32At(4, 1), u32At(8, 2), u32At(12, 3), u32At(16, 4), u32At(20, uint32_t(-5)),
                                     textAt(32, 256, QByteArray(255, 't')), textAt(288, 256, "chan"), textAt(544, 256, "api"),
                                     textAt(800, 256, "secret"), textAt(1056, 256, "nvr"), textAt(1312, 256, "phone"),
                                     textAt(1568, 256, "android")});
    EXPECT_EQ(out.toHex(), want.toHex()) << differences(out, want);
    EXPECT_EQ(s["buffer_size"].toInt(), 30) << "the time-out travels in the request";
    EXPECT_EQ(query(596, 1000), -1) << "nothing to read";
    for (const char *bad : {"null", "{", R"({"device token": 5})", R"({"time out": "soon"})", "[1]"})
        EXPECT_EQ(set(596, 2000, bad), -1) << bad;

    // Subscription: the keys go into the device's record, read for the
    // write; the bytes no key names go back as the device holds them (zeros
    // would change them with every push switch).
    ASSERT_EQ(set(728, 2000, R"({"intellect": 1, "hddPush": 0, "hddPushSub": 7, "motionAlarm": [1, 2], "lowPower": [9,9,9,9,9,9,9,9]})"), 0);
    const QByteArray sub = sent(728);
    // The arrays of eight 32-bit words start at 76 and follow each other every 32 bytes, the last
    // one at 236 ending at 268. From there on the record must equal what the device held.
    std::vector<Patch> subPatches{u32At(0, 620), u8At(10, 1), u8At(11, 0), u32At(12, 7), u32At(76, 1), u32At(80, 2)};
    // Only two of the eight "motionAlarm" entries are given, so the words at 84 to 104 are written
    // as 0.
    for (int i = 2; i < 8; ++i)
        subPatches.push_back(u32At(76 + 4 * i, 0));
    // These four arrays are not in the JSON at all and are cleared, unlike bytes that no key
    // names, which are kept.
    for (int array : {108, 140, 172, 236})
        for (int i = 0; i < 8; ++i)
            subPatches.push_back(u32At(array + 4 * i, 0));
    for (int i = 0; i < 8; ++i)
        subPatches.push_back(u32At(204 + 4 * i, 9));
    const QByteArray held = goldenHead(728);
    ASSERT_NE(held.mid(4, 6), QByteArray(6, '\0')) << "bytes the keys do not name, which zeros would change";
    EXPECT_EQ(sub.toHex(), patched(held, subPatches).toHex()) << differences(sub, patched(held, subPatches));

    // A refusal for lack of rights is not taken for done.
    configure({{"param_refuse", QJsonArray{596, 728}}});
    EXPECT_EQ(set(596, 2000, ydw::write_compact(push)), -18);
    EXPECT_EQ(set(728, 2000, "{}"), -18);
    // The refusal list is emptied in the same step, so that the -1 results come from the failure
    // setting alone and not from a refusal still in force.
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{596, 728}}});
    EXPECT_EQ(set(596, 2000, ydw::write_compact(push)), -1);
    EXPECT_EQ(set(728, 2000, "{}"), -1);
    EXPECT_EQ(query(728, 1000), -1);
}

} // namespace
