#pragma once
// The holder of the local playback page's current cell: the page hands its
// address to every cell; a cell that becomes selected writes itself in, and
// the page reads the current cell from it.

class Widget_LocalPlayback_Video;

class YdLocalIndexObject {
public:
    Widget_LocalPlayback_Video *m_curWnd = nullptr;
};
