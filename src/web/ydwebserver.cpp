#include "ydwebserver.h"

#include "bounded_picture.h"
#include "webwire.h"

#include <QBuffer>
#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr char kBoundary[] = "NoanNnavzbWjylyv";

QString newToken()
{
    QByteArray b(16, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(b.data()),
                                         reinterpret_cast<quint32 *>(b.data() + b.size()));
    return QString::fromLatin1(b.toHex());
}
} // namespace

ydWebServer::ydWebServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this)), m_token(newToken())
{
    m_server->setMaxPendingConnections(kMaxPending);
    if (m_server->listen(QHostAddress::LocalHost, 0))
        m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &ydWebServer::newConnectSlot);
    qDebug() << "listen port:" << m_port;
}

ydWebServer::~ydWebServer() = default;

void ydWebServer::newConnectSlot()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        // Until it has shown the token a connection is only a candidate.
        m_pending.removeAll(nullptr);
        // When the candidates are many, the one that has waited longest
        // without a request goes: a new viewer is never turned away because
        // others connected and said nothing.
        while (m_pending.size() >= kMaxPending)
            dropCandidate(m_pending.takeFirst());
        m_pending << s;
        connect(s, &QTcpSocket::readyRead, this, &ydWebServer::getMessage, Qt::UniqueConnection);
        connect(s, &QTcpSocket::disconnected, this, &ydWebServer::socketClose, Qt::UniqueConnection);
        // Each candidate has its own deadline; the server waits on none of
        // them and serves the others meanwhile.
        auto *deadline = new QTimer(s);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, s] {
            if (s != m_client && m_pending.contains(s)) {
                qDebug() << "picture server: no request in time";
                m_pending.removeAll(s);
                dropCandidate(s);
            }
        });
        deadline->start(m_requestTimeoutMs);
    }
}

void ydWebServer::dropCandidate(QTcpSocket *s)
{
    if (!s)
        return;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void ydWebServer::dropClient()
{
    if (!m_client)
        return;
    qDebug() << "close socket:";
    m_client->disconnect(this);
    m_client->deleteLater();
    m_client.clear();
    m_streaming = false;
}

void ydWebServer::socketClose()
{
    auto *s = qobject_cast<QTcpSocket *>(sender());
    if (s && s != m_client) {
        m_pending.removeAll(s);
        s->deleteLater();
        return;
    }
    dropClient();
}

void ydWebServer::getMessage()
{
    auto *s = qobject_cast<QTcpSocket *>(sender());
    if (!s)
        return;
    if (s == m_client) {
        // The viewer has nothing more to say; what it sends is dropped.
        s->readAll();
        return;
    }
    if (!s->canReadLine()) {
        if (s->bytesAvailable() > kMaxRequestLine) {
            m_pending.removeAll(s);
            dropCandidate(s);
        }
        return;
    }
    const webwire::PictureRequest request = webwire::readPictureRequest(s->readLine(kMaxRequestLine + 1),
                                                                        m_token.toLatin1());
    if (!request.wellFormed) {
        m_pending.removeAll(s);
        dropCandidate(s);
        return;
    }
    const int *values = request.values;
    const bool tokenOk = request.tokenOk;
    if (!tokenOk) {
        s->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        s->disconnectFromHost();
        m_pending.removeAll(s);
        return;
    }
    m_pending.removeAll(s);
    dropClient();
    m_client = s;
    if (values[2] > 0)
        m_maxWidth = qMin(values[2], 4096);
    if (values[3] > 0)
        m_maxHeight = qMin(values[3], 4096);
    qDebug() << "ch:" << values[0] << "type:" << values[1];
    emit startStream(values[0], values[1]);
    // A viewer that comes back while the stream runs is served at once; a
    // stream that (re)started for it has written its header already.
    if (m_active && !m_streaming)
        writeHeader();
}

void ydWebServer::writeHeader()
{
    if (!m_client)
        return;
    m_client->write(QByteArray("HTTP/1.1 200 OK\r\n"
                               "Cache-Control: no-store\r\n"
                               "Connection: Keep-Alive\r\n"
                               "Content-Type: multipart/x-mixed-replace; boundary=") +
                    kBoundary + "\r\n\r\n");
    m_streaming = true;
}

void ydWebServer::startResponse()
{
    m_active = true;
    if (m_client && !m_streaming)
        writeHeader();
}

void ydWebServer::stopResponse()
{
    m_active = false;
    m_streaming = false;
}

void ydWebServer::writePart(const QImage &picture)
{
    QImage image = picture;
    if (image.width() > m_maxWidth || image.height() > m_maxHeight)
        image = image.scaled(m_maxWidth, m_maxHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG") || jpeg.isEmpty())
        return;
    QByteArray part = QByteArray("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                      QByteArray::number(jpeg.size()) + "\r\n\r\n";
    m_client->write(part + jpeg + "\r\n");
}

void ydWebServer::onPictur(const QByteArray &bytes)
{
    if (!m_streaming || !m_client)
        return;
    const QImage image = boundedpicture::read(bytes, "picture for the web stream");
    if (image.isNull())
        return;
    onImage(image);
}

void ydWebServer::onImage(const QImage &image)
{
    if (!m_streaming || !m_client || image.isNull())
        return;
    writePart(image);
    m_last = image;
}

void ydWebServer::sendLastPicture(const QImage &fallback)
{
    if (!m_streaming || !m_client)
        return;
    const QImage image = m_last.isNull() ? fallback : m_last;
    if (!image.isNull())
        writePart(image);
}
