// The motorised-lens page: its minus and plus buttons and sliders, the lock
// while the device works, the lens option lists, and the answers it applies.

#include "ptz_fixture.h"
#include "previewptz.h"
#include "ydcombobox.h"
#include "yddevparamwrap.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test works a fresh page from both ends: mouse presses and combo box choices stand for the
// operator, while analyPTZData and the device wrapper's signal bring the device's answers. Results
// are read from the widgets, the lock state and the signals the page emits, so a command counts as
// sent once its signal is seen.
struct LensPageTest : ::testing::Test {
    void SetUp() override
    {
        // The environment goes in before the page is built, so the page has the test's one from
        // its constructor on.
        YdPreviewEnv::install(&previewEnv);
        holder.resize(300, 760);
        // The holder owns the page and deletes it. The page is made before holder.show(), because
        // Qt leaves a child created under a visible parent hidden, and the isVisible() checks
        // below would then fail.
        page = new previewPTZ(&holder);
        holder.show();
    }
    void TearDown() override { YdPreviewEnv::install(nullptr); }
    previewtest::TestPreviewEnv previewEnv;
    // Declared before the holder and so destroyed after it, which keeps this environment alive
    // while the page is being deleted.
    ptztest::RecordingPtzEnv env;
    QWidget holder;
    previewPTZ *page = nullptr;
};

