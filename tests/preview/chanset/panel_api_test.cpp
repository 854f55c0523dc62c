// The channel settings panel on a device's web API (the simulator's HTTP
// face): first reads, OSD and colour changes that reach the device and
// survive a reload, lights, the right check, refused and failed sets.
#include "chanset_fixture.h"

#include "language_text.h"
#include "previewpicstream.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "yddevparamwrap.h"
#include "deviceiteminfo.h"
#include "mouse_drag.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QLabel>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>

using namespace chansettest;
using yd::test::waitUntil;

namespace {

// Groundwork for the web API tests. A test starts the device, shapes its stored values with
// setDevice, opens a panel so that the first reads bring those values, works the widgets and waits
// on the info line. It then compares three places: the widget, the request the simulator recorded
// and the state the simulator holds afterwards. Values meant for the first reads have to be set
// before openPanel.
class PanelApi : public ChansetSim {
protected:
    // These three helpers fetch the simulator's state anew on each call, so they have to run after
    // the answer a test waits for. A missing key comes back as an empty object, whose values read
    // as 0, false or an empty text; comparing with one of those does not prove that the key is
    // there.
    QJsonObject osdOf(const QString &key) { return simState().value("osd").toObject().value(key).toObject(); }
    QJsonObject colourOf(const QString &key) { return simState().value("colour").toObject().value(key).toObject(); }
    QJsonObject lightsOf(const QString &key) { return simState().value("lights").toObject().value(key).toObject(); }
    void setDevice(const QJsonObject &set) { sim.command("http_api", "device", QJsonObject{{"set", set}}); }
    // Compares the whole info line as it stands, so a text left by an earlier action satisfies it
    // at once. Tests that expect the same result twice in a row therefore clear the line with
    // showInfoText(QString()) first. In these tests 18 follows a set the device took, 17 a refused
    // or failed one and 51 a failed first read.
    bool waitInfo(PreviewVideoSetting *p, int textId)
    {
        return waitUntil([&] { return infoText(p) == languageText(textId); }, 10000);
    }
};

// Loads a panel from known device values and checks form, picture overlay and live picture. Where
// the test sets no value itself, it compares with the simulator's state, so the simulator's
// defaults can change without touching the test.
TEST_F(PanelApi, OpensWithTheDevicesValuesAndShowsItsPicture)
{
    ASSERT_TRUE(startDevice(0));
    setDevice(QJsonObject{{"osd", QJsonObject{{"CH1", QJsonObject{
        {"name", QJsonObject{{"text", "Door"}, {"pos", QJsonObject{{"x", 200}, {"y", 100}}}, {"show", true}}},
        {"datetime", QJsonObject{{"date_format", "YYYY-MM-DD"}, {"time_format", 12},
                                 {"pos", QJsonObject{{"x", 0}, {"y", 500}}}, {"show", true}}}}}}}});
    PreviewVideoSetting *p = openPanel();
    EXPECT_EQ(p->road(), PreviewVideoSetting::Road::DeviceApi);
    const auto &f = p->form();
    EXPECT_EQ(p->tabs()->count(), 3);
    EXPECT_EQ(f.lineEdit_name->text(), "Door");
    // Index 1 is the entry for YYYY-MM-DD; the reload test further down shows index 2 going out as
    // DD/MM/YYYY and index 0 standing in for an unknown order.
    EXPECT_EQ(f.combox_dateFormat->currentIndex(), 1);
    EXPECT_EQ(f.combox_timeFormat->currentIndex(), 1);
    // The picture view holds half the device's coordinates: the position (200, 100) set above
    // becomes (100, 50). Writing goes the other way, as the drag in the next test shows.
    EXPECT_EQ(p->pictureView()->namePos, QPoint(100, 50));
    EXPECT_TRUE(f.groupBox_name->isEnabled());
    EXPECT_TRUE(f.groupBox_rgb->isEnabled());
    EXPECT_TRUE(f.groupBox_light->isEnabled());
    EXPECT_EQ(f.mBrightnessSlider->value(), colourOf("CH1").value("bright").toInt());
    EXPECT_EQ(f.mBrightnessSlider->maximum(), 100) << "the range reply sets the maximum";
    EXPECT_EQ(f.m_pSetSirenValue->value(), lightsOf("CH1").value("audioAlarm_value").toInt());
    EXPECT_EQ(infoText(p), QString()) << "every read succeeded";
    // The end of loading has to be reported exactly once, although several reads make up the
    // loading.
    EXPECT_EQ(doneTrue, 1);
    EXPECT_TRUE(f.m_pChkselfAdaptive->isHidden()) << "the device did not report osd_invert";

    // The live picture of the channel: decoded pictures of the simulator.
    ASSERT_NE(p->pictureSession(), nullptr);
    // Pictures arrive some time after the panel opens, hence the long wait. The null check comes
    // first, and the size check makes sure that the picture is the simulator's 320 by 240 one.
    ASSERT_TRUE(waitUntil([&] { return !p->pictureView()->picture.isNull() &&
                                       p->pictureView()->picture.size() == QSize(320, 240); }, 20000));
    QSet<QRgb> colours;
    const QImage pic = p->pictureView()->picture;
    // Looks at every eighth pixel in both directions, 40 by 30 samples for this picture, which is
    // enough to tell an image from a filled area without visiting every pixel.
    for (int y = 0; y < pic.height(); y += 8)
        for (int x = 0; x < pic.width(); x += 8)
            colours.insert(pic.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "a picture, not a flat fill";
    p->pictureView()->showTime(QDateTime::currentDateTime());
    p->grab().save(screenshotDir() + "/channel_settings_panel.png");
}

// Changes name, position and visibility in one Apply, then opens a second panel to prove that the
// values came back from the device and not from widget state.
TEST_F(PanelApi, OsdApplyReachesTheDeviceAndSurvivesAReload)
{
    ASSERT_TRUE(startDevice(0));
    // CH1 has no datetime here and CH2 has a name of its own. Both matter below: the set must not
    // make up date values for CH1, and it must leave CH2 alone.
    setDevice(QJsonObject{{"osd", QJsonObject{
        {"CH1", QJsonObject{{"name", QJsonObject{{"text", "Door"}, {"pos", QJsonObject{{"x", 0}, {"y", 0}}},
                                                 {"show", true}}}}},
        {"CH2", QJsonObject{{"name", QJsonObject{{"text", "Yard"}}}}}}}});
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    // Typed keys go in at the cursor, so the old text has to be selected for Gate to replace Door.
    f.lineEdit_name->selectAll();
    QTest::keyClicks(f.lineEdit_name, "Gate");
    // Grabs the name two pixels inside its rectangle and moves it by (100, 50), from offset (2, 2)
    // to (102, 52). From position (0, 0) that ends at (100, 50) in the view, which the device must
    // receive doubled as (200, 100). Both end points are computed before the drag starts, so the
    // moving rectangle does not shift the target.
    yd::test::mouseDrag(p->pictureView(), p->pictureView()->nameRect.topLeft() + QPoint(2, 2),
                        p->pictureView()->nameRect.topLeft() + QPoint(102, 52));
    QTest::mouseClick(f.m_pChkShowName, Qt::LeftButton);
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    // Has to be checked before anything runs the event loop, because the device's answer enables
    // the button again.
    EXPECT_FALSE(f.m_pBtnApply->isEnabled()) << "until the device answered";
    // One "false" report goes out while the Apply is pending; this is what keeps the frame's close
    // button off until the answer.
    EXPECT_EQ(doneFalse, 1);
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_TRUE(f.m_pBtnApply->isEnabled());

    const QJsonObject osd = osdOf("CH1");
    EXPECT_EQ(osd.value("name").toObject().value("text").toString(), "Gate");
    EXPECT_EQ(osd.value("name").toObject().value("pos").toObject(), (QJsonObject{{"x", 200}, {"y", 100}}));
    EXPECT_FALSE(osd.value("name").toObject().value("show").toBool());
    EXPECT_EQ(osd.value("datetime").toObject(), QJsonObject()) << "a device without date/time gets {} back";
    // Compares the JSON value itself instead of toBool(), so that a missing key fails the test
    // rather than passing as false.
    EXPECT_EQ(osd.value("osd_invert"), QJsonValue(false)) << "always written";
    EXPECT_EQ(osdOf("CH2").value("name").toObject().value("text").toString(), "Yard") << "other channels stay";

    // The old panel has to go before the new one is opened, so that what the new form shows can
    // only have come from a fresh read.
    panel.reset();
    PreviewVideoSetting *again = openPanel();
    EXPECT_EQ(again->form().lineEdit_name->text(), "Gate");
    EXPECT_FALSE(again->form().m_pChkShowName->isChecked());
    EXPECT_EQ(again->pictureView()->namePos, QPoint(100, 50));
}

TEST_F(PanelApi, OsdRepliesWithoutFormatsHideRowsAndKeepTheDevicesFormats)
{
    ASSERT_TRUE(startDevice(0));
    setDevice(QJsonObject{{"osd", QJsonObject{{"CH1", QJsonObject{
        {"name", QJsonObject{{"text", "Door"}}},
        {"osd_invert", true},
        {"datetime", QJsonObject{{"date_format", "D.M.Y"}, {"show", true}}}}}}}});
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    // isHidden() asks for the widget's own hidden state. isVisible() would also be false for a row
    // whose tab is not selected, so it could not tell a removed row from one merely out of sight.
    EXPECT_TRUE(f.combox_timeFormat->isHidden()) << "no time_format in the reply";
    EXPECT_FALSE(f.combox_dateFormat->isHidden());
    EXPECT_EQ(f.combox_dateFormat->currentIndex(), 0) << "an unknown order selects the first item";
    // The unknown text is kept beside the combo box. Index 0 on its own could not be turned back
    // into D.M.Y when the form is applied.
    EXPECT_EQ(p->pictureView()->customDateFormat, "D.M.Y");
    EXPECT_FALSE(f.m_pChkselfAdaptive->isHidden());
    EXPECT_TRUE(f.m_pChkselfAdaptive->isChecked());
    // Apply without touching the formats: the device keeps its own date
    // format and gets no time format it never reported.
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    ASSERT_TRUE(waitInfo(p, 18));
    QJsonObject dt = osdOf("CH1").value("datetime").toObject();
    EXPECT_FALSE(dt.contains("time_format"));
    EXPECT_EQ(dt.value("date_format").toString(), "D.M.Y");
    EXPECT_EQ(osdOf("CH1").value("osd_invert"), QJsonValue(true));
    // A format the operator picks is written.
    f.combox_dateFormat->setCurrentIndex(2);
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    ASSERT_TRUE(waitInfo(p, 18));
    // The object read before the second Apply is a copy, so the device's state has to be fetched
    // again.
    dt = osdOf("CH1").value("datetime").toObject();
    EXPECT_EQ(dt.value("date_format").toString(), "DD/MM/YYYY");
}

// Slider changes are collected and sent by the 300 ms pump, which the test runs by hand. Several
// steps between two ticks must leave as one set with the last value.
TEST_F(PanelApi, SliderChangesLeaveAsOneSetPerPumpTickAndSurviveAReload)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    QSlider *bright = p->form().mBrightnessSlider;
    p->tabs()->setCurrentWidget(p->form().tab_2);
    bright->setFocus();
    // Two different keys give two value changes, a page step and a single step, before the pump
    // runs. With a set for each change the count further down would be 2.
    QTest::keyClick(bright, Qt::Key_PageUp);
    QTest::keyClick(bright, Qt::Key_Right);
    const int wanted = bright->value();
    // Without a real change the later comparison with the device would pass even if nothing had
    // been sent.
    ASSERT_NE(wanted, colourOf("CH1").value("bright").toInt());
    EXPECT_FALSE(simPaths().contains("/API/ChannelConfig/Color/Set")) << "nothing before the pump's tick";
    // The first run sends the collected change. The second finds the slider on the value already
    // sent and must stay quiet, which the count of 1 confirms.
    pump(p);
    pump(p); // nothing new: nothing sent
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_EQ(simPaths().count("/API/ChannelConfig/Color/Set"), 1);
    const QJsonObject sent = lastBody("/API/ChannelConfig/Color/Set");
    const QJsonObject values = sent.value("data").toObject().value("channel_info").toObject().value("CH1").toObject();
    EXPECT_EQ(values.value("bright").toInt(), wanted);
    // A colour set carries the whole group of values. The ones that were not touched have to go
    // out as the device reported them, or changing the brightness would reset the hue.
    EXPECT_EQ(values.value("hue").toInt(), 50) << "the other values are the device's";
    EXPECT_EQ(colourOf("CH1").value("bright").toInt(), wanted);
    EXPECT_TRUE(setEnv.calls.contains("log"));

    panel.reset();
    EXPECT_EQ(openPanel()->form().mBrightnessSlider->value(), wanted);
}

// Guards the way from slider to request against narrowing to one byte. As an unsigned byte -10
// would become 246 and 300 would become 44, since 300 - 256 = 44.
TEST_F(PanelApi, ColourValuesOutsideOneByteGoOutAsTheSliderShowsThem)
{
    ASSERT_TRUE(startDevice(0));
    // The wide range lets the sliders hold both values; with a maximum of 100 the slider would
    // clamp 300 to 100 and the test would prove nothing.
    const QJsonObject wide{{"min", -50}, {"max", 400}};
    setDevice(QJsonObject{
        {"colour", QJsonObject{{"CH1", QJsonObject{{"hue", -10}, {"bright", 300}, {"contrast", 50},
                                                   {"saturation", 50}, {"sharpness", 50}}}}},
        {"colour_range", QJsonObject{{"CH1", QJsonObject{{"hue", wide}, {"bright", wide}, {"contrast", wide},
                                                         {"saturation", wide}, {"sharpness", wide}}}}}});
    PreviewVideoSetting *p = openPanel();
    p->tabs()->setCurrentWidget(p->form().tab_2);
    QSlider *hue = p->form().mColorSlider;
    QSlider *bright = p->form().mBrightnessSlider;
    // Both start values have to be right before the keys are pressed, because the expected results
    // are one step away from them: -10 to -11 and 300 to 301.
    ASSERT_EQ(hue->value(), -10);
    ASSERT_EQ(bright->value(), 300);
    hue->setFocus();
    QTest::keyClick(hue, Qt::Key_Left);
    bright->setFocus();
    QTest::keyClick(bright, Qt::Key_Right);
    pump(p);
    ASSERT_TRUE(waitInfo(p, 18)) << "the device refused a wrapped value";
    EXPECT_EQ(colourOf("CH1").value("hue").toInt(), -11);
    EXPECT_EQ(colourOf("CH1").value("bright").toInt(), 301);
}

// Default is pressed again after any answer: taken with the values, taken
// without them, refused, or failed; only the first brings new values.
TEST_F(PanelApi, DefaultCanBePressedAgainAfterEveryAnswer)
{
    // One row per kind of answer: what the device is told to reply, the text the panel must show
    // and where the hue slider must stand afterwards.
    struct Case {
        const char *what;
        QJsonValue answer; // the device's answer to the reset; null: its own
        int shown;         // the result text
        int hue;           // the hue slider afterwards
    };
    ASSERT_TRUE(startDevice(0));
    // The reset values differ from the slider's start value, which the check below makes sure of,
    // so hue 40 can only mean that the answer's values were taken.
    setDevice(QJsonObject{{"colour_default", QJsonObject{{"hue", 40}, {"bright", 40}, {"contrast", 40},
                                                         {"saturation", 40}, {"sharpness", 40}}}});
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    p->tabs()->setCurrentWidget(f.tab_2);
    const int hueBefore = f.mColorSlider->value();
    ASSERT_NE(hueBefore, 40);
    // The order matters: the first two rows expect the hue from before, and the last one moves it
    // to 40. With that row earlier, the others would find the slider at 40.
    const Case cases[] = {
        {"refused", QJsonObject{{"result", "error"}, {"reason", "refused"}}, 17, hueBefore},
        {"taken without values", QJsonObject{{"result", "success"}}, 18, hueBefore},
        {"taken with values", QJsonValue(), 18, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setDevice(QJsonObject{{"colour_default_answer", c.answer}});
        // The last two rows both end in text 18, so without clearing the line the third wait would
        // be satisfied by the second row's result.
        p->showInfoText(QString());
        ASSERT_TRUE(f.m_pBtnDefault->isEnabled());
        QTest::mouseClick(f.m_pBtnDefault, Qt::LeftButton);
        // Checked right after the click, before the event loop can take the answer that enables
        // the button again.
        EXPECT_FALSE(f.m_pBtnDefault->isEnabled()) << "one reset at a time";
        ASSERT_TRUE(waitInfo(p, c.shown));
        EXPECT_TRUE(f.m_pBtnDefault->isEnabled());
        EXPECT_EQ(f.mColorSlider->value(), c.hue);
    }
}

// A click on the groove has to set the value under the mouse at once, where a plain QSlider
// commonly moves by a page step.
TEST_F(PanelApi, ClickOnASliderJumpsThereAtOnce)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    p->tabs()->setCurrentWidget(p->form().tab_2);
    QSlider *s = p->form().mContrastSlider;
    // The fixed width makes the expected value easy to compute: x = 50 of 200 pixels on a 0 to 100
    // slider is 50 / 200 * 100 = 25. The events are processed next so that the new width is in
    // force before the click.
    s->setFixedWidth(200);
    QCoreApplication::processEvents();
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(50, s->height() / 2));
    EXPECT_EQ(s->value(), 25) << "25 % of a 0 to 100 slider";
    pump(p);
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_EQ(colourOf("CH1").value("contrast").toInt(), 25);
}

