// The lights and siren tab: floodlight, strobe, siren and red-blue light,
// on the parameter road (page 715), the device API
// (/API/PreviewChannel/Floodlight2AudioAlarm) or, for ONVIF cameras, the
// deterrence API through the SDK's stand-alone HTTP client.
#include "previewvideosetting.h"

#include "devbase.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "previewvideosettingenv.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// "OperBtn": the control the operator used last.
constexpr int kOperSiren = 1;
// Stands for the red-blue light as well: onRedBlueLightChanged reports it under this number.
constexpr int kOperLight = 2;

// A missing key gives 0, which the display methods show as off or as the first entry of a list.
int lightInt(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toInt(); }

// Shows a state without reporting it as an operator's choice; unblocked, every answer from the
// device would start a set of its own. The blocker restores the earlier state when it goes out of
// scope, so calls may nest.
void selectBlocked(QComboBox *c, int index)
{
    const QSignalBlocker b(c);
    c->setCurrentIndex(index);
}

void setBlocked(QSlider *s, QLabel *label, int value)
{
    const QSignalBlocker b(s);
    s->setValue(value);
    // Read back from the slider, which clamps: a siren level of 20 on the 1 to 10 slider shows as
    // 10. The blocked signal cannot update the label, so it is done here.
    label->setText(QString::number(s->value()));
}

// Level list of recorders: which of three levels a light value stands for.
// The value each light level sends, one inside each third that levelIndex
// reads back, so that the level chosen is the level shown again (the older
// 40 for Low read back as Middle, and Low could never be set).
constexpr int kLevelValues[] = {30, 60, 90};

// Examples: 30 gives 0, 34 and 66 give 1, 67 and 100 give 2. Anything above 100 falls back to 0.
int levelIndex(int value)
{
    if (value < 34 || value > 100)
        return 0;
    return value <= 66 ? 1 : 2;
}
} // namespace

