// The demo site's simulated devices as `scripts/run.sh --demo` configures them
// (tools/demo/demo_sims.py), reached through the device facade the program
// uses: a recorder's record search of the day before finds recordings of
// each kind the playback filters ask for, and the camera's PTZ answers and
// its recording is found; the web-API recorder logs in through its web API
// on its one port, which answers its AI pages with data on each of the
// three days.

#include "device_fixture.h"

#include "date_text.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <numeric>
#include <set>

using namespace devtest;
using yd::test::waitUntil;

namespace {

constexpr int kOnvif = 3;
// The demo started at this time; the search asks for the day before.
const char *const kNow = "2026-12-01 10:30:00";
const char *const kYesterday = "2026-11-30";

// One device's settings as the demo writes them, with port 0 so that the
// simulator takes a free one.
QJsonObject demoSettings(const yd::test::TempDir &dir, const QString &file, const QString &face,
                         const QString &now = kNow)
{
    QProcess p;
    p.start("/usr/bin/python3", {yd::test::sourceDir() + "/tools/demo/demo_sims.py", "--folder", dir.file("site"),
                                 "--now", now});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "demo_sims.py: " << p.readAllStandardError().constData();
        return {};
    }
    QFile f(dir.file("site/" + file));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no " << file.toStdString();
        return {};
    }
    QJsonObject settings = QJsonDocument::fromJson(f.readAll()).object().value(face).toObject();
    settings["port"] = 0;
    return settings;
}

// The rows a day search of `channel` yesterday answers, for one record type mask.
std::vector<Json::Value> daySearch(int loginType, void *context, int channel, qint64 recordType)
{
    Recorder found;
    const std::string json = "{\"channel\": " + std::to_string(channel) + ", \"begin time\": \"" + kYesterday +
                             " 00:00:00\", \"end time\": \"" + kYesterday + " 23:59:59\", \"record type\": " +
                             std::to_string(recordType) + ", \"stream type\": \"main stream\"}";
    void *s = sdk_search_record_by_day(loginType, context, json.c_str(), &Recorder::onResult, &found);
    if (!s) {
        ADD_FAILURE() << "search refused: " << json;
        return {};
    }
    EXPECT_TRUE(waitUntil([&] { return found.searchEnded(); })) << json;
    sdk_stop_record_search(loginType, s);
    std::lock_guard<std::mutex> g(found.mu);
    std::vector<Json::Value> rows;
    for (const std::string &r : found.results)
        if (!r.empty())
            rows.push_back(parse(r));
    return rows;
}

class DemoRecorder : public SimDevice {};

TEST_F(DemoRecorder, YesterdaysSearchFindsEachKindOfRecordingTheFiltersAskFor)
{
    yd::test::TempDir dir;
    ASSERT_TRUE(startSim(demoSettings(dir, "recorder1.json", "sdk")));
    ASSERT_TRUE(login());
    struct Case {
        const char *name;
        qint64 mask;
        std::set<unsigned> types;   // what the rows found may be
    };
    const Case cases[] = {
        {"every kind", 524287, {1, 4, 8}},
        {"motion", 4, {4}},
        {"alarm input", 8, {8}},
        {"normal", 1, {1}},
    };
    for (int channel : {0, 3}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on channel " + std::to_string(channel));
            const std::vector<Json::Value> rows = daySearch(0, context, channel, c.mask);
            ASSERT_FALSE(rows.empty());
            std::set<unsigned> seen;
            for (const Json::Value &r : rows) {
                seen.insert(r["type"].asUInt());
                EXPECT_EQ(r["time"].asString().substr(0, 10), kYesterday) << r["time"].asString();
                EXPECT_GT(r["size"].asUInt(), 0u);
            }
            EXPECT_EQ(seen, c.types);
        }
    }
}

