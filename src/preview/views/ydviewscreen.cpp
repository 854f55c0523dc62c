/*
 * Shows a grid of windows in which the user places channels, swaps them by dragging and changes
 * their stream from a menu. Channels arrive from tree drops through dropTreeItem() or from
 * callers, and end in YdViewFrame::setChannel(). A frame's position in m_frames is its window
 * index, and frames beyond the current layout stay hidden but keep their channel. Frames store
 * channel IDs, while the chosen streams sit in the grid's m_streams, keyed by channel.
 * setScreenLayout() has to run before windows become visible.
 */
#include "ydviewscreen.h"

#include "language_text.h"
#include "outside_text.h"
#include "previewdrag.h"
#include "previewenv.h"
#include "previewmenurow.h"
#include "ydchanneldata.h"
#include "ydpopupdialog.h"
#include "widgets_env.h"
#include "ydvideoscreenlayout.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace {
// The leading dot limits the rule to YdViewFrame itself, so the label inside gets no border.
constexpr const char *kSelectedBorder = ".YdViewFrame { border:1px solid rgb(255,210,55); }";
// Starts at 1, so 0 never belongs to a window. dropEvent() relies on this when the data can't be
// read.
quint64 g_nextDragId = 1;

// The grid's background: black in builds with the black grid, grey under the
// dark colour scheme, else the page's dark blue; idle window borders match.
QColor gridColour()
{
    if (YdPreviewEnv::instance()->settingBool(QStringLiteral("build/blackGridScheme"), false))
        return QColor(0, 0, 0);
    if (wTheme().darkTheme)
        return QColor(77, 77, 77);
    return QColor(18, 27, 35);
}

QString streamText(int type)
{
    switch (type) {
    case 0: return languageText(548);
    case 1: return languageText(549);
    case 2: return languageText(550);
    default: return QString();
    }
}
} // namespace

// ---- one window -----------------------------------------------------------------

YdViewFrame::YdViewFrame(QWidget *parent) : QFrame(parent), m_dragId(g_nextDragId++)
{
    setAcceptDrops(true);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(languageText(1027));
}

ydChannelData *YdViewFrame::channel() const
{
    // The channel is looked up on each call, so the window holds no pointer that could outlive it.
    // ID 0 means an empty window.
    return m_channelId ? YdPreviewEnv::instance()->findChannelById(m_channelId) : nullptr;
}

void YdViewFrame::setChannel(ydChannelData *channel)
{
    m_channelId = channel ? channel->row.ID : 0;
    if (!channel) {
        m_label->setText(languageText(1027));
        return;
    }
    // The grid knows the stream chosen for the channel. A frame with any other parent falls back
    // to the channel's own stream type.
    auto *screen = qobject_cast<YdViewScreen *>(parentWidget());
    const int stream = screen ? screen->streamOf(channel) : ydpreview::streamType(channel);
    setPlainLabelText(m_label, languageText(547).arg(ydpreview::channelName(channel), streamText(stream)));
}

void YdViewFrame::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // Leaves room for the frame's border: at width 100 the label covers pixels 1 to 97.
    m_label->setGeometry(1, 1, width() - 3, height() - 3);
}

void YdViewFrame::mousePressEvent(QMouseEvent *e)
{
    // An ignored press goes on to the parent widget. Only the left button can start a drag.
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressPos = e->pos();
    e->accept();
}

// Carries only this window's drag ID, not the channel. The caller owns the result;
// mouseMoveEvent() hands it to QDrag.
QMimeData *YdViewFrame::dragPayload() const
{
    auto *m = new QMimeData;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << m_dragId;
    m->setData(QLatin1String(dragFormat()), bytes);
    return m;
}

void YdViewFrame::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton)) {
        e->ignore();
        return;
    }
    e->accept();
    // Empty windows can't be dragged. With a start distance of 10, a move by (4, 5) is still a
    // click, while (4, 6) starts the drag.
    if (!m_channelId || (e->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(dragPayload());
    drag->setHotSpot(QPoint(20, 13));
    drag->exec(Qt::MoveAction);
}

void YdViewFrame::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasFormat(QLatin1String(dragFormat()))) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        // Ignoring other formats offers the drag to the parent, which is how the grid receives
        // tree items held over a window.
        e->ignore();
    }
}

