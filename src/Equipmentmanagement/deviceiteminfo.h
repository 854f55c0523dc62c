#pragma once
// The live object of one configured device: its stored row, the state of its
// connection, what the device reported at login, and the objects that serve
// it while it is logged in (device object, capability model, HTTP client and
// serial request queue). GUI thread only; results of other threads arrive as
// posted events (customEvent) or queued signals.

#include "httpobj.h"
#include "dbrecords.h"
#include "ydupgrade.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <QStringList>
#include <QVector>

class DeviceEventRelay;
class DeviceReportHandler;
class FaceOperateObj;
class QDevDataEvent;
class QTimer;
class YdDevParamWrap;
class YdNetworkSerial;
class ydChannelData;
class devBase;
class ydDev;

// Connection status codes of a device record.
namespace DevConnStatus {
enum : int {
    NotLoggedIn = -1,
    Connecting = 0,
    Online = 1,
    Offline = 2,
    UnknownError = 3,
    UserLoggedIn = 4,
    WrongPassword = 5,
    NoRight = 6,
    IpFiltered = 7,
    MaxUser = 8,
    UserDisabled = 9,
    ForceChangePassword = 10,
    ForceClose = 11,
    AddressLocked = 12,
    P2pMode = 13,
    RelayMode = 14,
    FirstLogin = 15,
    LoginFailedOrBlocked = 16,
    IllegalParam = 17,
    LanMode = 18,
    MediaDisabledInAuto = 19,
    ApiVersionRefused = 20,
    NotActivated = 21,
};
}

// The device-side user rights of device-login mode, read from the login
// information (each word a bit mask of 32 channels).
struct DeviceUserRights {
    quint32 previewChannel = 0;
    quint32 playBackChannel = 0;
    quint32 backupChannel = 0;
    quint32 ptzControlChannel = 0;
    bool userPreview = false;
    bool userPlayBack = false;
    bool userBackup = false;
    bool userPtzControl = false;
    quint32 previewChannelEx[8] = {};
    quint32 playBackChannelEx[8] = {};
    quint32 backupChannelEx[8] = {};
    quint32 ptzControlChannelEx[8] = {};
};

// Login types 6 and 7 are OEM variants served by the maker's SDK (0).
extern "C" int map_login_type(int loginType);

// Used by the device web API members at the end of the class.
class DeviceAiReplyReceiver;
class QNetworkAccessManager;
class QNetworkReply;

class DeviceIteminfo : public QObject, public HttpSessionOwner {
    Q_OBJECT
public:
    explicit DeviceIteminfo(bool createConnections = true, QObject *parent = nullptr);
    ~DeviceIteminfo() override;

    // Wires the capability model, timers and the device list once per object.
    void CreateConnection();
    // Takes the stored columns of a device table row.
    void loadFromRecord(const YdDeviceRecord &row);

    // ---- login, status, success and logout ----
    void login(bool reserved = true, bool needQueryInfo = true, const QString &id = QString());
    void logout(bool delayLogin = false, bool resetLoginInfo = false, bool storeDelay = false,
                bool resetStatus = false);
    void updateLoginInfo(const QJsonObject &report);
    void updateInfoByOthers(const QString &statusText, DeviceIteminfo *owner);
    void updateInfoBySuccess(const QJsonObject &info, DeviceIteminfo *owner);
    void firstLogin(const QJsonObject &info);
    bool updateChannels(int channelNum, int analogNum);
    void updateDevLoginChannels(int chNo, int type, bool fromAbility);
    DeviceUserRights deviceUserRights() const;
    void startDevLockTimedown();
    void stopDevLockTimedown();
    void startReloginTimer();
    // One second of the account-lock countdown; the re-login timer's end.
    void lockTick();
    void reloginTimeout();
    void analyseLoginRangeInfo(const QJsonObject &obj);
    void logoutDevice(int reason, bool *busy);
    // The login JSON that login() hands to the device object (compact text).
    QByteArray buildLoginJson(const QString &id);

