// The event playback pane over a simulated recorder whose channel 0
// recorded 2026-12-01 10:00:00 to 10:10:00: an event's snapshot, the clip
// around it played through the device object with pause, single frame,
// sound and stop, the end of the file, the device's logout, the relay's
// time limit, the playback statuses and the record copies of the search
// rows; and the requests it sends.

#include "../playback/playback_fixture.h"
#include "date_text.h"

#include "alarmprocesswidgets.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddevregistry.h"
#include "ydfaceplaybackwidget.h"
#include "ydvolumewidget.h"

#include "audio_sink.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

// Takes local time in the one fixed format the tests write, so its results compare directly with
// the pane's range and play times.
QDateTime local(const char *text) { return parseDateTime(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss"); }

// Returns raw JPEG bytes, not base64. JPEG is lossy, so tests compare the snapshot's data with
// this very array and not with the colour filled in here.
QByteArray pictureBytes()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(200, 80, 40));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

// ---- the requests ------------------------------------------------------------------

TEST(EventPlaybackRequests, SearchAndPlaybackFieldsFollowTheDeviceAndTheBuild)
{
    using O = YdFacePlaybackWidget::RequestOptions;
    // The last three members are expectations: the stream's text in both requests, whether the
    // search carries its two fusion fields, and the value of "detail info".
    struct Case {
        const char *name;
        O o;
        const char *stream;
        bool fusion, detail;
    };
    // The times are already padded: 10:02:55 to 10:03:07 is the window of an event from 10:03:00
    // to 10:03:02. The request builders must pass them on unchanged, without padding a second
    // time.
    O base;
    base.channel = 3;
    base.begin = "2026-12-01 10:02:55";
    base.end = "2026-12-01 10:03:07";
    // Each variant differs from the base in a single option, so a failing case points at that
    // option alone.
    O sub = base, tunnel = base, detail = base;
    sub.subStream = true;
    tunnel.tunnelOnly = true;
    detail.detailInfo = true;
    const QList<Case> cases{
        {"web-reachable recorder", base, "main stream", true, false},
        {"AI events from the sub stream", sub, "sub stream", true, false},
        {"reachable only through the SDK", tunnel, "main stream", false, false},
        {"detailed record results", detail, "main stream", true, true},
    };
    for (const Case &c : cases) {
        const QJsonObject s = YdFacePlaybackWidget::searchRequest(c.o);
        EXPECT_EQ(s.value("channel").toInt(), 3) << c.name;
        // 4294967295 is 2^32 - 1 and does not fit a signed int. toInt() would give its default of
        // 0 for it, so the value is read and compared as a double.
        EXPECT_EQ(s.value("record type").toDouble(), 4294967295.0) << c.name;
        EXPECT_EQ(s.value("record type ex").toArray(), QJsonArray{4294967295.0}) << c.name;
        EXPECT_EQ(s.value("stream type").toString(), c.stream) << c.name;
        EXPECT_EQ(s.value("begin time").toString(), "2026-12-01 10:02:55") << c.name;
        EXPECT_EQ(s.value("end time").toString(), "2026-12-01 10:03:07") << c.name;
        // For a device reached through the SDK both fields must be absent, not merely zero or
        // empty. That is why the keys are tested before any value is read.
        EXPECT_EQ(s.contains("fusion type"), c.fusion) << c.name;
        EXPECT_EQ(s.contains("record type arr"), c.fusion) << c.name;
        if (c.fusion) {
            EXPECT_EQ(s.value("fusion type").toInt(), 1) << c.name;
            EXPECT_EQ(s.value("record type arr").toArray(), QJsonArray{"all"}) << c.name;
        }
        // toBool() gives false for a missing key as well, so the cases without detail accept both
        // an absent field and an explicit false.
        EXPECT_EQ(s.value("detail info").toBool(), c.detail) << c.name;

        const QJsonObject p = YdFacePlaybackWidget::playbackRequest(c.o);
        EXPECT_EQ(p.value("stream type").toString(), c.stream) << c.name;
        EXPECT_EQ(p.value("begin time").toString(), "2026-12-01 10:02:55") << c.name;
        EXPECT_EQ(p.value("end time").toString(), "2026-12-01 10:03:07") << c.name;
        // A missing "sync play" would also read as false below, so this line first makes sure that
        // the field is there and is a boolean.
        EXPECT_TRUE(p.value("sync play").isBool()) << c.name;
        EXPECT_FALSE(p.value("sync play").toBool()) << c.name;
        EXPECT_FALSE(p.contains("fusion type")) << c.name;
    }
    for (int strategy : {0, 1, 2}) {
        O o = base;
        o.strategy = strategy;
        // The default of -1 tells a missing field from strategy 0. With the usual default of 0, a
        // request without "strategy" would pass the first round.
        EXPECT_EQ(YdFacePlaybackWidget::playbackRequest(o).value("strategy").toInt(-1), strategy);
    }
}

// The customer flags of the settings record choose the stream and the play
// strategy of the pane's requests; the other playback pages' switches do not.
TEST(EventPlaybackRequests, TheCustomersFlagsChooseTheStreamAndTheStrategy)
{
    // The members up to the options are what goes in, and the last two are what the pane must make
    // of it. deviceStream goes into the device's m_aiPlaybackStreamType.
    struct Case {
        const char *name;
        bool noAttendance, amber;
        int deviceStream;
        QList<PlaybackBuildOption> options;
        bool subStream;
        int strategy;
    };
    using B = PlaybackBuildOption;
    // The sub stream needs both halves: the no-attendance flag and a device value of 1. Either one
    // alone gives the main stream, as the first and third cases show. For the strategy, the amber
    // look alone gives 2, but together with CustomerProfileC the result is 1.
    const QList<Case> cases{
        {"standard build", false, false, 1, {}, false, 0},
        {"no attendance, the device asks for the sub stream", true, false, 1, {}, true, 0},
        {"no attendance, the device asks for nothing", true, false, 0, {}, false, 0},
        {"the single-frame label's switch is no stream choice", false, false, 1, {B::CustomerProfileA}, false, 0},
        {"strategy 1", false, false, 0, {B::CustomerProfileC}, false, 1},
        {"strategy 2", false, false, 0, {B::CustomerProfileF}, false, 2},
        {"the amber look plays by strategy 2", false, true, 0, {}, false, 2},
        {"strategy 1 is tested first", false, true, 0, {B::CustomerProfileC}, false, 1},
        {"the grey skin is no strategy of this pane", false, false, 0, {B::GreySkin}, false, 0},
    };
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_NE(settings, nullptr);
    // The settings object is shared by the whole process, so both flags are noted here and put
    // back after the loop. The loop uses EXPECT and not ASSERT, because an early return would skip
    // that and leave the last case's flags to later tests.
    const bool noAttendanceWas = settings->noAttendanceTabFlag, amberWas = settings->amberLook;
    TestPlaybackEnv env;
    // The environment lives on this test's stack. It has to be installed before the options are
    // asked for, and taken out again with nullptr before the function ends, or the installed
    // pointer would outlive it.
    YdPlaybackEnv::install(&env);
    DeviceIteminfo device(false);
    YdFacePlaybackWidget pane;
    // One pane and one device serve all cases, so requestOptions() has to read the flags, the
    // build options and the device at each call. Values kept from the pane's construction would
    // fail from the second case that differs.
    for (const Case &c : cases) {
        settings->noAttendanceTabFlag = c.noAttendance;
        settings->amberLook = c.amber;
        // Options are only ever inserted below, so without this a switch from one case would still
        // be set in the next.
        env.options.clear();
        for (B b : c.options)
            env.options.insert(int(b), true);
        device.m_aiPlaybackStreamType = c.deviceStream;
        const YdFacePlaybackWidget::RequestOptions o = pane.requestOptions(&device);
        EXPECT_EQ(o.subStream, c.subStream) << c.name;
        EXPECT_EQ(o.strategy, c.strategy) << c.name;
    }
    settings->noAttendanceTabFlag = noAttendanceWas;
    settings->amberLook = amberWas;
    YdPlaybackEnv::install(nullptr);
}

// ---- the pane over the simulated recorder ---------------------------------------------

// Notes the user value of the first playback status the pane gets, so that
// a test can hand it statuses of its own session.
class StatusUser : public QObject {
public:
    // Stays null until a playback status with a non-null user arrives, then keeps that first
    // value. Tests wait for it to become non-null before they build events of their own.
    void *user = nullptr;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The type is tested before the cast, since the filter sees all the pane's events and only
        // this kind is known here to be a QDevDataEvent. Returning false afterwards lets the pane
        // handle the status as usual.
        if (!user && int(e->type()) == DevEventType::RemotePlaybackStatus)
            user = static_cast<QDevDataEvent *>(e)->user;
        return false;
    }
};