void YdViewFrame::dropEvent(QDropEvent *e)
{
    if (!e->mimeData()->hasFormat(QLatin1String(dragFormat()))) {
        e->ignore();
        return;
    }
    e->accept();
    // Only a window of this program names the window it came from; the id
    // in the data must match the drag's source object.
    auto *from = qobject_cast<YdViewFrame *>(e->source());
    QDataStream s(e->mimeData()->data(QLatin1String(dragFormat())));
    quint64 id = 0;
    s >> id;
    // The source is null for a drag from another program, and a drop on the window itself does
    // nothing. The swap is left to the grid, which owns both windows.
    if (from && from != this && s.status() == QDataStream::Ok && id == from->m_dragId)
        emit switchViewFrame(from, this);
}

// ---- the grid -----------------------------------------------------------------------

YdViewScreen::YdViewScreen(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("YdViewScreen"));
    setAcceptDrops(true);
    // Needed for the palette's Window colour to be painted at all.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gridColour());
    setPalette(pal);
    m_menu = new ydPopMenuWidget(this);
    if (wTheme().greyTheme)
        m_menu->setStyleSheet(QStringLiteral("color:#000000;"));
    // The names are the keys for menuAction() and prepareMenu(), so a changed name has to be
    // changed there too.
    const struct {
        const char *name;
        int text;
        void (YdViewScreen::*slot)();
    } entries[] = {{"unbind", 542, &YdViewScreen::OnUnbindClick},
                   {"unbindall", 543, &YdViewScreen::OnUnbindAllClick},
                   {"main", 544, &YdViewScreen::OnMainStreamClick},
                   {"sub", 545, &YdViewScreen::OnSubStreamClick}};
    auto *group = new QActionGroup(m_menu);
    group->setExclusive(false);
    for (const auto &e : entries) {
        if (QLatin1String(e.name) == QLatin1String("main"))
            m_menu->addSeparator();
        QAction *a = ydpreview::makeMenuRow(group, languageText(e.text), QSize(240, 40));
        m_menu->addAction(a);
        m_actions.insert(QLatin1String(e.name), a);
        connect(a, &QAction::triggered, this, e.slot);
    }
}

QAction *YdViewScreen::menuAction(const QString &name) const { return m_actions.value(name); }

// Uses the background colour, so the border of a deselected window can't be seen but keeps its one
// pixel of space.
QString YdViewScreen::idleBorder() const
{
    const QColor c = gridColour();
    return QStringLiteral(".YdViewFrame { border: 1px solid rgb(%1, %2, %3); }").arg(c.red()).arg(c.green()).arg(c.blue());
}

YdViewFrame *YdViewScreen::appendFrame()
{
    auto *f = new YdViewFrame(this);
    // Stays hidden until setScreenLayout() gives it a cell.
    f->hide();
    connect(f, &YdViewFrame::switchViewFrame, this, &YdViewScreen::doSwitchViewFrame, Qt::UniqueConnection);
    // Lets eventFilter() see the press before the frame does, which is how a click selects a
    // window.
    f->installEventFilter(this);
    m_frames << f;
    return f;
}

void YdViewScreen::setScreenLayout(YdVideoScreenLayout *layout)
{
    if (!layout)
        return;
    m_layout = layout;
    for (YdViewFrame *f : qAsConst(m_frames))
        f->hide();
    // A widget accepts no new layout while it has one, so the old grid must go first. Deleting a
    // layout doesn't delete the frames in it.
    delete m_grid;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(0);
    const QList<YdVideoScreenLayout::Window> windows = layout->windows();
    // Frames are only added, never removed. Going from nine windows to four hides frames 4 to 8
    // with their channels, and they reappear with the next nine-window layout.
    while (m_frames.size() < windows.size())
        appendFrame();
    for (int i = 0; i < windows.size(); ++i) {
        const auto &w = windows.at(i);
        m_grid->addWidget(m_frames.at(i), w.row, w.column, w.rowSpan, w.columnSpan);
    }
    setLayout(m_grid);
    for (int i = 0; i < windows.size(); ++i)
        m_frames.at(i)->show();
}

void YdViewScreen::setSelectedFrame(YdViewFrame *frame)
{
    // Null is let through, since it clears the selection and takes the highlight off the old
    // frame.
    if (frame && frame == m_selected)
        return;
    if (m_selected)
        m_selected->setStyleSheet(idleBorder());
    m_selected = frame;
    if (frame)
        frame->setStyleSheet(QLatin1String(kSelectedBorder));
}

