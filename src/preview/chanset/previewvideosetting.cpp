// The panel's form, the choice of road, the first reads, the set bookkeeping,
// the 300 ms send pump, the event dispatch and the panel registry.
#include "previewvideosetting.h"
#include "model_settings.h"

#include "device_login_mode.h"
#include "devbase.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewenv.h"
#include "previewpicstream.h"
#include "previewvideosettingenv.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddevparamwrap.h"
#include "yddevwrap.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {
// Live panels; the SDK-thread light callbacks look their panel up here
// and emit on it while holding the mutex, and a panel removes itself under
// the same mutex before anything of it goes.
QList<const PreviewVideoSetting *> g_registry;
// Answer keys of the live panels; keys count up and are never given twice.
// Never freed: a panel may go during the program's exit.
QHash<quintptr, PreviewVideoSetting *> &answerKeys()
{
    static auto *keys = new QHash<quintptr, PreviewVideoSetting *>;
    return *keys;
}
// Guarded by registryMutex(), as both registries are. It is raised before use, so the first key is
// 1 and a null pointer belongs to no panel.
quintptr g_lastAnswerKey = 0;

} // namespace

std::mutex &PreviewVideoSetting::registryMutex()
{
    // Made on first use, which C++ guards against two threads arriving at once.
    static std::mutex mutex;
    return mutex;
}

// The caller holds registryMutex(), and the answer is good only as long as it does. The pointer is
// compared and never followed, so it may be that of a panel already gone.
bool PreviewVideoSetting::isRegisteredLocked(const PreviewVideoSetting *panel) { return g_registry.contains(panel); }

PreviewVideoSetting *PreviewVideoSetting::panelOfKeyLocked(const void *key)
{
    // The key is a number dressed as a pointer and must not be followed. A later panel can get the
    // address of a deleted one but not its key, so a late answer finds null and not the wrong
    // panel. The caller holds the mutex.
    return answerKeys().value(reinterpret_cast<quintptr>(key), nullptr);
}

bool PreviewVideoSetting::isRegistered(const PreviewVideoSetting *panel)
{
    // The lock ends with the call, so a caller on another thread that wants to use the panel
    // afterwards has to hold the mutex itself and ask isRegisteredLocked(). The mutex is not
    // recursive: calling this with it held would hang.
    std::lock_guard<std::mutex> lock(registryMutex());
    return isRegisteredLocked(panel);
}

PreviewVideoSetting::PreviewVideoSetting(QWidget *parent)
    : Widget_DialogBase(parent)
{
    buildForm();
    // Replaces the name that buildForm() sets, so it has to follow it.
    setObjectName(QStringLiteral("Mydialogwidget"));

    m_sendTimer = new QTimer(this);
    m_sendTimer->setInterval(kSendIntervalMs);
    connect(m_sendTimer, &QTimer::timeout, this, &PreviewVideoSetting::setAllInfo);
    // Runs from here on, before a device is bound; setDevChannel() stops it for devices that have
    // nothing to pump.
    m_sendTimer->start();

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    m_relayLimitTimer = new QTimer(this);
    m_relayLimitTimer->setSingleShot(true);
    m_relayLimitTimer->setInterval(kRelayLimitMs);
    connect(m_relayLimitTimer, &QTimer::timeout, this, &PreviewVideoSetting::onRelayLimitTimeout);
    m_lastPicture = QImage(imagePath(QStringLiteral("file/black")));

    // Lets eventFilter() turn a click on a slider's groove into a jump to that place.
    for (QSlider *s : {ui.mColorSlider, ui.mBrightnessSlider, ui.mContrastSlider, ui.mSaturationSlider,
                       ui.mSharpnessSlider, ui.m_pSetLightValue, ui.m_pSetSirenValue})
        s->installEventFilter(this);

    // Queued, so the slots run later in the panel's own thread. A direct call would run them in
    // the emitting SDK thread while it holds the registry mutex.
    connect(this, &PreviewVideoSetting::initOnvifLightParam, this, &PreviewVideoSetting::recvInitOnvifLightParam,
            Qt::QueuedConnection);
    connect(this, &PreviewVideoSetting::resControlOnvifLightParam, this,
            &PreviewVideoSetting::recvControlOnvifLightParam, Qt::QueuedConnection);

    // The last step, so that a callback finds only a panel that is fully built.
    std::lock_guard<std::mutex> lock(registryMutex());
    g_registry.append(this);
    m_answerKey = ++g_lastAnswerKey;
    answerKeys().insert(m_answerKey, this);
}