// The recorders draw each channel's name into its picture, as a recorder's
// on-screen text: the channels' snapshots differ where the name is drawn (top
// left) and agree elsewhere, where the same test picture is shown.
TEST_F(DemoRecorder, EachChannelsPictureCarriesItsOwnName)
{
    yd::test::TempDir dir;
    ASSERT_TRUE(startSim(demoSettings(dir, "recorder1.json", "sdk")));
    ASSERT_TRUE(login());
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("media_ready").toBool(); }, 60000));
    const QJsonObject stats = sim.command("sdk", "stats");
    EXPECT_EQ(stats.value("media_error").toString(), "");
    EXPECT_EQ(stats.value("osd_names").toArray(), (QJsonArray{"CH1", "CH2", "CH3", "CH4"}));

    std::vector<QImage> shots;
    for (int channel = 0; channel < 4; ++channel) {
        const QString file = dir.file(QString("shot%1.jpg").arg(channel));
        const std::string json =
            "{\"channel\": " + std::to_string(channel) + ", \"picture name\": \"" + file.toStdString() + "\"}";
        ASSERT_EQ(sdk_capture_from_device(0, context, json.c_str()), 0) << channel;
        QImage image(file);
        ASSERT_FALSE(image.isNull()) << channel;
        shots.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    // The area of the name: the top left sixth of the picture.
    auto nameArea = [](const QImage &i) { return i.copy(0, 0, i.width() / 4, i.height() / 6); };
    auto middle = [](const QImage &i) { return i.copy(i.width() / 4, i.height() / 3, i.width() / 2, i.height() / 3); };
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b) {
            SCOPED_TRACE("channels " + std::to_string(a) + " and " + std::to_string(b));
            EXPECT_NE(nameArea(shots[a]), nameArea(shots[b]));
            EXPECT_EQ(middle(shots[a]), middle(shots[b]));
        }
}

// The recorders make their recorded clip as they start, in a media cache of
// their own here (as on a first run of a fresh build tree): the program's
// first playback does not wait for ffmpeg to make it, which on a loaded
// machine took longer than a window waits for its first picture.
TEST_F(DemoRecorder, MakesItsRecordedClipAsItStartsBeforeAnyPlaybackAsks)
{
    yd::test::TempDir dir;
    const QByteArray cacheBefore = qgetenv("DEVSIM_CACHE_DIR");
    const bool hadCache = qEnvironmentVariableIsSet("DEVSIM_CACHE_DIR");
    qputenv("DEVSIM_CACHE_DIR", dir.file("cache").toLocal8Bit());
    const bool started = startSim(demoSettings(dir, "recorder1.json", "sdk"));
    if (hadCache)
        qputenv("DEVSIM_CACHE_DIR", cacheBefore);
    else
        qunsetenv("DEVSIM_CACHE_DIR");
    ASSERT_TRUE(started);
    QString clipDir;
    EXPECT_TRUE(waitUntil([&] {
        clipDir = sim.command("sdk", "stats").value("record_clips").toObject().value("h264").toString();
        return !clipDir.isEmpty();
    }, 60000)) << "no clip made without a playback";
    const QJsonObject stats = sim.command("sdk", "stats");
    EXPECT_TRUE(stats.value("record_plays").toArray().isEmpty());
    EXPECT_TRUE(clipDir.startsWith(dir.file("cache"))) << clipDir.toStdString();
    EXPECT_GT(QFileInfo(clipDir + "/clip.h264").size(), 0);
}

// The answers of a face parameter link, as the AI pages' request hub gets them.
struct AiLink {
    std::mutex mu;
    std::vector<std::string> answers;
    std::atomic<int> statuses{0};
    static void onAnswer(const char *data, unsigned length, void *user)
    {
        auto *l = static_cast<AiLink *>(user);
        std::lock_guard<std::mutex> g(l->mu);
        l->answers.emplace_back(data, length);
    }
    static void onStatus(const char *, void *user) { ++static_cast<AiLink *>(user)->statuses; }
    // The "data" of the answer to `request` (the answer whose "MsgId" is id).
    Json::Value ask(void *session, const std::string &id, const std::string &request)
    {
        EXPECT_EQ(sdk_send_instance_message(0, session, request.data(), unsigned(request.size())), 0);
        Json::Value found;
        waitUntil([&] {
            std::lock_guard<std::mutex> g(mu);
            for (const std::string &a : answers) {
                const Json::Value v = parse(a);
                if (v["data"]["MsgId"].asString() == id)
                    found = v["data"];
            }
            return !found.isNull();
        });
        return found;
    }
};

