/*
 * Arranges a tab's playback windows in a grid and serves their right-click menu. The menu is built
 * once; its actions work on the current window, and a right click re-reads that window's state,
 * the rights and the modes before the menu appears. Full screen takes the container out of its
 * stacked widget as a top-level window and later puts it back. The controller keeps the ordered
 * window list, builds a fresh grid for a layout change, selects a window, and then hands the tab's
 * shared current-window pointer to the container.
 */
#include "widget_playback_videos.h"

#include "language_text.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "ydpopupdialog.h"
#include "ydvideoscreenlayout.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>

namespace {

struct ActionLook {
    const char *icon;
    int text;
};
// Indexed by the container's Action enum, so the rows must keep its order: row 3 gives Record its
// icon and text.
const ActionLook kLooks[] = {{"preview/action_play", 769},   {"preview/action_stop", 770},
                             {"preview/action_snap", 30},    {"preview/action_record", 260},
                             {"preview/action_fisheye", 88}, {"preview/action_fullscreen", 99}};
constexpr int kTextNoRecordings = 152;
constexpr int kTextFullScreen = 99, kTextLeaveFullScreen = 202;
// The record entry reads as every recording's start and stop.
constexpr int kTextStopRecording = kStopRecordingText, kTextNotRecording = kStartRecordingText;

} // namespace

Widget_Playback_Videos::Widget_Playback_Videos(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_NativeWindow);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    m_menu = new ydPopMenuWidget(this);
    for (int i = 0; i < 6; ++i) {
        auto *a = new YdWidgetAction(m_menu);
        a->setItemSize(QSize(240, 40));
        a->setIcon(skinIcon(QLatin1String(kLooks[i].icon)));
        a->setText(languageText(kLooks[i].text));
        if (i == FullScreen)
            m_menu->addSeparator();
        m_menu->addAction(a);
        m_actions[i] = a;
    }
    m_actions[Fisheye]->setVisible(YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::FisheyeEnabled));

    connect(m_actions[Play], &QAction::triggered, this, [this] {
        if (!m_current)
            return;
        // A window whose day holds no recording opens nothing: the operator
        // is told so instead of seeing nothing happen.
        if (!m_current->play() && !m_current->m_open && !m_current->hasPlayableRecordings())
            YdPlaybackEnv::instance()->showMessage(languageText(kTextNoRecordings), false);
        emit setScale(m_current->getChannel());
        m_menu->hide();
        // The flags are read after play() has run, so the menu follows what the window really did.
        updateActions(m_current->m_open, m_current->m_paused || m_current->m_playState == 1);
        emit onVideoPlayStateChange(true);
    });
    connect(m_actions[Stop], &QAction::triggered, this, [this] {
        if (!m_current)
            return;
        m_current->stop();
        m_menu->hide();
        updateActions(m_current->m_open, m_current->m_paused || m_current->m_playState == 1);
        emit onVideoPlayStateChange(false);
    });
    connect(m_actions[Snapshot], &QAction::triggered, this, [this] {
        if (!m_current)
            return;
        m_menu->hide();
        m_current->capturePicture();
    });
    connect(m_actions[Record], &QAction::triggered, this, &Widget_Playback_Videos::toggleRecord);
    connect(m_actions[Fisheye], &QAction::triggered, this, [this] {
        if (!m_current)
            return;
        m_menu->hide();
        emit openFisheyeRequest();
    });
    connect(m_actions[FullScreen], &QAction::triggered, this, [this] {
        // The toggle runs first, so the signal carries the new state. Leaving through the menu
        // emits exitFullscreen and then openFullscreenRequest(false); Escape and closing emit only
        // exitFullscreen.
        toggleFullScreen();
        m_menu->hide();
        emit openFullscreenRequest(m_fullScreen);
    });
}

void Widget_Playback_Videos::setRecordLook(bool recording)
{
    // texts: 260 3503
    m_actions[Record]->setText(languageText(recording ? kTextStopRecording : kTextNotRecording));
    m_actions[Record]->setIcon(skinIcon(recording ? QStringLiteral("preview/action_record_rec")
                                                  : QStringLiteral("preview/action_record")));
}

void Widget_Playback_Videos::toggleRecord()
{
    if (!m_current)
        return;
    m_current->toggleRecord();
    m_menu->hide();
    // The look comes from the window's own flag after the toggle, so a recording that did not
    // start is not shown as running.
    setRecordLook(m_current->m_recording);
}

// Sets the menu from the play state alone, without rights or modes; prepareMenu refines the
// result. Record depends only on the paused flag here, and fisheye is closed off in full screen.
void Widget_Playback_Videos::updateActions(bool playing, bool paused)
{
    m_actions[Play]->setEnabled(!playing);
    m_actions[Stop]->setEnabled(playing);
    m_actions[Snapshot]->setEnabled(playing);
    m_actions[Fisheye]->setEnabled(playing && !m_fullScreen);
    m_actions[Record]->setEnabled(!paused);
}