// Adds a pane to the simulated recorder. The tests drive it through its buttons and then look at
// four places: the pane's own state, its signals, the toasts and logs in pbEnv, and the
// simulator's count of playbacks.
class EventPane : public PlaybackSim {
protected:
    // The base fixture comes first because the recorder is started through it, and the pane last
    // so that it finds everything in place. If an ASSERT fails here the test body does not run,
    // but TearDown() still does, with a pane that may be null.
    void SetUp() override
    {
        PlaybackSim::SetUp();
        // A second recording later that day.
        ASSERT_TRUE(startRecorder(2, QJsonArray{QJsonObject{{"channel", 0},
                                                            {"begin", "2026-12-01 10:20:00"},
                                                            {"end", "2026-12-01 10:30:00"},
                                                            {"type", 1}}}));
        pane = std::make_unique<YdFacePlaybackWidget>();
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    void TearDown() override
    {
        // The pane goes before the base fixture is torn down: destroying it during playback still
        // closes a session and writes a log line, which needs the device and the environment.
        // Resetting an empty pointer is harmless.
        pane.reset();
        PlaybackSim::TearDown();
    }
    // Asks the simulator afresh at each call for the playbacks it was told to start. The size
    // tells a new playback from a resumed one, and an empty array means that a search led to no
    // playback.
    QJsonArray plays() { return sim.command("sdk", "stats").value("record_plays").toArray(); }
    // Gives the pane the event and plays it until its picture is drawn.
    bool play(const char *start, const char *end)
    {
        // The times are those of the event itself. The pane widens them by five seconds on each
        // side, so a test expecting a certain window has to allow for that.
        pane->setPlaybackInfo(channel(0), local(start), local(end), pictureBytes());
        // The click starts a search, and playback follows once a record is found. So the session
        // opens some time after this call returns.
        QTest::mouseClick(pane->playButton(), Qt::LeftButton);
        // Both conditions are needed: the pane can count as playing before a frame has been drawn.
        // The result is false when twenty seconds pass without that, so callers wrap it in
        // ASSERT_TRUE.
        return waitUntil([&] { return pane->isPlaying() && pane->drawnFrames() > 0; }, 20000);
    }
    // Owned by the fixture and built anew for each test. A test may reset it early to see what
    // closing the pane does.
    std::unique_ptr<YdFacePlaybackWidget> pane;
};

TEST_F(EventPane, ItsSetUpAndTheEventWindowPaddedByFiveSeconds)
{
    EXPECT_EQ(pane->objectName(), "YdFacePlaybackWidget");
    EXPECT_EQ(pane->controlBar()->objectName(), "m_pFrameCtrFacePB");
    EXPECT_EQ(pane->snapshot()->objectName(), "m_pWidgetPic");
    EXPECT_EQ(pane->surface()->objectName(), "m_pWidgetVideo");
    EXPECT_EQ(pane->speedLabel()->objectName(), "faceCtrSpeed");
    EXPECT_TRUE(pane->snapshot()->playMark());
    EXPECT_TRUE(pane->snapshot()->isVisible());
    EXPECT_FALSE(pane->surface()->isVisible());
    // Before any event is given there is nothing to play or enlarge, so even play and full screen
    // are disabled. The tooltips must be there all the same.
    for (YdClientSvgPushBtn *b : {pane->playButton(), pane->pauseButton(), pane->stopButton(), pane->singleButton(),
                                  pane->soundButton(), pane->fullScreenButton()}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
    for (const char *image : {"playback/Controlbar_play", "playback/Controlbar_pause", "playback/Controlbar_stop",
                              "playback/Controlbar_single", "playback/Controlbar_mute", "playback/Controlbar_volume",
                              "playback/Controlbar_fullScreen"})
        EXPECT_TRUE(QFileInfo::exists(imagePath(QString::fromLatin1(image)))) << image << " is a skin picture";
    EXPECT_EQ(pane->soundImage(), "playback/Controlbar_mute");

    // An event of two seconds gets a window of twelve.
    const QByteArray pic = pictureBytes();
    // 10:03:00 less five seconds is 10:02:55, and 10:03:02 plus five is 10:03:07: 5 + 2 + 5 = 12
    // seconds.
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:02"), pic);
    EXPECT_EQ(pane->rangeBegin(), local("2026-12-01 10:02:55"));
    EXPECT_EQ(pane->rangeEnd(), local("2026-12-01 10:03:07"));
    EXPECT_EQ(pane->snapshot()->picData(), pic);
    // An event with a channel enables play and full screen. Pause stays disabled until something
    // plays.
    EXPECT_TRUE(pane->playButton()->isEnabled());
    EXPECT_TRUE(pane->fullScreenButton()->isEnabled());
    EXPECT_FALSE(pane->pauseButton()->isEnabled());
    QDir().mkpath(screenshotDir());
    EXPECT_TRUE(pane->grab().save(QDir(screenshotDir()).filePath("face_event_playback_snapshot.png")));

    // The program's style sheet colours the bar and the play-mode text.
    QFile qss(skinResourcePath("Trelmark_gray1", SkinQss, true));
    // Asserted, since a sheet that could not be read would be set as empty text and the colour
    // checks below would then fail for the wrong reason.
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    pane->setStyleSheet(QString::fromUtf8(qss.readAll()));
    pane->speedLabel()->setText(languageText(244));
    EXPECT_EQ(pane->controlBar()->grab().toImage().pixelColor(1, 1), QColor(32, 37, 41));
    EXPECT_EQ(pane->speedLabel()->palette().color(QPalette::WindowText), QColor("#f5f7f8"));
    pane->speedLabel()->clear();

    // A null channel is a valid call that empties the pane: the buttons enabled by the event go
    // back to disabled and the old snapshot is dropped, so that it is not taken for the next
    // event's.
    pane->setPlaybackInfo(nullptr, QDateTime(), QDateTime(), QByteArray());
    EXPECT_FALSE(pane->playButton()->isEnabled());
    EXPECT_FALSE(pane->fullScreenButton()->isEnabled());
    EXPECT_TRUE(pane->snapshot()->picData().isEmpty());
}

TEST_F(EventPane, EventPlaybackPlaysTheClipAroundTheEvent)
{
    // Taken before playing, because other sessions may be open already. The end of the test
    // compares with this number and not with zero.
    const int sessions = yd_dev_session_count();
    QSignalSpy total(pane.get(), &YdFacePlaybackWidget::UpdateTotalTimeSignal);
    QSignalSpy stopped(pane.get(), &YdFacePlaybackWidget::OnStopPlaySignal);
    ASSERT_TRUE(play("2026-12-01 10:03:00", "2026-12-01 10:03:40"));
    EXPECT_EQ(total.count(), 1);
    ASSERT_EQ(plays().size(), 1);
    EXPECT_EQ(plays().last().toObject().value("begin").toString(), "2026-12-01 10:02:55") << "five seconds before";
    EXPECT_EQ(plays().last().toObject().value("end").toString(), "2026-12-01 10:03:45") << "five seconds after";
    EXPECT_FALSE(pane->snapshot()->isVisible());
    EXPECT_TRUE(pane->surface()->isVisible());
    // Disabled while playing, so a second click cannot open another session. It comes back on
    // pause and after a single frame, where it means "go on".
    EXPECT_FALSE(pane->playButton()->isEnabled());
    for (YdClientSvgPushBtn *b : {pane->pauseButton(), pane->stopButton(), pane->singleButton(), pane->soundButton(),
                                  pane->fullScreenButton()})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(pbEnv.logs.contains(QStringLiteral("remote start %1").arg(channel(0)->row.ID)));

    // What was found and what plays.
    EXPECT_EQ(pane->foundBegin(), "2026-12-01 10:00:00");
    // These are the bounds of the whole recording the search found, not of the clip. The clip's
    // own bounds come from playableSpan().
    EXPECT_EQ(pane->foundEnd(), "2026-12-01 10:10:00");
    // The span is the overlap of recording and window. The later of 10:00:00 and 10:02:55 is the
    // begin. The earlier of 10:10:00 and 10:03:45 plus one second is the end, 10:03:46.
    QDateTime b, e;
    pane->playableSpan(b, e);
    EXPECT_EQ(b, local("2026-12-01 10:02:55")) << "not before the window";
    EXPECT_EQ(e, local("2026-12-01 10:03:46")) << "not after the window's end and a second";
    // The play time is invalid until the stream has delivered one, so it is waited for before the
    // range checks. Comparing an invalid time would say nothing about the clip.
    ASSERT_TRUE(waitUntil([&] { return pane->currentPlayTime().isValid(); }, 10000));
    EXPECT_EQ(pane->currentPlayTime().timeSpec(), Qt::LocalTime);
    EXPECT_GE(pane->currentPlayTime(), local("2026-12-01 10:02:55"));
    EXPECT_LE(pane->currentPlayTime(), local("2026-12-01 10:03:46"));
    // The surface has a playing state of its own, which may follow the pane's a little later,
    // hence a separate wait.
    ASSERT_TRUE(waitUntil([&] { return pane->surface()->isPlaying(); }, 10000)) << "the first picture was told";
    EXPECT_TRUE(pane->grab().save(QDir(screenshotDir()).filePath("face_event_playback.png")));

    // Pause, then play sends "normal" to the same session.
    QTest::mouseClick(pane->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->isPaused());
    EXPECT_TRUE(pane->playButton()->isEnabled());
    EXPECT_FALSE(pane->pauseButton()->isEnabled());
    // The same button starts and resumes. With a paused session it must go on with that session,
    // which the unchanged number of playbacks below confirms.
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->isPaused());
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_FALSE(pane->playButton()->isEnabled());
    EXPECT_EQ(plays().size(), 1) << "no new session";

    // Single frame shows its text; play goes on from it, not paused.
    QTest::mouseClick(pane->singleButton(), Qt::LeftButton);
    EXPECT_EQ(pane->speedLabel()->text(), languageText(244));
    // A single frame halts the clip in a way of its own, so play is offered again. The next click
    // must clear both the text and the halted state.
    EXPECT_TRUE(pane->playButton()->isEnabled());
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    EXPECT_TRUE(pane->speedLabel()->text().isEmpty());
    EXPECT_FALSE(pane->isPaused()) << "playing again after the single frame";

    QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->isPlaying());
    // Exactly one since the start of the test, so neither the pause nor the single frame was told
    // as a stop.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_TRUE(pane->snapshot()->isVisible());
    EXPECT_FALSE(pane->surface()->isVisible());
    EXPECT_FALSE(pane->surface()->isPlaying());
    EXPECT_TRUE(pane->playButton()->isEnabled());
    for (YdClientSvgPushBtn *b : {pane->pauseButton(), pane->stopButton(), pane->singleButton(), pane->soundButton()})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(pane->fullScreenButton()->isEnabled()) << "full screen is left as it was";
    // Stop forgets the span found. Without a stop, a later search would keep the old begin, as the
    // test with the second search shows.
    EXPECT_TRUE(pane->foundBegin().isEmpty());
    EXPECT_TRUE(pane->foundEnd().isEmpty());
    EXPECT_TRUE(pbEnv.logs.contains(QStringLiteral("remote stop %1").arg(channel(0)->row.ID)));
    // The session may close a little after the click has been handled, so the count is polled and
    // not read once.
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; })) << "the session closed";
}

