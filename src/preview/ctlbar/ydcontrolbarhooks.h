#pragma once
// What the live control bar hands to pieces that live outside it: the pages
// and the request road of the PTZ window, and the record tag of a cell. The
// program installs the real pieces at start-up; until then the defaults
// below do nothing (the PTZ window stays empty and closed).

#include <QJsonObject>
#include <QRect>

class DeviceIteminfo;
class Dialog_Base;
class PreviewVideoFrame;
class QStackedWidget;
class VideoControlBarManager;
class ydChannelData;

class YdControlBarHooks {
public:
    virtual ~YdControlBarHooks() = default;
    static YdControlBarHooks *instance();
    // Installs (or with null removes) the hooks; not owned.
    static void install(YdControlBarHooks *hooks);

    // Adds the PTZ window's pages (motorised lens, first-generation and
    // second-generation PTZ panel, in that order) to its stack; called once
    // per manager while it is built.
    virtual void buildPtzPages(VideoControlBarManager *, QStackedWidget *) {}
    // Runs the PTZ road for the manager's target cell once its PTZ right
    // has been checked: chooses the page and shows the window. For a device
    // on the HTTP API the window asks for the range itself.
    virtual void openPtzWindow(VideoControlBarManager *, PreviewVideoFrame *, DeviceIteminfo *) {}
    // The PTZ window the hooks show for the manager's wall when it is not
    // the manager's own (null: the manager's own window). The manager hides,
    // re-targets and weighs it against the fisheye window.
    virtual Dialog_Base *ptzWindow(VideoControlBarManager *) { return nullptr; }
    // A device answer of the PTZ requests (the range answer of the PTZ
    // button road included; the 3D extents are already taken).
    virtual void ptzReply(VideoControlBarManager *, int, const QJsonObject &, int) {}
    // A 3D positioning rectangle in the device's coordinate space; returns
    // the device's result (0 success, -18 no right on the device).
    virtual int send3DPosition(VideoControlBarManager *, ydChannelData *, const QRect &, int) { return 0; }
    // A rectangle of a channel without the 3D ability, unscaled, for the
    // second-generation panel.
    virtual void passBoundRect(VideoControlBarManager *, const QRect &, int, int, int) {}
    // The cell's 3D positioning went on or off (the second-generation
    // panel's 3D button follows it).
    virtual void threeDStateChanged(VideoControlBarManager *, bool) {}
    // Adds a record tag on the cell's channel at the current time.
    virtual void addRecordTag(PreviewVideoFrame *frame);
    // A lens auto-focus state read from the device (parameter page 714),
    // for the two lens panels.
    virtual void lensAfState(VideoControlBarManager *, const QJsonObject &) {}
};
