// The attendance board against a simulated recorder logged in over its SDK
// with its web API beside: totals, tallies and cards of the recorder's
// persons and the day's recognitions, the pages of snaps and persons, pushed
// recognitions, the day change, a second refresh and stale replies,
// recorders that refuse or stay silent, the pickers and the stored scene.
// The computer's clock runs fourteen hours ahead of UTC, so that a device
// time read in local time lands on another day.
#include "aiscene_board_support.h"

#include "aiscenepicture.h"
#include "devevents.h"
#include "deviceapienv.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydaisceneattendance.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancepic.h"
#include "ydaisceneattendancewid.h"
#include "ydalarmhandling.h"
#include "ydalarmoutwidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydequipmentmodel.h"
#include "ydattentdancescenetable.h"
#include "yddiskworkthread.h"
#include "ydlineedit.h"
#include "ydselectdevicelabel.h"

#include <QTest>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

#include <ctime>

using namespace boardtest;
using yd::test::waitUntil;

namespace attendance_sim {

const bool kZonePinned = [] {
    qputenv("TZ", "Pacific/Kiritimati");
    tzset();
    return true;
}();

const QDate kDay(2026, 3, 14);

// Seconds of the recorder's own clock at `time` of `day`.
qint64 at(const QDate &day, int h, int m, int s = 0)
{
    return QDateTime(day, QTime(h, m, s), Qt::UTC).toSecsSinceEpoch();
}

// The program's hub and record hooks: face groups are asked through the
// program-wide hub, its replies come back to it, and the pushed faces reach
// the device hub through the program's intake.
class AttendanceRecordEnv : public previewtest::TestRecordEnv {
public:
    FaceOperateObj *globalHub = nullptr;
    FaceOperateObj *createFaceOperate(DeviceIteminfo *d) override { return FaceOperateObj::createForDevice(d); }
    void requestFaceGroupConfig(DeviceIteminfo *d, const QString &msgId, int index) override
    {
        FaceOperateObj::getFaceGroupConfigReq(globalHub, d, msgId, index);
    }
    void aiSnapshot(DeviceIteminfo *d, int kind, const QJsonArray &items) override
    {
        if (kind == 1)
            globalHub->intakeAlarmObjects(FaceOperateObj::FaceAlarms, items, d);
    }
    // The SDK tunnel's answers go to the asking device's hub, as the
    // program routes them.
    void faceHttpClientReply(DeviceIteminfo *d, QDevDataEvent *event) override
    {
        if (d && d->m_faceOperate)
            d->m_faceOperate->routeTunnelReply(event->payload(), d);
        else if (!d)
            globalHub->routeTunnelReply(event->payload(), nullptr);
    }
};

class ApiEnv : public DeviceApiEnv {
public:
    FaceOperateObj *globalHub = nullptr;
    DeviceAiReplyReceiver *globalAiHub() override { return globalHub; }
};

struct Person {
    qint64 id;
    int group;
};

class AttendanceSim : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        (void)kZonePinned;
        recordEnv.globalHub = &globalHub;
        apiEnv.globalHub = &globalHub;
        DeviceRecordEnv::install(&recordEnv);
        DeviceApiEnv::install(&apiEnv);
        pushes = routePushesTo(&gui, device);
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        ydAISceneAttendance::setCommuteTimeSource([] { return qMakePair(QTime(9, 0), QTime(17, 0)); });
    }
    void TearDown() override
    {
        board.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deviceList.reset();
        QObject::disconnect(pushes);
        ydAISceneAttendance::setCommuteTimeSource({});
        ydAISceneAttendance::setSnapedFacesSink({});
        BoardFixture::TearDown();
        installAlarmHandling(false);
        DeviceApiEnv::install(nullptr);
    }
    // Logged in over the SDK with the web API beside, or (`webApi` false)
    // reachable only through the SDK session.
    bool start(int channels = 2, bool webApi = true)
    {
        if (!webApi) {
            otherFaces = QJsonObject{};
            loginOverWebApi = false;
        }
        if (!startDevice(channels, webApi ? QJsonObject{} : QJsonObject{{"device_info", QJsonObject{{"ControlBitArray0", 1 << 11}}}}))
            return false;
        if (!webApi && !waitUntil([&] { return device->m_httpClientSession != nullptr; }, 20000))
            return false;
        recordEnv.channels = recEnv.channels;
        buildTree();
        // Listed, so that the board's selector offers and keeps it.
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        return device->m_faceOperate && (device->m_httpObj || !webApi) && device->m_loggedIn;
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    // The AI state of the SDK session's tunnel.
    void setTunnelState(const QJsonObject &set) { sim.command("sdk", "ai_state", {{"set", set}}); }
    // The day's recorder: groups 1 "Staff" (persons 101-155), 2 "Guests"
    // (201-203), 3 "Empty" and the stranger group 4; recognitions of the
    // day, of the day before and of faces that matched nobody.
    void setUpRecorder(bool tunnel = false)
    {
        // Pictures are made by ffmpeg one per picture number: persons 101
        // and 202 have their own (the pushed picture of person p is number
        // 2p), the others share a few.
        auto pictureOf = [](qint64 id) { return id == 101 || id == 202 ? 2 * id : 1000 + id % 5; };
        QJsonArray persons;
        for (qint64 id = 101; id <= 155; ++id)
            persons.append(QJsonObject{{"Id", id}, {"GrpId", 1}, {"Name", QString("Person %1").arg(id)},
                                       {"person", pictureOf(id)}});
        for (qint64 id = 201; id <= 203; ++id)
            persons.append(QJsonObject{{"Id", id}, {"GrpId", 2}, {"Name", QString("Person %1").arg(id)},
                                       {"person", pictureOf(id)}});
        QJsonArray snaps;
        auto snap = [&](qint64 face, qint64 start, int chn = 0) {
            snaps.append(QJsonObject{{"MatchedFaceId", face}, {"StartTime", start}, {"EndTime", start + 3},
                                     {"Chn", chn}, {"UUId", QString("u%1").arg(snaps.size())}});
        };
        // Person 101 three times: the card spans the first and the last.
        snap(101, at(kDay, 8, 5));
        snap(101, at(kDay, 12, 0), 1);
        snap(101, at(kDay, 17, 30));
        for (qint64 id = 102; id <= 153; ++id)
            snap(id, at(kDay, 9, int(id - 100)));
        snap(201, at(kDay, 10, 0));
        snap(202, at(kDay, 23, 30), 1);
        snap(0, at(kDay, 11, 0));
        snap(0, at(kDay, 11, 1));
        // The day before, and a camera the device does not have.
        snap(154, at(kDay.addDays(-1), 8, 0));
        snap(155, at(kDay, 8, 0), 9);
        // The next day.
        snap(154, at(kDay.addDays(1), 7, 0));
        const QJsonObject state{{"ai_face_groups", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "Staff"}},
                                                              QJsonObject{{"Id", 2}, {"Name", "Guests"}},
                                                              QJsonObject{{"Id", 3}, {"Name", "Empty"}},
                                                              QJsonObject{{"Id", 4}, {"Name", "Stranger"}}}},
                                {"ai_persons", persons},
                                {"ai_recognitions", snaps}};
        if (tunnel)
            setTunnelState(state);
        else
            setState(state);
    }
    void makeBoard(const QDate &day = kDay)
    {
        today = day;
        board = std::make_unique<ydAISceneAttendance>();
        board->setTodaySource([this] { return today; });
        board->resize(1500, 900);
        // Whatever the selector chose at construction (a device saved by an
        // earlier choice, or the first listed one) read the computer's date;
        // the board takes the test's device and day now.
        board->curDeviceChange(device.get());
        EXPECT_EQ(board->currentDevice(), device.get());
        board->onRefreshClicked();
    }
    bool loaded(int timeout = 60000)
    {
        return waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::Idle && !board->cards().isEmpty(); },
                         timeout);
    }
    QJsonArray requestsOf(const char *path)
    {
        QJsonArray out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == QLatin1String(path))
                out.append(QJsonDocument::fromJson(r.value("body").toString().toUtf8()).object().value("data"));
        }
        return out;
    }
    QStringList cardNames(int n) const
    {
        QStringList out;
        for (const AttendanceCard *c : board->cards().mid(0, n))
            out << c->info.name;
        return out;
    }
    const AttendanceCard *cardOf(qint64 face) const
    {
        for (const AttendanceCard *c : board->cards())
            if (c->faceId == face)
                return c;
        return nullptr;
    }
    const AttendanceGroupTotal *tallyOf(qint64 group) const
    {
        for (const AttendanceGroupTotal *t : board->tallies())
            if (t->groupId == group)
                return t;
        return nullptr;
    }
    QList<int> totals() const { return {board->totalPersons(), board->presentPersons(), board->absentPersons()}; }
    QJsonObject push(const QJsonArray &faces) { return sim.command("sdk", "ai_snap", {{"faces", faces}}); }

    FaceOperateObj globalHub;
    AttendanceRecordEnv recordEnv;
    ApiEnv apiEnv;
    QObject gui;
    QMetaObject::Connection pushes;
    QDate today;
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydAISceneAttendance> board;
};

