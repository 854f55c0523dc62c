#pragma once
// What a device and each of its channels can do, answered from the device
// information of the login and from per-channel ability reports. Devices of
// the maker's SDK protocol report bit words and binary channel records;
// devices with the HTTP JSON API report named keys and ability strings.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <bitset>

// Settings the queries consult. The brand build is the customer profile
// flag of the program's settings record (kBrandProfileFlag, read at each
// query through the customer flag lookup the program installs at start-up);
// `brand` here turns it on as well. The device-login mode is the program's
// own (DeviceLoginMode), read at each login. No setting of the program
// carries soundOpen, talkbackOff or pirFromBit5 yet: they stay off unless set
// here.
struct YdCapabilitySettings {
    bool brand = false;            // brand setting: model-specific answers
    bool playbackOption = false;   // written by init: playback option panels show their extra option
    bool soundOpen = false;        // compared with "sound" of HTTP-API devices
    bool talkbackOff = false;      // SDK devices never offer talk-back
    bool pirFromBit5 = false;      // PIR recording read from bit 5 of "PageControl2"
    bool deviceLoginMode = false;  // the program is logged in to one device
};

// Product data: model codes and model names some answers depend on. Empty
// tables leave every model flag false.
struct YdCapabilityConfig {
    struct ModelCode {
        int highType, lowType, flag;
    };
    QVector<ModelCode> modelTable;
    int extraModelFlags[2] = {-1, -1};
    int lowTypeGroupModelFlag = -1;
    int modelGroupFlags[4] = {-1, -1, -1, -1};
    int familyHighType = -1;
    QSet<QString> playbackOptionOffModels;  // HTTP-API models without the playback option
    QSet<QString> noAlarmInputModels;       // HTTP-API models without alarm inputs
    QSet<QString> listedModels;             // isListedModel under the brand setting
    QString noRedBlueLightModel;            // under the brand setting
    QSet<QString> previewEightModels;       // preview count 8 under the brand setting
    QSet<int> unlimitedLowTypes;            // isLimitedModel false for these (device kind 6)
};

class YdDevParamWrap : public QObject {
    Q_OBJECT
public:
    enum ChannelState : quint8 { Online = 2, Connecting = 3, Sleeping = 6, Privacy = 7, Offline = 255 };
    // A login reply is outside input: channel records beyond this many are
    // never created, whatever "ChannelNum" says.
    static constexpr int kMaxChannels = 1024;

    struct ChannelAbility {
        quint8 state = 0, recording = 0, videoLoss = 0, autoConnect = 0, motion = 0, alarmIo = 0, pir = 0,
               reportFlag = 0, maskBit = 0, reportByte = 0;
        qint32 reportValue = 0;
        quint32 abilityBits = 0;
        char names[2][16] = {};
        quint8 sdkAbility52 = 0, hideInstantPlayback = 0;
        qint32 recordTag = 0;
        quint8 fisheye = 0, faceAlarm = 0, mainStream = 0, subStream = 0, mobileStream = 0, fourthStream = 0,
               floodLight = 0, speaker = 0, talkHalf = 0, talkFull = 0, audioAlarm = 0, redBlueLight = 0,
               notAutoReconnect = 0, ptz = 0, ptz3D = 0, iris = 0, color = 0;
        qint32 channelNo = 0;
    };
    struct IntelligentAbility {
        quint8 crossCount = 0, heatMap = 0, fireDetect = 0, tempMeas = 0;
    };

    static YdCapabilitySettings &settings();
    static YdCapabilityConfig &config();
    // The customer profile flag of the brand build whose device-login pages
    // follow this model (the build with its own splash picture).
    static constexpr int kBrandProfileFlag = 2;
    // The brand build is on: its customer profile flag, or `settings().brand`.
    static bool brandBuild();

    explicit YdDevParamWrap(QObject *parent = nullptr);
    ~YdDevParamWrap() override;

    bool alarmInputValid = true;
    std::bitset<32> modelFlags;
    bool extraModelFlag = false;
    bool lowTypeGroupFlag = false;
    bool modelGroupFlag = false;
    bool familyFlag = false;
    bool firstStatusPending = false;
    int extraAbilityFlag = 0;
    QString deviceText;
    QList<ChannelAbility *> abilities;
    QList<IntelligentAbility *> intelligentAbilities;
    QString modelName;
    QJsonArray onvifServices;
    QJsonObject loginReply;
    int uiType = 3;
    int deviceKind = 0;
    int loginType = 0;
    bool playbackOptionFlag = true;
    bool isHttpApi = false;
    QJsonObject channelStatusJson;
    bool hasZeroChannel = false;
    // The channels of the last login reply ("ChannelNum", within the bound).
    int reportedChannels = 0;

