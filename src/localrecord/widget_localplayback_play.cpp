// The local playback page's grid layouts and its playback control: single
// cells and the synchronous group of every cell with files, one clock.
#include "date_text.h"
#include "widget_localplayback.h"

#include "language_text.h"
#include "devevents.h"
#include "localsession.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "widget_localplayback_controlbar.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "widget_localplayback_videos.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"
#include "ydvolumewidget.h"

#include <QDebug>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStackedWidget>

namespace {

// The synchronous group's status texts, posted to the page.
constexpr int lpp_kGroupStatusKind = 1058;

// One speed of the synchronous group: the text that goes out with updateSyncSpeed() and the
// operation name sent to the group. The two belong together, so a changed entry needs both.
struct lpp_SyncStep {
    const char *text;
    const char *operation;
};
// Speed codes 1 to 9; 5 is normal speed.
const lpp_SyncStep lpp_kSyncSteps[10] = {
    {"", "normal"},
    {">>1/16", "16 times slower"},
    {">>1/8", "8 times slower"},
    {">>1/4", "4 times slower"},
    {">>1/2", "2 times slower"},
    {"", "normal"},
    {">>2x", "2 times faster"},
    {">>4x", "4 times faster"},
    {">>8x", "8 times faster"},
    {">>16x", "16 times faster"},
};

// Builds the one-key object that local_session_set_play_mode() is given. The bytes come back by
// value, so callers take constData() inside the call itself, where the temporary still lives.
QByteArray lpp_operationJson(const QString &operation)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("operation type"), operation}}).toJson(QJsonDocument::Compact);
}

// Null means playVideo() opens groups with local_session_open_sync_playback(). The pointer is
// shared by the whole file, so a replacement applies to whichever page opens a group next.
Widget_LocalPlayback::SyncGroupOpener lpp_syncOpener = nullptr;

} // namespace

void Widget_LocalPlayback::setSyncGroupOpener(SyncGroupOpener open) { lpp_syncOpener = open; }

// ---- grid layouts --------------------------------------------------------------------------

int Widget_LocalPlayback::lastCellOfLayout(int layoutId)
{
    // Gives the zero-based index of a layout's last cell, so 8 stands for nine cells. Ids without
    // a case of their own, such as 0, 1 and 16, get 3.
    switch (layoutId) {
    case 2: return 5;
    case 3: return 7;
    case 4: return 8;
    case 5:
    case 6: return 9;
    case 7:
    case 8: return 12;
    case 9: return 13;
    case 10: return 15;
    case 11: return 16;
    case 12: return 18;
    case 13: return 21;
    case 14: return 24;
    case 15: return 31;
    case 17: return 63;
    case 18: return 127;
    default: return 3;
    }
}

