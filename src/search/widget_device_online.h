#pragma once
// The LAN search page: one search runs the multicast search of the maker's
// devices and the SDK search of the chosen protocol side by side, and lists
// every device that answers in one table (merging repeated answers), which
// the operator filters by an address range and sorts.

#include "dev_info.h"
#include "devauthcontext.h"
#include "ydfounddevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class DeviceIteminfo;
class Httparam;
class QLabel;
class QThread;
class Widget_CipherStrength;
class ydBaseLineEdit;
class ydLineEdit;
class QPushButton;
class QTimer;
class YdEquipment;
class YdEquipmentHeadView;
class YdOnlineDevicesDelegate;
class YdTableView;
class YdXPComboBox;
class ydDevSearch;
class ydMulticastSearch;
namespace zez {
class CallTarget;
}
struct X25519Context;
namespace multicast {
class DecReply_SearchDevice;
class DecReply_SetPassword;
class DecReply_UpdateInfo;
}

// What the LAN search needs of the program's device list. None installed:
// the list holds nothing and nothing is changed in it.
class LanSearchDeviceList {
public:
    virtual ~LanSearchDeviceList() = default;
    struct Listed {
        QString mac, address, p2pId;
        quint16 port = 0;
    };
    // The same device is listed already (P2P id, address and port, or MAC).
    virtual bool contains(const QString &p2pId, const QString &address, quint16 mediaPort, quint16 webPort,
                          const QString &mac) const = 0;
    virtual QList<Listed> devices() const = 0;
    // Every listed device with this MAC takes the password and logs in again.
    virtual void setPasswordByMac(const QString &mac, const QString &password) = 0;
    // The listed device with this MAC moves to `address` with `password`,
    // logs in again and is stored.
    virtual void moveDevice(const QString &mac, const QString &address, const QString &password) = 0;
    // The listed device at this address and port, if any.
    virtual DeviceIteminfo *findByAddress(const QString &, quint16) const { return nullptr; }
};

class Widget_Device_Online : public QWidget, public YdOnlineDevicePage {
    Q_OBJECT
public:
    // Texts of the sealing-key checks before a password is sent.
    static constexpr int kTextPasswordSentTo = 3384, kTextOnePasswordMany = 3385, kTextKeyConflict = 3386;
    // A short fingerprint of a device's sealing key, as the confirmation shows it.
    static QString keyFingerprint(const QByteArray &key);
    // How long each half of a search may take. Tests shorten them.
    struct Timing {
        int dotsMs = 500;
        int windowMs = 5000;       // multicast answers after one request
        int sdkMs = 10000;         // SDK search
        int onvifSdkMs = 30000;    // WS-Discovery search
        int researchMs = 8000;     // delayed refresh
        int requestMs = 30000;     // a sealed request without reply
        int activationMs = 10000;  // busy period of an activation
        int modifyResultMs = 30000; // SDK network change
    };
    static void setTiming(const Timing &t);
    static Timing timing();
    // Ends the device list's own background online search before ours
    // starts (none installed: nothing to end).
    static void setStopOnlineCheck(std::function<void()> stop);
    static void setDeviceList(LanSearchDeviceList *list);
    static LanSearchDeviceList *deviceList();
    // The busy indicator over the page during an SDK network change (none
    // installed: nothing shown).
    static void setBusyIndicator(std::function<void(QWidget *, int seconds)> show, std::function<void()> hide);

    explicit Widget_Device_Online(QWidget *parent = nullptr);
    ~Widget_Device_Online() override;

    // The address written back without leading zeros ("010.0.0.05" -> "10.0.0.5").
    static QString normalizeIp(const QString &ip);
    // Device type code of a multicast-found device.
    static quint64 deviceTypeCode(int category, quint32 channels, quint32 analog);
    bool passesIpFilter(const QString &ip) const;
    // Accepts a found device (true: a new row) or merges it into its row.
    bool createDevInfoList(DEV_INFO_S *record, bool fromMulticast);
    void analysis_devInfo(const QByteArray &multiId, const multicast::DecReply_SearchDevice &body,
                          const QByteArray &devicePublicKey);
    void sendSearchRequest();
    void clearFoundDevices();
    void showSearchEnd();
    void searchFinish();

    const std::vector<DEV_INFO_S *> &foundDevices() const { return m_foundDevices; }
    bool searching() const { return m_searching; }
    bool ipFilterOn() const { return m_ipFilterOn; }
    int protocolType() const { return m_protocolType; }
    // The key the devices seal their answers to.
    QByteArray publicKey() const { return m_publicKey; }

