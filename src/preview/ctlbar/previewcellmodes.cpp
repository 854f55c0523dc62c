#include "previewcellmodes.h"

#include "deviceiteminfo.h"
#include "previewvideo.h"
#include "skin_paths.h"
#include "widget_video_controlbar.h"
#include "ydchanneldata.h"
#include "yddev.h"

#include <QCursor>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPixmap>

namespace {
Q_LOGGING_CATEGORY(lcCellModes, "preview.cellmodes", QtInfoMsg)
// Rectangles smaller than this (a click rather than a drag) are not sent.
constexpr int kMinRectSide = 4;
} // namespace

PreviewCellModes::PreviewCellModes(PreviewVideo *video)
    : QObject(video), m_video(video)
{
    setObjectName(QStringLiteral("cellModes"));
}

PreviewCellModes *PreviewCellModes::of(PreviewVideo *video)
{
    if (!video)
        return nullptr;
    if (auto *m = video->findChild<PreviewCellModes *>(QStringLiteral("cellModes"), Qt::FindDirectChildrenOnly))
        return m;
    return new PreviewCellModes(video);
}

void PreviewCellModes::set3DPositionMode(bool on)
{
    QWidget *surface = m_video->surface();
    if (on == m_threeD)
        return;
    m_threeD = on;
    m_dragging = false;
    m_video->set3DPositionMode(on);
    if (on) {
        initControlBarPictures();
        const QPixmap cursor(imagePath(QStringLiteral("preview/3dptz_mouse_icon"), true));
        surface->setCursor(cursor.isNull() ? QCursor(Qt::CrossCursor) : QCursor(cursor));
        surface->installEventFilter(this);
    } else {
        surface->removeEventFilter(this);
        if (!m_video->zoomOn())
            surface->unsetCursor();
    }
}

int PreviewCellModes::vertexOf(const QPoint &from, const QPoint &to)
{
    return (to.x() < from.x() ? 1 : 0) + (to.y() < from.y() ? 2 : 0);
}

bool PreviewCellModes::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_threeD || watched != m_video->surface())
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    if (t == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        m_dragging = true;
        m_from = me->pos();
        return true;
    }
    if (t == QEvent::MouseButtonRelease && m_dragging && me->button() == Qt::LeftButton) {
        m_dragging = false;
        const QRect r = QRect(m_from, me->pos()).normalized();
        const QWidget *s = m_video->surface();
        if (r.width() >= kMinRectSide && r.height() >= kMinRectSide && s->width() > 0 && s->height() > 0)
            emit ptzBoundRect(r, s->width(), s->height(), vertexOf(m_from, me->pos()));
        return true;
    }
    return t == QEvent::MouseMove && m_dragging;
}

int PreviewCellModes::setFisheyeMode(int mode)
{
    int result = 0;
    DeviceIteminfo *device = m_video->device();
    ydDev *dev = device ? device->connection() : nullptr;
    if (dev && m_video->session())
        result = dev->setFisheyeMode(m_video->session(), unsigned(mode));
    qCDebug(lcCellModes) << "fisheye mode :" << mode << "result" << result;
    if (result < 0)
        return result;
    m_fisheyeMode = mode;
    if (ydChannelData *ch = m_video->channel())
        ch->setPreviewFishEyeMode(mode);
    return result;
}
