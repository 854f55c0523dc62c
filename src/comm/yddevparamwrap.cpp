#include "yddevparamwrap.h"

#include "comm_texts.h"
#include "device_login_mode.h"

#include <QDebug>
#include <QJsonValue>

#include <climits>

namespace {

// The login types of the maker's SDK family (6 and 7 are OEM variants).
int sdkFamily(int loginType) { return (loginType == 6 || loginType == 7) ? 0 : loginType; }

constexpr int kOnvifLoginType = 3;
constexpr int kIpcKind = 4;
constexpr int kNvrKind = 3;
constexpr int kLimitedKind = 6;

bool bit(quint32 w, int n) { return n >= 0 && n < 32 && ((w >> n) & 1u); }

// A number the device sends (missing or not a number: 0), clamped so that
// any value converts to 64 bits without overflow.
qint64 clampedInteger(const QJsonValue &v)
{
    const double d = v.toDouble();
    if (!(d == d))
        return 0;
    return qint64(qBound(-9.0e18, d, 9.0e18));
}

// A bit word as the device sends it (a JSON number).
quint32 toWord(const QJsonValue &v) { return quint32(clampedInteger(v)); }

} // namespace

YdCapabilitySettings &YdDevParamWrap::settings()
{
    static YdCapabilitySettings s;
    return s;
}

YdCapabilityConfig &YdDevParamWrap::config()
{
    static YdCapabilityConfig c;
    return c;
}

bool YdDevParamWrap::brandBuild() { return settings().brand || yd::comm::customerFlag(kBrandProfileFlag); }

YdDevParamWrap::YdDevParamWrap(QObject *parent) : QObject(parent) {}

YdDevParamWrap::~YdDevParamWrap()
{
    qDeleteAll(abilities);
    qDeleteAll(intelligentAbilities);
}

// Numbers of the login reply, read like every other number the device sends.
qint64 YdDevParamWrap::num(const char *key) const { return clampedInteger(loginReply.value(QLatin1String(key))); }

bool YdDevParamWrap::flag(const char *key) const
{
    const QJsonValue v = loginReply.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : v.toDouble() != 0;
}

quint32 YdDevParamWrap::word(const char *key) const { return quint32(num(key)); }

bool YdDevParamWrap::arrayBit(int element, int n) const { return testControlBit(4, element * 32 + n); }

const YdDevParamWrap::ChannelAbility *YdDevParamWrap::channel(int i) const
{
    return (i >= 0 && i < abilities.size()) ? abilities.at(i) : nullptr;
}

void YdDevParamWrap::init(int kind, const QJsonObject &reply, int loginTypeIn, bool httpApi)
{
    isHttpApi = httpApi;
    firstStatusPending = true;
    deviceKind = kind;
    loginReply = reply;
    loginType = loginTypeIn;
    uiType = int(qBound<qint64>(INT_MIN, num("UiType"), INT_MAX));
    modelName = reply.value(isHttpApi ? QLatin1String("device_type") : QLatin1String("ProductName")).toString();
    qDebug() << "YdDevParamWrap::init" << "m_DeviceNameType =" << modelName << "m_LoginRsp =" << reply;

    const int channelNum = int(qBound<qint64>(0, num("ChannelNum"), kMaxChannels));
    const int analog = int(qBound<qint64>(0, num("AnalogChNum"), kMaxChannels));
    if (num("ChannelNum") > kMaxChannels)
        qWarning() << "YdDevParamWrap::init" << "ChannelNum" << num("ChannelNum") << "limited to" << kMaxChannels;
    const int high = int(num("HighType"));
    const int low = int(num("LowType"));
    const YdCapabilityConfig &cfg = config();
    modelFlags.reset();
    for (const auto &m : cfg.modelTable)
        if (m.highType == high && m.lowType == low && m.flag >= 0 && m.flag < 32)
            modelFlags.set(size_t(m.flag));
    auto isSet = [this](int f) { return f >= 0 && f < 32 && modelFlags.test(size_t(f)); };
    extraModelFlag = isSet(cfg.extraModelFlags[0]) || isSet(cfg.extraModelFlags[1]);
    const int topByte = (quint32(low) >> 24) & 0xff;
    lowTypeGroupFlag = isSet(cfg.lowTypeGroupModelFlag) || (topByte >= 2 && topByte <= 5);
    modelGroupFlag = false;
    for (int f : cfg.modelGroupFlags)
        modelGroupFlag = modelGroupFlag || isSet(f);
    familyFlag = cfg.familyHighType >= 0 && high == cfg.familyHighType;

    const qint64 alarmIn = num("AlarmInNum");
    if (alarmIn < 1 || alarmIn > 16)
        alarmInputValid = false;

    reportedChannels = channelNum;
    while (abilities.size() < channelNum)
        abilities.append(new ChannelAbility);
    while (intelligentAbilities.size() < channelNum)
        intelligentAbilities.append(new IntelligentAbility);
    for (int i = 0; i < channelNum; ++i) {
        const quint8 recording = abilities[i]->recording;
        *abilities[i] = ChannelAbility();
        abilities[i]->recording = recording;
        *intelligentAbilities[i] = IntelligentAbility();
        const bool lastZero = hasZeroChannel && i == abilities.size() - 1;
        if (deviceKind == kIpcKind || (analog != 0 && analog == channelNum) || lastZero)
            abilities[i]->state = Online;
    }
    if (!channelStatusJson.isEmpty())
        applyChannelStatus(channelStatusJson);

    playbackOptionFlag = true;
    YdCapabilitySettings &s = settings();
    if (isHttpApi) {
        s.playbackOption = true;
        if (cfg.playbackOptionOffModels.contains(modelName))
            playbackOptionFlag = false;
    } else if (sdkFamily(loginType) == 0 && reply.contains(QLatin1String("PageControl"))) {
        playbackOptionFlag = bit(word("PageControl"), 11);
        // Outside device-login mode every such device allows it.
        if (playbackOptionFlag || !(s.deviceLoginMode || DeviceLoginMode != 0))
            s.playbackOption = true;
    }
}

