#pragma once
// The form in which the operator adds a device or edits a listed one: name,
// address or P2P id, protocol family, port, user and password. It checks the
// input against the device list and writes it into the device record; the
// device-management page stores, places and logs the record in. In the
// add-and-open build an addition also proves the login before it closes.

#include "widget_dialogbase.h"

#include <QPointer>

class DeviceIteminfo;
class QAction;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class YdXPComboBox;
class ydBaseLineEdit;
class ydLineEdit;

class Widget_Device_Add : public Widget_DialogBase {
    Q_OBJECT
public:
    // Seconds the add-and-open build waits for the new device's login.
    static constexpr int kLoginWaitSeconds = 30;

    explicit Widget_Device_Add(DeviceIteminfo *record, QWidget *parent = nullptr);
    ~Widget_Device_Add() override;

    void focusNameField();
    DeviceIteminfo *record() const { return m_record; }
    bool nameChanged() const { return m_nameChanged; }
    bool addSignalSent() const { return m_addSignalSent; }
    QTimer *countDownTimer() const { return m_countDownTimer; }
    QTimer *lockTimer() const { return m_lockTimer; }
    QAction *showHideAction() const { return m_showHide; }

    // The form (object names of the form).
    QStackedWidget *stackedWidget = nullptr;
    QLabel *labDevice = nullptr, *labLogin = nullptr, *labIp = nullptr, *labAgreenment = nullptr;
    QLabel *m_LabPortType = nullptr, *labPort = nullptr, *labUser = nullptr, *labPwd = nullptr;
    QLabel *labLoginStatus = nullptr, *m_pDevLoginStatus = nullptr, *m_labtime = nullptr;
    ydBaseLineEdit *m_pDeviceName = nullptr;
    YdXPComboBox *m_pLoginType = nullptr;
    ydBaseLineEdit *m_pIpAddress = nullptr;
    YdXPComboBox *m_pAgreementType = nullptr;
    QCheckBox *m_ChePortType = nullptr;
    YdXPComboBox *m_pComPortType = nullptr;
    QCheckBox *m_CheBasicAuth = nullptr; // Basic on the camera's plain links (ONVIF only)
    ydBaseLineEdit *m_pPort = nullptr;
    ydBaseLineEdit *m_pUserName = nullptr;
    ydLineEdit *m_plinepassword = nullptr;
    QPushButton *m_pAddDevice = nullptr;
    QPushButton *m_pCancel = nullptr;

signals:
    void SendAddDevSig(DeviceIteminfo *dev);

public slots:
    void addDevice();
    void Canceladd();
    void ShowpassWord();
    void ModifyLoginType(int index);
    void ModifyAgreementType(int index);
    void OnDevicePwdEdit(QString str);
    void changePortLabText(int index);
    void RevDevStatus(int);
    void ShowCountDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void fillForEdit();
    void showStatus();
    void lockTick();
    // Checks the input and writes it into the record; false (with a hint or
    // a toast) when something is wrong.
    bool checkAndStore();
    void hint(QWidget *field, const QString &text);
    void onPortTypeBoxClicked(bool checked);
    int portLabelText(int portType) const;
    int selectedFamily() const;
    void endLoginCheck(int result);

    // Cleared when the record goes: under the add-and-open wait the page
    // deletes it again when the database refuses it.
    QPointer<DeviceIteminfo> m_record;
    int m_editMode = 0;
    bool m_storedPasswordUntouched = true;
    QAction *m_showHide = nullptr;
    bool m_nameChanged = false;
    bool m_addSignalSent = false;
    bool m_handedOut = false; // the record left with the result (add mode)
    QTimer *m_countDownTimer = nullptr;
    int m_countDown = kLoginWaitSeconds;
    QTimer *m_lockTimer = nullptr;
    QGridLayout *gridLayout = nullptr;
};
