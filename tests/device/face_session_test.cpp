// Face sessions through the facade against the simulated device (reports in,
// parameter messages both ways, one report session per device, nothing after
// the stop), and the conversion of the legacy binary face report.

#include "device_fixture.h"

#include "face_session.h"

#include <QJsonArray>

#include <cstring>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// ---- a legacy binary face report, written field by field --------------------------

struct Item {
    int32_t channel = 0;
    uint32_t snapId = 0;
    uint8_t start[6] = {24, 1, 1, 0, 0, 0}; // year - 2000, month, day, hour, minute, second
    uint8_t end[6] = {0, 0, 0, 0, 0, 0};
    uint8_t kind = 0, score = 0, sub = 0;
    std::string first, second, feature, fourth;
    float attrs[7] = {0, 0, 0, 0, 0, 0, 0}; // age, beauty, race, expression, gender, glass, mask
    uint32_t fixedLength = 112;
};

void put32(std::string &s, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[off + size_t(i)] = char(v >> (8 * i));
}

std::string buildReport(uint16_t version, const std::vector<Item> &items, const std::string *scene = nullptr)
{
    std::string r(16, '\0');
    put32(r, 0, 16);
    put32(r, 4, uint32_t(items.size() + (scene ? 1 : 0)));
    r[8] = char(version & 0xff);
    r[9] = char(version >> 8);
    r[10] = scene ? 1 : 0;
    for (const Item &it : items) {
        std::string f(it.fixedLength, '\0');
        std::string full(112, '\0');
        put32(full, 0, it.fixedLength);
        put32(full, 4, uint32_t(it.channel));
        put32(full, 8, uint32_t(it.first.size()));
        put32(full, 12, uint32_t(it.second.size()));
        put32(full, 16, it.snapId);
        full[36] = char(it.start[0]);
        std::memcpy(&full[38], it.start + 1, 5);
        full[44] = char(it.end[0]);
        std::memcpy(&full[46], it.end + 1, 5);
        full[54] = char(it.kind);
        full[56] = char(it.score);
        full[57] = char(it.sub);
        put32(full, 64, uint32_t(it.feature.size()));
        put32(full, 68, uint32_t(it.fourth.size()));
        const size_t attrOffsets[7] = {72, 76, 92, 96, 100, 104, 108};
        for (int i = 0; i < 7; ++i)
            std::memcpy(&full[attrOffsets[i]], &it.attrs[i], 4);
        std::memcpy(&f[0], full.data(), std::min<size_t>(it.fixedLength, 112));
        r += f + it.first + it.second;
        if (version >= 3)
            r += it.feature;
        if (version >= 4)
            r += it.fourth;
    }
    if (scene) {
        std::string f(16, '\0');
        put32(f, 0, 16);
        put32(f, 8, uint32_t(scene->size()));
        r += f + *scene;
    }
    return r;
}

std::vector<std::pair<Json::Value, Json::Value>> convert(const std::string &report)
{
    std::vector<std::pair<Json::Value, Json::Value>> out;
    ydw::convert_face_report(reinterpret_cast<const unsigned char *>(report.data()), report.size(),
                             [&](const std::string &body, const std::string &header) {
                                 out.emplace_back(parse(header), parse(body));
                             });
    return out;
}

std::string b64(const std::string &s)
{
    return ydw::base64_encode(reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

std::vector<std::string> keys(const Json::Value &v)
{
    return v.getMemberNames();
}

TEST(FaceReport, VersionTwoFace)
{
    Item face;
    face.channel = 3;
    face.snapId = 77;
    face.score = 250;
    face.first = "face-picture";
    face.second = "second";
    face.feature = "ignored before version 3";
    const auto m = convert(buildReport(2, {face}));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].first, parse("{\"report type\": 1, \"version\": 2}"));
    const Json::Value &e = m[0].second["FaceInfo"][0];
    EXPECT_EQ(keys(e), (std::vector<std::string>{"Chn", "EndTime", "Image2", "Image3", "Score", "SnapId", "StartTime"}));
    EXPECT_EQ(e["Chn"].asInt(), 3);
    EXPECT_EQ(e["SnapId"].asUInt(), 77u);
    EXPECT_EQ(e["Score"].asInt(), 250);
    EXPECT_EQ(e["StartTime"].asUInt(), 1704067200u); // 2024-01-01 00:00:00
    EXPECT_EQ(e["EndTime"].asUInt(), 1704067200u);   // an all-zero end takes the start
    EXPECT_EQ(e["Image2"].asString(), b64("face-picture"));
    EXPECT_EQ(e["Image3"].asString(), b64("second"));
}

