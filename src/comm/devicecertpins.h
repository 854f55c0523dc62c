#pragma once
// Trust on first use for the certificates of devices. Devices present
// self-signed certificates and are addressed by IP, so the usual chain check
// cannot hold; instead the first certificate seen at an address and port is
// remembered and any later, different one is refused until the operator
// accepts it.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class DeviceCertPins {
public:
    enum class Verdict { FirstUse, Match, Changed };

    // Pins are kept in memory only until load() names a file.
    DeviceCertPins() = default;
    // Reads "host:port sha256hex" lines from `path` and keeps writing there
    // (owner-only permissions). Returns false when the file exists but does
    // not read.
    bool load(const QString &path);

    // TLS errors that a device's self-signed certificate raises and that its
    // pin stands in for; any other error (expired, revoked, bad signature)
    // refuses the connection whatever the pin says.
    static bool coveredByPin(QSslError::SslError e);
    // SHA-256 of the certificate's DER form, hex.
    static QByteArray fingerprint(const QSslCertificate &cert);
    static QString key(const QString &host, int port);

    // Checks `cert` against the pin of host:port; on first use pins it.
    Verdict check(const QString &host, int port, const QSslCertificate &cert);
    QByteArray pinned(const QString &host, int port) const;
    int count() const;
    // The operator accepted a changed certificate: pin the new one.
    void accept(const QString &host, int port, const QSslCertificate &cert);
    void forget(const QString &host, int port);

    // The process-wide store used by device clients unless told otherwise.
    static DeviceCertPins &shared();

private:
    void saveLocked() const;
    mutable QMutex m_lock;
    QHash<QString, QByteArray> m_pins;
    QString m_path;
};
