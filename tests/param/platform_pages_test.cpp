// The platform access, FTP, power-grid platform and GB/T 28181 pages against
// a simulated recorder holding golden records: what each reads, the bytes
// each set sends, the keys a set keeps, and that their secrets reach no log.

#include "system_pages_fixture.h"

#include "ydjson.h"

#include <QtGlobal>

#include <mutex>

using namespace systempages;

namespace {

class PlatformPages : public SystemPages {};

TEST_F(PlatformPages, PlatformAccessAnswersItsCurrentValuesForDefaultsToo)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(529, 1000), 0);
    // Kept because the next query replaces answerText. Type 1200 asks for the defaults, and this
    // page answers with the same text and a query that does not carry the default flag; the FTP
    // page below does ask the device for defaults.
    const std::string current = answerText;
    EXPECT_EQ(js(answer["PlatPuid"]), js("PUID-0042"));
    EXPECT_EQ(js(answer["PlatPort"]), js(7660u));
    EXPECT_EQ(js(answer["PlatProtocol"]), js(2));
    ASSERT_EQ(query(529, 1200), 0);
    EXPECT_EQ(answerText, current);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool());
    // A 35-character address fills its 36 bytes with the NUL; a longer one
    // is refused, not cut to another address.
    ASSERT_EQ(set(529, 2000, ydw::write_compact(changed(529, answer))), 0);
    expectGoldenMatches(1);
    ASSERT_EQ(query(529, 1000), 0);
    EXPECT_EQ(js(answer["PlatAddr"]), js(std::string(35, 'a')));
    EXPECT_EQ(set(529, 2000, R"({"PlatPort": "8000"})"), -1);
    // 36 characters and the NUL need 37 bytes, one more than the field has.
    EXPECT_EQ(set(529, 2000, R"({"PlatAddr": ")" + std::string(36, 'a') + R"("})"), -1);
}

TEST_F(PlatformPages, FtpSendsItsSettingsBesideItsElementAndKeepsWhatASetLeavesOut)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(549, 1000), 0);
    const struct {
        const char *key;
        Json::Value value;
    } keys[] = {
        {"FtpIpAddr", "10.1.1.9"}, {"FtpLoginName", "ftpuser"}, {"FtpPort", 21u},       {"useFtpIpAddr2", 1},
        {"FilePath", "/upload/cam"}, {"FileName", "snap"},      {"FileMode", 2},        {"PhotoSize", 1},
        {"ReqTypeMask", 15},       {"MaxPackInterval", 10},     {"SendFileSize", 2048u}, {"FtpIpAddr2", "10.1.1.10"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(js(answer[k.key]), js(k.value)) << k.key;
    // Asserted, not expected, because the next line reads entry 31.
    ASSERT_EQ(answer["NormalVideoSwitch"].size(), 32u);
    EXPECT_EQ(js(answer["NormalVideoSwitch"][31]), js(1));
    EXPECT_NE(answer["CertPem"].asString().find("BEGIN CERTIFICATE"), std::string::npos);
    // The input of the read is the all-channels mask.
    EXPECT_EQ(queries().last().toObject()["input"].toString(), "24000000" + QString(64, 'f'));

    Json::Value change = changed(549, answer);
    // These keys are absent from the set, and the read below must still show "snap" for FileName.
    // This page keeps what is left out, whereas a plain field of the codec would be written as 0
    // or emptied.
    for (const char *kept : {"FileName", "FileMode", "PhotoSize"})
        change.removeMember(kept);
    ASSERT_EQ(set(549, 2000, ydw::write_compact(change)), 0);
    expectGoldenMatches(1);
    EXPECT_EQ(lastSet(549).size(), 1); // the element, with the settings beside it
    ASSERT_EQ(query(549, 1000), 0);
    EXPECT_EQ(js(answer["FtpPort"]), js(2121u));
    EXPECT_EQ(js(answer["FileName"]), js("snap"));
    EXPECT_EQ(js(answer["useFtpIpAddr2"]), js(1));

    // Comes last, after the stored values were checked: the empty FileName is the device's
    // default, not an effect of the set.
    ASSERT_EQ(query(549, 1200), 0);
    EXPECT_EQ(js(answer["FileName"]), js(""));
    EXPECT_TRUE(queries().last().toObject()["default"].toBool());
}

TEST_F(PlatformPages, PowerGridPlatformRendersItsAddressAsItems)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(709, 1000), 0);
    EXPECT_EQ(js(answer["platform_ip"]), js(parse(R"([{"item":192},{"item":168},{"item":1},{"item":10}])")));
    // The port takes two bytes, and read as a signed number 40000 would come out as -25536.
    EXPECT_EQ(js(answer["remotePort"]), js(40000)) << "a port, never shown with a sign";
    EXPECT_EQ(js(answer["sip_port"]), js(5060));
    EXPECT_EQ(js(answer["channel_id"]), js("34020000001320000001,34020000001320000002"));
    Json::Value v = answer;
    // Three items for an address of four: the fourth is written as 0, which is the byte at 2311
    // below. Removing scenes_id likewise empties its 32 bytes at 2356, so here a missing text is
    // not kept.
    v["platform_ip"] = parse(R"([{"item": 10}, {"item": 0}, {"item": 0}])");
    v["remotePort"] = 7000;
    v.removeMember("scenes_id");
    ASSERT_EQ(set(709, 2000, ydw::write_compact(v)), 0);
    const Bytes sent(bytesOf(lastSet(709)[0]));
    Bytes expected = head(709);
    // Starts from the golden bytes and changes only what the set was meant to change; comparing
    // the whole record then also catches a write to a byte outside these fields.
    expected.u8(2308, 10).u8(2309, 0).u8(2310, 0).u8(2311, 0).u16(2398, 7000).text(2356, 32, "");
    EXPECT_EQ(sent.b, expected.b);
    // A port above 32767 reads back as itself; a port of no such number is refused.
    ASSERT_EQ(query(709, 1000), 0);
    ASSERT_EQ(set(709, 2000, R"({"remotePort": 50000})"), 0);
    ASSERT_EQ(query(709, 1000), 0);
    EXPECT_EQ(js(answer["remotePort"]), js(50000));
    // -15536 has the same 16 bits as 50000 (50000 - 65536), yet it is refused: a port is checked
    // as a number from 0 to 65535, not by what its bytes could hold.
    for (const char *bad : {R"({"remotePort": -15536})", R"({"remotePort": 70000})", R"({"sip_port": 65536})"})
        EXPECT_EQ(set(709, 2000, bad), -1) << bad;
    configure({{"param_refuse", QJsonArray{709}}});
    // The read hands on the device's code, -18, while the set that follows gives the general -1.
    EXPECT_EQ(query(709, 1000), -18);
    EXPECT_EQ(set(709, 2000, ydw::write_compact(v)), -1);
}