    // ---- accessors ----
    bool isOnline() const;
    bool isIpc() const { return m_devType == 4; }
    bool isP2pLogin() const { return m_p2pType >= 1 && m_p2pType <= 12; }
    int sdkType() const { return map_login_type(m_loginType); }
    bool usesOwnPlayer() const;
    bool abilityPageFlag() const;
    int channelState(int i) const;
    ydChannelData *channelAt(int i) const;
    QString statusText() const;
    QString failureText() const;
    QString kindText() const;
    QString normalizedAddress(const QString &other = QString()) const;
    QString p2pIdText() const { return m_p2pId.left(40); }
    QString qrcodeText() const { return m_qrcode; }
    static QString timeZoneText(const QDateTime &t);
    // Readers of device answers, pure over the answer's bytes.
    // The light HTTP session's answer to the ONVIF ability query: the reply
    // object when it parses and reports success, else an empty object.
    static QJsonObject onvifAbilityReply(const QByteArray &reply);
    // The abilities of the first channel in such a reply's "http_body".
    static QJsonArray onvifAbilitiesOf(const QJsonObject &reply);
    // The customer number of the device's media port page; false when the
    // page names none.
    static bool customerIdOf(const QByteArray &page, int *id);
    // The channel name records of the OSD query's answer; false when it is
    // not a list.
    static bool channelOsdNames(const QByteArray &payload, QJsonArray *names);
    // The name channel `index` has in those records; false when it has no record.
    static bool deviceChannelName(const QJsonArray &names, int index, QString *name);
    bool isSpecialVpg() const;
    QStringList defaultChannelNames() const;
    void channelRecords(QList<ydChannelData *> &list, int chNo) const;
    void setStatus(int code);
    // Per face (plate) group whether its live alarms reach the operator.
    void setAiGroupMap(const QMap<qint64, bool> &map) { m_faceAlarmGroups = map; }
    void setAiGroupMap2(const QMap<qint64, bool> &map) { m_plateAlarmGroups = map; }
    void stopUpgradeWait();
    bool isRelayExemptModel(bool deviceLoginMode) const;
    ydDev *connection() const { return m_conn; }
    // The receiver the current device object reports to; null while logged out.
    DeviceEventRelay *eventRelay() const { return m_relay; }
    YdDevParamWrap *paramWrap() const { return m_paramWrap; }
    // The parser of the device's reports, made with the first report (or
    // this first look) after CreateConnection: a site of hundreds of devices
    // that are not logged in then wires none of them at start-up.
    DeviceReportHandler *reportHandler();
    // A binary status report (by its code) and a pushed JSON message (by its
    // message type) of the device, handed to the parser.
    void passReportToParamWrap(int code, const QByteArray &bytes);
    void passMessageToReportHandler(int type, const QJsonObject &json);
    httpObj *httpClient() const { return m_httpObj; }
    // The device's web API access: 0 http, 1 https, 2 none ("media").
    int apiProtocol() const { return m_portType; }
    // Where the recorder files its cross-counting statistics: 1 its
    // "chn_intelligent_analysis" page, 0 "ai_cc_statistics".
    int reportPageKind() const { return m_chnIntelligentAnalysis ? 1 : 0; }
    YdNetworkSerial *serialQueue() const { return m_serial; }

    // Process-wide tables of P2P kinds and OEM types (built on first use).
    static const QStringList &p2pTypeTable();
    static const QStringList &oemTypeTable();
    // The client id every login of this process registers with.
    static QString registerUid();