// Works in layers whose order matters: play state first, then the channel rights, then the sync
// and smart modes, which have the last word. Playing with sync on, for example, leaves play, stop
// and fisheye disabled while snapshot and record still follow the rights.
void Widget_Playback_Videos::prepareMenu()
{
    Widget_Playback_Video *w = m_current;
    if (w && w->getChannel() && w->hasRecords()) {
        const bool playing = w->m_open;
        updateActions(playing, w->m_paused || w->m_playState == 1);
        setRecordLook(w->m_recording);
        YdPlaybackEnv *env = YdPlaybackEnv::instance();
        if (playing) {
            m_actions[Snapshot]->setEnabled(env->may(PlaybackRight::Capture, w->getChannel()));
            m_actions[Record]->setEnabled(env->may(PlaybackRight::Record, w->getChannel()) && !w->m_paused &&
                                          w->m_playState != 1);
        } else {
            // updateActions leaves Record enabled for a window that is closed and not paused, so
            // it is switched off here.
            m_actions[Snapshot]->setEnabled(false);
            m_actions[Record]->setEnabled(false);
        }
        if (m_sync) {
            m_actions[Play]->setEnabled(false);
            m_actions[Stop]->setEnabled(false);
            m_actions[Fisheye]->setEnabled(false);
        }
        if (m_smart)
            m_actions[Fisheye]->setEnabled(false);
        m_actions[FullScreen]->setEnabled(!m_smart);
    } else {
        for (Action a : {Play, Stop, Record, Snapshot, Fisheye, FullScreen})
            m_actions[a]->setEnabled(false);
    }
    m_actions[FullScreen]->setText(languageText(m_fullScreen ? kTextLeaveFullScreen : kTextFullScreen));
}

void Widget_Playback_Videos::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        prepareMenu();
        m_menu->update();
        m_menu->popup(mapToGlobal(event->pos()) + QPoint(2, 2));
    }
    QWidget::mouseReleaseEvent(event);
}

void Widget_Playback_Videos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (m_fullScreen)
        toggleFullScreen();
    event->accept();
}

void Widget_Playback_Videos::closeEvent(QCloseEvent *event)
{
    // In full screen the grid is the only window shown (the main window is
    // hidden under it): closing it, say with Alt+F4, leaves full screen
    // instead of leaving the operator with no window at all.
    if (!m_fullScreen) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    toggleFullScreen();
}

void Widget_Playback_Videos::toggleFullScreen()
{
    // The stack is remembered before the container leaves it, since afterwards parentWidget() is
    // null and there would be no way back. Without a stacked widget as parent the toggle does
    // nothing.
    if (!m_stack)
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
    if (!m_stack)
        return;
    if (!m_fullScreen) {
        QWidget *top = m_stack->window();
        // removeWidget() neither deletes nor reparents the container, so setParent(nullptr) is
        // what makes it a top-level window.
        m_stack->removeWidget(this);
        setParent(nullptr);
        QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
        setGeometry(QRect(QPoint(0, 0), area.size()));
        if (top)
            top->hide();
        if (QGuiApplication::screens().size() > 1 && m_stack->screen())
            setGeometry(m_stack->screen()->geometry());
        showFullScreen();
        show();
        activateWindow();
        raise();
        setFocus(Qt::OtherFocusReason);
        m_fullScreen = true;
        return;
    }
    m_stack->addWidget(this);
    m_stack->setCurrentWidget(this);
    showNormal();
    // Changing window flags hides a widget, hence the second show() below, once the main window is
    // visible again.
    setWindowFlags(Qt::SubWindow);
    if (QWidget *top = m_stack->window())
        top->show();
    show();
    if (m_current)
        m_current->placeSmartRect();
    // Cleared before the signal, so a slot that asks isFullScreenMode() gets false.
    m_fullScreen = false;
    emit exitFullscreen();
}

// ---- grid controller -------------------------------------------------------------

PlaybackGridController::PlaybackGridController(Widget_Playback_Videos *container, QWidget *tab,
                                               Widget_Playback_Video **current, YdVideoScreenLayoutManager *layouts,
                                               QObject *parent)
    : QObject(parent), m_container(container), m_tab(tab), m_current(current), m_layouts(layouts)
{
}

void PlaybackGridController::setWindows(const QList<Widget_Playback_Video *> &windows) { m_windows = windows; }

int PlaybackGridController::lastShownPosition(int layout)
{
    // Layout 1 gives 3, so positions 0 to 3 are visible; layout 18 gives 127. Entry 0 is never
    // read, since layout 0 and any index above 18 get 3.
    static const int table[] = {-1, 3, 5, 7, 8, 9, 9, 12, 12, 13, 15, 16, 18, 21, 24, 31, 47, 63, 127};
    if (layout >= 1 && layout <= 18)
        return table[layout];
    return 3;
}