// Creates nine label and control rows, then connects the handlers, so that filling the lists sends
// nothing. Rows are addressed by number afterwards, by hideLightRow and setupLightRows.
void PreviewVideoSetting::buildLightTab(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    ui.groupBox_light = new QGroupBox(tab);
    ui.groupBox_light->setObjectName(QStringLiteral("groupBox_light"));
    ui.groupBox_light->setContextMenuPolicy(Qt::NoContextMenu);
    auto *grid = new QGridLayout(ui.groupBox_light);
    grid->setObjectName(QStringLiteral("gridLayout_4"));
    QWidget *box = ui.groupBox_light;
    auto label = [box](const char *name, int text) {
        auto *l = new QLabel(languageText(text), box);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [box](const char *name, std::initializer_list<int> texts) {
        auto *c = new YdXPComboBox(box);
        c->setObjectName(QLatin1String(name));
        for (int t : texts)
            c->addItem(languageText(t));
        return c;
    };
    // Slider and number sit in one frame, so the grid handles them as a single control and hiding
    // the frame hides both.
    auto levelFrame = [box](const char *frameName, const char *sliderName, const char *labelName, int lo, int hi,
                            QFrame *&frame, QSlider *&slider, QLabel *&value) {
        frame = new QFrame(box);
        frame->setObjectName(QLatin1String(frameName));
        auto *h = new QHBoxLayout(frame);
        h->setContentsMargins(0, 0, 0, 0);
        slider = new QSlider(Qt::Horizontal, frame);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setRange(lo, hi);
        value = new QLabel(QStringLiteral("0"), frame);
        value->setObjectName(QLatin1String(labelName));
        h->addWidget(slider);
        h->addWidget(value);
    };
    ui.light_switch = label("light_switch", 798);
    ui.m_pLightControl = combo("m_pLightControl", {70, 75});
    ui.m_pLabLightSlider = label("m_pLabLightSlider", 799);
    // The slider starts at 1, so it cannot be dragged to 0; turning the light off is left to the
    // switch above it.
    levelFrame("m_pLightLevelFrame", "m_pSetLightValue", "m_pLabLightValue", 1, 100, ui.m_pLightLevelFrame,
               ui.m_pSetLightValue, ui.m_pLabLightValue);
    ui.label_lightLevel = label("label_lightLevel", 800);
    ui.combox_Lightlevel = combo("combox_Lightlevel", {129, 136, 104});
    ui.label_lightMode = label("label_lightMode", 801);
    ui.combox_lightMode = combo("combox_lightMode", {123, 122});
    ui.label_lightFrequency = label("label_lightFrequency", 802);
    ui.combox_StrobeFrequency = combo("combox_StrobeFrequency", {129, 136, 104});
    ui.m_pLabSiren = label("m_pLabSiren", 803);
    ui.m_pSirenControl = combo("m_pSirenControl", {70, 75});
    ui.m_pLabSirenSlider = label("m_pLabSirenSlider", 799);
    levelFrame("m_pSirenLevelFrame", "m_pSetSirenValue", "m_pLabSirenValue", 1, 10, ui.m_pSirenLevelFrame,
               ui.m_pSetSirenValue, ui.m_pLabSirenValue);
    ui.label_SirenDuration = label("label_SirenDuration", 804);
    ui.spinBox_SirenDuration = new QSpinBox(box);
    ui.spinBox_SirenDuration->setObjectName(QStringLiteral("spinBox_SirenDuration"));
    ui.spinBox_SirenDuration->setRange(5, 180);
    ui.label_RbLight = label("label_RbLight", 2574);
    ui.combox_RbLight = combo("combox_RbLight", {70, 75});
    // The position in this list is the row number that hideLightRow uses in its switch; a row
    // inserted here shifts those numbers and the ones in setupLightRows.
    const QList<QPair<QWidget *, QWidget *>> rows{{ui.light_switch, ui.m_pLightControl},
                                                  {ui.m_pLabLightSlider, ui.m_pLightLevelFrame},
                                                  {ui.label_lightLevel, ui.combox_Lightlevel},
                                                  {ui.label_lightMode, ui.combox_lightMode},
                                                  {ui.label_lightFrequency, ui.combox_StrobeFrequency},
                                                  {ui.m_pLabSiren, ui.m_pSirenControl},
                                                  {ui.m_pLabSirenSlider, ui.m_pSirenLevelFrame},
                                                  {ui.label_SirenDuration, ui.spinBox_SirenDuration},
                                                  {ui.label_RbLight, ui.combox_RbLight}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows.at(r).first, r, 1);
        grid->addWidget(rows.at(r).second, r, 2);
    }
    // The duration row is built but has no handler connected, and it is taken out of view here.
    hideLightRow(7);
    outer->addWidget(ui.groupBox_light);
    outer->addStretch();

    connect(ui.m_pLightControl, &QComboBox::currentTextChanged, this, &PreviewVideoSetting::onLightSwitchChanged);
    connect(ui.m_pSetLightValue, &QSlider::valueChanged, this, &PreviewVideoSetting::onLightValueChanged);
    connect(ui.m_pSirenControl, &QComboBox::currentTextChanged, this, &PreviewVideoSetting::onSirenSwitchChanged);
    connect(ui.m_pSetSirenValue, &QSlider::valueChanged, this, &PreviewVideoSetting::onSirenValueChanged);
    // The three lists share one handler that is given just an index, so the list that changed is
    // left in a property for SetLightComboxParams to read first.
    for (QComboBox *c : {static_cast<QComboBox *>(ui.combox_lightMode), static_cast<QComboBox *>(ui.combox_Lightlevel),
                         static_cast<QComboBox *>(ui.combox_StrobeFrequency)})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, c](int index) {
                    // The sender decides what changes on ONVIF devices.
                    setProperty("lightComboSender", QVariant::fromValue<QObject *>(c));
                    SetLightComboxParams(index);
                });
    connect(ui.combox_RbLight, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewVideoSetting::onRedBlueLightChanged);
}

// Hides a row and has no counterpart that shows it again. A number outside 0 to 8 leaves the list
// empty and does nothing.
void PreviewVideoSetting::hideLightRow(int row)
{
    QList<QWidget *> widgets;
    switch (row) {
    case 0: widgets = {ui.light_switch, ui.m_pLightControl}; break;
    case 1: widgets = {ui.m_pLabLightSlider, ui.m_pSetLightValue, ui.m_pLabLightValue, ui.m_pLightLevelFrame}; break;
    case 2: widgets = {ui.label_lightLevel, ui.combox_Lightlevel}; break;
    case 3: widgets = {ui.label_lightMode, ui.combox_lightMode}; break;
    case 4: widgets = {ui.label_lightFrequency, ui.combox_StrobeFrequency}; break;
    case 5: widgets = {ui.m_pLabSiren, ui.m_pSirenControl}; break;
    case 6: widgets = {ui.m_pLabSirenSlider, ui.m_pSirenLevelFrame}; break;
    case 7: widgets = {ui.label_SirenDuration, ui.spinBox_SirenDuration}; break;
    case 8: widgets = {ui.label_RbLight, ui.combox_RbLight}; break;
    default: break;
    }
    for (QWidget *w : widgets)
        w->hide();
}

