/*
 * Keeps the picture modes of one cell video in a child object of that video. 3D positioning is
 * passed to the video and shown by the surface's cursor. A fisheye mode goes to the player session
 * first and is stored on the object, the video and the channel unless the player refuses it.
 */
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
} // namespace

PreviewCellModes::PreviewCellModes(PreviewVideo *video)
    : QObject(video), m_video(video)
{
    setObjectName(QStringLiteral("cellModes"));
    // The cell's own mouse handling draws the rectangle and reports it.
    connect(video, &PreviewVideo::ptzBoundRect, this, &PreviewCellModes::ptzBoundRect);
}

PreviewCellModes *PreviewCellModes::of(PreviewVideo *video)
{
    if (!video)
        return nullptr;
    // The object name set in the constructor is what makes a second call find the first object
    // instead of adding another.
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
    m_video->set3DPositionMode(on);
    if (on) {
        initControlBarPictures();
        const QPixmap cursor(imagePath(QStringLiteral("preview/3dptz_mouse_icon"), true));
        // A picture that fails to load gives a null pixmap, and the cross cursor stands in.
        surface->setCursor(cursor.isNull() ? QCursor(Qt::CrossCursor) : QCursor(cursor));
    } else {
        if (!m_video->zoomOn())
            surface->unsetCursor();
    }
}

bool PreviewCellModes::fisheyeOn() const
{
    return m_video->fisheyeMouseOn();
}

int PreviewCellModes::fisheyeMode() const
{
    if (!fisheyeOn())
        return kFisheyeOff;
    const ydChannelData *ch = m_video->channel();
    return ch ? ch->row.PreviewFishEyeMode : m_fisheyeMode;
}

int PreviewCellModes::setFisheyeMode(int mode)
{
    // Stays 0 without a session, which counts as accepted, so the mode is still stored below; just
    // a negative result keeps the old one.
    int result = 0;
    DeviceIteminfo *device = m_video->device();
    ydDev *dev = device ? device->connection() : nullptr;
    if (dev && m_video->session())
        result = dev->setFisheyeMode(m_video->session(), unsigned(mode));
    qCDebug(lcCellModes) << "fisheye mode :" << mode << "result" << result;
    if (result < 0)
        return result;
    m_fisheyeMode = mode;
    m_video->setFisheyeMouseMode(mode != kFisheyeOff);
    if (ydChannelData *ch = m_video->channel())
        ch->setPreviewFishEyeMode(mode);
    return result;
}