TEST_F(AttendanceSim, TotalsTalliesAndCardsAreTheRecordersPersonsAndTodaysSnaps)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    QJsonArray sunk;
    ydAISceneAttendance::setSnapedFacesSink([&](const QJsonArray &page) {
        for (const QJsonValue &v : page)
            sunk.append(v);
    });
    makeBoard();
    ASSERT_TRUE(loaded()) << int(board->awaitedStep());

    // Every group except the stranger group, one face-id request each.
    EXPECT_EQ(board->selectedGroups(), (QList<int>{1, 2, 3}));
    QJsonArray asked;
    for (const QJsonValue &v : requestsOf("/API/AI/AddedFaces/GetId"))
        asked.append(v.toObject().value("GrpId"));
    EXPECT_EQ(asked, (QJsonArray{QJsonArray{1}, QJsonArray{2}, QJsonArray{3}}));
    const QJsonArray searches = requestsOf("/API/AI/SnapedFaces/Search");
    ASSERT_EQ(searches.size(), 1);
    const QJsonObject search = searches.first().toObject();
    EXPECT_EQ(search.value("StartTime").toString(), "2026-03-14 00:00:00");
    EXPECT_EQ(search.value("EndTime").toString(), "2026-03-14 23:59:59");
    EXPECT_EQ(search.value("AlarmGroup").toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_EQ(search.value("Chn").toArray(), (QJsonArray{0, 1}));

    // 59 snaps of the day in pages of 50, each next index advanced by the
    // page's count; 55 recognised persons in batches of 50.
    QList<int> starts, counts;
    for (const QJsonValue &v : requestsOf("/API/AI/SnapedFaces/GetByIndex")) {
        starts << v.toObject().value("StartIndex").toInt();
        counts << v.toObject().value("Count").toInt();
        EXPECT_EQ(v.toObject().value("WithFaceImage").toInt(-1), 0);
    }
    EXPECT_EQ(starts, (QList<int>{0, 50}));
    EXPECT_EQ(counts, (QList<int>{50, 9}));
    EXPECT_EQ(sunk.size(), 59);
    QList<int> batches;
    for (const QJsonValue &v : requestsOf("/API/AI/AddedFaces/GetById")) {
        batches << v.toObject().value("FacesId").toArray().size();
        EXPECT_EQ(v.toObject().value("WithImage").toInt(), 1);
    }
    EXPECT_EQ(batches, (QList<int>{50, 5}));

    // 58 persons in the groups, 55 of them seen today; the tallies add up
    // to the totals.
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
    ASSERT_EQ(board->tallies().size(), 3);
    const struct {
        qint64 group;
        const char *name;
        int total, present, absent, colour;
    } tallies[] = {{1, "Staff", 55, 53, 2, 0}, {2, "Guests", 3, 2, 1, 1}, {3, "Empty", 0, 0, 0, 2}};
    for (const auto &t : tallies) {
        SCOPED_TRACE(t.name);
        const AttendanceGroupTotal *got = tallyOf(t.group);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->name, t.name);
        EXPECT_EQ((QList<int>{got->total, got->present, got->absent, got->colourIndex}),
                  (QList<int>{t.total, t.present, t.absent, t.colour}));
    }
    // One card per person, newest last time first; no card of a face that
    // matched nobody, of the day before or of another camera.
    ASSERT_EQ(board->cards().size(), 55);
    EXPECT_EQ(cardNames(4), (QStringList{"Person 202", "Person 101", "Person 201", "Person 153"}));
    EXPECT_FALSE(cardOf(154));
    EXPECT_FALSE(cardOf(155));
    const AttendanceCard *p101 = cardOf(101);
    ASSERT_TRUE(p101);
    EXPECT_EQ(p101->info.checkInTime, QTime(8, 5));
    EXPECT_EQ(p101->info.checkOutTime, QTime(17, 30));
    EXPECT_EQ(p101->info.groupText, "Staff");
    EXPECT_EQ(cardOf(202)->info.checkInTime, QTime(23, 30));

    // Pages of six cards: the shown cards, the page label and the edit.
    const ydAISceneAttendance::Form &f = board->form();
    EXPECT_EQ(board->recordPageCount(), 10);
    EXPECT_EQ(f.m_pLabPage_2->text(), "/10");
    EXPECT_EQ(f.m_pWidFaceShow->recordCards().size(), 6);
    EXPECT_EQ(f.m_pWidGroup->totalsTiles().size(), 3);
    f.m_pEditPage_2->setText("99");
    QTest::mouseClick(f.m_pBtnNext_2, Qt::LeftButton);
    EXPECT_EQ(f.m_pEditPage_2->text(), "10");
    EXPECT_EQ(f.m_pWidFaceShow->recordCards().size(), 1);
    QTest::mouseClick(f.m_pBtnPrve_2, Qt::LeftButton);
    EXPECT_EQ(f.m_pEditPage_2->text(), "9");
    f.m_pEditPage_2->setText("0");
    QTest::keyClick(f.m_pEditPage_2, Qt::Key_Return);
    EXPECT_EQ(f.m_pEditPage_2->text(), "1");
    EXPECT_EQ(f.m_pWidFaceShow->recordCards().first()->form().m_pLabName->text(), "Person 202");

    // The cards show the recorder's pictures: the picture of the person the
    // recorder would push for person 202 is the one on 202's card.
    const QJsonObject pushed = push(QJsonArray{QJsonObject{{"person", 202}}});
    const QImage expected = aiscenepicture::decode(QByteArray::fromBase64(
        pushed.value("message").toObject().value("FaceInfo").toArray().first().toObject().value("Image1").toString().toLatin1()));
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(aiscenepicture::decode(cardOf(202)->info.firstPicture), expected);
    EXPECT_NE(aiscenepicture::decode(cardOf(101)->info.firstPicture), expected);

    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    // The layouts the show asked for are done before the picture is taken.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->grab().save(aiscenetest::screenshotPath("attendance_board.png")));
}

