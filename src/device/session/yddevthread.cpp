#include "yddevthread.h"

#include "yddevregistry.h"

#include <QDebug>

#include <mutex>

namespace {
std::atomic<const std::atomic<bool> *> g_quitting{nullptr};
}

// ---- ydDevWork ------------------------------------------------------------------------

void ydDevWork::start_work()
{
    qDebug() << "start_work thread id:" << QThread::currentThreadId();
}

void ydDevWork::postWorkSlot(ydDevCallback cb, QSharedPointer<ydconRef> ref)
{
    if (!cb) {
        emit notifyReset();
        return;
    }
    const int result = cb(ref);
    if (ref && ref->notify == 1)
        emit notifySig(ref->id, result, ref);
}

void ydDevWork::sendWorkSlot(ydDevCallback cb, QSharedPointer<ydconRef> ref)
{
    if (cb)
        cb(ref);
}

// ---- ydDevThread ----------------------------------------------------------------------

ydDevThread::ydDevThread(QObject *parent) : QObject(parent), m_work(new ydDevWork)
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<ydDevCallback>("ydDevCallback");
        qRegisterMetaType<ydconRef>("ydconRef");
        qRegisterMetaType<QSharedPointer<ydconRef>>("QSharedPointer<ydconRef>");
    });
    m_thread.setObjectName(QStringLiteral("ydDevThread"));
    m_work->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_work, &QObject::deleteLater);
    connect(&m_thread, &QThread::started, m_work, &ydDevWork::start_work);
    connect(this, &ydDevThread::postWorkSig, m_work, &ydDevWork::postWorkSlot, Qt::QueuedConnection);
    connect(this, &ydDevThread::sendWorkSig, m_work, &ydDevWork::sendWorkSlot, Qt::BlockingQueuedConnection);
    // Queued behind the work already posted, so devices handed over for
    // destruction before the shutdown are still destroyed.
    connect(this, &ydDevThread::stopWorkSig, m_work, &ydDevWork::workFinished);
    connect(m_work, &ydDevWork::notifyReset, this, &ydDevThread::resetWorkSig, Qt::QueuedConnection);
    connect(m_work, &ydDevWork::notifySig, this, &ydDevThread::finishedSig, Qt::QueuedConnection);
    connect(m_work, &ydDevWork::workFinished, this, &ydDevThread::exitDevThread);
    m_thread.start(QThread::InheritPriority);
}

ydDevThread::~ydDevThread()
{
    qDebug() << "000ydDevThread";
    exitDevThread();
    // The thread deletes the work object as it finishes; one that never ran goes here.
    delete m_work.data();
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
    emit postWorkSig(std::move(callback), std::move(ticket));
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
