#pragma once
// The control bar's hooks as the program installs them: one PTZ window per
// wall (a child of the wall's control-bar manager) that the PTZ button
// opens, that the manager hides and re-targets, and that takes the cell's 3D
// positioning rectangles and state.

#include "ydcontrolbarhooks.h"

class YdPtzWindow;

class YdPtzControlBarHooks : public YdControlBarHooks {
public:
    // The manager's PTZ window; made on first use when `create` is set.
    static YdPtzWindow *windowOf(VideoControlBarManager *manager, bool create);

    void openPtzWindow(VideoControlBarManager *manager, PreviewVideoFrame *cell, DeviceIteminfo *) override;
    Dialog_Base *ptzWindow(VideoControlBarManager *manager) override;
    int send3DPosition(VideoControlBarManager *manager, ydChannelData *channel, const QRect &rect,
                       int vertex) override;
    void passBoundRect(VideoControlBarManager *manager, const QRect &rect, int width, int height,
                       int vertex) override;
    void threeDStateChanged(VideoControlBarManager *manager, bool on) override;
    void lensAfState(VideoControlBarManager *manager, const QJsonObject &state) override;
};
