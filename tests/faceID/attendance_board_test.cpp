// The attendance board without a recorder: a web server that keeps the
// board's requests and never answers them, and the replies handed to the
// board through its device's hub as the recorder would send them. Persons
// seen many times, faces that matched nobody, persons whose details never
// come, persons of two groups, two persons of one name, a rebuild of many
// persons, the device choice and status, layouts, tally pages, page sizes
// and the pickers' names.
#include "attendanceautoload.h"
#include "aiscene_board_support.h"

#include "deviceapienv.h"
#include "dialog_base.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_settings.h"
#include "ydaisceneattendance.h"
#include "ydaisceneattendancedata.h"
#include "ydaisceneattendancewid.h"
#include "ydaiscenescreen.h"
#include "ydalarmoutwidget.h"
#include "ydclientsvgpushbtn.h"
#include "yddiskworkthread.h"
#include "ydlineedit.h"
#include "ydselectdevicelabel.h"
#include "ydvideoscreenlayout.h"
#include "yddev.h"

#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>

using namespace boardtest;
using yd::test::waitUntil;

namespace attendance_unit {

const bool kZonePinned = [] {
    qputenv("TZ", "Pacific/Kiritimati");
    tzset();
    return true;
}();

const QDate kDay(2026, 7, 2);

qint64 at(int h, int m, int s = 0) { return QDateTime(kDay, QTime(h, m, s), Qt::UTC).toSecsSinceEpoch(); }

// Keeps the JSON bodies of the requests it receives and answers each with a
// reply that names no page, so that the test hands the board its replies.
class KeepingServer : public RequestServer {
public:
    QList<QJsonObject> bodies;

protected:
    void onRequest(QTcpSocket *s, const QByteArray &body) override
    {
        bodies << QJsonDocument::fromJson(body).object();
        reply(s, R"({"result":"success","data":{"MsgId":"Keep_ZEZ"}})");
    }
};

// What the recorder knows of one day.
struct Recorder {
    QMap<qint64, QString> groups;           // id -> name
    QMap<qint64, QJsonArray> members;       // group -> face ids
    QJsonArray snaps;                       // in the recorder's order
    QMap<qint64, QJsonObject> persons;      // face id -> details ("FaceInfo" item)
};

QJsonObject snapOf(qint64 face, qint64 start) { return {{"MatchedFaceId", face}, {"StartTime", start}, {"EndTime", start + 1}, {"Chn", 0}, {"UUId", "u"}}; }

QJsonObject personOf(qint64 id, qint64 group, const QString &name)
{
    return {{"Id", id}, {"GrpId", group}, {"Name", name}, {"Image1", QString(aiscenetest::snapshot(Qt::red).toBase64())}};
}

// A day of one group "A" whose one member was seen at 08:00.
Recorder onePersonSeen()
{
    Recorder r;
    r.groups = {{1, "A"}};
    r.members = {{1, QJsonArray{1}}};
    r.snaps = {snapOf(1, at(8, 0))};
    r.persons = {{1, personOf(1, 1, "one")}};
    return r;
}

class AttendanceBoard : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        (void)kZonePinned;
        ASSERT_NE(server.port(), 0);
        dev = lobbyRecorder();
        dev->m_address = "127.0.0.1";
        dev->m_webPort = server.port();
        dev->m_portType = 0;
        auto *nam = new QNetworkAccessManager;
        dev->m_httpObj = new httpObj(dev.get(), dev.get(), nam);
        nam->setParent(dev->m_httpObj);
        chans = lobbyChannels();
        tree = previewtest::makeSimTree(chans, true);
    }
    void TearDown() override
    {
        board.reset();
        tree.reset();
        dev.reset();
        BoardFixture::TearDown();
    }
    void makeBoard()
    {
        board = std::make_unique<ydAISceneAttendance>();
        board->setTodaySource([] { return kDay; });
        board->curDeviceChange(dev.get());
    }
    // The recorder echoes the MsgId of the request it answers: the board's
    // own for the named request of its current cycle.
    QString own(const char *base) const { return board ? board->msgIdOf(base) : QString(base); }
    void reply(const char *msgId, QJsonObject data)
    {
        data.insert("MsgId", own(msgId));
        data.insert("Result", 0);
        emit dev->m_faceOperate->Attendance_Req(QJsonObject{{"result", "success"}, {"data", data}});
    }
    // The body of the next request the board sends.
    QJsonObject nextRequest()
    {
        const int seen = handled++;
        if (!waitUntil([&] { return server.bodies.size() > seen; }, 5000))
            return {};
        return server.bodies.at(seen).value("data").toObject();
    }
    // Runs one load cycle against `r`, answering every request by its body.
    void load(const Recorder &r)
    {
        if (!board)
            makeBoard();
        handled = server.bodies.size();
        board->onRefreshClicked();
        QMap<qint64, QJsonObject> groups;
        for (auto it = r.groups.constBegin(); it != r.groups.constEnd(); ++it)
            groups.insert(it.key(), QJsonObject{{"Id", it.key()}, {"Name", it.value()}});
        dev->m_faceGroups = groups;
        board->updateGroup(7);
        using Step = ydAISceneAttendance::Step;
        for (int guard = 0; guard < 2000 && board->awaitedStep() != Step::Idle; ++guard) {
            const Step step = board->awaitedStep();
            const QJsonObject req = nextRequest();
            ASSERT_FALSE(req.isEmpty()) << int(step);
            if (step == Step::FaceIds) {
                reply("Attendance_GetAddedFacesId_ZEZ",
                      {{"FaceIds", r.members.value(qint64(req.value("GrpId").toArray().first().toDouble()))}});
            } else if (step == Step::Search) {
                reply("Attendance_SearchSnapedFaces_ZEZ", {{"Count", r.snaps.size()}});
            } else if (step == Step::SnapPage) {
                const int first = req.value("StartIndex").toInt(), count = req.value("Count").toInt();
                QJsonArray page;
                for (int i = first; i < first + count && i < r.snaps.size(); ++i)
                    page.append(r.snaps.at(i));
                reply("Attendance_GetSnapedFaces_ZEZ", {{"Count", page.size()}, {"SnapedFaceInfo", page}});
            } else if (step == Step::Persons) {
                QJsonArray faces;
                for (const QJsonValue &id : req.value("FacesId").toArray())
                    if (r.persons.contains(qint64(id.toDouble())))
                        faces.append(r.persons.value(qint64(id.toDouble())));
                reply("Attendance_GetAddedFacesById_ZEZ", {{"FaceInfo", faces}});
            }
        }
    }
    const AttendanceCard *cardOf(qint64 face) const
    {
        for (const AttendanceCard *c : board->cards())
            if (c->faceId == face)
                return c;
        return nullptr;
    }
    QList<QList<int>> tallies() const
    {
        QList<QList<int>> out;
        for (const AttendanceGroupTotal *t : board->tallies())
            out << QList<int>{int(t->groupId), t->total, t->present, t->absent};
        return out;
    }
    QList<int> totals() const { return {board->totalPersons(), board->presentPersons(), board->absentPersons()}; }

    KeepingServer server;
    int handled = 0;
    std::unique_ptr<DeviceIteminfo> dev;
    QList<ydChannelData *> chans;
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<ydAISceneAttendance> board;
};

