#pragma once
// What a playback time line (local or remote) receives of one found record:
// the fill colour the page chose, the begin and end as packed device times
// (16-bit year, month, day, hour, minute, second, one spare byte,
// little-endian), and the record type bit. Rows keep their own copies.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <array>

struct TimelineSegment {
    QColor colour;
    quint64 begin = 0;
    quint64 end = 0;
    qint32 recordType = 0;
};

// The search that produced a row's segments (opaque 8 bytes).
using TimelineSession = quint64;

// One row's state: what the window plays and what its day search found.
struct TimelineRowInfo {
    bool playing = false;
    QTime current = QTime(0, 0, 0);
    int recordType = 0;
    std::array<int, 4> newTypes{};
    QList<TimelineSegment> segments;
};

// Packs a date-time the way devices do (the spare byte 0).
quint64 packDevTime(const QDateTime &t);
// Seconds of the day of a segment's begin and end; the end of a segment that
// runs past midnight counts as 86400. False when either time is not a valid
// date-time (a device may send anything).
bool segmentDaySeconds(const TimelineSegment &s, int *beginSecs, int *endSecs);
// Overlap priority of a record type: higher paints over lower.
int recordTypePriority(int recordType);
