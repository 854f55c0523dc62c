// Values a page's record cannot hold as they were given, against the
// simulated device: a number outside what its field (or the setting) takes,
// a text longer than its field, more entries than the device's list. Each
// reached the device as its low bits, cut, or dropped, with success
// reported; each set is now refused before anything is sent, and the set
// entry names the value and what the field takes.

#include "netpages_fixture.h"
#include "param_sim.h"

#include <QJsonArray>

#include <cstdint>
#include <cstring>

namespace {

// A record of `size` bytes as the device keeps it (size word first), with
// its channel word at 4 when it has one.
QString recordHex(int size, uint32_t channels = 0)
{
    QByteArray b(size, '\0');
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &channels, 4);
    return QString::fromLatin1(b.toHex());
}

class FieldRanges : public paramtest::ParamSim {
protected:
    bool start()
    {
        QJsonObject records;
        for (const char *family : {"network", "cloud", "ipfilter", "netservice"}) {
            const QJsonObject f = nettest::goldenRecords(family);
            if (f.isEmpty())
                return false;
            for (auto it = f.begin(); it != f.end(); ++it)
                records[it.key()] = it.value();
        }
        records["556"] = QJsonObject{{"head", recordHex(88)}};
        records["713"] = QJsonObject{{"head", recordHex(48)}};
        QJsonArray focus;
        for (int ch = 0; ch < 2; ++ch)
            focus << recordHex(32, 1u << ch);
        records["714"] = QJsonObject{{"elements", focus}};
        return startPages({"video_colour", "video_cover", "video_roi", "system_ptz", "system_general", "system_users",
                           "rec_plan", "system_eplatform"},
                          {{"param_records", records}});
    }
};

