// The first-generation PTZ panel: what its pad, speed slider, lens buttons,
// lens option lists and coaxial switch emit, how the range sets it up, and
// its preset table, vendor preset view and cruise buttons.

#include "presetcruisemodel.h"
#include "ptz_fixture.h"
#include "ptzcontrolwidget.h"
#include "ptzpushbutton.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Member order matters: env installs itself as the PTZ environment in its constructor, so it is in
// place before panel is built and, as members are destroyed in reverse, stays until panel is gone.
// The preview environment is installed in SetUp and removed in TearDown, while panel still exists.
struct PanelTest : ::testing::Test {
    static void SetUpTestSuite() { ptztest::loadTexts(); }
    void SetUp() override
    {
        YdPreviewEnv::install(&previewEnv);
        panel.show();
        // The keys present in the range decide which controls the panel offers, so this one
        // switches on the pad, all the lens button pairs and the presets. Tests that need another
        // set call applyPtzRange again.
        panel.applyPtzRange(QJsonObject{{"ptz_direction_control", QJsonObject{{"x", 1}}},
                                        {"zoom_minus_add", QJsonObject{{"x", 1}}},
                                        {"focus_minus_add", QJsonObject{{"x", 1}}},
                                        {"iris_minus_add", QJsonObject{{"x", 1}}},
                                        {"speed", QJsonObject{{"min", 1}, {"max", 100}}},
                                        {"preset_point", QJsonObject{{"x", 1}}}});
        // Pins the speed, because the emitted commands carry it; the 50 in the expected argument
        // lists below comes from here.
        panel.speedSlider()->setValue(50);
    }
    void TearDown() override { YdPreviewEnv::install(nullptr); }
    previewtest::TestPreviewEnv previewEnv;
    ptztest::RecordingPtzEnv env;
    PTZControlWidget panel;
};

// Copies the recorded emissions into a plain list, one QVariantList per signal, so that a whole
// argument list can be compared with a single EXPECT_EQ.
QList<QVariantList> calls(const QSignalSpy &spy)
{
    QList<QVariantList> out;
    for (const QVariantList &c : spy)
        out << c;
    return out;
}

TEST_F(PanelTest, LensButtonsSendStartOnPressAndStopOnRelease)
{
    struct Case {
        int type;
        const char *cmd;
    } cases[] = {{10, "Ptz_Cmd_ZoomAdd"},    {11, "Ptz_Cmd_ZoomMinus"}, {12, "Ptz_Cmd_FocusMinus"},
                 {13, "Ptz_Cmd_FocusAdd"},   {14, "Ptz_Cmd_IrisAdd"},   {15, "Ptz_Cmd_IrisMinus"}};
    for (const Case &c : cases) {
        // A new spy per case starts counting from zero, so index 0 is this button's press and
        // index 1 its release.
        QSignalSpy spy(&panel, &PTZControlWidget::ptzNormalCtrl);
        QPushButton *b = panel.lensButton(c.type);
        ASSERT_TRUE(b->isVisible());
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
        ASSERT_EQ(spy.count(), 2) << c.cmd;
        EXPECT_EQ(calls(spy)[0], (QVariantList{c.type, true, 50, QString(c.cmd)}));
        EXPECT_EQ(calls(spy)[1], (QVariantList{c.type, false, 50, QString(c.cmd)}));
    }
}

