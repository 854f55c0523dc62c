#pragma once
// The group map configuration as the recorder and the live page exchange
// it: reading a reply into the group map record and building the request
// and save bodies from it. Pure functions over JSON and the record, so that
// the arithmetic between the recorder's RefWidth x RefHeight space and the
// 320 x 180 map reference space is tested on its own.

#include "yddocksidebar.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

class QObject;
class ydSceneSingleEmap;

namespace crowdmap {

// What a reply held that the record does not: the device's keys this
// program does not know (of "data" and of each camera), and the cameras of
// channels without counts in the group, so that a save hands them back as
// they were read.
struct MapExtras {
    QJsonObject data;
    // One per camera record, in the record's order.
    QList<QJsonObject> cameras;
    QJsonArray strays;
    void clear();
};

enum class Reading {
    Used,
    // "data" missing or null, or "result" "failed".
    Failed,
    // RefWidth or RefHeight not above 0: the picture is used, every camera
    // place is kept aside (a stray) since none can be converted.
    NoReferenceSize,
};

QJsonObject requestBody(qint64 groupId);

// Fills the cleared `record` from `reply`: picture, reference size and
// ratios, and one camera record (Qt parent `cameraParent`) per "CamPos" entry
// whose channel has counts in `groupCounts`; named `channelWord` and the
// 1-based channel number. A failed reply leaves record and extras
// untouched.
Reading readReply(const QJsonObject &reply, const QMap<int, displayNumbar> &groupCounts, const QString &channelWord,
                  ydSceneSingleEmap &record, QObject *cameraParent, MapExtras &extras);

// The save body of the record for group `groupId`; the picture only when
// it was changed in this map cycle.
QJsonObject saveBody(const ydSceneSingleEmap &record, qint64 groupId, const MapExtras &extras);

} // namespace crowdmap
