#include "ydemailmanager.h"

#include "yd_clock.h"

#include <QFile>
#include <QFileInfo>

namespace {
bool g_enabled = false;
QMutex g_instanceLock;
std::unique_ptr<YdEMailManager> g_instance;
std::function<MailSettingsStore *()> g_storeFactory;

constexpr int kMaxAttachmentsPerMail = 2;

// Wall-clock milliseconds from the injectable clock.
qint64 nowMs() { return yd::Clock::instance().now().toMSecsSinceEpoch(); }
} // namespace

void YdEMailManager::setEnabled(bool on) { g_enabled = on; }
bool YdEMailManager::isEnabled() { return g_enabled; }
void YdEMailManager::setStoreFactory(std::function<MailSettingsStore *()> f) { g_storeFactory = std::move(f); }

YdEMailManager *YdEMailManager::instance()
{
    if (!g_enabled)
        return nullptr;
    if (!g_instance) {
        QMutexLocker l(&g_instanceLock);
        if (!g_instance && g_storeFactory)
            g_instance.reset(new YdEMailManager(g_storeFactory()));
    }
    return g_instance.get();
}

void YdEMailManager::destroyInstance()
{
    QMutexLocker l(&g_instanceLock);
    g_instance.reset();
}

int YdEMailManager::intervalMs(quint8 code)
{
    switch (code) {
    case 1: return 300000;
    case 2: return 600000;
    default: return 180000;
    }
}

YdEMailManager::YdEMailManager(MailSettingsStore *store)
    : m_store(store)
{
    m_timer.setParent(this);
    connect(&m_timer, &QTimer::timeout, this, &YdEMailManager::SendMailByTimer);
    connect(this, &YdEMailManager::GetDataFromDBOver, this, &YdEMailManager::applyConfig, Qt::QueuedConnection);
    if (m_store) {
        QPointer<YdEMailManager> self(this);
        m_store->load([this, self](bool ok, MailInfo info) {
            // Runs on the database thread; the manager outlives its store's
            // jobs only while it exists, hence the guard.
            if (!self)
                return;
            if (ok) {
                QMutexLocker l(&m_infoLock);
                m_info = info;
            }
            emit GetDataFromDBOver();
        });
    }
}

YdEMailManager::~YdEMailManager()
{
    m_timer.stop();
    m_pending.clear();
}

void YdEMailManager::applyConfig()
{
    if (m_client && m_client->state() == YdSmtpClient::SMTP_UnconnectedState) {
        m_client->deleteLater();
        m_client = nullptr;
    }
    MailInfo info;
    {
        QMutexLocker l(&m_infoLock);
        info = m_info;
    }
    auto *client = new YdSmtpClient(info, this);
    m_client = client;
    connect(client, &YdSmtpClient::SendResultSig, this, [this, client](bool) {
        if (client != m_client)
            client->deleteLater();
    });
    m_timer.setInterval(intervalMs(info.interval));
}

bool YdEMailManager::saveConfig(const MailInfo &info)
{
    if (!m_store || !m_store->save(info))
        return false;
    {
        QMutexLocker l(&m_infoLock);
        m_info = info;
    }
    applyConfig();
    return true;
}

void YdEMailManager::addMail(const QString &subject, const QString &body, const QString &attachName,
                             const QByteArray &attachData)
{
    const qint64 now = nowMs();
    if (m_client && m_pending.isEmpty() && now - m_lastSendMs > intervalMs(m_info.interval)) {
        if (!attachName.isEmpty())
            m_client->addAttachment(attachName, attachData);
        m_lastSendMs = now;
        m_client->SendEmail(subject, body);
    } else {
        m_pending.append({subject, body, attachName, attachData});
    }
    if (!m_timer.isActive())
        m_timer.start();
}

void YdEMailManager::SendMailByTimer()
{
    if (!m_client || m_client->state() != YdSmtpClient::SMTP_UnconnectedState)
        return;
    if (m_pending.isEmpty()) {
        m_timer.stop();
        return;
    }
    QString body;
    int attached = 0;
    for (const PendingMail &m : m_pending) {
        body += m.body + "\r\n";
        if (!m.attachmentName.isEmpty() && attached < kMaxAttachmentsPerMail) {
            m_client->addAttachment(m.attachmentName, m.attachmentData);
            ++attached;
        }
    }
    const QString subject = m_pending.first().subject;
    m_lastSendMs = nowMs();
    m_client->SendEmail(subject, body);
    m_pending.clear();
}

void YdEMailManager::sendMailNow(const QString &subject, const QString &body, const QStringList &paths)
{
    auto *client = new YdSmtpClient(m_info, this);
    connect(client, &YdSmtpClient::SendResultSig, this, [this, client](bool) {
        emit SendMailResultSig(client->GetErrorCode());
        client->deleteLater();
    });
    for (const QString &path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        client->addAttachment(QFileInfo(path).fileName(), f.readAll());
    }
    client->SendEmail(subject, body);
}
