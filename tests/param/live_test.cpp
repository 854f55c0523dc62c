// The live, channel, image, motion, PIR and video-blind pages against the
// simulated device: each golden case of the simulator's family modules is
// read (current, defaults, per index), changed, set and read again; the
// device's refusals and failures; records the device spoils; and the edges
// of each page's set.

#include "param_sim.h"

#include "chlive.h"
#include "imgctrl.h"

#include <QJsonDocument>

using namespace paramtest;

namespace {

QJsonValue liveJsonOf(const std::string &text)
{
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return d.isArray() ? QJsonValue(d.array()) : d.isObject() ? QJsonValue(d.object()) : QJsonValue();
}

std::string liveTextOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toStdString();
    const QJsonDocument d = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return d.toJson(QJsonDocument::Compact).toStdString();
}

// The families' devices: the counts of their login records that the pages
// read (the golden modules are built for them).
const QJsonObject kLiveDevice{{"device_info", QJsonObject{{"AnalogChNum", 2}, {"AlarmOutNum", 4}}}};
const QJsonObject kMotionDevice{{"device_info", QJsonObject{{"AnalogChNum", 2}, {"AlarmOutNum", 3}}}};

class LivePages : public ParamSim {
protected:
    // A query with a "data" text.
    int queryData(int message, int type, const std::string &data)
    {
        Json::Value request;
        request["message"] = message;
        request["type"] = type;
        request["data"] = data;
        Json::StreamWriterBuilder b;
        std::vector<char> out(kReplyBuffer, '\0');
        const int result =
            sdk_query_param(0, context, Json::writeString(b, request).c_str(), out.data(), int(out.size()));
        answerText = result == 0 ? std::string(out.data()) : std::string();
        answer = devtest::parse(answerText);
        return result;
    }
    int read(int message, const QJsonObject &step)
    {
        const int type = step["type"].toInt();
        return step.contains("data") ? queryData(message, type, step["data"].toString().toStdString())
                                     : query(message, type);
    }
    // The device holds the case's records alone.
    void hold(const QString &name)
    {
        configure({{"param_records", QJsonObject()}, {"param_golden", QJsonArray{name}},
                   {"param_refuse", QJsonArray()}, {"param_fail", QJsonArray()}, {"param_spoil", QJsonObject()},
                   {"param_default_result", QJsonObject()}});
    }
    // Reads, changes, sets and reads again one golden case.
    void runCase(const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject c = goldenCase(name);
        ASSERT_FALSE(c.isEmpty());
        hold(name);
        const int message = c["message"].toInt();
        for (const QJsonValue &s : c["reads"].toArray()) {
            const QJsonObject step = s.toObject();
            ASSERT_EQ(read(message, step), 0) << "read " << step["type"].toInt();
            EXPECT_EQ(liveJsonOf(answerText), step["answer"]) << "read " << step["type"].toInt() << ": " << answerText;
        }
        const int setsBefore = sets().size();
        const int checksBefore = goldenChecks().size();
        ASSERT_EQ(set(message, c["set_type"].toInt(), liveTextOf(c["change"])), c["set_result"].toInt(0));
        if (!c.contains("expect")) {
            EXPECT_EQ(sets().size(), setsBefore) << "a read-only page sends nothing";
            return;
        }
        const QJsonArray checks = goldenChecks();
        ASSERT_EQ(checks.size(), checksBefore + 1) << "one set reached the device";
        EXPECT_TRUE(checks.last()["match"].toBool()) << liveTextOf(checks.last()["diff"]);
        const QJsonObject after = c["after"].toObject();
        ASSERT_EQ(read(message, after), 0);
        EXPECT_EQ(liveJsonOf(answerText), after["answer"]) << "read again: " << answerText;
    }
};

