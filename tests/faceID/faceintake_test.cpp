// The live AI alarm intake of the hub: which pushed faces, objects and plates
// are queued (alarm groups, channel linkage), how they are marked, the
// bounded queue and its 300 ms feed that the face list can hold back, the
// alarm log rows written in batches, the flush when the hub goes, and face
// alarm reports of the simulated recorder reaching the hub through the
// device record.

#include "record_fixture.h"

#include "devevents.h"
#include "deviceduetimers.h"
#include "faceoperateobj.h"
#include "yd_clock.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

using yd::test::waitUntil;

// What the hub asked of the program.
struct HookLog {
    struct Linkage {
        int channel;
        int kind;
    };
    QList<Linkage> linkage;
    QList<QList<FaceAlarmLogRow>> batches;
    struct Forward {
        int channel;
        int kind;
        QJsonObject alarm;
    };
    QList<Forward> forwarded;
};

class FaceIntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.m_id = 42;
        device.m_name = "Gate";
        device.m_faceOperate = FaceOperateObj::createForDevice(&device);
        FaceAlarmHooks &h = FaceAlarmHooks::get();
        h.linkage = [this](DeviceIteminfo *d, int channel, int kind, FaceAlarmLogRow *row) {
            EXPECT_EQ(d, &device);
            log.linkage.append({channel, kind});
            const FaceAlarmHooks::Linkage verdict = verdicts.value(channel, FaceAlarmHooks::NoLinkage);
            if (verdict == FaceAlarmHooks::Accepted)
                *row = FaceAlarmLogRow{QStringLiteral("INSERT row"), {kind, channel}};
            return verdict;
        };
        h.writeRows = [this](const QList<FaceAlarmLogRow> &rows) { log.batches.append(rows); };
        h.forwardAlarms = [this] { return forward; };
        h.pushAlarm = [this](DeviceIteminfo *d, int channel, const QJsonObject &alarm, int kind) {
            EXPECT_EQ(d, &device);
            log.forwarded.append({channel, kind, alarm});
        };
    }
    void TearDown() override { FaceAlarmHooks::get() = FaceAlarmHooks(); }

    // Everything queued, oldest first, by feeding it out.
    QList<QJsonObject> drain(FaceOperateObj &from)
    {
        QList<QJsonObject> out;
        auto c = QObject::connect(&from, &FaceOperateObj::previewFaceAlarm,
                                  [&](const LiveFaceAlarm &o) { out.append(o.toJson()); });
        while (from.queuedAlarmCount() > 0)
            from.onFacePicShow();
        QObject::disconnect(c);
        return out;
    }
    static QJsonObject face(int snapId, int group, int channel = 0)
    {
        return QJsonObject{{"SnapId", snapId}, {"GrpId", group}, {"Chn", channel}};
    }

    HookLog log;
    QMap<int, FaceAlarmHooks::Linkage> verdicts;
    bool forward = false;
    DeviceIteminfo device{false};
    FaceOperateObj hub;
};

TEST_F(FaceIntakeTest, EveryArrayAndObjectTypeGetsItsAlarmKind)
{
    struct Case {
        FaceOperateObj::AlarmArray array;
        QJsonValue type;
        int kind;
    };
    const Case cases[] = {
        {FaceOperateObj::FaceAlarms, QJsonValue::Undefined, 35},
        {FaceOperateObj::FaceAlarms, 3, 35}, // "Type" means nothing for faces
        {FaceOperateObj::PlateAlarms, QJsonValue::Undefined, 34},
        {FaceOperateObj::ObjectAlarms, 1, 31}, {FaceOperateObj::ObjectAlarms, 2, 32},
        {FaceOperateObj::ObjectAlarms, 3, 25}, {FaceOperateObj::ObjectAlarms, 4, 26},
        {FaceOperateObj::ObjectAlarms, 5, 28}, {FaceOperateObj::ObjectAlarms, 6, 29},
        {FaceOperateObj::ObjectAlarms, 7, 33}, {FaceOperateObj::ObjectAlarms, 8, 27},
        {FaceOperateObj::ObjectAlarms, 9, 30}, {FaceOperateObj::ObjectAlarms, 11, 49},
        {FaceOperateObj::ObjectAlarms, 15, 53}, {FaceOperateObj::ObjectAlarms, 19, 57},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "array " << c.array << " type " << c.type.toInt());
        log.linkage.clear();
        QJsonObject o{{"Chn", 2}};
        if (!c.type.isUndefined())
            o.insert("Type", c.type);
        hub.intakeAlarmObjects(c.array, QJsonArray{o}, &device);
        ASSERT_EQ(log.linkage.size(), 1);
        EXPECT_EQ(log.linkage[0].kind, c.kind);
        EXPECT_EQ(log.linkage[0].channel, 2);
    }
    EXPECT_EQ(hub.queuedAlarmCount(), int(sizeof cases / sizeof cases[0]));

    // Other object types are not tied to a channel: no linkage asked, no
    // row, but queued all the same (and an absent "Chn" is channel 0).
    log.linkage.clear();
    verdicts[0] = FaceAlarmHooks::Refused;
    const QJsonArray others{QJsonObject{{"Type", 10}}, QJsonObject{{"Type", 0}}, QJsonObject{},
                            QJsonObject{{"Type", 20}}};
    const int before = hub.queuedAlarmCount();
    hub.intakeAlarmObjects(FaceOperateObj::ObjectAlarms, others, &device);
    EXPECT_TRUE(log.linkage.isEmpty());
    EXPECT_EQ(hub.queuedAlarmCount(), before + 4);
    EXPECT_EQ(hub.pendingLogRowCount(), 0);
    EXPECT_EQ(FaceOperateObj::alarmKind(FaceOperateObj::ObjectAlarms, 10), 24);
}

