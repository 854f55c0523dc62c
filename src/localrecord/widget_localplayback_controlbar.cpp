/*
 * Runs a floating bar of capture, clip record and zoom buttons over the bottom edge of a video
 * cell. Events of the watched cells reach eventFilter(), which picks the cell with setCell(),
 * places the bar with attachTo() and shows or hides it; clicks go back to the cell through
 * LocalPlaybackBarCell. A timer runs checkHide() to catch a pointer that has gone without a leave
 * event. The current cell is a raw pointer beside a guarded pointer to its widget, so both are
 * tested before the cell is called.
 */
#include "widget_localplayback_controlbar.h"

#include "language_text.h"
#include "skin_paths.h"
#include "widget_video_controlbar.h"
#include "ydclientsvgpushbtn.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>

namespace {
constexpr int kLpBarZoomTip = 315, kLpBarCaptureTip = 30, kLpBarRecordTip = 204;
const char *const kLpBarRecordIdle = "playback/Controlbar_record";
const char *const kLpBarRecording = "playback/Controlbar_recording";

YdClientSvgPushBtn *lpBarButton(const char *picture, int tip, bool checkable = false)
{
    auto *b = new YdClientSvgPushBtn(nullptr);
    b->setObjectName(QStringLiteral("previewCtrBtn"));
    b->setIconSize(QSize(24, 24));
    b->setImage(imagePath(QLatin1String(picture)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    b->setCheckable(checkable);
    return b;
}
} // namespace

Widget_LocalPlayback_Controlbar::Widget_LocalPlayback_Controlbar(QWidget *parent, LocalPlaybackBarCell *cell)
    : QWidget(parent)
{
    // Qualified on purpose: the class's own setHidden() acts on the floating bar, which does not
    // exist yet, and would leave this widget as it is.
    QWidget::setHidden(true);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setInterval(500);
    connect(m_hideTimer, &QTimer::timeout, this, &Widget_LocalPlayback_Controlbar::checkHide);
    m_hideTimer->start();

    m_zoom = lpBarButton("preview/CtrBar_zoom", kLpBarZoomTip, true);
    m_capture = lpBarButton("preview/CtrBar_snap", kLpBarCaptureTip);
    m_record = lpBarButton(kLpBarRecordIdle, kLpBarRecordTip);
    m_recordPicture = QLatin1String(kLpBarRecordIdle);
    // A cell's own controller has no parent: the bar lives on the cell.
    m_bar = new Widget_Video_Controlbar(cell ? cell->barWidget() : parent, {m_capture, m_record, m_zoom});
    m_bar->setObjectName(QStringLiteral("previewControlBar"));
    m_bar->hide();
    connect(m_capture, &QPushButton::clicked, this, &Widget_LocalPlayback_Controlbar::onCapture);
    connect(m_record, &QPushButton::clicked, this, &Widget_LocalPlayback_Controlbar::onRecord);
    connect(m_zoom, &QPushButton::clicked, this, &Widget_LocalPlayback_Controlbar::onZoom);

    if (cell) {
        // Stays fixed while m_cell may change; eventFilter() compares against it to tell a cell's
        // own controller from the page's.
        m_ownCell = cell;
        setCell(cell);
        cell->barWidget()->installEventFilter(this);
    }
}

Widget_LocalPlayback_Controlbar::~Widget_LocalPlayback_Controlbar()
{
    if (m_hideTimer->isActive())
        m_hideTimer->stop();
    // The bar may live on a cell that outlives this controller.
    delete m_bar.data();
}

Widget_Video_Controlbar *Widget_LocalPlayback_Controlbar::floatingBar() const { return m_bar.data(); }

void Widget_LocalPlayback_Controlbar::setCell(LocalPlaybackBarCell *cell)
{
    m_cell = cell;
    m_cellWidget = cell ? cell->barWidget() : nullptr;
}

LocalPlaybackBarCell *Widget_LocalPlayback_Controlbar::cellOf(QObject *o) const
{
    // A cross cast: it succeeds only if the watched object also implements the cell interface, and
    // gives null for any other object.
    return dynamic_cast<LocalPlaybackBarCell *>(o);
}

// Call it before showing the bar: Qt hides a widget when its parent changes.
void Widget_LocalPlayback_Controlbar::attachTo(LocalPlaybackBarCell *cell)
{
    if (!cell || !m_bar)
        return;
    QWidget *w = cell->barWidget();
    if (m_bar->parentWidget() != w)
        m_bar->setParent(w);
    // Leaves one pixel free at the left, right and bottom. For a 400 x 300 cell and a bar 30 high,
    // the bar is 398 wide at (1, 269) and ends at row 298. qMax keeps the width from going
    // negative in a tiny cell.
    m_bar->setFixedWidth(qMax(0, w->width() - 2));
    m_bar->move(1, w->height() - m_bar->height() - 1);
    m_bar->relayout();
}

void Widget_LocalPlayback_Controlbar::hideBar()
{
    if (!m_bar)
        return;
    m_bar->hide();
    m_bar->hideMenu();
    if (m_cell && m_cellWidget)
        m_cell->setControlBarShown(false, m_bar->height());
}

void Widget_LocalPlayback_Controlbar::setHidden(bool hide)
{
    if (!m_bar)
        return;
    if (hide) {
        // An already hidden bar is skipped, so the cell isn't told again that it went.
        if (!m_bar->isHidden())
            hideBar();
        return;
    }
    if (!m_cell || !m_cellWidget)
        return;
    refreshButtons(m_cell);
    m_bar->show();
    m_bar->raise();
    m_cell->setControlBarShown(true, m_bar->height());
    m_zoom->setVisible(m_cell->barOnOwnPlayer());
    // Comes last because the zoom button may just have appeared or gone, which changes what has to
    // be laid out.
    m_bar->relayout();
}

void Widget_LocalPlayback_Controlbar::refreshZoomButton()
{
    if (m_bar && m_cell && m_cellWidget)
        m_zoom->setVisible(m_cell->barOnOwnPlayer());
}

void Widget_LocalPlayback_Controlbar::refreshButtons(LocalPlaybackBarCell *cell)
{
    if (!cell || !m_bar)
        return;
    const bool playing = cell->barIsPlaying();
    m_zoom->setChecked(cell->barDigitalZoomOn());
    m_zoom->setEnabled(playing);
    setRecordIcon(cell->barClipRecording());
    m_capture->setEnabled(cell->barMayCapture() && playing);
    // Recording needs a running picture, so pause disables it; capture has no such condition.
    m_record->setEnabled(cell->barMayRecord() && playing && !cell->barIsPaused());
}

void Widget_LocalPlayback_Controlbar::setRecordIcon(bool recording)
{
    m_recordPicture = QLatin1String(recording ? kLpBarRecording : kLpBarRecordIdle);
    // The buttons are the bar's: gone with it.
    if (!m_bar)
        return;
    m_record->setImage(imagePath(m_recordPicture), QString(), 4, 2);
}

void Widget_LocalPlayback_Controlbar::onCapture()
{
    if (!m_cell || !m_cellWidget)
        return;
    m_cell->setSelected(true);
    m_cell->capturePicture();
}

void Widget_LocalPlayback_Controlbar::onRecord()
{
    if (!m_cell || !m_cellWidget)
        return;
    m_cell->setSelected(true);
    m_cell->toggleClipRecord();
    // Reads the state back from the cell, so a recording that did not start keeps the idle icon.
    setRecordIcon(m_cell->barClipRecording());
}

void Widget_LocalPlayback_Controlbar::onZoom()
{
    if (!m_cell || !m_cellWidget)
        return;
    m_cell->setSelected(true);
    m_cell->toggleDigitalZoom();
    // The click has already checked the button; this unchecks it again if the cell did not turn
    // zoom on.
    if (!m_cell->barDigitalZoomOn())
        m_zoom->setChecked(false);
}

// A cell's geometry() is relative to its parent, so the pointer is mapped there before the two are
// compared. Without a parent, global coordinates are the matching ones.
QPoint Widget_LocalPlayback_Controlbar::cursorInVideos(LocalPlaybackBarCell *cell) const
{
    QWidget *ref = m_videos ? m_videos.data() : cell->barWidget()->parentWidget();
    return ref ? ref->mapFromGlobal(QCursor::pos()) : QCursor::pos();
}

void Widget_LocalPlayback_Controlbar::checkHide()
{
    if (!m_bar || m_bar->isHidden() || !m_cell || !m_cellWidget)
        return;
    if (m_cellWidget->geometry().contains(cursorInVideos(m_cell)))
        return;
    // The open menu may reach outside the cell; its geometry is compared in global coordinates.
    if (m_bar->isMenuShown() && m_bar->menuGeometry().contains(QCursor::pos()))
        return;
    hideBar();
}

bool Widget_LocalPlayback_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    LocalPlaybackBarCell *cell = cellOf(watched);
    if (!cell || !m_bar)
        return QWidget::eventFilter(watched, event);

    // A cell's own controller follows its cell's enter and leave.
    if (cell == m_ownCell) {
        if (event->type() == QEvent::Enter) {
            setCell(cell);
            attachTo(cell);
            setHidden(!cell->barHasFiles() || !cell->barIsPlaying());
        } else if (event->type() == QEvent::Leave) {
            setHidden(true);
        } else if (event->type() == QEvent::Resize && !m_bar->isHidden()) {
            attachTo(cell);
        }
        return false;
    }

    if (!cell->barHasFiles() || !cell->barIsPlaying())
        return false;
    QWidget *w = cell->barWidget();
    switch (event->type()) {
    case QEvent::Enter: {
        // Reparenting or hiding the bar can itself cause enter and leave events; the guard ignores
        // those that arrive while one is being handled.
        if (m_guard)
            break;
        m_guard = true;
        if (!w->geometry().contains(cursorInVideos(cell))) {
            m_guard = false;
            break;
        }
        // The previous cell must hear that its bar is gone before setCell() replaces the pointer
        // to it.
        if (m_cell && m_cell != cell && m_cellWidget) {
            m_cell->setControlBarShown(false, m_bar->height());
            if (m_bar->isVisible())
                m_bar->hide();
        }
        setCell(cell);
        m_bar->raise();
        m_bar->hideMenu();
        m_capture->setEnabled(cell->barMayCapture() && cell->barIsPlaying());
        m_record->setEnabled(cell->barMayRecord() && cell->barIsPlaying() && !cell->barIsPaused());
        attachTo(cell);
        refreshZoomButton();
        m_guard = false;
        break;
    }
    case QEvent::Leave: {
        if (m_guard)
            break;
        m_guard = true;
        // Slightly smaller than the cell, so a pointer on most of the border counts as gone. A 400
        // x 300 cell at (0, 0) gives columns 1 to 397 and rows 0 to 298. A leave with the pointer
        // still inside keeps the bar.
        const QRect inner = w->geometry().adjusted(1, 0, -2, -1);
        if (inner.contains(cursorInVideos(cell))) {
            setCell(cell);
        } else if (m_bar->isVisible() && m_cell && m_cellWidget) {
            hideBar();
        }
        m_guard = false;
        break;
    }
    case QEvent::Resize:
        m_bar->raise();
        if (m_cell && m_cellWidget)
            attachTo(m_cell);
        m_bar->hide();
        break;
    case QEvent::Hide:
        m_bar->hide();
        m_bar->hideMenu();
        break;
    default:
        break;
    }
    return false;
}