TEST_F(LivePages, GoldenCasesReadChangeSetAndReadAgain)
{
    const struct {
        QJsonObject device;
        QStringList cases;
    } families[] = {
        {kLiveDevice, {"live_osd", "live_param", "live_analog", "live_info", "image_ctrl", "image_ctrl_one",
                       "image_modes", "image_lens", "image_fisheye"}},
        {kMotionDevice, {"motion_motion", "motion_pir"}},
    };
    for (const auto &f : families) {
        ASSERT_TRUE(startPages({}, f.device));
        for (const QString &name : f.cases)
            runCase(name);
        endRound();
    }
}

// What the device answers instead of records: 2 (no right) and 0
// (failed), for current and default reads and for sets.
TEST_F(LivePages, DeviceRefusalsAndFailuresMapToTheirCodes)
{
    enum Answer { Refuse, Fail, DefaultRefuse };
    const struct {
        const char *golden;
        int message, paramType;
        int prime;         // a read first (-1 none)
        int type;
        const char *data;  // of a 900 read
        Answer answer;
        int expected;
    } reads[] = {
        {"live_osd", 573, 573, -1, 1000, nullptr, Refuse, -18},
        {"live_osd", 573, 573, -1, 1000, nullptr, Fail, -1},
        {"live_osd", 573, 573, -1, 1200, nullptr, DefaultRefuse, -18},
        {"live_osd", 573, 573, 1000, 3, nullptr, Refuse, -18},
        {"live_osd", 573, 573, 1000, 3, nullptr, Fail, -1},
        {"live_param", 715, 715, -1, 900, "", Refuse, -18},
        {"live_param", 715, 715, -1, 2, nullptr, Refuse, -18},
        {"live_param", 715, 715, -1, 2, nullptr, Fail, -1},
        {"live_analog", 597, 597, -1, 1000, nullptr, Refuse, -18},
        {"live_analog", 597, 597, -1, 1200, nullptr, DefaultRefuse, 0},
        {"live_info", 701, 701, -1, 1200, nullptr, Refuse, -18},
        {"image_ctrl", 587, 587, -1, 1000, nullptr, Refuse, -18},
        {"image_ctrl", 587, 587, -1, 1200, nullptr, DefaultRefuse, 0},
        {"image_ctrl", 587, 587, 1000, 1, nullptr, Refuse, -18},
        {"image_modes", 587, 712, -1, 900, R"({"isDefault": false})", Refuse, -18},
        {"image_modes", 587, 712, -1, 900, R"({"isDefault": true})", DefaultRefuse, 0},
        {"image_modes", 587, 712, -1, 900, R"({"isDefault": true})", Fail, -1},
        {"image_lens", 592, 592, -1, 1200, nullptr, Refuse, -18},
        {"image_fisheye", 711, 711, -1, 1200, nullptr, Refuse, -18},
        {"image_fisheye", 711, 711, -1, 1000, nullptr, Fail, -1},
        {"motion_motion", 516, 516, -1, 1000, nullptr, Refuse, -18},
        {"motion_motion", 516, 516, -1, 1200, nullptr, DefaultRefuse, 0},
        {"motion_pir", 723, 723, 1000, 2, nullptr, Refuse, -18},
        {"motion_pir", 723, 723, -1, 1200, nullptr, Fail, -1},
    };
    ASSERT_TRUE(startPages({}, kLiveDevice));
    for (const auto &r : reads) {
        SCOPED_TRACE(std::string(r.golden) + " type " + std::to_string(r.type));
        hold(r.golden);
        if (r.prime >= 0) {
            ASSERT_EQ(query(r.message, r.prime), 0);
        }
        const QJsonArray types{r.paramType};
        configure(r.answer == Refuse ? QJsonObject{{"param_refuse", types}}
                  : r.answer == Fail ? QJsonObject{{"param_fail", types}}
                                     : QJsonObject{{"param_default_result", QJsonObject{{QString::number(r.paramType), 2}}}});
        EXPECT_EQ(r.data ? queryData(r.message, r.type, r.data) : query(r.message, r.type), r.expected);
    }

    // Sets after a good read: the device's 2 is -18, its 0 is -1.
    const struct {
        const char *golden;
        int message, paramType, readType;
    } pages[] = {
        {"live_osd", 573, 573, 1000}, {"live_param", 715, 715, 1},       {"live_analog", 597, 597, 1000},
        {"image_ctrl", 587, 587, 1000}, {"image_lens", 592, 592, 1000}, {"image_fisheye", 711, 711, 1000},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.golden);
        const QJsonObject c = goldenCase(p.golden);
        for (const Answer a : {Refuse, Fail}) {
            hold(p.golden);
            ASSERT_EQ(query(p.message, p.readType), 0);
            configure({{a == Refuse ? "param_refuse" : "param_fail", QJsonArray{p.paramType}}});
            EXPECT_EQ(set(p.message, c["set_type"].toInt(), liveTextOf(c["change"])), a == Refuse ? -18 : -1);
        }
    }

    // The video-blind page asks the device nothing.
    const int asked = queries().size();
    EXPECT_EQ(query(582, 1000), -1);
    EXPECT_EQ(query(582, 1200), -1);
    EXPECT_EQ(set(582, 2000, std::string("[{}]")), -1);
    EXPECT_EQ(queries().size(), asked);
}

