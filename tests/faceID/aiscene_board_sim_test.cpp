// The face, human and vehicle board against a simulated recorder logged in
// over its SDK with its web API beside: the count chain as the recorder
// logs it, its sums on the counters, recorders that fail the chain, a
// logout while it runs, and snapshots the recorder pushes over the SDK that
// become cards with the recorder's own pictures; a screenshot of the board.
#include "aiscene_board_support.h"
#include "date_text.h"

#include "aiscenepicture.h"
#include "faceoperateobj.h"
#include "ydaisceneattendancepic.h"
#include "vhdvideowidget.h"
#include "ydaiscenescreen.h"
#include "ydalarmhandling.h"
#include "ydequipmentmodel.h"
#include "ydscenepreview.h"
#include "ydattentdancescenetable.h"
#include "yd_clock.h"

#include <QTest>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <tuple>

using namespace boardtest;
using yd::test::waitUntil;

namespace {

// The record hooks the program gives a logged-in device: its AI hub, and
// the pushed snapshots handed to that hub.
class BoardRecordEnv : public previewtest::TestRecordEnv {
public:
    FaceOperateObj *createFaceOperate(DeviceIteminfo *d) override { return FaceOperateObj::createForDevice(d); }
    void aiScenePicture(DeviceIteminfo *d, int kind, const QJsonObject &json) override
    {
        // A device without a hub drops the pushed snapshot here; with one, the push is raised as
        // the hub's own signal, so the board receives it just as it would in the program.
        if (d->m_faceOperate)
            emit d->m_faceOperate->AISceneShowPic(kind, json);
    }
};

const char kCountPath[] = "/API/AI/VhdLogCount/Get";

// Samples every third pixel of every third row and counts the distinct colours among them. An
// evenly painted area gives 1 and a null image 0, so a larger number means that a real picture has
// been drawn.
int pictureColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

// A test calls start() first, then setState() with the events the recorder should hold, and only
// then chooseDevice(), because choosing the device sets the count chain going. What the recorder
// saw is read back through counts() and countRequests(), what the operator sees through the
// board's counters.
class BoardSim : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        DeviceRecordEnv::install(&boardEnv);
        // Device messages of the SDK pushes reach the record as the
        // program's distributor hands them over.
        pushes = routePushesTo(&gui, device);
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
    }
    void TearDown() override
    {
        // The board goes first, while the device and the list it looks channels up in still exist.
        // The posted deletions are then run by hand, since no event loop runs here to do it, and
        // only after that does the list go.
        board.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deviceList.reset();
        QObject::disconnect(pushes);
        BoardFixture::TearDown();
        installAlarmHandling(false);
    }
    bool start(int channels = 2)
    {
        if (!startDevice(channels))
            return false;
        // This fixture has its own environment installed in place of recEnv, so the channels that
        // startDevice() left in recEnv have to be carried over to it.
        boardEnv.channels = recEnv.channels;
        buildTree();
        // In the device list, so that the tiles find their channels' device.
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        // A login alone is not enough: the hub passes on pushed snapshots and the web object
        // carries the count requests, so a test must not go on without both.
        return device->m_faceOperate != nullptr && device->m_httpObj != nullptr && device->m_loggedIn;
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    // The "data" of every count request the recorder received, in order.
    QJsonArray counts() { return sim.command("http_api", "device", {}).value("device").toObject().value("vhd_counts").toArray(); }
    // Counts from the recorder's log of web requests, which also holds those it answered with an
    // error or not at all. The log keeps growing through a test until it is cleared, so callers
    // either clear it or compare with an earlier reading.
    int countRequests()
    {
        int n = 0;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            n += v.toObject().value("path").toString() == kCountPath;
        return n;
    }
    QJsonArray typeGroups()
    {
        QJsonArray out;
        for (const QJsonValue &v : counts())
            out.append(v.toObject().value("Type"));
        return out;
    }
    // Replaces any earlier board with a fresh one. The time-out has to be set before
    // curDeviceChange(), as that call starts the chain and its first request.
    void chooseDevice(int timeout = 20)
    {
        board = std::make_unique<ydAISceneFace>();
        board->setRequestTimeout(timeout);
        board->resize(1500, 950);
        board->curDeviceChange(device.get());
    }
    // Recorder events of today: `perCategory[c]` of category c's first
    // type code, spread over the channels.
    QJsonArray todaysLogs(const QVector<int> &perCategory, int channels)
    {
        // One second past midnight of today's date, read as UTC. The recorder's times are
        // wall-clock readings stored as if they were UTC, so this lies inside a span that starts
        // at 00:00:00, whatever the hour or time zone of the test run.
        const qint64 midday = QDateTime(QDate::currentDate(), QTime(0, 0, 1), Qt::UTC).toSecsSinceEpoch();
        QJsonArray logs;
        for (int c = 0; c < perCategory.size(); ++c) {
            const QList<int> types = ydAISceneFace::typesOf(c);
            // Type codes and channels both rotate: three events over two channels land on channels
            // 0, 1 and 0. A category with a number above zero must have at least one type code, or
            // the remainder has no divisor.
            for (int i = 0; i < perCategory[c]; ++i)
                logs.append(QJsonObject{{"Type", types[i % types.size()]}, {"Chn", i % channels}, {"Time", midday}});
        }
        // An event of yesterday and one of another camera count nowhere.
        logs.append(QJsonObject{{"Type", 0}, {"Chn", 0}, {"Time", midday - 2 * 86400}});
        // Channel 9 is beyond the two or four channels the tests start with, so a count that
        // ignored the channel list would come out one too high for faces.
        logs.append(QJsonObject{{"Type", 0}, {"Chn", 9}, {"Time", midday}});
        return logs;
    }

    BoardRecordEnv boardEnv;
    QObject gui;
    QMetaObject::Connection pushes;
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydAISceneFace> board;
};