TEST_F(FaceIntakeTest, SwitchedOffGroupsAreDroppedButTheAttendanceBoardSeesEveryFace)
{
    QSignalSpy attendance(device.m_faceOperate, &FaceOperateObj::UpdataAttendancePic);
    QSignalSpy globalAttendance(&hub, &FaceOperateObj::UpdataAttendancePic);
    struct Case {
        const char *what;
        FaceOperateObj::AlarmArray array;
        QMap<qint64, bool> faceGroups, plateGroups;
        qint64 group;
        bool queued;
    };
    const qint64 wide = 8589934593LL;
    const Case cases[] = {
        {"a device that never answered accepts every group", FaceOperateObj::FaceAlarms, {}, {}, 5, true},
        {"a group with alarm on", FaceOperateObj::FaceAlarms, {{5, true}, {6, false}}, {}, 5, true},
        {"a group switched off", FaceOperateObj::FaceAlarms, {{5, true}, {6, false}}, {}, 6, false},
        {"a group the device did not name", FaceOperateObj::FaceAlarms, {{5, true}, {6, false}}, {}, 7, true},
        {"64-bit group ids", FaceOperateObj::FaceAlarms, {{wide, false}, {1, true}}, {}, wide, false},
        {"plates read the plate map", FaceOperateObj::PlateAlarms, {}, {{6, false}}, 6, false},
        {"faces do not read the plate map", FaceOperateObj::FaceAlarms, {}, {{6, false}}, 6, true},
        {"plates do not read the face map", FaceOperateObj::PlateAlarms, {{6, false}}, {}, 6, true},
        {"objects have no groups", FaceOperateObj::ObjectAlarms, {{6, false}}, {{6, false}}, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        attendance.clear();
        device.setAiGroupMap(c.faceGroups);
        device.setAiGroupMap2(c.plateGroups);
        const QJsonObject o{{"GrpId", QString::number(c.group).toDouble()}, {"Type", 1}};
        const QJsonObject text{{"GrpId", QString::number(c.group)}, {"Type", 1}}; // some send the id as text
        hub.intakeAlarmObjects(c.array, QJsonArray{c.group == wide ? text : o}, &device);
        EXPECT_EQ(drain(hub).size(), c.queued ? 1 : 0);
        EXPECT_EQ(attendance.size(), c.array == FaceOperateObj::FaceAlarms ? 1 : 0);
    }
    EXPECT_EQ(globalAttendance.size(), 0) << "the attendance board listens to the device's hub";
}

TEST_F(FaceIntakeTest, ChannelLinkageDecidesAndAcceptedAlarmsAreLoggedInOneBatch)
{
    verdicts = {{1, FaceAlarmHooks::Accepted}, {2, FaceAlarmHooks::Refused}, {3, FaceAlarmHooks::NoLinkage}};
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0, 1), face(2, 0, 2), face(3, 0, 3)},
                           &device);
    hub.intakeAlarmObjects(FaceOperateObj::PlateAlarms, QJsonArray{face(4, 0, 1), face(5, 0, 2)}, &device);
    hub.intakeAlarmObjects(FaceOperateObj::ObjectAlarms, QJsonArray{QJsonObject{{"Chn", 1}, {"Type", 2}}},
                           &device);
    QList<int> snaps;
    for (const QJsonObject &o : drain(hub))
        snaps << o.value("SnapId").toInt();
    EXPECT_EQ(snaps, (QList<int>{1, 3, 4, 0})) << "refused on channel 2; no linkage on 3 is accepted";

    EXPECT_TRUE(log.batches.isEmpty()) << "rows wait for the log tick";
    EXPECT_EQ(hub.pendingLogRowCount(), 3);
    hub.addAIAlarmLog();
    ASSERT_EQ(log.batches.size(), 1);
    QList<int> kinds;
    for (const FaceAlarmLogRow &r : log.batches[0]) {
        EXPECT_EQ(r.sql, "INSERT row");
        EXPECT_EQ(r.values.value(1).toInt(), 1);
        kinds << r.values.value(0).toInt();
    }
    EXPECT_EQ(kinds, (QList<int>{35, 34, 32}));
    EXPECT_EQ(hub.pendingLogRowCount(), 0);
    hub.addAIAlarmLog();
    EXPECT_EQ(log.batches.size(), 1) << "nothing pending, nothing written";

    // An accepted kind the log writer does not know gives no row.
    FaceAlarmHooks::get().linkage = [](DeviceIteminfo *, int, int, FaceAlarmLogRow *) {
        return FaceAlarmHooks::Accepted;
    };
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(6, 0, 1)}, &device);
    EXPECT_EQ(hub.queuedAlarmCount(), 1);
    EXPECT_EQ(hub.pendingLogRowCount(), 0);
}

