#include "httparam.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
const char *const kContext = "yd_context";
const char *const kIndex = "yd_index";
const char *const kDeadline = "yd_deadline";
} // namespace

Httparam::Httparam(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Httparam::expire);
    connect(m_net, &QNetworkAccessManager::finished, this, &Httparam::finished);
}

Httparam::~Httparam() { cancelAll(); }

bool Httparam::postJson(const QString &url, const QJsonObject &body, void *context, int index)
{
    const QUrl target(url);
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        return false;
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_net->post(request, data);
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
    if (reply->error() != QNetworkReply::NoError) {
        emit HttpResp(url, -1, context, index, QJsonObject());
        return;
    }
    emit HttpResp(url, 0, context, index, QJsonDocument::fromJson(reply->readAll()).object());
}