TEST_F(AttendanceBoard, TotalsTalliesAndCardsCountEachPersonOnce)
{
    Recorder r;
    r.groups = {{1, "Staff"}, {2, "Guests"}, {3, "Empty"}, {4, "Stranger"}, {9, "Stranger"}};
    // Person 11 is in both groups; 13 never sends its details.
    r.members = {{1, QJsonArray{10, 11, 12, 13}}, {2, QJsonArray{11, 20, 21}}, {3, QJsonArray{}}};
    for (int i = 0; i < 5; ++i)
        r.snaps.append(snapOf(10, at(7 + i, 0)));
    r.snaps.append(snapOf(0, at(8, 30)));
    r.snaps.append(snapOf(11, at(9, 0)));
    r.snaps.append(snapOf(13, at(9, 5)));
    r.snaps.append(snapOf(20, at(6, 15)));
    r.persons = {{10, personOf(10, 1, "Ann")}, {11, personOf(11, 1, "Bo")}, {12, personOf(12, 1, "Cy")},
                 {20, personOf(20, 2, "Ann")}, {21, personOf(21, 2, "Di")}};
    load(r);
    ASSERT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);

    // Groups named "Stranger" and group 4 are no attendance groups.
    EXPECT_EQ(board->selectedGroups(), (QList<int>{1, 2, 3}));
    // Six persons; 10, 11, 13 and 20 seen. Person 11 counts in the first
    // group that lists it, so the tallies add up to the totals.
    EXPECT_EQ(totals(), (QList<int>{6, 4, 2}));
    EXPECT_EQ(tallies(), (QList<QList<int>>{{1, 4, 3, 1}, {2, 2, 1, 1}, {3, 0, 0, 0}}));
    int present = 0;
    for (const AttendanceGroupTotal *t : board->tallies())
        present += t->present;
    EXPECT_EQ(present, board->presentPersons());
    // Five snaps of person 10 give one card from the first to the last;
    // the face that matched nobody and the person without details none.
    ASSERT_EQ(board->cards().size(), 3);
    EXPECT_EQ(cardOf(10)->info.checkInTime, QTime(7, 0));
    EXPECT_EQ(cardOf(10)->info.checkOutTime, QTime(11, 0));
    EXPECT_FALSE(cardOf(13));
    EXPECT_FALSE(cardOf(0));
    EXPECT_EQ(cardOf(20)->info.groupText, "Guests");
    EXPECT_FALSE(cardOf(20)->info.firstPicture.isEmpty());

    // Two persons of one name in one group keep their own cards: a push of
    // one moves only that card.
    const QJsonObject push{{"Id", 20}, {"GrpId", 2}, {"Name", "Ann"}, {"StartTime", at(12, 0)}, {"EndTime", at(12, 0)}};
    emit dev->m_faceOperate->UpdataAttendancePic(push);
    EXPECT_EQ(board->cards().first()->faceId, 20);
    EXPECT_EQ(cardOf(20)->info.checkOutTime, QTime(12, 0));
    EXPECT_EQ(cardOf(10)->info.checkOutTime, QTime(11, 0));
    EXPECT_TRUE(board->pendingFaceIds().isEmpty());

    // Someone added to a chosen group after the load is one more member,
    // present, and has a card once the fetch tick's details come.
    emit dev->m_faceOperate->UpdataAttendancePic(
        QJsonObject{{"Id", 30}, {"GrpId", 3}, {"Name", "Eve"}, {"StartTime", at(13, 0)}, {"EndTime", at(13, 0)}});
    EXPECT_EQ(board->pendingFaceIds(), (QList<qint64>{30}));
    EXPECT_TRUE(board->fetchTimerActive());
    ASSERT_TRUE(waitUntil([&] { return server.bodies.size() == 7; }, 8000));
    const QJsonObject fetch = server.bodies.last().value("data").toObject();
    EXPECT_EQ(fetch.value("MsgId").toString(), own("Attendance_NewGetAddedFacesById_ZEZ"));
    EXPECT_EQ(fetch.value("FacesId").toArray(), (QJsonArray{30}));
    EXPECT_TRUE(board->pendingFaceIds().isEmpty());
    reply("Attendance_NewGetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{personOf(30, 3, "Eve")}}});
    EXPECT_EQ(totals(), (QList<int>{7, 5, 2}));
    EXPECT_EQ(tallies().last(), (QList<int>{3, 1, 1, 0}));
    ASSERT_TRUE(cardOf(30));
    EXPECT_EQ(board->cards().first()->faceId, 30);
    // That rebuild keeps the time the earlier push gave person 20.
    EXPECT_EQ(cardOf(20)->info.checkOutTime, QTime(12, 0));
    EXPECT_EQ(cardOf(10)->info.checkOutTime, QTime(11, 0));
    server.bodies.removeLast();

    // The requests: one face-id request per group, the search of the day
    // by groups, pages and one batch of details with pictures.
    QStringList msgIds;
    for (const QJsonObject &b : server.bodies)
        msgIds << b.value("data").toObject().value("MsgId").toString();
    EXPECT_EQ(msgIds, (QStringList{own("Attendance_GetAddedFacesId_ZEZ"), own("Attendance_GetAddedFacesId_ZEZ"),
                                   own("Attendance_GetAddedFacesId_ZEZ"), own("Attendance_SearchSnapedFaces_ZEZ"),
                                   own("Attendance_GetSnapedFaces_ZEZ"), own("Attendance_GetAddedFacesById_ZEZ")}));
    const QJsonObject search = server.bodies.at(3);
    EXPECT_EQ(search.value("msgType").toString(), "AI_searchSnapedFaces");
    EXPECT_EQ(search.value("data").toObject().value("StartTime").toString(), "2026-07-02 00:00:00");
    EXPECT_EQ(search.value("data").toObject().value("AlarmGroup").toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_EQ(server.bodies.at(5).value("data").toObject().value("FacesId").toArray(), (QJsonArray{10, 11, 13, 20}));
}

TEST_F(AttendanceBoard, EdgesOfTheLoadCycle)
{
    struct Case {
        const char *what;
        QMap<qint64, QJsonArray> members;
        int snaps; // of person 1, one minute apart
        QList<int> totals;
        int requests; // the board sent in all
    };
    const Case cases[] = {
        {"no face ids in any group: no search", {{1, QJsonArray{}}, {2, QJsonArray{}}}, 0, {0, 0, 0}, 2},
        {"nobody seen: no details asked", {{1, QJsonArray{1, 2}}}, 0, {2, 0, 2}, 3},
        {"120 snaps in three pages", {{1, QJsonArray{1, 2}}}, 120, {2, 1, 1}, 2 + 1 + 3 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        board.reset();
        server.bodies.clear();
        Recorder r;
        r.groups = {{1, "A"}, {2, "B"}};
        r.members = c.members;
        for (int i = 0; i < c.snaps; ++i)
            r.snaps.append(snapOf(1, at(8, 0) + 60 * i));
        r.persons = {{1, personOf(1, 1, "one")}};
        load(r);
        EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
        EXPECT_EQ(totals(), c.totals);
        QTest::qWait(100);
        EXPECT_EQ(server.bodies.size(), c.requests);
        if (c.snaps == 120) {
            QList<int> starts;
            for (const QJsonObject &b : server.bodies)
                if (b.value("data").toObject().value("MsgId") == own("Attendance_GetSnapedFaces_ZEZ"))
                    starts << b.value("data").toObject().value("StartIndex").toInt();
            EXPECT_EQ(starts, (QList<int>{0, 50, 100}));
            EXPECT_EQ(cardOf(1)->info.checkOutTime, QTime(9, 59));
        }
    }
}

// Recorders list the day's snaps in an order of their own (newest first,
// say): a card runs from the person's earliest sighting to the latest all
// the same, and a push of a sighting that came late moves neither back.
TEST_F(AttendanceBoard, ACardSpansTheEarliestToTheLatestSightingInAnyListingOrder)
{
    struct Case {
        const char *order;
        QList<int> hours; // of person 1's snaps, as the recorder lists them
    };
    const Case cases[] = {
        {"oldest first", {7, 8, 9, 10, 11}},
        {"newest first", {11, 10, 9, 8, 7}},
        {"mixed", {9, 11, 7, 10, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        board.reset();
        Recorder r;
        r.groups = {{1, "A"}};
        r.members = {{1, QJsonArray{1}}};
        for (int h : c.hours)
            r.snaps.append(snapOf(1, at(h, 0)));
        r.persons = {{1, personOf(1, 1, "one")}};
        load(r);
        ASSERT_TRUE(cardOf(1));
        EXPECT_EQ(cardOf(1)->info.checkInTime, QTime(7, 0));
        EXPECT_EQ(cardOf(1)->info.checkOutTime, QTime(11, 0));

        const struct {
            int hour, minute;
            QTime in, out;
        } pushes[] = {{9, 30, QTime(7, 0), QTime(11, 0)},  // pushed late: changes nothing
                      {12, 15, QTime(7, 0), QTime(12, 15)}, // the newest sighting
                      {6, 40, QTime(6, 40), QTime(12, 15)}}; // earlier than all
        for (const auto &p : pushes) {
            emit dev->m_faceOperate->UpdataAttendancePic(QJsonObject{{"Id", 1}, {"GrpId", 1}, {"Name", "one"},
                                                                     {"StartTime", at(p.hour, p.minute)},
                                                                     {"EndTime", at(p.hour, p.minute)}});
            EXPECT_EQ(cardOf(1)->info.checkInTime, p.in) << p.hour;
            EXPECT_EQ(cardOf(1)->info.checkOutTime, p.out) << p.hour;
        }
        // A rebuild (new persons' details) reads the same from the snaps.
        reply("Attendance_NewGetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{}}});
        EXPECT_EQ(cardOf(1)->info.checkInTime, QTime(6, 40));
        EXPECT_EQ(cardOf(1)->info.checkOutTime, QTime(12, 15));
    }
}

TEST_F(AttendanceBoard, ARebuildOfManyPersonsTakesLinearTime)
{
    // 20000 persons seen once each, with their details: looking up each
    // person's details among all of them would take minutes. The replies
    // come straight after each step, in the order the board asks.
    using Step = ydAISceneAttendance::Step;
    constexpr int n = 20000;
    makeBoard();
    board->onRefreshClicked();
    dev->m_faceGroups = {{1, QJsonObject{{"Id", 1}, {"Name", "All"}}}};
    board->updateGroup(7);
    ASSERT_EQ(board->awaitedStep(), Step::FaceIds);
    QJsonArray ids;
    for (qint64 id = 1; id <= n; ++id)
        ids.append(id);
    reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", ids}});
    ASSERT_EQ(board->awaitedStep(), Step::Search);
    reply("Attendance_SearchSnapedFaces_ZEZ", {{"Count", n}});
    for (int first = 0; first < n; first += 50) {
        ASSERT_EQ(board->awaitedStep(), Step::SnapPage);
        QJsonArray page;
        for (int id = first + 1; id <= first + 50; ++id)
            page.append(snapOf(id, at(8, 0) + id));
        reply("Attendance_GetSnapedFaces_ZEZ", {{"Count", page.size()}, {"SnapedFaceInfo", page}});
    }
    const QString picture = QString(aiscenetest::snapshot(Qt::blue, QSize(8, 8)).toBase64());
    for (int first = 0; first < n; first += 50) {
        ASSERT_EQ(board->awaitedStep(), Step::Persons);
        QJsonArray faces;
        for (qint64 id = first + 1; id <= first + 50; ++id)
            faces.append(QJsonObject{{"Id", id}, {"GrpId", 1}, {"Name", QString::number(id)}, {"Image1", picture}});
        reply("Attendance_GetAddedFacesById_ZEZ", {{"FaceInfo", faces}});
    }
    EXPECT_EQ(board->awaitedStep(), Step::Idle);
    EXPECT_EQ(board->cards().size(), n);
    EXPECT_EQ(totals(), (QList<int>{n, n, 0}));
    // The rebuild alone, once more from what is loaded.
    QElapsedTimer clock;
    clock.start();
    reply("Attendance_NewGetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{}}});
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(board->cards().size(), n);
    EXPECT_EQ(board->cards().first()->faceId, n);
}

// Recorders reached only through the SDK get every request through the
// hub's tunnel, the search by the persons' ids, and answer there.
TEST_F(AttendanceBoard, SdkOnlyRecordersAreAskedThroughTheTunnel)
{
    struct TunnelEnv : DeviceApiEnv {
        QList<QJsonObject> sent;
        int sendSessionData(DeviceIteminfo *, void *, const char *bytes, int length) override
        {
            sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
            return 0;
        }
    } env;
    DeviceApiEnv::install(&env);
    ydDev conn(99);
    int session = 0;
    dev->m_portType = 2;
    dev->m_conn = &conn;
    dev->m_httpClientSession = &session;
    auto tunnelReply = [&](const char *msgId, QJsonObject data) {
        data.insert("MsgId", own(msgId));
        data.insert("Result", 0);
        dev->m_faceOperate->routeTunnelReply(QJsonDocument(QJsonObject{{"data", data}}).toJson(), dev.get());
    };
    makeBoard();
    board->onRefreshClicked();
    // The face groups come through the session too, to the device's hub.
    const QJsonObject groups{{"MsgId", "FDGroup_getGroupConfig_ZEZ"},
                             {"Result", 0},
                             {"Group", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "A"}}}}};
    dev->m_faceOperate->routeTunnelReply(QJsonDocument(QJsonObject{{"data", groups}}).toJson(), dev.get());
    ASSERT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::FaceIds);
    tunnelReply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{5, 6}}});
    tunnelReply("Attendance_SearchSnapedFaces_ZEZ", {{"Count", 1}});
    tunnelReply("Attendance_GetSnapedFaces_ZEZ", {{"Count", 1}, {"SnapedFaceInfo", QJsonArray{snapOf(6, at(8, 0))}}});
    tunnelReply("Attendance_GetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{personOf(6, 1, "six")}}});
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
    EXPECT_EQ(board->cards().size(), 1);
    EXPECT_EQ(totals(), (QList<int>{2, 1, 1}));

    QStringList types;
    for (const QJsonObject &b : env.sent)
        types << b.value("msgType").toString();
    EXPECT_EQ(types, (QStringList{"AI_getAddedFacesId", "AI_searchSnapedFaces", "AI_getSnapedFaces",
                                  "AI_getAddedFacesById"}));
    ASSERT_EQ(env.sent.size(), 4);
    const QJsonObject search = env.sent.at(1).value("data").toObject();
    EXPECT_EQ(search.value("FaceInfo").toArray(), (QJsonArray{QJsonObject{{"Id", 5}}, QJsonObject{{"Id", 6}}}));
    EXPECT_EQ(search.value("count").toInt(), 2);
    EXPECT_FALSE(search.contains("AlarmGroup"));
    QTest::qWait(100);
    EXPECT_TRUE(server.bodies.isEmpty());

    // Without its hub nothing is sent and the cycle ends.
    env.sent.clear();
    FaceOperateObj *hub = dev->m_faceOperate;
    dev->m_faceOperate = nullptr;
    board->onRefreshClicked();
    board->updateGroup(7);
    EXPECT_TRUE(env.sent.isEmpty());
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
    dev->m_faceOperate = hub;
    dev->m_conn = nullptr;
    dev->m_httpClientSession = nullptr;
    DeviceApiEnv::install(nullptr);
}

