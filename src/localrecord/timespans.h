#pragma once
// Time spans of a day's recording schedule and the merger that joins spans
// that overlap or lie at most one minute apart.

#include <QList>
#include <QTime>

// One span of a day (minute resolution); valid when begin < end. The end of
// the day's last half hour is written 23:59.
struct TimeSegment {
    QTime begin;
    QTime end;
    bool isValid() const { return begin < end; }
    bool operator==(const TimeSegment &o) const { return begin == o.begin && end == o.end; }
};

// Joins spans that overlap, meet or leave a gap of at most one minute (an end
// at 23:59 is not widened), again and again, into one span each; spans whose
// begin is not before their end are dropped. The result is in the order the
// joined spans were taken, not sorted.
QList<TimeSegment> mergeTimeSpans(QList<TimeSegment> spans);
