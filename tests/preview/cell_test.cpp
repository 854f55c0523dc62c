// One live cell against a simulated device: its status texts, stream rules,
// the registry of open cells and the overlay icon placement.
#include "preview_fixture.h"

#include "devevents.h"
#include "yddevparamwrap.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewinstantplayback.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "mouse_drag.h"
#include <QMouseEvent>
#include <QMimeData>
#include <QDrag>
#include "yd_clock.h"
#include "date_text.h"
#include "yddev.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

class Cell : public LiveSim {
protected:
    void openCell(int channelNo = 0)
    {
        wall = std::make_unique<YdVideoScreen>();
        wall->resize(640, 480);
        wall->setScreenLayout(layoutAt(1));
        wall->show();
        frame = wall->cells().at(0);
        frame->setChannel(channel(channelNo), true, true);
        ASSERT_TRUE(waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }, 20000));
    }
    static YdVideoScreenLayout *layoutAt(int i) { return YdVideoScreenLayoutManager::instance()->layoutAt(i); }
    void status(const QString &text)
    {
        const QByteArray json = QJsonDocument(QJsonObject{{"status", text}}).toJson(QJsonDocument::Compact);
        QDevDataEvent e(DevEventType::PreviewStatus, json.constData(), nullptr);
        frame->video()->handleDevEvent(&e);
    }
    std::unique_ptr<YdVideoScreen> wall;
    PreviewVideoFrame *frame = nullptr;
};


TEST_F(Cell, RefusalTextsStopTheCellAndOnlyTheDeviceSpellingCounts)
{
    ASSERT_TRUE(startDevice(2));
    openCell();
    status("max preview number"); // the correct spelling is not the device's text
    EXPECT_EQ(frame->channel(), channel(0));
    EXPECT_TRUE(env.toasts.isEmpty());
    status("MAX PREIVEW NUMBER");
    EXPECT_TRUE(env.sawToast(languageText(134)));
    EXPECT_EQ(frame->channel(), nullptr);
    EXPECT_FALSE(frame->video()->isPlaying());
    EXPECT_TRUE(openPreviewsOfChannel(channel(0)).isEmpty());
    EXPECT_EQ(ydpreview::previewStatus(channel(0)), 1) << "stopped on an online device";
}

TEST_F(Cell, RelayTimeLimitRunsFromRelayModeUntilP2pMode)
{
    ASSERT_TRUE(startDevice(1));
    openCell();
    QTimer *t = frame->video()->streamTimer();
    EXPECT_FALSE(t->isActive()) << "no limit on an ordinary open";
    status("relay mode");
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(t->interval(), 900000);
    status("p2p mode");
    EXPECT_FALSE(t->isActive());
    // Expiry (the limit shortened): the long toast and the cell lets its
    // channel go.
    status("relay mode");
    t->start(0);
    ASSERT_TRUE(waitUntil([&] { return frame->channel() == nullptr; }));
    EXPECT_TRUE(env.sawToast(languageText(907)));
}

TEST_F(Cell, TimedModelsOnTheRelayGetTheShortLimitOnceTheStreamRuns)
{
    ASSERT_TRUE(startDevice(1));
    struct Case {
        const char *model;
        int relay;
        int limitMs; // 0: no limit after the open
    } cases[] = {
        {"YDV-N4", 1, 300000},
        {"YDV-N4", 0, 0},
        {"NVR-N4", 1, 0},
        {"YDV-A-VERY-LONG-MODEL-NAME", 1, 0},
        {"K9", 1, 300000}, // a listed model code
    };
    env.settings["build/timedModels"] = "K7, K9";
    for (const Case &c : cases) {
        device->m_equipmentType = QString::fromLatin1(c.model);
        device->m_relayMode = c.relay;
        openCell();
        QTimer *t = frame->video()->streamTimer();
        EXPECT_EQ(t->isActive() ? t->interval() : 0, c.limitMs) << c.model << " relay " << c.relay;
        if (c.limitMs) {
            // The relay's own status does not lengthen it.
            status("relay mode");
            EXPECT_EQ(t->interval(), c.limitMs) << c.model;
        }
        wall.reset();
    }
    device->m_relayMode = 0;
}

