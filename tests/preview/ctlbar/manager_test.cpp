// The control-bar manager on a live page whose cells play from a simulated
// device: the hover bar follows the pointer, its buttons follow rights,
// abilities and the cell's state, and the picture modes exclude each other.
#include "preview_fixture.h"
#include "model_settings.h"

#include "app_utils.h"
#include "devevents.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewcellmodes.h"
#include "previewrgbpanel.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "videocontrolbarmanager.h"
#include "widget_dialogbase.h"
#include "widget_video_controlbar.h"
#include "ydchannelright.h"
#include "ydclientsvgpushbtn.h"
#include "ydcontrolbarhooks.h"
#include "ydequipmentmodel.h"
#include "yddevparamwrap.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenintercommenu.h"
#include "ydvolumewidget.h"
#include "mouse_drag.h"
#include "yd_clock.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// The PTZ road and the record tag as the bar hands them over.
struct RecordingHooks : YdControlBarHooks {
    void openPtzWindow(VideoControlBarManager *, PreviewVideoFrame *target, DeviceIteminfo *) override
    {
        ptzOpenedFor << target;
    }
    int send3DPosition(VideoControlBarManager *, ydChannelData *, const QRect &r, int vertex) override
    {
        sent3D << qMakePair(r, vertex);
        return answer3D;
    }
    void threeDStateChanged(VideoControlBarManager *, bool on) override { threeDStates << on; }
    void lensAfState(VideoControlBarManager *, const QJsonObject &o) override { lensStates << o; }
    void addRecordTag(PreviewVideoFrame *f) override { tagged << f; }
    void ptzReply(VideoControlBarManager *m, int index, const QJsonObject &, int result) override
    {
        replies << QPair<int, int>(index, result);
        ptzRequestedAtReply << m->ptzRequested();
    }
    QList<QPair<int, int>> replies;
    QList<bool> ptzRequestedAtReply;
    QList<PreviewVideoFrame *> ptzOpenedFor;
    QList<QPair<QRect, int>> sent3D;
    QList<bool> threeDStates;
    QList<QJsonObject> lensStates;
    QList<PreviewVideoFrame *> tagged;
    int answer3D = 0;
};

// The talk tools of the program as the bar sees them.
struct TalkTools : YdPreviewCellTools {
    int openChannelTalkCount() override { return openTalks; }
    bool deviceTalkOpen() override { return anyDeviceTalk; }
    bool deviceTalkOn(const DeviceIteminfo *) override { return ownDeviceTalk; }
    bool speakerOnline(const ydChannelData *) override { return speakerOnlineFlag; }
    bool speakerTalkOn(const PreviewVideo *) override { return speakerOn; }
    void toggleChannelTalk(PreviewVideo *) override { calls << "talk"; }
    void toggleSpeakerIntercom(PreviewVideo *) override { calls << "intercom"; }
    void startSpeakerBroadcast(PreviewVideo *) override { calls << "broadcast"; }
    void closeSpeakerTalk(PreviewVideo *) override { calls << "close"; }
    int openTalks = 0;
    bool anyDeviceTalk = false, ownDeviceTalk = false, speakerOnlineFlag = false, speakerOn = false;
    QStringList calls;
};

QString screenshotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(d);
    return QDir(d).absolutePath();
}

class ControlBar : public LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        YdControlBarHooks::install(&hooks);
        YdVideoScreen::setControlsMaker([](YdVideoScreen *w) { return new VideoControlBarManager(w); });
        // A question nobody expected would wait for ever: close it and fail.
        QObject::connect(&questionWatch, &QTimer::timeout, [this] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!dlg || pendingAnswers > 0)
                return;
            ADD_FAILURE() << "unexpected question";
            dlg->done(-1);
        });
        questionWatch.start(300);
    }
    void TearDown() override
    {
        questionWatch.stop();
        page.reset();
        YdVideoScreen::setControlsMaker(nullptr);
        YdControlBarHooks::install(nullptr);
        LiveSim::TearDown();
    }
    // Two channels playing in a four-window wall.
    void playTwo()
    {
        ASSERT_TRUE(startDevice(2));
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->switchScreenLayout(1);
        wall()->openChannels(channels());
        ASSERT_TRUE(waitUntil([&] { return cell(0)->video()->drawnFrames() > 3 && cell(1)->video()->drawnFrames() > 3; },
                              20000));
    }
    // The device's web API becomes its road: a simulated one whose range
    // answer gives the first channel a 3D space of 3840 x 2160.
    static QString rangePath() { return QStringLiteral("/API/PreviewChannel/PTZ/Range"); }
    void useWebRoad(yd::test::DevSimProcess &web)
    {
        ASSERT_TRUE(web.start({"http_api"})) << web.error().toStdString();
        const QJsonObject range{{"result", "success"},
                                {"data", QJsonObject{{"channel", device->channelName(0)},
                                                     {"x1", QJsonObject{{"min", 0}, {"max", 3840}}},
                                                     {"y1", QJsonObject{{"min", 0}, {"max", 2160}}}}}};
        web.command("http_api", "mode", {{"path", rangePath()}, {"mode", "reply"}, {"body", range}});
        device->m_portType = 0;
        device->m_webPort = web.port("http_api");
        ASSERT_TRUE(device->httpClient());
    }
    YdVideoScreen *wall() const { return page->wall(); }
    PreviewVideoFrame *cell(int i) const { return wall()->cells().at(i); }
    VideoControlBarManager *mgr() const { return qobject_cast<VideoControlBarManager *>(wall()->cellControls()); }
    YdClientSvgPushBtn *btn(const char *name) const { return mgr()->button(QString::fromLatin1(name)); }
    YdDevParamWrap::ChannelAbility *ability(int i) const { return device->paramWrap()->abilities.at(i); }
    PreviewCellModes *modes(int i) const { return PreviewCellModes::of(cell(i)->video()); }
    // The device gets sound, two-way talk on its first channel and device talk.
    void giveTalk()
    {
        device->paramWrap()->loginReply["UserSetRight"] = 1 << 9;
        device->paramWrap()->loginReply["DualtalkShowTag"] = 1;
        ability(0)->abilityBits |= 1u << 28;
    }
    // The pointer enters a cell.
    void hover(PreviewVideoFrame *c)
    {
        QCursor::setPos(c->mapToGlobal(c->rect().center()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c, &enter);
        QApplication::processEvents();
    }
    // The bar's own deferred first layout has run.
    bool barLaidOut() const
    {
        return waitUntil([&] { return !mgr()->controlBar()->barButtons().isEmpty(); }, 2000);
    }
    bool onBar(const char *name) const { return mgr()->controlBar()->barButtons().contains(btn(name)); }
    // Answers the next mode-switch question; records its text.
    void answerNextQuestion(bool yes)
    {
        ++pendingAnswers;
        QTimer::singleShot(0, [this, yes] {
            --pendingAnswers;
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no question asked";
                return;
            }
            auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
            ASSERT_TRUE(box);
            questions << box->messageLabel()->text();
            QTest::mouseClick(yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
        });
    }
    QString question(const QString &from, const QString &to) const
    {
        return languageText(2856).arg(from).arg(to);
    }
    void denyPtzOnChannel(int i)
    {
        env.useRestrictedUser({}, {});
        auto *r = new YdChannelRight;
        r->init(5, qint64(channel(i)->row.ID));
        r->PTZControl = false;
        env.userRights->addChannelRight(qint64(channel(i)->row.ID), r);
    }

    RecordingHooks hooks;
    std::unique_ptr<YdPreview> page;
    QStringList questions;
    int pendingAnswers = 0;
    QTimer questionWatch;
};

} // namespace

