#pragma once
// The window through which the operator enters the program (or another
// local account takes over a running session): account login on page 0,
// device login on page 1.

#include "widget_dialogbase.h"

#include <QList>
#include <QPoint>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class YdClientSvgPushBtn;
class YdComboBox;
class YdUser;
class ydBaseLineEdit;
class ydLineEdit;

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
    QAction *accountEye() const { return m_accountEye; }
    const YdUser *selectedUser() const { return m_selectedUser; }
    bool accountPasswordEdited() const { return m_accountPwdEdited; }

    // Text shown in place of a remembered password, which is never kept in
    // clear: it only stands for "use the remembered login".
    static QString rememberedPlaceholder();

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

signals:
    // Page 1's login button; the device login connects here.
    void deviceLoginRequested();
    void sendStopGetP2PID();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void applySelectedUser();
    void fillLists();
    void setSelectedUser(YdUser *u);
    void showAccountTip(int text);

    QPoint m_dragStart;
    bool m_dragging = false;
    QAction *m_accountEye = nullptr;
    QAction *m_deviceEye = nullptr;
    YdUser *m_selectedUser = nullptr; // owned copy
    bool m_accountPwdEdited = false;
    bool m_pwdResetDone = false;
    int m_switching;
    QList<YdUser *> m_userList;
    bool m_settingText = false;
};