TEST_F(AttendanceSim, PushedRecognitionsMoveCardsAndBringNewPersonsAndMidnightStartsTheNewDay)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    makeBoard();
    ASSERT_TRUE(loaded());
    ydDiskWorkThreadWrap dayChange;
    board->watchDayChange(&dayChange);
    ASSERT_EQ(totals(), (QList<int>{58, 55, 3}));

    // Pushes that change nothing: no face id, a group not chosen, another
    // day of the recorder's clock.
    auto face = [](qint64 id, qint64 group, qint64 start) {
        return QJsonObject{{"Id", id}, {"GrpId", group}, {"Name", QString("Person %1").arg(id)},
                           {"StartTime", start}, {"EndTime", start + 2}, {"Chn", 0}, {"SnapId", 900}};
    };
    // A known person's push follows them: pushes reach the board in the
    // order the recorder sent them, so once its card has moved they have
    // been taken.
    push(QJsonArray{face(-1, 1, at(kDay, 20, 0)), face(154, 4, at(kDay, 20, 0)),
                    face(154, 1, at(kDay.addDays(-1), 20, 0))});
    push(QJsonArray{face(105, 1, at(kDay, 23, 45))});
    ASSERT_TRUE(waitUntil([&] { return cardNames(1) == QStringList{"Person 105"}; }, 10000));
    EXPECT_TRUE(board->pendingFaceIds().isEmpty());
    EXPECT_FALSE(board->fetchTimerActive());
    EXPECT_EQ(board->cards().size(), 55);

    // A known person: only the card's last time, and the card comes first.
    EXPECT_EQ(cardOf(105)->info.checkOutTime, QTime(23, 45));
    EXPECT_EQ(board->form().m_pEditPage_2->text(), "1");
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
    EXPECT_EQ(tallyOf(1)->present, 53);

    // A new person: a card only after the next fetch tick and its reply.
    const int byIdBefore = requestsOf("/API/AI/AddedFaces/GetById").size();
    push(QJsonArray{face(154, 1, at(kDay, 21, 0))});
    ASSERT_TRUE(waitUntil([&] { return board->fetchTimerActive(); }, 10000));
    EXPECT_FALSE(cardOf(154));
    EXPECT_EQ(board->pendingFaceIds(), (QList<qint64>{154}));
    ASSERT_TRUE(waitUntil([&] { return cardOf(154) != nullptr; }, 12000));
    const QJsonArray byId = requestsOf("/API/AI/AddedFaces/GetById");
    ASSERT_EQ(byId.size(), byIdBefore + 1);
    EXPECT_EQ(byId.last().toObject().value("MsgId").toString(), board->msgIdOf("Attendance_NewGetAddedFacesById_ZEZ"));
    EXPECT_EQ(byId.last().toObject().value("FacesId").toArray(), (QJsonArray{154}));
    EXPECT_EQ(totals(), (QList<int>{58, 56, 2}));
    EXPECT_EQ(tallyOf(1)->present, 54);
    EXPECT_EQ(tallyOf(1)->absent, 1);
    EXPECT_EQ(board->cards().size(), 56);

    // Midnight: the board reads the new day from scratch.
    today = kDay.addDays(1);
    emit dayChange.timeoutoneday();
    ASSERT_TRUE(waitUntil([&] { return board->cards().size() == 1 && board->awaitedStep() == ydAISceneAttendance::Step::Idle; },
                          60000))
        << board->cards().size();
    EXPECT_EQ(cardNames(1), QStringList{"Person 154"});
    EXPECT_EQ(cardOf(154)->info.checkInTime, QTime(7, 0));
    EXPECT_EQ(totals(), (QList<int>{58, 1, 57}));
    EXPECT_EQ(requestsOf("/API/AI/SnapedFaces/Search").last().toObject().value("StartTime").toString(),
              "2026-03-15 00:00:00");
    EXPECT_FALSE(board->fetchTimerActive());
}