TEST_F(PanelTest, PadAndLensSendWithTheSpeedHeldToTheCommandRange)
{
    QSignalSpy spy(&panel, &PTZControlWidget::ptzNormalCtrl);
    QTest::mousePress(panel.pad(), Qt::LeftButton, {}, QPoint(72, 10));
    QTest::mouseRelease(panel.pad(), Qt::LeftButton, {}, QPoint(72, 10));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(calls(spy)[0], (QVariantList{1, true, 50, QString("Ptz_Cmd_Up")}));

    // A device speed range beyond 100 (or below 0) is held to the speeds
    // the commands carry, so the pad and the lens buttons work at once.
    struct Case {
        int min, max;
        int lo, hi, start;
    } cases[] = {{1, 255, 1, 100, 50}, {-50, 50, 0, 50, 25}, {150, 255, 100, 100, 100}};
    // Both ends of the device range are clamped to 0..100, and the expected start is the middle of
    // what remains, truncated: 1..255 becomes 1..100 and starts at 50, -50..50 becomes 0..50 and
    // starts at 25. 150..255 lies wholly above the limit and collapses to the single speed 100.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        panel.applyPtzRange(QJsonObject{{"ptz_direction_control", QJsonObject{{"x", 1}}},
                                        {"zoom_minus_add", QJsonObject{{"x", 1}}},
                                        {"speed", QJsonObject{{"min", c.min}, {"max", c.max}}}});
        EXPECT_EQ(panel.speedSlider()->minimum(), c.lo);
        EXPECT_EQ(panel.speedSlider()->maximum(), c.hi);
        EXPECT_EQ(panel.speedSlider()->value(), c.start);
        spy.clear();
        QTest::mousePress(panel.pad(), Qt::LeftButton, {}, QPoint(72, 10));
        QTest::mouseRelease(panel.pad(), Qt::LeftButton, {}, QPoint(72, 10));
        QTest::mousePress(panel.lensButton(10), Qt::LeftButton);
        QTest::mouseRelease(panel.lensButton(10), Qt::LeftButton);
        // Four signals in order: pad press, pad release, zoom press, zoom release. Indexes 0 and 2
        // are therefore the two presses, and both must carry the new start speed.
        ASSERT_EQ(spy.count(), 4);
        EXPECT_EQ(calls(spy)[0], (QVariantList{1, true, c.start, QString("Ptz_Cmd_Up")}));
        EXPECT_EQ(calls(spy)[2], (QVariantList{10, true, c.start, QString("Ptz_Cmd_ZoomAdd")}));
    }
}

TEST_F(PanelTest, SliderClickJumpsToThePointedValue)
{
    QSlider *s = panel.speedSlider();
    // The width is fixed so that the click has a known ratio: x = 150 of 200 is 0.75 of the 1..100
    // range set in SetUp, giving 75.25 before truncation.
    s->setFixedWidth(200);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(150, 5));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_EQ(s->value(), 75); // 1 + 0.75 * 99, truncated
}

TEST_F(PanelTest, AfModeOffDisablesTheControlsAndManualLeavesTdnafOff)
{
    // RecordingPtzEnv answers false for a flag that is not in its map, so the flag is turned on
    // before the lens state is applied.
    env.flags[PtzBuildFlag::LensModeControls] = true;
    // The key names decide how later changes are reported. A state with FocusMode and TDNAF is
    // answered through setPTZJsonData with three integers, while one with AFMode and TDNAFSwitch,
    // as used further down, is answered through setPTZconSig with JSON text.
    panel.setLensState(QJsonObject{{"FocusMode", 2}, {"PowerMode", 1}, {"TDNAF", 0}});
    QSignalSpy json(&panel, &PTZControlWidget::setPTZJsonData);
    QSignalSpy text(&panel, &PTZControlWidget::setPTZconSig);
    EXPECT_EQ(json.count(), 0); // applying the device's state emits nothing

    panel.afModeBox()->setCurrentIndex(0);
    EXPECT_FALSE(panel.ptzActive);
    EXPECT_FALSE(panel.pad()->isEnabled());
    QSignalSpy cmds(&panel, &PTZControlWidget::ptzNormalCtrl);
    QTest::mousePress(panel.lensButton(10), Qt::LeftButton);
    EXPECT_EQ(cmds.count(), 0);
    EXPECT_TRUE(panel.afModeBox()->isEnabled()); // the way back stays open

    panel.afModeBox()->setCurrentIndex(1);
    EXPECT_TRUE(panel.pad()->isEnabled());
    EXPECT_FALSE(panel.findChild<YdXPComboBox *>("m_comboBoxTDNAF")->isEnabled());
    // One emission for index 0 and one for index 1. The last carries the new mode 1 followed by
    // the PowerMode 1 and TDNAF 0 the device reported, so changing one list resends the other two
    // values as well.
    ASSERT_EQ(json.count(), 2);
    EXPECT_EQ(json.last(), (QVariantList{1, 1, 0}));
    EXPECT_EQ(text.count(), 0);

    panel.setLensState(QJsonObject{{"AFMode", 2}, {"PowerMode", 0}, {"TDNAFSwitch", 1}});
    panel.afModeBox()->setCurrentIndex(3);
    ASSERT_EQ(text.count(), 1);
    // Comparing parsed objects keeps the check independent of key order and spacing. Only AFMode
    // differs from the state applied above; the other two keys return with their values unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(text.last().at(0).toString().toUtf8()).object(),
              (QJsonObject{{"AFMode", 3}, {"PowerMode", 0}, {"TDNAFSwitch", 1}}));
}

