#pragma once
// One licence-plate snapshot of a recorder, from an element of the reply
// array "SnapedObjInfo" of "/API/AI/SnapedObjects/": numbers default to 0 and
// texts to empty when a key is missing; the plate picture is decoded.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct SnapedObjRecord {
    qint32 Chn = 0;
    qint32 GrpId = 0;
    qint32 Type = 0;
    quint32 EndTime = 0;
    quint32 SnapId = 0;
    quint32 StartTime = 0;
    QString MatchedPlate;
    QString Plate;
    QString StrChn;
    QString UUId;
    QByteArray Background;
    QByteArray ObjectImage;

    static SnapedObjRecord fromJson(const QJsonObject &o);
};