TEST_F(FaceIntakeTest, QueuedAlarmsAreMarkedWithTheirDeviceAndArray)
{
    const QJsonObject plate{{"Chn", 1}, {"GrpId", 2}, {"Plate", "AB123"}, {"Image1", "cGljdA=="}, {"Image3", "big"}};
    hub.intakeAlarmObjects(FaceOperateObj::PlateAlarms, QJsonArray{plate, QJsonValue(7)}, &device);
    hub.intakeAlarmObjects(FaceOperateObj::ObjectAlarms, QJsonArray{QJsonObject{{"Type", 3}, {"Image3", "x"}}},
                           &device);
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{QJsonObject{{"Image3", "y"}}}, &device);
    const QList<QJsonObject> out = drain(hub);
    ASSERT_EQ(out.size(), 4);
    QJsonObject expected = plate;
    expected.remove("Image3");
    expected.insert("devId", "42");
    expected.insert("alarmType", "PlateInfo");
    expected.insert("DeviceName", "Gate");
    EXPECT_EQ(out[0], expected) << "the device's members are kept, Image3 is not";
    EXPECT_EQ(out[1], (QJsonObject{{"devId", "42"}, {"alarmType", "PlateInfo"}, {"DeviceName", "Gate"}}))
        << "an element that is not an object counts as an empty one";
    EXPECT_EQ(out[2].value("alarmType").toString(), "SnapedObjInfo");
    EXPECT_EQ(out[3].value("alarmType").toString(), "FaceInfo");
    for (const QJsonObject &o : out)
        EXPECT_FALSE(o.contains("Image3"));

    // Without a device nothing is taken.
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0)}, nullptr);
    EXPECT_EQ(hub.queuedAlarmCount(), 0);
}

TEST_F(FaceIntakeTest, TheQueueKeepsTheNewest200)
{
    QJsonArray many;
    for (int i = 1; i <= 201; ++i)
        many.append(face(i, 0));
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, many, &device);
    EXPECT_EQ(hub.queuedAlarmCount(), 200);
    QSignalSpy fed(&hub, &FaceOperateObj::previewFaceAlarm);
    hub.onFacePicShow();
    ASSERT_EQ(fed.size(), 1);
    EXPECT_EQ(fed[0][0].value<LiveFaceAlarm>().value("SnapId").toInt(), 2) << "the 201st pushed out the first";
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(202, 0), face(203, 0)}, &device);
    const QList<QJsonObject> rest = drain(hub);
    ASSERT_EQ(rest.size(), 200);
    EXPECT_EQ(rest.first().value("SnapId").toInt(), 4);
    EXPECT_EQ(rest.last().value("SnapId").toInt(), 203);
    fed.clear();
    hub.onFacePicShow();
    EXPECT_EQ(fed.size(), 0) << "an empty queue feeds nothing";
}

TEST_F(FaceIntakeTest, TheFeedReleasesOneAlarmPerTickAndCanBeHeldBack)
{
    EXPECT_TRUE(hub.faceFeedRunning()) << "every hub starts its feed";
    EXPECT_TRUE(device.m_faceOperate->faceFeedRunning());
    QSignalSpy fed(&hub, &FaceOperateObj::previewFaceAlarm);
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0), face(2, 0), face(3, 0)}, &device);
    ASSERT_TRUE(fed.wait(2000));
    EXPECT_EQ(fed.size(), 1);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return fed.size() == 2; }, 2000));
    EXPECT_GE(clock.elapsed(), FaceOperateObj::kFaceFeedMs - 50) << "one alarm per tick, not all at once";

    // Held back twice (a menu, then a dialog): nothing comes, the queue
    // keeps filling; one restart resumes.
    hub.PauseFaceTimer();
    hub.PauseFaceTimer();
    EXPECT_FALSE(hub.faceFeedRunning());
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(4, 0)}, &device);
    const int held = fed.size();
    QTest::qWait(3 * FaceOperateObj::kFaceFeedMs);
    EXPECT_EQ(fed.size(), held);
    EXPECT_EQ(hub.queuedAlarmCount(), 4 - held);
    hub.RestartFaceTimer();
    hub.RestartFaceTimer();
    EXPECT_TRUE(hub.faceFeedRunning());
    ASSERT_TRUE(waitUntil([&] { return fed.size() == 4; }, 3000));
    EXPECT_EQ(fed.last()[0].value<LiveFaceAlarm>().value("SnapId").toInt(), 4);
}

TEST_F(FaceIntakeTest, TheLogTickWritesThePendingRows)
{
    verdicts[1] = FaceAlarmHooks::Accepted;
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0, 1), face(2, 0, 1)}, &device);
    ASSERT_TRUE(waitUntil([&] { return !log.batches.isEmpty(); }, FaceOperateObj::kAlarmLogMs + 2000));
    ASSERT_EQ(log.batches.size(), 1);
    EXPECT_EQ(log.batches[0].size(), 2);
}

