/*
 * Judges one person's day from its captures and make-up ranges. For a workday, pairableEntries
 * first reduces the captures to a list that can be read as alternating sign-ins and sign-outs;
 * judgeWorkday walks it, keeps one state for each side, and statusOf turns the two states into the
 * status. A rest day skips that reduction and adds up the time between pairs of entries. Both use
 * YdRestPeriods to keep break time out of the hours. The day functions work on times of day only,
 * so the entries must belong to one date and be sorted by start.
 */
#include "ydattendancejudge.h"

#include "date_text.h"

#include <QVector>

using namespace YdAttendanceStatus;

namespace {

constexpr int kSecondsPerMinute = 60;
// Must not exceed the size of YdRestPeriods::m_periods, which the loops below index with it.
constexpr int kRestPeriods = 3;
// Captures of one passage: the next starts within this many seconds of the
// end of the one before.
constexpr int kRepeatSeconds = 120;

// An invalid end gives 0 and a reversed pair a negative number; callers drop both by testing for a
// positive result.
int secsBetween(const QTime &from, const QTime &to)
{
    return from.isValid() && to.isValid() ? from.secsTo(to) : 0;
}

} // namespace

YdRestPeriods::YdRestPeriods(const YdAttendanceBasicRules &rules)
{
    const QStringList parts = rules.restTime.split(QLatin1Char(' '));
    // The settings page writes three periods; any other text switches all off.
    if (parts.size() < kRestPeriods)
        return;
    for (int i = 0; i < kRestPeriods; ++i) {
        const QStringList pieces = parts[i].split(QLatin1Char('-'));
        // A piece without a dash leaves its period disabled and does not affect the others.
        if (pieces.size() < 2)
            continue;
        m_periods[i].start = parseTime(pieces[0], QStringLiteral("hh:mm"));
        m_periods[i].end = parseTime(pieces[1], QStringLiteral("hh:mm"));
        // Bit 0 belongs to period 1. A restConfig of 5 (binary 101) switches on periods 1 and 3.
        m_periods[i].enabled = (rules.restConfig & (1 << i)) != 0;
    }
}

// Both ends count as inside. Where periods share a moment, the lowest number wins.
int YdRestPeriods::at(const QTime &t) const
{
    for (int i = 0; i < kRestPeriods; ++i)
        if (m_periods[i].enabled && m_periods[i].start <= t && t <= m_periods[i].end)
            return i + 1;
    return 0;
}

// Touching is enough: a capture ending exactly at the start of a period overlaps it.
int YdRestPeriods::overlapping(const QTime &s, const QTime &e) const
{
    for (int i = 0; i < kRestPeriods; ++i)
        if (m_periods[i].enabled && m_periods[i].start <= e && m_periods[i].end >= s)
            return i + 1;
    return 0;
}

// Counts only periods that lie wholly within the range. From 17:00 to 20:00 a rest of 18:00-18:30
// gives 1800, but one of 16:30-17:30 gives nothing, so callers first move range ends out of rest
// periods.
int YdRestPeriods::secondsInside(const QTime &s, const QTime &e) const
{
    int sum = 0;
    for (const Period &p : m_periods) {
        if (!p.enabled || !(s <= p.start) || !(p.end <= e))
            continue;
        const int length = secsBetween(p.start, p.end);
        if (length > 0)
            sum += length;
    }
    return sum;
}

