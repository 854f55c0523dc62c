/*
 * Remembers the SHA-256 fingerprint of the certificate seen at each host and port and compares
 * later connections with it. admit() passes a reply's TLS errors to judge(), which rejects those a
 * pin cannot stand in for and then asks check(); changed() asks check() directly. A mismatching
 * certificate waits in m_refused until accept(), acceptRefused() or forget() takes it out. m_lock
 * guards both maps, the path and the notifier, and changes to the pins rewrite the file under it.
 */
#include "devicecertpins.h"

#include <cstdio>

#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QFile>
#include <QSaveFile>

bool DeviceCertPins::load(const QString &path)
{
    QMutexLocker l(&m_lock);
    m_path = path;
    QFile f(path);
    // No file yet is not an error: m_path is already set, so the next save creates it.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        // A SHA-256 in hex has 64 characters; a line of another shape is skipped and is gone from
        // the file after the next save.
        if (parts.size() == 2 && parts[1].size() == 64)
            m_pins.insert(QString::fromUtf8(parts[0]), parts[1]);
    }
    return true;
}

bool DeviceCertPins::coveredByPin(QSslError::SslError e)
{
    switch (e) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
    case QSslError::CertificateExpired:
    case QSslError::CertificateNotYetValid:
        return true;
    default:
        return false;
    }
}

QByteArray DeviceCertPins::fingerprint(const QSslCertificate &cert)
{
    return QCryptographicHash::hash(cert.toDer(), QCryptographicHash::Sha256).toHex();
}

QString DeviceCertPins::key(const QString &host, int port)
{
    // Lower case makes "NVR.local" and "nvr.local" at port 443 share the one pin "nvr.local:443".
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

DeviceCertPins::Verdict DeviceCertPins::check(const QString &host, int port, const QSslCertificate &cert)
{
    const QByteArray fp = fingerprint(cert);
    {
        // This scope ends before noteRefused() is called: that takes m_lock itself, and a QMutex
        // locked twice by one thread deadlocks.
        QMutexLocker l(&m_lock);
        const QString k = key(host, port);
        auto it = m_pins.constFind(k);
        if (it == m_pins.constEnd()) {
            m_pins.insert(k, fp);
            saveLocked();
            return Verdict::FirstUse;
        }
        if (it.value() == fp)
            return Verdict::Match;
    }
    // Kept for the operator to accept, and told once.
    noteRefused(host, port, cert);
    return Verdict::Changed;
}

QByteArray DeviceCertPins::pinned(const QString &host, int port) const
{
    QMutexLocker l(&m_lock);
    return m_pins.value(key(host, port));
}

int DeviceCertPins::count() const
{
    QMutexLocker l(&m_lock);
    return m_pins.size();
}

void DeviceCertPins::accept(const QString &host, int port, const QSslCertificate &cert)
{
    const QByteArray fp = fingerprint(cert);
    QMutexLocker l(&m_lock);
    m_pins.insert(key(host, port), fp);
    m_refused.remove(key(host, port));
    saveLocked();
}

void DeviceCertPins::forget(const QString &host, int port)
{
    QMutexLocker l(&m_lock);
    // With the pin gone, the next check() counts as first use and pins whatever certificate it is
    // given.
    m_pins.remove(key(host, port));
    m_refused.remove(key(host, port));
    saveLocked();
}

bool DeviceCertPins::hasRefused(const QString &host) const
{
    const QString prefix = host.toLower() + QLatin1Char(':');
    QMutexLocker l(&m_lock);
    for (auto it = m_refused.constBegin(); it != m_refused.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            return true;
    return false;
}

int DeviceCertPins::acceptRefused(const QString &host)
{
    const QString prefix = host.toLower() + QLatin1Char(':');
    QMutexLocker l(&m_lock);
    int accepted = 0;
    for (auto it = m_refused.begin(); it != m_refused.end();) {
        if (!it.key().startsWith(prefix)) {
            ++it;
            continue;
        }
        m_pins.insert(it.key(), fingerprint(it.value()));
        qInfo() << "device certificate accepted by the operator:" << it.key() << fingerprint(it.value());
        // erase() returns the following entry, so the iterator is advanced by hand only for
        // entries that stay.
        it = m_refused.erase(it);
        ++accepted;
    }
    if (accepted)
        saveLocked();
    return accepted;
}

void DeviceCertPins::setChangeNotifier(std::function<void(const QString &, int)> notify)
{
    QMutexLocker l(&m_lock);
    m_notify = std::move(notify);
}

void DeviceCertPins::noteRefused(const QString &host, int port, const QSslCertificate &cert)
{
    // Copied under the lock but called after its release, so the callback may use this store, for
    // example acceptRefused(), without deadlocking.
    std::function<void(const QString &, int)> notify;
    {
        QMutexLocker l(&m_lock);
        const QString k = key(host, port);
        auto it = m_refused.constFind(k);
        // A repeat of the stored certificate stays silent; a different one replaces it and is told
        // again.
        if (it != m_refused.constEnd() && it.value() == cert)
            return; // told already
        m_refused.insert(k, cert);
        notify = m_notify;
    }
    qWarning() << "device certificate changed at" << key(host, port) << "- refused until the operator accepts it";
    if (notify)
        notify(host, port);
}

// The caller holds m_lock. QSaveFile writes a temporary file that replaces the old one at
// commit(), so a failed write leaves the previous pins on disk.
void DeviceCertPins::saveLocked() const
{
    if (m_path.isEmpty())
        return;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (auto it = m_pins.constBegin(); it != m_pins.constEnd(); ++it)
        f.write(it.key().toUtf8() + ' ' + it.value() + '\n');
    f.commit();
}

DeviceCertPins &DeviceCertPins::shared()
{
    static DeviceCertPins pins;
    return pins;
}

QString DeviceCertPins::judge(const QString &host, int port, const QSslCertificate &cert,
                              const QList<QSslError> &errors)
{
    // Runs before check(), which pins on first use: a certificate with an uncovered error, such as
    // a revoked one, must not become the pin.
    for (const QSslError &e : errors)
        if (!coveredByPin(e.error()))
            return QStringLiteral("certificate not acceptable: %1").arg(e.errorString());
    if (check(host, port, cert) == Verdict::Changed)
        return QStringLiteral("device certificate changed");
    return QString();
}

void DeviceCertPins::logErrors(const QList<QSslError> &errors, const QDateTime &now, const char *source, int line,
                               bool newline)
{
    for (const QSslError &e : errors) {
        char text[512];
        // snprintf cuts the text at 511 characters, the closing newline included.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d  ssl error:%d, errStr:%s File:%s, Line:%d%s",
                      now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                      now.time().minute(), now.time().second(), int(e.error()),
                      e.errorString().toUtf8().constData(), source, line, newline ? "\n" : "");
        qDebug().noquote() << text;
    }
}

bool DeviceCertPins::admit(QNetworkReply *reply, const QString &host, int port, const QList<QSslError> &errors,
                           QString &failure)
{
    const QString refused = judge(host, port, reply->sslConfiguration().peerCertificate(), errors);
    if (!refused.isEmpty()) {
        failure = refused;
        return false;
    }
    // Only the errors judged above are ignored, not TLS errors in general.
    reply->ignoreSslErrors(errors);
    return true;
}

bool DeviceCertPins::changed(QNetworkReply *reply, const QString &host, int port)
{
    // Also serves connections that raised no TLS error and so never passed through admit(). An
    // address without a pin gets one here and counts as unchanged.
    return check(host, port, reply->sslConfiguration().peerCertificate()) == Verdict::Changed;
}
