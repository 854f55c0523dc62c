/*
 * Passes the control bar's calls on to the PTZ window that hangs under the calling manager. Each
 * hook first looks the window up with windowOf(), so the hooks hold no state of their own. Opening
 * for a cell and sending a 3D rectangle may create the window; the other hooks do nothing, or
 * return null, while there is none.
 */
#include "ydptzcontrolbarhooks.h"

#include "previewptz.h"
#include "ptzcontrolwidget.h"
#include "ptzcontrolwidgetver2.h"
#include "videocontrolbarmanager.h"
#include "ydptzwindow.h"

YdPtzWindow *YdPtzControlBarHooks::windowOf(VideoControlBarManager *manager, bool create)
{
    if (!manager)
        return nullptr;
    // Looked up among the manager's direct children each time instead of being stored, so no
    // pointer is left over when the manager deletes its children.
    auto *window = manager->findChild<YdPtzWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window && create) {
        window = new YdPtzWindow(manager);
        // The newer panel's 3D button has switched the target cell already:
        // the bar's button follows and the cell's other modes give way.
        QObject::connect(window->ptzPageVer2(), &PTZControlWidgetVer2::ptz3dButtonClick, manager,
                         &VideoControlBarManager::Set3DButtonStatus);
    }
    return window;
}

void YdPtzControlBarHooks::openPtzWindow(VideoControlBarManager *manager, PreviewVideoFrame *cell, DeviceIteminfo *)
{
    // A null cell is ruled out before the lookup, so it doesn't create a window.
    if (YdPtzWindow *window = cell ? windowOf(manager, true) : nullptr)
        window->openForCell(cell);
}

Dialog_Base *YdPtzControlBarHooks::ptzWindow(VideoControlBarManager *manager)
{
    YdPtzWindow *window = windowOf(manager, false);
    return window ? window->dialog() : nullptr;
}

int YdPtzControlBarHooks::send3DPosition(VideoControlBarManager *manager, ydChannelData *channel, const QRect &rect,
                                         int vertex)
{
    YdPtzWindow *window = windowOf(manager, true);
    // -1 here means there was no manager; otherwise the window's own result is returned.
    return window ? window->send3DPosition(channel, rect, vertex) : -1;
}

void YdPtzControlBarHooks::passBoundRect(VideoControlBarManager *manager, const QRect &rect, int width, int height,
                                         int vertex)
{
    // State alone doesn't justify creating a window, hence the lookup without create.
    if (YdPtzWindow *window = windowOf(manager, false))
        window->ptzPageVer2()->recvPtzBoundRect(rect, width, height, vertex);
}

void YdPtzControlBarHooks::threeDStateChanged(VideoControlBarManager *manager, bool on)
{
    if (YdPtzWindow *window = windowOf(manager, false))
        window->ptzPageVer2()->set3DButtonChecked(on);
}

void YdPtzControlBarHooks::lensAfState(VideoControlBarManager *manager, const QJsonObject &state)
{
    if (YdPtzWindow *window = windowOf(manager, false)) {
        window->ptzPage()->setLensState(state);
        window->lensPage()->applyAfState(state);
    }
}
