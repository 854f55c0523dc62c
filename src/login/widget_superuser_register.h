#pragma once
// First start: the operator creates the administrator account "admin" with
// a password and two security questions for a later password reset.

#include "widget_dialogbase.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class YdXPComboBox;
class ydLineEdit;
class Widget_CipherStrength;

// The two-step indicator above each page.
class Widget_Register_Wizard : public QWidget {
    Q_OBJECT
public:
    explicit Widget_Register_Wizard(QWidget *parent = nullptr);
    void setStep(int step);
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_step = -1;
};

class Widget_SuperUser_register : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_SuperUser_register(QWidget *parent = nullptr, bool alternative = false);

    QString storedPassword() const { return m_storedPassword; }
    int passwordLength() const { return m_passwordLength; }
    bool isLoginLaterChecked() const;

    Q_INVOKABLE void onBtnNextClicked();
    Q_INVOKABLE void onBtnFinishClicked();

    // The form, for the start-up code and tests.
    QStackedWidget *pages() const { return m_stack; }
    ydLineEdit *m_pEdtPwd, *m_pEdtPwdConfirm, *m_pEdtAnswer1, *m_pEdtAnswer2;
    YdXPComboBox *m_pComQ1, *m_pComQ2;
    QCheckBox *m_pChkLoginLater;
    QLabel *m_pLabSta1, *m_pLabSta2, *m_pLabPwdInfo;
    QPushButton *m_pBtnNext, *m_pBtnFinish;
    Widget_CipherStrength *widget;
    Widget_Register_Wizard *m_pWidgetWizard, *m_pWidgetWizard2;

private:
    QStackedWidget *m_stack;
    QString m_storedPassword;
    int m_passwordLength = 0;
};

namespace ydlogin {

enum class FirstAdminResult { NotNeeded, Cancelled, Created, CreatedAndLoggedIn };

// Start-up step: when local accounts are offered and no super user exists,
// runs the set-up dialog, stores "admin" and makes it current (and logs it in
// when the operator asked for it). Cancelled means the program must end.
FirstAdminResult runFirstAdministratorSetup(bool localAccounts, bool alternative = false);

} // namespace ydlogin
