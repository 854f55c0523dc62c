#pragma once
// The device worker thread: SDK calls that block (stopping a connection,
// destroying a device object after logout) run here, in posting order, never
// on the GUI thread. ydDevThread lives in the GUI thread and owns the QThread;
// ydDevWork lives in that thread and runs the posted items.

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <functional>

#include "thread_handover.h"

class devBase;

// The ticket of a work item: the poster's own pointers, and whether and under
// which id the result is reported back (finishedSig).
struct ydconRef {
    void *p1 = nullptr;
    void *p2 = nullptr;
    void *p3 = nullptr;
    int notify = 1;      // 1: report the result
    int reserved1 = 0;
    int id = -1;         // the poster's request id
    int reserved2 = 0;
};

// A work item; an empty one is allowed (it only produces resetWorkSig).
using ydDevCallback = std::function<int(QSharedPointer<ydconRef>)>;

Q_DECLARE_METATYPE(ydconRef)
Q_DECLARE_METATYPE(ydDevCallback)
Q_DECLARE_METATYPE(QSharedPointer<ydconRef>)

// A posted item as it waits for the worker.
struct ydDevItem {
    ydDevCallback cb;
    QSharedPointer<ydconRef> ref;
};

class ydDevWork : public QObject {
    Q_OBJECT
public:
    // `jobs` holds the posted items; it outlives the worker.
    explicit ydDevWork(zez::JobMailbox<ydDevItem> *jobs = nullptr) : m_jobs(jobs) {}
signals:
    void notifySig(int id, int result, QSharedPointer<ydconRef> ref);
    void notifyReset();
    void workFinished();
public slots:
    void start_work();
    // Runs the oldest posted item, one per queued wake-up.
    void runPosted();
    // By reference: the arguments are read only after their hand-over.
    void sendWorkSlot(const ydDevCallback &cb, const QSharedPointer<ydconRef> &ref);

private:
    void runItem(const ydDevCallback &cb, const QSharedPointer<ydconRef> &ref);
    zez::JobMailbox<ydDevItem> *m_jobs;
};

class ydDevThread : public QObject {
    Q_OBJECT
public:
    explicit ydDevThread(QObject *parent = nullptr);
    ~ydDevThread() override;

    // The program's quitting flag (set once when the program starts to close,
    // never cleared). Without one the program is never quitting.
    static void setQuittingFlag(const std::atomic<bool> *flag);
    static bool isQuitting();

    // Runs `callback` on the worker thread after everything posted before.
    // Does nothing once the program is quitting. Returns 0.
    int postWork(ydDevCallback callback, QSharedPointer<ydconRef> ticket = {});
    // Logout: stops the device's connection and deletes it on the worker
    // thread (yd_dev_destroy). The caller forgets the pointer at once.
    int postDestroyDevice(devBase *device);
    bool isRunning() const;

signals:
    // Wakes the worker for the oldest posted item (the items wait in a
    // locked list, not in Qt's copies of signal arguments).
    void postWorkSig();
    // Runs the callback on the worker thread and blocks until it has run;
    // never emit it from the worker thread itself.
    void sendWorkSig(ydDevCallback cb, QSharedPointer<ydconRef> ref);
    void resetWorkSig();
    void finishedSig(int id, int result, QSharedPointer<ydconRef> ref);
    // Emitted by the main window at shutdown, after it set the quitting flag.
    void stopWorkSig();

public slots:
    void exitDevThread();

protected:
    // Emits finishedSig for an item's result posted from the worker thread.
    void customEvent(QEvent *event) override;

private:
    zez::JobMailbox<ydDevItem> m_jobs; // declared first: the worker uses it to the end
    QThread m_thread;
    QPointer<ydDevWork> m_work;   // deleted by the destructor, after the thread's end
};