// Tries slider, OSD Apply, light switch and colour reset without the right. The slider and the
// light switch must show the device's value again, and no request that changes the device may go
// out.
TEST_F(PanelApi, WithoutTheRightNothingIsSentAndTheDevicesValuesStay)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    // The right is taken away after loading, so the first reads have been answered and there are
    // device values to fall back to.
    setEnv.allow = false;
    const auto &f = p->form();
    const int before = f.mSaturationSlider->value();
    // setValue emits valueChanged just as a user's move does. The next line checks the value
    // without running the event loop, so the panel has to put it back inside that signal.
    f.mSaturationSlider->setValue(before + 20);
    EXPECT_EQ(f.mSaturationSlider->value(), before) << "the slider shows the device's value again";
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    const int lightBefore = f.m_pLightControl->currentIndex();
    f.m_pLightControl->setCurrentIndex(1 - lightBefore);
    EXPECT_EQ(f.m_pLightControl->currentIndex(), lightBefore);
    QTest::mouseClick(f.m_pBtnDefault, Qt::LeftButton);
    // A colour change would leave only with the pump, and it would need time to arrive. Running
    // the pump and then waiting for the probe makes the search through the recorded paths
    // meaningful.
    pump(p);
    settleHttp();
    EXPECT_TRUE(env.sawToast(languageText(180)));
    for (const QString &path : simPaths())
        EXPECT_FALSE(path.endsWith("/Set") || path.endsWith("/Default")) << path.toStdString();
}

