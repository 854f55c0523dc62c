// The PTZ window against a simulated camera reached over its web API: the
// page the range answer chooses, commands reaching the device with the
// chosen speed, presets read back, refused commands, and reply routing.

#include "ptz_fixture.h"
#include "presetcruisemodel.h"
#include "ptzcontrolwidget.h"
#include "ptzcontrolwidgetver2.h"
#include "ptzpushbutton.h"
#include "previewptz.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydptzwindow.h"
#include "httpobj.h"
#include "ydnetworkserial.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ptztest::PtzHttpSim;

class PtzRoad : public PtzHttpSim {
protected:
    // Waits until the client is idle and no control command waits its turn.
    bool settle(int ms = 10000)
    {
        return yd::test::waitUntil(
            [&] { return device->m_httpObj->pendingCount() == 0 && (!win || !win->controlBusy()); }, ms);
    }
    void TearDown() override
    {
        win.reset();
        PtzHttpSim::TearDown();
    }
    // Opens the window for channel n and waits for the range answer.
    bool open(int n)
    {
        if (!win)
            win = std::make_unique<YdPtzWindow>();
        win->openForChannel(channels.at(n));
        // The lens page keeps polling while it is shown: wait for the page,
        // not for an idle client.
        return yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000);
    }
    QJsonObject lastCommand()
    {
        const QJsonArray c = commands();
        return c.isEmpty() ? QJsonObject() : c.last().toObject();
    }
    std::unique_ptr<YdPtzWindow> win;
    // A second device record (id `id`, one channel) on the same simulated
    // web face, known to the environment.
    DeviceIteminfo *secondDevice(int id)
    {
        auto *other = new DeviceIteminfo(true);
        other->m_portType = 0;
        other->m_devType = 3;
        other->m_id = id;
        other->m_address = "127.0.0.1";
        other->m_webPort = device->m_webPort;
        other->m_password = device->m_password;
        other->m_channelNum = 1;
        other->m_httpObj = new httpObj(other, other, &nam);
        other->m_serial = new YdNetworkSerial(other, other->m_httpObj);
        QObject::connect(other->m_httpObj, &httpObj::HttpResp, other, &DeviceIteminfo::recHttpResp);
        env.addDevice(other);
        return other;
    }
};

TEST_F(PtzRoad, RangeAnswerChoosesThePageOfEachChannel)
{
    struct Case {
        int channel;
        int page;
        QString query; // the state query that follows ("" none)
    } cases[] = {{0, 1, ""}, {1, 0, "/API/PreviewChannel/PTZ/Get"}, {2, 2, "/API/PreviewChannel/PTZ/Get"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        sim.command("http_api", "clear");
        ASSERT_TRUE(open(c.channel));
        EXPECT_EQ(win->currentPage(), c.page);
        EXPECT_TRUE(win->dialog()->isVisible());
        if (!c.query.isEmpty()) {
            EXPECT_TRUE(yd::test::waitUntil([&] { return requestCount(c.query) >= 1; }, 5000));
        }
        win->hidePtzDialog();
        ASSERT_TRUE(settle());
    }
}

// A dome with a PTZ version newer than any this client knows gets the
// newest panel; a version that reads as none says so instead of opening
// nothing without a word.
TEST_F(PtzRoad, AnUnknownPtzVersionOpensTheNewestPanelOrSaysWhy)
{
    struct Case {
        const char *version;
        bool shown;
    } cases[] = {{"4.0", true}, {"2.5", true}, {"beta", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QJsonObject range{{"ptz_direction_control", QJsonObject{{"x", 1}}},
                                {"ptz_version", c.version},
                                {"speed", QJsonObject{{"min", 1}, {"max", 100}}}};
        sim.command("http_api", "ptz", {{"set", QJsonObject{{"range", QJsonObject{{"CH1", range}}}}}});
        sim.command("http_api", "clear");
        env.toasts.clear();
        ASSERT_TRUE(open(0)) << "the request stays open";
        EXPECT_EQ(win->dialog()->isVisible(), c.shown);
        const QString told = languageText(3517).arg(QLatin1String(c.version));
        EXPECT_EQ(env.sawToast(told), !c.shown);
        if (c.shown) {
            EXPECT_EQ(win->currentPage(), 2);
            EXPECT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") >= 1; }, 5000))
                << "the panel reads the camera's state";
        }
        win->hidePtzDialog();
        ASSERT_TRUE(settle());
    }
}

// A dwell time set in the table belongs to that camera's preset: turned to
// another dome whose state lists its presets without times, the window
// shows that dome's presets with their default time, not the first one's.
TEST_F(PtzRoad, DwellTimesStayWithTheCameraTheyWereSetFor)
{
    const QJsonObject dome{{"ptz_direction_control", QJsonObject{{"x", 1}}},
                           {"ptz_version", "2.0"},
                           {"speed", QJsonObject{{"min", 1}, {"max", 100}}},
                           {"advanced_mode", QJsonObject{{"items", QJsonArray{"Mode_Preset_Point"}}}},
                           {"preset_point_cruise_btn", QJsonObject{{"items", QJsonArray{"Ptz_Cmd_Cruise"}}}}};
    sim.command("http_api", "ptz",
                {{"set", QJsonObject{{"range", QJsonObject{{"CH1", dome}}}, {"no_times", QJsonArray{"CH1"}}}}});
    ASSERT_TRUE(open(2));
    ASSERT_EQ(win->currentPage(), 2);
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    presetCruiseModel *model = panel->presetModel();
    ASSERT_TRUE(yd::test::waitUntil([&] { return model->rowCount() >= 8; }, 5000));
    QTableView *table = panel->presetTable();
    table->edit(model->index(0, 2));
    auto *editor = table->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "60");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(yd::test::waitUntil([&] { return model->presetTime(0) == 60; }, 2000));
    ASSERT_TRUE(settle());

    sim.command("http_api", "clear");
    ASSERT_TRUE(open(0));
    ASSERT_EQ(win->currentPage(), 2);
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") >= 1; }, 5000));
    ASSERT_TRUE(settle());
    ASSERT_GE(model->rowCount(), 8);
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(model->presetTime(row), presetCruiseModel::defaultPresetTime()) << "row " << row;
    win->hidePtzDialog();
}

TEST_F(PtzRoad, DirectionsAndLensButtonsReachTheDeviceWithTheChosenSpeed)
{
    ASSERT_TRUE(open(0));
    PTZControlWidget *panel = win->ptzPage();
    panel->speedSlider()->setValue(37);
    QTest::mousePress(panel->pad(), Qt::LeftButton, {}, QPoint(72, 10));
    QTest::mouseRelease(panel->pad(), Qt::LeftButton, {}, QPoint(72, 10));
    QTest::mousePress(panel->pad(), Qt::LeftButton, {}, QPoint(24, 120));
    QTest::mouseRelease(panel->pad(), Qt::LeftButton, {}, QPoint(24, 120));
    for (int type = 10; type <= 15; ++type) {
        QTest::mousePress(panel->lensButton(type), Qt::LeftButton);
        QTest::mouseRelease(panel->lensButton(type), Qt::LeftButton);
    }
    ASSERT_TRUE(settle());
    const QStringList expected = {"Ptz_Cmd_Up",        "Ptz_Cmd_DownLeft", "Ptz_Cmd_ZoomAdd", "Ptz_Cmd_ZoomMinus",
                                  "Ptz_Cmd_FocusMinus", "Ptz_Cmd_FocusAdd", "Ptz_Cmd_IrisAdd", "Ptz_Cmd_IrisMinus"};
    const QJsonArray got = commands();
    ASSERT_EQ(got.size(), expected.size() * 2);
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject d = got.at(i).toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(d.value("cmd").toString(), expected.at(i / 2));
        EXPECT_EQ(d.value("state").toString(), i % 2 ? QStringLiteral("Stop") : QStringLiteral("Start"));
        EXPECT_EQ(d.value("speed").toInt(), 37);
        EXPECT_EQ(d.value("channel").toString(), QStringLiteral("CH1"));
        EXPECT_EQ(d.value("zoom_slider").toInt(), 50);
        EXPECT_EQ(d.value("focus_step").toInt(), 1);
    }
    EXPECT_TRUE(channelState("CH1").value("moving").isNull());
}

