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

    // `client` is the owning record's HTTP client (it may go away first; the
    // queue then only keeps its entries).
    YdNetworkSerial(QObject *parent, httpObj *client);
    ~YdNetworkSerial() override;

    // Appends a copy of the request. True when the queue held nothing before,
    // so that the caller sends it at once (sendHead).
    bool enqueue(const QString &path, const QJsonObject &body, int index, int timeout);
    // Hands the head entry to the client (transport of the record). A head
    // the client refuses to send would never be answered: it is dropped and
    // the next one is tried, so the queue never waits for nothing.
    void sendHead();
    // Called before every reply is routed: a reply for the head's index
    // removes the head and sends the next entry.
    void onHttpReply(int index);
    // Drops every entry with `index` (and, when `msgId` is not empty, whose
    // body's data carries that "MsgId"). When the in-flight head goes, the
    // entry behind it is sent at once rather than waiting for a reply that no
    // longer heads the queue.
    void removeQueued(int index, const QString &msgId);
    // Drops every entry (logout); a reply still in flight then matches nothing.
    void clear();
    // While this answers true (the program is closing) nothing is handed to
    // the client; entries stay queued until the queue goes.
    void setHoldCheck(std::function<bool()> hold) { m_hold = std::move(hold); }

    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }

private:
    QPointer<httpObj> m_client;
    QList<Entry> m_entries;
    std::function<bool()> m_hold;
};