void *PreviewVideoSetting::nextAnswerKey()
{
    // Drops the old key, which leaves the answers to earlier requests without a panel. If this
    // panel had key 7 and another has taken 8, it goes on with 9, and an answer carrying 7 finds
    // null.
    std::lock_guard<std::mutex> lock(registryMutex());
    answerKeys().remove(m_answerKey);
    m_answerKey = ++g_lastAnswerKey;
    answerKeys().insert(m_answerKey, this);
    return answerKey();
}

PreviewVideoSetting::~PreviewVideoSetting()
{
    {
        // The inner block lets go of the mutex before the device calls below, so a callback
        // waiting for it in another thread is not held up by them. Once it is past, no callback
        // can find this panel.
        std::lock_guard<std::mutex> lock(registryMutex());
        g_registry.removeAll(this);
        answerKeys().remove(m_answerKey);
    }
    // The last change the pump has not sent yet still reaches the device
    // (its answer comes to no panel): a frame closed right after a slider
    // was released keeps the slider's value.
    const bool staged = m_road == Road::Param
                            ? m_devObject && (!m_pendingColourData.isEmpty() || !m_pendingLightData.isEmpty())
                            : m_road == Road::DeviceApi && m_colourDirty;
    // Called directly, as the timer will not fire again for this panel. It writes to the info
    // label, so it has to run while the form still exists.
    if (m_device && staged)
        setAllInfo();
    // On this road the pump sends no lights, so a light change still open is found by comparing
    // the present values with those last sent. When they are equal nothing goes out.
    if (m_device && m_road == Road::DeviceApi && lightSetOpen() && m_httpLights != m_httpLightsSent)
        postSettingRequest(kReqLightSet);
    m_sendTimer->stop();
    closePictureStream();
    // After the requests above, as setAllInfo() names this panel as the receiver of their answers.
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->removeReceiver(this);
}

// ---------------------------------------------------------------- the form

void PreviewVideoSetting::buildForm()
{
    setObjectName(QStringLiteral("PreviewVideoSetting"));
    resize(652, 558);
    setMinimumHeight(35);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_5"));
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 5, 5, 0);

    m_tabs = ui.tabWidget = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setMinimumHeight(350);
    m_tabs->setMaximumHeight(430);
    // The pages are made without a parent; addTab() below gives them to the tab widget.
    ui.tab = new QWidget;
    ui.tab->setObjectName(QStringLiteral("tab"));
    ui.tab_2 = new QWidget;
    ui.tab_2->setObjectName(QStringLiteral("tab_2"));
    ui.tab_3 = new QWidget;
    ui.tab_3->setObjectName(QStringLiteral("tab_3"));
    buildOsdTab(ui.tab);
    buildColourTab(ui.tab_2);
    buildLightTab(ui.tab_3);
    m_tabs->addTab(ui.tab, languageText(717));
    m_tabs->addTab(ui.tab_2, languageText(796));
    m_tabs->addTab(ui.tab_3, languageText(797));
    m_tabs->setCurrentIndex(0);
    grid->addWidget(m_tabs, 0, 0);

    m_view = ui.PictureStream = new PreviewPicStream(this);
    m_view->setObjectName(QStringLiteral("PictureStream"));
    m_view->setFixedSize(352, 288);
    grid->addWidget(m_view, 0, 1);

    ui.mInfoLabel = new QLabel(this);
    ui.mInfoLabel->setObjectName(QStringLiteral("mInfoLabel"));
    ui.mInfoLabel->setMinimumHeight(23);
    grid->addWidget(ui.mInfoLabel, 1, 0);

    // Has to follow the build calls for the tabs, which create these buttons. They share one
    // object name, so findChild() by that name cannot tell them apart; use the ui members.
    for (QPushButton *b : {ui.m_pBtnSync, ui.m_pBtnApply, ui.m_pModifyLoaclName, ui.m_pBtnDefault})
        b->setObjectName(QStringLiteral("tablebtn"));
    for (QToolButton *b : {ui.toolButton_rbg, ui.toolButton_Sharpness, ui.toolButton_brightness,
                           ui.toolButton_contrast, ui.toolButton_saturation, ui.toolButton_Palette})
        b->setObjectName(QStringLiteral("toolbutton"));
    connectOsdOverlay();
}

