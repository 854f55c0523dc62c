#include "ptzpushbutton.h"

#include <QDebug>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include <cmath>

namespace {
// Flag of the next centre press per steered camera (true: start), flipped
// by each centre press on it. One flag for all cameras made the first press
// on another camera a stop.
QHash<quint64, bool> &centreFlags()
{
    static QHash<quint64, bool> flags;
    return flags;
}
// Radius around the centre that counts as the centre zone (squared pixels).
constexpr double kCentreRadius2 = 400.0;
// The ring starts 25 pixels inside the pad's half size.
constexpr double kRingInset = 25.0;
} // namespace

PTZPushButton::PTZPushButton(QWidget *parent)
    : QWidget(parent), m_template(QStringLiteral("QWidget{border-image:url(%1) %2;}"))
{
}

bool PTZPushButton::centreToggle() const { return centreFlags().value(m_steeredKey, true); }

QString PTZPushButton::commandOf(int zone)
{
    static const char *const cmds[] = {"",
                                       "Ptz_Cmd_Up",
                                       "Ptz_Cmd_UpRight",
                                       "Ptz_Cmd_Right",
                                       "Ptz_Cmd_DownRight",
                                       "Ptz_Cmd_CircleCenter",
                                       "Ptz_Cmd_Down",
                                       "Ptz_Cmd_DownLeft",
                                       "Ptz_Cmd_Left",
                                       "Ptz_Cmd_UpLeft"};
    return zone >= 1 && zone <= 9 ? QString::fromLatin1(cmds[zone]) : QString();
}

void PTZPushButton::setDiscImage(const QString &path, int cellSize)
{
    m_path = path;
    const QPixmap pix(path);
    const int W = pix.width(), H = pix.height();
    qDebug() << "PTZPushButton::setDiscImage" << H << W;
    m_cells.clear();
    if (cellSize > 0) {
        const int rows = H / cellSize, cols = W / cellSize;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m_cells << QStringLiteral("%1 %2 %3 %4")
                               .arg(r * cellSize)
                               .arg(W - cellSize * (c + 1))
                               .arg(H - cellSize * (r + 1))
                               .arg(c * cellSize);
    }
    showCell(0);
}

void PTZPushButton::showCell(int cell)
{
    m_shown = cell;
    // A sprite with fewer cells keeps its idle picture.
    const QString insets = cell < m_cells.size() ? m_cells.at(cell) : m_cells.value(0);
    setStyleSheet(m_template.arg(m_path, insets));
}

int PTZPushButton::zoneAt(const QPointF &pos) const
{
    const double x = pos.x(), y = pos.y();
    const double cx = width() / 2.0, cy = height() / 2.0;
    const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    const double d2 = dx * dx + dy * dy;
    if (d2 < kCentreRadius2)
        return 5;
    if (!((cy - kRingInset) * (cx - kRingInset) < d2 && d2 < double(width()) * height() / 4.0))
        return 0;
    const double s = dy / std::sqrt(d2);
    const double S1 = std::sin(0.375), S2 = std::sin(1.125);
    if (s < S1 && x > cx)
        return 3;
    if (S1 < s && s < S2 && x > cx && y < cy)
        return 2;
    if (s > S2 && y < cy)
        return 1;
    if (S1 < s && s < S2 && x < cx && y < cy)
        return 9;
    if (s < S1 && x < cx)
        return 8;
    if (S1 < s && s < S2 && x < cx && y > cy)
        return 7;
    if (s > S2 && y > cy)
        return 6;
    if (S1 < s && s < S2 && x > cx && y > cy)
        return 4;
    return 0;
}

void PTZPushButton::handlePointer(const QPointF &pos, bool pressed)
{
    if (!pressed) {
        // The stop belongs to the zone that was pressed, wherever the pointer
        // is let go: a release off the disc or over another direction would
        // otherwise leave the camera turning.
        const int zone = m_pressed;
        m_pressed = 0;
        if (zone == 0)
            return;
        showCell(0);
        if (zone == 5)
            return;
        emit posPtzCurise(zone, false, commandOf(zone));
        return;
    }
    const int zone = zoneAt(pos);
    if (zone == 0)
        return;
    m_pressed = zone;
    showCell(zone);
    if (zone == 5) {
        const bool start = centreToggle();
        centreFlags()[m_steeredKey] = !start;
        emit posPtzCurise(5, start, commandOf(5));
        return;
    }
    emit posPtzCurise(zone, true, commandOf(zone));
}

void PTZPushButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        handlePointer(e->localPos(), true);
}

void PTZPushButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        handlePointer(e->localPos(), false);
}

void PTZPushButton::paintEvent(QPaintEvent *e)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    QWidget::paintEvent(e);
}