namespace {

// The status from the sign-in state `in` (0 none, 1 on time, 2 late, 3 late
// beyond the limit) and the sign-out state `out` (0 none, 1 on time, 2
// early, 3 early beyond the limit).
int statusOf(int in, int out, const YdAttendanceBasicRules &rules)
{
    // A limit of 0 turns the "beyond the limit" state into the milder one: in 1 with out 3 is
    // Absent when leaveEarly is 10, but LeftEarly when it is 0. Likewise, noSignIn and
    // notSignedOut decide whether a missing side is excused to late or early, or makes the day
    // Absent.
    if (in == 1) {
        switch (out) {
        case 1: return Normal;
        case 2: return LeftEarly;
        case 3: return rules.leaveEarly > 0 ? Absent : LeftEarly;
        default: return rules.notSignedOut != 0 ? LeftEarly : Absent;
        }
    }
    if (in == 2 || (in == 3 && rules.late <= 0) || (in == 0 && rules.noSignIn != 0)) {
        switch (out) {
        case 1: return Late;
        case 2: return LateAndLeftEarly;
        case 3: return rules.leaveEarly > 0 ? Absent : LateAndLeftEarly;
        default: return rules.notSignedOut != 0 ? LateAndLeftEarly : Absent;
        }
    }
    return Absent;
}

// Widens an excused range to the rest periods its ends fall into.
void widenByRest(const YdRestPeriods &rest, QTime &excusedStart, QTime &excusedEnd)
{
    // Both lookups use the original ends. With a rest of 12:00-13:00, an excused 12:30-15:00
    // becomes 12:00-15:00.
    const int a = rest.at(excusedStart);
    const int b = rest.at(excusedEnd);
    if (a)
        excusedStart = rest.start(a);
    if (b)
        excusedEnd = rest.end(b);
}

} // namespace

QList<YdAttendanceTimeEntry> pairableEntries(const QList<YdAttendanceTimeEntry> &entries)
{
    // The captures as passages: the entry of each passage's first capture
    // and the passage's end.
    struct Passage {
        // Index into `entries` of the passage's first capture. It rises from passage to passage,
        // which the merge at the end relies on.
        int at;
        QDateTime end;
    };
    QVector<Passage> passages;
    int captures = 0;
    for (int i = 0; i < entries.size(); ++i)
        captures += entries[i].makeUp ? 0 : 1;
    // Make-up ranges are not counted, as they do not take part in the in and out alternation.
    if (captures % 2 == 0)
        return entries;
    // An odd number of captures cannot be paired as it is. A person the
    // camera caught twice within moments passed once.
    for (int i = 0; i < entries.size(); ++i) {
        const YdAttendanceTimeEntry &e = entries[i];
        if (e.makeUp)
            continue;
        // The gap runs from the end of the passage so far, not from its first capture, so a chain
        // of close captures merges into one. Captures of 08:58:00-08:58:05 and 08:59:00-08:59:04
        // are 55 seconds apart and become 08:58:00-08:59:04.
        if (!passages.isEmpty() && passages.last().end.secsTo(e.start) <= kRepeatSeconds) {
            // A capture that ends within the passage must not shorten it.
            if (e.end > passages.last().end)
                passages.last().end = e.end;
            continue;
        }
        passages.append({i, e.end});
    }
    // Still odd: a passage in between went unseen. The first capture is the
    // sign-in and the last the sign-out; a lone capture stays alone.
    if (passages.size() % 2 != 0 && passages.size() > 2)
        passages = {passages.first(), passages.last()};
    // Walks the original list again so that make-up ranges keep their place among the passages.
    // Captures merged or dropped above match no index and fall out.
    QList<YdAttendanceTimeEntry> out;
    int next = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].makeUp) {
            out.append(entries[i]);
        } else if (next < passages.size() && passages[next].at == i) {
            out.append({entries[i].start, passages[next].end, false});
            ++next;
        }
    }
    return out;
}