void YdViewScreen::collectChannels(ViewChannelMap &result) const
{
    // Counts the layout's windows, not the frames, so channels in hidden frames are left out.
    // Empty windows get no entry, and entries already in result are not cleared.
    const int count = m_layout ? m_layout->windowCount() : 0;
    for (int i = 0; i < count && i < m_frames.size(); ++i)
        if (ydChannelData *ch = m_frames.at(i)->channel())
            result[i] = qMakePair(ydpreview::channelId(ch), quint64(streamOf(ch)));
}

void YdViewScreen::bindChannelsAt(const QMap<ydChannelData *, int> &windows)
{
    // Adds no frames: positions outside the existing ones are skipped, so the layout should be set
    // first.
    for (auto it = windows.cbegin(); it != windows.cend(); ++it)
        if (it.value() >= 0 && it.value() < m_frames.size())
            m_frames.at(it.value())->setChannel(it.key());
}

void YdViewScreen::fillWindows(const QList<ydChannelData *> &channels, int layoutIndex, bool emitRequest)
{
    // The cursor only moves forward, since every window before it is taken. With windows A, empty,
    // B, empty and channels X, A, Y, X goes to window 1, A is skipped as already held, and Y goes
    // to window 3.
    int cursor = 0;
    for (ydChannelData *ch : channels) {
        bool held = false;
        for (YdViewFrame *f : qAsConst(m_frames))
            held = held || f->channel() == ch;
        if (held)
            continue;
        while (cursor < m_frames.size() && m_frames.at(cursor)->channel())
            ++cursor;
        // Once all permitted windows are taken, the remaining channels are dropped.
        if (cursor >= kMaxWindows)
            break;
        // The cursor can be at most one past the last frame, so one new frame is enough.
        if (cursor >= m_frames.size())
            appendFrame();
        m_frames.at(cursor)->setChannel(ch);
    }
    int count = 0;
    for (YdViewFrame *f : qAsConst(m_frames))
        count += f->channel() ? 1 : 0;
    // A valid layout index replaces the count of filled windows with that layout's window count.
    // With -1 the count stays, so five filled windows request a layout for five.
    if (YdVideoScreenLayoutManager *m = YdVideoScreenLayoutManager::instance())
        if (layoutIndex >= 0 && layoutIndex < m->layoutCount() && m->layoutAt(layoutIndex))
            count = m->layoutAt(layoutIndex)->windowCount();
    if (emitRequest)
        emit ChangeScreenLayoutRequest(count);
}

void YdViewScreen::placeChannel(ydChannelData *channel)
{
    if (m_frames.isEmpty() || !channel)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    if (!env->may(PreviewRight::LiveView, channel)) {
        env->showMessage(languageText(180), false);
        return;
    }
    // With a window selected, the channel moves there: the first window holding it is emptied,
    // then the selected one is overwritten. If both are the same window, it simply gets the
    // channel back.
    if (m_selected) {
        for (YdViewFrame *f : qAsConst(m_frames))
            if (f->channel() == channel) {
                f->setChannel(nullptr);
                break;
            }
        m_selected->setChannel(channel);
        return;
    }
    // Without a selection the first empty window is used, and if there is none the last one is
    // overwritten. The target then becomes the selection, so the next channel placed goes there
    // too unless the selection changes.
    YdViewFrame *target = m_frames.last();
    for (YdViewFrame *f : qAsConst(m_frames))
        if (!f->channel()) {
            target = f;
            break;
        }
    target->setChannel(channel);
    setSelectedFrame(target);
}

void YdViewScreen::placeGroup(quint64 groupId)
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    QList<ydChannelData *> permitted, refused;
    for (ydChannelData *ch : env->channelsOfGroup(groupId))
        (env->may(PreviewRight::LiveView, ch) ? permitted : refused) << ch;
    // A single refused channel is named, several share one message. The permitted ones are placed
    // in either case.
    if (refused.size() == 1)
        env->showMessage(languageText(279) + ydpreview::channelName(refused.first()) + QLatin1Char(' ') +
                             languageText(180),
                         false);
    else if (refused.size() > 1)
        env->showMessage(languageText(251) + languageText(180), false);
    fillWindows(permitted, -1, true);
}

void YdViewScreen::refreshChannel(ydChannelData *channel)
{
    // Setting the same channel again rebuilds the label, whose text includes the stream.
    for (YdViewFrame *f : qAsConst(m_frames))
        if (f->channel() == channel)
            f->setChannel(channel);
}

int YdViewScreen::streamOf(const ydChannelData *channel) const
{
    if (!channel)
        return 0;
    // A stream chosen in this grid goes before the channel's own type. As the key is the channel
    // ID, the choice follows the channel when it moves to another window.
    return m_streams.value(channel->row.ID, ydpreview::streamType(channel));
}

