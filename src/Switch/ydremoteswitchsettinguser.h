#pragma once
// The user page of the switch settings: the name of the switch account the
// client is logged in with, and a new password for it under the switch's
// password rules. The page sends nothing: Save asks the dialog for the
// protected user change (the dialog has the login password typed again and
// fetches the switch's salt and public key), and the dialog hands the key
// reply back for the page to build the Set body from.

#include "devauthcontext.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class Widget_CipherStrength;
class ydBaseLineEdit;
class ydLineEdit;

class ydRemoteSwitchSettingUser : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingUser(QWidget *parent = nullptr);

    // The login password of the switch's device record. The password fields
    // stay as the operator left them: they never show a stored password.
    void setPassword(const QString &password);
    // The new password of the last Save that passed the checks: the one
    // sealed into the Set body, whatever the field holds by now.
    QString newPassword() const;
    void setUserInfo(const QJsonObject &reply);
    // The member of a user record with a type the page cannot read, empty
    // when the record can be taken.
    static QString replyProblem(const QJsonObject &reply);
    void setPasswordRules(const QJsonObject &reply);
    // The member of a password rules reply with a type the rules cannot be
    // read from, empty when the reply can be taken.
    static QString rulesProblem(const QJsonObject &reply);
    // The Set body from the transport key reply: the PBKDF2 proof of
    // `proofPassword` (the password the operator typed again) under the salt,
    // and the new password checked at Save sealed for the switch's public
    // key. Empty before a Save, or when the reply lacks the salt or the
    // public key, or either cannot be used.
    QJsonObject buildUserSetRequest(const QJsonObject &transKeyReply, const QString &proofPassword) const;

    bool refreshPending = false;

    ydLineEdit *passwordEdit() const { return m_password; }
    ydBaseLineEdit *confirmEdit() const { return m_confirm; }
    ydBaseLineEdit *userEdit() const { return m_user; }
    Widget_CipherStrength *strengthMeter() const { return m_strength; }
    QPushButton *saveButton() const { return m_save; }
    QList<QCheckBox *> permissionBoxes() const { return m_permissions; }
    const DevAuthContext &rules() const { return m_rules; }

signals:
    void UserSettingOperateSig(int type);
    void refreshUser();

public slots:
    void onSaveClicked();

private:
    QString m_loginPassword;
    // The new password as it passed the checks at Save; the field stays
    // editable while the switch is asked.
    QString m_checkedPassword;
    bool m_checked = false;
    DevAuthContext m_rules;
    ydBaseLineEdit *m_user = nullptr;
    ydLineEdit *m_password = nullptr;
    ydBaseLineEdit *m_confirm = nullptr;
    Widget_CipherStrength *m_strength = nullptr;
    QList<QCheckBox *> m_permissions;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
};
