// The face, human and vehicle board without a recorder: the count chain as
// replies of the device record and of the hub's tunnel drive it, pushed
// snapshots by their "Type", the device choice, the scene kept per device in
// the local table, the time span dialog, the show switches and the looks.
#include "aiscene_board_support.h"
#include "date_text.h"
#include "yd_clock.h"

#include "dialog_base.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "vhdvideowidget.h"
#include "ydaisceneattendancepic.h"
#include "ydaisceneattendancewid.h"
#include "ydaiscenefacelist.h"
#include "ydaiscenefacesearch.h"
#include "ydattentdancescenetable.h"
#include "ydselectdevicelabel.h"
#include "model_settings.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

using namespace boardtest;

namespace {

QJsonObject countReply(const QJsonValue &counts, int status = 200)
{
    QJsonObject data{{"Result", 0}};
    if (!counts.isUndefined())
        data.insert("Count", counts);
    return QJsonObject{{"result", "success"}, {"data", data}, {"htt_status", status}};
}

class BoardTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        dev = lobbyRecorder();
        chans = lobbyChannels();
        tree = previewtest::makeSimTree(chans, true);
    }
    void TearDown() override
    {
        board.reset();
        tree.reset(); // deletes the channels
        dev.reset();
        BoardFixture::TearDown();
    }
    // A new board whose device is `dev`.
    void chooseDevice()
    {
        board = std::make_unique<ydAISceneFace>();
        board->curDeviceChange(dev.get());
    }
    void reply(const QJsonObject &obj, int res = 0, int index = ydAISceneFace::kCountIndex)
    {
        emit dev->SearchAISceneFaceCount(index, obj, res);
    }
    std::unique_ptr<DeviceIteminfo> dev;
    QList<ydChannelData *> chans;
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<ydAISceneFace> board;
};

TEST_F(BoardTest, CountChainSumsEachReplyAndEndsOnOneThatFails)
{
    struct Step {
        QJsonObject obj;
        int res;
        int index;
    };
    struct Case {
        const char *what;
        QVector<Step> steps;
        QStringList counters;
        int category;
    };
    const QJsonObject ok = countReply(QJsonArray{1});
    const Case cases[] = {
        {"four replies, one per category",
         {{countReply(QJsonArray{2, 3}), 0, 208}, {countReply(QJsonArray{1}), 0, 208},
          {countReply(QJsonArray{}), 0, 208}, {countReply(QJsonArray{5}), 0, 208}},
         {"5", "1", "0", "5"}, 0},
        {"no Count counts 0", {{countReply(QJsonValue::Undefined), 0, 208}}, {"0", "0", "0", "0"}, 1},
        {"HTTP 500 after the faces", {{countReply(QJsonArray{4}), 0, 208}, {countReply(QJsonArray{9}, 500), 0, 208}},
         {"4", "0", "0", "0"}, 1},
        {"no HTTP status", {{QJsonObject{{"data", QJsonObject{{"Count", QJsonArray{3}}}}}, 0, 208}},
         {"0", "0", "0", "0"}, 0},
        {"not JSON", {{QJsonObject(), 1, 208}}, {"0", "0", "0", "0"}, 0},
        {"time-out after the humans", {{ok, 0, 208}, {ok, 0, 208}, {QJsonObject{{"htt_status", 0}}, 2, 208}},
         {"1", "1", "0", "0"}, 2},
        {"another index", {{countReply(QJsonArray{7}), 0, 209}}, {"0", "0", "0", "0"}, 0},
        {"a refusal is no count of 0",
         {{QJsonObject{{"result", "failed"}, {"reason", "busy"}, {"htt_status", 200}}, 0, 208}},
         {"0", "0", "0", "0"}, 0},
        {"Result not 0",
         {{QJsonObject{{"result", "success"}, {"htt_status", 200}, {"data", QJsonObject{{"Result", 3}, {"Count", QJsonArray{6}}}}},
           0, 208}},
         {"0", "0", "0", "0"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseDevice();
        for (const Step &s : c.steps)
            reply(s.obj, s.res, s.index);
        EXPECT_EQ(counters(*board), c.counters);
        EXPECT_EQ(board->category(), c.category);
    }
}

TEST_F(BoardTest, PushedElementsBecomeCardsOfTheirCategoryAndRaiseItsCounter)
{
    struct Case {
        int cmd;
        int type;
        int category; // -1: no card
    };
    QVector<Case> cases{{1, 0, ydAISceneFace::Face}, {0, 10, -1}, {0, 20, -1}, {0, -1, -1}};
    for (int c = ydAISceneFace::Human; c <= ydAISceneFace::NonMotorVehicle; ++c)
        for (int t : ydAISceneFace::typesOf(c))
            cases.append({0, t, c});
    chooseDevice();
    reply(countReply(QJsonArray{10}));
    reply(countReply(QJsonArray{20}));
    reply(countReply(QJsonArray{30}));
    reply(countReply(QJsonArray{40}));
    QStringList expected = counters(*board);
    QVector<int> cards(4, 0);
    const QByteArray picture = aiscenetest::snapshot(Qt::darkCyan, QSize(40, 50));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QJsonObject element{{"Type", c.type}, {"Chn", 0}, {"EndTime", 1766102400},
                                  {"ObjectImage", QString::fromLatin1(picture.toBase64())},
                                  {"Image1", QString::fromLatin1(picture.toBase64())}};
        const char *key = c.cmd == 1 ? "FaceInfo" : "SnapedObjInfo";
        board->appealAIScenePic(c.cmd, QJsonObject{{key, QJsonArray{element}}});
        if (c.category >= 0) {
            ++cards[c.category];
            expected[c.category] = QString::number(expected[c.category].toInt() + 1);
        }
        EXPECT_EQ(counters(*board), expected);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(listOf(*board, k)->count(), cards[k]) << "list " << k;
    }
    // A picture that does not decode still makes its card, which shows the
    // idle picture (the card's own limits are tested with the cards).
    for (const QByteArray &bytes : {QByteArray("not a picture"), QByteArray()}) {
        board->appealAIScenePic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{
                                                   {"Type", 1}, {"ObjectImage", QString::fromLatin1(bytes.toBase64())}}}}});
        ydAISceneAttendanceWid *card = newestCard(board->form().m_AIsceneHuman);
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->form().m_pWidPic->showsFirstPicture());
        expected[ydAISceneFace::Human] = QString::number(expected[ydAISceneFace::Human].toInt() + 1);
    }
    EXPECT_TRUE(newestCard(board->form().m_AIsceneVehicle)->form().m_pWidPic->showsFirstPicture());
    EXPECT_EQ(counters(*board), expected);

    // A report of an unknown kind, or a kind with the other array, adds nothing.
    board->appealAIScenePic(2, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 1}}}}});
    board->appealAIScenePic(1, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 1}}}}});
    EXPECT_EQ(counters(*board), expected);
}

