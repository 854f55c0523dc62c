// What a live cell paints itself (the idle and loading pictures) and what
// it hands the player's draw callback for the icons over running video.
#include "previewvideo.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "openpreviewregistry.h"
#include "previewenv.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"

#include <QPainter>

namespace {

// Idle cell colours: the dark colour scheme's grey, else the wall's blue-black.
const QColor kIdleDark(77, 77, 77);
const QColor kIdleDefault(18, 27, 35);
// The channel state of a camera in privacy mode.
constexpr int kPrivacyChannelState = YdDevParamWrap::Privacy;
// Alarm report codes of the channel records: IO and PIR alarms.
constexpr int kIoAlarmReport = 192;
constexpr int kPirAlarmReport = 187;

bool darkScheme()
{
    return YdPreviewEnv::instance()->settingText(QStringLiteral("build/colourScheme"), QString()) ==
           QLatin1String("dark");
}

} // namespace

void PreviewVideo::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_openPending) {
        const QPixmap loading = previewLoadingPicture();
        if (!loading.isNull()) {
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.drawPixmap(rect(), loading);
            return;
        }
        p.fillRect(rect(), kIdleDefault);
        return;
    }
    if (m_playing && m_session) {
        QWidget::paintEvent(event);
        return;
    }
    p.fillRect(rect(), darkScheme() ? kIdleDark : kIdleDefault);
    if (previewIdlePicturesLoaded()) {
        ydChannelData *ch = m_frame && m_frame->channel() ? m_frame->channel() : m_channel;
        DeviceIteminfo *device = ch ? YdPreviewEnv::instance()->deviceOfChannel(ch) : nullptr;
        const bool privacy = device && device->channelState(ch->channelIndex()) == kPrivacyChannelState;
        QPixmap picture = privacy ? previewIdlePrivacy() : previewIdleLogo();
        if (picture.isNull())
            picture = previewIdleLogo();
        if (!picture.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(rect(), picture);
        }
    }
    if (m_openFailed) {
        // A failed open shows as failed, not as an idle cell.
        p.setPen(QColor(230, 90, 90));
        p.drawText(rect(), Qt::AlignCenter, languageText(990).isEmpty() ? m_statusText : languageText(990));
    }
}

PreviewOverlayState PreviewVideo::overlayState() const
{
    YdPreviewEnv *env = YdPreviewEnv::instance();
    PreviewOverlayState o;
    o.hasChannel = m_channel != nullptr;
    o.hasDevice = liveDevice() != nullptr;
    o.iconsShown = m_wall && !m_alarmImagesHidden;
    o.recordState = m_channel ? m_channel->recordingState : 0;
    o.manualRecording = m_manualRecordOn;
    o.streamType = m_streamType;
    o.darkScheme = darkScheme();
    o.bottomPlacement = env->buildOption(PreviewBuildOption::AltTourWording);
    // Customer builds upload their own set and draw it instead.
    o.customerIcons = !m_customerPictureIds.isEmpty();
    o.firstFrame = m_firstFrame;
    if (!o.customerIcons || !m_channel || !m_device)
        return o;
    o.customerPictureIds = m_customerPictureIds;
    if (const YdDevParamWrap *wrap = m_device->paramWrap()) {
        const YdDevParamWrap::ChannelAbility *a = wrap->abilities.value(m_channelNo, nullptr);
        const YdDevParamWrap::ChannelAbility *first = wrap->abilities.value(0, nullptr);
        if (a) {
            o.abilityRecording = a->recording;
            o.abilityMotion = a->motion;
            o.abilityMask = a->maskBit;
        }
        if (first)
            o.deviceReportFlag = first->reportFlag;
        o.ioAlarm = wrap->reportBit(m_channelNo, kIoAlarmReport);
        o.pirAlarm = wrap->reportBit(m_channelNo, kPirAlarmReport);
    }
    const QString hddModel = env->settingText(QStringLiteral("build/hddIconModel"), QString());
    o.hddFromReportFlag = !hddModel.isEmpty() && m_device->m_equipmentType == hddModel;
    // The level is kept by the cell of channel 0 of the device.
    for (PreviewVideo *cell : openPreviewsOfDeviceChannel(quint64(m_device->m_id), 0))
        o.hddAlarmLevel = std::max(o.hddAlarmLevel, cell->hddAlarmLevel());
    return o;
}

void PreviewVideo::drawHddAlarmPic(int level, bool)
{
    if (m_channelNo != 0)
        return;
    m_hddAlarmLevel = level;
    // The device's other cells draw their HDD icon from this level.
    for (PreviewVideo *cell : allOpenPreviews())
        if (cell->device() == m_device)
            cell->refreshOverlay();
}