// When the relay limit ends the session, the long toast names the limit
// that ran: the timed models' shorter one, or the relay's own.
TEST_F(Cell, TheRelayLimitsEndSaysHowLongTheLiveViewRan)
{
    ASSERT_TRUE(startDevice(1));
    struct Case {
        const char *model;
        int text;
    } cases[] = {{"NVR-N4", 907}, {"YDV-N4", 3515}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        device->m_equipmentType = QString::fromLatin1(c.model);
        device->m_relayMode = 1;
        env.toasts.clear();
        openCell();
        status("relay mode");
        frame->video()->streamTimer()->start(0); // the limit, shortened
        ASSERT_TRUE(waitUntil([&] { return frame->channel() == nullptr; }));
        ASSERT_EQ(env.toasts.size(), 1);
        EXPECT_EQ(env.toasts.first().text, languageText(c.text));
        wall.reset();
    }
    device->m_relayMode = 0;
}

QStringList g_streamEndLines;
void collectStreamEndLines(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.contains(QLatin1String(" previewVideo:")))
        g_streamEndLines << text;
}

// A refused stream or a decoder that could not be made leaves a dated line
// in the diagnostic output naming what happened, the cell and the place.
TEST_F(Cell, RefusedStreamsLeaveADatedDiagnosticLine)
{
    ASSERT_TRUE(startDevice(1));
    env.fixedNow = QDateTime(QDate(2026, 11, 20), QTime(9, 5, 7));
    struct Case {
        const char *status;
        const char *sentence;
    } cases[] = {
        {"max preivew number", "Max Preview number and stopPreview!"},
        {"not enough bandwidth", "Not enough bandwith and stopPreview!"},
        {"no authority", "No authority and stopPreview!"},
        {"create decoder failed", "Create decoder failed and stop All preview!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        openCell();
        const QString cell = QString::asprintf("%p", static_cast<const void *>(frame->video()));
        g_streamEndLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectStreamEndLines);
        status(c.status);
        qInstallMessageHandler(previous);
        ASSERT_EQ(g_streamEndLines.size(), 1) << g_streamEndLines.join('|').toStdString();
        const QString prefix = QStringLiteral("2026-11-20 09:05:07 %1 previewVideo:%2 File:previewvideo.cpp, Line:")
                                   .arg(QLatin1String(c.sentence), cell);
        EXPECT_TRUE(g_streamEndLines.first().startsWith(prefix)) << g_streamEndLines.first().toStdString();
        bool number = false;
        EXPECT_GT(g_streamEndLines.first().mid(prefix.size()).toInt(&number), 0);
        EXPECT_TRUE(number);
        wall.reset();
    }
    env.fixedNow = QDateTime();
}

TEST_F(Cell, APopUpWindowPlaysOutsideTheRegistryAndClosesWithItsDevice)
{
    ASSERT_TRUE(startDevice(2));
    for (bool mainOption : {false, true}) {
        env.settings["build/popupMainStream"] = mainOption;
        PreviewVideo popup;
        popup.resize(320, 240);
        popup.show();
        popup.setChannel(channel(1));
        popup.openPreview();
        ASSERT_TRUE(waitUntil([&] { return popup.session() && popup.drawnFrames() > 0; }, 20000));
        EXPECT_TRUE(openPreviewsOfChannel(channel(1)).isEmpty()) << "a pop-up is no wall cell";
        EXPECT_EQ(popup.streamType(), mainOption ? 0 : 1);
        const QJsonArray reqs = sim.command("sdk", "stats").value("stream_requests").toArray();
        ASSERT_EQ(reqs.size(), 1);
        EXPECT_EQ(reqs.at(0).toObject().value("stream").toInt(), mainOption ? 0 : 1);
        // Another device's logout, or another channel's, leaves it alone.
        emit device->DevLogout(quint64(device->m_id) + 1, -1);
        emit device->DevLogout(quint64(device->m_id), 0);
        EXPECT_NE(popup.session(), nullptr);
        emit device->DevLogout(quint64(device->m_id), -1);
        EXPECT_EQ(popup.session(), nullptr);
        EXPECT_EQ(popup.channel(), nullptr);
        EXPECT_FALSE(popup.isPlaying());
        ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }));
    }
}

