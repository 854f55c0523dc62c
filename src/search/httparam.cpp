#include "httparam.h"

#include "devicecertpins.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace {
const char *const kContext = "yd_context";
const char *const kIndex = "yd_index";
const char *const kDeadline = "yd_deadline";
const char *const kCertRefused = "yd_cert_refused";
} // namespace

Httparam::Httparam(QObject *parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this)), m_pins(&DeviceCertPins::shared())
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Httparam::expire);
    connect(m_net, &QNetworkAccessManager::finished, this, &Httparam::finished);
    connect(m_net, &QNetworkAccessManager::sslErrors, this, &Httparam::onSslErrors);
}

Httparam::~Httparam() { cancelAll(); }

bool Httparam::postJson(const QString &url, const QJsonObject &body, void *context, int index)
{
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        return false;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const bool https = target.scheme() == QLatin1String("https");
    if (https) {
        QSslConfiguration conf = request.sslConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(conf);
    }
    const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_net->post(request, data);
    if (https) // a certificate the platform trusts raises no error: its pin is checked here
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPin(reply); });
    reply->setProperty(kContext, QVariant::fromValue(context));
    reply->setProperty(kIndex, index);
    reply->setProperty(kDeadline, QDateTime::currentMSecsSinceEpoch() + kTimeoutMs);
    m_replies << reply;
    if (!m_timer->isActive())
        m_timer->start();
    return true;
}

void Httparam::cancelAll()
{
    m_timer->stop();
    const QList<QNetworkReply *> replies = m_replies;
    m_replies.clear();
    for (QNetworkReply *r : replies) {
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    // Kept connections may lead to a device that was replaced since (a new
    // one at the same address): the next request shakes hands anew.
    m_net->clearConnectionCache();
}

void Httparam::expire()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (QNetworkReply *r : QList<QNetworkReply *>(m_replies))
        if (r->property(kDeadline).toLongLong() <= now)
            r->abort(); // finishes with an error
    if (m_replies.isEmpty())
        m_timer->stop();
}

void Httparam::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (!m_replies.contains(reply))
        return;
    const QUrl url = reply->url();
    for (const QSslError &e : errors) {
            if (!DeviceCertPins::coveredByPin(e.error())) {
            qWarning().noquote() << "device certificate not acceptable:" << url.host() << e.errorString();
            reply->setProperty(kCertRefused, true);
            return; // not ignored: the reply fails
        }
    }
    const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    if (m_pins->check(url.host(), url.port(443), cert) == DeviceCertPins::Verdict::Changed) {
        qWarning().noquote() << "device certificate changed:" << url.host() << url.port(443);
        reply->setProperty(kCertRefused, true);
        return;
    }
    reply->ignoreSslErrors(errors);
}

void Httparam::checkPin(QNetworkReply *reply)
{
    if (!m_replies.contains(reply))
        return;
    const QUrl url = reply->url();
    if (m_pins->check(url.host(), url.port(443), reply->sslConfiguration().peerCertificate()) ==
        DeviceCertPins::Verdict::Changed) {
        qWarning().noquote() << "device certificate changed:" << url.host() << url.port(443);
        reply->setProperty(kCertRefused, true);
        reply->abort();
    }
}

void Httparam::finished(QNetworkReply *reply)
{
    if (!m_replies.removeOne(reply))
        return; // cancelled
    reply->deleteLater();
    if (m_replies.isEmpty())
        m_timer->stop();
    const QString url = reply->url().toString();
    void *context = reply->property(kContext).value<void *>();
    const int index = reply->property(kIndex).toInt();
    if (reply->property(kCertRefused).toBool()) {
        emit HttpResp(url, kResultCertificateRefused, context, index, QJsonObject());
        return;
    }
    // An HTTP error status is still the device's answer: its body may say why.
    const bool answered = reply->error() == QNetworkReply::NoError ||
                          (reply->error() != QNetworkReply::OperationCanceledError &&
                           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    if (!answered) {
        emit HttpResp(url, kResultNoReply, context, index, QJsonObject());
        return;
    }
    // Only the device's own "success" makes a success: a refusal that came
    // back as a well-formed reply must not pass for an accepted request.
    const QJsonObject obj = QJsonDocument::fromJson(reply->readAll()).object();
    const bool success = obj.value(QLatin1String("result")).toString() == QLatin1String("success");
    emit HttpResp(url, success ? kResultSuccess : kResultRefused, context, index, obj);
}