TEST_F(AttendanceBoard, DeviceChoiceAndStatus)
{
    load(onePersonSeen());
    ASSERT_EQ(board->cards().size(), 1);
    const ydAISceneAttendance::Form &f = board->form();
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(f.m_pLabCustomName->currentText(), "lobby");
    ASSERT_TRUE(Model_Settings::qsettings());
    EXPECT_EQ(Model_Settings::qsettings()->value("deviceid/sceneAttendance").toString(), "7");

    // The same device again: nothing is asked, nothing changes.
    const int sent = server.bodies.size();
    board->curDeviceChange(dev.get());
    QTest::qWait(100);
    EXPECT_EQ(server.bodies.size(), sent);
    EXPECT_EQ(board->cards().size(), 1);

    // A logout empties the board, and replies still out fill nothing; the
    // login coming back loads the day again.
    dev->m_loggedIn = false;
    emit f.m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1006));
    EXPECT_TRUE(board->cards().isEmpty());
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    reply("Attendance_GetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{personOf(1, 1, "one")}}});
    emit dev->m_faceOperate->UpdataAttendancePic(
        QJsonObject{{"Id", 1}, {"GrpId", 1}, {"Name", "one"}, {"StartTime", at(9, 0)}});
    EXPECT_TRUE(board->cards().isEmpty());
    EXPECT_TRUE(board->persons().isEmpty());
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
    dev->m_loggedIn = true;
    emit f.m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Groups);
    board->updateGroup(7);
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::FaceIds);

    // Another device that is not logged in: an empty board in red.
    DeviceIteminfo other(false);
    other.m_id = 8;
    other.m_name = "yard";
    board->curDeviceChange(&other);
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1006));
    EXPECT_TRUE(f.m_pLabStatus->styleSheet().contains("#ff5c5c"));
    EXPECT_TRUE(board->cards().isEmpty());
    EXPECT_TRUE(board->tallies().isEmpty());
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    EXPECT_TRUE(f.m_pWidFaceShow->recordCards().isEmpty());
    EXPECT_TRUE(f.m_pWidPreview->channelList().isEmpty());
    EXPECT_EQ(f.m_pLabPage_2->text(), "/1");
    // Replies of the device left behind fill nothing.
    reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{1, 2}}});
    EXPECT_TRUE(board->allFaceIds().isEmpty());
    board->onSetupClicked();
    EXPECT_EQ(toastText(), languageText(1199));
    // Its login later takes it up as a choice of a logged-in device: the
    // board listens to it and asks for its groups.
    other.m_loggedIn = true;
    other.m_connStatus = 1;
    if (!other.m_faceOperate)
        other.m_faceOperate = FaceOperateObj::createForDevice(&other);
    emit f.m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Groups);
    EXPECT_EQ(Model_Settings::qsettings()->value("deviceid/sceneAttendance").toString(), "8");
    // A second status change of the same login asks nothing more.
    board->updateGroup(8);
    const ydAISceneAttendance::Step afterGroups = board->awaitedStep();
    emit f.m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(board->awaitedStep(), afterGroups);
    // A device deleted while on show leaves nothing of it.
    board->curDeviceChange(dev.get());
    ASSERT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Groups);
    board->updateGroup(7);
    reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{1}}});
    ASSERT_EQ(totals(), (QList<int>{1, 0, 1}));
    dev.reset();
    EXPECT_EQ(board->currentDevice(), nullptr);
    EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    EXPECT_TRUE(board->tallies().isEmpty());
    EXPECT_EQ(f.m_pLabStatus->text(), languageText(1006));
}