TEST_F(EventPane, ClosingThePaneWhilePlayingEndsItsSessionAndLogsTheStop)
{
    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(play("2026-12-01 10:03:00", "2026-12-01 10:03:40"));
    const QString stop = QStringLiteral("remote stop %1").arg(channel(0)->row.ID);
    EXPECT_FALSE(pbEnv.logs.contains(stop));
    // Destroys the pane in the middle of playback. The stop must be logged by the time this
    // returns, as the next line does not wait, while the session gets time to close.
    pane.reset();
    EXPECT_TRUE(pbEnv.logs.contains(stop)) << "a start without its stop";
    EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; })) << "the session closed";
}

// A new event given to the pane while a clip plays: the clip's session is
// closed on its own device and its stop logged, whatever the new event is.
TEST_F(EventPane, ANewEventWhilePlayingClosesTheOpenSessionFirst)
{
    struct Case {
        const char *name;
        bool withChannel;
    } cases[] = {{"no channel", false}, {"the same channel, another window", true}};
    const QString stop = QStringLiteral("remote stop %1").arg(channel(0)->row.ID);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases write the same log text for the same channel. Without clearing, the first
        // case's stop would satisfy the second, and the count at the end would be two.
        pbEnv.logs.clear();
        const int sessions = yd_dev_session_count();
        QSignalSpy stopped(pane.get(), &YdFacePlaybackWidget::OnStopPlaySignal);
        ASSERT_TRUE(play("2026-12-01 10:03:00", "2026-12-01 10:03:40"));
        // Shows that a session was really open. Otherwise the return to the old count further down
        // would prove nothing.
        ASSERT_GT(yd_dev_session_count(), sessions);
        // No stop is clicked first: setPlaybackInfo() itself has to end the old clip before it
        // takes the new event. The checks on playing and on the signal follow without a wait, so
        // that must be done when it returns.
        pane->setPlaybackInfo(c.withChannel ? channel(0) : nullptr, local("2026-12-01 10:05:00"),
                              local("2026-12-01 10:05:10"), pictureBytes());
        EXPECT_FALSE(pane->isPlaying());
        EXPECT_EQ(stopped.count(), 1);
        EXPECT_TRUE(pbEnv.logs.contains(stop)) << "a start without its stop";
        EXPECT_TRUE(waitUntil([&] { return yd_dev_session_count() == sessions; })) << "the session closed";
        EXPECT_TRUE(pane->snapshot()->isVisible());
        EXPECT_FALSE(pane->surface()->isVisible());
        // With a channel the new event is ready to play. Without one there is nothing to start.
        EXPECT_EQ(pane->playButton()->isEnabled(), c.withChannel);
        // The old clip has been stopped already, so this further stop must not write a second log
        // line.
        QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
        EXPECT_EQ(pbEnv.logs.count(stop), 1) << "one stop for one start";
    }
}