TEST_F(PlatformPages, Gb28181ChannelIdsBeyondTheGivenOnesAreEmptied)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(query(722, 1000), 0);
    ASSERT_EQ(answer["channel_nvr_id"].size(), 64u);
    EXPECT_EQ(js(answer["channel_nvr_id"][63]), js("34020000001320000063"));
    EXPECT_EQ(js(answer["server_port"]), js(5060u));
    Json::Value v = answer;
    v["server_port"] = 5070;
    // Drops 61 of the 64 ids. The places 3 to 63 are written empty and do not keep their old ids,
    // so a shorter list really removes channels.
    v["channel_nvr_id"].resize(3);
    ASSERT_EQ(set(722, 2000, ydw::write_compact(v)), 0);
    expectGoldenMatches(1);
    ASSERT_EQ(query(722, 1000), 0);
    EXPECT_EQ(js(answer["channel_nvr_id"][2]), js("34020000001320000002"));
    EXPECT_EQ(js(answer["channel_nvr_id"][3]), js(""));
    ASSERT_EQ(query(722, 1200), 0);
    EXPECT_EQ(js(answer["enableflag"]), js(0));
    EXPECT_EQ(set(722, 2000, R"({"channel_nvr_id": "one"})"), -1);
}

// What reached the JSON checks' log and Qt's message handler.
std::mutex g_platformLogLock;
// Filled by both hooks below and read by the test, always under the lock, as a message may come
// from another thread. Qt's handler is a plain function pointer and cannot carry state, hence a
// global.
std::string g_platformLog;
void capturePlatformReason(const std::string &reason)
{
    std::lock_guard<std::mutex> g(g_platformLogLock);
    g_platformLog += reason + "\n";
}
void capturePlatformMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    std::lock_guard<std::mutex> g(g_platformLogLock);
    g_platformLog += msg.toStdString() + "\n";
}

TEST_F(PlatformPages, CredentialsReachNoLogOnAnyRoad)
{
    ASSERT_TRUE(start());
    // The text is global and is cleared before the hooks go in, so that only what is logged from
    // here on is searched.
    g_platformLog.clear();
    ydjson::set_log_sink(&capturePlatformReason);
    const QtMessageHandler previous = qInstallMessageHandler(&capturePlatformMessage);
    // Some rows give a password as an array, an object or a number, because a refusal that quotes
    // the offending value is one way for a secret to get into a log. Others are well formed and
    // cover the ordinary path.
    const struct {
        int message, type;
        const char *data;
    } writes[] = {
        {549, 2000, R"({"FtpLoginPwd": "S3cret-ftp", "CertPwd": ["S3cret-cert"], "PrivateKeyPwd": "S3cret-key"})"},
        {549, 2000, R"({"FtpLoginPwd": {"p": "S3cret-ftp"}})"},
        {549, 2000, R"({"FtpLoginPwd": "S3cret-ftp", "FtpPort": 21})"},
        {709, 2000, R"({"passwd": ["S3cret-grid"]})"},
        {722, 2000, R"({"pwd": 12, "server_ip": "S3cret-gb"})"},
        {722, 2000, R"({"pwd": "S3cret-gb"})"},
        {505, 2000, R"([{"CheckCurPsw": "S3cret-cur", "c32Password": "S3cret-new", "bChangedPsw": 1}])"},
        {505, 800, R"({"CheckCurPsw": "S3cret-cur", "Password": "S3cret-new"})"},
    };
    for (const auto &w : writes) {
        // Each set is preceded by a read of its page, so that it gets as far as handling the data.
        // The result of the set is not checked, since the rows mix good and bad data and only the
        // log matters.
        ASSERT_EQ(query(w.message, 1000), 0);
        set(w.message, w.type, w.data);
    }
    ASSERT_EQ(query(549, 1000), 0);
    // Both hooks come down before the lock is taken. A Qt message raised on this thread while it
    // holds the lock would make the handler wait for a mutex its own thread owns.
    qInstallMessageHandler(previous);
    ydjson::set_log_sink(nullptr);
    std::lock_guard<std::mutex> g(g_platformLogLock);
    // The first text is part of the text secrets the rows write, so one search covers them all;
    // the other texts do not occur in the rows.
    for (const char *secret : {"S3cret", "ftp-S3cret", "grid-Pw", "gb-Pw", "cert-Pw", "key-Pw", "Adm1n!pass"})
        EXPECT_EQ(g_platformLog.find(secret), std::string::npos) << secret << " in:\n" << g_platformLog;
}

} // namespace