void YdDevParamWrap::AnalysisAbilityArray(int ch, const QJsonArray &array)
{
    if (ch < 0 || ch >= abilities.size())
        return;
    ChannelAbility *a = abilities[ch];
    quint8 *flags[] = {&a->fisheye,      &a->faceAlarm,    &a->mainStream, &a->subStream, &a->mobileStream, &a->fourthStream,
                       &a->floodLight,   &a->speaker,      &a->talkHalf,   &a->talkFull,  &a->audioAlarm,   &a->redBlueLight,
                       &a->notAutoReconnect, &a->ptz3D,    &a->ptz,        &a->iris,      &a->color};
    for (quint8 *f : flags)
        *f = 0;
    a->channelNo = 0;
    enum Test { Contains, ContainsExact, Equals };
    struct Rule {
        const char *text;
        Test test;
        quint8 ChannelAbility::*field;
    };
    // Order matters: the first rule that matches sets its flag.
    static const Rule rules[] = {
        {"Fisheye", Contains, &ChannelAbility::fisheye},
        {"FaceAlarm", Contains, &ChannelAbility::faceAlarm},
        {"Mainstream", Contains, &ChannelAbility::mainStream},
        {"Substream", Contains, &ChannelAbility::subStream},
        {"Mobilestream", Contains, &ChannelAbility::mobileStream},
        {"Fourthstream", ContainsExact, &ChannelAbility::fourthStream},
        {"Floodlight", Equals, &ChannelAbility::floodLight},
        {"Speaker", Contains, &ChannelAbility::speaker},
        {"TalkHalf", Contains, &ChannelAbility::talkHalf},
        {"TalkFull", Contains, &ChannelAbility::talkFull},
        {"AudioAlarm", ContainsExact, &ChannelAbility::audioAlarm},
        {"RedBlueLight", Equals, &ChannelAbility::redBlueLight},
        {"NotAutoReconnect", ContainsExact, &ChannelAbility::notAutoReconnect},
        {"Ptz_3D", Contains, &ChannelAbility::ptz3D},
        {"Ptz", ContainsExact, &ChannelAbility::ptz},
        {"Iris", ContainsExact, &ChannelAbility::iris},
        {"Color", ContainsExact, &ChannelAbility::color},
    };
    for (const QJsonValue &v : array) {
        const QString s = v.toString();
        qDebug() << "YdDevParamWrap::AnalysisAbilityArray" << "FunAblity:" << s;
        for (const Rule &r : rules) {
            const QString t = QLatin1String(r.text);
            const bool hit = r.test == Contains        ? s.contains(t, Qt::CaseInsensitive)
                             : r.test == ContainsExact ? s.contains(t, Qt::CaseSensitive)
                                                       : s.compare(t, Qt::CaseInsensitive) == 0;
            if (hit) {
                a->*(r.field) = 1;
                break;
            }
        }
    }
}