// Places windows in list order, row by row, starting at `first`. Windows that get no cell stay
// hidden, and null is returned if none was placed, which also happens when there is no layout for
// the index.
Widget_Playback_Video *PlaybackGridController::rebuild(int index, int first)
{
    for (Widget_Playback_Video *w : m_windows)
        w->hide();
    // The old layout has to be deleted, because a widget refuses a second one. Deleting an item
    // frees only the layout's wrapper; the window itself goes back to the tab.
    if (QLayout *old = m_container->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            if (QWidget *w = item->widget())
                if (w->parentWidget() != m_tab)
                    w->setParent(m_tab);
            delete item;
        }
        delete old;
    }
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    YdVideoScreenLayout *layout = m_layouts ? m_layouts->layoutAt(index) : nullptr;
    Widget_Playback_Video *last = nullptr;
    int rows = 1, columns = 1;
    if (layout) {
        layout->getSize(rows, columns);
        int next = first;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                int rowSpan = 0, columnSpan = 0;
                if (layout->isCustom()) {
                    // A cell with value 0, like a span of 0 below, gets no window and uses up
                    // none. In a 3 by 3 layout with a span of 2 at (0,0) and zeros in the three
                    // cells it covers, window 0 fills four cells and window 1 lands at (0,2).
                    if (!layout->customCellValue(r, c))
                        continue;
                    rowSpan = std::max(1, layout->customRowSpan(r, c));
                    columnSpan = std::max(1, layout->customColumnSpan(r, c));
                } else {
                    const int span = layout->spanAt(r, c);
                    if (span == 0)
                        continue;
                    rowSpan = columnSpan = span;
                }
                if (next < 0 || next >= m_windows.size())
                    continue;
                Widget_Playback_Video *w = m_windows.at(next++);
                grid->addWidget(w, r, c, rowSpan, columnSpan);
                w->show();
                last = w;
            }
    }
    // Equal stretch also holds for rows and columns without a window, so empty cells keep their
    // share of the space.
    for (int r = 0; r < rows; ++r)
        grid->setRowStretch(r, 1);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    m_layout = index;
    // The grid had no parent until now; setting it passes its ownership to the container and makes
    // the placed windows its children.
    m_container->setLayout(grid);
    return last;
}

void PlaybackGridController::applyLayout(int index)
{
    // Layout 0 is rebuilt even when already shown, because the current window may have changed
    // since.
    if (index == m_layout && index != 0)
        return;
    if (m_rows)
        m_rows->setSingleRow(index == 0, *m_current ? (*m_current)->windowIndex() : 0);
    int first = 0;
    if (index == 0) {
        first = m_windows.indexOf(*m_current);
        if (first < 0 || first >= m_windows.size())
            first = 0;
    }
    Widget_Playback_Video *placed = rebuild(index, first);
    if (index == 0) {
        if (placed)
            placed->setSelected(true);
    } else {
        // The current window stays selected if the new layout shows it. With position 6 current
        // and layout 1, which ends at position 3, the first window is selected instead.
        const int pos = m_windows.indexOf(*m_current);
        if (pos >= 0 && pos <= lastShownPosition(index))
            m_windows.at(pos)->setSelected(true);
        else if (!m_windows.isEmpty())
            m_windows.first()->setSelected(true);
    }
    m_container->setCurrentWindow(*m_current);
}

void PlaybackGridController::mouseDoubleRes()
{
    // From layout 4 a double click remembers 4 and shows layout 0; the next one returns to 4. With
    // nothing remembered (-1) it goes to layout 1.
    if (m_layout != 0) {
        m_remembered = m_layout;
        applyLayout(0);
    } else {
        applyLayout(m_remembered >= 0 ? m_remembered : 1);
    }
}

void PlaybackGridController::changeFramPositionRsp(Widget_Playback_Video *source, Widget_Playback_Video *destination)
{
    const int s = m_windows.indexOf(source), d = m_windows.indexOf(destination);
    if (s < 0 || d < 0)
        return;
    m_windows.swapItemsAt(s, d);
    // After the swap the dragged window sits at d, so it is the one selected.
    setDragVideoLayout(d);
}

void PlaybackGridController::setDragVideoLayout(int selected)
{
    // The single-window view is left alone; the swapped order shows the next time a grid is built.
    if (m_layout == 0)
        return;
    rebuild(m_layout, 0);
    if (selected >= 0 && selected < m_windows.size())
        m_windows.at(selected)->setSelected(true);
    else if (!m_windows.isEmpty())
        m_windows.first()->setSelected(true);
    m_container->setCurrentWindow(*m_current);
}
