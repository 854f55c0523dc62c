#pragma once
// A small HTTP JSON client of device requests made outside a device session
// (the LAN search's password recovery): one POST per call, answered later by
// HttpResp with the caller's context and index. HTTPS to a device is checked
// against the device certificate pins: the first certificate seen at an
// address and port is kept, a different one later is refused.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class DeviceCertPins;
class QNetworkAccessManager;
class QNetworkReply;
class QSslError;
class QTimer;

class Httparam : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;
    // HttpResp results. A reply is a success only when the device said so
    // ("result" "success"); any other reply is a refusal, still handed over
    // so that its "error_code" can be shown.
    static constexpr int kResultSuccess = 0;
    static constexpr int kResultRefused = 1;
    // No reply: network error, or none within kTimeoutMs.
    static constexpr int kResultNoReply = 2;
    // Refused for the device's certificate (not the pinned one, or not
    // acceptable at all): nothing was sent.
    static constexpr int kResultCertificateRefused = 3;

    explicit Httparam(QObject *parent = nullptr);
    ~Httparam() override;

    // Posts `body` (none when empty) as JSON; false when the URL is unusable.
    bool postJson(const QString &url, const QJsonObject &body, void *context, int index);
    // Aborts and forgets every outstanding request; none of them answers.
    void cancelAll();
    int outstanding() const { return m_replies.size(); }
    // The pins HTTPS replies are checked against (the program's own store
    // unless a test gives its own).
    void setCertPins(DeviceCertPins *pins) { m_pins = pins; }

signals:
    // result: one of the kResult values above; reply: the JSON object of
    // the device's reply (empty without one, or when it was not JSON).
    void HttpResp(QString url, int result, void *context, int index, QJsonObject reply);

private:
    void finished(QNetworkReply *reply);
    void expire();
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void checkPin(QNetworkReply *reply);

    QNetworkAccessManager *m_net = nullptr;
    QTimer *m_timer = nullptr;
    QList<QNetworkReply *> m_replies;
    DeviceCertPins *m_pins = nullptr;
};
