// The wall's cell menu against a simulated recorder: which entries show and
// which are enabled for the selected cell, and where the talk, fisheye and
// image-setting entries hand the operator's choice.
#include "preview_fixture.h"

#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreview.h"
#include "ydequipmentmodel.h"
#include "previewmenurow.h"
#include "skin_paths.h"
#include "ydwidgetaction.h"
#include "yddevparamwrap.h"
#include "ydvideoscreen.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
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
    const DeviceIteminfo *talkingDevice = nullptr; // whose device talk runs
    bool realTalk = false;                         // the cell opens its talk with the device
    QStringList calls;
    int openChannelTalkCount() override { return channelTalks; }
    bool deviceTalkOpen() override { return deviceTalk; }
    bool deviceTalkOn(const DeviceIteminfo *d) override { return d && d == talkingDevice; }
    bool speakerOnline(const ydChannelData *) override { return speaker; }
    void toggleChannelTalk(PreviewVideo *v) override
    {
        calls << "talk " + ydpreview::channelName(v->channel());
        if (realTalk)
            v->OpenOrCloseTalk(false);
    }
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

    // The recorder's zero channel: no channel talk, fisheye or image
    // settings, but the talk with the recorder itself still follows the
    // one-talk rule.
    device->paramWrap()->hasZeroChannel = true;
    tools.deviceTalk = false;
    select(1);
    for (int talks : {0, 1}) {
        tools.channelTalks = talks;
        ASSERT_TRUE(wall()->prepareMenu());
        EXPECT_EQ(states({"talk", "ipspeaker", "devtalk", "fisheye", "color"}), talks ? "--d-d" : "--E-d")
            << talks << " channel talks open";
    }
    device->paramWrap()->hasZeroChannel = false;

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
    // A zoomed cell leaves its zoom first, and the cell keeps the scale for
    // its next stream, as with the page's scale switch.
    PreviewVideoFrame *cell = wall()->selectedCell();
    PreviewVideo *zoomed = cell->video();
    zoomed->OpenOrCloseZoom();
    ASSERT_TRUE(zoomed->zoomOn());
    ASSERT_TRUE(wall()->prepareMenu());
    entry("scale43")->trigger();
    EXPECT_FALSE(zoomed->zoomOn());
    EXPECT_EQ(cell->scale(), 2);
    zoomed->closeStream(true, true); // paused, then opened again
    cell->openPreview(false);
    ASSERT_TRUE(waitUntil([&] { return zoomed->session() != nullptr; }));
    EXPECT_EQ(zoomed->displayScale(), 2) << "the next stream shows the chosen scale";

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
        // The open menu's rows follow at once.
        for (const char *n : {"talk", "ipspeaker"}) {
            QWidget *row = qobject_cast<YdWidgetAction *>(entry(n))->row();
            EXPECT_EQ(row->isVisible(), entry(n)->isVisible()) << s.why << " " << n;
            if (entry(n)->isVisible()) {
                EXPECT_EQ(row->geometry(), wall()->cellMenu()->actionGeometry(entry(n))) << s.why << " " << n;
            }
        }
    }
    wall()->cellMenu()->hide();
    env.removeDevice(&speaker);
}

} // namespace

namespace {

// The row the menu shows for an entry.
YdWidgetActionWidget *cellMenuRow(QAction *entry)
{
    auto *row = qobject_cast<YdWidgetAction *>(entry);
    return row ? row->row() : nullptr;
}

// The operator's click on a row of an open menu: on its text.
void clickCellMenuRow(QAction *entry)
{
    QLabel *text = cellMenuRow(entry)->textLabel();
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
}

class CellMenuRows : public CellMenu {
protected:
    // A real right click on the cell; the menu comes up at the pointer.
    void rightClick(PreviewVideoFrame *cell)
    {
        QTest::mouseClick(cell, Qt::RightButton, {}, cell->rect().center());
        ASSERT_TRUE(wall()->cellMenu()->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wall()->cellMenu()));
    }
    // The names of a menu's entries in order ("|" for a separator).
    static QStringList order(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return out;
    }
};