YdAttendanceVerdict judgeWorkday(const YdAttendanceBasicRules &rules, const YdRestPeriods &rest,
                                 const QList<YdAttendanceTimeEntry> &entries)
{
    const QTime inStart = rules.inEffectiveStart;
    const QTime inEnd = rules.inEffectiveEnd;
    const QTime outStart = rules.outEffectiveStart;
    const QTime outEnd = rules.outEffectiveEnd;
    const int lateSecs = rules.late * kSecondsPerMinute;
    const int earlySecs = rules.leaveEarly * kSecondsPerMinute;

    YdAttendanceVerdict v;
    // Sign-in and sign-out states as statusOf reads them. Later captures can only raise them, so
    // the worst passage of the day decides; the exception is leaving again within the sign-in
    // window, which sets `in` back to 0.
    int in = 0, out = 0;
    QTime excusedStart, excusedEnd;
    // Number of the rest period the person last went out in, so that coming back during the same
    // one is not judged as late.
    int remembered = 0;
    struct Interval {
        QTime start, end;
    };
    QVector<Interval> overtime;
    // Captures alternate between sign-in and sign-out, whatever their effect on the states.
    // Make-up ranges leave the turn unchanged.
    bool expectSignIn = true;

    const QList<YdAttendanceTimeEntry> paired = pairableEntries(entries);
    for (int i = 0; i < paired.size(); ++i) {
        const QTime s = paired[i].start.time();
        const QTime e = paired[i].end.time();
        if (paired[i].makeUp) {
            excusedStart = s;
            excusedEnd = e;
            // A range that reaches into the sign-in or sign-out window stands in for that capture,
            // and the excused part is cut to the time between the windows. With inEnd 09:00 and
            // outStart 18:00, a range of 08:30-14:00 signs in at 08:30 and excuses 09:00-14:00.
            if (s <= inEnd && in == 0) {
                in = 1;
                v.signInTime = s;
                excusedStart = inEnd;
            }
            if (e >= outStart && out == 0) {
                out = 1;
                v.signOutTime = e;
                excusedEnd = outStart;
            }
            continue;
        }
        if (expectSignIn) {
            if (s <= inEnd) {
                if (e >= inStart && in == 0) {
                    in = 1;
                    // A capture that began before the window but reaches into it counts with its
                    // end.
                    v.signInTime = s < inStart ? e : s;
                }
            } else if (excusedStart.isValid() && excusedEnd.isValid()) {
                widenByRest(rest, excusedStart, excusedEnd);
                // Coming back inside the excused range changes nothing. After it, lateness counts
                // from its end: with 14:00 and a limit of 10 minutes, 14:08 gives state 2 and
                // 14:20 state 3.
                if (s > excusedEnd || e < excusedStart) {
                    if (s <= excusedEnd.addSecs(lateSecs)) {
                        if (in < 2) {
                            in = 2;
                            v.signInTime = s;
                        }
                    } else if (s < outStart && in < 3) {
                        in = 3;
                        v.signInTime = s;
                    }
                }
            } else {
                const int r = rest.overlapping(s, e);
                // With a rest of 12:00-13:00, leaving at 12:05 and returning at 12:50 both give
                // period 1, so the return is not judged.
                if (r == 0 || r != remembered) {
                    if (s <= inEnd.addSecs(lateSecs) && e >= inEnd) {
                        if (in < 2) {
                            in = 2;
                            v.signInTime = s;
                        }
                    } else if ((e < outStart || out != 1) && in < 3) {
                        in = 3;
                        v.signInTime = s;
                    }
                }
                remembered = r;
                // A return after the window of someone already signed in and out on time opens an
                // overtime interval, starting after any rest it falls into. Its end stays invalid
                // until a sign-out closes it.
                if (s > outEnd && in == 1 && out == 1)
                    overtime.append({r ? rest.end(r) : s, QTime()});
            }
            expectSignIn = false;
            continue;
        }
        // Expected as a sign-out.
        if (excusedEnd.isValid() && s >= excusedEnd) {
            excusedStart = QTime();
            excusedEnd = QTime();
        }
        if (e >= outStart) {
            if (out <= 1) {
                out = 1;
                v.signOutTime = s < outStart ? e : s;
            }
            // Closes the overtime that a return opened, or, with none open, counts from the end of
            // the sign-out window. Leaving during a rest ends it at the start of that rest.
            if (s > outEnd) {
                const int r = rest.overlapping(s, e);
                const QTime end = r ? rest.start(r) : s;
                if (overtime.isEmpty())
                    overtime.append({outEnd, end});
                else
                    overtime.last().end = end;
            }
        } else if (excusedStart.isValid() && excusedEnd.isValid()) {
            widenByRest(rest, excusedStart, excusedEnd);
            if (e < excusedStart || s > excusedEnd) {
                // The early limit counts back from the start of the excused range: with 14:00 and
                // 10 minutes, leaving at 13:55 gives state 2 and at 13:30 state 3.
                if (e >= excusedStart.addSecs(-earlySecs)) {
                    if (out <= 2) {
                        out = 2;
                        v.signOutTime = e;
                    }
                } else if (e > inEnd && out <= 3) {
                    out = 3;
                    v.signOutTime = e;
                }
            }
        } else {
            const int r = rest.overlapping(s, e);
            // Going out during a rest is not leaving early; only the period is remembered for the
            // return.
            if (r != 0) {
                remembered = r;
            } else if (e >= outStart.addSecs(-earlySecs)) {
                if (out <= 2) {
                    out = 2;
                    v.signOutTime = e;
                }
            } else if (s <= inEnd) {
                in = 0; // out again within the sign-in window: not signed in yet
            } else if (out <= 3) {
                out = 3;
                v.signOutTime = e;
            }
        }
        expectSignIn = true;
    }

    v.status = statusOf(in, out, rules);
    // Overtime counts only on a day without lateness or early leaving. With outEnd 18:30, a rest
    // of 18:30-19:00 and a sign-out at 20:30, 7200 seconds less 1800 give 1.5 hours.
    if (v.status == Normal) {
        for (const Interval &o : overtime) {
            const int j = secsBetween(o.start, o.end);
            // Also drops an interval that no sign-out closed, as its invalid end gives 0.
            if (j <= 0)
                continue;
            const int worked = j - rest.secondsInside(o.start, o.end);
            if (worked > 0)
                v.hours += float(worked) / 60 / 60;
        }
    }
    return v;
}

