// The channel trees of the basic, event, smart and tag tabs: every channel
// in the standard build; under customer profile B only the channels the
// user may play back.

#include "playback_fixture.h"

#include "widget_basic_playback.h"
#include "widget_event_playback.h"
#include "widget_playback_smart.h"
#include "widget_tag_playback.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

#include <functional>

using namespace playbacktest;

namespace {

// Each of the four tabs is built twice over one shared tree, with the profile option off and then
// on, and its proxy is asked which of two channels it still shows. The right comes from this
// environment, which installs itself for its lifetime and refuses one channel, compared by
// pointer.
class NoPlaybackOf : public YdTreeEnv {
public:
    explicit NoPlaybackOf(const ydChannelData *ch) : m_denied(ch) { install(this); }
    ~NoPlaybackOf() override { install(nullptr); }
    bool canPlayback(const ydChannelData *channel) override { return channel != m_denied; }

private:
    const ydChannelData *m_denied;
};

class PlaybackTreeFilter : public PlaybackSim {
protected:
    void TearDown() override
    {
        // The switches are static and outlive the fixture. Resetting them here also covers a test
        // that an ASSERT left early.
        YdTreeEnv::switches().elidedFileText = false;
        PlaybackSim::TearDown();
    }
};

TEST_F(PlaybackTreeFilter, TheProfileLeavesOutChannelsTheUserMayNotPlayBack)
{
    ASSERT_TRUE(startRecorder(2));
    buildTree();
    NoPlaybackOf rights(channel(1));
    // The customer build whose profile this is also makes mode 16 ask for the right.
    YdTreeEnv::switches().elidedFileText = true;
    struct Tab {
        const char *name;
        // Returns a bare proxy pointer; the tab itself goes into the caller's owner, which keeps
        // it alive during the checks.
        std::function<ydTreeModelProxy *(std::unique_ptr<QWidget> &)> make;
    };
    ydTreeModel *model = tree.get();
    const Tab tabs[] = {
        {"basic", [&](std::unique_ptr<QWidget> &w) {
             auto *t = new widget_basic_playback(model);
             w.reset(t);
             return t->treeProxy();
         }},
        {"event", [&](std::unique_ptr<QWidget> &w) {
             auto *t = new Widget_Event_Playback(model);
             w.reset(t);
             return t->treeProxy();
         }},
        {"smart", [&](std::unique_ptr<QWidget> &w) {
             auto *t = new Widget_Playback_Smart(model);
             w.reset(t);
             return t->treeProxy();
         }},
        {"tag", [&](std::unique_ptr<QWidget> &w) {
             auto *t = new widget_tag_playback(model);
             w.reset(t);
             return t->treeProxy();
         }},
    };
    for (const Tab &tab : tabs)
        for (bool profile : {false, true}) {
            // Set before the tab is made, so its constructor already sees the option.
            pbEnv.options[int(PlaybackBuildOption::CustomerProfileB)] = profile;
            std::unique_ptr<QWidget> owner;
            ydTreeModelProxy *proxy = tab.make(owner);
            ASSERT_NE(proxy, nullptr) << tab.name;
            proxy->update();
            proxy->invalidate();
            EXPECT_EQ(proxy->filterMode(), profile ? 16 : 1) << tab.name << " " << profile;
            EXPECT_TRUE(proxy->mapFromSource(tree->indexOfItem(channel(0))).isValid()) << tab.name << " " << profile;
            // A filtered-out row maps to an invalid index. Channel 1 is refused in both passes,
            // yet with the profile off it must still map, so mode 1 ignores the right; with it on,
            // isValid() must be false.
            EXPECT_EQ(proxy->mapFromSource(tree->indexOfItem(channel(1))).isValid(), !profile)
                << tab.name << " " << profile;
        }
}

} // namespace
