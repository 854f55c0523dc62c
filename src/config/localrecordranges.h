#pragma once
// What the local recording dialogs share with local recording: a row of the
// recording disk list and the time ranges of a day's schedule, with the
// merger that joins ranges that touch.

#include <QList>
#include <QString>
#include <QTime>

// One row of the local recording disk list.
struct LocalRecDiskEntry {
    QString path;                 // for a disk, its root followed by "localRecordFile/"
    quint64 freeSize = 0;         // MiB
    quint64 totalSize = 0;        // MiB
    quint64 reservedSize = 0;     // MiB
    bool systemDrive = false;     // the volume holds the system root
    QString reservedText;         // reservedSize / 1024, three decimals
    bool customFolder = false;    // a chosen folder, not a disk: no reserve
};

// One recording time range of a day (minute resolution).
struct SchTimeRange {
    QTime begin;
    QTime end;
    bool operator==(const SchTimeRange &o) const { return begin == o.begin && end == o.end; }
};

// Joins ranges that overlap or lie within one minute of each other (no
// minute is added to an end at 23:59), again and again, into one range each;
// ranges whose begin is not before their end are dropped. The result is in
// the order the joined ranges were found, not sorted.
QList<SchTimeRange> mergeTimeRanges(QList<SchTimeRange> ranges);