// The feed ticks every 300 ms and the log every 5 s, counted from the hub's
// start (the feed from its restart), as timers of the hub's own did; a tick
// waits only while there is work, so the idle hubs of a site hold nothing.
TEST_F(FaceIntakeTest, TheFeedAndLogTickAtTheirTimesFromTheHubsStart)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    DeviceDueTimers &due = DeviceDueTimers::instance();
    clock.advance(40);
    FaceOperateObj mine; // started at 40
    QList<qint64> fedAt, loggedAt;
    QObject::connect(&mine, &FaceOperateObj::previewFaceAlarm, [&] { fedAt << clock.monotonicMs(); });
    FaceAlarmHooks::get().writeRows = [&](const QList<FaceAlarmLogRow> &rows) {
        loggedAt << clock.monotonicMs();
        log.batches.append(rows);
    };
    const auto runTo = [&](qint64 ms) {
        while (clock.monotonicMs() < ms) {
            clock.advance(5);
            due.runDue();
        }
    };
    const auto idle = [&] {
        return !due.isPending(&mine, DeviceDueTimers::FaceFeedTick) &&
               !due.isPending(&mine, DeviceDueTimers::AlarmLogTick);
    };
    EXPECT_TRUE(idle()) << "nothing queued, nothing waits";
    verdicts[1] = FaceAlarmHooks::Accepted;
    runTo(140);
    mine.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0, 1), face(2, 0, 1), face(3, 0, 1)},
                            &device);
    runTo(5500);
    EXPECT_EQ(fedAt, (QList<qint64>{340, 640, 940}));
    EXPECT_EQ(loggedAt, (QList<qint64>{5040}));
    ASSERT_EQ(log.batches.size(), 1);
    EXPECT_EQ(log.batches[0].size(), 3);
    EXPECT_TRUE(idle());

    // Held back and started again at 5502: its ticks count from there.
    fedAt.clear();
    runTo(5500);
    mine.PauseFaceTimer();
    mine.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(4, 0), face(5, 0)}, &device);
    runTo(6000);
    EXPECT_TRUE(fedAt.isEmpty());
    clock.advance(2);
    mine.RestartFaceTimer();
    runTo(7000);
    EXPECT_EQ(fedAt, (QList<qint64>{6302, 6602}));
    EXPECT_TRUE(idle());

    // A closed intake leaves nothing waiting.
    mine.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(6, 0, 1)}, &device);
    EXPECT_FALSE(idle());
    mine.closeAlarmIntake();
    EXPECT_TRUE(idle());
}

TEST_F(FaceIntakeTest, OnlyFacesAndPlatesAreForwardedAndOnlyWhenTheBuildAsks)
{
    const QJsonArray one{face(1, 0, 3)};
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "forwarding on" : "forwarding off");
        forward = on;
        log.forwarded.clear();
        hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, one, &device);
        hub.intakeAlarmObjects(FaceOperateObj::PlateAlarms, one, &device);
        hub.intakeAlarmObjects(FaceOperateObj::ObjectAlarms, QJsonArray{QJsonObject{{"Type", 1}}}, &device);
        if (!on) {
            EXPECT_TRUE(log.forwarded.isEmpty());
            continue;
        }
        ASSERT_EQ(log.forwarded.size(), 2);
        EXPECT_EQ(log.forwarded[0].kind, 35);
        EXPECT_EQ(log.forwarded[1].kind, 34);
        EXPECT_EQ(log.forwarded[0].channel, 3);
        EXPECT_EQ(log.forwarded[1].alarm.value("alarmType").toString(), "PlateInfo");
    }
    // A dropped alarm is not forwarded either.
    log.forwarded.clear();
    device.setAiGroupMap({{0, false}});
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, one, &device);
    EXPECT_TRUE(log.forwarded.isEmpty());
}

TEST_F(FaceIntakeTest, AGoingHubHandsOnWhatItStillHolds)
{
    verdicts[1] = FaceAlarmHooks::Accepted;
    QList<int> fed;
    {
        FaceOperateObj closing;
        QObject::connect(&closing, &FaceOperateObj::previewFaceAlarm,
                         [&](const LiveFaceAlarm &o) { fed << o.value("SnapId").toInt(); });
        closing.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0, 1), face(2, 0, 2)}, &device);
    }
    EXPECT_EQ(fed, (QList<int>{1, 2}));
    ASSERT_EQ(log.batches.size(), 1);
    EXPECT_EQ(log.batches[0].size(), 1);
}

TEST_F(FaceIntakeTest, AClosedIntakeFlushesOnceAndThenTakesNothing)
{
    verdicts[1] = FaceAlarmHooks::Accepted;
    QList<int> fed;
    QObject::connect(&hub, &FaceOperateObj::previewFaceAlarm,
                     [&](const LiveFaceAlarm &o) { fed << o.value("SnapId").toInt(); });
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(1, 0, 1)}, &device);
    hub.closeAlarmIntake();
    EXPECT_EQ(fed, (QList<int>{1}));
    ASSERT_EQ(log.batches.size(), 1);

    // What arrives while the program's workers stop would otherwise be
    // written after the alarm database is released.
    hub.intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{face(2, 0, 1)}, &device);
    hub.RestartFaceTimer();
    EXPECT_FALSE(hub.faceFeedRunning());
    EXPECT_EQ(hub.queuedAlarmCount(), 0);
    EXPECT_EQ(hub.pendingLogRowCount(), 0);
    hub.flushAlarms();
    EXPECT_EQ(fed, (QList<int>{1}));
    EXPECT_EQ(log.batches.size(), 1);
}