// Takes away the rows the channel has no hardware for. Rows 0 to 4 belong to the floodlight, 5 and
// 6 to the siren, 8 to the red-blue light. A camera with a floodlight and a login other than ONVIF
// keeps just rows 0 and 1 of the first five.
void PreviewVideoSetting::setupLightRows(bool floodLight, bool audioAlarm, bool redBlueLight)
{
    if (!audioAlarm) {
        hideLightRow(5);
        hideLightRow(6);
    }
    if (!redBlueLight)
        hideLightRow(8);
    if (!floodLight)
        for (int r = 0; r <= 4; ++r)
            hideLightRow(r);
    // A camera gets its brightness from the slider in row 1, so the three-step list goes; the mode
    // and frequency rows stay for ONVIF logins alone.
    if (m_isIpc) {
        hideLightRow(2);
        if (m_device && m_device->m_loginType != kLoginTypeOnvif) {
            hideLightRow(3);
            hideLightRow(4);
        }
    }
}

// Asks for the light state on whichever road the panel uses. It also serves as the way back after
// a failed set, when lightSetResult calls it to replace what the operator had staged.
void PreviewVideoSetting::queryLightInfo()
{
    if (!m_device || !m_channel)
        return;
    if (m_road == Road::Param) {
        if (!m_devObject)
            return;
        const QJsonObject request{{"message", kPageLight}, {"type", m_channel->channelIndex()}, {"data", ""}};
        m_devObject->queryParam(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)), kPageLight,
                                this);
    } else if (m_road == Road::DeviceApi) {
        postSettingRequest(kReqLightGet);
    } else if (m_road == Road::OnvifLight) {
        // The key travels as the callback's user value and returns with the answer, so that
        // stopOnvifClient can tell this request from a newer one.
        m_onvifSession = m_device->getOnvifLightParam(&PreviewVideoSetting::OnvifLightQueryCallBack, nextAnswerKey());
    }
}

void PreviewVideoSetting::applySdkLightAnswer(const QByteArray &payload)
{
    // Raised before the check, as an empty answer still ends the waiting; m_loadsSucceeded then
    // records the failure and the light values are left untouched.
    m_lightsLoaded = true;
    const QJsonObject o = yd::json::parse(payload).object();
    if (o.isEmpty()) {
        m_loadsSucceeded = false;
        return;
    }
    // The whole record is copied, including fields with no control on the tab, because
    // setLightInfo sends all of it back and would otherwise overwrite those fields with zeros.
    LightValues &v = m_lightValues;
    v.chn = lightInt(o, "chn");
    v.flashLight = quint8(lightInt(o, "FlashLight"));
    v.floodLightMode = quint8(lightInt(o, "FloodLightMode"));
    v.floodLightValue = quint8(lightInt(o, "FloodLightValue"));
    v.lineOutVolume = quint8(lightInt(o, "LineOutVolume"));
    // An unsigned 32-bit switch word: kept whole, also above 2^31.
    v.intCrossSwitch = qint32(quint32(qint64(o.value(QLatin1String("IntCrossSwitch")).toDouble())));
    v.audioAlarmSwitch = quint8(lightInt(o, "AudioAlarmSwitch"));
    v.previewAudioEnable = quint8(lightInt(o, "PreviewAudioEnable"));
    v.sirenTime = quint8(lightInt(o, "SirenTime"));
    v.sirenValue = quint8(lightInt(o, "SirenValue"));
    v.sirenSwitch = quint8(lightInt(o, "SirenSwitch"));
    // Remembers that the device knows the frequency just under the second name, so that
    // setLightInfo can write it back under that name too.
    v.flashFrequencyKey = !o.contains(QLatin1String("StrobeFrequency")) && o.contains(QLatin1String("FlashFrequency"));
    v.strobeFrequency = quint8(lightInt(o, v.flashFrequencyKey ? "FlashFrequency" : "StrobeFrequency"));
    v.redBlueLightSwitch = quint8(lightInt(o, "RedBlueLightSwitch"));
    m_lightKnown = true;
    applySdkLight();
    ui.groupBox_light->setEnabled(true);
}

