#pragma once
// The parameter message worker: device parameter queries and sets run one
// after the other on a thread of their own, and each answer is posted as an
// event to the object that asked, only while that object is registered and
// only while the device it concerns still exists.

#include <QByteArray>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QWaitCondition>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <set>

class QThread;

// Result event types of the worker.
enum ydParamEventType {
    ydParamQueryResult = 1027,
    ydParamSetResult = 1028,
    ydParamSimpleResult = 1029,
};

// The worker object; lives on the worker thread and only has its slots.
class ydMsgWrap : public QObject {
    Q_OBJECT
public slots:
    // `ticket` names the queued request (see ydDevWrap::registerRequest).
    void recvMsg(qint32 loginType, void *context, qint32 messageId, QString json, QObject *receiver, quint64 ticket);
    void recvSetMsg(qint32 loginType, void *context, qint32 messageId, QString header, QString data, QObject *receiver,
                    quint64 ticket);
    void recvSimpleMsg(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QObject *receiver,
                       quint64 ticket);
    void recvSetSimpleMsg(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QByteArray data,
                          QObject *receiver, quint64 ticket);
    void recvQueryTemp(void *context, qint32 mainCmd, qint32 subCmd, void *reply, int replySize, int messageId,
                       QObject *receiver, void *data, int length);
};

class ydDevWrap : public QObject {
    Q_OBJECT
public:
    // The single worker front, made on first use; null once the program's
    // exit has destroyed it.
    static ydDevWrap *instance();
    // Ends the worker thread once its running request returns. The
    // application's end calls it, so that no worker is left logging while the
    // process's statics go; a later request starts the worker again.
    static void stopWorker();
    bool workerRunning() const;

    void queryParam(qint32 loginType, void *context, qint32 messageId, const QString &json, QObject *receiver);
    // The same query beside the parameter worker, straight through the
    // facade into a reply buffer of `replySize` bytes (the live view's
    // colour panel): it runs on a thread of its own, so that neither the
    // caller nor the worker's queue waits for it, and answers as event 1027.
    void queryParamDirect(qint32 loginType, void *context, qint32 messageId, const QString &json,
                          QObject *receiver, int replySize);
    void setParam(qint32 loginType, void *context, qint32 messageId, const QString &header, const QString &data,
                  QObject *receiver);
    void querySimpleParam(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, QObject *receiver);
    // The worker sends a copy of the `length` bytes at `data`, taken now: the
    // caller's buffer may go as soon as this returns.
    void setSimpleParam(qint32 loginType, void *context, qint32 mainCmd, qint32 subCmd, const void *data, int length,
                        QObject *receiver);
    void queryTempParam(void *context, qint32 mainCmd, qint32 subCmd, void *reply, int replySize, int messageId,
                        QObject *receiver, void *data, int length);

    void removeReceiver(QObject *receiver);
    // Drops the context's entries, so that its queued requests never run,
    // and refuses its later requests: a page may still hold the pointer of a
    // device already on its way out. The refusal ends when a new context is
    // made at the same address.
    void removeContext(void *context);
    // A device context was made at `context` (the facade tells every new
    // one): a new device, whose requests are served again. Requests queued
    // for an earlier device at that address stay dropped: each request is
    // known by its ticket, never by the address alone.
    static void contextCreated(void *context);
    bool isContextRemoved(void *context);
    bool isContextRegistered(void *context);

    // Any entry of the context, queued or running.
    bool hasContext(void *context);
    // The request `ticket` of the context is still queued or running.
    bool hasRequest(void *context, quint64 ticket);
    // Starts the queued request `ticket`; false when its entry is gone (the
    // device was removed meanwhile: the request must not run, even when a
    // new device has been made at the same address since).
    bool beginContextRequest(void *context, quint64 ticket);
    void finishContextRequest(void *context, quint64 ticket);
    // Returns once no request of the context is running. removeContext drops
    // a running request's entry but the request still uses the context, so
    // whoever destroys the context waits here first. Returns at once on the
    // worker thread itself (a request there is the caller's own).
    void waitContextIdle(void *context);
    bool isReceiverRegistered(QObject *receiver);

    // Posts `event` to `receiver` when the receiver is still registered (under
    // the registry lock, so that a receiver being destroyed is never posted
    // to); otherwise deletes it. True when posted.
    bool postToReceiver(QObject *receiver, QEvent *event);

    // Builds the result events: a QDevDataEvent (message form) unless a test
    // installs another factory. text may be null (no payload); at most
    // maxLength bytes up to the first zero are copied.
    using EventFactory = QEvent *(*)(int type, qint32 messageId, qint32 result, const char *text, int maxLength);
    static void setEventFactory(EventFactory factory);
    static QEvent *makeEvent(int type, qint32 messageId, qint32 result, const char *text, int maxLength);
    // Called after each finished request, unless the operator logged in
    // straight to one device (the device list then deletes what it postponed).
    static void setCompletionNotifier(std::function<void()> notify);

    ~ydDevWrap() override;

signals:
    void postMsg(qint32, void *, qint32, QString, QObject *, quint64);
    void postSetMsg(qint32, void *, qint32, QString, QString, QObject *, quint64);
    void postSimpleMsg(qint32, void *, qint32, qint32, QObject *, quint64);
    void postSetSimpleMsg(qint32, void *, qint32, qint32, QByteArray, QObject *, quint64);
    void postQueryTemp(void *, qint32, qint32, void *, int, int, QObject *, void *, int);

private:
    ydDevWrap();
    // The new request's ticket, unique for the life of the process (never
    // 0); 0 (nothing queued) for a removed context.
    quint64 registerRequest(void *context, QObject *receiver, bool withContext);
    struct Entry {
        quint64 ticket;
        bool running;
    };

    QThread *m_thread;
    QThreadPool *m_direct; // the direct queries, one at a time
    std::map<QObject *, bool> m_receivers;
    std::multimap<void *, Entry> m_contexts;
    quint64 m_nextTicket = 1;
    std::map<void *, int> m_running; // requests between begin and finish
    std::set<void *> m_removed;      // removed contexts not made again since
    // Standard locks, not Qt's: a contended QMutex waits inside Qt, out of
    // the thread sanitizer's sight.
    std::mutex m_mutex;
    std::condition_variable m_idle;
    friend struct ydDevWrapHolder;
};

// The request JSON as written to the debug output: the values of keys that
// name a password or another secret are replaced by "***".
QString redactSecrets(const QString &json);