void Widget_LocalPlayback::rebuildGrid(int layoutId, int first, int margins)
{
    // Cells are hidden first and shown again one by one as they are placed, so a cell the new
    // layout has no room for stays out of sight.
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        c->hide();
    // A widget keeps the layout it has, and setLayout() would refuse a second one, so the old
    // layout must be emptied and deleted first. The cells move to the page meanwhile; deleting a
    // layout item does not delete its widget.
    if (QLayout *old = m_grid->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            if (QWidget *w = item->widget())
                if (w->parentWidget() != this)
                    w->setParent(this);
            delete item;
        }
        delete old;
    }
    auto *grid = new QGridLayout;
    grid->setContentsMargins(margins, margins, margins, margins);
    grid->setSpacing(1);
    YdVideoScreenLayout *layout = m_layouts->layoutAt(layoutId);
    int rows = 1, columns = 1;
    Widget_LocalPlayback_Video *last = nullptr;
    if (layout) {
        layout->getSize(rows, columns);
        int next = first;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                int rowSpan = 0, columnSpan = 0;
                // A custom layout marks the places where a cell starts and gives row and column
                // spans separately, raised to at least 1. The other layouts give one number for a
                // square cell, with 0 where no cell starts.
                if (layout->isCustom()) {
                    if (!layout->customCellValue(r, c))
                        continue;
                    rowSpan = qMax(1, layout->customRowSpan(r, c));
                    columnSpan = qMax(1, layout->customColumnSpan(r, c));
                } else {
                    const int span = layout->spanAt(r, c);
                    if (span == 0)
                        continue;
                    rowSpan = columnSpan = span;
                }
                // Places for which no cell is left are skipped and stay empty. Starting at first =
                // 3 with 8 cells, at most five places are filled.
                if (next < 0 || next >= m_cells.size())
                    continue;
                Widget_LocalPlayback_Video *cell = m_cells.at(next++);
                grid->addWidget(cell, r, c, rowSpan, columnSpan);
                cell->show();
                last = cell;
            }
    }
    // Equal stretch gives rows and columns the same share of the space. With an unknown layout id
    // both counts are still 1, and the result is an empty grid.
    for (int r = 0; r < rows; ++r)
        grid->setRowStretch(r, 1);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    m_layoutId = layoutId;
    m_grid->setLayout(grid);
    // Taking the layout moved the cells onto the grid, which hides them.
    for (int i = 0; i < grid->count(); ++i)
        if (QWidget *w = grid->itemAt(i)->widget())
            w->show();
    // Only a provisional choice: setScreenLayout() and relayoutAfterSwap() both put their own
    // place here right after the rebuild.
    m_selectedPlace = last ? m_cells.indexOf(last) : -1;
}

void Widget_LocalPlayback::setScreenLayout(int layoutId)
{
    // Layout 0 is rebuilt even when it is already in use, because it starts at the current cell
    // and that cell may have changed since.
    if (layoutId == m_layoutId && layoutId != 0)
        return;
    // Layout 1 is the one that gets four rows on the time line; the others show the current row
    // alone.
    m_timeLine->setRowMode(layoutId == 1 ? 4 : 1);
    int first = 0;
    if (layoutId == 0) {
        first = m_curWnd ? m_cells.indexOf(m_curWnd) : 0;
        // indexOf() gives -1 for a cell that is not in the list; the grid then starts at the first
        // cell.
        if (first < 0)
            first = 0;
    }
    rebuildGrid(layoutId, first, 1);
    int place = 0;
    if (layoutId == 0) {
        place = first;
    } else {
        const int current = m_curWnd ? m_cells.indexOf(m_curWnd) : 0;
        // The current cell stays selected if the new layout still reaches it. Cell 6 survives a
        // change to layout 3, whose last index is 7, but with layout 2, which ends at 5, the
        // selection goes to cell 0.
        place = current >= 0 && current <= lastCellOfLayout(layoutId) ? current : 0;
    }
    m_selectedPlace = place;
    if (place >= 0 && place < m_cells.size())
        m_cells.at(place)->setSelected(true);
    m_grid->setCurrentCell(m_curWnd);
}

void Widget_LocalPlayback::relayoutAfterSwap(int place)
{
    // Layout 0 is left as it is after a swap. In the others the grid is built again from cell 0,
    // because the order of m_cells decides which cell lands where.
    if (m_layoutId == 0)
        return;
    rebuildGrid(m_layoutId, 0, 0);
    if (place < 0 || place >= m_cells.size())
        place = 0;
    m_selectedPlace = place;
    m_cells.at(place)->setSelected(true);
    m_grid->setCurrentCell(m_curWnd);
}

void Widget_LocalPlayback::layoutMenuResponse(int id)
{
    setScreenLayout(id);
    if (m_layoutMenu)
        m_layoutMenu->hide();
}

void Widget_LocalPlayback::showLayoutMenu()
{
    if (!m_layoutMenu)
        return;
    YdClientSvgPushBtn *b = button(QStringLiteral("m_pBtnLayoutMenu"));
    // pos() is relative to the button's parent, so the mapping is right only while the button sits
    // directly in m_controlFrame. The menu's right edge then meets the button's left edge.
    const QPoint at = m_controlFrame->mapToGlobal(b->pos());
    m_layoutMenu->move(at.x() - m_layoutMenu->width(), at.y() - 150);
    m_layoutMenu->show();
}

