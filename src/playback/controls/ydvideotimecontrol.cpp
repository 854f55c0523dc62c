/*
 * Lets the user mark a time interval by dragging along a day scale, and lays two mark lines with
 * time labels over the scale and the rows below it. The scale owns the mapping between x and time,
 * while the picker keeps both the pixel and the time of each mark. A drag sets the times from the
 * pixels; a pan, zoom or resize of the scale emits SendRefreshSig, and the pixels are then
 * recomputed from the kept times. Both routes end in updateMarks, which places the marks and, when
 * asked, emits SendIntervalSing.
 */
#include "ydvideotimecontrol.h"

#include "date_text.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

void ydVerticalLineWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor c(230, 184, 175);
    p.setPen(c);
    p.setBrush(c);
    p.drawRect(rect());
}

void ydVerticalLineWidget::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

ydVideoTimeControl::ydVideoTimeControl(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // With this widget as parent, the scale finds its picker by dynamic_cast and reads endTime()
    // as the fixed point of a zoom.
    m_timeLine = new ydVideoTimeLine(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // With no margins here or in the row layout, an x in this widget is the same x on the scale
    // and in the rows; the mouse handlers and the marks rely on that.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_timeLine);
    m_area = new QScrollArea(this);
    m_area->setStyleSheet(QStringLiteral(".QScrollArea{ border : none; }"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->verticalScrollBar()->setSingleStep(30);
    m_area->setMouseTracking(true);
    // Moves with no button held are delivered only to widgets with mouse tracking, so the time tip
    // needs it on the viewport and the container as well.
    m_area->viewport()->setMouseTracking(true);
    auto *container = new QWidget;
    container->setMouseTracking(true);
    auto *rows = new QVBoxLayout(container);
    rows->setSpacing(5);
    rows->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kRows; ++i) {
        auto *r = new ydVideoTimeItem(i, m_timeLine, container);
        rows->addWidget(r);
        m_rows.append(r);
    }
    m_area->setWidget(container);
    layout->addWidget(m_area);

    m_beginLine = new ydVerticalLineWidget(this);
    m_endLine = new ydVerticalLineWidget(this);
    m_beginLabel = new QLabel(this);
    m_endLabel = new QLabel(this);
    for (QLabel *l : {m_beginLabel, m_endLabel}) {
        l->setObjectName(QStringLiteral("ydRectControlLabel"));
        // As tall as its font and as wide as a time: a fixed 10 px cut the
        // time's digits in half.
        l->ensurePolished();
        l->resize(qMax(60, l->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4), l->fontMetrics().height());
        l->hide();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_beginLine), static_cast<QWidget *>(m_endLine)}) {
        w->resize(2, qMax(1, height() - 10));
        w->hide();
    }
    // Connected last because TimeToPoint moves the lines and labels, which must exist by then.
    connect(m_timeLine, &ydVideoTimeLine::SendRefreshSig, this, [this] { TimeToPoint(); });
}

void ydVideoTimeControl::setRowRecord(int row, const BackupWindowRecord &record)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.at(row)->setRecord(record);
}

void ydVideoTimeControl::clearRows()
{
    for (ydVideoTimeItem *r : qAsConst(m_rows))
        r->clearSegments();
}

// Rows without segments are left out, so a list index is not a row number: with segments in rows 0
// and 2 alone, entry 1 is row 2.
QList<BackupWindowRecord> ydVideoTimeControl::rowsWithSegments() const
{
    QList<BackupWindowRecord> out;
    for (ydVideoTimeItem *r : m_rows)
        if (!r->record().segments.isEmpty())
            out.append(r->record());
    return out;
}

