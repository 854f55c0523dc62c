#pragma once
// The window through which the operator enters the program (or another
// local account takes over a running session): account login on page 0,
// device login on page 1.

#include "widget_dialogbase.h"

#include "passwordcipher.h"
#include "devauthcontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <optional>

class QAction;
class QFontMetrics;
class QLineEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class YdClientSvgPushBtn;
class YdComboBox;
class QTimer;
class YdDevForCMSLogins;
class YdUser;
class ydBaseLineEdit;
class ydLineEdit;
class widget_ChangePwd;

namespace ydlogin {
class DeviceLoginTarget;
class CipherRuleAdapter;
}

class Widget_UserLogin : public Widget_DialogBase {
    Q_OBJECT
public:
    Widget_UserLogin(QWidget *parent, int switching);
    ~Widget_UserLogin() override;

    void setPage(bool device);
    void setRememberPwdVisible(bool visible);
    void focusInput();

    // The form, for the start-up code and tests.
    QStackedWidget *loginStackedWidget;
    YdComboBox *m_EdtAccountName;
    ydLineEdit *m_EdtAccountPwd;
    QLabel *m_pLabTips, *m_LabForgotPwd, *m_pLabDevTips;
    QCheckBox *m_pChkRememberPwd, *m_pChkAutoLogin, *m_pChkRemeber;
    QPushButton *m_pBtnAccountLogin, *m_pBtnDeviceLogin, *m_LBtnAcountLogin, *m_LBtnDeviceLogin;
    YdClientSvgPushBtn *m_pBtnClose;
    YdComboBox *m_EdtDeviceIP;
    ydBaseLineEdit *m_EdtDevicePort, *m_EdtDeviceName;
    ydLineEdit *m_EdtDevicePwd;
    QLabel *m_pLabRecoverPwd;
    widget_ChangePwd *m_changePwd;
    QAction *accountEye() const { return m_accountEye; }
    QAction *deviceEye() const { return m_deviceEye; }

    // Device login state (timers as the page runs them; tests drive the
    // clock-dependent time-out through OnTimeOut).
    QTimer *m_dotTimer, *m_loginTimer, *m_countdownTimer;
    bool knownDevice() const { return m_knownDevice; }
    QString newP2pId() const { return m_newP2pId; }
    bool exchangeRunning() const { return m_exchangeClient != nullptr; }
    const YdUser *selectedUser() const { return m_selectedUser; }
    bool accountPasswordEdited() const { return m_accountPwdEdited; }
    // True while a typed account password is being checked: the derivation
    // runs on a worker and the window's events go on meanwhile.
    bool checkingPassword() const { return m_checkingPassword; }
    // A new device password is kept (by the window or by the rule that
    // checked it) only while the request that sets it runs.
    bool holdsPendingPassword() const { return !m_pendingPassword.isEmpty() || !m_rule.password().isEmpty(); }

    // Text shown in place of a remembered password, which is never kept in
    // clear: it only stands for "use the remembered login".
    static QString rememberedPlaceholder();
    // The text an edit of a password field put in, from the field's text
    // before and after it (empty for a deletion).
    static QString typedOver(const QString &before, const QString &after);
    // `text` with a line break near its middle when it is wider than
    // `width` in `metrics`: at the space closest to the middle, or at the
    // middle character of a text without spaces.
    static QString wrapButtonText(const QString &text, const QFontMetrics &metrics, int width);

public slots:
    void loginResponse();
    void AccountloginResponse();
    void cancelResponse();
    void openUrl(const QString &url);
    void OnLoginTypeChange();
    void ShowpassWord();
    void OnAccountNameChange(const QString &name);
    void OnAccountPwdEdit(const QString &str);
    void OnUserComboxIndexChange(int index);
    void OnPwdReset(ResultType t, QObject *);

