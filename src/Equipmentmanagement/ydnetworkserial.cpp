#include "ydnetworkserial.h"

#include "httpobj.h"

#include <QDebug>

YdNetworkSerial::YdNetworkSerial(QObject *parent, httpObj *client) : QObject(parent), m_client(client) {}

YdNetworkSerial::~YdNetworkSerial() = default;

bool YdNetworkSerial::enqueue(const QString &path, const QJsonObject &body, int index, int timeout)
{
    m_entries.append(Entry{path, body, index, timeout});
    return m_entries.size() == 1;
}

void YdNetworkSerial::sendHead()
{
    if (m_hold && m_hold())
        return;
    while (!m_entries.isEmpty()) {
        const Entry &e = m_entries.first();
        if (m_client && m_client->postJson(e.path, e.body, e.index, e.timeout, -1))
            return;
        qWarning() << "YdNetworkSerial::sendHead" << "not sent, dropped:" << e.path << "index" << e.index;
        m_entries.removeFirst();
    }
}

void YdNetworkSerial::onHttpReply(int index)
{
    if (m_entries.isEmpty() || m_entries.first().index != index)
        return;
    m_entries.removeFirst();
    sendHead();
}

void YdNetworkSerial::removeQueued(int index, const QString &msgId)
{
    bool headRemoved = false;
    for (int i = 0; i < m_entries.size();) {
        const Entry &e = m_entries.at(i);
        const QString entryMsgId =
            e.body.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
        if (e.index == index && (msgId.isEmpty() || entryMsgId == msgId)) {
            headRemoved = headRemoved || i == 0;
            m_entries.removeAt(i);
        } else {
            ++i;
        }
    }
    if (headRemoved)
        sendHead();
}

void YdNetworkSerial::clear() { m_entries.clear(); }
