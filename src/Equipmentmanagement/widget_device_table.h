#pragma once
// The device list page of the device-management page: a tool bar over the
// table of the device list model. The operator adds, edits, deletes, logs in
// and out, reconnects and filters devices here, shows a device's P2P id as a
// QR code and opens its remote configuration. The page never owns devices:
// the device list model does.

#include <QJsonObject>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DevAuthContext;
class DeviceIteminfo;
class PasswordCipher;
class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class YdCustomHeaderView;
class YdEquipmentDelegate;
class YdEquipmentModel;
class YdEquipmentProxy;
class ydBaseLineEdit;
class ydChannelData;
class ydGroupData;
struct YdFoundDevice;

class widget_device_table : public QWidget {
    Q_OBJECT
public:
    explicit widget_device_table(QWidget *parent = nullptr);
    ~widget_device_table() override;

    QTableView *tableView() const { return m_table; }
    YdEquipmentProxy *proxy() const { return m_proxy; }
    YdCustomHeaderView *headerView() const { return m_headerView; }
    YdEquipmentDelegate *delegate() const { return m_delegate; }
    ydBaseLineEdit *filterEdit() const { return m_FilterEdit; }
    QPushButton *button(const QString &objectName) const;

    // Devices of the running addition, staged until the database answers.
    struct PendingDevice {
        DeviceIteminfo *device = nullptr;
        ydGroupData *deviceGroup = nullptr;
        QList<ydChannelData *> channels;
    };
    // Stages one device: its own group and default channels, under the next
    // pending key.
    void stageDevice(DeviceIteminfo *device);
    // Adds the found devices of the LAN search as one batch, the spinner at
    // `spinnerAt` (global) until it is done.
    void addOnlineDevices(const QList<YdFoundDevice> &found, const QPoint &spinnerAt);
    // Hands every device staged since the last call to the database as one
    // batch; `spinner` shows the busy spinner until the batch is done. A
    // device the database refuses is named in a failure toast unless the
    // caller reports its devices itself (`reportRefused` false).
    void insertStaged(bool spinner = false, bool reportRefused = true);
    int pendingCount() const { return m_pendingDevices.size(); }

    // The firmware file chooser of the upgrade row (a file dialog; tests
    // and other front ends may replace it). Empty: nothing chosen.
    using FileChooser = std::function<QString(QWidget *parent, const QString &folder)>;
    static void setFileChooser(FileChooser chooser);
    bool upgradeRunning() const { return m_upgradeRunning; }
    const QList<DeviceIteminfo *> &upgradingDevices() const { return m_upgrading; }
    QString firmwarePath() const { return m_firmwarePath; }

    // The port rule of imported devices without a port type: the legacy
    // port becomes the new one.
    static constexpr int kLegacyPort = 9000, kNewPort = 80;


