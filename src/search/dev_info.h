#pragma once
// The record of one device found by a LAN search, kept by the search page
// and shared with the switch configuration. Made with new; owned by whoever
// keeps it.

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
    QString ipcPassword;
    bool flag34 = false;
    // The device answered this search with two sealing keys: it keeps the
    // first, and no password is sent to it.
    bool keyConflict = false;
};
