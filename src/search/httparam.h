#pragma once
// A small HTTP JSON client of device requests made outside a device session
// (the LAN search's password recovery): one POST per call, answered later by
// HttpResp with the caller's context and index.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class Httparam : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;

    explicit Httparam(QObject *parent = nullptr);
    ~Httparam() override;

    // Posts `body` (none when empty) as JSON; false when the URL is unusable.
    bool postJson(const QString &url, const QJsonObject &body, void *context, int index);
    // Aborts and forgets every outstanding request; none of them answers.
    void cancelAll();
    int outstanding() const { return m_replies.size(); }

signals:
    // result 0: a reply arrived (reply = its JSON object, empty when it was
    // not one); otherwise the request failed or timed out.
    void HttpResp(QString url, int result, void *context, int index, QJsonObject reply);

private:
    void finished(QNetworkReply *reply);
    void expire();

    QNetworkAccessManager *m_net = nullptr;
    QTimer *m_timer = nullptr;
    QList<QNetworkReply *> m_replies;
};
