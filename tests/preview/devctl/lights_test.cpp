// The floodlight, siren and red-blue light buttons of the live page and the
// mobile-device switch, against the simulated device: what each click sends
// and what the device then holds, refused Sets put back, SDK-only devices
// and users without the PTZ right get no light controls.

#include "devctl_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "passwordprompts.h"
#include "previewvideoframe.h"
#include "widget_dialogbase.h"
#include "yddevparamwrap.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydlightwidget.h"
#include "ydvolumewidget.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QSlider>

#include "ydchannelright.h"
#include "ydcuruserright.h"
#include <QPushButton>
#include <QCursor>
#include <QTest>
#include <QToolButton>

using namespace devctltest;

namespace {

class Lights : public DevCtlSim {
protected:
    // A page playing channel 0 of a device whose channels have all three lights.
    void openLitChannel(bool withHttpApi = true)
    {
        // Without a channel config page the device keeps its channels'
        // default names ("CH1" ...) that its light state is kept under; with
        // one, the names would change whenever that page's answer comes in.
        deviceStateAtLogin = {{"pages", QJsonArray()}};
        ASSERT_TRUE(startDevice(2, withHttpApi));
        YdDevParamWrap *w = device->paramWrap();
        ASSERT_NE(w, nullptr);
        w->isHttpApi = true;
        while (w->abilities.size() < 2)
            w->abilities << new YdDevParamWrap::ChannelAbility;
        for (auto *a : w->abilities)
            a->floodLight = a->audioAlarm = a->redBlueLight = 1;
        if (withHttpApi) {
            const QJsonObject light{{"floodlight_switch", false},
                                    {"floodlight_value", 50},
                                    {"floodlight_value_range", QJsonObject{{"min", 0}, {"max", 100}}},
                                    {"audioAlarm_switch", false},
                                    {"audioAlarm_value", 3},
                                    {"audioAlarm_value_range", QJsonObject{{"min", 1}, {"max", 10}}},
                                    {"redBlueLight_switch", false}};
            setDeviceState({{"lights", QJsonObject{{"CH1", light}, {"CH2", light}}}});
        }
        makePage();
        playAndSelect();
    }
    // The floodlight of CH1 has no adjustable brightness: a click switches it.
    void plainFloodlight()
    {
        QJsonObject lights = deviceState().value("lights").toObject();
        QJsonObject l = lights.value("CH1").toObject();
        l.remove("floodlight_value");
        lights["CH1"] = l;
        setDeviceState({{"lights", lights}});
        page->refreshLightState();
        ASSERT_TRUE(waitFor([&] { return settled() && !ctl->floodlightHasValue(); }));
    }
    QToolButton *button(const char *name) { return page->barButton(QLatin1String(name)); }
    QJsonObject simLight(const QString &channel = "CH1")
    {
        return deviceState().value("lights").toObject().value(channel).toObject();
    }
    // The "data" of every light Set the device received, refused ones too.
    QJsonArray lightSets()
    {
        QJsonArray out;
        for (const QJsonValue &r : httpPaths("/API/PreviewChannel/Floodlight2AudioAlarm/Set"))
            out << QJsonDocument::fromJson(r.toObject().value("body").toString().toUtf8()).object().value("data");
        return out;
    }
    // Every light request has been answered (replies of parallel requests
    // may come in any order).
    bool settled()
    {
        httpObj *http = device->httpClient();
        return !ctl->lightStatusRecord().isEmpty() && !http->hasPendingRequest(devctl::kLightQueryIndex) &&
               !http->hasPendingRequest(devctl::kLightSetIndex);
    }
};

TEST_F(Lights, EachSwitchReachesTheDeviceAndARefusedSetIsPutBack)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    // A device whose light has no adjustable brightness: the click switches it.
    QJsonObject lights = deviceState().value("lights").toObject();
    for (const QString ch : {"CH1", "CH2"}) {
        QJsonObject l = lights.value(ch).toObject();
        l.remove("floodlight_value");
        l.remove("audioAlarm_value");
        lights[ch] = l;
    }
    setDeviceState({{"lights", lights}});
    page->refreshLightState();
    ASSERT_TRUE(waitFor([&] { return settled() && !ctl->floodlightHasValue(); }));

