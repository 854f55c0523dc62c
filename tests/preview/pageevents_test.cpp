// The live page's control bar beyond streams of playing cells: the stream
// button's two- and three-step cycles, the floodlight state answers and set
// results and the end of a device talk as the device posts them, the three
// pop-ups of the bar, the scale switch, the talk sound hand-over and the
// device buttons the device controls attach to.
#include "preview_fixture.h"

#include "devevents.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydclientsvgpushbtn.h"
#include "ydvolumewidget.h"

#include <QJsonDocument>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

constexpr int kLightPage = 715;

class PageRecordingTools : public YdPreviewCellTools {
public:
    int openChannelTalkCount() override { return channelTalks; }
    void endDeviceTalk(DeviceIteminfo *d) override { ended << d; }
    void refreshFaceGroups(DeviceIteminfo *d) override { faceGroupReads << d; }
    QList<DeviceIteminfo *> faceGroupReads;
    int channelTalks = 0;
    QList<DeviceIteminfo *> ended;
};

class PageEvents : public LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        YdPreviewCellTools::install(&tools);
    }
    void TearDown() override
    {
        page.reset();
        YdPreview::setDeviceControlsHook(nullptr);
        YdPreviewCellTools::install(nullptr);
        LiveSim::TearDown();
    }
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1024, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // A page whose first cell plays channel 0 of a simulated device and is
    // selected.
    void makePlayingPage()
    {
        ASSERT_TRUE(startDevice(2, QJsonObject{{"device_info", QJsonObject{{"UserSetRight", 512}}}}));
        playOnPage();
    }
    void playOnPage()
    {
        makePage();
        page->wall()->openChannels(firstChannels(1));
        cell = page->wall()->cells().at(0);
        ASSERT_TRUE(waitUntil([&] { return cell->video()->isPlaying() && cell->video()->session(); }));
        QTest::mouseClick(cell, Qt::LeftButton);
        ASSERT_EQ(page->wall()->selectedCell(), cell);
    }
    // Posts a device event to the page as the device layer does and lets
    // the page take it.
    void post(int kind, int msgId, int result, const QByteArray &text, void *user = nullptr)
    {
        QCoreApplication::postEvent(page.get(), new QDevDataEvent(kind, msgId, result, text.constData(), user));
        QCoreApplication::sendPostedEvents(page.get(), kind);
    }
    QToolButton *bar(const char *name) const { return page->barButton(QLatin1String(name)); }
    QList<bool> lights() const
    {
        return {bar("m_pBtnLight")->isChecked(), bar("m_pBtnBuzzer")->isChecked(), bar("m_pBtnRBLight")->isChecked()};
    }
    void setLights(bool flood, bool siren, bool redBlue)
    {
        bar("m_pBtnLight")->setChecked(flood);
        bar("m_pBtnBuzzer")->setChecked(siren);
        bar("m_pBtnRBLight")->setChecked(redBlue);
    }
    PageRecordingTools tools;
    std::unique_ptr<YdPreview> page;
    PreviewVideoFrame *cell = nullptr;
};

TEST_F(PageEvents, TheStreamButtonCyclesTwoOrThreeStreamsFromTheStoredChoice)
{
    struct Case {
        bool threeStep;
        int stored;
        int startType;
        const char *startText;
        int startTooltip;
        QList<int> afterClicks; // all-channels type after each click
    };
    const Case cases[] = {
        {false, 0, 0, "HD", 2949, {1, 0}},
        {false, 1, 1, "SD", 2948, {0, 1}},
        // A stored third stream without the three-step button reads as sub
        // and the next click goes to the main stream.
        {false, 2, 1, "CIF", 2948, {0, 1}},
        {true, 0, 0, "HD", 2949, {1, 2, 0}},
        {true, 1, 1, "SD", 3296, {2, 0, 1}},
        {true, 2, 2, "CIF", 2948, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("three-step %1, stored %2").arg(c.threeStep).arg(c.stored).toStdString());
        env.settings["build/threeStepStreamButton"] = c.threeStep;
        env.settings["gen/liveDefaultStream"] = c.stored;
        makePage();
        EXPECT_EQ(page->currentAllStreamType(), c.startType);
        EXPECT_EQ(bar("m_pBtnSdHd")->text(), QLatin1String(c.startText));
        EXPECT_EQ(bar("m_pBtnSdHd")->toolTip(), languageText(c.startTooltip));
        EXPECT_EQ(bar("m_pBtnSdHd")->property("iconName").toString(), QLatin1String("preview/") + c.startText);
        for (int expected : c.afterClicks) {
            QTest::mouseClick(bar("m_pBtnSdHd"), Qt::LeftButton);
            EXPECT_EQ(page->currentAllStreamType(), expected);
            EXPECT_EQ(bar("m_pBtnSdHd")->property("iconName").toString(),
                      QLatin1String(expected == 0 ? "preview/HD" : expected == 1 ? "preview/SD" : "preview/CIF"));
            // No cell plays: the choice is stored and nothing is reported.
            EXPECT_EQ(env.settings.value("gen/liveDefaultStream").toInt(), expected);
        }
        EXPECT_TRUE(env.toasts.isEmpty());
        page.reset();
    }
}