// ---- whole reports ------------------------------------------------------------

TEST_F(FaceIntakeTest, ReportsAreReadByTheirHeaderAndArrays)
{
    QSignalSpy scene(device.m_faceOperate, &FaceOperateObj::AISceneShowPic);
    const QByteArray faces = R"({"FaceInfo": [{"SnapId": 1, "GrpId": 0}, {"SnapId": 2}]})";
    const QByteArray both = R"({"FaceInfo": [{"SnapId": 3}], "SnapedObjInfo": [{"SnapId": 4, "Type": 1}],
                                "PlateInfo": [{"SnapId": 5}]})";
    const QByteArray plates = R"({"PlateInfo": [{"SnapId": 6}]})";
    struct Case {
        const char *what;
        QString header;
        QByteArray body;
        QList<int> scenes; // the cmds of AISceneShowPic, in order
        QList<int> queued;
    };
    const Case cases[] = {
        {"faces", R"({"report type": 1, "version": 5})", faces, {1}, {1, 2}},
        {"all three arrays", R"({"report type": 2})", both, {1, 0}, {3, 4, 5}},
        {"plates only show no scene picture", R"({"report type": 1})", plates, {}, {6}},
        {"a null report type is ignored", R"({"report type": null})", both, {}, {}},
        {"a header without report type is read", R"({"version": 5})", plates, {}, {6}},
        {"an unreadable header is ignored", "report", faces, {}, {}},
        {"the body ends at its first NUL", "{}", plates + QByteArray("\0garbage", 8), {}, {6}},
        {"an unreadable body is ignored", "{}", "{\"FaceInfo\": [", {}, {}},
        {"a null array is no array", "{}", R"({"FaceInfo": null, "PlateInfo": [{"SnapId": 7}]})", {}, {7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scene.clear();
        hub.parseAlarmPush(c.body, c.header, &device);
        QList<int> cmds;
        for (const QList<QVariant> &s : scene) {
            cmds << s[0].toInt();
            EXPECT_TRUE(s[1].toJsonObject().contains(s[0].toInt() == 1 ? "FaceInfo" : "SnapedObjInfo"))
                << "the boards get the whole report";
        }
        EXPECT_EQ(cmds, c.scenes);
        QList<int> snaps;
        for (const QJsonObject &o : drain(hub))
            snaps << o.value("SnapId").toInt();
        EXPECT_EQ(snaps, c.queued);
    }
    hub.parseAlarmPush(faces, "{}", nullptr);
    EXPECT_EQ(hub.queuedAlarmCount(), 0) << "nothing without a device";
}

namespace {

// Picture texts of a few bytes each, different per seed: the hub does not
// look at what the bytes are.
QByteArray pictureText(int seed, int size = 300)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((seed * 131 + i * 7 + i / 3) & 0xff));
    return bytes.toBase64();
}

// The text with JSON escapes a device's writer may use: "\/" for every
// slash, a "\n" line break every 76 characters and one letter as \u00XX.
QByteArray escapedText(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        if (i > 0 && i % 76 == 0)
            out += "\\n";
        if (text[i] == '/')
            out += "\\/";
        else if (i == 5)
            out += "\\u00" + QByteArray::number(uchar(text[i]), 16);
        else
            out += text[i];
    }
    return out;
}

// The report texts the picture cases use.
struct PictureReport {
    const char *what;
    QByteArray body;
    // The picture texts the scan must find in the report's own text, as
    // "array/element/key" = the raw text.
    QMap<QByteArray, QByteArray> raw;
};