TEST_F(ControlBar, TheBarFollowsThePointerIntoPlayingCellsOnly)
{
    playTwo();
    hover(cell(0));
    Widget_Video_Controlbar *bar = mgr()->controlBar();
    EXPECT_EQ(bar->parentWidget(), cell(0));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(1, cell(0)->height() - 31, cell(0)->width() - 2, 30));
    EXPECT_TRUE(cell(0)->property("controlBarShown").toBool());
    ASSERT_TRUE(barLaidOut());
    EXPECT_FALSE(bar->barButtons().contains(btn("m_btnColor"))) << "the colour button is not carried";

    hover(cell(1));
    EXPECT_EQ(mgr()->currentFrame(), cell(1));
    EXPECT_EQ(bar->parentWidget(), cell(1));
    EXPECT_EQ(bar->x(), 1);
    EXPECT_FALSE(cell(0)->property("controlBarShown").toBool());

    // Onto the bar: the cell sees a Leave but the pointer is still inside.
    QCursor::setPos(bar->mapToGlobal(QPoint(5, 5)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cell(1), &leave);
    EXPECT_TRUE(bar->isVisible());

    // A cell that does not play gets no bar.
    hover(cell(2));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(mgr()->currentFrame(), cell(1));
}

TEST_F(ControlBar, StoppingTheCellOrTheWallTakesTheBarAway)
{
    const struct {
        const char *what;
        std::function<void()> stop;
    } cases[] = {
        {"stop the selected cell", [&] { wall()->stopCurPreview(); }},
        {"stop all", [&] { wall()->stopAllPreview(); }},
    };
    playTwo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!cell(0)->video()->isPlaying()) {
            wall()->openChannels(channels());
            ASSERT_TRUE(waitUntil([&] { return cell(0)->video()->drawnFrames() > 3; }, 20000));
        }
        hover(cell(0));
        wall()->setSelectedVideo(cell(0));
        ASSERT_TRUE(mgr()->controlBar()->isVisible());
        c.stop();
        EXPECT_FALSE(mgr()->controlBar()->isVisible()) << "no bar over a cell without its channel";
    }
}

// The sound button's pop-up opens over the selected cell: the hover bar
// goes first, also when the device refuses sound and no pop-up follows.
TEST_F(ControlBar, TheSoundButtonTakesTheBarAwayFirst)
{
    const struct {
        const char *what;
        bool sound;
    } cases[] = {
        {"device without sound", false},
        {"device with sound", true},
    };
    playTwo();
    wall()->setSelectedVideo(cell(0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device->paramWrap()->loginReply["UserSetRight"] = c.sound ? 1 << 9 : 0;
        env.toasts.clear();
        hover(cell(0));
        ASSERT_TRUE(mgr()->controlBar()->isVisible());
        // A click that leaves the pointer over the cell, where the bar
        // would otherwise stay.
        page->barButton("m_pBtnVolume")->click();
        EXPECT_FALSE(mgr()->controlBar()->isVisible());
        EXPECT_FALSE(cell(0)->property("controlBarShown").toBool());
        EXPECT_EQ(page->popupShown(YdVolumeWidget::Sound), c.sound);
        EXPECT_EQ(env.sawToast(languageText(180)), !c.sound);
    }
}

// A cell dropped onto a cell of another wall (another window) moves its
// channel there: the bar over the source cell goes with the channel, and
// the other wall's cell plays it.
TEST_F(ControlBar, ASwapWithAnotherWallTakesTheSourceWallsBarAway)
{
    playTwo();
    YdVideoScreen otherWall;
    otherWall.setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(0));
    otherWall.show();
    ASSERT_EQ(otherWall.cells().size(), 1);
    PreviewVideoFrame *target = otherWall.cells().at(0);
    ydChannelData *moved = cell(0)->channel();
    hover(cell(0));
    wall()->setSelectedVideo(cell(0));
    ASSERT_TRUE(mgr()->controlBar()->isVisible());
    emit target->switchVideoFrame(cell(0), target);
    EXPECT_FALSE(mgr()->controlBar()->isVisible()) << "the bar stayed over a cell without its channel";
    EXPECT_EQ(target->channel(), moved);
    EXPECT_EQ(cell(0)->channel(), nullptr) << "the target cell was empty";
    target->stopPreview(true);
}