// A read the device delivers in part (some records, then a failure) is a
// failed read: nothing of it is answered and a set after it sends nothing.
// A read for one device, followed by a set for another (the operator moved
// on), sends nothing to the other, and the first can still write.
TEST_F(LivePages, PartialReadsAndReadsOfAnotherDeviceLeaveNothingToSend)
{
    const char *const cases[] = {"live_osd", "live_param", "live_analog", "image_ctrl",
                                 "image_lens", "image_fisheye", "motion_motion", "motion_pir"};
    ASSERT_TRUE(startPages({}, kLiveDevice));
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        const QJsonObject c = goldenCase(name);
        ASSERT_FALSE(c.isEmpty());
        const int message = c["message"].toInt();
        const QJsonObject last = c["reads"].toArray().last().toObject();
        const std::string change = liveTextOf(c["change"]);
        hold(name);
        expectPartialAndOtherDevice(message, c["param_type"].toInt(), 0, c["set_type"].toInt(), change,
                                    c["set_result"].toInt(0), [&] { return read(message, last); });
    }
}

// Records the device spoils (cut short, a huge size word, every count and
// index at its maximum, too long, too many, empty) give a result code and
// never a crash; what a set then sends is records of the page's own size.
TEST_F(LivePages, SpoiledRecordsGiveResultCodes)
{
    const struct {
        const char *golden;
        int recordSize;
    } cases[] = {
        {"live_osd", 1696},  {"live_param", 64},   {"live_analog", 96},  {"live_info", 160},
        {"image_ctrl", 104}, {"image_modes", 336}, {"image_lens", 88},   {"image_fisheye", 80},
        {"motion_motion", 440}, {"motion_pir", 472},
    };
    ASSERT_TRUE(startPages({}, kLiveDevice));
    for (const auto &k : cases) {
        const QJsonObject c = goldenCase(k.golden);
        const int message = c["message"].toInt();
        for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
            SCOPED_TRACE(std::string(k.golden) + " " + how);
            hold(k.golden);
            configure({{"param_spoil", QJsonObject{{QString::number(c["param_type"].toInt()), how}}}});
            const int setsBefore = sets().size();
            for (const QJsonValue &s : c["reads"].toArray()) {
                const int result = read(message, s.toObject());
                EXPECT_TRUE(result == 0 || result == -1 || result == -6) << result;
                if (result == 0) {
                    EXPECT_FALSE(answer.isNull()) << answerText.substr(0, 200);
                }
            }
            const int result = set(message, c["set_type"].toInt(), liveTextOf(c["change"]));
            EXPECT_TRUE(result == 0 || result == -1) << result;
            const QJsonArray all = sets();
            for (int i = setsBefore; i < all.size(); ++i)
                for (const QJsonValue &hex : all[i]["records"].toArray()) {
                    const QByteArray r = bytesOf(hex);
                    EXPECT_EQ(r.size(), k.recordSize);
                    EXPECT_EQ(at<int32_t>(r, 0), k.recordSize);
                }
        }
    }
}

