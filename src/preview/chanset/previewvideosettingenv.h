#pragma once
// What the channel settings panel takes from outside the live preview: the
// customer-build switches it reads, the right that guards every change, the
// operation log of image settings, and the write of a renamed channel to the
// group-channel table with the tree's redraw. The program installs its own;
// tests install theirs.

#include <QStringList>

class ydChannelData;

class PreviewVideoSettingEnv {
public:
    virtual ~PreviewVideoSettingEnv() = default;
    static PreviewVideoSettingEnv *instance();
    // Installs (or with null removes) an environment; not owned.
    static void install(PreviewVideoSettingEnv *env);

    // Customer builds (all off in the standard build). The brand build is
    // the settings record's (Model_Settings::isBrandBuild).
    bool koralBuild = false;
    // Device models that open the main stream for the picture feed, and the
    // models whose panel has no colour tab and no date rows, in the brand
    // build.
    QStringList mainStreamModels;
    QStringList limitedModels;

    // Whether the current user may change the channel's image, OSD and
    // lights (the PTZ control right of the channel).
    virtual bool mayChangeSettings(const ydChannelData *channel);
    // Operation-log row "image settings / operate" of the channel.
    virtual void logImageSetting(const ydChannelData *channel);
    // Writes the channel's row (its new local name) to the group-channel
    // table, blocking; true on success.
    virtual bool storeChannelName(ydChannelData *channel);
    // Lets the channel trees redraw the channel's item.
    virtual void refreshChannelItem(ydChannelData *channel);
};
