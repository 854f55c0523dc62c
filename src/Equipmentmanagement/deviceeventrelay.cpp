#include "deviceeventrelay.h"

#include <algorithm>

#include "devevents.h"

#include "thread_handover.h"

#include <QCoreApplication>

#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Posted by the pacer to itself when a turn starts handing reports on. Qt
// delivers an event posted while it delivers posted events only in its next
// round, so the marker's arrival is the start of a later turn.
QEvent::Type turnMarkType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Owns the relays of device objects. A relay is handed over for freeing by
// its device object's destruction, on whatever thread that runs; the keeper
// frees it on the GUI thread in the next turn of its event loop, or, when the
// application object ends first, as it ends (its posted call would be
// dropped then). The keeper itself lives as long as the process, so a relay
// whose device object lives on is still held.
class RelayKeeper : public QObject {
public:
    static RelayKeeper &instance()
    {
        static RelayKeeper *keeper = new RelayKeeper;
        return *keeper;
    }
    void adopt(QObject *relay)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_live.insert(relay);
        if (!m_exitSweepArmed && QCoreApplication::instance()) {
            m_exitSweepArmed = true;
            qAddPostRoutine(&RelayKeeper::sweepAtExit);
        }
    }
    void deviceGone(QObject *relay)
    {
        bool ask = false;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_live.count(relay))
                return;
            m_gone.push_back(relay);
            ask = !m_sweepAsked;
            m_sweepAsked = true;
        }
        if (ask)
            zez::runOnAppThread(this, [this] { sweep(); });
    }
    int live()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return int(m_live.size());
    }

private:
    void sweep()
    {
        std::vector<QObject *> gone;
        {
            std::lock_guard<std::mutex> g(m_lock);
            gone.swap(m_gone);
            m_sweepAsked = false;
            for (QObject *r : gone)
                m_live.erase(r);
        }
        for (QObject *r : gone)
            delete r;
    }
    static void sweepAtExit()
    {
        RelayKeeper &k = instance();
        {
            std::lock_guard<std::mutex> g(k.m_lock);
            k.m_exitSweepArmed = false;
        }
        k.sweep();
    }

    std::mutex m_lock;
    std::unordered_set<QObject *> m_live;
    std::vector<QObject *> m_gone;
    bool m_sweepAsked = false;
    bool m_exitSweepArmed = false;
};

} // namespace

void freeWithDeviceObject(QObject *relay, QObject *device)
{
    RelayKeeper &keeper = RelayKeeper::instance();
    keeper.adopt(relay);
    // Direct: the signal comes from the destructor, on the thread that
    // destroys the device object, after its connection stopped reporting.
    QObject::connect(device, &QObject::destroyed, &keeper, [relay] { RelayKeeper::instance().deviceGone(relay); },
                     Qt::DirectConnection);
}

int liveDeviceRelays()
{
    return RelayKeeper::instance().live();
}

DeviceEventRelay *DeviceEventRelay::forDevice(QObject *record, QObject *device)
{
    auto *relay = new DeviceEventRelay(record);
    freeWithDeviceObject(relay, device);
    return relay;
}

void DeviceEventRelay::customEvent(QEvent *e)
{
    if (m_record)
        DeviceEventPacer::instance().offer(this, e);
}

void DeviceEventRelay::deliver(QEvent *e)
{
    if (m_record)
        QCoreApplication::sendEvent(m_record, e);
}

DeviceEventPacer &DeviceEventPacer::instance()
{
    static QPointer<DeviceEventPacer> pacer;
    if (!pacer)
        pacer = new DeviceEventPacer;
    return *pacer;
}

bool DeviceEventPacer::turnHasTime()
{
    if (m_budgetMs <= 0)
        return true;
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_turn.start();
        QCoreApplication::postEvent(this, new QEvent(turnMarkType()));
    }
    return m_turn.elapsed() < m_budgetMs;
}

void DeviceEventPacer::offer(DeviceEventRelay *relay, QEvent *e)
{
    if (m_queue.empty() && turnHasTime()) {
        relay->deliver(e);
        return;
    }
    std::unique_ptr<QEvent> kept(takeOver(e));
    if (!kept) {
        // Not a device report: nothing to keep it with, it goes at once.
        relay->deliver(e);
        return;
    }
    m_queue.push_back({relay, std::move(kept)});
    m_peak = std::max(m_peak, int(m_queue.size()));
    drain();
}

int DeviceEventPacer::backlogOf(const DeviceEventRelay *relay) const
{
    return int(std::count_if(m_queue.begin(), m_queue.end(), [relay](const Kept &k) { return k.relay.data() == relay; }));
}

QEvent *DeviceEventPacer::takeOver(QEvent *e)
{
    if (auto *d = dynamic_cast<QDevDataEvent *>(e)) {
        auto *n = QDevDataEvent::bytes(int(d->type()), nullptr, 0, d->user);
        n->data = d->data;
        n->length = d->length;
        n->name = d->name;
        n->msgId = d->msgId;
        n->result = d->result;
        d->data = nullptr;
        d->length = 0;
        return n;
    }
    if (auto *a = dynamic_cast<QAlaramEvent *>(e)) {
        auto *n = new QAlaramEvent(int(a->type()), a->alarmType, nullptr, 0, a->device);
        delete[] n->data;
        n->data = a->data;
        n->length = a->length;
        a->data = nullptr;
        a->length = 0;
        return n;
    }
    return nullptr;
}

void DeviceEventPacer::drain()
{
    // A record that runs an event loop of its own while it handles a report
    // (a dialog) must not hand on the next one from inside it.
    if (m_draining)
        return;
    m_draining = true;
    while (!m_queue.empty() && turnHasTime()) {
        Kept k = std::move(m_queue.front());
        m_queue.pop_front();
        if (k.relay)
            k.relay->deliver(k.event.get());
    }
    m_draining = false;
}

void DeviceEventPacer::customEvent(QEvent *e)
{
    if (e->type() != turnMarkType())
        return;
    m_turnOpen = false;
    drain();
}