// Shows the stored record, and some field names mislead: floodLightMode is the on/off switch,
// flashLight the light mode, audioAlarmSwitch the siren switch and lineOutVolume the siren level.
// Nothing is sent, as each control is set with its signals blocked.
void PreviewVideoSetting::applySdkLight()
{
    const LightValues &v = m_lightValues;
    selectBlocked(ui.m_pLightControl, v.floodLightMode);
    selectBlocked(ui.combox_RbLight, v.redBlueLightSwitch);
    // A camera shows the level on the slider, and a level of 0 takes that row away. Other devices
    // use the three-step list: a stored 60 selects entry 1.
    if (m_isIpc) {
        if (v.floodLightValue != 0)
            setBlocked(ui.m_pSetLightValue, ui.m_pLabLightValue, v.floodLightValue);
        else
            hideLightRow(1);
    } else {
        selectBlocked(ui.combox_Lightlevel, levelIndex(v.floodLightValue));
    }
    selectBlocked(ui.combox_StrobeFrequency, v.strobeFrequency);
    selectBlocked(ui.combox_lightMode, v.flashLight);
    selectBlocked(ui.m_pSirenControl, v.audioAlarmSwitch);
    setBlocked(ui.m_pSetSirenValue, ui.m_pLabSirenValue, v.lineOutVolume);
}

void PreviewVideoSetting::applyHttpLight(const QJsonObject &obj)
{
    const QJsonObject d = obj.value(QLatin1String("data")).toObject();
    m_lightsLoaded = true;
    // An answer without data ends the waiting but leaves m_lightKnown as it was, so an unread
    // state is still refused by lightChangeAllowed.
    if (d.isEmpty()) {
        readAnswered();
        return;
    }
    // Kept as received: the keys present here decide later which values setLightInfo may send
    // back.
    m_httpLights = d;
    showHttpLights(d);
    qDebug() << "PreviewVideoSetting::applyHttpLight" << d;
    m_lightKnown = true;
    readAnswered();
}

// Shows a device API state, either fresh from the device or the stored one from restoreLights. A
// missing value, mode or frequency key hides its row, while a missing switch key reads as off.
void PreviewVideoSetting::showHttpLights(const QJsonObject &d)
{
    selectBlocked(ui.m_pLightControl, d.value(QLatin1String("floodlight_switch")).toBool() ? 1 : 0);
    if (d.contains(QLatin1String("floodlight_value"))) {
        setBlocked(ui.m_pSetLightValue, ui.m_pLabLightValue, lightInt(d, "floodlight_value"));
    } else {
        hideLightRow(1);
        hideLightRow(2);
        // Puts the hidden slider at a defined value; it is not sent, since setLightInfo skips keys
        // the device did not report.
        setBlocked(ui.m_pSetLightValue, ui.m_pLabLightValue, 1);
    }
    if (d.contains(QLatin1String("floodlight_mode"))) {
        const int mode = lightInt(d, "floodlight_mode");
        selectBlocked(ui.combox_lightMode, mode);
        // The frequency matters just in mode 1, so in the other modes its row is greyed out but
        // keeps its value.
        ui.combox_StrobeFrequency->setEnabled(mode == 1);
        ui.label_lightFrequency->setEnabled(mode == 1);
    } else {
        hideLightRow(3);
    }
    if (d.contains(QLatin1String("floodlight_strobe_frequency")))
        selectBlocked(ui.combox_StrobeFrequency, lightInt(d, "floodlight_strobe_frequency"));
    else
        hideLightRow(4);
    selectBlocked(ui.m_pSirenControl, d.value(QLatin1String("audioAlarm_switch")).toBool() ? 1 : 0);
    if (d.contains(QLatin1String("audioAlarm_value")))
        setBlocked(ui.m_pSetSirenValue, ui.m_pLabSirenValue, lightInt(d, "audioAlarm_value"));
    else
        hideLightRow(6);
    ui.groupBox_light->setEnabled(true);
    selectBlocked(ui.combox_RbLight, d.value(QLatin1String("redBlueLight_switch")).toBool() ? 1 : 0);
}