void PreviewVideoSetting::removeTab(QWidget *page)
{
    // Only takes the page out of the tab widget and does not delete it, so the ui members on it
    // stay valid. A page already removed has no index and is passed over, which lets several
    // conditions remove the same one.
    const int i = m_tabs->indexOf(page);
    if (i >= 0)
        m_tabs->removeTab(i);
}

// ---------------------------------------------------------------- binding

void PreviewVideoSetting::setDevChannel(devBase *devObject, ydChannelData *channel)
{
    // Binds the panel to one channel: finds its device, connects the device's signals, chooses the
    // road, prepares the request bodies and passes the device's abilities to initSettingTabs(),
    // which starts the reads. If the device object, the channel or the device is missing, the
    // panel is disabled and nothing is asked.
    PreviewVideoSettingEnv *env = PreviewVideoSettingEnv::instance();
    m_devObject = devObject;
    m_channel = channel;
    if (channel) {
        if (env->koralBuild)
            ui.lineEdit_name->setPattern(QStringLiteral("^[A-Za-z0-9 ]+$"));
    }
    m_device = channel ? YdPreviewEnv::instance()->deviceOfChannel(channel) : nullptr;
    if (channel && m_device) {
        // The device's own limit of channel names, when it reported one.
        const int limit = m_device->m_nameRange.isEmpty()
                              ? -1
                              : m_device->maxChannelNameLength(uint(channel->channelIndex()));
        // -1 means no limit, either because the device reported no ranges or because it gives none
        // for this channel.
        ui.lineEdit_name->limitOn = limit != -1;
        if (limit != -1)
            ui.lineEdit_name->setLimitLength(limit);
    }
    // setAllInfo() has work only on the Param and DeviceApi roads, and both are given only to this
    // SDK family below.
    if (m_device && m_device->sdkType() != kSdkFamilyMaker)
        m_sendTimer->stop();

    if (!m_devObject || !m_channel || !m_device) {
        YdPreviewEnv::instance()->showMessage(languageText(163), false);
        setEnabled(false);
        return;
    }
    DeviceIteminfo *d = m_device;
    // The unique connections keep a second binding to the same device from handling each signal
    // twice.
    connect(d, &DeviceIteminfo::DevLogout, this, &PreviewVideoSetting::StopVideoSetting, Qt::UniqueConnection);
    connect(d, &DeviceIteminfo::SendOSDChannelInfo, this, &PreviewVideoSetting::analyzeLiveChannelInfo,
            Qt::UniqueConnection);
    connect(d, &DeviceIteminfo::SendOSDChannelRes, this, &PreviewVideoSetting::analyzeLiveRes, Qt::UniqueConnection);
    connect(d, &DeviceIteminfo::sendHttpObjSigVideoSetting, this, &PreviewVideoSetting::RevHttpRes,
            Qt::UniqueConnection);

    // Within this SDK family the port decides: the media port takes the parameter pages, any other
    // port the HTTP interface. A device of another family that was logged in through ONVIF gets
    // the light road only, and the rest keep the road the panel started with.
    if (d->sdkType() == kSdkFamilyMaker)
        m_road = d->m_portType == kPortMedia ? Road::Param : Road::DeviceApi;
    else if (d->m_loginType == kLoginTypeOnvif)
        m_road = Road::OnvifLight;

    const int ch = m_channel->channelIndex();
    const YdDevParamWrap *wrap = d->paramWrap();
    m_isIpc = wrap ? wrap->isIpc() : d->isIpc();
    const bool flood = wrap && wrap->supportFloodLight(ch);
    const bool audio = wrap && wrap->supportAudioAlarm(ch);
    const bool redBlue = wrap && wrap->supportRedBlueLight(ch);
    // Names the channel in the HTTP bodies, and RevHttpRes() compares it with the channel in light
    // replies. It has to be set before the two requests below are built from it.
    m_channelKey = d->channelName(uint(ch));
    // The general request carries the channel as a list of one, the light request as a plain
    // string.
    m_channelRequest = QJsonObject{{"data", QJsonObject{{"channel", QJsonArray{m_channelKey}}}}, {"version", "1.0"}};
    m_lightRequest = QJsonObject{{"data", QJsonObject{{"channel", m_channelKey}}}};
    // Devices of the SDK that say their OSD is not the client's to change
    // (word 3, bit 11 of the control bits) keep it in one customer build.
    const bool controlBit3 = wrap && !wrap->isHttpApi && wrap->testControlBit(3, 11);
    const bool osdAllowed = d->sdkType() == kSdkFamilyMaker && !(env->koralBuild && controlBit3);
    const bool limited = wrap && Model_Settings::isBrandBuild() && env->limitedModels.contains(wrap->modelName);
    initSettingTabs(flood, audio, redBlue, osdAllowed, limited);
}

