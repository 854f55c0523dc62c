// The panel's own live picture of the channel: a windowless second session
// on the device object whose decoded pictures come through the player's
// picture callback, at most five a second, as encoded image bytes posted to
// the panel; the held picture is repainted with a running clock while none
// arrive; relayed devices get five minutes; a logout closes the session.
#include "previewvideosetting.h"
#include "model_settings.h"

#include "devbase.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewpicstream.h"
#include "previewvideosettingenv.h"
#include "thread_handover.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydplay.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {
// When the last picture was posted (monotonic ms), for every panel of the
// process: the player threads read and write it.
std::atomic<qint64> g_lastPostedMs{0};

// Relayed devices of this kind get a limited picture session.
bool isTimedRelayDevice(const DeviceIteminfo *d)
{
    const QString id = d->m_p2pId;
    return id.startsWith(QLatin1String("YDV"), Qt::CaseInsensitive) && id.size() <= 19 && d->m_relayMode == 1;
}

inline uchar clamp255(int v) { return uchar(std::clamp(v, 0, 255)); }
} // namespace

QImage PreviewVideoSetting::pictureImage(const YdPlayPicture &p)
{
    if (p.width <= 0 || p.height <= 0 || p.width > 8192 || p.height > 8192 || !p.plane[0])
        return QImage();
    if (p.format == 1) {
        if (p.stride[0] < p.width * 4)
            return QImage();
        return QImage(p.plane[0], p.width, p.height, p.stride[0], QImage::Format_ARGB32).copy();
    }
    if (p.format != 0 || !p.plane[1] || !p.plane[2] || p.stride[0] < p.width || p.stride[1] < (p.width + 1) / 2 ||
        p.stride[2] < (p.width + 1) / 2)
        return QImage();
    QImage out(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t *Y = p.plane[0] + y * p.stride[0];
        const uint8_t *U = p.plane[1] + (y / 2) * p.stride[1];
        const uint8_t *V = p.plane[2] + (y / 2) * p.stride[2];
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < p.width; ++x) {
            // BT.601 limited range.
            const int c = (int(Y[x]) - 16) * 298;
            const int d = int(U[x / 2]) - 128;
            const int e = int(V[x / 2]) - 128;
            line[x] = qRgb(clamp255((c + 409 * e + 128) >> 8), clamp255((c - 100 * d - 208 * e + 128) >> 8),
                           clamp255((c + 516 * d + 128) >> 8));
        }
    }
    return out;
}

void PreviewVideoSetting::pictureCallback(const YdPlayPicture *picture, void *user)
{
    // The device layer hands its session record over; the panel is the
    // user value the session was opened with.
    auto *session = static_cast<ydSessionContext *>(user);
    if (!picture || !session || !session->user)
        return;
    const qint64 now = yd::Clock::instance().monotonicMs();
    qint64 last = g_lastPostedMs.load();
    // Dropped before anything is copied while the last one is that recent
    // (a clock that was swapped and reads earlier starts over).
    if ((now >= last && now - last <= kPictureMinGapMs) || !g_lastPostedMs.compare_exchange_strong(last, now))
        return;
    const QImage image = pictureImage(*picture);
    if (image.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    auto *panel = static_cast<PreviewVideoSetting *>(session->user);
    // The picture encoded on this thread reaches the panel's with the event,
    // a hand-over the thread sanitizer build sees.
    zez::postEvent(panel, new QPicDataEvent(kPictureEvent, bytes.constData(), bytes.size(),
                                            reinterpret_cast<void *>(quintptr(picture->value)), panel));
}

QString PreviewVideoSetting::pictureStreamType() const
{
    PreviewVideoSettingEnv *env = PreviewVideoSettingEnv::instance();
    const YdDevParamWrap *wrap = m_device ? m_device->paramWrap() : nullptr;
    if (Model_Settings::isBrandBuild() && wrap && env->mainStreamModels.contains(wrap->modelName))
        return QStringLiteral("main stream");
    return QStringLiteral("sub stream");
}

void PreviewVideoSetting::openPictureStream()
{
    if (!m_channel || !m_devObject)
        return;
    QJsonObject request;
    request.insert(QStringLiteral("channel"), m_channel->channelIndex());
    request.insert(QStringLiteral("stream type"), pictureStreamType());
    request.insert(QStringLiteral("auto connect"), true);
    ydSessionParam param;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    param.window = nullptr;
    param.picture = reinterpret_cast<sdk_picture_callback>(&PreviewVideoSetting::pictureCallback);
    param.receiver = this;
    param.user = this;
    m_pictureSession = m_devObject->openPreview(param);
    g_lastPostedMs.store(yd::Clock::instance().monotonicMs());
    if (m_pictureSession) {
        m_view->setStreamSession(m_devObject, m_pictureSession);
        m_lastPictureMs = yd::Clock::instance().monotonicMs();
        connect(m_refreshTimer, &QTimer::timeout, this, &PreviewVideoSetting::refreshPicture, Qt::UniqueConnection);
        m_refreshTimer->start();
        if (m_device && isTimedRelayDevice(m_device))
            m_relayLimitTimer->start(kRelayLimitMs);
    } else {
        setEnabled(false);
        YdPreviewEnv::instance()->showMessage(languageText(162), false);
    }
}

void PreviewVideoSetting::handlePicture(const QByteArray &bytes)
{
    // The view decodes it once; the refresh shows the view's copy again.
    if (m_view->loadPicture(bytes.constData(), bytes.size()))
        m_lastPicture = m_view->picture;
    m_view->showTime(yd::Clock::instance().now());
    m_lastPictureMs = yd::Clock::instance().monotonicMs();
}

void PreviewVideoSetting::refreshPicture()
{
    if (m_lastPicture.isNull())
        return;
    if (yd::Clock::instance().monotonicMs() - m_lastPictureMs <= kPictureStaleMs)
        return;
    m_view->setPicture(m_lastPicture);
    m_view->showTime(yd::Clock::instance().now());
}

void PreviewVideoSetting::onRelayLimitTimeout()
{
    if (!m_pictureSession)
        return;
    YdPreviewEnv::instance()->showLongMessage(languageText(907));
    closePictureStream();
}

void PreviewVideoSetting::closePictureStream()
{
    if (!m_channel || !m_pictureSession || !m_devObject)
        return;
    m_devObject->closePreview(m_pictureSession);
    m_pictureSession = nullptr;
}

void PreviewVideoSetting::StopVideoSetting(quint64 devId, qint32 chno)
{
    if (!m_device || devId != quint64(m_device->m_id))
        return;
    if (chno == -1 || (m_channel && chno == m_channel->channelIndex()))
        closePictureStream();
    if (chno == -1) {
        m_devObject = nullptr;
        dropSetsOfGoneDevice();
    }
}
