// The live cell's sound and talk: audio on and off, yielding the audio to
// alarm sounds and taking it back, and two-way talk with the cell's channel
// or its device through the device object.

#include "previewvideo.h"

#include "deviceiteminfo.h"
#include "devevents.h"
#include "language_text.h"
#include "previewalarmsound.h"
#include "previewenv.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <memory>
#include <utility>

namespace {

// The talk request's sample rate (Hz): every talk of a cell is 8 kHz audio.
constexpr int kTalkSampleRate = 8000;
// Texts of the talk tools.
constexpr int kNoRightText = 180;
constexpr int kTalkFailedText = 166;
constexpr int kTalkBusyText = 2774;
constexpr int kOtherTalkOpenText = 3434;

// Talk kinds of the capability model: which device call opens the talk and
// whether the request names the channel.
enum TalkKind { DeviceTalkOldMode = 0, ChannelTalkHalf = 1, ChannelTalkFull = 2, IpcTalk = 3, AnalogueTalk = 4 };

QSet<const PreviewVideo *> &talkingCells()
{
    static QSet<const PreviewVideo *> cells;
    return cells;
}

// Receives the status events of one talk. A new receiver is made for every
// talk, so that a status the device sent for an earlier talk of the cell
// never ends the one that runs now.
class PreviewTalkReceiver : public QObject {
public:
    explicit PreviewTalkReceiver(PreviewVideo *cell) : QObject(cell), m_cell(cell) {}

protected:
    void customEvent(QEvent *event) override
    {
        if (m_cell && m_cell->talkReceiver() == this && event->type() >= QEvent::User)
            m_cell->handleDevEvent(static_cast<QDevDataEvent *>(event));
    }

private:
    QPointer<PreviewVideo> m_cell;
};

} // namespace

// ---- cell tools' defaults --------------------------------------------------------

int YdPreviewCellTools::openChannelTalkCount() { return PreviewVideo::channelTalkCount(); }

void YdPreviewCellTools::toggleChannelTalk(PreviewVideo *video)
{
    if (video)
        video->OpenOrCloseTalk(true);
}

// ---- sound -----------------------------------------------------------------------

void PreviewVideo::openSound()
{
    if (m_soundOn || !m_playing || !m_session)
        return;
    ydDev *dev = liveDevice();
    if (!dev)
        return;
    PreviewAlarmSound *alarm = PreviewAlarmSound::instance();
    m_soundOn = true;
    connect(alarm, &PreviewAlarmSound::openSoundRequest, this, &PreviewVideo::openSoundSwitchVideo,
            Qt::UniqueConnection);
    if (alarm->audioTaken()) {
        // An alarm sound holds the audio: the switch is on, the audio
        // follows when the alarm sound gives it back.
        m_audioActive = false;
        qInfo() << "ch:" << ydpreview::channelName(m_channel) << "opensound after the alarm sound";
        return;
    }
    alarm->switchSound(dev, m_session, 1);
    m_audioActive = true;
    connect(alarm, &PreviewAlarmSound::closeSoundRequest, this, &PreviewVideo::closeSoundSwitchVideo,
            Qt::UniqueConnection);
    qInfo() << "ch:" << ydpreview::channelName(m_channel) << "opensound";
}

void PreviewVideo::closeSound()
{
    if (!m_soundOn || !m_playing || !m_session)
        return;
    if (ydDev *dev = liveDevice())
        PreviewAlarmSound::instance()->switchSound(dev, m_session, 0);
    m_soundOn = m_audioActive = false;
    qInfo() << "ch:" << ydpreview::channelName(m_channel) << "closeSound";
    dropAlarmSoundLinks();
    emit videoStatusChanged();
}

void PreviewVideo::toggleSound()
{
    if (m_soundOn)
        closeSound();
    else
        openSound();
}

void PreviewVideo::closeSoundSwitchVideo()
{
    if (!m_soundOn || !m_playing || !m_audioActive)
        return;
    if (ydDev *dev = liveDevice())
        if (m_session)
            PreviewAlarmSound::instance()->switchSound(dev, m_session, 0);
    m_audioActive = false;
    disconnect(PreviewAlarmSound::instance(), &PreviewAlarmSound::closeSoundRequest, this,
               &PreviewVideo::closeSoundSwitchVideo);
    emit videoStatusChanged();
}

void PreviewVideo::openSoundSwitchVideo()
{
    if (!m_soundOn || !m_playing || m_audioActive || !m_session)
        return;
    ydDev *dev = liveDevice();
    if (!dev)
        return;
    PreviewAlarmSound *alarm = PreviewAlarmSound::instance();
    alarm->switchSound(dev, m_session, 1);
    m_audioActive = true;
    connect(alarm, &PreviewAlarmSound::closeSoundRequest, this, &PreviewVideo::closeSoundSwitchVideo,
            Qt::UniqueConnection);
}

void PreviewVideo::dropAlarmSoundLinks()
{
    disconnect(PreviewAlarmSound::instance(), nullptr, this, nullptr);
}