TEST_F(BoardTest, FaceCardShowsTheGroupAttributesChannelAndDeviceTime)
{
    dev->m_faceGroups.insert(4, QJsonObject{{"Id", 4}, {"Name", "Staff"}});
    // A recorder without analog channels names its channels "IP_CH<n>".
    dev->m_devType = 6;
    dev->m_channelNum = 4;
    dev->m_analogNum = 0;
    chooseDevice();
    const QByteArray left = aiscenetest::snapshot(Qt::red, QSize(40, 50));
    const QByteArray right = aiscenetest::snapshot(Qt::blue, QSize(40, 50));
    struct Case {
        const char *what;
        QJsonObject element;
        QString group, age, gender, glasses, mask;
    };
    const QString unknown = languageText(648);
    const Case cases[] = {
        {"no attributes", QJsonObject{{"GrpId", 9}}, "", unknown, unknown, "", ""},
        {"all attributes",
         QJsonObject{{"GrpId", 4}, {"fAttrAge", 31}, {"Gender", 1}, {"GlassesType", 0}, {"MouthMask", 2}}, "Staff",
         "31", languageText(927), languageText(155), languageText(1353)},
        {"unknown attributes",
         QJsonObject{{"GrpId", 4}, {"fAttrAge", -1}, {"Gender", -1}, {"GlassesType", -1}, {"MouthMask", -1}}, "Staff",
         unknown, unknown, unknown, unknown},
        {"male", QJsonObject{{"Gender", 0}, {"GlassesType", 5}}, "", unknown, languageText(926), languageText(1353), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject e = c.element;
        e.insert("Type", 0);
        e.insert("Chn", 1);
        e.insert("EndTime", 1766102400); // 2025-12-19 00:00:00 UTC
        e.insert("Image2", QString::fromLatin1(left.toBase64()));
        e.insert("Image1", QString::fromLatin1(right.toBase64()));
        board->appealAIScenePic(1, QJsonObject{{"FaceInfo", QJsonArray{e}}});
        const ydAISceneAttendanceWid *card = newestCard(board->form().m_AIsceneFace);
        ASSERT_NE(card, nullptr);
        const ydAISceneAttendanceWid::Form &f = card->form();
        EXPECT_EQ(f.m_pLabName->text(), c.group);
        EXPECT_TRUE(f.m_pLabInfo1->text().endsWith(":  " + c.gender)) << f.m_pLabInfo1->text().toStdString();
        EXPECT_TRUE(f.m_pLabInfo2->text().endsWith(":  " + c.age));
        EXPECT_TRUE(f.m_pLabInfo3->text().endsWith(":  " + c.mask));
        EXPECT_TRUE(f.m_pLabInfo4->text().endsWith(":  " + c.glasses));
        // "IP_CH2": the underscore goes, then "CH" becomes the channel word.
        EXPECT_EQ(f.m_pLabChannel->text(), "IP " + languageText(1051) + "2");
        EXPECT_EQ(f.m_pLabDatetime->text(), "12/19/2025 00:00:00");
        EXPECT_EQ(f.m_pWidPic->firstPicture(), left);
        EXPECT_EQ(f.m_pWidPic->secondPicture(), right);
    }
}

TEST_F(BoardTest, DeviceChoiceConnectsOnlyALoggedInDeviceWithAHub)
{
    chooseDevice();
    reply(countReply(QJsonArray{3}));
    EXPECT_EQ(counters(*board)[0], "3");
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), "lobby");
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));

    // The same device again changes nothing.
    board->curDeviceChange(dev.get());
    EXPECT_EQ(counters(*board)[0], "3");
    EXPECT_EQ(board->category(), 1);

    // A device that is not logged in clears the board and is not listened to;
    // the first device is not listened to either.
    DeviceIteminfo offline(false);
    offline.m_id = 8;
    offline.m_faceOperate = FaceOperateObj::createForDevice(&offline);
    board->curDeviceChange(&offline);
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    emit offline.SearchAISceneFaceCount(208, countReply(QJsonArray{5}), 0);
    reply(countReply(QJsonArray{6}));
    emit dev->m_faceOperate->AISceneShowPic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 1}}}}});
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));

    // No device after no device: the selector says so.
    board->curDeviceChange(nullptr);
    board->curDeviceChange(nullptr);
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), languageText(1694));
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));

    // A logged-in device without a hub gets nothing connected.
    DeviceIteminfo noHub(false);
    noHub.m_loggedIn = true;
    noHub.m_connStatus = 1;
    board->curDeviceChange(&noHub);
    emit noHub.SearchAISceneFaceCount(208, countReply(QJsonArray{5}), 0);
    EXPECT_EQ(counters(*board)[0], "0");
}

