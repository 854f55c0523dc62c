/*
 * Keeps the recording strategies and channel registrations in memory in step with the database,
 * and hands the recorder a copy it can read from another thread. The GUI thread alone changes the
 * lists, so it reads them without locking and takes the mutex only to change them. Each successful
 * change to the strategies ends in publish(), which builds a fresh snapshot; a reader holding an
 * earlier one keeps it unchanged.
 */
#include "localrecordschedulemodelmng.h"

#include "databasewrap.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydlocalrecordstrategy.h"
#include "ydschedules.h"
#include "yd_clock.h"

#include <QListWidget>
#include <QMutexLocker>

namespace {

constexpr int kPlanNotAddedText = 974;
constexpr int kPlanMissingText = 975;
constexpr int kSelectPlanText = 112;
constexpr int kDefaultPlanText = 491;

void toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

const QTime kDayEndMinute(23, 59);

} // namespace

bool StrategySchedule::recordsAt(const QDateTime &at) const
{
    // Qt numbers Monday 1 to Sunday 7, so only Sunday changes under the modulo. A day without an
    // entry yields an empty list and records nothing.
    const int day = at.date().dayOfWeek() % 7; // Sunday is 0
    const QTime t = at.time();
    for (const TimeSegment &s : daySegments.value(day)) {
        if (!s.isValid())
            continue;
        // An end of 18:00 stops matching just after 18:00:00.000, while 23:59 is widened, so
        // 23:59:30 still records.
        const QTime end = s.end == kDayEndMinute ? QTime(23, 59, 59, 999) : s.end;
        if (s.begin <= t && t <= end)
            return true;
    }
    return false;
}

bool StrategySchedule::recordsNow() const { return recordsAt(yd::Clock::instance().now()); }

// Starting with an empty snapshot means snapshot() never returns null, even before load().
localrecordscheduleModelMng::localrecordscheduleModelMng(QObject *parent)
    : QObject(parent), m_snapshot(std::make_shared<const StrategySnapshot>())
{
}

localrecordscheduleModelMng::~localrecordscheduleModelMng()
{
    qDeleteAll(strategies);
    qDeleteAll(schedulePlans);
    qDeleteAll(alarmManualPlans);
    delete alarmManualTable;
}

void localrecordscheduleModelMng::load(QObject *receiver)
{
    // The posted loads fill lists of their own on the database thread; they
    // replace the held lists only once the blocking load has run, so no
    // reader ever sees a list while it is being filled.
    auto newStrategies = std::make_shared<QList<YdLocalRecordStrategy *>>();
    auto newPlans = std::make_shared<QList<YdLocalRecordPlan *>>();
    auto *table = new ydAlarmAndManualSchedule;
    QList<YdLocalRecordPlanRecord *> rows;
    // The lists handed to the posted loads live until the blocking load has
    // run behind them; a connection that is not running would keep the
    // posted jobs past this call, so nothing is handed to it.
    if (DataBaseWrap::instance(QStringLiteral("Local"))->isRunning()) {
        YdLocalRecordStrategyTable().loadStrategies(newStrategies.get());
        YdLocalRecordScheduleTable().loadSchedules(newPlans.get(), receiver);
        // This load comes last because its return shows that the two posted before it have
        // finished filling their lists.
        table->loadPlans(&rows);
    }
    QList<YdLocalRecordPlan *> newAlarmManual;
    for (YdLocalRecordPlanRecord *r : rows) {
        auto *p = new YdLocalRecordPlan(this);
        p->ChannelID = r->channelId;
        p->IsChecked = r->IsChecked;
        p->IsStart = r->IsStart;
        newAlarmManual << p;
    }
    qDeleteAll(rows);

    QList<YdLocalRecordStrategy *> oldStrategies;
    QList<YdLocalRecordPlan *> oldPlans, oldAlarmManual;
    ydAlarmAndManualSchedule *oldTable;
    {
        // Only the exchange runs under the mutex; the old objects are kept aside and freed after
        // it is released, so readers wait briefly.
        std::lock_guard<std::recursive_timed_mutex> lock(mutex);
        oldStrategies = std::exchange(strategies, *newStrategies);
        oldPlans = std::exchange(schedulePlans, *newPlans);
        oldAlarmManual = std::exchange(alarmManualPlans, newAlarmManual);
        oldTable = std::exchange(alarmManualTable, table);
    }
    // Has to follow the exchange, since it copies from `strategies`.
    publish();
    qDeleteAll(oldStrategies);
    qDeleteAll(oldPlans);
    qDeleteAll(oldAlarmManual);
    delete oldTable;
}

// Returns the first match or null. The pointer stays valid only until that strategy is deleted or
// load() replaces the lists.
YdLocalRecordStrategy *localrecordscheduleModelMng::findStrategy(quint64 id) const
{
    for (YdLocalRecordStrategy *s : strategies)
        if (s && s->ID == id)
            return s;
    return nullptr;
}

