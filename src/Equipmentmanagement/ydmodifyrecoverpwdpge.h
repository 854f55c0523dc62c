#pragma once
// Setting up password recovery from the device list: the operator first
// types the device password the program has stored (page 0); when it
// matches, the device's recovery range is fetched and the set-up page
// (page 1) takes over, whose end ends the dialog.

#include "widget_dialogbase.h"

#include <QPointer>

class DeviceIteminfo;
class QLabel;
class QPushButton;
class QStackedWidget;
class ydLineEdit;
class recoverPswInitPage;

class ydModifyRecoverPwdPge : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydModifyRecoverPwdPge(DeviceIteminfo *dev, QWidget *parent = nullptr);

    Q_INVOKABLE void SwitchPage();
    int currentPage() const;
    recoverPswInitPage *initPage() const { return m_initPage; }
    ydLineEdit *passwordEdit() const { return m_edit; }
    QPushButton *nextButton() const { return m_next; }

private:
    void onNext();

    QPointer<DeviceIteminfo> m_dev;
    QStackedWidget *m_stack = nullptr;
    ydLineEdit *m_edit = nullptr;
    QPushButton *m_next = nullptr;
    recoverPswInitPage *m_initPage = nullptr;
};
