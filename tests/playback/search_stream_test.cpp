// The stream a basic-tab day search asks for and its window then plays,
// against the simulated recorder: the stream box decides, except with the
// device-login options of the alternative device profile, which offer the
// sub stream only to a device that can page its records.

#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"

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

} // namespace
