// The wall's cell menu against a simulated recorder: which entries show and
// which are enabled for the selected cell, and where the talk, fisheye and
// image-setting entries hand the operator's choice.
#include "preview_fixture.h"

#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydequipmentmodel.h"
#include "ydvideoscreen.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// The cell tools of the other subsystems, as the tests see them.
class RecordingTools : public YdPreviewCellTools {
public:
    int channelTalks = 0;
    bool deviceTalk = false;
    bool speaker = false;
    QStringList calls;
    int openChannelTalkCount() override { return channelTalks; }
    bool deviceTalkOpen() override { return deviceTalk; }
    bool speakerOnline(const ydChannelData *) override { return speaker; }
    void toggleChannelTalk(PreviewVideo *v) override { calls << "talk " + ydpreview::channelName(v->channel()); }
    void toggleSpeakerIntercom(PreviewVideo *) override { calls << "intercom"; }
    void startSpeakerBroadcast(PreviewVideo *) override { calls << "broadcast"; }
    void openFisheyePanel(PreviewVideo *v) override { calls << "fisheye " + ydpreview::channelName(v->channel()); }
    void openImageSettings(PreviewVideo *v) override { calls << "color " + ydpreview::channelName(v->channel()); }
    // The talks that the cells ended.
    PreviewVideo *speakerTalkCell = nullptr;
    QStringList closes;
    bool speakerTalkOn(const PreviewVideo *v) override { return v && v == speakerTalkCell; }
    void closeSpeakerTalk(PreviewVideo *v) override
    {
        closes << "speaker " + ydpreview::channelName(v->channel());
        speakerTalkCell = nullptr;
    }
    void closeChannelTalk(PreviewVideo *v) override { closes << "talk " + ydpreview::channelName(v->channel()); }
};

class CellMenu : public LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        YdPreviewCellTools::install(&tools);
        // Sound (bit 9 of the user rights word); channel 1 talks (bit 28)
        // and has a fisheye lens (bit 19).
        const QJsonArray status{QJsonObject{{"state", 2}, {"abilities", 0x3}, {"name", "CH1"}},
                                QJsonObject{{"state", 2}, {"abilities", 0x3 | (1 << 28) | (1 << 19)}, {"name", "CH2"}}};
        ASSERT_TRUE(startDevice(2, QJsonObject{{"channel_status", status},
                                               {"device_info", QJsonObject{{"UserSetRight", 512}}}}));
        page = std::make_unique<YdPreview>();
        page->resize(1024, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        page.reset();
        YdPreviewCellTools::install(nullptr);
        LiveSim::TearDown();
    }
    YdVideoScreen *wall() const { return page->wall(); }
    QAction *entry(const char *name) const { return wall()->menuAction(QLatin1String(name)); }
    // "E" enabled, "d" disabled, "-" hidden, for each named entry.
    std::string states(std::initializer_list<const char *> names) const
    {
        std::string out;
        for (const char *n : names)
            out += !entry(n)->isVisible() ? '-' : entry(n)->isEnabled() ? 'E' : 'd';
        return out;
    }
    void playBoth()
    {
        wall()->openChannels(channels());
        ASSERT_TRUE(waitUntil([&] {
            for (PreviewVideoFrame *c : wall()->cells())
                if (c->channel() && !c->video()->session())
                    return false;
            return true;
        }));
    }
    void select(int cell) { wall()->setSelectedVideo(wall()->cells().at(cell)); }

    RecordingTools tools;
    std::unique_ptr<YdPreview> page;
};