void Widget_LocalPlayback::mouseDoubleRes()
{
    // Switches between layout 0 and the layout used before it. From layout 4 the first double
    // click stores 4 and goes to 0, the second returns to 4. With nothing stored, layout 1 is
    // taken.
    if (m_layoutId != 0) {
        m_previousLayout = m_layoutId;
        setScreenLayout(0);
    } else {
        setScreenLayout(m_previousLayout > 0 ? m_previousLayout : 1);
    }
}

void Widget_LocalPlayback::changeFramPositionRsp(Widget_LocalPlayback_Video *source, Widget_LocalPlayback_Video *target)
{
    // Both cells must be in the list before anything is written. After the exchange the source
    // stands at the target's old index, so t is the place to select.
    const int t = m_cells.indexOf(target), s = m_cells.indexOf(source);
    if (t < 0 || s < 0)
        return;
    m_cells[t] = source;
    m_cells[s] = target;
    relayoutAfterSwap(t);
}

void Widget_LocalPlayback::FullScreen()
{
    // The flag is already true while the grid switches, in both directions, so code that runs
    // during the switch sees it set. Afterwards the grid's real state replaces it.
    m_fullScreen = true;
    m_grid->toggleFullScreen();
    m_fullScreen = m_grid->isFullScreen();
}

// ---- play button, speeds and modes -------------------------------------------------------------

void Widget_LocalPlayback::setPlayOrPauseState(bool showPause, int state)
{
    // The button shows what the next click will do, while state tells playOrPause() how to do it:
    // 0 starts playback, 1 returns to normal play, and 2 pauses. Look and state must change
    // together, so they are set here in one go.
    YdClientSvgPushBtn *play = button(QStringLiteral("m_pBtnPlay"));
    play->setToolTip(languageText(showPause ? PauseTipText : PlayTipText));
    setButtonIcon(play, showPause ? QStringLiteral("playback/Pause") : QStringLiteral("playback/Play"));
    m_playState = state;
}

void Widget_LocalPlayback::playOrPause()
{
    // State 1 covers more than a pause: faster, slower and single-frame play set it as well, so a
    // click after them brings back normal speed.
    switch (m_playState) {
    case 0: playVideo(); break;
    case 1: normalPlayVideo(); break;
    default: pausePlayback(QStringLiteral("pause")); break;
    }
}

void Widget_LocalPlayback::showSpeedIcon(int speed)
{
    static const char *const icons[10] = {"playback/faster_nor", "playback/slower_16", "playback/slower_8",
                                          "playback/slower_4",  "playback/slower_2",  "playback/faster_nor",
                                          "playback/faster_2",  "playback/faster_4",  "playback/faster_8",
                                          "playback/faster_16"};
    // Speeds outside 1 to 9 fall back to entry 0, which has the same picture as normal speed.
    // Speed 7 shows faster_4, and 12 shows faster_nor.
    m_speedIcon = QLatin1String(icons[(speed >= 1 && speed <= 9) ? speed : 0]);
    setButtonIcon(button(QStringLiteral("m_pBtnPlayControl")), m_speedIcon);
}

void Widget_LocalPlayback::applyVolumeTo(Widget_LocalPlayback_Video *cell)
{
    if (!cell)
        return;
    // Sound state and volume are kept by the page, not by the cell, so a cell that starts playing
    // takes over what the user set before. The popup returns if it was left open.
    if (m_volumeOpen)
        m_volume->show();
    if (m_volumeSoundOn) {
        cell->openSound();
        cell->setVolume(m_volumeValue);
    }
}

