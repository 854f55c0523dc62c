// The serial port, user account, serial PTZ and general system pages
// against a simulated recorder holding golden records: reads, the bytes of
// each set, the password rules of the user list and the PTZ address check.

#include "system_pages_fixture.h"

using namespace systempages;

namespace {

constexpr int kUserSize = 272;
const char *const kStoredPasswords[] = {"Adm1n!pass", "Op3rator#1", "adm8"};

class SysParamPages : public SystemPages {
protected:
    bool startFamily(const QJsonObject &extra = {}) { return start(extra); }
    // The user list as read, for a set to change.
    Json::Value users()
    {
        EXPECT_EQ(query(505, 1000), 0);
        return answer;
    }
    // The user records a set sent, empty when none was.
    QList<QByteArray> sentUsers(int before)
    {
        QList<QByteArray> out;
        if (setCount(505) == before)
            return out;
        for (const QJsonValue &r : lastSet(505))
            out << bytesOf(r);
        return out;
    }
};

TEST_F(SysParamPages, SerialPortReadsAndWritesItsSevenBytes)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(504, 1000), 0);
    const char *keys[] = {"Protocol", "Baudrate", "DataBit", "StopBit", "Check", "KbSwitch", "FlowCtrl"};
    const int values[] = {1, 5, 8, 1, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(js(answer[keys[i]]), js(values[i])) << keys[i];
    ASSERT_EQ(query(504, 1200), 0);
    EXPECT_EQ(js(answer["Baudrate"]), js(3));
    ASSERT_EQ(query(504, 1000), 0);
    ASSERT_EQ(set(504, 2000, R"({"Protocol": 2, "Baudrate": 7, "DataBit": 7, "StopBit": 2, "Check": 1, "KbSwitch": 0})"), 0);
    // FlowCtrl missing writes 0; byte 11 stays the device's.
    EXPECT_EQ(bytesOf(lastSet(504)[0]), head(504).u8(4, 2).u8(5, 7).u8(6, 7).u8(7, 2).u8(8, 1).u8(9, 0).u8(10, 0).b);
    ASSERT_EQ(query(504, 1000), 0);
    EXPECT_EQ(js(answer["Baudrate"]), js(7));
    EXPECT_EQ(set(504, 2000, R"({"Baudrate": -1})"), -1); // taken unsigned
}

TEST_F(SysParamPages, UserPasswordsAreMasksWhateverTheClient)
{
    ASSERT_TRUE(startFamily());
    const struct {
        const char *name;
        int type;
        const char *data;
    } reads[] = {
        {"current values", 1000, ""},
        {"defaults", 1200, ""},
        {"web client", 900, R"({"nClient": 165})"},
        {"other client", 900, R"({"nClient": 3})"},
        {"no client", 900, "{}"},
    };
    for (const auto &r : reads) {
        ASSERT_EQ(query(505, r.type, r.data), 0) << r.name;
        for (const char *secret : kStoredPasswords)
            EXPECT_EQ(answerText.find(secret), std::string::npos) << r.name << ": " << secret;
        ASSERT_EQ(answer.size(), 3u) << r.name;
        const int has[] = {1, 1, 0};
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            const Json::Value &u = answer[i];
            EXPECT_EQ(js(u["ch"]), js(i));
            EXPECT_EQ(js(u["Password"]), js("********")) << r.name;
            EXPECT_EQ(js(u["Password2"]), js("********")) << r.name;
            EXPECT_EQ(js(u["c32Password"]), js(has[i] ? "*************" : "")) << r.name;
            EXPECT_EQ(js(u["IsHavePsw"]), js(has[i])) << r.name;
            EXPECT_EQ(js(u["bChangedPsw"]), js(0)) << r.name;
        }
    }
    EXPECT_EQ(query(505, 900, "not json"), -1);
    const Json::Value op = users()[1];
    EXPECT_EQ(js(op["UserName"]), js("operator"));
    EXPECT_EQ(js(op["UserName2"]), js("OPERATOR"));
    EXPECT_EQ(js(op["UserSetRight"]), js(0x1FFFu));
    EXPECT_EQ(js(op["UserRtsp"]), js(1));
    EXPECT_EQ(js(op["PreviewChannel_EX"][7]["item"]), js(7u));
    EXPECT_EQ(js(op["PtzControlChannel_EX"][0]["item"]), js(24u));
}

