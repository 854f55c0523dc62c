#pragma once
// The administrator's forgotten password: two security answers, then a new
// password for the super user.

#include "widget_dialogbase.h"
#include "yduserpwdtable.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class ydLineEdit;
class Widget_CipherStrength;

class Widget_ResetPwd : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_ResetPwd(QWidget *parent = nullptr, bool alternative = false);
    void setOldPassword(const QString &stored) { m_oldPassword = stored; }

    Q_INVOKABLE void onBtnNextClicked();
    Q_INVOKABLE void onBtnCancelClicked();
    Q_INVOKABLE void onBtnFinishClicked();

    QStackedWidget *pages() const { return m_stack; }
    ydLineEdit *m_pEdtQ1, *m_pEdtQ2, *m_pEdtAnswer1, *m_pEdtAnswer2, *m_pEdtPwd, *m_pEdtPwdConfirm;
    QLabel *m_Labsta1, *m_Labsta2;
    QPushButton *m_pBtnCancel, *m_pBtnNext, *m_pBtnFinish;
    Widget_CipherStrength *m_pStrengthwidget;

    // Key of the security-answer throttle.
    static QString throttleKey() { return QStringLiteral("security-answers"); }

private:
    QList<YdUserPwdItem> m_questions;
    QString m_oldPassword;
    QStackedWidget *m_stack;
    bool m_questionsUsable = false;
};

namespace ydlogin {
// Runs the reset dialog for the super user in a frame titled text 893; true
// when the password was changed.
bool runPasswordResetDialog(QWidget *parent, const QString &oldStoredPassword);
} // namespace ydlogin
