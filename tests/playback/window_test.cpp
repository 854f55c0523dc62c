// The playback window: its session against the simulated recorder (real
// pictures, the played time, seeking, the end of the play window, status
// texts, the relay allowance, a device logging out), the following of
// segments, selection, drops, the smart overlay's gestures and the render
// surface's idle picture.

#include "date_text.h"
#include "playback_fixture.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "video_surface.h"
#include "widget_playback_smartrect.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QWindow>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

QDateTime playedAt(const char *text) { return parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss"); }

void postStatus(Widget_Playback_Video *w, const QJsonObject &status, int kind = DevEventType::RemotePlaybackStatus)
{
    const QByteArray text = QJsonDocument(status).toJson(QJsonDocument::Compact);
    QDevDataEvent e(kind, text.constData(), w);
    QCoreApplication::sendEvent(w, &e);
}

class PlaybackWindowSim : public PlaybackSim {};

TEST_F(PlaybackWindowSim, PlaysTheRecordingWithMovingPicturesAndStopsQuietly)
{
    ASSERT_TRUE(startRecorder());
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows);
    w->show();
    const int sessions = yd_dev_session_count();
    ASSERT_TRUE(w->play());
    EXPECT_TRUE(w->m_open);
    EXPECT_EQ(w->m_playState, 2);
    EXPECT_TRUE(one.rows.playState(0));
    EXPECT_EQ(yd_dev_session_count(), sessions + 1);
    EXPECT_EQ(pbEnv.logs, QStringList{"remote start 1000"});
    // The player draws the recording: the pictures change from second to second.
    QImage first;
    ASSERT_TRUE(waitUntil([&] {
        first = grabSurface(w);
        return w->videoSurface()->isPlaying() && distinctColours(first) > 8;
    }, 20000));
    ASSERT_TRUE(waitUntil([&] { return grabSurface(w) != first; }, 10000)) << "the picture moves";
    // The played time comes back once a second, into the label and the row.
    ASSERT_TRUE(waitUntil([&] { return w->timeLabel()->text().startsWith("2026-12-01 10:00"); }, 10000));
    EXPECT_GE(one.rows.curTime(0), QTime(10, 0, 0));
    grabSurface(w);
    w->grab().save(screenshotDir() + "/playback_window.png");

    // A second play changes nothing.
    void *handle = w->m_session;
    EXPECT_TRUE(w->play());
    EXPECT_EQ(w->m_session, handle);
    EXPECT_EQ(yd_dev_session_count(), sessions + 1);

    QSignalSpy stops(w, &Widget_Playback_Video::stopRepeatVistorPlaybackSig);
    w->stop();
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(w->m_open);
    EXPECT_EQ(w->m_session, nullptr);
    EXPECT_EQ(w->m_playState, 0);
    EXPECT_EQ(w->timeLabel()->text(), "0000-00-00 00:00:00");
    EXPECT_FALSE(one.rows.playState(0));
    EXPECT_EQ(one.rows.curTime(0), QTime(0, 0, 0));
    EXPECT_GE(w->savedPosition(), QTime(10, 0, 0)) << "the position of the stop is kept for resume";
    EXPECT_TRUE(w->stoppedAfterOpen());
    EXPECT_EQ(yd_dev_session_count(), sessions);
    EXPECT_EQ(pbEnv.logs.last(), "remote stop 1000");
    // Nothing of the closed session reaches the window.
    QTest::qWait(1500);
    EXPECT_EQ(w->timeLabel()->text(), "0000-00-00 00:00:00");
    EXPECT_FALSE(w->videoSurface()->isPlaying());
    // A stop of a closed window only forgets that it was open.
    w->stop();
    EXPECT_FALSE(w->stoppedAfterOpen());
    EXPECT_EQ(stops.count(), 1);
}

TEST_F(PlaybackWindowSim, SeekingShowsTheRecordingAtThatTime)
{
    ASSERT_TRUE(startRecorder());
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows);
    w->show();
    // A closed window opens on a seek.
    w->seekTo(QTime(10, 6, 0));
    ASSERT_TRUE(w->m_open);
    ASSERT_TRUE(waitUntil([&] { return w->timeLabel()->text().startsWith("2026-12-01 10:06"); }, 15000))
        << w->timeLabel()->text().toStdString();
    // A time the row refuses does nothing.
    one.rows.clearRecords(0);
    w->seekTo(QTime(10, 2, 0));
    QTest::qWait(1500);
    EXPECT_TRUE(w->timeLabel()->text().startsWith("2026-12-01 10:0"));
    EXPECT_FALSE(w->timeLabel()->text().startsWith("2026-12-01 10:02"));
    w->stop();
}

