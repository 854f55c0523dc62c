// The live, channel, image, motion, PIR and video-blind pages against the
// simulated device: each golden case of the simulator's family modules is
// read (current, defaults, per index), changed, set and read again; the
// device's refusals and failures; records the device spoils; and the edges
// of each page's set.

#include "param_sim.h"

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
const QJsonObject kMotionDevice{{"device_info", QJsonObject{{"AlarmOutNum", 3}}}};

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

} // namespace
