// The parameter calls of the network SDK stand-in against the simulated
// device, beyond what the pages show: the temporary query of the cameras a
// recorder finds (a 4-byte user key in, 408-byte records out) through the
// SDK and through the framework's entry, and a head block sent beside an
// array of records.

#include "param_sim.h"

#include "parampage.h"
#include "ydnet_param.h"

using namespace paramtest;

namespace {

constexpr int kCameraSearch = 310;
constexpr size_t kCameraRecord = 408;

QString cameraRecordHex(uint8_t first)
{
    QByteArray b(int(kCameraRecord), '\0');
    b[4] = char(first);
    b[407] = char(0x5A);
    return QString::fromLatin1(b.toHex());
}

class SdkParamCalls : public ParamSim {
protected:
    bool startSearch(uint32_t userKey)
    {
        const QJsonObject temp{{"310", QJsonObject{{"records", QJsonArray{cameraRecordHex(10), cameraRecordHex(11)}},
                                                   {"user_key", double(userKey)}}}};
        return startSim(QJsonObject{{"temp_records", temp}, {"device_info", QJsonObject{{"UserKey", double(userKey)}}}}) &&
               login();
    }
    static void onCamera(const void *record, void *user)
    {
        static_cast<std::vector<QByteArray> *>(user)->emplace_back(static_cast<const char *>(record), int(kCameraRecord));
    }
};

TEST_F(SdkParamCalls, TheCameraSearchTakesTheUserKeyAndHandsEachRecordOver)
{
    const uint32_t key = 0xA1B2C3D4;
    ASSERT_TRUE(startSearch(key));
    const parampage::DeviceFields device = parampage::deviceFields(context);
    EXPECT_EQ(device.userKey, key) << "the login record's user key";
    const struct {
        const char *what;
        uint32_t key;
        int result;
        size_t records;
    } cases[] = {{"the device's key", key, 1, 2}, {"another key", key + 1, 0, 0}};
    for (const auto &c : cases) {
        std::vector<QByteArray> found;
        TemporaryParamRequest r{};
        r.ParamType = kCameraSearch;
        r.Input = &c.key;
        r.InputSize = 4;
        r.RecordSize = int64_t(kCameraRecord);
        r.Callback = &SdkParamCalls::onCamera;
        r.User = &found;
        EXPECT_EQ(YdNetQueryTemporaryParam(device.session, &r), c.result) << c.what;
        ASSERT_EQ(found.size(), c.records) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(uint8_t(found[i][4]), 10 + i) << c.what;
            EXPECT_EQ(uint8_t(found[i][407]), 0x5A) << c.what << ": the whole 408 bytes";
        }
        const QJsonObject asked = stats()["temp_queries"].toArray().last().toObject();
        EXPECT_EQ(asked["main"].toInt(), kCameraSearch);
        EXPECT_EQ(bytesOf(asked["input"]), QByteArray(reinterpret_cast<const char *>(&c.key), 4)) << c.what;
    }
}

TEST_F(SdkParamCalls, TheTemporaryEntryWritesTheRecordsIntoTheCallersBuffer)
{
    const uint32_t key = 77;
    ASSERT_TRUE(startSearch(key));
    // Room for one record and a half: the answer is cut to the buffer.
    std::vector<char> out(kCameraRecord + 200, '#');
    temporary_param_request t{};
    t.main_cmd = kCameraSearch;
    t.reply = out.data();
    t.reply_size = int32_t(out.size());
    t.data = &key;
    t.data_length = 4;
    EXPECT_EQ(sdk_query_temporary_param(0, context, &t), 0);
    EXPECT_EQ(uint8_t(out[4]), 10);
    EXPECT_EQ(uint8_t(out[kCameraRecord + 4]), 11) << "the second record follows the first";
    EXPECT_EQ(bytesOf(stats()["temp_queries"].toArray().last().toObject()["input"]),
              QByteArray(reinterpret_cast<const char *>(&key), 4));
    // Without its input the device refuses the search; nothing is written and the entry reports nothing.
    std::fill(out.begin(), out.end(), '#');
    t.data = nullptr;
    t.data_length = 0;
    EXPECT_EQ(sdk_query_temporary_param(0, context, &t), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(sdk_query_temporary_param(0, nullptr, &t), -4);
}

TEST_F(SdkParamCalls, AHeadBlockTravelsBesideTheRecordsOfAnArraySet)
{
    ASSERT_TRUE(startSim() && login());
    const parampage::DeviceFields device = parampage::deviceFields(context);
    std::array<int32_t, 4> head{16, 1, 2, 3};
    std::vector<int32_t> records{8, 100, 8, 200};
    EXPECT_EQ(parampage::sendArray(device.session, 505, records.data(), 2, head.data()), 1);
    const QJsonObject sent = sets().last().toObject();
    EXPECT_EQ(sent["param_type"].toInt(), 505);
    EXPECT_EQ(sent["records"].toArray().size(), 2);
    EXPECT_EQ(at<int32_t>(bytesOf(sent["records"].toArray()[1]), 4), 200);
    EXPECT_EQ(bytesOf(sent["input"]).size(), 16);
    EXPECT_EQ(at<int32_t>(bytesOf(sent["input"]), 12), 3);
    EXPECT_EQ(parampage::sendArray(device.session, 505, records.data(), 0, head.data()), 0) << "nothing to send";
}

} // namespace