// Every picture of the clip as ffmpeg decodes it, in order, at the clip's size.
std::vector<QImage> clipFrames(const QString &clipDir)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "h264", "-framerate", "25", "-i",
                            clipDir + "/clip.h264", "-f", "image2pipe", "-c:v", "ppm", "pipe:1"});
    std::vector<QImage> frames;
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return frames;
    const QByteArray all = ffmpeg.readAllStandardOutput();
    // Each picture is "P6 <w> <h> 255" and w x h x 3 bytes.
    int at = 0;
    while (at < all.size()) {
        int fields[3] = {0, 0, 0};
        int p = at + 2;
        for (int &f : fields) {
            while (p < all.size() && std::isspace(uchar(all[p])))
                ++p;
            while (p < all.size() && std::isdigit(uchar(all[p])))
                f = f * 10 + (all[p++] - '0');
        }
        const int end = p + 1 + fields[0] * fields[1] * 3;
        if (!all.mid(at, 2).startsWith("P6") || fields[0] <= 0 || fields[1] <= 0 || end > all.size())
            return {};
        frames.push_back(QImage::fromData(all.mid(at, end - at), "PPM"));
        at = end;
    }
    return frames;
}

// Mean absolute difference per colour channel of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (x.width() * x.height() * 3);
}

// The clip's picture that the drawn one is, and how far it is from it.
std::pair<int, double> nearestFrame(const QImage &drawn, const std::vector<QImage> &frames)
{
    const QImage small = drawn.scaled(frames.front().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::pair<int, double> best{-1, 1e9};
    for (size_t i = 0; i < frames.size(); ++i) {
        const double d = meanDifference(small, frames[i]);
        if (d < best.second)
            best = {int(i), d};
    }
    return best;
}

// The time of the picture the window's player shows now, as the device
// session tells it.
QDateTime playedNow(Widget_Playback_Video *w)
{
    char text[64] = {};
    if (!w->m_dev || !w->m_session || w->m_dev->getPlayedTimeText(w->m_session, text, sizeof text - 1) != 0)
        return {};
    return playedAt(text);
}

// The player's surface inside the window's render surface.
ydplay::VideoSurface *playerSurface(Widget_Playback_Video *w)
{
    for (QWidget *child : w->videoSurface()->findChildren<QWidget *>())
        if (auto *surface = dynamic_cast<ydplay::VideoSurface *>(child))
            return surface;
    return nullptr;
}

// A seek lands on the picture of that second: the first picture the window
// draws after it is the recorded clip's frame of the sought second, as ffmpeg
// decodes the very clip the device sends.
TEST_F(PlaybackWindowSim, TheFirstPictureAfterASeekIsTheClipsFrameOfThatSecond)
{
    ASSERT_TRUE(startRecorder());
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows);
    w->resize(320, 240);
    w->show();
    ASSERT_TRUE(w->play());
    ASSERT_TRUE(waitUntil([&] { return w->videoSurface()->isPlaying() && w->drawnFrames() > 0; }, 20000));
    const QString clipDir =
        sim.command("sdk", "stats").value("record_clips").toObject().value("h264").toString();
    ASSERT_FALSE(clipDir.isEmpty()) << "the device tells where its clip lies";
    const std::vector<QImage> frames = clipFrames(clipDir);
    // 4 s at 25 pictures a second, looped from 10:00:00.
    ASSERT_EQ(frames.size(), 100u);
    ydplay::VideoSurface *surface = playerSurface(w);
    ASSERT_NE(surface, nullptr);
    // The seek comes while the old stream plays the clip's first two seconds
    // (its played time says where it is; the clip loops every 4 s, so a busy
    // machine that looks late finds them again), so that a picture of the old
    // stream shown after the seek cannot pass for one of the sought second.
    ASSERT_TRUE(waitUntil([&] {
        const QDateTime t = playedNow(w);
        const int second = QTime(10, 0, 0).secsTo(t.time());
        return t.date() == QDate(2026, 12, 1) && second >= 0 && second % 4 < 2;
    }, 15000)) << formatDateTime(playedNow(w), QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
    // 10:06:03 is 363 s in: the clip's frame 9075 mod 100 = 75, its second 3.
    w->seekTo(QTime(10, 6, 3));
    // The window's first picture after the seek is the first one its surface
    // presents once the seek has returned, grabbed as it comes: told apart by
    // what the window looks like, a picture looked at while the last look was
    // still being compared with the clip (a good part of a second on a busy
    // machine) had already moved on, into the next second and the next loop.
    const int presentedBefore = surface->presented();
    ASSERT_TRUE(waitUntil([&] { return surface->presented() > presentedBefore; }, 15000));
    const std::pair<int, double> first = nearestFrame(grabSurface(w), frames);
    // Frames 75 to 99 are the clip's second 3; the window's picture comes
    // within a few frames of the seek's first.
    EXPECT_GE(first.first, 75) << "the first picture after the seek";
    EXPECT_LT(first.first, 100) << "the first picture after the seek";
    EXPECT_LT(first.second, 12.0) << "drawn as ffmpeg decodes it";
    QDir().mkpath(screenshotDir());
    grabSurface(w).save(screenshotDir() + "/playback_seek_first_picture.png");
    w->stop();
}

TEST_F(PlaybackWindowSim, ThePlayWindowsEndStopsTheWindow)
{
    ASSERT_TRUE(startRecorder());
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows, 0, "2026-12-01 10:00:00", "2026-12-01 10:00:03");
    w->show();
    ASSERT_TRUE(w->play());
    ASSERT_TRUE(waitUntil([&] { return !w->m_open; }, 20000)) << "a played time one second before the end stops";
    EXPECT_EQ(w->m_session, nullptr);
}