TEST_F(Cell, InstantPlaybackTakesTheCellsPlaceAndGivesItBack)
{
    ASSERT_TRUE(startDevice(2));
    PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    openCell();
    // Without the playback right nothing changes.
    env.useRestrictedUser({}, {}, {1000});
    frame->startInstantPlayback();
    EXPECT_TRUE(env.sawToast(languageText(252)));
    EXPECT_TRUE(frame->video()->isPlaying());
    EXPECT_EQ(tools.last, nullptr);
    env.useRestrictedUser({}, {}, {});

    frame->startInstantPlayback();
    ASSERT_NE(tools.last, nullptr);
    FakeInstantPlayback *player = tools.last;
    QPointer<FakeInstantPlayback> first = tools.last;
    EXPECT_EQ(player->channel, channel(0));
    EXPECT_EQ(player->begin.msecsTo(player->end), 600000) << "the last ten minutes";
    EXPECT_FALSE(frame->video()->isPlaying());
    EXPECT_EQ(frame->channel(), channel(0)) << "the cell keeps its channel";
    EXPECT_TRUE(PreviewVideoFrame::isInstantPlaybackOpen(frame, true));
    EXPECT_EQ(player->geometry(), QRect(1, 1, frame->width() - 2, frame->height() - 2));
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }));
    // The same channel cannot play live in another cell meanwhile.
    PreviewVideoFrame *other = wall->cells().at(1);
    other->setChannel(channel(0), true, true);
    EXPECT_TRUE(env.sawToast(languageText(2357)));
    EXPECT_FALSE(other->video()->isPlaying());
    other->stopPreview(true);

    // Back to live: the widget stops and the cell plays again, selected.
    emit player->restorePreviewSig();
    EXPECT_TRUE(player->stopped);
    EXPECT_FALSE(PreviewVideoFrame::isInstantPlaybackOpen(frame, false));
    EXPECT_FALSE(wall->isInstantPlaybackChannel(channel(0)));
    EXPECT_EQ(wall->selectedCell(), frame);
    ASSERT_TRUE(waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }));
    // A second playback replaces the first widget; any cell's end takes it.
    frame->startInstantPlayback();
    QPointer<FakeInstantPlayback> second = tools.last;
    EXPECT_TRUE(first.isNull());
    wall.reset();
    EXPECT_TRUE(second.isNull());
    YdPreviewCellTools::install(nullptr);
}