void PreviewVideoSetting::initSettingTabs(bool floodLight, bool audioAlarm, bool redBlueLight, bool osdAllowed,
                                          bool limitedModel)
{
    if ((floodLight || audioAlarm || redBlueLight) && DeviceLoginMode != 1 &&
        !YdPreviewEnv::instance()->deviceLoginMode()) {
        setupLightRows(floodLight, audioAlarm, redBlueLight);
        queryLightInfo();
        m_lightsLoaded = false;
        // Locked while the values are still on their way, so that nobody edits settings that have
        // not been read.
        ui.groupBox_light->setEnabled(false);
    } else {
        ui.groupBox_light->hide();
        removeTab(ui.tab_3);
    }
    const YdDevParamWrap *wrap = m_device->paramWrap();
    // Without a parameter wrap the abilities are unknown, and the colour tab goes as if the device
    // had no colour support.
    if (limitedModel || !wrap || !wrap->supportColor(m_channel->channelIndex()))
        removeTab(ui.tab_2);
    if (osdAllowed) {
        setupOsdRows();
        if (m_road == Road::Param)
            querySdkOsd();
        else if (m_road == Road::DeviceApi)
            m_device->queryOsdForPage(m_channelRequest, true);
        m_osdLoaded = false;
        ui.groupBox_name->setEnabled(false);
    } else {
        ui.groupBox_name->hide();
        removeTab(ui.tab);
    }
    if (m_device->m_loginType == kLoginTypeOnvif)
        removeTab(ui.tab_2);
    ui.lineEdit_LocalName->setText(m_channel->name());
    // Asks for colours only if the tab outlived the removals above, so this has to stay below
    // them.
    if (m_tabs->indexOf(ui.tab_2) >= 0 && (m_road == Road::Param || m_road == Road::DeviceApi)) {
        queryColorInfo();
        m_colourLoaded = false;
    }
    ui.groupBox_rgb->setEnabled(false);
    openPictureStream();
}

void PreviewVideoSetting::showInfoText(const QString &text)
{
    ui.mInfoLabel->setText(text);
    // repaint() draws at once, where update() would wait for the event loop; the text is visible
    // even if the caller goes on with something slow.
    ui.mInfoLabel->repaint();
}

// ------------------------------------------------- loading and set results

void PreviewVideoSetting::readAnswered()
{
    // Called after each answered read and goes on only when all three flags are set. With lights
    // and colours in and the OSD still missing it returns; the OSD's answer then ends the loading,
    // with an empty text if each read went well and with text 51 if one failed.
    if (m_loadingDone || !m_lightsLoaded || !m_colourLoaded || !m_osdLoaded)
        return;
    showInfoText(m_loadsSucceeded ? QString() : languageText(51));
    m_loadsSucceeded = true;
    // Loading completes once per opening: tabs read again after a refused
    // set, and once each of them did, the flags would all be set again.
    m_loadingDone = true;
    m_lightsLoaded = m_colourLoaded = m_osdLoaded = false;
    emit doneClose(true);
}