    // Device login.
    void DeviceloginResponse(int nport = 0);
    void OnDevComboxIndexChange(int index);
    void removeItemRspForDev(qint64 id);
    void OnDevicePwdChange(const QString &pwd);
    void OnTimeOut();
    void OnLoginTimeOut(bool bCancel = false);
    void OnCountdownTick();
    void recvDevConnectStatus(int status, bool secondLogin, int Logintype);
    void stopGetP2P();
    void recvNewP2pId(const QString &id);

    // First password and password recovery.
    void encMivraInitPasswordApi(int passwordEnc);
    void recvGetPasswordResSlot(int index, QJsonObject obj, int res);
    void recvEncryPwdChange(QString oripwd, QString encryPwd);
    void recieveChangepwd(QString pwd);
    void recvGetPublicKeySlot(int index, QJsonObject obj, int res);
    void recvSetEncyPwdSuccess(int index, QJsonObject obj, int res);
    void OnDevLoginCancel(void *b);
    void OnRecoverPwdClicked(const QString &str);
    void recvRecoverPswAuthRange(int index, QJsonObject obj, int res);
    void recvRecoverPswAuth(int index, QJsonObject obj, int res);
    void recvRecoverPswAuthSet(int index, QJsonObject obj, int res);
    void recvParamRead(int message, QByteArray data, int result);
    void recvParamWritten(int message, int result);

signals:
    // Page 1's login button; the device login connects here.
    void deviceLoginRequested();
    void sendStopGetP2PID();
    void newP2pIdReceived(QString id);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    static void NewP2PGetCallBack(const char *json, void *user);
    void startP2pExchange(const QString &id);
    void resetKnownDevicePorts();
    void setDeviceFieldsEnabled(bool on);
    void endDeviceLogin();
    void recordSuccessfulLogin(int logintype);
    void fillDeviceList();
    void connectTarget();
    void requestDevice(const QString &path, const QJsonObject &body, int index);
    void onHttpReply(int index, QJsonObject obj, int res);
    void requestTransKey();
    // Asks the device for its password rule; the answer opens the
    // new-password page. A request that cannot be sent is told at once.
    void requestPasswordRule();
    void sendEncryptedFirstPassword();
    void showPasswordPage();
    void backToDevicePage();
    void setupAgain(const QString &password);
    void openRecoverPasswordDialog();
    void applySelectedUser();
    void fillLists();
    void setSelectedUser(YdUser *u);
    void showAccountTip(int text);
    // The derivation of `password` against `stored` on a worker thread, this
    // window's events running until it answers; nothing when the window was
    // closed meanwhile.
    std::optional<bool> checkPasswordOffThread(const QString &password, const QString &stored);
    bool m_checkingPassword = false;
    bool m_closedWhileChecking = false;

    QPoint m_dragStart;
    bool m_dragging = false;
    void addFieldIcon(QLineEdit *field, const char *picture);
    void wrapPageButtons();
    QAction *m_accountEye = nullptr;
    QAction *m_deviceEye = nullptr;
    YdUser *m_selectedUser = nullptr; // owned copy
    bool m_accountPwdEdited = false;
    bool m_pwdResetDone = false;
    int m_switching;
    QList<YdUser *> m_userList;
    bool m_settingText = false;

    // Device login (the login object is the installed target).
    bool m_devicePwdEdited = false;
    bool m_knownDevice = false;
    int m_dotCount = 0;
    qint64 m_loginStartMs = 0;
    YdDevForCMSLogins *m_recentLogins = nullptr;
    QString m_rememberedDevicePwd;
    QPointer<ydlogin::DeviceLoginTarget> m_loginItem;
    void *m_exchangeClient = nullptr;
    QString m_newP2pId;
    // Drops a recovery round still waiting for the device's answers.
    void forgetRecovery();
    // The request indexes whose replies the window waits for.
    QSet<int> m_awaited;

    // First password and recovery.
    QJsonArray m_devUsers;
    int m_recoverReplies = 0;
    PasswordCipher m_rule;
    ydlogin::CipherRuleAdapter *m_ruleView = nullptr;
    DevAuthContext m_authCtx;
    QString m_pendingPassword;
    void *m_paramDevice = nullptr;
};
