#include "timespans.h"

namespace {

const QTime kLastMinute(23, 59);

// The end widened by the minute that still counts as touching.
QTime widenedEnd(const QTime &end) { return end < kLastMinute ? end.addSecs(60) : end; }

bool spansTouch(const TimeSegment &s, const TimeSegment &t)
{
    return s.begin <= widenedEnd(t.end) && t.begin <= widenedEnd(s.end);
}

} // namespace

QList<TimeSegment> mergeTimeSpans(QList<TimeSegment> spans)
{
    QList<TimeSegment> out;
    while (!spans.isEmpty()) {
        TimeSegment s = spans.takeFirst();
        if (!s.isValid())
            continue;
        bool absorbed = true;
        while (absorbed) {
            absorbed = false;
            for (int i = 0; i < spans.size();) {
                const TimeSegment t = spans.at(i);
                if (!t.isValid()) {
                    spans.removeAt(i);
                    continue;
                }
                if (spansTouch(s, t)) {
                    s.begin = qMin(s.begin, t.begin);
                    s.end = qMax(s.end, t.end);
                    spans.removeAt(i);
                    absorbed = true;
                    continue;
                }
                ++i;
            }
        }
        out << s;
    }
    return out;
}