// Recorder 2 is an AI recorder: a face search of its first two cameras over
// the three days, plain or by a compare face, finds faces on each of the
// days, on both cameras.
TEST_F(DemoRecorder, TheAiRecordersFaceSearchFindsFacesOnEachOfTheDays)
{
    yd::test::TempDir dir;
    ASSERT_TRUE(startSim(demoSettings(dir, "recorder2.json", "sdk")));
    ASSERT_TRUE(login());
    AiLink link;
    face_session_request r{};
    r.context = context;
    r.answer = &AiLink::onAnswer;
    r.status = &AiLink::onStatus;
    r.user = &link;
    void *session = sdk_start_face_remote_param(0, &r);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitUntil([&] { return link.statuses > 0; }));

    // A compare face for the search by face: any picture will do.
    const Json::Value added = link.ask(
        session, "a1",
        R"({"msgType": "AI_addCompareFaces", "data": {"MsgId": "a1", "FaceInfo": [{"Image1": "/9j/4AAQ"}]}})");
    ASSERT_EQ(added["Result"].asInt(), 0) << added.toStyledString();
    const std::string faceId = std::to_string(added["FaceInfo"][0]["Id"].asInt());
    struct Case {
        const char *name;
        std::string filter;   // what the search adds to its channels and times
    };
    const Case cases[] = {
        {"snapped faces", ""},
        {"by a compare face", R"(, "FaceInfo": [{"Id": )" + faceId + R"(}], "Similarity": 70)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string s = "s" + std::to_string(++n), g = "g" + std::to_string(n);
        const Json::Value searched = link.ask(
            session, s,
            R"({"msgType": "AI_searchSnapedFaces", "data": {"MsgId": ")" + s + R"(", "Chn": [0, 1], )"
            R"("StartTime": "2026-11-29 00:00:00", "EndTime": "2026-12-01 23:59:59")" + c.filter + "}}");
        ASSERT_EQ(searched["Result"].asInt(), 0) << searched.toStyledString();
        const int count = searched["Count"].asInt();
        ASSERT_GT(count, 0);
        const Json::Value page = link.ask(
            session, g,
            R"({"msgType": "AI_getSnapedFaces", "data": {"MsgId": ")" + g + R"(", "StartIndex": 0, "Count": )" +
                std::to_string(count) + "}}");
        std::set<std::string> days;
        std::set<int> cameras;
        for (const Json::Value &f : page["SnapedFaceInfo"]) {
            const QDateTime t = QDateTime::fromSecsSinceEpoch(f["StartTime"].asInt64(), Qt::UTC);
            days.insert(t.date().toString(Qt::ISODate).toStdString());
            cameras.insert(f["Chn"].asInt());
            // Nothing is snapped after the demo started.
            EXPECT_LE(t, QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::UTC));
        }
        EXPECT_EQ(page["SnapedFaceInfo"].size(), unsigned(count));
        EXPECT_EQ(days, (std::set<std::string>{"2026-11-29", "2026-11-30", "2026-12-01"}));
        EXPECT_EQ(cameras, (std::set<int>{0, 1}));
    }
    EXPECT_EQ(sdk_stop_instance(0, session), 0);
}

