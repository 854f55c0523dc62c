/*
 * Converts between the live view's WallState and the MainViewStatus record that is saved with the
 * window arrangement. Saving asks the page for its state and rewrites the record from it;
 * restoring makes a new page and hands it the state built from the first record. Both directions
 * must cover the same fields, or a value is lost between two runs.
 */
#include "live_view_state.h"

#include "page_table.h"
#include "ydpreview.h"
#include "ydvideoscreen.h"
#include "ydwindbase.h"

namespace yd::shell {

namespace {

// Full screen is a number in the wall state but a yes or no in the record, so a saved 2 comes back
// as 1.
WallState wallStateOf(const MainViewStatus &s)
{
    WallState w;
    w.fullScreen = s.isFullScreen ? 1 : 0;
    w.layoutIndex = s.screenIndex;
    w.pageStart = s.screenBeginIndex;
    w.maximised = s.isScreenEnlarge;
    for (const auto &stream : s.streams) {
        // A channel id the file cannot hold as ours is no channel.
        if (!stream || stream->groupChannelID <= 0)
            continue;
        w.cells.append({quint64(stream->groupChannelID), stream->videoIndex, stream->isCurSelected,
                        stream->isSoundOn});
    }
    return w;
}

} // namespace

void saveLiveViewState(QWidget *page, MainViewStatus *status)
{
    // The cast gives null for another kind of page and for a null page alike.
    auto *live = qobject_cast<YdPreview *>(page);
    if (!live || !status)
        return;
    WallState w;
    live->saveViewState(w);
    status->isFullScreen = w.fullScreen != 0;
    status->screenIndex = w.layoutIndex;
    status->screenBeginIndex = w.pageStart;
    status->isScreenEnlarge = w.maximised;
    // The cells are rebuilt from nothing, so channels of an earlier save do not stay in the
    // record.
    status->streams.clear();
    for (const WallCellState &cell : w.cells) {
        auto s = std::make_unique<StreamStatus>();
        // An id too large for a signed 64-bit number turns negative here, and wallStateOf then
        // skips it.
        s->groupChannelID = qint64(cell.channelId);
        s->videoIndex = cell.cellIndex;
        s->isCurSelected = cell.selected;
        s->isSoundOn = cell.soundOn;
        status->streams.push_back(std::move(s));
    }
    live->closeDetachedWall();
}

QWidget *makeRestoredLiveView(YdWindBase *window, const ViewStatus &view)
{
    // Made inside the page stack it goes into, so that it is not re-polished
    // by a move there.
    QWidget *page = makePage(0, window->pageStack());
    auto *live = qobject_cast<YdPreview *>(page);
    // Without a usable record the page is still returned, just with no state to restore.
    if (live && !view.mainViews.empty() && view.mainViews.front())
        live->restoreViewState(wallStateOf(*view.mainViews.front()));
    return page;
}

} // namespace yd::shell
