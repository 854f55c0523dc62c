#include "ydswsubhttpobj.h"

#include "devicecertpins.h"
#include "gzip_codec.h"
#include "json_document.h"
#include "yd_clock.h"

#include <QAuthenticator>
// Tells a Digest challenge from a Basic one (not public API in Qt 5).
#include <private/qauthenticator_p.h>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QtDebug>

#include <cstdio>

namespace {

const char *const kTimeQueryFormat = "yyyy-MM-dd hh:mm:ss";

bool unknownKind(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::UnknownNetworkError || e == QNetworkReply::UnknownProxyError
        || e == QNetworkReply::UnknownContentError || e == QNetworkReply::UnknownServerError;
}

} // namespace

SubDeviceReply decodeSubDeviceReply(int index, const QByteArray &body, bool inflate, int status,
                                    const QByteArray &downloadToken, qint64 maxBytes)
{
    SubDeviceReply out;
    bool tooLarge = body.size() > maxBytes;
    QByteArray raw = body;
    if (!tooLarge && inflate)
        raw = gzip_uncompress_capped(body, maxBytes, &tooLarge);
    if (tooLarge) {
        out.result = YdSwSubhttpObj::ResultNoReply;
        return out;
    }
    const QByteArray text = normaliseText(raw);
    QJsonParseError err{};
    const QJsonDocument doc = yd::json::parse(text, &err);
    if (err.error != QJsonParseError::NoError || doc.isNull()) {
        out.obj = QJsonObject{{"htt_status", status}, {"currentIndex", index}};
        out.result = YdSwSubhttpObj::ResultNotJson;
        return out;
    }
    out.obj = doc.isObject() ? doc.object() : QJsonObject();
    out.obj.insert("currentIndex", index);
    out.obj.insert("htt_status", status);
    out.obj.insert("x-download-token", QString::fromLatin1(downloadToken));
    out.result = YdSwSubhttpObj::ResultJson;
    return out;
}

YdSwSubhttpObj::YdSwSubhttpObj(HttpSessionOwner *session, QObject *parent, QNetworkAccessManager *manager)
    : QObject(parent), m_session(session), m_manager(manager ? manager : httpObj::sharedNetworkManager()),
      m_pins(&DeviceCertPins::shared())
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &YdSwSubhttpObj::httpTimeout);
    // Replies and their certificate errors are taken from each reply's own
    // signals: the manager's ones would run this client's handlers for every
    // reply of the program. A reply has no challenge signal of its own, so
    // challenges still come from the manager.
    if (m_manager) {
        connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &YdSwSubhttpObj::authenticationReq);
        // The shared manager may go first at the program's end: its replies
        // go with it, and none of them is touched or reported afterwards.
        connect(m_manager, &QObject::destroyed, this, [this] {
            m_pending.clear();
            m_timer.stop();
        });
    }
}

YdSwSubhttpObj::~YdSwSubhttpObj()
{
    // Abandoned requests end here without an answer.
    const auto replies = m_pending.keys();
    m_pending.clear();
    for (QNetworkReply *r : replies) {
        disconnect(r, nullptr, this, nullptr);
        r->abort();
        r->deleteLater();
    }
    m_timer.stop();
}

void YdSwSubhttpObj::post(const QString &path, const QJsonObject &body, int index, int timeout)
{
    send(path, QJsonDocument(body).toJson(QJsonDocument::Compact), index, timeout, true, QString());
}

void YdSwSubhttpObj::postUpgrade(const QString &path, const QByteArray &data, const QString &upgradeToken,
                                 int index, int timeout)
{
    send(path, data, index, timeout, false, upgradeToken);
}

