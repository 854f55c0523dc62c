#pragma once
// Trust on first use for the certificates of devices. Devices present
// self-signed certificates and are addressed by IP, so the usual chain check
// cannot hold; instead the first certificate seen at an address and port is
// remembered and any later, different one is refused until the operator
// accepts it.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class QNetworkReply;

class DeviceCertPins {
public:
    enum class Verdict { FirstUse, Match, Changed };

    // Pins are kept in memory only until load() names a file.
    DeviceCertPins() = default;
    // Reads "host:port sha256hex" lines from `path` and keeps writing there
    // (owner-only permissions). Returns false when the file exists but does
    // not read.
    bool load(const QString &path);

    // TLS problems that a device's own self-signed certificate always shows
    // and that the pin replaces. Anything else (expired, not yet valid,
    // revoked, bad signature) is refused even for a pinned device.
    static bool coveredByPin(QSslError::SslError e);

    // SHA-256 of the certificate's DER form, hex.
    static QByteArray fingerprint(const QSslCertificate &cert);
    static QString key(const QString &host, int port);

    // Checks `cert` against the pin of host:port; on first use pins it.
    Verdict check(const QString &host, int port, const QSslCertificate &cert);
    // A device connection's TLS errors: empty when the pin covers them all
    // (the caller then ignores them), else why the connection is refused.
    QString judge(const QString &host, int port, const QSslCertificate &cert, const QList<QSslError> &errors);
    // Lets a device reply go on past its TLS errors when `judge` finds them
    // covered, else keeps why in `failure`; true when it may go on.
    bool admit(QNetworkReply *reply, const QString &host, int port, const QList<QSslError> &errors,
               QString &failure);
    // True when the reply's certificate is not the one pinned for host:port.
    bool changed(QNetworkReply *reply, const QString &host, int port);
    // One log line per TLS error, stamped with `now`, naming `source` and
    // `line` (`newline` ends the text with one, as the device client's do).
    static void logErrors(const QList<QSslError> &errors, const QDateTime &now, const char *source, int line,
                          bool newline = false);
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