TEST_F(PanelTest, CoaxialModeSendsProtocolKeysOnPressAndCentre)
{
    // The utc_protocol items fill the protocol list in order, so index 1 selects COAX2. The check
    // box starts the mode; having the list alone does not.
    panel.applyPtzRange(QJsonObject{{"ptz_direction_control", QJsonObject{{"x", 1}}},
                                    {"preset_point", QJsonObject{{"x", 1}}},
                                    {"utc_protocol", QJsonObject{{"items", QJsonArray{"COAX1", "COAX2"}}}}});
    ASSERT_TRUE(panel.utcCheck()->isVisible());
    panel.utcBox()->setCurrentIndex(1);
    QTest::mouseClick(panel.utcCheck(), Qt::LeftButton);
    ASSERT_TRUE(panel.utcMode());
    QSignalSpy utc(&panel, &PTZControlWidget::setPtzUtcProtocol);
    QSignalSpy ptz(&panel, &PTZControlWidget::ptzNormalCtrl);
    QTest::mousePress(panel.pad(), Qt::LeftButton, {}, QPoint(140, 72));
    QTest::mouseRelease(panel.pad(), Qt::LeftButton, {}, QPoint(140, 72));
    // The centre sends whatever flag it carries.
    QTest::mousePress(panel.pad(), Qt::LeftButton, {}, QPoint(72, 72));
    QTest::mousePress(panel.pad(), Qt::LeftButton, {}, QPoint(72, 72));
    EXPECT_EQ(ptz.count(), 0);
    // The direction press counts once, its release sends nothing, and the two centre presses count
    // once each. In normal mode the centre alternates between start and stop, so requiring both
    // presses here shows that the flag is not used as a filter.
    ASSERT_EQ(utc.count(), 3);
    EXPECT_EQ(utc.at(0), (QVariantList{3, QString("COAX2")}));
    EXPECT_EQ(utc.at(2).at(0).toInt(), 5);

    // A range without coaxial keys ends the mode.
    panel.applyPtzRange(QJsonObject{{"ptz_direction_control", QJsonObject{{"x", 1}}}});
    EXPECT_FALSE(panel.utcMode());
}

TEST_F(PanelTest, TableSetCallAndClearEmitRowsAndShowWhatWasConfirmed)
{
    // The arguments of a request are row, operation, interval, speed, and two values that stay 0
    // and empty here. The buttons show the operations: 16 sets, 17 clears and 18 calls.
    QSignalSpy spy(&panel, &PTZControlWidget::ptzPresetCtrlReq);
    panel.presetTable()->setCurrentCell(4, 0);
    panel.intervalBox()->setValue(20);
    QTest::mouseClick(panel.setButton(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{4, 16, 20, 50, 0, QString()}));
    // A click on set only sends the request; the row is filled in when the window reports success
    // through onPresetSet.
    panel.onPresetSet(4);
    EXPECT_EQ(panel.presetTable()->item(4, 1)->text(), QStringLiteral("20s"));
    EXPECT_EQ(panel.presetTable()->item(4, 2)->text(), languageText(199));
    // Moving the spin box after the request must not alter the row: a repeated confirmation still
    // shows 20s, and the call below sends the stored 20 rather than the 30 now in the box.
    panel.intervalBox()->setValue(30);
    panel.onPresetSet(4);
    EXPECT_EQ(panel.presetTable()->item(4, 1)->text(), QStringLiteral("20s"));

    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    EXPECT_EQ(spy.last(), (QVariantList{4, 18, 20, 50, 0, QString()}));

    // With the question declined nothing is sent, so the count stays at 2, the set and the call.
    env.confirmAnswer = false;
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    env.confirmAnswer = true;
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(spy.last(), (QVariantList{4, 17, 20, 50, 0, QString()}));
    panel.onPresetCleared(4);
    EXPECT_FALSE(panel.presetIsSet(4));
    // A row the table does not show as set (every preset after a restart,
    // or one set from the web page) is cleared too, after the same question.
    env.confirmAnswer = false;
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 3);
    env.confirmAnswer = true;
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 4);
    // The cleared row has no stored time any more, so the interval is 0, although the spin box
    // still holds 30.
    EXPECT_EQ(spy.last(), (QVariantList{4, 17, 0, 50, 0, QString()}));

    // The times the window hands over are the ones calls and clears send.
    panel.setPresetTimes({{5, 30}});
    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    EXPECT_EQ(spy.last(), (QVariantList{4, 18, 30, 50, 0, QString()}));
    panel.setPresetTimes({});
    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    EXPECT_EQ(spy.last(), (QVariantList{4, 18, 0, 50, 0, QString()}));
}