// A device chosen before its login (the saved one at start-up, or picked
// while it connects) is taken up once it logs in: listened to, named in the
// selector, its scene restored and its counts asked.
TEST_F(BoardTest, ADeviceChosenBeforeItsLoginIsTakenUpWhenItLogsIn)
{
    dev->m_loggedIn = false;
    dev->m_connStatus = 2;
    chooseDevice();
    ASSERT_EQ(board->currentDevice(), dev.get());
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    reply(countReply(QJsonArray{5}));
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));

    dev->m_loggedIn = true;
    dev->m_connStatus = 1;
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), "lobby");
    EXPECT_EQ(board->category(), 0);
    reply(countReply(QJsonArray{3}));
    EXPECT_EQ(counters(*board)[0], "3");
    const int humans = counters(*board)[1].toInt();
    emit dev->m_faceOperate->AISceneShowPic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 1}}}}});
    EXPECT_EQ(counters(*board)[1], QString::number(humans + 1));
    // A further status change of the same login starts no second chain.
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(counters(*board)[0], "3");
}

// The operator picked a recorder in the board: a connect or disconnect of
// any other device keeps the board on it, whatever device is saved.
TEST_F(BoardTest, APickedDeviceStaysThroughOtherDevicesStatusChanges)
{
    // The list goes before its records, which it does not own.
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    YdEquipmentModel site;
    for (qint64 id : {20, 21, 22}) {
        auto d = std::make_unique<DeviceIteminfo>(false);
        d->m_id = id;
        d->m_name = QStringLiteral("recorder %1").arg(id);
        d->m_devType = 3;
        d->m_loggedIn = true;
        d->m_connStatus = 1;
        d->m_supportFaceOp = true;
        d->m_channels << new ydChannelData(d.get());
        d->m_faceOperate = FaceOperateObj::createForDevice(d.get());
        site.addDevice(d.get(), false);
        devices.push_back(std::move(d));
    }
    Model_Settings::qsettings()->setValue("deviceid/sceneAttendance", 20);
    board = std::make_unique<ydAISceneFace>();
    ASSERT_EQ(board->currentDevice(), devices[0].get());
    ydSelectDeviceLabel *selector = board->form().m_pLabCustomName;
    QListWidget *list = selector->deviceList();
    ASSERT_EQ(list->count(), 3);
    selector->selectCurDev(list->item(1));
    ASSERT_EQ(board->currentDevice(), devices[1].get());
    emit devices[1]->SearchAISceneFaceCount(ydAISceneFace::kCountIndex, countReply(QJsonArray{4}), 0);
    ASSERT_EQ(counters(*board)[0], "4");
    site.emitDevConnectStatusChange(22);
    EXPECT_EQ(board->currentDevice(), devices[1].get());
    EXPECT_EQ(counters(*board)[0], "4");
    devices[2]->m_connStatus = 2;
    site.emitDevConnectStatusChange(22);
    EXPECT_EQ(board->currentDevice(), devices[1].get());
    EXPECT_EQ(counters(*board)[0], "4");
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), "recorder 21");
    board.reset();
}