// Common path of the two ONVIF callbacks. user is the request's key in pointer form, not a pointer
// to a panel, and must never be dereferenced; the registry turns it into a panel if there still is
// one. Answers that are not a JSON object are dropped.
void PreviewVideoSetting::passOnvifAnswer(const char *name, const char *data, void *user,
                                          void (PreviewVideoSetting::*signal)(QJsonObject, quint64))
{
    if (!user || !data)
        return;
    qDebug() << name << data;
    // QByteArray takes its own copy of the text, so data is needed just for the length of this
    // call.
    const QJsonDocument doc = yd::json::parse(QByteArray(data));
    if (!doc.isObject())
        return;
    // Emitted under the registry lock: the panel cannot go meanwhile.
    std::lock_guard<std::mutex> lock(registryMutex());
    // With the panel gone the lookup gives null and the answer is dropped. The key goes along with
    // the signal, as the receiver has to compare it again.
    if (PreviewVideoSetting *panel = panelOfKeyLocked(user))
        (panel->*signal)(doc.object(), quint64(reinterpret_cast<quintptr>(user)));
}

void PreviewVideoSetting::OnvifLightQueryCallBack(const char *data, void *user)
{
    passOnvifAnswer("OnvifLightQueryCallBack", data, user, &PreviewVideoSetting::initOnvifLightParam);
}

void PreviewVideoSetting::OnvifLightControlCallBack(const char *data, void *user)
{
    passOnvifAnswer("OnvifLightControlCallBack", data, user, &PreviewVideoSetting::resControlOnvifLightParam);
}

// Both answer handlers call this first and go no further on false. For the current request it
// closes the session and returns true.
bool PreviewVideoSetting::stopOnvifClient(quint64 key)
{
    // The answer of a request that a newer one replaced (it was queued before
    // the newer request started): that session is closed already, and the
    // device's current one is the newer request's, still on its way.
    if (key != m_answerKey)
        return false;
    if (m_device)
        m_device->closeOnvifHttpSession(m_onvifSession);
    return true;
}

namespace {
// Whether the camera took the request: the request reached it, its HTTP
// status is no error, the body is a JSON object (given back in `body`) and
// its "result", when it has one, is "success".
bool onvifAnswerOk(const QJsonObject &obj, QJsonObject *body = nullptr)
{
    if (obj.value(QLatin1String("status")).toString() != QLatin1String("success"))
        return false;
    // An answer without http_code counts as 200, so it passes here and is judged by its body; 401
    // or 500 is turned down.
    const int code = obj.value(QLatin1String("http_code")).toInt(200);
    if (code < 200 || code > 299)
        return false;
    // The body is JSON packed as a string inside the outer object, hence the second parse.
    const QJsonDocument doc = yd::json::parse(obj.value(QLatin1String("http_body")).toString().toUtf8());
    const QJsonValue result = doc.object().value(QLatin1String("result"));
    // A result that is absent or not a string does not count against the answer; a string other
    // than "success" does.
    if (!doc.isObject() || (result.isString() && result.toString() != QLatin1String("success")))
        return false;
    if (body)
        *body = doc.object();
    return true;
}
} // namespace

// Takes the answer to an ONVIF read. The first entry of channel_info is the light state; later
// entries are not looked at.
void PreviewVideoSetting::recvInitOnvifLightParam(QJsonObject obj, quint64 key)
{
    if (!stopOnvifClient(key))
        return;
    QJsonObject body;
    // A refused answer becomes an empty array, so it runs through the same branch as a body
    // without channel_info.
    const QJsonArray info =
        onvifAnswerOk(obj, &body) ? body.value(QLatin1String("channel_info")).toArray() : QJsonArray();
    if (info.isEmpty() || !info.at(0).isObject()) {
        // A read the camera failed or refused: the loading says so and the
        // lights stay locked (nothing is known to send back).
        m_loadsSucceeded = false;
        m_lightsLoaded = true;
        readAnswered();
        return;
    }
    // Stored whole, because a later set sends this object back with just the changed keys
    // replaced.
    m_onvifLights = info.at(0).toObject();
    applyOnvifLight();
    ui.groupBox_light->setEnabled(true);
    m_lightKnown = true;
    m_lightsLoaded = true;
    readAnswered();
}