    // What the HTTP client reads of this record at every request.
    HttpSessionInfo httpSessionInfo() const override;

protected:
    void customEvent(QEvent *e) override;

public slots:
    void updateDevLoginStatus(const QJsonObject &obj);
    void ResetLoginCurDev(bool bDelayLogin = false, bool resetRecoverPwd = false, bool bNeedChange = true);
    void ResetLoginDev();
    void GetAlarmSubscribe(const QJsonObject &obj) { m_alarmConfig = obj; }

signals:
    void sendSwitchStatus(int status);
    void updateSwitchPortStatus();
    void loginSuccess();
    void sendHttpObjsig(int index, QJsonObject obj);
    void updateChannelNumAndDevType(DeviceIteminfo *dev, bool update);
    void sendConnectStatus(int status, bool secondLogin, int type);
    void webConnectstatus(int status);
    void updateListItemIcon(int state);
    void AlarmRptSgl(quint16 code, void *data, uint length);
    void openPreviewForDevLogin(int chNo);
    void DevLogout(qulonglong id, int reason);
    void upgradeByDevLogin(QJsonObject obj, bool pop);
    void updateProcessBar(QJsonObject obj);
    void ftpUpgrade(quint8 state);
    void updateFloodLightBtnStatus(QJsonObject obj);
    void FtpUpgradeData(QJsonObject obj);
    void devLoginCancel(void *conn);
    void faceLinkStatus(QJsonObject obj);
    void faceWebParam(QDevDataEvent *event);
    void supportFaceAlarm();
    void AttendanceSearchFail();
    void ParseUsbJsonData(bool ok);
    void SetUsbJsonData(bool ok);
    void UpdataDevLogin(int status, qulonglong id);
    void setRelayModeStream(bool on);
    void SendOSDChannelInfo(QJsonObject obj, int res);
    void SendOSDChannelRes(QJsonObject obj, int res);
    void upgradeOnline();
    void encInitPasswordApi(int passwordEnc);
    void stopHttpClientOnvifParam(QJsonObject obj);
    void AlarmConfigRefresh(QJsonObject obj);
    void SendHttpLpdDataBaseInfo(QJsonObject obj, int res);
    void upgradeOver(qulonglong id);
    void SendGetMobiledevInfo(QJsonObject obj);
    void SendSetMobiledevInfo(QJsonObject obj);
    void sendGetArmInfo();
    // An arming query the device did not answer with its state.
    void sendGetArmInfoFailed();
    // The device's answer to an arming set: false when it refused or failed.
    void sendSetArmResult(bool ok);
    void sendUserResq(DeviceIteminfo *dev, int index, QJsonObject obj, int res);
    // Replies of the device HTTP API, routed by request index.
    void sendHttpObjSigAISceneCC(int index, QJsonObject obj, int res);
    void sendHttpObjSigAlarmWidget(int index, QJsonObject obj, int res);
    void sendHttpObjSigChangeGroup(int index, QJsonObject obj, int res);
    void sendHttpObjSigConfig(int index, QJsonObject obj, int res);
    void sendHttpObjSigCognition(int index, QJsonObject obj, int res);
    void sendHttpObjSigSceneCountWidget(int index, QJsonObject obj, int res);
    void sendHttpObjSigSetupWidget(int index, QJsonObject obj, int res);
    void sendHttpObjSigVideoSetting(int index, QJsonObject obj, int res);
    void sendHttpObjSigPreviewPTZ(int index, QJsonObject obj, int res);
    void sendLightAudioSetting(int index, QJsonObject obj, int res);
    void sendPlayBackPic(int index, QJsonObject obj, int res);
    void sendPicimage(int index, QJsonObject obj, int res);
    void sendRemoteLog(int index, QJsonObject obj, int res);
    void sendSearchTagPlayBack(int index, QJsonObject obj, int res);
    void sendDelTagPlayBack(int index, QJsonObject obj, int res);
    void sendModifyTagName(int index, QJsonObject obj, int res);
    void sendAddTagName(int index, QJsonObject obj, int res);
    void sendGetPreviewTime(int index, QJsonObject obj, int res);
    void sendGetPreviewTime(int index, QJsonObject obj, int res, qlonglong param);
    void sendGetPreviewTimeSeq(int index, QJsonObject obj, int res);
    void sendGetPicRecordByMonth(int index, QJsonObject obj, int res, qlonglong param);
    void sendGetTagRecordByMonth(int index, QJsonObject obj, int res, qlonglong param);
    void sendSetEventLockState(int index, QJsonObject obj, int res);
    void sendGetReordDevTime(int index, QJsonObject obj, int res, qlonglong param);
    void sendSwitchRemoteSetting(int index, QJsonObject obj, int res);
    void sendSwitchStatusInfo(int index, QJsonObject obj, int res);
    // The switch pages' requests posted with a number of their own (the
    // status dialog's polls and resets, the settings dialog's and the
    // sub-device upgrade dialog's requests): their replies, failed or not, come here with it and
    // reach none of the windows listening for those indices.
    void sendSwitchPollReply(int index, QJsonObject obj, int res, qlonglong poll);
    void sendGetPasswordRuleRes(int index, QJsonObject obj, int res);
    void sendGetRangeRes(int index, QJsonObject obj, int res);
    void sendGetPublicKeyRes(int index, QJsonObject obj, int res);
    void SetEncyPwdSuccess(int index, QJsonObject obj, int res);
    void getRecoverPwdRangeRes(int index, QJsonObject obj, int res);
    void sendGetPbkSetRecvoerPwd(int index, QJsonObject obj, int res);
    void sendGetCertificate(int index, QJsonObject obj, int res);
    void recvSetRecoverPwd(int index, QJsonObject obj, int res);
    void getRecoverPwdAuthRangeRes(int index, QJsonObject obj, int res);
    void RecoverPwdAuthRes(int index, QJsonObject obj, int res);
    void GetSaltRecvoerPwdSetRes(int index, QJsonObject obj, int res);
    void SetRecoverPwdAuthRes(int index, QJsonObject obj, int res);
    void getDevChannelInfo(int index, QJsonObject obj, int res);
    void GetHttpObjSigPreviewManualAlarm(int index, QJsonObject obj, int res);
    void SetHttpObjSigPreviewManualAlarm(int index, QJsonObject obj, int res);
    void sendLPDetectHttpObjSig(int index, QJsonObject obj, int res);
    void searchPlateRes(int index, QJsonObject obj, int res);
    void getPlateByIndexRes(int index, QJsonObject obj, int res);
    void getPlateByIdRes(int index, QJsonObject obj, int res);
    void stopPlateSearchRes(int index, QJsonObject obj, int res);
    void searchPicbyID(int index, QJsonObject obj, int res);
    void LicensePlateMonthRes(int index, QJsonObject obj, int res, qlonglong param);
    void SearchAISceneFaceCount(int index, QJsonObject obj, int res);
    void sendPromptsPageRes(int index, QJsonObject obj, int res);
    void addPlatePicRes(int index, QJsonObject obj, int res);
    void SendHttpZeroChnInfo(int index, QJsonObject obj, int res);
    void SendHttpkomandInfo(int index, QJsonObject obj, int res);
    void SendHttpDevInfo(int index, QJsonObject obj, int res);
    void sendftpUpgradeInfo(int index, QJsonObject obj, int res);
    void SendHttpLightInfo(int index, QJsonObject obj, int res);
    void SendDeviceConfig(int index, QJsonObject obj, int res);
    void sendVoiceChangeInfo(int index, QJsonObject obj, int res);
    void FaceMonthSearchReq(int index, QJsonObject obj, int res, qlonglong param);
    void RepeatorMonthSearchReq(int index, QJsonObject obj, int res, qlonglong param);
    void EmapTrackMonthSearchReq(int index, QJsonObject obj, int res, qlonglong param);
    void FaceMonthComparisonReq(int index, QJsonObject obj, int res, qlonglong param);

private:
    void setConnStatus(int code);
    void announceOffline();
    void channelRowsStored(const QString &generation, bool ok);
    void insertNewChannelRows();
    void handleDeviceInfoAnswer(const QByteArray &payload);
    void handleHttpClientReply(QDevDataEvent *e);
    void handlePushMessage(QDevDataEvent *e);
    void handleLoginStatusEvent(QDevDataEvent *e);
    int newChannelStreamType() const;
    bool newChannelRelayFlag(int index) const;
    void closeOwnSessions();
    void handOverForDestruction(devBase *conn);
    void startFollowUpRequests(int kind);
    // Hand-overs to the HTTP API, information, upgrade, push-message and
    // channel-name handling of the record.
    void postRequest(const QString &path, const QJsonObject &body, int index);
    void postRecoverPasswordRange();
    void queryDevInfoNow(bool &update);
    void askCustomerNumber();
    void askOnvifAbilities();
    void compareVersionAfterInfo();
    void channelOsdAnswer(const QByteArray &payload, int result);
    void pushDeviceMessage(int type, const QJsonObject &obj);
    void connectReportHandler();