// The web-API recorder of the demo, as its pages reach it: its login over the
// device facade on its port, and JSON posts to the web API on that port.
class DemoWebRecorder : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (context) {
            EXPECT_EQ(sdk_destroy_device_context(0, context), 0);
        }
    }
    bool start()
    {
        port = sim.startFace("http_api_recorder", demoSettings(dir, "recorder3.json", "http_api_recorder"));
        return port != 0;
    }
    // The "data" of the recorder's answer to `path`.
    QJsonObject post(const QString &path, const QJsonObject &data)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray body = QJsonDocument(QJsonObject{{"version", "1.0"}, {"data", data}}).toJson();
        QNetworkReply *reply = nam.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        EXPECT_EQ(answer.value("result").toString(), "success") << path.toStdString();
        return answer.value("data").toObject();
    }
    int count(const QString &path, QJsonObject data)
    {
        data.insert("MsgId", path.section('/', -1) == "SearchPlate" ? "LicensePlateDection_1" : "demo_1");
        const QJsonObject answer = post(path, data);
        EXPECT_EQ(answer.value("Result").toInt(-1), 0) << path.toStdString();
        return answer.value("Count").toInt(-1);
    }

    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
    quint16 port = 0;
    Recorder rec;
    void *context = nullptr;
};

TEST_F(DemoWebRecorder, LogsInThroughItsWebApiOnThePortItsWebApiAnswers)
{
    ASSERT_TRUE(start());
    context = sdk_create_device_context(0);
    ASSERT_NE(context, nullptr);
    const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(port) +
                             ", \"real_protocol\": \"http\", \"user\": \"admin\", \"password\": \"admin\"}";
    ASSERT_EQ(sdk_start_connection(0, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage,
                                   &Recorder::onReport, &rec),
              0);
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }));
    Json::Value info;
    {
        std::lock_guard<std::mutex> g(rec.mu);
        for (const std::string &s : rec.statuses)
            if (parse(s)["status"].asString() == "success")
                info = parse(s)["info"];
    }
    // Logged in through the web API, which answers on the login's own port.
    EXPECT_TRUE(info["isApiDev"].asBool()) << info.toStyledString();
    EXPECT_EQ(info["port"].asInt(), int(port));
    EXPECT_EQ(info["protocol"].asString(), "http");
    // What the AI pages look for in the login: plates, attendance, people
    // counting and arming.
    const Json::Value device = parse(info["device_info"].asString())["data"];
    for (const char *flag : {"support_license_plate", "support_face_attendance", "support_ai_cc", "support_disarming"})
        EXPECT_TRUE(device[flag].asBool()) << flag;
    EXPECT_EQ(device["channel_num"].asInt(), 4);

    // Then it tells its channels' state: all online, the door cameras
    // counting the people crossing their lines.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(rec.mu);
        for (const auto &m : rec.messages)
            if (m.first == "MsgHttpAlarmInfo")
                return true;
        return false;
    }));
    Json::Value pushed;
    {
        std::lock_guard<std::mutex> g(rec.mu);
        for (const auto &m : rec.messages)
            if (m.first == "MsgHttpAlarmInfo")
                pushed = parse(m.second);
    }
    // The program takes in a push only when it says "success".
    EXPECT_EQ(pushed["result"].asString(), "success");
    std::set<std::string> online, counting;
    for (const Json::Value &ch : pushed["data"]["alarm_list"][0]["channel_alarm"]) {
        const Json::Value &state = ch["camera_connect_status"];
        if (state["connect_status"].asString() == "Online")
            online.insert(ch["channel"].asString());
        for (const Json::Value &a : state["intelligent_ability"])
            if (a.asString() == "CrossCount")
                counting.insert(ch["channel"].asString());
    }
    EXPECT_EQ(online, (std::set<std::string>{"CH1", "CH2", "CH3", "CH4"})) << pushed.toStyledString();
    EXPECT_EQ(counting, (std::set<std::string>{"CH3", "CH4"}));

    // Its cameras recorded yesterday, as the other recorders' did: the plate
    // and attendance records play back from these.
    for (int channel : {1, 3}) {
        SCOPED_TRACE(channel);
        const std::vector<Json::Value> rows = daySearch(0, context, channel, 524287);
        ASSERT_FALSE(rows.empty());
        for (const Json::Value &r : rows)
            EXPECT_EQ(r["time"].asString().substr(0, 10), kYesterday) << r["time"].asString();
    }
}