void ydVideoTimeControl::updateMarks(bool emitInterval)
{
    const bool beginShown = m_timeLine->isOnScale(m_beginX);
    // A plain click leaves both marks at one x, and then only the begin mark is shown.
    const bool endShown = m_timeLine->isOnScale(m_endX) && m_endX != m_beginX;
    // The line is 2 px wide, so starting one pixel to the left centres it on the mark.
    m_beginLine->move(m_beginX - 1, 10);
    m_endLine->move(m_endX - 1, 10);
    m_beginLine->setVisible(beginShown);
    m_endLine->setVisible(endShown);
    m_beginLabel->setText(formatDateTime(m_beginTime, QStringLiteral("hh:mm:ss")));
    m_beginLabel->move(m_beginX - m_beginLabel->width() / 2, 0);
    m_endLabel->setText(formatDateTime(m_endTime, QStringLiteral("hh:mm:ss")));
    m_endLabel->move(m_endX - m_endLabel->width() / 2, 0);
    m_beginLabel->setVisible(beginShown);
    m_endLabel->setVisible(endShown);
    for (QWidget *w : {static_cast<QWidget *>(m_beginLine), static_cast<QWidget *>(m_endLine),
                       static_cast<QWidget *>(m_beginLabel), static_cast<QWidget *>(m_endLabel)})
        w->raise();
    if (emitInterval) {
        // A drag to the left leaves the end mark earlier than the begin mark: dragged from 15:00
        // to 09:00, the signal carries 09:00 first.
        if (m_beginTime < m_endTime)
            emit SendIntervalSing(m_beginTime, m_endTime);
        else
            emit SendIntervalSing(m_endTime, m_beginTime);
    }
}

// With bisvalide the kept time is replaced; without it the argument only fills in a missing time,
// and a valid one just gets its x recomputed for the present scale. bchangeTime decides whether
// the interval is emitted.
void ydVideoTimeControl::setBeginDateTime(QDateTime begintime, bool bisvalide, bool bchangeTime)
{
    if (bisvalide || !m_beginTime.isValid())
        m_beginTime = begintime;
    m_beginX = m_timeLine->timeToX(m_beginTime);
    updateMarks(bchangeTime);
}

void ydVideoTimeControl::setEndDateTime(QDateTime endtime, bool bisvalide, bool bchangeTime)
{
    if (bisvalide || !m_endTime.isValid())
        m_endTime = endtime;
    m_endX = m_timeLine->timeToX(m_endTime);
    updateMarks(bchangeTime);
}

// With the defaults, as after a scale refresh, valid marks keep their times and only move, while a
// mark without a time starts at noon of the scale's date. Each setter emits for itself, so one
// call sends the signal twice.
void ydVideoTimeControl::TimeToPoint(bool bisvalide, bool bchangeTime)
{
    const QDateTime noon(m_timeLine->date(), QTime(12, 0, 0));
    setBeginDateTime(noon, bisvalide, bchangeTime);
    setEndDateTime(noon, bisvalide, bchangeTime);
}

void ydVideoTimeControl::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // The time is invalid when x lies in a side margin, and such a press starts no drag.
        const QDateTime t = m_timeLine->xToTime(e->pos().x());
        if (t.isValid()) {
            m_dragging = true;
            m_beginX = m_endX = e->pos().x();
            m_beginTime = m_endTime = t;
            updateMarks(true);
        }
    } else if (e->button() == Qt::RightButton) {
        m_rightHeld = true;
    }
    QWidget::mousePressEvent(e);
}

void ydVideoTimeControl::mouseMoveEvent(QMouseEvent *e)
{
    unsetCursor();
    const QDateTime t = m_timeLine->xToTime(e->pos().x());
    if (!t.isValid())
        return;
    QString tip;
    if (m_dragging) {
        m_endX = e->pos().x();
        m_endTime = t;
        // While the mouse is still moving only the marks follow it; the interval is reported on
        // release.
        updateMarks(false);
    } else if (!m_rightHeld) {
        tip = formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPos(), tip, this);
}

void ydVideoTimeControl::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        const QDateTime t = m_timeLine->xToTime(e->pos().x());
        if (t.isValid()) {
            m_endX = e->pos().x();
            m_endTime = t;
            updateMarks(true);
        }
    }
    m_rightHeld = false;
    QWidget::mouseReleaseEvent(e);
}

void ydVideoTimeControl::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The lines start at y 10, below the top of the labels, so this height takes them to the
    // bottom edge.
    const int h = qMax(1, height() - 10);
    m_beginLine->resize(2, h);
    m_endLine->resize(2, h);
}
