#include "ydlogtimer.h"

#include "model_settings.h"
#include "ydalarmlogtable.h"
#include "ydoperationlogtable.h"
#include "ydsystemlogtable.h"
#include "yd_clock.h"

#include <QPointer>
#include <QSettings>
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

QDateTime logPurgeCutoff(const QDateTime &now, int keeping)
{
    int offset = -6;
    if (keeping == 1)
        offset = -14;
    else if (keeping == 2)
        offset = -29;
    return QDateTime(now.date().addDays(offset), QTime(0, 0));
}

qint64 msUntilNextMidnight(const QDateTime &now)
{
    // Whole seconds, rounded up: the precise timer must not expire a
    // fraction before midnight, where the run would use the old day's cut-off
    // and re-arm itself for 0 ms until midnight passes.
    const QDateTime next(now.date().addDays(1), QTime(0, 0));
    return (now.msecsTo(next) + 999) / 1000 * 1000;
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