TEST_F(PtzRoad, PresetsSetCalledAndClearedAreReadBack)
{
    ASSERT_TRUE(open(0));
    PTZControlWidget *panel = win->ptzPage();
    panel->presetTable()->setCurrentCell(4, 0);
    panel->intervalBox()->setValue(20);
    QTest::mouseClick(panel->setButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    const QJsonObject presets = channelState("CH1").value("presets").toObject();
    ASSERT_EQ(presets.keys(), QStringList{"5"});
    EXPECT_EQ(presets.value("5").toObject().value("time").toInt(), 20);
    // The table shows it once the device confirmed.
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->presetIsSet(4); }, 5000));
    EXPECT_EQ(ptzPresetBook(channels[0]).presetNumbers, QList<int>{5});

    QTest::mouseClick(panel->callButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH1").value("last_call").toInt(), 5);
    EXPECT_EQ(ptzEnv.logged.count(channels[0]), 1);

    QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(channelState("CH1").value("presets").toObject().isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !panel->presetIsSet(4); }, 5000));
    EXPECT_TRUE(ptzPresetBook(channels[0]).presetTimes.isEmpty());
    forgetPtzPresetBook(channels[0]);
}

TEST_F(PtzRoad, RefusedCommandsAreShownAndThePanelKeepsTheDeviceState)
{
    ASSERT_TRUE(open(0));
    PTZControlWidget *panel = win->ptzPage();
    setFail({{"Ptz_Cmd_Cruise", "preset cruise busy"}, {"Ptz_Cmd_AddPreset", "preset memory full"},
             {"Ptz_Cmd_Up", "motor fault"}});
    QTest::mouseClick(panel->cruisePlayButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->cruisePlayButton()->isEnabled());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->cruisePlayButton()->isEnabled(); }, 5000));
    EXPECT_FALSE(panel->cruiseStopButton()->isEnabled());
    EXPECT_TRUE(env.sawToast("preset cruise busy"));

    panel->presetTable()->setCurrentCell(2, 0);
    QTest::mouseClick(panel->setButton(), Qt::LeftButton);
    QTest::mousePress(panel->pad(), Qt::LeftButton, {}, QPoint(72, 10));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return env.sawToast("motor fault"); }, 5000));
    EXPECT_TRUE(env.sawToast("preset memory full"));
    EXPECT_FALSE(panel->presetIsSet(2));
    EXPECT_TRUE(ptzPresetBook(channels[0]).presetTimes.isEmpty());
}

// The camera never answers one of the window's requests: once the
// request's time is up the operator is told the operation failed, no
// success shows, and the same request goes out and is answered once the
// camera answers again.
TEST_F(PtzRoad, ACameraThatNeverAnswersIsToldAndTheWindowStaysUsable)
{
    previewtest::ShortHttpTimeout shortTimeout(1000);
    const QString rangePath = "/API/PreviewChannel/PTZ/Range", getPath = "/API/PreviewChannel/PTZ/Get",
                  controlPath = "/API/PreviewChannel/PTZ/Control";
    const QString failed = languageText(2769);
    const auto setMode = [&](const QString &path, const QJsonObject &mode) {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    };
    const auto count = [&](bool success, const QString &text) {
        int n = 0;
        for (const auto &t : env.toasts)
            n += t.success == success && (text.isEmpty() || t.text == text);
        return n;
    };
    struct Case {
        const char *why;
        int channel;
        QString silentPath;
        bool silentOnOpen; // the request goes out as the window opens
        std::function<void()> act;
    } cases[] = {
        {"the range", 0, rangePath, true, [&] { win->openForChannel(channels[0]); }},
        {"a direction", 0, controlPath, false, [&] { win->ptzNormalRes(1, true, 50, "Ptz_Cmd_Up"); }},
        {"a preset set", 0, controlPath, false, [&] { win->ptzPresetRes(3, 16, 20, 50, 0, QString()); }},
        {"the panel state", 2, getPath, true, [&] { win->queryPtzState(PtzIndex::PanelState); }},
        {"a lens position", 1, controlPath, false, [&] { win->ptzNormalRes(0, true, 50, "Ptz_Btn_Default"); }},
    };
    int gate = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        win.reset();
        env.toasts.clear();
        // A gate nobody opens: the request waits until the simulator stops.
        const QJsonObject silent{{"mode", "auto"}, {"gate", QString("never%1").arg(++gate)}};
        if (c.silentOnOpen)
            setMode(c.silentPath, silent);
        win = std::make_unique<YdPtzWindow>();
        win->openForChannel(channels.at(c.channel));
        if (!c.silentOnOpen) {
            ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
            setMode(c.silentPath, silent);
            c.act();
        }
        ASSERT_TRUE(yd::test::waitUntil([&] { return count(false, failed) >= 1; }, 10000));
        // The lens page polls while it is shown.
        win->hidePtzDialog();
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(count(false, QString()), 1);
        EXPECT_EQ(count(true, QString()), 0);

        // The camera answers again: the same request goes out and is answered.
        setMode(c.silentPath, {{"mode", "auto"}});
        env.toasts.clear();
        const int before = requestCount(c.silentPath);
        if (!c.silentOnOpen) {
            win->openForChannel(channels.at(c.channel));
            ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
        }
        c.act();
        ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount(c.silentPath) > before; }, 10000));
        win->hidePtzDialog();
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        EXPECT_EQ(count(false, QString()), 0);
    }
}

TEST_F(PtzRoad, WithoutThePtzRightNothingLeaves)
{
    ptztest::denyPtz(env, {2000});
    win = std::make_unique<YdPtzWindow>();
    win->openForChannel(channels[0]);
    win->ptzNormalRes(1, true, 50, "Ptz_Cmd_Up");
    win->ptzPresetRes(3, 16, 20, 50, 0, QString());
    win->ptzCruiseRes(15, true, 50);
    win->setPTZconSlot(R"({"AFMode": 1})");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(ptzEnv.lensMessages.isEmpty());
    EXPECT_EQ(requestCount("/API/PreviewChannel/PTZ/Range"), 0);
    EXPECT_TRUE(commands().isEmpty());
    int refused = 0;
    for (const auto &t : env.toasts)
        refused += t.text == languageText(180) && !t.success;
    EXPECT_EQ(refused, 5);
    EXPECT_FALSE(win->dialog()->isVisible());
}

