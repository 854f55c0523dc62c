// The second-generation PTZ panel: its set-up from the device range, and
// what its disc, speed slider, lens and quick-use buttons and preset table
// emit.

#include "presetcruisedelegate.h"
#include "presetcruisemodel.h"
#include "ptz_fixture.h"
#include "ptzcontrolwidgetver2.h"
#include "ptzpushbutton.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QJsonDocument>
#include <QTimer>
#include <QDir>
#include <QSignalSpy>
#include <QSlider>
#include <QScreen>
#include <QApplication>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct Ver2Test : ::testing::Test {
    static void SetUpTestSuite() { ptztest::loadTexts(); }
    void SetUp() override
    {
        YdPreviewEnv::install(&previewEnv);
        holder.resize(300, 800);
        panel = new PTZControlWidgetVer2(&holder);
        holder.show();
    }
    void TearDown() override { YdPreviewEnv::install(nullptr); }
    static QJsonObject items(const QStringList &names)
    {
        return QJsonObject{{"items", QJsonArray::fromStringList(names)}};
    }
    QJsonObject fullRange() const
    {
        return QJsonObject{
            {"ptz_direction_control", QJsonObject{{"x", 1}}},
            {"zoom_minus_add", QJsonObject{{"x", 1}}},
            {"focus_minus_add", QJsonObject{{"x", 1}}},
            {"iris_minus_add", QJsonObject{{"x", 1}}},
            {"speed", QJsonObject{{"min", 1}, {"max", 100}}},
            {"utc_protocol", items({"COAX1", "COAX2"})},
            {"advanced_mode", items({"Mode_Preset_Point", "Mode_Line_Scan", "Mode_Pattern_Scan"})},
            {"preset_point_cruise_btn", items({"Ptz_Cmd_Cruise"})},
            {"x1", QJsonObject{{"min", 0}, {"max", 8000}}},
            {"y1", QJsonObject{{"min", 0}, {"max", 6000}}},
            {"quick_use", items({"Ptz_QuickUse_3DPosition", "Ptz_QuickUse_PtzReset", "Ptz_QuickUse_ManualHumanTrace"})},
        };
    }
    previewtest::TestPreviewEnv previewEnv;
    ptztest::RecordingPtzEnv env;
    QWidget holder;
    PTZControlWidgetVer2 *panel = nullptr;
};

TEST_F(Ver2Test, FreshPanelShowsThePatternPageAndSpeedOneToTen)
{
    EXPECT_EQ(panel->pages()->currentIndex(), PTZControlWidgetVer2::PatternPage);
    EXPECT_EQ(panel->speedSlider()->minimum(), 1);
    EXPECT_EQ(panel->speedSlider()->maximum(), 10);
}

TEST_F(Ver2Test, RangeSetsSpeedVersionAndIntervals)
{
    struct SpeedCase {
        int min, max, value;
    } speeds[] = {{1, 8, 4}, {3, 4, 3}, {-9, 1, 0}, {1, 255, 50}};
    for (const SpeedCase &c : speeds) {
        panel->applyRange(QJsonObject{{"speed", QJsonObject{{"min", c.min}, {"max", c.max}}}}, nullptr);
        EXPECT_EQ(panel->speedSlider()->value(), c.value);
        // The slider offers only speeds the commands carry.
        EXPECT_GE(panel->speedSlider()->minimum(), 0);
        EXPECT_LE(panel->speedSlider()->maximum(), 100);
    }
    struct VersionCase {
        QJsonValue version;
        int expected;
    } versions[] = {{"1.0", 1}, {"3.0", 3}, {"2.0", 0}, {QJsonValue(), 0}};
    for (const VersionCase &c : versions) {
        panel->applyRange(QJsonObject{{"ptz_version", c.version}}, nullptr);
        EXPECT_EQ(panel->ptzVersion(), c.expected);
    }
    panel->applyRange(QJsonObject{{"trace_interval", QJsonObject{{"min", 15}, {"max", 18}, {"default_value", 16}}}},
                      nullptr);
    QStringList texts;
    for (int i = 0; i < panel->traceIntervalBox()->count(); ++i)
        texts << panel->traceIntervalBox()->itemText(i);
    EXPECT_EQ(texts, (QStringList{"15s", "16s", "17s", "18s"}));
    EXPECT_EQ(panel->traceIntervalBox()->currentText(), QStringLiteral("16s"));
    panel->applyRange(QJsonObject{{"watch_mode_time", QJsonObject{{"min", 15}, {"max", 18}, {"default_value", 20}}}},
                      nullptr);
    EXPECT_EQ(panel->watchTimeBox()->currentIndex(), -1);
    panel->applyRange(QJsonObject{{"line_scan_speed", items({"high", "low"})}}, nullptr);
    ASSERT_EQ(panel->lineScanSpeedBox()->count(), 2);
    EXPECT_EQ(panel->lineScanSpeedBox()->itemData(0).toString(), QStringLiteral("low"));
}