    // ---- password recovery, first password, parameter files ----
    // Sends recovery settings to the device: all ways off unless the set-up
    // dialog ended accepted (1); after a first password with index 176.
    void sendRecoverSettings(DeviceIteminfo *dev, QJsonObject settings, int result, bool afterFirstPassword);
    // Opens the recovery page once both recovery-data replies are in.
    void openRecoverDialog(DeviceIteminfo *dev);
    int recoverReplyCount() const { return m_recoverReplyCount; }
    int settingRow() const { return m_settingRow; }
    // Asks the device of the running first password for its transfer key.
    void requestTransKey(bool connected);
    // Seals and sends the first password of the running flow.
    void sendFirstPassword();
    // Sends the first password of a device without password encryption, in
    // the plain form it takes; it becomes the device's stored password once
    // the device took it.
    void sendPlainFirstPassword(DeviceIteminfo *d, const QString &password, const QString &activation, bool sync,
                                bool useDefaultConnect);
    DeviceIteminfo *firstPasswordDevice() const { return m_firstPwdDevice; }
    // The page (or the password rule that checked it) keeps a new password
    // of the running first-password flow only until the device answered the
    // request that carries it (or the flow ended before sending it).
    bool holdsPendingPassword() const;
    // Proves the stored password under the device's salt and asks for the
    // parameter file.
    void requestParamFile(const QJsonObject &saltReply, DeviceIteminfo *dev);
    QString paramExportPath() const { return m_paramExportPath; }

signals:
    void UpdataChannelTable(const QModelIndex &index);
    void sendDeviceSig(DeviceIteminfo *pdev);
    void OpenPreviewSig(DeviceIteminfo *pdev);

public slots:
    bool addDevice();
    void RevAddDevice(DeviceIteminfo *device);
    void ModifyInfo(int Row);
    void UpdateImportPort(DeviceIteminfo *device);
    void deleteSelectedInfo();
    void deleteInfo(int Row);
    void deleteInfo(int Row, DeviceIteminfo *pdev);
    void DeleteLoginDevRes(DeviceIteminfo *pdev);
    void RemoteSetting(int Row);
    void getP2PID(int Row);
    void reconnectSlot(int Row);
    void LoginOrOutCurdev(int index, bool bOnline);
    void LoginOrOutSelDev();
    void SearchFilter();
    void sortByColumnRes(int column);
    void openUpgradeFile();
    void batchUpgrade();
    void upgradeDevSlot(int row);
    void onDeviceUpgradeOver(qulonglong devID);

    // Password recovery: set-up from the row, after a first password, and
    // recovery of a forgotten password.
    void addRecoverWay(int row);
    void recvGetRangeSlot(int index, QJsonObject obj, int res);
    void recoverPasswordSetSlot(int index, QJsonObject obj, int res);
    void getRecoverPwdRange(DeviceIteminfo *dev);
    void addRecoverWayForDev(DeviceIteminfo *dev);
    void recvRecoverPswRange(int index, QJsonObject obj, int res);
    void recvSetRecoverPwdSlot(int index, QJsonObject obj, int res);
    void recvRecoverPwdSlot(int row);
    void recvRecoverPswAuthRange(int index, QJsonObject obj, int res);
    void recvRecoverPswAuth(int index, QJsonObject obj, int res);
    void recvRecoverPswAuthSet(int index, QJsonObject obj, int res);
    // First password of a new device.
    void getFirstLoginInfo(int row);
    void recvGetPasswordResSlot(int index, QJsonObject obj, int res);
    void SendSetPassWord(int row);
    void recvBasexForInitPwd(int index, QJsonObject obj, int res);
    // Parameter file export, parameter import and device users.
    void getDeviceConfig(int row);
    void analysisDeviceInfo(int index, QJsonObject obj, int res);
    void setDeviceConfig();
    void setDeviceSubUser();

protected:
    void customEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    // The column widths for the table's width and its device names.
    void layoutColumns();
    // The name column's width: 100 px, or what the longest name needs.
    int nameColumnWidth() const;
    struct Batch;
    // Lets go of the new passwords of the running first-password flow.
    void dropPendingPasswords();
    // Ends a confirmed first password still waiting for its device's key:
    // a new start clears the rules and texts it would be checked and sealed
    // with, so it is said to the operator and its key lands nowhere.
    void endFirstPasswordWaitingForKey();
    void onDevicesInserted();
    void onAlarmDefaultsWritten();
    void releaseBatches();
    void setupForm();
    void setupToolBar();
    void setupTable();
    // A confirmation box titled `title`; true when the operator confirmed.
    bool confirm(int text, int title = 590);
    void showSpinner();
    void onCompleteQueryDevInfo();
    // Deletion of one device without a question (LAN search failures,
    // additions that failed their login).
    void deleteWithoutAsking(int row, DeviceIteminfo *pdev);
    void deleteOne(int row, DeviceIteminfo *d, bool ask);

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    ydBaseLineEdit *m_FilterEdit = nullptr;
    QWidget *widget = nullptr;
    QLabel *m_labPath = nullptr;
    ydBaseLineEdit *m_FileEdit = nullptr;
    QPushButton *m_pbtnOpenFile = nullptr;
    QPushButton *m_pbtnUpdate = nullptr;
    QLabel *m_labMost = nullptr;
    QPushButton *m_pbtnSetSubUser = nullptr;
    QPushButton *m_pbtnImportConfig = nullptr;
    QPushButton *m_batchlogin = nullptr;
    QPushButton *m_batchlogout = nullptr;
    QPushButton *m_pbtnExportDevice = nullptr;
    QPushButton *m_pbtnImportDevice = nullptr;
    QPushButton *m_pbtnAddDevice = nullptr;
    QPushButton *m_pdeleteDevice = nullptr;
    QTableView *m_table = nullptr;