void PreviewVideoSetting::showSetResult(bool ok) { showInfoText(languageText(ok ? 18 : 17)); }

void PreviewVideoSetting::setAnswered(bool ok)
{
    // One failure marks the whole batch. If a colour set fails while a light set is in flight,
    // nothing shows yet; the light's good answer then closes the batch, and the result shown is
    // still the failure.
    if (!ok)
        m_setsSucceeded = false;
    // A change staged for the pump's next tick is still to be sent: the
    // frame's close comes back (and the result shows) once it was answered.
    if (m_pendingSets > 0 || !m_osdApplyIdle || !m_pendingColourData.isEmpty() || !m_pendingLightData.isEmpty())
        return;
    emit doneClose(true);
    showSetResult(m_setsSucceeded);
    // The next batch starts without the failures of this one.
    m_setsSucceeded = true;
}

void PreviewVideoSetting::dropSetsOfGoneDevice()
{
    // A device that logged out answers none of them: what was staged or is
    // in flight counts as failed, so the frame's close button (off while a
    // set is open) comes back.
    const bool open = m_pendingSets > 0 || !m_osdApplyIdle || !m_pendingColourData.isEmpty() ||
                      !m_pendingLightData.isEmpty();
    // Cleared only after `open` was worked out from them.
    m_pendingColourData.clear();
    m_pendingLightData.clear();
    if (!open)
        return;
    // setAnswered() returns early while a set still counts as open, so the count and the flag have
    // to be put back before the call.
    m_pendingSets = 0;
    m_osdApplyIdle = true;
    m_osdApplyWaitsForRead = false;
    ui.m_pBtnApply->setEnabled(true);
    setAnswered(false);
}

void PreviewVideoSetting::toastFailure(int textId)
{
    YdPreviewEnv::instance()->showMessage(languageText(textId), false);
}

void PreviewVideoSetting::refused(int tab)
{
    // Puts the widgets of one tab back after a change was not allowed. The OSD is read again from
    // the device; colours on the HTTP road come from the values held, wrapped under the channel's
    // key as applyHttpColor() gets them from a reply, and only once such values are known.
    switch (tab) {
    case 1: rereadOsd(); break;
    case 2:
        if (m_road == Road::Param)
            applySdkColor();
        else if (m_road == Road::DeviceApi && m_colourKnown)
            applyHttpColor(QJsonObject{{m_channelKey, m_httpColour}});
        break;
    case 3: restoreLights(); break;
    default: break;
    }
}

// Tells the user itself when the right is missing, so a caller only has to stop.
bool PreviewVideoSetting::allowedToSend()
{
    if (PreviewVideoSettingEnv::instance()->mayChangeSettings(m_channel))
        return true;
    toastFailure(180);
    return false;
}

void PreviewVideoSetting::postSettingRequest(int index)
{
    if (!m_device || !m_device->httpClient())
        return;
    QString path;
    // A copy, so the changes below do not reach m_channelRequest. The reads and the default use it
    // as it is, the sets exchange its data, and the light read replaces it whole.
    QJsonObject body = m_channelRequest;
    switch (index) {
    case kReqColourRange: path = QStringLiteral("/API/ChannelConfig/Color/Range"); break;
    case kReqColourGet: path = QStringLiteral("/API/ChannelConfig/Color/Get"); break;
    case kReqColourDefault: path = QStringLiteral("/API/ChannelConfig/Color/Default"); break;
    case kReqColourSet:
        path = QStringLiteral("/API/ChannelConfig/Color/Set");
        body[QStringLiteral("data")] = QJsonObject{{"channel_info", QJsonObject{{m_channelKey, m_httpColour}}}};
        break;
    case kReqLightGet:
        path = QStringLiteral("/API/PreviewChannel/Floodlight2AudioAlarm/Get");
        body = m_lightRequest;
        break;
    case kReqLightSet:
        path = QStringLiteral("/API/PreviewChannel/Floodlight2AudioAlarm/Set");
        body[QStringLiteral("data")] = m_httpLights;
        body[QStringLiteral("version")] = QStringLiteral("1.0");
        break;
    default: return;
    }
    // Counted only when the client took the request, since takeHttpReply() accepts no more replies
    // than were counted here.
    if (m_device->httpClient()->postJson(path, body, index, 20, -1))
        ++m_httpInFlight[index];
}