    // Rows of new channels handed to the database thread (copies it owns).
    struct ChannelRowsJob {
        QList<YdChannelRecord> rows;
        bool ok = true;
    };
    // Answers of other threads reach the record only while it lives.
    struct RecordLife {
        QMutex mu;
        QObject *record = nullptr;
    };
    std::shared_ptr<ChannelRowsJob> m_channelRowsJob;
    int m_channelRowsGeneration = 0;
    std::shared_ptr<RecordLife> m_life;
    // Receiver of the current device object's reports (deviceeventrelay.h).
    DeviceEventRelay *m_relay = nullptr;
    // The SDK session of the AI and picture requests (m_httpClientSession):
    // ended (its link closed, its open refused or a send lost), opened again
    // and not yet confirmed by the device, and the messages that wait for
    // that confirmation.
    bool m_faceSessionEnded = false;
    bool m_faceSessionOpening = false;
    QList<QByteArray> m_faceSessionWaiting;
    // Every request out on the session is lost: its askers hear of it now.
    void faceSessionEnded();
    void faceSessionOpened();

public:
    // ---- the record (stored columns, connection state, login results) ----
    int m_p2pType = 0;
    int m_oemType = 0;
    int m_loginType = 0;
    int m_idType = 0;
    int m_devType = 10;
    int m_onlineState = 2;
    int m_connStatus = -1;
    int m_previewNum = 0;
    bool m_autoOpenPreview = true;
    bool m_checked = false; // row check box of the device list
    bool m_firstLoginPending = false;
    bool m_connectionsCreated = false;
    bool m_hasP2pId = false;
    bool m_loggedIn = false;
    bool m_encode = true;
    bool m_isVirtual = false;
    bool m_needQueryInfo = false;
    bool m_hasPreviewNum = false;
    bool m_secondLogin = false;
    bool m_offlineAnnounced = true;
    bool m_supportFaceOp = false;
    qint64 m_id = 0;
    qint64 m_groupId = 0;
    uint m_channelNum = 0;
    int m_analogNum = 0;
    int m_magicChannelNum = 0;
    quint16 m_port = 0;
    quint16 m_webPort = 0;
    quint16 m_mediaPort = 0;
    qint64 m_devTypeCode = 0;
    QString m_name;
    QString m_address;
    QString m_equipmentType;
    QString m_agreementText;
    QString m_user;
    QString m_password;
    QString m_ddnsServer;
    QString m_p2pId;
    QString m_loginTime;
    ydDev *m_conn = nullptr;
    YdDevParamWrap *m_paramWrap = nullptr;
    // Reads the device's reports into m_paramWrap's channel records (child of m_paramWrap).
    DeviceReportHandler *m_reportHandler = nullptr;
    FaceOperateObj *m_faceOperate = nullptr;
    QJsonObject m_loginInfo;
    QJsonObject m_faceLinkStatus;
    void *m_faceAlarmSession = nullptr;
    void *m_httpClientSession = nullptr;
    QList<ydChannelData *> m_channels;
    QList<ydChannelData *> m_existingChannels;
    int m_ftpUpgradeState = 0;
    QTimer *m_lockTimer = nullptr;
    QTimer *m_reloginTimer = nullptr;
    QTimer *m_upgradeWaitTimer = nullptr;
    void *m_upgradeSession = nullptr;
    ydUpgrade m_upgrade;
    int m_relayMode = 0;
    int m_closeCount = 0;
    QJsonDocument m_channelOsdDoc;
    QList<ydChannelData *> m_newChannels;
    httpObj *m_httpObj = nullptr;
    QString m_loginLimitCount = QStringLiteral("5");
    QString m_lockSeconds = QStringLiteral("30");
    // AI support flags of the login information.
    bool m_supportAiCc = false;
    bool m_supportHeatMap = false;
    bool m_supportHumanVehicleSearch = false;
    bool m_supportFaceAttribute = false;
    bool m_supportAiPidlcd = false;
    bool m_supportFaceAttendance = false;
    bool m_supportCcScenario = false;
    bool m_supportRecordTag = false;
    bool m_supportLicensePlate = false;
    bool m_supportSetMobiledev = false;
    bool m_supportEventchkSnap = false;
    bool m_supportDisarming = false;
    bool m_supportDisarmNewApi = false;
    int m_aiPlaybackStreamType = 0;
    QJsonObject m_alarmConfig;
    int m_armState = -1;
    QString m_realIpOrId;
    QString m_realIp;
    int m_realPort = 0;
    QString m_token;   // HTTP API session token: never logged, never in events
    QString m_cookie;  // HTTP API session cookie: never logged, never in events
    int m_portType = 2;
    int m_loginPortType = 3;
    int m_customerId = -1;
    bool m_enableHttpCheck = true;
    // The operator let this device answer a Basic challenge (the password in
    // clear) on links without TLS; off unless set for the device.
    bool m_basicAuthAllowed = false;
    QString m_mac;
    bool m_offlineAlarmArmed = false;
    int m_passwordEnc = 0;
    int m_supportRecoverPassword = 0;
    int m_useRecoverPassword = 0;
    int m_passwordMaxLen = 15;
    int m_passwordMinLen = 8;
    bool m_ipcByLogin = false;
    bool m_supportManualAlarm = false;
    bool m_checkSelPortType = false;
    bool m_acceptGzip = false;
    QString m_version;
    bool m_delayLogin = false;
    // The upgrade's timers, made when an upgrade first starts one of them
    // (after CreateConnection; null before): a device that is never upgraded
    // holds none. Stopping a timer that does not exist yet has nothing to do.
    QTimer *ftpProgressTimer();
    QTimer *upgradeTimeoutTimer();
    QTimer *upgradeRefreshTimer();
    QTimer *m_ftpProgressTimer = nullptr;
    // The names of the device's face and plate groups, by group id (64-bit).
    QMap<qint64, QString> m_aiGroupMap;
    QMap<qint64, QString> m_aiGroupMap2;
    // The groups as the device sent them, and their alarm switches.
    QMap<qint64, QJsonObject> m_faceGroups;
    QMap<qint64, QJsonObject> m_plateGroups;
    QMap<qint64, bool> m_faceAlarmGroups;
    QMap<qint64, bool> m_plateAlarmGroups;
    uint m_sysChannelNum = 0;
    int m_batchUpgradeState = 0;
    bool m_recover_password_show = false;
    QTimer *m_upgradeTimeoutTimer = nullptr;
    QTimer *m_upgradeRefreshTimer = nullptr;
    bool m_activationPwd = false;
    bool m_synActivationPwdEnable = false;
    bool m_hasDefaultConnectPwd = false;
    bool m_hasSystemDefaultPwd = false;
    bool m_autoLogin = false;
    bool m_recoverPwdNeedAuth = false;
    bool m_setRecoverPwdFlag = false;
    bool m_setRecoverPwdEnable = false;
    QString m_vpg;
    bool m_enabled = true;
    QString m_qrcode;
    YdNetworkSerial *m_serial = nullptr;
    // The callers of the arming sets in flight, oldest first.
    std::deque<std::function<void(bool)>> m_armSetWaiters;

