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

class ydDevWork : public QObject {
    Q_OBJECT
signals:
    void notifySig(int id, int result, QSharedPointer<ydconRef> ref);
    void notifyReset();
    void workFinished();
public slots:
    void start_work();
    void postWorkSlot(ydDevCallback cb, QSharedPointer<ydconRef> ref);
    void sendWorkSlot(ydDevCallback cb, QSharedPointer<ydconRef> ref);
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
    void postWorkSig(ydDevCallback cb, QSharedPointer<ydconRef> ref);
    // Runs the callback on the worker thread and blocks until it has run;
    // never emit it from the worker thread itself.
    void sendWorkSig(ydDevCallback cb, QSharedPointer<ydconRef> ref);
    void resetWorkSig();
    void finishedSig(int id, int result, QSharedPointer<ydconRef> ref);
    // Emitted by the main window at shutdown, after it set the quitting flag.
    void stopWorkSig();

public slots:
    void exitDevThread();

private:
    QThread m_thread;
    QPointer<ydDevWork> m_work;   // deleted with the thread's end
};