TEST_F(BoardTest, LogoutMidChainClearsTheBoardAndDropsLateReplies)
{
    chooseDevice();
    reply(countReply(QJsonArray{2}));
    reply(countReply(QJsonArray{3}));
    board->appealAIScenePic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 1}}}}});
    ASSERT_EQ(counters(*board), QStringList({"2", "4", "0", "0"}));

    dev->m_loggedIn = false;
    dev->m_connStatus = 2;
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(board->form().m_AIsceneHuman->count(), 0);
    EXPECT_TRUE(board->channelList().isEmpty());
    // The motor-vehicle reply that was still out, and a push, come too late.
    reply(countReply(QJsonArray{8}));
    emit dev->m_faceOperate->AISceneShowPic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 2}}}}});
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(board->form().m_AIsceneVehicle->count(), 0);

    // Back on line the board takes the device up again with a new chain.
    dev->m_loggedIn = true;
    dev->m_connStatus = 1;
    emit board->form().m_pLabCustomName->setCurDevStatus();
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1688));
    EXPECT_EQ(board->category(), 0);
    reply(countReply(QJsonArray{1, 1}));
    EXPECT_EQ(counters(*board)[0], "2");
}

TEST_F(BoardTest, ADeletedDeviceLeavesNothingOnShow)
{
    chooseDevice();
    reply(countReply(QJsonArray{3}));
    board->appealAIScenePic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 2}}}}});
    ASSERT_EQ(counters(*board), QStringList({"3", "0", "1", "0"}));
    dev.reset();
    EXPECT_EQ(board->currentDevice(), nullptr);
    EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(board->form().m_AIsceneVehicle->count(), 0);
    EXPECT_EQ(board->form().m_pLabStatus->text(), languageText(1006));
    board->curDeviceChange(nullptr);
    EXPECT_EQ(board->form().m_pLabCustomName->currentText(), languageText(1694));
}

