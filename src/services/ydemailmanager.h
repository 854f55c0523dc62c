#pragma once
// Alarm e-mails: rate-limited sending of the alarm list's mails (the first
// after a quiet period at once, later ones collected into one e-mail per send
// interval), mails with attachments sent at once, and the SMTP settings.
#include "mailsettingsstore.h"
#include "ydsmtpclient.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

struct PendingMail {
    QString subject;
    QString body;
    QString attachmentName;
    QByteArray attachmentData;
};

class YdEMailManager : public QObject {
    Q_OBJECT
public:
    static void setEnabled(bool on);
    static bool isEnabled();
    // Null while the feature is disabled; otherwise the manager, created on
    // first use with the store installed by setStoreFactory.
    static YdEMailManager *instance();
    static void setStoreFactory(std::function<MailSettingsStore *()> factory);
    // Deletes the instance (program exit, tests).
    static void destroyInstance();

    explicit YdEMailManager(MailSettingsStore *store);
    ~YdEMailManager() override;

    bool isSwitchOn() const { return m_info.enabled; }
    const MailInfo &mailConfig() const { return m_info; }
    bool saveConfig(const MailInfo &info);
    void addMail(const QString &subject, const QString &body, const QString &attachName, const QByteArray &attachData);
    void sendMailNow(const QString &subject, const QString &body, const QStringList &paths);

    static int intervalMs(quint8 code);
    YdSmtpClient *currentClient() const { return m_client; }
    int pendingCount() const { return m_pending.size(); }
    QTimer *sendTimer() { return &m_timer; }

signals:
    void SendMailResultSig(int errorCode);
    void GetDataFromDBOver();

private slots:
    void SendMailByTimer();
    void applyConfig();

private:
    std::unique_ptr<MailSettingsStore> m_store;
    MailInfo m_info;
    QMutex m_infoLock; // the load job writes the record on the database thread
    QPointer<YdSmtpClient> m_client;
    QTimer m_timer;
    QList<PendingMail> m_pending;
    qint64 m_lastSendMs = 0;
};