TEST_F(PageEvents, FloodlightStateAnswersSetTheLightButtons)
{
    makePlayingPage();
    struct Case {
        const char *payload;
        QList<bool> before, after;
    };
    const Case cases[] = {
        {R"({"FloodLightMode":1,"AudioAlarmSwitch":0,"RedBlueLightSwitch":1})", {false, true, false}, {true, false, true}},
        {R"({"FloodLightMode":2,"AudioAlarmSwitch":1})", {true, false, true}, {false, true, false}},
        // An empty or unreadable answer: nothing is lit.
        {"{}", {true, true, true}, {false, false, false}},
        {"not json", {true, true, false}, {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        setLights(c.before[0], c.before[1], c.before[2]);
        post(DevEventType::ParamQuery, kLightPage, 0, c.payload);
        EXPECT_EQ(lights(), c.after);
    }
    // Answers of other parameter pages are not light states.
    setLights(true, true, true);
    post(DevEventType::ParamQuery, 716, 0, "{}");
    EXPECT_EQ(lights(), (QList<bool>{true, true, true}));
}

TEST_F(PageEvents, APendingToggleTurnsTheStateAnswerIntoASetMessage)
{
    makePlayingPage();
    QSignalSpy composed(page.get(), &YdPreview::lightSetComposed);
    struct Case {
        int pending;
        QList<bool> buttons;
        int flood, siren, redBlue, operBtn; // operBtn -1: absent
    };
    const Case cases[] = {
        {0, {true, false, false}, 1, 0, 0, 2},
        {1, {false, true, false}, 0, 1, 0, 1},
        // With the siren and a light on, the siren's code is the one sent.
        {0, {false, true, true}, 0, 1, 1, 1},
        {1, {false, false, false}, 0, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pending);
        composed.clear();
        setLights(c.buttons[0], c.buttons[1], c.buttons[2]);
        page->setLightTogglePending(c.pending, true);
        post(DevEventType::ParamQuery, kLightPage, 0, R"({"FloodLightMode":2,"Other":7})");
        ASSERT_EQ(composed.count(), 1);
        const QJsonObject message = composed.at(0).at(0).toJsonObject();
        EXPECT_EQ(message.value("type").toInt(), ydpreview::channelNumber(channel(0)));
        EXPECT_EQ(message.value("message").toInt(), kLightPage);
        const QJsonObject data = QJsonDocument::fromJson(message.value("data").toString().toUtf8()).object();
        EXPECT_EQ(data.value("FloodLightMode").toInt(), c.flood);
        EXPECT_EQ(data.value("AudioAlarmSwitch").toInt(), c.siren);
        EXPECT_EQ(data.value("RedBlueLightSwitch").toInt(), c.redBlue);
        EXPECT_EQ(data.value("OperBtn").toInt(-1), c.operBtn);
        EXPECT_EQ(data.value("Other").toInt(), 7) << "the device's other fields go back unchanged";
        // The buttons keep the operator's choice.
        EXPECT_EQ(lights(), c.buttons);
        page->setLightTogglePending(c.pending, false);
    }
    // A refused set unchecks floodlight and siren.
    setLights(true, true, true);
    post(DevEventType::ParamSet, kLightPage, 0, "");
    EXPECT_EQ(lights(), (QList<bool>{true, true, true}));
    post(DevEventType::ParamSet, kLightPage, -1, "");
    EXPECT_EQ(lights(), (QList<bool>{false, false, true}));
}

TEST_F(PageEvents, TheDeviceEndingATalkResetsTheTalkButton)
{
    ASSERT_TRUE(startDevice(1));
    makePage();
    QToolButton *talk = bar("m_pBtnDevTalk");
    struct Case {
        QByteArray payload;
        int kind;
        bool known;
        int toast; // 0: none
    };
    const Case cases[] = {
        {R"({"status":"talk busy"})", DevEventType::TalkDevice, true, 2774},
        {R"({"status":"talk close"})", DevEventType::TalkChannel, true, 166},
        {R"({"status":"talk open"})", DevEventType::TalkDevice, true, 0},
        // A pointer the program does not know is never used as a device.
        {R"({"status":"talk close"})", DevEventType::TalkDevice, false, 166},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        env.toasts.clear();
        tools.ended.clear();
        talk->setProperty("iconName", QStringLiteral("preview/DevTalkOn"));
        int stranger = 0;
        post(c.kind, 0, -1, c.payload, c.known ? static_cast<void *>(device.get()) : &stranger);
        if (!c.toast) {
            EXPECT_TRUE(env.toasts.isEmpty());
            EXPECT_TRUE(tools.ended.isEmpty());
            EXPECT_EQ(talk->property("iconName").toString(), "preview/DevTalkOn");
            continue;
        }
        EXPECT_TRUE(env.sawToast(languageText(c.toast)));
        EXPECT_EQ(tools.ended, c.known ? QList<DeviceIteminfo *>{device.get()} : QList<DeviceIteminfo *>{});
        EXPECT_EQ(talk->property("iconName").toString(), "preview/DevTalkOff");
    }
}

TEST_F(PageEvents, OnePopupOfTheBarAtATime)
{
    makePlayingPage();
    page->showPopup(YdVolumeWidget::Light);
    ASSERT_TRUE(page->popup(YdVolumeWidget::Light)->isVisible());
    ASSERT_TRUE(page->popupShown(YdVolumeWidget::Light));
    // The sound button's pop-up replaces the floodlight's.
    QTest::mouseClick(bar("m_pBtnVolume"), Qt::LeftButton);
    EXPECT_TRUE(page->popup(YdVolumeWidget::Sound)->isVisible());
    EXPECT_FALSE(page->popup(YdVolumeWidget::Light)->isVisible());
    EXPECT_FALSE(page->popupShown(YdVolumeWidget::Light));
    // A pop-up closed away from its own button clears its own mark only.
    page->showPopup(YdVolumeWidget::Buzzer);
    EXPECT_FALSE(page->popupShown(YdVolumeWidget::Sound));
    QCursor::setPos(page->mapToGlobal(QPoint(5, 5)));
    page->popup(YdVolumeWidget::Buzzer)->close();
    EXPECT_FALSE(page->popupShown(YdVolumeWidget::Buzzer));
    // Selecting a cell of a known device closes the light pop-ups.
    page->showPopup(YdVolumeWidget::Light);
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_FALSE(page->popup(YdVolumeWidget::Light)->isVisible());
}

TEST_F(PageEvents, TheScaleSwitchOpensAboveItsButtonAndScalesTheWall)
{
    makePlayingPage();
    QToolButton *button = bar("m_pBtnSwitchScale");
    QTest::mouseClick(button, Qt::LeftButton);
    YdSwitchScale *scale = page->scaleSwitch();
    ASSERT_TRUE(scale->isVisible());
    const QPoint topRight = button->mapToGlobal(QPoint(button->width(), 0));
    EXPECT_EQ(scale->geometry().right() + 1, topRight.x());
    EXPECT_EQ(scale->geometry().bottom() + 1, topRight.y());
    QTest::mouseClick(scale->button(2), Qt::LeftButton);
    EXPECT_EQ(page->displayScaleIndex(), 2);
    EXPECT_EQ(cell->video()->displayScale(), 2);
}

TEST_F(PageEvents, ACellTalkTakesTheSoundAndGivesItBack)
{
    makePlayingPage();
    QTest::mouseClick(bar("m_pBtnVolume"), Qt::LeftButton);
    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    page->volumePopup()->slider()->setValue(70);
    ASSERT_TRUE(cell->video()->soundOn());
    EXPECT_EQ(bar("m_pBtnVolume")->property("iconName").toString(), "preview/sound");
    emit page->wall()->talkSound();
    EXPECT_FALSE(cell->video()->soundOn());
    EXPECT_TRUE(page->soundWasOn());
    EXPECT_FALSE(page->volumePopup()->isOn());
    EXPECT_EQ(bar("m_pBtnVolume")->property("iconName").toString(), "preview/sound_off");
    emit page->wall()->talkSound();
    EXPECT_TRUE(cell->video()->soundOn());
    EXPECT_EQ(cell->video()->volume(), 70);
    EXPECT_FALSE(page->soundWasOn());
    // Sound off when the talk starts: it stays off after.
    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    ASSERT_FALSE(cell->video()->soundOn());
    emit page->wall()->talkSound();
    emit page->wall()->talkSound();
    EXPECT_FALSE(cell->video()->soundOn());
}

TEST_F(PageEvents, DeviceButtonsFollowTheBuildAndTheCellTalks)
{
    struct Case {
        const char *option;
        bool shown;
    };
    const Case cases[] = {{nullptr, true}, {"build/hideDeviceButtons", false}, {"build/autoOpenFirstDevice", false}};
    QList<YdPreview *> hooked;
    YdPreview::setDeviceControlsHook([&hooked](YdPreview *p) {
        // The buttons exist when the controls attach.
        EXPECT_TRUE(p->barButton("m_pBtnManual"));
        hooked << p;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option ? c.option : "plain build");
        env.settings.clear();
        if (c.option)
            env.settings[c.option] = true;
        hooked.clear();
        makePage();
        EXPECT_EQ(hooked, QList<YdPreview *>{page.get()});
        EXPECT_EQ(bar("m_pBtnManual")->isVisible(), c.shown);
        EXPECT_EQ(bar("m_pBtnDevInfo")->isVisible(), c.shown);
        EXPECT_FALSE(bar("m_pBtnDevTalk")->isVisible()) << "normal mode talks from the cell menu";
        page.reset();
    }
    YdPreview::setDeviceControlsHook(nullptr);
    makePage();
    tools.channelTalks = 1;
    emit page->wall()->updateDevStalkStatus();
    EXPECT_FALSE(bar("m_pBtnDevTalk")->isEnabled());
    tools.channelTalks = 0;
    emit page->wall()->updateDevStalkStatus();
    EXPECT_TRUE(bar("m_pBtnDevTalk")->isEnabled());
}

} // namespace

namespace {

TEST_F(PageEvents, TheDeviceInfoPopupCoversThePageAndClosesWithTheTab)
{
    makePage();
    QWidget popup;
    popup.show();
    page->setDeviceInfoPopup(&popup);
    EXPECT_EQ(popup.size(), page->size());
    page->resize(page->width() + 120, page->height() + 60);
    ASSERT_NE(popup.size(), QSize(1024, 700));
    EXPECT_EQ(popup.size(), page->size());
    page->suspendOrResume(true);
    EXPECT_FALSE(popup.isVisible());
    page->suspendOrResume(false);
}

TEST_F(PageEvents, ReturningToTheTabRereadsTheFaceGroupsOfEveryDevice)
{
    ASSERT_TRUE(startDevice(1));
    for (bool loginMode : {false, true}) {
        SCOPED_TRACE(loginMode ? "device-login mode" : "normal mode");
        env.loginMode = loginMode;
        makePage();
        tools.faceGroupReads.clear();
        page->suspendOrResume(true);
        EXPECT_TRUE(tools.faceGroupReads.isEmpty()) << "nothing when leaving";
        page->suspendOrResume(false);
        EXPECT_EQ(tools.faceGroupReads,
                  loginMode ? QList<DeviceIteminfo *>{} : QList<DeviceIteminfo *>{device.get()});
        page.reset();
    }
    env.loginMode = false;
}

TEST_F(PageEvents, ClosingTheSelectedCellTakesTheLightButtonsAway)
{
    makePlayingPage();
    PreviewVideoFrame *other = page->wall()->cells().at(1);
    other->setChannel(channel(1), true, true);
    ASSERT_TRUE(waitUntil([&] { return other->video()->session(); }));
    QTest::mouseClick(cell, Qt::LeftButton);
    const QList<QToolButton *> lightButtons{bar("m_pBtnLight"), bar("m_pBtnBuzzer"), bar("m_pBtnRBLight")};
    // A close of another cell leaves them; the selected cell's close takes
    // them once the worker has closed its stream.
    for (QToolButton *b : lightButtons)
        b->setEnabled(true);
    other->stopPreview(true);
    ASSERT_TRUE(waitUntil([&] { return !other->video()->session(); }));
    QTest::qWait(50);
    for (QToolButton *b : lightButtons)
        EXPECT_TRUE(b->isEnabled());
    cell->stopPreview(true);
    EXPECT_TRUE(waitUntil([&] {
        for (QToolButton *b : lightButtons)
            if (b->isEnabled())
                return false;
        return true;
    }));
}

} // namespace

namespace {

TEST_F(PageEvents, AReopenedCellTakesThePageScaleUnlessTheBuildKeepsItsOwn)
{
    ASSERT_TRUE(startDevice(2, QJsonObject{{"device_info", QJsonObject{{"UserSetRight", 512}}}}));
    for (bool ownScale : {false, true}) {
        SCOPED_TRACE(ownScale ? "own scale kept" : "page scale");
        env.settings["build/resizableFacePanel"] = ownScale;
        playOnPage();
        page->OnSwitchScaleChange(1);
        PreviewVideoFrame *other = page->wall()->cells().at(1);
        other->setChannel(channel(1), true, true);
        ASSERT_TRUE(waitUntil([&] { return other->video()->session(); }));
        other->video()->setDisplayScale(3);
        // Paused and opened again as on leaving and re-entering the tab.
        other->video()->pauseStream(false);
        ASSERT_TRUE(waitUntil([&] { return !other->video()->session(); }));
        other->video()->open(true);
        ASSERT_TRUE(waitUntil([&] { return other->video()->session() && other->video()->isPlaying(); }));
        QTest::qWait(20);
        EXPECT_EQ(other->video()->displayScale(), ownScale ? 3 : 1);
        page.reset();
    }
}

} // namespace