    YdXPComboBox *protocolBox() const { return m_pComDevType; }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    QPushButton *filterButton() const { return m_pBtnFlilterSearch; }
    QPushButton *batchActivateButton() const { return m_pBtnBatchActivate; }
    QPushButton *addDeviceButton() const { return m_pBtnAddDevice; }
    QPushButton *activateButton() const { return m_pBtnActivate; }
    QWidget *activationBar() const { return m_pWidgetActivate; }
    ydLineEdit *activationPassword() const { return m_pLinePassword; }
    ydLineEdit *activationConfirm() const { return m_pLineConfirm; }
    QTimer *activationTimer() const { return m_activationTimer; }
    QTimer *requestTimer() const { return m_requestTimer; }
    QTimer *researchTimer() const { return m_researchTimer; }
    QTimer *modifyResultTimer() const { return m_modifyResultTimer; }
    bool batchMode() const { return m_batchMode; }
    bool awaitingNonce() const { return m_awaitingNonce; }
    bool netChangePending() const { return m_netChangePending; }
    QList<YdEquipment *> pendingActivations() const { return m_pendingActivations; }
    bool isPending(const QByteArray &multiId) const { return m_pendingIds.contains(multiId); }
    int modifyJobIndex() const { return m_modifyJobIndex; }
    Httparam *httpClient() const { return m_http; }
    QLabel *searchingLabel() const { return m_searchingLabel; }
    QLabel *totalLabel() const { return m_pTotalNumLab; }
    QLabel *selectedLabel() const { return m_pSelectNumLab; }
    YdTableView *table() const { return m_table; }

    // Seals and sends one request to one device (activation, network change).
    bool sendSetPassword(DEV_INFO_S *info, const QString &password);
    void hasSetPwd(const multicast::DecReply_SetPassword &reply, const QByteArray &multiId);
    // `multiId`: the device that answered; an answer of another device than
    // the one whose change the page waits for changes nothing.
    void hasUdpInfo(const multicast::DecReply_UpdateInfo &reply, const QByteArray &multiId);
    void sendModifyNet();
    YdEquipment *findRecordByDeviceId(const QByteArray &multiId) const;

    // Password recovery over the device's web API.
    void startRecoverPassword(DEV_INFO_S *record);
    void requestLoginRange(DEV_INFO_S *record);
    void recvLoginRange(DEV_INFO_S *record, const QJsonObject &reply);
    void openRecoverPage(DEV_INFO_S *record);
    // The device's answer to the new password (request 180) and the
    // transport result of that request.
    void recvRecoverSetResult(const QJsonObject &reply, int result = 0);