bool PreviewVideoSetting::takeHttpReply(int index)
{
    // The device's signal also brings replies that this panel did not ask for. Two colour sets in
    // flight count as 2: the first reply leaves 1, the second removes the entry, and a third is
    // turned away.
    auto it = m_httpInFlight.find(index);
    if (it == m_httpInFlight.end() || it.value() <= 0)
        return false;
    if (--it.value() == 0)
        m_httpInFlight.erase(it);
    return true;
}

void PreviewVideoSetting::setAllInfo()
{
    // Called by the timer and once more by the destructor. However many changes were staged since
    // the last tick, at most one colour and one light request go out.
    if (m_road == Road::Param) {
        if (!m_devObject)
            return;
        if (!m_pendingColourData.isEmpty()) {
            // The page number travels as "message" and the channel's index as "type"; the values
            // go separately as bytes. The answer comes back to customEvent() as a ParamSet event
            // with the same page number.
            const QJsonObject header{{"message", kPageColour}, {"type", m_channel->channelIndex()}, {"data", ""}};
            m_devObject->setParam(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                                  m_pendingColourData, kPageColour, this);
            // The change turns from staged into in flight. Being counted in m_pendingSets, it
            // still keeps setAnswered() from reporting until its answer is in.
            m_pendingColourData.clear();
            ++m_pendingSets;
            showInfoText(languageText(19));
            PreviewVideoSettingEnv::instance()->logImageSetting(m_channel);
        }
        if (!m_pendingLightData.isEmpty()) {
            const QJsonObject header{{"type", m_channel->channelIndex()}, {"message", kPageLight}};
            m_devObject->setParam(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                                  m_pendingLightData, kPageLight, this);
            m_pendingLightData.clear();
            ++m_pendingSets;
            showInfoText(languageText(19));
        }
    } else if (m_road == Road::DeviceApi) {
        if (m_colourDirty) {
            // Cleared before the post, so a change made later sets it again and goes out with a
            // following tick.
            m_colourDirty = false;
            postSettingRequest(kReqColourSet);
            showInfoText(languageText(19));
        }
    }
}

void PreviewVideoSetting::RevHttpRes(int index, QJsonObject obj, int res)
{
    qDebug() << "PreviewVideoSetting::RevHttpRes" << index << res;
    // Lights of another channel (the read of a panel closed before its reply
    // came, while this one's read is on its way): neither shown nor, with the
    // next change, sent back as this channel's; this panel's own read is
    // still to come.
    if (index == kReqLightGet && res == 0) {
        const QString channel =
            obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel")).toString();
        if (!channel.isEmpty() && channel != m_channelKey)
            return;
    }
    // Stands after the channel check, so that another channel's light reply does not use up the
    // count of this panel's own read.
    if (!takeHttpReply(index))
        return;
    // A read the device refused (its reply says so, often with an error
    // status) is a failed read, not one answered without data.
    const bool read = index == kReqColourRange || index == kReqColourGet || index == kReqLightGet;
    const QJsonValue result = obj.value(QLatin1String("result"));
    // Only a result text other than "success" refuses a read; a read reply without a result is
    // taken as good. The sets are judged further down.
    const bool refused = read && result.isString() && result.toString() != QLatin1String("success");
    if (res != 0 || obj.isEmpty() || refused) {
        toastFailure(1385);
        m_loadsSucceeded = false;
        switch (index) {
        // A failed read still counts as answered. Otherwise readAnswered() would go on waiting for
        // it and the loading would never end.
        case kReqColourRange:
        case kReqColourGet: m_colourLoaded = true; readAnswered(); break;
        case kReqLightGet: m_lightsLoaded = true; readAnswered(); break;
        case kReqColourSet: colourSetResult(false); break;
        case kReqColourDefault:
            // The button comes back for another try.
            defaultAnswered();
            showSetResult(false);
            break;
        case kReqLightSet: lightSetResult(false); break;
        default: break;
        }
        return;
    }
    switch (index) {
    case kReqColourRange: applyHttpColourRange(obj); break;
    case kReqColourGet: {
        const QJsonObject info = obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
        // Answered without values: the loading may end, but there is nothing to show.
        if (info.isEmpty()) {
            m_colourLoaded = true;
            readAnswered();
        } else {
            applyHttpColor(info);
        }
        break;
    }
    case kReqColourDefault: {
        const bool ok = obj.value(QLatin1String("result")).toString() == QLatin1String("success");
        if (ok) {
            const QJsonObject info =
                obj.value(QLatin1String("data")).toObject().value(QLatin1String("channel_info")).toObject();
            // When the reply brings the default values along, they are shown without another read.
            if (!info.isEmpty())
                applyHttpColor(info);
        }
        defaultAnswered();
        showSetResult(ok);
        PreviewVideoSettingEnv::instance()->logImageSetting(m_channel);
        break;
    }
    case kReqColourSet:
        // A res of 0 only says that the request went through; whether the device took the values
        // is in its result text.
        colourSetResult(obj.value(QLatin1String("result")).toString() == QLatin1String("success"));
        break;
    case kReqLightGet: applyHttpLight(obj); break;
    case kReqLightSet:
        lightSetResult(obj.value(QLatin1String("result")).toString() == QLatin1String("success"));
        break;
    default: break;
    }
}