TEST(FaceReport, AttributesFeatureAndTimes)
{
    Item face;
    face.attrs[0] = 34.9f;   // age
    face.attrs[1] = -1.7f;   // beauty
    face.attrs[2] = 200.0f;  // race: read back as a signed byte
    face.attrs[4] = 1.0f;    // gender
    face.feature = std::string("0123456789"); // 10 bytes: the first 8 are carried
    face.fourth = "own background";
    const uint8_t end[6] = {24, 2, 29, 13, 14, 15};
    std::memcpy(face.end, end, 6);
    const auto m = convert(buildReport(5, {face}));
    ASSERT_EQ(m.size(), 1u);
    const Json::Value &e = m[0].second["FaceInfo"][0];
    const Json::Value &a = e["FaceAttr"];
    EXPECT_EQ(a["Age"].asInt(), 34);
    EXPECT_EQ(a["Beauty"].asInt(), -1);
    EXPECT_EQ(a["Race"].asInt(), -56);
    EXPECT_EQ(a["Gender"].asInt(), 1);
    EXPECT_EQ(a["Expression"].asInt(), 0);
    EXPECT_TRUE(a["bFAttr"].asBool());
    EXPECT_EQ(e["Feature"].asString(), b64("01234567"));
    EXPECT_EQ(e["Image4"].asString(), b64("own background"));
    EXPECT_EQ(e["EndTime"].asUInt(), 1709212455u); // 2024-02-29 13:14:15
    EXPECT_EQ(m[0].first["version"].asInt(), 5);
}

TEST(FaceReport, FacesThenObjectsWithTypesAndScene)
{
    const std::string scene = "whole scene";
    Item face1, face2, object;
    face1.snapId = 1;
    face2.snapId = 2;
    face2.fourth = "face 2 own";
    object.snapId = 3;
    object.kind = 3;
    object.sub = 2;
    object.first = "car";
    const auto m = convert(buildReport(4, {face1, object, face2}, &scene));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].first["report type"].asInt(), 1);
    EXPECT_EQ(m[1].first["report type"].asInt(), 2);
    const Json::Value &faces = m[0].second["FaceInfo"];
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0]["Image4"].asString(), b64(scene));
    EXPECT_EQ(faces[1]["Image4"].asString(), b64("face 2 own"));
    const Json::Value &objects = m[1].second["SnapedObjInfo"];
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(keys(objects[0]),
              (std::vector<std::string>{"Background", "Chn", "EndTime", "ObjectImage", "SnapId", "StartTime", "Type"}));
    EXPECT_EQ(objects[0]["Type"].asInt(), 5);
    EXPECT_EQ(objects[0]["ObjectImage"].asString(), b64("car"));
    EXPECT_EQ(objects[0]["Background"].asString(), b64(scene));
}

TEST(FaceReport, ObjectTypes)
{
    struct Case {
        uint8_t kind, sub;
        int type;
        bool picture;
    } cases[] = {{3, 2, 5, true}, {4, 2, 6, true}, {5, 1, 7, true}, {1, 0, 1, true}, {3, 1, 3, true},
                 {4, 1, 4, true}, {2, 2, 7, true}, {6, 9, 7, true}, {8, 0, 8, false}, {9, 1, 7, false}};
    for (const Case &c : cases) {
        Item o;
        o.kind = c.kind;
        o.sub = c.sub;
        o.first = "pic";
        const auto m = convert(buildReport(2, {o}));
        ASSERT_EQ(m.size(), 1u);
        const Json::Value &e = m[0].second["SnapedObjInfo"][0];
        EXPECT_EQ(e["Type"].asInt(), c.type) << int(c.kind) << "/" << int(c.sub);
        EXPECT_EQ(e.isMember("ObjectImage"), c.picture) << int(c.kind);
    }
}