    struct Case {
        const char *button;
        const char *key;
    };
    const Case cases[] = {{"m_pBtnLight", "floodlight_switch"},
                          {"m_pBtnRBLight", "redBlueLight_switch"},
                          {"m_pBtnBuzzer", "audioAlarm_switch"}};
    // The siren is switched on only after the operator confirms.
    scriptDialogs([](Dialog_Base *d) {
        QTest::mouseClick(d->findChild<Widget_ConfirmBox *>()->yesButton(), Qt::LeftButton);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(button(c.button)->isChecked());
        ASSERT_TRUE(waitFor([&] { return settled() && simLight().value(c.key).toBool(); })) << "the device switched it on";
        EXPECT_EQ(lightSets().last().toObject().value("channel").toString(), "CH1");
    }
    EXPECT_EQ(toastCount(2506), 0);
    EXPECT_TRUE(simLight().value("redBlueLight_switch").toBool()) << "the siren's Set left the red-blue light on";
    EXPECT_EQ(dialogsRun, 1) << "switching the siren off asks nothing";

    // The device refuses: the switch goes back and the operator is told once.
    setDeviceState({{"lights_refuse", true}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const int before = toastCount(2506);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_FALSE(button(c.button)->isChecked());
        ASSERT_TRUE(waitFor([&] { return settled() && toastCount(2506) == before + 1; }));
        EXPECT_TRUE(button(c.button)->isChecked()) << "put back where the device still has it";
        EXPECT_TRUE(simLight().value(c.key).toBool());
    }
    EXPECT_TRUE(ctl->lightStatusRecord()["data"].toObject()["floodlight_switch"].toBool());

    // Two quick clicks before any reply: the second sends the cached value
    // again; both refused, the switch ends where the device has it.
    const int sets = lightSets().size(), toasts = toastCount(2506);
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return settled() && toastCount(2506) == toasts + 2; }));
    const QJsonArray all = lightSets();
    ASSERT_EQ(all.size(), sets + 2);
    EXPECT_FALSE(all[sets].toObject()["floodlight_switch"].toBool());
    EXPECT_TRUE(all[sets + 1].toObject()["floodlight_switch"].toBool());
    EXPECT_TRUE(button("m_pBtnLight")->isChecked());
    EXPECT_TRUE(simLight().value("floodlight_switch").toBool());
}

// A Set that waits behind another carries the other switches as the device
// has them when it is sent, not as they were when it was clicked: a light
// accepted meanwhile is not switched back by it.
TEST_F(Lights, QuickClicksOnTwoLightsLeaveBothOn)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_NO_FATAL_FAILURE(plainFloodlight());
    const char *const orders[][2] = {{"m_pBtnRBLight", "m_pBtnLight"}, {"m_pBtnLight", "m_pBtnRBLight"}};
    for (const auto &order : orders) {
        SCOPED_TRACE(order[0]);
        const bool on = !button("m_pBtnLight")->isChecked();
        const int sets = lightSets().size();
        QTest::mouseClick(button(order[0]), Qt::LeftButton);
        QTest::mouseClick(button(order[1]), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return settled() && lightSets().size() == sets + 2; }));
        EXPECT_EQ(toastCount(2506), 0);
        EXPECT_EQ(simLight().value("floodlight_switch").toBool(), on);
        EXPECT_EQ(simLight().value("redBlueLight_switch").toBool(), on);
        EXPECT_EQ(button("m_pBtnLight")->isChecked(), on);
        EXPECT_EQ(button("m_pBtnRBLight")->isChecked(), on);
    }
}