// A recorder reached only through the SDK answers the board's face-group
// question on its own hub: the board hears it there and loads the day as
// over the web API, every request through the tunnel.
TEST_F(AttendanceSim, ARecorderReachedOnlyThroughTheSdkFillsTheBoard)
{
    ASSERT_TRUE(start(2, false));
    ASSERT_EQ(device->apiProtocol(), 2) << "the login names no web API";
    setUpRecorder(true);
    makeBoard();
    ASSERT_TRUE(loaded(20000)) << int(board->awaitedStep()) << " " << board->cards().size();
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(board->selectedGroups(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
    ASSERT_EQ(board->cards().size(), 55);
    EXPECT_EQ(cardOf(101)->info.checkInTime, QTime(8, 5));
    EXPECT_EQ(cardOf(101)->info.checkOutTime, QTime(17, 30));
    EXPECT_EQ(tallyOf(1)->present, 53);
    // The board's own questions (the login asked the groups once more).
    QStringList asked;
    for (const QJsonValue &v : sim.command("sdk", "ai_state").value("asked").toArray()) {
        const QJsonObject q = v.toObject();
        const QString msgId = q.value("data").toObject().value("MsgId").toString();
        if (msgId == "FDGroup_getGroupConfig_ZEZ" || msgId.startsWith("Attendance_"))
            asked << q.value("msgType").toString();
    }
    // The groups once per refresh (the device choice and the board's own),
    // the rest once: the answer of the first groups started the cycle.
    EXPECT_EQ(asked.count("AI_getGroupConfig"), 2);
    EXPECT_EQ(asked.count("AI_getAddedFacesId"), 3);
    EXPECT_EQ(asked.count("AI_searchSnapedFaces"), 1);
    EXPECT_EQ(asked.count("AI_getSnapedFaces"), 2);
    EXPECT_EQ(asked.count("AI_getAddedFacesById"), 2);
    // Midnight reloads through the tunnel too.
    today = kDay.addDays(1);
    board->onRefreshClicked();
    ASSERT_TRUE(waitUntil([&] { return board->cards().size() == 1 && board->awaitedStep() == ydAISceneAttendance::Step::Idle; },
                          60000))
        << board->cards().size() << " " << int(board->awaitedStep());
    EXPECT_TRUE(cardOf(154));
}

TEST_F(AttendanceSim, OnlyTheNewestLoadCycleFillsTheBoard)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    // The person details come late, held until a refresh has started a
    // new cycle.
    sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetById"}, {"mode", "auto"}, {"gate", "details"}});
    makeBoard();
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::Persons; }, 60000));
    board->onRefreshClicked();
    sim.command("http_api", "open_gate", {{"gate", "details"}});
    ASSERT_TRUE(loaded()) << int(board->awaitedStep()) << " " << board->cycleDay().toString().toStdString() << " " << board->cards().size();
    EXPECT_EQ(board->cards().size(), 55);
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
    const int searches = requestsOf("/API/AI/SnapedFaces/Search").size();
    EXPECT_EQ(searches, 2);

    // Replies nobody waits for any more change nothing and ask nothing.
    const int before = sim.command("http_api", "requests").value("requests").toArray().size();
    const QJsonObject stale[] = {
        {{"data", QJsonObject{{"MsgId", "Attendance_GetAddedFacesId_ZEZ"}, {"Result", 0}, {"FaceIds", QJsonArray{999}}}}},
        {{"data", QJsonObject{{"MsgId", "Attendance_SearchSnapedFaces_ZEZ"}, {"Result", 0}, {"Count", 0}}}},
        {{"data", QJsonObject{{"MsgId", "Attendance_GetSnapedFaces_ZEZ"}, {"Result", 0}, {"Count", 1},
                              {"SnapedFaceInfo", QJsonArray{QJsonObject{{"MatchedFaceId", 203},
                                                                        {"StartTime", at(kDay, 9, 0)}}}}}}},
        {{"data", QJsonObject{{"MsgId", "Attendance_GetAddedFacesById_ZEZ"}, {"Result", 0},
                              {"FaceInfo", QJsonArray{QJsonObject{{"Id", 203}, {"GrpId", 2}, {"Name", "late"}}}}}}},
    };
    // The board takes them as they are emitted; what they made it post or
    // send would be out now, waiting for its answer or answered.
    for (const QJsonObject &r : stale)
        emit device->m_faceOperate->Attendance_Req(r);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return device->m_httpObj->pendingCount() == 0; }, 30000));
    EXPECT_EQ(board->cards().size(), 55);
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
    EXPECT_EQ(board->allFaceIds().size(), 58);
    EXPECT_EQ(sim.command("http_api", "requests").value("requests").toArray().size(), before);
}

