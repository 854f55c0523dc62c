// What a live cell asks its device on the operator's behalf: the channel's
// colour values, lens and auto-focus messages, the zero channel's picture
// (which channel the recorder shows full size inside its composite stream),
// the record tag and the player reset the render thread asks for.
#include "previewvideo.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "devicetimereply.h"
#include "devevents.h"
#include "dialog_base.h"
#include "httpobj.h"
#include "json_document.h"
#include "language_text.h"
#include "previewenv.h"
#include "sdk_facade.h"
#include "thread_handover.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"
#include "ydtagwidget.h"
#include "ydvideoscreen.h"
#include "zerochannelanswer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>

#include <mutex>
#include <vector>

namespace {

// Parameter page of the channel's colour values, read into a 1 MiB buffer.
constexpr int kColourPage = 508;
constexpr int kColourReplySize = 1 << 20;
// Parameter page of the lens messages.
constexpr int kLensPage = 714;
// Message of the asynchronous JSON requests.
constexpr int kAsyncJsonMessage = 429;
// The zero-channel state: message of the device-object road, request
// indexes of the HTTP road.
constexpr int kZeroChannelMessage = 336;
constexpr int kSimpleParamCommand = 890;
constexpr int kZeroStateGetIndex = 218;
constexpr int kZeroStateSetIndex = 219;
// The record tag: device time, then the tag.
constexpr int kDeviceTimeIndex = 142;
constexpr int kTagSetIndex = 139;
// The player asks for a reset after its surface was lost.
constexpr uchar kPlayerResetMessage = 2;

constexpr int kToastZeroStateFailed = 2256;
constexpr int kToastNotRecording = 2241;
constexpr int kTagTitle = 1679;
constexpr int kToastDeviceReadFailed = 1397;
constexpr int kToastRequestFailed = 3448;

QByteArray compactJson(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Receivers of auto-focus answers, so that an answer arriving on an SDK
// thread is never posted to an object that is gone. The SDK threads and the
// GUI thread contend for the lock: a lock of the standard library, whose
// waits the thread sanitizer sees (a contended QMutex waits inside Qt).
struct FocusReceivers {
    std::mutex lock;
    QSet<QObject *> live;
};

FocusReceivers &focusReceivers()
{
    static FocusReceivers r;
    return r;
}

void watchFocusReceiver(QObject *receiver)
{
    FocusReceivers &r = focusReceivers();
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (r.live.contains(receiver))
            return;
        r.live.insert(receiver);
    }
    QObject::connect(receiver, &QObject::destroyed, [receiver] {
        FocusReceivers &rr = focusReceivers();
        std::lock_guard<std::mutex> g(rr.lock);
        rr.live.remove(receiver);
    });
}

// Runs on an SDK thread with the device's answer to the auto-focus set.
void autoFocusAnswer(const char *data, unsigned length, void *user)
{
    if (!user || !data || length == 0)
        return;
    const QJsonObject answer = yd::json::parse(QByteArray(data, int(length))).object();
    if (answer.value(QStringLiteral("msgType")).toString() != QLatin1String("setAfocusInfo"))
        return;
    const QJsonObject d = answer.value(QStringLiteral("data")).toObject();
    const int result = d.value(QStringLiteral("result")).toString() == QLatin1String("success") ? 0 : -1;
    const QByteArray text = compactJson(d);
    auto *receiver = static_cast<QObject *>(user);
    FocusReceivers &r = focusReceivers();
    std::lock_guard<std::mutex> g(r.lock);
    // The event carries what this thread wrote: posted so that the thread
    // sanitizer build sees it reach the receiver's thread.
    if (r.live.contains(receiver))
        zez::postEvent(receiver, new QDevDataEvent(DevEventType::ParamSet, kAsyncJsonMessage, result,
                                                   text.constData(), nullptr, text.size()));
}

} // namespace

// ---- colour values ---------------------------------------------------------------

bool PreviewVideo::queryColour()
{
    m_colour = ColourRecord();
    ydDev *dev = liveDevice();
    if (!dev)
        return false;
    const QByteArray request =
        compactJson({{QStringLiteral("message"), kColourPage}, {QStringLiteral("type"), m_channelNo},
                     {QStringLiteral("data"), QString()}});
    std::vector<char> reply(size_t(kColourReplySize), 0);
    const int rc = sdk_query_param(dev->loginType(), dev->context(), request.constData(), reply.data(),
                                   kColourReplySize);
    // A reply may fill the buffer without a terminating zero.
    if (rc < 0 || !readChannelColourReply(reply.data(), kColourReplySize, m_colour)) {
        qDebug() << "Query RGB Param failed!";
        return false;
    }
    return true;
}

