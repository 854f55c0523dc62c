#pragma once
// One snapped licence plate as the plate pages keep it: the record's fields
// with its two pictures decoded. A value type, copied freely.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct PlateSnapRecord {
    int chn = 0;
    int grpId = 0;
    int type = 0;
    quint32 endTime = 0;
    quint32 snapId = 0;
    quint32 startTime = 0;
    QString matchedPlate;
    QString plate;
    QString strChn;
    QString uuid;
    QByteArray background;
    QByteArray objectImage;

    // The record of a snapped-object reply element; a missing or mistyped
    // key leaves its field empty or 0.
    static PlateSnapRecord fromJson(const QJsonObject &o);
};