// A recorder that refuses to play the clip, or cuts it after a second: the
// pane says so, keeps no session and goes back to the snapshot, with no
// playing state left.
TEST_F(EventPane, ARefusedOrCutPlaybackLeavesNoSessionAndSaysSo)
{
    struct Case {
        const char *name;
        QJsonObject config;
    } cases[] = {{"open failed", {{"play_open_code", QJsonObject{{"0", 305}}}}},
                 {"no authority", {{"play_open_code", QJsonObject{{"0", 310}}}}},
                 {"cut after a second", {{"play_status", QJsonObject{{"0", 301}}}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the click, because the recorder has to know its answer when the playback is
        // opened. Each case sets one key only.
        sim.command("sdk", "set", QJsonObject{{"config", c.config}});
        pbEnv.toasts.clear();
        const int sessions = yd_dev_session_count();
        pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:40"), pictureBytes());
        QTest::mouseClick(pane->playButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !pbEnv.toasts.isEmpty(); }, 15000)) << "no word of the failure";
        // Every toast must be marked as a failure. A success message mixed in would tell the user
        // that the clip had started.
        for (const auto &t : pbEnv.toasts)
            EXPECT_FALSE(t.success) << t.text.toStdString();
        // The pane's state and the session count can settle at different moments, so one wait
        // covers both.
        EXPECT_TRUE(waitUntil([&] { return !pane->isPlaying() && yd_dev_session_count() == sessions; }, 10000));
        EXPECT_TRUE(pane->snapshot()->isVisible());
        EXPECT_FALSE(pane->surface()->isVisible());
        EXPECT_TRUE(pane->playButton()->isEnabled());
        EXPECT_FALSE(pane->stopButton()->isEnabled());
        // Both keys are emptied after each case. A refusal left over from the second would keep
        // the third from ever opening, and so from being cut.
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"play_open_code", QJsonObject{}},
                                                                    {"play_status", QJsonObject{}}}}});
    }
}

