// The live overlay ("LiveParam") of an ONVIF camera under the maker's keys:
// the camera's date and name texts read into the record's positions, flags
// and modes, and a set that puts them back (positions cut to 16 bits, the
// name to its 32-byte field, the time mode to its four bits); and the device
// object's query, whose reply stays a terminated text in a used buffer.
#include "onvif_fixture.h"

#include "yddev.h"

#include <json/json.h>

#include <cmath>

using namespace onviftest;

namespace {

QJsonArray cameraTexts()
{
    return QJsonArray{
        QJsonObject{{"token", "OSD_D"}, {"text_type", "DateAndTime"}, {"x", -0.5}, {"y", 0.5},
                    {"date_format", "dd/MM/yyyy"}, {"time_format", "hh:mm:ss tt"}},
        QJsonObject{{"token", "OSD_N"}, {"text_type", "Plain"}, {"x", 0.25}, {"y", -0.5}, {"plain", "Front door"}},
    };
}

Json::Value parsed(const std::string &text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

QJsonObject textOf(const QJsonArray &osds, const QString &type)
{
    for (const QJsonValue &o : osds)
        if (o.toObject().value("text_type").toString() == type)
            return o.toObject();
    return QJsonObject();
}

} // namespace

TEST_F(OnvifRoad, LiveOverlayReadsTheCamerasTextsUnderTheMakersKeys)
{
    ASSERT_TRUE(startSim({{"osds", cameraTexts()}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    int result = -100;
    const Json::Value data = parsed(query("{\"flag\": 0, \"type\": \"LiveParam\"}", 65536, &result))["data"];
    ASSERT_EQ(result, 0);
    EXPECT_EQ(data["ChnName"].asString(), "Front door");
    // ONVIF's -1..1 in the record's 704 x 576 space.
    const struct {
        const char *key;
        int value;
    } numbers[] = {
        {"ChnNamePosX", 440},  {"ChnNamePosY", 432},    {"DateTimePosX", 176}, {"DateTimePosY", 144},
        {"ShowChnNameFlag", 1}, {"ShowDateTimeFlag", 1}, {"DateMode", 2},       {"TimeMode", 1},
    };
    for (const auto &n : numbers) {
        EXPECT_TRUE(data[n.key].isIntegral()) << n.key;
        EXPECT_EQ(data[n.key].asInt(), n.value) << n.key;
    }
    EXPECT_EQ(data.getMemberNames().size(), 9u);
}

TEST_F(OnvifRoad, LiveOverlaySetsReachTheCameraCutToTheirFields)
{
    ASSERT_TRUE(startSim({{"osds", cameraTexts()}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const QString longName = QString(40, QLatin1Char('N'));
    struct Case {
        const char *what;
        std::string keys;
        QString name;       // the name text the camera keeps; empty: none
        double nameX, nameY;
        QString dateFormat; // empty: no date text
        QString timeFormat;
    };
    const Case cases[] = {
        {"plain set", "\"ChnName\": \"Gate 2\", \"ChnNamePosX\": 528, \"ChnNamePosY\": 144, \"DateMode\": 1, "
                      "\"TimeMode\": 0, \"ShowChnNameFlag\": 1, \"ShowDateTimeFlag\": 1",
         "Gate 2", 0.5, 0.5, "yyyy/MM/dd", "HH:mm:ss"},
        {"time mode keeps to its four bits", "\"ChnName\": \"Gate 2\", \"ChnNamePosX\": 528, \"ChnNamePosY\": 144, "
                                             "\"DateMode\": 1, \"TimeMode\": 17, \"ShowChnNameFlag\": 1, "
                                             "\"ShowDateTimeFlag\": 1",
         "Gate 2", 0.5, 0.5, "yyyy/MM/dd", "hh:mm:ss tt"},
        {"positions cut to 16 bits, the name to 32 bytes",
         "\"ChnName\": \"" + longName.toStdString() + "\", \"ChnNamePosX\": 66064, \"ChnNamePosY\": 65680, "
         "\"DateMode\": 0, \"TimeMode\": 1, \"ShowChnNameFlag\": 257, \"ShowDateTimeFlag\": 1",
         QString(32, QLatin1Char('N')), 0.5, 0.5, "MM/dd/yyyy", "hh:mm:ss tt"},
        {"hidden texts are removed", "\"ChnName\": \"Gate 2\", \"ShowChnNameFlag\": 0, \"ShowDateTimeFlag\": 0",
         QString(), 0, 0, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sdk_set_param(kOnvif, context, ("{\"type\": \"LiveParam\", " + c.keys + "}").c_str(), nullptr), 0);
        const QJsonArray osds = onvifCmd("osds").value("osds").toArray();
        const QJsonObject name = textOf(osds, "Plain");
        const QJsonObject date = textOf(osds, "DateAndTime");
        if (c.name.isEmpty()) {
            // 257 cut to 8 bits is 1 (shown); 0 removes the text.
            EXPECT_TRUE(name.isEmpty());
        } else {
            EXPECT_EQ(name.value("plain").toString(), c.name);
            EXPECT_NEAR(name.value("x").toDouble(), c.nameX, 1e-3);
            EXPECT_NEAR(name.value("y").toDouble(), c.nameY, 1e-3);
        }
        if (c.dateFormat.isEmpty()) {
            EXPECT_TRUE(date.isEmpty());
        } else {
            EXPECT_EQ(date.value("date_format").toString(), c.dateFormat);
            EXPECT_EQ(date.value("time_format").toString(), c.timeFormat);
        }
        // Put the camera's texts back for the next case.
        onvifCmd("set", {{"values", QJsonObject{{"osds", cameraTexts()}}}});
    }
}

TEST_F(OnvifRoad, TheDeviceObjectsQueryEndsItsReplyInAUsedBuffer)
{
    ASSERT_TRUE(startSim({{"osds", cameraTexts()}}));
    ydDev *d = yd_dev_create(kOnvif);
    EventSink sink;
    ydLoginParam login;
    login.receiver = &sink;
    login.user = &sink;
    login.json = QString("{\"ip or id\": \"127.0.0.1\", \"media port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                     .arg(sim.port("onvif"))
                     .toUtf8();
    login.deviceKey = 34;
    ASSERT_EQ(d->login(login), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto &e : sink.ofType(DevEventType::LoginResult))
                if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == "success")
                    return true;
            return false;
        },
        10000));
    // A buffer that held something longer before.
    std::vector<char> buffer(8192, 'x');
    ASSERT_EQ(d->queryJsonParam("{\"type\": \"LiveParam\", \"flag\": 0}", buffer.data(), int(buffer.size())), 0);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(buffer.data()));
    ASSERT_TRUE(doc.isObject()) << std::string(buffer.data(), 200);
    EXPECT_EQ(doc.object().value("data").toObject().value("ChnName").toString(), "Front door");

    // A set through the device object reaches the camera.
    EXPECT_EQ(d->setJsonParam("{\"type\": \"LiveParam\", \"ChnName\": \"Yard\", \"ShowChnNameFlag\": 1, "
                              "\"ShowDateTimeFlag\": 1}"),
              0);
    EXPECT_EQ(textOf(onvifCmd("osds").value("osds").toArray(), "Plain").value("plain").toString(), "Yard");
    devBase *b = d;
    yd_dev_destroy(&b);
}

// The name field holds 32 bytes: a longer name is cut before the character
// that does not fit whole, so neither the camera nor the page gets a broken
// UTF-8 byte.
TEST_F(OnvifRoad, LiveOverlayNamesAreCutBeforeACharacterThatDoesNotFit)
{
    ASSERT_TRUE(startSim({{"osds", cameraTexts()}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    const QString a31(31, QLatin1Char('a')), a30(30, QLatin1Char('a'));
    const struct {
        const char *what;
        QString sent, kept;
    } cases[] = {
        {"two bytes across the end", a31 + QStringLiteral("é"), a31},
        {"three bytes across the end", a30 + QStringLiteral("€"), a30},
        {"four bytes across the end", a30 + QStringLiteral("😀"), a30},
        {"a whole character at the end", a30 + QStringLiteral("é") + "zz", a30 + QStringLiteral("é")},
        {"short names stay", QStringLiteral("Tür Süd"), QStringLiteral("Tür Süd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject set{{"type", "LiveParam"}, {"ChnName", c.sent}, {"ShowChnNameFlag", 1}, {"ShowDateTimeFlag", 1}};
        ASSERT_EQ(sdk_set_param(kOnvif, context, QJsonDocument(set).toJson(QJsonDocument::Compact).constData(), nullptr),
                  0);
        EXPECT_EQ(textOf(onvifCmd("osds").value("osds").toArray(), "Plain").value("plain").toString(), c.kept);

        // The same name as the camera's own text reads back cut the same way.
        QJsonArray texts = cameraTexts();
        QJsonObject name = texts.at(1).toObject();
        name.insert("plain", c.sent);
        texts.replace(1, name);
        onvifCmd("set", {{"values", QJsonObject{{"osds", texts}}}});
        int result = -100;
        const Json::Value data = parsed(query("{\"flag\": 0, \"type\": \"LiveParam\"}", 65536, &result))["data"];
        ASSERT_EQ(result, 0);
        EXPECT_EQ(QString::fromStdString(data["ChnName"].asString()), c.kept);
    }
}

// The PTZ panel's preset query: the camera's presets, every one of them with
// its name and token, and the node's preset count, under "data" (the list's
// end must not wipe what was read).
TEST_F(OnvifRoad, PresetQueryAnswersEveryPresetOfTheCamera)
{
    const QJsonArray presets{QJsonArray{"1", "Gate"}, QJsonArray{"2", "Parking"}, QJsonArray{"3", "Door"}};
    ASSERT_TRUE(startSim({{"presets", presets}, {"max_presets", 64}}));
    ASSERT_EQ(login(), 0);
    ASSERT_TRUE(loggedIn());
    int result = -100;
    const std::string reply = query("{\"flag\": 0, \"type\": \"PTZPreset\", \"channel\": 0}", 65536, &result);
    ASSERT_EQ(result, 0) << reply;
    const Json::Value data = parsed(reply)["data"];
    ASSERT_TRUE(data["presets"].isArray()) << reply;
    ASSERT_EQ(data["presets"].size(), 3u) << reply;
    const char *names[] = {"Gate", "Parking", "Door"};
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        EXPECT_EQ(data["presets"][i]["name"].asString(), names[i]);
        EXPECT_EQ(data["presets"][i]["token"].asString(), std::to_string(i + 1));
    }
    EXPECT_EQ(data["max presets"].asInt(), 64);
}
