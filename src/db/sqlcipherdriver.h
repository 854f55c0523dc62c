#pragma once
// Qt SQL driver "SQLITECIPHER" over libsqlcipher. Every connection of the
// program goes through it, so the stock QSQLITE plugin (which carries its own
// libsqlite3) is never loaded into the process.
//
// Connect options (separated by ';'):
//   QSQLITE_USE_CIPHER=sqlcipher  the file is encrypted with the password as key
//   QSQLITE_CREATE_KEY            a plain file found at open is first encrypted
//                                 with the key (atomically, see open())
//   QSQLITE_BUSY_TIMEOUT=<ms>     wait for locks of other connections (default 5000)
//
// Cipher parameters are pinned (not left to the library's defaults) so that a
// later SQLCipher release still opens the files written today:
//   AES-256-CBC, page size 1024, PBKDF2-HMAC-SHA1 with 64000 iterations,
//   per-page HMAC on (the SQLCipher 3 format).

#include <QSqlDriver>
#include <QSqlResult>
#include <QVariant>

struct sqlite3;

class SqlCipherDriver : public QSqlDriver {
    Q_OBJECT
public:
    static constexpr const char *kName = "SQLITECIPHER";
    static constexpr int kPageSize = 1024;
    static constexpr int kKdfIterations = 64000;

    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    // Registers the driver with QSqlDatabase under kName (idempotent).
    static void registerDriver();

    bool hasFeature(DriverFeature f) const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connOpts) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3 *connection() const { return m_db; }

    // How a bound value is stored; the same rules for prepared queries and
    // for the batched writer's rows.
    enum class BindKind { Null, Blob, Integer, Real, DateTimeText, Text };
    static BindKind bindKindOf(const QVariant &v);
    // True while an explicit transaction is open on the connection.
    bool inTransaction() const;

    // Encrypts the plain database file `path` with `key` in place: the
    // encrypted copy is written beside it, synced and renamed over the plain
    // file, so a crash leaves either the plain or the encrypted file, never a
    // half-converted one. A file that is already encrypted is left alone.
    static bool encryptPlainFile(const QString &path, const QByteArray &key, QString *error);
    // True when the file at `path` opens read-only with `key` and passes
    // SQLite's integrity check; the reason in `error` otherwise. Nothing is
    // written to the file.
    static bool checkEncryptedFile(const QString &path, const QByteArray &key, QString *error);
    // The same check for a database without encryption: it opens read-only
    // and passes SQLite's integrity check.
    static bool checkPlainFile(const QString &path, QString *error);
    // Re-encrypts the database at `path` from `oldKey` to `newKey` in place
    // (a restored database of another installation takes this one's key).
    static bool rekeyEncryptedFile(const QString &path, const QByteArray &oldKey, const QByteArray &newKey,
                                   QString *error);

    // A consistent copy of the live database at `path` in `copyPath` (which
    // must not exist yet), taken with SQLite's backup API: it reads under the
    // database's own locks, so a writer of another connection or thread is
    // never caught half-way through its commit. `key` empty for a plain
    // database; the copy is encrypted with the same key otherwise. Waits up
    // to `busyTimeoutMs` for a writer to finish.
    static bool snapshotFile(const QString &path, const QByteArray &key, const QString &copyPath, QString *error,
                             int busyTimeoutMs = 10000);

    // The encrypted database at `path` opened with `key` and the pinned
    // cipher parameters, its schema read; null with the reason otherwise.
    // The caller closes it with sqlite3_close.
    static sqlite3 *openEncryptedFile(const QString &path, const QByteArray &key, QString *error);

private:
    bool execSimple(const char *sql, QString *error = nullptr);
    // Runs BEGIN, COMMIT or ROLLBACK; a failure becomes the driver's last
    // error, a transaction error with `failure` as its text.
    bool transactionStatement(const char *sql, const char *failure);
    sqlite3 *m_db = nullptr;
};
