#pragma once
// The records of the ONVIF parameter window's pages, one per reply: the
// values of "LiveParam", "NetworkParam" and "BaseParam" under the device's
// JSON keys. A record handed to a page belongs to that page.

#include <QJsonObject>
#include <QString>

struct LiveParamInfo {
    QString ChnName;
    int DateMode = 0;
    int TimeMode = 0;
    int ShowDateTimeFlag = 0;
    int ShowChnNameFlag = 0;
    int DateTimePosX = 0;
    int DateTimePosY = 0;
    int ChnNamePosX = 0;
    int ChnNamePosY = 0;

    // A missing or mistyped key gives an empty text or 0.
    static LiveParamInfo *fromJson(const QJsonObject &data);
    // The write request {"type": "LiveParam", ...} with the nine values.
    QJsonObject toRequest() const;
};

struct NetworkParamInfo {
    QString NetMask;
    QString IPAddr;
    int EnableDHCP = 0;
    int NetworkMode = 0;
    QString dns1;
    QString GateWay;
    int WebPort = 0;
    int Port = 0;

    static NetworkParamInfo *fromJson(const QJsonObject &data);
};

struct BaseParamInfo {
    QString DeviceName;
    QString SoftwareVer;
    QString HardwareVer;
    QString SerialNumberEX;
    QString IpAddr;
    int WebPort = 0;
    QString MacAddr;

    static BaseParamInfo *fromJson(const QJsonObject &data);
};