// The main window's attendance tab and the AI scene's attendance board may
// show the same recorder and hear the same hub: each takes its own replies
// only, and a refresh of one leaves the other's requests running.
TEST_F(AttendanceSim, TwoBoardsOfOneRecorderEachFillTheirOwn)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    auto second = std::make_unique<ydAISceneAttendance>();
    second->setTodaySource([this] { return today; });
    second->curDeviceChange(device.get());
    makeBoard();
    second->onRefreshClicked();
    using Step = ydAISceneAttendance::Step;
    auto done = [](const ydAISceneAttendance &b) { return b.awaitedStep() == Step::Idle && !b.cards().isEmpty(); };
    ASSERT_TRUE(waitUntil([&] { return done(*board) && done(*second); }, 60000))
        << int(board->awaitedStep()) << " " << int(second->awaitedStep());
    auto tallies = [](const ydAISceneAttendance &b) {
        QList<QList<int>> out;
        for (const AttendanceGroupTotal *t : b.tallies())
            out << QList<int>{int(t->groupId), t->total, t->present};
        return out;
    };
    const QList<QList<int>> expected{{1, 55, 53}, {2, 3, 2}, {3, 0, 0}};
    for (const ydAISceneAttendance *b : {board.get(), second.get()}) {
        SCOPED_TRACE(b == board.get() ? "first board" : "second board");
        EXPECT_EQ(tallies(*b), expected);
        EXPECT_EQ((QList<int>{b->totalPersons(), b->presentPersons(), b->absentPersons()}), (QList<int>{58, 55, 3}));
        EXPECT_EQ(b->cards().size(), 55);
    }

    // The person details come late, held until one board has refreshed
    // meanwhile: the other still gets its own details and finishes its
    // cycle.
    sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetById"}, {"mode", "auto"}, {"gate", "details"}});
    second->onRefreshClicked();
    ASSERT_TRUE(waitUntil([&] { return second->awaitedStep() == Step::Persons; }, 60000));
    board->onRefreshClicked();
    sim.command("http_api", "open_gate", {{"gate", "details"}});
    ASSERT_TRUE(waitUntil([&] { return done(*board) && done(*second); }, 60000))
        << int(board->awaitedStep()) << " " << int(second->awaitedStep());
    for (const ydAISceneAttendance *b : {board.get(), second.get()}) {
        SCOPED_TRACE(b == board.get() ? "first board" : "second board");
        EXPECT_EQ(tallies(*b), expected);
        EXPECT_EQ(b->cards().size(), 55);
    }
    second.reset();
}

