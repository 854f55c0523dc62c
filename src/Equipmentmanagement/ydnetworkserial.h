#pragma once
// The device HTTP API requests of one device record, kept in order so that at
// most one of them is in flight towards the device: the reply of the request
// at the head releases the next one. Requests that pages post straight
// through the HTTP client bypass the queue. GUI thread only.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class httpObj;

class YdNetworkSerial : public QObject {
public:
    struct Entry {
        QString path;
        QJsonObject body;
        int index = 0;
        int timeout = 20;
    };
    // Told of an entry the client refused to send (it will never be
    // answered), after the queue has moved past it.
    using RefusedHandler = std::function<void(const Entry &entry)>;

    // `client` is the owning record's HTTP client (it may go away first; the
    // queue then only keeps its entries).
    YdNetworkSerial(QObject *parent, httpObj *client);
    ~YdNetworkSerial() override;

    // Appends a copy of the request. True when the queue held nothing before,
    // so that the caller sends it at once (sendHead).
    bool enqueue(const QString &path, const QJsonObject &body, int index, int timeout);
    // Hands the head entry to the client (transport of the record). A head
    // the client refuses to send would never be answered: it is dropped, its
    // poster is told (setRefusedHandler) and the next one is tried, so
    // neither the queue nor the page waits for nothing.
    void sendHead();
    // Called before every reply is routed: a reply for the head's index
    // removes the head and sends the next entry.
    void onHttpReply(int index);
    // Drops every entry with `index` (and, when `msgId` is not empty, whose
    // body's data carries that "MsgId"), the head included. A head that is
    // out already is still answered: the entry behind it goes when that
    // answer (or the client's time-out) comes, not at once, so that two
    // requests are never in flight and the late answer releases nothing else.
    void removeQueued(int index, const QString &msgId);
    // Drops every entry (logout); a reply still in flight then matches nothing.
    void clear();
    // While this answers true (the program is closing) nothing is handed to
    // the client; entries stay queued until the queue goes.
    void setHoldCheck(std::function<bool()> hold) { m_hold = std::move(hold); }
    // Without a handler a refused entry is handed to the owning device
    // record (the queue's parent), which answers its poster with a failure.
    void setRefusedHandler(RefusedHandler handler) { m_refused = std::move(handler); }

    // Whether the first entry has been handed to the client (its answer is
    // awaited); false while a dropped head's answer is still awaited.
    bool headOut() const { return m_awaiting && m_headAwaited; }

    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }

private:
    QPointer<httpObj> m_client;
    void refused(const Entry &entry);

    QList<Entry> m_entries;
    // A request of the queue is out and its answer, of m_awaitedIndex, is
    // awaited; m_headAwaited: it is the first entry's (not one dropped since).
    bool m_awaiting = false;
    bool m_headAwaited = false;
    int m_awaitedIndex = 0;
    std::function<bool()> m_hold;
    RefusedHandler m_refused;
};