void PreviewVideoSetting::customEvent(QEvent *event)
{
    // Takes the answers of the Param road, told apart by page number, and the pictures. Replies of
    // the HTTP road arrive in RevHttpRes() instead.
    const int type = int(event->type());
    if (type == DevEventType::ParamQuery) {
        auto *e = static_cast<QDevDataEvent *>(event);
        // A failed read goes on as an empty payload, so the page's handler runs either way.
        const QByteArray payload = e->result == 0 ? e->payload() : QByteArray();
        switch (e->msgId) {
        case kPageOsd: applySdkOsd(payload); break;
        case kPageLight: applySdkLightAnswer(payload); break;
        case kPageColour: applySdkColourAnswer(payload); break;
        default: break;
        }
        readAnswered();
    } else if (type == DevEventType::ParamSet) {
        auto *e = static_cast<QDevDataEvent *>(event);
        const bool ok = e->result == 0;
        switch (e->msgId) {
        case kPageLight:
            // dropSetsOfGoneDevice() may have put the count to 0 while answers were still on their
            // way; the test keeps a late one from taking it below.
            if (m_pendingSets > 0)
                --m_pendingSets;
            if (!ok)
                lightSetResult(false);
            setAnswered(ok);
            break;
        case kPageColour:
            if (m_pendingSets > 0)
                --m_pendingSets;
            // The tab deals with its own result first; setAnswered() may then end the batch and
            // show the common one.
            colourSetResult(ok);
            setAnswered(ok);
            break;
        // An OSD set is not part of m_pendingSets; setAnswered() looks at m_osdApplyIdle for it.
        case kPageOsd:
            osdSetResult(ok);
            setAnswered(ok);
            break;
        default: break;
        }
    } else if (type == kPictureEvent) {
        auto *e = static_cast<QPicDataEvent *>(event);
        // This QByteArray constructor copies the bytes, so handlePicture() does not depend on the
        // event's buffer.
        if (e->length > 0 && e->data)
            handlePicture(QByteArray(e->data, e->length));
    }
}

bool PreviewVideoSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *slider = qobject_cast<QSlider *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        if (slider && me->button() == Qt::LeftButton && slider->width() > 0) {
            // Turns the place of the click into a value: on a slider from 20 to 120 that is 200
            // pixels wide, a press at x 75 gives 20 + 0.375 * 100 = 57.5, cut to 57. The width was
            // tested above because it is the divisor.
            const double v = slider->minimum() +
                             double(me->pos().x()) / slider->width() * (slider->maximum() - slider->minimum());
            const int value = int(std::trunc(v));
            if (value != slider->sliderPosition())
                slider->setValue(value);
        }
    }
    // The press is not swallowed; the slider still gets it after the jump and can start a drag
    // from the new place.
    return Widget_DialogBase::eventFilter(watched, event);
}