bool YdDevParamWrap::supportCrossCount(int ch) const
{
    return ch >= 0 && ch < intelligentAbilities.size() && intelligentAbilities[ch]->crossCount;
}

bool YdDevParamWrap::supportHeatMap(int ch) const
{
    return ch >= 0 && ch < intelligentAbilities.size() && intelligentAbilities[ch]->heatMap;
}

void YdDevParamWrap::applyIntelligentAbilities(int ch, const QJsonArray &array)
{
    if (ch < 0 || ch >= intelligentAbilities.size())
        return;
    IntelligentAbility *a = intelligentAbilities[ch];
    *a = IntelligentAbility();
    for (const QJsonValue &v : array) {
        const QString s = v.toString();
        if (s.contains(QLatin1String("CrossCount"), Qt::CaseInsensitive))
            a->crossCount = 1;
        else if (s.contains(QLatin1String("HeatMap"), Qt::CaseInsensitive))
            a->heatMap = 1;
        else if (s.contains(QLatin1String("FireDetect"), Qt::CaseInsensitive))
            a->fireDetect = 1;
        else if (s.contains(QLatin1String("TempMeas"), Qt::CaseInsensitive))
            a->tempMeas = 1;
    }
}

void YdDevParamWrap::applyOneChannelAbility(int i, const QJsonObject &item)
{
    AnalysisAbilityArray(i, item.value(QLatin1String("ability")).toArray());
    applyIntelligentAbilities(i, item.value(QLatin1String("intelligent_ability")).toArray());
    if (i < 0 || i >= abilities.size())
        return;
    abilities[i]->hideInstantPlayback = quint8(item.value(QLatin1String("hide_instant_playback")).toInt());
    const QJsonObject ex = item.value(QLatin1String("abilityEx")).toObject();
    abilities[i]->recordTag = ex.contains(QLatin1String("tag")) ? (ex.value(QLatin1String("tag")).toInt() ? 1 : 0) : 2;
}

void YdDevParamWrap::applyChannelAbilities(const QJsonArray &json)
{
    for (const QJsonValue &v : json) {
        const QJsonObject item = v.toObject();
        applyOneChannelAbility(item.value(QLatin1String("channel")).toInt(-1), item);
    }
}

void YdDevParamWrap::applyChannelParams(const QJsonObject &reply)
{
    if (reply.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return;
    const QJsonArray items = reply.value(QLatin1String("data"))
                                 .toObject()
                                 .value(QLatin1String("channel_param"))
                                 .toObject()
                                 .value(QLatin1String("items"))
                                 .toArray();
    const int n = qMin(items.size(), abilities.size());
    for (int i = 0; i < n; ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString status = item.value(QLatin1String("connect_status")).toString();
        quint8 state = Offline;
        if (status == QLatin1String("Online"))
            state = Online;
        else if (status == QLatin1String("Sleep"))
            state = Sleeping;
        else if (status == QLatin1String("Connect"))
            state = Connecting;
        else if (status == QLatin1String("Privacy_Mode"))
            state = Privacy;
        if (hasZeroChannel && i == abilities.size() - 1)
            state = Online;
        abilities[i]->state = state;
        applyOneChannelAbility(i, item);
    }
    emit updateChState(-1, 0);
}

void YdDevParamWrap::applyChannelStatus(const QJsonObject &json)
{
    channelStatusJson = json;
    const QJsonArray list = json.value(QLatin1String("channel status")).toArray();
    const int n = qMin(list.size(), abilities.size());
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const QJsonObject e = list.at(i).toObject();
        quint8 state;
        switch (e.value(QLatin1String("online")).toInt()) {
        case 1:
            state = Online;
            break;
        case 3:
            state = Sleeping;
            break;
        case 4:
            state = Connecting;
            break;
        case 5:
            state = Privacy;
            break;
        default:
            state = Offline;
        }
        if (hasZeroChannel && i == abilities.size() - 1)
            state = Online;
        if (abilities[i]->state != state) {
            abilities[i]->state = state;
            changed = true;
        }
        abilities[i]->channelNo = e.value(QLatin1String("dwChannelNo")).toInt();
    }
    if (changed)
        emit updateChState(-1, 0);
}

