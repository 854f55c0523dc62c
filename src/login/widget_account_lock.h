#pragma once
// The narrow bar shown instead of the title bar while the program is locked:
// a password field and an Unlock button.

#include "widget_dialogbase.h"

#include <QPoint>

class QLabel;
class QPushButton;
class ydBaseLineEdit;

class Widget_Account_Lock : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Account_Lock(QWidget *parent = nullptr);

    Q_INVOKABLE void login();
    void clearPassword();
    void hideHints();

    ydBaseLineEdit *m_pEdtPassword;
    QPushButton *m_pBtnLogin;
    QLabel *label_2;
    // The refusal text last shown (as a tooltip).
    QString lastTip() const { return m_lastTip; }

    static QString throttleKey() { return QStringLiteral("unlock"); }

signals:
    void UnlockApp();
    void moveWindowRequest(QPoint point);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QPoint m_dragStart;
    bool m_dragging = false;
    QString m_lastTip;
};
