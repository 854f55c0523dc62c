#pragma once
// One repeat visitor as the repeat-visitor page builds it and the picture
// grid shows it.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

struct RepeatVisitorInfo {
    // Set: the visitor is no library person (the grid names it a stranger).
    bool stranger = false;
    QVariant id;
    // The snapshot shown ("Image1" or "FaceImage", "UUId").
    QJsonObject snapshot;
    // The library person ("Name").
    QJsonObject person;
    // Every time the visitor was seen.
    QJsonArray occurrences;
    int count = 0;
    qint64 matchedFaceId = -1;
    QDateTime firstSeen;
    QDateTime lastSeen;
    qint64 groupId = 0;
};