TEST_F(Ver2Test, RangeShowsOnlyWhatTheDeviceOffers)
{
    panel->applyRange(fullRange(), nullptr);
    EXPECT_TRUE(panel->disc()->isVisible());
    EXPECT_TRUE(panel->lensButton(14)->isVisible());
    EXPECT_TRUE(panel->quickButton("Ptz_QuickUse_PtzReset")->isVisible());
    EXPECT_FALSE(panel->quickButton("Ptz_QuickUse_AutoFocus")->isVisible());
    EXPECT_FALSE(panel->oldCruiseButton()->isHidden());
    EXPECT_EQ(panel->modeBox()->count(), 3);
    EXPECT_EQ(panel->pages()->currentIndex(), PTZControlWidgetVer2::PresetPage);
    panel->modeBox()->setCurrentIndex(1);
    EXPECT_EQ(panel->pages()->currentIndex(), PTZControlWidgetVer2::LineScanPage);
    EXPECT_EQ(panel->xExtent(), 8000);

    QJsonObject bare{{"ptz_direction_control", QJsonValue()}};
    panel->applyRange(bare, nullptr);
    EXPECT_FALSE(panel->disc()->isVisible());
    EXPECT_FALSE(panel->lensButton(10)->isVisible());
    for (const char *c : {"Ptz_QuickUse_3DPosition", "Ptz_QuickUse_PtzReset", "Ptz_QuickUse_ManualHumanTrace"})
        EXPECT_FALSE(panel->quickButton(c)->isVisible()) << c;
    EXPECT_FALSE(panel->speedSlider()->isVisible());
    EXPECT_FALSE(panel->modeBox()->isVisible());
    EXPECT_EQ(panel->xExtent(), 8000); // no new space: the old one stays

    // The next camera that has a speed range and cruise modes shows them
    // again: the panel serves every channel in turn.
    panel->applyRange(fullRange(), nullptr);
    EXPECT_TRUE(panel->modeBox()->isVisible());
    EXPECT_EQ(panel->modeBox()->count(), 3);
    EXPECT_TRUE(panel->speedSlider()->isVisible());
    EXPECT_TRUE(panel->speedMinus()->isVisible());
    EXPECT_TRUE(panel->speedPlus()->isVisible());
}

TEST_F(Ver2Test, ACameraWithoutCruiseModesKeepsNoModePageOfTheCameraBefore)
{
    // The panel serves camera after camera: each shows the mode pages of
    // its own cruise modes, or none.
    const auto without = [this](const QJsonValue &advanced) {
        QJsonObject r = fullRange();
        if (advanced.isUndefined())
            r.remove("advanced_mode");
        else
            r["advanced_mode"] = advanced;
        return r;
    };
    const struct Case {
        const char *camera;
        QJsonObject range;
        int modes;
    } cases[] = {
        {"cruise modes", fullRange(), 3},
        {"no advanced_mode", without(QJsonValue(QJsonValue::Undefined)), 0},
        {"line scan only", without(items({"Mode_Line_Scan"})), 1},
        {"advanced_mode without a known mode", without(items({"Mode_Unknown"})), 0},
        {"cruise modes again", fullRange(), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.camera);
        panel->applyRange(c.range, nullptr);
        EXPECT_EQ(panel->modeBox()->count(), c.modes);
        EXPECT_EQ(panel->modeBox()->isVisible(), c.range.contains("advanced_mode"));
        EXPECT_EQ(panel->pages()->isVisible(), c.modes > 0);
    }
}

TEST_F(Ver2Test, CameraPresetCruiseNeedsTraceModeAndSwitchingChannelStopsTheCruise)
{
    ydChannelData cam, other;
    cam.row.DeviceID = 31;
    other.row.DeviceID = 31;
    DeviceIteminfo ipc(true);
    ipc.m_id = 31;
    ipc.m_devType = 4;
    previewEnv.addDevice(&ipc);
    previewEnv.addChannel(&cam);
    previewEnv.addChannel(&other);
    QSignalSpy cruise(panel, &PTZControlWidgetVer2::ptzCruiseCtrl);
    // The panel was on no camera and ran no cruise: nothing is sent (a stop
    // here would reach the new camera and end a cruise of its own).
    panel->applyRange(fullRange(), &cam);
    EXPECT_EQ(cruise.count(), 0);
    EXPECT_TRUE(panel->isIpc());
    panel->applyRange(fullRange(), &cam); // same channel: nothing
    EXPECT_EQ(cruise.count(), 0);
    EXPECT_TRUE(panel->oldCruiseButton()->isHidden()); // no "Mode_Trace" for this camera
    EXPECT_TRUE(panel->presetTable()->isColumnHidden(2));
    QJsonObject withTrace = fullRange();
    withTrace["advanced_mode"] = items({"Mode_Trace"});
    panel->applyRange(withTrace, &other); // a camera's cruise runs in the client: no device stop
    EXPECT_EQ(cruise.count(), 0);
    EXPECT_FALSE(panel->oldCruiseButton()->isHidden());
    previewEnv.removeChannel(&cam);
    previewEnv.removeChannel(&other);
    previewEnv.removeDevice(&ipc);
}

