#include "ydscheduleboard.h"

#include "readable_text.h"

#include "language_text.h"
#include "localrecordhooks.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMostPeriodsText = 2944;
// Day names, Sunday first in the text table, as the rows.
constexpr int kSundayText = 1214;

const QColor kAlarmColour(200, 0, 0);
const QColor kMajorLine(100, 100, 100, 200);
const QColor kMinorLine(100, 100, 100, 80);
const QColor kDragPen(0, 85, 225);
const QColor kDragFill(0, 85, 255, 85);

ScheduleTimeEditorFactory &editorFactory()
{
    static ScheduleTimeEditorFactory f;
    return f;
}

QTime cellStart(int k) { return QTime(k / 2, (k % 2) * 30); }
QTime runEnd(int lastCell) { return lastCell >= 47 ? QTime(23, 59) : cellStart(lastCell + 1); }

int dayLabelText(int day)
{
    return kSundayText + day;
}

} // namespace

// ------------------------------------------------------------------ board

ydScheduleBoard::ydScheduleBoard(int flags, QWidget *parent) : QFrame(parent)
{
    // The grid pointer also crosses queued connections.
    qRegisterMetaType<quint8 *>("quint8*");
    setMouseTracking(false);
}

void ydScheduleBoard::setMode(int mode)
{
    m_mode = mode == 1 ? 1 : 0;
    redrawGrid();
}

void ydScheduleBoard::setSchedule(const quint8 *grid, const ScheduleDaySegments &segments)
{
    if (grid)
        std::copy(grid, grid + m_grid.size(), m_grid.begin());
    else
        m_grid.fill(0);
    m_segments.clear();
    for (int d = 0; d <= kDays; ++d)
        m_segments[d] = segments.value(d);
    m_hasGrid = true;
    redrawGrid();
}

void ydScheduleBoard::applyDaySegments(const QList<TimeSegment> &segments, const QList<int> &days)
{
    quint64 mask = 0;
    for (const TimeSegment &s : segments) {
        if (!s.isValid())
            continue;
        const int first = s.begin.hour() * 2 + s.begin.minute() / 30;
        const int end = s.end.hour() * 2 + s.end.minute() / 30 + (s.end.minute() % 30 ? 1 : 0);
        for (int k = first; k < end && k < kCells; ++k)
            mask |= quint64(1) << k;
    }
    const quint8 bit = quint8(1 << m_mode);
    for (int day : days) {
        if (day < 0 || day >= kDays)
            continue;
        m_segments[day] = segments;
        for (int k = 0; k < kCells; ++k) {
            quint8 &cell = m_grid[size_t(day * kCells + k)];
            cell = (mask >> k) & 1 ? quint8(cell | bit) : quint8(cell & ~bit);
        }
    }
    redrawGrid();
}

bool ydScheduleBoard::mergeDaySegments(int day, const QList<TimeSegment> &add, const QList<TimeSegment> &remove)
{
    QList<TimeSegment> list;
    for (const TimeSegment &s : m_segments.value(day)) {
        if (!s.isValid())
            continue;
        bool overlapped = false;
        for (const TimeSegment &r : remove) {
            if (!r.isValid() || !(r.begin < s.end && s.begin < r.end))
                continue;
            overlapped = true;
            if (s.begin < r.begin)
                list << TimeSegment{s.begin, r.begin};
            if (r.end < s.end)
                list << TimeSegment{r.end, s.end};
        }
        if (!overlapped)
            list << s;
    }
    for (const TimeSegment &a : add)
        if (a.isValid())
            list << a;
    list = mergeTimeSpans(list);
    if (list.size() > kMaxSegments)
        return false;
    std::sort(list.begin(), list.end(), [](const TimeSegment &a, const TimeSegment &b) { return a.begin < b.begin; });
    m_segments[day] = list;
    return true;
}