// Two boards of one recorder share the request index: an error page that
// names no request ends at once the cycle of the board whose request it
// answers, while the other board's slow request is still out, and that
// board goes on loading.
TEST_F(AttendanceSim, AnErrorPageEndsOnlyTheCycleOfTheBoardThatAsked)
{
    using Step = ydAISceneAttendance::Step;
    ASSERT_TRUE(start());
    setUpRecorder();
    // The first board's person details are held until the second board's
    // cycle has ended.
    sim.command("http_api", "mode", {{"path", "/API/AI/AddedFaces/GetById"}, {"mode", "auto"}, {"gate", "details"}});
    makeBoard();
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == Step::Persons; }, 60000));
    sim.command("http_api", "mode",
                {{"path", "/API/AI/AddedFaces/GetId"}, {"mode", "error"}, {"status", 500},
                 {"body", QJsonObject{{"result", "error"}}}});
    const int asked = requestsOf("/API/AI/AddedFaces/GetId").size();
    auto second = std::make_unique<ydAISceneAttendance>();
    second->setTodaySource([this] { return today; });
    second->curDeviceChange(device.get());
    second->onRefreshClicked();
    ASSERT_TRUE(waitUntil([&] { return requestsOf("/API/AI/AddedFaces/GetId").size() > asked; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return second->awaitedStep() == Step::Idle; }, 10000));
    EXPECT_EQ(board->awaitedStep(), Step::Persons);
    EXPECT_TRUE(second->cards().isEmpty());
    sim.command("http_api", "open_gate", {{"gate", "details"}});
    ASSERT_TRUE(loaded());
    EXPECT_EQ(board->cards().size(), 55);
    second.reset();
}