    // ---- device HTTP API, information, arming, upgrade, push, channel names ----
public:
    // Requests and reply routing. A reply finds its consumer by request index
    // alone, through one table of index ranges (deviceiteminfo_routes.cpp).
    using HttpReplyHandler = void (DeviceIteminfo::*)(int index, QJsonObject obj, int res);
    struct HttpRoute {
        int first;
        int last;
        HttpReplyHandler handler;
    };
    static const QVector<HttpRoute> &httpRoutes();
    static HttpReplyHandler httpRouteFor(int index);
    using HttpParamReplyHandler = void (DeviceIteminfo::*)(int index, QJsonObject obj, int res, qlonglong param);
    static HttpParamReplyHandler httpParamRouteFor(int index);
    // Whether the param route of `index` also takes the replies the client
    // gave up on, which come without the caller value (it is echoed inside).
    static bool paramRouteTakesLostReplies(int index);
    // Month replies (144 pictures, 145 tags of the playback tabs; 207 plates,
    // 250 faces, 251 people and vehicles, 252 repeat visitors, 274 the map
    // tracking page) carry the caller record of the page that asked; every
    // page listening to this record sees each reply. The page that asked
    // takes the record while its reply is handed out (true: it is now the
    // page's to free); a record no one took (its asker has gone, or moved to
    // another recorder) is freed here once the reply has been handed out,
    // whoever else listens.
    bool takeCallerObject(int index, qlonglong param);
    // How many receivers listen for the replies of `index` posted with a
    // caller record (0 for an index without such replies).
    int callerReplyListeners(int index) const;
    // Queues a request to go out after those before it; false when the
    // device has no queue to take it (not logged in over HTTP), and then no
    // answer comes.
    bool postHttpRequest(const QString &path, const QJsonObject &body, int index, int timeout = 20);
    void removeQueuedRequests(int index, const QString &msgId = QString());
    // A queued request the HTTP client refused to send: its poster gets the
    // failure reply (empty, transport result 2) it would get from a time-out,
    // from the event loop, without advancing the queue.
    void answerRefusedRequest(int index, const QJsonObject &body);
    // Whether replies of `index` go to an AI request hub: their failures
    // carry the request that failed, so the hub can name it.
    static bool routesToAiHub(int index);
    void resetConnection();
    // The record's own AI request hub as far as reply routing is concerned.
    void setAiReplyReceiver(DeviceAiReplyReceiver *receiver) { m_aiReplyReceiver = receiver; }