TEST_F(SysParamPages, UserSetChangesAPasswordWhereAnElementCarriesANewText)
{
    const struct {
        const char *name;
        int client;
        // Element 1's password keys (null: absent) and its change flag (-1 absent).
        const char *c32, *shortPw;
        int changed;
        // What the sent record 1 holds; nothing is sent when `refused`.
        QByteArray c32Sent, shortSent;
        bool refused;
    } cases[] = {
        {"read echoed back", 0, "*************", "********", 0, "Op3rator#1", "", false},
        // A new text is a change whether or not a flag says so.
        {"new text without the flag", 0, "New#Pass99", "new8", -1, "New#Pass99", "new8", false},
        {"new long text alone", 0, "New#Pass99", nullptr, -1, "New#Pass99", "", false},
        {"new short text alone", 0, nullptr, "new8", -1, "Op3rator#1", "new8", false},
        // A new text under a flag that says "not changed" cannot be both: the
        // set is refused rather than answered as done with nothing changed.
        {"new text, flag 0", 0, "New#Pass99", "new8", 0, "", "", true},
        {"new short text, flag 0", 0, "*************", "new8", 0, "", "", true},
        {"mask with the flag", 0, "*************", "********", 1, "Op3rator#1", "", false},
        {"new text with the flag", 0, "New#Pass99", "new8", 1, "New#Pass99", "new8", false},
        {"web client keeps its short passwords", 165, "New#Pass99", "new8", 1, "New#Pass99", "", false},
        {"flag without texts", 0, nullptr, nullptr, 1, "Op3rator#1", "", false},
    };
    ASSERT_TRUE(startFamily());
    for (const auto &c : cases) {
        ASSERT_EQ(query(505, 900, "{\"nClient\": " + std::to_string(c.client) + "}"), 0) << c.name;
        Json::Value list = answer;
        Json::Value &u = list[1];
        u.removeMember("c32Password");
        u.removeMember("Password");
        u.removeMember("Password2");
        u.removeMember("bChangedPsw");
        if (c.c32)
            u["c32Password"] = c.c32;
        if (c.shortPw) {
            u["Password"] = c.shortPw;
            u["Password2"] = c.shortPw;
        }
        if (c.changed >= 0)
            u["bChangedPsw"] = c.changed;
        const int before = setCount(505);
        if (c.refused) {
            EXPECT_EQ(set(505, 2000, ydw::write_compact(list)), -1) << c.name;
            EXPECT_EQ(setCount(505), before) << c.name;
            continue;
        }
        ASSERT_EQ(set(505, 2000, ydw::write_compact(list)), 0) << c.name;
        const QList<QByteArray> sent = sentUsers(before);
        ASSERT_EQ(sent.size(), 3) << c.name;
        Bytes expected = element(505, 1);
        expected.text(80, 32, c.c32Sent).text(8, 8, c.shortSent).text(16, 8, c.shortSent);
        EXPECT_EQ(sent[1], expected.b) << c.name;
        EXPECT_EQ(sent[0], element(505, 0).b) << c.name;
        EXPECT_EQ(sent[2], element(505, 2).b) << c.name;
        // The header goes back beside the records, unchanged.
        EXPECT_EQ(lastInput(505), head(505).b);
        resetRecords(); // the next case starts from the golden list
    }
}