QList<PictureReport> pictureReports()
{
    const QByteArray a = pictureText(1), b = pictureText(2), c = pictureText(3, 4000), d = pictureText(4, 1);
    const QByteArray esc = escapedText(c);
    return {
        {"plain pictures of a face",
         R"({"FaceInfo":[{"SnapId":1,"GrpId":2,"Image1":")" + a + R"(","Image2":")" + b + R"("}]})",
         {{"FaceInfo/0/Image1", a}, {"FaceInfo/0/Image2", b}}},
        {"two faces of one report",
         R"({"FaceInfo":[{"SnapId":8,"Image2":")" + a + R"("},{"SnapId":9,"Image2":")" + b + R"("}]})",
         {{"FaceInfo/0/Image2", a}, {"FaceInfo/1/Image2", b}}},
        {"escapes in a picture's text",
         R"({"FaceInfo":[{"SnapId":2,"Image2":")" + esc + R"("}]})", {{"FaceInfo/0/Image2", esc}}},
        {"a letter beyond ASCII in a picture's text",
         "{\"FaceInfo\":[{\"SnapId\":3,\"Image2\":\"" + a.left(40) + "\xc3\xa9" + a.mid(40) + "\"}]}",
         {{"FaceInfo/0/Image2", a.left(40) + "\xc3\xa9" + a.mid(40)}}},
        {"elements that are no objects keep their places",
         R"({"FaceInfo":[7,"x",[1],{"SnapId":4,"Image2":")" + b + R"("}]})", {{"FaceInfo/3/Image2", b}}},
        {"picture keys inside strings and nested members are not the element's",
         R"({"FaceInfo":[{"Name":"a\"Image2\":\")" + d + R"(\"","Extra":{"Image2":")" + a +
             R"("},"List":[{"Image1":")" + a + R"("}],"Image2":")" + b + R"("}]})",
         {{"FaceInfo/0/Image2", b}}},
        {"a picture key given twice", R"({"FaceInfo":[{"Image2":")" + a + R"(","Image2":")" + b + R"("}]})", {}},
        {"an escaped picture key", R"({"FaceInfo":[{"Image\u0032":")" + a + R"(","Image1":")" + b + R"("}]})", {}},
        {"an escaped array name", R"({"Face\u0049nfo":[{"Image2":")" + a + R"("}]})", {}},
        {"spaces and line breaks around everything",
         "{ \"FaceInfo\" :\n [ { \"SnapId\" : 5 ,\r\n\t\"Image2\" : \"" + b + "\" } ] }",
         {{"FaceInfo/0/Image2", b}}},
        {"pictures that are null, a number or empty",
         R"({"FaceInfo":[{"SnapId":6,"Image1":null,"Image2":"","Image4":12}]})", {{"FaceInfo/0/Image2", ""}}},
        {"a text that is no base64", R"({"FaceInfo":[{"SnapId":7,"Image2":"not a picture!"}]})",
         {{"FaceInfo/0/Image2", "not a picture!"}}},
        {"object and plate pictures",
         R"({"SnapedObjInfo":[{"Type":1,"ObjectImage":")" + a + R"(","Background":")" + c +
             R"("}],"PlateInfo":[{"Type":10,"PlateImg":")" + b + R"(","BgImg":")" + d + R"("}]})",
         {{"SnapedObjInfo/0/ObjectImage", a},
          {"SnapedObjInfo/0/Background", c},
          {"PlateInfo/0/PlateImg", b},
          {"PlateInfo/0/BgImg", d}}},
    };
}

} // namespace

