#pragma once
// The device selector at the top of the AI scene boards. It looks like a
// combo box (the board puts the current device's name in it); a press opens
// a pop-up list of the recorders that can serve the boards, and picking one
// makes it the board's device. The list is rebuilt whenever a device's
// connection changes or the device configuration changes, and each rebuild
// chooses again: the saved device, else the first listed one, else none.

#include <QComboBox>
#include <QPointer>

class DeviceIteminfo;
class QListWidget;
class QListWidgetItem;
class ydCustomEventWidget;

class ydSelectDeviceLabel : public QComboBox {
    Q_OBJECT
public:
    explicit ydSelectDeviceLabel(QWidget *parent = nullptr);
    ~ydSelectDeviceLabel() override;

    // Whether `device` can serve the boards: face configuration, at least one
    // channel, online, and not an IPC.
    static bool isListable(const DeviceIteminfo *device);
    // Whether `device` has a channel: in the device tree, or of its own.
    static bool hasChannels(const DeviceIteminfo *device);

    // Chooses the saved device (even when it is not listed), else the first
    // listed device, else none; the boards call it once after connecting.
    void selectSavedDevice();

    DeviceIteminfo *currentDevice() const;
    ydCustomEventWidget *popup() const { return m_popup; }
    QListWidget *deviceList() const { return m_list; }

signals:
    void setCurDevice(DeviceIteminfo *dev);
    void setCurDevStatus();

public slots:
    void updataDevLogin(qulonglong id);
    void updataDevLogin();
    void selectCurDev(QListWidgetItem *item);

public:
    // The combo box's own drop-down is never used: the device pop-up opens
    // in its place, also from the keyboard.
    void showPopup() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setupPopup();
    void fillList();
    static QList<DeviceIteminfo *> devicesInIdOrder();

    // Not owned; a device deleted from the list leaves none chosen.
    QPointer<DeviceIteminfo> m_curDev;
    ydCustomEventWidget *m_popup = nullptr;
    QListWidget *m_list = nullptr;
};