// Shows m_onvifLights with signals blocked. Missing keys read as off or 0; on a camera a level of
// 0 hides the slider row.
void PreviewVideoSetting::applyOnvifLight()
{
    const QJsonObject &o = m_onvifLights;
    selectBlocked(ui.m_pLightControl, o.value(QLatin1String("light_switch")).toBool() ? 1 : 0);
    selectBlocked(ui.combox_RbLight, o.value(QLatin1String("alarmlight_switch")).toBool() ? 1 : 0);
    if (m_isIpc) {
        const int v = lightInt(o, "flood_light_value");
        if (v != 0)
            setBlocked(ui.m_pSetLightValue, ui.m_pLabLightValue, v);
        else
            hideLightRow(1);
    }
    selectBlocked(ui.combox_StrobeFrequency, lightInt(o, "strobe_frequency"));
    selectBlocked(ui.combox_lightMode, lightInt(o, "flood_light_mode"));
    selectBlocked(ui.m_pSirenControl, o.value(QLatin1String("siren_alarm_switch")).toBool() ? 1 : 0);
    setBlocked(ui.m_pSetSirenValue, ui.m_pLabSirenValue, lightInt(o, "siren_value"));
}

// Takes the answer to an ONVIF set. On failure lightSetResult reads the camera again, which
// replaces the change already written into m_onvifLights.
void PreviewVideoSetting::recvControlOnvifLightParam(QJsonObject obj, quint64 key)
{
    if (!stopOnvifClient(key))
        return;
    // The camera's own word counts, not only that an HTTP answer came.
    const bool ok = onvifAnswerOk(obj);
    lightSetResult(ok);
}

// Gate in front of every change: the operator must be allowed to send, and the device's state must
// have been read, since a set carries the whole state and not just the changed field. Callers
// return on false before touching any stored value.
bool PreviewVideoSetting::lightChangeAllowed()
{
    if (allowedToSend() && m_lightKnown)
        return true;
    refused(3);
    return false;
}

// Shared by the floodlight and siren switches; the key and the member pointer pick the target for
// each road. On the device API road the stored field plays no part, because setLightInfo reads the
// controls themselves.
void PreviewVideoSetting::lightSwitchChanged(QComboBox *control, const char *onvifKey, quint8 LightValues::*field,
                                             int operBtn)
{
    if (!lightChangeAllowed())
        return;
    const int index = control->currentIndex();
    if (m_road == Road::OnvifLight) {
        m_onvifLights[QLatin1String(onvifKey)] = index != 0;
    } else {
        m_lightValues.operBtn = quint8(operBtn);
        m_lightValues.*field = quint8(index);
    }
    setLightInfo(QStringLiteral("All"));
}

// Shared by the two level sliders. On the parameter road, moving the siren to 7 sets
// audioAlarmSwitch to 1, operBtn to 1, lineOutVolume to 7 and sirenSwitch to 1, followed by a
// single set.
void PreviewVideoSetting::lightLevelChanged(int value, QLabel *label, QComboBox *control, const char *onvifKey,
                                            quint8 LightValues::*switchField, int operBtn,
                                            quint8 LightValues::*valueField)
{
    // Comes before the check, so the number matches the slider even when the change is refused.
    label->setText(QString::number(value));
    if (!lightChangeAllowed())
        return;
    if (m_road == Road::OnvifLight) {
        // Changes the level alone; light_switch or siren_alarm_switch keeps the value it has.
        m_onvifLights[QLatin1String(onvifKey)] = value;
    } else {
        // A level above zero switches its device on.
        selectBlocked(control, value != 0 ? 1 : 0);
        m_lightValues.*switchField = value != 0 ? 1 : 0;
        m_lightValues.operBtn = quint8(operBtn);
        m_lightValues.*valueField = quint8(value);
        if (operBtn == kOperSiren)
            m_lightValues.sirenSwitch = 1;
    }
    setLightInfo(QStringLiteral("All"));
}

void PreviewVideoSetting::onLightSwitchChanged(const QString &)
{
    lightSwitchChanged(ui.m_pLightControl, "light_switch", &LightValues::floodLightMode, kOperLight);
}

void PreviewVideoSetting::onLightValueChanged(int value)
{
    lightLevelChanged(value, ui.m_pLabLightValue, ui.m_pLightControl, "flood_light_value",
                      &LightValues::floodLightMode, kOperLight, &LightValues::floodLightValue);
}