// The stored span is a choice ("1 day", "3 days", "this month"), not the
// two times of the moment it was made: a restore (a reconnect, another
// device and back, a restart) counts that choice up to now. Rows of older
// installations carry the same choice beside their times.
TEST_F(BoardTest, SceneComesBackFromTheTableAndIsSavedPerDevice)
{
    const QDateTime now(QDate(2026, 12, 18), QTime(14, 0));
    yd::ShiftedClock clock(now);
    yd::ScopedClock clockScope(clock);
    struct Case {
        const char *what;
        QString stored; // ChannelIDList of the stored row; null: no row
        int index;      // IndexTime of the stored row
        QList<int> channels;
        QDate start;
        int spanIndex;
    };
    const Case cases[] = {
        {"stored order, five days", "3-1", 4, {3, 1}, QDate(2026, 12, 14), 4},
        {"a number the device lacks adds nothing", "9-0", 4, {0}, QDate(2026, 12, 14), 4},
        {"one day chosen in the morning", "0", 0, {0}, QDate(2026, 12, 18), 0},
        {"this month", "2", 7, {2}, QDate(2026, 12, 1), 7},
        {"this year", "2", 8, {2}, QDate(2026, 1, 1), 8},
        {"no channel chosen keeps the span choice", "", 1, {0, 1, 2, 3}, QDate(2026, 12, 17), 1},
        {"no choice stored counts as today", "1", -1, {1}, QDate(2026, 12, 18), -1},
        {"no stored scene: all channels, today", QString(), 0, {0, 1, 2, 3}, QDate(2026, 12, 18), 0},
    };
    ydAttentdanceSceneTable *table = ydAttentdanceSceneTable::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(execBase("DELETE FROM TAttendanceScene"));
        if (!c.stored.isNull()) {
            YdAttendanceScene row;
            row.deviceId = 7;
            row.themeName = "lobby";
            row.channelIdList = c.stored;
            row.type = 2;
            // The times of the moment the span was chosen, days ago.
            row.startTime = "2026-12-01 00:00:00";
            row.endTime = "2026-12-01 09:00:00";
            row.indexTime = c.index;
            ASSERT_TRUE(table->insertScene(&row));
        }
        chooseDevice();
        QList<int> numbers;
        for (ydChannelData *ch : board->channelList())
            numbers << ch->channelIndex();
        EXPECT_EQ(numbers, c.channels);
        EXPECT_EQ(board->startTime(), QDateTime(c.start, QTime(0, 0)));
        EXPECT_GE(board->endTime(), now);
        EXPECT_LT(board->endTime(), now.addSecs(60));
        EXPECT_EQ(board->spanIndex(), c.spanIndex);
        // The video widget gets the channels a second later.
        EXPECT_TRUE(board->form().widget->selectedChannels().isEmpty());
        ASSERT_TRUE(yd::test::waitUntil([&] { return board->form().widget->selectedChannels() == board->channelList(); }));
    }

    // The chooser's choice is stored; a second save updates the same row,
    // also for a device without a name, so the newest choice comes back.
    for (const QString &name : {QStringLiteral("lobby"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(execBase("DELETE FROM TAttendanceScene"));
        dev->m_name = name;
        board->saveCurChnInfo({chans[2], chans[0]});
        board->saveCurChnInfo({chans[1]});
        EXPECT_EQ(scalarBase("SELECT COUNT(*) FROM TAttendanceScene WHERE DeviceID = 7").toInt(), 1);
        std::unique_ptr<YdAttendanceScene> row(table->getScene(7, 2));
        EXPECT_EQ(row->channelIdList, "1");
        EXPECT_EQ(row->themeName, name);
        EXPECT_EQ(row->groupIdList, "");
        EXPECT_EQ(row->startTime, formatDateTime(board->startTime(), "yyyy-MM-dd hh:mm:ss"));
    }
    // Another scene type of the device is another row.
    std::unique_ptr<YdAttendanceScene> other(table->getScene(7, 1));
    EXPECT_EQ(other->id, 0);
    EXPECT_TRUE(other->channelIdList.isEmpty());
}

TEST_F(BoardTest, SpanDialogSetsTheSpanSavesItAndStartsANewChain)
{
    board = std::make_unique<ydAISceneFace>();
    board->setSearchDays();
    EXPECT_EQ(toastText(), languageText(621));

    board->curDeviceChange(dev.get());
    reply(countReply(QJsonArray{5}));
    int presetSeen = -2;
    QDateTime now(QDate(2026, 12, 19), QTime(15, 0));
    board->setSpanDialogRunner([&](ydAISceneFaceSearch *content) {
        presetSeen = content->spanIndex();
        content->setClock([&] { return now; });
        content->form().m_pComTime->setCurrentIndex(ydAISceneFaceSearch::SpanLastSevenDays);
        content->saveSearchTime();
        return 1;
    });
    board->setSearchDays();
    EXPECT_EQ(presetSeen, 0);
    EXPECT_EQ(board->spanIndex(), int(ydAISceneFaceSearch::SpanLastSevenDays));
    EXPECT_EQ(board->endTime(), now);
    EXPECT_EQ(board->startTime(), ydAISceneFaceSearch::spanStart(ydAISceneFaceSearch::SpanLastSevenDays, now));
    EXPECT_EQ(board->category(), 0);
    EXPECT_EQ(counters(*board)[0], "0"); // the new span's chain starts from zero
    std::unique_ptr<YdAttendanceScene> row(ydAttentdanceSceneTable::instance()->getScene(7, 2));
    EXPECT_EQ(row->indexTime, int(ydAISceneFaceSearch::SpanLastSevenDays));

    // Cancelled: nothing changes; the stored index is preset next time.
    board->setSpanDialogRunner([&](ydAISceneFaceSearch *content) {
        presetSeen = content->spanIndex();
        return 0;
    });
    board->setSearchDays();
    EXPECT_EQ(presetSeen, int(ydAISceneFaceSearch::SpanLastSevenDays));
    EXPECT_EQ(board->endTime(), now);
}

TEST_F(BoardTest, SpanDialogRunsModallyInTheLooksFrameAndItsOkTakesTheSpan)
{
    struct Case {
        AISceneLook look;
        const char *style;
    };
    const Case cases[] = {
        {AISceneLook::Standard,
         "QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}"},
        {AISceneLook::WhiteGreen, ".Dialog_Base{background-color: #ffffff; border:1px solid #00b450;}"},
        {AISceneLook::Tangerine,
         "QLabel{ color:#ffffff} .Dialog_Base{background-color: #2b3741; border:1px solid #ef5b11;}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.look));
        aiscenetest::LookScope scope(c.look);
        chooseDevice();
        QString title, style;
        bool modal = false;
        QTimer::singleShot(100, [&] {
            auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!frame)
                return;
            title = frame->titleBar()->titleLabel()->text();
            style = frame->styleSheet();
            modal = frame->windowModality() == Qt::ApplicationModal;
            auto *content = qobject_cast<ydAISceneFaceSearch *>(frame->content());
            content->form().m_pComTime->setCurrentIndex(ydAISceneFaceSearch::SpanThisMonth);
            QTest::mouseClick(content->form().m_pBtnOK, Qt::LeftButton);
        });
        board->setSearchDays();
        EXPECT_EQ(title, languageText(1224));
        EXPECT_EQ(style, c.style);
        EXPECT_TRUE(modal);
        EXPECT_EQ(board->spanIndex(), int(ydAISceneFaceSearch::SpanThisMonth));
        EXPECT_EQ(board->startTime(), QDateTime(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1),
                                                QTime(0, 0)));
    }
}

