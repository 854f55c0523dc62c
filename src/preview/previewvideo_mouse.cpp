// The mouse on a live cell's render surface: digital zoom and 3D positioning
// by dragging a rectangle, and the fisheye view's own pointer control.
#include "previewvideo.h"

#include "yd_clock.h"
#include "yddev.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// A drag starts once the pointer moved this far in both directions.
constexpr int kDragThreshold = 4;
// A release this soon after the previous one is a click, whatever moved.
constexpr qint64 kReleaseClickMs = 300;
// 3D rectangles must be larger than this in both directions.
constexpr int kMin3dSide = 3;
// A zoom into the zoomed picture never gets narrower or lower than this.
constexpr int kMinZoomSide = 10;

// Where the end lies from the start: 0 right and below, 2 left and above,
// 3 left and below, 1 right and above.
int directionOf(const QPoint &from, const QPoint &to)
{
    const bool left = to.x() < from.x(), above = to.y() < from.y();
    if (left)
        return above ? 2 : 3;
    return above ? 1 : 0;
}

bool degenerate(float l, float t, float r, float b)
{
    if (l == 1.0f && r == 1.0f && (t == b || (t < 0 && b < 0)))
        return true;
    if (t == 1.0f && b == 1.0f && (l == r || (l < 0 && r < 0)))
        return true;
    return l <= 0 && t <= 0 && r <= 0 && b <= 0;
}

} // namespace

void PreviewVideo::set3DPositionMode(bool on)
{
    m_ptz3dOn = on;
    m_mouse.dragging = false;
    m_mouse.selection = QRect();
    updateDrawCallback();
    pushDrawState();
}

void PreviewVideo::updateDrawCallback()
{
    ydDev *dev = liveDevice();
    if (!dev || !m_session || !m_sessionObj)
        return;
    // The selection needs the callback even while the wall shows no icons.
    const bool wanted = !m_alarmImagesHidden || m_zoomOn || m_ptz3dOn;
    if (wanted)
        dev->registerDrawCallback(m_session, reinterpret_cast<sdk_draw_callback>(&PreviewSession::drawCallback),
                                  m_sessionObj.get());
    else
        dev->registerDrawCallback(m_session, nullptr, nullptr);
}

bool PreviewVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_surface)
        return PreviewVideoBase::eventFilter(watched, event);
    const QEvent::Type t = event->type();
    const bool pressReleaseMove =
        t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove;
    if (!pressReleaseMove && t != QEvent::MouseButtonDblClick && t != QEvent::Wheel)
        return false;
    if (t == QEvent::MouseButtonPress)
        m_mouse.lastPress = static_cast<QMouseEvent *>(event)->pos();
    if (pressReleaseMove) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton || (t == QEvent::MouseMove && (me->buttons() & Qt::RightButton)))
            return false;
    }
    if (!m_zoomOn && !m_ptz3dOn && !m_fisheyeMouse)
        return false;
    if (m_fisheyeMouse && liveDevice() && m_session)
        return handleFisheyeMouse(event);
    if (!m_zoomOn && !m_ptz3dOn)
        return false;
    if (t == QEvent::Wheel || t == QEvent::MouseButtonDblClick)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (t == QEvent::MouseButtonPress) {
        if (me->button() != Qt::LeftButton)
            return false;
        m_mouse.dragging = true;
        m_mouse.dragStart = m_mouse.dragEnd = me->pos();
        return false;
    }
    if (t == QEvent::MouseMove) {
        if (!m_mouse.dragging)
            return false;
        const QPoint d = me->pos() - m_mouse.dragStart;
        if (std::abs(d.x()) < kDragThreshold || std::abs(d.y()) < kDragThreshold)
            return false;
        m_mouse.dragEnd = me->pos();
        m_mouse.selection = QRect(std::min(m_mouse.dragStart.x(), m_mouse.dragEnd.x()),
                                  std::min(m_mouse.dragStart.y(), m_mouse.dragEnd.y()), std::abs(d.x()),
                                  std::abs(d.y()));
        m_mouse.direction = directionOf(m_mouse.dragStart, m_mouse.dragEnd);
        pushDrawState();
        m_surface->update();
        return false;
    }
    if (me->button() != Qt::LeftButton || !m_mouse.dragging)
        return false;
    const qint64 now = yd::Clock::instance().monotonicMs();
    if (m_mouse.lastReleaseMs >= 0 && now - m_mouse.lastReleaseMs < kReleaseClickMs)
        m_mouse.dragEnd = m_mouse.dragStart;
    m_mouse.lastReleaseMs = now;
    const bool zoom = m_zoomOn;
    releaseSelection();
    m_mouse.dragging = false;
    m_mouse.selection = QRect();
    pushDrawState();
    m_surface->update();
    return zoom;
}