TEST(LiveFaceAlarmScan, PictureTextsAreFoundInTheReportsOwnTextOnlyWhereTheyAreSurelyTheParsedOnes)
{
    for (const PictureReport &r : pictureReports()) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(QJsonDocument::fromJson(r.body).isObject()) << r.body.left(200).constData();
        const LiveFaceAlarm::RawReportTexts scan = LiveFaceAlarm::scanPictureTexts(r.body);
        QMap<QByteArray, QByteArray> found;
        for (int i = 0; i < scan.arrays.size(); ++i)
            for (int e = 0; e < scan.elements.at(i).size(); ++e)
                for (const LiveFaceAlarm::RawText &t : scan.elements.at(i).at(e)) {
                    // Pointing into the report's text, not at a copy.
                    EXPECT_TRUE(t.text >= r.body.constData() && t.text + t.size <= r.body.constData() + r.body.size());
                    found.insert(scan.arrays.at(i) + '/' + QByteArray::number(e) + '/' + t.key.data(),
                                 QByteArray(t.text, t.size));
                }
        EXPECT_EQ(found, r.raw);
    }
    // An array given twice is no array of the scan's. (Not parsed here: Qt
    // 5.15's parser loses the array it replaces.)
    const QByteArray twice = R"({"FaceInfo":[{"Image2":"QUJD"}],"PlateInfo":[],"FaceInfo":[{"Image2":"REVG"}]})";
    const LiveFaceAlarm::RawReportTexts scan = LiveFaceAlarm::scanPictureTexts(twice);
    EXPECT_EQ(scan.arrays, QVector<QByteArray>{"PlateInfo"});
    EXPECT_EQ(scan.of("FaceInfo"), nullptr);

    // Text that does not parse after all ends the scan without a reading
    // past its end.
    for (const QByteArray &broken : {QByteArray(R"({"FaceInfo":[{"Image2":"abc)"), QByteArray(R"({"FaceInfo":[{"Ima)"),
                                     QByteArray(R"({"FaceInfo":[{"Image2":"a\)"), QByteArray("{"), QByteArray()}) {
        const QByteArray copy(broken.constData(), broken.size()); // its own block, for the sanitizers
        EXPECT_TRUE(LiveFaceAlarm::scanPictureTexts(copy).arrays.isEmpty()) << broken.constData();
    }
}

TEST_F(FaceIntakeTest, QueuedAlarmsHoldTheReportsPicturesAsTheirBytesAndNoText)
{
    for (const PictureReport &r : pictureReports()) {
        SCOPED_TRACE(r.what);
        QList<LiveFaceAlarm> queued;
        auto c = QObject::connect(&hub, &FaceOperateObj::previewFaceAlarm,
                                  [&](const LiveFaceAlarm &a) { queued.append(a); });
        hub.parseAlarmPush(r.body, "{}", &device);
        while (hub.queuedAlarmCount() > 0)
            hub.onFacePicShow();
        QObject::disconnect(c);
        // What the parsed report gives, as the face list and its dialogs
        // read it before.
        const QJsonObject report = QJsonDocument::fromJson(r.body).object();
        QList<QJsonObject> sent;
        for (const char *array : {"FaceInfo", "SnapedObjInfo", "PlateInfo"})
            for (const QJsonValue &v : report.value(QLatin1String(array)).toArray())
                sent << v.toObject();
        ASSERT_EQ(queued.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i) {
            const LiveFaceAlarm &alarm = queued.at(i);
            for (auto it = alarm.report().begin(); it != alarm.report().end(); ++it)
                EXPECT_FALSE(LiveFaceAlarm::isPictureKey(it.key()) && it.value().isString())
                    << "the kept report holds the text of " << qPrintable(it.key());
            for (auto it = sent.at(i).begin(); it != sent.at(i).end(); ++it) {
                const QByteArray keyText = it.key().toLatin1();
                const QLatin1String k(keyText.constData());
                if (LiveFaceAlarm::isPictureKey(k) && it.value().isString()) {
                    const QString text = it.value().toString();
                    EXPECT_TRUE(alarm.hasPicture(k)) << keyText.constData();
                    EXPECT_EQ(alarm.picture(k), QByteArray::fromBase64(text.toLatin1())) << keyText.constData();
                    EXPECT_EQ(alarm.pictureTextSize(k), text.size()) << keyText.constData();
                    // Readers of the text get the same picture.
                    EXPECT_EQ(QByteArray::fromBase64(alarm.toJson().value(k).toString().toLatin1()),
                              QByteArray::fromBase64(text.toLatin1()));
                    EXPECT_EQ(QByteArray::fromBase64(alarm.pictureText(k).toLatin1()),
                              QByteArray::fromBase64(text.toLatin1()));
                } else {
                    EXPECT_FALSE(alarm.hasPicture(k)) << keyText.constData();
                    EXPECT_EQ(alarm.value(k), it.value()) << keyText.constData();
                    EXPECT_EQ(alarm.toJson().value(k), it.value()) << keyText.constData();
                    EXPECT_EQ(alarm.pictureText(k), it.value().toString());
                }
            }
            EXPECT_EQ(alarm.value(QLatin1String("devId")).toString(), "42");
        }
    }
}

// ---- from the simulated recorder, through the device record --------------------

// The program's routing of face alarm reports: to the global hub.
class HubFaceEnv : public rectest::RecordingEnv {
public:
    void *openFaceAlarmReport(DeviceIteminfo *d) override { return DeviceRecordEnv::openFaceAlarmReport(d); }
    void closeFaceSession(DeviceIteminfo *d, void *s, bool checked) override
    {
        DeviceRecordEnv::closeFaceSession(d, s, checked);
    }
    void faceAlarmPush(const QByteArray &payload, const QString &name, void *user) override
    {
        if (hub)
            hub->parseAlarmPush(payload, name, qobject_cast<DeviceIteminfo *>(static_cast<QObject *>(user)));
    }
    FaceOperateObj *hub = nullptr;
};

class FaceIntakeSimTest : public rectest::SimRecordTest {
protected:
    void TearDown() override
    {
        FaceAlarmHooks::get() = FaceAlarmHooks();
        DeviceRecordEnv::config().aiAlarmPush = false;
        faceEnv.hub = nullptr;
        SimRecordTest::TearDown();
    }
    HubFaceEnv faceEnv;
    int push(const QJsonObject &arrays)
    {
        return sim.command("sdk", "face_report", arrays).value("sent").toInt();
    }
};

TEST_F(FaceIntakeSimTest, PushedReportsOfARecorderReachTheFaceFeed)
{
    // A face-capable recorder: its login opens the alarm report session.
    ASSERT_TRUE(startSim(QJsonObject{{"device_info", QJsonObject{{"ControlBitArray0", 0x40}}}}));
    FaceOperateObj hub;
    faceEnv.worker = &worker;
    faceEnv.hub = &hub;
    DeviceRecordEnv::install(&faceEnv);
    DeviceRecordEnv::config().aiAlarmPush = true; // as the program sets it
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 4;
    d.m_faceOperate = FaceOperateObj::createForDevice(&d);
    QSignalSpy scene(d.m_faceOperate, &FaceOperateObj::AISceneShowPic);
    QSignalSpy attendance(d.m_faceOperate, &FaceOperateObj::UpdataAttendancePic);
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    ASSERT_NE(d.m_faceAlarmSession, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "face").value("report_links").toInt() == 1; }));

    d.setAiGroupMap({{2, false}});
    const QJsonArray faces{QJsonObject{{"SnapId", 1}, {"GrpId", 1}, {"Chn", 0}, {"Image3", "eA=="}},
                           QJsonObject{{"SnapId", 2}, {"GrpId", 2}, {"Chn", 0}}};
    ASSERT_EQ(push({{"FaceInfo", faces}}), 1);
    ASSERT_EQ(push({{"SnapedObjInfo", QJsonArray{QJsonObject{{"SnapId", 3}, {"Type", 12}}}},
                    {"PlateInfo", QJsonArray{QJsonObject{{"SnapId", 4}, {"GrpId", 9}}}}}),
              1);
    ASSERT_TRUE(waitUntil([&] { return hub.queuedAlarmCount() == 3; }));
    EXPECT_EQ(attendance.size(), 2);
    ASSERT_EQ(scene.size(), 2);
    EXPECT_EQ(scene[0][0].toInt(), 1);
    EXPECT_EQ(scene[1][0].toInt(), 0);

    QSignalSpy fed(&hub, &FaceOperateObj::previewFaceAlarm);
    ASSERT_TRUE(waitUntil([&] { return fed.size() == 3; }, 3000));
    QList<int> snaps;
    for (const QList<QVariant> &f : fed) {
        const QJsonObject o = f[0].value<LiveFaceAlarm>().toJson();
        snaps << o.value("SnapId").toInt();
        EXPECT_EQ(o.value("devId").toString(), "7");
        EXPECT_EQ(o.value("DeviceName").toString(), "sim");
        EXPECT_FALSE(o.contains("Image3"));
    }
    EXPECT_EQ(snaps, (QList<int>{1, 3, 4})) << "the switched-off group's face is not shown";

    // With the record's gate off the reports go nowhere; the next one after
    // it is on again (reports arrive in order) is the only one taken.
    fed.clear();
    hub.PauseFaceTimer();
    DeviceRecordEnv::config().aiAlarmPush = false;
    ASSERT_EQ(push({{"FaceInfo", faces}}), 1);
    QTest::qWait(200);
    DeviceRecordEnv::config().aiAlarmPush = true;
    ASSERT_EQ(push({{"PlateInfo", QJsonArray{QJsonObject{{"SnapId", 5}}}}}), 1);
    ASSERT_TRUE(waitUntil([&] { return hub.queuedAlarmCount() == 1; }));
    hub.onFacePicShow();
    ASSERT_EQ(fed.size(), 1);
    EXPECT_EQ(fed[0][0].value<LiveFaceAlarm>().value("SnapId").toInt(), 5);
    EXPECT_EQ(attendance.size(), 2);

    d.logout(false, false, true, true);
}

} // namespace

