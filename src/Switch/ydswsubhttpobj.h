#pragma once
// The web API client of one device on a switch port: JSON requests and the
// raw firmware upload of an upgrade go straight to the device at the address
// its login reported, and each request is answered exactly once through
// HttpSubResp with the caller's index. The client shares the program's
// network manager with every other client, so it acts only on the replies
// it sent itself.
#include "httpobj.h"

#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QTimer>

class DeviceCertPins;
class QAuthenticator;
class QNetworkAccessManager;

// What one reply turns into, from its bytes alone.
struct SubDeviceReply {
    QJsonObject obj;
    int result = 0;
};
// The reply handling without the network: gzip inflation when the request
// went compressed (a body that is no gzip stream stays as it is), UTF-8 or
// GBK text, the JSON parse and the three members every JSON reply carries.
// A body that inflates beyond `maxBytes` is no usable reply (result 2).
SubDeviceReply decodeSubDeviceReply(int index, const QByteArray &body, bool inflate, int status,
                                    const QByteArray &downloadToken, qint64 maxBytes);

class YdSwSubhttpObj : public QObject {
    Q_OBJECT
public:
    // Results of HttpSubResp.
    enum Result { ResultJson = 0, ResultNotJson = 1, ResultNoReply = 2 };
    static constexpr qint64 kMaxReplyBytes = httpObj::kDefaultMaxReplyBytes;

    // `session` is read afresh at every request; `manager` defaults to the
    // program-wide one.
    YdSwSubhttpObj(HttpSessionOwner *session, QObject *parent, QNetworkAccessManager *manager = nullptr);
    ~YdSwSubhttpObj() override;

    void post(const QString &path, const QJsonObject &body, int index, int timeout);
    void postUpgrade(const QString &path, const QByteArray &data, const QString &upgradeToken, int index,
                     int timeout);

    // Certificate pins of devices; the process-wide store by default.
    void setCertPins(DeviceCertPins *pins) { m_pins = pins; }
    int pendingCount() const { return m_pending.size(); }
    bool timerActive() const { return m_timer.isActive(); }

signals:
    void HttpSubResp(int index, QJsonObject reply, int result);

public slots:
    void networkResp(QNetworkReply *reply);
    void authenticationReq(QNetworkReply *reply, QAuthenticator *authenticator);
    void httpTimeout();
    void onErrorOccurred(QNetworkReply::NetworkError e);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    struct Pending {
        QNetworkReply *reply = nullptr;
        int index = 0;
        qint64 postedSec = 0;
        int timeout = 0;
        bool gzipped = false;
        bool tls = false;
        QString host;
        int port = 0;
        QString failure; // set when the client itself ended the transfer
    };
    void send(const QString &path, const QByteArray &body, int index, int timeout, bool json,
              const QString &upgradeToken);
    void checkPin(QNetworkReply *reply);
    void fail(QNetworkReply *reply, const QString &why);

    HttpSessionOwner *m_session = nullptr;
    QPointer<QNetworkAccessManager> m_manager;
    QMap<QNetworkReply *, Pending> m_pending;
    QTimer m_timer;
    DeviceCertPins *m_pins = nullptr;
};