TEST(FaceReport, ShortOrHostileReportsDeliverNothing)
{
    Item face;
    face.first = "picture";
    const std::string good = buildReport(2, {face, face});
    ASSERT_EQ(convert(good).size(), 1u);
    std::vector<std::string> bad = {
        good.substr(0, good.size() - 1), // the last picture runs past the end
        good.substr(0, 10), "", buildReport(1, {face}),
    };
    std::string s = good;
    put32(s, 4, 0x7fffffff); // a count the data cannot hold
    bad.push_back(s);
    s = good;
    put32(s, 0, uint32_t(good.size() + 1)); // header longer than the report
    bad.push_back(s);
    s = good;
    put32(s, 16, 0); // fixed part of length 0
    bad.push_back(s);
    s = good;
    put32(s, 16, 0xfffffff0u); // huge fixed part
    bad.push_back(s);
    s = good;
    put32(s, 16 + 8, 0x7ffffff0u); // huge picture
    bad.push_back(s);
    const std::string scene = "scene";
    s = buildReport(2, {face}, &scene);
    bad.push_back(s.substr(0, s.size() - 2)); // scene picture cut
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(convert(bad[i]).empty()) << "case " << i;
    // A negative picture length is an absent picture.
    s = buildReport(2, {Item{}});
    put32(s, 16 + 8, uint32_t(-5));
    const auto m = convert(s);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_FALSE(m[0].second["FaceInfo"][0].isMember("Image2"));
}

TEST(FaceReport, Base64)
{
    EXPECT_EQ(b64(""), "");
    EXPECT_EQ(b64("M"), "TQ==");
    EXPECT_EQ(b64("Ma"), "TWE=");
    EXPECT_EQ(b64("Man"), "TWFu");
    EXPECT_EQ(b64(std::string("\xff\xfe\x00\x01", 4)), "//4AAQ==");
}

// ---- sessions against the simulated device ------------------------------------------

struct FaceCaller {
    std::mutex mu;
    std::vector<std::pair<std::string, std::string>> reports; // (data, header)
    std::vector<std::string> answers;
    std::vector<std::string> statuses;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};

    static void onReport(const char *data, unsigned length, const char *header, void *user)
    {
        auto *c = static_cast<FaceCaller *>(user);
        c->late += c->stopped ? 1 : 0;
        std::lock_guard<std::mutex> g(c->mu);
        c->reports.emplace_back(std::string(data, length), header);
    }
    static void onAnswer(const char *data, unsigned length, void *user)
    {
        auto *c = static_cast<FaceCaller *>(user);
        c->late += c->stopped ? 1 : 0;
        std::lock_guard<std::mutex> g(c->mu);
        c->answers.emplace_back(data, length);
    }
    static void onStatus(const char *json, void *user)
    {
        auto *c = static_cast<FaceCaller *>(user);
        c->late += c->stopped ? 1 : 0;
        std::lock_guard<std::mutex> g(c->mu);
        c->statuses.push_back(parse(json)["status"].asString());
    }
    size_t count(std::vector<std::string> FaceCaller::*what)
    {
        std::lock_guard<std::mutex> g(mu);
        return (this->*what).size();
    }
    size_t reportCount()
    {
        std::lock_guard<std::mutex> g(mu);
        return reports.size();
    }
};

face_session_request reportRequest(void *context, FaceCaller &c)
{
    face_session_request r{};
    r.context = context;
    r.report = &FaceCaller::onReport;
    r.status = &FaceCaller::onStatus;
    r.user = &c;
    return r;
}

face_session_request paramRequest(void *context, FaceCaller &c)
{
    face_session_request r{};
    r.context = context;
    r.answer = &FaceCaller::onAnswer;
    r.status = &FaceCaller::onStatus;
    r.user = &c;
    return r;
}

class FaceSession : public SimDevice {
protected:
    int sendReport(int type, int version, const std::string &bytes)
    {
        return sim.command("sdk", "face_report",
                           {{"header", QJsonArray{type, version}},
                            {"hex", QString::fromLatin1(QByteArray::fromStdString(bytes).toHex())}})
            .value("sent")
            .toInt();
    }
};

