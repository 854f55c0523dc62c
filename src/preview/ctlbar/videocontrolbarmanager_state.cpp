// Which buttons of the hover bar show, are enabled and are checked for the
// current cell: the user's rights, the device's abilities, the program mode
// and the cell's live state, read fresh on every run.
#include "videocontrolbarmanager.h"
#include "model_settings.h"

#include "deviceiteminfo.h"
#include "previewcellmodes.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddevparamwrap.h"

namespace {

constexpr int kOnvifLoginType = 3;
constexpr int kProtocolSdkMedia = 2; // real protocol: reached only through the SDK's media port

void showEnabled(QWidget *w, bool on)
{
    w->setVisible(on);
    w->setEnabled(on);
}

// The customer's device models whose PTZ button its build hides
// ("build/ptzHiddenModels", comma separated).
bool ptzHiddenModel(const QString &model)
{
    // Entries are compared whole and case-sensitively, without trimming: with "A1,B2" the model B2
    // matches, B or b2 does not, and a blank beside a comma counts as part of its entry.
    const QString list = YdPreviewEnv::instance()->settingText(QStringLiteral("build/ptzHiddenModels"), QString());
    return !model.isEmpty() && list.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(model);
}

} // namespace

void VideoControlBarManager::updateButtonStatus()
{
    // Without a current cell or channel the buttons keep the state of the last run.
    if (!m_curFrame || !m_curFrame->channel())
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    ydChannelData *ch = m_curFrame->channel();

    m_btnSnap->hide();
    m_btnRecord->hide();
    if (env->may(PreviewRight::Capture, ch))
        showEnabled(m_btnSnap, true);
    else
        m_btnSnap->setEnabled(false);
    if (env->may(PreviewRight::Record, ch))
        showEnabled(m_btnRecord, true);
    else
        m_btnRecord->setEnabled(false);

    PreviewVideo *video = m_curFrame->video();
    DeviceIteminfo *device = env->deviceOfChannel(ch);
    // Snapshot and record need only the channel and the user's rights, so they are settled by now;
    // without a video or a device the remaining buttons keep their earlier state.
    if (!video || !device)
        return;
    const YdDevParamWrap *wrap = device->paramWrap();
    const int i = ch->channelIndex();
    const bool koral = buildFlag("koralBuild");
    // The brand build is the settings record's, as for every page that
    // differs for it.
    const bool mivra = Model_Settings::isBrandBuild();

    m_btn3D->setVisible(wrap && wrap->supportPtz3D(i));

    // The talk buttons start hidden and disabled. Showing, enabling and checking are decided
    // separately below, so a button may end up enabled while still hidden.
    for (YdClientSvgPushBtn *b : {m_btnTalk, m_btnSpeakerTalk, m_btnDevTalk}) {
        b->hide();
        b->setEnabled(false);
    }

    m_btnPtz->setEnabled(env->may(PreviewRight::PtzControl, ch));
    // The right only decides whether the PTZ button is enabled; whether it shows depends on the
    // model list in the brand build and otherwise on the cell's PTZ ability.
    if (mivra && wrap && ptzHiddenModel(wrap->modelName))
        m_btnPtz->hide();
    else
        m_btnPtz->setVisible(ptzCapable(m_curFrame));

    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    if (!mivra && wrap && !wrap->lowTypeGroupFlag && wrap->supportSound()) {
        if (wrap->supportTalk(i)) {
            // The speaker button replaces the channel talk button, except while this cell is
            // talking: then the talk button shows, since it carries the checked state of that
            // talk.
            if (env->buildOption(PreviewBuildOption::SpeakerTalk) && tools->speakerOnline(ch) && !video->talkOn())
                m_btnSpeakerTalk->show();
            else
                m_btnTalk->show();
        }
        if (!koral && wrap->supportTalkback())
            m_btnDevTalk->show();
    }
    // One open talk is enough to leave all three disabled at this point.
    if (tools->openChannelTalkCount() <= 0 && !tools->deviceTalkOpen())
        for (YdClientSvgPushBtn *b : {m_btnTalk, m_btnSpeakerTalk, m_btnDevTalk})
            b->setEnabled(true);

    // Enables the button of a talk that belongs to this cell or its device, even though the step
    // above left it disabled. Example: with a single channel talk open, on this cell, the count is
    // 1, all three stay disabled, and then only the talk button is enabled and checked.
    const auto checkOwn = [](YdClientSvgPushBtn *b, bool on) {
        if (on)
            b->setEnabled(true);
        b->setBtnChecked(on);
    };
    checkOwn(m_btnTalk, video->talkOn());
    checkOwn(m_btnSpeakerTalk, tools->speakerTalkOn(video));
    checkOwn(m_btnDevTalk, tools->deviceTalkOn(device));

    m_btnRecord->setImage(imagePath(video->manualRecordOn() ? QStringLiteral("playback/Controlbar_recording")
                                                            : QStringLiteral("playback/Controlbar_record"),
                                    true),
                          QString(), 4, 2);

    showEnabled(m_btnFisheye, wrap && wrap->isFishEye(i));

    m_btnZoom->setVisible(device->usesOwnPlayer());
    m_btnZoom->setBtnChecked(video->zoomOn());

    // The null test of wrap comes before the calls through it, so a device without one gets no
    // playback button.
    showEnabled(m_btnPlayback, !env->deviceLoginMode() && !PreviewVideoFrame::isInstantPlaybackOpen(nullptr, false) &&
                                   env->may(PreviewRight::Playback, ch) && device->m_loginType != kOnvifLoginType &&
                                   wrap && !wrap->isZeroChannel(i) && !wrap->hideInstantPlayback(i));

    m_btnTag->setVisible(!koral && !env->deviceLoginMode() && device->m_portType != kProtocolSdkMedia && wrap &&
                         wrap->supportRecordTag(i));
}