TEST_F(BoardSim, CountChainAsksFaceHumanMotorNonMotorInOrderAndShowsTheSums)
{
    ASSERT_TRUE(start());
    const QVector<int> perCategory{3, 5, 2, 4};
    setState({{"vhd_logs", todaysLogs(perCategory, 2)}});
    chooseDevice();
    // The recorder has the fourth request before the board has its answer, so four requests alone
    // would be too early to read the counters. The category back at 0 shows that the chain has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return counts().size() == 4 && board->category() == 0; }, 15000));
    QJsonArray expectedGroups;
    for (int c = 0; c < 4; ++c) {
        QJsonArray g;
        for (int t : ydAISceneFace::typesOf(c))
            g.append(t);
        expectedGroups.append(g);
    }
    EXPECT_EQ(typeGroups(), expectedGroups);
    // The web road's body is the "data" alone, without operation or id.
    for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray()) {
        const QJsonObject r = v.toObject();
        if (r.value("path").toString() != kCountPath)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(r.value("body").toString().toUtf8()).object();
        EXPECT_EQ(body.keys(), QStringList({"data"}));
        EXPECT_FALSE(body.value("data").toObject().contains("MsgId"));
    }
    const QJsonObject first = counts().first().toObject();
    EXPECT_EQ(first.value("Chn").toArray(), (QJsonArray{0, 1}));
    // The default of -1 makes a missing "Engine" fail, where a plain toInt() would pass it off as
    // 0.
    EXPECT_EQ(first.value("Engine").toInt(-1), 0);
    EXPECT_EQ(first.value("StartTime").toString(), formatDate(QDate::currentDate(), "yyyy-MM-dd") + " 00:00:00");
    QStringList sums;
    for (int n : perCategory)
        sums << QString::number(n);
    // The expected texts are 3, 5, 2 and 4. The two extra events of todaysLogs() are of type 0, so
    // faces would show 4 or 5 if the day or the channel were not respected.
    EXPECT_EQ(counters(*board), sums);
    // Nothing more is asked: the board lives on pushes now.
    QTest::qWait(300);
    EXPECT_EQ(countRequests(), 4);
}