// The web UI's read names its client kind, whose short passwords are the
// device's own. That kind stayed with the page for every later set of any
// device: the login dialog's forced change of a short password, after its
// own read, went out without the new password and was answered as done.
// The kind holds for the read it came with only.
TEST_F(SysParamPages, TheWebClientsKindHoldsOnlyForItsOwnRead)
{
    ASSERT_TRUE(startFamily());
    const struct {
        const char *name;
        const char *reads; // the reads before the set, in order: "web" (900, nClient 165), "plain" (1000)
        bool shortWritten;
    } cases[] = {
        {"after the web UI's read", "web", false},
        {"a plain read after the web UI's", "web plain", true},
        {"another client's read after the web UI's", "web other", true},
    };
    for (const auto &c : cases) {
        for (const QString &r : QString(c.reads).split(' ')) {
            const int result = r == "web"     ? query(505, 900, R"({"nClient": 165})")
                               : r == "other" ? query(505, 900, R"({"nClient": 3})")
                                              : query(505, 1000);
            ASSERT_EQ(result, 0) << c.name;
        }
        Json::Value list = answer;
        list[0]["bChangedPsw"] = 1;
        list[0]["Password"] = "new8";
        list[0]["Password2"] = "new8";
        const int before = setCount(505);
        ASSERT_EQ(set(505, 2000, ydw::write_compact(list)), 0) << c.name;
        const QList<QByteArray> sent = sentUsers(before);
        ASSERT_EQ(sent.size(), 3) << c.name;
        const QByteArray shortField =
            c.shortWritten ? Bytes(QByteArray(8, '\0')).text(0, 8, "new8").b : element(505, 0).b.mid(8, 8);
        EXPECT_EQ(sent[0].mid(8, 8), shortField) << c.name;
        EXPECT_EQ(sent[0].mid(16, 8), c.shortWritten ? shortField : element(505, 0).b.mid(16, 8)) << c.name;
        resetRecords();
    }
}

TEST_F(SysParamPages, UserSetRefusesSharedAndUncheckedPasswords)
{
    const struct {
        const char *name;
        const char *element0;  // members added to element 0
        const char *c32;       // element 1's new long password
        int result;
    } cases[] = {
        {"another user's stored password, checked", R"("needCheckPswSame": 1)", "Adm1n!pass", -1},
        {"another user's stored password, unchecked", "", "Adm1n!pass", 0},
        {"a fresh password, checked", R"("needCheckPswSame": true)", "Fresh#1234", 0},
        {"the guest's empty password, checked", R"("needCheckPswSame": 0)", "", -1},
        {"wrong current password", R"("CheckCurPsw": "guess")", "Fresh#1234", -1},
        {"right current password", R"("CheckCurPsw": "admin")", "Fresh#1234", 0},
        {"current password of the wrong kind", R"("CheckCurPsw": 5)", "Fresh#1234", -1},
    };
    ASSERT_TRUE(startFamily());
    for (const auto &c : cases) {
        Json::Value list = users();
        if (*c.element0) {
            const Json::Value add = parse(std::string("{") + c.element0 + "}");
            for (const std::string &k : add.getMemberNames())
                list[0][k] = add[k];
        }
        list[1]["bChangedPsw"] = 1;
        list[1]["c32Password"] = c.c32;
        const int before = setCount(505);
        EXPECT_EQ(set(505, 2000, ydw::write_compact(list)), c.result) << c.name;
        EXPECT_EQ(setCount(505) - before, c.result == 0 ? 1 : 0) << c.name;
        resetRecords();
    }
}

TEST_F(SysParamPages, UserSetWritesRightsOfUsersAfterTheAdministrator)
{
    ASSERT_TRUE(startFamily());
    Json::Value list = users();
    for (Json::ArrayIndex i : {0u, 1u}) {
        list[i]["UserSetRight"] = 1;
        list[i]["UserRtsp"] = 0;
        list[i]["PreviewChannel"] = 4294967295.0;
        list[i]["PlayBackChannel_EX"][2]["item"] = 99.9;
        list[i]["UserStatus"] = 9; // kept
    }
    list[1]["UserName"] = "nine-char";
    ASSERT_EQ(set(505, 2000, ydw::write_compact(list)), 0);
    const QList<QByteArray> sent = sentUsers(0);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], element(505, 0).b);
    Bytes op = element(505, 1);
    op.u32(40, 1).u8(64, 0x21).u32(44, 0xFFFFFFFF).u32(176 + 8, 99).text(24, 10, "nine-char");
    EXPECT_EQ(sent[1], op.b);
    Json::Value again = users();
    EXPECT_EQ(js(again[1]["UserName"]), js("nine-char"));
    EXPECT_EQ(js(again[1]["UserRtsp"]), js(0));
    EXPECT_EQ(js(again[0]["UserSetRight"]), js(0x1FFFu));
    // Wrong kinds, more users than were read and a name longer than its
    // field (cut, it would be another account's) are refused, nothing sent.
    const std::string refused[] = {
        R"([{"UserName": 5}])", R"([{}, {"UserName": "twelve-chars"}])", R"([{}, {"UserRtsp": 2}])", R"([{}, {"PreviewChannel_EX": 3}])", R"([{}, {"c32Password": 1, "bChangedPsw": 1}])",
        R"([{}, {}, {}, {}])", R"({"UserName": "x"})", "null", "[1]"};
    for (const std::string &r : refused)
        EXPECT_EQ(set(505, 2000, r), -1) << r;
    EXPECT_EQ(setCount(505), 1);
}