// A refused set must leave the panel on the device's value, and the refused value must not be
// offered to the device again on the next tick.
TEST_F(PanelApi, RefusedSetsAreShownAndThePanelReturnsToTheDevice)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    // Refusal starts after the panel has loaded; the reads themselves keep working, and the panel
    // needs them to get back to the device's values.
    setDevice(QJsonObject{{"colour_refuse", true}, {"lights_refuse", true}});
    const int hue = f.mColorSlider->value();
    f.mColorSlider->setValue(hue + 7);
    pump(p);
    ASSERT_TRUE(waitInfo(p, 17));
    // The old value returns by a new read, which ends after the refusal is shown. It therefore
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return f.mColorSlider->value() == hue; }, 10000)) << "re-read from the device";
    // Runs the pump once the slider is back. Putting the slider back is a value change too, and it
    // must not count as a new one to send.
    pump(p);
    settleHttp();
    EXPECT_EQ(simPaths().count("/API/ChannelConfig/Color/Set"), 1) << "a refused value is not sent again";

    p->showInfoText(QString());
    const int siren = f.m_pSirenControl->currentIndex();
    f.m_pSirenControl->setCurrentIndex(1 - siren);
    ASSERT_TRUE(waitInfo(p, 17));
    ASSERT_TRUE(waitUntil([&] { return f.m_pSirenControl->currentIndex() == siren; }, 10000));
    // Index 0 of the switch box is off and 1 is on, so the device's flag has to match the index
    // shown before the change.
    EXPECT_EQ(lightsOf("CH1").value("audioAlarm_switch").toBool(), siren == 1);
}

// Unlike colours, light changes do not wait for the pump: this test never runs it and still
// expects two sets.
TEST_F(PanelApi, LightChangesReachTheDeviceAtOnce)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    p->tabs()->setCurrentWidget(f.tab_3);
    EXPECT_TRUE(f.combox_lightMode->isHidden()) << "a camera that is not ONVIF has no mode row";
    EXPECT_TRUE(f.combox_Lightlevel->isHidden());
    EXPECT_TRUE(f.spinBox_SirenDuration->isHidden());
    f.m_pLightControl->setFocus();
    // One step down moves the box from off to on; the key on the slider below raises the flood
    // light by one to 51.
    QTest::keyClick(f.m_pLightControl, Qt::Key_Down);
    ASSERT_TRUE(waitInfo(p, 18));
    QTest::keyClick(f.m_pSetLightValue, Qt::Key_Right);
    // Waits for the number of recorded sets and not for the info line, which already shows 18 from
    // the first change.
    ASSERT_TRUE(waitUntil([&] { return simState().value("light_sets").toArray().size() == 2; }, 10000));
    const QJsonArray sets = simState().value("light_sets").toArray();
    EXPECT_TRUE(sets.at(0).toObject().value("floodlight_switch").toBool());
    EXPECT_EQ(sets.at(1).toObject().value("floodlight_value").toInt(), 51);
    for (const QJsonValue &s : sets)
        EXPECT_EQ(s.toObject().value("operation_type").toString(), "All");
    // The second set was about the brightness, yet the switch is still on: a light set must repeat
    // the other light values as they stand.
    EXPECT_TRUE(lightsOf("CH1").value("floodlight_switch").toBool());
    EXPECT_EQ(lightsOf("CH1").value("floodlight_value").toInt(), 51);
}