// Fitting the dialog to a camera's range keeps it where the window placed
// it (beside the cell), whichever window is active; only a dialog that grew
// past the screen's edge comes back onto it.
TEST_F(Ver2Test, FittingTheDialogKeepsItWhereItWasPlaced)
{
    QWidget main;
    main.setGeometry(200, 0, 500, 500);
    main.show();
    QWidget dialog;
    auto *stack = new QStackedWidget(&dialog);
    auto *own = new PTZControlWidgetVer2(stack);
    stack->addWidget(own);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    own->applyRange(fullRange(), nullptr);
    const QSize size = dialog.frameGeometry().size();
    const QRect avail = dialog.screen()->availableGeometry();
    struct Case {
        const char *what;
        QPoint placed;
        bool kept;
    };
    // The test screen is hardly taller than the dialog: the places differ
    // across.
    ASSERT_LT(size.width() + 340, avail.width());
    const Case cases[] = {
        {"beside a cell", avail.topLeft() + QPoint(300, 0), true},
        {"another spot", avail.topLeft() + QPoint(40, 0), true},
        {"past the right edge", QPoint(avail.right() - 20, avail.top()), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialog.move(c.placed);
        QApplication::setActiveWindow(&main);
        own->applyRange(fullRange(), nullptr);
        if (c.kept) {
            EXPECT_EQ(dialog.pos(), c.placed);
        } else {
            EXPECT_LE(dialog.frameGeometry().right(), avail.right()) << "back on the screen";
            EXPECT_GE(dialog.frameGeometry().left(), avail.left());
        }
    }
}

TEST_F(Ver2Test, WheelNeverChangesThePageListsButTheProtocolList)
{
    panel->applyRange(fullRange(), nullptr);
    auto wheel = [](QWidget *w) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    for (YdXPComboBox *c : panel->pageCombos()) {
        const int before = c->currentIndex();
        wheel(c);
        EXPECT_EQ(c->currentIndex(), before) << c->objectName().toStdString();
    }
    panel->utcBox()->setCurrentIndex(0);
    wheel(panel->utcBox());
    EXPECT_EQ(panel->utcBox()->currentIndex(), 1);
}

TEST_F(Ver2Test, SliderGrooveClickMovesTheHandleThereWithAnyButton)
{
    panel->applyRange(fullRange(), nullptr);
    QSlider *s = panel->speedSlider();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        s->setValue(50);
        QTest::mouseClick(s, b, {}, QPoint(s->width() - 3, s->height() / 2));
        EXPECT_GT(s->value(), 90) << int(b);
    }
}

TEST_F(Ver2Test, LensButtonsSendOneStartAndOneStop)
{
    panel->applyRange(fullRange(), nullptr);
    panel->speedSlider()->setValue(30);
    QSignalSpy spy(panel, &PTZControlWidgetVer2::ptzNormalCtrl);
    struct Case {
        int type;
        const char *cmd;
    } cases[] = {{10, "Ptz_Cmd_ZoomAdd"}, {11, "Ptz_Cmd_ZoomMinus"}, {12, "Ptz_Cmd_FocusMinus"},
                 {13, "Ptz_Cmd_FocusAdd"}, {14, "Ptz_Cmd_IrisAdd"}, {15, "Ptz_Cmd_IrisMinus"}};
    for (const Case &c : cases) {
        spy.clear();
        QTest::mousePress(panel->lensButton(c.type), Qt::LeftButton);
        QTest::mouseRelease(panel->lensButton(c.type), Qt::LeftButton);
        ASSERT_EQ(spy.count(), 2) << c.cmd;
        EXPECT_EQ(spy.at(0), (QVariantList{c.type, true, 30, QString(c.cmd)}));
        EXPECT_EQ(spy.at(1), (QVariantList{c.type, false, 30, QString(c.cmd)}));
    }
}

TEST_F(Ver2Test, CoaxialModeSendsProtocolKeys)
{
    panel->applyRange(fullRange(), nullptr);
    QTest::mouseClick(panel->utcCheck(), Qt::LeftButton);
    ASSERT_TRUE(panel->utcMode());
    QSignalSpy utc(panel, &PTZControlWidgetVer2::setPtzUtcProtocol);
    QSignalSpy ptz(panel, &PTZControlWidgetVer2::ptzNormalCtrl);
    QTest::mousePress(panel->disc(), Qt::LeftButton, {}, QPoint(72, 10));
    QTest::mouseRelease(panel->disc(), Qt::LeftButton, {}, QPoint(72, 10));
    QTest::mousePress(panel->disc(), Qt::LeftButton, {}, QPoint(72, 72));
    QTest::mousePress(panel->disc(), Qt::LeftButton, {}, QPoint(72, 72));
    EXPECT_EQ(ptz.count(), 0);
    ASSERT_EQ(utc.count(), 3);
    EXPECT_EQ(utc.at(0), (QVariantList{1, QString("COAX1")}));
    // A new range ends the mode.
    panel->applyRange(fullRange(), nullptr);
    EXPECT_FALSE(panel->utcMode());
    EXPECT_FALSE(panel->utcCheck()->isChecked());
}

TEST_F(Ver2Test, ThreeDAndHumanTraceExcludeEachOtherAndRectanglesAreScaled)
{
    panel->applyRange(fullRange(), nullptr);
    YdClientSvgPushBtn *threeD = panel->quickButton("Ptz_QuickUse_3DPosition");
    YdClientSvgPushBtn *trace = panel->quickButton("Ptz_QuickUse_ManualHumanTrace");
    QSignalSpy clicks(panel, &PTZControlWidgetVer2::ptz3dButtonClick);
    QTest::mouseClick(threeD, Qt::LeftButton);
    EXPECT_TRUE(panel->threeDOn());
    EXPECT_FALSE(trace->isEnabled());
    EXPECT_EQ(clicks.count(), 1);

    QList<PtzParamVer2> sent;
    QObject::connect(panel, &PTZControlWidgetVer2::ptzNormalCtrlVer2, [&](PtzParamVer2 *p) { sent << *p; });
    panel->recvPtzBoundRect(QRect(QPoint(10, 20), QPoint(110, 220)), 400, 300, 2);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_QuickUse_3DPosition"));
    EXPECT_EQ(sent[0].rect, QRect(QPoint(200, 400), QPoint(2200, 4400)));
    EXPECT_EQ(sent[0].vertex, 2);

    panel->set3DButtonChecked(false); // the manager's switch leaves the other button as it is
    EXPECT_FALSE(trace->isEnabled());
    QTest::mouseClick(threeD, Qt::LeftButton);
    QTest::mouseClick(threeD, Qt::LeftButton);
    EXPECT_FALSE(panel->threeDOn());
    EXPECT_TRUE(trace->isEnabled());
    QTest::mouseClick(trace, Qt::LeftButton);
    EXPECT_TRUE(panel->humanTraceOn());
    EXPECT_FALSE(threeD->isEnabled());
    panel->recvPtzBoundRect(QRect(0, 0, 10, 10), 400, 300, 0);
    EXPECT_EQ(sent.last().cmd, QStringLiteral("Ptz_QuickUse_ManualHumanTrace"));
}

