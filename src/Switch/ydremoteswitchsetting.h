#pragma once
// The configuration dialog of one managed switch (a device of kind 7). Its
// pages never talk to the switch: they ask through signals, and the dialog
// posts each request through the switch device's HTTP client with a request
// index and a number of its own, takes the replies that come back with its
// numbers, hands good ones to the pages that show them and turns the switch's
// error codes into toasts. A refused or unanswered Set reads the switch's state again, so the
// pages never keep values the switch did not take. Reset, reboot, upgrade
// and the user change are protected: the operator types the login password
// again, and its PBKDF2 proof under a fresh salt of the switch goes along.

#include "switchreplytracker.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

class FrameCloseGuard;
class DeviceIteminfo;
class QGridLayout;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class ydRemoteSwitchSettingAdvancedConfig;
class ydRemoteSwitchSettingAttriConfig;
class ydRemoteSwitchSettingLog;
class ydRemoteSwitchSettingLongDistance;
class ydRemoteSwitchSettingPOEportConfig;
class ydRemoteSwitchSettingPortIsolation;
class ydRemoteSwitchSettingPortMirroring;
class ydRemoteSwitchSettingInfo;
class ydRemoteSwitchSettingNetWork;
class ydRemoteSwitchSettingSysMain;
class ydRemoteSwitchSettingUser;
class ydSwitchBtn;

class ydRemoteSwitchSetting : public Widget_DialogBase {
    Q_OBJECT
public:
    // Request indexes of the dialog's switch requests.
    enum Request {
        UserGet = 148, UserSet = 149, GeneralGet = 150, GeneralSet = 151, PortGet = 152, PortSet = 153,
        ResetSet = 154, RebootSet = 155, UpgradeToken = 156, UpgradeUpload = 157, LogSearch = 158,
        NetworkGet = 159, NetworkSet = 160, LogToken = 162, LogDownload = 163, PasswordRules = 169,
        TransKey = 181, AdvancedGet = 241, AdvancedSet = 242
    };
    // Page list item types.
    enum Item { DeviceItem = 1, NetworkItem, PortItem, LogItem, UserItem, AdvancedItem };

    ydRemoteSwitchSetting(DeviceIteminfo *device, QWidget *parent = nullptr);
    ~ydRemoteSwitchSetting() override;

    // The path of a request index, empty for an index the dialog does not send.
    static QString pathOf(int index);
    // The Get that shows what a Set changes (0 when none).
    static int readBackOf(int setIndex);
    // The log file name the operator chose, with its extension made ".txt".
    static QString logFileName(const QString &chosen);

    void requestPageData(int code);
    void addPageItem(const QString &icon, const QString &text, int type);

    // Time-out of the JSON requests, 20 s unless a test shortens it.
    void setRequestTimeout(int seconds) { m_timeout = seconds; }
    // The upgrade file the maintenance page chose (name and content).
    void setUpgradeFile(const QString &name, const QByteArray &content);
    // Chooses where the switch log goes (a save file dialog unless replaced).
    void setLogFileChooser(std::function<QString(QWidget *)> chooser) { m_chooseLogFile = std::move(chooser); }

