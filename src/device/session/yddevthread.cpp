#include "yddevthread.h"

#include "yddevregistry.h"

#include <QDebug>
#include <QEvent>

#include <mutex>

namespace {
std::atomic<const std::atomic<bool> *> g_quitting{nullptr};
}

// ---- ydDevWork ------------------------------------------------------------------------

void ydDevWork::start_work()
{
    qDebug() << "start_work thread id:" << QThread::currentThreadId();
}

void ydDevWork::runPosted()
{
    ydDevItem item;
    if (m_jobs && m_jobs->take(item))
        runItem(item.cb, item.ref);
}

void ydDevWork::runItem(const ydDevCallback &cb, const QSharedPointer<ydconRef> &ref)
{
    if (!cb) {
        emit notifyReset();
        return;
    }
    const int result = cb(ref);
    if (ref && ref->notify == 1)
        emit notifySig(ref->id, result, ref);
}

void ydDevWork::sendWorkSlot(const ydDevCallback &cb, const QSharedPointer<ydconRef> &ref)
{
    // The sender waits inside Qt for this item: what it wrote before comes
    // with the item, and what the item wrote goes back when Qt wakes it.
    zez::takeOver(this);
    if (cb)
        cb(ref);
    zez::handOver(this);
}

// ---- ydDevThread ----------------------------------------------------------------------

namespace {
QEvent::Type finishedEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class ydDevFinishedEvent : public QEvent {
public:
    ydDevFinishedEvent(int i, int r, QSharedPointer<ydconRef> t)
        : QEvent(finishedEventType()), id(i), result(r), ref(std::move(t))
    {
    }
    const int id;
    const int result;
    const QSharedPointer<ydconRef> ref;
};
} // namespace

void ydDevThread::customEvent(QEvent *event)
{
    if (event->type() != finishedEventType()) {
        QObject::customEvent(event);
        return;
    }
    auto *e = static_cast<ydDevFinishedEvent *>(event);
    emit finishedSig(e->id, e->result, e->ref);
}

ydDevThread::ydDevThread(QObject *parent) : QObject(parent), m_work(new ydDevWork(&m_jobs))
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<ydDevCallback>("ydDevCallback");
        qRegisterMetaType<ydconRef>("ydconRef");
        qRegisterMetaType<QSharedPointer<ydconRef>>("QSharedPointer<ydconRef>");
    });
    m_thread.setObjectName(QStringLiteral("ydDevThread"));
    m_work->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_work, &ydDevWork::start_work);
    connect(this, &ydDevThread::postWorkSig, m_work, &ydDevWork::runPosted, Qt::QueuedConnection);
    // A signal's slots run in the order they were connected: the sender
    // hands over what it wrote before the blocking call and takes back what
    // the item wrote after it (Qt's own wait is invisible to the sanitizer).
    ydDevWork *work = m_work;
    connect(this, &ydDevThread::sendWorkSig, this, [work] { zez::handOver(work); }, Qt::DirectConnection);
    connect(this, &ydDevThread::sendWorkSig, m_work, &ydDevWork::sendWorkSlot, Qt::BlockingQueuedConnection);
    connect(this, &ydDevThread::sendWorkSig, this, [work] { zez::takeOver(work); }, Qt::DirectConnection);
    // Queued behind the work already posted, so devices handed over for
    // destruction before the shutdown are still destroyed.
    connect(this, &ydDevThread::stopWorkSig, m_work, &ydDevWork::workFinished);
    connect(m_work, &ydDevWork::notifyReset, this, &ydDevThread::resetWorkSig, Qt::QueuedConnection);
    // An item's result reaches this object's thread as a posted event, which
    // tells the thread sanitizer build of the hand-over: what the item wrote
    // into the poster's ticket is read there (Qt's copies of a queued
    // signal's arguments hide that hand-over from it).
    connect(
        m_work, &ydDevWork::notifySig, this,
        [this](int id, int result, QSharedPointer<ydconRef> ref) {
            zez::postEvent(this, new ydDevFinishedEvent(id, result, std::move(ref)));
        },
        Qt::DirectConnection);
    connect(m_work, &ydDevWork::workFinished, this, &ydDevThread::exitDevThread);
    m_thread.start(QThread::InheritPriority);
}

ydDevThread::~ydDevThread()
{
    qDebug() << "000ydDevThread";
    exitDevThread();
    // The work object goes here, once its thread has ended, not at the
    // thread's end: its destruction reads this object (the sender of its
    // connections), which goes right after, and a thread that ended before
    // this destructor leaves no sign of its end the sanitizer could see.
    delete m_work.data();
    // Items posted after the stop never run. Taking them here also orders the
    // worker's last use of the list's lock before the list goes.
    ydDevItem dropped;
    while (m_jobs.take(dropped)) {
    }
}

void ydDevThread::setQuittingFlag(const std::atomic<bool> *flag)
{
    g_quitting = flag;
}

bool ydDevThread::isQuitting()
{
    const std::atomic<bool> *flag = g_quitting;
    return flag && flag->load();
}

int ydDevThread::postWork(ydDevCallback callback, QSharedPointer<ydconRef> ticket)
{
    if (isQuitting())
        return 0;
    m_jobs.post({std::move(callback), std::move(ticket)}, [this] { emit postWorkSig(); });
    return 0;
}

int ydDevThread::postDestroyDevice(devBase *device)
{
    if (!device)
        return 0;
    return postWork([device](QSharedPointer<ydconRef>) mutable {
        yd_dev_destroy(&device);
        return 0;
    });
}

bool ydDevThread::isRunning() const
{
    return m_thread.isRunning();
}

void ydDevThread::exitDevThread()
{
    qDebug() << "111ydDevThread";
    m_thread.quit();
    m_thread.wait();
    qDebug() << "222ydDevThread";
}
