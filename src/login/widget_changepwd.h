#pragma once
// Asks for a new device password (a device that still has a default or weak
// password, or none yet) and hands it to the caller; it never talks to the
// device itself.

#include "widget_dialogbase.h"

class QCheckBox;
class QLabel;
class QPushButton;
class ydLineEdit;

namespace ydlogin {
// What the widget needs of a device's password rule and key exchange.
class DevicePasswordRule {
public:
    virtual ~DevicePasswordRule() = default;
    virtual bool isLoaded() const = 0;
    virtual QString hintText() const = 0;
    virtual QString publicKey() const = 0;
    virtual quint32 sequence() const = 0;
};
} // namespace ydlogin

class widget_ChangePwd : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit widget_ChangePwd(QWidget *parent = nullptr);

    void setLengthRange(int maximum, int minimum);
    void setPasswordRule(ydlogin::DevicePasswordRule *rule);
    void setActivationOptions(bool show, bool ticked, bool defaultPassword);
    void resetHint();
    void showHint(const QString &text);

    QString newPassword() const { return m_newPassword; }
    bool isActivationChecked() const;
    QString activationPassword() const;
    QString rulePublicKey() const { return m_rule ? m_rule->publicKey() : QString(); }
    quint32 ruleSequence() const { return m_rule ? m_rule->sequence() : 0; }
    bool useDefaultConnectPassword() const { return m_defaultMode && !m_activationEdited; }

    static QString defaultPlaceholder() { return QString(16, QLatin1Char('*')); }

    Q_INVOKABLE void onBtnOKClicked();
    Q_INVOKABLE void onBtnCancelClicked();

    ydLineEdit *m_pEdtNewPwd, *m_pEdtConPwd, *m_pLineActivationPwd;
    QLabel *m_pLabTip, *m_pLabWizard, *m_pLabActivationPwd;
    QCheckBox *m_pChkActivation;
    QPushButton *m_pBtnOK, *m_pBtnCancel;

signals:
    void changePwd(QString str);
    void encryChangePwd(QString oriPwd, QString encryPwd);

public slots:
    void setStateChanged(int state);
    void ShowOrHidepassWord();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_newPassword;
    int m_maxLength = 15;
    int m_minLength = 8;
    bool m_defaultMode = false;
    bool m_activationEdited = false;
    ydlogin::DevicePasswordRule *m_rule = nullptr;
};