// A slider drag gives a value per step. The sets go out one at a time, and
// the answer of one sends the latest value when it differs from the one
// sent, so the camera ends where the slider is, in the fewest sets.
TEST_F(PanelApi, LightSliderDragsSendOneSetAtATimeAndEndOnTheSlidersValue)
{
    using Form = PreviewVideoSetting::Form;
    // The values 51 to 90 make 40 steps. Two sets are expected: 51 leaves at once, and its answer
    // sends 90, the slider's value by then. The 38 values between are skipped.
    std::vector<int> flood;
    for (int v = 51; v <= 90; ++v)
        flood.push_back(v);
    struct Case {
        const char *what;
        // A pointer to a member of Form lets the table name a slider before a panel exists; the
        // loop applies it to the open form with f.*c.slider.
        QSlider *Form::*slider;
        const char *key;
        std::vector<int> steps;
        int sets;
    };
    // One after another on the same panel, each from where the last ended.
    const Case cases[] = {
        {"flood light drag", &Form::m_pSetLightValue, "floodlight_value", flood, 2},
        {"siren drag", &Form::m_pSetSirenValue, "audioAlarm_value", {6, 7, 8, 9, 10}, 2},
        {"back to the value sent", &Form::m_pSetLightValue, "floodlight_value", {89, 88, 89}, 1},
    };
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    p->tabs()->setCurrentWidget(f.tab_3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the simulator's list of light sets so that the count below belongs to this row
        // alone.
        setDevice(QJsonObject{{"light_sets", QJsonArray()}});
        p->showInfoText(QString());
        // The steps run without returning to the event loop, so the slider has reached its last
        // value before a queued answer can be taken. This keeps the expected number of sets fixed.
        for (int v : c.steps)
            (f.*c.slider)->setValue(v);
        ASSERT_TRUE(waitInfo(p, 18));
        // The info line can show success while a following set is still under way. The probe makes
        // sure that such a set has arrived before the sets are counted.
        settleHttp();
        const QJsonArray sets = simState().value("light_sets").toArray();
        EXPECT_EQ(sets.size(), c.sets);
        ASSERT_FALSE(sets.isEmpty());
        EXPECT_EQ(sets.last().toObject().value(c.key).toInt(), c.steps.back());
        EXPECT_EQ(lightsOf("CH1").value(c.key).toInt(), c.steps.back());
        EXPECT_EQ((f.*c.slider)->value(), c.steps.back());
    }
}

// A set must not name features the camera did not report. Here two switches are known, so values
// such as floodlight_value must stay out of the request.
TEST_F(PanelApi, LightSetsCarryOnlyTheKeysTheDeviceReported)
{
    ASSERT_TRUE(startDevice(0));
    // A camera with a flood light switch and a siren switch, nothing else.
    setDevice(QJsonObject{{"lights", QJsonObject{{"CH1", QJsonObject{{"floodlight_switch", false},
                                                                     {"audioAlarm_switch", false}}}}}});
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    p->tabs()->setCurrentWidget(f.tab_3);
    f.m_pLightControl->setFocus();
    QTest::keyClick(f.m_pLightControl, Qt::Key_Down);
    ASSERT_TRUE(waitInfo(p, 18));
    const QJsonArray sets = simState().value("light_sets").toArray();
    ASSERT_EQ(sets.size(), 1);
    QStringList keys = sets.at(0).toObject().keys();
    keys.sort();
    // Comparing the complete sorted key list catches an extra key as well as a missing one. The
    // channel and operation_type come on top of the two reported switches.
    EXPECT_EQ(keys.join(',').toStdString(), "audioAlarm_switch,channel,floodlight_switch,operation_type");
    EXPECT_TRUE(sets.at(0).toObject().value("floodlight_switch").toBool());
    // The camera's whole record is compared as text: the flood light is on, the siren switch is as
    // before, and the set has added no key.
    EXPECT_EQ(QJsonDocument(lightsOf("CH1")).toJson(QJsonDocument::Compact).toStdString(),
              R"({"audioAlarm_switch":false,"floodlight_switch":true})");
}

// The first tab is there in all three rows, tab_2 comes with Color and tab_3 with a light ability.
// The last row has AudioAlarm too but runs in login mode, where tab_3 must be missing.
TEST_F(PanelApi, TabsFollowTheChannelsAbilities)
{
    struct Case {
        QStringList abilities;
        bool loginMode;
        QStringList tabs;
    };
    const Case cases[] = {
        {{"Color"}, false, {"tab", "tab_2"}},
        {{"Floodlight"}, false, {"tab", "tab_3"}},
        {{"Color", "AudioAlarm"}, true, {"tab", "tab_2"}},
    };
    ASSERT_TRUE(startDevice(0));
    for (const Case &c : cases) {
        // Abilities and login mode are set before the panel is built, and the panel is closed at
        // the end of the row, so each row gets tabs made from its own settings.
        setCapabilities(4, c.abilities);
        env.loginMode = c.loginMode;
        PreviewVideoSetting *p = openPanel();
        QStringList tabs;
        for (int i = 0; i < p->tabs()->count(); ++i)
            tabs << p->tabs()->widget(i)->objectName();
        EXPECT_EQ(tabs, c.tabs) << c.abilities.join(',').toStdString();
        panel.reset();
    }
}