TEST_F(EventPane, TheEndOfTheFileBringsTheSnapshotBack)
{
    QSignalSpy ended(pane.get(), &YdFacePlaybackWidget::FilePlayEndSignal);
    QSignalSpy stopped(pane.get(), &YdFacePlaybackWidget::OnStopPlaySignal);
    // The recording ends at 10:10:00: an event at its very end plays a few seconds.
    ASSERT_TRUE(play("2026-12-01 10:09:57", "2026-12-01 10:09:58"));
    // The padded window runs from 10:09:52 to 10:10:03, but the recording stops at 10:10:00. About
    // eight seconds are played before the file ends, which leaves ample room within the limit of
    // thirty.
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }, 30000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(stopped.count(), 1) << "stopped before the end was told";
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_TRUE(pane->snapshot()->isVisible());
    EXPECT_TRUE(pane->playButton()->isEnabled());
}

TEST_F(EventPane, NoRecordNoRightAndASecondSearchKeepingTheFirstBegin)
{
    // Counts over the whole test: it goes to one for the day without recordings and must stay
    // there for the searches that do find something.
    QSignalSpy none(pane.get(), &YdFacePlaybackWidget::NoVideoFileSignal);
    // A day without recording.
    pane->setPlaybackInfo(channel(0), local("2026-12-02 10:00:00"), local("2026-12-02 10:00:10"), pictureBytes());
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return none.count() > 0; }, 10000));
    EXPECT_TRUE(pbEnv.sawToast(languageText(151)));
    EXPECT_TRUE(plays().isEmpty());

    // Without the right the recording is found but nothing plays.
    pbEnv.denied << PlaybackRight::Playback;
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:10"), pictureBytes());
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    // No playback signal can be waited for when the right is missing, so the end of the search is
    // the sign that the pane has decided.
    ASSERT_TRUE(waitUntil([&] { return !pane->isSearching(); }, 10000));
    EXPECT_TRUE(pbEnv.sawToast(languageText(252)));
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_TRUE(pane->snapshot()->isVisible());
    EXPECT_TRUE(plays().isEmpty());
    // Still one: a missing right is reported by its own toast and not as a missing recording.
    EXPECT_EQ(none.count(), 1);
    EXPECT_EQ(pane->foundBegin(), "2026-12-01 10:00:00");

    // A second search without a stop between keeps the first begin found
    // and takes the end of its own last record.
    pbEnv.denied.clear();
    // The event lies in the recording from 10:20:00 to 10:30:00. A fresh search would find
    // 10:20:00 as its begin. Since no stop came between, 10:00:00 from the refused attempt stays,
    // and only the end moves to 10:30:00.
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:25:00"), local("2026-12-01 10:25:10"), pictureBytes());
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->isPlaying(); }, 20000));
    EXPECT_EQ(pane->foundBegin(), "2026-12-01 10:00:00");
    EXPECT_EQ(pane->foundEnd(), "2026-12-01 10:30:00");
}