void YdDevParamWrap::setAllChannelStates(quint8 state)
{
    for (ChannelAbility *a : qAsConst(abilities))
        a->state = state;
}

bool YdDevParamWrap::testControlBit(int w, int n) const
{
    static const char *const words[] = {"ControlBit", "ControlBit2", "PageControl", "PageControl2"};
    if (n < 0)
        return false;
    if (w >= 0 && w < 4)
        return bit(word(words[w]), n);
    if (w != 4)
        return false;
    const QJsonValue v = loginReply.value(QLatin1String("ControlBitArray"));
    if (!v.isArray() || v.toArray().size() <= n / 32)
        return false;
    return bit(toWord(v.toArray().at(n / 32)), n % 32);
}

QString YdDevParamWrap::passwordScheme() const
{
    const QJsonArray a = loginReply.value(QLatin1String("ControlBitArray")).toArray();
    if (a.isEmpty())
        return QStringLiteral("srp6");
    if (a.size() == 1)
        return QStringLiteral("normal");
    return bit(toWord(a.at(1)), 8) ? QStringLiteral("srp6") : QStringLiteral("normal");
}

bool YdDevParamWrap::httpsPort(quint16 *out) const
{
    if (!loginReply.contains(QLatin1String("https_port")))
        return false;
    if (out)
        *out = quint16(num("https_port"));
    return true;
}

bool YdDevParamWrap::hasHttpApiVersion() const { return loginReply.contains(QLatin1String("http_api_version")); }

int YdDevParamWrap::channelState(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return -1;
    if (a->videoLoss == 1)
        return (a->state == Sleeping || a->state == Online) ? a->state : -1;
    return a->state;
}

int YdDevParamWrap::channelStatus(int i) const
{
    const ChannelAbility *a = channel(i);
    return a ? a->recording : -1;
}

int YdDevParamWrap::hideInstantPlayback(int i) const
{
    const ChannelAbility *a = channel(i);
    return a ? a->hideInstantPlayback : -1;
}

bool YdDevParamWrap::isIpChannel(int i) const
{
    if (!channel(i))
        return false;
    const qint64 analog = num("AnalogChNum");
    return (deviceKind == kNvrKind || deviceKind == kIpcKind || num("ChannelNum") != analog) && i >= analog;
}

bool YdDevParamWrap::isZeroChannel(int i) const { return hasZeroChannel && channel(i) && i == abilities.size() - 1; }

bool YdDevParamWrap::reportBit(int i, int code) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    switch (code) {
    case 187:
        return a->pir == 1;
    case 191:
        return a->motion == 1;
    case 192:
        return a->alarmIo == 1;
    case 194:
        return a->maskBit == 1;
    case 213:
        return a->reportFlag == 1;
    default:
        return false;
    }
}

int YdDevParamWrap::autoReconnect(int i) const
{
    if (isHttpApi)
        return 1;
    const ChannelAbility *a = channel(i);
    if (!a)
        return -1;
    if (isIpChannel(i) && bit(a->abilityBits, 25))
        return a->autoConnect;
    return lowTypeGroupFlag ? 0 : 1;
}

bool YdDevParamWrap::supportSound() const
{
    if (isHttpApi) {
        const bool sound = flag("sound");
        if (!sound && sound != settings().soundOpen)
            return flag("soundOpen");
        return sound;
    }
    return bit(word("UserSetRight"), 9);
}

bool YdDevParamWrap::supportTalk(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (isHttpApi)
        return a->talkHalf || a->talkFull;
    if (deviceKind == kIpcKind)
        return num("DualtalkShowTag") != 0;
    if (isZeroChannel(i))
        return false;
    if (i >= num("AnalogChNum"))
        return bit(a->abilityBits, 28) || bit(a->abilityBits, 29);
    return num("TalkMode") == 4 && i < num("AudioNum");
}

