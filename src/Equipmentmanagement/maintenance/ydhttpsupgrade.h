#pragma once
// Firmware upgrade over HTTPS through the program's shared network access
// manager: transport key (salted devices), token in exchange for the
// firmware head and the device password, then the whole file with the token.
// At most one request is in flight.

#include "upgradebase.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;
class QSslError;
class DeviceCertPins;
class UpgradeFile;

class YdHttpsUpgrade : public UpgradeBase {
    Q_OBJECT
public:
    enum Phase { PhaseTransKey = 0, PhaseToken = 1, PhaseUpload = 2 };
    // How long the transport-key and token requests may wait for an answer.
    static constexpr int kRequestLimitMs = 60000;
    static constexpr int kCheckPeriodMs = 1000;
    static constexpr qint64 kMaxReplyBytes = 1 << 20;

    // `manager` defaults to the program's shared one.
    explicit YdHttpsUpgrade(QObject *parent = nullptr, QNetworkAccessManager *manager = nullptr);
    ~YdHttpsUpgrade() override;

    // Certificate pins of devices; the process-wide store by default.
    void setCertPins(DeviceCertPins *pins) { m_pins = pins; }
    int phase() const { return m_phase; }
    bool pending() const { return m_reply != nullptr; }
    bool uploadedAll() const { return m_uploadedAll; }

public slots:
    void start() override;
    void stop() override;
    void networkResp(QNetworkReply *reply);
    void httpsTimeout();
    void onErrorOccurred(QNetworkReply::NetworkError error);

private:
    void requestTransKey();
    void onTransKey(const QJsonObject &reply);
    void requestToken(const QJsonObject &authentication);
    void postRequest(const QString &path, const QJsonObject &body);
    void postFirmware(const QString &token);
    QNetworkRequest request(const QString &path) const;
    void track(QNetworkReply *reply);
    void release(QNetworkReply *reply);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void checkPin(QNetworkReply *reply);
    void finish(int code);
    // A connection cut after the whole file went out: nothing is reported,
    // the device session waits for the device to come back.
    bool endedByRestart(QNetworkReply::NetworkError error);

    QPointer<QNetworkAccessManager> m_manager;
    DeviceCertPins *m_pins = nullptr;
    QPointer<QNetworkReply> m_reply; // replies are the manager's children: it may go first
    int m_phase = PhaseTransKey;
    int m_lastProgress = 0;
    // The upload's last byte has gone out: the device may close the
    // connection to restart with the new firmware instead of answering.
    bool m_uploadedAll = false;
    qint64 m_postedMs = 0; // the request went out, or the upload last moved
    qint64 m_uploadedBytes = 0;
    QTimer m_checkTimer;
    std::shared_ptr<const UpgradeFile> m_file; // the file announced to the device
};