TEST_F(SysParamPages, AdministratorPasswordChangesOnlyAfterTheCurrentOneMatches)
{
    ASSERT_TRUE(startFamily());
    const std::string longPw(40, 'k');
    const struct {
        std::string data;
        int result;
    } cases[] = {
        {longPw, -1},                                                     // a bare text proves nothing
        {R"({"Password": "NewAdmin#1"})", -1},                            // no current password
        {R"({"CheckCurPsw": "wrong", "Password": "NewAdmin#1"})", -1},    // not the session's
        {R"({"CheckCurPsw": "admin", "Password": 7})", -1},
        {R"({"CheckCurPsw": "admin", "Password": ")" + longPw + R"("})", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(set(505, 800, c.data), c.result) << c.data;
    ASSERT_EQ(setCount(505), 1);
    const QList<QByteArray> sent = sentUsers(0);
    ASSERT_EQ(sent.size(), 3);
    const QByteArray k(40, 'k');
    EXPECT_EQ(sent[0], element(505, 0).text(8, 8, k).text(16, 8, k).text(80, 32, k).b);
    EXPECT_EQ(sent[1], element(505, 1).b);
}

TEST_F(SysParamPages, PtzReadsChannelsAndOneChannelsTours)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(510, 1000), 0);
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(js(answer[3]["ch"]), js(3u));
    EXPECT_EQ(js(answer[3]["Number"]), js(4u));
    EXPECT_EQ(js(answer[0]["StructSize"]), js(1300u));
    EXPECT_EQ(js(answer[0]["SignalType"]), js(0u));
    EXPECT_EQ(js(answer[0]["FocusMode"]), js(0));
    EXPECT_FALSE(answer[0].isMember("Tour"));
    ASSERT_EQ(query(510, 1200), 0);
    EXPECT_EQ(js(answer[3]["Number"]), js(0u));

    ASSERT_EQ(query(510, 2), 0);
    // The mask of channel 2 alone.
    EXPECT_EQ(queries().last().toObject()["input"].toString(), "24000000" "04" + QString(62, '0'));
    ASSERT_EQ(answer["ChnCruiseTime"].size(), 256u);
    EXPECT_EQ(js(answer["ChnCruiseTime"][10]), js((10 * 7 + 2) & 0xFF));
    ASSERT_EQ(answer["Tour"].size(), 8u);
    ASSERT_EQ(answer["Tour"][7].size(), 32u);
    EXPECT_EQ(js(answer["Tour"][7][31]["preset"]), js(38u));
    EXPECT_EQ(js(answer["Tour"][7][31]["delay"]), js(17u));
    Json::Value change = answer;
    change["Tour"][1][4]["preset"] = 200;
    change["Tour"][1][4]["reservel"] = 1;
    change["Tour"][6] = Json::Value(Json::arrayValue); // a tour emptied
    ASSERT_EQ(set(510, 2, ydw::write_compact(change)), 0);
    const QJsonArray sent = lastSet(510);
    ASSERT_EQ(sent.size(), 1);
    Bytes expected = element(510, 2);
    expected.u32(4, 1u << 2).u8(276 + 128 + 16, 200).u8(276 + 128 + 16 + 3, 1);
    for (int i = 0; i < 128; ++i)
        expected.u8(276 + 128 * 6 + i, 0);
    EXPECT_EQ(bytesOf(sent[0]), expected.b);
    ASSERT_EQ(query(510, 2), 0);
    EXPECT_EQ(js(answer["Tour"][1][4]["preset"]), js(200u));
    // A per-index set needs the read of that channel of this device.
    EXPECT_EQ(set(510, 3, ydw::write_compact(change)), -1);
    EXPECT_EQ(setCount(510), 1);
}

TEST_F(SysParamPages, PtzPerIndexSetNamesItsChannelInTheChannelWord)
{
    ASSERT_TRUE(startFamily());
    QJsonArray many;
    for (int ch = 0; ch < 41; ++ch)
        many << hexOf(element(510, 0).u32(16, uint32_t(ch)).b);
    configure({{"param_records", QJsonObject{{"510", QJsonObject{{"elements", many}}}}}});
    const struct {
        int index;
        uint32_t word;
    } cases[] = {{5, 32}, {0, 1}, {31, 0x80000000u}, {32, uint32_t(32 - 65536)}, {40, uint32_t(-65496)}};
    for (const auto &c : cases) {
        ASSERT_EQ(query(510, c.index), 0) << c.index;
        ASSERT_EQ(set(510, c.index, ydw::write_compact(answer)), 0) << c.index;
        EXPECT_EQ(Bytes(bytesOf(lastSet(510)[0])).word(4), c.word) << c.index;
        EXPECT_EQ(Bytes(bytesOf(lastSet(510)[0])).word(16), uint32_t(c.index)) << c.index;
    }
}

TEST_F(SysParamPages, PtzSetRefusesTwoCruisingChannelsOnOneAddress)
{
    const struct {
        const char *name;
        int uiType;
        int analog;
        bool cruise0, cruise1;
        int number0, number1;
        int result;
    } cases[] = {
        {"shared, both cruising", 1, 4, true, true, 3, 3, -1},
        {"shared on a device that allows it (52)", 52, 4, true, true, 3, 3, 0},
        {"shared on a device that allows it (50)", 50, 4, true, true, 3, 3, 0},
        {"shared, one not cruising", 1, 4, true, false, 3, 3, 0},
        {"distinct", 1, 4, true, true, 3, 4, 0},
        {"shared beyond the analog channels", 1, 1, true, true, 3, 3, 0},
        {"address 0 is no address", 1, 4, true, true, 0, 0, 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(startFamily({{"device_info", QJsonObject{{"UiType", c.uiType}, {"AnalogChNum", c.analog}}}}))
            << c.name;
        ASSERT_EQ(query(510, 1000), 0);
        Json::Value list = answer;
        list[0]["EnablePtzCruise"] = c.cruise0 ? 1 : 0;
        list[1]["EnablePtzCruise"] = c.cruise1 ? 1 : 0;
        list[0]["Number"] = c.number0;
        list[1]["Number"] = c.number1;
        EXPECT_EQ(set(510, 2000, ydw::write_compact(list)), c.result) << c.name;
        EXPECT_EQ(setCount(510), c.result == 0 ? 1 : 0) << c.name;
        endRound();
    }
}

TEST_F(SysParamPages, PtzSetWritesModeBitsBesideTheDevicesLowBits)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(510, 1000), 0);
    Json::Value list = answer;
    list[1]["SignalType"] = 3;
    list[1]["FocusMode"] = 1;
    list[1]["Baudrate"] = 9;
    list[1]["StructSize"] = 5; // kept
    list.resize(2);
    ASSERT_EQ(set(510, 2000, ydw::write_compact(list)), 0);
    const QJsonArray sent = lastSet(510);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(bytesOf(sent[0]), element(510, 0).b);
    EXPECT_EQ(bytesOf(sent[1]), element(510, 1).u8(15, 0xE0 | 0x1F).u8(9, 9).b);
    EXPECT_EQ(bytesOf(sent[3]), element(510, 3).b);
    ASSERT_EQ(query(510, 1000), 0);
    EXPECT_EQ(js(answer[1]["SignalType"]), js(3u));
    EXPECT_EQ(js(answer[1]["FocusMode"]), js(1));
}

TEST_F(SysParamPages, GeneralSettingsKeepWhatASetLeavesOutAndConvertYears)
{
    ASSERT_TRUE(startFamily());
    ASSERT_EQ(query(524, 1000), 0);
    EXPECT_EQ(js(answer["DSTSet"]["Year"]), js(26));
    EXPECT_EQ(js(answer["DSTSet"]["StartDate"]), js(parse("[26, 3, 8]")));
    EXPECT_EQ(js(answer["NtpSet"]["NtpIPAddr"]), js(255));
    EXPECT_EQ(js(answer["NtpSet"]["SyncPeriod"]), js(3600u));
    EXPECT_EQ(js(answer["NtpServAddr"]), js("pool.ntp.org"));
    EXPECT_EQ(js(answer["SiteNumber"]), js(31u));
    EXPECT_EQ(js(answer["ServiceUrl"]), js("https://svc.example.net/a"));
    EXPECT_FALSE(answer.isMember("bIEChangeTime"));
    const Json::Value read = answer;

    const struct {
        const char *name;
        const char *startDate;
        bool withSite, withPageBit, withLanguageMask;
    } cases[] = {
        {"four-digit year", "[2024, 3, 10]", false, false, false},
        {"years since 2000", "[24, 3, 10]", true, true, true},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(query(524, 1000), 0);
        Json::Value v = read;
        v["DSTSet"]["StartDate"] = parse(c.startDate);
        v["DSTSet"]["EndDate"] = parse("[2025]");
        v["bIEChangeTime"] = 1;
        v["NtpSet"]["TimeZone"] = 20;
        if (!c.withSite)
            v.removeMember("SiteNumber");
        else
            v["SiteNumber"] = 7;
        if (!c.withPageBit)
            v.removeMember("PageBit");
        if (!c.withLanguageMask)
            v.removeMember("LanguageMask");
        v["hybirdEnable"] = 0;       // kept
        v["ExtendLanguageMask"] = 0; // kept
        ASSERT_EQ(set(524, 2000, ydw::write_compact(v)), 0) << c.name;
        Bytes expected = head(524);
        expected.u8(32, 24).u8(33, 3).u8(34, 10).u8(40, 25).u8(41, 0).u8(42, 0).u8(82, 1).u8(57, 20);
        if (c.withSite)
            expected.u32(160, 7);
        if (!c.withLanguageMask)
            expected.u32(68, 0);
        EXPECT_EQ(bytesOf(lastSet(524)[0]), expected.b) << c.name;
        resetRecords();
    }
    ASSERT_EQ(query(524, 1200), 0);
    EXPECT_EQ(js(answer["SiteNumber"]), js(0u));
    const std::string refused[] = {R"({"DSTSet": 5})", R"({"DSTSet": {"StartDate": 3}})", R"({"NtpServAddr": 1})",
                                   "[]"};
    ASSERT_EQ(query(524, 1000), 0);
    const int before = setCount(524);
    for (const std::string &r : refused)
        EXPECT_EQ(set(524, 2000, r), -1) << r;
    EXPECT_EQ(setCount(524), before);
}

TEST_F(SysParamPages, GeneralSettingsForceTheBlockSizesTheyRead)
{
    ASSERT_TRUE(startFamily());
    Bytes odd = head(524);
    odd.u32(4, 40).u32(48, 16);
    configure({{"param_records", QJsonObject{{"524", QJsonObject{{"head", hexOf(odd.b)}}}}}});
    ASSERT_EQ(query(524, 1000), 0);
    ASSERT_EQ(set(524, 2000, ydw::write_compact(answer)), 0);
    const Bytes sent(bytesOf(lastSet(524)[0]));
    EXPECT_EQ(sent.word(4), 44u);
    EXPECT_EQ(sent.word(48), 20u);
    EXPECT_EQ(sent.word(0), 292u);
}

TEST_F(SysParamPages, BufferReadsRenderARefusalAndSendNothingOfIt)
{
    ASSERT_TRUE(startFamily({{"param_refuse", QJsonArray{504, 524}}}));
    for (int page : {504, 524}) {
        ASSERT_EQ(query(page, 1000), 0) << page;
        EXPECT_TRUE(answer.isObject()) << page;
        EXPECT_EQ(set(page, 2000, ydw::write_compact(answer)), -1) << page;
    }
    EXPECT_EQ(sets().size(), 0);
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{504, 505, 510, 524}}});
    for (int page : {504, 505, 510, 524})
        EXPECT_EQ(query(page, 1000), -1) << page;
    configure({{"param_fail", QJsonArray{}}, {"param_refuse", QJsonArray{505, 510}}});
    EXPECT_EQ(query(505, 1000), -18);
    EXPECT_EQ(query(510, 1000), -18);
    EXPECT_EQ(query(510, 1), -18);
}

} // namespace