void YdSwSubhttpObj::send(const QString &path, const QByteArray &body, int index, int timeout, bool json,
                          const QString &upgradeToken)
{
    const HttpSessionInfo s = m_session ? m_session->httpSessionInfo() : HttpSessionInfo{};
    if (s.kind == 2 || !m_manager)
        return;
    const bool https = s.kind == 1;
    const QString when = QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(yd::Clock::instance().now(), QLatin1String(kTimeQueryFormat));
    const QString urlText = QStringLiteral("%1://%2:%3").arg(https ? "https" : "http", s.address).arg(s.port)
        + path + QLatin1Char('?') + when;
    QNetworkRequest req(QUrl(urlText, QUrl::TolerantMode));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!json)
        req.setRawHeader("X-Upgrade-Token", upgradeToken.toLatin1());
    req.setRawHeader("X-csrftoken", s.csrfToken.toLatin1());
    req.setRawHeader("Cookie", s.cookie.toLatin1());
    // Only a body that really went through gzip is labelled so: a device
    // that takes the label at its word would fail to read a plain one.
    const bool compress = json && s.acceptsGzip && !body.isEmpty();
    QByteArray wire = body;
    if (compress)
        wire = gzip_compress(body);
    if (json) {
        req.setRawHeader("Accept-Encoding", "gzip");
        if (compress)
            req.setRawHeader("Content-Encoding", "gzip");
    }
    if (https) {
        QSslConfiguration conf = req.sslConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        req.setSslConfiguration(conf);
    }
    QNetworkReply *reply = m_manager->post(req, wire);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { networkResp(reply); });
    connect(reply, &QNetworkReply::errorOccurred, this, &YdSwSubhttpObj::onErrorOccurred);
    if (https) {
        connect(reply, &QNetworkReply::sslErrors, this,
                [this, reply](const QList<QSslError> &errors) { onSslErrors(reply, errors); });
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPin(reply); });
    }
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            fail(reply, QStringLiteral("reply too large"));
    });
    Pending p;
    p.reply = reply;
    p.index = index;
    p.postedSec = yd::Clock::instance().monotonicMs() / 1000;
    p.timeout = timeout;
    p.gzipped = compress;
    p.tls = https;
    p.host = s.address;
    p.port = s.port;
    m_pending.insert(reply, p);
    if (!m_timer.isActive())
        m_timer.start();
}

void YdSwSubhttpObj::fail(QNetworkReply *reply, const QString &why)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end() || !it->failure.isEmpty())
        return;
    it->failure = why;
    reply->abort(); // finishes the reply; networkResp reports it
}

void YdSwSubhttpObj::networkResp(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const Pending p = it.value();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    SubDeviceReply built;
    if (!p.failure.isEmpty()) {
        qWarning() << "net erro:" << p.failure << "index" << p.index;
        built.obj = QJsonObject{{"htt_status", status}, {"currentIndex", p.index}};
        built.result = ResultNotJson;
    } else {
        built = decodeSubDeviceReply(p.index, reply->readAll(), p.gzipped, status, reply->rawHeader("x-download-token"),
                                     kMaxReplyBytes);
    }
    m_pending.remove(reply);
    if (m_pending.isEmpty())
        m_timer.stop();
    reply->deleteLater();
    emit HttpSubResp(p.index, built.obj, built.result);
}

void YdSwSubhttpObj::httpTimeout()
{
    const qint64 nowSec = yd::Clock::instance().monotonicMs() / 1000;
    const auto replies = m_pending.keys();
    for (QNetworkReply *r : replies) {
        auto it = m_pending.find(r);
        if (it == m_pending.end() || !it->reply)
            continue;
        if (nowSec - it->postedSec <= it->timeout)
            continue;
        const int index = it->index;
        m_pending.erase(it);
        disconnect(r, nullptr, this, nullptr);
        r->abort();
        r->deleteLater();
        emit HttpSubResp(index, QJsonObject(), ResultNoReply);
    }
    if (m_pending.isEmpty())
        m_timer.stop();
}

void YdSwSubhttpObj::onErrorOccurred(QNetworkReply::NetworkError e)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    qWarning() << "net erro:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
    if (!unknownKind(e) || !reply)
        return;
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const int index = it->index;
    // The URL holds only the path and the time stamp, no secret.
    qWarning() << "net erro url:" << reply->url().toString();
    m_pending.erase(it);
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    emit HttpSubResp(index, QJsonObject(), ResultNoReply);
}

void YdSwSubhttpObj::authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator)
{
    auto it = m_pending.constFind(reply);
    if (!m_session || it == m_pending.constEnd())
        return;
    // Basic over plain HTTP would hand the password to anyone on the path;
    // the unanswered challenge reaches the session as the device's 401.
    const QAuthenticatorPrivate *ap = QAuthenticatorPrivate::getPrivate(*authenticator);
    const bool digest = ap && ap->method == QAuthenticatorPrivate::DigestMd5;
    if (!it->tls && !digest) {
        qWarning() << "net erro: refusing Basic authentication over plain HTTP for" << it->host;
        return;
    }
    const HttpSessionInfo s = m_session->httpSessionInfo();
    authenticator->setUser(s.user);
    authenticator->setPassword(s.password);
}

void YdSwSubhttpObj::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    DeviceCertPins::logErrors(errors, yd::Clock::instance().now(), __FILE__, __LINE__);
    // Devices show self-signed certificates: the first one seen at an
    // address and port is pinned, a changed one refused.
    m_pins->admit(reply, it->host, it->port, errors, it->failure);
}

void YdSwSubhttpObj::checkPin(QNetworkReply *reply)
{
    auto it = m_pending.find(reply);
    if (it == m_pending.end() || !it->tls)
        return;
    if (m_pins->changed(reply, it->host, it->port))
        fail(reply, QStringLiteral("device certificate changed"));
}