// A first read the device refuses (its reply says so, with or without an
// HTTP error) is a failed read: the loading ends saying so, the tab stays
// locked, and the other tabs show what did arrive.
TEST_F(PanelApi, RefusedFirstReadsAreFailedReads)
{
    // One row per read and kind of refusal. The two flags say which group must stay locked; the
    // group that is not concerned must still open.
    struct Case {
        const char *path;
        QJsonObject mode;
        bool colourLocked, lightsLocked;
    };
    // A refusal can come as a normal HTTP reply whose body says error, or as HTTP status 500. The
    // panel has to treat both as a failed read.
    const QJsonObject refusal{{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}, {"reason", "busy"}}}};
    const QJsonObject httpError{{"mode", "error"}, {"status", 500}};
    const Case cases[] = {
        {"/API/ChannelConfig/Color/Range", refusal, true, false},
        {"/API/ChannelConfig/Color/Get", refusal, true, false},
        {"/API/ChannelConfig/Color/Get", httpError, true, false},
        {"/API/PreviewChannel/Floodlight2AudioAlarm/Get", refusal, false, true},
        {"/API/PreviewChannel/Floodlight2AudioAlarm/Get", httpError, false, true},
    };
    ASSERT_TRUE(startDevice(0));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.mode.value("mode").toString().toStdString());
        QJsonObject mode = c.mode;
        mode["path"] = c.path;
        sim.command("http_api", "mode", mode);
        // Toasts of the previous row would satisfy the check below, since all rows expect the same
        // text.
        env.toasts.clear();
        PreviewVideoSetting *p = openPanel();
        EXPECT_EQ(infoText(p), languageText(51));
        EXPECT_TRUE(env.sawToast(languageText(1385)));
        EXPECT_EQ(p->form().groupBox_rgb->isEnabled(), !c.colourLocked);
        EXPECT_EQ(p->form().groupBox_light->isEnabled(), !c.lightsLocked);
        EXPECT_TRUE(p->form().groupBox_name->isEnabled()) << "the OSD that did arrive is shown";
        panel.reset();
        // Gives the path its normal answer back. A refusal of a colour read left standing would
        // keep the colour group locked in the light rows, which expect it open.
        sim.command("http_api", "mode", QJsonObject{{"path", c.path}, {"mode", "auto"}});
    }
}

// The range read gets a reply that is not JSON. Colour values without their range are not enough
// to unlock the sliders, and the OSD group must open all the same.
TEST_F(PanelApi, FailedFirstReadIsToldWhenLoadingEnds)
{
    ASSERT_TRUE(startDevice(0));
    sim.command("http_api", "mode", QJsonObject{{"path", "/API/ChannelConfig/Color/Range"}, {"mode", "nonjson"}});
    PreviewVideoSetting *p = openPanel();
    EXPECT_TRUE(env.sawToast(languageText(1385)));
    EXPECT_EQ(infoText(p), languageText(51));
    EXPECT_FALSE(p->form().groupBox_rgb->isEnabled());
    EXPECT_TRUE(p->form().groupBox_name->isEnabled());
    // Without the device's values the sliders send nothing.
    p->form().mColorSlider->setValue(30);
    // The slider was moved by code, which works on a locked group too. Pump and probe then prove
    // that the panel itself holds the change back, beyond the widgets being disabled.
    pump(p);
    settleHttp();
    EXPECT_FALSE(simPaths().contains("/API/ChannelConfig/Color/Set"));
}

// The sync button gives the local channel record the name in the edit field and stores it through
// the panel environment. The three steps cover a store that works, one that fails and an empty
// name.
TEST_F(PanelApi, RenamingTheLocalChannelWritesTheTable)
{
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    QTest::mouseClick(p->form().m_pBtnSync, Qt::LeftButton);
    EXPECT_EQ(channel(0)->name(), p->form().lineEdit_name->text());
    EXPECT_EQ(setEnv.calls.filter("store").size(), 1);
    EXPECT_EQ(infoText(p), languageText(143));

    // The test environment records the call before it answers, so a failed store counts as well.
    setEnv.storeOk = false;
    p->form().lineEdit_name->setText("Other");
    QTest::mouseClick(p->form().m_pBtnSync, Qt::LeftButton);
    EXPECT_EQ(infoText(p), languageText(139));
    EXPECT_NE(channel(0)->name(), "Other") << "the record keeps the name the table holds";

    p->form().lineEdit_name->clear();
    QTest::mouseClick(p->form().m_pBtnSync, Qt::LeftButton);
    // The count stays at 2, one stored and one failed attempt; the empty name does not get as far
    // as the store.
    EXPECT_EQ(setEnv.calls.filter("store").size(), 2) << "an empty name changes nothing";
}

// The device hands its 110-115 replies to every panel on it. Replies of
// requests this panel did not send (a closed panel's, of another channel,
// coming after this one opened) land nowhere: nothing shown, toasted or
// logged, nothing read again because of them, and the next light change
// still names this panel's channel.
TEST_F(PanelApi, RepliesOfAnotherPanelsRequestsLandNowhere)
{
    // A reply as the device would hand it on: the request index, the JSON text and the transport
    // result, 0 for an answer and -1 for none.
    struct Case {
        int index;
        const char *reply;
        int res;
    };
    // The rows cover each way a foreign reply could do harm: values that could be taken over, a
    // refusal that could start a new read, a success that could be shown or logged, and a failure
    // that could be reported as this panel's own. The foreign values, such as siren 9 or
    // brightness 3, would show up in the checks below.
    const Case cases[] = {
        {114, R"({"result":"success","data":{"channel":"CH2","floodlight_switch":true,"audioAlarm_value":9}})", 0},
        {114, "{}", -1},
        {115, R"({"result":"success"})", 0},
        {115, R"({"result":"error"})", 0},
        {115, "{}", -1},
        {113, R"({"result":"success"})", 0},
        {113, R"({"result":"error"})", 0},
        {111, R"({"result":"success","data":{"channel_info":{}}})", 0},
        {112, R"({"result":"success","data":{"channel_info":{"CH1":{"bright":3}}}})", 0},
        {110, "{}", -1},
    };
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    const int siren = f.m_pSetSirenValue->value();
    const int bright = f.mBrightnessSlider->value();
    // Counts the recorded reads by their path ending. The number from before the loop is compared
    // afterwards, so reads made while loading do not matter.
    const auto reads = [this] {
        int n = 0;
        for (const QString &path : simPaths())
            n += path.endsWith("/Get") ? 1 : 0;
        return n;
    };
    const int readsBefore = reads();
    for (const Case &c : cases) {
        // Emits the device's signal directly, which reaches the panel without a request of its
        // own. The events are then processed so that a queued delivery has happened before the
        // checks.
        emit device->sendHttpObjSigVideoSetting(c.index, QJsonDocument::fromJson(c.reply).object(), c.res);
        QCoreApplication::processEvents();
        EXPECT_EQ(infoText(p), QString()) << c.index << " " << c.reply;
        EXPECT_EQ(f.m_pSetSirenValue->value(), siren) << c.index;
        EXPECT_EQ(f.m_pLightControl->currentIndex(), 0) << c.index;
        EXPECT_EQ(f.mBrightnessSlider->value(), bright) << c.index;
        EXPECT_FALSE(env.sawToast(languageText(1385))) << c.index;
        EXPECT_EQ(setEnv.calls.count("log"), 0) << c.index;
        EXPECT_EQ(doneTrue, 1) << c.index;
    }
    // A read wrongly started by the last row could still be on its way, so the probe has to arrive
    // before the count is compared.
    settleHttp();
    EXPECT_EQ(reads(), readsBefore) << "a refused set of another panel read this one's values again";
    f.m_pSirenControl->setCurrentIndex(1);
    ASSERT_TRUE(waitInfo(p, 18));
    const QJsonObject sent = lastBody("/API/PreviewChannel/Floodlight2AudioAlarm/Set").value("data").toObject();
    // The first row carried channel CH2 and siren value 9. A panel that had kept them would now
    // address the wrong camera, or send 9 in place of its own siren value.
    EXPECT_EQ(sent.value("channel").toString(), "CH1");
    EXPECT_EQ(sent.value("audioAlarm_value").toInt(), siren);
}