// Sets the pages refuse: nothing is sent and the entry answers -1.
TEST_F(LivePages, SetsOfValuesOutOfPlaceFailAndSendNothing)
{
    const QString thirtyThree = "[" + QString("1,").repeated(32) + "1]";
    const QString manyBlocks = "[" + QString("1,").repeated(200) + "1]";
    const QString ninePoints = "[" + QString("{\"x\":1},").repeated(8) + "{\"x\":1}]";
    const struct {
        const char *golden;
        int message, readType;
        const char *readData;
        int setType;
        QString text;
    } rows[] = {
        // An image control set with an empty array has no first element
        // to choose its form by.
        {"image_ctrl", 587, 1000, nullptr, 2000, "[]"},
        {"image_ctrl", 587, 1000, nullptr, 2000, R"([{"ch": 4}])"},
        {"image_ctrl", 587, 1000, nullptr, 2000, R"([{"ch": -1}])"},
        {"image_ctrl", 587, 1000, nullptr, 2000, "[5, {}]"},
        {"image_ctrl", 587, 1000, nullptr, 2000, R"([{"Mirror": "on"}, {}])"},
        {"image_ctrl", 587, 1000, nullptr, 2000, R"({"Mirror": 1})"},
        {"image_modes", 587, 900, R"({"isDefault": false})", 2000, R"([{"mode": 1, "item": 5}])"},
        {"live_osd", 573, 1000, nullptr, 2000, "null"},
        {"live_osd", 573, 1000, nullptr, 2000, R"([{"ChnName": 5}])"},
        {"live_osd", 573, 1000, nullptr, 2000, R"([{"TimeMode": "x"}])"},
        {"live_osd", 573, 1000, nullptr, 2000, R"({"ChnName": "x"})"},
        {"live_osd", 573, 3, nullptr, 3, R"({})"}, // the OSD page has no per-index set
        {"live_param", 715, 1, nullptr, 2, R"({"FloodLightMode": 1})"}, // another channel than the one read
        {"live_param", 715, 1, nullptr, 1, "[1]"},
        {"live_analog", 597, 1000, nullptr, 2000, R"([{"Status": []}])"},
        {"image_lens", 592, 1000, nullptr, 2000, R"([{"RecordChannel": 5}])"},
        {"image_fisheye", 711, 1000, nullptr, 2000, R"({"pos": 3})"},
        {"image_fisheye", 711, 1000, nullptr, 2000, R"([{}])"},
        {"motion_motion", 516, 1000, nullptr, 2000, "[{}, {}, {}, {}]"},
        {"motion_motion", 516, 1000, nullptr, 2000, "[{\"RegionSetting\": " + thirtyThree + "}]"},
        {"motion_motion", 516, 1000, nullptr, 2000, "[{\"BlockRegion\": " + manyBlocks + "}]"},
        {"motion_motion", 516, 1000, nullptr, 2000, R"([{}, {"RectRegion": {"Rect": 5}}])"},
        {"motion_pir", 723, 1000, nullptr, 2000, "[{\"DetectArea\": " + ninePoints + "}]"},
        // More elements than the device has records: the set names channels
        // the read never saw (the cases hold 4, 4, 2, 3 and 4 records).
        {"live_osd", 573, 1000, nullptr, 2000, "[{}, {}, {}, {}, {}]"},
        {"image_ctrl", 587, 1000, nullptr, 2000, "[{}, {}, {}, {}, {}]"},
        {"image_modes", 587, 900, R"({"isDefault": false})", 2000, R"([{"mode": 1}, {}, {}])"},
        {"image_lens", 592, 1000, nullptr, 2000, "[{}, {}, {}, {}]"},
        {"live_analog", 597, 1000, nullptr, 2000, "[{}, {}, {}, {}, {}]"},
        // Detection points are unsigned: a negative one is no point.
        {"motion_pir", 723, 1000, nullptr, 2000, R"([{"DetectArea": [{"x": -1, "y": 0}]}])"},
    };
    ASSERT_TRUE(startPages({}, kMotionDevice));
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.golden) + " " + r.text.toStdString());
        hold(r.golden);
        ASSERT_EQ(r.readData ? queryData(r.message, r.readType, r.readData) : query(r.message, r.readType), 0);
        const int before = sets().size();
        EXPECT_EQ(set(r.message, r.setType, r.text.toStdString()), -1);
        EXPECT_EQ(sets().size(), before);
    }
    // Each form of the image control set relies on a read of that form.
    ImgCtrl channels, modes;
    channels.context = modes.context = context;
    hold("image_ctrl");
    ASSERT_NE(channels.query(false), CParamBase::kErr);
    EXPECT_EQ(channels.set(R"([{"mode": 1}])"), 0);
    hold("image_modes");
    ASSERT_NE(modes.queryWithData(R"({"isDefault": false})"), CParamBase::kErr);
    EXPECT_EQ(modes.set(R"([{"ch": 0}])"), 0);
    EXPECT_EQ(modes.queryWithData(""), CParamBase::kErr);
    EXPECT_EQ(modes.queryWithData(R"({"isDefault": 1})"), CParamBase::kErr);
}