    YdCustomHeaderView *m_headerView = nullptr;
    YdEquipmentDelegate *m_delegate = nullptr;
    YdEquipmentModel *m_model = nullptr;
    YdEquipmentProxy *m_proxy = nullptr;
    QMap<unsigned, PendingDevice> m_pendingDevices;
    QList<unsigned> m_stagedKeys;   // staged, not yet handed to the database
    QList<Batch *> m_insertBatches; // waiting for the insert's answer, in order
    QList<Batch *> m_alarmBatches;  // waiting for the alarm defaults' answer
    QAction *m_searchAction = nullptr;
    // Batch upgrade.
    bool m_upgradeRunning = false;
    QString m_firmwarePath;
    QList<DeviceIteminfo *> m_upgrading;
    void setUpgradeIdle();
    bool m_jobsPosted = false; // database jobs answer this page
    QPoint m_spinnerAt;
    bool m_spinnerAtSet = false;

    // Password recovery and first password (one flow of each at a time).
    int m_settingRow = -1;
    int m_recoverReplyCount = 0;
    std::unique_ptr<DevAuthContext> m_recoverAuthContext;
    QPointer<DeviceIteminfo> m_firstPwdDevice;
    // The devices of the running recovery set-up from a row, forgotten-password
    // recovery and first-password rules request: an answer of a device the
    // operator left for another lands nowhere.
    QPointer<DeviceIteminfo> m_recoverWayDevice;
    QPointer<DeviceIteminfo> m_recoverDevice;
    QPointer<DeviceIteminfo> m_firstPwdRulesDevice;
    // The device whose transfer key the confirmed first password waits for.
    QPointer<DeviceIteminfo> m_firstPwdKeyDevice;
    // One of the two recovery-data answers failed: the attempt is over and
    // was said once.
    bool m_recoverFailed = false;
    // Takes one recovery-data answer of the running recovery: false when it
    // is late, failed or unusable (said once per attempt).
    bool takeRecoverData(DeviceIteminfo *d, const QJsonObject &obj, int res);
    std::unique_ptr<PasswordCipher> m_firstPwdCipher;
    // The new first password typed for m_firstPwdDevice, not yet sent: the
    // device record keeps the password that works until the device took it.
    QString m_firstPwdNew;
    // First passwords sent and waiting for their device's answer; stored as
    // the device's password only when it says it took them.
    struct SentFirstPassword {
        QPointer<DeviceIteminfo> device;
        QString password;
    };
    QList<SentFirstPassword> m_firstPwdSent;
    void keepSentFirstPassword(DeviceIteminfo *d, const QString &password);
    // The password sent to `d` (empty when none), no longer kept.
    QString takeSentFirstPassword(DeviceIteminfo *d);
    QString m_activationPwd;
    bool m_syncActivationPwd = false;
    bool m_useDefaultConnectPwd = false;
    // Parameter export.
    QString m_paramExportPath;
    // The device of the running parameter export: a reply of another (an
    // export the operator left for a newer one) lands nowhere.
    QPointer<DeviceIteminfo> m_paramExportDevice;
    void endParamExport();
};