// Another channel's lights arriving while this panel's own read is on its
// way, and the own read then failing: the panel says the reading failed and
// keeps the lights locked; it never takes the other channel's lights.
TEST_F(PanelApi, LightsOfAnotherChannelAreNotTakenWhileTheOwnReadIsOnItsWay)
{
    ASSERT_TRUE(startDevice(0));
    // The half second of delay keeps the panel's own read pending while the foreign reply is
    // delivered; the read then fails with status 500.
    sim.command("http_api", "mode",
                QJsonObject{{"path", "/API/PreviewChannel/Floodlight2AudioAlarm/Get"}, {"mode", "error"},
                            {"status", 500}, {"delay", 0.5}});
    // Returns without waiting for the first reads, because the foreign reply has to come in before
    // they are finished.
    PreviewVideoSetting *p = openPanel(false);
    const auto &f = p->form();
    emit device->sendHttpObjSigVideoSetting(
        PreviewVideoSetting::kReqLightGet,
        QJsonObject{{"result", "success"},
                    {"data", QJsonObject{{"channel", "CH2"}, {"floodlight_switch", true}, {"audioAlarm_value", 9}}}},
        0);
    ASSERT_TRUE(waitUntil([&] { return doneTrue > 0; }, 10000));
    EXPECT_EQ(infoText(p), languageText(51));
    EXPECT_FALSE(f.groupBox_light->isEnabled());
    EXPECT_NE(f.m_pSetSirenValue->value(), 9);
    // The panel has no light values of its own, so a change of the box must not be sent. The probe
    // gives a wrongly sent set time to show up.
    f.m_pSirenControl->setCurrentIndex(1);
    settleHttp();
    EXPECT_FALSE(simPaths().contains("/API/PreviewChannel/Floodlight2AudioAlarm/Set"));
}

} // namespace

namespace {

// An ONVIF camera: only its lights, over the deterrence API that the SDK's
// stand-alone HTTP client reaches on the simulator's web face.
class PanelOnvif : public PanelApi {
protected:
    // Logs in as an ordinary device and then turns its record into an ONVIF camera, before a panel
    // is opened. A false return means the login failed, and the caller's ASSERT_TRUE ends the
    // test.
    bool startOnvifCamera()
    {
        if (!startDevice(0))
            return false;
        device->m_loginType = PreviewVideoSetting::kLoginTypeOnvif;
        device->m_port = sim.port("http_api");
        YdDevParamWrap *wrap = device->paramWrap();
        // Fills the ability record anew for the ONVIF login type. Color is reported on purpose of
        // the test below: the panel must drop that tab on an ONVIF camera, while the FloodLight
        // service gives it the lights.
        wrap->init(4, QJsonObject{{"ChannelNum", 2}}, PreviewVideoSetting::kLoginTypeOnvif, false);
        wrap->AnalysisAbilityArray(0, QJsonArray{"Color"});
        wrap->onvifServices = QJsonArray{"FloodLight"};
        // Light value 40, strobe frequency 1 and siren value 3 are what the form must show after
        // loading, and what a set must send back for fields the user left alone.
        setDevice(QJsonObject{{"deterrence", QJsonObject{{"channel", "CH1"}, {"light_switch", false},
                                                        {"flood_light_value", 40}, {"flood_light_mode", 0},
                                                        {"strobe_frequency", 1}, {"siren_alarm_switch", false},
                                                        {"siren_value", 3}, {"alarmlight_switch", false}}}});
        return true;
    }
    QJsonObject deterrence() { return simState().value("deterrence").toObject(); }
};

// Follows the ONVIF road from the first read through three sets in a row. As every set sends the
// lights as a whole, each step also looks at a value an earlier step wrote.
TEST_F(PanelOnvif, KeepsOnlyTheLightsAndSetsThemThroughTheDeterrenceApi)
{
    ASSERT_TRUE(startOnvifCamera());
    PreviewVideoSetting *p = openPanel();
    EXPECT_EQ(p->road(), PreviewVideoSetting::Road::OnvifLight);
    ASSERT_EQ(p->tabs()->count(), 1);
    EXPECT_EQ(p->tabs()->widget(0), p->form().tab_3);
    const auto &f = p->form();
    EXPECT_TRUE(f.groupBox_light->isEnabled());
    EXPECT_EQ(f.m_pSetLightValue->value(), 40);
    EXPECT_EQ(f.combox_StrobeFrequency->currentIndex(), 1);
    EXPECT_EQ(f.m_pSetSirenValue->value(), 3);
    EXPECT_FALSE(f.combox_lightMode->isHidden()) << "ONVIF cameras keep the mode rows";
    // The colour and OSD tabs are gone, and their reads must be gone too: no recorded path may
    // belong to either.
    for (const QString &path : simPaths())
        EXPECT_FALSE(path.contains("Color") || path.contains("OSD")) << path.toStdString();

    f.m_pSirenControl->setCurrentIndex(1);
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_TRUE(deterrence().value("siren_alarm_switch").toBool());
    EXPECT_EQ(deterrence().value("siren_value").toInt(), 3) << "the rest as the camera reported it";

    // The mode and the frequency chosen are what the camera is sent.
    p->showInfoText(QString());
    f.combox_lightMode->setCurrentIndex(1);
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_EQ(deterrence().value("flood_light_mode").toInt(), 1);
    // The siren was switched on by the previous set. It has to survive this one, so the panel must
    // send its current state and not the values from loading.
    EXPECT_TRUE(deterrence().value("siren_alarm_switch").toBool());
    p->showInfoText(QString());
    f.combox_StrobeFrequency->setCurrentIndex(2);
    ASSERT_TRUE(waitInfo(p, 18));
    EXPECT_EQ(deterrence().value("strobe_frequency").toInt(), 2);
    EXPECT_EQ(deterrence().value("flood_light_mode").toInt(), 1);
}

// Answers of the ONVIF client come in through static callbacks with an opaque key instead of a
// panel pointer. An answer counts only if its text is JSON and its key belongs to an open panel.
TEST_F(PanelOnvif, AnswersForAClosedPanelAreDropped)
{
    ASSERT_TRUE(startOnvifCamera());
    PreviewVideoSetting *p = openPanel();
    EXPECT_TRUE(PreviewVideoSetting::isRegistered(p));
    QSignalSpy answers(p, &PreviewVideoSetting::initOnvifLightParam);
    // The key is taken while the panel is open, the way a running request would hold it, so that
    // it can be used after the close.
    void *key = p->answerKey();
    PreviewVideoSetting::OnvifLightQueryCallBack("{\"http_body\": \"{}\"}", key);
    PreviewVideoSetting::OnvifLightQueryCallBack("not json", key);
    PreviewVideoSetting::OnvifLightQueryCallBack("{}", nullptr);
    // One of three calls gets through: the second is not JSON and the third has no key. Checking
    // the count without running events also shows that the signal is emitted within the callback.
    EXPECT_EQ(answers.count(), 1);
    panel.reset();
    // The panel has been destroyed, so p may serve only as an address to look up here and must not
    // be dereferenced.
    EXPECT_FALSE(PreviewVideoSetting::isRegistered(p));
    // A late answer finds no panel: nothing is touched.
    PreviewVideoSetting::OnvifLightControlCallBack("{\"status\": \"success\"}", key);
    QCoreApplication::processEvents();
}

// A panel closed with a light request on its way, and the next one built
// (often at the same address): the late answer is the closed panel's and
// reaches no one, whatever the new panel's address.
TEST_F(PanelOnvif, ALateAnswerDoesNotReachTheNextPanelBuiltAtTheSameAddress)
{
    ASSERT_TRUE(startOnvifCamera());
    PreviewVideoSetting *first = openPanel();
    // Key and address are both noted before the close; the test later offers each of them as the
    // key of a late answer.
    void *key = first->answerKey();
    const void *firstAddress = first;
    panel.reset();
    PreviewVideoSetting *next = openPanel();
    ASSERT_TRUE(PreviewVideoSetting::isRegistered(next));
    EXPECT_NE(next->answerKey(), key) << "a key was given twice";
    QSignalSpy queries(next, &PreviewVideoSetting::initOnvifLightParam);
    QSignalSpy controls(next, &PreviewVideoSetting::resControlOnvifLightParam);
    PreviewVideoSetting::OnvifLightQueryCallBack("{\"http_body\": \"{}\"}", key);
    PreviewVideoSetting::OnvifLightControlCallBack("{\"status\": \"success\"}", key);
    // The address itself is no key either (it is the new panel's when reused).
    PreviewVideoSetting::OnvifLightControlCallBack("{\"status\": \"success\"}", const_cast<void *>(firstAddress));
    // (The camera's own answers to the new panel may arrive meanwhile: only
    // the made-up ones are counted.)
    const auto made = [](const QSignalSpy &spy, const QJsonObject &o) {
        // Counts the signals whose first argument equals the given object. Comparing contents
        // keeps the simulator's real answers to the new panel out of the count.
        int n = 0;
        for (const QList<QVariant> &args : spy)
            n += args.value(0).value<QJsonObject>() == o ? 1 : 0;
        return n;
    };
    const QJsonObject body{{"http_body", "{}"}}, success{{"status", "success"}};
    EXPECT_EQ(made(queries, body), 0);
    EXPECT_EQ(made(controls, success), 0);
    // Its own answers still reach it.
    PreviewVideoSetting::OnvifLightControlCallBack("{\"status\": \"success\"}", next->answerKey());
    // The counterpart of the zeros above: with the new panel's own key the same answer arrives, so
    // the spies do work.
    EXPECT_EQ(made(controls, success), 1);
}

// A camera that fails or refuses the light read: the loading ends saying
// the reading failed, the lights stay locked and no set goes out. One that
// fails or refuses a set shows the failure and its lights are read again.
TEST_F(PanelOnvif, AFailedOrRefusedReadOrSetSaysSo)
{
    // The mode object lacks a path, because the table is used twice: first against the read, then
    // against the set. Each loop adds the path to its own copy.
    struct Case {
        const char *what;
        QJsonObject mode;
    };
    const QString get = "/API/ChannelConfig/Deterrence/Control/Get", set = "/API/ChannelConfig/Deterrence/Control/Set";
    // The last row is a formal success whose channel list is empty. For a read this is a failure
    // as well, since there is nothing to show.
    const Case failures[] = {
        {"HTTP error", {{"mode", "error"}, {"status", 500}}},
        {"not JSON", {{"mode", "nonjson"}}},
        {"refused", {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}},
        {"no lights", {{"mode", "reply"}, {"body", QJsonObject{{"result", "success"}, {"channel_info", QJsonArray{}}}}}},
    };
    ASSERT_TRUE(startOnvifCamera());
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        QJsonObject mode = c.mode;
        mode["path"] = get;
        sim.command("http_api", "mode", mode);
        PreviewVideoSetting *p = openPanel();
        // The expected count is 1 in every pass, so it belongs to the panel just opened and does
        // not add up over the loop.
        EXPECT_EQ(doneTrue, 1) << "the loading never ended";
        EXPECT_EQ(infoText(p), languageText(51));
        EXPECT_FALSE(p->form().groupBox_light->isEnabled());
        p->form().m_pSirenControl->setCurrentIndex(1);
        settleHttp();
        EXPECT_FALSE(simPaths().contains(set)) << "a set from lights never read";
        panel.reset();
    }
    // The last failure still stands at this point. The second half needs a panel with lights it
    // has read, so the read has to answer normally again.
    sim.command("http_api", "mode", QJsonObject{{"path", get}, {"mode", "auto"}});
    PreviewVideoSetting *p = openPanel();
    ASSERT_TRUE(p->form().groupBox_light->isEnabled());
    for (const Case &c : failures) {
        // QLatin1String compares the characters; comparing the two char pointers would compare
        // addresses.
        if (QLatin1String(c.what) == QLatin1String("no lights"))
            continue; // a set's answer carries no lights
        SCOPED_TRACE(c.what);
        QJsonObject mode = c.mode;
        mode["path"] = set;
        sim.command("http_api", "mode", mode);
        const auto reads = [&] { return int(simPaths().count(get)); };
        const int before = reads();
        p->showInfoText(QString());
        // Switches to the other index, whatever the re-read after the previous failure has put
        // into the box, so each pass makes a real change.
        p->form().m_pSirenControl->setCurrentIndex(1 - p->form().m_pSirenControl->currentIndex());
        ASSERT_TRUE(waitInfo(p, 17)) << infoText(p).toStdString();
        // The failure text comes before the new read has arrived, hence a separate wait for the
        // count to grow past the one taken before the change.
        EXPECT_TRUE(waitUntil([&] { return reads() > before; }, 10000)) << "the lights were not read again";
    }
}

