// The stream a basic-tab day search asks for and its window then plays,
// against the simulated recorder: the stream box decides, except with the
// device-login options of the alternative device profile, which offer the
// sub stream only to a device that can page its records; and the build
// option by which the one-window layout plays the main stream, switching
// the current window's stream back and forth and resuming it.

#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"

#include <QSignalSpy>

using namespace playbacktest;

namespace {

class SearchStreamSim : public PlaybackSim {};

TEST_F(SearchStreamSim, TheSubStreamFollowsThePagingAbilityOnlyWithTheDeviceLoginProfile)
{
    ASSERT_TRUE(startRecorder());
    ASSERT_NE(device->paramWrap(), nullptr);
    const struct {
        const char *what;
        bool loginMode, altProfile, paging;
        const char *streamCode;   // of the window's play parameters
    } cases[] = {
        {"tree login, paging", false, false, true, "1"},
        {"tree login, no paging", false, false, false, "1"},
        {"tree login with the profile, no paging", false, true, false, "1"},
        {"device login, no paging", true, false, false, "1"},
        {"device login with the profile, paging", true, true, true, "1"},
        {"device login with the profile, no paging", true, true, false, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pbEnv.loginMode = c.loginMode;
        pbEnv.options[int(PlaybackBuildOption::AltDeviceProfile)] = c.altProfile;
        device->paramWrap()->loginReply[QStringLiteral("PageControl")] = c.paging ? 1 : 0;
        ASSERT_EQ(device->abilityPageFlag(), c.paging);
        OneWindowDaySearch s(channel(0), QDate(2026, 12, 1));
        BasicPlaybackSearch::Options o;
        // As the device-login options give it: the sub stream is chosen, and
        // offered only where the device pages.
        o.subStream = true;
        o.subStreamWithoutPaging = false;
        s.search.setOptions(o);
        ASSERT_TRUE(s.run());
        EXPECT_EQ(s.rows.recordCount(0), 1);
        EXPECT_EQ(s.window.streamTypeCode(), QLatin1String(c.streamCode));
        playbackrecords::releaseSegments(s.rows.recordList(0));
    }
    pbEnv.loginMode = false;
}

TEST_F(SearchStreamSim, TheOneWindowLayoutSwitchesTheCurrentWindowToTheMainStreamAndBack)
{
    ASSERT_TRUE(startRecorder());
    OneWindowDaySearch s(channel(0), QDate(2026, 12, 1));
    Widget_Playback_Video &w = s.window;
    auto searchAndPlay = [&](bool sub) {
        BasicPlaybackSearch::Options o;
        o.subStream = o.subStreamWithoutPaging = sub;
        s.search.setOptions(o);
        playbackrecords::releaseSegments(s.rows.recordList(0));
        s.rows.clearRecords(0);
        return s.run() && w.play();
    };
    auto switchAndWait = [&](bool oneWindow) {
        QSignalSpy stops(&s.search, &BasicPlaybackSearch::basicStopDialog);
        return s.search.switchStream(&w, oneWindow) &&
               yd::test::waitUntil([&] { return stops.count() > 0; }, 20000);
    };

    // Without the build option the layout toggle leaves the stream alone.
    ASSERT_TRUE(searchAndPlay(true));
    EXPECT_FALSE(s.search.switchStream(&w, true));
    EXPECT_TRUE(w.m_open);
    EXPECT_EQ(w.streamType(), "sub stream");

    pbEnv.options[int(PlaybackBuildOption::SingleWindowMainStream)] = true;
    const struct {
        bool oneWindow;
        const char *stream;   // of the search and the resumed window
    } steps[] = {{true, "main stream"}, {false, "sub stream"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.stream);
        ASSERT_TRUE(switchAndWait(step.oneWindow));
        EXPECT_FALSE(s.search.streamSwitchPending());
        EXPECT_EQ(s.search.savedStreamType(), "sub stream");
        EXPECT_EQ(w.streamType(), step.stream);
        EXPECT_EQ(w.getChannel(), channel(0));
        EXPECT_EQ(s.rows.recordCount(0), 1);
        EXPECT_TRUE(w.m_open) << "the window resumes where it stopped";
    }

    // A synchronous session opened while the switch searched: the window is
    // left to it, and the switch is over all the same (left pending, a later
    // search would resume the window).
    bool syncOpen = false;
    s.search.setSyncSessionProbe([&] { return syncOpen; });
    {
        QSignalSpy stops(&s.search, &BasicPlaybackSearch::basicStopDialog);
        ASSERT_TRUE(s.search.switchStream(&w, true));
        syncOpen = true;
        ASSERT_TRUE(yd::test::waitUntil([&] { return stops.count() > 0; }, 20000));
    }
    EXPECT_FALSE(s.search.streamSwitchPending());
    EXPECT_FALSE(w.m_open) << "not resumed beside the synchronous session";
    s.search.setSyncSessionProbe({});
    ASSERT_TRUE(switchAndWait(false));
    EXPECT_EQ(w.streamType(), "sub stream");

    // A grid that plays the main stream has nothing to switch.
    w.stop();
    ASSERT_TRUE(searchAndPlay(false));
    EXPECT_FALSE(s.search.switchStream(&w, true));
    EXPECT_EQ(s.search.savedStreamType(), "main stream");
    EXPECT_FALSE(s.search.switchStream(&w, false));
    EXPECT_TRUE(w.m_open);
    w.stop();
    playbackrecords::releaseSegments(s.rows.recordList(0));
    pbEnv.options.remove(int(PlaybackBuildOption::SingleWindowMainStream));
}

} // namespace
