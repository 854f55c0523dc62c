/*
 * Lets the hover control bar drive a playback window through an interface, without knowing the
 * window class itself. The queries read flags and methods the window inherits, and the commands
 * run the window's own code, so the class adds no state that could drift from the window.
 */
#pragma once
// A playback window of a video tab: the window itself, and what the tab's
// hover control bar reads of it and asks of it. The bar follows the mouse
// over the windows and finds the window it watches by this interface.

#include "widget_playback_controlbar.h"
#include "widget_playback_video.h"

class PlaybackTabVideo : public Widget_Playback_Video, public PlaybackBarWindow {
    Q_OBJECT
public:
    PlaybackTabVideo(QWidget *parent, Widget_Playback_Video **currentWindow);

    // The window is its own bar widget, so the bar gets the very QWidget that plays the picture.
    QWidget *barWidget() override { return this; }
    bool isPlaying() const override { return m_open; }
    bool isPaused() const override { return m_paused; }
    bool isRecording() const override { return m_recording; }
    bool isDigitalZoom() const override { return m_zoom; }
    bool isRegionCapture() const override { return m_screenShot; }
    bool isSoundOn() const override { return m_soundOpen; }
    // The base is named in full here and in the commands below; an unqualified call would find
    // this override again and recurse without end.
    bool hasRecords() const override { return Widget_Playback_Video::hasRecords(); }
    bool isFisheyeMode() const override { return m_fisheyeMouse; }
    bool ownsFisheyePanel() const override { return m_fisheyeDialog; }
    // Sets the same flag that ownsFisheyePanel reads; no panel is opened or closed by it.
    void setOwnsFisheyePanel(bool owns) override { m_fisheyeDialog = owns; }
    bool isSmartPageWindow() const override { return smartMode(); }
    ydChannelData *barChannel() const override { return getChannel(); }

    void setSelected(bool selected) override { Widget_Playback_Video::setSelected(selected); }
    void addTag(bool defaultName) override { Widget_Playback_Video::addTag(defaultName); }
    void capture() override { capturePicture(); }
    void toggleRecord() override { Widget_Playback_Video::toggleRecord(); }
    void OpenOrCloseZoom() override { Widget_Playback_Video::OpenOrCloseZoom(); }
    void OpenOrCloseScreenShot() override { Widget_Playback_Video::OpenOrCloseScreenShot(); }
    void openSound() override { Widget_Playback_Video::openSound(); }
    void closeSound() override { Widget_Playback_Video::closeSound(); }
    void playControl(const QString &operation) override { Widget_Playback_Video::playControl(operation); }
    void play() override { Widget_Playback_Video::play(); }
    void stop() override { Widget_Playback_Video::stop(); }
    void singleFrame() override { Widget_Playback_Video::singleFrame(); }
    void faster() override { stepFaster(); }
    void slower() override { stepSlower(); }
    // The mode is cast to unsigned, so a negative value would arrive as a very large one.
    void setFisheyeMode(int mode) override { Widget_Playback_Video::setFisheyeMode(uint(mode)); }
    // Emits the signal and does nothing more; opening the panel is left to whoever is connected.
    void requestFisheyePanel() override { emit openFisheye(); }
    void setControlBarShown(bool shown, int barHeight) override { setHoverBarState(shown, barHeight); }
};