// Hands the pane the first row of its next search, then gives it another
// event before that search ends.
class NewEventAfterTheFirstRow : public QObject {
public:
    // Called once, right after the pane has handled the first row and before the rest of its
    // search arrives. It must be set before the filter is installed, as it is called without a
    // check.
    std::function<void()> then;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Once done, the filter lets everything through. That also covers the event sent from
        // within this function, which passes through the filter a second time.
        if (m_done || int(e->type()) != DevEventType::RecordSearchByDay)
            return false;
        const QJsonDocument row = QJsonDocument::fromJson(static_cast<QDevDataEvent *>(e)->payload());
        // A payload that is no object, or an empty one, carries no record. It goes on to the pane
        // and the filter keeps waiting for a real row.
        if (!row.isObject() || row.object().isEmpty())
            return false;
        // Has to be set before the event is sent on. Otherwise the nested call would send it
        // again, without end.
        m_done = true;
        QCoreApplication::sendEvent(o, e);
        then();
        // The pane has had this row through sendEvent() already. Returning false would deliver it
        // a second time, now to the new event.
        return true;
    }

private:
    bool m_done = false;
};

TEST_F(EventPane, ARecordOfAnEventLetGoDoesNotPlayTheNextEventWithoutRecords)
{
    QSignalSpy none(pane.get(), &YdFacePlaybackWidget::NoVideoFileSignal);
    QSignalSpy total(pane.get(), &YdFacePlaybackWidget::UpdateTotalTimeSignal);
    NewEventAfterTheFirstRow filter;
    // Between the two recordings of the day.
    filter.then = [&] {
        // The padded window, 10:14:55 to 10:15:15, lies in the gap between the recordings that end
        // at 10:10:00 and begin at 10:20:00, so an honest search finds nothing.
        pane->setPlaybackInfo(channel(0), local("2026-12-01 10:15:00"), local("2026-12-01 10:15:10"), pictureBytes());
    };
    pane->installEventFilter(&filter);
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:10"), pictureBytes());
    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !pane->isSearching(); }, 10000));
    pane->removeEventFilter(&filter);
    // The search that was let go must end silently. Its result belongs to an event no longer
    // shown, so it may not report "no video" for the new one.
    EXPECT_EQ(none.count(), 0);

    QTest::mouseClick(pane->playButton(), Qt::LeftButton);
    // Waits for either outcome, so that a wrongly kept record shows up at once as a total-time
    // signal and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return none.count() > 0 || total.count() > 0; }, 10000));
    EXPECT_EQ(none.count(), 1) << "the new event has no record";
    EXPECT_EQ(total.count(), 0);
    EXPECT_TRUE(pbEnv.sawToast(languageText(151)));
    EXPECT_FALSE(pane->isPlaying());
    EXPECT_TRUE(plays().isEmpty());
}

TEST_F(EventPane, TheDevicesLogoutStopsItForTheDeviceOrItsChannel)
{
    // deviceOffset is added to the device's id, so 1 names a different device. A channel of -1
    // stands for the whole device, and other values for one channel.
    struct Case {
        const char *name;
        qint64 deviceOffset;
        int channel;
        bool stops;
    };
    const QList<Case> cases{
        {"another device", 1, -1, false},
        {"another channel of the device", 0, 1, false},
        {"the pane's channel", 0, 0, true},
        {"the whole device", 0, -1, true},
    };
    for (const Case &c : cases) {
        // The cases that must not stop the clip come first and share one playback with the third.
        // Only the fourth has to start again, because the third stopped it.
        if (!pane->isPlaying()) {
            ASSERT_TRUE(play("2026-12-01 10:04:00", "2026-12-01 10:04:30")) << c.name;
        }
        // The signal is emitted by hand and the state read straight afterwards, so the pane has to
        // react within the emit.
        emit device->DevLogout(qulonglong(device->m_id + c.deviceOffset), c.channel);
        EXPECT_EQ(pane->isPlaying(), !c.stops) << c.name;
    }
}