// A picture text longer than any card takes is never decoded: it stays in
// the report as it came (the dialogs still get it), and no picture is made.
// The same from the report's own text, where a text with escapes is longer
// than the value it gives.
TEST(LiveFaceAlarmBound, APictureTextPastTheLimitIsKeptAsTextAndNotDecoded)
{
    const QString atLimit(LiveFaceAlarm::kMaxPictureText, QLatin1Char('A'));
    const QString past = atLimit + QStringLiteral("AAAA");
    // At the limit with its last two characters "/", which the device may
    // send escaped ("\/"): its raw text is past the limit.
    const QString slashes = atLimit.left(atLimit.size() - 2) + QStringLiteral("//");
    const struct {
        const char *what;
        QString text;
        bool fromText;
        bool escaped;
        bool decoded;
    } cases[] = {
        {"at the limit", atLimit, false, false, true},
        {"past the limit", past, false, false, false},
        {"at the limit, from the report's text", atLimit, true, false, true},
        {"past the limit, from the report's text", past, true, false, false},
        {"at the limit, escaped in the report's text", slashes, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject element{{"Image2", c.text}, {"SnapId", 1}};
        QByteArray json = QJsonDocument(QJsonObject{{"FaceInfo", QJsonArray{element}}}).toJson(QJsonDocument::Compact);
        if (c.escaped)
            json.replace("/", "\\/");
        const QJsonObject parsed = QJsonDocument::fromJson(json).object();
        ASSERT_EQ(parsed.value("FaceInfo").toArray().at(0).toObject().value("Image2").toString(), c.text);
        const LiveFaceAlarm::RawReportTexts raw = LiveFaceAlarm::scanPictureTexts(json);
        ASSERT_NE(raw.of("FaceInfo"), nullptr);
        ASSERT_EQ(raw.of("FaceInfo")->size(), 1);
        const QVector<LiveFaceAlarm::RawText> &texts = raw.of("FaceInfo")->at(0);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0].size, c.text.size() + (c.escaped ? 2 : 0));
        const LiveFaceAlarm a = c.fromText
                                    ? LiveFaceAlarm(parsed.value("FaceInfo").toArray().at(0).toObject(), &texts)
                                    : LiveFaceAlarm(element);
        EXPECT_EQ(a.hasPicture(QLatin1String("Image2")), c.decoded);
        EXPECT_EQ(a.report().contains(QLatin1String("Image2")), !c.decoded);
        EXPECT_EQ(a.picture(QLatin1String("Image2")), c.decoded ? QByteArray::fromBase64(c.text.toLatin1()) : QByteArray());
        EXPECT_EQ(a.toJson().value(QLatin1String("Image2")).toString().size(), c.text.size());
        EXPECT_EQ(a.pictureText(QLatin1String("Image2")).size(), c.text.size());
    }
    // A raw text that does not read (a character past ASCII in an escape)
    // sends the picture to its parsed value: a value past the limit stays
    // text, whatever size the raw text gave.
    const QByteArray unreadable("\\u00e9AAAA");
    const LiveFaceAlarm::RawText shortRaw{QLatin1String("Image2"), unreadable.constData(), int(unreadable.size())};
    const QVector<LiveFaceAlarm::RawText> texts{shortRaw};
    const LiveFaceAlarm a(QJsonObject{{"Image2", past}, {"SnapId", 1}}, &texts);
    EXPECT_FALSE(a.hasPicture(QLatin1String("Image2")));
    EXPECT_EQ(a.report().value(QLatin1String("Image2")).toString().size(), past.size());
}
