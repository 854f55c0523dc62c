#pragma once
// The program's general background worker: one thread that runs posted jobs in
// posting order, and optionally one periodic job with a signal when the local
// date has changed (the disk job, the alarm collector, the scheduled recorder).
// Each user owns its own instance.

#include <QDate>
#include <QObject>
#include <QThread>
#include <atomic>
#include "thread_handover.h"

#include <deque>
#include <functional>
#include <mutex>

class QTimer;

using threadCallback = std::function<void()>;
Q_DECLARE_METATYPE(threadCallback)

class ydDiskThreadWork : public QObject {
    Q_OBJECT
public:
    ydDiskThreadWork() = default;

    // Read and written on the worker thread once it runs; the owner sets them
    // before starting the thread.
    void setPeriodicJob(int interval, threadCallback callback, bool runAtStart);
    bool hasTimer() const { return m_hasTimer.load(); }
    // Runs on the worker thread as it finishes: a timer must be freed by its
    // own thread, and a restart makes a fresh one.
    void dropTimer();
    // Files a posted job from any thread; `ask` (called under the same lock)
    // queues the call that runs it, so jobs run in the order they came.
    void postJob(threadCallback cb, const std::function<void()> &ask);

signals:
    void workFinished();
    void timeoutday();

public slots:
    void startTimer();
    void timeOutWork();
    // A blocking job: the caller waits inside Qt until it has run.
    void Work(const threadCallback &cb);
    // Runs the oldest posted job, one per queued call.
    void runPosted();
    void stopWorkSlot();

private:
    void checkDay();

    QTimer *m_timer = nullptr;
    std::atomic<bool> m_hasTimer{false}; // read by the owner's thread
    bool m_runAtStart = false;
    int m_interval = 0;
    threadCallback m_callback;
    QDate m_lastDate;
    // Posted jobs wait here rather than in Qt's copy of a signal argument:
    // its lock is one the thread sanitizer sees.
    zez::JobMailbox<threadCallback> m_jobs;
};

class ydDiskWorkThreadWrap : public QObject {
    Q_OBJECT
public:
    explicit ydDiskWorkThreadWrap(QObject *parent = nullptr);
    ~ydDiskWorkThreadWrap() override;

    // Starts the thread; with interval > 0 the callback runs every interval ms
    // (once at start too when runAtStart). Call once, or again after the
    // thread has ended.
    void startWork(int interval, threadCallback callback, bool runAtStart);
    // Queues a job behind the ones posted before; returns at once. A job
    // posted while the thread is not running waits for the next start.
    void postWork(threadCallback callback);
    // Runs a job on the worker thread and waits for it. Never call it from
    // the worker thread.
    void sendWork(const threadCallback &callback);
    bool isRunning() const;

    QThread *thread_() const { return m_thread; }
    ydDiskThreadWork *worker() const { return m_worker; }

signals:
    void postWorkSig();
    // Blocking form, emitted by sendWork().
    void sendWorkSig(const threadCallback &);
    void stopWorkSig();
    void timeoutoneday();

public slots:
    void exitThread();
    void timeout();

private:
    QThread *m_thread = nullptr;
    ydDiskThreadWork *m_worker = nullptr;
};