TEST_F(PtzRoad, SecondGenerationCommandsCarryTheirKeys)
{
    ASSERT_TRUE(open(2));
    struct Case {
        PtzParamVer2 p;
        QJsonObject has;
        QStringList absent;
    };
    auto rect = [](QString cmd, int vertex) {
        PtzParamVer2 p;
        p.cmd = cmd;
        p.rect = QRect(QPoint(10, 20), QPoint(110, 80)); // the corners as the senders set them
        p.vertex = vertex;
        return p;
    };
    auto watch = [](QString mode, QString num) {
        PtzParamVer2 p;
        p.cmd = "Ptz_WatchMode_Save";
        p.watchModeMode = mode;
        p.watchModeNum = num;
        p.watchModeTime = 30;
        return p;
    };
    PtzParamVer2 pattern;
    pattern.cmd = "Ptz_Pattern_CruiseStart";
    pattern.patternScanNumber = 2;
    pattern.speed = 40;
    PtzParamVer2 line;
    line.cmd = "Ptz_LineScan_CruiseStart";
    line.lineScanSpeed = "5";
    line.speed = 60;
    const Case cases[] = {
        {rect("Ptz_3DPosition", 2), {{"x1", 110}, {"x2", 10}, {"y1", 80}, {"y2", 20}, {"state", "Stop"}}, {"speed"}},
        {rect("Ptz_QuickUse_3DPosition", 0), {{"x1", 10}, {"y1", 20}}, {"zoom_step"}},
        {rect("Ptz_3DPosition", 7), {{"state", "Stop"}}, {"x1", "y2"}},
        {watch("Mode_Default_Cruise", "3"), {{"watch_mode_time", 30}}, {"watch_mode_num"}},
        {watch("Mode_Watch_Point", "3"), {{"watch_mode_num", 3}}, {}},
        {watch("Mode_Line_Scan", "2"), {{"watch_mode_num", "2"}}, {}},
        {pattern, {{"pattern_scan_number", 2}, {"speed", 40}, {"zoom_slider", 50}}, {"state"}},
        {line, {{"line_scan_speed", "5"}, {"speed", 60}}, {"state"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p.cmd.toStdString());
        win->ptzNormalResVer2(&c.p);
        ASSERT_TRUE(settle());
        const QJsonObject d = lastCommand();
        EXPECT_EQ(d.value("cmd").toString(), c.p.cmd);
        EXPECT_EQ(d.value("channel").toString(), QStringLiteral("CH3"));
        for (auto it = c.has.begin(); it != c.has.end(); ++it)
            EXPECT_EQ(d.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &k : c.absent)
            EXPECT_FALSE(d.contains(k)) << k.toStdString();
    }
}

TEST_F(PtzRoad, TheNewerPanelsRectangleGoesOutWithItsOwnCorners)
{
    // From the drawn rectangle to the wire: the scaled corners, not one
    // device unit more.
    ASSERT_TRUE(open(2));
    ASSERT_TRUE(settle());
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    panel->set3DButtonChecked(true);
    ASSERT_TRUE(panel->threeDOn());
    const float fx = float(panel->xExtent()) / 400.0f, fy = float(panel->yExtent()) / 300.0f;
    panel->recvPtzBoundRect(QRect(QPoint(10, 20), QPoint(110, 220)), 400, 300, 0);
    ASSERT_TRUE(settle());
    const QJsonObject sent = lastCommand();
    EXPECT_EQ(sent.value("cmd").toString(), QStringLiteral("Ptz_QuickUse_3DPosition"));
    EXPECT_EQ(sent.value("x1").toInt(), int(10.0f * fx));
    EXPECT_EQ(sent.value("y1").toInt(), int(20.0f * fy));
    EXPECT_EQ(sent.value("x2").toInt(), int(110.0f * fx));
    EXPECT_EQ(sent.value("y2").toInt(), int(220.0f * fy));
}

TEST_F(PtzRoad, CommandsGoOnAfterTheClientDroppedTheOneInFlight)
{
    // The repeated-401 logout aborts every request of the client without an
    // answer: the window must not wait for the command that was in flight.
    ASSERT_TRUE(open(2));
    ASSERT_TRUE(settle());
    const int before = commands().size();
    PtzParamVer2 reset;
    reset.cmd = QStringLiteral("Ptz_Cmd_PtzReset");
    win->ptzNormalResVer2(&reset);
    ASSERT_TRUE(win->controlBusy());
    device->m_httpObj->abortAll();
    win->ptzNormalResVer2(&reset);
    ASSERT_TRUE(yd::test::waitUntil([&] { return commands().size() > before; }, 5000)) << "the next command went out";
    ASSERT_TRUE(settle());
}

TEST_F(PtzRoad, CoaxialKeysAndResetGoOutAsTheirCommands)
{
    ASSERT_TRUE(open(0));
    win->ptzUtcProtocol(2, "COAX1"); // up-right has no coaxial key
    win->ptzUtcProtocol(5, "COAX2");
    win->ptzNormalRes(0, true, 50, "Ptz_QuickUse_PtzReset");
    ASSERT_TRUE(settle());
    const QJsonArray c = commands();
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c.at(0).toObject(),
              (QJsonObject{{"channel", "CH1"}, {"utc_cmd", "Coax_Cmd_Menu"}, {"utc_protocol", "COAX2"}}));
    EXPECT_FALSE(c.at(1).toObject().contains("state"));
    // The reset reply asks for the panel state again.
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") >= 1; }, 5000));
}

TEST_F(PtzRoad, LensPageSendsItsValuesAndPollsWhileVisible)
{
    ASSERT_TRUE(open(1));
    ASSERT_EQ(win->currentPage(), 0);
    previewPTZ *lens = win->lensPage();
    sim.command("http_api", "ptz", {{"clear", true}});
    sim.command("http_api", "clear");
    lens->zoomSteps()->setCurrentIndex(1);
    QTest::mousePress(lens->zoomPlus(), Qt::LeftButton);
    QTest::mouseRelease(lens->zoomPlus(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Control/Progress") >= 3; },
                                    5000));
    const QJsonArray c = commands();
    ASSERT_GE(c.size(), 2);
    EXPECT_EQ(c.at(0).toObject().value("state").toString(), QStringLiteral("Start"));
    EXPECT_EQ(c.at(0).toObject().value("zoom_step").toInt(), 5);
    // The slider moved one step of 5 on the press and one on the release.
    EXPECT_EQ(c.at(0).toObject().value("zoom_slider").toInt(), 55);
    EXPECT_EQ(c.at(1).toObject().value("zoom_slider").toInt(), 60);
    EXPECT_EQ(c.at(1).toObject().value("state").toString(), QStringLiteral("Stop"));
    // Hiding the page ends the loop after the outstanding reply.
    win->hidePtzDialog();
    ASSERT_TRUE(settle());
    const int polls = requestCount("/API/PreviewChannel/PTZ/Control/Progress");
    QTest::qWait(50);
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestCount("/API/PreviewChannel/PTZ/Control/Progress"), polls);
    EXPECT_FALSE(win->progressPending());
}

// The lens page asks for the progress at a pace, not as fast as the camera
// answers: a page left open must not keep the camera (or a relay) busy.
TEST_F(PtzRoad, LensProgressIsPolledAtAPace)
{
    ASSERT_TRUE(open(1));
    ASSERT_EQ(win->currentPage(), 0);
    const QString progress = QStringLiteral("/API/PreviewChannel/PTZ/Control/Progress");
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount(progress) >= 1; }, 5000));
    sim.command("http_api", "clear");
    QTest::qWait(2000);
    const int polls = requestCount(progress);
    EXPECT_GE(polls, 2) << "the page stopped polling";
    EXPECT_LE(polls, 5) << "asked again at once after each answer";
    win->hidePtzDialog();
}

TEST_F(PtzRoad, LensRefreshDoesNotHoldBackTheCommandsAfterIt)
{
    ASSERT_TRUE(open(1));
    ASSERT_EQ(win->currentPage(), 0);
    sim.command("http_api", "ptz", {{"clear", true}});
    // The device record hands no answer of the refresh to the window.
    win->ptzNormalRes(20, true, 50, "Ptz_Btn_Refresh");
    win->ptzNormalRes(10, true, 50, "Ptz_Cmd_ZoomAdd");
    win->ptzNormalRes(10, false, 50, "Ptz_Cmd_ZoomAdd");
    auto sent = [&] {
        QStringList cmds;
        for (const QJsonValue &v : commands())
            cmds << v.toObject().value("cmd").toString();
        return cmds;
    };
    ASSERT_TRUE(yd::test::waitUntil([&] { return sent().size() >= 3; }, 5000)) << sent().join(' ').toStdString();
    // The refresh waits for nothing, so it may arrive before or after the
    // zoom; the zoom's start and stop keep their order.
    QStringList got = sent();
    got.sort();
    EXPECT_EQ(got, (QStringList{"Ptz_Btn_Refresh", "Ptz_Cmd_ZoomAdd", "Ptz_Cmd_ZoomAdd"}));
    QStringList zoomStates;
    for (const QJsonValue &v : commands())
        if (v.toObject().value("cmd").toString() == QLatin1String("Ptz_Cmd_ZoomAdd"))
            zoomStates << v.toObject().value("state").toString();
    EXPECT_EQ(zoomStates, (QStringList{"Start", "Stop"}));
    win->hidePtzDialog();
    ASSERT_TRUE(settle());
}

