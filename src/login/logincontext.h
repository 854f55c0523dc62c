#pragma once
// The login subsystem's share of the application-wide services: the current
// account, its rights object, the account model, and the calls it makes into
// other subsystems (toasts, logs, the device tree, the live wall). The
// service locator owns the objects and installs the hooks at start-up; tests
// install their own. Every hook may be left empty.

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>

class DevAuthContext;
class QJsonObject;
class YdDevForCMSLogins;
class YdUser;
class YdCurUserRight;
class YdChannelRight;
class ydAccountTableModel;
class QWidget;

namespace ydlogin {
class RightsEnvironment;
class DeviceLoginTarget;
}

struct LoginHooks {
    // Toast of 3000 ms (success or failure style).
    std::function<void(const QString &text, bool success)> showMessage;
    // Operation log entries.
    std::function<void(const QString &name)> logLogin, logLogout, logAccountChange, logAccountAdd, logAccountCopy;
    // Number of channels whose live view is open (preview status 2, 3, 5),
    // and stopping those live views for an account switch.
    std::function<int()> previewingChannelCount;
    std::function<void()> stopPreviewsForSwitch;
    // An account switch, once it goes ahead: the leaving account keeps its
    // live views as its own (the current user is still that account), and
    // the arriving one gets its own back (after the pages closed).
    std::function<void()> userLeaving, userArrived;
    // Asks the operator to confirm (text, title); true on OK.
    std::function<bool(const QString &text, const QString &title)> confirm;
    // The device tree re-applies its per-channel state for the new user.
    std::function<void()> reapplyTreeForUser;
    // Writes a user setting ("Login/LastLoginType"); the settings store
    // when empty.
    std::function<void(const QString &key, const QVariant &value)> writeSetting;
    // Runs the forgotten-password dialog for the super user; true when the
    // password was reset.
    std::function<bool(QWidget *parent)> runPasswordReset;
    // The device password of device-login mode (the lock screen compares it
    // unchanged, an empty one too); unset while there is no device-login item.
    std::function<QString()> deviceLoginPassword;
    // System log entries of the lock screen.
    std::function<void()> logUnlockScreen;
    // The warning before the new device password is synchronised to the
    // cameras behind a recorder; true when accepted.
    std::function<bool(QWidget *parent)> confirmSyncWarning;
    // The device's recover-password page in a modal dialog titled with text
    // 1759: gets a copy of the recovery data; on OK fills the request body
    // of the authorisation and the new password and returns true.
    std::function<bool(QWidget *parent, const DevAuthContext &ctx, QJsonObject *body, QString *newPassword)>
        runRecoverPasswordDialog;
    // Runs on the GUI thread while the login window's password derivation
    // runs on its worker (before the window waits for the answer): the
    // start-up builds what does not depend on who logs in meanwhile. It must
    // show nothing and read nothing of an account.
    std::function<void()> whilePasswordChecks;
};

// Build configuration the login dialogs read (from default.ini and the
// customer profile at start-up).
struct LoginSettings {
    bool completeVersion = true; // local accounts are offered
    bool alternative = false;    // the alternative customer texts
    // Account editor variations of customer builds.
    bool hideEmapTopologyScene = false; // customer setting A
    bool topologyAllowed = false;       // one of the six topology settings
    bool attendance = false;
    bool cloud = false;                 // cloud upload right and rights copy
    bool roleLabel734 = false;
    bool namePatternOff = false;
    // Device login: customer flag A (ids by length, the P2P id exchange) and
    // the exchange service's address up to the id ("https://host:8443/v1/exchange?uid=");
    // empty: no exchange is made.
    bool customerFlagA = false;
    QString p2pExchangeUrl;
    // Device login time-out.
    int deviceLoginTimeoutMs = 60000;
    // Customer builds may hide the remember-password box of the start-up
    // login window: it shows then only when the user ini says so.
    bool rememberPwdOptional = false;
    bool showRememberPwd = true;
};

class LoginContext {
public:
    static LoginContext &instance();

    // The current account (owned here) and its rights, rebuilt on each change.
    YdUser *currentUser() const { return m_currentUser; }
    void setCurrentUser(YdUser *user);
    YdCurUserRight *curUserRight() const { return m_rights; }
    // Hands a new channel's record to the current rights object (any thread);
    // deleted when there is none.
    void handOverChannelRight(qint64 groupChannelId, YdChannelRight *right);

    ydAccountTableModel *accountModel() const { return m_accountModel; }
    void setAccountModel(ydAccountTableModel *m) { m_accountModel = m; }
    // IDs of the accounts listed by the account model (readable from the
    // database thread).
    QList<qint64> listedAccountIds() const;
    void setListedAccountIds(const QList<qint64> &ids);

    ydlogin::RightsEnvironment *rightsEnvironment() const { return m_env; }
    void setRightsEnvironment(ydlogin::RightsEnvironment *env) { m_env = env; }

    // The device-login record of the program and the recent device logins
    // (not owned; null until the program made them).
    ydlogin::DeviceLoginTarget *deviceLoginTarget() const { return m_deviceTarget; }
    void setDeviceLoginTarget(ydlogin::DeviceLoginTarget *t) { m_deviceTarget = t; }
    YdDevForCMSLogins *recentDeviceLogins() const { return m_recentLogins; }
    void setRecentDeviceLogins(YdDevForCMSLogins *l) { m_recentLogins = l; }

    LoginHooks &hooks() { return m_hooks; }
    LoginSettings &settings() { return m_settings; }
    void writeSetting(const QString &key, const QVariant &value) const;
    void showMessage(const QString &text, bool success) const;

    // Forgets the current user and rights (tests, shutdown).
    void reset();

private:
    LoginContext() = default;
    // Guards m_rights against hand-overs and m_listed. A standard mutex: the
    // database thread's hand-overs contend for it, and a contended QMutex
    // waits inside Qt, out of the thread sanitizer's sight.
    mutable std::mutex m_lock;
    YdUser *m_currentUser = nullptr;
    YdCurUserRight *m_rights = nullptr;
    ydAccountTableModel *m_accountModel = nullptr;
    ydlogin::RightsEnvironment *m_env = nullptr;
    ydlogin::DeviceLoginTarget *m_deviceTarget = nullptr;
    YdDevForCMSLogins *m_recentLogins = nullptr;
    QList<qint64> m_listed;
    LoginHooks m_hooks;
    LoginSettings m_settings;
};
