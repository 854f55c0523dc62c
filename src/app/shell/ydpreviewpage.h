#pragma once
// The live page as a page of the window frame. The live page itself knows
// nothing of the frame; this adapter hears the frame's page notices (left,
// shown, closed) and hands them to the page's own life-cycle calls. It adds
// no meta-object of its own, so the page still is, and is named as, a
// YdPreview ("Mainview").

#include "ydpreview.h"
#include "ydwindowpage.h"

class ydChannelData;

class YdPreviewPage : public YdPreview, public YdWindowPage {
public:
    explicit YdPreviewPage(QWidget *parent = nullptr) : YdPreview(parent) {}

    // Leaving: the selected cell's sound closes before the cells pause.
    // Shown again: the cells reopen, then the sound.
    void suspendOrResume(bool suspend) override;
    // The tab is closed: the sound goes first; the page's own close then
    // stops its cells and deletes the page once those stops have run.
    void pageClosing() override;
    // A dragged tab hides the cells' hover bar meanwhile; the window keeps
    // one fisheye panel and one PTZ dialog open in the whole program.
    void setDragState(bool dragging) override { YdPreview::setDragState(dragging ? 1 : 0); }
    void hideFisheyePanel() override { closeImageDialog(); }
    void hideControlDialog() override { closePtzDialog(); }
};

namespace yd::shell {

// Reads the custom video-wall layouts ("screen.xml" beside the user
// settings) into the layout manager. A missing file changes nothing; a
// faulty one is logged and its faulty layouts stay plain grids.
void loadCustomScreenLayouts();

} // namespace yd::shell