void Widget_LocalPlayback::playVideo()
{
    // The mode must not change under running playback, so its switch is locked before anything
    // opens. The paths below for an empty start or a refused group unlock it again.
    button(QStringLiteral("mode"))->setEnabled(false);
    if (m_syncMode) {
        // A second start while cells play would open their sessions again and add them to
        // m_members twice.
        if (anyCellPlays())
            return;
        // Every cell is put into synchronous mode, but only those with spans on the time line are
        // opened. The argument 1 marks a synchronous start, where the single start further down
        // passes 0. The sessions gathered here become the group's members.
        for (Widget_LocalPlayback_Video *c : qAsConst(m_cells)) {
            c->syncMode = true;
            if (m_timeLine->spanCount(c->windowIndex()) > 0) {
                c->openLocalPlayback(1);
                if (c->session())
                    m_members << c->session();
            }
        }
        if (!m_group && m_members.isEmpty()) {
            // No cell holds files: nothing plays, and the page stays as it
            // was (the calendar and the mode switch usable).
            button(QStringLiteral("mode"))->setEnabled(true);
            return;
        }
        if (!m_group && !m_members.isEmpty()) {
            // The serial moves on before syncGroupTag() is asked for the new group's tag.
            // customEvent() compares that tag to tell this group's messages from those of an
            // earlier one.
            ++m_groupSerial;
            m_group = (lpp_syncOpener ? lpp_syncOpener : &local_session_open_sync_playback)(
                m_members, lpp_kGroupStatusKind, this, syncGroupTag());
        }
        if (m_group) {
            // From here onSyncTimer() moves the shared marker, which setRowActive() has put at
            // 00:00:00.
            m_syncTimer.start();
            m_timeLine->setRowActive(0, true, true);
            button(QStringLiteral("m_pBtnPlayControl"))->setEnabled(true);
            setPlayOrPauseState(true, 2);
        } else if (!m_members.isEmpty()) {
            // A refused group: the members opened for it would play on with
            // nothing left to stop them (Stop and the mode switch need the
            // group). They close, and the page is as before the click.
            for (Widget_LocalPlayback_Video *c : qAsConst(m_cells)) {
                if (!c->isPlaying())
                    continue;
                c->stopPlay();
                // stopPlay() is not relied on to clear the playing mark; a cell that still reports
                // playing is reset outright.
                if (c->isPlaying())
                    c->resetPlayState();
            }
            // The list must be empty before the next start, which appends to it. Old entries would
            // otherwise be handed to the new group as members.
            m_members.clear();
            YdPlaybackEnv::instance()->showMessage(languageText(SyncRefusedText), false);
            button(QStringLiteral("mode"))->setEnabled(true);
            setPlayOrPauseState(false, 0);
            setCalendarEnabled(true);
            updateControlButtons(m_curWnd && m_curWnd->fileCount() > 0);
            return;
        }
    } else {
        Widget_LocalPlayback_Video *cell = m_curWnd;
        if (!cell)
            return;
        // isPlaying() is what tells whether the start worked, since the call's own result is not
        // looked at.
        cell->openLocalPlayback(0);
        if (!cell->isPlaying()) {
            // Nothing to play (no files): the page stays as it was.
            button(QStringLiteral("mode"))->setEnabled(!anyCellPlays());
            return;
        }
        applyVolumeTo(cell);
        // A cell that is paused after the call keeps the button as it is, so the next click still
        // resumes it.
        if (!cell->isPaused())
            setPlayOrPauseState(true, 2);
    }
    // The calendar stays locked while something plays; stopVideo() and stopAllVideo() unlock it.
    // The buttons come last because updateControlButtons() asks the current cell whether it plays.
    setCalendarEnabled(false);
    updateControlButtons(true);
}

void Widget_LocalPlayback::normalPlayVideo()
{
    if (m_syncMode) {
        // With the flag set, the next faster or slower click starts again at the first step
        // instead of going on from the last one.
        m_normalSpeed = true;
        // The button and the cells' pause marks change only after the group has accepted the
        // operation with 0. Without a group nothing is sent.
        if (m_group && local_session_set_play_mode(0, m_group, lpp_operationJson(QStringLiteral("normal")).constData()) == 0) {
            emit updateSyncSpeed(QString());
            setPlayOrPauseState(true, 2);
            for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
                c->setPaused(false);
        }
        return;
    }
    if (Widget_LocalPlayback_Video *cell = m_curWnd) {
        m_normalSpeed = true;
        // The cell resumes by itself here, and a result other than 0 leaves icon and button alone.
        if (cell->resumeNormalPlay() == 0) {
            showSpeedIcon(5);
            setPlayOrPauseState(true, 2);
        }
        setCalendarEnabled(false);
    }
}