TEST_F(Ver2Test, ResetAsksFirstAndQuickButtonsSendTheirCommands)
{
    panel->applyRange(fullRange(), nullptr);
    QSignalSpy spy(panel, &PTZControlWidgetVer2::ptzNormalCtrl);
    env.confirmAnswer = false;
    QTest::mouseClick(panel->quickButton("Ptz_QuickUse_PtzReset"), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    env.confirmAnswer = true;
    QTest::mouseClick(panel->quickButton("Ptz_QuickUse_PtzReset"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{0, true, 50, QString("Ptz_QuickUse_PtzReset")}));
}

TEST_F(Ver2Test, Screenshot)
{
    panel->applyRange(fullRange(), nullptr);
    panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"name", "gate"}, {"add", true}},
                                                 QJsonObject{{"no", 2}, {"name", "yard"}, {"add", false}}});
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(holder.grab().save(dir + "/ptz_panel_second_generation.png"));
}

} // namespace

namespace {

// The cruise pages: the preset cruise, line scan and pattern scan, and the
// camera's reported cruise state.
struct Ver2CruiseTest : Ver2Test {
    void SetUp() override
    {
        Ver2Test::SetUp();
        QJsonObject r = fullRange();
        r["advanced_mode"] = items({"Mode_Preset_Point", "Mode_Line_Scan", "Mode_Trace", "Mode_Pattern_Scan"});
        r["line_scan_speed"] = items({"low", "middle"});
        r["watch_mode_mode"] = items({"Mode_Line_Scan", "Mode_Pattern_Scan"});
        range = r;
    }
    QStringList sentCommands() const
    {
        QStringList out;
        for (const PtzParamVer2 &p : sent)
            out << p.cmd;
        return out;
    }
    void record()
    {
        QObject::connect(panel, &PTZControlWidgetVer2::ptzNormalCtrlVer2, [this](PtzParamVer2 *p) { sent << *p; });
    }
    QJsonObject range;
    QList<PtzParamVer2> sent;
};

TEST_F(Ver2CruiseTest, CameraPresetCruiseNeverDwellsForNoTime)
{
    ydChannelData cam;
    cam.row.DeviceID = 33;
    DeviceIteminfo ipc(true);
    ipc.m_id = 33;
    ipc.m_devType = 4;
    previewEnv.addDevice(&ipc);
    previewEnv.addChannel(&cam);
    panel->applyRange(range, &cam);
    // Times the camera may report that give no dwell: each preset is held
    // for the default, not called again at once in a tight loop.
    panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"name", "a"}, {"time", 0}, {"add", true}},
                                                 QJsonObject{{"no", 2}, {"name", "b"}, {"time", QJsonValue()}, {"add", true}},
                                                 QJsonObject{{"no", 3}, {"name", "c"}, {"time", -4}, {"add", true}}});
    QSignalSpy calls(panel, &PTZControlWidgetVer2::ptzPresetCtrlReq);
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            QMetaObject::invokeMethod(panel->ipcCruiseTimer(), "timeout");
        ASSERT_EQ(calls.count(), i + 1);
        EXPECT_EQ(calls.at(i).at(0).toInt(), i);
        EXPECT_EQ(calls.at(i).at(2).toInt(), 15);
        EXPECT_EQ(panel->ipcCruiseTimer()->interval(), 15000);
    }
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    panel->applyRange(range, nullptr);
    previewEnv.removeChannel(&cam);
    previewEnv.removeDevice(&ipc);
}

TEST_F(Ver2CruiseTest, CameraPresetCruiseCallsEachSetPresetForItsDwellTime)
{
    ydChannelData cam;
    cam.row.DeviceID = 32;
    DeviceIteminfo ipc(true);
    ipc.m_id = 32;
    ipc.m_devType = 4;
    previewEnv.addDevice(&ipc);
    previewEnv.addChannel(&cam);
    panel->applyRange(range, &cam);
    panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"name", "a"}, {"time", 5}, {"add", true}},
                                                 QJsonObject{{"no", 2}, {"name", "b"}, {"add", true}},
                                                 QJsonObject{{"no", 3}, {"name", "c"}, {"add", false}},
                                                 QJsonObject{{"no", 4}, {"name", "d"}, {"time", 20}, {"add", true}}});
    QSignalSpy calls(panel, &PTZControlWidgetVer2::ptzPresetCtrlReq);
    QSignalSpy deviceCruise(panel, &PTZControlWidgetVer2::ptzCruiseCtrl);
    // The timer is the cruise's clock: each timeout is one dwell time gone by.
    struct Step {
        int row;
        int dwell;
    } steps[] = {{0, 5}, {1, 15}, {3, 20}, {0, 5}};
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            QMetaObject::invokeMethod(panel->ipcCruiseTimer(), "timeout");
        ASSERT_EQ(calls.count(), i + 1);
        EXPECT_EQ(calls.at(i).at(0).toInt(), steps[i].row);
        EXPECT_EQ(calls.at(i).at(1).toInt(), 18);
        EXPECT_EQ(calls.at(i).at(2).toInt(), steps[i].dwell);
        EXPECT_TRUE(panel->ipcCruiseTimer()->isActive());
        EXPECT_EQ(panel->ipcCruiseTimer()->interval(), steps[i].dwell * 1000);
    }
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->ipcCruiseTimer()->isActive());
    EXPECT_EQ(panel->ipcCruisePosition(), 0);
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton); // starts again at the first preset
    EXPECT_EQ(calls.last().at(0).toInt(), 0);
    EXPECT_EQ(deviceCruise.count(), 0); // the camera itself is never asked to cruise
    panel->applyRange(range, nullptr);
    previewEnv.removeChannel(&cam);
    previewEnv.removeDevice(&ipc);
}