TEST_F(CellMenuRows, RowsOfARightClickedCellCarryTheirSizesSubmenusAndTexts)
{
    playBoth();
    PreviewVideoFrame *cell = wall()->cells().at(1);
    rightClick(cell);
    ydPopMenuWidget *menu = wall()->cellMenu();
    ASSERT_EQ(order(menu), QString("stop stream scale snapshot record talk ipspeaker devtalk fisheye color | previous "
                                   "next | fullscreen")
                               .split(' '));
    // Every entry, also those of the submenus, is a row of 240 x 40 whose
    // text is the action's.
    QList<QAction *> entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            entries << a;
    for (const char *sub : {"stream", "scale", "ipspeaker"}) {
        QMenu *m = entry(sub)->menu();
        ASSERT_NE(m, nullptr) << sub;
        EXPECT_TRUE(qobject_cast<ydPopMenuWidget *>(m)) << sub;
        EXPECT_TRUE(cellMenuRow(entry(sub))->hasSubmenu) << sub << " shows its arrow";
        entries << m->actions();
    }
    ASSERT_EQ(entries.size(), 13 + 4 + 4 + 2) << "thirteen entries, four streams, four scales, two speaker uses";
    for (QAction *a : entries) {
        YdWidgetActionWidget *row = cellMenuRow(a);
        ASSERT_NE(row, nullptr) << a->objectName().toStdString();
        EXPECT_EQ(row->iconButton()->width() + row->textLabel()->width(), 240) << a->objectName().toStdString();
        EXPECT_EQ(row->textLabel()->height(), 40) << a->objectName().toStdString();
        EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
        EXPECT_EQ(ydpreview::menuRowText(a), a->text()) << a->objectName().toStdString();
    }
    // Shown rows sit in the menu at their full height; hidden entries hide
    // their rows.
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_EQ(cellMenuRow(a)->isVisible(), a->isVisible()) << a->objectName().toStdString();
        if (a->isVisible()) {
            EXPECT_EQ(cellMenuRow(a)->height(), 40) << a->objectName().toStdString();
        }
    }
    EXPECT_FALSE(cellMenuRow(entry("scale"))->isVisible()) << "the scale entries need the customer option";

    // The texts and pictures of the state entries follow the cell, the
    // device and the wall at every opening.
    struct State {
        const char *name;
        std::function<void()> arrange;
        int textId;
        const char *icon;
    } states[] = {
        {"record", [] {}, 260, "preview/action_record"},
        {"talk", [] {}, 263, "preview/action_talk"},
        {"devtalk", [] {}, 2572, "preview/devaction_talk"},
        {"devtalk", [&] { tools.talkingDevice = device.get(); }, 2573, "preview/devaction_talk_on"},
        {"fullscreen", [] {}, 99, "preview/action_fullscreen"},
    };
    menu->hide();
    for (const State &st : states) {
        tools.talkingDevice = nullptr;
        st.arrange();
        rightClick(cell);
        EXPECT_EQ(entry(st.name)->text(), languageText(st.textId)) << st.name << " " << st.textId;
        EXPECT_EQ(cellMenuRow(entry(st.name))->textLabel()->text(), languageText(st.textId)) << st.name;
        EXPECT_EQ(cellMenuRow(entry(st.name))->iconButton()->isVisibleTo(cellMenuRow(entry(st.name))),
                  QFile::exists(imagePath(QLatin1String(st.icon))))
            << st.name;
        EXPECT_TRUE(entry(st.name)->isEnabled()) << st.name;
        menu->hide();
    }
    tools.talkingDevice = nullptr;

    // The IP speaker entry of a cell whose speaker talk runs reads "on" and
    // loses its submenu, so a click on it ends the talk.
    env.settings["build/speakerTalk"] = true;
    tools.speaker = true;
    tools.speakerTalkCell = cell->video();
    rightClick(cell);
    EXPECT_EQ(entry("ipspeaker")->text(), languageText(270));
    EXPECT_EQ(entry("ipspeaker")->menu(), nullptr);
    EXPECT_FALSE(cellMenuRow(entry("ipspeaker"))->hasSubmenu);
    clickCellMenuRow(entry("ipspeaker"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(tools.closes, QStringList{"speaker CH2"});
    rightClick(cell);
    EXPECT_EQ(entry("ipspeaker")->text(), languageText(263));
    EXPECT_NE(entry("ipspeaker")->menu(), nullptr) << "intercom and broadcast again";
    EXPECT_TRUE(cellMenuRow(entry("ipspeaker"))->hasSubmenu);
    menu->hide();
    env.settings["build/speakerTalk"] = false;
    tools.speaker = false;

    // Full screen reads its way back.
    wall()->dofullOrRestoreScreen();
    rightClick(cell);
    EXPECT_EQ(ydpreview::menuRowText(entry("fullscreen")), languageText(202));
    clickCellMenuRow(entry("fullscreen"));
    EXPECT_FALSE(menu->isVisible());
    rightClick(cell);
    EXPECT_EQ(ydpreview::menuRowText(entry("fullscreen")), languageText(99)) << "the click left full screen";
    menu->hide();
}

TEST_F(CellMenuRows, ClickingRowsRunsTheirEntries)
{
    playBoth();
    PreviewVideoFrame *cell = wall()->cells().at(1);

    // Manual recording from its row, and its state text on the next opening.
    rightClick(cell);
    clickCellMenuRow(entry("record"));
    EXPECT_FALSE(wall()->cellMenu()->isVisible());
    ASSERT_TRUE(cell->video()->manualRecordOn());
    rightClick(cell);
    EXPECT_EQ(entry("record")->text(), languageText(kStopRecordingText));
    // Not the menu's other Stop, which ends the video.
    EXPECT_NE(entry("record")->text(), entry("stop")->text());
    clickCellMenuRow(entry("record"));
    EXPECT_FALSE(cell->video()->manualRecordOn());

    // A talk with the device from the talk row; the next opening offers to
    // stop it.
    tools.realTalk = true;
    rightClick(cell);
    clickCellMenuRow(entry("talk"));
    EXPECT_EQ(tools.calls, QStringList{"talk CH2"});
    ASSERT_TRUE(cell->video()->talkOn());
    rightClick(cell);
    EXPECT_EQ(entry("talk")->text(), languageText(270));
    EXPECT_TRUE(entry("talk")->isEnabled());
    clickCellMenuRow(entry("talk"));
    EXPECT_FALSE(cell->video()->talkOn());
    tools.realTalk = false;

    // A disabled row does nothing: another cell's talk holds every talk.
    tools.calls.clear();
    tools.channelTalks = 1;
    rightClick(cell);
    ASSERT_FALSE(entry("talk")->isEnabled());
    clickCellMenuRow(entry("talk"));
    EXPECT_TRUE(tools.calls.isEmpty());
    wall()->cellMenu()->hide();
    tools.channelTalks = 0;

    // A submenu row: the stream row opens its rows, and a click on one
    // switches the cell's stream.
    const int before = cell->video()->streamType();
    const char *other = before == 0 ? "sub" : "main";
    rightClick(cell);
    QMenu *streams = entry("stream")->menu();
    QLabel *text = cellMenuRow(entry("stream"))->textLabel();
    QTest::mouseMove(text, text->rect().center());
    QTest::mousePress(text, Qt::LeftButton, {}, text->rect().center());
    ASSERT_TRUE(waitUntil([&] { return streams->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(streams));
    EXPECT_FALSE(entry(before == 0 ? "main" : "sub")->isEnabled()) << "the cell's own stream";
    clickCellMenuRow(entry(other));
    EXPECT_FALSE(wall()->cellMenu()->isVisible());
    EXPECT_EQ(cell->video()->streamType(), before == 0 ? 1 : 0);
}

} // namespace