TEST_F(Cell, ASecondInstantPlaybackEndsAtThisSessionsPlayedTime)
{
    // The close of a live session goes to the device worker; the playback
    // asked for right after it must still end at the picture just watched,
    // not at the one of the cell's previous session.
    ASSERT_TRUE(startDevice(1));
    PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    openCell();
    auto playedNow = [&] {
        char buf[64] = {0};
        if (!frame->video()->session() || device->connection()->getPlayedTimeText(frame->video()->session(), buf, 63) < 0)
            return QDateTime();
        return parseDateTime(QString::fromLatin1(buf), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    ASSERT_TRUE(waitUntil([&] { return playedNow().isValid(); }, 20000));
    frame->startInstantPlayback();
    ASSERT_NE(tools.last, nullptr);
    const QDateTime firstEnd = tools.last->end;
    // Let the first close finish (it tells its played time too).
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }));
    QCoreApplication::processEvents();
    emit tools.last->restorePreviewSig();
    ASSERT_TRUE(waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }, 20000));
    QDateTime watched;
    ASSERT_TRUE(waitUntil([&] {
        watched = playedNow();
        return watched.isValid() && watched > firstEnd;
    }, 20000));
    frame->startInstantPlayback();
    ASSERT_NE(tools.last, nullptr);
    EXPECT_GE(tools.last->end, watched) << "first end " << firstEnd.toString(Qt::ISODate).toStdString();
    // It is the player's clock of this session (the device's time), known
    // at once, not the computer's clock.
    EXPECT_EQ(parseDateTime(frame->video()->lastPlayedTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss")), tools.last->end);
    EXPECT_EQ(tools.last->begin.msecsTo(tools.last->end), 600000);
    wall.reset();
    YdPreviewCellTools::install(nullptr);
}

// A session whose player tells no played time (a device outside the
// maker's family) ends its instant playback now, not at the time an earlier
// session of the cell was watched.
TEST_F(Cell, AnInstantPlaybackNeverEndsAtAnEarlierSessionsPlayedTime)
{
    ASSERT_TRUE(startDevice(1));
    PlaybackTools tools;
    YdPreviewCellTools::install(&tools);
    openCell();
    ASSERT_TRUE(waitUntil([&] {
        char buf[64] = {0};
        return device->connection()->getPlayedTimeText(frame->video()->session(), buf, 63) >= 0 && buf[0];
    }, 20000));
    frame->video()->closeStream(true, true);
    ASSERT_FALSE(frame->video()->lastPlayedTime().isEmpty()) << "the maker's player told its time";
    // The next session, of a device whose player tells none.
    const int loginType = device->m_loginType;
    device->m_loginType = 1;
    ASSERT_NE(device->sdkType(), 0);
    frame->openPreview(false);
    ASSERT_TRUE(waitUntil([&] { return frame->video()->session() && frame->video()->drawnFrames() > 0; }, 20000));
    env.fixedNow = QDateTime(QDate(2031, 5, 4), QTime(16, 0, 0));
    frame->startInstantPlayback();
    ASSERT_NE(tools.last, nullptr);
    EXPECT_EQ(tools.last->end, env.fixedNow);
    EXPECT_EQ(tools.last->begin.msecsTo(tools.last->end), 600000);
    env.fixedNow = QDateTime();
    wall.reset();
    device->m_loginType = loginType;
    YdPreviewCellTools::install(nullptr);
}

TEST_F(Cell, AStoppedCellShowsTheDevicesWordOnItsChannel)
{
    // A battery camera asleep counts as online, but its channel shows the
    // sleeping state once its cell stops.
    ASSERT_TRUE(startDevice(1));
    ASSERT_TRUE(waitUntil([&] { return device->paramWrap() && !device->paramWrap()->abilities.isEmpty(); }, 20000));
    struct Case {
        int deviceState;
        int status;
    } cases[] = {{6, 6}, {2, 1}, {3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deviceState);
        openCell();
        device->paramWrap()->abilities.at(0)->state = quint8(c.deviceState);
        frame->stopPreview(true);
        EXPECT_EQ(ydpreview::previewStatus(channel(0)), c.status);
        device->paramWrap()->abilities.at(0)->state = 2;
        wall.reset();
    }
}

TEST_F(Cell, DecoderFailureAsksTheWallToStopAndClearsThePlayersFlag)
{
    // The maker's player keeps a flag after a failed decoder: it is cleared,
    // or no later open could make one again.
    ASSERT_TRUE(startDevice(1));
    ASSERT_EQ(device->sdkType(), 0);
    openCell();
    QSignalSpy stopAll(wall.get(), &YdVideoScreen::stopAllPreviewClicked);
    env.playerFlagsCleared = 0;
    status("create decoder failed");
    EXPECT_EQ(stopAll.count(), 1);
    EXPECT_EQ(env.playerFlagsCleared, 1);
    // Other statuses leave the flag alone.
    status("4k frame");
    EXPECT_EQ(env.playerFlagsCleared, 1);
}

TEST_F(Cell, PortraitFramesAndRecorderPlaybackAdaptTheCell)
{
    ASSERT_TRUE(startDevice(1));
    // The channel's abilities come with a status report after the login; a
    // cell opened before it takes the main stream (a loaded machine shows it).
    ASSERT_TRUE(waitUntil([&] { return device->paramWrap() && device->paramWrap()->supportSubStream(0); }, 20000));
    openCell();
    status("{\"frame_info\": {\"width\": 1920, \"height\": 1080}}");
    EXPECT_FALSE(frame->video()->portraitAdapted());
    status("{\"frame_info\": {\"width\": 1080, \"height\": 1920}}");
    EXPECT_TRUE(frame->video()->portraitAdapted());
    EXPECT_EQ(frame->video()->displayScale(), 1);
    // A sub-stream cell is not switched when the recorder starts a playback.
    ASSERT_EQ(frame->video()->streamType(), 1);
    status("device playback");
    EXPECT_TRUE(env.sawToast(languageText(1038)));
    EXPECT_EQ(frame->video()->streamType(), 1);
}

QStringList g_fisheyeLines;
void collectFisheyeLines(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (text.startsWith(QLatin1String("fisheye mode :")))
        g_fisheyeLines << text;
}

// A reused cell kept the previous stream's fisheye pointer control (it then
// swallowed double-clicks and zoom drags), and a fisheye camera reopened as
// the raw circle because its "fisheye frame" status was ignored.
TEST_F(Cell, FisheyeMouseModeClearedOnOpenAndSetAgainByTheFisheyeFrame)
{
    ASSERT_TRUE(startDevice(1));
    openCell();
    PreviewVideo *v = frame->video();
    v->setFisheyeMouseMode(true);
    v->closeStream(true, true);
    v->open(false);
    ASSERT_TRUE(v->session());
    EXPECT_FALSE(v->fisheyeMouseOn()) << "a new stream starts without the fisheye pointer control";

    struct Case {
        int storedMode;
        bool mouseOn;
    } cases[] = {{1, true}, {4, true}, {41, false}};
    for (const Case &c : cases) {
        channel(0)->row.PreviewFishEyeMode = c.storedMode;
        g_fisheyeLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectFisheyeLines);
        status("fisheye frame");
        qInstallMessageHandler(previous);
        EXPECT_EQ(v->fisheyeMouseOn(), c.mouseOn) << c.storedMode;
        EXPECT_EQ(g_fisheyeLines, QStringList{QStringLiteral("fisheye mode : %1 ret 0").arg(c.storedMode)})
            << g_fisheyeLines.join('|').toStdString();
        EXPECT_EQ(channel(0)->row.PreviewFishEyeMode, c.storedMode);
    }
}