YdLocalRecordStrategy *localrecordscheduleModelMng::strategyAt(int row) const
{
    return row >= 0 && row < strategies.size() ? strategies.at(row) : nullptr;
}

YdLocalRecordStrategy *localrecordscheduleModelMng::storeNew(const QString &name)
{
    auto *s = new YdLocalRecordStrategy;
    s->Name = name;
    // The database comes first: a strategy it refuses is freed here and never reaches the list or
    // the recorder.
    if (!YdLocalRecordStrategyTable().insertStrategy(s)) {
        toast(kPlanNotAddedText);
        delete s;
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_timed_mutex> lock(mutex);
        strategies.append(s);
    }
    publish();
    return s;
}

YdLocalRecordStrategy *localrecordscheduleModelMng::addStrategy(const QString &name) { return storeNew(name); }

void localrecordscheduleModelMng::fillStrategyList(QListWidget *list)
{
    // An empty configuration gets one default strategy, stored even when `list` is null. If
    // storing fails, the widget simply gets no rows.
    if (strategies.isEmpty())
        storeNew(languageText(kDefaultPlanText).arg(-1));
    if (!list)
        return;
    for (const YdLocalRecordStrategy *s : strategies) {
        // Constructing the item with `list` appends it, so in a widget that was empty, row n
        // matches strategyAt(n).
        auto *item = new QListWidgetItem(s->Name, list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, 25));
    }
}

bool localrecordscheduleModelMng::saveStrategy(YdLocalRecordStrategy *strategy)
{
    // The recorder follows only what the database took.
    const bool ok = YdLocalRecordStrategyTable().updateStrategy(strategy);
    if (ok)
        publish();
    return ok;
}

bool localrecordscheduleModelMng::deleteStrategy(int row)
{
    if (row < 0 || row >= strategies.size()) {
        toast(kSelectPlanText);
        return false;
    }
    YdLocalRecordStrategy *s = strategies.at(row);
    if (!s) {
        toast(kPlanMissingText);
        return false;
    }
    YdLocalRecordStrategyTable().deleteStrategy(s->ID);
    {
        // The strategy leaves the list before publish() walks it and is deleted last, so no freed
        // object is copied. Pointers to it obtained earlier from findStrategy() or strategyAt()
        // dangle afterwards.
        std::lock_guard<std::recursive_timed_mutex> lock(mutex);
        strategies.removeAt(row);
    }
    publish();
    delete s;
    return true;
}

void localrecordscheduleModelMng::addAlarmOrManualChannel(quint64 channelId, bool enabled)
{
    // A channel that is already registered keeps its stored state: a second call with a different
    // `enabled` changes nothing.
    for (const YdLocalRecordPlan *p : alarmManualPlans)
        if (p->ChannelID == channelId)
            return;
    auto *p = new YdLocalRecordPlan(this);
    p->ChannelID = channelId;
    p->IsChecked = enabled;
    {
        std::lock_guard<std::recursive_timed_mutex> lock(mutex);
        alarmManualPlans.append(p);
    }
    YdLocalRecordPlanRecord row;
    row.channelId = channelId;
    row.IsChecked = enabled;
    // Covers a registration made before load() has created the table.
    if (!alarmManualTable)
        alarmManualTable = new ydAlarmAndManualSchedule;
    alarmManualTable->insertPlan(row);
}

void localrecordscheduleModelMng::publish()
{
    auto snap = std::make_shared<StrategySnapshot>();
    snap->reserve(strategies.size());
    for (const YdLocalRecordStrategy *s : strategies) {
        if (!s)
            continue;
        // The values fill StrategySchedule in member order, so two swapped fields of the same type
        // would still compile. The day map is implicitly shared: copying is cheap, and a later
        // edit of the strategy detaches from it.
        snap->append({s->ID, s->LocalRecordStreamType, s->RecordType, s->switchFileTime, s->daySegments});
    }
    // Declared before the lock so that it is destroyed after the unlock; by then it holds the
    // previous snapshot.
    std::shared_ptr<const StrategySnapshot> done = std::move(snap);
    std::lock_guard<std::recursive_timed_mutex> lock(mutex);
    m_snapshot.swap(done);
    // The old copy is freed by its last reader, outside the lock.
}

std::shared_ptr<const StrategySnapshot> localrecordscheduleModelMng::snapshot() const
{
    // The mutex protects only the copying of the pointer; the returned reference then keeps the
    // snapshot alive without any lock.
    std::lock_guard<std::recursive_timed_mutex> lock(mutex);
    return m_snapshot;
}

// The result points into `snap`, so the caller holds on to the snapshot's shared pointer while
// using it.
const StrategySchedule *localrecordscheduleModelMng::find(const StrategySnapshot &snap, quint64 id)
{
    for (const StrategySchedule &s : snap)
        if (s.id == id)
            return &s;
    return nullptr;
}