// Stored times that cross (a clock set back since they were stored) are no
// span of the board's: the stored choice counts up to now, and the counts
// are asked.
TEST_F(BoardTest, StoredTimesThatCrossStillCountTheStoredChoice)
{
    const QDateTime now(QDate(2026, 12, 18), QTime(14, 0));
    yd::ShiftedClock clock(now);
    yd::ScopedClock clockScope(clock);
    YdAttendanceScene row;
    row.deviceId = 7;
    row.themeName = "lobby";
    row.channelIdList = "0";
    row.type = 2;
    row.startTime = "2026-12-18 00:00:00";
    row.endTime = "2026-12-17 00:00:00";
    row.indexTime = 2;
    ASSERT_TRUE(ydAttentdanceSceneTable::instance()->insertScene(&row));
    chooseDevice();
    EXPECT_NE(toastText(), languageText(1237));
    EXPECT_EQ(board->startTime(), QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    EXPECT_GE(board->endTime(), now);
    reply(countReply(QJsonArray{4}));
    EXPECT_EQ(counters(*board)[0], "4");
    EXPECT_EQ(board->category(), 1);
}

// "Today" and the other spans end at midnight: the board counts the chosen
// span of the new day from zero, and what the recorder pushes afterwards
// adds to that.
TEST_F(BoardTest, TheSpanMovesOnAtMidnightWithANewCountChain)
{
    struct Case {
        const char *what;
        int index;
        QDate day;   // that ends
        QDate start; // of the new day's span
    };
    const Case cases[] = {
        {"today", 0, QDate(2026, 12, 18), QDate(2026, 12, 19)},
        {"the last three days", 2, QDate(2026, 12, 18), QDate(2026, 12, 17)},
        {"this month", 7, QDate(2026, 12, 18), QDate(2026, 12, 1)},
        {"this month, on its last day", 7, QDate(2026, 12, 31), QDate(2027, 1, 1)},
        {"this year, into the next", 8, QDate(2026, 12, 31), QDate(2027, 1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QDate day = c.day;
        yd::ShiftedClock clock(QDateTime(day, QTime(23, 59, 0)));
        yd::ScopedClock clockScope(clock);
        ASSERT_TRUE(execBase("DELETE FROM TAttendanceScene"));
        YdAttendanceScene row;
        row.deviceId = 7;
        row.themeName = "lobby";
        row.channelIdList = "0";
        row.type = 2;
        row.indexTime = c.index;
        ASSERT_TRUE(ydAttentdanceSceneTable::instance()->insertScene(&row));
        chooseDevice();
        for (int n : {3, 1, 2, 5})
            reply(countReply(QJsonArray{n}));
        board->appealAIScenePic(0, QJsonObject{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 2}}}}});
        ASSERT_EQ(counters(*board), QStringList({"3", "1", "3", "5"}));
        const QDateTime before = board->startTime();
        QTest::qWait(1200);
        EXPECT_EQ(board->startTime(), before) << "no new chain within the day";
        clock.advance(61 * 1000);
        const QDate next = day.addDays(1);
        ASSERT_TRUE(yd::test::waitUntil([&] { return board->endTime().date() == next; }, 3000));
        EXPECT_EQ(board->startTime(), QDateTime(c.start, QTime(0, 0)));
        EXPECT_EQ(counters(*board), QStringList({"0", "0", "0", "0"}));
        EXPECT_EQ(board->category(), 0);
        reply(countReply(QJsonArray{1}));
        EXPECT_EQ(counters(*board)[0], "1");
        board.reset();
    }
}