// The pages opened from the board load their persons once after each
// device change of the board: the board clears the shared flag on a change,
// not when the same device is chosen again.
TEST_F(AttendanceBoard, ADeviceChangeLetsTheOpenedPagesLoadAgain)
{
    DeviceIteminfo other(false);
    other.m_id = 8;
    other.m_name = "yard";
    struct Step {
        DeviceIteminfo *device;
        bool clearedAfter;
    };
    attendanceAutoLoadDone() = true;
    makeBoard();
    EXPECT_FALSE(attendanceAutoLoadDone()) << "first device";
    const Step steps[] = {{dev.get(), false}, {&other, true}, {&other, false}, {dev.get(), true}, {nullptr, true}};
    for (const Step &s : steps) {
        attendanceAutoLoadDone() = true;
        board->curDeviceChange(s.device);
        EXPECT_EQ(attendanceAutoLoadDone(), !s.clearedAfter) << (s.device ? s.device->m_name.toStdString() : "none");
    }
}

// The board's clock starts the new day's load by itself after midnight.
TEST_F(AttendanceBoard, TheClockLoadsTheNewDay)
{
    load(onePersonSeen());
    ASSERT_EQ(board->cards().size(), 1);
    QTest::qWait(1500);
    EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
    board->setTodaySource([] { return kDay.addDays(1); });
    ASSERT_TRUE(waitUntil([&] { return board->awaitedStep() == ydAISceneAttendance::Step::Groups; }, 3000));
    EXPECT_EQ(board->cycleDay(), kDay.addDays(1));
}