TEST_F(Ver2CruiseTest, OtherDevicesCruiseThemselves)
{
    panel->applyRange(range, nullptr);
    QSignalSpy cruise(panel, &PTZControlWidgetVer2::ptzCruiseCtrl);
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    QTest::mouseClick(panel->oldCruiseButton(), Qt::LeftButton);
    ASSERT_EQ(cruise.count(), 2);
    EXPECT_EQ(cruise.at(0), (QVariantList{15, true, 50}));
    EXPECT_EQ(cruise.at(1), (QVariantList{15, false, 50}));
}

TEST_F(Ver2CruiseTest, LineScanSetsItsAreaThenRunsAndStops)
{
    panel->applyRange(range, nullptr);
    record();
    panel->lineScanSpeedBox()->setCurrentIndex(1);
    panel->lineScanCruiseButton()->setEnabled(false);
    panel->applyCruiseState(QJsonObject{{"current_cruise_mode", "Mode_Trace"}});
    ASSERT_TRUE(panel->traceRunning());
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->lineScanSetting());
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->lineScanAreaSet());
    EXPECT_TRUE(panel->lineScanCruiseButton()->isEnabled());
    panel->modeBox()->setCurrentIndex(1);
    QTest::mouseClick(panel->lineScanCruiseButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->lineScanRunning());
    EXPECT_FALSE(panel->traceRunning());
    QTest::mouseClick(panel->lineScanCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->lineScanRunning());
    EXPECT_EQ(sentCommands(), (QStringList{"Ptz_LineScan_StartPoint", "Ptz_LineScan_EndPoint",
                                           "Ptz_LineScan_CruiseStart", "Ptz_LineScan_CruiseStop"}));
    for (const PtzParamVer2 &p : sent)
        EXPECT_EQ(p.lineScanSpeed, QStringLiteral("middle"));
    // Given its video cell, the panel forgets a half-set area.
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    panel->setPreviewVideo(nullptr);
    EXPECT_FALSE(panel->lineScanSetting());
}

TEST_F(Ver2CruiseTest, PatternsRecordRunAndDelete)
{
    panel->applyRange(range, nullptr);
    panel->applyCruiseState(QJsonObject{{"pattern_scan_number_isset", QJsonArray{true, false, false}},
                                        {"pattern_scan_number", -1}});
    ASSERT_EQ(panel->patternBox()->count(), 3);
    EXPECT_EQ(panel->patternBox()->currentIndex(), 0);
    EXPECT_EQ(panel->runningPatternIndex(), 0);
    EXPECT_TRUE(panel->patternCruiseButton()->isEnabled());
    EXPECT_TRUE(panel->patternDeleteButton()->isEnabled());
    record();
    panel->watchModeBox()->setCurrentIndex(1); // the watch action is pattern scan

    panel->patternBox()->setCurrentIndex(1);
    EXPECT_FALSE(panel->patternCruiseButton()->isEnabled()); // not recorded yet
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->patternRecording());
    EXPECT_FALSE(panel->patternBox()->isEnabled());
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    EXPECT_EQ(panel->patternIsSet(), (QList<bool>{true, true, false}));
    EXPECT_GE(panel->watchVariableBox()->findData(2), 0); // beside the recorded pattern 1
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    QTest::mouseClick(panel->patternRecordButton(), Qt::LeftButton);
    EXPECT_EQ(panel->watchVariableBox()->count(), 2); // added once

    // Pattern 0 running, pattern 1 started: no stop for pattern 0.
    panel->patternBox()->setCurrentIndex(0);
    QTest::mouseClick(panel->patternCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->patternRecordButton()->isEnabled());
    panel->patternBox()->setCurrentIndex(1);
    QTest::mouseClick(panel->patternCruiseButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->patternRunning());
    EXPECT_EQ(panel->runningPatternIndex(), 1);
    QTest::mouseClick(panel->patternCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->patternRunning());
    QTest::mouseClick(panel->patternDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(panel->patternIsSet(), (QList<bool>{true, false, false}));

    EXPECT_EQ(sentCommands(),
              (QStringList{"Ptz_Pattern_RecordStart", "Ptz_Pattern_RecordStop", "Ptz_Pattern_RecordStart",
                           "Ptz_Pattern_RecordStop", "Ptz_Pattern_CruiseStart", "Ptz_Pattern_CruiseStart",
                           "Ptz_Pattern_CruiseStop", "Ptz_Pattern_Delete"}));
    QList<int> numbers;
    for (const PtzParamVer2 &p : sent)
        numbers << p.patternScanNumber;
    EXPECT_EQ(numbers, (QList<int>{1, 1, 1, 1, 0, 1, 1, 1}));
}