TEST_F(Cell, MainStreamGuardFollowsTheLoadThreshold)
{
    ASSERT_TRUE(startDevice(1));
    openCell();
    struct Case {
        int cpu, gpu;
        bool allowed;
    } cases[] = {{90, 0, false}, {0, 86, false}, {85, 85, true}};
    for (const Case &c : cases) {
        env.cpu = c.cpu;
        env.gpu = c.gpu;
        env.toasts.clear();
        frame->video()->switchStream(1);
        EXPECT_EQ(frame->video()->switchStream(0), c.allowed) << c.cpu << "/" << c.gpu;
        EXPECT_EQ(frame->video()->streamType() == 0, c.allowed);
        EXPECT_EQ(env.sawToast(languageText(2956) + languageText(2953)), !c.allowed);
    }
    // The device really switched to the main stream.
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray reqs = sim.command("sdk", "stats").value("stream_requests").toArray();
        return !reqs.isEmpty() && reqs.last().toObject().value("stream").toInt() == 0;
    }));
}

TEST_F(Cell, PausedCellsStayRegisteredAndAChannelShowsOncePerWall)
{
    ASSERT_TRUE(startDevice(2));
    openCell();
    // A paused cell's channel shows as idle when the device has said the
    // channel is there (online, 2, or connecting, 3); its channel report can
    // come after the first frame, and until then the channel's state is the
    // 0 of its abilities.
    ASSERT_TRUE(waitUntil([&] {
        const int state = device->channelState(0);
        return device->isOnline() && (state == 2 || state == 3);
    }, 20000));
    frame->video()->pauseStream(false);
    EXPECT_EQ(openPreviewsOfChannel(channel(0)).size(), 1);
    EXPECT_EQ(ydpreview::previewStatus(channel(0)), 1);
    // The same channel dropped on another cell of this wall leaves the first.
    wall->setScreenLayout(layoutAt(1));
    wall->cells().at(1)->setChannel(channel(0), true, true);
    EXPECT_EQ(frame->channel(), nullptr);
    EXPECT_EQ(openPreviewsOfChannel(channel(0)).size(), 1);
    // A second wall (another window) may show it too.
    YdVideoScreen other;
    other.setScreenLayout(layoutAt(0));
    other.cells().at(0)->setChannel(channel(0), false, true);
    EXPECT_EQ(openPreviewsOfChannel(channel(0)).size(), 2);
    other.cells().at(0)->stopPreview(true);
}