TEST_F(LivePages, ChannelWordsOfPerIndexReadsAndSets)
{
    ASSERT_TRUE(startPages({"live_osd", "live_param"}, kLiveDevice));
    // A per-index set of channel 40 names it as 40 - 65536.
    ASSERT_EQ(query(715, 40), 0);
    ASSERT_EQ(set(715, 40, std::string(R"({"FloodLightMode": 1})")), 0);
    const QByteArray sent = bytesOf(sets().last()["records"].toArray()[0]);
    EXPECT_EQ(at<uint32_t>(sent, 4), 0xFFFF0028u);
    EXPECT_EQ(at<int32_t>(sent, 0), 64);
    EXPECT_EQ(int(sent[13]), 1);
    ASSERT_EQ(query(715, 2), 0);
    ASSERT_EQ(set(715, 2, std::string("{}")), 0);
    EXPECT_EQ(at<uint32_t>(bytesOf(sets().last()["records"].toArray()[0]), 4), 4u);

    // The record a per-index read of channel 3 gets refreshes every cached
    // record its channel word names: 0x9 is channels 0 and 3.
    const QJsonObject c = goldenCase("live_osd");
    QJsonArray elements = c["elements"].toArray();
    QByteArray third = bytesOf(elements[3]);
    const uint32_t nine = 0x9;
    std::memcpy(third.data() + 4, &nine, 4);
    elements[3] = QString::fromLatin1(third.toHex());
    ChLive page; // a page of its own: its set is checked without the registry's rule
    page.context = context;
    ASSERT_NE(page.query(false), CParamBase::kErr);
    configure({{"param_records", QJsonObject{{"573", QJsonObject{{"elements", elements}}}}}});
    ASSERT_NE(page.queryIndex(3), CParamBase::kErr);
    ASSERT_EQ(page.set("[]"), 1);
    const QJsonArray records = sets().last()["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytesOf(records[i]).mid(4), (i == 0 || i == 3 ? third : bytesOf(c["elements"][i])).mid(4)) << i;
    EXPECT_EQ(page.queryIndex(7), CParamBase::kErr) << "no cached record 7";
}

// A value a record's field cannot hold reached the device as its low bits,
// with success reported: a "Record delay time" of 300 became 44 s. It is
// refused before anything is sent, and the caller learns which value; a
// name longer than its field keeps whole characters.
TEST_F(LivePages, ValuesTheRecordCannotHoldAreRefusedAndNamed)
{
    const struct {
        const char *golden;
        int message;
        const char *change;
        const char *key;
        int value, least, most;
    } rows[] = {
        {"motion_motion", 516, R"([{"RecordDelayTime": 300}])", "RecordDelayTime", 300, 0, 255},
        {"motion_motion", 516, R"([{"Sensitivity": 256}])", "Sensitivity", 256, 0, 255},
        {"live_osd", 573, R"([{"ChnNamePos_X": 70000}])", "ChnNamePos_X", 70000, 0, 65535},
        {"live_osd", 573, R"([{"TimeMode": 16}])", "TimeMode", 16, 0, 15},
    };
    ASSERT_TRUE(startPages({}, kMotionDevice));
    for (const auto &r : rows) {
        SCOPED_TRACE(r.change);
        hold(r.golden);
        ASSERT_EQ(query(r.message, 1000), 0);
        Json::Value change = devtest::parse(r.change);
        for (const std::string &k : change[0].getMemberNames())
            answer[0][k] = change[0][k];
        const int before = sets().size();
        EXPECT_EQ(set(r.message, 2000, answer), -1);
        EXPECT_EQ(sets().size(), before) << "nothing is sent";
        expectRefusal(r.key, "range", r.value, r.least, r.most);
    }
    // The live controls' keys the page writes by hand are held to their byte too.
    hold("live_param");
    ASSERT_EQ(query(715, 1), 0);
    const int beforeLive = sets().size();
    EXPECT_EQ(set(715, 1, R"({"OperBtn": 300})"), -1);
    EXPECT_EQ(sets().size(), beforeLive);
    EXPECT_EQ(devtest::parse(ydw::take_set_refusal())["key"].asString(), "OperBtn");
    // A set that succeeds, or fails for another reason, names no value.
    hold("motion_motion");
    ASSERT_EQ(query(516, 1000), 0);
    ASSERT_EQ(set(516, 2000, answer), 0);
    EXPECT_EQ(ydw::take_set_refusal(), "");
    EXPECT_EQ(set(516, 2000, R"([{"RecordDelayTime": "long"}])"), -1);
    EXPECT_EQ(ydw::take_set_refusal(), "");

    // "A" and 20 Cyrillic letters are 41 bytes: the 40-byte name keeps "A"
    // and 19 letters, not half of the twentieth.
    hold("live_osd");
    ASSERT_EQ(query(573, 1000), 0);
    std::string name = "A";
    for (int i = 0; i < 20; ++i)
        name += "\xD0\x96";
    answer[0]["ChnName"] = name;
    ASSERT_EQ(set(573, 2000, answer), 0);
    const QByteArray sent = bytesOf(sets().last()["records"].toArray()[0]);
    EXPECT_EQ(sent.mid(16, 40), QByteArray::fromStdString(name.substr(0, 39)) + QByteArray(1, '\0'));
    ASSERT_EQ(query(573, 0), 0);
    EXPECT_EQ(answer["ChnName"].asString(), name.substr(0, 39)) << "read back without U+FFFD";
}

// A recorder of 64 channels names channels from 32 on by the code n - 65536.
// The refresh took every channel word as bits i mod 32: reading channel 3
// put its record on channel 35 too, and reading channel 35 wrote its record
// over some twenty others, so channel 36 showed channel 4's OSD. Each read
// now refreshes the channel it names, and a whole set after such reads
// sends the device's records as they are.
TEST_F(LivePages, PerIndexReadsOfALargeRecorderRefreshOnlyTheirChannel)
{
    ASSERT_TRUE(startPages({}, kLiveDevice));
    const QJsonArray golden = goldenCase("live_osd")["elements"].toArray();
    QJsonArray elements;
    std::vector<QByteArray> held;
    for (int n = 0; n < 64; ++n) {
        QByteArray r = bytesOf(golden[n % golden.size()]);
        const uint32_t word = n < 32 ? 1u << n : 0xFFFF0000u + uint32_t(n);
        std::memcpy(r.data() + 4, &word, 4);
        const QByteArray name = QString("Camera %1").arg(n).toLatin1();
        std::memset(r.data() + 16, 0, 40);
        std::memcpy(r.data() + 16, name.constData(), size_t(name.size()));
        held.push_back(r);
        elements.append(QString::fromLatin1(r.toHex()));
    }
    configure({{"param_golden", QJsonArray()}, {"param_records", QJsonObject{{"573", QJsonObject{{"elements", elements}}}}}});
    ASSERT_EQ(query(573, 1000), 0);
    ASSERT_EQ(answer.size(), 64u);
    for (int n : {3, 35, 36, 4, 63}) {
        ASSERT_EQ(query(573, n), 0) << n;
        EXPECT_EQ(answer["ch"].asInt(), n);
        EXPECT_EQ(answer["ChnName"].asString(), QString("Camera %1").arg(n).toStdString()) << n;
    }
    ASSERT_EQ(query(573, 36), 0);
    EXPECT_EQ(answer["ChnName"].asString(), "Camera 36") << "not channel 4's";
    const int before = sets().size();
    ASSERT_EQ(set(573, 2000, "[]"), 0) << "a whole set may follow per-index reads of the same device";
    ASSERT_EQ(sets().size(), before + 1);
    const QJsonArray sent = sets().last()["records"].toArray();
    ASSERT_EQ(sent.size(), 64);
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(bytesOf(sent[n]).mid(4), held[size_t(n)].mid(4)) << "record " << n;
}

// The image page's set of one channel is what the operator changes after a
// per-index read of that channel; the registry refused it (-1) although the
// records were this device's.
TEST_F(LivePages, TheImageSetOfOneChannelFollowsItsPerIndexRead)
{
    ASSERT_TRUE(startPages({"image_ctrl"}, kLiveDevice));
    const QByteArray third = bytesOf(goldenCase("image_ctrl")["elements"].toArray()[3]);
    ASSERT_EQ(query(587, 1000), 0);
    ASSERT_EQ(query(587, 3), 0);
    EXPECT_EQ(answer["ch"].asInt(), 3);
    const int mirror = answer["Mirror"].asInt() ? 0 : 1;
    Json::Value change(Json::arrayValue);
    change.append(answer);
    change[0]["Mirror"] = mirror;
    ASSERT_EQ(set(587, 2000, change), 0);
    const QJsonArray sent = sets().last()["records"].toArray();
    ASSERT_EQ(sent.size(), 1);
    QByteArray want = third;
    want[11] = char(mirror);
    EXPECT_EQ(bytesOf(sent[0]).mid(4), want.mid(4));
    ASSERT_EQ(query(587, 3), 0);
    EXPECT_EQ(answer["Mirror"].asInt(), mirror) << "read again";
}

// The alarm outputs of the device size the "AlarmOutManager" arrays: none
// renders no key and writes none; more than the record has room for render
// as many as there is room for, and a set of them fails.
TEST_F(LivePages, AlarmOutputCountsSizeTheOutputArrays)
{
    const struct {
        const char *golden;
        int message, outputs;
        int shown; // -1: no key
        int setResult;
    } rows[] = {
        {"motion_motion", 516, 0, -1, 0}, {"motion_motion", 516, 16, 16, 0}, {"motion_motion", 516, 17, 16, -1},
        {"image_lens", 592, 0, -1, 0},    {"image_lens", 592, 17, 17, 0},    {"image_lens", 592, 18, 17, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.golden) + " with " + std::to_string(r.outputs) + " outputs");
        ASSERT_TRUE(startPages({r.golden}, QJsonObject{{"device_info", QJsonObject{{"AlarmOutNum", r.outputs}}}}));
        ASSERT_EQ(query(r.message, 1000), 0);
        if (r.shown < 0)
            EXPECT_FALSE(answer[0].isMember("AlarmOutManager"));
        else
            EXPECT_EQ(answer[0]["AlarmOutManager"].size(), Json::ArrayIndex(r.shown));
        const QByteArray before = bytesOf(goldenCase(r.golden)["elements"].toArray()[0]);
        EXPECT_EQ(set(r.message, 2000, std::string(R"([{"AlarmOutManager": [9]}])")), r.setResult);
        if (r.setResult == 0 && r.outputs == 0) {
            EXPECT_EQ(bytesOf(sets().last()["records"].toArray()[0]).mid(56, 16), before.mid(56, 16))
                << "no output written";
        }
        if (r.setResult != 0) {
            EXPECT_TRUE(sets().isEmpty());
        }
        endRound();
    }
}

} // namespace
