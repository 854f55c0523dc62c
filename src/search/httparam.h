#pragma once
// A small HTTP(S) JSON client for devices that are not (or not yet) logged
// in: one POST per call, answered later by HttpResp with the caller's
// context and index. It carries no session cookie or token, answers an
// authentication challenge with the credentials of the caller's context,
// follows a device's "redirect to HTTPS" answer and gives every request
// 15 s. HTTPS to a device is checked against the device certificate pins:
// the first certificate seen at an address and port is kept, a different
// one later is refused.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DeviceCertPins;
class QAuthenticator;
class QNetworkAccessManager;
class QSslError;
class QTimer;

class Httparam : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 15000;
    static constexpr int kCheckPeriodMs = 1000;
    // HttpResp results. A reply is a success only when the device said so
    // ("result" "success"); any other completed reply is a refusal, still
    // handed over (with "htt_status") so that its "error_code" can be shown.
    static constexpr int kResultSuccess = 0;
    static constexpr int kResultRefused = 1;
    // No reply: time-out, or a network error of an unknown kind.
    static constexpr int kResultNoReply = 2;
    // Refused for the device's certificate (not the pinned one, or not
    // acceptable at all): nothing was sent.
    static constexpr int kResultCertificateRefused = 3;

    // The user name and password that answer a challenge for a request of
    // `context`; false when the context has none (the challenge stays
    // unanswered).
    using CredentialsOf = std::function<bool(void *context, QString *user, QString *password)>;
    // Milliseconds of a monotonic clock (tests move their own).
    using Clock = std::function<qint64()>;

    // `manager` defaults to the program-wide one; without one the client
    // keeps its own.
    explicit Httparam(QObject *parent = nullptr, QNetworkAccessManager *manager = nullptr);
    ~Httparam() override;

    // Posts `body` (none when empty) as JSON; false, with nothing sent, when
    // the URL is empty or not http(s), or the context is null.
    bool postJson(const QString &url, const QJsonObject &body, void *context, int index);
    // Aborts and forgets every outstanding request; none of them answers.
    void abortAll();
    int outstanding() const { return m_pending.size(); }
    void setCredentialsOf(CredentialsOf f) { m_credentials = std::move(f); }
    void setClock(Clock c);
    // The pins HTTPS replies are checked against (the program's own store
    // unless a test gives its own).
    void setCertPins(DeviceCertPins *pins) { m_pins = pins; }
    // Whether a device's redirect of the plain HTTP request `from` to
    // `location` is followed: only to the same device over HTTPS, and only
    // once (a request over HTTPS is not redirected again).
    static bool followsRedirect(const QUrl &from, const QUrl &location);

signals:
    // result: one of the kResult values above; reply: the JSON object of
    // the device's reply with "htt_status" added (results 0 and 1), empty
    // for the others.
    void HttpResp(QString url, int result, void *context, int index, QJsonObject reply);

public slots:
    void networkResp(QNetworkReply *reply);
    void onTimeOut();
    void authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator);
    void onErrorOccurred(QNetworkReply::NetworkError code);

private:
    struct Pending {
        void *context = nullptr;
        QByteArray body;
        QJsonObject replyObject;
        QNetworkReply *reply = nullptr;
        qint64 sent = 0;
        QString url;
        int index = 0;
        bool certRefused = false;
    };
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void checkPin(QNetworkReply *reply);

    QPointer<QNetworkAccessManager> m_net;
    QTimer *m_timer = nullptr;
    QHash<QNetworkReply *, Pending> m_pending;
    DeviceCertPins *m_pins = nullptr;
    CredentialsOf m_credentials;
    Clock m_clock;
};