TEST_F(Ver2CruiseTest, ReportedModeSelectsItsPageAndShowsOnlyItRunning)
{
    panel->applyRange(range, nullptr);
    struct Case {
        QJsonObject state;
        int page;
        bool line, pattern, trace;
    } cases[] = {
        {{{"current_cruise_mode", "Mode_Line_Scan"}}, PTZControlWidgetVer2::LineScanPage, true, false, false},
        {{{"current_cruise_mode", "Mode_Pattern_Scan"}}, PTZControlWidgetVer2::PatternPage, false, true, false},
        {{{"speed", 7}}, PTZControlWidgetVer2::PatternPage, false, false, false}, // a report clears the pattern flag only
        {{{"current_cruise_mode", "Mode_Trace"}, {"watch_mode_mode", "Mode_Line_Scan"}}, PTZControlWidgetVer2::TracePage,
         false, false, true},
        {{{"current_cruise_mode", "Unknown"}}, PTZControlWidgetVer2::PresetPage, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.state).toJson(QJsonDocument::Compact).toStdString());
        panel->applyCruiseState(c.state);
        EXPECT_EQ(panel->pages()->currentIndex(), c.page);
        EXPECT_EQ(panel->lineScanRunning(), c.line);
        EXPECT_EQ(panel->patternRunning(), c.pattern);
        EXPECT_EQ(panel->traceRunning(), c.trace);
    }
    EXPECT_EQ(panel->speedSlider()->value(), 7);
    panel->lineScanCruiseButton()->setEnabled(false);
    panel->applyCruiseState(QJsonObject{{"line_scan_speed", "middle"}});
    EXPECT_FALSE(panel->lineScanCruiseButton()->isEnabled());
    EXPECT_EQ(panel->lineScanSpeedBox()->currentIndex(), 0);
    panel->applyCruiseState(QJsonObject{{"line_scan_area", true}, {"line_scan_speed", "middle"}});
    EXPECT_TRUE(panel->lineScanCruiseButton()->isEnabled());
    EXPECT_EQ(panel->lineScanSpeedBox()->currentIndex(), 1);
    // Version-3 cameras show the save and delete buttons.
    EXPECT_TRUE(panel->lineScanSaveButton()->isHidden());
    QJsonObject v3 = range;
    v3["ptz_version"] = "3.0";
    panel->applyRange(v3, nullptr);
    panel->applyCruiseState({});
    EXPECT_FALSE(panel->lineScanSaveButton()->isHidden());
    EXPECT_FALSE(panel->patternDeleteButton()->isHidden());
}

} // namespace

namespace {

// Traces and the watch mode.
struct Ver2TraceTest : Ver2CruiseTest {
    void setUpRange(const QString &version)
    {
        QJsonObject r = range;
        r["ptz_version"] = version;
        r["watch_mode_mode"] = items({"Mode_Default_Cruise", "Mode_Watch_Point", "Mode_Line_Scan", "Mode_Trace",
                                      "Mode_Pattern_Scan"});
        r["trace_interval"] = QJsonObject{{"min", 5}, {"max", 20}, {"default_value", 10}};
        r["trace_scan_speed"] = QJsonObject{{"min", 1}, {"max", 9}, {"default_value", 5}};
        panel->applyRange(r, nullptr);
        panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"add", true}},
                                                     QJsonObject{{"no", 4}, {"add", true}},
                                                     QJsonObject{{"no", 7}, {"add", true}}});
    }
    void selectWatchAction(const QString &action)
    {
        panel->watchModeBox()->setCurrentIndex(panel->watchModeBox()->findData(action));
    }
    QString rowText(int r) const
    {
        QListWidget *l = panel->tracePointList();
        return static_cast<QComboBox *>(l->itemWidget(l->item(r)))->currentText();
    }
};

TEST_F(Ver2TraceTest, ListModeAddPutsThePointIntoTheTraceAndTheWatchList)
{
    setUpRange("2.0");
    selectWatchAction("Mode_Trace");
    panel->applyCruiseState(QJsonObject{{"trace_preset_point", QJsonArray{QJsonArray{}, QJsonArray{9}, QJsonArray{}}},
                                        {"trace_number", 2}});
    EXPECT_EQ(panel->traceNumberLabel()->text(), languageText(1897) + " 3");
    EXPECT_FALSE(panel->traceCruiseButton()->isEnabled());
    QTest::mouseClick(panel->traceButton(0), Qt::LeftButton);
    ASSERT_EQ(panel->tracePointList()->count(), 1);
    EXPECT_EQ(rowText(0), QStringLiteral("1"));
    EXPECT_EQ(panel->traces().at(2).toArray(), QJsonArray{1});
    EXPECT_GE(panel->watchVariableBox()->findData(3), 0);
    EXPECT_TRUE(panel->traceCruiseButton()->isEnabled());

    // A stored point whose preset is no longer set makes no row.
    panel->traceBox()->setCurrentIndex(1);
    EXPECT_EQ(panel->tracePointList()->count(), 0);

    // Rows moved in the list go into the trace when it starts.
    panel->traceBox()->setCurrentIndex(2);
    QTest::mouseClick(panel->traceButton(0), Qt::LeftButton);
    static_cast<QComboBox *>(panel->tracePointList()->itemWidget(panel->tracePointList()->item(1)))->setCurrentIndex(2);
    panel->tracePointList()->setCurrentRow(1);
    QTest::mouseClick(panel->traceButton(2), Qt::LeftButton);
    EXPECT_EQ(panel->traces().at(2).toArray(), (QJsonArray{1, 1}));
    record();
    panel->traceIntervalBox()->setCurrentIndex(panel->traceIntervalBox()->findText("15s"));
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_Tour_Start"));
    EXPECT_EQ(sent[0].traceNumber, 2);
    EXPECT_EQ(sent[0].traceInterval, 15);
    EXPECT_EQ(sent[0].tracePresetPoint.at(2).toArray(), (QJsonArray{7, 1}));
    EXPECT_TRUE(panel->traceRunning());
    panel->traceIntervalBox()->setCurrentIndex(-1);
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    EXPECT_EQ(sent[1].cmd, QStringLiteral("Ptz_Tour_Stop"));
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    EXPECT_EQ(sent[2].traceInterval, 0);
}

