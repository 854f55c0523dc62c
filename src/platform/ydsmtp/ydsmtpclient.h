#pragma once
// SMTP client in place of the maker's YdSmtpClient64, over libcurl. One
// client sends one mail at a time on a worker thread and reports the end of
// each attempt with SendResultSig on the thread it lives on.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The e-mail settings record the client is built from.
struct MailInfo {
    bool enabled = false;      // alarm e-mails on
    quint8 interval = 0;       // 0: 3 min, 1: 5 min, 2: 10 min
    quint8 encryption = 0;     // a YdSmtpClient::ConnectionType
    quint16 port = 25;
    QString server;
    QString userName;
    QString password;
    QString sender;
    QStringList receivers{QString(), QString(), QString()};
};

class YdSmtpClient : public QObject {
    Q_OBJECT
public:
    enum ConnectionType { TcpConnection = 0, SslConnection = 1, TlsConnection = 2, Automatic = 3 };
    enum ErrorCode { NoError = 0, ConnectionError = 1, AuthenticationError = 2, MailSendingError = 3 };
    enum SmtpState { SMTP_UnconnectedState = 0, SMTP_SendingState = 1 };

    YdSmtpClient(const MailInfo &info, QObject *parent = nullptr);
    ~YdSmtpClient() override;

    void addAttachment(const QString &fileName, const QByteArray &data);
    // Starts sending to the record's receivers; false when a send is already
    // running or there is no receiver (then SendResultSig(false) follows).
    bool SendEmail(const QString &subject, const QString &body);
    ErrorCode GetErrorCode() const { return m_error; }
    int state() const { return m_busy ? SMTP_SendingState : SMTP_UnconnectedState; }

    // Extra trust anchors for the server's certificate (PEM file), for
    // installations with a private mail server; the system's otherwise.
    static void setCaFile(const QString &path);
    // Limit of one attempt, connection included.
    static void setTimeoutSeconds(int seconds);

    // The message as sent (headers, text and attachments), for the tests of
    // its form. `boundary` separates the parts.
    static QByteArray composeMessage(const MailInfo &info, const QString &subject, const QString &body,
                                     const QList<QPair<QString, QByteArray>> &attachments,
                                     const QByteArray &boundary, const QByteArray &date);

signals:
    void SendResultSig(bool res);

private:
    void finish(ErrorCode code);
    // Takes the worker's outcome on the client's thread.
    Q_INVOKABLE void takeOutcome();
    MailInfo m_info;
    QList<QPair<QString, QByteArray>> m_attachments;
    ErrorCode m_error = NoError;
    bool m_busy = false;
    // Set by the destructor: a transfer in progress gives up at once.
    std::shared_ptr<std::atomic<bool>> m_abort = std::make_shared<std::atomic<bool>>(false);
    std::thread m_worker;
    // The worker's outcome, handed over under a lock the thread sanitizer
    // sees (the queued call that tells of it goes through Qt's own).
    std::mutex m_outcomeLock;
    ErrorCode m_outcome = NoError;
};