// Deleting a channel's copy from a custom group closes only the cells opened
// from that copy; the camera plays on in the cells of its other items. Only
// when the camera's last item leaves the tree do all its views close.
TEST_F(Cell, DeletingACustomGroupCopyClosesOnlyTheCellsOpenedFromIt)
{
    ASSERT_TRUE(startDevice(2));
    tree = makeSimTree(firstChannels(1), true); // the second camera is in no group of the tree
    YdEquipmentModel devices;                   // the tree finds the camera's device through it
    devices.addDevice(device.get(), false);
    auto *custom = new ydGroupData;
    custom->setId(80);
    custom->parentId = 1;
    custom->groupType = 2;
    custom->setName(QStringLiteral("wall"));
    ASSERT_TRUE(tree->addGroup(custom, false));
    const auto copyOf = [&](ydChannelData *c, quint64 id) {
        auto *copy = new ydChannelData;
        copy->row = c->row;
        copy->row.ID = id;
        copy->row.GroupID = 80;
        copy->online = c->online;
        ydpreview::setChannelState(copy, ydpreview::channelState(c)); // the device tells every item of its camera
        EXPECT_TRUE(tree->addChannel(copy, false));
        return copy;
    };
    ydChannelData *copy0 = copyOf(channel(0), 2000);
    ydChannelData *copy1 = copyOf(channel(1), 2001);
    ASSERT_TRUE(copy0->inCustomGroup());

    YdVideoScreen branch, copies;
    for (YdVideoScreen *w : {&branch, &copies}) {
        w->resize(640, 480);
        w->setScreenLayout(layoutAt(1));
        w->show();
        ASSERT_GE(w->cells().size(), 2);
    }
    PreviewVideoFrame *camera0 = branch.cells().at(0), *camera1 = branch.cells().at(1);
    PreviewVideoFrame *fromCopy0 = copies.cells().at(0), *fromCopy1 = copies.cells().at(1);
    camera0->setChannel(channel(0), true, true);
    camera1->setChannel(channel(1), true, true);
    fromCopy0->setChannel(copy0, true, true);
    fromCopy1->setChannel(copy1, true, true);
    const auto playing = [](PreviewVideoFrame *f) { return f->video()->session() && f->video()->drawnFrames() > 0; };
    ASSERT_TRUE(waitUntil([&] { return playing(camera0) && playing(camera1) && playing(fromCopy0) && playing(fromCopy1); },
                          20000))
        << playing(camera0) << playing(camera1) << playing(fromCopy0) << playing(fromCopy1);

    tree->removeChannel(2000); // the first camera keeps its place in the device branch
    EXPECT_EQ(tree->findChannelById(2000, 3), nullptr);
    EXPECT_EQ(fromCopy0->channel(), nullptr) << "the cell of the deleted copy lets it go";
    EXPECT_FALSE(fromCopy0->video()->isPlaying());
    EXPECT_EQ(camera0->channel(), channel(0));
    EXPECT_TRUE(camera0->video()->isPlaying()) << "the camera plays on from its own item";
    const long drawn = camera0->video()->drawnFrames();
    EXPECT_TRUE(waitUntil([&] { return camera0->video()->drawnFrames() > drawn + 2; }));
    EXPECT_TRUE(camera1->video()->isPlaying());
    EXPECT_TRUE(fromCopy1->video()->isPlaying()) << "another camera's copy is no business of the deletion";

    tree->removeChannel(2001); // the second camera's only item in the tree
    EXPECT_EQ(fromCopy1->channel(), nullptr);
    EXPECT_EQ(camera1->channel(), nullptr) << "its last item gone, every view of the camera closes";
    EXPECT_FALSE(camera1->video()->isPlaying());
    EXPECT_TRUE(camera0->video()->isPlaying());
    camera0->stopPreview(true);
}

// A playing cell dragged with the left button starts a cell drag; under the
// alternative wording a channel talk that runs keeps every cell in place.
TEST_F(Cell, ACellDragIsHeldWhileAChannelTalkRunsUnderTheAlternativeWording)
{
    struct Talks : YdPreviewCellTools {
        int open = 0;
        int openChannelTalkCount() override { return open; }
    } talks;
    ASSERT_TRUE(startDevice(1));
    openCell();
    int drags = 0;
    PreviewVideoFrame::setDragRunner([&](QDrag *drag) {
        drags += drag->mimeData()->hasFormat(QLatin1String(PreviewVideoFrame::dragFormat())) ? 1 : 0;
        return Qt::MoveAction;
    });
    YdPreviewCellTools::install(&talks);
    const struct {
        bool altWording;
        int talks;
        bool drags;
    } cases[] = {{false, 0, true}, {true, 0, true}, {false, 1, true}, {true, 1, false}};
    for (const auto &c : cases) {
        env.settings["build/altTourWording"] = c.altWording;
        talks.open = c.talks;
        const int before = drags;
        const QPoint from = frame->rect().center();
        QTest::mousePress(frame, Qt::LeftButton, {}, from);
        frame->setPressed(true); // as the wall does on the press
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 4, 0);
        QMouseEvent move(QEvent::MouseMove, to, frame->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &move);
        QTest::mouseRelease(frame, Qt::LeftButton, {}, to);
        EXPECT_EQ(drags - before, c.drags ? 1 : 0) << "alternative wording " << c.altWording << ", talks " << c.talks;
    }
    YdPreviewCellTools::install(nullptr);
    PreviewVideoFrame::setDragRunner(nullptr);
    env.settings.remove("build/altTourWording");
}

