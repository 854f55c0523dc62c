#include "ydmulticastsearch.h"

#include "date_text.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace yd_discovery {
const char *const kMulticastGroup = "239.255.255.250";

// Windows sends a multicast datagram out of the interface whose address the
// socket is bound to; Linux routes it by the group address alone. Naming the
// interface on each socket keeps "one datagram per interface" on both.
constexpr bool kPinMulticastInterface = true;
} // namespace yd_discovery

using namespace yd_discovery;

SearchWork::SearchWork() = default;

void SearchWork::init_udp()
{
    const QHostAddress group(QString::fromLatin1(kMulticastGroup));
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress addr = entry.ip();
            if (addr.protocol() != QAbstractSocket::IPv4Protocol || addr.toString() == "127.0.0.1")
                continue;
            auto *sock = new QUdpSocket(this);
            const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
            bool bound = false;
            int attempts = 0;
            if (m_port != 0) {
                bound = sock->bind(addr, m_port, mode);
            } else {
                for (int i = 1; i <= kBindAttempts; ++i) {
                    const quint16 port =
                        quint16(QRandomGenerator::global()->bounded(kPortRangeSize) + kPortRangeStart);
                    if (sock->bind(addr, port, mode)) {
                        bound = true;
                        attempts = i;
                        m_port = port;
                        break;
                    }
                }
                if (!bound)
                    attempts = kBindAttempts + 1;
            }
            qDebug() << "SearchWork::init_udp" << "ip:" << addr.toString() << "result:" << bound;
            if (!bound) {
                delete sock;
                continue;
            }
            m_sockets.append(sock);
            const bool joined = sock->joinMulticastGroup(group, iface);
            qDebug() << "SearchWork::init_udp" << "MulticastGroup:" << joined;
            if (kPinMulticastInterface)
                sock->setMulticastInterface(iface);
            sock->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferSize);
            connect(sock, &QUdpSocket::readyRead, this, &SearchWork::readPendingDatagrams);
            qDebug() << "SearchWork::init_udp" << "ip:" << addr.toString() << "LocalPort:" << m_port
                     << "count:" << attempts << "name:" << iface.name() << "mac:" << iface.hardwareAddress();
            break; // one socket per interface
        }
    }
    emit socketsReady(m_sockets.size(), m_port);
}

void SearchWork::stoprecvData()
{
    // Receiving goes on; the front object's gate decides what reaches the owner.
}

void SearchWork::sendWorkRes(QByteArray data)
{
    if (data.isEmpty())
        return;
    m_received.clear();
    m_fullLogged = false;
    const QHostAddress group(QString::fromLatin1(kMulticastGroup));
    for (QUdpSocket *sock : qAsConst(m_sockets)) {
        const qint64 n = sock->writeDatagram(data, group, kDestinationPort);
        qDebug() << data.toHex(' ')
                 << QString("send data len:%1 time:%2")
                        .arg(n)
                        .arg(formatDateTime(QDateTime::currentDateTime(), "yyyy-MM-ddTHH:mm:ss.zzz"));
    }
}

SearchReceivedCache::Verdict SearchReceivedCache::admit(const QByteArray &data)
{
    // A linear scan, length first: the cache is small and bounded.
    for (const QByteArray &seen : qAsConst(m_items)) {
        if (seen.size() == data.size() && seen == data)
            return Duplicate;
    }
    if (m_items.size() >= kMaxDatagrams || m_bytes + data.size() > kMaxBytes)
        return Full;
    m_items.append(data);
    m_bytes += data.size();
    return New;
}

void SearchReceivedCache::clear()
{
    m_items.clear();
    m_bytes = 0;
}

void SearchWork::readPendingDatagrams()
{
    auto *sock = qobject_cast<QUdpSocket *>(sender());
    if (!sock || !sock->hasPendingDatagrams())
        return;
    QByteArray data(int(qMax<qint64>(sock->pendingDatagramSize(), 0)), Qt::Uninitialized);
    const qint64 n = sock->readDatagram(data.data(), data.size());
    if (n < 0)
        return;
    data.truncate(int(n));
    qInfo() << "SearchWork::readPendingDatagrams" << "data size" << data.size();
    switch (m_received.admit(data)) {
    case SearchReceivedCache::Duplicate:
        return;
    case SearchReceivedCache::Full:
        if (!m_fullLogged)
            qWarning() << "SearchWork::readPendingDatagrams" << "received cache full, dropping until the next send";
        m_fullLogged = true;
        return;
    case SearchReceivedCache::New:
        break;
    }
    emit recvDataSig(data);
}

ydMulticastSearch::ydMulticastSearch(QObject *parent) : QObject(parent), m_work(new SearchWork)
{
    m_work->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_work, &QObject::deleteLater);
    connect(&m_thread, &QThread::started, m_work, &SearchWork::init_udp);
    connect(this, &ydMulticastSearch::sendData, m_work, &SearchWork::sendWorkRes);
    connect(m_work, &SearchWork::recvDataSig, this, &ydMulticastSearch::recvSearchWork);
    connect(this, &ydMulticastSearch::stopSendInfo, m_work, &SearchWork::stoprecvData);
    connect(m_work, &SearchWork::socketsReady, this, &ydMulticastSearch::socketsReady);
    m_thread.start(QThread::HighestPriority);
}

ydMulticastSearch::~ydMulticastSearch()
{
    m_thread.quit();
    m_thread.wait();
}

void ydMulticastSearch::send(const QByteArray &data)
{
    m_forwarding = true;
    qDebug() << "ydMulticastSearch::send" << data.size();
    emit sendData(data);
}

void ydMulticastSearch::stop()
{
    m_forwarding = false;
    emit stopSendInfo();
}

void ydMulticastSearch::recvSearchWork(QByteArray data)
{
    if (m_forwarding)
        emit resvData(data);
}