// The window asks for ten minutes, the recorder has three seconds: the
// stream's end stops the window long before its own end time would.
TEST_F(PlaybackWindowSim, TheRecordingsEndStopsTheWindowAndTellsTheOwner)
{
    ASSERT_TRUE(startRecorder(2, QJsonArray{QJsonObject{{"channel", 1}, {"begin", "2026-12-01 10:00:00"},
                                                        {"end", "2026-12-01 10:00:03"}, {"type", 1}}}));
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows, 1);
    w->show();
    const int sessions = yd_dev_session_count();
    QSignalSpy other(w, &Widget_Playback_Video::otherClientPbNow);
    ASSERT_TRUE(w->play());
    ASSERT_TRUE(waitUntil([&] { return w->videoSurface()->isPlaying(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return !w->m_open; }, 20000)) << "the end of the recording stops the window";
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(w->m_session, nullptr);
    EXPECT_FALSE(w->videoSurface()->isPlaying());
    EXPECT_EQ(w->timeLabel()->text(), "0000-00-00 00:00:00");
    EXPECT_GE(w->savedPosition(), QTime(10, 0, 1)) << "it played the recording first";
    EXPECT_EQ(yd_dev_session_count(), sessions) << "the session is closed";
    EXPECT_EQ(pbEnv.logs.last(), "remote stop 1001");
}

// The operator moves the window to another channel as the recording of the
// first one ends: the first session's end, delivered after its close, leaves
// the second playing; the second's own end stops it.
TEST_F(PlaybackWindowSim, TheLateEndOfTheSessionBeforeLeavesTheNextOnePlaying)
{
    ASSERT_TRUE(startRecorder(3, QJsonArray{QJsonObject{{"channel", 1}, {"begin", "2026-12-01 10:00:00"},
                                                        {"end", "2026-12-01 10:00:03"}, {"type", 1}},
                                            QJsonObject{{"channel", 2}, {"begin", "2026-12-01 10:00:00"},
                                                        {"end", "2026-12-01 10:00:04"}, {"type", 1}}}));
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows, 1);
    w->show();
    const int sessions = yd_dev_session_count();
    QSignalSpy other(w, &Widget_Playback_Video::otherClientPbNow);
    void *second = nullptr;
    ActBeforeTheEnd next(w, DevEventType::RemotePlaybackStatus, [&] {
        w->stop();
        prepare(w, one.rows, 2);
        if (w->play())
            second = w->m_session;
    });
    ASSERT_TRUE(w->play());
    ASSERT_TRUE(waitUntil([&] { return next.acted; }, 20000)) << "no end of the first session";
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w->m_open) << "the first session's end stopped the second";
    EXPECT_EQ(w->m_session, second);
    EXPECT_EQ(w->getChannel(), channel(2));
    EXPECT_EQ(other.count(), 0);

    ASSERT_TRUE(waitUntil([&] { return !w->m_open; }, 20000)) << "no end of the second session";
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(yd_dev_session_count(), sessions);
}

