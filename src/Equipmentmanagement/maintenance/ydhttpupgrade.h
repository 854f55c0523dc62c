#pragma once
// Firmware upgrade over plain HTTP/1.1 written by hand on one TCP
// connection: transport key (salted devices), token, then the firmware
// streamed in chunks paced by a 10 ms timer and the socket's bytes-written
// notifications, so that at most one chunk waits in the socket.

#include "upgradebase.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QTimer>

#include <memory>

class QTcpSocket;
class UpgradeFile;

class YdHttpUpgrade : public UpgradeBase {
    Q_OBJECT
public:
    enum Phase { PhaseTransKey = 0, PhaseToken = 1, PhaseUpload = 2 };
    // The connect timer's period; the connection is given up at the fourth expiry.
    static constexpr int kConnectPeriodMs = 20000;
    static constexpr int kConnectExpiries = 4;
    // How long a JSON request may wait for its answer.
    static constexpr int kReplyLimitMs = 60000;
    static constexpr int kSendPeriodMs = 10;
    // How often a running upload is checked against the stall limit.
    static constexpr int kStallCheckMs = 1000;
    // A device reply larger than this is not a reply of the upgrade API.
    static constexpr qint64 kMaxReplyBytes = 1 << 20;

    explicit YdHttpUpgrade(QObject *parent = nullptr);
    ~YdHttpUpgrade() override;

    void setChunkSize(int bytes) { m_chunkSize = bytes > 0 ? bytes : 8192; }
    int chunkSize() const { return m_chunkSize; }
    int phase() const { return m_phase; }
    qint64 position() const { return m_position; }
    bool running() const { return m_running; }

public slots:
    void start() override;
    void stop() override;
    void getMessage();
    void socketError(QAbstractSocket::SocketError error);
    // One expiry of the connect timer.
    void connectTimeout();
    // The answer to a JSON request did not come in time.
    void replyTimeout();
    // One tick of the send timer.
    void sendNextChunk();
    // The upload is given up once the device took no byte for the stall limit.
    void stallCheck();

private:
    void onConnected();
    void onBytesWritten(qint64 bytes);
    bool sendRequest(const QByteArray &path, const QByteArray &body);
    void requestTransKey();
    void sendToken(const QJsonArray &keyLists);
    void sendUploadHeader();
    void handleReply(int status, const QByteArray &body);
    // Ends the run and reports `code`.
    void finish(int code);

    QTcpSocket *m_socket = nullptr;
    QTimer m_connectTimer;
    QTimer m_replyTimer;
    QTimer m_sendTimer;
    QTimer m_stallTimer;
    qint64 m_movedMs = 0; // the upload header went out, or the device last took bytes
    int m_expiries = 0;
    QString m_token;
    QByteArray m_buffer;
    bool m_ready = false;
    bool m_running = false;
    int m_phase = PhaseTransKey;
    qint64 m_position = 0;
    int m_lastProgress = 0;
    int m_chunkSize = 8192;
    std::shared_ptr<const UpgradeFile> m_file; // the file announced to the device
};