    void init(int deviceKind, const QJsonObject &loginReply, int loginType, bool isHttpApi);
    void AnalysisAbilityArray(int channel, const QJsonArray &array);
    void applyIntelligentAbilities(int channel, const QJsonArray &array);
    // The channel's intelligent abilities name cross counting (heat maps);
    // false for an index out of range.
    bool supportCrossCount(int channel) const;
    bool supportHeatMap(int channel) const;
    void applyChannelAbilities(const QJsonArray &json);
    void applyChannelParams(const QJsonObject &reply);
    void applyChannelStatus(const QJsonObject &json);
    void setAllChannelStates(quint8 state);
    bool testControlBit(int word, int n) const;
    QString passwordScheme() const;
    bool httpsPort(quint16 *out) const;
    bool hasHttpApiVersion() const;

    // Channel queries.
    int channelState(int i) const;
    int channelStatus(int i) const;
    int hideInstantPlayback(int i) const;
    bool isIpChannel(int i) const;
    bool isZeroChannel(int i) const;
    bool reportBit(int i, int code) const;

    // Capability queries.
    int autoReconnect(int i) const;
    bool supportSound() const;
    bool supportTalk(int i) const;
    bool supportTalkback() const;
    // How a talk with channel `i` (or with the whole device, i = -1) is
    // opened: the talk mode text ("old mode", "analogue audio", "half
    // duplex", "full duplex", or empty) and the talk kind: 1 half and 2 full
    // duplex talk with an IP channel, 4 analogue audio of a recorder channel
    // (device talk naming the channel), 3 a camera's own talk and 0 a
    // recorder's whole-device talk (device talk without a channel), -1 none.
    void talkMode(QString &text, int &kind, int i) const;
    bool isFishEye(int i) const;
    bool supportFourthStream(int i) const;
    bool supportFloodLight(int i) const;
    bool supportMobileStream(int i) const;
    bool supportSubStream(int i) const;
    bool supportPtz(int i) const;
    bool supportPtz3D(int i) const;
    bool supportPtzControl(int i) const;
    bool supportColor(int i) const;
    bool supportAudioAlarm(int i) const;
    bool supportRedBlueLight(int i) const;
    bool supportRecordTag(int i) const;
    bool hasAlarmInput() const;
    bool channelAbilityFlag52(int i) const;
    bool supportFaceConfig() const;
    bool supportFaceFeature() const;
    bool supportHumanVehicleSearch() const;
    bool supportIeDownSnap() const;
    bool supportAiFlag() const;
    bool supportNewRecordDetail() const;
    bool supportBackwardPlay() const;
    bool supportSmartRecord() const;
    bool supportPirRecord() const;
    bool supportFtpUpgrade() const;
    bool supportHttpUpgrade() const;
    bool supportControlBit23() const;
    bool supportControlBit41() const;
    bool supportControlBit139() const;
    bool supportControlBit2Flag() const;
    bool supportPageControl2Bit3() const;
    bool supportRemoteLog() const;
    // Recordings of the device can be played back remotely: always for a
    // camera (its own card), for a recorder once it has a channel to record.
    bool supportRemotePlayback() const;
    int ptzVersion() const;
    bool previewChannelCount(int *out) const;
    bool isSpecialModel() const { return modelGroupFlag; }
    bool isLimitedModel() const;
    bool isListedModel() const;
    bool isIpc() const { return deviceKind == 4; }

signals:
    // Emitted by the ability and status updates here and by the device report
    // parsing; the device record connects to them once at construction.
    void updateChState(int chNo, int type);
    void updateFloodLight(QJsonObject val);
    void updatePTZIpcStat(QJsonObject val);
    void updateLoginForbidIP(QJsonObject val);
    void updateHddStatus(QJsonObject val);
    void httpUgradeInfo(QJsonObject val, bool bpop);
    void updateHddAlarm(int type, int state, QDateTime AlarmTime);
    void updateJsonAlarmData(QJsonObject obj);
    void videoLossReq(bool bLost, int chNo);
    void updateUpgradeStatus(QJsonObject val);
    void FtpNewVersFlagSig(bool b);
    void queryDevStatus();
    void hddAlaramSig(int status, bool refreshGroups);
    void GroupParamChanged(QJsonObject val);

private:
    const ChannelAbility *channel(int i) const;
    qint64 num(const char *key) const;
    bool flag(const char *key) const;
    quint32 word(const char *key) const;
    bool arrayBit(int element, int bit) const;
    void applyOneChannelAbility(int i, const QJsonObject &item);
};