void YdDevParamWrap::talkMode(QString &text, int &kind, int i) const
{
    // The device's own mode ("TalkMode": 1 half duplex, 2 full duplex, 3
    // both, 4 analogue audio); a device that can do both talks full duplex.
    static const char *const deviceModes[] = {"old mode", "half duplex", "full duplex", "full duplex",
                                              "analogue audio"};
    const QJsonValue reported = loginReply.value(QLatin1String("TalkMode"));
    const int m = reported.isDouble() ? int(num("TalkMode")) : -1;
    const QString deviceText = m >= 0 && m < 5 ? QString::fromLatin1(deviceModes[m]) : QString();
    text.clear();
    kind = -1;
    if (i < 0) {
        text = deviceText;
        kind = deviceKind == kIpcKind ? 3 : 0;
        return;
    }
    const ChannelAbility *a = channel(i);
    if (!a || !supportTalk(i))
        return;
    if (isHttpApi) {
        kind = a->talkFull ? 2 : 1;
    } else if (deviceKind == kIpcKind) {
        text = deviceText;
        kind = 3;
        return;
    } else if (i >= num("AnalogChNum")) {
        kind = bit(a->abilityBits, 29) ? 2 : 1;
    } else {
        text = QStringLiteral("analogue audio");
        kind = 4;
        return;
    }
    text = kind == 2 ? QStringLiteral("full duplex") : QStringLiteral("half duplex");
}

bool YdDevParamWrap::supportTalkback() const
{
    if (isHttpApi)
        return !loginReply.value(QLatin1String("talkback")).toString().isEmpty();
    if (deviceKind == kIpcKind || settings().talkbackOff)
        return false;
    return num("DualtalkShowTag") != 0;
}

bool YdDevParamWrap::isFishEye(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (isHttpApi)
        return a->fisheye;
    if (isZeroChannel(i))
        return false;
    if (deviceKind == kIpcKind)
        return loginReply.value(QLatin1String("FishEye")).toObject().value(QLatin1String("isFishEye")).toBool();
    return bit(a->abilityBits, 19);
}

bool YdDevParamWrap::supportFourthStream(int i) const
{
    const ChannelAbility *a = channel(i);
    return a && isHttpApi && a->fourthStream;
}

bool YdDevParamWrap::supportFloodLight(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a || isZeroChannel(i))
        return false;
    if (isHttpApi)
        return a->floodLight;
    return loginType == kOnvifLoginType && onvifServices.contains(QStringLiteral("FloodLight"));
}

bool YdDevParamWrap::supportMobileStream(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (isHttpApi)
        return a->mobileStream;
    if (deviceKind == kIpcKind)
        return !bit(word("PageControl2"), 6);
    return isIpChannel(i) && bit(a->abilityBits, 2);
}

bool YdDevParamWrap::supportSubStream(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (isHttpApi)
        return deviceKind == kIpcKind || a->subStream;
    return bit(a->abilityBits, 1);
}

bool YdDevParamWrap::supportPtz(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (deviceKind == kIpcKind)
        return !flag("PtzHiddenFlag");
    return bit(a->abilityBits, 10);
}

bool YdDevParamWrap::supportPtz3D(int i) const { return channel(i) && channel(i)->ptz3D; }
bool YdDevParamWrap::supportPtzControl(int i) const { return channel(i) && channel(i)->ptz; }
bool YdDevParamWrap::supportColor(int i) const { return channel(i) && channel(i)->color; }
bool YdDevParamWrap::supportAudioAlarm(int i) const { return isHttpApi && channel(i) && channel(i)->audioAlarm; }

bool YdDevParamWrap::supportRedBlueLight(int i) const
{
    if (!isHttpApi || !channel(i))
        return false;
    if (brandBuild() && !config().noRedBlueLightModel.isEmpty() && modelName == config().noRedBlueLightModel)
        return false;
    return channel(i)->redBlueLight;
}

bool YdDevParamWrap::supportRecordTag(int i) const
{
    const ChannelAbility *a = channel(i);
    if (!a)
        return false;
    if (a->recordTag == 2)
        return flag("support_record_tag");
    return a->recordTag == 1;
}

bool YdDevParamWrap::hasAlarmInput() const
{
    if (isHttpApi)
        return !config().noAlarmInputModels.contains(modelName);
    if (num("AlarmInNum") != 0)
        return true;
    for (int i = int(qBound<qint64>(0, num("AnalogChNum"), abilities.size())); i < abilities.size(); ++i)
        if (isIpChannel(i) && bit(abilities[i]->abilityBits, 9))
            return true;
    return false;
}

bool YdDevParamWrap::channelAbilityFlag52(int i) const { return !isHttpApi && channel(i) && channel(i)->sdkAbility52; }

bool YdDevParamWrap::supportFaceConfig() const
{
    if (isHttpApi)
        return flag("support_face_config");
    return !familyFlag && arrayBit(0, 6);
}