TEST_F(BoardSim, RecordersThatFailTheChainLeaveZerosAndAreNotAskedFurther)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *what;
        QJsonObject mode; // of the count path; empty: answers "failed"
    };
    const Case cases[] = {
        {"silent", QJsonObject{{"mode", "silence"}}},
        {"not JSON", QJsonObject{{"mode", "nonjson"}}},
        {"HTTP 500", QJsonObject{{"mode", "error"}, {"status", 500}}},
        {"failed", QJsonObject()},
    };
    // Every category has events, so a zero on a counter below comes from the failed request and
    // not from an empty log.
    setState({{"vhd_logs", todaysLogs({2, 2, 2, 2}, 2)}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the request log, so that the single request awaited below is this case's own.
        sim.command("http_api", "clear");
        if (c.mode.isEmpty()) {
            // The path answers normally again here; the refusal comes from the recorder's state,
            // as a proper answer that says the count failed.
            sim.command("http_api", "mode", {{"path", kCountPath}, {"mode", "auto"}});
            setState({{"vhd_failed", "busy"}});
        } else {
            QJsonObject m = c.mode;
            m.insert("path", kCountPath);
            sim.command("http_api", "mode", m);
        }
        chooseDevice(1);
        ASSERT_TRUE(waitUntil([&] { return countRequests() == 1; }));
        // Past the request's time-out nothing has come, nothing more is asked.
        QTest::qWait(2500);
        EXPECT_EQ(countRequests(), 1);
        EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
        EXPECT_EQ(board->category(), 0);
        EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));
        setState({{"vhd_failed", ""}});
    }
}

TEST_F(BoardSim, LogoutWhileTheChainRunsLeavesAClearBoard)
{
    ASSERT_TRUE(start());
    setState({{"vhd_logs", todaysLogs({1, 1, 1, 1}, 2)}});
    // The answer is held back for one second, which leaves time to log out while the first request
    // is still open.
    sim.command("http_api", "mode", {{"path", kCountPath}, {"mode", "auto"}, {"delay", 1.0}});
    chooseDevice();
    ASSERT_TRUE(waitUntil([&] { return countRequests() == 1; }));
    device->logout(false, false, true, true);
    ASSERT_TRUE(waitUntil([&] { return !device->m_loggedIn; }));
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    // Twice the delay of the answer, so a late result or a second request would have shown by now.
    QTest::qWait(2000);
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(countRequests(), 1);
    EXPECT_TRUE(board->channelList().isEmpty());
}