TEST_F(CellMenu, EntriesFollowTheSelectedCellAndTheOneTalkRule)
{
    // An empty cell: only paging and full screen.
    select(0);
    ASSERT_TRUE(wall()->prepareMenu());
    EXPECT_EQ(states({"stop", "snapshot", "record", "talk", "devtalk", "fisheye", "color", "stream", "previous",
                      "next", "fullscreen"}),
              "dddddddd" "EEE");
    EXPECT_EQ(entry("scale")->isVisible(), false) << "the scale entries need the customer option";

    playBoth();
    struct Case {
        int cell;
        int channelTalks;
        bool deviceTalk;
        const char *talkEntries; // talk, ipspeaker, devtalk
        const char *why;
    } cases[] = {
        {0, 0, false, "--E", "a channel without talk: only device talk"},
        {1, 0, false, "E-E", "a talking channel offers talk"},
        {1, 1, false, "d-d", "another cell talks: every talk entry waits"},
        {1, 0, true, "d-d", "a device talk runs: every talk entry waits"},
    };
    for (const Case &c : cases) {
        tools.channelTalks = c.channelTalks;
        tools.deviceTalk = c.deviceTalk;
        select(c.cell);
        ASSERT_TRUE(wall()->prepareMenu()) << c.why;
        EXPECT_EQ(states({"talk", "ipspeaker", "devtalk"}), c.talkEntries) << c.why;
        EXPECT_EQ(states({"stop", "color", "snapshot"}), "EEE") << c.why;
        // Only a fisheye lens offers the fisheye views.
        EXPECT_EQ(states({"fisheye"}), c.cell == 1 ? "E" : "-") << c.why;
    }
    EXPECT_EQ(entry("talk")->text(), languageText(263));

    // Talk through the channel's IP speaker when the build says so.
    tools.channelTalks = 0;
    tools.deviceTalk = false;
    tools.speaker = true;
    env.settings["build/speakerTalk"] = true;
    select(1);
    ASSERT_TRUE(wall()->prepareMenu());
    EXPECT_EQ(states({"talk", "ipspeaker"}), "-E");
    ASSERT_NE(entry("ipspeaker")->menu(), nullptr) << "intercom and broadcast";
    env.settings["build/speakerTalk"] = false;

    // With the alternative wording there are no talk entries at all.
    env.settings["build/altTourWording"] = true;
    ASSERT_TRUE(wall()->prepareMenu());
    EXPECT_EQ(states({"talk", "ipspeaker", "devtalk"}), "---");
    env.settings["build/altTourWording"] = false;

    // A device outside the maker's SDK has none of the cell tools.
    device->m_loginType = 3;
    ASSERT_TRUE(wall()->prepareMenu());
    EXPECT_EQ(states({"fisheye", "color", "talk", "devtalk"}), "dddd");
    device->m_loginType = 0;

    // The three-step stream option shows no menu for an empty cell.
    env.settings["build/threeStepStreamButton"] = true;
    wall()->stopCurPreview();
    ASSERT_EQ(wall()->selectedCell()->channel(), nullptr);
    EXPECT_FALSE(wall()->prepareMenu());
    env.settings["build/threeStepStreamButton"] = false;
}

TEST_F(CellMenu, ARightClickOnACellThatOffersNoMenuOpensNone)
{
    // With the three-step stream option an empty cell has no menu, also when
    // the operator right-clicks the cell itself rather than the wall.
    env.settings["build/threeStepStreamButton"] = true;
    PreviewVideoFrame *cell = wall()->cells().at(0);
    ASSERT_EQ(cell->channel(), nullptr);
    QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
    EXPECT_EQ(wall()->selectedCell(), cell);
    EXPECT_FALSE(wall()->cellMenu()->isVisible());

    // A cell with a channel still gets its menu from a right click.
    playBoth();
    cell = wall()->cells().at(1);
    QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
    EXPECT_TRUE(wall()->cellMenu()->isVisible());
    wall()->cellMenu()->hide();
    env.settings["build/threeStepStreamButton"] = false;
}

