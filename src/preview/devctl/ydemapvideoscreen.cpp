/*
 * Two widgets work together here: a cell that plays one channel, with its own control bar and
 * context menu, and a window that owns the cells and arranges them as a column, a grid, one
 * enlarged cell or free windows. A channel enters through the window's openChannel, which checks
 * status and rights, picks a cell and hands over to showChannel. The cell's m_channel decides
 * whether it counts as idle, so each path that ends a preview has to leave it null. Cells report
 * back by signals, and the window also filters their mouse events to follow selection and double
 * clicks. Changes of layout go through relayout, which reads m_current and m_overlap, so both must
 * be set before it is called.
 */
#include "ydemapvideoscreen.h"

#include "devctlcommon.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "skin_paths.h"
#include "yddevparamwrap.h"
#include "ydpopupdialog.h"
#include "ydvideocontrolbar.h"
#include "ydvideoscreenlayout.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>

namespace {

// The rules name the cell class, so the border does not spread to the video or the bar inside the
// cell. The one pixel it takes is left free by the inset given to the video.
const QString kUnselected = QStringLiteral("PreviewVideoFrameForEmap { border: 1px solid rgb(245, 247, 248); }");
const QString kSelected = QStringLiteral(".PreviewVideoFrameForEmap { border:1px solid rgb(255, 210, 55); }");
// These values index m_actions, so their order must match the entries table in buildMenu.
enum MenuEntry { Stop, Snapshot, Record, Colour, FullScreen };

// Sets the text twice where needed: through YdWidgetAction's own setText for the drawn entry, and
// through the QAction base so that text() agrees with it.
void setEntry(QAction *a, const QString &text)
{
    if (auto *w = qobject_cast<YdWidgetAction *>(a))
        w->setText(text);
    a->QAction::setText(text);
}

} // namespace

// ---- one cell --------------------------------------------------------------------

