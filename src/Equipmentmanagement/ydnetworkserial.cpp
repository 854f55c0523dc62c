#include "ydnetworkserial.h"

#include "deviceiteminfo.h"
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
    if (m_awaiting || (m_hold && m_hold()))
        return;
    while (!m_entries.isEmpty()) {
        const Entry &e = m_entries.first();
        if (m_client && m_client->postJson(e.path, e.body, e.index, e.timeout, -1)) {
            m_awaiting = true;
            m_headAwaited = true;
            m_awaitedIndex = e.index;
            return;
        }
        qWarning() << "YdNetworkSerial::sendHead" << "not sent, dropped:" << e.path << "index" << e.index;
        refused(m_entries.takeFirst());
    }
}

void YdNetworkSerial::refused(const Entry &entry)
{
    if (m_refused) {
        m_refused(entry);
        return;
    }
    if (auto *record = qobject_cast<DeviceIteminfo *>(parent()))
        record->answerRefusedRequest(entry.index, entry.body);
}

void YdNetworkSerial::onHttpReply(int index)
{
    if (!m_awaiting || index != m_awaitedIndex)
        return;
    if (m_headAwaited && !m_entries.isEmpty())
        m_entries.removeFirst();
    m_awaiting = false;
    m_headAwaited = false;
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
    if (!headRemoved)
        return;
    // The dropped head's answer, when it is out, still releases the next.
    m_headAwaited = false;
    sendHead();
}

void YdNetworkSerial::clear()
{
    m_entries.clear();
    m_awaiting = false;
    m_headAwaited = false;
}
