#pragma once
// One row of the LAN search's found-device table.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

class YdModel_Base : public QObject {
    Q_OBJECT
public:
    explicit YdModel_Base(int kind, QObject *parent = nullptr) : QObject(parent), kind(kind) {}
    virtual bool setSelected(int value)
    {
        selected = value != 0;
        return true;
    }
    bool selected = false;
    int kind = 0;

signals:
    void destroyedRequest(QObject *sender);
};

class YdEquipment : public YdModel_Base {
    Q_OBJECT
public:
    // How long a row's status text stays after the last one was shown.
    static constexpr int kStatusTextMs = 10000;

    YdEquipment() : YdModel_Base(1) {}

    // "NVR", "IPC", "SWITCH" or "DVR" by the kind bits of the type code; UI
    // text 648 for an unknown code.
    QString deviceTypeText() const;
    // Shows `text` as the row's status for 10 s after the last call.
    void showStatusText(const QString &text);
    QTimer *statusTimerForTest() const { return statusTimer; }

    bool inDeviceList = false;
    quint64 protocolType = 0;
    quint16 mediaPort = 0;
    quint16 webPort = 0;
    quint32 channelNumber = 0;
    quint32 analogChannelNumber = 0;
    qint16 p2pLogin = 0;
    QString ipAddress;
    QString userName;
    QString password;
    QString p2pId;
    QString deviceName;
    QString macAddress;
    QString deviceVersion;
    QString networkMode;
    QString deviceTypeName;
    bool checked = false;
    bool activated = true;
    QByteArray deviceId;
    QByteArray devicePublicKey;
    bool keyConflict = false; // two keys for this MAC in one search
    bool wiredConnected = true;
    quint64 deviceTypeCode = 0;
    QString manufacture;
    quint32 sysChannelNumber = 0;
    QString statusText;
    QTimer *statusTimer = nullptr;
};
