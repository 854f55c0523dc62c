#pragma once
// Asks for the user name and password with which found devices are added
// to the device list: for one row (written into its record) or for all
// checked rows (handed back as a pair).

#include "widget_dialogbase.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class YdEquipment;
class ydBaseLineEdit;

// What a batch add hands back on acceptance (the caller frees it).
class YdUserPassword : public QObject {
    Q_OBJECT
public:
    YdUserPassword(const QString &u, const QString &p) : user(u), password(p) {}
    QString user, password;
};

class Widget_Device_Online_Add : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Device_Online_Add(QWidget *parent = nullptr);

    void setEquipment(YdEquipment *record) { m_record = record; }
    void focusFirstField();

    ydBaseLineEdit *userEdit() const { return m_user; }
    ydBaseLineEdit *passwordEdit() const { return m_password; }
    QAction *eyeAction() const { return m_eye; }
    QPushButton *addButton() const { return m_add; }

public slots:
    void AddOnlineDevice();
    void ShowpassWord();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    YdEquipment *m_record = nullptr;
    ydBaseLineEdit *m_user = nullptr;
    ydBaseLineEdit *m_password = nullptr;
    QAction *m_eye = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_add = nullptr;
};
