/*
 * Implements a Qt SQL driver on SQLCipher, together with static jobs on whole database files:
 * encrypting, checking, rekeying and copying. An encrypted file is read by the same steps in the
 * same order: key the handle, pin the cipher settings, then read the schema, which is where a
 * wrong key first shows. Derived keys come from sqlcipherkey and are handed back to it once the
 * file has worked with them. Queries reach SqlCipherResult through createResult; it runs a
 * statement to its end inside exec and serves the rows from memory.
 */
#include "sqlcipherdriver.h"

#include "sqlcipherkey.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

// sqlite3.h declares sqlite3_key and sqlite3_rekey only under this macro, so it has to stand
// before the include.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace {

// The cipher settings every encrypted file of the program is written and read
// with; "%1" is the schema prefix ("" or "encrypted.").
const char *const kCipherPragmas[] = {
    "PRAGMA %1cipher = 'aes-256-cbc'",
    "PRAGMA %1cipher_page_size = 1024",
    "PRAGMA %1kdf_iter = 64000",
    "PRAGMA %1cipher_use_hmac = ON",
};

QString errText(sqlite3 *db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection"); }

// Runs SQL whose rows nobody needs; rows that come are dropped. error may be null. The engine's
// own message is preferred over the handle's and has to be freed with sqlite3_free.
bool execOn(sqlite3 *db, const QString &sql, QString *error)
{
    char *msg = nullptr;
    int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (error)
            *error = msg ? QString::fromUtf8(msg) : errText(db);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool pinCipher(sqlite3 *db, const QString &schemaPrefix, QString *error)
{
    for (const char *p : kCipherPragmas) {
        if (!execOn(db, QString::fromLatin1(p).arg(schemaPrefix), error))
            return false;
    }
    return true;
}

// A readable schema proves the key (or the absence of encryption) is right.
bool schemaReadable(sqlite3 *db, QString *error)
{
    // Opening and keying can succeed without the file having been read; this query makes the
    // engine load and decrypt the first page.
    return execOn(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), error);
}

// fsync flushes a file's data whichever descriptor wrote it, so a fresh one will do here. A
// directory can only be opened for reading; syncing it makes a rename inside it last through a
// power cut.
bool syncPath(const QString &path, bool directory)
{
    int fd = ::open(QFile::encodeName(path).constData(), directory ? (O_RDONLY | O_DIRECTORY) : O_RDWR);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct ConnectOptions {
    bool useCipher = false;
    bool createKey = false;
    int busyTimeoutMs = 5000;
};

// Takes options separated by ';': 'QSQLITE_USE_CIPHER=sqlcipher;QSQLITE_BUSY_TIMEOUT=300' gives
// useCipher and 300 ms, the timeout's name with its '=' being the 21 characters cut off. A timeout
// that is no number becomes 0, which means no waiting. Unknown options are logged and skipped, so
// they do not stop the open.
ConnectOptions parseOptions(const QString &opts)
{
    ConnectOptions o;
    for (const QString &raw : opts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString opt = raw.trimmed();
        if (opt == QLatin1String("QSQLITE_USE_CIPHER=sqlcipher"))
            o.useCipher = true;
        else if (opt == QLatin1String("QSQLITE_CREATE_KEY"))
            o.createKey = true;
        else if (opt.startsWith(QLatin1String("QSQLITE_BUSY_TIMEOUT=")))
            o.busyTimeoutMs = opt.mid(21).toInt();
        else
            qWarning() << "SqlCipherDriver: unknown connect option" << opt;
    }
    return o;
}

// Goes by the type of the stored value, not the column's declared one, since SQLite lets the rows
// of one column hold different types.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, i);
        int n = sqlite3_column_bytes(stmt, i);
        return QVariant(QByteArray(static_cast<const char *>(p), n));
    }
    case SQLITE_NULL:
        return QVariant();
    default: {
        // The text call comes before the byte count, because it does the conversion to UTF-16 that
        // the count refers to. 10 bytes make 5 characters.
        const void *p = sqlite3_column_text16(stmt, i);
        int n = sqlite3_column_bytes16(stmt, i);
        return QVariant(QString(static_cast<const QChar *>(p), n / int(sizeof(QChar))));
    }
    }
}

