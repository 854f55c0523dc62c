#pragma once
// The LAN search transport: one UDP socket per local interface, all on one
// randomly chosen local port, each joined to the discovery group. Every send
// leaves on every interface; every distinct datagram received since the last
// send reaches the owner once. The datagrams are opaque bytes here.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QThread>

class QUdpSocket;

namespace yd_discovery {
extern const char *const kMulticastGroup; // "239.255.255.250"
constexpr quint16 kDestinationPort = 9555;
constexpr int kPortRangeStart = 10000;
constexpr int kPortRangeSize = 40000;
constexpr int kBindAttempts = 999;
constexpr int kReceiveBufferSize = 4 * 1024 * 1024;
} // namespace yd_discovery

// Every distinct datagram received since the last send. Any host on the LAN
// can send to the search port, so the cache is bounded far above a real
// site (a few hundred devices, each answering on a few interfaces):
// past the bound, new datagrams are dropped until the next send.
class SearchReceivedCache {
public:
    static constexpr int kMaxDatagrams = 4096;
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    enum Verdict { New, Duplicate, Full };
    // New: kept, and to be forwarded; Duplicate or Full: dropped.
    Verdict admit(const QByteArray &data);
    void clear();
    int size() const { return m_items.size(); }

private:
    QList<QByteArray> m_items;
    qint64 m_bytes = 0;
};

// Lives on the transport's own thread and owns the sockets.
class SearchWork : public QObject {
    Q_OBJECT
public:
    SearchWork();
    // Local port the sockets share, 0 when none bound.
    quint16 localPort() const { return m_port; }

signals:
    void recvDataSig(QByteArray data);
    // Test and diagnostics aid: emitted once the sockets are set up.
    void socketsReady(int count, quint16 port);

public slots:
    void init_udp();

private slots:
    void stoprecvData();
    void sendWorkRes(QByteArray data);
    void readPendingDatagrams();

private:
    friend class ydMulticastSearch;
    QList<QUdpSocket *> m_sockets;
    SearchReceivedCache m_received;
    bool m_fullLogged = false;
    quint16 m_port = 0;
};

class ydMulticastSearch : public QObject {
    Q_OBJECT
public:
    explicit ydMulticastSearch(QObject *parent = nullptr);
    ~ydMulticastSearch() override;

    // Sends one datagram on every interface and opens the gate to the owner.
    void send(const QByteArray &data);
    // Closes the gate: datagrams are still received and cached, not forwarded.
    void stop();

signals:
    void sendData(QByteArray data);
    void resvData(QByteArray data);
    void stopSendInfo();
    // The sockets are set up: how many, and on which local port.
    void socketsReady(int count, quint16 port);

public slots:
    void recvSearchWork(QByteArray data);

private:
    QThread m_thread;
    SearchWork *m_work;
    bool m_forwarding = true;
};
