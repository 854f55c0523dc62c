#pragma once
// Maintenance page of the ONVIF parameter window: factory restore and
// reboot, each after the operator typed the device password again. The
// window sends the requests; after an accepted reboot the page counts 60
// seconds down and then logs the device in again.

#include <QPointer>
#include <functional>
#include <QWidget>

class DeviceIteminfo;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

class ydRemoteParameterSettingMaintain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit ydRemoteParameterSettingMaintain(QWidget *parent = nullptr);

    void setDevice(DeviceIteminfo *device);
    void startRebootCountdown();
    void setControlsDisabled(bool disabled);
    int remainingSeconds() const { return m_remaining; }
    QTimer *countdownTimer() const { return m_timer; }

    // The password prompt runs modally; tests reach it through this hook,
    // which gets the dialog's content right before it runs.
    static void setPromptHook(std::function<void(QWidget *content)> hook);

    QGroupBox *groupBox_2;
    QPushButton *m_pBtnRestore, *m_pBtnReboot;
    QFrame *groupBox_3;
    QLabel *m_pLabRestart, *m_pLabCountdown, *m_pLabInformation;

signals:
    void restoreSig();
    void rebootSig();
    void disablebtn(bool b);

public slots:
    void onRestoreClicked();
    void onRebootClicked();

private:
    bool passwordConfirmed();
    void tick();

    QPointer<DeviceIteminfo> m_device;
    QTimer *m_timer;
    int m_remaining = kCountdownSeconds;
};