// Two light changes in a row (a drag on the slider): the first set's answer
// is taken only after the second set started. It must not stop the second
// set, whose value is the one the camera has to end with.
TEST_F(PanelOnvif, AnEarlierSetsAnswerLeavesTheNextSetRunning)
{
    ASSERT_TRUE(startOnvifCamera());
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    ASSERT_TRUE(f.groupBox_light->isEnabled());
    // Each set takes effect as it arrives, as on a camera; its answer comes
    // a second later (a delay before the set would let two sets that wait
    // side by side land in either order).
    sim.command("http_api", "mode",
                QJsonObject{{"path", "/API/ChannelConfig/Deterrence/Control/Set"}, {"mode", "auto"}, {"hold", 1.0}});
    f.m_pSirenControl->setCurrentIndex(1);
    // Taken after the first set has started and before the second, so it is the key that the first
    // answer carries.
    void *first = p->answerKey();
    // The first set's answer, queued before the next change.
    PreviewVideoSetting::OnvifLightControlCallBack("{\"status\": \"success\"}", first);
    // The made-up answer has already emitted its signal by now, so the spy counts just what comes
    // later, and the wait below ends with a real answer of the camera.
    QSignalSpy answers(p, &PreviewVideoSetting::resControlOnvifLightParam);
    f.m_pSirenControl->setCurrentIndex(0);
    // Delivers the queued first answer while the second set is held by the simulator. If that
    // answer were taken for the second set's, the line would change from 19 to 18 and the request
    // would be closed.
    QCoreApplication::processEvents();
    EXPECT_EQ(infoText(p), languageText(19)) << "the second set is still on its way";
    EXPECT_NE(device->m_onvifHttpSession, nullptr) << "the second set's request was stopped";
    ASSERT_TRUE(waitUntil([&] { return answers.count() > 0; }, 10000)) << "the second set never answered";
    ASSERT_TRUE(waitInfo(p, 18));
    // The second change switched the siren off again. A true here would mean that the camera ended
    // on the first set's value.
    EXPECT_FALSE(deterrence().value("siren_alarm_switch").toBool()) << "the camera kept the first value";
}

} // namespace