// With off duty at 17:30, someone last seen at 09:40 is still at work at
// 10:00: the card marks the late arrival at once, but the early leave only
// once the off-duty time has come (the board's clock re-marks the cards),
// or once the board's day is over.
TEST_F(AttendanceBoard, EarlyLeavesShowOnlyOnceTheOffDutyTimeHasPassed)
{
    struct CommuteScope {
        ~CommuteScope() { ydAISceneAttendance::setCommuteTimeSource({}); }
    } commute;
    ydAISceneAttendance::setCommuteTimeSource([] { return qMakePair(QTime(8, 0), QTime(17, 30)); });
    QTime now(10, 0);
    QDate today = kDay;
    makeBoard();
    board->setTimeOfDaySource([&] { return now; });
    board->setTodaySource([&] { return today; });
    Recorder r;
    r.groups = {{1, "A"}};
    r.members = {{1, QJsonArray{1, 2, 3}}};
    r.snaps = {snapOf(1, at(8, 5)), snapOf(1, at(9, 40)), snapOf(2, at(7, 50)), snapOf(2, at(17, 45)),
               snapOf(3, at(7, 55))};
    r.persons = {{1, personOf(1, 1, "early")}, {2, personOf(2, 1, "whole day")}, {3, personOf(3, 1, "once")}};
    load(r);
    ASSERT_EQ(board->cards().size(), 3);
    const QString red = "color:#e43333;";
    auto lineStyles = [&](const QString &name) {
        for (const ydAISceneAttendanceWid *card : board->form().m_pWidFaceShow->recordCards())
            if (card->form().m_pLabName->text() == name)
                return QStringList{card->form().m_pLabInfo2->styleSheet(), card->form().m_pLabInfo3->styleSheet()};
        return QStringList();
    };
    ASSERT_EQ(lineStyles("early").size(), 2);
    EXPECT_EQ(lineStyles("early").first(), red) << "08:05 is late at once";

    const struct {
        const char *when;
        QTime now;
        int dayAfter;
        bool early;
    } steps[] = {
        {"10:00, still at work", QTime(10, 0), 0, false},
        {"a second before off duty", QTime(17, 29, 59), 0, false},
        {"off duty", QTime(17, 30), 0, true},
        {"the evening", QTime(21, 0), 0, true},
        {"the next morning, before the new day is loaded", QTime(0, 0, 5), 1, true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.when);
        now = step.now;
        today = kDay.addDays(step.dayAfter);
        if (step.early)
            ASSERT_TRUE(waitUntil([&] { return lineStyles("early").value(1) == red; }, 3000));
        else
            QTest::qWait(1200); // a tick of the board's clock
        EXPECT_EQ(lineStyles("early").value(1) == red, step.early);
        EXPECT_NE(lineStyles("whole day").value(1), red);
        EXPECT_NE(lineStyles("whole day").value(0), red);
        EXPECT_NE(lineStyles("once").value(1), red);
    }
    // The new day's reload keeps the day before's cards on show, marked as
    // that day's, until its rebuild.
    ASSERT_TRUE(waitUntil([&] { return board->cycleDay() == kDay.addDays(1); }, 3000));
    QTest::qWait(1200);
    EXPECT_EQ(lineStyles("early").value(1), red);
}