// List-mode Start sends the trace's points that are set presets, never a
// point shown as another preset; with none it is refused and says so.
TEST_F(Ver2TraceTest, ListModeStartSendsOnlySetPresetsAndRefusesAnEmptyTrace)
{
    struct Case {
        const char *what;
        bool presetsSet;       // presets 1, 4 and 7 set on the camera
        QJsonArray stored;     // the camera's trace 1
        QStringList rows;      // rows the list shows
        QJsonArray sent;       // the trace that goes out; empty: refused
    };
    const Case cases[] = {
        {"one point no longer set", true, {4, 9}, {"4"}, {4}},
        {"all points set", true, {7, 1, 4}, {"7", "1", "4"}, {7, 1, 4}},
        {"no point set", true, {2, 3}, {}, {}},
        {"no preset set on the camera", false, {1, 4}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setUpRange("2.0");
        if (!c.presetsSet)
            panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"add", false}}});
        panel->applyCruiseState(QJsonObject{{"trace_preset_point", QJsonArray{QJsonValue(c.stored)}},
                                            {"trace_number", 0}});
        QStringList rows;
        for (int r = 0; r < panel->tracePointList()->count(); ++r)
            rows << rowText(r);
        EXPECT_EQ(rows, c.rows);
        sent.clear();
        previewEnv.toasts.clear();
        record();
        QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
        QObject::disconnect(panel, &PTZControlWidgetVer2::ptzNormalCtrlVer2, nullptr, nullptr);
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_FALSE(panel->traceRunning());
            ASSERT_EQ(previewEnv.toasts.size(), 1);
            EXPECT_EQ(previewEnv.toasts.at(0).text, languageText(3523));
            EXPECT_FALSE(previewEnv.toasts.at(0).success);
            EXPECT_EQ(panel->traces().at(0).toArray(), c.stored) << "the camera's trace is kept";
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_Tour_Start"));
            EXPECT_EQ(sent[0].tracePresetPoint.at(0).toArray(), c.sent);
            EXPECT_TRUE(panel->traceRunning());
            EXPECT_TRUE(previewEnv.toasts.isEmpty());
            QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton); // stop
        }
    }
}

TEST_F(Ver2TraceTest, WheelOverAListModeRowLeavesItsTracePoint)
{
    setUpRange("2.0");
    // A lone array inside braces is wrapped in QJsonValue: clang++ takes
    // QJsonArray{QJsonArray{...}} for a copy of the inner array, g++ for a nesting.
    panel->applyCruiseState(QJsonObject{{"trace_preset_point", QJsonArray{QJsonValue(QJsonArray{4})}}, {"trace_number", 0}});
    ASSERT_EQ(panel->tracePointList()->count(), 1);
    ASSERT_EQ(rowText(0), QStringLiteral("4"));
    QWidget *row = panel->tracePointList()->itemWidget(panel->tracePointList()->item(0));
    for (int delta : {-120, 120}) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(0, delta), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &e);
        EXPECT_EQ(rowText(0), QStringLiteral("4")) << delta;
    }
    record();
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].tracePresetPoint.at(0).toArray(), QJsonArray{4});
}

TEST_F(Ver2TraceTest, TheShownTraceNumberCountsFromOneWithoutWrappingAtTheTopOfInt)
{
    setUpRange("2.0");
    const struct {
        int reported;
        const char *shown;
    } cases[] = {{0, "1"}, {2, "3"}, {2147483647, "2147483648"}};
    for (const auto &c : cases) {
        panel->applyCruiseState(QJsonObject{{"trace_preset_point", QJsonArray{QJsonValue(QJsonArray{4})}},
                                            {"trace_number", c.reported}});
        EXPECT_TRUE(panel->traceNumberLabel()->text().endsWith(QLatin1Char(' ') + QLatin1String(c.shown)))
            << c.reported << " " << panel->traceNumberLabel()->text().toStdString();
    }
}