TEST_F(AttendanceSim, RecordersThatRefuseOrStaySilentLeaveAClearBoard)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    struct Case {
        const char *what;
        const char *path;
        QJsonObject mode;  // of the path; empty: "Result" 1
        QList<int> totals; // after the failure
        bool toast;
    };
    const Case cases[] = {
        {"face ids refused", "/API/AI/AddedFaces/GetId", {}, {0, 0, 0}, true},
        {"search refused", "/API/AI/SnapedFaces/Search", {}, {58, 0, 58}, true},
        {"pages silent", "/API/AI/SnapedFaces/GetByIndex", QJsonObject{{"mode", "silence"}}, {58, 0, 58}, false},
        {"details not JSON", "/API/AI/AddedFaces/GetById", QJsonObject{{"mode", "nonjson"}}, {58, 0, 58}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("http_api", "clear");
        if (c.mode.isEmpty()) {
            setState({{"ai_result", QJsonObject{{c.path, 1}}}});
        } else {
            QJsonObject m = c.mode;
            m.insert("path", c.path);
            sim.command("http_api", "mode", m);
        }
        // A silent recorder's page request of a case before may still wait
        // for its time-out.
        const int leftOver = device->m_httpObj->pendingCount();
        makeBoard();
        ASSERT_TRUE(waitUntil([&] { return !requestsOf(c.path).isEmpty(); }, 60000));
        // The cycle is over once every answer is in: the failure ended it;
        // a silent recorder leaves its one request waiting for the page.
        const bool silent = c.mode.value("mode").toString() == "silence";
        ASSERT_TRUE(waitUntil([&] {
            using Step = ydAISceneAttendance::Step;
            return device->m_httpObj->pendingCount() <= leftOver + (silent ? 1 : 0) &&
                   board->awaitedStep() == (silent ? Step::SnapPage : Step::Idle);
        }, 30000)) << int(board->awaitedStep()) << " " << device->m_httpObj->pendingCount();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(totals(), c.totals);
        EXPECT_TRUE(board->cards().isEmpty());
        EXPECT_EQ(toastText() == languageText(1201), c.toast);
        EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));
        board.reset();
        setState({{"ai_result", QJsonObject{}}});
        sim.command("http_api", "mode", {{"path", c.path}, {"mode", "auto"}});
        toasts.popup() ? toasts.popup()->hide() : void();
    }

    // A logout while the pages are out empties the board, and late replies
    // fill nothing; choosing the device again shows it off line and empty.
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetByIndex"}, {"mode", "auto"}, {"delay", 1.0}});
    const int leftOver = device->m_httpObj->pendingCount();
    makeBoard();
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::SnapPage; }, 60000));
    ASSERT_EQ(totals(), (QList<int>{58, 0, 58}));
    device->logout(false, false, true, true);
    ASSERT_TRUE(waitUntil([&] { return !device->m_loggedIn; }));
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    // The late pages have been answered and taken (or found no one).
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value("path").toString() == "/API/AI/SnapedFaces/GetByIndex" && !r.value("done").toBool() &&
                !r.value("write_failed").toBool())
                return false;
        }
        return device->m_httpObj->pendingCount() <= leftOver;
    }, 30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(board->persons().isEmpty());
    board->curDeviceChange(nullptr);
    board->curDeviceChange(device.get());
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    EXPECT_TRUE(board->cards().isEmpty());
    EXPECT_TRUE(board->tallies().isEmpty());
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
}

// The recorder answers the board in part: the face ids of the first group
// come, those of the second are refused. The board says so, claims no
// attendance (no totals, no cards, no search of the day) and asks nothing
// more; the next refresh, once the recorder answers, fills it.
TEST_F(AttendanceSim, ARecorderThatAnswersInPartLeavesNoAttendanceShown)
{
    ASSERT_TRUE(start());
    setUpRecorder();
    setState({{"ai_refused_groups", QJsonArray{2}}});
    makeBoard();
    ASSERT_TRUE(waitUntil([&] { return requestsOf("/API/AI/AddedFaces/GetId").size() == 2; }, 60000));
    // Both answers are in and taken: whatever they made the board ask
    // would be out, or answered, by then.
    ASSERT_TRUE(waitUntil([&] { return device->m_httpObj->pendingCount() == 0; }, 30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
    EXPECT_EQ(toastText(), languageText(1201));
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    EXPECT_TRUE(board->cards().isEmpty());
    for (const AttendanceGroupTotal *t : board->tallies())
        EXPECT_EQ((QList<int>{t->total, t->present}), (QList<int>{0, 0})) << t->name.toStdString();
    EXPECT_TRUE(requestsOf("/API/AI/SnapedFaces/Search").isEmpty());
    EXPECT_EQ(requestsOf("/API/AI/AddedFaces/GetId").size(), 2);
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));

    setState({{"ai_refused_groups", QJsonArray{}}});
    board->onRefreshClicked();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(totals(), (QList<int>{58, 55, 3}));
}