void Widget_LocalPlayback::pausePlayback(const QString &operation)
{
    if (m_syncMode) {
        // A pause the group refused leaves the cells playing: they are not
        // marked paused, and their clips go on.
        if (!m_group || local_session_set_play_mode(0, m_group, lpp_operationJson(operation).constData()) < 0)
            return;
        // State 1 makes the next click of the play button call normalPlayVideo().
        setPlayOrPauseState(false, 1);
        for (Widget_LocalPlayback_Video *c : qAsConst(m_cells)) {
            // toggleClipRecord() works both ways, so it is called only for a cell that is
            // recording; otherwise pausing would start a clip.
            if (c->clipRecording())
                c->toggleClipRecord();
            c->setPaused(true);
        }
        return;
    }
    if (Widget_LocalPlayback_Video *cell = m_curWnd) {
        cell->setPlayMode(operation);
        // The button follows what the cell reports after the request, so a pause that did not take
        // effect leaves it showing Pause.
        if (cell->isPaused())
            setPlayOrPauseState(false, 1);
        if (cell->clipRecording())
            cell->toggleClipRecord();
        showSpeedIcon(5);
    }
}

void Widget_LocalPlayback::stopVideo()
{
    YdClientSvgPushBtn *mode = button(QStringLiteral("mode"));
    // Enabled up front for both modes; the single-cell branch locks it again if another cell is
    // still playing.
    mode->setEnabled(true);
    if (m_syncMode) {
        if (!m_group)
            return;
        // Stopping the group does not leave synchronous mode, so the button keeps its pressed
        // look.
        mode->setDown(true);
        // The timer stops before the group is closed, so no tick is left to ask a closed group for
        // its time.
        m_syncTimer.stop();
        // Each member's session leaves the registry before the group, which
        // owns the members' players, stops and frees them.
        for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
            if (c->isPlaying())
                c->stopPlay();
        m_timeLine->setRowActive(0, false, true);
        local_session_close(0, m_group);
        // Both are cleared as soon as the group is closed. Other methods take a non-null m_group
        // as a group they may call, and m_members would hold sessions that are gone.
        m_members.clear();
        m_group = nullptr;
        // This second pass comes after the close and resets cells that still report playing.
        for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
            if (c->isPlaying())
                c->resetPlayState();
        setCalendarEnabled(true);
        // Code 6 is twice and code 4 half the normal speed, the first step in each direction.
        m_fasterStep = 6;
        m_slowerStep = 4;
        setPlayOrPauseState(false, 0);
    } else {
        Widget_LocalPlayback_Video *cell = m_curWnd;
        if (!cell)
            return;
        cell->stopPlay();
        showSpeedIcon(5);
        setPlayOrPauseState(false, 0);
        // Only the current cell was stopped. While others play, the mode switch and the calendar
        // stay locked and the sound controls keep their state, which is why this returns early.
        if (anyCellPlays()) {
            mode->setEnabled(false);
            return;
        }
        setCalendarEnabled(true);
    }
    setSoundButtonOff();
}

void Widget_LocalPlayback::stopAllVideo()
{
    // Stops cell by cell and does not touch a synchronous group; toggleSyncMode() disables the
    // button m_pBtnStopAll while that mode is on.
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        if (c->isPlaying())
            c->stopPlay();
    if (YdClientSvgPushBtn *mode = button(QStringLiteral("mode")))
        mode->setEnabled(true);
    setCalendarEnabled(true);
    setPlayOrPauseState(false, 0);
    setSoundButtonOff();
}

