// The overlay pictures of a live cell: which alarm kind lights which icon,
// the standard set every open uploads, and the removal of the uploaded
// pictures when the wall switches alarm pictures off.
#include "previewvideo.h"

#include "deviceiteminfo.h"
#include "previewenv.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QtGlobal>

namespace {

// The customer build draws its own icon set instead of the standard one.
bool customerIconSet()
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/customerIconSet"), false);
}

QList<QImage> &standardOverride()
{
    static QList<QImage> images;
    return images;
}

} // namespace

quint32 PreviewVideo::overlayBitOfKind(int kind)
{
    switch (kind) {
    case 9: // video tamper: "covered"
        return 1u << 0;
    case 5: case 6: case 7: case 10: case 11: case 12:
    case 18: case 19: case 20: case 21: case 22: case 23:
    case 36: case 37: case 38: case 39:
    case 43: case 44: case 45: // intelligent analysis kinds
        return 1u << 1;
    case 0: // motion
        return 1u << 2;
    case 8: // PIR
        return 1u << 3;
    case 1: // alarm input
        return 1u << 5;
    default:
        // Bit 4 (recording) is drawn from the channel's recording state.
        return 0;
    }
}

void PreviewVideo::setStandardPictureSet(const QList<QImage> &images) { standardOverride() = images; }

QList<QImage> PreviewVideo::standardPictureSet()
{
    return standardOverride().isEmpty() ? previewOverlayPictures(false) : standardOverride();
}

void PreviewVideo::setOverlayEnabled(int kind, bool on)
{
    // Kinds 2 and 3 have no icon; the customer set has its own rules.
    if (customerIconSet() || kind == 2 || kind == 3 || !m_session)
        return;
    if (m_device && m_device->paramWrap() && m_device->paramWrap()->isSpecialModel())
        return;
    const quint32 bit = overlayBitOfKind(kind);
    if (!bit)
        return;
    // The icon is drawn from picture `index` of the uploaded standard set.
    const int index = qCountTrailingZeroBits(bit);
    if (m_pictureIds.size() <= index)
        return;
    if (on)
        m_overlayFlags.fetch_or(bit);
    else
        m_overlayFlags.fetch_and(~bit);
    pushDrawState();
}

void PreviewVideo::clearOverlayPictures()
{
    const QList<int> ids = m_pictureIds + m_customerPictureIds;
    m_pictureIds.clear();
    m_customerPictureIds.clear();
    m_overlayFlags = 0;
    m_alarmImagesHidden = true;
    // The draw callback stops using the ids before they are deleted.
    pushDrawState();
    updateDrawCallback();
    ydDev *dev = liveDevice();
    if (!dev || !m_session)
        return;
    for (int id : ids)
        dev->deletePicture(m_session, id);
}