TEST_F(PlaybackWindowSim, PlayRefusesWhatItCannotPlay)
{
    ASSERT_TRUE(startRecorder());
    struct Case {
        const char *name;
        bool channel, segments, right, remote;
        int toast; // text id, 0 for none
    };
    const Case cases[] = {
        {"no channel", false, true, true, true, 0},
        {"no segment on the row", true, false, true, true, 0},
        {"no playback right", true, true, false, true, 252},
        {"no right for local files", true, true, false, false, 252},
    };
    for (const Case &c : cases) {
        OneWindow one;
        Widget_Playback_Video *w = one.window.get();
        pbEnv.toasts.clear();
        pbEnv.denied.clear();
        if (!c.right)
            pbEnv.denied << (c.remote ? PlaybackRight::Playback : PlaybackRight::LocalPlayback);
        w->setRecordMode(c.remote);
        if (c.channel)
            prepare(w, one.rows);
        if (!c.segments)
            one.rows.clearRecords(0);
        const int sessions = yd_dev_session_count();
        EXPECT_FALSE(w->play()) << c.name;
        EXPECT_EQ(yd_dev_session_count(), sessions) << c.name;
        EXPECT_EQ(pbEnv.toasts.size(), c.toast ? 1 : 0) << c.name;
        if (c.toast && !pbEnv.toasts.isEmpty()) {
            EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast)) << c.name;
        }
    }
}

TEST_F(PlaybackWindowSim, StatusTextsStopTheWindowAsTheyMean)
{
    ASSERT_TRUE(startRecorder());
    struct Case {
        const char *name;
        QString status;
        bool sync;
        bool stays;
        int toast;
        int otherClient;
    };
    const Case cases[] = {
        {"bandwidth", "not enough bandwidth", false, false, 1318, 0},
        {"bandwidth in sync", "not enough bandwidth", true, false, 1318, 0},
        {"file end", "file play end", false, false, 0, 1},
        {"file end in sync: the owner ends it", "file play end", true, true, 0, 0},
        {"another client", "device playback", false, false, 1038, 1},
        {"another client in sync", "device playback", true, true, 1038, 0},
        {"decoder", "create decoder failed", false, false, 1117, 1},
        {"no data", "record no data", false, true, 0, 0},
        {"render", "render picture", false, true, 0, 0},
        {"refused open", "open stream failed", false, false, 895, 0},
        {"refused open in sync: the owner ends it", "open stream failed", true, true, 895, 0},
        {"no right", "no authority", false, false, 180, 0},
        {"too many playbacks", "max playback number", false, false, 282, 0},
    };
    for (const Case &c : cases) {
        OneWindow one;
        Widget_Playback_Video *w = one.window.get();
        prepare(w, one.rows);
        w->m_sync = c.sync;
        ASSERT_TRUE(w->play()) << c.name;
        pbEnv.toasts.clear();
        QSignalSpy other(w, &Widget_Playback_Video::otherClientPbNow);
        void *session = w->m_session;
        postStatus(w, QJsonObject{{"status", c.status}});
        EXPECT_EQ(w->m_open, c.stays) << c.name;
        EXPECT_EQ(other.count(), c.otherClient) << c.name;
        EXPECT_EQ(pbEnv.toasts.size(), c.toast ? 1 : 0) << c.name;
        if (c.toast && !pbEnv.toasts.isEmpty()) {
            EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast)) << c.name;
        }
        // In sync mode the owner closes the session of a stopped member.
        w->m_sync = false;
        w->stop();
        device->connection()->closeRemotePlayback(session);
    }
}