PreviewVideoFrameForEmap::PreviewVideoFrameForEmap(QWidget *parent)
    : QFrame(parent, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
{
    m_video = new PreviewVideo(this);
    m_video->hide();
    m_video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_bar = new YdVideoControlBar(m_video, this);
    m_bar->hide();
    connect(m_bar, &YdVideoControlBar::stopPreview, this, &PreviewVideoFrameForEmap::stopCurPreview);
    connect(m_bar, &YdVideoControlBar::doFullScreen, this, &PreviewVideoFrameForEmap::doFullScreen);
    // The video lets go of its channel on its own too (the device logged
    // out, the channel left the device): the cell is idle then, so the next
    // open fills it instead of only selecting a black cell.
    connect(m_video, &PreviewVideo::SendClearChannelInfoSig, this, [this] {
        // Runs inside closeVideoTools if the video signals from there, which is why showChannel
        // assigns m_channel only after closing. The bar is already null when this happens during
        // destruction.
        m_channel = nullptr;
        if (m_bar)
            m_bar->hide();
    });
    buildMenu();
}

// A floating window has no frame and no close button of its own: Esc is
// its way out, back onto the wall with the others.
void PreviewVideoFrameForEmap::keyPressEvent(QKeyEvent *event)
{
    if (floating && event->key() == Qt::Key_Escape) {
        event->accept();
        emit dockRequest();
        return;
    }
    QFrame::keyPressEvent(event);
}

PreviewVideoFrameForEmap::~PreviewVideoFrameForEmap()
{
    // The bar works on the video, so it goes first; the null pointer keeps the clear handler from
    // touching it while the video closes.
    delete m_bar;
    m_bar = nullptr;
    if (m_video->channel()) {
        // Kept aside because closing may clear m_channel through the signal handler, and the stop
        // still has to be logged for that channel.
        ydChannelData *shown = m_channel;
        m_video->closeVideoTools();
        if (shown)
            YdPreviewEnv::instance()->logPreviewStop(shown);
    }
    // The video is a child and is destroyed later by the QWidget base, when this class's members
    // are already gone. A signal sent then must not reach the handlers.
    disconnect(m_video, nullptr, this, nullptr);
}

void PreviewVideoFrameForEmap::buildMenu()
{
    m_menu = new ydPopMenuWidget(this);
    struct Entry {
        const char *icon;
        int text;
    };
    // Icon and language text number per entry, in MenuEntry order.
    const Entry entries[] = {{"preview/action_stop", 268},
                             {"preview/action_snap", 1334},
                             {"preview/action_record", 204},
                             {"preview/action_color", 308},
                             {"preview/action_fullscreen", 99}};
    for (int i = 0; i < 5; ++i) {
        auto *a = new YdWidgetAction(m_menu);
        a->setIcon(QIcon(imagePath(QLatin1String(entries[i].icon))));
        setEntry(a, languageText(entries[i].text));
        a->setItemSize(QSize(240, 40));
        if (i == FullScreen)
            m_menu->addSeparator();
        m_menu->addAction(a);
        m_actions << a;
    }
    // Queued, so the stop runs from the event loop once the menu has finished delivering the
    // trigger, not in the middle of it.
    connect(m_actions[Stop], &QAction::triggered, this, &PreviewVideoFrameForEmap::stopCurPreview, Qt::QueuedConnection);
    connect(m_actions[Snapshot], &QAction::triggered, this, &PreviewVideoFrameForEmap::startCapture);
    connect(m_actions[Record], &QAction::triggered, this, &PreviewVideoFrameForEmap::startOrStopRecord);
    connect(m_actions[Colour], &QAction::triggered, this, &PreviewVideoFrameForEmap::lightAndRGBSetting);
    connect(m_actions[FullScreen], &QAction::triggered, this, [this] {
        m_menu->hide();
        emit doFullScreen();
    });
}

// An index out of range gives null.
QAction *PreviewVideoFrameForEmap::menuAction(int i) const { return m_actions.value(i); }

ydChannelData *PreviewVideoFrameForEmap::channel() const { return m_channel.data(); }

// Both halves matter: the video can still hold a channel after the tree has deleted the item, and
// m_channel is null by then.
bool PreviewVideoFrameForEmap::showsChannel() const { return m_video->channel() && m_channel; }

// Replaces whatever the cell plays. A null channel just closes the current one, and the channel
// already playing is left running without a restart.
void PreviewVideoFrameForEmap::showChannel(ydChannelData *channel)
{
    if (!channel) {
        m_video->closeVideoTools();
        return;
    }
    if (m_video->channel() == channel)
        return;
    // The old channel is closed before the new one is set, so a clear signal from the closing
    // cannot wipe the new m_channel.
    m_video->closeVideoTools();
    m_video->setChannel(channel);
    // A channel the video could not take (its device is not in the list)
    // leaves the cell idle rather than holding a channel it never plays.
    if (m_video->channel() != channel)
        return;
    m_channel = channel;
    m_video->openPreview();
    m_bar->updateButtons();
    // No parent means the cell floats as its own window, where toggleOverlap hides the magnifier
    // as well.
    if (!parentWidget())
        m_bar->magnifierButton()->hide();
    // One pixel is left on each side for the selection border: a 300 x 225 cell gets a 298 x 223
    // video at (1, 1).
    m_video->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_video->show();
}

// Reached from the menu, the bar and the window's stopChannel. On an idle cell it only hides the
// menu; otherwise it leaves m_channel null, which lets openChannel use the cell again.
void PreviewVideoFrameForEmap::stopCurPreview()
{
    m_menu->hide();
    if (!showsChannel())
        return;
    m_bar->hide();
    m_video->clearSoundFlag();
    m_video->closeVideoTools();
    m_channel = nullptr;
}

void PreviewVideoFrameForEmap::startCapture()
{
    m_menu->hide();
    if (!showsChannel())
        return;
    // The right is asked again here, although prepareMenu greys the entry, because the slot is
    // public and can be called without the menu.
    if (YdPreviewEnv::instance()->may(PreviewRight::Capture, m_channel))
        m_video->capture();
    else
        devctl::toast(180, false);
}

void PreviewVideoFrameForEmap::startOrStopRecord()
{
    m_menu->hide();
    if (!showsChannel())
        return;
    if (YdPreviewEnv::instance()->may(PreviewRight::Record, m_channel)) {
        m_video->startOrStopManualRecord();
        m_bar->updateButtons();
    } else {
        devctl::toast(180, false);
    }
}

void PreviewVideoFrameForEmap::lightAndRGBSetting()
{
    m_menu->hide();
    if (showsChannel())
        YdPreviewCellTools::instance()->openImageSettings(m_video);
}

// Only records the state and relabels the menu entry and the bar button; the window does the
// switching and then calls this on its cells. The flag also stops mouseMoveEvent from dragging the
// cell.
void PreviewVideoFrameForEmap::setFullScreenState(bool on)
{
    fullScreen = on;
    setEntry(m_actions[FullScreen], languageText(on ? 202 : 99));
    m_bar->fullScreenButton()->setToolTip(languageText(on ? 202 : 99));
}

// The full screen entry is not touched, so it stays usable on an idle cell while the other four
// are disabled.
void PreviewVideoFrameForEmap::prepareMenu()
{
    if (showsChannel()) {
        YdPreviewEnv *env = YdPreviewEnv::instance();
        m_actions[Stop]->setEnabled(true);
        m_actions[Colour]->setEnabled(true);
        DeviceIteminfo *d = env->deviceOfChannel(m_channel);
        YdDevParamWrap *w = d ? d->paramWrap() : nullptr;
        // Colour was enabled just above and is withdrawn for a zero channel or a device whose
        // login type is not 0. If no device is found, neither test applies and it stays enabled.
        if ((w && w->isZeroChannel(m_channel->channelIndex())) || (d && d->m_loginType != 0))
            m_actions[Colour]->setEnabled(false);
        const bool rec = m_video->manualRecordOn();
        setEntry(m_actions[Record], languageText(rec ? kStopRecordingText : kStartRecordingText));
        if (auto *a = qobject_cast<YdWidgetAction *>(m_actions[Record]))
            a->setIcon(QIcon(imagePath(rec ? QStringLiteral("preview/action_record_rec")
                                           : QStringLiteral("preview/action_record"))));
        m_actions[Snapshot]->setEnabled(env->may(PreviewRight::Capture, m_channel));
        m_actions[Record]->setEnabled(env->may(PreviewRight::Record, m_channel));
    } else {
        for (int i : {Stop, Snapshot, Record, Colour})
            m_actions[i]->setEnabled(false);
    }
}

void PreviewVideoFrameForEmap::enterEvent(QEvent *event)
{
    if (showsChannel())
        m_bar->show();
    QFrame::enterEvent(event);
}

void PreviewVideoFrameForEmap::leaveEvent(QEvent *event)
{
    m_bar->hide();
    QFrame::leaveEvent(event);
}

void PreviewVideoFrameForEmap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Global coordinates, because the window moves under the pointer and local ones would
        // shift with it. Each move adds the step since the last event: from x 500 to 510, a window
        // at 100 goes to 110.
        m_lastGlobal = event->globalPos();
        m_dragging = true;
    }
    QFrame::mousePressEvent(event);
}