TEST_F(AttendanceSim, PickedGroupsAndChannelsAreStoredAndComeBack)
{
    ASSERT_TRUE(start(3));
    setUpRecorder();
    makeBoard();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(board->offeredGroupNames(), (QStringList{"Staff", "Guests", "Empty"}));

    // Cancel changes nothing; OK with Guests only reloads with that group.
    int answer = -1;
    QStringList offered;
    board->setPickerRunner([&](ydAlarmOutWidget *content) {
        offered.clear();
        for (QCheckBox *b : content->boxes()) {
            offered << b->text();
            b->setChecked(b->text() == "Guests" || b->text().endsWith("2"));
        }
        return answer;
    });
    QTest::mouseClick(board->form().m_pBtnSelectGro, Qt::LeftButton);
    EXPECT_EQ(board->selectedGroups(), (QList<int>{1, 2, 3}));
    answer = 0;
    QTest::mouseClick(board->form().m_pBtnSelectGro, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{"Staff", "Guests", "Empty"}));
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::Idle && board->cards().size() == 2; },
                          60000));
    EXPECT_EQ(board->selectedGroups(), (QList<int>{2}));
    EXPECT_EQ(totals(), (QList<int>{3, 2, 1}));
    // Pushes of the groups left out count no more.
    // A push of a chosen group's person follows it: once that card has
    // its new time, the push before it has been taken.
    push(QJsonArray{QJsonObject{{"Id", 154}, {"GrpId", 1}, {"Name", "x"}, {"StartTime", at(kDay, 22, 0)}}});
    push(QJsonArray{QJsonObject{{"Id", 202}, {"GrpId", 2}, {"Name", "Person 202"}, {"StartTime", at(kDay, 23, 45)},
                                {"EndTime", at(kDay, 23, 45) + 2}, {"Chn", 0}}});
    ASSERT_TRUE(waitUntil([&] { return cardOf(202) && cardOf(202)->info.checkOutTime == QTime(23, 45); }, 10000));
    EXPECT_TRUE(board->pendingFaceIds().isEmpty());

    // The channel picker keeps the checked channels, in the device's order.
    QTest::mouseClick(board->form().m_pBtnSelectChn, Qt::LeftButton);
    ASSERT_EQ(board->selectedChannels().size(), 1);
    EXPECT_EQ(board->selectedChannels().first()->channelIndex(), 1);

    EXPECT_EQ(scalarBase(QString("SELECT GroupIDList FROM TAttendanceScene WHERE DeviceID=%1 AND Type=1")
                             .arg(device->m_id)).toString(),
              "2");
    EXPECT_EQ(scalarBase(QString("SELECT ChannelIDList FROM TAttendanceScene WHERE DeviceID=%1 AND Type=1")
                             .arg(device->m_id)).toString(),
              "1");
    EXPECT_EQ(scalarBase(QString("SELECT COUNT(*) FROM TAttendanceScene WHERE DeviceID=%1").arg(device->m_id)).toInt(), 1);

    // A new board of the same device starts from the stored choice.
    board.reset();
    makeBoard();
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::Idle && board->cards().size() == 2; },
                          60000));
    EXPECT_EQ(board->selectedGroups(), (QList<int>{2}));
    ASSERT_EQ(board->selectedChannels().size(), 1);
    EXPECT_EQ(board->selectedChannels().first()->channelIndex(), 1);
}

TEST_F(AttendanceSim, WithoutADeviceThePickersAndButtonsOnlyToast)
{
    board = std::make_unique<ydAISceneAttendance>();
    board->curDeviceChange(nullptr);
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), languageText(1694));
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    QTest::mouseClick(board->form().m_pBtnSelectChn, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(621));
    toasts.popup()->hide();
    QTest::mouseClick(board->form().m_pBtnSelectGro, Qt::LeftButton);
    EXPECT_EQ(toastText(), languageText(621));
    toasts.popup()->hide();
    board->onSearchClicked();
    EXPECT_EQ(toastText(), languageText(1694));
    EXPECT_EQ(board->form().m_pLabPage_2->text(), "/1");
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
}

} // namespace attendance_sim