    // Device information and capabilities.
    void queryHttpBaseInfo(int code);
    void queryHttpSystemInfo(int code);
    static void HttpCallBackOnvifAbilities(const char *reply, void *context);
    void analyzeinformation(int index, QJsonObject obj, int res);
    void analyzeAIconfig(int index, QJsonObject obj, int res);
    void analyzeSwitchDevTime(int index, QJsonObject obj, int res);
    void devicePageSlot(int index, QJsonObject obj, int res);
    // The shared slot of the first firmware checks after login (all records).
    static QDateTime &firmwareCheckSlot();

    // Arming, disks and disk alarms.
    // `done` (optional) gets the device's answer to this very set: the sets
    // of a record go out one at a time through its queue, so the answers come
    // in the order of the sets. A set that cannot be sent fails at once
    // (from the event loop, never inside this call).
    void setDisarming(bool disarm, std::function<void(bool)> done = nullptr);
    // Ends every set still waiting for its answer as failed (logout: their
    // answers will not come).
    void failPendingArmSets();
    void refreshArmInfo();
    void analysisArmInfo(int index, QJsonObject obj, int res);
    void diskInfoReply(int index, QJsonObject obj, int res);
    QString hddStatusText(int status) const;
    bool throttleDiskLog(const QString &text, int logType);
    void onDeviceError(const QJsonObject &json);