TEST_F(AttendanceBoard, LayoutsTallyPagesAndPageSizes)
{
    Recorder r;
    for (qint64 g = 1; g <= 10; ++g)
        r.groups.insert(g + (g >= 4 ? 1 : 0), QString("G%1").arg(g));
    load(r);
    ASSERT_EQ(board->tallies().size(), 10);
    const ydAISceneAttendance::Form &f = board->form();
    // Four tallies a page on a narrow board: pages of 4, 4 and 2.
    EXPECT_EQ(board->groupsPerPage(), 4);
    EXPECT_EQ(f.m_pWidGroup->totalsTiles().size(), 4);
    QTest::mouseClick(f.m_pBtnNext_3, Qt::LeftButton);
    QTest::mouseClick(f.m_pBtnNext_3, Qt::LeftButton);
    EXPECT_EQ(board->groupPageIndex(), 2);
    EXPECT_EQ(f.m_pWidGroup->totalsTiles().size(), 2);
    QTest::mouseClick(f.m_pBtnNext_3, Qt::LeftButton);
    EXPECT_EQ(board->groupPageIndex(), 2);
    QTest::mouseClick(f.m_pBtnPrve_3, Qt::LeftButton);
    EXPECT_EQ(f.m_pWidGroup->totalsTiles().first()->groupName(), "G5");
    // Colour indices follow the tallies' order.
    EXPECT_EQ(board->tallies().last()->colourIndex, 9);

    // A wide board shows 12 cards and, on this screen, 6 tallies a page.
    board->resize(2200, 900);
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));
    board->hide();
    board->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(f.m_pWidFaceShow->width(), 855);
    EXPECT_EQ(board->recordsPerPage(), 12);
    EXPECT_EQ(board->groupsPerPage(), area.width() < 1920 || area.height() < 1040 ? 6 : 9);
    EXPECT_EQ(board->groupPageIndex(), 0);
    EXPECT_EQ(f.m_pWidGroup->totalsTiles().size(), board->groupsPerPage());

    // The layout already on show pages the screen; the other switches.
    ydAISceneScreen *screen = f.m_pWidPreview;
    EXPECT_TRUE(board->fourCells());
    QTest::mouseClick(f.m_pBtnRayout1, Qt::LeftButton);
    EXPECT_FALSE(board->fourCells());
    EXPECT_EQ(screen->windowsPerPage(), 1);
    const int start = screen->pageStart();
    QTest::mouseClick(f.m_pBtnRayout1, Qt::LeftButton);
    EXPECT_NE(screen->pageStart(), start);
    QTest::mouseClick(f.m_pBtnRayout4, Qt::LeftButton);
    EXPECT_TRUE(board->fourCells());
    EXPECT_EQ(screen->windowsPerPage(), 4);
}