bool PreviewVideo::colourValues(quint8 &chroma, quint8 &brightness, quint8 &contrast, quint8 &saturation,
                                quint8 &sharpness, quint8 &colorMode)
{
    const bool ok = queryColour();
    chroma = m_colour.chroma;
    brightness = m_colour.brightness;
    contrast = m_colour.contrast;
    saturation = m_colour.saturation;
    sharpness = m_colour.sharpness;
    colorMode = m_colour.colorMode;
    return ok;
}

// ---- lens and auto focus ---------------------------------------------------------

void PreviewVideo::sendPtzMessage(const QString &text)
{
    ydDev *dev = liveDevice();
    if (!dev)
        return;
    const QByteArray header =
        compactJson({{QStringLiteral("message"), kLensPage}, {QStringLiteral("type"), m_channelNo},
                     {QStringLiteral("data"), QString()}});
    m_paramReceiver = true;
    dev->setParam(QString::fromUtf8(header), text, kLensPage, this);
}

void PreviewVideo::setAutoFocus(QObject *receiver, int focusMode, int powerMode, int tdnaf)
{
    ydDev *dev = liveDevice();
    if (!dev)
        return;
    if (receiver)
        watchFocusReceiver(receiver);
    startAutoFocusSet(dev, m_channelNo, focusMode, powerMode, tdnaf, &autoFocusAnswer, receiver);
}

quint32 PreviewVideo::startAutoFocusSet(ydDev *dev, int channelNo, int focusMode, int powerMode, int tdnaf,
                                        void (*callback)(const char *, unsigned, void *), void *user)
{
    if (!dev)
        return 0;
    const QJsonObject entry{{QStringLiteral("Channel"), channelNo},
                            {QStringLiteral("FocusMode"), focusMode},
                            {QStringLiteral("PowerMode"), powerMode},
                            {QStringLiteral("TDNAF"), tdnaf}};
    const QJsonObject msg{{QStringLiteral("msgType"), QStringLiteral("setAfocusInfo")},
                          {QStringLiteral("data"), QJsonObject{{QStringLiteral("Channel"), QJsonArray{entry}}}}};
    // The SDK copies the text when the request starts.
    const QByteArray text = QJsonDocument(msg).toJson(QJsonDocument::Indented);
    async_param_record rec{};
    rec.json = text.constData();
    rec.json_length = int32_t(text.size());
    rec.callback = callback;
    rec.user = user;
    return dev->startSetParamJson(rec);
}

void PreviewVideo::stopAfQuery()
{
    ydDev *dev = liveDevice();
    if (!dev || !m_afQuery)
        return;
    dev->stopQueryParamJson(m_afQuery);
    m_afQuery = 0;
}

// ---- player messages ---------------------------------------------------------------

void PreviewVideo::recvpreviewmsg(uchar msg)
{
    if (msg != kPlayerResetMessage || !m_session)
        return;
    if (ydDev *dev = liveDevice())
        dev->resetPlay(m_session);
}

// ---- zero channel ------------------------------------------------------------------

int PreviewVideo::zeroChannelWindow(int split, int x, int y, int w, int h)
{
    return ::zeroChannelWindow(split, x, y, w, h);
}

void PreviewVideo::queryZeroChannelState(bool maximised)
{
    m_maximised = maximised;
    if (!m_device)
        return;
    m_zeroAskLayout = m_wall ? static_cast<const void *>(m_wall->activeLayout()) : nullptr;
    if (m_device->m_portType == 2) {
        // Reached through the SDK only: the request rides the SDK connection.
        // The new request takes the device's answers from here on; the
        // previous one of this cell is dropped.
        ydDev *dev = liveDevice();
        dropZeroQuery();
        ydRemoteTestParam param;
        param.code = kZeroChannelMessage;
        param.json = QStringLiteral("{}");
        param.receiver = this;
        m_zeroQuery = dev ? dev->startRemoteTest(param) : nullptr;
        m_zeroQueryDev = dev;
        if (!m_zeroQuery)
            YdPreviewEnv::instance()->showMessage(languageText(kToastZeroStateFailed), false);
        return;
    }
    if (httpObj *http = m_device->httpClient()) {
        m_zeroHttpAsked = true;
        http->postJson(QStringLiteral("/API/PreviewChannel/ZeroChnState/Get"),
                       QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}}, kZeroStateGetIndex);
    }
}

void PreviewVideo::dropZeroQuery()
{
    ydDev::dropRemoteTest(m_zeroQuery);
    m_zeroQuery = nullptr;
    m_zeroQueryDev = nullptr;
}