namespace {

// Whether the date and time rows are shown depends on the device kind, on whether the channel is
// an analog one and on the build flag.
TEST_F(PanelApi, DateRowsOfRecordersFollowTheAnalogChannels)
{
    struct Case {
        int kind;
        int analog; // analog channels of the recorder; channel 0 is ours
        bool koral;
        bool shown;
    };
    // With kind 3 and one analog channel, channel 0 is analog and the rows are hidden; with no
    // analog channel they are shown. Kind 4 shows them in spite of an analog channel, and the
    // koral flag hides them even there.
    const Case cases[] = {{3, 1, false, false}, {3, 0, false, true}, {4, 1, false, true}, {4, 0, true, false}};
    ASSERT_TRUE(startDevice(0));
    for (const Case &c : cases) {
        setCapabilities(c.kind, {"Color"});
        device->m_loginInfo.insert("AnalogChNum", c.analog);
        // The flag is set ahead of openPanel, as the rows are decided for a panel being opened;
        // the panel of the previous row is closed by then.
        setEnv.koralBuild = c.koral;
        PreviewVideoSetting *p = openPanel();
        EXPECT_EQ(!p->form().combox_dateFormat->isHidden(), c.shown) << c.kind << "/" << c.analog;
        EXPECT_EQ(!p->form().combox_timeFormat->isHidden(), c.shown);
        panel.reset();
    }
}

// Two separate limits are tested: characters are filtered while typing, and the length is checked
// on Apply.
TEST_F(PanelApi, KoralBuildKeepsNamesShortAndPlain)
{
    setEnv.koralBuild = true;
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    ydLineEdit *edit = p->form().lineEdit_name;
    edit->selectAll();
    // The underscore and the exclamation mark are dropped, the blank stays: Gate_2 B! becomes
    // Gate2 B.
    QTest::keyClicks(edit, "Gate_2 B!");
    EXPECT_EQ(edit->text(), "Gate2 B") << "only letters, digits and blanks";
    // Seventeen plain letters pass the character rule, so it is the length that makes Apply stop
    // with a toast before anything is sent.
    edit->setText(QString(17, QLatin1Char('a')));
    QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
    EXPECT_TRUE(env.sawToast(languageText(2430)));
    EXPECT_TRUE(p->form().m_pBtnApply->isEnabled());
    settleHttp();
    EXPECT_FALSE(simPaths().contains("/API/ChannelConfig/OSD/Set"));
    EXPECT_EQ(p->form().m_pChkShowTime->text(), languageText(204) + " " + languageText(482));
}

} // namespace

namespace {

// The refused name must vanish from the form again, and the panel must get the old one by exactly
// one new read.
TEST_F(PanelApi, RefusedOsdIsShownAndTheDevicesOsdComesBack)
{
    ASSERT_TRUE(startDevice(0));
    setDevice(QJsonObject{{"osd", QJsonObject{{"CH1", QJsonObject{{"name", QJsonObject{{"text", "Door"}}}}}}}});
    PreviewVideoSetting *p = openPanel();
    // Only the set path is given the error reply. The read path answers normally, which the panel
    // needs to fetch the name Door again.
    sim.command("http_api", "mode",
                QJsonObject{{"path", "/API/ChannelConfig/OSD/Set"}, {"mode", "reply"},
                            {"body", QJsonObject{{"result", "error"}, {"reason", "busy"}}}});
    // Taken before Apply, so the reads made while loading do not count towards the one re-read
    // expected below.
    const int reads = simPaths().count("/API/ChannelConfig/OSD/Get");
    p->form().lineEdit_name->setText("Gate");
    QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
    ASSERT_TRUE(waitInfo(p, 17));
    EXPECT_TRUE(p->form().m_pBtnApply->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return p->form().lineEdit_name->text() == "Door"; }, 10000))
        << "the device's name again";
    EXPECT_EQ(simPaths().count("/API/ChannelConfig/OSD/Get"), reads + 1);
    EXPECT_EQ(osdOf("CH1").value("name").toObject().value("text").toString(), "Door");
}

} // namespace

namespace {

TEST_F(PanelApi, ApplyAfterALogoutDoesNotLockTheFrame)
{
    // A logout clears the device's request queue and its web port: an OSD
    // Apply then gets no answer, and the frame's close button would stay off.
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    // The device record is changed before the logout is signalled, so a panel reacting to the
    // signal finds the state after the logout.
    device->m_portType = 2;
    emit device->DevLogout(quint64(device->m_id), -1);
    QTest::mouseClick(p->form().m_pBtnApply, Qt::LeftButton);
    // A sent Apply reports false once, as the OSD test above shows. Here no answer could follow to
    // undo it, so the report must not go out at all.
    EXPECT_EQ(doneFalse, 0) << "the close button stays on";
    EXPECT_TRUE(p->form().m_pBtnApply->isEnabled());
}

} // namespace

namespace {

TEST_F(PanelApi, LoadingEndsOnceEvenWhenEveryTabReadsAgain)
{
    // A refused set makes its tab read the device again; once all three did,
    // the end of loading must not come a second time and wipe the result.
    ASSERT_TRUE(startDevice(0));
    PreviewVideoSetting *p = openPanel();
    const auto &f = p->form();
    // All three tabs get a refusing set: colours and lights through their flags, the OSD through
    // an error reply on its path. The reads stay normal, so each tab can load again.
    setDevice(QJsonObject{{"colour_refuse", true}, {"lights_refuse", true}});
    sim.command("http_api", "mode",
                QJsonObject{{"path", "/API/ChannelConfig/OSD/Set"}, {"mode", "reply"},
                            {"body", QJsonObject{{"result", "error"}}}});
    const QString name = f.lineEdit_name->text();
    f.lineEdit_name->setText(name + "x");
    QTest::mouseClick(f.m_pBtnApply, Qt::LeftButton);
    ASSERT_TRUE(waitInfo(p, 17));
    ASSERT_TRUE(waitUntil([&] { return f.lineEdit_name->text() == name; }, 10000));

    // Each of the three steps expects text 17, so the line is cleared in between; otherwise the
    // next wait would end on the previous refusal.
    p->showInfoText(QString());
    const int hue = f.mColorSlider->value();
    f.mColorSlider->setValue(hue + 7);
    pump(p);
    ASSERT_TRUE(waitInfo(p, 17));
    ASSERT_TRUE(waitUntil([&] { return f.mColorSlider->value() == hue; }, 10000));

    p->showInfoText(QString());
    const int siren = f.m_pSirenControl->currentIndex();
    f.m_pSirenControl->setCurrentIndex(1 - siren);
    ASSERT_TRUE(waitInfo(p, 17));
    ASSERT_TRUE(waitUntil([&] { return f.m_pSirenControl->currentIndex() == siren; }, 10000));
    // Gives a wrongly repeated end of loading the chance to be delivered before the line and the
    // count are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(infoText(p), languageText(17)) << "the refused light set stays on the info line";
    EXPECT_EQ(doneTrue, 2) << "loading, then the OSD apply";
}

} // namespace