TEST_F(AttendanceBoard, PickersOfferChannelsAndGroupsByName)
{
    load(Recorder{{{1, "Staff"}, {4, "Four"}, {5, "Stranger"}, {6, "Desk"}}, {}, {}, {}});
    ASSERT_EQ(board->selectedChannels().size(), 4);
    EXPECT_EQ(board->offeredGroupNames(), (QStringList{"Staff", "Desk"}));
    QStringList offered;
    board->setPickerRunner([&](ydAlarmOutWidget *content) {
        offered.clear();
        for (QCheckBox *b : content->boxes())
            offered << b->text();
        content->boxes().last()->setChecked(false);
        return 0;
    });
    QTest::mouseClick(board->form().m_pBtnSelectChn, Qt::LeftButton);
    ASSERT_EQ(offered.size(), 4);
    for (const QString &name : offered) {
        EXPECT_FALSE(name.contains("CH")) << name.toStdString();
        EXPECT_FALSE(name.contains("_")) << name.toStdString();
    }
    EXPECT_EQ(board->selectedChannels().size(), 3);
    // Two channels of one name are both kept when that name is checked.
    chans[1]->row.NO = 0;
    board->applyChannelPick({board->channelDisplayName(chans[0])});
    EXPECT_EQ(board->selectedChannels().size(), 2);
}

// The pickers run in a frame of the information title bar: they were given
// the urgent-alarm one (red, with the alarm icon), the number meant to count
// them as an open dialog read as the title bar's kind.
TEST_F(AttendanceBoard, PickersRunUnderTheInformationTitleBar)
{
    load(Recorder{{{1, "Staff"}, {6, "Desk"}}, {}, {}, {}});
    for (QPushButton *picker : {board->form().m_pBtnSelectChn, board->form().m_pBtnSelectGro}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        int kind = -1;
        QTimer::singleShot(100, [&] {
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!frame)
                return;
            kind = frame->titleBar()->kind();
            frame->reject();
        });
        QTest::mouseClick(picker, Qt::LeftButton);
        EXPECT_EQ(kind, 0);
    }
}

// A refused request ends the load cycle: the board keeps what it showed and
// goes on with the recorder's pushes, whose new persons still get cards.
// Failures of the device's other requests end nothing.
TEST_F(AttendanceBoard, AFailedRequestEndsTheLoadCycle)
{
    using Step = ydAISceneAttendance::Step;
    struct Case {
        const char *what;
        Step failing; // the step whose request fails
        int index;    // of the failed request
        Step after;
        bool push; // a new person pushed afterwards gets a card
    };
    const Case cases[] = {
        {"face ids refused", Step::FaceIds, 102, Step::Idle, false},
        {"search refused", Step::Search, 102, Step::Idle, true},
        {"a page refused", Step::SnapPage, 102, Step::Idle, false},
        {"details refused", Step::Persons, 102, Step::Idle, false},
        {"another page's request failed", Step::Search, 273, Step::Search, false},
    };
    makeBoard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        board->onRefreshClicked();
        dev->m_faceGroups = {{1, QJsonObject{{"Id", 1}, {"Name", "A"}}}};
        board->updateGroup(7);
        for (int guard = 0; guard < 10 && board->awaitedStep() != c.failing; ++guard) {
            switch (board->awaitedStep()) {
            case Step::FaceIds: reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{1, 2}}}); break;
            case Step::Search: reply("Attendance_SearchSnapedFaces_ZEZ", {{"Count", 1}}); break;
            case Step::SnapPage:
                reply("Attendance_GetSnapedFaces_ZEZ", {{"Count", 1}, {"SnapedFaceInfo", QJsonArray{snapOf(1, at(8, 0))}}});
                break;
            default: break;
            }
        }
        ASSERT_EQ(board->awaitedStep(), c.failing);
        // The recorder answered the step's request with a refusal.
        ASSERT_TRUE(waitUntil([&] { return !dev->m_httpObj->hasPendingRequest(102); }, 5000));
        dev->m_faceOperate->routeReply(
            QJsonObject{{"result", "success"}, {"data", QJsonObject{{"MsgId", "Attendance_Refused_ZEZ"}, {"Result", 1}}}},
            dev.get(), 0, true, c.index);
        EXPECT_EQ(toastText(), languageText(1201));
        EXPECT_EQ(board->awaitedStep(), c.after);
        if (!c.push)
            continue;
        const int sent = server.bodies.size();
        emit dev->m_faceOperate->UpdataAttendancePic(
            QJsonObject{{"Id", 2}, {"GrpId", 1}, {"Name", "two"}, {"StartTime", at(9, 0)}, {"EndTime", at(9, 0)}});
        ASSERT_TRUE(waitUntil([&] {
            return server.bodies.size() > sent
                   && server.bodies.last().value("data").toObject().value("MsgId") == own("Attendance_NewGetAddedFacesById_ZEZ");
        }, 8000));
        reply("Attendance_NewGetAddedFacesById_ZEZ", {{"FaceInfo", QJsonArray{personOf(2, 1, "two")}}});
        ASSERT_TRUE(cardOf(2));
        EXPECT_EQ(cardOf(2)->info.checkOutTime, QTime(9, 0));
        EXPECT_EQ(board->form().m_pWidFaceShow->recordCards().size(), 1);
    }
}