void PreviewVideo::ParseHttpZeroChnRes(int index, QJsonObject obj, int res)
{
    if (!m_device || !m_device->paramWrap() || !m_device->paramWrap()->isZeroChannel(m_channelNo))
        return;
    if (index == kZeroStateSetIndex) {
        if (m_zeroChoicesOut == 0)
            return;
        --m_zeroChoicesOut;
        if (m_wall && static_cast<const void *>(m_wall->activeLayout()) != m_zeroChoiceLayout)
            return;
        // The recorder took the choice: the picture it shows now says so.
        // A refused or failed choice leaves the recorder's picture as it
        // was, and the operator is told.
        if (res != 0 || obj.value(QLatin1String("result")).toString() != QLatin1String("success"))
            YdPreviewEnv::instance()->showMessage(languageText(kToastRequestFailed), false);
        return;
    }
    if (index != kZeroStateGetIndex || !m_zeroHttpAsked)
        return;
    m_zeroHttpAsked = false;
    ZeroChannelState state;
    if (readZeroChannelHttpAnswer(obj, res, state))
        handleZeroChannelReply(state, true);
    else
        // The double click did nothing: the operator is told why.
        YdPreviewEnv::instance()->showMessage(languageText(kToastDeviceReadFailed), false);
}

void PreviewVideo::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    auto *e = static_cast<QDevDataEvent *>(event);
    if (kind == DevEventType::RemoteTest && e->msgId == kZeroChannelMessage) {
        // The request stays registered: the SDK hands every answer to the
        // device's latest request, so an earlier answer may come in its name.
        // An answer that comes after the cell took another channel, or
        // another device, no longer concerns it.
        ydDev *dev = liveDevice();
        if (!dev || dev != m_zeroQueryDev || !m_device->paramWrap() ||
            !m_device->paramWrap()->isZeroChannel(m_channelNo))
            return;
        ZeroChannelState state;
        if (readZeroChannelSdkAnswer(e->payload(), state))
            handleZeroChannelReply(state, false);
        return;
    }
    if (kind == DevEventType::ParamSimple && e->msgId == kZeroChannelMessage)
        return;   // the recorder took the choice; its next state answer tells what it shows
    PreviewVideoBase::customEvent(event);
}

void PreviewVideo::handleZeroChannelReply(const ZeroChannelState &state, bool httpRoad)
{
    if (m_wall && static_cast<const void *>(m_wall->activeLayout()) != m_zeroAskLayout)
        return;
    const QPoint press = lastPressPos();
    const ZeroChannelAction a = zeroChannelAction(
        state, m_maximised, zeroChannelWindow(state.split, press.x(), press.y(), width(), height()), httpRoad);
    if (a.send)
        sendZeroChannelChoice(a.encode, a.previewMode, httpRoad);
    if (a.maximiseOrRestore && m_wall)
        m_wall->maxmizeOrRestoreVideo(true);
    m_zeroChoiceLayout = m_wall ? static_cast<const void *>(m_wall->activeLayout()) : nullptr;
}

void PreviewVideo::sendZeroChannelChoice(int encode, int previewMode, bool httpRoad)
{
    if (httpRoad) {
        if (httpObj *http = m_device ? m_device->httpClient() : nullptr) {
            const QJsonObject data{{QStringLiteral("encode_ch"), encode}, {QStringLiteral("preview_mode"), previewMode}};
            if (http->postJson(QStringLiteral("/API/PreviewChannel/ZeroChnState/Set"),
                               QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                                           {QStringLiteral("data"), data}},
                               kZeroStateSetIndex))
                ++m_zeroChoicesOut;
            else
                YdPreviewEnv::instance()->showMessage(languageText(kToastRequestFailed), false);
        }
        return;
    }
    ydDev *dev = liveDevice();
    ydDevWrap *wrap = ydDevWrap::instance();
    if (!dev || !wrap)
        return;
    // The parameter worker sends a copy of its own, so the cell may go first.
    const QByteArray record = zeroChannelSetRecord(encode, previewMode);
    m_paramReceiver = true;
    wrap->setSimpleParam(dev->loginType(), dev->context(), kSimpleParamCommand, kZeroChannelMessage,
                         record.constData(), int(record.size()), this);
}

// ---- record tag --------------------------------------------------------------------

