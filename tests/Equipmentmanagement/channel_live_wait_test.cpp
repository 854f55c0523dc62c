// A channel whose live state is announced late (the "add and open" switch):
// state 3 starts a wait of a second, at whose end the video is reported
// gone once, unless state 0 arrives first and reports it back.
#include "ydchanneldata.h"
#include "ydtreeenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(ChannelLiveWait, TheWaitEndsOnceOrIsStoppedByTheNextState)
{
    YdTreeEnv::switches().addAndOpen = true;
    const struct {
        const char *what;
        bool stateZeroFirst;
        QList<bool> reported; // videoState's arguments, in order
    } cases[] = {
        {"the wait runs out", false, {true}},
        {"state 0 before its end", true, {false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ydChannelData channel;
        channel.m_nPreviewStatus = 1;
        QSignalSpy video(&channel, &ydChannelData::videoState);
        QElapsedTimer waited;
        waited.start();
        channel.applyChannelState(3);
        EXPECT_TRUE(channel.liveTimerActive());
        EXPECT_EQ(video.size(), 0);
        if (c.stateZeroFirst) {
            channel.applyChannelState(0);
            EXPECT_FALSE(channel.liveTimerActive());
        } else {
            EXPECT_TRUE(video.wait(5000));
            EXPECT_GE(waited.elapsed(), 900);
        }
        // Nothing more comes after the second the wait lasts.
        EXPECT_FALSE(video.wait(1300));
        EXPECT_FALSE(channel.liveTimerActive());
        QList<bool> got;
        for (const QList<QVariant> &args : qAsConst(video))
            got << args.at(0).toBool();
        EXPECT_EQ(got, c.reported);
    }
    YdTreeEnv::switches().addAndOpen = false;
}

} // namespace