TEST_F(PanelTest, ReservedPresetNumbersCannotBeSet)
{
    struct Case {
        int row;
        bool allowed;
    } cases[] = {{0, true}, {31, true}, {32, false}, {33, false}, {34, true},
                 {90, true}, {91, false}, {98, false}, {99, true}, {254, true}};
    for (const Case &c : cases) {
        QSignalSpy spy(&panel, &PTZControlWidget::ptzPresetCtrlReq);
        panel.presetTable()->setCurrentCell(c.row, 0);
        QTest::mouseClick(panel.setButton(), Qt::LeftButton);
        EXPECT_EQ(spy.count(), c.allowed ? 1 : 0) << "row " << c.row;
    }
}

TEST_F(PanelTest, PresetTimesFillTheTableAndIntervalRangeFollowsTheDevice)
{
    // Presets 1 and 3 land in rows 0 and 2; the loop also checks that no other row is marked as
    // set.
    panel.setPresetTimes({{1, 15}, {3, 10}});
    for (int r = 0; r < PTZControlWidget::kPresetRows; ++r) {
        const bool set = r == 0 || r == 2;
        ASSERT_EQ(panel.presetIsSet(r), set) << r;
    }
    EXPECT_EQ(panel.presetTable()->item(2, 1)->text(), QStringLiteral("10s"));

    struct Case {
        bool vendor;
        bool ipc;
        int max;
    } cases[] = {{false, true, 240}, {false, false, 255}, {true, false, 3600}};
    for (const Case &c : cases) {
        panel.setVendorPresetMode(c.vendor, c.vendor ? 3 : 0);
        // The maximum is raised first because a spin box clamps setValue to its current range.
        // Otherwise the 240 left by the first pass would turn the second pass's 250 into 240.
        panel.intervalBox()->setMaximum(5000);
        panel.intervalBox()->setValue(250);
        panel.setIntervalRange(c.ipc);
        EXPECT_EQ(panel.intervalBox()->maximum(), c.max);
        // A value above the new maximum falls back to 15, the lower end, and is not cut to the
        // maximum: 250 becomes 15 under 240, but stays 250 under 255 and 3600.
        EXPECT_EQ(panel.intervalBox()->value(), 250 > c.max ? 15 : 250);
        EXPECT_EQ(panel.intervalLabel()->text(), QStringLiteral("(15~%1)S").arg(c.max));
    }
}

TEST_F(PanelTest, VendorPresetsMatchTokensInOrderAndFillPlaceholders)
{
    panel.setVendorPresetMode(true, 3);
    EXPECT_EQ(panel.presetStack()->currentIndex(), 1);
    EXPECT_FALSE(panel.setButton()->isVisible());
    // With a total of 6, a token gives the row: token 5 puts "road" in row 4, and the numbers
    // without a preset (3, 4 and 6) become placeholder rows that are not marked as added.
    panel.setVendorPresets({{"gate", "1", 0}, {"yard", "2", 0}, {"road", "5", 0}}, 6);
    presetCruiseModel *m = panel.presetModel();
    QStringList names;
    QList<bool> added;
    for (int r = 0; r < m->rowCount(); ++r) {
        names << m->presetName(r);
        added << m->isPresetAdded(r);
    }
    EXPECT_EQ(names, (QStringList{"gate", "yard", "point 3", "point 4", "road", "point 6"}));
    EXPECT_EQ(added, (QList<bool>{true, true, false, false, true, false}));
    ASSERT_EQ(panel.vendorEntries().size(), 6);
    // The entry list is not in row order. The device's own presets come first and the placeholders
    // after them, so index 3 is "point 3" and index 2 is "road", whose row field says 4. Use that
    // field, not the index, to find the table row.
    EXPECT_EQ(panel.vendorEntries().at(3).name, QStringLiteral("point 3"));
    EXPECT_EQ(panel.vendorEntries().at(2).row, 4);

    // With a total of 0 no placeholders are made and the tokens do not place the rows: tokens 7
    // and 9 fill rows 0 and 1.
    panel.setVendorPresets({{"a", "7", 0}, {"b", "9", 0}}, 0);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(m->isPresetAdded(1));
    EXPECT_EQ(panel.vendorEntries().at(1).row, 1);
}

