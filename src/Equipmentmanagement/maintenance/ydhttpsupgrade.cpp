#include "ydhttpsupgrade.h"

#include "date_text.h"
#include "json_document.h"
#include "upgradefile.h"
#include "upgradereply.h"

#include "devicecertpins.h"
#include "httpobj.h"
#include "yd_clock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace {
const char *kQueryTimeFormat = "yyyy-MM-dd hh:mm:ss";

QString pathFor(const char *plain, const char *forSwitch, bool switchPaths)
{
    return QString::fromLatin1(switchPaths ? forSwitch : plain);
}

// Network errors that say nothing about the device's answer: the transfer
// itself was lost.
bool unknownKindOfError(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::UnknownNetworkError || e == QNetworkReply::UnknownProxyError
           || e == QNetworkReply::UnknownContentError || e == QNetworkReply::UnknownServerError;
}
} // namespace

YdHttpsUpgrade::YdHttpsUpgrade(QObject *parent, QNetworkAccessManager *manager)
    : UpgradeBase(parent), m_manager(manager ? manager : httpObj::sharedNetworkManager()),
      m_pins(&DeviceCertPins::shared())
{
    m_checkTimer.setInterval(kCheckPeriodMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &YdHttpsUpgrade::httpsTimeout);
}

YdHttpsUpgrade::~YdHttpsUpgrade() { stop(); }

void YdHttpsUpgrade::start()
{
    stop();
    if (!m_manager) {
        // No network: the job must still end.
        reportStatus(UpgradeTransferFailed);
        return;
    }
    if (m_task.saltedAuth) {
        requestTransKey();
        return;
    }
    bool ok = false;
    requestToken(upgradereply::secondaryAuthentication(m_task, QJsonArray(), &ok));
}

void YdHttpsUpgrade::stop()
{
    release(m_reply);
    m_reply = nullptr;
    m_phase = PhaseTransKey;
    m_lastProgress = 0;
    m_uploadedAll = false;
    m_uploadedBytes = 0;
    m_checkTimer.stop();
    m_file.reset();
}

bool YdHttpsUpgrade::endedByRestart(QNetworkReply::NetworkError error)
{
    if (m_phase != PhaseUpload || !m_uploadedAll)
        return false;
    qDebug() << "upgrade: device" << m_task.id << "closed the connection after the whole file" << error
             << "- waiting for its restart";
    stop();
    return true;
}

void YdHttpsUpgrade::finish(int code)
{
    stop();
    reportStatus(code);
}

void YdHttpsUpgrade::release(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->disconnect(this);
    // The manager may hand the connection this reply was opening to the
    // next request, with the certificate errors still reported here: the
    // device's pin keeps deciding them.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError> &errors) { onSslErrors(reply, errors); });
    reply->abort();
    reply->deleteLater();
}

QNetworkRequest YdHttpsUpgrade::request(const QString &path) const
{
    QUrl url(QStringLiteral("%1://%2:%3").arg(QStringLiteral("https"), m_task.host).arg(m_task.port));
    url.setPath(path);
    url.setQuery(formatDateTime(yd::Clock::instance().now(), QLatin1String(kQueryTimeFormat)));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setRawHeader("X-csrftoken", upgradereply::headerValue(m_task.csrfToken));
    req.setRawHeader("Cookie", "session=" + upgradereply::headerValue(m_task.session));
    // Devices are reached by address with their own certificates: the chain
    // check is replaced by the device's pin (onSslErrors), never switched off.
    QSslConfiguration conf = req.sslConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(conf);
    return req;
}

void YdHttpsUpgrade::track(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::errorOccurred, this, &YdHttpsUpgrade::onErrorOccurred);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { networkResp(reply); });
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, reply](const QList<QSslError> &errors) { onSslErrors(reply, errors); });
    connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPin(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (reply == m_reply && received > kMaxReplyBytes)
            finish(UpgradeReplyNotJson);
    });
}

void YdHttpsUpgrade::postRequest(const QString &path, const QJsonObject &body)
{
    QNetworkReply *reply = m_manager->post(request(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    track(reply);
    m_postedMs = yd::Clock::instance().monotonicMs();
    if (!m_checkTimer.isActive())
        m_checkTimer.start();
}

void YdHttpsUpgrade::requestTransKey()
{
    m_phase = PhaseTransKey;
    postRequest(QStringLiteral("/API/Maintenance/TransKey/Get"),
                QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{"base_salt"}}}}});
}

void YdHttpsUpgrade::onTransKey(const QJsonObject &reply)
{
    const QJsonArray keys =
        reply.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray();
    bool ok = false;
    if (keys.isEmpty()) {
        // No salt to use: the password goes as it is, inside the TLS channel
        // whose certificate is the device's pinned one.
        UpgradeTask plain = m_task;
        plain.saltedAuth = false;
        requestToken(upgradereply::secondaryAuthentication(plain, keys, &ok));
        return;
    }
    const QJsonObject auth = upgradereply::secondaryAuthentication(m_task, keys, &ok);
    if (!ok) {
        qWarning() << "upgrade: device" << m_task.id << "asks for a salted password but gave no usable key";
        finish(UpgradeProtocolError);
        return;
    }
    requestToken(auth);
}

