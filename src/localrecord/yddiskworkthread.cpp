#include "yddiskworkthread.h"
#include "thread_handover.h"

#include "yd_clock.h"

#include <QDebug>
#include <QTimer>

void ydDiskThreadWork::setPeriodicJob(int interval, threadCallback callback, bool runAtStart)
{
    m_interval = interval;
    m_callback = std::move(callback);
    m_runAtStart = runAtStart;
}

void ydDiskThreadWork::startTimer()
{
    // The thread's start stays wired to here after a periodic run; a restart
    // for posted jobs only (interval 0) must not make a timer that fires
    // without pause.
    if (m_timer || m_interval <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setSingleShot(false);
    m_timer->setInterval(m_interval);
    m_hasTimer = true;
    connect(m_timer, &QTimer::timeout, this, &ydDiskThreadWork::timeOutWork, Qt::UniqueConnection);
    if (m_runAtStart) {
        checkDay();
        if (m_callback)
            m_callback();
    }
    // The callback may have asked for a stop that already ran here.
    if (m_timer)
        m_timer->start();
}

void ydDiskThreadWork::timeOutWork()
{
    checkDay();
    if (m_callback)
        m_callback();
}

void ydDiskThreadWork::Work(const threadCallback &cb)
{
    // What the waiting caller wrote before comes with the job, and what the
    // job writes goes back with Qt's wake-up of the caller.
    zez::takeOver(this);
    if (cb)
        cb();
    zez::handOver(this);
}

void ydDiskThreadWork::postJob(threadCallback cb, const std::function<void()> &ask)
{
    m_jobs.post(std::move(cb), ask);
}

void ydDiskThreadWork::runPosted()
{
    threadCallback cb;
    if (!m_jobs.take(cb))
        return;
    if (cb)
        cb();
}

void ydDiskThreadWork::dropTimer()
{
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
        m_hasTimer = false;
    }
    // The thread's last act on the worker: the owner deletes it once Qt's
    // wait for the thread returns.
    zez::handOver(this);
}

void ydDiskThreadWork::stopWorkSlot()
{
    dropTimer();
    m_callback = threadCallback();
    emit workFinished();
}

// The first check only records the date; a clock set back records the
// earlier date silently; a jump of several days is one change.
void ydDiskThreadWork::checkDay()
{
    const QDate today = yd::Clock::instance().now().date();
    if (m_lastDate.isValid() && m_lastDate.daysTo(today) > 0)
        emit timeoutday();
    m_lastDate = yd::Clock::instance().now().date();
}

ydDiskWorkThreadWrap::ydDiskWorkThreadWrap(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<threadCallback>("threadCallback");
    m_thread = new QThread(this);
    m_worker = new ydDiskThreadWork;
    m_worker->moveToThread(m_thread);
    connect(m_worker, &ydDiskThreadWork::workFinished, this, &ydDiskWorkThreadWrap::exitThread);
    connect(m_worker, &ydDiskThreadWork::timeoutday, this, &ydDiskWorkThreadWrap::timeout);
    connect(m_thread, &QThread::finished, m_worker, &ydDiskThreadWork::dropTimer, Qt::DirectConnection);
    connect(this, &ydDiskWorkThreadWrap::stopWorkSig, m_worker, &ydDiskThreadWork::stopWorkSlot);
    connect(this, &ydDiskWorkThreadWrap::postWorkSig, m_worker, &ydDiskThreadWork::runPosted, Qt::QueuedConnection);
    connect(this, &ydDiskWorkThreadWrap::sendWorkSig, m_worker, &ydDiskThreadWork::Work,
            Qt::BlockingQueuedConnection);
}

ydDiskWorkThreadWrap::~ydDiskWorkThreadWrap()
{
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        zez::takeOver(m_worker);
    }
    // Nothing runs on the thread any more, so the worker can go with us.
    delete m_worker;
    m_worker = nullptr;
}

void ydDiskWorkThreadWrap::startWork(int interval, threadCallback callback, bool runAtStart)
{
    // A thread that ran before has ended (its last act on the worker
    // named it as handed over): the new start follows it.
    if (!m_thread->isRunning())
        zez::takeOver(m_worker);
    m_worker->setPeriodicJob(interval, std::move(callback), runAtStart);
    if (interval > 0)
        connect(m_thread, &QThread::started, m_worker, &ydDiskThreadWork::startTimer, Qt::UniqueConnection);
    m_thread->start(QThread::InheritPriority);
}

void ydDiskWorkThreadWrap::postWork(threadCallback callback)
{
    m_worker->postJob(std::move(callback), [this] { emit postWorkSig(); });
}

void ydDiskWorkThreadWrap::sendWork(const threadCallback &callback)
{
    zez::handOver(m_worker);
    emit sendWorkSig(callback);
    zez::takeOver(m_worker);
}

bool ydDiskWorkThreadWrap::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ydDiskWorkThreadWrap::exitThread()
{
    if (!m_thread)
        return;
    qInfo() << "111ydDiskThread";
    m_thread->quit();
    m_thread->wait();
    zez::takeOver(m_worker);
    qInfo() << "222ydDiskThread";
}

void ydDiskWorkThreadWrap::timeout()
{
    emit timeoutoneday();
}