// A status reply the device made before it took a Set that was out at the
// same time holds the switches from before that Set: it neither puts the
// buttons back nor hands the old switches to the Set waiting behind, and the
// status is asked again once no Set is out.
TEST_F(Lights, StatusTakenBeforeASetDoesNotUndoIt)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_NO_FATAL_FAILURE(plainFloodlight());
    httpObj *http = device->httpClient();
    const QString getPath = "/API/PreviewChannel/Floodlight2AudioAlarm/Get";
    struct Case {
        const char *name;
        bool askedBeforeTheSets; // else it comes in while the first Set is out
    };
    for (const Case c : {Case{"answered while a Set is out", false}, Case{"asked before, answered after", true}}) {
        SCOPED_TRACE(c.name);
        const bool on = !button("m_pBtnLight")->isChecked();
        const QJsonObject before = ctl->lightStatusRecord();
        const int sets = lightSets().size();
        if (c.askedBeforeTheSets) {
            sim.command("http_api", "mode", {{"path", getPath}, {"mode", "silence"}});
            page->refreshLightState();
        }
        QTest::mouseClick(button("m_pBtnRBLight"), Qt::LeftButton);
        QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
        if (c.askedBeforeTheSets) {
            ASSERT_TRUE(waitFor([&] {
                return !http->hasPendingRequest(devctl::kLightSetIndex) && lightSets().size() == sets + 2;
            }));
        }
        // The device's late answer, as it stood before the clicks.
        ctl->recHttpResp(devctl::kLightQueryIndex, before, 0);
        EXPECT_EQ(button("m_pBtnLight")->isChecked(), on);
        EXPECT_EQ(button("m_pBtnRBLight")->isChecked(), on);
        if (c.askedBeforeTheSets) {
            http->abortRequests(devctl::kLightQueryIndex);
            sim.command("http_api", "mode", {{"path", getPath}, {"mode", "auto"}});
            page->refreshLightState();
        }
        ASSERT_TRUE(waitFor([&] { return settled() && lightSets().size() == sets + 2; }));
        EXPECT_EQ(simLight().value("floodlight_switch").toBool(), on);
        EXPECT_EQ(simLight().value("redBlueLight_switch").toBool(), on);
        EXPECT_EQ(button("m_pBtnLight")->isChecked(), on);
        EXPECT_EQ(button("m_pBtnRBLight")->isChecked(), on);
        EXPECT_EQ(ctl->lightStatusRecord()["data"].toObject()["redBlueLight_switch"].toBool(), on)
            << "the status was asked again";
    }
}

// A status reply dropped because another status request was still out is
// asked again even when that other request ends without a usable answer
// (time-out, or a late answer about the channel selected before).
TEST_F(Lights, DroppedStatusIsAskedAgainWhenTheLastRequestFails)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    httpObj *http = device->httpClient();
    const QString getPath = "/API/PreviewChannel/Floodlight2AudioAlarm/Get";
    struct Case {
        const char *name;
        QJsonObject lastReply;
        int result;
    };
    const QJsonObject otherChannel{{"result", "success"},
                                   {"data", QJsonObject{{"channel", "CH2"}, {"floodlight_switch", true}}}};
    for (const Case &c : {Case{"timed out", QJsonObject(), httpObj::ResultFailed},
                          Case{"about another channel", otherChannel, 0}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        const QJsonObject before = ctl->lightStatusRecord();
        const int sets = lightSets().size();
        sim.command("http_api", "mode", {{"path", getPath}, {"mode", "silence"}});
        page->refreshLightState();
        QTest::mouseClick(button("m_pBtnRBLight"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return !http->hasPendingRequest(devctl::kLightSetIndex) && lightSets().size() == sets + 1;
        }));
        // A second status request goes out; its answer comes first and is
        // dropped while the first one is still out.
        page->refreshLightState();
        ctl->recHttpResp(devctl::kLightQueryIndex, before, 0);
        http->abortRequests(devctl::kLightQueryIndex);
        sim.command("http_api", "mode", {{"path", getPath}, {"mode", "auto"}});
        // The other request ends without a usable answer.
        ctl->recHttpResp(devctl::kLightQueryIndex, c.lastReply, c.result);
        EXPECT_TRUE(http->hasPendingRequest(devctl::kLightQueryIndex)) << "the status was asked again";
        ASSERT_TRUE(waitFor([&] { return settled(); }));
    }
}

