/*
 * Folds a day's recording ranges together by growing one range at a time until nothing left in the
 * list touches it.
 */
#include "localrecordranges.h"

namespace {

// Adding 60 seconds to 23:59 would wrap to 00:00 and make the latest end compare as the earliest,
// so reach() stops here.
const QTime kLastMinute(23, 59);

// The end widened by the minute that still counts as touching.
QTime reach(const QTime &end) { return end >= kLastMinute ? end : end.addSecs(60); }

// 08:00-09:00 and 09:01-10:00 touch, since the first end reaches 09:01; a begin of 09:02 would
// not.
bool touch(const SchTimeRange &a, const SchTimeRange &b)
{
    return a.begin <= reach(b.end) && b.begin <= reach(a.end);
}

} // namespace

QList<SchTimeRange> mergeTimeRanges(QList<SchTimeRange> ranges)
{
    QList<SchTimeRange> out;
    while (!ranges.isEmpty()) {
        SchTimeRange current = ranges.takeFirst();
        if (!(current.begin < current.end))
            continue;
        bool joined = true;
        while (joined) {
            joined = false;
            for (int i = 0; i < ranges.size(); ++i) {
                const SchTimeRange r = ranges.at(i);
                if (!(r.begin < r.end)) {
                    // Stepping back cancels the loop's increment, so the element that moved into
                    // this slot is not skipped.
                    ranges.removeAt(i--);
                    continue;
                }
                if (touch(current, r)) {
                    current.begin = qMin(current.begin, r.begin);
                    current.end = qMax(current.end, r.end);
                    ranges.removeAt(i);
                    // A grown range can touch one already passed over: 08:00-09:00 against
                    // 10:00-11:00, 09:00-10:00 joins the second, then the first. Every join
                    // removes an element, so the loop ends.
                    joined = true;
                    break;   // scan again from the start
                }
            }
        }
        out << current;
    }
    return out;
}
