#include "ydhttpupgrade.h"

#include "json_document.h"
#include "upgradefile.h"
#include "upgradereply.h"
#include "yd_clock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QTcpSocket>

using upgradereply::headerValue;

YdHttpUpgrade::YdHttpUpgrade(QObject *parent) : UpgradeBase(parent), m_socket(new QTcpSocket(this))
{
    m_connectTimer.setInterval(kConnectPeriodMs);
    m_replyTimer.setInterval(kReplyLimitMs);
    m_replyTimer.setSingleShot(true);
    m_sendTimer.setInterval(kSendPeriodMs);
    m_stallTimer.setInterval(kStallCheckMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &YdHttpUpgrade::connectTimeout);
    connect(&m_replyTimer, &QTimer::timeout, this, &YdHttpUpgrade::replyTimeout);
    connect(&m_sendTimer, &QTimer::timeout, this, &YdHttpUpgrade::sendNextChunk);
    connect(&m_stallTimer, &QTimer::timeout, this, &YdHttpUpgrade::stallCheck);
    connect(m_socket, &QTcpSocket::connected, this, &YdHttpUpgrade::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &YdHttpUpgrade::getMessage);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &YdHttpUpgrade::onBytesWritten);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &YdHttpUpgrade::socketError);
}

YdHttpUpgrade::~YdHttpUpgrade()
{
    m_running = false;
    m_socket->disconnect(this);
    m_socket->abort();
}

