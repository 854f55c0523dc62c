#include "httparam.h"

#include "devicecertpins.h"
#include "httpobj.h"
#include "json_document.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <private/qauthenticator_p.h>

#include <cstdio>

namespace {
const QLatin1String kStatusKey("htt_status");
const QLatin1String kRedirectCode("http_redirect_https");

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Network errors that say nothing about the device: reported as no reply.
bool unknownKind(QNetworkReply::NetworkError code)
{
    return code == QNetworkReply::UnknownNetworkError || code == QNetworkReply::UnknownProxyError ||
           code == QNetworkReply::UnknownContentError || code == QNetworkReply::UnknownServerError;
}

const char *errorName(QNetworkReply::NetworkError code)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? name : "?";
}
} // namespace

Httparam::Httparam(QObject *parent, QNetworkAccessManager *manager)
    : QObject(parent), m_timer(new QTimer(this)), m_pins(&DeviceCertPins::shared()), m_clock(&monotonicMs)
{
    m_net = manager ? manager : httpObj::sharedNetworkManager();
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    m_timer->setInterval(kCheckPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &Httparam::onTimeOut);
    // The manager may be the program's shared one: its notifications carry
    // every client's replies, so replies and their certificate errors are
    // taken from each reply's own signals. A reply has no challenge signal
    // of its own: challenges come from the manager, and only the ones of
    // requests posted here are answered.
    connect(m_net, &QNetworkAccessManager::authenticationRequired, this, &Httparam::authenticationReq);
    // The shared manager may go first at the program's end: its replies go
    // with it, and none of them is touched or reported afterwards.
    connect(m_net, &QObject::destroyed, this, [this] {
        m_timer->stop();
        m_pending.clear();
    });
}

Httparam::~Httparam() { abortAll(); }

void Httparam::setClock(Clock c) { m_clock = c ? std::move(c) : Clock(&monotonicMs); }

bool Httparam::postJson(const QString &url, const QJsonObject &body, void *context, int index)
{
    if (url.isEmpty() || !context || !m_net)
        return false;
    const QUrl target(url);
    const bool https = target.scheme() == QLatin1String("https");
    if (!target.isValid() || target.host().isEmpty() || (!https && target.scheme() != QLatin1String("http")))
        return false;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Redirects are followed here, for devices that redirect to HTTPS only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_net->post(request, data);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { networkResp(reply); });
    connect(reply, &QNetworkReply::errorOccurred, this, &Httparam::onErrorOccurred);
    if (https) {
        connect(reply, &QNetworkReply::sslErrors, this,
                [this, reply](const QList<QSslError> &errors) { onSslErrors(reply, errors); });
        // A certificate the platform trusts raises no error: its pin is checked here.
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPin(reply); });
    }
    Pending p;
    p.context = context;
    p.body = data;
    p.reply = reply;
    p.sent = m_clock();
    p.url = url;
    p.index = index;
    m_pending.insert(reply, p);
    if (!m_timer->isActive())
        m_timer->start();
    return true;
}

void Httparam::abortAll()
{
    m_timer->stop();
    const QList<QNetworkReply *> replies = m_pending.keys();
    m_pending.clear();
    for (QNetworkReply *r : replies) {
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    // The manager's connection cache is left alone: clearing it stops the
    // manager's network thread under the requests other clients have in
    // flight, which then never end. A device replaced at the same address
    // breaks a kept connection, and the request that follows shakes hands
    // anew on a fresh one.
}

void Httparam::onTimeOut()
{
    const qint64 now = m_clock();
    QList<Pending> expired;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->reply && now - it->sent > kTimeoutMs) {
            expired << *it;
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_pending.isEmpty())
        m_timer->stop();
    for (const Pending &p : qAsConst(expired)) {
        p.reply->disconnect(this);
        p.reply->abort();
        p.reply->deleteLater();
        emit HttpResp(p.url, kResultNoReply, p.context, p.index, QJsonObject());
    }
}

void Httparam::onErrorOccurred(QNetworkReply::NetworkError code)
{
    qWarning() << "net erro:" << errorName(code);
    if (!unknownKind(code))
        return; // the finished reply reports it
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const Pending p = *it;
    m_pending.erase(it);
    qWarning() << "net erro url:" << p.url;
    reply->disconnect(this);
    emit HttpResp(p.url, kResultNoReply, p.context, p.index, QJsonObject());
    reply->deleteLater();
}