void ydScheduleBoard::applyDrag()
{
    if (m_press.isNull() && m_current.isNull())
        return;
    if (cellWidth <= 0 || rowPitch <= 0)
        return;
    const int x1 = std::min(m_press.x(), m_current.x()), x2 = std::max(m_press.x(), m_current.x());
    const int y1 = std::min(m_press.y(), m_current.y()), y2 = std::max(m_press.y(), m_current.y());
    const int firstCell = std::max(0, int(std::floor(x1 / cellWidth)));
    const int endCell = std::min(kCells, int(std::floor(x2 / cellWidth)) + 1);
    const int firstDay = std::max(0, int(std::floor(y1 / rowPitch)));
    const int endDay = std::min(kDays, int(std::floor(y2 / rowPitch)) + 1);
    if (firstCell >= endCell)
        return;
    const quint8 bit = quint8(1 << m_mode);
    bool anyFailed = false;
    for (int day = firstDay; day < endDay; ++day) {
        std::array<quint8, kCells> next;
        std::copy(m_grid.begin() + day * kCells, m_grid.begin() + (day + 1) * kCells, next.begin());
        QList<TimeSegment> add, remove;
        int runStart = -1;
        bool runSets = false;
        auto closeRun = [&](int lastCell) {
            if (runStart < 0)
                return;
            (runSets ? add : remove) << TimeSegment{cellStart(runStart), runEnd(lastCell)};
            runStart = -1;
        };
        for (int k = firstCell; k < endCell; ++k) {
            const bool sets = !(next[size_t(k)] & bit);
            next[size_t(k)] = sets ? quint8(next[size_t(k)] | bit) : quint8(next[size_t(k)] & ~bit);
            if (runStart >= 0 && sets != runSets)
                closeRun(k - 1);
            if (runStart < 0) {
                runStart = k;
                runSets = sets;
            }
        }
        closeRun(endCell - 1);
        if (mergeDaySegments(day, add, remove))
            std::copy(next.begin(), next.end(), m_grid.begin() + day * kCells);
        else
            anyFailed = true;
    }
    if (anyFailed) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kMostPeriodsText).arg(kMaxSegments), false, 0, false, 3000, true);
    }
}

void ydScheduleBoard::redrawGrid()
{
    if (!m_hasGrid || m_picture.isNull())
        return;
    m_picture.fill(Qt::transparent);
    QPainter p(&m_picture);
    p.setPen(Qt::NoPen);
    p.setBrush(m_mode == 0 ? LocalRecordLooks::get().normalRecordColour() : kAlarmColour);
    const quint8 bit = quint8(1 << m_mode);
    for (int j = 0; j < kDays; ++j)
        for (int k = 0; k < kCells; ++k)
            if (m_grid[size_t(j * kCells + k)] & bit)
                p.drawRect(QRectF(k * cellWidth, j * rowPitch, cellWidth + 0.5, cellHeight + 0.5));
    p.setPen(kMinorLine);
    for (int j = 0; j <= kCells; ++j)
        if (j % 4)
            p.drawLine(QLineF(j * cellWidth, 0, j * cellWidth, m_boardHeight));
    p.setPen(kMajorLine);
    for (int j = 0; j <= 12; ++j)
        p.drawLine(QLineF(4 * j * cellWidth, 0, 4 * j * cellWidth, m_boardHeight));
    for (int j = 0; j <= kDays; ++j)
        p.drawLine(QLineF(0, j * rowPitch, m_boardWidth, j * rowPitch));
    p.end();
    update();
}

void ydScheduleBoard::mousePressEvent(QMouseEvent *e)
{
    if (!m_hasGrid || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_press = m_current = e->pos();
}

void ydScheduleBoard::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_hasGrid)
        return;
    m_current = e->pos();
    update();
}

void ydScheduleBoard::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_hasGrid || e->button() != Qt::LeftButton)
        return;
    applyDrag();
    redrawGrid();
    emit ChangeSchedule(m_grid.data());
    m_press = m_current = QPoint();
}

void ydScheduleBoard::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    if (!m_press.isNull() || !m_current.isNull()) {
        p.setPen(QPen(kDragPen, 1, Qt::SolidLine));
        p.setBrush(kDragFill);
        p.drawRect(QRect(m_press, m_current).normalized());
    }
}