TEST_F(DemoWebRecorder, ItsLibrariesHoldTwoFaceGroupsAPlateListItCountsPeopleAndIsArmed)
{
    ASSERT_TRUE(start());
    QStringList faceGroups;
    for (const QJsonValue &g : post("/API/AI/FDGroup/Get", {{"MsgId", "g1"}}).value("Group").toArray())
        faceGroups << g.toObject().value("Name").toString();
    EXPECT_TRUE(faceGroups.contains("Staff") && faceGroups.contains("Visitors")) << faceGroups.join(',').toStdString();
    // Each group's persons are in the face library the group pages read.
    for (int group : {1, 2})
        EXPECT_GT(count("/API/AI/AddedFaces/Search", {{"FaceInfo", QJsonArray{QJsonObject{{"GrpId", group}}}}}), 0)
            << "group " << group;
    const QJsonArray plateGroups = post("/API/AI/PlateGroup/Get", {{"MsgId", "p1"}}).value("Group").toArray();
    ASSERT_EQ(plateGroups.size(), 1);
    const QJsonObject plates =
        post("/API/AI/AddedPlates/GetId", {{"MsgId", "p2"}, {"GrpId", QJsonArray{plateGroups[0].toObject().value("Id")}}});
    EXPECT_GT(plates.value("PlatesId").toArray().size(), 0);
    EXPECT_EQ(post("/API/AlarmConfig/Disarming/Get", {}).value("disarming"), QJsonValue(false));
    // Its web API names its IP cameras IP_CH1...; the door cameras count.
    const QJsonObject cross =
        post("/API/Intelligent/IntelligentAnalysis/Get", {{"page_type", "ChannelConfig"}}).value("channel_info").toObject();
    QStringList counting;
    for (auto it = cross.begin(); it != cross.end(); ++it)
        if (it.value().toObject().value("ai_cross_count").toBool())
            counting << it.key();
    EXPECT_EQ(counting, (QStringList{"IP_CH3", "IP_CH4"}));
    const QJsonObject cameras = post("/API/ChannelConfig/ChannelConfig/Get", {}).value("channel_info").toObject();
    EXPECT_EQ(cameras.keys(), (QStringList{"CH1", "CH2", "CH3", "CH4"}));
    for (const QJsonValue &c : cameras)
        EXPECT_EQ(c.toObject().value("camera_type").toString(), "Digital");
}

// The pages search day by day: each of the three days before the demo's
// start holds plates, attendance punches and counted faces, none comes after
// it. The demo started at 10:30: its own day holds the morning only.
TEST_F(DemoWebRecorder, EachOfTheThreeDaysHoldsPlatesAttendanceAndCountedFaces)
{
    ASSERT_TRUE(start());
    const QJsonArray cameras{0, 1, 2, 3};
    const struct {
        const char *day;
        int plates;       // at 07:00, 13:00 and 19:00
        int punches;      // two persons, in before nine and out after five
        int faces;        // one an hour from 08:00 to 18:00
    } days[] = {
        {"2026-11-29", 3, 4, 11},
        {"2026-11-30", 3, 4, 11},
        {"2026-12-01", 1, 2, 3},
        {"2026-12-02", 0, 0, 0},
    };
    for (const auto &d : days) {
        SCOPED_TRACE(d.day);
        const QString from = QString(d.day) + " 00:00:00", to = QString(d.day) + " 23:59:59";
        const QJsonObject range{{"StartTime", from}, {"EndTime", to}, {"Chn", cameras}};
        QJsonObject plate = range;
        plate.insert("AlarmGroup", QJsonArray());
        plate.insert("PlatesId", QJsonArray{""});
        plate.insert("MaxErrorCharCnt", 0);
        EXPECT_EQ(count("/API/AI/SnapedObjects/SearchPlate", plate), d.plates);
        QJsonObject attendance = range;
        attendance.insert("AlarmGroup", QJsonArray{1});
        EXPECT_EQ(count("/API/AI/SnapedFaces/Search", attendance), d.punches);
        QJsonObject faces = range;
        faces.insert("Engine", 1);
        faces.insert("Group", QJsonArray{1, 2, 4});
        EXPECT_EQ(count("/API/AI/FaceStatistics/Search", faces), d.faces);
    }
}

