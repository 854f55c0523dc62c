#pragma once
// One timer for the work that each device record (or a device's AI hub)
// has due at a time of its own: its turn of the first firmware check, its
// delayed status query, the ticks of its hub's alarm feed and alarm log.
// With a timer of its own per record, a site of thousands of devices holds
// thousands of pending timers in the GUI thread's timer list, which every
// start of any timer walks; here one timer is armed for the earliest entry
// and ticks the entries that are due. Due times are on the monotonic scale
// of the project's clock (yd::Clock), so tests move a manual clock and call
// runDue(). GUI thread only.

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

class DeviceDueTimers : public QObject {
    Q_OBJECT
public:
    // The kinds of work a record schedules here.
    enum Kind { FirmwareCheckTurn = 1, StatusQuery = 2, FaceFeedTick = 3, AlarmLogTick = 4 };

    DeviceDueTimers();
    static DeviceDueTimers &instance();

    // `work` runs once the clock has reached `dueMs`, unless cancelled first
    // or `owner` is gone by then. An entry of the same owner and kind is
    // replaced, as restarting a timer would.
    void schedule(QObject *owner, int kind, qint64 dueMs, std::function<void()> work);
    // Runs `work` `delayMs` from the clock's now.
    void scheduleIn(QObject *owner, int kind, qint64 delayMs, std::function<void()> work);
    void cancel(const QObject *owner, int kind);
    bool isPending(const QObject *owner, int kind) const;
    // Milliseconds from now until the entry is due (0 when overdue), -1
    // when there is none.
    qint64 dueIn(const QObject *owner, int kind) const;
    int pendingCount() const { return int(m_queue.size()); }

    // Runs every entry due by the clock's now, earliest first (entries due
    // at the same time in the order they were scheduled), then arms the
    // timer for the next one.
    void runDue();

private:
    struct Entry {
        QPointer<QObject> owner;
        const QObject *key;
        int kind;
        std::function<void()> work;
    };
    using Queue = std::multimap<qint64, Entry>;
    using Key = QPair<const QObject *, int>;

    Queue::const_iterator find(const QObject *owner, int kind) const;
    void erase(const QObject *owner, int kind);
    void rearm();

    Queue m_queue;
    QHash<Key, Queue::iterator> m_index;
    QTimer m_timer;
};