// A recorder reached through the SDK tunnel answers every page under one
// index: a refusal ends the cycle only when it names the awaited step.
TEST_F(AttendanceBoard, ATunnelRefusalEndsTheCycleOnlyForTheAwaitedStep)
{
    using Step = ydAISceneAttendance::Step;
    struct Case {
        const char *what;
        const char *refused; // request the refused reply answers
        bool otherBoard; // of a second board of the same recorder
        DeviceIteminfo *device; // null: the board's own
        Step after;
    };
    DeviceIteminfo other(false);
    const Case cases[] = {
        {"the awaited search", "Attendance_SearchSnapedFaces_ZEZ", false, nullptr, Step::Idle},
        {"another step's request", "Attendance_GetSnapedFaces_ZEZ", false, nullptr, Step::Search},
        {"another page's request", "FaceItemInfo_Add_ZEZ", false, nullptr, Step::Search},
        {"another recorder's search", "Attendance_SearchSnapedFaces_ZEZ", false, &other, Step::Search},
        {"another board's search", "Attendance_SearchSnapedFaces_ZEZ", true, nullptr, Step::Search},
    };
    makeBoard();
    ydAISceneAttendance second;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dev->m_portType = 0;
        board->onRefreshClicked();
        dev->m_faceGroups = {{1, QJsonObject{{"Id", 1}, {"Name", "A"}}}};
        board->updateGroup(7);
        if (board->awaitedStep() == Step::FaceIds)
            reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{1, 2}}});
        ASSERT_EQ(board->awaitedStep(), Step::Search);
        dev->m_portType = 2;
        const QString refused = c.otherBoard ? second.msgIdOf(c.refused) : own(c.refused);
        dev->m_faceOperate->routeReply(
            QJsonObject{{"result", "success"}, {"data", QJsonObject{{"MsgId", refused}, {"Result", 1}}}},
            c.device ? c.device : dev.get(), 0, true, FaceOperateObj::kTunnelIndex);
        EXPECT_EQ(board->awaitedStep(), c.after);
    }
    dev->m_portType = 0;
}

// The new day's load starts from nothing: when it ends early, or the
// recorder refuses it, a push of someone seen the day before brings back
// none of the day before's cards.
TEST_F(AttendanceBoard, ANewDayKeepsNothingOfTheDayBefore)
{
    struct Case {
        const char *what;
        bool refuseSearch; // else the new day's group lists nobody
    };
    const Case cases[] = {{"the group lists nobody any more", false}, {"the search is refused", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        board.reset();
        Recorder r;
        r.groups = {{1, "A"}};
        r.members = {{1, QJsonArray{1, 2}}};
        r.snaps = {snapOf(1, at(8, 0)), snapOf(2, at(8, 30))};
        r.persons = {{1, personOf(1, 1, "one")}, {2, personOf(2, 1, "two")}};
        load(r);
        ASSERT_EQ(board->cards().size(), 2);

        const QDate next = kDay.addDays(1);
        board->setTodaySource([next] { return next; });
        board->onRefreshClicked();
        board->updateGroup(7);
        ASSERT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::FaceIds);
        // Every request of this case has reached the recorder before the next.
        ASSERT_FALSE(nextRequest().isEmpty());
        if (c.refuseSearch) {
            reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{1, 2}}});
            ASSERT_TRUE(waitUntil([&] { return !dev->m_httpObj->hasPendingRequest(102); }, 5000));
            dev->m_faceOperate->routeReply(
                QJsonObject{{"data", QJsonObject{{"MsgId", own("Attendance_SearchSnapedFaces_ZEZ")}, {"Result", 1}}}},
                dev.get(), 0, true, 102);
        } else {
            reply("Attendance_GetAddedFacesId_ZEZ", {{"FaceIds", QJsonArray{}}});
        }
        const qint64 nineNextDay = QDateTime(next, QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
        emit dev->m_faceOperate->UpdataAttendancePic(
            QJsonObject{{"Id", 1}, {"GrpId", 1}, {"Name", "one"}, {"StartTime", nineNextDay}, {"EndTime", nineNextDay}});
        EXPECT_TRUE(board->form().m_pWidFaceShow->recordCards().isEmpty());
        EXPECT_FALSE(cardOf(2));
        EXPECT_FALSE(cardOf(1));
        // Only the new day's snap stands for the person.
        ASSERT_TRUE(board->persons().contains(1));
        EXPECT_EQ(board->persons().value(1)->snaps.keys(), QList<QDate>{next});
        EXPECT_FALSE(board->persons().contains(2));
    }
}

// A device that is not logged in keeps its empty board: neither the day
// change nor a group choice asks it anything or opens its video.
TEST_F(AttendanceBoard, ADeviceNotLoggedInLoadsNothing)
{
    ydDiskWorkThreadWrap dayChange;
    struct Case {
        const char *what;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"day change", [&] { emit dayChange.timeoutoneday(); }},
        {"group choice", [&] { board->applyGroupPick({"A"}); }},
    };
    dev->m_loggedIn = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        board.reset();
        makeBoard();
        board->watchDayChange(&dayChange);
        ASSERT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
        dev->m_faceGroups = {{1, QJsonObject{{"Id", 1}, {"Name", "A"}}}};
        c.trigger();
        // The groups come back, as the program's hub announces them.
        board->updateGroup(7);
        QTest::qWait(200);
        EXPECT_EQ(board->awaitedStep(), ydAISceneAttendance::Step::Idle);
        EXPECT_TRUE(server.bodies.isEmpty());
        EXPECT_TRUE(board->form().m_pWidPreview->channelList().isEmpty());
        EXPECT_TRUE(board->tallies().isEmpty());
        EXPECT_EQ(totals(), (QList<int>{0, 0, 0}));
    }
}

} // namespace attendance_unit