void YdViewScreen::setStreamOf(ydChannelData *channel, int type)
{
    if (!channel)
        return;
    m_streams.insert(channel->row.ID, type);
    refreshChannel(channel);
}

void YdViewScreen::doSwitchViewFrame(YdViewFrame *from, YdViewFrame *to)
{
    // Equal channels include two empty windows. If just one is empty, the swap below works as a
    // move.
    if (!from || !to || from->channel() == to->channel())
        return;
    ydChannelData *a = from->channel();
    from->setChannel(to->channel());
    to->setChannel(a);
}

void YdViewScreen::OnUnbindClick()
{
    if (m_selected && m_selected->channel())
        m_selected->setChannel(nullptr);
}

void YdViewScreen::OnUnbindAllClick()
{
    // Also empties frames the current layout hides. The selection stays.
    for (YdViewFrame *f : qAsConst(m_frames))
        f->setChannel(nullptr);
}

void YdViewScreen::setStream(int type)
{
    if (!m_selected || !m_selected->channel())
        return;
    setStreamOf(m_selected->channel(), type);
}

void YdViewScreen::OnMainStreamClick() { setStream(0); }
void YdViewScreen::OnSubStreamClick() { setStream(1); }

ydPopMenuWidget *YdViewScreen::prepareMenu()
{
    ydChannelData *ch = m_selected ? m_selected->channel() : nullptr;
    bool mainOn = ch != nullptr, subOn = ch != nullptr;
    // Any locked stream other than -1 rules out both choices. Otherwise just the stream in use is
    // disabled: on stream 0 only "sub" can be chosen, on stream 2 both can.
    if (ch && ydpreview::lockedStream(ch) != -1)
        mainOn = subOn = false;
    if (ch && streamOf(ch) == 0)
        mainOn = false;
    if (ch && streamOf(ch) == 1)
        subOn = false;
    // operator[] would insert a null action for an unknown key, so these names must exist in the
    // constructor's table.
    m_actions["main"]->setEnabled(mainOn);
    m_actions["sub"]->setEnabled(subOn);
    m_actions["unbind"]->setEnabled(true);
    m_actions["unbindall"]->setEnabled(true);
    return m_menu;
}

bool YdViewScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Any button selects, so a right click has already chosen its window when the menu opens on
    // release. The event is passed on, and the frame still handles the press.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *f = qobject_cast<YdViewFrame *>(watched))
            setSelectedFrame(f);
    return QFrame::eventFilter(watched, event);
}

void YdViewScreen::mouseReleaseEvent(QMouseEvent *e)
{
    // The menu is prepared at this point because its enabled rows depend on the window selected
    // now.
    if (e->button() == Qt::RightButton)
        prepareMenu()->popup(e->globalPos());
    QFrame::mouseReleaseEvent(e);
}

// Entering and moving accept the same format, so one handler serves both.
void YdViewScreen::dragEnterEvent(QDragEnterEvent *e) { dragMoveEvent(e); }

void YdViewScreen::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasFormat(QLatin1String(ydpreviewdrag::treeFormat()))) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void YdViewScreen::dropEvent(QDropEvent *e)
{
    if (!e->mimeData()->hasFormat(QLatin1String(ydpreviewdrag::treeFormat()))) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    dropTreeItem(ydpreviewdrag::treeItemOfPayload(e), e->pos());
}

void YdViewScreen::dropTreeItem(const ydpreviewdrag::TreeItem &item, const QPoint &pos)
{
    if (!item.valid)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    // Type 3 is placed as a group and type 4 as a single channel. Other types are ignored.
    if (item.itemType == 3) {
        placeGroup(item.id);
        // Clears the selection, so that a channel placed next looks for an empty window and
        // doesn't overwrite the selected one.
        setSelectedFrame(nullptr);
        return;
    }
    if (item.itemType != 4)
        return;
    ydChannelData *ch = env->findChannelById(item.id);
    if (!ch || !env->deviceOfChannel(ch))
        return;
    // Hidden frames are skipped because they can keep a geometry from an earlier layout. If the
    // drop hits no window, the selection stays as it was and placeChannel() decides from that.
    for (YdViewFrame *f : qAsConst(m_frames))
        if (f->isVisible() && f->geometry().contains(pos)) {
            setSelectedFrame(f);
            break;
        }
    placeChannel(ch);
}