void PreviewVideoFrameForEmap::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && floating && !fullScreen) {
        move(pos() + event->globalPos() - m_lastGlobal);
        m_lastGlobal = event->globalPos();
        savedTopLeft = mapToGlobal(QPoint(0, 0));
    }
    QFrame::mouseMoveEvent(event);
}

void PreviewVideoFrameForEmap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The menu opens on release, and only if the pointer is still inside the cell, so dragging
        // off the cell cancels it. The entries are brought up to date first.
        m_dragging = false;
    } else if (event->button() == Qt::RightButton && rect().contains(event->pos())) {
        prepareMenu();
        m_menu->popup(mapToGlobal(event->pos()) + QPoint(2, 2));
    }
    QFrame::mouseReleaseEvent(event);
}

void PreviewVideoFrameForEmap::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_video->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_bar->setGeometry(1, height() - m_bar->height(), width() - 2, m_bar->height());
}

// ---- the window ------------------------------------------------------------------

YdEmapVideoScreen::YdEmapVideoScreen(QWidget *parent) : QWidget(parent)
{
    m_docked = new YdVideoScreenLayout(4, 1, this);
    m_grid = new YdVideoScreenLayout(2, 2, this);
    m_single = new YdVideoScreenLayout(1, 1, this);
    m_current = m_docked;
    relayout(0);
}

// Floating cells have no parent, so Qt's child cleanup would miss them; deleting the whole list
// covers docked and floating cells alike.
YdEmapVideoScreen::~YdEmapVideoScreen() { qDeleteAll(m_cells); }