// The same statuses as the recorder sends them through the device layer.
TEST_F(PlaybackWindowSim, TheRecordersStatusesEndThePlayback)
{
    QJsonArray records;
    for (int ch = 1; ch < 3; ++ch)
        records.append(QJsonObject{{"channel", ch}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                                   {"type", 1}});
    pbEnv.folder = dir.path();
    for (int ch = 3; ch < 6; ++ch)
        records.append(QJsonObject{{"channel", ch}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                                   {"type", 1}});
    ASSERT_TRUE(startDevice(6, QJsonObject{{"records", records},
                                           {"play_status", QJsonObject{{"1", 306}, {"2", 308}}},
                                           {"play_open_code", QJsonObject{{"3", 305}, {"4", 310}, {"5", 325}}}}));
    struct Case {
        const char *name;
        int channel;
        int toast;
        int otherClient;
    };
    const Case cases[] = {
        {"another client plays back", 1, 1038, 1},
        {"the bandwidth ran out", 2, 1318, 0},
        {"the open is refused", 3, 895, 0},
        {"no right to play back", 4, 180, 0},
        {"too many playbacks", 5, 282, 0},
    };
    for (const Case &c : cases) {
        OneWindow one;
        Widget_Playback_Video *w = one.window.get();
        prepare(w, one.rows, c.channel);
        w->show();
        pbEnv.toasts.clear();
        QSignalSpy other(w, &Widget_Playback_Video::otherClientPbNow);
        ASSERT_TRUE(w->play()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !w->m_open; }, 20000)) << c.name;
        EXPECT_EQ(other.count(), c.otherClient) << c.name;
        EXPECT_EQ(pbEnv.toasts.size(), c.toast ? 1 : 0) << c.name;
        if (c.toast && !pbEnv.toasts.isEmpty()) {
            EXPECT_EQ(pbEnv.toasts.first().text, languageText(c.toast)) << c.name;
        }
    }
}

TEST_F(PlaybackWindowSim, APortraitStreamAsksForThePictureProportion)
{
    ASSERT_TRUE(startRecorder());
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows);
    ASSERT_TRUE(w->play());
    struct Case {
        int height, width;
        bool portrait;
    };
    for (const Case &c : {Case{1080, 1920, false}, Case{1920, 1080, true}}) {
        w->m_portrait = false;
        w->m_proportion = 3;
        const QString info = QString::fromUtf8(QJsonDocument(QJsonObject{{"frame_info", QJsonObject{{"height", c.height},
                                                                                                    {"width", c.width}}}})
                                                   .toJson(QJsonDocument::Compact));
        postStatus(w, QJsonObject{{"status", info}});
        EXPECT_EQ(w->m_portrait, c.portrait) << c.height;
        EXPECT_EQ(w->m_proportion, c.portrait ? 1 : 3) << c.height;
        EXPECT_EQ(w->m_prevProportion, c.portrait ? 3 : w->m_prevProportion);
        EXPECT_TRUE(w->m_open);
    }
    w->stop();
}

// The relay allowance of short P2P ids: five minutes of playback, and a
// stop ends the allowance of that session.
TEST_F(PlaybackWindowSim, TheRelayLimitRunsForShortRelayIdsAndEndsWithTheStop)
{
    ASSERT_TRUE(startRecorder());
    struct Case {
        const char *name;
        QString id;
        bool relay;
        bool limited;
    };
    const Case cases[] = {
        {"19 characters in relay mode", "ydv1234567890123456", true, true},
        {"20 characters", "YDV12345678901234567", true, false},
        {"P2P mode", "YDV1234567890123456", false, false},
        {"another prefix", "ABC1234567890123456", true, false},
    };
    for (const Case &c : cases) {
        pbEnv.p2p = c.id;
        pbEnv.relay = c.relay;
        OneWindow one;
        Widget_Playback_Video *w = one.window.get();
        prepare(w, one.rows);
        ASSERT_TRUE(w->play()) << c.name;
        EXPECT_EQ(w->relayLimitActive(), c.limited) << c.name;
        w->stop();
        EXPECT_FALSE(w->relayLimitActive()) << c.name << ": the stop cancels the limit";
    }
}

TEST_F(PlaybackWindowSim, ALoggedOutDeviceStopsItsWindowsOnly)
{
    ASSERT_TRUE(startRecorder(2));
    OneWindow one;
    Widget_Playback_Video *w = one.window.get();
    prepare(w, one.rows);
    ASSERT_TRUE(w->play());
    QSignalSpy state(w, &Widget_Playback_Video::updatePbPlayState);
    w->stopPlayBackStream(8, -1); // another device
    w->stopPlayBackStream(7, 1);  // another channel of the device
    EXPECT_TRUE(w->m_open);
    EXPECT_EQ(state.count(), 0);
    emit device->DevLogout(7, -1);
    EXPECT_FALSE(w->m_open);
    EXPECT_EQ(w->getChannel(), nullptr);
    EXPECT_EQ(one.rows.recordCount(0), 0);
    EXPECT_FALSE(w->hasRecords());
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(pbEnv.stoppedMarks, QStringList{"7 0"});
}

// ---- without a device ---------------------------------------------------------------------

class PlaybackWindow : public ::testing::Test {
protected:
    TestPlaybackEnv env;
};