void PreviewVideo::releaseSelection()
{
    ydDev *dev = liveDevice();
    const int w = m_surface->width(), h = m_surface->height();
    if (m_mouse.dragStart == m_mouse.dragEnd) {
        if (m_zoomOn) {
            // A click shows the whole picture again.
            m_zoomRect = QRect();
            if (dev && m_session) {
                const float whole[4] = {0, 0, 1, 1};
                dev->adjustViewArea(m_session, whole);
            }
        } else if (m_ptz3dOn) {
            // A click centres the camera on the point.
            emit ptzBoundRect(QRect(m_mouse.dragStart, QSize(0, 0)), w, h, m_mouse.direction);
        }
        return;
    }
    const QRect sel = m_mouse.selection.normalized();
    if (sel.isEmpty() || w <= 0 || h <= 0)
        return;
    if (m_ptz3dOn && m_zoomRect.isEmpty()) {
        if (sel.width() > kMin3dSide && sel.height() > kMin3dSide)
            emit ptzBoundRect(sel, w, h, m_mouse.direction);
        return;
    }
    const QRect previous = m_zoomRect;
    if (m_zoomRect.isEmpty()) {
        if (!m_zoomOn)
            return;
        m_zoomRect = sel;
    } else {
        // The surface shows the zoomed part only: the selection is a part of
        // that part.
        const double sx = double(m_zoomRect.width()) / w, sy = double(m_zoomRect.height()) / h;
        const QRect mapped(m_zoomRect.left() + int(sel.left() * sx), m_zoomRect.top() + int(sel.top() * sy),
                           int(sel.width() * sx), int(sel.height() * sy));
        if (mapped.width() < kMinZoomSide || mapped.height() < kMinZoomSide) {
            qDebug() << "AAAAAAAAAAAAAAAAAAAA m_RectLastZoom" << m_zoomRect;
            qDebug() << "SSSSSSSSSSSSSSSSSSSSS m_RectLastZoom" << m_zoomRect;
            return;
        }
        m_zoomRect = mapped;
    }
    const float area[4] = {std::min(1.0f, float(m_zoomRect.left()) / w), std::min(1.0f, float(m_zoomRect.top()) / h),
                           std::min(1.0f, float(m_zoomRect.left() + m_zoomRect.width()) / w),
                           std::min(1.0f, float(m_zoomRect.top() + m_zoomRect.height()) / h)};
    if (degenerate(area[0], area[1], area[2], area[3])) {
        m_zoomRect = previous;
        return;
    }
    if (dev && m_session)
        dev->adjustViewArea(m_session, area);
}

bool PreviewVideo::handleFisheyeMouse(QEvent *event)
{
    const QEvent::Type t = event->type();
    QString flag;
    int delta = 0;
    bool wheel = false;
    if (t == QEvent::Wheel) {
        flag = QStringLiteral("mouse wheel");
        delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        wheel = true;
    } else {
        auto *me = static_cast<QMouseEvent *>(event);
        switch (t) {
        case QEvent::MouseButtonPress:
            m_mouse.fisheyePos = me->pos();
            flag = QStringLiteral("mouse lbutton down");
            break;
        case QEvent::MouseButtonRelease:
            flag = QStringLiteral("mouse lbutton up");
            break;
        case QEvent::MouseButtonDblClick:
            if (me->button() == Qt::LeftButton)
                flag = QStringLiteral("mouse lbutton dbclick");
            else if (me->button() == Qt::RightButton)
                flag = QStringLiteral("mouse rbutton dbclick");
            break;
        default:
            m_mouse.fisheyePos = me->pos();
            flag = QStringLiteral("mouse move");
            break;
        }
    }
    if (!flag.isEmpty() && width() > 0 && height() > 0) {
        QJsonObject json{{QStringLiteral("mouse x"), double(m_mouse.fisheyePos.x()) / width()},
                         {QStringLiteral("mouse y"), double(m_mouse.fisheyePos.y()) / height()},
                         {QStringLiteral("mouse flag"), flag}};
        if (wheel)
            json.insert(QStringLiteral("mouse delta"), delta);
        const int result =
            liveDevice()->fishMouseControl(m_session, QJsonDocument(json).toJson(QJsonDocument::Compact));
        qInfo() << "fisheye res:" << result;
    }
    // The press still reaches the wall (it selects the cell).
    return t != QEvent::MouseButtonPress;
}