TEST_F(LensPageTest, PlusClickMovesTwoStepsSendsStartStopAndLocks)
{
    page->zoomSteps()->setCurrentIndex(1); // step 5
    QSignalSpy spy(page, &previewPTZ::NewptzNormalCtrl);
    const int before = page->zoomSlider()->value();
    QTest::mousePress(page->zoomPlus(), Qt::LeftButton);
    // Moving the held pointer a little sends no further start.
    for (int x = 3; x < 8; ++x) {
        // A move during a drag has no causing button, only the left one in the held set, so the
        // event is built by hand in that form.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 4), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page->zoomPlus(), &move);
    }
    QTest::mouseRelease(page->zoomPlus(), Qt::LeftButton);
    // One click moves two steps of 5, so the slider rises by 10.
    EXPECT_EQ(page->zoomSlider()->value(), before + 10);
    ASSERT_EQ(spy.count(), 2);
    // The two signals differ only in the bool: true on the press, false on the release.
    EXPECT_EQ(spy.at(0), (QVariantList{10, true, 5, QString("Ptz_Cmd_ZoomAdd")}));
    EXPECT_EQ(spy.at(1), (QVariantList{10, false, 5, QString("Ptz_Cmd_ZoomAdd")}));
    EXPECT_TRUE(page->lensLocked());
    EXPECT_FALSE(page->zoomPlus()->isEnabled());

    // Locked controls send nothing; the release still restarts the lock.
    spy.clear();
    QTest::mousePress(page->focusMinus(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(page->lockTimer()->isActive());
    EXPECT_EQ(page->lockTimer()->interval(), previewPTZ::kLockMs);
    // Emitting timeout by name runs the page's unlock at once instead of waiting out kLockMs.
    QMetaObject::invokeMethod(page->lockTimer(), "timeout");
    EXPECT_FALSE(page->lensLocked());
    EXPECT_TRUE(page->zoomPlus()->isEnabled());
}

TEST_F(LensPageTest, SliderReleaseSendsItsPosition)
{
    QSignalSpy spy(page, &previewPTZ::NewptzNormalCtrl);
    QSlider *s = page->focusSlider();
    // The fixed width makes the pointer arithmetic independent of the layout: x = 50 on 200 pixels
    // is a quarter of the way, which gives the value 25.
    s->setFixedWidth(200);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(s->value(), 25);
    // Press and release together send one signal, so dragging does not flood the device with
    // positions.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{22, false, 5, QString("Ptz_Focus_Position")}));
}

TEST_F(LensPageTest, AnswersSetSpeedLockAndSliders)
{
    // The speed is the middle of the range in integer division, which drops the fraction towards
    // zero: (1 + 10) / 2 gives 5, and (-4 + 1) / 2 gives -1, where rounding down would give -2.
    struct SpeedCase {
        int min, max, speed;
    } speeds[] = {{1, 10, 5}, {-4, 1, -1}};
    for (const SpeedCase &c : speeds) {
        page->analyPTZData(QJsonObject{{"speed", QJsonObject{{"min", c.min}, {"max", c.max}}}});
        EXPECT_EQ(page->speed(), c.speed);
    }
    // The order of the rows matters, as each starts from the lock the one before left. The bool
    // false and the text "false" lock and true unlocks, but the number 0 changes nothing: it stays
    // locked after false and stays unlocked after true.
    struct LockCase {
        QJsonValue isctl;
        bool locked;
    } locks[] = {{false, true}, {0, true}, {"false", true}, {true, false}, {0, false}};
    for (const LockCase &c : locks) {
        page->analyPTZData(QJsonObject{{"isctl", c.isctl}});
        EXPECT_EQ(page->lensLocked(), c.locked);
    }

    // The keys present decide which controls appear. An empty zoom_slider object hides that
    // slider, and the missing btn_refresh leaves its button hidden.
    page->analyPTZData(QJsonObject{{"zoom_minus_add", QJsonObject{{"x", 1}}},
                                   {"zoom_step", QJsonObject{{"items", QJsonArray{1, 5, 20, 50}}}},
                                   {"zoom_slider", QJsonObject{}},
                                   {"focus_slider", QJsonObject{{"min", 0}, {"max", 300}}},
                                   {"btn_autofocus", QJsonObject{{"x", 1}}}});
    EXPECT_FALSE(page->zoomSlider()->isVisible());
    // With no range given for the hidden slider, its stored value still reads 50.
    EXPECT_EQ(page->lensValues().zoomSlider, 50);
    EXPECT_EQ(page->focusSlider()->maximum(), 300);
    EXPECT_TRUE(page->autoFocusButton()->isVisible());
    EXPECT_FALSE(page->refreshButton()->isVisible());
    EXPECT_EQ(page->zoomSteps()->count(), 4);

    page->analyPTZData(QJsonObject{{"zoom_slider", 30}, {"focus_slider", 200}});
    EXPECT_EQ(page->focusSlider()->value(), 200);
    page->analyPTZData(QJsonObject{{"zoom_slider", 40}});
    EXPECT_EQ(page->focusSlider()->value(), 200); // without both, nothing changes
    // A position sent as text does not count as a number, so the pair is incomplete and the valid
    // focus value 10 is dropped with it.
    page->analyPTZData(QJsonObject{{"zoom_slider", "70"}, {"focus_slider", 10}});
    EXPECT_EQ(page->focusSlider()->value(), 200);
}

TEST_F(LensPageTest, FourthDeviceStepKeepsTheLastStep)
{
    // The range up to 1000 leaves room for the moves below; a maximum of 100 would hold the slider
    // at its start value.
    page->analyPTZData(QJsonObject{{"zoom_minus_add", QJsonObject{{"x", 1}}},
                                   {"zoom_step", QJsonObject{{"items", QJsonArray{1, 5, 20, 50}}}},
                                   {"zoom_slider", QJsonObject{{"min", 0}, {"max", 1000}}}});
    page->zoomSlider()->setValue(100);
    page->zoomSteps()->setCurrentIndex(2);
    QTest::mousePress(page->zoomPlus(), Qt::LeftButton);
    EXPECT_EQ(page->zoomSlider()->value(), 120);
    // The first press locked the lens, and a locked button would ignore the second press, so the
    // lock is cleared first. The slider keeps its 120.
    page->resetLensState();
    page->zoomSteps()->setCurrentIndex(3);
    QTest::mousePress(page->zoomPlus(), Qt::LeftButton);
    // Index 3 moves by the same 20 as index 2, from 120 to 140, although the device lists a larger
    // fourth step.
    EXPECT_EQ(page->zoomSlider()->value(), 140);
}

TEST_F(LensPageTest, AfOptionsLockAndEmitByDeviceKind)
{
    // The same options leave in one of two forms: three numbers for device kind 3, JSON text for
    // kind 4. Both signals are watched because the kind changes halfway through the test.
    QSignalSpy json(page, &previewPTZ::setPTZJsonData);
    QSignalSpy text(page, &previewPTZ::setPTZconSig);
    page->afModeBox()->setCurrentIndex(0);
    EXPECT_TRUE(page->lensLocked()); // OFF locks like any other lock
    EXPECT_EQ(json.count() + text.count(), 0); // nothing without a device
    page->applyAfState(QJsonObject{{"FocusMode", 1}});
    EXPECT_EQ(page->afModeBox()->currentIndex(), 0); // ignored before a device is attached

    YdDevParamWrap wrap;
    // The wrapper is filled before attachDevice, since the slider ranges must already match the
    // login reply when that call returns. The low ends come from the keys spelled "mix".
    wrap.deviceKind = 3;
    wrap.loginReply = QJsonObject{{"autoFocus", QJsonObject{{"maxZoomPosition", 900}, {"mixZoomPosition", 10},
                                                            {"mixFocusPosition", 5}, {"maxFocusPosition", 800}}}};
    page->attachDevice(&wrap);
    EXPECT_EQ(page->zoomSlider()->maximum(), 900);
    EXPECT_EQ(page->focusSlider()->minimum(), 5);
    page->afModeBox()->setCurrentIndex(1);
    EXPECT_FALSE(page->lensLocked());
    EXPECT_FALSE(page->tdnafBox()->isEnabled()); // MANUAL leaves TDN AF off
    ASSERT_EQ(json.count(), 1);
    EXPECT_EQ(json.at(0), (QVariantList{1, 2, 1}));

    // The page is not attached again, so it has to look up the kind when it sends, not remember it
    // from attachDevice.
    wrap.deviceKind = 4;
    page->powerModeBox()->setCurrentIndex(0);
    ASSERT_EQ(text.count(), 1);
    // The text names all three options although only the power mode changed. Comparing parsed
    // objects keeps key order and spacing out of the check.
    EXPECT_EQ(QJsonDocument::fromJson(text.at(0).at(0).toString().toUtf8()).object(),
              (QJsonObject{{"AFMode", 1}, {"PowerMode", 0}, {"TDNAFSwitch", 1}}));

    // The device's status push: auto focus running locks, its end unlocks.
    emit wrap.updatePTZIpcStat(QJsonObject{{"autoFocusState", 1}, {"curZoomValue", 300}, {"curFocusValue", 400},
                                           {"zoomStep", 2}, {"focusStep", 1}});
    EXPECT_TRUE(page->lensLocked());
    EXPECT_EQ(page->zoomSlider()->value(), 300);
    // The pushed step is an index into the list, not a distance.
    EXPECT_EQ(page->focusSteps()->currentIndex(), 1);
    EXPECT_FALSE(page->afModeBox()->isEnabled()) << "no AF mode change while auto focus runs";
    // A push may carry the state alone; the keys it leaves out must not be needed for the unlock.
    emit wrap.updatePTZIpcStat(QJsonObject{{"autoFocusState", 0}});
    EXPECT_FALSE(page->lensLocked());
    EXPECT_TRUE(page->afModeBox()->isEnabled()) << "the AF modes come back with the end of auto focus";

    // A channel without PTZ keeps the list off through the lens lock's ends.
    page->setAfModeDisabled(true);
    // Two conditions hold the list off, the running auto focus and the disabled flag. State 0 ends
    // only the first, so the list must wait for the flag as well.
    for (int state : {1, 0}) {
        emit wrap.updatePTZIpcStat(QJsonObject{{"autoFocusState", state}});
        EXPECT_FALSE(page->afModeBox()->isEnabled()) << state;
    }
    page->setAfModeDisabled(false);
    EXPECT_TRUE(page->afModeBox()->isEnabled());
}

TEST_F(LensPageTest, DeviceNamedAfModesAreListedAndSent)
{
    // The option list sits two "items" levels deep, while the current mode further down comes
    // directly under "AF Mode".
    page->analyPTZData(QJsonObject{
        {"auto_focus", QJsonObject{{"items", QJsonObject{{"AF Mode", QJsonObject{{"items", QJsonArray{"Auto", "Manual"}}}}}}}}});
    ASSERT_TRUE(page->afModeApiBox()->isVisible());
    EXPECT_EQ(page->afModeApiBox()->count(), 2);
    QSignalSpy spy(page, &previewPTZ::setAFMode);
    page->afModeApiBox()->setCurrentIndex(1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{QString("Ptz_Param_AutoFocus"), QString("Manual")}));
    page->analyPTZData(QJsonObject{{"auto_focus", QJsonObject{{"AF Mode", "Auto"}}}});
    EXPECT_EQ(page->afModeApiBox()->currentText(), QStringLiteral("Auto"));
    // Showing the device's own mode must not emit setAFMode, or every answer would go back to the
    // camera as a new command.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(LensPageTest, FailureShowsTheDeviceReason)
{
    // Only the failed result may raise a toast; the success also carries a reason, to show that
    // the result decides and not the text.
    page->showFailureReason(QJsonObject{{"result", "failed"}, {"reason", "lens busy"}});
    page->showFailureReason(QJsonObject{{"result", "success"}, {"reason", "ignored"}});
    ASSERT_EQ(previewEnv.toasts.size(), 1);
    EXPECT_EQ(previewEnv.toasts.at(0).text, QStringLiteral("lens busy"));
    EXPECT_FALSE(previewEnv.toasts.at(0).success);
}

TEST_F(LensPageTest, Screenshot)
{
    page->analyPTZData(QJsonObject{{"zoom_minus_add", QJsonObject{{"x", 1}}},
                                   {"zoom_step", QJsonObject{{"items", QJsonArray{1, 5, 20}}}},
                                   {"focus_step", QJsonObject{{"items", QJsonArray{1, 5}}}},
                                   {"zoom_slider", QJsonObject{{"min", 0}, {"max", 100}}},
                                   {"focus_slider", QJsonObject{{"min", 0}, {"max", 100}}},
                                   {"btn_autofocus", QJsonObject{{"x", 1}}},
                                   {"btn_default", QJsonObject{{"x", 1}}},
                                   {"btn_refresh", QJsonObject{{"x", 1}}}});
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    // This checks only that the picture could be written; it is not compared with a reference.
    EXPECT_TRUE(page->grab().save(dir + "/ptz_lens_page.png"));
}

} // namespace