TEST_F(FaceSession, ReportsArriveAndParse)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    FaceCaller c;
    const face_session_request r = reportRequest(context, c);
    void *s = sdk_start_face_alarm_report(6, &r);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.count(&FaceCaller::statuses) == 1; }));
    EXPECT_EQ(c.statuses[0], "success");

    const std::string raw("\x01\x00\xfe{\"x\":1}", 10);
    ASSERT_EQ(sendReport(6, 3, raw), 1);
    ASSERT_EQ(sendReport(4, 1, "dropped"), 1);
    Item face, object;
    face.first = "jpeg bytes";
    object.kind = 1;
    ASSERT_EQ(sendReport(0, 2, buildReport(2, {face, object})), 1);
    ASSERT_EQ(sendReport(0, 2, "short"), 1); // a legacy report too short to read
    ASSERT_EQ(sendReport(2, 1, "last"), 1);
    ASSERT_TRUE(waitUntil([&] { return c.reportCount() == 4; }));
    std::lock_guard<std::mutex> g(c.mu);
    EXPECT_EQ(c.reports[0].first, raw);
    EXPECT_EQ(parse(c.reports[0].second), parse("{\"report type\": 6, \"version\": 3}"));
    EXPECT_EQ(parse(c.reports[1].second), parse("{\"report type\": 1, \"version\": 2}"));
    EXPECT_EQ(parse(c.reports[1].first)["FaceInfo"][0]["Image2"].asString(), b64("jpeg bytes"));
    EXPECT_EQ(parse(c.reports[2].second), parse("{\"report type\": 2, \"version\": 2}"));
    EXPECT_EQ(parse(c.reports[2].first)["SnapedObjInfo"][0]["Type"].asInt(), 1);
    EXPECT_EQ(c.reports[3].first, "last");
    EXPECT_EQ(parse(c.reports[3].second), parse("{\"report type\": 2, \"version\": 1}"));
}

TEST_F(FaceSession, OneReportSessionPerDevice)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    FaceCaller c;
    const face_session_request r = reportRequest(context, c);
    void *first = sdk_start_face_alarm_report(0, &r);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sdk_start_face_alarm_report(0, &r), nullptr);
    EXPECT_EQ(sdk_stop_instance(0, first), 0);
    void *again = sdk_start_face_alarm_report(0, &r);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(sdk_stop_instance(0, again), 0);

    // Starts at the same moment: one of them wins.
    std::atomic<int> won{0};
    std::vector<void *> sessions(4, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            sessions[size_t(i)] = sdk_start_face_alarm_report(0, &r);
            won += sessions[size_t(i)] != nullptr;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(won.load(), 1);
    for (void *s : sessions) {
        if (s) {
            EXPECT_EQ(sdk_stop_instance(0, s), 0);
        }
    }

    face_session_request none = r;
    none.context = nullptr;
    EXPECT_EQ(sdk_start_face_alarm_report(0, &none), nullptr);
    EXPECT_EQ(sdk_start_face_remote_param(0, &none), nullptr);
    EXPECT_EQ(sdk_start_face_alarm_report(2, &r), nullptr);
}

TEST_F(FaceSession, ParameterMessagesGoBothWays)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    FaceCaller c1, c2;
    const face_session_request r1 = paramRequest(context, c1), r2 = paramRequest(context, c2);
    void *s1 = sdk_start_face_remote_param(0, &r1);
    void *s2 = sdk_start_face_remote_param(0, &r2); // several may run for one device
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c1.count(&FaceCaller::statuses) == 1 && c2.count(&FaceCaller::statuses) == 1; }));
    const std::string message = "{\"message\": \"face_lib_query\", \"data\": {\"page\": 1}}";
    EXPECT_EQ(sdk_send_instance_message(0, s1, message.data(), unsigned(message.size())), 0);
    EXPECT_EQ(sdk_send_instance_message(0, s1, message.data(), 0), 0); // nothing is sent
    EXPECT_EQ(sdk_send_instance_message(0, s1, nullptr, 5), 0);
    ASSERT_TRUE(waitUntil([&] { return c1.count(&FaceCaller::answers) == 1; }));
    {
        std::lock_guard<std::mutex> g(c1.mu);
        EXPECT_EQ(parse(c1.answers[0]), parse("{\"result\": \"success\", \"message\": \"face_lib_query\"}"));
    }
    const QJsonArray sent = sim.command("sdk", "face").value("face_params").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).toString().toStdString(), message);
    // The device's own message reaches every parameter session.
    EXPECT_EQ(sim.command("sdk", "face_answer", {{"text", "{\"event\": \"lib changed\"}"}}).value("sent").toInt(), 2);
    ASSERT_TRUE(waitUntil([&] { return c2.count(&FaceCaller::answers) == 1 && c1.count(&FaceCaller::answers) == 2; }));
    {
        std::lock_guard<std::mutex> g(c2.mu);
        EXPECT_EQ(c2.answers[0], "{\"event\": \"lib changed\"}");
    }
    EXPECT_EQ(sdk_stop_instance(0, s1), 0);
    EXPECT_EQ(sdk_send_instance_message(0, nullptr, message.data(), 1), -5);
    // The report session takes no messages.
    FaceCaller c3;
    const face_session_request r3 = reportRequest(context, c3);
    void *report = sdk_start_face_alarm_report(0, &r3);
    EXPECT_EQ(sdk_send_instance_message(0, report, message.data(), unsigned(message.size())), 0);
    EXPECT_EQ(sim.command("sdk", "face").value("face_params").toArray().size(), 1);
    // A logout ends the remaining sessions.
    EXPECT_EQ(sdk_stop_connection(0, context), 0);
    c2.stopped = true;
    c3.stopped = true;
    sim.command("sdk", "face_answer", {{"text", "late"}});
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject f = sim.command("sdk", "face");
        return f.value("param_links").toInt() + f.value("report_links").toInt() == 0;
    }));
    EXPECT_EQ(c2.late.load() + c3.late.load(), 0);
}