    // Firmware upgrade check and progress.
    bool requestUpgradeCheck(bool automatic, int index);
    // The operator's check (device list, title bar, the device's web page):
    // takes over the record's own check under way, or asks the device anew.
    // True when an answer is awaited; it opens the prompt or tells the failure.
    bool startOperatorUpgradeCheck();
    void upgradeReply(int index, QJsonObject obj, int res);
    void showCheckVersionError(const QString &reason);
    void showUpgradeInfo(const QJsonObject &summary, bool popup, int index, bool fromPreview);
    int checkFirmwareUpgrade(bool bPreview);
    void requestUpgradeKey();
    void startUpgrade(bool flag);
    void startFileUpgrade(const QString &filePath);
    void stopFileUpgrade(const QString &text);

    // Device push, USB and light messages.
    void setAutoOpenPreview(bool on);
    void RecvSubscribe(int index, QJsonObject obj, int res);
    static void UsbQueryCallBack(const char *reply, int length, void *device);
    static void UsbControlCallBack(void *request, const char *reply, int length, void *device);
    // Both return the number of the session they started (counting up from 1),
    // which the asker gives back to close that session and no later one.
    quint64 getOnvifLightParam(void (*callback)(const char *, void *), void *context);
    quint64 setOnvifLightParam(const QJsonObject &settings, void (*callback)(const char *, void *), void *context);
    bool sendFaceSessionMessage(const char *bytes, int length);

    // Channel names and OSD.
    QString channelName(uint index) const;
    // The channel information of the last channel OSD reply: one member per
    // channel name (channelName), with its "reason" when the channel is not
    // usable.
    const QJsonObject &channelInfo() const { return m_osdChannelInfo; }
    int maxChannelNameLength(uint index) const;
    void queryChannelOsd(bool readNames);
    void queryOsdForPage(const QJsonObject &body, bool forPage);
    void setChannelOsd(const QJsonObject &body);
    void channelConfigSlot(int index, QJsonObject obj, int res);
    void analyzeChnNameInfo(int index, QJsonObject obj, int res);
    void SetChnNameInfo(int index, QJsonObject obj, int res);
    void applyDeviceChannelNames();
    void pushChannelNames(const QList<ydChannelData *> &channels);
    // The channels renamed since the last write of their names: kept by id,
    // since a channel may be deleted before the device's reply comes.
    void setRenameList(const QList<ydChannelData *> &channels);
    QList<ydChannelData *> renamedChannels();

public slots:
    // Also called by name from the login success and event dispatch.
    bool queryDevInfo(bool &update);
    void queryOnvifAbility();
    void getCustomerName();
    void dispatchDeviceMessage(int type, const QJsonObject &json);
    // Result of the channel OSD parameter page of the maker's SDK.
    void channelOsdQueryResult(QByteArray payload, int result);
    void recHttpResp(int index, QJsonObject obj, int res);
    // The routing of recHttpResp without the queue's advance.
    void routeHttpReply(int index, const QJsonObject &obj, int res);
    void recHttpRespWithParam(int index, QJsonObject obj, int res, qlonglong param);
    void recvStopHttpClientOnvifParam(QJsonObject obj);
    void queryDevStatusReq();
    void updateGroupParamReq(QJsonObject obj);
    void analysisDevSystemConfigInfo(QJsonObject obj, int res);
    void analysisChannelNameRange(int index, QJsonObject obj, int res);
    void addHddAlarm(QJsonObject Data);
    void onHddAlarm(int status, bool refreshGroups);
    int getHddStatus(int Status);
    void recvFtpUpgradeInfo(QJsonObject json, bool bPreview);
    void recvFtpUpgradeInfo(QJsonObject json) { recvFtpUpgradeInfo(json, false); }
    void getftpUpgradeProgress();
    void stopftpTimer();
    void compareVersion();
    void upgradeStatusRsp(int number, int code);
    void upgradeProgress(int number, int value);

public:
    // Adapters of the routing table: consumers whose shape differs from
    // (index, obj, res).
    void routeOsdChannelReply(int index, QJsonObject obj, int res);
    void routeOsdSetReply(int index, QJsonObject obj, int res);
    void routeGlobalAiReported(int index, QJsonObject obj, int res);
    void routeOwnAi(int index, QJsonObject obj, int res);
    void routeGlobalAiSilent(int index, QJsonObject obj, int res);
    void routeSwitchBroadcast(int index, QJsonObject obj, int res);
    void routeAddTagName(int index, QJsonObject obj, int res);
    void routeLoginRange(int index, QJsonObject obj, int res);
    void routeRecoverRange(int index, QJsonObject obj, int res);
    void routeRecoverSet(int index, QJsonObject obj, int res);
    void routeWebLogout(int index, QJsonObject obj, int res);
    void routeSwitchBase(int index, QJsonObject obj, int res);
    void routeLpdDataBase(int index, QJsonObject obj, int res);
    void routeDevInfo(int index, QJsonObject obj, int res);
    void routeSystemConfig(int index, QJsonObject obj, int res);
    void routeGetMobiledev(int index, QJsonObject obj, int res);
    void routeSetMobiledev(int index, QJsonObject obj, int res);
    void routeUserResq(int index, QJsonObject obj, int res);
    void routePreviewTime(int index, QJsonObject obj, int res);

private:
    // The caller record of the month reply being handed out, if any.
    struct CallerDelivery {
        int index;
        qlonglong param;
        bool taken;
    };
    CallerDelivery *m_callerDelivery = nullptr;