TEST_F(Cell, AlarmsActiveOnTheChannelShowOnceTheStreamRuns)
{
    ASSERT_TRUE(startDevice(1));
    channel(0)->setAlarmKind(0, true);
    channel(0)->setAlarmKind(9, true);
    openCell();
    EXPECT_EQ(frame->video()->overlayFlags(), (1u << 2) | (1u << 0)) << "motion and tamper";
    // A reopen starts from the channel's alarms of that moment.
    frame->video()->pauseStream(false);
    channel(0)->setAlarmKind(0, false);
    channel(0)->setAlarmKind(9, false);
    frame->video()->open(true);
    ASSERT_TRUE(waitUntil([&] { return frame->video()->session() != nullptr; }));
    EXPECT_EQ(frame->video()->overlayFlags(), 0u);
}

TEST(CellIcons, AlarmIconsLineUpFromTheTopRight)
{
    // Motion (bit 2) and PIR (bit 3) in a small cell: 20 pixels wide each,
    // y 5 to 31, the PIR icon left of the motion icon.
    const QList<QRect> r = PreviewVideo::alarmIconRects(180, 120, (1u << 2) | (1u << 3), 8);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], QRect(QPoint(155, 5), QPoint(174, 30)));
    EXPECT_EQ(r[1], QRect(QPoint(135, 5), QPoint(154, 30)));
    // A normal cell: 32-pixel icons touching, right to left.
    const QList<QRect> n = PreviewVideo::alarmIconRects(640, 480, 0x3, 8);
    ASSERT_EQ(n.size(), 2);
    EXPECT_EQ(n[0].width(), 32);
    EXPECT_EQ(n[1].right() + 1, n[0].left());
    EXPECT_TRUE(PreviewVideo::alarmIconRects(640, 480, 0, 8).isEmpty());
}

} // namespace

namespace {

TEST_F(Cell, ADragInsideAZoomedPictureZoomsIntoThePartShown)
{
    ASSERT_TRUE(startDevice(1));
    openCell();
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    PreviewVideo *v = frame->video();
    VideoScreen *s = v->surface();
    const int w = s->width(), h = s->height();
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    // Each drag a while after the previous release (a quick one is a click).
    auto drag = [&](QPoint from, QPoint to) {
        clock.advance(400);
        yd::test::mouseDrag(s, from, to);
    };
    v->OpenOrCloseZoom();
    ASSERT_TRUE(v->zoomOn());

    // The first drag selects a part of the whole picture.
    drag({20, 20}, {120, 100});
    const QRect first = v->zoomRect();
    EXPECT_EQ(first, QRect(20, 20, 100, 80));

    // The second is drawn over the zoomed part, which fills the surface: its
    // top-left quarter is the top-left quarter of the zoomed part.
    drag({1, 1}, {w / 2, h / 2});
    const QRect second = v->zoomRect();
    EXPECT_NEAR(second.left(), first.left(), 1);
    EXPECT_NEAR(second.top(), first.top(), 1);
    EXPECT_NEAR(second.width(), first.width() / 2, 2);
    EXPECT_NEAR(second.height(), first.height() / 2, 2);

    // A part that would come out under 10 pixels keeps the current zoom.
    drag({1, 1}, {30, 30});
    EXPECT_EQ(v->zoomRect(), second);

    v->OpenOrCloseZoom();
    EXPECT_TRUE(v->zoomRect().isEmpty());
}

} // namespace