// The count answer comes late, after the operator moved the board on: to
// another recorder (not logged in) or to none. It lands nowhere: the board
// shows the new choice's empty counters, asks nothing more of the first
// recorder and says nothing.
TEST_F(BoardSim, ALateCountAnswerAfterTheBoardMovedOnLandsNowhere)
{
    ASSERT_TRUE(start());
    setState({{"vhd_logs", todaysLogs({3, 3, 3, 3}, 2)}});
    sim.command("http_api", "mode", {{"path", kCountPath}, {"mode", "auto"}, {"delay", 1.0}});
    DeviceIteminfo other(false);
    other.m_id = 4242;
    other.m_name = "yard";
    const struct {
        const char *what;
        DeviceIteminfo *next;
    } cases[] = {{"another recorder", &other}, {"no recorder", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        chooseDevice();
        // The log is not cleared between the passes, so each counts from where it stands: the
        // first pass goes from 0 to 1, the second from 1 to 2.
        const int before = countRequests();
        ASSERT_TRUE(waitUntil([&] { return countRequests() == before + 1; }));
        board->curDeviceChange(c.next);
        ASSERT_EQ(board->currentDevice(), c.next);
        QTest::qWait(2000);
        EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
        EXPECT_EQ(countRequests(), before + 1) << "the chain of the first recorder goes no further";
        EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
        EXPECT_TRUE(toastText().isEmpty());
        // The board is dropped while the device it was moved to still exists, and the next pass
        // starts from a new one.
        board.reset();
    }
}

// "1 day" chosen at 09:00 and the board restarted (or the recorder back
// on line) at 14:00: the faces the recorder logged from 09:00 on count as
// well, and "2 days" takes in the day before.
TEST_F(BoardSim, ARestoredSpanCountsTheChosenSpanUpToNow)
{
    ASSERT_TRUE(start());
    const QDate day(2026, 3, 10);
    // From here on the program's clock reads 14:00 on the chosen day, until the scope ends with
    // the test.
    yd::ShiftedClock clock(QDateTime(day, QTime(14, 0)));
    yd::ScopedClock clockScope(clock);
    auto deviceAt = [](const QDate &d, int h) { return QDateTime(d, QTime(h, 0), Qt::UTC).toSecsSinceEpoch(); };
    QJsonArray logs;
    // Hour and number of faces: 2 at 08:00 and 3 at 12:00 make 5 for one day, and 1 from the day
    // before makes 6 for two. The 4 at 15:00 are still to come at 14:00. Stopping at the stored
    // 09:00 would give only 2 and 3.
    for (const auto &[d, h, n] : {std::make_tuple(day, 8, 2), std::make_tuple(day, 12, 3),
                                  std::make_tuple(day.addDays(-1), 8, 1), std::make_tuple(day, 15, 4)})
        for (int i = 0; i < n; ++i)
            logs.append(QJsonObject{{"Type", 0}, {"Chn", i % 2}, {"Time", deviceAt(d, h)}});
    setState({{"vhd_logs", logs}});
    const struct {
        const char *what;
        int index;
        const char *start;
        const char *faces;
    } cases[] = {{"1 day", 0, "2026-03-10 00:00:00", "5"}, {"2 days", 1, "2026-03-09 00:00:00", "6"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves the row inserted below as the only stored choice, so that the board cannot
        // restore the one from the previous pass.
        ASSERT_TRUE(execBase("DELETE FROM TAttendanceScene"));
        YdAttendanceScene row;
        row.deviceId = device->m_id;
        row.themeName = device->m_name;
        row.channelIdList = "0-1";
        row.type = 2;
        // The index doubles as the number of days to go back: 0 starts on 10 March, 1 on 9 March.
        row.startTime = formatDate(day.addDays(-c.index), "yyyy-MM-dd") + " 00:00:00";
        row.endTime = "2026-03-10 09:00:00";
        row.indexTime = c.index;
        ASSERT_TRUE(ydAttentdanceSceneTable::instance()->insertScene(&row));
        // Forgets the four requests of the previous pass, which would otherwise satisfy the wait
        // below at once and be read as this pass's first request.
        setState({{"vhd_counts", QJsonArray()}});
        chooseDevice();
        ASSERT_TRUE(waitUntil([&] { return counts().size() == 4 && board->category() == 0; }, 15000));
        const QJsonObject first = counts().first().toObject();
        EXPECT_EQ(first.value("StartTime").toString(), c.start);
        // The prefix accepts 14:00 to 14:09, which leaves room for the time the test itself takes.
        EXPECT_TRUE(first.value("EndTime").toString().startsWith("2026-03-10 14:0"));
        EXPECT_EQ(counters(*board)[0], QString::fromLatin1(c.faces));
        board.reset();
    }
}

TEST_F(BoardSim, PushedSnapshotsBecomeCardsWithTheRecordersPicturesAndRaiseTheCounters)
{
    ASSERT_TRUE(start(4));
    setState({{"vhd_logs", todaysLogs({1, 2, 0, 1}, 4)}});
    // The pushed face carries only the group's number, 4; the name expected on its card comes from
    // this entry.
    device->m_faceGroups.insert(4, QJsonObject{{"Id", 4}, {"Name", "Stranger"}});
    chooseDevice();
    ASSERT_TRUE(waitUntil([&] { return counts().size() == 4 && board->category() == 0; }, 15000));
    ASSERT_EQ(counters(*board), QStringList({"1", "2", "0", "1"}));
    board->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board.get()));

    const qint64 when = QDateTime::currentSecsSinceEpoch();
    const QJsonObject objects = sim.command(
        "sdk", "ai_snap",
        {{"objects", QJsonArray{QJsonObject{{"Type", 1}, {"Chn", 0}, {"EndTime", when}, {"person", 11}},
                                QJsonObject{{"Type", 15}, {"Chn", 1}, {"EndTime", when}, {"person", 12}},
                                QJsonObject{{"Type", 16}, {"Chn", 2}, {"EndTime", when}, {"person", 13}},
                                QJsonObject{{"Type", 10}, {"Chn", 3}, {"EndTime", when}, {"person", 14}}}}});
    ASSERT_EQ(objects.value("sent").toInt(), 1);
    const QJsonObject faces = sim.command(
        "sdk", "ai_snap",
        {{"faces", QJsonArray{QJsonObject{{"Type", 0}, {"Chn", 3}, {"EndTime", when}, {"GrpId", 4}, {"fAttrAge", 28},
                                          {"Gender", 0}, {"person", 1}}}}});
    ASSERT_EQ(faces.value("sent").toInt(), 1);
    // From 1, 2, 0, 1 each counter rises by one: the face push raises the first, types 1, 15 and
    // 16 the other three. The object of type 10 raises none and, as the card counts below show,
    // gets no card.
    ASSERT_TRUE(waitUntil([&] { return counters(*board) == QStringList({"2", "3", "1", "2"}); }, 10000))
        << counters(*board).join(',').toStdString();
    EXPECT_EQ(board->form().m_AIsceneHuman->count(), 1);
    EXPECT_EQ(board->form().m_AIsceneVehicle->count(), 1);
    EXPECT_EQ(board->form().m_AIsceneNovehicle->count(), 1);
    EXPECT_EQ(board->form().m_AIsceneFace->count(), 1);

    // Each card shows the recorder's own picture, pixel for pixel, and no
    // other person's.
    auto simPicture = [](const QJsonObject &element, const char *key) {
        return aiscenepicture::decode(QByteArray::fromBase64(element.value(key).toString().toLatin1()));
    };
    // A list without a card gives a null image, which fails the comparison with a real picture
    // instead of crashing the test.
    auto cardPicture = [](ydAISceneFaceList *list, bool second) {
        ydAISceneAttendanceWid *card = newestCard(list);
        const ydAISceneAttendancepic *pic = card ? card->form().m_pWidPic : nullptr;
        return pic ? aiscenepicture::decode(second ? pic->secondPicture() : pic->firstPicture()) : QImage();
    };
    const QJsonArray snapped = objects.value("message").toObject().value("SnapedObjInfo").toArray();
    ydAISceneFaceList *lists[] = {board->form().m_AIsceneHuman, board->form().m_AIsceneVehicle,
                                  board->form().m_AIsceneNovehicle};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage expected = simPicture(snapped[i].toObject(), "ObjectImage");
        // Two null images compare equal, so without this check a picture missing on both sides
        // would pass.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(cardPicture(lists[i], false), expected);
        // Compares with the next list, the last one wrapping round to the first, so that one
        // picture shown on all cards is caught.
        EXPECT_NE(cardPicture(lists[(i + 1) % 3], false), expected);
        EXPECT_TRUE(newestCard(lists[i])->form().m_pWidPic->showsFirstPicture());
    }
    const QJsonObject face = faces.value("message").toObject().value("FaceInfo").toArray().first().toObject();
    // The card's first picture is the message's "Image2" and its second is "Image1". The two are
    // checked to differ below, since a swap would otherwise go unnoticed.
    EXPECT_EQ(cardPicture(board->form().m_AIsceneFace, false), simPicture(face, "Image2"));
    EXPECT_EQ(cardPicture(board->form().m_AIsceneFace, true), simPicture(face, "Image1"));
    EXPECT_NE(simPicture(face, "Image1"), simPicture(face, "Image2"));
    const ydAISceneAttendanceWid *faceCard = newestCard(board->form().m_AIsceneFace);
    EXPECT_EQ(faceCard->form().m_pLabName->text(), "Stranger");
    EXPECT_TRUE(faceCard->form().m_pLabInfo2->text().endsWith("28"));

    // The chosen channels' live video shows beside the cards.
    ydAISceneScreen *grid = board->form().widget->grid();
    ASSERT_FALSE(grid->tiles().isEmpty());
    // Video needs time to arrive and be decoded, so the first tile is grabbed again and again
    // until it shows more than 8 sampled colours, which a plain background would not.
    EXPECT_TRUE(waitUntil([&] { return pictureColours(grid->tiles()[0]->videoArea()->grab().toImage()) > 8; }, 20000));
    const QString dir = yd::test::binDir() + "/../screenshots";
    // Saving an image does not create missing folders, so the folder has to be there first.
    QDir().mkpath(dir);
    EXPECT_TRUE(board->grab().save(dir + "/aiscene_face_board.png"));
}

} // namespace
