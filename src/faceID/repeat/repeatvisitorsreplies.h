#pragma once
// What the repeat-visitor search reads from a recorder's replies, as plain
// functions of the reply's "data" object: the page's search chain acts on
// what they return. A number of a reply is taken only when it is a whole
// number that fits its field; another one is logged and read as missing.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QVariant>

namespace repeatreply {

// A time of a snapshot ("StartTime", "EndTime"): seconds since 1970 as an
// unsigned 32-bit count, in UTC; 0 seconds when missing or refused.
QDateTime utcSeconds(const QJsonValue &v, const char *key);

// "SnapId" (0 when missing or refused) and the two times of a snapshot.
struct SnapTimes {
    qint64 snapId = 0;
    QDateTime start;
    QDateTime end;
};
SnapTimes snapTimes(const QJsonObject &snap);

// One page of the snapshots' feature ids: "UUIds", and "FtIds" beside them
// when the reply has that key. Not valid when "FtIds" is not as long as
// "UUIds" or holds a number that is no unsigned 32-bit id.
struct FeaturesPage {
    bool valid = true;
    bool hasFtIds = false;
    QList<QVariant> uuids;
    QList<quint32> ftIds;
};
FeaturesPage featuresPage(const QJsonObject &data);

// One grouping pass: the first "Count" of "MatchedIds" are the snapshots the
// filter snapshot matched, examined from the last to the first (each leaves
// the pending list in that order); a match whose "Counting" entry is 0 is not
// the visitor's. `snapUuids` are the first `count` matches left (those past
// "Count" move up into the places of those left out, as the recorder's list
// runs on).
struct FilterGroup {
    int count = 0;
    QList<QVariant> examined;
    QJsonArray snapUuids;
    bool filterListed = false; // the filter snapshot is among its own matches
    bool anyCounted = false;
};
FilterGroup filterGroup(const QJsonObject &data, const QVariant &filterUuid);

// "FaceIds" of a matching reply, one per visitor asked: the library face
// matched, -1 for none (or an id that is no whole 64-bit number).
QList<qint64> matchedFaceIds(const QJsonObject &data);

// The snapshots of one page by index, grouped by "MatchedFaceId" into
// `groups` (a snapshot without one, or with one that is no id, is left out);
// returns the page's "Count".
int addMatchedGroups(const QJsonObject &data, QMap<qint64, QJsonArray> &groups);

// The library faces of a by-id reply ("FaceInfo"), by their "Id"; a face
// without a readable id is left out.
QMap<qint64, QJsonObject> addedFacesById(const QJsonObject &data);

// The "FaceInfo" of a search within face groups: one {"Id": id} per face id
// of the device's list, those that are no id left out.
QJsonArray faceIdObjects(const QJsonArray &faceIds);

} // namespace repeatreply