void PreviewVideo::openSoundWhenPlaying()
{
    if (m_playing && m_session) {
        openSound();
        return;
    }
    if (!m_openPending || !m_ticket)
        return;
    // Only the open on its way now brings the sound back; a close before it
    // finishes, or a later open, does not.
    std::weak_ptr<PreviewTicketFields> pending = m_ticket;
    struct Links {
        QMetaObject::Connection finished, cleared;
        void drop()
        {
            QObject::disconnect(finished);
            QObject::disconnect(cleared);
        }
    };
    auto links = std::make_shared<Links>();
    links->finished = connect(this, &PreviewVideo::openFinished, this, [this, pending, links](bool ok) {
        links->drop();
        const std::shared_ptr<PreviewTicketFields> ticket = pending.lock();
        if (ok && ticket && ticket == m_ticket)
            openSound();
    });
    // A cell that lets its channel go before the open finished forgets it.
    links->cleared = connect(this, &PreviewVideo::SendClearChannelInfoSig, this, [links] { links->drop(); });
}

// ---- talk ------------------------------------------------------------------------

int PreviewVideo::channelTalkCount() { return talkingCells().size(); }

void PreviewVideo::OpenOrCloseTalk(bool showBar)
{
    if (!m_channel)
        return;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    const bool altWording = env->buildOption(PreviewBuildOption::AltTourWording);
    if (m_talkOn) {
        if (m_talkHandle)
            endChannelTalk(showBar, !altWording);
        return;
    }
    if (m_talkHandle)
        return;
    if (!env->may(PreviewRight::LiveView, m_channel)) {
        env->showMessage(languageText(kNoRightText), false);
        return;
    }
    // One talk at a time in the whole program.
    if (tools->deviceTalkOpen() || tools->openChannelTalkCount() > 0) {
        env->showMessage(languageText(kOtherTalkOpenText), false);
        return;
    }

    QString modeText;
    int kind = -1;
    if (YdDevParamWrap *wrap = m_device ? m_device->paramWrap() : nullptr)
        wrap->talkMode(modeText, kind, m_channelNo);
    QJsonObject request{{QStringLiteral("talk mode"), modeText}, {QStringLiteral("enable aec"), true}};
    const bool namesChannel = kind == ChannelTalkHalf || kind == ChannelTalkFull || kind == AnalogueTalk;
    if (namesChannel)
        request.insert(QStringLiteral("channel"), m_channelNo);
    request.insert(QStringLiteral("sample rate"), kTalkSampleRate);

    void *handle = nullptr;
    ydDev *dev = liveDevice();
    auto *receiver = new PreviewTalkReceiver(this);
    m_talkReceiver = receiver;
    if (dev && kind >= DeviceTalkOldMode && kind <= AnalogueTalk) {
        ydTaskParam param;
        param.receiver = receiver;
        param.user = this;
        param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
        const bool channelTalk = kind == ChannelTalkHalf || kind == ChannelTalkFull;
        qDebug() << "talk ch:" << m_channelNo << "kind:" << kind << param.json;
        handle = channelTalk ? dev->startChannelTalk(param) : dev->startTalk(param);
    }
    if (!handle) {
        // A talk kind the channel does not have sends no request at all.
        env->showMessage(languageText(kTalkFailedText), false);
        m_talkReceiver = nullptr;
        delete receiver;
        m_talkOn = false;
        if (env->deviceLoginMode())
            emit ChNStalkStatusChanged();
        return;
    }
    m_talkHandle = handle;
    m_talkOn = true;
    talkingCells().insert(this);
    if (showBar)
        tools->showTalkBar(this);
    if (!altWording)
        emit videoStatusChanged();
    if (env->deviceLoginMode())
        emit ChNStalkStatusChanged();
    emit talkChangeSound();
}

void PreviewVideo::endChannelTalk(bool hideBar, bool statusChanged)
{
    void *handle = std::exchange(m_talkHandle, nullptr);
    if (handle)
        if (ydDev *dev = liveDevice())
            dev->stopTalk(handle);
    talkingCells().remove(this);
    if (m_talkReceiver) {
        // Statuses of the ended talk still queued for it are dropped.
        m_talkReceiver->deleteLater();
        m_talkReceiver = nullptr;
    }
    const bool wasOn = std::exchange(m_talkOn, false);
    if (hideBar)
        YdPreviewCellTools::instance()->hideTalkBar(this);
    if (statusChanged)
        emit videoStatusChanged();
    if (YdPreviewEnv::instance()->deviceLoginMode())
        emit ChNStalkStatusChanged();
    // The page took the sound away when the talk began; every end of the
    // talk gives it back.
    if (wasOn)
        emit talkChangeSound();
}

void PreviewVideo::closeCHTalk() { closeCHTalk(true); }

void PreviewVideo::closeCHTalk(bool show)
{
    YdPreviewCellTools *tools = YdPreviewCellTools::instance();
    const bool speaker = tools->speakerTalkOn(this);
    const bool own = m_talkOn || m_talkHandle;
    if (!own && !speaker)
        return;
    // The tools tell the end of a speaker talk themselves.
    if (speaker)
        tools->closeSpeakerTalk(this);
    if (own)
        endChannelTalk(show, true);
}

void PreviewVideo::speakerUseChanged()
{
    emit videoStatusChanged();
    if (YdPreviewEnv::instance()->deviceLoginMode())
        emit ChNStalkStatusChanged();
}

void PreviewVideo::handleTalkStatus(const QString &status)
{
    if (!m_talkHandle)
        return;
    const bool busy = status == QLatin1String("talk busy");
    if (!busy && status != QLatin1String("talk close"))
        return;
    qDebug() << "talk ch:" << m_channelNo << "status:" << status;
    YdPreviewEnv::instance()->showMessage(languageText(busy ? kTalkBusyText : kTalkFailedText), false);
    endChannelTalk(true, true);
}