void PreviewVideo::requestTagTime()
{
    if (!m_device || !m_channel)
        return;
    if (m_channel->recordingState == 0) {
        YdPreviewEnv::instance()->showMessage(languageText(kToastNotRecording), false);
        return;
    }
    connect(m_device, qOverload<int, QJsonObject, int, qlonglong>(&DeviceIteminfo::sendGetPreviewTime), this,
            &PreviewVideo::ParsePreviewTimeRes, Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // Direct: whether the cell's own request still waits is read the moment
    // the client gave one up.
    connect(m_device, qOverload<int, QJsonObject, int>(&DeviceIteminfo::sendGetPreviewTime), this,
            &PreviewVideo::ParsePreviewTimeLost, Qt::UniqueConnection);
    m_tagTimeChannel = ydpreview::channelId(m_channel);
    if (httpObj *http = m_device->httpClient())
        http->postJsonWithParam(QStringLiteral("/API/SystemConfig/DateTime/Get"),
                                QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}}, kDeviceTimeIndex,
                                qint64(quintptr(this)));
}

void PreviewVideo::ParsePreviewTimeLost(int index, QJsonObject, int res)
{
    if (index != kDeviceTimeIndex || res == 0 || m_tagTimeChannel == 0 || !m_device)
        return;
    httpObj *http = m_device->httpClient();
    if (http && http->hasPendingRequest(kDeviceTimeIndex, qint64(quintptr(this))))
        return; // another asker's request; the cell's own still waits
    // An answer to the cell's request that came just before is queued ahead
    // of this check and clears the request first.
    const quint64 asked = m_tagTimeChannel;
    QMetaObject::invokeMethod(
        this,
        [this, asked] {
            if (m_tagTimeChannel != asked || !m_channel || ydpreview::channelId(m_channel) != asked)
                return;
            m_tagTimeChannel = 0;
            YdPreviewEnv::instance()->showMessage(languageText(kToastDeviceReadFailed), false);
        },
        Qt::QueuedConnection);
}

void PreviewVideo::ParsePreviewTimeRes(int index, QJsonObject obj, int res, qint64 param)
{
    if (index != kDeviceTimeIndex || param != qint64(quintptr(this)) || !m_channel || !m_device)
        return;
    // Only the answer to the channel the cell still shows opens the dialog.
    if (m_tagTimeChannel == 0 || m_tagTimeChannel != ydpreview::channelId(m_channel))
        return;
    m_tagTimeChannel = 0;
    QDateTime deviceTime;
    if (!readDeviceTimeReply(obj, res, deviceTime)) {
        // A tag at an unreadable time would land nowhere on the recording.
        if (res == 0 && obj.value(QStringLiteral("result")).toString() == QLatin1String("success"))
            qDebug() << "record tag: unreadable device time" << obj.value(QStringLiteral("data"));
        YdPreviewEnv::instance()->showMessage(languageText(kToastDeviceReadFailed), false);
        return;
    }
    const QString channelName = m_device->channelName(uint(m_channelNo));

    auto *tag = new YdTagWidget;
    tag->setTagInfo(channelName, formatDateTimeForLanguage(deviceTime, QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                    QStringLiteral("Tag"));
    Dialog_Base dialog(tag, languageText(kTagTitle), window());
    dialog.raise();
    dialog.activateWindow();
    emit SendActivatePreviewSig();
    // The dialog runs an event loop: the cell or its device may go meanwhile.
    QPointer<PreviewVideo> self(this);
    QPointer<DeviceIteminfo> device(m_device);
    const int result = dialog.exec();
    if (result != 0 || !self || !device || device != m_device)
        return;
    const QJsonObject body{{QStringLiteral("channel"), QJsonArray{channelName}},
                           {QStringLiteral("Tag_name"), tag->tagName()},
                           {QStringLiteral("Tag_date"), formatDateTime(deviceTime, QStringLiteral("MM/dd/yyyy"))},
                           {QStringLiteral("Tag_time"), formatDateTime(deviceTime, QStringLiteral("hh:mm:ss"))},
                           {QStringLiteral("operate"), 0}};
    // The device record says when the tag was added; a refusal is the
    // cell's to tell.
    connect(device, &DeviceIteminfo::sendAddTagName, this, &PreviewVideo::ParseTagSetRes, Qt::UniqueConnection);
    m_tagSetPending = true;
    if (httpObj *http = device->httpClient())
        http->postJson(QStringLiteral("/API/Playback/Tag/Set"),
                       QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), body}},
                       kTagSetIndex);
}

void PreviewVideo::ParseTagSetRes(int index, QJsonObject obj, int res)
{
    if (index != kTagSetIndex || !m_tagSetPending)
        return;
    m_tagSetPending = false;
    if (res != 0 || obj.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        YdPreviewEnv::instance()->showMessage(languageText(kToastRequestFailed), false);
}
