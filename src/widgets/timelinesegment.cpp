/*
 * Packs date-times into device form, turns a segment's two packed times into seconds of the day,
 * and ranks record types for overlaps. The functions keep no state, so they can be called in any
 * order.
 */
#include "timelinesegment.h"

#include "app_utils.h"

quint64 packDevTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    // 2024-03-05 gives the low 32 bits 0x050307E8: year 0x07E8, then month and day in a byte each.
    return quint64(quint16(d.year())) | quint64(quint8(d.month())) << 16 | quint64(quint8(d.day())) << 24 |
           quint64(quint8(c.hour())) << 32 | quint64(quint8(c.minute())) << 40 | quint64(quint8(c.second())) << 48;
}

bool segmentDaySeconds(const TimelineSegment &s, int *beginSecs, int *endSecs)
{
    const QDateTime b = devTimeToDateTime(s.begin);
    const QDateTime e = devTimeToDateTime(s.end);
    // On failure both outputs keep whatever the caller had in them.
    if (!b.isValid() || !e.isValid())
        return false;
    *beginSecs = b.time().msecsSinceStartOfDay() / 1000;
    *endSecs = e.date() > b.date() ? 86400 : e.time().msecsSinceStartOfDay() / 1000;
    return true;
}

int recordTypePriority(int recordType)
{
    switch (recordType) {
    case 2:
        return 8;
    case 4:
        return 7;
    case 8:
        return 6;
    case 256:
        return 5;
    case 16:
        return 4;
    case 32:
        return 3;
    case 64:
        return 2;
    default:
        return 1;
    }
}