TEST_F(PlaybackWindow, FollowsTheSegmentsOfItsRow)
{
    struct Step {
        const char *played;
        bool jumped;
        const char *next; // null: no next begin expected
    };
    struct Case {
        const char *name;
        QList<QPair<QString, QString>> segments;
        QList<Step> steps;
    };
    const Case cases[] = {
        {"a gap is jumped",
         {{"2026-12-01 08:00:00", "2026-12-01 09:00:00"}, {"2026-12-01 10:00:00", "2026-12-01 11:00:00"}},
         {{"2026-12-01 08:30:00", false, nullptr},
          {"2026-12-01 09:00:00", false, nullptr},
          {"2026-12-01 09:00:00", true, "2026-12-01 10:00:00"},
          {"2026-12-01 10:30:00", false, nullptr}}},
        {"adjacent segments are not a jump",
         {{"2026-12-01 08:00:00", "2026-12-01 09:00:00"}, {"2026-12-01 09:00:00", "2026-12-01 10:00:00"}},
         {{"2026-12-01 08:59:00", false, nullptr},
          {"2026-12-01 09:00:00", false, nullptr},
          {"2026-12-01 09:00:01", false, "2026-12-01 09:00:00"}}},
        {"before the first segment",
         {{"2026-12-01 08:00:00", "2026-12-01 09:00:00"}},
         {{"2026-12-01 07:00:00", true, "2026-12-01 08:00:00"}}},
        {"past the last segment", {{"2026-12-01 08:00:00", "2026-12-01 09:00:00"}},
         {{"2026-12-01 09:30:00", false, nullptr}}},
    };
    for (const Case &c : cases) {
        OneWindow one;
        for (const auto &s : c.segments)
            one.rows.setRecordInfo(0, segment(s.first, s.second));
        for (const Step &s : c.steps) {
            QDateTime next;
            EXPECT_EQ(one.window->nextSegment(playedAt(s.played), &next), s.jumped) << c.name << " at " << s.played;
            if (s.next) {
                EXPECT_EQ(next, playedAt(s.next)) << c.name << " at " << s.played;
            }
        }
    }
}

TEST_F(PlaybackWindow, SelectionMovesTheBorderAndTellsTheSpeed)
{
    Widget_Playback_Video *current = nullptr;
    Widget_Playback_Video a(nullptr, &current), b(nullptr, &current);
    a.setWindowIndex(0);
    b.setWindowIndex(1);
    EXPECT_EQ(b.nameLabel()->text(), languageText(310) + " 2");
    QSignalSpy index(&b, &Widget_Playback_Video::curIndexChanged);
    QSignalSpy speed(&b, &Widget_Playback_Video::updateVideoSpeed);
    a.setSelected(true);
    EXPECT_EQ(current, &a);
    b.m_fastStep = 7;
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(current, &b);
    EXPECT_TRUE(a.styleSheet().contains("rgb(0,0,0)"));
    EXPECT_TRUE(b.styleSheet().contains("rgb(255,153,0)"));
    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.first().first().toInt(), 1);
    ASSERT_EQ(speed.count(), 1);
    EXPECT_EQ(speed.first().first().toUInt(), 7u);
    b.m_singleFrame = true;
    b.setSelected();
    EXPECT_EQ(speed.last().first().toUInt(), 10u);
    b.setSelected(false);
    EXPECT_EQ(current, nullptr);
    // A window of the fisheye playback keeps out of the selection.
    Widget_Playback_Video fish(nullptr, &current);
    fish.m_fisheyeDialog = true;
    fish.setSelected(true);
    EXPECT_EQ(current, nullptr);
}

QMimeData *windowDrag(quint64 id)
{
    auto *data = new QMimeData;
    data->setData("plaback-video-drag", QByteArray(reinterpret_cast<const char *>(&id), 8));
    return data;
}

bool drop(QWidget *target, QMimeData *data)
{
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 30), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent e(QPointF(10, 30), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    e.setAccepted(false);
    QCoreApplication::sendEvent(target, &e);
    return e.isAccepted();
}