TEST_F(ControlBar, HoverBarOnAPlayingCellScreenshot)
{
    playTwo();
    page->switchScreenLayout(0);
    wall()->setSelectedVideo(cell(0));
    ability(0)->abilityBits |= (1u << 19) | (1u << 10); // fisheye and PTZ, for a fuller bar
    ability(0)->ptz3D = 1;
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    ASSERT_TRUE(waitUntil([&] { return cell(0)->video()->drawnFrames() > 10; }, 10000));
    const QImage shot = cell(0)->grab().toImage();
    EXPECT_TRUE(shot.save(screenshotDir() + "/hover_bar_playing_cell.png"));
    // The bar's own colour along the bottom edge.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2 + 200, shot.height() - 4)), QColor(43, 44, 46));
}

TEST_F(ControlBar, ButtonsFollowRightsAbilitiesAndProgramMode)
{
    playTwo();
    struct Case {
        const char *what;
        std::function<void()> given;
        QStringList shown, hidden;
    };
    const Case cases[] = {
        {"fisheye channel", [&] { ability(0)->abilityBits |= 1u << 19; }, {"m_btnFisheye"}, {}},
        {"no fisheye", [&] { ability(0)->abilityBits &= ~(1u << 19); }, {}, {"m_btnFisheye"}},
        {"3D ability", [&] { ability(0)->ptz3D = 1; }, {"m_btn3D"}, {}},
        {"no 3D ability", [&] { ability(0)->ptz3D = 0; }, {}, {"m_btn3D"}},
        {"PTZ channel", [&] { ability(0)->abilityBits |= 1u << 10; }, {"m_btnPtz"}, {}},
        {"no PTZ", [&] { ability(0)->abilityBits &= ~(1u << 10); }, {}, {"m_btnPtz"}},
        {"own player", [] {}, {"m_btnZoom", "m_btnSnap", "m_btnRecord"}, {}},
        {"instant playback hidden by the channel", [&] { ability(0)->hideInstantPlayback = 1; }, {}, {"m_btnPlayback"}},
        {"instant playback", [&] { ability(0)->hideInstantPlayback = 0; }, {"m_btnPlayback"}, {}},
        {"record tags on a device reached through the SDK only",
         [&] {
             ability(0)->recordTag = 1;
             device->m_portType = 2;
         },
         {},
         {"m_btnTag"}},
        {"record tags on a device with its web API", [&] { device->m_portType = 0; }, {"m_btnTag"}, {}},
        {"device-login mode", [&] { env.loginMode = true; }, {}, {"m_btnPlayback", "m_btnTag"}},
        {"no capture or record right",
         [&] {
             env.loginMode = false;
             env.useRestrictedUser({}, {channel(0)->row.ID});
         },
         {},
         {"m_btnSnap", "m_btnRecord"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.given();
        mgr()->hideControlBar();
        hover(cell(1));
        hover(cell(0));
        mgr()->updateControlBar();
        for (const QString &n : c.shown)
            EXPECT_TRUE(onBar(n.toLatin1())) << n.toStdString();
        for (const QString &n : c.hidden)
            EXPECT_FALSE(onBar(n.toLatin1()) || mgr()->controlBar()->menu()->firstRow().contains(btn(n.toLatin1())))
                << n.toStdString();
    }
    device->m_portType = 2;
}

TEST_F(ControlBar, PtzButtonNeedsTheRightAndTargetsTheCell)
{
    playTwo();
    ability(1)->abilityBits |= 1u << 10;
    hover(cell(1));
    mgr()->OnPtzBtnClick();
    ASSERT_EQ(hooks.ptzOpenedFor.size(), 1);
    EXPECT_EQ(hooks.ptzOpenedFor[0], cell(1));
    EXPECT_EQ(mgr()->targetFrame(), cell(1));
    EXPECT_EQ(wall()->selectedCell(), cell(1));

    denyPtzOnChannel(1);
    env.toasts.clear();
    mgr()->OnPtzBtnClick();
    EXPECT_EQ(hooks.ptzOpenedFor.size(), 1) << "nothing opened without the right";
    EXPECT_TRUE(env.sawToast(languageText(180)));
    hover(cell(0));
    hover(cell(1));
    EXPECT_FALSE(btn("m_btnPtz")->isEnabled());
}

TEST_F(ControlBar, PtzAsksBeforeLeavingTheFisheyeWindowAndHidesOtherPagesPtzWindows)
{
    playTwo();
    ability(0)->abilityBits |= (1u << 19) | (1u << 10);
    // Another live page with its PTZ window open.
    YdVideoScreen otherWall;
    auto *otherMgr = new VideoControlBarManager(&otherWall);
    otherMgr->ptzDialog()->show();
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    QTest::mouseClick(btn("m_btnFisheye"), Qt::LeftButton);
    ASSERT_TRUE(mgr()->fisheyeDialog()->isVisible());

    // Refused: no PTZ window, the fisheye window stays.
    answerNextQuestion(false);
    mgr()->OnPtzBtnClick();
    EXPECT_EQ(questions.value(0), question(languageText(88), QStringLiteral("Ptz")));
    EXPECT_TRUE(hooks.ptzOpenedFor.isEmpty());
    EXPECT_TRUE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_TRUE(modes(0)->fisheyeWindowOpen());
    EXPECT_TRUE(otherMgr->ptzDialog()->isVisible()) << "nothing changed";

    // Agreed: the fisheye window goes, the PTZ window opens alone.
    questions.clear();
    answerNextQuestion(true);
    mgr()->OnPtzBtnClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(hooks.ptzOpenedFor, QList<PreviewVideoFrame *>{cell(0)});
    EXPECT_FALSE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_FALSE(modes(0)->fisheyeWindowOpen());
    EXPECT_FALSE(otherMgr->ptzDialog()->isVisible());

    // Without the fisheye window no question is asked.
    questions.clear();
    mgr()->OnPtzBtnClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(hooks.ptzOpenedFor.size(), 2);
}

// Leaving the tab closes the wall's floating fisheye and PTZ windows, with
// the sound switch on or off; coming back does not open them again.
TEST_F(ControlBar, LeavingTheTabClosesTheFloatingWindows)
{
    playTwo();
    device->paramWrap()->loginReply["UserSetRight"] = 1 << 9;
    ability(0)->abilityBits |= 1u << 19;
    for (bool soundOn : {false, true}) {
        SCOPED_TRACE(soundOn ? "sound on" : "sound off");
        hover(cell(0));
        wall()->setSelectedVideo(cell(0));
        if (soundOn && !page->volumePopup()->isOn()) {
            page->barButton("m_pBtnVolume")->click();
            QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
            ASSERT_TRUE(cell(0)->video()->soundOn());
        }
        hover(cell(0));
        ASSERT_TRUE(barLaidOut());
        btn("m_btnFisheye")->click();
        ASSERT_TRUE(mgr()->fisheyeDialog()->isVisible());
        mgr()->ptzDialog()->show();
        page->setSoundSuspended(true);
        EXPECT_FALSE(mgr()->fisheyeDialog()->isVisible());
        EXPECT_FALSE(mgr()->ptzDialog()->isVisible());
        EXPECT_FALSE(cell(0)->video()->soundOn());
        page->setSoundSuspended(false);
        EXPECT_FALSE(mgr()->fisheyeDialog()->isVisible());
        EXPECT_FALSE(mgr()->ptzDialog()->isVisible());
        EXPECT_EQ(cell(0)->video()->soundOn(), soundOn);
    }
}

TEST_F(ControlBar, FisheyeModesSwitchThePlayerAndARefusalShowsTheRealMode)
{
    playTwo();
    ability(0)->abilityBits |= 1u << 19;
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    QTest::mouseClick(btn("m_btnFisheye"), Qt::LeftButton);
    ASSERT_TRUE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_TRUE(modes(0)->fisheyeWindowOpen());
    EXPECT_EQ(mgr()->targetFrame(), cell(0));

    YdFisheyeModeWidget *chooser = mgr()->fisheyeWidget();
    chooser->setFisheyeMode(FISHEYE_COMB_TYPE_E(8));
    EXPECT_TRUE(mgr()->fisheyeDialog()->grab().save(screenshotDir() + "/fisheye_window.png"));
    env.toasts.clear();
    for (int mode : {5, 27, 40, 0}) {
        SCOPED_TRACE(mode);
        chooser->setFisheyeMode(FISHEYE_COMB_TYPE_E(mode));
        EXPECT_EQ(modes(0)->fisheyeMode(), mode);
        EXPECT_EQ(channel(0)->row.PreviewFishEyeMode, mode);
    }
    EXPECT_TRUE(env.toasts.isEmpty()) << "the player took every mode";
    // The same chooser click again switches dewarping off.
    QTest::mouseClick(chooser->modeButton(0), Qt::LeftButton);
    EXPECT_FALSE(modes(0)->fisheyeOn());

    chooser->setFisheyeMode(FISHEYE_COMB_TYPE_E(9));
    mgr()->setFisheyeModeRes(FISHEYE_COMB_TYPE_E(77)); // no such mode: the player refuses
    EXPECT_TRUE(env.sawToast(languageText(2769)));
    EXPECT_EQ(modes(0)->fisheyeMode(), 9);
    EXPECT_EQ(channel(0)->row.PreviewFishEyeMode, 9);
    EXPECT_EQ(chooser->checkedModes(), QList<int>{9}) << "the chooser shows the cell's real mode";

    // Hiding the window clears the cell's mark; opening again shows the stored mode.
    mgr()->fisheyeDialog()->hide();
    EXPECT_FALSE(modes(0)->fisheyeWindowOpen());
    mgr()->OnFisheyeBtnClick(true);
    EXPECT_EQ(chooser->checkedModes(), QList<int>{9});
}

// Most walls never open a fisheye window, so a bar builds it at its first
// opening, not with the bar: it opens then on top, with the mode stored for
// the channel checked.
TEST_F(ControlBar, TheFisheyeWindowIsBuiltAtItsFirstOpeningWithTheStoredMode)
{
    playTwo();
    ability(0)->abilityBits |= 1u << 19;
    channel(0)->row.PreviewFishEyeMode = 27;
    hover(cell(1));
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    EXPECT_TRUE(mgr()->findChildren<YdFisheyeModeWidget *>().isEmpty()) << "built before it was asked for";

    QTest::mouseClick(btn("m_btnFisheye"), Qt::LeftButton);
    const QList<YdFisheyeModeWidget *> choosers = mgr()->findChildren<YdFisheyeModeWidget *>();
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_EQ(choosers.first(), mgr()->fisheyeWidget());
    ASSERT_TRUE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_TRUE(mgr()->fisheyeDialog()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(choosers.first()->checkedModes(), QList<int>{27});
    EXPECT_EQ(modes(0)->fisheyeMode(), 27);
}

// The control bar judged "fisheye on" by the last mode it had set itself:
// a reused cell's new stream (no dewarping yet) still counted as fisheye, so
// zoom asked to leave a fisheye that was not there; and a stream whose first
// fisheye picture applied the channel's stored mode did not count, so zoom
// went on beside the fisheye pointer control, which took its drags.
TEST_F(ControlBar, FisheyeStateFollowsTheCellsNewStreamAndItsFisheyeFrame)
{
    playTwo();
    ability(0)->abilityBits |= 1u << 19;
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    PreviewVideo *video = cell(0)->video();
    auto fisheyeFrame = [&] {
        const QByteArray json = QJsonDocument(QJsonObject{{"status", "fisheye frame"}}).toJson(QJsonDocument::Compact);
        QDevDataEvent e(DevEventType::PreviewStatus, json.constData(), nullptr);
        video->handleDevEvent(&e);
    };
    auto reopen = [&] {
        video->closeStream(true, true);
        video->open(false);
        ASSERT_TRUE(video->session());
    };

    mgr()->OnFisheyeBtnClick(true);
    mgr()->fisheyeWidget()->setFisheyeMode(FISHEYE_COMB_TYPE_E(3));
    mgr()->fisheyeDialog()->hide();
    ASSERT_TRUE(modes(0)->fisheyeOn());
    reopen();
    EXPECT_FALSE(modes(0)->fisheyeOn()) << "a new stream starts without dewarping";
    EXPECT_EQ(modes(0)->fisheyeMode(), PreviewCellModes::kFisheyeOff);
    QTest::mouseClick(btn("m_btnZoom"), Qt::LeftButton);
    EXPECT_TRUE(questions.isEmpty()) << "no fisheye to leave";
    EXPECT_TRUE(video->zoomOn());
    video->OpenOrCloseZoom();
    ASSERT_FALSE(video->zoomOn());

    // The first fisheye picture applies the channel's stored mode: now zoom
    // has a fisheye to leave first.
    channel(0)->row.PreviewFishEyeMode = 5;
    fisheyeFrame();
    EXPECT_TRUE(modes(0)->fisheyeOn());
    EXPECT_EQ(modes(0)->fisheyeMode(), 5);
    answerNextQuestion(true);
    QTest::mouseClick(btn("m_btnZoom"), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{question(languageText(88), languageText(315))});
    EXPECT_FALSE(modes(0)->fisheyeOn());
    EXPECT_FALSE(video->fisheyeMouseOn()) << "the fisheye pointer control no longer takes the drags";
    EXPECT_TRUE(video->zoomOn());
}

TEST_F(ControlBar, ZoomAsksBeforeLeavingFisheyeOr3D)
{
    playTwo();
    ability(0)->abilityBits |= 1u << 19;
    ability(0)->ptz3D = 1;
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    mgr()->OnFisheyeBtnClick(true);
    mgr()->fisheyeWidget()->setFisheyeMode(FISHEYE_COMB_TYPE_E(3));

    // Refused: fisheye stays, zoom stays off and its button unchecked.
    answerNextQuestion(false);
    QTest::mouseClick(btn("m_btnZoom"), Qt::LeftButton);
    EXPECT_EQ(questions.value(0), question(languageText(88), languageText(315)));
    EXPECT_EQ(modes(0)->fisheyeMode(), 3);
    EXPECT_FALSE(cell(0)->video()->zoomOn());
    EXPECT_FALSE(btn("m_btnZoom")->isChecked());

    // Agreed once: dewarping off, window closed, zoom on after one question.
    questions.clear();
    answerNextQuestion(true);
    QTest::mouseClick(btn("m_btnZoom"), Qt::LeftButton);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(modes(0)->fisheyeOn());
    EXPECT_FALSE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_FALSE(modes(0)->fisheyeWindowOpen());
    EXPECT_TRUE(cell(0)->video()->zoomOn());

    // 3D from zoom: asked, then 3D on and zoom off.
    questions.clear();
    answerNextQuestion(true);
    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    EXPECT_EQ(questions.value(0), question(languageText(315), QStringLiteral("3D Ptz")));
    EXPECT_FALSE(cell(0)->video()->zoomOn());
    EXPECT_TRUE(modes(0)->threeDOn());
    EXPECT_EQ(hooks.threeDStates, QList<bool>{true});

    // Zoom from 3D: one question, then 3D off and zoom on.
    questions.clear();
    answerNextQuestion(true);
    QTest::mouseClick(btn("m_btnZoom"), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{question(QStringLiteral("3D Ptz"), languageText(315))});
    EXPECT_FALSE(modes(0)->threeDOn());
    EXPECT_TRUE(cell(0)->video()->zoomOn());
    EXPECT_EQ(hooks.threeDStates, (QList<bool>{true, false}));

    // 3D again (zoom off after a yes), then pressed a second time: off
    // without a question.
    answerNextQuestion(true);
    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    ASSERT_TRUE(modes(0)->threeDOn());
    questions.clear();
    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(modes(0)->threeDOn());
}

TEST_F(ControlBar, TheWindowsFollowTheSelectedAndTheHoveredCell)
{
    playTwo();
    ability(0)->abilityBits |= 1u << 19;
    ability(1)->abilityBits |= 1u << 19;
    hover(cell(0));
    mgr()->OnFisheyeBtnClick(true);
    mgr()->fisheyeWidget()->setFisheyeMode(FISHEYE_COMB_TYPE_E(14));
    channel(1)->row.PreviewFishEyeMode = 28;

    // Selecting another fisheye cell re-opens the window for it, with its mode.
    wall()->setSelectedVideo(cell(1));
    EXPECT_EQ(mgr()->targetFrame(), cell(1));
    EXPECT_TRUE(mgr()->fisheyeDialog()->isVisible());
    EXPECT_EQ(mgr()->fisheyeWidget()->checkedModes(), QList<int>{28});
    EXPECT_EQ(modes(0)->fisheyeMode(), 14) << "the first cell keeps its own mode";
    wall()->setSelectedVideo(cell(1));
    EXPECT_EQ(mgr()->targetFrame(), cell(1));

    // The pointer carries the window's mark to the next fisheye cell and
    // switches that cell's 3D positioning off.
    mgr()->fisheyeDialog()->show();
    modes(0)->setFisheyeWindowOpen(true);
    modes(1)->set3DPositionMode(true);
    hover(cell(1));
    EXPECT_TRUE(modes(1)->fisheyeWindowOpen());
    EXPECT_FALSE(modes(0)->fisheyeWindowOpen());
    EXPECT_FALSE(modes(1)->threeDOn());

    // A cell without PTZ closes the PTZ window; an empty cell the fisheye one.
    mgr()->fisheyeDialog()->hide();
    mgr()->setPtzWindowVisible(true);
    ASSERT_TRUE(mgr()->ptzDialog()->isVisible());
    wall()->setSelectedVideo(cell(0));
    EXPECT_FALSE(mgr()->ptzDialog()->isVisible());
    mgr()->setFisheyeWindowVisible(true);
    wall()->setSelectedVideo(cell(2));
    EXPECT_FALSE(mgr()->fisheyeDialog()->isVisible());

    // So does a PTZ channel the user may not steer.
    ability(1)->abilityBits |= 1u << 10;
    mgr()->setPtzWindowVisible(true);
    wall()->setSelectedVideo(cell(1));
    EXPECT_TRUE(mgr()->ptzDialog()->isVisible());
    denyPtzOnChannel(0);
    ability(0)->abilityBits |= 1u << 10;
    wall()->setSelectedVideo(cell(0));
    EXPECT_FALSE(mgr()->ptzDialog()->isVisible());
}

TEST_F(ControlBar, ThreeDRectanglesAreScaledToTheCameraAndChecked)
{
    playTwo();
    ability(0)->ptz3D = 1;
    hover(cell(0));
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    mgr()->On3DPostionClick();
    ASSERT_TRUE(modes(0)->threeDOn());
    // Before the camera told its space a rectangle has nothing to be scaled
    // with: it is refused, and said so.
    env.toasts.clear();
    mgr()->Set3DPostion(QRect(QPoint(64, 36), QPoint(127, 71)), 640, 360, 0);
    EXPECT_TRUE(hooks.sent3D.isEmpty()) << "sent in a space of size 0";
    EXPECT_TRUE(env.sawToast(languageText(3516)));
    const QString key = device->channelName(0);
    mgr()->apply3DExtents(QJsonObject{{"data", QJsonObject{{"channel", key},
                                                           {"x1", QJsonObject{{"min", 0}, {"max", 10000}}},
                                                           {"y1", QJsonObject{{"min", 0}, {"max", 10000}}}}}});
    mgr()->apply3DExtents(QJsonObject{{"data", QJsonObject{{"channel", key}, {"x1", QJsonObject{{"min", 0}, {"max", 3840}}}}}});
    EXPECT_EQ(mgr()->xExtent(), 10000) << "an answer without y1 changes nothing";
    mgr()->Set3DPostion(QRect(QPoint(64, 36), QPoint(127, 71)), 640, 360, 0);
    ASSERT_EQ(hooks.sent3D.size(), 1);
    EXPECT_EQ(hooks.sent3D[0].first, QRect(QPoint(1000, 1000), QPoint(1984, 1972)));

    // Drawn with the mouse on the cell's picture, in each direction: the
    // vertex says where the drag ended (0 right and below, 1 right and
    // above, 2 left and above, 3 left and below).
    QWidget *surface = cell(0)->video()->surface();
    struct Drag {
        QPoint from, to;
        int vertex;
    };
    const Drag drags[] = {{{10, 10}, {60, 40}, 0}, {{10, 40}, {60, 10}, 1}, {{60, 40}, {10, 10}, 2}, {{60, 10}, {10, 40}, 3}};
    for (const Drag &d : drags) {
        hooks.sent3D.clear();
        clock.advance(300); // a release within 300 ms of the last one is a click
        yd::test::mouseDrag(surface, d.from, d.to);
        ASSERT_EQ(hooks.sent3D.size(), 1);
        EXPECT_EQ(hooks.sent3D[0].second, d.vertex);
    }
    // A click asks the camera to centre on its point: a rectangle of size 0.
    hooks.sent3D.clear();
    clock.advance(300);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(hooks.sent3D.size(), 1);
    const QPoint centre(int(20.0f * mgr()->xExtent() / surface->width()),
                        int(20.0f * mgr()->yExtent() / surface->height()));
    EXPECT_EQ(hooks.sent3D[0].first.topLeft(), centre);

    // Refusals are shown: the device's and our own right check.
    env.toasts.clear();
    hooks.answer3D = -18;
    mgr()->Set3DPostion(QRect(0, 0, 20, 20), 640, 360, 0);
    EXPECT_TRUE(env.sawToast(languageText(180)));
    hooks.answer3D = -1;
    mgr()->Set3DPostion(QRect(0, 0, 20, 20), 640, 360, 0);
    EXPECT_TRUE(env.sawToast(languageText(2769)));
    denyPtzOnChannel(0);
    hooks.sent3D.clear();
    mgr()->Set3DPostion(QRect(0, 0, 20, 20), 640, 360, 0);
    EXPECT_TRUE(hooks.sent3D.isEmpty());
}

// Two cameras of one recorder: the second one's range request fails. A
// rectangle drawn on it must not go out in the first one's space.
TEST_F(ControlBar, ThreeDRectanglesUseTheSpaceOfTheirOwnCamera)
{
    playTwo();
    yd::test::DevSimProcess web;
    ASSERT_NO_FATAL_FAILURE(useWebRoad(web));
    ability(0)->ptz3D = 1;
    ability(1)->ptz3D = 1;
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);

    hover(cell(0));
    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return hooks.replies.size() == 1; }, 10000));
    ASSERT_EQ(mgr()->xExtent(), 3840);
    clock.advance(300);
    yd::test::mouseDrag(cell(0)->video()->surface(), {10, 10}, {60, 40});
    ASSERT_EQ(hooks.sent3D.size(), 1) << "the first camera's rectangle";

    web.command("http_api", "mode", {{"path", rangePath()}, {"mode", "reply"},
                                     {"body", QJsonObject{{"result", "failed"}, {"reason", "busy"}}}});
    hover(cell(1));
    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    ASSERT_TRUE(modes(1)->threeDOn());
    ASSERT_TRUE(waitUntil([&] { return hooks.replies.size() == 2; }, 10000));
    hooks.sent3D.clear();
    env.toasts.clear();
    clock.advance(300);
    yd::test::mouseDrag(cell(1)->video()->surface(), {10, 10}, {60, 40});
    EXPECT_TRUE(hooks.sent3D.isEmpty()) << "sent in the other camera's space";
    EXPECT_TRUE(env.sawToast(languageText(3516)));

    // The first camera keeps its own space.
    hover(cell(0));
    clock.advance(300);
    yd::test::mouseDrag(cell(0)->video()->surface(), {10, 10}, {60, 40});
    EXPECT_EQ(hooks.sent3D.size(), 1);
    device->m_portType = 2;
}

