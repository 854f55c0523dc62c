#include "ydlogtimer.h"

#include "model_settings.h"
#include "ydalarmlogtable.h"
#include "ydoperationlogtable.h"
#include "ydsystemlogtable.h"
#include "yd_clock.h"

#include <QPointer>
#include <QSettings>
#include <QTimeZone>
#include <QTimer>

namespace {
QPointer<YdLogTimer> s_current;
} // namespace

YdLogTimer::YdLogTimer(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    // A precise timer, so that a run falls just after midnight.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &YdLogTimer::autoDelLogs);
    s_current = this;
}

YdLogTimer *YdLogTimer::current() { return s_current; }

void YdLogTimer::autoDelLogs() { purgeOldLogs(); }

namespace {
// The first moment of `day` on the clock `now` reads (local time, a zone or
// an offset). Where summer time begins at midnight (Cairo, Havana, Beirut)
// 00:00 does not exist and the day starts at 01:00.
QDateTime firstMomentOf(const QDate &day, const QDateTime &now)
{
    switch (now.timeSpec()) {
    case Qt::TimeZone: return day.startOfDay(now.timeZone());
    case Qt::OffsetFromUTC: return day.startOfDay(Qt::OffsetFromUTC, now.offsetFromUtc());
    default: return day.startOfDay(now.timeSpec());
    }
}
} // namespace

QDateTime logPurgeCutoff(const QDateTime &now, int keeping)
{
    int offset = -6;
    if (keeping == 1)
        offset = -14;
    else if (keeping == 2)
        offset = -29;
    return firstMomentOf(now.date().addDays(offset), now);
}

qint64 msUntilNextMidnight(const QDateTime &now)
{
    // The next day's first moment: a midnight that summer time skips has
    // no time to wait for (Qt gives 0 ms), and a zone may skip a whole day
    // (Samoa at the end of 2011), so the first day that has one is taken.
    QDateTime next;
    for (int ahead = 1; ahead <= 3 && !next.isValid(); ++ahead)
        next = firstMomentOf(now.date().addDays(ahead), now);
    // Whole seconds, rounded up: the precise timer must not expire a
    // fraction before midnight, where the run would use the old day's cut-off
    // and re-arm itself for 0 ms until midnight passes. Never below a second:
    // a timer of 0 ms would purge on every pass of the event loop.
    const qint64 ms = next.isValid() ? now.msecsTo(next) : 24LL * 3600 * 1000;
    return qMax<qint64>(1000, (ms + 999) / 1000 * 1000);
}

void purgeOldLogs()
{
    bool ok = false;
    int keeping = Model_Settings::qsettings()->value(QStringLiteral("gen/logkeepingtime"), 0).toInt(&ok);
    if (!ok)
        keeping = 0;
    const QDateTime now = yd::Clock::instance().now();
    const QDateTime cutoff = logPurgeCutoff(now, keeping);
    YdAlarmLogTable().deleteBefore(cutoff);
    YdOperationLogTable().deleteBefore(cutoff);
    YdSystemLogTable().deleteBefore(cutoff);
    if (YdLogTimer *t = YdLogTimer::current())
        t->timer()->start(int(msUntilNextMidnight(now)));
}