// Gives the field type shown in records; the values themselves come from columnValue and may
// differ. Parts of the declared name are matched in this order: 'BIGINT' gives LongLong,
// 'VARCHAR(20)' gives String. An expression such as count(*) has no declared type and becomes
// String too.
QVariant::Type declType(const char *decl)
{
    const QString t = QString::fromLatin1(decl ? decl : "").toLower();
    if (t.contains(QLatin1String("int")))
        return QVariant::LongLong;
    if (t.contains(QLatin1String("real")) || t.contains(QLatin1String("floa")) || t.contains(QLatin1String("doub")))
        return QVariant::Double;
    if (t.contains(QLatin1String("blob")))
        return QVariant::ByteArray;
    if (t.contains(QLatin1String("bool")))
        return QVariant::Bool;
    return QVariant::String;
}

// One prepared statement with the rows of its last run. exec leaves the statement reset, so it
// holds no lock afterwards, and moving about in the result touches only m_rows. The price is that
// a whole result lies in memory at once.
class SqlCipherResult : public QSqlResult {
public:
    explicit SqlCipherResult(const SqlCipherDriver *drv) : QSqlResult(drv), m_drv(drv) {}
    ~SqlCipherResult() override { finalize(); }

protected:
    QVariant handle() const override { return QVariant::fromValue<void *>(m_stmt); }

    bool reset(const QString &query) override
    {
        if (!prepare(query))
            return false;
        return exec();
    }