TEST_F(EventPane, SoundAndItsVolumeControl)
{
    ASSERT_TRUE(play("2026-12-01 10:05:00", "2026-12-01 10:05:30"));
    YdVolumeWidget *volume = pane->volumeControl();
    QTest::mouseClick(pane->soundButton(), Qt::LeftButton);
    EXPECT_TRUE(volume->isVisible());
    EXPECT_TRUE(pane->isVolumeOpen());
    // The volume control's position is compared in screen coordinates, so the button's corner is
    // mapped to them first. The control's top plus its height should meet the button's top edge.
    const QPoint button = pane->soundButton()->mapToGlobal(QPoint(0, 0));
    // Right above the button (the window system may add its frame of a few pixels).
    EXPECT_LE(qAbs(volume->pos().x() - button.x()), 4);
    EXPECT_LE(qAbs(volume->pos().y() + volume->height() - button.y()), 4);
    EXPECT_LT(volume->pos().y(), button.y());

    // The control's switch opens the session's sound.
    volume->openOrCloseSound();
    // The control's switch and the pane's sound state must agree, and the button's picture follows
    // them. All three are checked because each is kept separately.
    EXPECT_TRUE(volume->isOn());
    EXPECT_TRUE(pane->isSoundOn());
    EXPECT_EQ(pane->soundImage(), "playback/Controlbar_volume");
    pane->setVolumeResp(60);
    volume->openOrCloseSound();
    EXPECT_FALSE(pane->isSoundOn());
    EXPECT_EQ(pane->soundImage(), "playback/Controlbar_mute");

    // A second click on the button closes the control.
    QTest::mouseClick(pane->soundButton(), Qt::LeftButton);
    EXPECT_FALSE(volume->isVisible());
    EXPECT_FALSE(pane->isVolumeOpen());

    // Stop with the sound on switches the control off too.
    volume->openOrCloseSound();
    // The control was closed just before and is switched without being shown, so sound does not
    // depend on its being visible. The check makes sure that there is sound for the stop to turn
    // off.
    ASSERT_TRUE(pane->isSoundOn());
    QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(volume->isOn());
    EXPECT_FALSE(pane->isSoundOn());
    EXPECT_FALSE(volume->isVisible());

    // Without a session the button opens nothing.
    QTest::mouseClick(pane->soundButton(), Qt::LeftButton);
    // The stop above ended the session, so the click has no sound to control and must leave the
    // control closed.
    EXPECT_FALSE(pane->isVolumeOpen());
}