TEST_F(BoardTest, TunnelCountRepliesReachTheBoardThroughTheHubByTheirOwnId)
{
    dev->m_portType = 2; // reachable only through the SDK session
    chooseDevice();
    auto tunnel = [&](const QString &msgId, const QJsonObject &data) {
        QJsonObject d = data;
        d.insert("MsgId", msgId);
        const QJsonObject reply{{"result", "success"}, {"data", d}};
        dev->m_faceOperate->routeTunnelReply(QJsonDocument(reply).toJson(QJsonDocument::Compact), dev.get());
    };
    const QString first = board->tunnelMsgId();
    ASSERT_TRUE(first.startsWith(ydAISceneFace::kCountMsgIdPrefix));
    tunnel(first, {{"Result", 0}, {"Count", QJsonArray{4, 4}}});
    const QString second = board->tunnelMsgId();
    EXPECT_NE(second, first);
    // The first reply again is not the human count.
    tunnel(first, {{"Result", 0}, {"Count", QJsonArray{7}}});
    EXPECT_EQ(counters(*board), QStringList({"8", "0", "0", "0"}));
    tunnel(second, {{"Result", 0}, {"Count", QJsonArray{1}}});
    EXPECT_EQ(counters(*board), QStringList({"8", "1", "0", "0"}));
    // A refusal ends the chain (the hub says so); another page's reply is
    // not the board's.
    tunnel(board->tunnelMsgId(), {{"Result", 2}, {"Count", QJsonArray{9}}});
    tunnel("EmapTracking_x_ZEZ", {{"Result", 0}, {"Count", QJsonArray{9}}});
    EXPECT_EQ(counters(*board), QStringList({"8", "1", "0", "0"}));
    EXPECT_EQ(board->category(), 2);

    // A chain whose reply never came does not block the next one.
    board->restoreScene();
    tunnel(board->tunnelMsgId(), {{"Result", 0}, {"Count", QJsonArray{2}}});
    EXPECT_EQ(counters(*board), QStringList({"2", "0", "0", "0"}));
    EXPECT_EQ(board->category(), 1);
}

// A web server that holds every request until the test answers it, so that
// replies can come in the order a slow recorder sends them.
class HoldingServer : public RequestServer {
public:
    int received() const { return requests.size(); }
    // Answers request `i` (0-based, in order of arrival) with `body`.
    void answer(int i, const QJsonObject &body)
    {
        QTcpSocket *s = requests.value(i);
        if (!s || s->state() != QAbstractSocket::ConnectedState)
            return;
        reply(s, QJsonDocument(body).toJson(QJsonDocument::Compact));
        s->flush();
    }

protected:
    void onRequest(QTcpSocket *s, const QByteArray &) override { requests << s; }

private:
    QList<QTcpSocket *> requests;
};