void Httparam::authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator)
{
    const auto it = m_pending.constFind(reply);
    if (it == m_pending.constEnd() || !it->context || !m_credentials)
        return;
    // Basic would hand the device password to anyone on the path of a plain
    // HTTP request: only a TLS connection or a Digest challenge gets it.
    const QAuthenticatorPrivate *ap = QAuthenticatorPrivate::getPrivate(*authenticator);
    const bool digest = ap && ap->method == QAuthenticatorPrivate::DigestMd5;
    if (reply->url().scheme() != QLatin1String("https") && !digest) {
        qWarning() << "net erro: no Basic answer over plain HTTP for" << reply->url().host();
        return;
    }
    QString user, password;
    if (!m_credentials(it->context, &user, &password))
        return;
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

bool Httparam::followsRedirect(const QUrl &from, const QUrl &location)
{
    // The credentials of the context answer the target's challenges: only
    // the same device, and only from HTTP to HTTPS, so that a device that
    // keeps answering with the redirect cannot hold a request in a loop.
    return from.scheme() == QLatin1String("http") && location.isValid() &&
           location.scheme() == QLatin1String("https") &&
           location.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

void Httparam::networkResp(QNetworkReply *reply)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return; // cancelled
    Pending p = *it;
    m_pending.erase(it);
    if (m_pending.isEmpty())
        m_timer->stop();
    reply->disconnect(this);
    reply->deleteLater();
    if (p.certRefused) {
        emit HttpResp(p.url, kResultCertificateRefused, p.context, p.index, QJsonObject());
        return;
    }
    const QByteArray body = reply->readAll();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(body, &error);
    int result = kResultRefused;
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        p.replyObject = doc.object();
        // Only the device's own "success" makes a success: a refusal that
        // came back as a well-formed reply must not pass for an accepted one.
        if (p.replyObject.value(QLatin1String("result")).toString() == QLatin1String("success")) {
            result = kResultSuccess;
        } else if (p.replyObject.value(QLatin1String("error_code")).toString() == kRedirectCode) {
            const QByteArray location = reply->rawHeader("Location");
            if (!location.isEmpty()) {
                const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
                if (followsRedirect(reply->url(), target)) {
                    const QJsonObject again = p.body.isEmpty() ? QJsonObject() : yd::json::parse(p.body).object();
                    if (postJson(target.toString(), again, p.context, p.index))
                        return;
                } else {
                    qWarning().noquote() << "device redirect not followed:" << target.toString();
                }
            }
        }
    }
    p.replyObject.insert(kStatusKey, status);
    emit HttpResp(p.url, result, p.context, p.index, p.replyObject);
}

void Httparam::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QSslError &e : errors) {
        char line[512];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d  ssl error:%d, errStr:%s File:%s, Line:%d",
                      now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                      now.time().minute(), now.time().second(), int(e.error()), e.errorString().toUtf8().constData(),
                      __FILE__, __LINE__);
        qDebug().noquote() << line;
    }
    const QUrl url = reply->url();
    for (const QSslError &e : errors) {
        if (!DeviceCertPins::coveredByPin(e.error())) {
            qWarning().noquote() << "device certificate not acceptable:" << url.host() << e.errorString();
            it->certRefused = true;
            return; // not ignored: the reply fails
        }
    }
    const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    if (m_pins->check(url.host(), url.port(443), cert) == DeviceCertPins::Verdict::Changed) {
        qWarning().noquote() << "device certificate changed:" << url.host() << url.port(443);
        it->certRefused = true;
        return;
    }
    reply->ignoreSslErrors(errors);
}

void Httparam::checkPin(QNetworkReply *reply)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const QUrl url = reply->url();
    if (m_pins->check(url.host(), url.port(443), reply->sslConfiguration().peerCertificate()) ==
        DeviceCertPins::Verdict::Changed) {
        qWarning().noquote() << "device certificate changed:" << url.host() << url.port(443);
        it->certRefused = true;
        reply->abort();
    }
}