void YdHttpUpgrade::start()
{
    stop();
    m_running = true;
    m_socket->connectToHost(m_task.host, m_task.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    m_connectTimer.start();
}

void YdHttpUpgrade::stop()
{
    // Nothing the abort stirs up belongs to a run any more.
    m_running = false;
    m_socket->abort();
    m_connectTimer.stop();
    m_replyTimer.stop();
    m_sendTimer.stop();
    m_stallTimer.stop();
    m_position = 0;
    m_lastProgress = 0;
    m_expiries = 0;
    m_phase = PhaseTransKey;
    m_ready = false;
    m_buffer.clear();
    m_file.reset();
}

void YdHttpUpgrade::finish(int code)
{
    stop();
    reportStatus(code);
}

void YdHttpUpgrade::connectTimeout()
{
    if (!m_running)
        return;
    if (++m_expiries < kConnectExpiries)
        return;
    finish(UpgradeTransferFailed);
}

void YdHttpUpgrade::replyTimeout()
{
    if (m_running && m_phase != PhaseUpload)
        finish(UpgradeTransferFailed);
}

void YdHttpUpgrade::onConnected()
{
    if (!m_running)
        return;
    m_connectTimer.stop();
    if (m_task.saltedAuth) {
        requestTransKey();
    } else {
        m_phase = PhaseToken;
        sendToken(QJsonArray());
    }
}

bool YdHttpUpgrade::sendRequest(const QByteArray &path, const QByteArray &body)
{
    QByteArray text = "POST " + path + " HTTP/1.1\r\n";
    text += "X-csrftoken:" + headerValue(m_task.csrfToken) + "\r\nCookie: session=" + headerValue(m_task.session)
          + "\r\n";
    text += "Host: " + headerValue(m_task.host) + ':' + QByteArray::number(m_task.port) + "\r\n";
    text += "Connection: keep-alive\r\nContent-Type: application/json\r\n";
    text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    text += body;
    if (m_socket->write(text) < 0) {
        finish(UpgradeWriteFailed);
        return false;
    }
    m_replyTimer.start();
    return true;
}

void YdHttpUpgrade::requestTransKey()
{
    m_phase = PhaseTransKey;
    const QJsonObject body{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{"base_salt"}}}}};
    sendRequest("/API/Maintenance/TransKey/Get", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void YdHttpUpgrade::sendToken(const QJsonArray &keyLists)
{
    m_file = currentUpgradeFile();
    if (!m_file) {
        finish(UpgradeFileError);
        return;
    }
    bool ok = false;
    const QJsonObject auth = upgradereply::secondaryAuthentication(m_task, keyLists, &ok);
    if (!ok) {
        qWarning() << "upgrade: device" << m_task.id << "asks for a salted password but gave no usable key";
        finish(UpgradeProtocolError);
        return;
    }
    const QJsonObject body{{"version", "1.0"}, {"data", upgradereply::tokenData(*m_file, auth)}};
    sendRequest("/API/Maintenance/SystemUpgrade/Token", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void YdHttpUpgrade::sendUploadHeader()
{
    QByteArray text = "POST /API/Maintenance/SystemUpgrade/Upgrade HTTP/1.1\r\n";
    text += "X-csrftoken:" + headerValue(m_task.csrfToken) + "\r\nCookie: session=" + headerValue(m_task.session)
          + "\r\nX-Upgrade-Token: " + headerValue(m_token) + "\r\n";
    text += "Host: " + headerValue(m_task.host) + ':' + QByteArray::number(m_task.port) + "\r\n";
    text += "Connection: keep-alive\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    text += "Content-Length: " + QByteArray::number(m_file->size()) + "\r\n\r\n";
    if (m_socket->write(text) < 0) {
        finish(UpgradeWriteFailed);
        return;
    }
    qDebug() << "send dev :" << m_task.id << "upgrade header";
    m_movedMs = yd::Clock::instance().monotonicMs();
    m_sendTimer.start();
    m_stallTimer.start();
}

void YdHttpUpgrade::stallCheck()
{
    if (!m_running || m_phase != PhaseUpload || !m_file)
        return;
    // Once the last byte has left for the device it may be flashing: its
    // answer is waited for, as over HTTPS.
    if (m_position >= m_file->size() && m_socket->bytesToWrite() == 0)
        return;
    const qint64 quiet = yd::Clock::instance().monotonicMs() - m_movedMs;
    if (quiet <= kUploadStallMs)
        return;
    qWarning() << "upgrade: device" << m_task.id << "took no byte for" << quiet << "ms at" << m_position << "of"
               << m_file->size();
    finish(UpgradeTransferFailed);
}

void YdHttpUpgrade::sendNextChunk()
{
    if (!m_running || !m_ready)
        return;
    if (!m_file || m_file->size() <= UpgradeFile::kHeadBytes || !m_file->data()) {
        m_sendTimer.stop();
        finish(UpgradeFileError);
        return;
    }
    const qint64 size = m_file->size();
    const qint64 chunk = qMin<qint64>(m_chunkSize, size - m_position);
    const qint64 written = m_socket->write(reinterpret_cast<const char *>(m_file->data() + m_position), chunk);
    if (written < 0) {
        m_sendTimer.stop();
        finish(UpgradeWriteFailed);
        return;
    }
    m_position += written;
    if (m_position >= size) {
        m_sendTimer.stop();
        qDebug() << "send upgrade file m_filePos:" << m_position;
        m_ready = false;
    } else if (written == chunk) {
        m_ready = false; // the next chunk waits for the socket to take this one
    }
}

void YdHttpUpgrade::onBytesWritten(qint64)
{
    if (!m_running || m_phase != PhaseUpload || !m_file)
        return;
    m_movedMs = yd::Clock::instance().monotonicMs();
    if (m_file->size() > 0) {
        const double percent = double(m_position) / double(m_file->size()) * 100.0;
        if (int(percent) != m_lastProgress) {
            m_lastProgress = int(percent);
            reportProgress(m_lastProgress);
        }
    }
    m_ready = true;
}

void YdHttpUpgrade::socketError(QAbstractSocket::SocketError error)
{
    if (!m_running)
        return;
    // Once the whole file is out, the device closing the connection is how
    // it goes to flash the firmware; before that it is a lost transfer.
    if (m_file && m_phase == PhaseUpload && m_position == m_file->size())
        return;
    qWarning() << "upgrade: device" << m_task.id << "socket error" << error << "in phase" << m_phase;
    finish(UpgradeTransferFailed);
}

void YdHttpUpgrade::getMessage()
{
    if (!m_running)
        return;
    const QByteArray bytes = m_socket->readAll();
    qDebug() << "rcv dev data len:" << bytes.size();
    m_buffer += bytes;
    const upgradereply::RawReply reply = upgradereply::parseRawReply(m_buffer, kMaxReplyBytes);
    if (reply.state == upgradereply::RawReply::TooLarge) {
        finish(UpgradeReplyNotJson);
        return;
    }
    if (reply.state == upgradereply::RawReply::Incomplete)
        return;
    m_buffer.clear();
    m_replyTimer.stop();
    handleReply(reply.status, reply.body);
}

void YdHttpUpgrade::handleReply(int status, const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(body, &error);
    const QJsonObject obj = doc.object();
    if (status != 200 && obj.contains(QLatin1String("error_code"))) {
        finish(upgradereply::rawHttpErrorStatus(obj.value(QLatin1String("error_code")).toString()));
        return;
    }
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        finish(UpgradeReplyNotJson);
        return;
    }
    // A refusal without an error code is still a refusal, never a success.
    if (status != 200) {
        finish(UpgradeOtherDeviceError);
        return;
    }
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    switch (m_phase) {
    case PhaseTransKey:
        m_phase = PhaseToken;
        if (data.contains(QLatin1String("Key_lists")))
            sendToken(data.value(QLatin1String("Key_lists")).toArray());
        else
            finish(UpgradeProtocolError);
        return;
    case PhaseToken:
        if (!obj.contains(QLatin1String("data"))) {
            finish(UpgradeProtocolError);
            return;
        }
        m_phase = PhaseUpload;
        // The token outlives a stop: a reply that names none keeps the last.
        if (data.contains(QLatin1String("upgrade_token")))
            m_token = data.value(QLatin1String("upgrade_token")).toString();
        sendUploadHeader();
        return;
    default:
        // The device answers the upload when it has all of it; an answer
        // before the last byte went out is no acceptance of this file.
        if (!m_file || m_position < m_file->size()) {
            finish(UpgradeTransferFailed);
            return;
        }
        finish(UpgradeAccepted);
    }
}
