// A live cell's sound against a simulated device, read from the player's
// audio outputs: an alarm sound takes the audio and gives it back, the sound
// switch stays on in between and survives a stream switch, a cell switched
// on while the alarm sound plays waits for it, and a cell switched off or
// closed in between stays silent.

#include "preview_fixture.h"

#include "audio_sink.h"
#include "previewalarmsound.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"

#include <atomic>

using namespace previewtest;
using yd::test::waitUntil;

namespace {

// Open audio outputs of every player: one exists while a player's sound is
// really open.
std::atomic<int> g_openOutputs{0};

class CountedSink : public ydplay::AudioSink {
public:
    CountedSink() { ++g_openOutputs; }
    ~CountedSink() override { --g_openOutputs; }
    void play(const ydplay::PcmBlock &, int) override {}
};

class CellSound : public LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        g_openOutputs = 0;
        ydplay::setAudioSinkFactory([] { return std::make_unique<CountedSink>(); });
        PreviewAlarmSound::install(&alarm);
    }
    void TearDown() override
    {
        wall.reset();
        PreviewAlarmSound::install(nullptr);
        ydplay::setAudioSinkFactory({});
        LiveSim::TearDown();
    }
    // Two cells playing the device's two channels.
    void openCells()
    {
        ASSERT_TRUE(startDevice(2));
        wall = std::make_unique<YdVideoScreen>();
        wall->resize(640, 480);
        wall->setScreenLayout(YdVideoScreenLayoutManager::instance()->layoutAt(1));
        wall->show();
        for (int i = 0; i < 2; ++i) {
            wall->cells().at(i)->setChannel(channel(i), true, true);
            PreviewVideo *v = wall->cells().at(i)->video();
            ASSERT_TRUE(waitUntil([v] { return v->session() != nullptr; }, 20000));
        }
    }
    PreviewVideo *video(int i) const { return wall->cells().at(i)->video(); }

    PreviewAlarmSound alarm;
    std::unique_ptr<YdVideoScreen> wall;
};

TEST_F(CellSound, AlarmSoundTakesTheAudioAndGivesItBackAcrossAStreamSwitch)
{
    openCells();
    PreviewVideo *v = video(0);
    v->openSound();
    ASSERT_TRUE(v->soundOn());
    EXPECT_TRUE(v->audioActive());
    EXPECT_EQ(g_openOutputs.load(), 1);

    alarm.takeAudio();
    EXPECT_TRUE(v->soundOn()) << "the operator's switch stays on";
    EXPECT_FALSE(v->audioActive());
    EXPECT_EQ(g_openOutputs.load(), 0) << "the player makes no sound while the alarm sound plays";

    ASSERT_TRUE(v->switchStream(1));
    EXPECT_TRUE(v->soundOn());
    EXPECT_EQ(g_openOutputs.load(), 0) << "a stream switch does not take the audio from the alarm sound";

    alarm.giveAudioBack();
    EXPECT_TRUE(v->soundOn());
    EXPECT_TRUE(v->audioActive());
    EXPECT_EQ(g_openOutputs.load(), 1);

    // Yielded twice: the audio follows every alarm sound.
    alarm.takeAudio();
    EXPECT_EQ(g_openOutputs.load(), 0);
    alarm.giveAudioBack();
    EXPECT_EQ(g_openOutputs.load(), 1);
    v->closeSound();
    EXPECT_EQ(g_openOutputs.load(), 0);
}

TEST_F(CellSound, CellsChangedWhileTheAlarmSoundPlaysFollowTheOperator)
{
    openCells();
    PreviewVideo *on = video(0), *off = video(1);
    off->openSound();
    alarm.takeAudio();
    // Switched on now: waits for the alarm sound to end.
    on->openSound();
    EXPECT_TRUE(on->soundOn());
    EXPECT_FALSE(on->audioActive());
    // Switched off now: stays off afterwards.
    off->closeSound();
    EXPECT_FALSE(off->soundOn());
    EXPECT_EQ(g_openOutputs.load(), 0);

    alarm.giveAudioBack();
    EXPECT_TRUE(on->audioActive());
    EXPECT_FALSE(off->soundOn());
    EXPECT_FALSE(off->audioActive());
    EXPECT_EQ(g_openOutputs.load(), 1);

    // A cell closed while yielded forgets its sound.
    alarm.takeAudio();
    wall->cells().at(0)->stopPreview(true);
    EXPECT_FALSE(on->soundOn());
    alarm.giveAudioBack();
    EXPECT_FALSE(on->audioActive());
    EXPECT_EQ(g_openOutputs.load(), 0);
}

} // namespace