// Commands still queued for one device when the window turned to another
// went out after the turn; their answers no longer reached the window, so
// the queue stayed busy and the new device's buttons sent nothing.
TEST_F(PtzRoad, CommandsQueuedForTheOldDeviceDoNotJamTheNewDevicesQueue)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(settle());
    std::unique_ptr<DeviceIteminfo> other(secondDevice(10));
    ydChannelData otherChannel;
    otherChannel.row.ID = 3000;
    otherChannel.row.DeviceID = 10;
    otherChannel.row.GroupID = 90;
    otherChannel.row.NO = 0;
    env.addChannel(&otherChannel);
    sim.command("http_api", "ptz", {{"clear", true}});

    // One command in flight, three behind it, then the turn.
    win->ptzNormalRes(10, true, 50, "Ptz_Cmd_ZoomAdd");
    win->ptzNormalRes(10, false, 50, "Ptz_Cmd_ZoomAdd");
    win->ptzNormalRes(11, true, 50, "Ptz_Cmd_ZoomMinus");
    win->ptzNormalRes(11, false, 50, "Ptz_Cmd_ZoomMinus");
    ASSERT_GE(win->queuedCommands(), 3);
    win->openForChannel(&otherChannel);
    EXPECT_EQ(win->queuedCommands(), 0) << "the old device's commands are not sent after the turn";
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    win->ptzNormalRes(12, true, 50, "Ptz_Cmd_FocusMinus");
    win->ptzNormalRes(12, false, 50, "Ptz_Cmd_FocusMinus");
    auto focus = [&] {
        QStringList states;
        for (const QJsonValue &v : commands())
            if (v.toObject().value("cmd").toString() == QLatin1String("Ptz_Cmd_FocusMinus"))
                states << v.toObject().value("state").toString();
        return states;
    };
    EXPECT_TRUE(yd::test::waitUntil([&] { return focus().size() == 2; }, 10000))
        << focus().join(' ').toStdString();
    EXPECT_EQ(focus(), (QStringList{"Start", "Stop"}));
    EXPECT_TRUE(yd::test::waitUntil([&] { return !win->controlBusy(); }, 10000));
    for (const QJsonValue &v : commands())
        EXPECT_NE(v.toObject().value("cmd").toString(), QStringLiteral("Ptz_Cmd_ZoomMinus"));

    auto idle = [&] { return device->m_httpObj->pendingCount() == 0 && other->m_httpObj->pendingCount() == 0; };
    ASSERT_TRUE(yd::test::waitUntil(idle, 10000));
    win.reset();
    env.removeChannel(&otherChannel);
    env.removeDevice(other.get());
}

// The turn to another device dropped every command still queued for the old
// one, the stop of a movement already started among them: the old camera
// went on zooming. The stop goes out once the start in flight is answered.
TEST_F(PtzRoad, TurnToAnotherDeviceStillStopsTheOldCamerasMovement)
{
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(settle());
    std::unique_ptr<DeviceIteminfo> other(secondDevice(10));
    ydChannelData otherChannel;
    otherChannel.row.ID = 3000;
    otherChannel.row.DeviceID = 10;
    otherChannel.row.GroupID = 90;
    otherChannel.row.NO = 0;
    env.addChannel(&otherChannel);
    sim.command("http_api", "ptz", {{"clear", true}});

    win->ptzNormalRes(10, true, 50, "Ptz_Cmd_ZoomAdd");
    win->ptzNormalRes(10, false, 50, "Ptz_Cmd_ZoomAdd");
    ASSERT_EQ(win->queuedCommands(), 1) << "the stop waits behind its start";
    win->openForChannel(&otherChannel);
    auto states = [&](const char *cmd) {
        QStringList out;
        for (const QJsonValue &v : commands())
            if (v.toObject().value("cmd").toString() == QLatin1String(cmd))
                out << v.toObject().value("state").toString();
        return out;
    };
    EXPECT_TRUE(yd::test::waitUntil([&] { return states("Ptz_Cmd_ZoomAdd").size() == 2; }, 10000))
        << states("Ptz_Cmd_ZoomAdd").join(' ').toStdString();
    EXPECT_EQ(states("Ptz_Cmd_ZoomAdd"), (QStringList{"Start", "Stop"}));
    // The new device's queue is not held by the old device's stop.
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    win->ptzNormalRes(12, true, 50, "Ptz_Cmd_FocusMinus");
    win->ptzNormalRes(12, false, 50, "Ptz_Cmd_FocusMinus");
    EXPECT_TRUE(yd::test::waitUntil([&] { return states("Ptz_Cmd_FocusMinus").size() == 2; }, 10000));

    auto idle = [&] { return device->m_httpObj->pendingCount() == 0 && other->m_httpObj->pendingCount() == 0; };
    ASSERT_TRUE(yd::test::waitUntil(idle, 10000));
    win.reset();
    env.removeChannel(&otherChannel);
    env.removeDevice(other.get());
}

TEST_F(PtzRoad, StateQueryLeftOnAnotherDeviceDoesNotSilenceTheNextOne)
{
    DeviceIteminfo *other = secondDevice(10);
    ydChannelData otherChannel;
    otherChannel.row.ID = 3000;
    otherChannel.row.DeviceID = 10;
    otherChannel.row.GroupID = 90;
    otherChannel.row.NO = 0;
    env.addChannel(&otherChannel);

    win = std::make_unique<YdPtzWindow>();
    win->openForChannel(channels[0]);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    win->hidePtzDialog();
    ASSERT_TRUE(settle());
    // A state query goes out, and before its answer the operator turns to
    // a channel of the other device: that answer no longer reaches us.
    win->queryPtzState(PtzIndex::PanelState);
    win->openForChannel(&otherChannel);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    win->hidePtzDialog();
    auto idle = [&] { return device->m_httpObj->pendingCount() == 0 && other->m_httpObj->pendingCount() == 0; };
    ASSERT_TRUE(yd::test::waitUntil(idle, 10000));
    const int before = requestCount("/API/PreviewChannel/PTZ/Get");
    win->queryPtzState(PtzIndex::PanelState);
    ASSERT_TRUE(yd::test::waitUntil(idle, 10000));
    EXPECT_EQ(requestCount("/API/PreviewChannel/PTZ/Get"), before + 1);

    win.reset();
    env.removeChannel(&otherChannel);
    env.removeDevice(other);
    delete other;
}

TEST_F(PtzRoad, Screenshot)
{
    ASSERT_TRUE(open(0));
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(win->dialog()->grab().save(dir + "/ptz_window_panel.png"));
}

// The window opens for a cell at the top of its wall, on the wall's half
// away from the cell: never over the device tree left of the wall, the
// alarm bar under it, or the cell itself; kept on the screen.
TEST(PtzPlace, BesideTheCellOnTheWallNotOverTheTreeOrTheAlarmBar)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect wall(386, 60, 1530, 907);   // the tree left of it, the alarm bar under it
    const QSize size(240, 640);
    const struct {
        const char *what;
        QRect cell;
        QPoint at;
    } cases[] = {
        {"a cell in the wall's left half: at its right edge", {386, 60, 765, 453}, {1916 - 240, 60}},
        {"a cell in its right half: at its left edge", {1151, 60, 765, 453}, {386, 60}},
        {"the lower right cell of four", {1151, 513, 765, 453}, {386, 60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = YdPtzWindow::placeBesideCell(wall, c.cell, size, screen);
        EXPECT_EQ(at, c.at);
        const QRect window(at, size);
        EXPECT_TRUE(screen.contains(window));
        EXPECT_GE(window.left(), wall.left()) << "over the device tree";
        EXPECT_LE(window.bottom(), wall.bottom()) << "over the alarm bar";
        EXPECT_FALSE(window.intersects(c.cell)) << "over the cell it moves";
    }
    // A wall on a screen too small for the window beside it: kept on the
    // screen, whatever it then covers.
    const QRect small(0, 0, 800, 600);
    const QSize lower(240, 500);
    const QRect window(YdPtzWindow::placeBesideCell(QRect(600, 120, 400, 600), QRect(600, 120, 200, 300), lower, small),
                       lower);
    EXPECT_TRUE(small.contains(window));
}

// Reply routing without a device answer: replies handed to the window as
// the device record hands them over.
class PtzReplies : public PtzHttpSim {
protected:
    void SetUp() override
    {
        PtzHttpSim::SetUp();
        win = std::make_unique<YdPtzWindow>();
        win->openForChannel(channels[0]);
        ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
        ASSERT_TRUE(settle());
        env.toasts.clear();
    }
    void TearDown() override
    {
        win.reset();
        PtzHttpSim::TearDown();
    }
    QJsonObject range(const QJsonObject &data, const QString &channel = "CH1")
    {
        QJsonObject d = data;
        d.insert("channel", channel);
        return QJsonObject{{"result", "success"}, {"data", d}};
    }
    std::unique_ptr<YdPtzWindow> win;
};

TEST_F(PtzReplies, PageDecisionTable)
{
    const QJsonObject pad{{"x", 1}};
    struct Case {
        QJsonObject data;
        bool koral;
        int page; // -1: no page shown
    } cases[] = {
        {{}, false, 0},
        {{{"ptz_direction_control", QJsonObject{}}}, false, 0},
        {{{"ptz_version", "2.0"}}, false, 0},
        {{{"ptz_version", "3.0"}}, false, 2},
        {{{"ptz_version", "3.0"}}, true, 2},
        {{{"ptz_direction_control", pad}}, false, 1},
        {{{"ptz_direction_control", pad}}, true, 2},
        {{{"ptz_direction_control", pad}, {"ptz_version", "1.0"}}, false, 2},
        {{{"ptz_direction_control", pad}, {"ptz_version", "4.0"}}, false, 2},
        {{{"ptz_direction_control", pad}, {"ptz_version", "4.0"}}, true, 2},
        {{{"ptz_direction_control", pad}, {"ptz_version", "beta"}}, false, -1},
        {{{"ptz_direction_control", pad}, {"ptz_version", "beta"}}, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.data).toJson(QJsonDocument::Compact).toStdString() + (c.koral ? " koral" : ""));
        ptzEnv.flags[PtzBuildFlag::Koral] = c.koral;
        win->hidePtzDialog();
        win->openForChannel(channels[0]); // sets the PTZ button's flag and asks again
        win->recHttpResp(PtzIndex::Range, range(c.data), 0);
        EXPECT_EQ(win->dialog()->isVisible(), c.page >= 0);
        if (c.page >= 0) {
            EXPECT_EQ(win->currentPage(), c.page);
        }
        win->hidePtzDialog();
        ASSERT_TRUE(settle());
    }
}