// The live attendance board shows today's arrivals: whatever the time of
// day the demo starts at, both attending persons have come in today, before
// the start and not before midnight, while the days before keep their
// working day's punches (in before nine, out after five).
TEST_F(DemoWebRecorder, TodayHoldsBothPersonsArrivalsWhateverTheTimeOfDay)
{
    ASSERT_TRUE(start());
    const QJsonArray cameras{0, 1, 2, 3};
    const QDate today(2026, 12, 1);
    const struct {
        QTime time;    // of the demo's start, on 2026-12-01
        int punches;   // today's, by then
    } starts[] = {
        {QTime(0, 0), 2}, {QTime(0, 0, 59), 2}, {QTime(0, 4, 10), 2}, {QTime(3, 0), 2}, {QTime(6, 15), 2},
        {QTime(8, 24), 2},   // one person's working-day punch is due, the other's not yet
        {QTime(10, 30), 2}, {QTime(17, 40), 3}, {QTime(23, 59, 59), 4},
    };
    int round = 0;
    for (const auto &s : starts) {
        const QDateTime now(today, s.time);
        SCOPED_TRACE(formatDateTime(now, "hh:mm:ss").toStdString());
        const QJsonObject device =
            demoSettings(dir, "recorder3.json", "http_api_recorder", formatDateTime(now, "yyyy-MM-dd hh:mm:ss"))
                .value("device")
                .toObject();
        // The punches of this start, in place of the last start's.
        sim.command("http_api_recorder", "device",
                    {{"set", QJsonObject{{"att_punches", device.value("att_punches")},
                                         {"ai_recognitions", QJsonArray()}}}});
        auto punches = [&](const QDateTime &from, const QDateTime &to) {
            QJsonObject search{{"StartTime", formatDateTime(from, "yyyy-MM-dd hh:mm:ss")},
                               {"EndTime", formatDateTime(to, "yyyy-MM-dd hh:mm:ss")},
                               {"Chn", cameras}, {"AlarmGroup", QJsonArray{1}}};
            return count("/API/AI/SnapedFaces/Search", search);
        };
        for (int back : {2, 1})
            EXPECT_EQ(punches(QDateTime(today.addDays(-back), QTime(0, 0)),
                              QDateTime(today.addDays(-back), QTime(23, 59, 59))),
                      4)
                << back << " days before";
        EXPECT_EQ(punches(now.addSecs(1), QDateTime(today, QTime(23, 59, 59))), 0) << "a punch after the start";
        const int found = punches(QDateTime(today, QTime(0, 0)), now);
        EXPECT_EQ(found, s.punches);
        // Who punched today: both persons, as the board lists them.
        const QJsonObject page = post("/API/AI/SnapedFaces/GetByIndex",
                                      {{"MsgId", QString("Clock_%1").arg(++round)}, {"StartIndex", 0},
                                       {"Count", qMax(found, 1)}});
        std::set<int> persons;
        for (const QJsonValue &v : page.value("SnapedFaceInfo").toArray())
            persons.insert(v.toObject().value("MatchedFaceId").toInt());
        EXPECT_EQ(persons, (std::set<int>{1, 2}));
    }
}