    bool prepare(const QString &query) override
    {
        // The old statement and rows go first, so a prepare that fails leaves an inactive, empty
        // result and not the previous one.
        finalize();
        clearRows();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        sqlite3 *db = m_drv->connection();
        if (!db || !m_drv->isOpen()) {
            setLastError(QSqlError(QStringLiteral("Database not open"), QString(), QSqlError::ConnectionError));
            return false;
        }
        const void *tail = nullptr;
        const int rc = sqlite3_prepare16_v2(db, query.constData(), int((query.size() + 1) * sizeof(QChar)), &m_stmt, &tail);
        if (rc != SQLITE_OK) {
            setLastError(QSqlError(QStringLiteral("Unable to prepare statement"), errText(db), QSqlError::StatementError, QString::number(rc)));
            finalize();
            return false;
        }
        // SQLite compiles just the first statement and points tail at the remainder. 'SELECT 1;'
        // leaves nothing; 'SELECT 1; SELECT 2' leaves the second, which is refused here, for
        // otherwise it would be dropped silently. A comment after the semicolon is refused as
        // well.
        if (tail) {
            const QString rest = QString(static_cast<const QChar *>(tail)).trimmed();
            if (!rest.isEmpty() && rest != QLatin1String(";")) {
                setLastError(QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), QString(), QSqlError::StatementError));
                finalize();
                return false;
            }
        }
        if (!m_stmt) {
            setLastError(QSqlError(QStringLiteral("Empty statement"), QString(), QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool exec() override
    {
        clearRows();
        setAt(QSql::BeforeFirstRow);
        if (!m_stmt) {
            setLastError(QSqlError(QStringLiteral("No statement"), QString(), QSqlError::StatementError));
            return false;
        }
        sqlite3 *db = m_drv->connection();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        const QVector<QVariant> values = boundValues();
        const int params = sqlite3_bind_parameter_count(m_stmt);
        // SQLite would take an unbound parameter as NULL, so a differing count stops the query
        // before it runs.
        if (params != values.size()) {
            setLastError(QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < params; ++i) {
            if (!bindOne(i + 1, values.at(i))) {
                setLastError(QSqlError(QStringLiteral("Unable to bind parameters"), errText(db), QSqlError::StatementError));
                return false;
            }
        }
        // 0 for statements such as INSERT or CREATE; a SELECT has columns even when it finds no
        // row, so this count tells the two apart below.
        const int cols = sqlite3_column_count(m_stmt);
        m_record.clear();
        for (int c = 0; c < cols; ++c) {
            const void *name = sqlite3_column_name16(m_stmt, c);
            QSqlField f(QString(static_cast<const QChar *>(name)), declType(sqlite3_column_decltype(m_stmt, c)));
            m_record.append(f);
        }
        // Reads to the end at once: size() and backward moves need all rows, and a half-read
        // statement would keep its read lock.
        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                QVector<QVariant> row(cols);
                for (int c = 0; c < cols; ++c)
                    row[c] = columnValue(m_stmt, c);
                m_rows.append(row);
                continue;
            }
            if (rc == SQLITE_DONE)
                break;
            // sqlite3_reset gives the specific error code of the failed step.
            sqlite3_reset(m_stmt);
            setLastError(QSqlError(QStringLiteral("Unable to fetch row"), errText(db), QSqlError::StatementError, QString::number(rc)));
            // Rows read before the failure are dropped, so a partial result is not taken for a
            // whole one.
            clearRows();
            setActive(false);
            return false;
        }
        // sqlite3_changes keeps the count of the connection's last INSERT, UPDATE or DELETE, so a
        // select has to report 0 itself.
        m_affected = cols > 0 ? 0 : sqlite3_changes(db);
        // This too belongs to the connection: after an UPDATE it is still the ID of the last
        // insert.
        m_lastId = qlonglong(sqlite3_last_insert_rowid(db));
        // Release the statement's read lock at once; every row is cached.
        sqlite3_reset(m_stmt);
        setSelect(cols > 0);
        setActive(true);
        setLastError(QSqlError());
        return true;
    }

    // The base class's step to the next row lands here with at() + 1; a new result stands at
    // BeforeFirstRow, which is -1, so the first step asks for row 0. An index out of range leaves
    // the position unchanged.
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(m_rows.size() - 1); }
    QVariant data(int field) override
    {
        // Both markers, before the first row (-1) and after the last (-2), are negative and give
        // an invalid value.
        if (at() < 0 || at() >= m_rows.size() || field < 0 || field >= m_rows.at(at()).size())
            return QVariant();
        return m_rows.at(at()).at(field);
    }
    bool isNull(int field) override { return data(field).isNull(); }
    int size() override { return isSelect() ? m_rows.size() : -1; }
    int numRowsAffected() override { return m_affected; }
    QVariant lastInsertId() const override { return m_lastId.toLongLong() != 0 ? m_lastId : QVariant(); }
    QSqlRecord record() const override { return isActive() && isSelect() ? m_record : QSqlRecord(); }
    void detachFromResultSet() override {}

private:
    // Binds by the kind that bindKindOf finds. The converted text and bytes are gone before the
    // statement is stepped, hence SQLITE_TRANSIENT, which makes SQLite take a copy.
    bool bindOne(int idx, const QVariant &v)
    {
        int rc = SQLITE_OK;
        switch (SqlCipherDriver::bindKindOf(v)) {
        case SqlCipherDriver::BindKind::Null:
            rc = sqlite3_bind_null(m_stmt, idx);
            break;
        case SqlCipherDriver::BindKind::Blob: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        case SqlCipherDriver::BindKind::Integer:
            rc = sqlite3_bind_int64(m_stmt, idx, v.toLongLong());
            break;
        case SqlCipherDriver::BindKind::Real:
            rc = sqlite3_bind_double(m_stmt, idx, v.toDouble());
            break;
        case SqlCipherDriver::BindKind::DateTimeText:
            // Stored with milliseconds, for example '2024-05-06T07:08:09.010', so that local times
            // compare as text in the order of time.
            rc = bindText(idx, v.toDateTime().toString(Qt::ISODateWithMs));
            break;
        case SqlCipherDriver::BindKind::Text:
            rc = bindText(idx, v.toString());
            break;
        }
        return rc == SQLITE_OK;
    }
    int bindText(int idx, const QString &s)
    {
        return sqlite3_bind_text16(m_stmt, idx, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    void finalize()
    {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    void clearRows()
    {
        m_rows.clear();
        m_affected = 0;
    }

    const SqlCipherDriver *m_drv;
    sqlite3_stmt *m_stmt = nullptr;
    QVector<QVector<QVariant>> m_rows;
    QSqlRecord m_record;
    int m_affected = 0;
    QVariant m_lastId;
};

} // namespace

SqlCipherDriver::SqlCipherDriver(QObject *parent) : QSqlDriver(parent) {}

// Null is tested before the type, so an Int variant without a value is stored as NULL and not as
// 0. Types not listed, such as QString or QDate, go in as their text.
SqlCipherDriver::BindKind SqlCipherDriver::bindKindOf(const QVariant &v)
{
    if (v.isNull())
        return BindKind::Null;
    switch (v.userType()) {
    case QMetaType::QByteArray:
        return BindKind::Blob;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return BindKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return BindKind::Real;
    case QMetaType::QDateTime:
        return BindKind::DateTimeText;
    default:
        return BindKind::Text;
    }
}

SqlCipherDriver::~SqlCipherDriver() { close(); }

// Has to run before a connection is added under kName. The static is initialised once even when
// several threads call, so the driver is registered a single time.
void SqlCipherDriver::registerDriver()
{
    static const bool once = [] {
        QSqlDatabase::registerSqlDriver(QLatin1String(kName), new QSqlDriverCreator<SqlCipherDriver>);
        return true;
    }();
    Q_UNUSED(once);
}

bool SqlCipherDriver::hasFeature(DriverFeature f) const
{
    switch (f) {
    case Transactions:
    case QuerySize:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
    case LowPrecisionNumbers:
        return true;
    default:
        // Named placeholders are rewritten to positional ones by QSqlResult.
        return false;
    }
}

bool SqlCipherDriver::execSimple(const char *sql, QString *error)
{
    return execOn(m_db, QString::fromLatin1(sql), error);
}

// Converts a plain database by writing an encrypted copy beside it and renaming that over the
// original, so path names either the old file or the complete new one. A missing file and one that
// does not read as plain count as success, which lets the call be repeated at each start.
bool SqlCipherDriver::encryptPlainFile(const QString &path, const QByteArray &key, QString *error)
{
    if (!QFileInfo::exists(path))
        return true; // nothing to convert: the open creates an encrypted file
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error)
            *error = errText(db);
        sqlite3_close(db);
        return false;
    }
    QString probeErr;
    if (!schemaReadable(db, &probeErr)) {
        // Not a plain database: a file that a previous start already
        // converted. Whether the key fits is checked by the real open.
        sqlite3_close(db);
        return true;
    }
    // Lies in the same folder, since rename replaces a file in one step only within one file
    // system. Leftovers of an interrupted run go first, or ATTACH would open them as an existing
    // database.
    const QString tmp = path + QStringLiteral(".encrypting");
    QFile::remove(tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    // The copy gets a salt drawn here and the key derived from it, handed
    // over with the salt, so the open that follows finds the key kept
    // instead of deriving it again; the library derives it only when no
    // salt could be drawn.
    const sqlcipherkey::FileKey fresh = sqlcipherkey::keyForNewFile(key, kKdfIterations);
    const QByteArray &attachKey = fresh.isEmpty() ? key : fresh.raw();
    bool ok = true;
    QString err;
    sqlite3_stmt *attach = nullptr;
    // Path and key are bound rather than put into the SQL, so quotes in the path or arbitrary
    // bytes in the key need no escaping.
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS encrypted KEY ?2", -1, &attach, nullptr) != SQLITE_OK) {
        err = errText(db);
        ok = false;
    } else {
        const QByteArray tmpName = QFile::encodeName(tmp);
        sqlite3_bind_text(attach, 1, tmpName.constData(), tmpName.size(), SQLITE_TRANSIENT);
        sqlite3_bind_blob(attach, 2, attachKey.constData(), attachKey.size(), SQLITE_STATIC);
        if (sqlite3_step(attach) != SQLITE_DONE) {
            err = errText(db);
            ok = false;
        }
        sqlite3_finalize(attach);
    }
    // From here the first failure skips the later steps and its text stays in err. The settings
    // come before the export, which writes the first pages.
    ok = ok && pinCipher(db, QStringLiteral("encrypted."), &err);
    ok = ok && execOn(db, QStringLiteral("SELECT sqlcipher_export('encrypted')"), &err);
    if (ok) {
        // user_version is not copied by the export.
        sqlite3_stmt *st = nullptr;
        int ver = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA main.user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            ver = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        ok = execOn(db, QStringLiteral("PRAGMA encrypted.user_version = %1").arg(ver), &err);
    }
    // Its error is dropped, so that it cannot replace the reason already in err; after a failed
    // ATTACH there is nothing to detach.
    execOn(db, QStringLiteral("DETACH DATABASE encrypted"), nullptr);
    sqlite3_close(db);
    if (ok) {
        // The encrypted copy takes the permissions of the file it replaces.
        struct stat st {};
        // The mask keeps the permission bits and strips the file type: 0100600 becomes 0600.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            ::chmod(QFile::encodeName(tmp).constData(), st.st_mode & 07777);
    }
    // The data has to be on disk before the rename, or a power cut could leave the name on an
    // incomplete file with the plain one gone.
    if (ok && !syncPath(tmp, false)) {
        err = QStringLiteral("fsync of the encrypted copy failed");
        ok = false;
    }
    if (ok && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        err = QStringLiteral("rename of the encrypted copy failed");
        ok = false;
    }
    if (ok) {
        syncPath(QFileInfo(path).absolutePath(), true);
        sqlcipherkey::keep(fresh);
    } else {
        QFile::remove(tmp);
    }
    if (!ok && error)
        *error = err;
    return ok;
}