// Vendor preset names: a name the device cannot keep (over 16 characters)
// is refused, and the row goes back to the name it showed before the edit,
// also after earlier renames the panel sent.
TEST_F(PanelTest, RefusedLongRenameShowsTheNameBeforeIt)
{
    panel.setVendorPresetMode(true, 1);
    panel.setVendorPresets({{"A", "1", 0}}, 0);
    presetCruiseModel *m = panel.presetModel();
    QSignalSpy renames(&panel, &PTZControlWidget::changeHikName);
    // The window's answer: the device took the name.
    QObject::connect(&panel, &PTZControlWidget::changeHikName,
                     [this](int, const QString &name) { panel.vendorRenameAnswered(true, name); });
    struct Step {
        QString typed;
        bool sent;
        const char *shown;
    };
    // Each refused name follows an accepted one, so the row must return to the latest accepted
    // name and not to the original "A". Lengths 17 and 16 test both sides of the limit.
    const Step steps[] = {{"B", true, "B"},
                          {QString(20, QLatin1Char('x')), false, "B"},
                          {"C", true, "C"},
                          {QString(17, QLatin1Char('y')), false, "C"},
                          {QString(16, QLatin1Char('z')), true, "zzzzzzzzzzzzzzzz"}};
    for (const Step &s : steps) {
        const int before = renames.count();
        // The name typed into the row's editor, as the view's delegate takes it.
        QLineEdit editor;
        editor.setText(s.typed);
        panel.vendorView()->itemDelegate()->setModelData(&editor, m, m->index(0, 1));
        EXPECT_EQ(renames.count(), before + (s.sent ? 1 : 0)) << s.typed.toStdString();
        // EXPECT_EQ does not stop the test, so the second condition keeps last() from being called
        // on an empty spy when the rename was not sent.
        if (s.sent && renames.count() > before) {
            EXPECT_EQ(renames.last(), (QVariantList{1, s.typed}));
        }
        EXPECT_EQ(m->presetName(0), QString::fromLatin1(s.shown)) << s.typed.toStdString();
    }
    // Without an answer (no window to send it) the row goes back as well.
    QObject::disconnect(&panel, &PTZControlWidget::changeHikName, nullptr, nullptr);
    QLineEdit editor;
    editor.setText("D");
    panel.vendorView()->itemDelegate()->setModelData(&editor, m, m->index(0, 1));
    EXPECT_EQ(m->presetName(0), QStringLiteral("zzzzzzzzzzzzzzzz"));
}

TEST_F(PanelTest, CruiseButtonsTakeRowZeroToStartAndFollowTheRunningState)
{
    panel.setPresetTimes({});
    panel.presetTable()->setCurrentCell(0, 0);
    panel.intervalBox()->setValue(25);
    panel.onPresetSet(0);
    // Row 3, which has no stored time, is made current so that the two buttons can be told apart:
    // start must still send 25, while stop sends the current row's 0.
    panel.presetTable()->setCurrentCell(3, 0);
    QSignalSpy spy(&panel, &PTZControlWidget::ptzCruiseCtrl);
    QTest::mouseClick(panel.cruisePlayButton(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{25, true, 50}));
    panel.setCruiseRunning(true);
    EXPECT_FALSE(panel.cruisePlayButton()->isEnabled());
    QTest::mouseClick(panel.cruiseStopButton(), Qt::LeftButton);
    EXPECT_EQ(spy.at(1), (QVariantList{0, false, 50})); // the current row has no stored time
    panel.setVendorPresetMode(true, 1);
    QTest::mouseClick(panel.cruiseStopButton(), Qt::LeftButton);
    // In vendor mode the table's times are not used, and stop carries 15, the lower end of the
    // interval range.
    EXPECT_EQ(spy.at(2), (QVariantList{15, false, 50}));
}

TEST_F(PanelTest, Screenshot)
{
    panel.setPresetTimes({{1, 15}, {2, 30}});
    panel.resize(260, 760);
    const QString dir = yd::test::binDir() + "/../screenshots";
    // Saving does not create missing folders, so the path is made first. The test checks that the
    // picture could be written, not what it looks like.
    QDir().mkpath(dir);
    EXPECT_TRUE(panel.grab().save(dir + "/ptz_panel.png"));
}

} // namespace