// The wall reports the selected cell again (its recording, stream or size
// changed) while Sets are under way: none of them is dropped.
TEST_F(Lights, SetsUnderWayOutliveANewReportOfTheSameCell)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_NO_FATAL_FAILURE(plainFloodlight());
    const int sets = lightSets().size();
    QTest::mouseClick(button("m_pBtnRBLight"), Qt::LeftButton);
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    page->wall()->setSelectedVideo(page->wall()->selectedCell());
    ASSERT_TRUE(waitFor([&] { return settled() && lightSets().size() >= sets + 2; }))
        << "the Set waiting behind was sent";
    EXPECT_TRUE(simLight().value("floodlight_switch").toBool());
    EXPECT_TRUE(simLight().value("redBlueLight_switch").toBool());
    EXPECT_TRUE(button("m_pBtnLight")->isChecked());
    EXPECT_TRUE(button("m_pBtnRBLight")->isChecked());
}

// The light record of the channel selected before is not the new channel's:
// until the new channel's own status has been read (or when reading it
// failed) a click sends nothing, least of all the siren the other channel
// had on. Once read, the Set names the new channel and carries its values.
TEST_F(Lights, NoSetIsBuiltFromThePreviousChannelsLightState)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    QJsonObject lights = deviceState().value("lights").toObject();
    for (const QString ch : {"CH1", "CH2"}) {
        QJsonObject l = lights.value(ch).toObject();
        l.remove("floodlight_value");
        l["audioAlarm_switch"] = ch == "CH1";
        l["floodlight_switch"] = false;
        lights[ch] = l;
    }
    setDeviceState({{"lights", lights}});
    page->refreshLightState();
    ASSERT_TRUE(waitFor([&] { return settled() && !ctl->floodlightHasValue(); }));
    ASSERT_TRUE(button("m_pBtnBuzzer")->isChecked()) << "CH1's siren sounds";
    playAndSelect(2);
    const QString getPath = "/API/PreviewChannel/Floodlight2AudioAlarm/Get";
    sim.command("http_api", "mode", {{"path", getPath}, {"mode", "error"}, {"status", 500}});
    const int asked = httpPaths(getPath).size();
    page->wall()->setSelectedVideo(page->wall()->cells().at(1));
    ASSERT_TRUE(waitFor([&] {
        return page->lightChannelName() == "CH2" && httpPaths(getPath).size() > asked &&
               !device->httpClient()->hasPendingRequest(devctl::kLightQueryIndex);
    }));
    EXPECT_FALSE(button("m_pBtnBuzzer")->isChecked()) << "CH1's siren is not shown for CH2";
    const int sets = lightSets().size();
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    QTest::mouseClick(button("m_pBtnBuzzer"), Qt::LeftButton);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(device->httpClient()->hasPendingRequest(devctl::kLightSetIndex));
    EXPECT_EQ(lightSets().size(), sets) << "nothing sent without CH2's own state";
    EXPECT_EQ(dialogsRun, 0) << "no siren question either";
    EXPECT_FALSE(button("m_pBtnLight")->isChecked());
    EXPECT_FALSE(simLight("CH2").value("audioAlarm_switch").toBool());

    sim.command("http_api", "mode", {{"path", getPath}, {"mode", "auto"}});
    page->refreshLightState();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return settled() && lightSets().size() == sets + 1; }));
    const QJsonObject set = lightSets().last().toObject();
    EXPECT_EQ(set.value("channel").toString(), "CH2");
    EXPECT_EQ(set.value("audioAlarm_switch"), QJsonValue(false));
    EXPECT_TRUE(simLight("CH2").value("floodlight_switch").toBool());
    EXPECT_FALSE(simLight("CH2").value("audioAlarm_switch").toBool());
    EXPECT_FALSE(simLight("CH1").value("floodlight_switch").toBool()) << "the other channel's light stays off";
}

// A status reply of the channel selected before, arriving late, does not
// stand for the channel now selected.
TEST_F(Lights, LateStatusOfThePreviousChannelIsNotShown)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    playAndSelect(2);
    page->wall()->setSelectedVideo(page->wall()->cells().at(1));
    ASSERT_TRUE(waitFor([&] { return settled() && page->lightChannelName() == "CH2"; }));
    const QJsonObject before = ctl->lightStatusRecord();
    struct Case {
        const char *channel;
        bool taken;
    };
    for (const Case &c : {Case{"CH1", false}, Case{"CH2", true}}) {
        SCOPED_TRACE(c.channel);
        const QJsonObject late{{"result", "success"},
                               {"data", QJsonObject{{"channel", c.channel}, {"floodlight_switch", true},
                                                    {"redBlueLight_switch", true}}}};
        ctl->recHttpResp(devctl::kLightQueryIndex, late, 0);
        EXPECT_EQ(button("m_pBtnRBLight")->isChecked(), c.taken);
        EXPECT_EQ(ctl->lightStatusRecord() == late, c.taken);
        if (!c.taken) {
            EXPECT_EQ(ctl->lightStatusRecord(), before);
        }
    }
}