// The computer without a sound device refuses to open the clip's sound:
// the control goes back to off and the button stays mute, so that the
// control's next switch asks for sound again instead of opening it while
// saying "off".
TEST_F(EventPane, ARefusedSoundLeavesTheControlShowingWhatThePlayerDoes)
{
    // The sink factory is shared by the process. The destructor resets it even when an ASSERT
    // leaves the test early, so later tests do not inherit a computer without sound.
    struct SinkScope {
        ~SinkScope() { ydplay::setAudioSinkFactory({}); }
    } sinks;
    // A factory that returns null plays the part of the missing sound device.
    ydplay::setAudioSinkFactory([]() -> std::unique_ptr<ydplay::AudioSink> { return nullptr; });
    ASSERT_TRUE(play("2026-12-01 10:05:00", "2026-12-01 10:05:30"));
    YdVolumeWidget *volume = pane->volumeControl();
    QTest::mouseClick(pane->soundButton(), Qt::LeftButton);
    ASSERT_TRUE(volume->isVisible());
    // The steps build on each other. After the refusal the control must be back at off, so the
    // same click in the second step switches on. Had it stayed on, that click would switch off and
    // the expected states would all be reversed.
    const struct {
        const char *step;
        bool soundDevice;
        bool on;
        const char *image;
    } steps[] = {
        {"switched on without a sound device", false, false, "playback/Controlbar_mute"},
        {"switched on again once there is one", true, true, "playback/Controlbar_volume"},
        {"switched off", true, false, "playback/Controlbar_mute"},
        {"on again", true, true, "playback/Controlbar_volume"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // The working factory is in place before the click, since the sink is needed when the
        // sound is opened. The clip goes on playing throughout, so the pane must ask anew and not
        // remember the refusal.
        if (s.soundDevice)
            ydplay::setAudioSinkFactory([] { return std::make_unique<ydplay::NullAudioSink>(); });
        QTest::mouseClick(volume->soundButton(), Qt::LeftButton);
        EXPECT_EQ(pane->isSoundOn(), s.on);
        EXPECT_EQ(volume->isOn(), s.on);
        EXPECT_EQ(pane->soundImage(), QString::fromLatin1(s.image));
    }
}

TEST_F(EventPane, TheSnapshotAndTheButtonAskForFullScreen)
{
    QSignalSpy full(pane.get(), &YdFacePlaybackWidget::OnFullScreenReq);
    // The event has a channel but an empty picture, so it is the missing picture alone that keeps
    // the click from asking for full screen.
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:02"), QByteArray());
    QTest::mouseClick(pane->snapshot(), Qt::LeftButton);
    EXPECT_EQ(full.count(), 0) << "no picture, no full screen";
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:02"), pictureBytes());
    QTest::mouseClick(pane->snapshot(), Qt::LeftButton);
    EXPECT_EQ(full.count(), 1);
    // The button sends the same request as the picture, so one spy counts both: one from the
    // snapshot, one from here.
    QTest::mouseClick(pane->fullScreenButton(), Qt::LeftButton);
    EXPECT_EQ(full.count(), 2);
}

TEST_F(EventPane, TheRelayLimitStopsOnceAndOnlyTheMakersShortIds)
{
    // The limit needs all three: a relayed connection, the right prefix and a short id. The prefix
    // is matched regardless of case, as the lower-case id is limited. Eleven characters count as
    // short and twenty-three do not.
    struct Case {
        const char *name;
        QString p2p;
        bool relay, limited;
    };
    const QList<Case> cases{
        {"maker's id over the relay", "ydv12345678", true, true},
        {"maker's id, direct", "YDV12345678", false, false},
        {"a long id", "YDV12345678901234567890", true, false},
        {"another maker's id", "ABC12345678", true, false},
    };
    for (const Case &c : cases) {
        // The id and the relay flag are set before playing, because whether the timer runs is
        // settled by the time the clip plays.
        pbEnv.p2p = c.p2p;
        pbEnv.relay = c.relay;
        pbEnv.toasts.clear();
        ASSERT_TRUE(play("2026-12-01 10:06:00", "2026-12-01 10:06:30")) << c.name;
        EXPECT_EQ(pane->streamTimer().isActive(), c.limited) << c.name;
        if (c.limited) {
            // 300000 ms are five minutes, too long for a test, so the default is checked here and
            // a short limit is used below.
            EXPECT_EQ(pane->streamTimer().interval(), 300000) << c.name;
            EXPECT_TRUE(pane->streamTimer().isSingleShot()) << c.name;
            // A timer started with start() and no argument uses its current interval, so the limit
            // is shortened first. The cast is needed because the pane hands its timer out as
            // const.
            pane->setStreamLimitMs(50);
            // Restarted with the short limit, as a new playback would.
            const_cast<QTimer &>(pane->streamTimer()).start();
            ASSERT_TRUE(waitUntil([&] { return !pane->isPlaying(); }, 5000)) << c.name;
            ASSERT_FALSE(pbEnv.toasts.isEmpty()) << c.name;
            EXPECT_EQ(pbEnv.toasts.last().text, languageText(907)) << c.name;
            EXPECT_TRUE(pbEnv.toasts.last().isLong) << c.name;
            EXPECT_FALSE(pane->streamTimer().isActive()) << c.name << ": fires once";
            // The pane is shared by all cases, so the limit is put back for the next playback.
            pane->setStreamLimitMs(300000);
        } else {
            // Here nothing ends the clip by itself, so it is stopped to let the next case start
            // from an idle pane.
            QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
        }
    }
}

TEST_F(EventPane, PlaybackStatusesOfItsSession)
{
    // Destroyed at the end of the test, before the pane. Qt drops a destroyed filter from the
    // object it watches, so it need not be removed by hand.
    StatusUser statuses;
    pane->installEventFilter(&statuses);
    ASSERT_TRUE(play("2026-12-01 10:07:00", "2026-12-01 10:07:30"));
    // The first status may come later than the first drawn frame. Without this wait the crafted
    // events could carry a null user and be taken for another session's.
    ASSERT_TRUE(waitUntil([&] { return statuses.user != nullptr; }, 10000));
    struct Case {
        const char *name;
        const char *json;
        int toast;   // 0: none
    };
    // The status text is matched with its case: "device playback" brings toast 1038, while "Device
    // Playback" is just an unknown status and stays silent. An empty object brings the same text
    // as a search without records.
    const QList<Case> cases{
        {"empty status", "{}", 151},
        {"the recorder plays back", R"({"status":"device playback"})", 1038},
        {"another status", R"({"status":"Device Playback"})", 0},
    };
    for (const Case &c : cases) {
        pbEnv.toasts.clear();
        // Carries the user value noted from the pane's real session, which is what makes the pane
        // accept it as its own.
        QDevDataEvent e(DevEventType::RemotePlaybackStatus, c.json, statuses.user);
        QCoreApplication::sendEvent(pane.get(), &e);
        if (c.toast)
            EXPECT_TRUE(pbEnv.sawToast(languageText(c.toast))) << c.name;
        else
            EXPECT_TRUE(pbEnv.toasts.isEmpty()) << c.name;
        // None of these statuses ends the clip, not even the empty one that brings a toast.
        EXPECT_TRUE(pane->isPlaying()) << c.name;
    }
    // A status of a session the pane does not hold changes nothing.
    QDevDataEvent other(DevEventType::RemotePlaybackStatus, R"({"status":"file play end"})", nullptr);
    // The null user matches no session of the pane, so even a status that tells the end of the
    // file must leave the clip playing.
    QCoreApplication::sendEvent(pane.get(), &other);
    EXPECT_TRUE(pane->isPlaying());
}

TEST_F(EventPane, TheRecordCopiesOfSearchRowsAreReleasedAlsoForASearchLetGo)
{
    // Created before the search, so that it is in place when the first row's copy is released.
    NotedRecordCopies copies;
    QSignalSpy total(pane.get(), &YdFacePlaybackWidget::UpdateTotalTimeSignal);
    pane->setPlaybackInfo(channel(0), local("2026-12-01 10:03:00"), local("2026-12-01 10:03:10"), pictureBytes());
    pane->OnPlayBtnClick();
    // The signal tells that the row has been used, and by then its copy must be released. The
    // recording yields a single row, hence exactly one.
    ASSERT_TRUE(waitUntil([&] { return total.count() > 0; }, 10000));
    EXPECT_EQ(copies.released.size(), 1) << "the one row's copy";

    // A row of a search the pane let go (a new event came): its copy goes
    // back too, and it plays nothing.
    pane->OnStopBtnClick();
    // A made-up number in place of a real copy, so the test can find it in the released list
    // without mistaking it for the first row's.
    const quint64 late = NotedRecordCopies::kFirstCrafted + 7;
    const QByteArray row = QStringLiteral(R"({"time":"2026-12-01 10:00:00 - 2026-12-01 10:10:00","union flag":1,)"
                                          R"("rsp":%1,"size":84,"type":1})")
                               .arg(late)
                               .toLatin1();
    // The user value is a bare number cast to a pointer and belongs to no running search. The
    // event takes the row's characters, and the row outlives the sendEvent() below, which returns
    // after delivery.
    QDevDataEvent stale(DevEventType::RecordSearchByDay, row.constData(), reinterpret_cast<void *>(quintptr(-2)));
    QCoreApplication::sendEvent(pane.get(), &stale);
    EXPECT_TRUE(copies.released.contains(late));
    EXPECT_TRUE(pane->foundBegin().isEmpty()) << "a row of no running search finds nothing";
    // Still the one signal of the real search: the late row must not start a playback, though its
    // time span would have been a valid find.
    EXPECT_EQ(total.count(), 1);
}

} // namespace