TEST_F(PtzReplies, RangeForAnotherChannelOrAfterShowingOnlyMoves3DExtents)
{
    win->openForChannel(channels[0]);
    win->recHttpResp(PtzIndex::Range, range({{"ptz_direction_control", QJsonObject{{"x", 1}}}}, "CH2"), 0);
    EXPECT_TRUE(win->ptzRequested());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 5000));
    struct Case {
        QJsonObject data;
        int x, y;
    } cases[] = {
        {{{"x1", QJsonObject{{"min", 0}, {"max", 3840}}}, {"y1", QJsonObject{{"min", 0}, {"max", 2160}}}}, 3840, 2160},
        {{{"x1", QJsonObject{{"min", 0}, {"max", 100}}}}, 3840, 2160},
        {{{"x1", QJsonObject{{"min", 10}}}, {"y1", QJsonObject{{"max", 50}}}}, -10, 50},
    };
    for (const Case &c : cases) {
        win->recHttpResp(PtzIndex::Range, range(c.data), 0);
        EXPECT_EQ(win->xExtent(), c.x);
        EXPECT_EQ(win->yExtent(), c.y);
    }
}

TEST_F(PtzReplies, SaveDeleteAndCruisingRepliesShowTheirToasts)
{
    auto sent = [](const char *cmd) { return QJsonObject{{"data", QJsonObject{{"cmd", cmd}}}}; };
    struct Case {
        int index;
        QJsonObject reply;
        int res;
        QString toast; // empty: none
        bool success;
    } cases[] = {
        {98, {{"result", "success"}, {"vmssendobj", sent("Ptz_Tour_Save")}}, 0, languageText(222), true},
        {98, {{"result", "failed"}, {"reason", "no room"}, {"vmssendobj", sent("Ptz_Tour_Save")}}, 0, "no room", false},
        {98, {{"result", "failed"}, {"vmssendobj", sent("Ptz_LineScan_Save")}}, 0, "", false},
        {98, {{"result", "success"}, {"vmssendobj", sent("Ptz_Pattern_Delete")}}, 0, languageText(1307), true},
        {98, {{"result", "success"}}, 0, "", false},
        {186, {{"result", "failed"}, {"reason", "state lost"}}, 0, "state lost", false},
        {186, {{"error_code", "preset_point_cruising"}, {"result", "failed"}, {"reason", "x"}}, 0, languageText(3207), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.reply).toJson(QJsonDocument::Compact).toStdString());
        env.toasts.clear();
        win->recHttpResp(c.index, c.reply, c.res);
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(env.toasts.isEmpty());
        } else {
            ASSERT_EQ(env.toasts.size(), 1);
            EXPECT_EQ(env.toasts.at(0).text, c.toast);
            EXPECT_EQ(env.toasts.at(0).success, c.success);
        }
    }
}

TEST_F(PtzReplies, CruisingAnswerToALensProgressQueryLetsTheLensPollingStartAgain)
{
    win->showPtzPanel(0);
    ASSERT_TRUE(win->lensPage()->isVisible());
    win->queryLensProgress();
    ASSERT_TRUE(win->progressPending());
    // The device answers the outstanding query with its cruising error.
    win->recHttpResp(PtzIndex::LensProgress, {{"error_code", "preset_point_cruising"}, {"result", "failed"}}, 0);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.at(0).text, languageText(3207));
    // That was the answer: the next lens command may ask for progress again.
    EXPECT_FALSE(win->progressPending());
    win->queryLensProgress();
    EXPECT_TRUE(win->progressPending());
}

// Lens answers name their channel: one of a channel the window left is
// drawn nowhere, one of the channel shown is drawn.
TEST_F(PtzReplies, LensAnswersOfAChannelTheWindowLeftAreDrawnNowhere)
{
    win->showPtzPanel(0);
    ASSERT_TRUE(win->lensPage()->isVisible());
    QSlider *zoom = win->lensPage()->zoomSlider();
    QSlider *focus = win->lensPage()->focusSlider();
    const auto answer = [](const QString &channel, int z, int f) {
        return QJsonObject{{"result", "success"},
                           {"data", QJsonObject{{"channel", channel}, {"zoom_slider", z}, {"focus_slider", f}}}};
    };
    for (int index : {int(PtzIndex::LensState), int(PtzIndex::LensProgress), int(PtzIndex::LensButton),
                      int(PtzIndex::LensPosition)}) {
        SCOPED_TRACE(index);
        win->recHttpResp(index, answer("CH1", 20, 30), 0);
        ASSERT_EQ(zoom->value(), 20);
        ASSERT_EQ(focus->value(), 30);
        win->recHttpResp(index, answer("CH2", 80, 70), 0);
        EXPECT_EQ(zoom->value(), 20) << "the other channel's zoom was drawn";
        EXPECT_EQ(focus->value(), 30);
        win->recHttpResp(index, answer("CH1", 21, 31), 0);
        EXPECT_EQ(zoom->value(), 21);
    }
    EXPECT_TRUE(env.toasts.isEmpty());
}

TEST_F(PtzReplies, LensPollingWritesNoOperationLogRows)
{
    win->showPtzPanel(0);
    ASSERT_TRUE(win->lensPage()->isVisible());
    ptzEnv.logged.clear();
    const QJsonObject progress{{"result", "success"}, {"data", QJsonObject{{"zoom_slider", 10}, {"focus_slider", 20}}}};
    for (int i = 0; i < 5; ++i)
        win->recHttpResp(PtzIndex::LensProgress, progress, 0);
    EXPECT_TRUE(ptzEnv.logged.isEmpty()) << ptzEnv.logged.size() << " rows for polls nobody asked for";
    win->hidePtzDialog(); // the polling ends with the page
    ASSERT_TRUE(settle());
}

TEST_F(PtzReplies, LensModeAnswerOfTheDeviceSdkReachesTheWindow)
{
    QSignalSpy spy(win.get(), &YdPtzWindow::sendPTZJSonDataRes);
    const QByteArray ok = R"({"msgType": "setAfocusInfo", "data": {"result": "success"}})";
    const QByteArray empty = R"({"msgType": "setAfocusInfo", "data": {}})";
    YdPtzWindow::PTZSetCallBack(nullptr, ok.constData(), ok.size(), win.get());
    YdPtzWindow::PTZSetCallBack(nullptr, empty.constData(), empty.size(), win.get());
    YdPtzWindow::PTZSetCallBack(nullptr, "{bad", 4, win.get());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    // The operator sees the result, success or failure.
    QCoreApplication::processEvents();
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.at(0).text, languageText(222));
    EXPECT_TRUE(env.toasts.at(0).success);
    const QByteArray failed = R"({"msgType": "setAfocusInfo", "data": {"result": "failed"}})";
    YdPtzWindow::PTZSetCallBack(nullptr, failed.constData(), failed.size(), win.get());
    QCoreApplication::processEvents();
    ASSERT_EQ(env.toasts.size(), 2);
    EXPECT_EQ(env.toasts.at(1).text, languageText(1061));
    EXPECT_FALSE(env.toasts.at(1).success);
    // A manager that is gone is not touched.
    QObject gone;
    YdPtzWindow::PTZSetCallBack(nullptr, ok.constData(), ok.size(), &gone);
}

} // namespace