TEST_F(Lights, AdjustableLightOpensItsPopupAndTheSirenAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    ASSERT_TRUE(ctl->floodlightHasValue());
    const int setsBefore = lightSets().size();
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    EXPECT_TRUE(ctl->floodlightPopup()->isVisible()) << "brightness is set in the pop-up";
    EXPECT_EQ(ctl->floodlightPopup()->slider()->value(), 50);
    EXPECT_FALSE(button("m_pBtnLight")->isChecked());
    // The pop-up's slider sets the brightness on the device.
    emit ctl->floodlightPopup()->setVolumeReq(80);
    ASSERT_TRUE(waitFor([&] { return settled() && simLight().value("floodlight_value").toInt() == 80; }));
    QTest::mouseClick(button("m_pBtnLight"), Qt::LeftButton);
    EXPECT_FALSE(ctl->floodlightPopup()->isVisible());

    // Closed with its own button as the window system does it: the press on
    // the button first closes the pop-up (it lies outside it), then the
    // click reaches the button. The pop-up stays closed; the next click
    // opens it again.
    for (const char *name : {"m_pBtnLight", "m_pBtnBuzzer"}) {
        SCOPED_TRACE(name);
        YdVolumeWidget *popup = QByteArray(name) == "m_pBtnLight" ? ctl->floodlightPopup() : ctl->audioAlarmPopup();
        if (QByteArray(name) == "m_pBtnBuzzer" && !ctl->audioAlarmHasValue())
            continue;
        QTest::mouseClick(button(name), Qt::LeftButton);
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        const QPoint onButton = button(name)->mapToGlobal(button(name)->rect().center());
        QCursor::setPos(onButton);
        QTest::mousePress(popup->windowHandle(), Qt::LeftButton, {}, popup->mapFromGlobal(onButton));
        ASSERT_FALSE(popup->isVisible()) << "a press outside closes a pop-up";
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_FALSE(popup->isVisible()) << "the click on its button closes it, it does not open it again";
        QCursor::setPos(QPoint(0, 0));
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_TRUE(popup->isVisible());
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_FALSE(popup->isVisible());
    }

    // Siren on from its pop-up: refused confirmation sends nothing.
    int answer = 0; // 0 cancel, 1 yes
    scriptDialogs([&](Dialog_Base *d) {
        auto *box = d->findChild<Widget_ConfirmBox *>();
        QTest::mouseClick(answer ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
    });
    const int afterBrightness = lightSets().size();
    emit ctl->audioAlarmPopup()->SoundControlReq(true);
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_FALSE(ctl->audioAlarmPopup()->isOn());
    answer = 1;
    emit ctl->audioAlarmPopup()->SoundControlReq(true);
    ASSERT_TRUE(waitFor([&] { return settled() && simLight().value("audioAlarm_switch").toBool(); }));
    EXPECT_EQ(lightSets().size(), afterBrightness + 1) << "only the confirmed siren was sent";
    EXPECT_GT(afterBrightness, setsBefore);
    EXPECT_TRUE(button("m_pBtnBuzzer")->isChecked());
}

TEST_F(Lights, DeterrencePopupsSwitchTheirLightsWithTheBuildOption)
{
    env.settings["build/deterrenceLightPopups"] = true;
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    struct Case {
        const char *button;
        YdLightWidget *popup;
        int type;
        const char *key;
    };
    const Case cases[] = {{"m_pBtnLight", ctl->floodDeterrencePopup(), 0, "floodlight_switch"},
                          {"m_pBtnRBLight", ctl->redBlueDeterrencePopup(), 1, "redBlueLight_switch"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const int sets = lightSets().size();
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_TRUE(c.popup->isVisible()) << "the button opens the pop-up";
        EXPECT_FALSE(button(c.button)->isChecked()) << "and shows the pop-up's state";
        EXPECT_EQ(lightSets().size(), sets) << "the click alone sends nothing";
        emit c.popup->openLight(true, c.type);
        EXPECT_TRUE(button(c.button)->isChecked());
        ASSERT_TRUE(waitFor([&] { return settled() && simLight().value(c.key).toBool(); }));
    }
    EXPECT_FALSE(ctl->floodlightPopup()->isVisible()) << "the brightness pop-up is not used";
}

TEST_F(Lights, DeviceLoginReportSetsTheButtonsOfTheSelectedChannelOnly)
{
    ASSERT_NO_FATAL_FAILURE(openLitChannel());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    struct Case {
        const char *name;
        QJsonObject report;
        bool light, siren, redBlue;
    };
    const Case cases[] = {
        {"all on", {{"chn", 0}, {"FloodLightMode", 1}, {"AudioAlarmSwitch", 1}, {"RedBlueLightSwitch", 1}}, true, true, true},
        {"another channel", {{"chn", 1}, {"FloodLightMode", 0}, {"AudioAlarmSwitch", 0}, {"RedBlueLightSwitch", 0}},
         true, true, true},
        {"absent keys stay", {{"chn", 0}, {"FloodLightMode", 2}}, false, true, true},
        {"null keys stay", {{"chn", 0}, {"AudioAlarmSwitch", QJsonValue()}, {"RedBlueLightSwitch", 0}}, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ctl->OnUpdateFloodLightBtnStaus(c.report);
        EXPECT_EQ(button("m_pBtnLight")->isChecked(), c.light);
        EXPECT_EQ(button("m_pBtnBuzzer")->isChecked(), c.siren);
        EXPECT_EQ(button("m_pBtnRBLight")->isChecked(), c.redBlue);
    }
}

TEST_F(Lights, NoLightControlsWithoutTheirRightOrOnSdkOnlyDevices)
{
    struct Case {
        const char *name;
        bool httpApi;
        bool ptzRight;
    };
    for (const Case c : {Case{"sdk only", false, true}, Case{"no ptz right", true, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openLitChannel(c.httpApi));
        if (!c.ptzRight) {
            env.useRestrictedUser({}, {});
            for (ydChannelData *ch : channels) {
                auto *r = new YdChannelRight;
                r->init(5, qint64(ch->row.ID));
                r->PTZControl = false;
                env.rights()->addChannelRight(qint64(ch->row.ID), r);
            }
            page->wall()->setSelectedVideo(nullptr);
            page->wall()->setSelectedVideo(page->wall()->cells().at(0));
        }
        for (const char *b : {"m_pBtnLight", "m_pBtnBuzzer", "m_pBtnRBLight"})
            EXPECT_FALSE(button(b)->isEnabled()) << b;
        // Even a direct toggle sends nothing.
        ctl->openLightorRed(true, 1);
        if (c.httpApi) {
            QTest::qWait(200);
            EXPECT_TRUE(lightSets().isEmpty());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Lights, MobileDeviceSwitchNeedsThePasswordAndReachesTheDevice)
{
    struct Case {
        const char *name;
        bool httpApi;
    };
    for (const Case c : {Case{"web API", true}, Case{"SDK only", false}}) {
        SCOPED_TRACE(c.name);
        env.toasts.clear();
        ASSERT_TRUE(startDevice(1, c.httpApi));
        makePage();
        QString typed;
        scriptDialogs([&](Dialog_Base *d) {
            auto *gate = d->findChild<CheckCurrentPassword *>();
            QTest::keyClicks(gate->lineEdit(), typed);
            QTest::mouseClick(gate->okButton(), Qt::LeftButton);
            if (d->isVisible()) // a wrong password keeps the gate open
                QTest::mouseClick(gate->cancelButton(), Qt::LeftButton);
        });
        auto sets = [&] {
            return c.httpApi ? httpPaths("/API/Maintenance/MobileDevInfo/Set").size()
                             : sim.command("sdk", "stats").value("mobiledev_sets").toArray().size();
        };
        device->m_password.clear();
        typed.clear();
        ctl->devUSBControl(device.get());
        EXPECT_EQ(toastCount(1154), 1) << "an empty password opens nothing";
        device->m_password = "admin";
        typed = "wrong";
        ctl->devUSBControl(device.get());
        typed = "admin";
        ctl->devUSBControl(device.get());
        ASSERT_TRUE(waitFor([&] { return toastCount(1149) == 1; })) << "switched on, and said so";
        EXPECT_EQ(sets(), 1);
        EXPECT_EQ(ctl->usbText(), "1");
        ctl->devUSBControl(device.get());
        ASSERT_TRUE(waitFor([&] { return toastCount(1150) == 1; })) << "the next switch turns it off";
        EXPECT_EQ(sets(), 2);
        if (c.httpApi) {
            EXPECT_EQ(deviceState()["mobile_dev"].toObject()["MobileDevEnable"].toString(), "0");
        }
        TearDown();
        SetUp();
    }
}

// The device fails or refuses the switch: the operator is told, no success
// shows and the device's state stays; the next switch still goes the same
// way and succeeds once the device answers again.
TEST_F(Lights, AMobileDeviceSwitchTheDeviceFailsSaysSoAndChangesNothing)
{
    const QString setPath = "/API/Maintenance/MobileDevInfo/Set";
    struct Case {
        const char *name;
        bool httpApi;
        QJsonObject mode; // the web API's answer; SDK road: the device refuses
    };
    const Case cases[] = {
        {"web API fails", true, {{"mode", "error"}, {"status", 500}}},
        {"web API refuses", true, {{"mode", "reply"}, {"body", QJsonObject{{"result", "error"}}}}},
        {"web API answers no JSON", true, {{"mode", "nonjson"}}},
        {"SDK road refuses", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env.toasts.clear();
        ASSERT_TRUE(startDevice(1, c.httpApi));
        makePage();
        scriptDialogs([&](Dialog_Base *d) {
            auto *gate = d->findChild<CheckCurrentPassword *>();
            QTest::keyClicks(gate->lineEdit(), "admin");
            QTest::mouseClick(gate->okButton(), Qt::LeftButton);
        });
        device->m_password = "admin";
        const auto sets = [&] {
            return c.httpApi ? httpPaths(setPath).size()
                             : sim.command("sdk", "stats").value("mobiledev_sets").toArray().size();
        };
        // What the last switch asked for.
        const auto lastAsked = [&] {
            const QJsonObject data =
                c.httpApi ? QJsonDocument::fromJson(httpPaths(setPath).last().toObject().value("body").toString().toUtf8())
                                .object()
                                .value("data")
                                .toObject()
                          : sim.command("sdk", "stats").value("mobiledev_sets").toArray().last().toObject();
            return data.value("MobileDevEnable").toString();
        };
        // The web API device's own state (the SDK road's is not readable here).
        const auto deviceState_ = [&] {
            return c.httpApi ? deviceState()["mobile_dev"].toObject()["MobileDevEnable"].toString() : QString();
        };
        const QString before = deviceState_();
        const auto fault = [&](bool on) {
            if (c.httpApi) {
                QJsonObject m = on ? c.mode : QJsonObject{{"mode", "auto"}};
                m["path"] = setPath;
                sim.command("http_api", "mode", m);
            } else {
                sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"mobiledev_refuse", on}}}});
            }
        };
        fault(true);
        ctl->devUSBControl(device.get());
        ASSERT_TRUE(waitFor([&] { return toastCount(1152) == 1; })) << "the failed switch on is told";
        EXPECT_EQ(sets(), 1);
        EXPECT_EQ(toastCount(1149), 0);
        EXPECT_EQ(env.toasts.size(), 1);
        EXPECT_EQ(lastAsked(), "1");
        EXPECT_EQ(deviceState_(), before);
        // Still off: the next switch turns it on.
        fault(false);
        ctl->devUSBControl(device.get());
        ASSERT_TRUE(waitFor([&] { return toastCount(1149) == 1; }));
        EXPECT_EQ(sets(), 2);
        EXPECT_EQ(lastAsked(), "1") << "the failed switch flipped the state it goes from";
        EXPECT_EQ(ctl->usbText(), "1");
        if (c.httpApi) {
            EXPECT_EQ(deviceState_(), "1");
        }
        TearDown();
        SetUp();
    }
}

} // namespace