void Widget_LocalPlayback::playAllVideo()
{
    // Tells whether this call started at least one cell. If all cells were playing already or none
    // had files, buttons and state stay as they are.
    bool any = false;
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        if (!c->isPlaying()) {
            c->openLocalPlayback(0);
            any = any || c->isPlaying();
        }
    if (!any)
        return;
    button(QStringLiteral("mode"))->setEnabled(false);
    updateControlButtons(true);
    setPlayOrPauseState(true, 2);
    // Sound goes to the current cell alone, not to the others that were started.
    applyVolumeTo(m_curWnd);
}

int Widget_LocalPlayback::sendSyncSpeed(bool faster)
{
    // Sends the step the counter stands at and does not move the counter; the callers do that.
    // Faster accepts codes 6 to 9 and slower 1 to 4; anything else returns -1 unsent. Step 7 sends
    // "4 times faster" and shows ">>4x".
    const int step = faster ? m_fasterStep : m_slowerStep;
    if (faster ? (step < 6 || step > 9) : (step < 1 || step > 4))
        return -1;
    const int r = m_group ? local_session_set_play_mode(0, m_group,
                                                        lpp_operationJson(QLatin1String(lpp_kSyncSteps[step].operation)).constData())
                          : -1;
    if (r >= 0) {
        // A changed speed counts as state 1, so the play button offers the way back to normal
        // speed.
        setPlayOrPauseState(false, 1);
        emit updateSyncSpeed(QLatin1String(lpp_kSyncSteps[step].text));
    }
    return r;
}

void Widget_LocalPlayback::fasterVideo()
{
    if (m_syncMode) {
        // The first click from normal speed sends 6 and leaves the counter at 7. Later clicks send
        // 7, 8 and 9, after which it wraps to 6: 2x, 4x, 8x, 16x, then 2x again. In these later
        // clicks a refused step does not move the counter, so it is tried again.
        if (m_normalSpeed) {
            m_fasterStep = 6;
            sendSyncSpeed(true);
            m_fasterStep = 7;
            m_normalSpeed = false;
        } else if (sendSyncSpeed(true) >= 0) {
            m_fasterStep = m_fasterStep >= 9 ? 6 : m_fasterStep + 1;
        }
        return;
    }
    if (Widget_LocalPlayback_Video *cell = m_curWnd) {
        // The cell keeps its own step; this flag tells it to begin anew after normal play. It must
        // be set before playFaster().
        cell->speedStepRestart = m_normalSpeed;
        m_normalSpeed = false;
        cell->playFaster();
        setPlayOrPauseState(false, 1);
    }
}

void Widget_LocalPlayback::slowerVideo()
{
    if (m_syncMode) {
        // The mirror of fasterVideo(): 4, 3, 2, 1 and back to 4, which is 1/2, 1/4, 1/8, 1/16,
        // then 1/2. The two counters are separate, so going from fast to slow does not step down
        // through normal speed.
        if (m_normalSpeed) {
            m_slowerStep = 4;
            sendSyncSpeed(false);
            m_slowerStep = 3;
            m_normalSpeed = false;
        } else if (sendSyncSpeed(false) >= 0) {
            m_slowerStep = m_slowerStep <= 1 ? 4 : m_slowerStep - 1;
        }
        return;
    }
    if (Widget_LocalPlayback_Video *cell = m_curWnd) {
        cell->speedStepRestart = m_normalSpeed;
        m_normalSpeed = false;
        cell->playSlower();
        setPlayOrPauseState(false, 1);
    }
}

void Widget_LocalPlayback::updateSpeed(quint8 speed)
{
    // Works only as a slot of a cell's signal. Called directly there is no sender, the cast gives
    // null, and the buttons are set as for a cell without files.
    auto *cell = qobject_cast<Widget_LocalPlayback_Video *>(sender());
    if (!cell) {
        updateControlButtons(false);
        return;
    }
    // In synchronous mode the play button and speed icon belong to the group, so a single cell's
    // report does not change them.
    if (!m_syncMode) {
        if (cell->isPlaying() && cell->playState() == 2)
            setPlayOrPauseState(true, 2);
        else
            setPlayOrPauseState(false, cell->playState());
        showSpeedIcon(speed);
    }
    updateControlButtons(cell->fileCount() > 0);
}

