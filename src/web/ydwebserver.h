#pragma once
// The local picture server of the device web window: serves the live
// pictures of one channel as a motion-JPEG stream to the embedded UI's image
// element. It listens on the loopback address only and serves a viewer only
// when its request carries this window's token; a connection without it
// never replaces the viewer. A connection that has not sent its request
// within a short time is closed, and idle ones never keep a new viewer out.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;
class QTimer;

class ydWebServer : public QObject {
    Q_OBJECT
public:
    explicit ydWebServer(QObject *parent = nullptr);
    ~ydWebServer() override;

    quint16 port() const { return m_port; }
    QString token() const { return m_token; }
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    bool streaming() const { return m_streaming; }
    bool hasClient() const { return m_client; }

    // The window's stream started: the viewer gets the response header.
    void startResponse();
    // The window's stream stopped; the connection stays.
    void stopResponse();
    void clearLastPicture() { m_last = QImage(); }
    // One new picture (any format Qt reads, or already decoded).
    void onPictur(const QByteArray &bytes);
    void onImage(const QImage &image);
    void sendLastPicture(const QImage &fallback);

    // Limits of what a viewer may send before its request line ends.
    static constexpr int kMaxRequestLine = 2048;
    static constexpr int kMaxPending = 4;
    // Time a connection has to send its request line; the embedded UI sends
    // it as it connects.
    static constexpr int kRequestTimeoutMs = 5000;
    // Applies to connections accepted from now on (tests shorten it).
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    // Connections that have not yet sent their request.
    int candidates() const
    {
        int n = 0;
        for (const QPointer<QTcpSocket> &s : m_pending)
            n += !s.isNull();
        return n;
    }

signals:
    void startStream(int channel, int type);

public slots:
    void newConnectSlot();
    void getMessage();
    void socketClose();

private:
    void writeHeader();
    void writePart(const QImage &image);
    void dropClient();
    void dropCandidate(QTcpSocket *s);

    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QString m_token;
    QPointer<QTcpSocket> m_client;
    QList<QPointer<QTcpSocket>> m_pending;
    bool m_streaming = false;
    bool m_active = false;
    QImage m_last;
    int m_maxWidth = 352;
    int m_maxHeight = 288;
    int m_requestTimeoutMs = kRequestTimeoutMs;
};
