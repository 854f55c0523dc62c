// The event video of a live face card against the simulated recorder: the
// card's channel is searched around the event (at least ten seconds) and the
// found clip plays in the event-video dialog; a search that finds nothing
// shows nothing; videos asked in turn keep one player and one dialog.

#include "date_text.h"
#include "facelist_support.h"

#include "../../playback/playback_fixture.h"

#include "dialog_base.h"
#include "faceoperateobj.h"
#include "playbacktabvideo.h"
#include "previewfacelist.h"
#include "previewfacelistitem.h"
#include "widget_playback_fisheye.h"

#include <QApplication>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {

using yd::test::waitUntil;

qint64 utc(const char *text)
{
    QDateTime t = parseDateTime(QLatin1String(text), "yyyy-MM-dd hh:mm:ss");
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

class FaceListVideo : public playbacktest::PlaybackSim {
protected:
    // Event times are seconds since 1970 and the recorder's record times are
    // read in the same zone: the test pins it.
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        PlaybackSim::SetUpTestSuite();
    }
    void SetUp() override
    {
        PlaybackSim::SetUp();
        facelisttest::loadTexts();
    }
    void TearDown() override
    {
        faces.reset();
        list.reset();
        PlaybackSim::TearDown();
    }
    bool start()
    {
        if (!startRecorder(1))
            return false;
        buildTree();
        pbEnv.deviceFor[channel(0)] = device.get();
        list = std::make_unique<YdEquipmentModel>();
        list->addDevice(device.get(), false);
        device->m_devType = 0;
        faces = std::make_unique<PreViewFaceList>(nullptr, &hub);
        faces->resize(300, 600);
        faces->show();
        return QTest::qWaitForWindowExposed(faces.get());
    }
    void cardAt(const char *begin, const char *end, int chn = 0)
    {
        faces->receiveFaceAlarm(facelisttest::faceAlarm(
            7, -1, -1, {{"Chn", chn}, {"StartTime", double(utc(begin))}, {"EndTime", double(utc(end))}}));
        const QPoint at = faces->visualItemRect(faces->item(0)).center();
        QTest::mousePress(faces->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(faces->viewport(), Qt::RightButton, Qt::NoModifier, at);
    }
    QJsonArray plays() { return sim.command("sdk", "stats").value("record_plays").toArray(); }

    FaceOperateObj hub;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<PreViewFaceList> faces;
};

TEST_F(FaceListVideo, TheEventVideoPlaysTheClipAroundTheEvent)
{
    ASSERT_TRUE(start());
    cardAt("2026-12-01 10:05:00", "2026-12-01 10:05:00");
    bool shown = false, drew = false;
    // The dialog runs modally: the test looks at it while it runs, then
    // closes it as the operator would.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Dialog_Base *d = PreViewFaceList::eventVideoDialog();
        if (!d || !d->isVisible())
            return;
        shown = true;
        auto *player = qobject_cast<Widget_Playback_Fisheye *>(d->content());
        if (player && player->window()->drawnFrames() > 3) {
            drew = true;
            EXPECT_EQ(d->objectName(), "WidgetNeedSetFlagByControlBar");
            EXPECT_EQ(player->size(), QSize(1027, 768));
            d->grab().save(facelisttest::screenshotPath("face_event_video.png"));
            watch.stop();
            d->reject();
        }
    });
    watch.start();
    faces->openEventVideo();
    ASSERT_TRUE(waitUntil([&] { return !watch.isActive() || (shown && drew); }, 30000));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(drew) << "the clip plays in the dialog";
    ASSERT_TRUE(waitUntil([&] { return PreViewFaceList::eventVideoDialog() == nullptr; }, 5000))
        << "the closed dialog is deleted";
    const QJsonArray played = plays();
    ASSERT_FALSE(played.isEmpty());
    const QJsonObject play = played.first().toObject();
    EXPECT_EQ(play.value("begin").toString(), "2026-12-01 10:04:55") << "five seconds each side";
    EXPECT_EQ(play.value("end").toString(), "2026-12-01 10:05:05");
}

TEST_F(FaceListVideo, AnEventWithoutRecordingShowsNothing)
{
    ASSERT_TRUE(start());
    cardAt("2026-12-02 08:00:00", "2026-12-02 08:00:30");
    faces->openEventVideo();
    ASSERT_EQ(faces->findChildren<Widget_Playback_Fisheye *>().size(), 1) << "the channel is searched";
    ASSERT_TRUE(waitUntil([&] { return faces->findChildren<Widget_Playback_Fisheye *>().isEmpty(); }, 20000))
        << "the playback widget of a search that found nothing is discarded";
    EXPECT_EQ(PreViewFaceList::eventVideoDialog(), nullptr);
    EXPECT_TRUE(plays().isEmpty());
}

TEST_F(FaceListVideo, VideosAskedInTurnKeepOnePlayerAndOneDialog)
{
    ASSERT_TRUE(start());
    cardAt("2026-12-01 10:05:00", "2026-12-01 10:05:04");
    auto players = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return faces->findChildren<Widget_Playback_Fisheye *>().size();
    };
    auto searching = [&] {
        for (Widget_Playback_Fisheye *p : faces->findChildren<Widget_Playback_Fisheye *>())
            if (p->pendingSearches() > 0)
                return true;
        return false;
    };
    // Found, but not to be played: no report, nothing shown.
    pbEnv.denied << PlaybackRight::Playback;
    for (int i = 0; i < 3; ++i) {
        const int toasts = pbEnv.toasts.size();
        faces->openEventVideo();
        ASSERT_TRUE(waitUntil([&] { return pbEnv.toasts.size() > toasts; }, 20000)) << "video " << i;
        EXPECT_LE(players(), 1) << "after video " << i;
    }
    EXPECT_EQ(PreViewFaceList::eventVideoDialog(), nullptr);

    // Two asked before the first is found: one dialog, one player.
    pbEnv.denied.clear();
    QSet<QWidget *> dialogs;
    int playersWhileOpen = 0;
    QTimer watch;
    watch.setInterval(50);
    // Once every search has ended, each event-video dialog up is counted
    // and closed as the operator would.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (searching())
            return;
        QList<Dialog_Base *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog_Base *>(w))
                if (d->isVisible() && d->objectName() == "WidgetNeedSetFlagByControlBar")
                    open << d;
        if (open.isEmpty())
            return;
        playersWhileOpen = std::max(playersWhileOpen, players());
        for (Dialog_Base *d : open) {
            dialogs << d;
            d->reject();
        }
    });
    watch.start();
    faces->openEventVideo();
    faces->openEventVideo();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.isEmpty() && !searching() && !PreViewFaceList::eventVideoDialog(); },
                          30000));
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(playersWhileOpen, 1);
    EXPECT_EQ(players(), 0) << "the closed dialog takes its player";
}

} // namespace