TEST_F(FieldRanges, AValueItsFieldCannotHoldIsRefusedNamedAndNeverSent)
{
    const std::string smtp37 = "email-smtp.eu-central-1.amazonaws.com", password36(36, 'p');
    const struct {
        int message;
        int readType; // -1: the page needs no read
        int setType;
        std::string data;
        const char *key, *kind;
        int64_t value, least, most;
    } rows[] = {
        // Numbers a page packs itself.
        {556, 1000, 2000, R"({"AutoUpgradeEnable": 256})", "AutoUpgradeEnable", "range", 256, 0, 255},
        {521, -1, 2000, R"({"DisplaySet_flag": 256})", "DisplaySet_flag", "range", 256, 0, 255},
        {713, 1000, 2000, R"({"IPAddr": [192, 168, 1, 300]})", "IPAddr", "range", 300, 0, 255},
        {713, 1000, 2000, R"({"SwitchMode": -1})", "SwitchMode", "range", -1, 0, 255},
        {714, 1000, 2000, R"([{"AFMode": 256}])", "AFMode", "range", 256, 0, 255},
        {714, 1, 1, R"({"PowerMode": -1})", "PowerMode", "range", -1, 0, 255},
        {508, 1, 1, R"({"key": 1, "Brightness": 300})", "Brightness", "range", 300, 0, 255},
        {508, 1, 1, R"({"key": 8, "LoadBalancing": 4})", "LoadBalancing", "range", 4, 0, 3},
        {508, 1000, 2000, R"([{"SunRiseTime": {"Hour": 24}}])", "Hour", "range", 24, 0, 23},
        {509, 1000, 2000, R"([{"VideoCoverSwitch": 4}])", "VideoCoverSwitch", "range", 4, 0, 3},
        {509, 1000, 2000, R"([{"VideoCoverSwitch": 1, "mosaicLevel": 256}])", "mosaicLevel", "range", 256, 0, 255},
        {509, 1000, 2000, R"([{"VideoCoverSwitch": 1, "VideoCoverArea": [{"x": 3000000000}]}])", "x", "range",
         3000000000, INT32_MIN, INT32_MAX},
        {591, 1000, 2000, R"({"data": [{"Maxfps": 256}]})", "Maxfps", "range", 256, 0, 255},
        {591, 1000, 2000, R"({"data": [{"roi": [{"ROILevel": 300}]}]})", "ROILevel", "range", 300, 0, 255},
        {510, 1000, 2000, R"([{"SignalType": 4}])", "SignalType", "range", 4, 0, 3},
        {510, 1000, 2000, R"([{"FocusMode": 2}])", "FocusMode", "range", 2, 0, 1},
        {510, 1, 1, R"({"Tour": [[{"preset": 256}]]})", "preset", "range", 256, 0, 255},
        {547, 1000, 2000, R"({"FilterSwitch": 256})", "FilterSwitch", "range", 256, 0, 255},
        {809, 1000, 2000, R"({"RowsData": [{"Type": 256}]})", "Type", "range", 256, 0, 255},
        {809, 1000, 2000, R"({"RowsData": [{"AddressArr": [10, 0, 0, 256]}]})", "AddressArr", "range", 256, 0, 255},
        {520, 1000, 2000, R"([{"ScheduleMode": 256}])", "ScheduleMode", "range", 256, 0, 255},
        {524, 1000, 2000, R"({"DSTSet": {"StartDate": [2256, 1, 1]}})", "StartDate", "range", 256, 0, 255},
        {505, 1000, 2000, R"([{}, {"UserRtsp": 2}])", "UserRtsp", "range", 2, 0, 1},
        {596, -1, 2000, R"({"time out": 3000000000})", "time out", "range", 3000000000, INT32_MIN, INT32_MAX},
        // The network page's addresses: an octet is 0 to 255, though its
        // byte would take -1 (and send 255).
        {511, 1000, 2000, R"({"IPAddr": [{"item": 192}, {"item": 168}, {"item": 1}, {"item": -1}]})", "IPAddr", "range",
         -1, 0, 255},
        {511, 1000, 2000, R"({"NetMask": [{"item": -1}, {"item": 255}, {"item": 255}, {"item": 0}]})", "NetMask",
         "range", -1, 0, 255},
        {511, 1000, 2000, R"({"GateWay": [{"item": 192}, {"item": -88}, {"item": 1}, {"item": 1}]})", "GateWay",
         "range", -88, 0, 255},
        {511, 1000, 2000, R"({"dns1": [{"item": 8}, {"item": 8}, {"item": -128}, {"item": 8}]})", "dns1", "range", -128,
         0, 255},
        {511, 1000, 2000, R"({"dns2": [{"item": 1}, {"item": 1}, {"item": 1}, {"item": 256}]})", "dns2", "range", 256, 0,
         255},
        {511, 1000, 2000, R"({"WifiIPAdrr": [{"item": 10}, {"item": 0}, {"item": 0}, {"item": -2}]})", "WifiIPAdrr",
         "range", -2, 0, 255},
        // Ports in four bytes, and one in two.
        {511, 1000, 2000, R"({"Port": 70000})", "Port", "range", 70000, 0, 65535},
        {511, 1000, 2000, R"({"MobilePort": 70000})", "MobilePort", "range", 70000, 0, 65535},
        {548, 1000, 2000, R"({"RtspPort": -1})", "RtspPort", "range", -1, 0, 65535},
        {825, 1000, 2000, R"({"Trapport": 65536})", "Trapport", "range", 65536, 0, 65535},
        {709, 1000, 2000, R"({"remotePort": 70000})", "remotePort", "range", 70000, 0, 65535},
        // Texts that would be cut, or fill their field with no end.
        {514, 1000, 2000, R"({"SMTP": ")" + smtp37 + R"("})", "SMTP", "text", 37, 0, 35},
        {514, 1000, 2000, R"({"SendEmailPW": ")" + password36 + R"("})", "SendEmailPW", "text", 36, 0, 35},
        {872, 1000, 2000, R"({"VpnServerIP": ")" + std::string(40, 'v') + R"("})", "VpnServerIP", "text", 40, 0, 31},
    };
    ASSERT_TRUE(start());
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.message) + " " + r.data);
        if (r.readType >= 0)
            ASSERT_EQ(query(r.message, r.readType), 0);
        const int before = sets().size();
        EXPECT_EQ(set(r.message, r.setType, r.data), -1);
        EXPECT_EQ(sets().size(), before) << "nothing is sent";
        expectRefusal(r.key, r.kind, r.value, r.least, r.most);
    }
    // The same settings within their fields go out.
    ASSERT_EQ(query(514, 1000), 0);
    EXPECT_EQ(set(514, 2000, R"({"SMTP": ")" + smtp37.substr(0, 35) + R"(", "Port": 65535})"), 0);
    ASSERT_EQ(query(713, 1000), 0);
    EXPECT_EQ(set(713, 2000, R"({"IPAddr": [192, 168, 1, 255], "SwitchMode": 255})"), 0);
    ASSERT_EQ(query(511, 1000), 0);
    EXPECT_EQ(set(511, 2000, R"({"IPAddr": [{"item": 192}, {"item": 168}, {"item": 1}, {"item": 255}]})"), 0);
    EXPECT_EQ(ydw::take_set_refusal(), "");
}

} // namespace