    QListWidget *pageList() const { return m_list; }
    QStackedWidget *mainStack() const { return m_mainStack; }
    QStackedWidget *portStack() const { return m_portStack; }
    ydSwitchBtn *tab(const QString &objectName) const;
    ydRemoteSwitchSettingAttriConfig *attributePage() const { return m_attri; }
    ydRemoteSwitchSettingLongDistance *longDistancePage() const { return m_longDist; }
    ydRemoteSwitchSettingPOEportConfig *poePage() const { return m_poe; }
    ydRemoteSwitchSettingPortMirroring *mirroringPage() const { return m_mirror; }
    ydRemoteSwitchSettingPortIsolation *isolationPage() const { return m_isolation; }
    ydRemoteSwitchSettingAdvancedConfig *advancedPage() const { return m_advanced; }
    ydRemoteSwitchSettingLog *logPage() const { return m_log; }
    int pendingOperation() const { return m_pending; }
    ydRemoteSwitchSettingInfo *infoPage() const { return m_info; }
    ydRemoteSwitchSettingSysMain *sysMainPage() const { return m_sysMain; }
    ydRemoteSwitchSettingNetWork *networkPage() const { return m_network; }
    ydRemoteSwitchSettingUser *userPage() const { return m_user; }
    QStackedWidget *deviceStack() const { return m_deviceStack; }
    // Whether the dialog may close now: while an upgrade is under way the
    // operator is asked first.
    bool confirmClose();
    // Writes the device record after an address or password change (the
    // device table unless a test replaces it).
    void setDeviceStore(std::function<void(DeviceIteminfo *)> store) { m_storeDevice = std::move(store); }

public slots:
    void sendChangePassword(const QJsonObject &obj);
    // A reply of this dialog's own request: shown, or its failure told.
    void AnalyseSwitchInfo(int index, const QJsonObject &obj, int res);
    // A numbered reply of a switch page: handed on when it answers one of
    // this dialog's requests on their way.
    void takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number);
    void AnalyseSwitchUpgrade(const QJsonObject &obj);
    void restoreSlot(const QJsonObject &obj);
    void rebootSlot(const QJsonObject &obj);
    void DownLoadLogSlot();
    void upgradeSlot(const QJsonObject &obj);
    void SavePortInfoRes();
    void SaveAdvanceConfig(const QJsonObject &obj);
    void GetBoardEndLog(const QJsonObject &obj);
    void setVisitTree(bool b);
    void loginCurDevice();
    void loginStatusSuccess();
    void CurItemWidget(QListWidgetItem *item);
    void AnalyseMainTransKey(const QJsonObject &obj);
    // Starts a protected operation (149 user, 154 reset, 155 reboot, 156
    // upgrade): password re-entry, then the transport key request.
    void getencryption(int Type);
    void SaveDevInfoRes();
    void SaveNetWorkInfoRes(const QJsonObject &obj);

signals:
    // A protected operation's outcome for the page that asked: the switch
    // took it (true) or refused it, or it never went out (false).
    void protectedOperationDone(int operation, bool accepted);
    // The key reply of a user change, with the proof password, for the user
    // page to build its Set body from.
    void userSetKeysReady(const QJsonObject &reply, const QString &password);
    void upgradeFinished();
    void upgradeFailed();
    void loginStatusCleared();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();
    void connectSystemPages();
    void networkChanged();
    void passwordChanged();
    void storeDevice();
    void connectPages();
    QWidget *unbuiltPage(int titleText);
    ydSwitchBtn *makeTab(const char *name, int text);
    bool send(int index, const QJsonObject &body = QJsonObject());
    // Whether `index` reads the switch's state (a page shows its answer).
    static bool isRead(int index);
    void selectPortTab(int page);
    void showPortRecord(const QJsonObject &obj);
    void handleError(int index, const QJsonObject &obj, int res);
    void upgradeCheck(int index);
    // The password the operator typed again, empty when refused.
    QString askPassword();

    QPointer<DeviceIteminfo> m_device;
    QGridLayout *m_grid = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_mainStack = nullptr;
    QStackedWidget *m_deviceStack = nullptr;
    QStackedWidget *m_portStack = nullptr;
    QList<ydSwitchBtn *> m_tabs;
    QList<ydSwitchBtn *> m_portTabs;
    ydRemoteSwitchSettingAttriConfig *m_attri = nullptr;
    ydRemoteSwitchSettingLongDistance *m_longDist = nullptr;
    ydRemoteSwitchSettingPOEportConfig *m_poe = nullptr;
    ydRemoteSwitchSettingPortMirroring *m_mirror = nullptr;
    ydRemoteSwitchSettingPortIsolation *m_isolation = nullptr;
    ydRemoteSwitchSettingAdvancedConfig *m_advanced = nullptr;
    ydRemoteSwitchSettingLog *m_log = nullptr;
    int m_pending = -1;
    // This dialog's requests on their way. A read's answer is dropped once a
    // later read of its index has been shown; the answer to every change is
    // taken, in whatever order they come, since each says whether the
    // switch took that change.
    yd::sw::SwitchReplyTracker m_replies{"switch settings"};
    bool m_advancedReRead = false;
    int m_timeout = 20;
    // The typed password of the pending protected operation; cleared once
    // its proof is made.
    QString m_proofPassword;
    QString m_upgradeName;
    QByteArray m_upgradeFile;
    std::function<QString(QWidget *)> m_chooseLogFile;
    std::function<void(DeviceIteminfo *)> m_storeDevice;
    ydRemoteSwitchSettingInfo *m_info = nullptr;
    ydRemoteSwitchSettingSysMain *m_sysMain = nullptr;
    ydRemoteSwitchSettingNetWork *m_network = nullptr;
    ydRemoteSwitchSettingUser *m_user = nullptr;
    FrameCloseGuard *m_closeGuard = nullptr;
};