TEST_F(Ver2TraceTest, TableModeAddsDefaultPointsAndSaves)
{
    setUpRange("3.0");
    panel->applyCruiseState(QJsonObject{{"trace_preset_point", QJsonArray{QJsonArray{}, QJsonArray{}}},
                                        {"trace_number", 1}});
    EXPECT_TRUE(panel->traceIntervalBox()->isHidden());
    EXPECT_EQ(panel->tourModel()->rowCount(), 0);
    QTest::mouseClick(panel->traceButton(0), Qt::LeftButton);
    ASSERT_EQ(panel->tourModel()->rowCount(), 1);
    EXPECT_EQ(panel->tourModel()->points().at(0).toObject(),
              (QJsonObject{{"no", 1}, {"trace_scan_speed", 5}, {"trace_interval", 10}}));
    EXPECT_TRUE(panel->traceCruiseButton()->isEnabled());
    EXPECT_TRUE(panel->traces().at(1).toArray().isEmpty()); // until saved or started
    record();
    QTest::mouseClick(panel->traceSaveButton(), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_Tour_Save"));
    EXPECT_EQ(panel->traces().at(1).toArray().size(), 1);
    panel->tracePointTable()->setCurrentIndex(panel->tourModel()->index(0, 0));
    QTest::mouseClick(panel->traceButton(1), Qt::LeftButton);
    EXPECT_EQ(panel->tourModel()->rowCount(), 0);
    EXPECT_FALSE(panel->traceCruiseButton()->isEnabled());
}

TEST_F(Ver2TraceTest, ReportedTraceIntervalIsReadOnlyWhenTheStateCarriesIt)
{
    setUpRange("2.0"); // 5s to 20s, 10s by default
    ASSERT_EQ(panel->traceIntervalBox()->currentText(), QStringLiteral("10s"));
    const QJsonArray traces{QJsonValue(QJsonArray{1, 4})};
    struct Case {
        QJsonValue interval; // undefined: the state does not report it
        const char *shown;
    } cases[] = {
        {QJsonValue::Undefined, "10s"},
        {15, "15s"},
        {QJsonValue::Undefined, "15s"},
        {99, ""}, // reported but not offered: no selection
    };
    for (const Case &c : cases) {
        QJsonObject state{{"trace_preset_point", traces}};
        if (!c.interval.isUndefined())
            state.insert("trace_interval", c.interval);
        SCOPED_TRACE(QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString());
        panel->applyCruiseState(state);
        EXPECT_EQ(panel->traceIntervalBox()->currentText(), QLatin1String(c.shown));
    }
    // A state without an interval leaves the one a trace start sends.
    panel->applyCruiseState(QJsonObject{{"trace_preset_point", traces}, {"trace_interval", 20}});
    panel->applyCruiseState(QJsonObject{{"trace_preset_point", traces}});
    record();
    QTest::mouseClick(panel->traceCruiseButton(), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_Tour_Start"));
    EXPECT_EQ(sent[0].traceInterval, 20);
}

TEST_F(Ver2TraceTest, DeviceRangesGiveBoundedListsEvenAtTheTopOfInt)
{
    struct Case {
        int min, max, count;
    } cases[] = {
        {5, 20, 16},
        {9, 3, 0},
        {1, 100000, kMaxRangeEntries},
        {2147483640, 2147483647, 8},
        {-2147483647 - 1, 2147483647, kMaxRangeEntries},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.min);
        const QJsonObject r{{"min", c.min}, {"max", c.max}, {"default_value", c.min}};
        QJsonObject range = this->range;
        range["ptz_version"] = "3.0";
        range["trace_interval"] = r;
        range["trace_scan_speed"] = r;
        range["watch_mode_time"] = r;
        panel->applyRange(range, nullptr);
        EXPECT_EQ(panel->traceIntervalBox()->count(), c.count);
        EXPECT_EQ(panel->watchTimeBox()->count(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(panel->traceIntervalBox()->itemText(0), QString::number(c.min) + "s");
            EXPECT_EQ(panel->watchTimeBox()->currentIndex(), 0);
        }
        // The trace table's speed and interval editors list the same numbers.
        panel->presetModel()->loadPresets(QJsonArray{QJsonObject{{"no", 1}, {"add", true}}});
        panel->applyCruiseState(QJsonObject{
            {"trace_preset_point",
             QJsonArray{QJsonValue(QJsonArray{QJsonObject{{"no", 1}, {"trace_scan_speed", c.min}, {"trace_interval", c.min}}})}}});
        for (int column : {1, 2}) {
            auto *editor = qobject_cast<QComboBox *>(
                panel->tracePointTable()->indexWidget(panel->tourModel()->index(0, column)));
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->count(), c.count);
        }
    }
}

TEST_F(Ver2TraceTest, WatchActionsFillTheVariableListAndGateStartAndSave)
{
    setUpRange("2.0");
    panel->applyCruiseState(QJsonObject{
        {"trace_preset_point", QJsonArray{QJsonArray{1, 2}, QJsonArray{}, QJsonArray{3}}},
        {"pattern_scan_number_isset", QJsonArray{false, false}}});
    struct Case {
        const char *action;
        QList<QVariant> values;
        bool start;
    } cases[] = {
        {"Mode_Trace", {1, 3}, true},
        {"Mode_Pattern_Scan", {}, false},
        {"Mode_Default_Cruise", {}, true},
        {"Mode_Watch_Point", {1, 4, 7}, true},
        {"Mode_Line_Scan", {"low", "middle"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        selectWatchAction(c.action);
        QList<QVariant> values;
        for (int i = 0; i < panel->watchVariableBox()->count(); ++i)
            values << panel->watchVariableBox()->itemData(i);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(panel->watchCruiseButton()->isEnabled(), c.start);
        EXPECT_EQ(panel->watchSaveButton()->isEnabled(), c.start);
    }
    // The line-scan end point gives the watch mode its area.
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    QTest::mouseClick(panel->lineScanSetButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->watchCruiseButton()->isEnabled());
    EXPECT_TRUE(panel->watchSaveButton()->isEnabled());
}

TEST_F(Ver2TraceTest, QuickUseAndPageButtonShareTheWatchState)
{
    setUpRange("2.0");
    selectWatchAction("Mode_Line_Scan");
    panel->watchTimeBox()->clear();
    panel->watchTimeBox()->addItem("30s");
    panel->watchVariableBox()->setCurrentIndex(1);
    record();
    QTest::mouseClick(panel->quickButton("Ptz_QuickUse_WatchMode"), Qt::LeftButton);
    EXPECT_TRUE(panel->watchRunning());
    EXPECT_TRUE(panel->quickButton("Ptz_QuickUse_WatchMode")->isChecked());
    panel->watchCruiseButton()->setEnabled(true);
    QTest::mouseClick(panel->watchCruiseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->watchRunning());
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].cmd, QStringLiteral("Ptz_QuickUse_WatchModeStart"));
    EXPECT_EQ(sent[1].cmd, QStringLiteral("Ptz_WatchMode_CruiseStop"));
    EXPECT_EQ(sent[1].watchModeMode, QStringLiteral("Mode_Line_Scan"));
    EXPECT_EQ(sent[1].watchModeTime, 30);
    EXPECT_EQ(sent[1].watchModeNum, QStringLiteral("middle"));
}

} // namespace