// Keys the connection with `fileKey`, or with the passphrase (the library
// derives the key) when there is no such key.
static int keyWith(sqlite3 *db, const sqlcipherkey::FileKey &fileKey, const QByteArray &key)
{
    const QByteArray &k = fileKey.isEmpty() ? key : fileKey.raw();
    return sqlite3_key(db, k.constData(), k.size());
}

// Keys the connection to the existing file at `path`: with the raw key the
// driver derives from the file's salt (or kept from an earlier open of a
// file with that salt), the same key in a fifth of the library's time or
// none; the library derives it itself when the file has no salt to read.
// `used` receives the key given, to be kept once the file reads with it.
static int keyExistingFile(sqlite3 *db, const QString &path, const QByteArray &key, sqlcipherkey::FileKey *used)
{
    *used = sqlcipherkey::keyForFile(path, key, SqlCipherDriver::kKdfIterations, SqlCipherDriver::kPageSize);
    return keyWith(db, *used, key);
}

// The order matters: convert a plain file when asked, open, set the lock wait, key, pin the
// settings, probe the schema. The driver counts as open only after the probe, so a wrong key fails
// here and not at the first query. User, host and port mean nothing for a file.
bool SqlCipherDriver::open(const QString &dbName, const QString &user, const QString &password,
                           const QString &host, int port, const QString &connOpts)
{
    Q_UNUSED(user);
    Q_UNUSED(host);
    Q_UNUSED(port);
    if (isOpen())
        close();
    const ConnectOptions o = parseOptions(connOpts);
    const QByteArray key = password.toUtf8();
    // Callers build detail from m_db's error, which happens before this closes the handle. SQLite
    // may hand out a handle even when the open failed, so it has to be closed here.
    auto fail = [&](const QString &what, const QString &detail) {
        setLastError(QSqlError(what, detail, QSqlError::ConnectionError));
        setOpenError(true);
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        return false;
    };
    if (o.useCipher && key.isEmpty())
        return fail(QStringLiteral("Error opening database"), QStringLiteral("an encrypted database needs a key"));
    if (o.useCipher && o.createKey) {
        QString err;
        if (!encryptPlainFile(dbName, key, &err))
            return fail(QStringLiteral("Error encrypting database"), err);
    }
    // A Qt connection is used by the thread that opened it only (as the
    // stock driver does, the engine's per-call locking is left out).
    if (sqlite3_open_v2(QFile::encodeName(dbName).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Error opening database"), errText(m_db));
    // Set before the probe below, which may itself meet another connection's lock.
    sqlite3_busy_timeout(m_db, o.busyTimeoutMs);
    QString err;
    sqlcipherkey::FileKey used;
    if (o.useCipher) {
        // An existing file's key is derived from its salt (keyExistingFile);
        // a new file (the open made it empty) gets a salt drawn here and
        // the key derived from it, which its first page will carry.
        const QFileInfo file(dbName);
        int keyed;
        if (!file.exists() || file.size() == 0) {
            used = sqlcipherkey::keyForNewFile(key, kKdfIterations);
            keyed = keyWith(m_db, used, key);
        } else {
            keyed = keyExistingFile(m_db, dbName, key, &used);
        }
        if (keyed != SQLITE_OK)
            return fail(QStringLiteral("Error setting key"), errText(m_db));
        if (!pinCipher(m_db, QString(), &err))
            return fail(QStringLiteral("Error setting cipher parameters"), err);
    }
    if (!schemaReadable(m_db, &err))
        return fail(QStringLiteral("Error opening database"),
                    o.useCipher ? QStringLiteral("wrong key or not an encrypted database: ") + err : err);
    sqlcipherkey::keep(used);
    setOpen(true);
    setOpenError(false);
    return true;
}

// A file opened for the checks below, or null with the reason.
static sqlite3 *openReadOnly(const QString &path, QString *why)
{
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("no such file");
        return nullptr;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *why = errText(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// SQLite's own check of a whole file: "ok" or the first fault it found.
static bool integrityOk(sqlite3 *db, QString *err)
{
    sqlite3_stmt *st = nullptr;
    const bool ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
                    && sqlite3_step(st) == SQLITE_ROW
                    && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) == "ok";
    if (!ok)
        *err = QStringLiteral("integrity check failed: ") + errText(db);
    sqlite3_finalize(st);
    return ok;
}

bool SqlCipherDriver::checkEncryptedFile(const QString &path, const QByteArray &key, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (key.isEmpty())
        return fail(QStringLiteral("no key"));
    QString why;
    sqlite3 *db = openReadOnly(path, &why);
    if (!db)
        return fail(why);
    QString err;
    sqlcipherkey::FileKey used;
    bool ok = keyExistingFile(db, path, key, &used) == SQLITE_OK && pinCipher(db, QString(), &err)
              && schemaReadable(db, &err);
    // A failed sqlite3_key leaves err empty, as pinCipher and schemaReadable are then not reached.
    if (!ok && err.isEmpty())
        err = QStringLiteral("wrong key or not an encrypted database");
    // The readable schema has proved the key, whatever the integrity check finds next.
    if (ok)
        sqlcipherkey::keep(used);
    ok = ok && integrityOk(db, &err);
    sqlite3_close(db);
    return ok ? true : fail(err);
}

// Probes without a key, so an encrypted file fails at the schema, because its first page does not
// begin with SQLite's plain header.
bool SqlCipherDriver::checkPlainFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    sqlite3 *db = openReadOnly(path, &why);
    if (!db)
        return fail(why);
    QString err;
    bool ok = schemaReadable(db, &err);
    ok = ok && integrityOk(db, &err);
    sqlite3_close(db);
    return ok ? true : fail(err.isEmpty() ? QStringLiteral("not a database") : err);
}

// Changes the key in place. The old key has to read the schema first, because the rekey decrypts
// the pages with it before writing them under the new one.
bool SqlCipherDriver::rekeyEncryptedFile(const QString &path, const QByteArray &oldKey, const QByteArray &newKey,
                                         QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (oldKey.isEmpty() || newKey.isEmpty())
        return fail(QStringLiteral("no key"));
    // Answers without opening the file, so true does not show here that the key fits.
    if (oldKey == newKey)
        return true;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = errText(db);
        sqlite3_close(db);
        return fail(why);
    }
    QString err;
    sqlcipherkey::FileKey used;
    bool ok = keyExistingFile(db, path, oldKey, &used) == SQLITE_OK && pinCipher(db, QString(), &err)
              && schemaReadable(db, &err);
    // The rekey keeps the file's salt: the new key is derived from it here
    // (and kept for the next open) when the file has one to read.
    const sqlcipherkey::FileKey next = ok && !used.isEmpty()
                                           ? sqlcipherkey::keyForSalt(newKey, used.salt(), kKdfIterations)
                                           : sqlcipherkey::FileKey();
    const QByteArray &k = next.isEmpty() ? newKey : next.raw();
    if (ok && sqlite3_rekey(db, k.constData(), k.size()) != SQLITE_OK) {
        err = errText(db);
        ok = false;
    }
    sqlite3_close(db);
    if (ok) {
        // Done after the close and only on success: a failed rekey leaves the known keys as they
        // were.
        sqlcipherkey::forget(used);
        sqlcipherkey::keep(next);
    }
    return ok ? true : fail(err.isEmpty() ? QStringLiteral("wrong key or not an encrypted database") : err);
}

// On success the caller owns the handle and has to close it with sqlite3_close. Each stage runs
// only while err is empty, so the first reason found is the one reported. The open flags lack
// CREATE, so a missing file is not made.
sqlite3 *SqlCipherDriver::openEncryptedFile(const QString &path, const QByteArray &key, QString *error)
{
    QString err;
    if (key.isEmpty())
        err = QStringLiteral("no key");
    else if (!QFileInfo(path).isFile())
        err = QStringLiteral("no such file");
    sqlite3 *db = nullptr;
    if (err.isEmpty()
        && sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        err = errText(db);
    sqlcipherkey::FileKey used;
    if (err.isEmpty()
        && !(keyExistingFile(db, path, key, &used) == SQLITE_OK && pinCipher(db, QString(), &err)
             && schemaReadable(db, &err))
        && err.isEmpty())
        err = QStringLiteral("wrong key or not an encrypted database");
    if (!err.isEmpty()) {
        sqlite3_close(db);
        if (error)
            *error = err;
        return nullptr;
    }
    sqlcipherkey::keep(used);
    return db;
}

// Copies a database that may be in use into a new file under the same passphrase; an empty key
// means that both are plain. busyTimeoutMs sets how long it waits for the locks of the source's
// other connections.
bool SqlCipherDriver::snapshotFile(const QString &path, const QByteArray &key, const QString &copyPath,
                                   QString *error, int busyTimeoutMs)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // This also lets the failure path below delete copyPath, which is then a file this call made.
    if (QFileInfo::exists(copyPath))
        return fail(QStringLiteral("the copy already exists"));
    QString why;
    sqlite3 *src = openReadOnly(path, &why);
    if (!src)
        return fail(why);
    sqlite3 *dst = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        why = errText(dst);
        sqlite3_close(dst);
        sqlite3_close(src);
        return fail(why);
    }
    sqlite3_busy_timeout(src, busyTimeoutMs);
    QString err;
    bool ok = true;
    sqlcipherkey::FileKey used, copyKey;
    if (!key.isEmpty())
        ok = keyExistingFile(src, path, key, &used) == SQLITE_OK && pinCipher(src, QString(), &err);
    ok = ok && schemaReadable(src, &err);
    if (ok && !key.isEmpty()) {
        // Both sides under the same passphrase and pinned parameters: the
        // pages keep their layout and the copy opens as the original does.
        // The copy's salt is drawn here, so its key is derived once, and
        // kept for the copy's first open.
        sqlcipherkey::keep(used);
        copyKey = sqlcipherkey::keyForNewFile(key, kKdfIterations);
        ok = keyWith(dst, copyKey, key) == SQLITE_OK && pinCipher(dst, QString(), &err);
    }
    if (ok) {
        // Pages are read through src's key and written through dst's, so the raw keys may differ
        // with the salts. Errors of the backup are reported on dst.
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            err = errText(dst);
            ok = false;
        } else {
            // One step copies every page inside one read transaction.
            const int rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_DONE)
                err = QString::fromUtf8(sqlite3_errstr(rc));
            ok = rc == SQLITE_DONE;
            // finish has to be called in any case to free the backup; its result counts only when
            // the step succeeded, so that an earlier reason stays.
            if (sqlite3_backup_finish(b) != SQLITE_OK && ok) {
                err = errText(dst);
                ok = false;
            }
        }
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    if (!ok) {
        QFile::remove(copyPath);
        QFile::remove(copyPath + QStringLiteral("-journal"));
        return fail(err.isEmpty() ? QStringLiteral("wrong key or not a database") : err);
    }
    sqlcipherkey::keep(copyKey);
    return true;
}