void PreviewVideoSetting::onSirenSwitchChanged(const QString &)
{
    lightSwitchChanged(ui.m_pSirenControl, "siren_alarm_switch", &LightValues::audioAlarmSwitch, kOperSiren);
}

void PreviewVideoSetting::onSirenValueChanged(int value)
{
    lightLevelChanged(value, ui.m_pLabSirenValue, ui.m_pSirenControl, "siren_value", &LightValues::audioAlarmSwitch,
                      kOperSiren, &LightValues::lineOutVolume);
}

void PreviewVideoSetting::onRedBlueLightChanged(int index)
{
    if (!lightChangeAllowed())
        return;
    if (m_road == Road::OnvifLight) {
        m_onvifLights[QStringLiteral("alarmlight_switch")] = index != 0;
    } else {
        m_lightValues.redBlueLightSwitch = quint8(index);
        m_lightValues.operBtn = kOperLight;
    }
    setLightInfo(QStringLiteral("All"));
}

// The index is ignored and the lists are read directly. On ONVIF just the list that changed is
// written; on the other roads all three are taken over each time.
void PreviewVideoSetting::SetLightComboxParams(int)
{
    QObject *sender = property("lightComboSender").value<QObject *>();
    const bool modeChanged = sender == ui.combox_lightMode;
    const bool onvifKoral = m_road == Road::OnvifLight && PreviewVideoSettingEnv::instance()->koralBuild;
    // The frequency list follows the mode on screen before permission is checked.
    if (!onvifKoral && modeChanged) {
        const bool strobe = ui.combox_lightMode->currentIndex() == 1;
        ui.combox_StrobeFrequency->setEnabled(strobe);
        ui.label_lightFrequency->setEnabled(strobe);
    }
    if (!lightChangeAllowed())
        return;
    if (m_road == Road::OnvifLight) {
        // Every ONVIF camera is sent the mode and frequency chosen: sending
        // the values it reported would answer with a success toast for a
        // change never made. Only the customer build hides the frequency row.
        if (modeChanged) {
            const int mode = ui.combox_lightMode->currentIndex();
            if (onvifKoral) {
                ui.label_lightFrequency->setVisible(mode == 1);
                ui.combox_StrobeFrequency->setVisible(mode == 1);
            }
            m_onvifLights[QStringLiteral("flood_light_mode")] = mode;
        } else if (sender == ui.combox_StrobeFrequency) {
            m_onvifLights[QStringLiteral("strobe_frequency")] = ui.combox_StrobeFrequency->currentIndex();
        }
    } else {
        // flashLight holds the mode here, in the same meaning in which applySdkLight shows it.
        m_lightValues.flashLight = quint8(ui.combox_lightMode->currentIndex());
        m_lightValues.strobeFrequency = quint8(ui.combox_StrobeFrequency->currentIndex());
        const int level = ui.combox_Lightlevel->currentIndex();
        // Entry 1 sends 60, which levelIndex turns back into entry 1. With nothing selected 10 is
        // sent, which reads back as entry 0.
        m_lightValues.floodLightValue = quint8(level >= 0 && level < 3 ? kLevelValues[level] : 10);
    }
    setLightInfo(QStringLiteral("All"));
}

