#pragma once

class QWidget;
// What a window asks of the pages it holds. A page widget that needs to hear
// about being left, shown, dragged or closed implements this interface next to
// its QWidget base; the window finds it with dynamic_cast, so pages that need
// none of it implement nothing. Pages are still told apart by their object
// names ("Mainview", "Remote_PlayBack", ...); these calls are what the window
// does to a page of that name.

class YdWindowPage {
public:
    virtual ~YdWindowPage() = default;

    // The page stops being (true) or becomes again (false) the current page of
    // its window: live views close their panels, playback pages stop video.
    virtual void setPageLeaving(bool leaving) { (void)leaving; }
    // Live views pause their cells while hidden; the device web page stops
    // its picture stream.
    virtual void suspendOrResume(bool suspend) { (void)suspend; }
    // Pages that poll only while visible (AI scene, attendance, map monitor).
    virtual void setActive(bool active) { (void)active; }
    // A live view is being carried between windows.
    virtual void setDragState(bool dragging) { (void)dragging; }
    // A live view arrived in another window: its talk panel, when shown,
    // follows that window from now on.
    virtual void attachFloatingParts(QWidget *window) { (void)window; }
    // A "playback" page with a smart-playback view stops that video when
    // another page becomes current.
    virtual void stopSmartVideo() {}
    // Remote playback: its smart-playback tab is current, so it may not move.
    virtual bool smartPlaybackCurrent() const { return false; }
    // Device management: its online-device view is busy (drag and close are
    // refused), or a batch firmware upgrade runs (closing asks first).
    virtual bool onlineViewBusy() const { return false; }
    virtual bool batchUpgradeRunning() const { return false; }
    // The tab was closed and the page is about to be released: playback stops
    // everything, the attendance settings are saved.
    virtual void pageClosing() {}

    // Live views: only one fisheye panel and one control dialog may be open
    // in the whole program.
    virtual void hideFisheyePanel() {}
    virtual void hideControlDialog() {}

    // The alarm page, while it is a tab: whether its status bar is in its
    // hidden (collapsed) state, and what it does when docked again.
    virtual bool alarmBarHidden() const { return false; }
    virtual void dockedAsAlarmBar(bool listShown) { (void)listShown; }
};