TEST_F(ControlBar, InstantPlaybackWaitsForTheTourToEnd)
{
    playTwo();
    hover(cell(0));
    wall()->setTourRunning(true);
    env.toasts.clear();
    mgr()->OnPlaybackBtnClick();
    EXPECT_TRUE(env.sawToast(languageText(1187)));
    EXPECT_TRUE(cell(0)->video()->isPlaying());
}

TEST_F(ControlBar, ColourPanelOpensBesideTheBarWithTheCellsValues)
{
    playTwo();
    hover(cell(0));
    mgr()->OnRGBBtnClick();
    PreviewRgbPanel *panel = mgr()->rgbPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->targetFrame(), cell(0));
    EXPECT_EQ(panel->rgbValues(), modes(0)->colorValues());
    EXPECT_EQ(panel->size(), QSize(230, 170));
    QTest::mouseClick(panel->defaultButton(), Qt::LeftButton);
    EXPECT_EQ(panel->rgbValues(), modes(0)->colorValues());
}

TEST_F(ControlBar, CellButtonsActOnTheHoveredCell)
{
    playTwo();
    hover(cell(1));
    mgr()->OnCaptureBtnClick();
    EXPECT_EQ(wall()->selectedCell(), cell(1));
    QTest::mouseClick(btn("m_btnTag"), Qt::LeftButton);
    EXPECT_EQ(hooks.tagged, QList<PreviewVideoFrame *>{cell(1)});

    QSignalSpy devTalk(wall(), &YdVideoScreen::OpenDevVideoTalkSig);
    QTest::mouseClick(btn("m_btnDevTalk"), Qt::LeftButton);
    ASSERT_EQ(devTalk.count(), 1);
    EXPECT_EQ(devTalk.at(0).at(0).value<DeviceIteminfo *>(), device.get());

    // A full record path refuses snapshots and recordings before the cell is asked.
    struct Blocked {
        std::atomic<bool> &flag;
        std::function<void()> press;
    };
    const Blocked blocked[] = {{recordPathFlags().pictureFull, [&] { mgr()->OnCaptureBtnClick(); }},
                               {recordPathFlags().videoFull, [&] { mgr()->OnRecordBtnClick(); }}};
    for (const Blocked &b : blocked) {
        env.toasts.clear();
        b.flag = true;
        b.press();
        b.flag = false;
        EXPECT_TRUE(env.sawToast(languageText(1130)));
        EXPECT_FALSE(cell(1)->video()->manualRecordOn());
    }
    mgr()->OnRecordBtnClick();
    EXPECT_TRUE(cell(1)->video()->manualRecordOn());
    mgr()->OnRecordBtnClick();
    EXPECT_FALSE(cell(1)->video()->manualRecordOn());
}