namespace {

TEST_F(PtzRoad, SecondGenerationPanelSteersAndKeepsPresetsOnTheDevice)
{
    ASSERT_TRUE(open(2));
    ASSERT_EQ(win->currentPage(), 2);
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    EXPECT_EQ(panel->xExtent(), 8192);
    panel->speedSlider()->setValue(45);
    QTest::mousePress(panel->disc(), Qt::LeftButton, {}, QPoint(4, 72));
    QTest::mouseRelease(panel->disc(), Qt::LeftButton, {}, QPoint(4, 72));
    QTest::mousePress(panel->lensButton(10), Qt::LeftButton);
    QTest::mouseRelease(panel->lensButton(10), Qt::LeftButton);
    ASSERT_TRUE(settle());
    QJsonArray c = commands();
    // The first open has no cruise of its own to stop: the camera's cruise,
    // if it runs one, is left alone.
    ASSERT_EQ(c.size(), 4);
    const QStringList cmds = {"Ptz_Cmd_Left", "Ptz_Cmd_Left", "Ptz_Cmd_ZoomAdd", "Ptz_Cmd_ZoomAdd"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.at(i).toObject().value("cmd").toString(), cmds.at(i));
        EXPECT_EQ(c.at(i).toObject().value("speed").toInt(), 45);
        EXPECT_EQ(c.at(i).toObject().value("channel").toString(), QStringLiteral("CH3"));
    }

    // Presets of this panel: set, rename, call and clear, each followed by a
    // state query that refreshes the panel.
    const int queries = requestCount("/API/PreviewChannel/PTZ/Get");
    win->ptzPresetResVer2(4, 16, 0, 45, "porch");
    ASSERT_TRUE(settle());
    QJsonObject presets = channelState("CH3").value("presets").toObject();
    EXPECT_EQ(presets.value("5").toObject(), (QJsonObject{{"name", "porch"}, {"time", 15}}));
    win->ptzPresetResVer2(4, 23, 0, 45, "gate");
    win->ptzPresetResVer2(4, 18, 0, 45, "gate");
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("presets").toObject().value("5").toObject().value("name").toString(),
              QStringLiteral("gate"));
    EXPECT_EQ(channelState("CH3").value("last_call").toInt(), 5);
    win->ptzPresetResVer2(4, 17, 0, 45, "gate");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(channelState("CH3").value("presets").toObject().isEmpty());
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") >= queries + 4; }, 5000));

    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(win->dialog()->grab().save(dir + "/ptz_window_second_generation.png"));
}

} // namespace

namespace {

TEST_F(PtzRoad, LineScanAndPatternRunOnTheCameraAndStop)
{
    ASSERT_TRUE(open(2));
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    // The state answer that follows the page gives the camera's patterns.
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->patternBox()->count() == 4; }, 5000));

    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    QTest::mouseClick(panel->lineScanCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("mode").toString(), QStringLiteral("Mode_Line_Scan"));
    QTest::mouseClick(panel->lineScanCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("mode").toString(), QStringLiteral("No_Cruise"));

    panel->patternBox()->setCurrentIndex(2);
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    QTest::mouseClick(panel->patternCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    QJsonObject state = channelState("CH3");
    EXPECT_EQ(state.value("mode").toString(), QStringLiteral("Mode_Pattern_Scan"));
    EXPECT_EQ(state.value("pattern").toInt(), 2);
    EXPECT_TRUE(state.value("patterns").toArray().at(2).toBool());

    // A fresh state answer shows what the camera runs.
    panel->applyCruiseState({});
    EXPECT_FALSE(panel->patternRunning());
    win->queryPtzState(PtzIndex::PanelState);
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->patternRunning(); }, 5000));
    EXPECT_EQ(panel->patternBox()->currentIndex(), 2);

    QTest::mouseClick(panel->patternCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("mode").toString(), QStringLiteral("No_Cruise"));
    EXPECT_FALSE(panel->patternRunning());
}

} // namespace

namespace {

TEST_F(PtzRoad, TraceAndWatchModeRunOnTheCameraAndStop)
{
    ASSERT_TRUE(open(2));
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    // Presets for the trace come from the camera's state answer.
    win->ptzPresetResVer2(0, 16, 0, 50, "gate");
    win->ptzPresetResVer2(3, 16, 0, 50, "yard");
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->presetModel()->addedPresets().size() == 2; }, 5000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->traceBox()->count() == 3; }, 5000));
    // Every state answer is in: a late one would show the camera's state
    // over what the operator starts next.
    ASSERT_TRUE(settle());
    ASSERT_EQ(panel->presetModel()->addedPresets().size(), 2u);
    panel->traceBox()->setCurrentIndex(1);
    QTest::mouseClick(panel->traceButton(0), Qt::LeftButton);
    QTest::mouseClick(panel->traceButton(0), Qt::LeftButton);
    static_cast<QComboBox *>(panel->tracePointList()->itemWidget(panel->tracePointList()->item(1)))->setCurrentIndex(1);
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    QJsonObject state = channelState("CH3");
    EXPECT_EQ(state.value("mode").toString(), QStringLiteral("Mode_Trace"));
    EXPECT_EQ(state.value("trace").toInt(), 1);
    EXPECT_EQ(state.value("traces").toArray().at(1).toArray(), (QJsonArray{1, 4}));
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("mode").toString(), QStringLiteral("No_Cruise"));

    panel->modeBox()->setCurrentIndex(panel->modeBox()->findData("Mode_Watch_Mode"));
    panel->watchModeBox()->setCurrentIndex(panel->watchModeBox()->findData("Mode_Trace"));
    ASSERT_TRUE(panel->watchCruiseButton()->isEnabled());
    QTest::mouseClick(panel->watchCruiseButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    state = channelState("CH3");
    EXPECT_EQ(state.value("mode").toString(), QStringLiteral("Mode_Watch_Mode"));
    EXPECT_EQ(state.value("watch").toObject(),
              (QJsonObject{{"watch_mode_mode", "Mode_Trace"}, {"watch_mode_time", 30}, {"watch_mode_num", 2}}));
    QTest::mouseClick(panel->quickButton("Ptz_QuickUse_WatchMode"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("mode").toString(), QStringLiteral("No_Cruise"));
}

TEST_F(PtzRoad, PresetCruiseStartedFromThePanelStopsOnItsOwnCameraWhenTheWindowTurns)
{
    // Two second-generation domes: CH2 answers with CH3's range.
    const QJsonObject range{{"ptz_direction_control", QJsonObject{{"x", 1}}}, {"ptz_version", "2.0"},
                            {"speed", QJsonObject{{"min", 1}, {"max", 100}}}};
    sim.command("http_api", "ptz", {{"set", QJsonObject{{"range", QJsonObject{{"CH2", range}}}}}});
    auto cruiseCommands = [&] {
        QList<QPair<QString, QString>> out; // channel, state
        for (const QJsonValue &v : commands())
            if (v.toObject().value("cmd").toString() == QLatin1String("Ptz_Cmd_Cruise"))
                out.append({v.toObject().value("channel").toString(), v.toObject().value("state").toString()});
        return out;
    };
    using Sent = QList<QPair<QString, QString>>;
    // Readable in failure messages.
    auto text = [](const Sent &l) {
        QStringList out;
        for (const auto &p : l)
            out << p.first + ' ' + p.second;
        return out.join(", ").toStdString();
    };
    struct Case {
        int next;     // the channel the window turns to
        int nextPage; // its page
    } cases[] = {{1, 2}, {0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next);
        win.reset();
        sim.command("http_api", "ptz", {{"clear", true}});
        ASSERT_TRUE(open(2));
        ASSERT_TRUE(settle());
        EXPECT_EQ(cruiseCommands(), Sent()) << "the first open stops no cruise: " << text(cruiseCommands());
        PTZControlWidgetVer2 *panel = win->ptzPageVer2();
        ASSERT_FALSE(panel->isIpc());
        QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
        ASSERT_TRUE(settle());
        EXPECT_EQ(cruiseCommands(), (Sent{{"CH3", "Start"}})) << text(cruiseCommands());
        ASSERT_TRUE(open(c.next));
        ASSERT_TRUE(settle());
        EXPECT_EQ(win->currentPage(), c.nextPage);
        // The stop goes to the camera that cruises, none to the new one.
        EXPECT_EQ(cruiseCommands(), (Sent{{"CH3", "Start"}, {"CH3", "Stop"}})) << text(cruiseCommands());
        EXPECT_FALSE(panel->presetCruiseRunning());
    }
}

// An IP camera's panel on CH3 with presets 2 (5 s) and 5 (8 s), its
// client-run preset cruise started: the first preset is called at once.
#define START_CLIENT_PRESET_CRUISE(panel)                                                                  \
    device->m_devType = 4; /* an IP camera: the client runs its preset cruise */                            \
    ASSERT_TRUE(open(2));                                                                                  \
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();                                                      \
    ASSERT_TRUE(panel->isIpc());                                                                           \
    win->ptzPresetResVer2(1, 16, 5, 50, "a");                                                              \
    win->ptzPresetResVer2(4, 16, 8, 50, "b");                                                              \
    ASSERT_TRUE(yd::test::waitUntil([&] { return panel->presetModel()->addedPresets().size() == 2; }, 5000)); \
    ASSERT_TRUE(settle());                                                                                 \
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);                                           \
    ASSERT_TRUE(settle())