// A dragged window travels by its id, resolved among the windows of the
// same owner: an id of another page's window, or bytes from outside, swap
// nothing.
TEST_F(PlaybackWindow, DropsSwapOnlyWindowsOfTheSameOwner)
{
    Widget_Playback_Video *current = nullptr, *otherCurrent = nullptr;
    Widget_Playback_Video a(nullptr, &current), b(nullptr, &current), stranger(nullptr, &otherCurrent);
    b.show(); // a shown window registers as a drop site
    QSignalSpy swaps(&b, &Widget_Playback_Video::changeFramPosition);
    struct Case {
        const char *name;
        QMimeData *data;
        bool accepted;
        int swaps;
    };
    std::unique_ptr<QMimeData> shortData(new QMimeData);
    shortData->setData("plaback-video-drag", QByteArray(4, '\1'));
    const quint64 address = quint64(quintptr(&a)); // what a drag of the raw address would carry
    const Case cases[] = {
        {"a window of the owner", windowDrag(a.windowId()), true, 1},
        {"itself", windowDrag(b.windowId()), true, 0},
        {"another owner's window", windowDrag(stranger.windowId()), false, 0},
        {"an address", windowDrag(address), false, 0},
        {"short data", shortData.release(), false, 0},
    };
    for (const Case &c : cases) {
        swaps.clear();
        EXPECT_EQ(drop(&b, c.data), c.accepted) << c.name;
        EXPECT_EQ(swaps.count(), c.swaps) << c.name;
        if (c.swaps && swaps.count() == c.swaps) {
            EXPECT_EQ(swaps.first().at(0).value<Widget_Playback_Video *>(), &a);
            EXPECT_EQ(swaps.first().at(1).value<Widget_Playback_Video *>(), &b);
        }
        delete c.data;
    }
    // A tree payload that does not come from the channel tree is refused.
    QSignalSpy searches(&b, qOverload<ydChannelData *, QWidget *, bool>(&Widget_Playback_Video::searhRequest));
    ydChannelData channel;
    auto *tree = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(3) << quint64(quintptr(&channel));
    tree->setData("DragedIndex", bytes);
    EXPECT_FALSE(drop(&b, tree));
    EXPECT_EQ(searches.count(), 0);
    EXPECT_TRUE(env.marks.isEmpty());
    delete tree;
}

// A drop from the channel tree names its channel or device by id: the window
// looks it up in the tree behind the view (through its proxy), so an id the
// tree does not know, or an address, reaches nothing.
TEST_F(PlaybackWindow, TreeDropsAreResolvedByIdInTheTree)
{
    QList<ydChannelData *> channels;
    for (int i = 0; i < 2; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 1000 + i;
        ch->row.DeviceID = 7;
        ch->row.GroupID = 70;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("CH%1").arg(i + 1);
        channels << ch;
    }
    std::unique_ptr<ydTreeModel> tree = previewtest::makeSimTree(channels, true);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(tree.get());
    Widget_Playback_Video *current = nullptr;
    Widget_Playback_Video w(nullptr, &current);
    // The pointers the signals carry, as they are (they are not meta types).
    QList<ydChannelData *> searches;
    QList<ydGroupData *> devices;
    QObject::connect(&w, qOverload<ydChannelData *, QWidget *, bool>(&Widget_Playback_Video::searhRequest),
                     [&](ydChannelData *ch, QWidget *, bool) { searches << ch; });
    QObject::connect(&w, &Widget_Playback_Video::openDragDev, [&](ydGroupData *g) { devices << g; });
    const auto payload = [](qint32 kind, quint64 id) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << kind << id;
        return bytes;
    };
    ydChannelData stray;
    struct Case {
        const char *name;
        QByteArray data;
        ydChannelData *channel;
        quint64 group;
    };
    const Case cases[] = {
        {"a channel of the tree", payload(3, 1001), channels[1], 0},
        {"the tree's device", payload(2, 70), nullptr, 70},
        {"an unknown channel id", payload(3, 4242), nullptr, 0},
        {"an unknown device id", payload(2, 4242), nullptr, 0},
        {"a channel's address", payload(3, quint64(quintptr(&stray))), nullptr, 0},
        {"no id", payload(3, 0), nullptr, 0},
        {"cut short", payload(3, 1001).left(6), nullptr, 0},
    };
    for (const Case &c : cases) {
        searches.clear();
        devices.clear();
        w.dropFromTree(&proxy, c.data);
        ASSERT_EQ(searches.count(), c.channel ? 1 : 0) << c.name;
        if (c.channel) {
            EXPECT_EQ(searches.first(), c.channel) << c.name;
        }
        ASSERT_EQ(devices.count(), c.group ? 1 : 0) << c.name;
        if (c.group) {
            EXPECT_EQ(devices.first()->id(), c.group) << c.name;
        }
    }
    // A model that is not the channel tree resolves nothing.
    QStandardItemModel other;
    searches.clear();
    w.dropFromTree(&other, payload(3, 1001));
    EXPECT_EQ(searches.count(), 0);
}