// The door cameras' counts of crossings lie in the hours gone by: a daily
// report of today has people counted up to the demo's start and none after,
// whatever the time it starts at; the days before hold the whole working
// day; a week's report adds up its days.
TEST_F(DemoWebRecorder, TodaysCrossingsLieInTheHoursGoneBy)
{
    ASSERT_TRUE(start());
    const QDate today(2026, 12, 1);
    const auto report = [&](const char *type, const QDate &day) {
        const QJsonObject query{{"cross_type", "Number of in"}, {"report_type", type}, {"detection_type", "Person"},
                                {"search_date", formatDate(day, "yyyy-MM-dd")}};
        const QJsonObject data = post("/API/Intelligent/IntelligentAnalysis/Set",
                                      {{"channel_info", QJsonObject{{"IP_CH3", query}}}});
        QList<int> counts;
        for (const QJsonValue &v : data.value("channel_info").toObject().value("IP_CH3").toObject().value("report").toArray())
            counts << v.toInt();
        return counts;
    };
    const auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
    for (const QTime &start : {QTime(0, 10), QTime(3, 30), QTime(10, 30), QTime(23, 59)}) {
        const QDateTime now(today, start);
        SCOPED_TRACE(formatDateTime(now, "hh:mm").toStdString());
        const QJsonObject device =
            demoSettings(dir, "recorder3.json", "http_api_recorder", formatDateTime(now, "yyyy-MM-dd hh:mm:ss"))
                .value("device")
                .toObject();
        sim.command("http_api_recorder", "device", {{"set", QJsonObject{{"ccs_days", device.value("ccs_days")}}}});
        const QList<int> hours = report("Daily report", today);
        ASSERT_EQ(hours.size(), 24);
        EXPECT_GT(sum(hours.mid(0, start.hour() + 1)), 0) << "nobody counted today before the start";
        EXPECT_EQ(sum(hours.mid(start.hour() + 1)), 0) << "people counted in the hours still to come";
        const QList<int> yesterday = report("Daily report", today.addDays(-1));
        EXPECT_GT(sum(yesterday.mid(7, 3)), 0) << "the morning";
        EXPECT_GT(sum(yesterday.mid(17, 3)), 0) << "the evening";
        // 1 December 2026 is a Tuesday: its week holds yesterday and today.
        const QList<int> week = report("Weekly report", today);
        ASSERT_EQ(week.size(), 7);
        EXPECT_EQ(week[0], sum(yesterday));
        EXPECT_EQ(week[1], sum(hours));
        EXPECT_EQ(sum(week.mid(2)), 0);
    }
}

class DemoCamera : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (context) {
            EXPECT_EQ(sdk_destroy_device_context(kOnvif, context), 0);
        }
    }
    QStringList ptzOps()
    {
        QStringList out;
        for (const auto &r : sim.command("onvif", "requests").value("requests").toArray())
            if (r.toObject().value("service").toString() == "ptz")
                out << r.toObject().value("op").toString();
        return out;
    }

    yd::test::DevSimProcess sim;
    Recorder rec;
    void *context = nullptr;
};

TEST_F(DemoCamera, PtzAnswersAndYesterdaysRecordingIsFound)
{
    yd::test::TempDir dir;
    ASSERT_TRUE(sim.start({"onvif"}, {{"onvif", demoSettings(dir, "camera.json", "onvif")}})) << sim.error().toStdString();
    context = sdk_create_device_context(kOnvif);
    const std::string login = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(sim.port("onvif")) +
                              ", \"user\": \"admin\", \"password\": \"admin\"}";
    ASSERT_EQ(sdk_start_connection(kOnvif, context, login.c_str(), &Recorder::onStatus, &Recorder::onMessage, nullptr,
                                   &rec),
              0);
    ASSERT_TRUE(waitUntil([&] { return rec.sawStatus("success"); }, 10000));

    sim.command("onvif", "clear");
    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"normal\", \"operation\": \"left\", \"flag\": \"start\", \"channel\": 0, "
                              "\"speed\": 5}"),
              0);
    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"normal\", \"operation\": \"left\", \"flag\": \"stop\", \"channel\": 0, "
                              "\"speed\": 5}"),
              0);
    EXPECT_EQ(sdk_ptz_control(kOnvif, context,
                              "{\"ptz type\": \"preset\", \"operation\": \"call\", \"channel\": 0, \"index\": 2}"),
              0);
    const QStringList ops = ptzOps();
    EXPECT_TRUE(ops.contains("ContinuousMove") && ops.contains("Stop") && ops.contains("GotoPreset"))
        << ops.join(' ').toStdString();

    // The camera replays a recording over any range it is asked for: the
    // search of yesterday finds one row spanning the day.
    const std::vector<Json::Value> rows = daySearch(kOnvif, context, 0, 4294967295LL);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["time"].asString(),
              std::string(kYesterday) + " 00:00:00 - " + kYesterday + " 23:59:59");
}

} // namespace
