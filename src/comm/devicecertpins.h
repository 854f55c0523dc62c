#pragma once
// Trust on first use for the certificates of devices. Devices present
// self-signed certificates and are addressed by IP, so the usual chain check
// cannot hold; instead the first certificate seen at an address and port is
// remembered and any later, different one is refused until the operator
// accepts it (a new login or an edit of the device in the device list).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include <functional>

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

    // TLS problems that a device's own self-signed certificate shows and that
    // the pin replaces. Recorders commonly carry certificates with odd dates
    // (made at the factory years ago, or a clock back at 1970 after a power
    // loss): the dates are covered too, the pin holds the certificate
    // itself. Anything else (revoked, bad signature) is refused even for a
    // pinned device.
    static bool coveredByPin(QSslError::SslError e);

    // SHA-256 of the certificate's DER form, hex.
    static QByteArray fingerprint(const QSslCertificate &cert);
    static QString key(const QString &host, int port);

    // Checks `cert` against the pin of host:port; on first use pins it. A
    // changed one is kept as refused (see acceptRefused) and told once.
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
    // The changed certificates refused for `host` (any port) since they were
    // last accepted; acceptRefused() pins them (the operator logged in to
    // the device again or edited it) and returns how many.
    bool hasRefused(const QString &host) const;
    int acceptRefused(const QString &host);
    // Told (host, port) once per changed certificate refused, outside the
    // store's lock, on the thread of the refused connection.
    void setChangeNotifier(std::function<void(const QString &host, int port)> notify);

    // The process-wide store used by device clients unless told otherwise.
    static DeviceCertPins &shared();

private:
    void saveLocked() const;
    // A changed certificate was refused for host:port.
    void noteRefused(const QString &host, int port, const QSslCertificate &cert);
    mutable QMutex m_lock;
    QHash<QString, QByteArray> m_pins;
    QHash<QString, QSslCertificate> m_refused;   // host:port -> the certificate refused
    std::function<void(const QString &, int)> m_notify;
    QString m_path;
};
