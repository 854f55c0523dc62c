#pragma once
// The receiver a device record hands to each device object it creates. The
// device object may still report after the record logged it out (until the
// device worker thread has destroyed it), and even after the record itself
// was deleted; the relay outlives both: it forwards reports to its record
// only while that login is current, and it is deleted (on the GUI thread)
// after the device object is gone, whoever destroys that and when: the
// worker's destroy job, or, when the program quits and that job is dropped,
// the release of the SDKs as a whole. A device object never destroyed keeps
// its relay until the process ends.
//
// Reports of all relays pass through one pacer on the GUI thread: a list
// whose devices all log in at once answers with hundreds of login results in
// the same turn of the event loop, and handling them all there would hold up
// the GUI for as long. The pacer hands reports on while the turn has used
// less than its budget and keeps the rest, in arrival order, for the next
// turns.

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class DeviceEventRelay : public QObject {
public:
    explicit DeviceEventRelay(QObject *record) : m_record(record) {}
    // A relay for `record`'s reports from `device`, freed with it
    // (freeWithDeviceObject). Made on the GUI thread.
    static DeviceEventRelay *forDevice(QObject *record, QObject *device);
    // The login ended: later reports of its device object are dropped, also
    // those the pacer still keeps.
    void retire() { m_record = nullptr; }
    bool retired() const { return m_record.isNull(); }

protected:
    void customEvent(QEvent *e) override;

private:
    friend class DeviceEventPacer;
    void deliver(QEvent *e);

    QPointer<QObject> m_record;
};

// Frees `relay`, an object of the GUI thread that `device` reports to, on
// the GUI thread once `device` is destroyed (on any thread); a relay whose
// device is gone and that is not yet freed when the application object ends
// is freed then. Called on the GUI thread.
void freeWithDeviceObject(QObject *relay, QObject *device);
// Relays handed to freeWithDeviceObject and not yet freed.
int liveDeviceRelays();

class DeviceEventPacer : public QObject {
public:
    // The GUI thread's pacer, made on first use.
    static DeviceEventPacer &instance();

    // The time one turn of the event loop may spend on reports (8 ms unless
    // set); 0 hands every report on at once.
    void setTurnBudgetMs(int ms) { m_budgetMs = ms; }
    int turnBudgetMs() const { return m_budgetMs; }
    // Reports kept for later turns.
    int backlog() const { return int(m_queue.size()); }
    // Those of them kept for `relay`: the pacer serves every device of the
    // process, so a caller looking at its own reports counts only those.
    int backlogOf(const DeviceEventRelay *relay) const;
    // The largest backlog since the last reset: a backlog can build and
    // drain between two looks at it.
    int peakBacklog() const { return m_peak; }
    void resetPeakBacklog() { m_peak = int(m_queue.size()); }

    // Hands `e` to `relay` now, or keeps (the content of) it for a later
    // turn; reports are handed on in the order they were offered.
    void offer(DeviceEventRelay *relay, QEvent *e);

    // A new event that takes over the content of the device report `e` (its
    // buffer moves, `e` is left empty), to be handed on after Qt deleted
    // `e`; null for an event of another class.
    static QEvent *takeOver(QEvent *e);

protected:
    void customEvent(QEvent *e) override;

private:
    struct Kept {
        QPointer<DeviceEventRelay> relay;
        std::unique_ptr<QEvent> event;
    };
    bool turnHasTime();
    void drain();

    std::deque<Kept> m_queue;
    QElapsedTimer m_turn;
    bool m_turnOpen = false;
    bool m_draining = false;
    int m_budgetMs = 8;
    int m_peak = 0;
};