void Widget_LocalPlayback::onBtnPlaySingleClicked()
{
    if (m_syncMode || !m_curWnd)
        return;
    m_curWnd->stepSingleFrame();
    // After a single frame the picture stands still, so the button offers Play and the next click
    // resumes normal speed.
    if (m_curWnd->isPlaying())
        setPlayOrPauseState(false, 1);
}

void Widget_LocalPlayback::changePlayPos(const QTime &time, int row)
{
    if (row == -1)
        return;
    if (m_syncMode && m_group) {
        // The time line gives a time of day only, while the group's seek needs a full date. The
        // calendar's day is the fallback; the day the clicked row's cell is playing now takes
        // precedence if it can be read.
        QDate day = calendar() ? calendar()->selectedDate() : QDate();
        if (Widget_LocalPlayback_Video *cell = cellByIndex(row)) {
            const QDateTime played =
                parseDateTime(cell->playedTimeText(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (played.isValid())
                day = played.date();
        }
        const QString text = formatDateTime(QDateTime(day, time), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        local_session_seek(0, m_group, text.toUtf8().constData());
        return;
    }
    // Without a group only the cell of that row moves, and it is given the bare time.
    if (Widget_LocalPlayback_Video *cell = cellByIndex(row))
        cell->seekToTime(time);
}

void Widget_LocalPlayback::toggleSyncMode()
{
    YdClientSvgPushBtn *mode = button(QStringLiteral("mode"));
    // The mode cannot change while a cell plays. The click may already have altered the button's
    // look, so it is set back.
    if (anyCellPlays()) {
        mode->setBtnChecked(false);
        return;
    }
    m_syncMode = !m_syncMode;
    mode->setDown(m_syncMode);
    mode->setBtnChecked(m_syncMode);
    // Playing all, stopping all and the fisheye view work on cells separately, so they are off
    // while the group controls them.
    for (const char *name : {"m_pBtnPlayAll", "m_pBtnStopAll", "m_pBtnFisheye"})
        button(QLatin1String(name))->setEnabled(!m_syncMode);
    m_bar->setSyncPlay(m_syncMode);
    setPlayOrPauseState(false, 0);
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        c->syncMode = m_syncMode;
    // Comes after m_syncMode has changed, because updateControlButtons() reads it to decide which
    // buttons are allowed.
    updateControlButtons(m_curWnd && m_timeLine->spanCount(m_curWnd->windowIndex()) > 0);
    m_grid->setSyncMode(m_syncMode);
}

void Widget_LocalPlayback::updateControlButtons(bool hasFiles)
{
    // The first pass sets the base state; the branches below then refine it. With files, Play and
    // Stop are always on, and the rest needs a playing current cell. Fisheye and single frame stay
    // off in synchronous mode.
    const bool b = hasFiles && !m_syncMode;
    for (const char *name : {"m_pBtnPlay", "m_pBtnStop", "m_pBtnSound", "m_pBtnPlaySingle", "m_pBtnPlayControl",
                             "m_pBtnFaster", "m_pBtnSlower", "m_pBtnFisheye"})
        button(QLatin1String(name))->setEnabled(b);
    // Hiding the popup does not clear m_volumeOpen, so it returns when the buttons are next
    // updated for a playing cell.
    m_volume->setVisible(b && m_volumeOpen);
    if (hasFiles) {
        button(QStringLiteral("m_pBtnPlay"))->setEnabled(true);
        button(QStringLiteral("m_pBtnStop"))->setEnabled(true);
        const bool c = m_curWnd && m_curWnd->isPlaying();
        if (!m_syncMode) {
            button(QStringLiteral("m_pBtnFisheye"))->setEnabled(c);
            button(QStringLiteral("m_pBtnPlaySingle"))->setEnabled(c);
        }
        for (const char *name : {"m_pBtnSound", "m_pBtnFaster", "m_pBtnSlower", "m_pBtnPlayControl"})
            button(QLatin1String(name))->setEnabled(c);
        m_volume->setVisible(c && m_volumeOpen);
    } else if (m_syncMode) {
        // The current cell may be empty while the group plays in others, so Play and Stop depend
        // on whether some cell plays.
        const bool any = anyCellPlays();
        button(QStringLiteral("m_pBtnPlay"))->setEnabled(any);
        button(QStringLiteral("m_pBtnStop"))->setEnabled(any);
    }
}

void Widget_LocalPlayback::onSyncTimer()
{
    if (!m_syncMode || !m_group)
        return;
    char buffer[64] = {};
    // The buffer starts zeroed and the call is told one byte less than its size, so the last byte
    // stays zero and the text always ends.
    if (local_session_get_played_time(0, m_group, buffer, int(sizeof buffer) - 1) < 0)
        return;
    const QDateTime t = parseDateTime(QString::fromLatin1(buffer), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!t.isValid())
        return;
    for (Widget_LocalPlayback_Video *c : qAsConst(m_cells))
        if (c->isPlaying())
            c->onPlayTimeTick();
    // Row 0 only satisfies the range check; the last argument makes this the one time shared by
    // all rows.
    m_timeLine->setPlayTime(0, t.time().hour(), t.time().minute(), t.time().second(), true);
}

void Widget_LocalPlayback::customEvent(QEvent *event)
{
    // Any message of the group ends synchronous playback; it arrives posted
    // from the player's thread, so the stop runs here on the GUI thread.
    if (int(event->type()) != lpp_kGroupStatusKind) {
        QFrame::customEvent(event);
        return;
    }
    // The cast relies on events of this kind being posted as QDevDataEvent; another class under
    // the same number would be read wrongly.
    auto *e = static_cast<QDevDataEvent *>(event);
    qDebug() << "param:" << e->payload();
    // Posted from the player's thread: a message of a group stopped since
    // then may still arrive, and it must not end the group playing now.
    if (m_group && e->user == syncGroupTag())
        emit mySignal();
}

void Widget_LocalPlayback::mySlot()
{
    qDebug() << "mySlot";
    stopVideo();
}

// ---- sound ------------------------------------------------------------------------------------------

void Widget_LocalPlayback::onBtnSoundClicked()
{
    if (!m_curWnd)
        return;
    // Closing is possible even when the cell no longer plays; opening needs a playing cell.
    if (m_volumeOpen) {
        m_volume->hide();
        m_volumeOpen = false;
        return;
    }
    if (!m_curWnd->isPlaying())
        return;
    YdClientSvgPushBtn *sound = button(QStringLiteral("m_pBtnSound"));
    const QPoint at = m_controlFrame->mapToGlobal(sound->pos());
    m_volume->move(at.x(), at.y() - m_volume->height());
    m_volume->show();
    m_volumeOpen = true;
}

void Widget_LocalPlayback::setSoundResp(bool on)
{
    // Stored before the check for a current cell, so the choice is kept and applyVolumeTo() can
    // use it for a cell played later.
    m_volumeSoundOn = on;
    if (!m_curWnd)
        return;
    if (on) {
        m_curWnd->openSound();
        m_curWnd->setVolume(m_volumeValue);
        setButtonIcon(button(QStringLiteral("m_pBtnSound")), QStringLiteral("playback/Volume"));
    } else {
        m_curWnd->closeSound();
        setButtonIcon(button(QStringLiteral("m_pBtnSound")), QStringLiteral("playback/Mute"));
    }
}

void Widget_LocalPlayback::setVolumeResp(int volume)
{
    m_volumeValue = volume;
    if (m_curWnd)
        m_curWnd->setVolume(volume);
}

void Widget_LocalPlayback::setSoundButtonOff()
{
    // The control and the two members must agree: sound off, volume 25 of 100. The members are set
    // after the control, so these values stand whatever it reports while changing. m_volumeOpen is
    // kept, so the popup returns with the next playback.
    m_volume->setVolumeState(false, 25, 0, 100);
    m_volumeSoundOn = false;
    m_volumeValue = 25;
    m_volume->hide();
    setButtonIcon(button(QStringLiteral("m_pBtnSound")), QStringLiteral("playback/Mute"));
}