TEST_F(CellMenu, EntriesHandTheChoiceToTheirTools)
{
    playBoth();
    env.settings["build/resizableFacePanel"] = true;
    select(1);
    ASSERT_TRUE(wall()->prepareMenu());
    entry("talk")->trigger();
    entry("fisheye")->trigger();
    entry("color")->trigger();
    EXPECT_EQ(tools.calls, QStringList({"talk CH2", "fisheye CH2", "color CH2"}));

    QSignalSpy devTalk(wall(), &YdVideoScreen::OpenDevVideoTalkSig);
    entry("devtalk")->trigger();
    ASSERT_EQ(devTalk.count(), 1);
    EXPECT_EQ(devTalk.at(0).at(0).value<DeviceIteminfo *>(), device.get());

    // The scale entries set the selected cell's picture proportion.
    ASSERT_TRUE(entry("scale")->isVisible());
    entry("scale43")->trigger();
    EXPECT_EQ(wall()->selectedCell()->video()->displayScale(), 2);
    entry("stretch")->trigger();
    EXPECT_EQ(wall()->selectedCell()->video()->displayScale(), 0);

    wall()->dofullOrRestoreScreen();
    ASSERT_TRUE(wall()->prepareMenu());
    EXPECT_EQ(entry("fullscreen")->text(), languageText(202));
    wall()->dofullOrRestoreScreen();
}

TEST_F(CellMenu, ClosingOrPausingACellEndsItsTalks)
{
    playBoth();
    PreviewVideoFrame *cell = wall()->cells().at(1);
    tools.speakerTalkCell = cell->video();
    cell->video()->pauseStream(false);
    EXPECT_EQ(tools.closes, QStringList({"talk CH2", "speaker CH2"}));
    EXPECT_FALSE(tools.speakerTalkOn(cell->video()));

    tools.closes.clear();
    cell->video()->open(true);
    ASSERT_TRUE(waitUntil([&] { return cell->video()->session() != nullptr; }));
    cell->stopPreview(true);
    EXPECT_EQ(tools.closes, QStringList({"talk CH2"}));
    tools.closes.clear();
    cell->stopPreview(true);
    EXPECT_TRUE(tools.closes.isEmpty()) << "a cell without a session has no talk to end";
}

} // namespace

namespace {

TEST_F(CellMenu, AnIpSpeakerComingOnlineRefreshesTheOpenMenu)
{
    // The device list exists before the wall, which follows its reports.
    YdEquipmentModel devices;
    page.reset();
    page = std::make_unique<YdPreview>();
    page->resize(1024, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    playBoth();
    DeviceIteminfo speaker;
    speaker.m_id = 4242;
    speaker.m_devType = YdVideoScreen::kIpSpeakerKind;
    env.addDevice(&speaker);
    env.settings["build/speakerTalk"] = true;

    // The menu opens on the talking channel's cell while its speaker is
    // still offline: plain talk.
    PreviewVideoFrame *cell = wall()->cells().at(1);
    const QPoint at = cell->rect().center();
    QTest::mouseClick(cell, Qt::LeftButton, {}, at);
    QMouseEvent release(QEvent::MouseButtonRelease, wall()->mapFromGlobal(cell->mapToGlobal(at)),
                        cell->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(wall(), &release);
    ASSERT_TRUE(wall()->cellMenu()->isVisible());
    EXPECT_EQ(states({"talk", "ipspeaker"}), "E-");

    struct Step {
        int connStatus;
        int kind;
        const char *talkEntries;
        const char *why;
    } steps[] = {
        {0, YdVideoScreen::kIpSpeakerKind, "E-", "an offline speaker changes nothing"},
        {1, 4, "E-", "a camera coming online changes nothing"},
        {1, YdVideoScreen::kIpSpeakerKind, "-E", "the speaker came online: talk goes through it"},
    };
    tools.speaker = true;
    for (const Step &s : steps) {
        speaker.m_connStatus = s.connStatus;
        speaker.m_devType = s.kind;
        devices.emitDevConnectStatusChange(quint64(speaker.m_id));
        EXPECT_EQ(states({"talk", "ipspeaker"}), s.talkEntries) << s.why;
    }
    wall()->cellMenu()->hide();
    env.removeDevice(&speaker);
}

} // namespace
