#pragma once
// The record of one device found on the network: by the LAN searches, by the
// device list's search, and as the user data of the local check of the
// login window and of the session to a device on a switch port. Searches
// make it with new and free it with their lists; the others embed one by
// value. It holds only values, so a copy copies every field.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct DEV_INFO_S {
    QString ipAddress;
    QString originalIp;
    QString p2pId;
    QString macAddress;
    QString dns1;
    QString dns2;
    QString deviceVersion;
    QString deviceName;
    QString deviceTypeName;
    QString netmask;
    QString gateway;
    QString userName;
    QString password;
    QString networkMode;
    quint16 mediaPort = 0;
    quint16 webPort = 0;
    quint16 protocolType = 0;
    qint32 channelNumber = 0;
    qint32 analogChannelNumber = 0;
    quint64 deviceTypeCode = 0;
    bool unusedFlag = false;
    bool activated = true;
    QByteArray deviceId;
    QByteArray devicePublicKey;
    bool wiredConnected = true;
    bool supportRecover = false;
    bool useRecover = false;
    bool passwordEnc = false;
    bool firstLogin = false;
    qint32 pwdMinLength = 1;
    qint32 pwdMaxLength = 8;
    qint32 pwdMinCombinations = 0;
    QStringList pwdCharTypes;
    QString pwdSpecialChars;
    QString manufacture;
    qint32 sysChannelNumber = 0;
    bool syncIpcPassword = false;
    QString ipcPassword = QString(""); // empty, never null
    // Field 34 of a multicast search answer. A recorder sets it when its IP
    // cameras' activation password is set already; the activation dialog
    // then offers to keep that password.
    bool flag34 = false;
    // The device answered this search with two sealing keys: it keeps the
    // first, and no password is sent to it.
    bool keyConflict = false;
};