TEST_F(PlaybackWindow, DragEnterAcceptsOnlyItsFormats)
{
    Widget_Playback_Video *current = nullptr;
    Widget_Playback_Video w(nullptr, &current);
    w.show();
    struct Case {
        const char *format;
        bool accepted;
    };
    for (const Case &c : {Case{"plaback-video-drag", true}, Case{"DragedIndex", true}, Case{"text/plain", false}}) {
        QMimeData data;
        data.setData(c.format, "x");
        QDragEnterEvent e(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QCoreApplication::sendEvent(&w, &e);
        EXPECT_EQ(e.isAccepted(), c.accepted) << c.format;
    }
}

TEST_F(PlaybackWindow, InSmartModeTheMouseMarksTheOverlay)
{
    Widget_Playback_Video *current = nullptr;
    Widget_Playback_Video w(nullptr, &current);
    w.resize(461, 320);
    w.setSmartMode(true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.placeSmartRect();
    w.smartRect()->show();
    // The overlay is a window over the picture: the window system must give
    // the presses over it to the playback window, whose handlers mark it
    // (an X11 window takes the input over its whole rectangle unless told).
    ASSERT_NE(w.smartRect()->windowHandle(), nullptr);
    EXPECT_TRUE(w.smartRect()->windowHandle()->flags() & Qt::WindowTransparentForInput);
    // The title bar's 20 pixels are taken off the points.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 25));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(50, 80));
    const auto &mask = w.smartArea();
    EXPECT_NE(mask[0], 0u);
    EXPECT_EQ(mask[0], mask[2]);
    EXPECT_EQ(mask[14], 0u);
    w.clearSmartRect(2);
    EXPECT_NE(w.smartArea()[0], 0u) << "only 1 clears";
    w.clearSmartRect(1);
    EXPECT_EQ(w.smartArea()[0], 0u);
    // A plain click on the overlay selects the window.
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(current, &w);
}

TEST_F(PlaybackWindow, SmartSearchNeedsSegmentsAndASession)
{
    OneWindow one;
    EXPECT_FALSE(one.window->canSmartSearch());
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.last().text, languageText(1271));
    one.rows.setRecordInfo(0, segment("2026-12-01 08:00:00", "2026-12-01 09:00:00"));
    EXPECT_FALSE(one.window->canSmartSearch());
    EXPECT_EQ(env.toasts.last().text, languageText(1272));
}

TEST_F(PlaybackWindow, TheIdleSurfaceIsPaintedInTheBuildsColour)
{
    struct Case {
        const char *name;
        QList<PlaybackBuildOption> on;
        QColor colour;
    };
    const Case cases[] = {
        {"standard", {}, QColor(0, 0, 0)},
        {"dark skin", {PlaybackBuildOption::DarkSkin}, QColor(77, 77, 77)},
        {"profile D", {PlaybackBuildOption::CustomerProfileD, PlaybackBuildOption::DarkSkin}, QColor(6, 8, 10)},
        {"profile E", {PlaybackBuildOption::CustomerProfileE, PlaybackBuildOption::CustomerProfileD}, QColor(0, 0, 0)},
    };
    for (const Case &c : cases) {
        env.options.clear();
        for (PlaybackBuildOption o : c.on)
            env.options[int(o)] = true;
        Widget_Video v;
        v.resize(40, 30);
        const QImage img = v.grab().toImage();
        EXPECT_EQ(QColor(img.pixel(20, 15)), c.colour) << c.name;
        v.setPlaying(true);
        EXPECT_EQ(v.paintEngine(), nullptr) << "the player owns the pixels";
        EXPECT_TRUE(v.testAttribute(Qt::WA_PaintOnScreen));
        v.setPlaying(false);
        EXPECT_FALSE(v.testAttribute(Qt::WA_PaintOnScreen));
        EXPECT_EQ(QColor(v.grab().toImage().pixel(5, 5)), c.colour) << c.name;
    }
}

TEST_F(PlaybackWindow, StreamTypeCodes)
{
    OneWindow one;
    struct Case {
        const char *stream, *code;
    };
    for (const Case &c : {Case{"main stream", "0"}, Case{"sub stream", "1"}, Case{"mobile stream", ""}}) {
        one.window->setPlayParams("", "", c.stream, 0, QJsonValue());
        EXPECT_EQ(one.window->streamTypeCode(), QString(c.code)) << c.stream;
    }
}

} // namespace