TEST_F(PtzRoad, ClientsPresetCruiseCallsNoPresetOnTheCameraTheWindowTurnedTo)
{
    START_CLIENT_PRESET_CRUISE(panel);
    ASSERT_EQ(channelState("CH3").value("last_call").toInt(), 2);
    // The window turns to a camera of the first-generation page: the panel
    // is not set up again, and its clock fires.
    ASSERT_TRUE(open(0));
    EXPECT_EQ(win->currentPage(), 1);
    QMetaObject::invokeMethod(panel->ipcCruiseTimer(), "timeout");
    ASSERT_TRUE(settle());
    EXPECT_FALSE(channelState("CH1").contains("last_call")) << "no preset is called on the new camera";
    EXPECT_EQ(channelState("CH3").value("last_call").toInt(), 2);
    EXPECT_FALSE(panel->ipcCruiseTimer()->isActive());
    EXPECT_FALSE(panel->presetCruiseRunning());
}

TEST_F(PtzRoad, CameraPresetCruiseRunsOnThePanelsClockAndStops)
{
    START_CLIENT_PRESET_CRUISE(panel);
    EXPECT_EQ(channelState("CH3").value("last_call").toInt(), 2);
    EXPECT_EQ(panel->ipcCruiseTimer()->interval(), 5000);
    QMetaObject::invokeMethod(panel->ipcCruiseTimer(), "timeout"); // five seconds later
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("last_call").toInt(), 5);
    EXPECT_EQ(panel->ipcCruiseTimer()->interval(), 8000);
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->ipcCruiseTimer()->isActive());
    ASSERT_TRUE(settle());
    EXPECT_EQ(channelState("CH3").value("last_call").toInt(), 5); // nothing more is called
}

} // namespace

namespace {

TEST_F(PtzReplies, PanelStateIsAskedOneAtATimeSoNoOlderAnswerWins)
{
    ydChannelData *ch3 = channels[2];
    win->openForChannel(ch3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 10000));
    ASSERT_TRUE(settle());
    const int before = requestCount("/API/PreviewChannel/PTZ/Get");
    for (int i = 0; i < 3; ++i)
        win->queryPtzState(PtzIndex::PanelState);
    // One query is in flight; the two asked meanwhile become one more.
    EXPECT_EQ(device->m_httpObj->pendingCount(), 1);
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Get") == before + 2; }, 5000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(requestCount("/API/PreviewChannel/PTZ/Get"), before + 2);
}

} // namespace

namespace {

// The PTZ window against a camera that fails, answers late or answers in
// part. Each case: a clear error, what did arrive drawn, nothing else
// changed, and a late answer landing nowhere.
TEST_F(PtzRoad, BadCameraAnswersAreShownAndLandOnlyWhereTheyBelong)
{
    const QString rangePath = QStringLiteral("/API/PreviewChannel/PTZ/Range");
    const QString getPath = QStringLiteral("/API/PreviewChannel/PTZ/Get");
    auto mode = [&](const QString &path, const QJsonObject &m) {
        QJsonObject o = m;
        o.insert("path", path);
        sim.command("http_api", "mode", o);
    };
    struct Case {
        const char *what;
        std::function<void()> fault;
        int channel;
        bool shown;      // the window shows a page
        int page;        // when shown
        bool errorShown; // a failure toast
    };
    const QList<Case> cases = {
        {"range answered with a server error",
         [&] { mode(rangePath, {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}}); }, 2,
         false, 0, true},
        {"range fine, the state query that follows fails",
         [&] { mode(getPath, {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}}); }, 2,
         true, 2, true},
        // Last: the camera's range stays gone.
        {"range refused by the camera", [&] { sim.command("http_api", "ptz", {{"set", QJsonObject{{"range", QJsonObject{{"CH3", QJsonValue()}}}}}}); },
         2, false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        win.reset();
        sim.command("http_api", "ptz", {{"clear", true}});
        c.fault();
        env.toasts.clear();
        win = std::make_unique<YdPtzWindow>();
        win->openForChannel(channels.at(c.channel));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty() || !win->ptzRequested(); }, 10000));
        ASSERT_TRUE(settle());
        EXPECT_EQ(win->dialog()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(win->currentPage(), c.page);
        }
        EXPECT_EQ(!env.toasts.isEmpty(), c.errorShown);
        for (const auto &t : env.toasts)
            EXPECT_FALSE(t.success) << t.text.toStdString();
        EXPECT_FALSE(win->ptzPageVer2()->presetCruiseRunning());
        EXPECT_TRUE(commands().isEmpty()) << "nothing was sent to the camera";
        sim.command("http_api", "mode", {{"path", rangePath}, {"mode", "auto"}});
        sim.command("http_api", "mode", {{"path", getPath}, {"mode", "auto"}});
    }
}

// The camera fails the newer panel's preset, tour, watch, line-scan and
// pattern commands without an answer of its own (a server error, a reply
// that is no JSON): each says so, none shows a success, and the camera's
// presets stay as they were.
TEST_F(PtzRoad, CommandsTheCameraFailsWithoutAnAnswerSayItFailed)
{
    ASSERT_TRUE(open(2));
    ASSERT_TRUE(settle());
    const QString controlPath = QStringLiteral("/API/PreviewChannel/PTZ/Control");
    const auto param = [](const char *cmd) {
        PtzParamVer2 p;
        p.cmd = cmd;
        p.patternScanNumber = 1;
        p.watchModeMode = "Mode_Default_Cruise";
        p.watchModeTime = 30;
        return p;
    };
    const std::function<void()> sends[] = {
        [&] { win->ptzPresetResVer2(4, 16, 0, 45, "porch"); },
        [&] { win->ptzPresetResVer2(4, 18, 0, 45, "porch"); },
        [&] { const PtzParamVer2 p = param("Ptz_Tour_Save"); win->ptzNormalResVer2(&p); },
        [&] { const PtzParamVer2 p = param("Ptz_WatchMode_Save"); win->ptzNormalResVer2(&p); },
        [&] { const PtzParamVer2 p = param("Ptz_LineScan_Save"); win->ptzNormalResVer2(&p); },
        [&] { const PtzParamVer2 p = param("Ptz_Pattern_Delete"); win->ptzNormalResVer2(&p); },
    };
    const QJsonObject faults[] = {
        {{"mode", "error"}, {"status", 500}, {"body", QJsonObject{{"result", "error"}}}},
        {{"mode", "nonjson"}},
    };
    const QJsonObject presets = channelState("CH3").value("presets").toObject();
    for (const QJsonObject &fault : faults) {
        QJsonObject m = fault;
        m["path"] = controlPath;
        sim.command("http_api", "mode", m);
        for (size_t i = 0; i < std::size(sends); ++i) {
            SCOPED_TRACE(QString("%1, command %2").arg(fault.value("mode").toString()).arg(i).toStdString());
            env.toasts.clear();
            const int sent = requestCount(controlPath);
            sends[i]();
            ASSERT_TRUE(settle());
            EXPECT_EQ(requestCount(controlPath), sent + 1);
            ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000)) << "the failure said nothing";
            ASSERT_EQ(env.toasts.size(), 1);
            EXPECT_EQ(env.toasts.at(0).text, languageText(2769));
            EXPECT_FALSE(env.toasts.at(0).success);
        }
    }
    sim.command("http_api", "mode", {{"path", controlPath}, {"mode", "auto"}});
    EXPECT_EQ(channelState("CH3").value("presets").toObject(), presets);
}

