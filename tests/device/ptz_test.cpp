// PTZ commands and device snapshots through the facade: the command codes and
// records the device receives, by PTZ version.

#include "device_fixture.h"

#include "ptz_capture.h"

#include <QFileInfo>

using namespace devtest;
using yd::test::waitUntil;

namespace {

struct PtzCase {
    const char *name;
    int ptzVersion;
    const char *json;
    int result;
    // Commands the device receives: code then the first five record words.
    std::vector<std::vector<int>> commands;
};

void PrintTo(const PtzCase &c, std::ostream *os)
{
    *os << c.name;
}

class Ptz : public SimDevice, public ::testing::WithParamInterface<PtzCase> {};

TEST_P(Ptz, SendsTheCommandsOfTheRequest)
{
    const PtzCase &c = GetParam();
    ASSERT_TRUE(startSim({{"device_info", QJsonObject{{"PTZVersion", c.ptzVersion}}}}));
    ASSERT_TRUE(login());
    EXPECT_EQ(sdk_ptz_control(7, context, c.json), c.result);
    const QJsonArray sent = stats().value("ptz").toArray();
    ASSERT_EQ(size_t(sent.size()), c.commands.size());
    for (size_t i = 0; i < c.commands.size(); ++i) {
        const QJsonArray cmd = sent.at(int(i)).toArray();
        EXPECT_EQ(cmd.at(0).toInt(), c.commands[i][0]) << "command " << i;
        for (size_t w = 1; w < c.commands[i].size(); ++w)
            EXPECT_EQ(cmd.at(1).toArray().at(int(w - 1)).toInt(), c.commands[i][w]) << "command " << i << " word " << w - 1;
    }
}

const PtzCase kPtzCases[] = {
    {"LeftStart", 0, R"({"ptz type": "normal", "channel": 0, "operation": "left", "speed": 5, "flag": "start"})", 0,
     {{3, 0, 0, 5, 0, 0}}},
    {"LeftStopClassic", 0, R"({"ptz type": "normal", "channel": 2, "operation": "left", "speed": 5, "flag": "stop"})", 0,
     {{3, 2, 1, 5, 0, 0}}},
    {"LeftStopNewer", 1, R"({"ptz type": "normal", "channel": 2, "operation": "left", "flag": "stop"})", 0, {{3, 2, 2, 0}}},
    {"ZoomInNewer", 1, R"({"ptz type": "normal", "operation": "zoom in", "flag": "start"})", 0, {{103, 0, 1}}},
    {"ZoomOutNewer", 1, R"({"ptz type": "normal", "operation": "zoom out", "flag": "start"})", 0, {{103, 0, 0}}},
    {"AutoScanClassic", 0, R"({"ptz type": "normal", "operation": "auto scan", "flag": "start"})", 0, {{21, 0, 0}}},
    {"AutoScanNewer", 2, R"({"ptz type": "normal", "operation": "auto scan", "flag": "start"})", 0, {{105, 0, 0}}},
    {"CaseMatters", 0, R"({"ptz type": "normal", "operation": "Left"})", -12, {}},
    {"NegativeChannel", 0, R"({"ptz type": "normal", "channel": 4294967295, "operation": "up"})", -12, {}},
    {"PresetCall", 0, R"({"ptz type": "preset", "operation": "call", "index": 0, "time": 3})", 0, {{93, 0, 1, 3}}},
    {"PresetOnNewer", 1, R"({"ptz type": "preset", "operation": "call", "index": 0})", -12, {}},
    {"CruiseStop", 0, R"({"ptz type": "cruise", "channel": 1, "flag": "stop", "time": 4, "speed": 6})", 0,
     {{51, 1, 1, 1, 4, 6}}},
    {"TourStart", 0, R"({"ptz type": "ptzcruise", "channel": 1, "flag": "start", "time": 9, "PpCount": 2, "Ppsarray": [3, 4]})",
     0, {{53, 1, 1, 0x00320902 /* count 2, time 9, then 50 */, 0x0403, 0}, {54, 1, 1, 0}}},
    {"TourStop", 1, R"({"ptz type": "ptzcruise", "channel": 1, "flag": "stop"})", 0, {{51, 1, 1, 1}}},
    {"UnknownType", 0, R"({"ptz type": "spin"})", -12, {}},
    {"WrongValueType", 0, R"({"ptz type": "normal", "channel": "1", "operation": "up"})", -12, {}},
    {"NotAnObject", 0, R"([1])", -3, {}},
    // Channels past 32 bits are refused, not cut to their low bits (2^32 would be channel 0).
    {"ChannelTwoTo32", 0, R"({"ptz type": "normal", "channel": 4294967296, "operation": "up", "flag": "start"})", -12, {}},
    {"ChannelMaxUInt64", 0, R"({"ptz type": "normal", "channel": 18446744073709551615, "operation": "up"})", -12, {}},
    {"ChannelMinusOne", 0, R"({"ptz type": "preset", "channel": -1, "operation": "call", "index": 0})", -12, {}},
    {"SpeedFraction", 0, R"({"ptz type": "normal", "channel": 0, "operation": "up", "speed": 1e30})", -12, {}},
};

INSTANTIATE_TEST_SUITE_P(Device, Ptz, ::testing::ValuesIn(kPtzCases),
                         [](const ::testing::TestParamInfo<PtzCase> &i) { return std::string(i.param.name); });

TEST_F(Ptz, RefusalForLackOfRightsIsItsOwnCode)
{
    ASSERT_TRUE(startSim({{"ptz_refuse", true}}));
    ASSERT_TRUE(login());
    EXPECT_EQ(sdk_ptz_control(0, context, R"({"ptz type": "normal", "operation": "up", "flag": "start"})"), -18);
    EXPECT_EQ(sdk_ptz_control(0, context, R"({"ptz type": "ptzcruise", "flag": "start"})"), -18);
    EXPECT_EQ(stats().value("ptz").toArray().size(), 2) << "a refused tour set-up sends no second command";
}

TEST_F(Ptz, NotLoggedInIsAParameterError)
{
    context = sdk_create_device_context(0);
    EXPECT_EQ(sdk_ptz_control(0, context, R"({"ptz type": "normal", "operation": "up"})"), -12);
    EXPECT_EQ(sdk_ptz_control(0, nullptr, "{}"), -4);
    EXPECT_EQ(sdk_capture_from_device(0, context, R"({"channel": 0, "picture name": "x.jpg"})"), -13);
    EXPECT_EQ(sdk_capture_from_device(0, context, "{"), -3);
    for (const char *bad : {R"({"channel": -1})", R"({"channel": 18446744073709551615})", R"({"channel": 4294967296})",
                            R"({"channel": "1"})"})
        EXPECT_EQ(sdk_capture_from_device(0, context, bad), -3) << bad;
    EXPECT_EQ(sdk_capture_from_device(0, nullptr, "{}"), -4);
    EXPECT_EQ(sdk_ptz_control(5, context, "{}"), -1) << "an unsupported login type";
}

TEST_F(Ptz, DeviceSnapshotIsWrittenToThePictureName)
{
    ASSERT_TRUE(startSim({{"channels", 2}}));
    ASSERT_TRUE(login());
    // The device makes its pictures with ffmpeg when it starts; a loaded
    // machine may need longer than one request's time-out for that.
    ASSERT_TRUE(waitUntil([&] { return stats().value("media_ready").toBool(); }, 60000));
    yd::test::TempDir dir;
    const std::string shot = dir.file("device.jpg").toStdString();
    ASSERT_EQ(sdk_capture_from_device(0, context, ("{\"channel\": 1, \"picture name\": \"" + shot + "\"}").c_str()), 0);
    QFile f(QString::fromStdString(shot));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == QByteArray("\xff\xd8", 2)) << "a JPEG";
    EXPECT_EQ(sdk_capture_from_device(0, context, ("{\"channel\": 5, \"picture name\": \"" + shot + "\"}").c_str()), -1)
        << "no such channel";
}

} // namespace