    // The hand-over of devices to the device list.
    QList<YdEquipment *> devicesToAdd() const { return m_devicesToAddList; }
    QPoint tableCentre() const;
    void markDevicesAdded();
    QList<YdFoundDevice> selectedFoundDevices() const override;
    QPoint resultTableCentre() const override { return tableCentre(); }
    void markSelectedAdded() override { markDevicesAdded(); }

signals:
    void closeModifyDevdlg();
    void AddOnlineDeviceRequest();
    bool sendTimeout();
    void modifyDevInfoFinish(int index, int ret);
    void OpenPreviewSig(DeviceIteminfo *pdev);
    void sendOnlineDeviceSig(DeviceIteminfo *pdev);
    void delLoginFailDev(DeviceIteminfo *pdev);
    void searchEnded();

public slots:
    void refresh(bool bdelay);
    void refresh();
    void recv_search(QByteArray data);
    void SearchTimeout();
    void timeOut();
    void SearchOnlineDev();
    void GetP2PIDInfoRespone(int row);
    void AddDeviceRespone(int row);
    void EidtedDevInfoRespone(int row);
    void encodeModify_net(std::string id, QString usr, QString pwd, DEV_INFO_S *dev);
    void modifyPassword(QString user, QString password, DEV_INFO_S *info, bool bchange);
    void dispatchHttpResp(QString url, int result, void *context, int index, QJsonObject reply);
    void AddCurDevice(YdEquipment *pEquipment);

private slots:
    void select() {}
    void ModifyOnlineDevRespone(DEV_INFO_S *info);
    void OnBtnAddDeviceClicked();
    void OnBtnFilterSearchClicked();
    void OnBtnBatchActivateClicked();
    void onBtnActivateClicked();
    void sortByColumnRes(int column);
    void onRecoverPwdClicked(int row);
    void DevTypeChange(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void onWindowTimeout();
    void onDotsTimeout();
    void resetTable();
    void buildActivationBar(class QHBoxLayout *bottom);
    void setSearchButtonsEnabled(bool on);
    void onActivationTimeout();
    void enableOutsideBatchMode();
    void onModifyFinished(int index, int ret);
    bool sendSealed(const QByteArray &multiId, const QByteArray &peerKey, const std::string &plain);
    bool ownsRecord(const void *record) const;
    // Sealing keys: a MAC whose known key differs from `key`; flagging it.
    bool knownKeyDiffers(const QString &mac, const QByteArray &key) const;
    void markKeyConflict(const QString &mac);
    // Shows where a password is about to go (address, MAC, key fingerprint
    // of each target) and warns when one password goes to several; true
    // when the operator goes on.
    bool confirmPasswordTargets(const QList<const DEV_INFO_S *> &targets);
    DEV_INFO_S *recordForRow(int row, bool byMac) const;

    X25519Context *m_x25519 = nullptr;
    QByteArray m_publicKey;
    std::vector<DEV_INFO_S *> m_foundDevices;
    QList<DEV_INFO_S *> m_windowDevices;
    // MACs of the rows whose name was made up here (the device named none).
    QSet<QString> m_generatedNames;
    // Listed devices switched to DHCP (MAC -> the password the list keeps):
    // their new address is known only from the search that follows, which
    // then moves their entry there.
    QHash<QString, QString> m_dhcpMoves;
    // Sealed requests waiting for their answer: request id -> the key the
    // request was sealed for. Only that key's holder can answer it.
    QHash<QByteArray, QByteArray> m_pendingIds;
    int m_protocolType = 0;
    int m_oemTypeIndex = 0;
    QStringList m_oemTypes;
    bool m_multicastDone = false;
    bool m_sdkDone = false;
    bool m_searching = false;
    bool m_ipFilterOn = false;
    QStringList m_filterStart, m_filterEnd;
    int m_dots = 0;
    ydDevSearch *m_sdkSearch = nullptr;
    ydMulticastSearch *m_transport = nullptr;

    QTimer *m_dotsTimer = nullptr;
    QTimer *m_windowTimer = nullptr;
    QTimer *m_sdkSearchTimer = nullptr;
    QTimer *m_researchTimer = nullptr;
    QTimer *m_requestTimer = nullptr;

    QLabel *m_pLabProtocol = nullptr;
    YdXPComboBox *m_pComDevType = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QPushButton *m_pBtnFlilterSearch = nullptr;
    QPushButton *m_pBtnBatchActivate = nullptr;
    QLabel *m_pTotalLab = nullptr;
    QLabel *m_pTotalNumLab = nullptr;
    QLabel *m_pSelectLab = nullptr;
    QLabel *m_pSelectNumLab = nullptr;
    YdTableView *m_table = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    YdOnlineDevicesDelegate *m_delegate = nullptr;
    QLabel *m_searchingLabel = nullptr;
    QPushButton *m_pBtnAddDevice = nullptr;
    QPushButton *m_pBtnCancel = nullptr;

    // Activation.
    QWidget *m_pWidgetActivate = nullptr;
    ydBaseLineEdit *m_pLineUser = nullptr;
    ydLineEdit *m_pLinePassword = nullptr;
    ydLineEdit *m_pLineConfirm = nullptr;
    Widget_CipherStrength *m_pWidStrength = nullptr;
    QPushButton *m_pBtnActivate = nullptr;
    QTimer *m_activationTimer = nullptr;
    QString m_userName, m_userPassword;
    bool m_changeNetAfterActivation = false;
    bool m_batchMode = false;
    QList<YdEquipment *> m_pendingActivations;
    QList<YdEquipment *> m_devicesToAddList;

    // Network change.
    YdEquipment *m_editedRow = nullptr;
    DEV_INFO_S *m_editedRecord = nullptr;
    DEV_INFO_S *m_targetRecord = nullptr;
    // The settings an edit asks a device to take. They become the record's
    // only once the device agreed: until then the record (and its row)
    // still say where the device is.
    struct NetChange {
        const DEV_INFO_S *record = nullptr;
        QString ip, mask, gateway, mode;
    } m_netChange;
    QByteArray m_nonce;
    bool m_awaitingNonce = false;
    bool m_netChangePending = false;
    int m_modifyJobIndex = 0;
    QThread *m_modifyThread = nullptr;
    zez::CallTarget *m_modifyWorker = nullptr;
    QTimer *m_modifyResultTimer = nullptr;
    QPointer<QWidget> m_modifyDialog;

    // Password recovery.
    int m_recoverReplies = 0;
    DevAuthContext m_authCtx;
    Httparam *m_http = nullptr;
    // The open recover page's waits for the device's key, salt and account
    // rules, by request number.
    QHash<int, std::function<void(const QJsonObject &, int)>> m_keyReplies;
    // The record that key request went to: a late key of another device
    // (a page closed meanwhile) is not this page's.
    const void *m_keyRecord = nullptr;
    // Counts the clearings of the table: a record pointer kept across a
    // modal dialog is trusted only when the count did not move.
    quint64 m_tableGeneration = 0;
    bool m_certRefusalShown = false;
    // A failed authorization query of the running recovery was said.
    bool m_recoverFailureShown = false;
    void showRecoverQueryFailure(const QJsonObject &reply, int result);
};