int YdEmapVideoScreen::currentLayoutKind() const { return m_current == m_docked ? 0 : m_current == m_grid ? 1 : 2; }

// The list can be longer than the layout: with one cell enlarged this gives 1 although four cells
// exist.
int YdEmapVideoScreen::visibleCount() const { return qMin(m_current->windowCount(), m_cells.size()); }

// Rebuilds the window for m_current, placing cells from index start onwards. Cells are reused with
// their channels and created only when the list is too short, so previews survive a change of
// layout.
void YdEmapVideoScreen::relayout(int start)
{
    for (PreviewVideoFrameForEmap *c : m_cells) {
        c->setParent(this);
        c->hide();
        c->controlBar()->magnifierButton()->show();
        c->setWindowFlags(c->windowFlags() & ~Qt::Tool);
        // Follows m_overlap, so callers must change that flag before calling.
        c->floating = m_overlap;
    }
    // A widget accepts a new layout only when it has none, so the old one is deleted first. That
    // does not delete the cells in it.
    delete m_layout;
    m_layout = new QGridLayout;
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    int rows = 0, columns = 0;
    m_current->getSize(rows, columns);
    int a = start;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A span of 0 marks a position that gets no cell of its own, and it uses up no index.
            const int span = m_current->spanAt(r, c);
            if (span == 0)
                continue;
            while (m_cells.size() <= a) {
                auto *cell = new PreviewVideoFrameForEmap(this);
                cell->setStyleSheet(kUnselected);
                // Lets the window see presses and double clicks before the cell handles them.
                cell->installEventFilter(this);
                m_cells << cell;
                connect(cell, &PreviewVideoFrameForEmap::doFullScreen, this, &YdEmapVideoScreen::dofullOrRestoreScreen);
                connect(cell, &PreviewVideoFrameForEmap::dockRequest, this, &YdEmapVideoScreen::dockRequest);
            }
            m_layout->addWidget(m_cells[a], r, c, span, span);
            ++a;
        }
    for (PreviewVideoFrameForEmap *c : m_cells)
        c->show();
    setLayout(m_layout);
}

void YdEmapVideoScreen::setSelectedCell(PreviewVideoFrameForEmap *cell)
{
    if (m_selected)
        m_selected->setStyleSheet(kUnselected);
    m_selected = cell;
    if (cell) {
        cell->setStyleSheet(kSelected);
        cell->raise();
    }
}

// Refuses with a toast on status or missing right, then tries three places in turn: a visible cell
// already showing the channel, which is just selected; the first idle cell; and, when all are
// busy, the next one in rotation.
void YdEmapVideoScreen::openChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    const int status = ydpreview::previewStatus(channel);
    if (status == 0 || status == 3) {
        devctl::toast(2337, false);
        return;
    }
    if (!YdPreviewEnv::instance()->may(PreviewRight::LiveView, channel)) {
        devctl::toast(180, false);
        return;
    }
    // An enlarged cell is not replaced by a newly opened channel. The empty check also protects
    // the modulo below from dividing by zero.
    if (m_cells.isEmpty() || m_current == m_single)
        return;
    const int n = visibleCount();
    const quint64 id = ydpreview::channelId(channel);
    for (int i = 0; i < n; ++i)
        if (m_cells[i]->channel() && ydpreview::channelId(m_cells[i]->channel()) == id) {
            setSelectedCell(m_cells[i]);
            return;
        }
    for (int i = 0; i < n; ++i)
        if (!m_cells[i]->channel()) {
            m_cells[i]->showChannel(channel);
            setSelectedCell(m_cells[i]);
            return;
        }
    // With four cells and a count of 5, this takes cell 1 (5 % 4) and the next call takes cell 2.
    m_cells[roundRobinCount % m_cells.size()]->showChannel(channel);
    ++roundRobinCount;
}

// Highlights the cell without emitting pressPreview, which is sent only for a mouse press on a
// cell.
void YdEmapVideoScreen::selectChannel(quint64 id)
{
    if (m_selected)
        m_selected->setStyleSheet(kUnselected);
    for (int i = 0; i < visibleCount(); ++i)
        if (m_cells[i]->channel() && ydpreview::channelId(m_cells[i]->channel()) == id) {
            m_selected = m_cells[i];
            m_selected->setStyleSheet(kSelected);
            m_selected->raise();
            return;
        }
}