bool YdDevParamWrap::supportFaceFeature() const
{
    if (isHttpApi)
        return flag("support_face_config");
    return !familyFlag && arrayBit(0, 7);
}

bool YdDevParamWrap::supportHumanVehicleSearch() const
{
    if (isHttpApi)
        return flag("support_human_vehicle_search");
    return !familyFlag && arrayBit(1, 0);
}

bool YdDevParamWrap::supportIeDownSnap() const
{
    return isHttpApi ? flag("support_ie_down_snap") : arrayBit(0, 11);
}

bool YdDevParamWrap::supportAiFlag() const
{
    if (isHttpApi)
        return false;
    if (loginReply.value(QLatin1String("ControlBitArray")).toArray().isEmpty())
        return false;
    return arrayBit(3, 11) || modelGroupFlag;
}

bool YdDevParamWrap::supportNewRecordDetail() const
{
    return isHttpApi ? flag("support_playback_new_rec_detail") : bit(word("ControlBit2"), 7);
}

bool YdDevParamWrap::supportBackwardPlay() const
{
    if (isHttpApi)
        return flag("support_backward_play");
    return deviceKind != kIpcKind && bit(word("ControlBit2"), 1);
}

bool YdDevParamWrap::supportSmartRecord() const
{
    return isHttpApi ? flag("support_smart_record") : bit(word("ControlBit"), 28);
}

bool YdDevParamWrap::supportPirRecord() const
{
    if (isHttpApi)
        return flag("support_pir_record");
    const bool fromBit5 = settings().pirFromBit5 || (brandBuild() && deviceKind == kNvrKind);
    return bit(word("PageControl2"), fromBit5 ? 5 : 12);
}

bool YdDevParamWrap::supportFtpUpgrade() const
{
    if (isHttpApi)
        return flag("support_ftp_upgrade");
    const bool ok = num("RemoteFtpUpgradeSupport") != 0 && num("ISAdmin") != 0;
    if (ok)
        qDebug() << "support ftp upgrade";
    return ok;
}

bool YdDevParamWrap::supportHttpUpgrade() const
{
    if (brandBuild())
        return true;
    qDebug() << "support http upgrade 000 :" << word("ControlBit");
    const bool ok = bit(word("ControlBit"), 25);
    if (ok)
        qDebug() << "support http upgrade";
    return ok;
}

bool YdDevParamWrap::supportControlBit23() const { return isHttpApi || testControlBit(4, 23); }
bool YdDevParamWrap::supportControlBit41() const { return isHttpApi || testControlBit(4, 41); }
bool YdDevParamWrap::supportControlBit139() const { return isHttpApi || testControlBit(4, 139); }

bool YdDevParamWrap::supportControlBit2Flag() const
{
    if (isHttpApi || deviceKind != kIpcKind)
        return true;
    return bit(word("ControlBit"), 2);
}

bool YdDevParamWrap::supportPageControl2Bit3() const { return isHttpApi || bit(word("PageControl2"), 3); }

bool YdDevParamWrap::supportRemotePlayback() const
{
    return deviceKind == kIpcKind || reportedChannels > 0;
}

bool YdDevParamWrap::supportRemoteLog() const
{
    return isHttpApi || (bit(word("UserSetRight"), 4) && num("RemoteSearchLogFlag") != 0);
}

int YdDevParamWrap::ptzVersion() const
{
    if (isHttpApi)
        return 0;
    return loginReply.value(QLatin1String("autoFocus")).toObject().value(QLatin1String("PTZVersion")).toInt();
}

bool YdDevParamWrap::previewChannelCount(int *out) const
{
    const int preview = int(qBound<qint64>(INT_MIN, num("PreviewNum"), INT_MAX));
    if (preview == 0) {
        if (out)
            *out = int(qBound<qint64>(0, num("ChannelNum"), kMaxChannels));
        return false;
    }
    if (out)
        *out = (brandBuild() && config().previewEightModels.contains(modelName)) ? 8 : preview;
    return true;
}

bool YdDevParamWrap::isLimitedModel() const
{
    if (deviceKind != kLimitedKind || !brandBuild())
        return false;
    return !config().unlimitedLowTypes.contains(int(num("LowType")));
}

bool YdDevParamWrap::isListedModel() const
{
    if (!brandBuild())
        return false;
    return lowTypeGroupFlag || config().listedModels.contains(modelName);
}