    void startFirmwareCheckNow();
    void refreshChannelRecords();
    void finishChannelNameRead(bool changed);
    void raiseDiskAlarm(int status, const QString &serial);
    void runUpgradeDialog(int layout, const QJsonObject &summary, bool withProgress, const QString &progressText);

public:
    // State of these parts (GUI thread only).
    DeviceAiReplyReceiver *m_aiReplyReceiver = nullptr;
    bool m_httpInfoAnswered = false;     // the base information reply arrived
    bool m_channelConfigPage = false;    // the device has the "Channel Config" page
    bool m_chnIntelligentAnalysis = false;
    QJsonArray m_aiMenu;                 // "sub" list of the device's "AI" menu
    QJsonArray m_onvifAbilities;
    void *m_onvifHttpSession = nullptr;  // SDK HTTP-client session of the ONVIF ability and light requests
    // Ability replies queued by the callback and not yet taken, and how many
    // of them belong to a session closed before its answer was taken.
    QAtomicInt m_onvifRepliesQueued;
    int m_onvifRepliesToDrop = 0;
    // Stops the session (waiting for a running callback) and forgets it.
    void closeOnvifHttpSession();
    // The same, only while the session is still the one numbered so: an
    // answer to an earlier request must not stop the request that replaced it.
    void closeOnvifHttpSession(quint64 serial);
    quint64 m_onvifSessionSerial = 0; // number of the last session started
    bool m_supportFaceConfig = false;
    bool m_supportSnapDownload = false;
    QNetworkAccessManager *m_customerManager = nullptr;
    QPointer<QNetworkReply> m_customerReply;
    // Arming and disks.
    QString m_diskSpaceText;
    QString m_recordTimeText;
    QTimer *m_diskLogTimer = nullptr;
    QDateTime m_diskLogPendingTime;
    QString m_diskLogPendingText;
    int m_diskLogPendingType = 0;
    // Upgrade.
    int m_upgradeInfoKind = 0;           // 0 SDK "getFtpUpgradeInfo" reply, 1 version summary
    bool m_autoUpgradeCheck = false;
    int m_fileUpgradeCode = 0;
    bool m_fileUpgradeSuccess = false;
    int m_fileUpgradeProgress = 0;
    QString m_versionBeforeUpgrade;
    // Push messages.
    QJsonObject m_pushSubscribe;
    // Channel names.
    QStringList m_channelConfigNames;
    quint64 m_wirelessMask = 0;
    int m_wirelessCount = 0;
    int m_digitalCount = 0;
    QJsonObject m_osdChannelInfo;
    QJsonObject m_nameRange;
    QList<quint64> m_renameIds;
    bool m_readNames = true;
    bool m_osdForPage = false;
};

Q_DECLARE_METATYPE(DeviceIteminfo *)