void YdEmapVideoScreen::stopChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    const quint64 id = ydpreview::channelId(channel);
    // Does not stop at the first match, so each visible cell showing this channel is closed.
    for (int i = 0; i < visibleCount(); ++i)
        if (m_cells[i]->channel() && ydpreview::channelId(m_cells[i]->channel()) == id)
            m_cells[i]->stopCurPreview();
}

// Switching on leaves the cells without a parent, which also hides them, so the caller has to
// place and show the returned windows. Switching off docks them again through relayout.
QList<PreviewVideoFrameForEmap *> YdEmapVideoScreen::toggleOverlap()
{
    m_overlap = !m_overlap;
    if (!m_overlap) {
        m_start = 0;
        relayout(0);
        return m_cells;
    }
    for (PreviewVideoFrameForEmap *c : m_cells) {
        m_layout->removeWidget(c);
        c->setParent(nullptr);
        c->resize(m_floatingSize);
        c->controlBar()->magnifierButton()->hide();
        c->controlBar()->closeMagnifier();
        c->floating = true;
    }
    return m_cells;
}

void YdEmapVideoScreen::dofullOrRestoreScreen()
{
    // Looked up while the window still sits in the stack and then remembered, since in full screen
    // it has no parent to find the way back by. Without a stack the call does nothing.
    if (!m_stack) {
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
        if (!m_stack)
            return;
    }
    if (!m_fullScreen) {
        QWidget *top = m_stack->window();
        // Read before the main window is hidden, so that full screen opens on the monitor the
        // operator was using.
        const QRect shown = m_stack->screen() ? m_stack->screen()->availableGeometry() : QRect();
        m_stack->removeWidget(this);
        setParent(nullptr);
        m_current = m_grid;
        m_start = 0;
        relayout(0);
        setGeometry(QRect(QPoint(0, 0), QApplication::desktop()->geometry().size()));
        top->hide();
        if (QGuiApplication::screens().size() > 1 && shown.isValid())
            setGeometry(shown);
        // Changing the window flags hides the widget, so the show call has to come after it.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        showFullScreen();
        activateWindow();
        raise();
        // Key events go to the focused widget; without this, Esc might not reach keyPressEvent.
        setFocus();
        m_fullScreen = true;
    } else {
        setParent(m_stack);
        m_current = m_docked;
        m_start = 0;
        relayout(0);
        if (m_overlap) {
            m_overlap = false;
            emit restoreOverlap();
        }
        setWindowFlags(Qt::SubWindow);
        showNormal();
        m_stack->addWidget(this);
        m_stack->window()->show();
        m_fullScreen = false;
    }
    // Done last, when m_fullScreen holds the new state.
    for (PreviewVideoFrameForEmap *c : m_cells)
        c->setFullScreenState(m_fullScreen);
}

// Passes events on after looking at them, so the cell still gets its press for dragging and its
// menu.
bool YdEmapVideoScreen::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<PreviewVideoFrameForEmap *>(watched);
    if (cell && event->type() == QEvent::MouseButtonPress) {
        setSelectedCell(cell);
        if (cell->channel())
            emit pressPreview(ydpreview::channelId(cell->channel()));
    } else if (cell && event->type() == QEvent::MouseButtonDblClick && m_fullScreen && m_selected &&
               m_selected->channel()) {
        if (m_current == m_grid) {
            m_current = m_single;
            // The press that began the double click has already selected this cell. For the third
            // cell start is 2, and the 1 x 1 layout shows m_cells[2]; the next double click
            // returns to the grid from 0.
            m_start = m_cells.indexOf(m_selected);
        } else {
            m_current = m_grid;
            m_start = 0;
        }
        relayout(m_start);
    }
    return QWidget::eventFilter(watched, event);
}

void YdEmapVideoScreen::keyPressEvent(QKeyEvent *event)
{
    // Esc leaves full screen; on the docked wall it does nothing (it took
    // the wall to full screen, out of the page, before).
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        dofullOrRestoreScreen();
        event->accept();
    }
    QWidget::keyPressEvent(event);
}