TEST_F(ControlBar, TheBarHidesWhenThePointerLeavesOrATabIsDragged)
{
    playTwo();
    hover(cell(0));
    Widget_Video_Controlbar *bar = mgr()->controlBar();
    ASSERT_TRUE(bar->isVisible());

    mgr()->onHideTick();
    EXPECT_TRUE(bar->isVisible()) << "the pointer is still over the cell";

    // Over the open overflow menu the bar stays although the pointer left the cell.
    bar->setFixedWidth(60);
    bar->relayout();
    ASSERT_FALSE(bar->menu()->firstRow().isEmpty());
    bar->showMenu();
    QCursor::setPos(bar->menuGeometry().center());
    mgr()->onHideTick();
    EXPECT_TRUE(bar->isVisible());

    QCursor::setPos(page->mapToGlobal(QPoint(page->width() - 2, page->height() - 2)));
    mgr()->onHideTick();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(bar->isMenuShown());
    EXPECT_FALSE(cell(0)->property("controlBarShown").toBool());

    hover(cell(0));
    mgr()->setDragState(true);
    EXPECT_TRUE(mgr()->dragHiding());
    mgr()->onDragHideTick();
    EXPECT_FALSE(bar->isVisible());
    hover(cell(0));
    EXPECT_FALSE(mgr()->dragHiding()) << "entering a cell ends the drag hiding";
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(ControlBar, LensFocusStateReachesTheLensPanelsOnly)
{
    playTwo();
    struct Case {
        int page;
        const char *text;
        bool passed;
    };
    const Case cases[] = {{714, R"({"FocusMode":1})", true}, {715, R"({"FocusMode":1})", false},
                          {714, "not json", false}, {714, "{}", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        hooks.lensStates.clear();
        QDevDataEvent event(1027, c.page, 0, c.text, nullptr);
        QCoreApplication::sendEvent(mgr(), &event);
        EXPECT_EQ(hooks.lensStates.size(), c.passed ? 1 : 0);
    }
}

TEST_F(ControlBar, TalkButtonsFollowTheProgramsTalksAndOpenTheirTools)
{
    playTwo();
    TalkTools tools;
    YdPreviewCellTools::install(&tools);
    giveTalk();
    hover(cell(0));

    struct State {
        bool shown, enabled, checked;
    };
    struct Case {
        const char *what;
        std::function<void()> given;
        State talk, speaker, devTalk;
    };
    const State off{false, false, false};
    const Case cases[] = {
        {"no talk anywhere", [] {}, {true, true, false}, off, {true, true, false}},
        {"another cell talks", [&] { tools.openTalks = 1; }, {true, false, false}, off, {true, false, false}},
        {"this device talks", [&] { tools.anyDeviceTalk = tools.ownDeviceTalk = true; },
         {true, false, false}, off, {true, true, true}},
        {"speaker build with the speaker online",
         [&] {
             tools.openTalks = 0;
             tools.anyDeviceTalk = tools.ownDeviceTalk = false;
             env.settings["build/speakerTalk"] = true;
             tools.speakerOnlineFlag = true;
         },
         off, {true, true, false}, {true, true, false}},
        {"this cell's speaker talks", [&] { tools.openTalks = 1; tools.speakerOn = true; },
         off, {true, true, true}, {true, false, false}},
        {"press-to-talk build", [&] { env.settings["build/koralBuild"] = true; },
         off, {true, true, true}, off},
        {"brand build without talk",
         [&] { Model_Settings::instance()->customerProfileFlag[Model_Settings::kBrandProfileFlag] = 1; },
         off, off, off},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.given();
        mgr()->updateButtonStatus();
        const QPair<const char *, State> expected[] = {
            {"m_btnTalk", c.talk}, {"m_btnSpeakerTalk", c.speaker}, {"m_btnDevTalk", c.devTalk}};
        for (const auto &e : expected) {
            SCOPED_TRACE(e.first);
            YdClientSvgPushBtn *b = btn(e.first);
            EXPECT_EQ(!b->isHidden(), e.second.shown);
            if (e.second.shown) {
                EXPECT_EQ(b->isEnabled(), e.second.enabled);
                EXPECT_EQ(b->isChecked(), e.second.checked);
            }
        }
    }
    env.settings.remove("build/koralBuild");
    Model_Settings::instance()->customerProfileFlag[Model_Settings::kBrandProfileFlag] = 0;

    // The buttons hand the operator's choice to the talk tools.
    hover(cell(0));
    tools.speakerOn = false;
    mgr()->OnTalkBtnClick();
    mgr()->OnSpeakerTalkBtnClick();
    ASSERT_TRUE(mgr()->intercomMenu()->isVisible());
    QTest::mouseClick(mgr()->intercomMenu()->intercomButton(), Qt::LeftButton);
    EXPECT_FALSE(mgr()->intercomMenu()->isVisible());
    mgr()->OnSpeakerTalkBtnClick();
    QTest::mouseClick(mgr()->intercomMenu()->broadcastButton(), Qt::LeftButton);
    tools.speakerOn = true;
    mgr()->OnSpeakerTalkBtnClick();
    EXPECT_EQ(tools.calls, (QStringList{"talk", "intercom", "broadcast", "close"}));
    YdPreviewCellTools::install(nullptr);
}

TEST_F(ControlBar, TalkButtonsFollowTalksAndSpeakersThatChangeWhileTheBarIsUp)
{
    // The device list exists before the wall, which follows its reports.
    YdEquipmentModel devices;
    playTwo();
    TalkTools tools;
    YdPreviewCellTools::install(&tools);
    giveTalk();
    DeviceIteminfo speaker;
    speaker.m_id = 4242;
    speaker.m_devType = YdVideoScreen::kIpSpeakerKind;
    env.addDevice(&speaker);
    hover(cell(0));
    ASSERT_TRUE(barLaidOut());
    ASSERT_TRUE(btn("m_btnTalk")->isEnabled());

    struct Step {
        const char *what;
        std::function<void()> when;
        bool talkShown, talkEnabled, speakerShown, devTalkEnabled;
    } steps[] = {
        {"a talk starts in the other cell",
         [&] {
             tools.openTalks = 1;
             emit cell(1)->video()->videoStatusChanged();
         },
         true, false, false, false},
        {"and ends",
         [&] {
             tools.openTalks = 0;
             emit cell(1)->video()->videoStatusChanged();
         },
         true, true, false, true},
        {"the channel's speaker comes online",
         [&] {
             env.settings["build/speakerTalk"] = true;
             tools.speakerOnlineFlag = true;
             speaker.m_connStatus = 1;
             devices.emitDevConnectStatusChange(quint64(speaker.m_id));
         },
         false, false, true, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.when();
        EXPECT_EQ(!btn("m_btnTalk")->isHidden(), s.talkShown);
        if (s.talkShown) {
            EXPECT_EQ(btn("m_btnTalk")->isEnabled(), s.talkEnabled);
        }
        EXPECT_EQ(!btn("m_btnSpeakerTalk")->isHidden(), s.speakerShown);
        EXPECT_EQ(btn("m_btnDevTalk")->isEnabled(), s.devTalkEnabled);
        EXPECT_EQ(onBar("m_btnSpeakerTalk"), s.speakerShown) << "the bar lays out what it shows";
    }
    env.removeDevice(&speaker);
    YdPreviewCellTools::install(nullptr);
}

TEST_F(ControlBar, OnAWebApiDeviceThePtzAnd3DRoadsAskForTheRange)
{
    playTwo();
    yd::test::DevSimProcess web;
    ASSERT_NO_FATAL_FAILURE(useWebRoad(web));
    ability(0)->ptz3D = 1;
    ability(0)->ptz = 1;
    hover(cell(0));

    QTest::mouseClick(btn("m_btn3D"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !hooks.replies.isEmpty(); }, 10000));
    EXPECT_EQ(hooks.replies[0], qMakePair(97, 0));
    EXPECT_EQ(mgr()->xExtent(), 3840);
    EXPECT_EQ(mgr()->yExtent(), 2160);
    const QJsonArray sent = web.command("http_api", "requests").value("requests").toArray();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].toObject().value("body").toString().toUtf8()).object();
    EXPECT_EQ(sent[0].toObject().value("path").toString(), rangePath());
    EXPECT_EQ(body, (QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"channel", device->channelName(0)}}}}));

    // A range answer for another camera of the device (the PTZ window asks
    // for its own channel on the same signal) leaves the 3D space alone.
    const QJsonObject otherRange{{"result", "success"},
                                 {"data", QJsonObject{{"channel", device->channelName(1)},
                                                      {"x1", QJsonObject{{"min", 0}, {"max", 100}}},
                                                      {"y1", QJsonObject{{"min", 0}, {"max", 100}}}}}};
    emit device->sendHttpObjSigPreviewPTZ(97, otherRange, 0);
    EXPECT_EQ(mgr()->xExtent(), 3840);
    EXPECT_EQ(mgr()->yExtent(), 2160);

    // The PTZ button hands the cell to the PTZ window, which asks for the
    // range itself: the bar sends no second request.
    QTest::mouseClick(btn("m_btnPtz"), Qt::LeftButton);
    EXPECT_EQ(hooks.ptzOpenedFor, QList<PreviewVideoFrame *>{cell(0)});
    ASSERT_TRUE(waitUntil([&] { return device->httpClient()->pendingCount() == 0; }, 10000));
    EXPECT_EQ(web.command("http_api", "requests").value("requests").toArray().size(), 1);
    device->m_portType = 2;
}