// Sends the current state on the panel's road. The parameter road stages JSON and emits
// doneClose(false), the device API road posts a request unless one is still open, and the ONVIF
// road calls the device directly. Handlers must have stored their change before calling it.
void PreviewVideoSetting::setLightInfo(const QString &operationType)
{
    if (m_road == Road::Param) {
        if (!m_devObject)
            return;
        const LightValues &v = m_lightValues;
        QJsonObject data{{"chn", v.chn},
                               {"OperBtn", v.operBtn},
                               {"FlashLight", v.flashLight},
                               {"FloodLightMode", v.floodLightMode},
                               {"FloodLightValue", v.floodLightValue},
                               {"LineOutVolume", v.lineOutVolume},
                               {"IntCrossSwitch", v.intCrossSwitch},
                               {"AudioAlarmSwitch", v.audioAlarmSwitch},
                               {"PreviewAudioEnable", v.previewAudioEnable},
                               {"SirenTime", v.sirenTime},
                               {"SirenValue", v.sirenValue},
                               {"SirenSwitch", v.sirenSwitch},
                               {"StrobeFrequency", v.strobeFrequency},
                               {"RedBlueLightSwitch", v.redBlueLightSwitch}};
        // The frequency then goes out under both names, the value being the same.
        if (v.flashFrequencyKey)
            data.insert(QStringLiteral("FlashFrequency"), v.strobeFrequency);
        // Replaces a set that was staged earlier; as every set holds the full record, no change is
        // lost by that.
        m_pendingLightData = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
        emit doneClose(false);
    } else if (m_road == Road::DeviceApi) {
        qDebug() << "PreviewVideoSetting::setLightInfo" << m_httpLights;
        // Only keys the device reported go back: a light it does not have would
        // otherwise be switched with whatever the hidden row happens to show.
        const auto put = [this](const char *key, const QJsonValue &value) {
            const QString k = QLatin1String(key);
            if (m_httpLights.contains(k))
                m_httpLights[k] = value;
        };
        // Taken from the controls and not from m_lightValues, so a control must show its new value
        // before this runs.
        put("floodlight_switch", ui.m_pLightControl->currentIndex() != 0);
        put("floodlight_value", ui.m_pSetLightValue->value());
        put("floodlight_mode", ui.combox_lightMode->currentIndex());
        put("floodlight_strobe_frequency", ui.combox_StrobeFrequency->currentIndex());
        put("audioAlarm_switch", ui.m_pSirenControl->currentIndex() != 0);
        put("audioAlarm_value", ui.m_pSetSirenValue->value());
        // Written without the check in put, as it describes the request and is not a light the
        // device reports.
        m_httpLights[QStringLiteral("operation_type")] = operationType;
        put("redBlueLight_switch", ui.combox_RbLight->currentIndex() == 1);
        qDebug() << "PreviewVideoSetting::setLightInfo" << m_httpLights;
        // One set at a time: a slider drag gives a value per step, and sets
        // sent side by side may reach the camera in any order, so it could
        // end on another value than the slider shows. The answer sends the
        // latest value when it differs from the one sent.
        if (!lightSetOpen())
            sendHttpLights();
    } else if (m_road == Road::OnvifLight && m_device) {
        showInfoText(languageText(19));
        // The new key makes the answer to an older request fail the comparison in stopOnvifClient,
        // so just the latest one is acted on.
        m_onvifSession =
            m_device->setOnvifLightParam(m_onvifLights, &PreviewVideoSetting::OnvifLightControlCallBack, nextAnswerKey());
    }
}

// A request kind with no entry in the map reads as 0, so nothing counts as open before the first
// set.
bool PreviewVideoSetting::lightSetOpen() const { return m_httpInFlight.value(kReqLightSet) > 0; }

// The copy has to be made before the request goes out; lightSetResult compares it with
// m_httpLights to see whether the operator changed anything since.
void PreviewVideoSetting::sendHttpLights()
{
    m_httpLightsSent = m_httpLights;
    postSettingRequest(kReqLightSet);
}

// Ends a set on any road. Example for a drag on the device API road: 10 is sent and the slider
// goes on to 40; the answer for 10 finds 40 stored and sends it; the answer for 40 finds no
// difference and shows the result.
void PreviewVideoSetting::lightSetResult(bool ok)
{
    // Just a successful set is followed up like this. After a failure the newer value is not sent,
    // and the read below replaces it.
    if (ok && m_road == Road::DeviceApi && m_httpLights != m_httpLightsSent) {
        // The operator moved on while this set was on its way.
        PreviewVideoSettingEnv::instance()->logImageSetting(m_channel);
        sendHttpLights();
        // Leaves before showSetResult, so a long drag ends in one message and not one per step.
        return;
    }
    if (m_road != Road::Param) {
        showSetResult(ok);
        if (m_road == Road::DeviceApi)
            PreviewVideoSettingEnv::instance()->logImageSetting(m_channel);
    }
    if (ok)
        return;
    // The device kept its own state: read it and show it again.
    m_pendingLightData.clear();
    queryLightInfo();
}

// Puts the stored state of the panel's road back on the controls without asking the device or
// sending anything. Before the first successful read there is nothing to restore, and the controls
// stay as they are.
void PreviewVideoSetting::restoreLights()
{
    if (!m_lightKnown)
        return;
    if (m_road == Road::Param)
        applySdkLight();
    else if (m_road == Road::DeviceApi)
        showHttpLights(m_httpLights);
    else if (m_road == Road::OnvifLight)
        applyOnvifLight();
}
