#pragma once
// One repeat visitor of a search: the first snapshot that stands for the
// visitor, every snapshot of the visitor, and the library face it was
// matched to. A plain value, copied freely.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

struct RepeatVisitorInfo {
    bool isStranger = true;
    qint64 matchedFaceId = -1;
    // "UUId" of the first snapshot; the visitor's key.
    QVariant uuid;
    qint64 snapId = -1;
    QDateTime startTime; // UTC
    QDateTime endTime;   // UTC
    // The first snapshot's record, with "FaceImage" once fetched.
    QJsonObject snapInfo;
    // The matched library face ("Id", "GrpId", "Name", ...).
    QJsonObject addedFaceInfo;
    // Every snapshot of the visitor; its size is how often it was seen.
    QJsonArray snapUuids;

    int occurrences() const { return snapUuids.size(); }
};