void SqlCipherDriver::close()
{
    if (m_db) {
        // The _v2 form lets a QSqlQuery outlive the connection: the engine keeps the handle until
        // its last statement is finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (isOpen()) {
        setOpen(false);
        setOpenError(false);
    }
}

QSqlResult *SqlCipherDriver::createResult() const { return new SqlCipherResult(this); }

// Asks the engine, so a BEGIN sent as plain SQL counts and a transaction that SQLite rolled back
// by itself does not.
bool SqlCipherDriver::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

bool SqlCipherDriver::transactionStatement(const char *sql, const char *failure)
{
    QString err;
    if (!isOpen() || !execSimple(sql, &err)) {
        setLastError(QSqlError(QString::fromLatin1(failure), err, QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool SqlCipherDriver::beginTransaction()
{
    // A plain BEGIN takes no lock; that happens at the first read or write, which is where a busy
    // database shows.
    return transactionStatement("BEGIN", "Unable to begin transaction");
}

bool SqlCipherDriver::commitTransaction()
{
    // A COMMIT that fails as busy leaves the transaction open, to be retried or rolled back.
    return transactionStatement("COMMIT", "Unable to commit transaction");
}

bool SqlCipherDriver::rollbackTransaction()
{
    return transactionStatement("ROLLBACK", "Unable to rollback transaction");
}

// Builds one query from the kinds asked for: Tables and Views together give two selects joined by
// UNION ALL. SQLite's own tables, such as sqlite_sequence, are left out of Tables.
QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList out;
    if (!isOpen())
        return out;
    QSqlQuery q(createResult());
    QString sql;
    if (type & QSql::Tables)
        sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    if (type & QSql::Views)
        sql += QString(sql.isEmpty() ? "" : " UNION ALL ") + QStringLiteral("SELECT name FROM sqlite_master WHERE type='view'");
    if (type & QSql::SystemTables)
        sql += QString(sql.isEmpty() ? "" : " UNION ALL ") + QStringLiteral("SELECT 'sqlite_master'");
    if (sql.isEmpty() || !q.exec(sql))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QSqlRecord SqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!isOpen())
        return rec;
    QSqlQuery q(createResult());
    // The name is quoted as an identifier; PRAGMA takes no bound values.
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName))))
        return rec;
    // table_info gives the name in column 1 and the declared type in column 2; an unknown table
    // gives no rows and so an empty record.
    while (q.next())
        rec.append(QSqlField(q.value(1).toString(), declType(q.value(2).toString().toLatin1().constData())));
    return rec;
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    QString r = identifier;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b". A name that
    // already stands in quotes is left alone.
    if (!isIdentifierEscaped(identifier, TableName)) {
        r.replace(QLatin1Char('"'), QLatin1String("\"\""));
        r = QLatin1Char('"') + r + QLatin1Char('"');
    }
    return r;
}

// Wrapped as void *, so it has to be read with value<void *>(); the pointer is null while the
// driver is closed.
QVariant SqlCipherDriver::handle() const { return QVariant::fromValue<void *>(m_db); }
