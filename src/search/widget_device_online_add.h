#pragma once
// Asks for the user name and password with which found devices are added
// to the device list: for one row (written into its record) or for all
// checked rows (handed back as a pair).

#include "deviceiteminfo.h"
#include "widget_dialogbase.h"
#include "ydequipment.h"

#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTimer;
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

    static constexpr int kWaitSeconds = 30;
    // Finds the device-list entry with an address and media port (the
    // customer build that logs devices in from this dialog).
    using DeviceFinder = std::function<DeviceIteminfo *(const QString &address, quint16 port)>;

    void setEquipment(YdEquipment *record)
    {
        m_record = record;
        m_single = record != nullptr;
    }
    void setDeviceFinder(DeviceFinder finder) { m_finder = std::move(finder); }
    void focusFirstField();
    // The device-list entry whose login the dialog waited for, if any.
    DeviceIteminfo *watchedDevice() const { return m_watched; }
    QLabel *timeLabel() const { return m_time; }
    QTimer *countDownTimer() const { return m_timer; }
    int remainingSeconds() const { return m_remaining; }

    ydBaseLineEdit *userEdit() const { return m_user; }
    ydBaseLineEdit *passwordEdit() const { return m_password; }
    QAction *eyeAction() const { return m_eye; }
    QPushButton *addButton() const { return m_add; }

signals:
    void AddCurDevSig(YdEquipment *dev);

public slots:
    void AddOnlineDevice();
    void ShowpassWord();
    void ShowCountDown();
    void RevDevStatus(int devstatus);
    void SetKoralDev(DeviceIteminfo *pdev);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch(DeviceIteminfo *device);
    void unwatch();
    void fail(int text);

    // The row belongs to the page's table, which a search may clear while
    // the dialog is open.
    QPointer<YdEquipment> m_record;
    bool m_single = false;
    DeviceFinder m_finder;
    QPointer<DeviceIteminfo> m_watched;
    QTimer *m_timer = nullptr;
    int m_remaining = 0;
    ydBaseLineEdit *m_user = nullptr;
    ydBaseLineEdit *m_password = nullptr;
    QAction *m_eye = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_add = nullptr;
};