void YdHttpsUpgrade::requestToken(const QJsonObject &authentication)
{
    m_file = currentUpgradeFile();
    if (!m_file) {
        finish(UpgradeFileError);
        return;
    }
    postRequest(pathFor("/API/Maintenance/SystemUpgrade/Token", "/API/switch/Maintenance/SystemUpgrade/Token",
                        m_task.switchPaths),
                QJsonObject{{"data", upgradereply::tokenData(*m_file, authentication)}});
    m_phase = PhaseToken;
}

void YdHttpsUpgrade::postFirmware(const QString &token)
{
    QNetworkRequest req = request(pathFor("/API/Maintenance/SystemUpgrade/Upgrade",
                                          "/API/switch/Maintenance/SystemUpgrade/Upgrade", m_task.switchPaths));
    req.setRawHeader("X-Upgrade-Token", upgradereply::headerValue(token));
    auto *body = new UpgradeFileBody(m_file, this);
    QNetworkReply *reply = m_manager->post(req, body);
    body->setParent(reply);
    track(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply](qint64 sent, qint64 total) {
        if (reply != m_reply || (sent == 0 && total == 0) || total <= 0)
            return;
        if (m_file && total == m_file->size() && sent >= total)
            m_uploadedAll = true;
        if (sent > m_uploadedBytes) {
            m_uploadedBytes = sent;
            m_postedMs = yd::Clock::instance().monotonicMs();
        }
        const double percent = double(sent) / double(total) * 100.0;
        if (int(percent) != m_lastProgress) {
            m_lastProgress = int(percent);
            reportProgress(m_lastProgress);
        }
    });
    m_phase = PhaseUpload;
    m_uploadedBytes = 0;
    m_postedMs = yd::Clock::instance().monotonicMs();
    m_checkTimer.start();
}

void YdHttpsUpgrade::networkResp(QNetworkReply *reply)
{
    if (!reply || reply != m_reply)
        return;
    const QByteArray body = normaliseText(reply->readAll());
    m_checkTimer.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    m_reply = nullptr;
    release(reply);
    if (!status.isValid() && endedByRestart(error))
        return;
    if (!status.isValid()) {
        // No HTTP answer at all: refused, dropped, or a certificate that is
        // not the device's. The transfer failed; the device said nothing.
        qWarning() << "upgrade: device" << m_task.id << "no answer in phase" << m_phase << "error" << error;
        finish(UpgradeTransferFailed);
        return;
    }
    QJsonParseError perr;
    const QJsonDocument doc = yd::json::parse(body, &perr);
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        finish(UpgradeReplyNotJson);
        return;
    }
    const QJsonObject obj = doc.object();
    if (status.toInt() != 200) {
        finish(upgradereply::httpsErrorStatus(obj.value(QLatin1String("error_code")).toString()));
        return;
    }
    switch (m_phase) {
    case PhaseTransKey:
        onTransKey(obj);
        return;
    case PhaseToken:
        postFirmware(obj.value(QLatin1String("data")).toObject().value(QLatin1String("upgrade_token")).toString());
        return;
    default:
        finish(UpgradeAccepted);
    }
}

void YdHttpsUpgrade::httpsTimeout()
{
    if (!m_reply)
        return;
    const qint64 quiet = yd::Clock::instance().monotonicMs() - m_postedMs;
    // A request waits for its answer; an upload may take as long as it
    // needs while the device goes on reading, but a device that stops
    // taking bytes would keep the job "upgrading" for good. Once the last
    // byte is out the device may be flashing: its answer is waited for.
    const bool stalled = m_phase == PhaseUpload && !m_uploadedAll && quiet > kUploadStallMs;
    if ((m_phase != PhaseUpload && quiet > kRequestLimitMs) || stalled) {
        qWarning() << "upgrade: device" << m_task.id << "silent for" << quiet << "ms in phase" << m_phase;
        finish(UpgradeTransferFailed);
    }
}

void YdHttpsUpgrade::onErrorOccurred(QNetworkReply::NetworkError error)
{
    qWarning() << "net erro:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    if (!unknownKindOfError(error))
        return; // the finished reply tells the rest
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && reply == m_reply) {
        qWarning() << "net erro url:" << reply->url().toString(QUrl::RemoveQuery);
        if (endedByRestart(error))
            return;
        finish(UpgradeTransferFailed);
    } else if (reply) {
        release(reply);
    }
}

void YdHttpsUpgrade::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    const QDateTime now = yd::Clock::instance().now();
    for (const QSslError &e : errors) {
        char line[512];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d  ssl error:%d, errStr:%s File:%s, Line:%d",
                      now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                      now.time().minute(), now.time().second(), int(e.error()),
                      e.errorString().toUtf8().constData(), __FILE__, __LINE__);
        qDebug().noquote() << line;
    }
    for (const QSslError &e : errors)
        if (!DeviceCertPins::coveredByPin(e.error()))
            return; // the handshake fails
    const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    if (m_pins->check(m_task.host, m_task.port, cert) == DeviceCertPins::Verdict::Changed) {
        qWarning() << "upgrade: device" << m_task.id << "shows another certificate than the pinned one";
        return;
    }
    reply->ignoreSslErrors(errors);
}

void YdHttpsUpgrade::checkPin(QNetworkReply *reply)
{
    const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    if (reply == m_reply && m_pins->check(m_task.host, m_task.port, cert) == DeviceCertPins::Verdict::Changed) {
        qWarning() << "upgrade: device" << m_task.id << "shows another certificate than the pinned one";
        finish(UpgradeTransferFailed);
    }
}