// The camera confirms a preset set or clear after the operator turned the
// window to another dome of the same camera: the preset is kept for the
// channel it was set on, and the panel now shown takes nothing from it.
TEST_F(PtzRoad, ALatePresetAnswerLandsOnItsOwnChannelNotOnTheOneShownNow)
{
    // The second channel is a dome of the first generation as well.
    sim.command("http_api", "ptz", {{"set", QJsonObject{{"range", QJsonObject{{"CH2", QJsonObject{
        {"ptz_direction_control", QJsonObject{{"items", QJsonArray{"Up", "Down"}}}}, {"speed", QJsonObject{{"min", 1}, {"max", 100}}},
        {"preset_point", QJsonObject{{"min", 1}, {"max", 255}}}}}}}}}});
    const QString controlPath = QStringLiteral("/API/PreviewChannel/PTZ/Control");
    struct Case {
        int type;           // 16 set, 17 clear
        bool setOnFirst;    // preset 3 of the first channel is set before
        bool setAfter;      // ... and after the late answer
    } cases[] = {{16, false, true}, {17, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        forgetPtzPresetBook(channels[0]);
        forgetPtzPresetBook(channels[1]);
        win.reset();
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(settle());
        if (c.setOnFirst) {
            win->ptzPresetRes(2, 16, 20, 50, 0, QString());
            ASSERT_TRUE(settle());
            ASSERT_TRUE(ptzPresetBook(channels[0]).presetTimes.contains(3));
        }
        sim.command("http_api", "mode", {{"path", controlPath}, {"mode", "auto"}, {"gate", "preset"}});
        win->ptzPresetRes(2, c.type, 20, 50, 0, QString());
        ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_httpObj->pendingCount() > 0; }, 5000));
        win->openForChannel(channels.at(1));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested() && win->targetChannel() == channels.at(1); }, 10000));
        ASSERT_EQ(win->currentPage(), 1);
        sim.command("http_api", "open_gate", QJsonObject{{"gate", "preset"}});
        sim.command("http_api", "mode", {{"path", controlPath}, {"mode", "auto"}});
        ASSERT_TRUE(settle());
        EXPECT_FALSE(win->ptzPage()->presetIsSet(2)) << "the shown channel's panel took the other channel's preset";
        EXPECT_TRUE(ptzPresetBook(channels[1]).presetTimes.isEmpty());
        EXPECT_EQ(ptzPresetBook(channels[0]).presetTimes.contains(3), c.setAfter);
    }
    forgetPtzPresetBook(channels[0]);
    forgetPtzPresetBook(channels[1]);
}

// The camera fails a cruise stop after the operator turned the window to
// another of its domes: the failure is told, and the cruise buttons of the
// dome shown now stay as they are (they showed the other dome's cruise).
TEST_F(PtzRoad, ALateCruiseFailureLeavesTheButtonsOfTheChannelShownNow)
{
    sim.command("http_api", "ptz", {{"set", QJsonObject{{"range", QJsonObject{{"CH2", QJsonObject{
        {"ptz_direction_control", QJsonObject{{"items", QJsonArray{"Up", "Down"}}}}, {"speed", QJsonObject{{"min", 1}, {"max", 100}}},
        {"preset_point", QJsonObject{{"min", 1}, {"max", 255}}}}}}}}}});
    const QString controlPath = QStringLiteral("/API/PreviewChannel/PTZ/Control");
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(settle());
    PTZControlWidget *panel = win->ptzPage();
    QTest::mouseClick(panel->cruisePlayButton(), Qt::LeftButton);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(panel->cruiseStopButton()->isEnabled());
    sim.command("http_api", "mode", {{"path", controlPath}, {"mode", "error"}, {"status", 500},
                                     {"body", QJsonObject{{"result", "error"}}}, {"gate", "cruise"}});
    QTest::mouseClick(panel->cruiseStopButton(), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_httpObj->pendingCount() > 0; }, 5000));
    win->openForChannel(channels.at(1));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested() && win->targetChannel() == channels.at(1); }, 10000));
    ASSERT_EQ(win->currentPage(), 1);
    const bool playable = panel->cruisePlayButton()->isEnabled();
    const bool stoppable = panel->cruiseStopButton()->isEnabled();
    env.toasts.clear();
    sim.command("http_api", "open_gate", QJsonObject{{"gate", "cruise"}});
    ASSERT_TRUE(settle());
    sim.command("http_api", "mode", {{"path", controlPath}, {"mode", "auto"}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return !env.toasts.isEmpty(); }, 5000)) << "the failure is told";
    EXPECT_FALSE(env.toasts.at(0).success);
    EXPECT_EQ(panel->cruisePlayButton()->isEnabled(), playable);
    EXPECT_EQ(panel->cruiseStopButton()->isEnabled(), stoppable) << "the other dome's cruise moved these buttons";
}

// The newer panel's state answer names its channel: one of a channel the
// window left is drawn nowhere, one of the channel shown is drawn.
TEST_F(PtzRoad, APanelStateOfAChannelTheWindowLeftIsDrawnNowhere)
{
    ASSERT_TRUE(open(2));
    ASSERT_TRUE(settle());
    PTZControlWidgetVer2 *panel = win->ptzPageVer2();
    ASSERT_EQ(panel->channel(), channels.at(2));
    const auto state = [](const QString &channel, int speed, int patterns) {
        QJsonArray set;
        for (int i = 0; i < patterns; ++i)
            set.append(true);
        const QJsonObject data{{"channel", channel}, {"speed", speed}, {"pattern_scan_number_isset", set},
                               {"pattern_scan_number", 0}};
        return QJsonObject{{"result", "success"}, {"data", data}};
    };
    win->recHttpResp(PtzIndex::PanelState, state("CH3", 30, 2), 0);
    ASSERT_EQ(panel->speedSlider()->value(), 30);
    ASSERT_EQ(panel->patternIsSet().size(), 2);
    win->recHttpResp(PtzIndex::PanelState, state("CH1", 70, 5), 0);
    EXPECT_EQ(panel->speedSlider()->value(), 30) << "the other channel's state was drawn";
    EXPECT_EQ(panel->patternIsSet().size(), 2);
    EXPECT_TRUE(env.toasts.isEmpty());
}

TEST_F(PtzRoad, ALateRangeAnswerOfTheChannelLeftLandsNowhere)
{
    // The camera answers late; meanwhile the operator turned the window to
    // another channel, whose page stays.
    sim.command("http_api", "mode", {{"path", "/API/PreviewChannel/PTZ/Range"}, {"mode", "auto"}, {"delay", 0.5}});
    win = std::make_unique<YdPtzWindow>();
    win->openForChannel(channels.at(2)); // page 2, answered late
    win->openForChannel(channels.at(0)); // page 1
    ASSERT_TRUE(yd::test::waitUntil([&] { return requestCount("/API/PreviewChannel/PTZ/Range") == 2; }, 5000));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return !win->ptzRequested(); }, 5000));
    EXPECT_EQ(win->currentPage(), 1);
    EXPECT_EQ(win->targetChannel(), channels.at(0));
    EXPECT_EQ(win->ptzPageVer2()->channel(), nullptr) << "the second-generation panel was never set up";
    EXPECT_EQ(requestCount("/API/PreviewChannel/PTZ/Get"), 0) << "no state query for the channel left";
    sim.command("http_api", "mode", {{"path", "/API/PreviewChannel/PTZ/Range"}, {"mode", "auto"}});
}

} // namespace