void ydScheduleBoard::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    m_boardWidth = width();
    m_boardHeight = height();
    cellWidth = float(width() - 1) / kCells;
    rowPitch = float(height() - 1) / kDays;
    cellHeight = float(height()) / kDays;
    m_picture = QPixmap(size());
    m_picture.fill(Qt::transparent);
    redrawGrid();
}

// ------------------------------------------------------------------ frame

ydScheduleFrame::ydScheduleFrame(QWidget *parent) : QFrame(parent), m_board(new ydScheduleBoard(3, this))
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(10, 0, 10, 0);
    for (int d = 0; d < ydScheduleBoard::kDays; ++d) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setImage(imagePath(QStringLiteral("Equipmentmanagement/Setting")), QString(), 4, 2);
        b->setFixedSize(20, 20);
        // texts: 2943
        b->setToolTip(languageText(2943));
        column->addWidget(b);
        m_buttons << b;
        m_buttonDay.insert(b, d);
        connect(b, &QPushButton::clicked, this, &ydScheduleFrame::SetDetailSchedule);
    }
    // The day names are written left of the board: it starts after the
    // widest (30 px cut "Wednesday" to "Wedn").
    ensurePolished();
    for (int d = 0; d < ydScheduleBoard::kDays; ++d)
        // texts: 1214-1220
        m_dayColumn = qMax(m_dayColumn, fontMetrics().horizontalAdvance(languageText(dayLabelText(d))) + 6);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(m_dayColumn, 30, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_board, 1);
    row->addLayout(column);
    connect(m_board, &ydScheduleBoard::ChangeSchedule, this, &ydScheduleFrame::ChangeScheduleReq);
}

void ydScheduleFrame::setTimeEditorFactory(ScheduleTimeEditorFactory factory) { editorFactory() = std::move(factory); }

void ydScheduleFrame::setSchedule(const quint8 *grid, const ScheduleDaySegments &segments)
{
    m_board->setSchedule(grid, segments);
}

void ydScheduleFrame::setMode(int mode) { m_board->setMode(mode); }

void ydScheduleFrame::SetDetailSchedule()
{
    auto *b = qobject_cast<QPushButton *>(sender());
    if (!b || !m_buttonDay.contains(b) || !editorFactory())
        return;
    const int day = m_buttonDay.value(b);
    const ScheduleTimeEditorResult r = editorFactory()(this, day, m_board->daySegments(day));
    if (r.accepted && !r.days.isEmpty())
        m_board->applyDaySegments(r.segments, r.days);
}

void ydScheduleFrame::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QColor ruler = LocalRecordLooks::get().rulerLineColour();
    // The hours and days in the ruler's colour where it reads on the
    // frame's ground, else in the ground's own text colour: the skin's dark
    // ground hid the translucent grey.
    QColor opaque = ruler;
    opaque.setAlpha(255);
    const QColor text = readableTextColour(opaque, paintedGround(this), palette().color(foregroundRole()));
    for (int i = 0; i <= 48; ++i) {
        const float x = i * m_cellWidth + m_dayColumn;
        p.setPen(ruler);
        if (i % 4 == 0) {
            p.drawLine(QLineF(x, 20, x, 30));
            p.setPen(text);
            if (i != 48)
                p.drawText(QPointF(x - 4, 15), QString::number(i / 4 * 2));
        } else {
            p.drawLine(QLineF(x, 25, x, 30));
        }
    }
    for (int r = 0; r < ydScheduleBoard::kDays; ++r) {
        const float y = (r + 1) * m_rowPitch + 30;
        p.setPen(text);
        // texts: 1214-1220
        p.drawText(QPointF(0, y - 5), languageText(dayLabelText(r)));
        p.setPen(ruler);
        p.drawLine(QLineF(0, y, m_dayColumn, y));
    }
}

void ydScheduleFrame::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The board's width: the frame's less the day names and the buttons.
    m_cellWidth = float(width() - m_dayColumn - 41) / 48;
    m_rowPitch = float(height() - 31) / 7;
}