YdAttendanceVerdict judgeRestDay(const YdAttendanceBasicRules &rules, const YdRestPeriods &rest,
                                 const QList<YdAttendanceTimeEntry> &entries)
{
    const QTime inEnd = rules.inEffectiveEnd;
    const QTime outStart = rules.outEffectiveStart;
    const QTime outEnd = rules.outEffectiveEnd;
    YdAttendanceVerdict v;
    v.status = Rest;
    const int n = entries.size();
    // An odd number of entries cannot be paired, so the day stays Rest with no hours and no times.
    // Make-up ranges count as entries here.
    if (n < 2 || n % 2 != 0)
        return v;
    v.signInTime = entries.first().start.time();
    v.signOutTime = entries.last().start.time();
    // Each pair is an arrival and a departure. With inEnd 09:00, a sign-out window of 18:00-18:30
    // and a rest of 12:00-13:00, the pair 08:40 and 20:00 runs from 09:00 to 20:00; 11 hours less
    // 0.5 and 1 give 9.5.
    for (int i = 0; i + 1 < n; i += 2) {
        const QTime s1 = entries[i].start.time();
        const QTime e1 = entries[i].end.time();
        const QTime s2 = entries[i + 1].start.time();
        const QTime e2 = entries[i + 1].end.time();
        QTime from;
        if (s1 < inEnd)
            from = inEnd;
        else if (e1 >= outStart)
            from = s1 <= outEnd ? outStart : s1;
        else
            from = s1;
        // Moving the ends out of a rest takes that rest off here; secondsInside then no longer
        // finds it wholly inside and does not deduct it twice.
        if (const int k = rest.at(from))
            from = rest.end(k);
        // Leaving during the sign-out window counts as leaving at its start, and leaving before
        // inEnd is lifted to inEnd, which gives no time.
        QTime to = (e2 >= outStart && s2 <= outEnd) ? outStart : qMax(s2, inEnd);
        if (const int k = rest.at(to))
            to = rest.start(k);
        int j = secsBetween(from, to);
        // The break between the sign-out window's start and end is no work.
        if (s2 > outEnd && j > 0)
            j -= secsBetween(outStart, outEnd);
        j -= rest.secondsInside(from, to);
        if (j > 0)
            v.hours += float(j) / 60 / 60;
    }
    // Pairs that yield no positive time leave the day a plain Rest, though the sign-in and
    // sign-out times stay filled.
    v.status = v.hours > 0 ? RestDayWork : Rest;
    return v;
}