TEST_F(BoardTest, ACountReplyOfAChainLeftBehindIsNotTakenForTheNewOne)
{
    // The ways the board leaves its device and comes back to it while the
    // first face count is still out.
    const struct {
        const char *what;
        std::function<void(ydAISceneFace &, DeviceIteminfo &)> leaveAndReturn;
    } cases[] = {
        {"another choice and back",
         [](ydAISceneFace &b, DeviceIteminfo &d) {
             b.curDeviceChange(nullptr);
             b.curDeviceChange(&d);
         }},
        {"logout and login",
         [](ydAISceneFace &b, DeviceIteminfo &d) {
             d.m_loggedIn = false;
             d.m_connStatus = 2;
             emit b.form().m_pLabCustomName->setCurDevStatus();
             d.m_loggedIn = true;
             d.m_connStatus = 1;
             emit b.form().m_pLabCustomName->setCurDevStatus();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HoldingServer recorder;
        ASSERT_NE(recorder.port(), 0);
        // The manager goes with the client, after the client's own clean-up.
        auto *nam = new QNetworkAccessManager;
        dev->m_address = "127.0.0.1";
        dev->m_webPort = recorder.port();
        dev->m_portType = 0;
        delete dev->m_httpObj;
        dev->m_httpObj = new httpObj(dev.get(), dev.get(), nam);
        nam->setParent(dev->m_httpObj);
        QObject::connect(dev->m_httpObj, &httpObj::HttpResp, dev.get(), &DeviceIteminfo::recHttpResp);
        chooseDevice();
        ASSERT_TRUE(yd::test::waitUntil([&] { return recorder.received() == 1; }));
        c.leaveAndReturn(*board, *dev);
        ASSERT_TRUE(yd::test::waitUntil([&] { return recorder.received() == 2; }));
        // The recorder answers both, the old one first.
        recorder.answer(0, countReply(QJsonArray{7}));
        QTest::qWait(200);
        recorder.answer(1, countReply(QJsonArray{4}));
        ASSERT_TRUE(yd::test::waitUntil([&] { return recorder.received() == 3; }));
        QTest::qWait(200);
        // The new chain's face count is shown as faces, and nothing as humans.
        EXPECT_EQ(counters(*board), QStringList({"4", "0", "0", "0"}));
        EXPECT_EQ(board->category(), ydAISceneFace::Human);
        EXPECT_EQ(recorder.received(), 3);
        board.reset();
    }
}

TEST_F(BoardTest, ShowSwitchesHideTheirPanelsAndTheVehicleRowsShareTheScrollArea)
{
    chooseDevice();
    board->resize(1400, 900);
    board->show();
    const ydAISceneFace::Form &f = board->form();
    auto click = [](QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); };

    click(f.m_pBtnFaceShow);
    EXPECT_FALSE(f.m_AIsceneFace->isVisible());
    EXPECT_FALSE(f.m_pLabFaceShow->isVisible());
    EXPECT_TRUE(f.m_pLabPanelLeft->isVisible()); // the human panel is still on
    click(f.m_pBtnHumanShow);
    EXPECT_FALSE(f.m_pLabPanelLeft->isVisible());
    click(f.m_pBtnFaceShow);
    EXPECT_TRUE(f.m_pLabPanelLeft->isVisible());
    EXPECT_EQ(board->switchIcons().mid(0, 2),
              QStringList({"AIScene/vhdappfaceswitch_on", "AIScene/vhdapphumanswitch_off"}));

    click(f.m_pBtnVehicleShow);
    EXPECT_FALSE(f.m_AIsceneVehicle->isVisible());
    EXPECT_TRUE(f.scrollArea->isVisible());
    EXPECT_EQ(f.scrollArea->maximumHeight(), 180);
    click(f.m_pBtnNoVehicleShow);
    EXPECT_FALSE(f.scrollArea->isVisible());
    EXPECT_FALSE(f.widget->panelTopVisible());
    click(f.m_pBtnNoVehicleShow);
    EXPECT_TRUE(f.scrollArea->isVisible());
    EXPECT_TRUE(f.widget->panelTopVisible());
    EXPECT_EQ(f.scrollArea->maximumHeight(), 180); // one row back: the height stays
    click(f.m_pBtnVehicleShow);
    EXPECT_EQ(f.scrollArea->maximumHeight(), 300);
    EXPECT_EQ(board->switchIcons().mid(2),
              QStringList({"AIScene/vhdappcarswitch_on", "AIScene/vhdapprideswitch_on"}));
}

TEST_F(BoardTest, LooksColourTheClockAndTheStatus)
{
    struct Case {
        AISceneLook look;
        const char *time;
        const char *week;
        const char *online;
        const char *offline;
    };
    const Case cases[] = {
        {AISceneLook::Standard, "font-size: 50px; color:#30a0f8;", "font-size: 25px; color:#30a0f8;",
         "font-size: 30px; color:#30a0f8;", "font-size: 30px; color:#ff0000;"},
        {AISceneLook::LightOrange, "font-size: 50px; color:#fa4616;", "font-size: 20px; color:#fa4616;",
         "font-size: 30px; color:#fa4616", "font-size: 30px; color:#708090"},
        {AISceneLook::Red, "font-size: 50px; color:#de1f26;", "font-size: 25px; color:#de1f26;",
         "font-size: 30px; color:#009300", "font-size: 30px; color:#ff0000;"},
        {AISceneLook::Violet, "font-size: 50px; color:#a52dfb;", "font-size: 25px; color:#a52dfb;",
         "font-size: 30px; color:#a830fd", "font-size: 30px; color:#ff0000;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.look));
        aiscenetest::LookScope scope(c.look);
        board = std::make_unique<ydAISceneFace>();
        EXPECT_EQ(board->form().m_pLabTime->styleSheet(), c.time);
        EXPECT_EQ(board->form().m_pLabWeek->styleSheet(), c.week);
        EXPECT_EQ(board->form().m_pLabStatus->styleSheet(), c.offline);
        board->curDeviceChange(dev.get());
        EXPECT_EQ(board->form().m_pLabStatus->styleSheet(), c.online);
    }
    // The clock: date, time and the weekday's text.
    board->showTime();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(board->form().m_pLabDate->text(), formatDate(today, "yyyy-MM-dd"));
    EXPECT_EQ(board->form().m_pLabWeek->text(), languageText(1553 + today.dayOfWeek() - 1));
}

} // namespace