// A message the link can no longer carry is refused, not reported as sent:
// once the device has closed the parameter link its caller must not wait
// for an answer.
TEST_F(FaceSession, AMessageAfterTheDeviceClosedTheLinkIsRefused)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    FaceCaller c;
    const face_session_request r = paramRequest(context, c);
    void *s = sdk_start_face_remote_param(0, &r);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.count(&FaceCaller::statuses) == 1; }));
    sim.command("sdk", "ai_tunnel", {{"close", QJsonArray{"AI_getGroupConfig"}}});
    const std::string message = "{\"msgType\": \"AI_getGroupConfig\", \"data\": {\"MsgId\": \"x\"}}";
    EXPECT_EQ(sdk_send_instance_message(0, s, message.data(), unsigned(message.size())), 0);
    ASSERT_TRUE(waitUntil([&] { return c.count(&FaceCaller::statuses) == 2; }));
    {
        std::lock_guard<std::mutex> g(c.mu);
        EXPECT_EQ(c.statuses.back(), "fail");
    }
    EXPECT_EQ(sdk_send_instance_message(0, s, message.data(), unsigned(message.size())), -1);
    EXPECT_EQ(sim.command("sdk", "face").value("face_params").toArray().size(), 1) << "nothing more went out";
    EXPECT_EQ(sdk_stop_instance(0, s), 0);
}

TEST_F(FaceSession, RefusedSubscriptionSaysFail)
{
    ASSERT_TRUE(startSim(QJsonObject{{"face_refuse", true}}));
    ASSERT_TRUE(login());
    FaceCaller c;
    const face_session_request r = paramRequest(context, c);
    void *s = sdk_start_face_remote_param(0, &r);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.count(&FaceCaller::statuses) == 1; }));
    EXPECT_EQ(c.statuses[0], "fail");
    EXPECT_EQ(sdk_stop_instance(0, s), 0);
    // Not logged in: the SDK refuses at once.
    void *idle = sdk_create_device_context(0);
    const face_session_request r2 = paramRequest(idle, c);
    EXPECT_EQ(sdk_start_face_remote_param(0, &r2), nullptr);
    sdk_destroy_device_context(0, idle);
}

TEST_F(FaceSession, NoCallbackAfterStop)
{
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(login());
    Item face;
    face.first = std::string(2000, 'p');
    const std::string legacy = buildReport(2, {face, face, face});
    for (int i = 0; i < 20; ++i) {
        FaceCaller c;
        const face_session_request r = reportRequest(context, c);
        void *s = sdk_start_face_alarm_report(0, &r);
        ASSERT_NE(s, nullptr);
        if (i % 2 == 0) {
            ASSERT_TRUE(waitUntil([&] { return c.count(&FaceCaller::statuses) == 1; }));
        }
        for (int k = 0; k < 3; ++k)
            sendReport(k == 1 ? 6 : 0, 2, legacy);
        EXPECT_EQ(sdk_stop_instance(0, s), 0);
        c.stopped = true;
        EXPECT_EQ(c.late.load(), 0) << "cycle " << i;
    }
}

} // namespace
