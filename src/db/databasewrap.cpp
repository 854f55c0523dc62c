#include "databasewrap.h"

#include "boundrows.h"
#include "dbrows.h"
#include "sqlcipherdriver.h"
#include "thread_handover.h"

#include <QDateTime>
#include <QDebug>
#include <QMap>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <QVarLengthArray>

#include <charconv>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include <openssl/crypto.h>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

// The named wrappers. One asked for by name and never opened (a table read
// before any login, in a tool or a test) holds no thread and goes with the
// registry at exit; an opened one is released by its owner, which stops its
// thread while the program still runs.
struct Registry {
    QMap<QString, DataBaseWrap *> map;
    ~Registry()
    {
        for (DataBaseWrap *w : qAsConst(map))
            if (w && !w->isRunning())
                delete w;
    }
};

QMap<QString, DataBaseWrap *> &registry()
{
    static Registry r;
    return r.map;
}

QByteArray &keyStore()
{
    static QByteArray key;
    return key;
}

bool driverInTransaction(const QSqlDatabase &db)
{
    auto *drv = qobject_cast<SqlCipherDriver *>(db.driver());
    return drv && drv->inTransaction();
}

// The outcome of a blocking job, handed back from the database thread to the
// caller that waits for it under a standard lock: the thread sanitizer sees
// it, where a blocking queued call waits on a semaphore inside Qt, and so
// sees what the job wrote as written before the caller goes on.
class BlockingOutcome {
public:
    // The first answer stands.
    void finish(bool ok)
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_done)
            return;
        m_ok = ok;
        m_done = true;
        m_cond.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> g(m_lock);
        m_cond.wait(g, [this] { return m_done; });
        return m_ok;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_done = false;
    bool m_ok = false;
};

// Travels with the blocking job: a job that never runs (its thread ended with
// the job still waiting, or the worker refused it after that end) answers
// false when it goes, so its caller is not left waiting.
struct BlockingTicket {
    explicit BlockingTicket(std::shared_ptr<BlockingOutcome> o) : outcome(std::move(o)) {}
    ~BlockingTicket() { outcome->finish(false); }
    BlockingTicket(const BlockingTicket &) = delete;
    BlockingTicket &operator=(const BlockingTicket &) = delete;
    std::shared_ptr<BlockingOutcome> outcome;
};

} // namespace

// ---------------------------------------------------------------- ydDataBase

ydDataBase::~ydDataBase()
{
    finalizeBatchStatements();
    finalizeSelectStatements();
    m_prepared.clear();
    m_query.reset();
    m_driver = nullptr;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    if (!m_name.isEmpty())
        QSqlDatabase::removeDatabase(m_name);
}

void ydDataBase::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

bool ydDataBase::open(const QString &name, const QString &path, bool createKey, bool encrypted)
{
    SqlCipherDriver::registerDriver();
    m_name = name;
    m_db = QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kName), name);
    m_db.setDatabaseName(path);
    if (encrypted) {
        m_db.setUserName(m_user);
        m_db.setPassword(m_password);
        m_db.setConnectOptions(createKey ? QStringLiteral("QSQLITE_CREATE_KEY;QSQLITE_USE_CIPHER=sqlcipher")
                                         : QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher"));
    }
    // The shared query exists in every case so that table code fails softly.
    if (!m_db.open()) {
        m_query = std::make_unique<QSqlQuery>(m_db);
        m_lastError = m_db.lastError().text();
        qDebug() << "db open failed:" << m_lastError << "db name :" << name;
        return false;
    }
    m_query = std::make_unique<QSqlQuery>(m_db);
    // Kept for batch rows: the driver lives as long as m_db, and its handle
    // is null once the connection is closed.
    m_driver = qobject_cast<SqlCipherDriver *>(m_db.driver());
    if (!m_query->exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        qDebug() << "db foreign_keys failed:" << m_query->lastError().text();
        return false;
    }
    return true;
}

bool ydDataBase::isOpen() const { return m_db.isOpen(); }

bool ydDataBase::inTransaction() const { return driverInTransaction(m_db); }

void ydDataBase::rollbackOpen()
{
    if (inTransaction() && !m_db.rollback())
        qDebug() << "db rollback failed:" << m_db.lastError().text();
}

bool ydDataBase::exec(const QString &sql)
{
    if (!m_query)
        return false;
    try {
        if (!m_query->exec(sql)) {
            m_lastError = m_query->lastError().text();
            qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // Reported as a failure: a statement that threw did not run.
        qDebug() << "sql crash errno" << e.what() << "sql :" << sql;
    } catch (...) {
        qDebug() << "sql crash errno" << "sql :" << sql;
    }
    return false;
}

bool ydDataBase::execBound(const QString &sql, const QVariantList &values)
{
    if (!m_db.isOpen()) {
        m_lastError = QStringLiteral("Database not open");
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        return false;
    }
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery q(m_db);
        if (!q.prepare(sql)) {
            m_lastError = q.lastError().text();
            qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
            return false;
        }
        if (m_prepared.size() > 64)
            m_prepared.clear();
        it = m_prepared.insert(sql, q);
    }
    QSqlQuery &q = it.value();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        return false;
    }
    return true;
}

void ydDataBase::finalizeBatchStatements()
{
    for (sqlite3_stmt *st : qAsConst(m_batchStatements))
        sqlite3_finalize(st);
    m_batchStatements.clear();
    m_lastBatchSql.clear();
    m_lastBatchStatement = nullptr;
}

namespace {
// One value bound as a prepared query binds it (see BoundRows::append); the
// engine keeps its own copy of text and blobs.
int bindValue(sqlite3_stmt *st, int idx, const QVariant &v)
{
    const SqlCipherDriver::BindKind kind = SqlCipherDriver::bindKindOf(v);
    switch (kind) {
    case SqlCipherDriver::BindKind::Null:
        return sqlite3_bind_null(st, idx);
    case SqlCipherDriver::BindKind::Blob: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, idx, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    case SqlCipherDriver::BindKind::Integer:
        return sqlite3_bind_int64(st, idx, v.toLongLong());
    case SqlCipherDriver::BindKind::Real:
        return sqlite3_bind_double(st, idx, v.toDouble());
    case SqlCipherDriver::BindKind::DateTimeText:
    case SqlCipherDriver::BindKind::Text:
        break;
    }
    const QString text = kind == SqlCipherDriver::BindKind::DateTimeText
                             ? v.toDateTime().toString(Qt::ISODateWithMs)
                             : v.toString();
    // UTF-8 as the batch rows bind it: an unpaired surrogate becomes U+FFFD.
    QVarLengthArray<char, 256> utf8(text.size() * 3 + 1);
    const size_t n = utf16ToUtf8(text.utf16(), size_t(text.size()), utf8.data());
    return sqlite3_bind_text(st, idx, utf8.constData(), int(n), SQLITE_TRANSIENT);
}
} // namespace

sqlite3_stmt *ydDataBase::prepareOne(sqlite3 *conn, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v2(conn, sql.utf16(), int(sql.size() * sizeof(QChar)), &st, &tail);
    if (rc != SQLITE_OK || !st) {
        m_lastError = rc != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(conn)) : QStringLiteral("Empty statement");
        sqlite3_finalize(st);
        return nullptr;
    }
    if (tail && !QString(static_cast<const QChar *>(tail)).trimmed().remove(QLatin1Char(';')).isEmpty()) {
        m_lastError = QStringLiteral("Unable to execute multiple statements at a time");
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

void ydDataBase::finalizeSelectStatements()
{
    for (sqlite3_stmt *st : qAsConst(m_selectStatements))
        sqlite3_finalize(st);
    m_selectStatements.clear();
}

bool ydDataBase::selectRows(const QString &sql, const QVariantList &values,
                            const std::function<void(const DbRow &)> &row)
{
    sqlite3 *conn = m_driver ? m_driver->connection() : nullptr;
    if (!conn) {
        m_lastError = QStringLiteral("Database not open");
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        return false;
    }
    sqlite3_stmt *st = m_selectStatements.value(sql);
    // A select run from inside another one's rows with the same text gets a
    // statement of its own for this call.
    bool owned = false;
    if (!st || sqlite3_stmt_busy(st)) {
        owned = st != nullptr;
        st = prepareOne(conn, sql);
        if (!st) {
            qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
            return false;
        }
        if (!owned) {
            if (m_selectStatements.size() >= 32)
                finalizeSelectStatements();
            m_selectStatements.insert(sql, st);
        }
    }
    if (sqlite3_bind_parameter_count(st) != values.size()) {
        m_lastError = QStringLiteral("Parameter count mismatch");
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        if (owned)
            sqlite3_finalize(st);
        return false;
    }
    // However the rows end (also by an exception from `row`), the statement
    // is reset: that releases its read lock and gives the specific error
    // code of a failed step; its bound copies are dropped.
    struct Done {
        sqlite3_stmt *st;
        bool owned;
        int resetRc = SQLITE_OK;
        ~Done()
        {
            if (owned)
                sqlite3_finalize(st);
        }
        void reset()
        {
            resetRc = sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } done{st, owned};
    int rc = SQLITE_OK;
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i)
        rc = bindValue(st, i + 1, values.at(i));
    if (rc == SQLITE_OK) {
        const DbRow r(st);
        try {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                row(r);
        } catch (...) {
            done.reset();
            throw;
        }
    }
    done.reset();
    if (rc != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(conn));
        qDebug() << "sql errno:" << m_lastError << "code" << (done.resetRc != SQLITE_OK ? done.resetRc : rc)
                 << "sql :" << sql;
        return false;
    }
    return true;
}

int DbRow::columnCount() const { return m_st ? sqlite3_column_count(m_st) : m_count; }

bool DbRow::isNull(int column) const
{
    if (m_st)
        return sqlite3_column_type(m_st, column) == SQLITE_NULL;
    return column < 0 || column >= m_count || m_cells[column].type == SQLITE_NULL;
}

qint64 DbRow::integer(int column) const
{
    if (m_st)
        return sqlite3_column_int64(m_st, column);
    return column >= 0 && column < m_count ? m_cells[column].integer : 0;
}

// Where the column's value lies as bytes (a copied integer written out into
// `digits`, as the engine writes it); false for NULL and outside the columns.
bool DbRow::view(int column, const char *&p, int &n, char (&digits)[24]) const
{
    if (m_st) {
        if (sqlite3_column_type(m_st, column) == SQLITE_NULL)
            return false;
        // An empty value may come without a pointer: it is empty, not null.
        p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
        n = sqlite3_column_bytes(m_st, column);
        if (!p)
            p = "";
        return true;
    }
    if (column < 0 || column >= m_count)
        return false;
    const Cell &c = m_cells[column];
    if (c.type == SQLITE_NULL || (c.type != SQLITE_INTEGER && c.bytes < 0))
        return false;
    if (c.type == SQLITE_INTEGER) {
        p = digits;
        n = int(std::to_chars(digits, digits + sizeof digits, c.integer).ptr - digits);
        return true;
    }
    p = m_text + c.offset;
    n = c.bytes;
    return true;
}

QString DbRow::text(int column) const
{
    const char *p = nullptr;
    int n = 0;
    char digits[24];
    return view(column, p, n, digits) ? QString::fromUtf8(p, n) : QString();
}

QByteArray DbRow::bytes(int column) const
{
    const char *p = nullptr;
    int n = 0;
    char digits[24];
    return view(column, p, n, digits) ? QByteArray(p, n) : QByteArray();
}

void DbRows::append(const DbRow &row)
{
    const int n = row.columnCount();
    if (m_cells.empty()) {
        m_columns = n;
        m_cells.reserve(size_t(n) * 128);
        m_text.reserve(size_t(n) * 128 * 8);
    }
    if (n != m_columns || !row.m_st)
        return; // rows of one select only, taken off its statement
    for (int c = 0; c < n; ++c) {
        DbRow::Cell cell;
        cell.type = sqlite3_column_type(row.m_st, c);
        if (cell.type != SQLITE_NULL) {
            cell.integer = sqlite3_column_int64(row.m_st, c);
            if (cell.type != SQLITE_INTEGER) {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(row.m_st, c));
                if (!p) {
                    cell.bytes = -1; // no text (out of memory): a null string, as on the statement
                } else {
                    cell.bytes = sqlite3_column_bytes(row.m_st, c);
                    cell.offset = m_text.size();
                    m_text.append(p, size_t(cell.bytes));
                }
            }
        }
        m_cells.push_back(cell);
    }
}

bool ydDataBase::execBatched(const QString &sql, const BoundRows &values, size_t offset, int count)
{
    sqlite3 *conn = m_driver ? m_driver->connection() : nullptr;
    if (!conn) {
        m_lastError = QStringLiteral("Database not open");
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        return false;
    }
    sqlite3_stmt *st = nullptr;
    // Same text object as the previous row (the common case), or equal text.
    if (m_lastBatchStatement && sql.size() == m_lastBatchSql.size() &&
        (sql.constData() == m_lastBatchSql.constData() || sql == m_lastBatchSql)) {
        st = m_lastBatchStatement;
    } else {
        st = m_batchStatements.value(sql);
        if (!st) {
            const void *tail = nullptr;
            const int rc = sqlite3_prepare16_v2(conn, sql.utf16(), int(sql.size() * sizeof(QChar)), &st, &tail);
            if (rc != SQLITE_OK || !st) {
                m_lastError = QString::fromUtf8(sqlite3_errmsg(conn));
                qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
                sqlite3_finalize(st);
                return false;
            }
            if (tail && !QString(static_cast<const QChar *>(tail)).trimmed().remove(QLatin1Char(';')).isEmpty()) {
                m_lastError = QStringLiteral("Unable to execute multiple statements at a time");
                qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
                sqlite3_finalize(st);
                return false;
            }
            if (m_batchStatements.size() > 64)
                finalizeBatchStatements();
            m_batchStatements.insert(sql, st);
        }
        m_lastBatchSql = sql;
        m_lastBatchStatement = st;
    }

    if (sqlite3_bind_parameter_count(st) != count) {
        m_lastError = QStringLiteral("Parameter count mismatch");
        qDebug() << "sql errno:" << m_lastError << "sql :" << sql;
        return false;
    }
    int rc = values.bind(st, offset, count);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        while (rc == SQLITE_ROW) // a statement that returns rows: they are not wanted here
            rc = sqlite3_step(st);
    }
    // reset gives the specific error code of a failed step; it also releases
    // the statement's locks at once.
    const int resetRc = sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(conn));
        qDebug() << "sql errno:" << m_lastError << "code" << (resetRc != SQLITE_OK ? resetRc : rc) << "sql :" << sql;
        return false;
    }
    return true;
}

// ------------------------------------------------------------ SqlTransaction

SqlTransaction::SqlTransaction(ydDataBase *db) : m_db(db), m_exceptions(std::uncaught_exceptions())
{
    if (m_db && m_db->query()) {
        m_began = m_db->query()->exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_began)
            qDebug() << "SqlTransaction begin:" << m_db->query()->lastError().text();
    }
}

bool SqlTransaction::commit()
{
    if (!m_began)
        return false;
    m_began = false;
    if (!m_db->query()->exec(QStringLiteral("COMMIT"))) {
        qDebug() << "SqlTransaction commit:" << m_db->query()->lastError().text();
        // Never leave the connection inside a transaction that nobody ends.
        m_db->rollbackOpen();
        return false;
    }
    return true;
}

void SqlTransaction::rollback()
{
    if (!m_began)
        return;
    m_began = false;
    m_db->rollbackOpen();
}

SqlTransaction::~SqlTransaction()
{
    if (!m_began)
        return;
    if (std::uncaught_exceptions() > m_exceptions) {
        // The job is failing: nothing of it is kept.
        m_began = false;
        m_db->rollbackOpen();
        return;
    }
    commit();
}

// -------------------------------------------------------------- DataBaseWork

DataBaseWork::DataBaseWork() = default;

DataBaseWork::~DataBaseWork() { end(); }

void DataBaseWork::end()
{
    m_jobs.close();
    delete m_flushTimer;
    m_flushTimer = nullptr;
    if (m_connection) {
        m_connection.reset();
        // The connection's cipher left OpenSSL state on this thread (its
        // random generators). Qt ends its threads detached: OpenSSL's own
        // clean-up of that state would run after the owner's wait returned,
        // at program exit at the same time as OpenSSL's exit clean-up of the
        // state it belongs to. It is released here, while the owner waits.
        OPENSSL_thread_stop();
        qDebug() << "db thread end 11";
    }
    // The wrapper deletes the worker after its wait for this thread, which
    // the thread sanitizer does not see.
    zez::handOver(this);
}

void DataBaseWork::createTime()
{
    m_connection = std::make_unique<ydDataBase>();
    m_connection->setCredentials(QStringLiteral("admin"), QString::fromUtf8(DataBaseWrap::databaseKey()));
    m_connection->open(connectionName, path, createKey != 0, DataBaseWrap::isEncryptedName(connectionName));
}

bool DataBaseWork::runJob(const sqlCallback &cb)
{
    try {
        cb(m_connection.get());
        return true;
    } catch (const std::exception &e) {
        qDebug() << "db job failed:" << e.what() << "db name :" << connectionName;
    } catch (...) {
        qDebug() << "db job failed" << "db name :" << connectionName;
    }
    if (m_connection)
        m_connection->rollbackOpen();
    return false;
}

bool DataBaseWork::postJob(sqlCallback cb, const std::function<void()> &ask)
{
    return m_jobs.post(std::move(cb), ask);
}

void DataBaseWork::postSqlslot()
{
    sqlCallback cb;
    if (!m_jobs.take(cb))
        return;
    if (cb)
        runJob(cb);
}

bool DataBaseWork::sendSqlslot(const sqlCallback &cb)
{
    if (cb)
        return runJob(cb);
    if (m_flushTimer && m_flushTimer->isActive())
        m_flushTimer->stop();
    // Also without a running timer: a writer on another thread may have
    // queued the first row of a batch and not yet asked for the timer. With
    // nothing pending the flush runs no SQL.
    timeout();
    qDebug() << "db thread end 00";
    return true;
}

void DataBaseWork::armTimer()
{
    if (!m_flushTimer) {
        m_flushTimer = new QTimer(this);
        m_flushTimer->setInterval(flushIntervalMs);
        connect(m_flushTimer, &QTimer::timeout, this, &DataBaseWork::timeout, Qt::UniqueConnection);
    }
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

int DataBaseWork::Batch::sqlIndex(const QString &sql)
{
    // Rows of one writer share their statement text: mostly the same object.
    if (!sqls.isEmpty()) {
        const QString &last = sqls.constLast();
        if (last.size() == sql.size() && (last.constData() == sql.constData() || last == sql))
            return sqls.size() - 1;
    }
    sqls.append(sql);
    return sqls.size() - 1;
}

void DataBaseWork::Batch::swap(Batch &other) noexcept
{
    sqls.swap(other.sqls);
    rows.swap(other.rows);
    values.swap(other.values);
}

void DataBaseWork::Batch::clear()
{
    sqls.clear();
    rows.clear();
    values.clear();
}

bool DataBaseWork::appendText(const QVector<QString> &l)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const bool wasEmpty = m_pending.rows.empty();
    for (const QString &s : l)
        m_pending.rows.push_back({m_pending.sqlIndex(s), -1, 0});
    return wasEmpty;
}

bool DataBaseWork::appendBoundRow(const QString &sql, const QVariantList &values)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const bool wasEmpty = m_pending.rows.empty();
    const size_t offset = m_pending.values.append(values);
    m_pending.rows.push_back({m_pending.sqlIndex(sql), values.size(), offset});
    return wasEmpty;
}

bool DataBaseWork::appendBound(const QString &sql, const QVector<QVariantList> &rows)
{
    std::lock_guard<std::mutex> lk(m_lock);
    const bool wasEmpty = m_pending.rows.empty();
    const int index = m_pending.sqlIndex(sql);
    for (const QVariantList &r : rows) {
        const size_t offset = m_pending.values.append(r);
        m_pending.rows.push_back({index, r.size(), offset});
    }
    return wasEmpty;
}

void DataBaseWork::msgSqlslot(QString str)
{
    appendText({str});
    armTimer();
}

void DataBaseWork::msgSqlListslot(QVector<QString> l)
{
    appendText(l);
    armTimer();
}

void DataBaseWork::msgSqlBoundslot(QString sql, QVariantList values)
{
    appendBoundRow(sql, values);
    armTimer();
}

void DataBaseWork::msgSqlBoundListslot(QString sql, QVector<QVariantList> rows)
{
    appendBound(sql, rows);
    armTimer();
}

void DataBaseWork::timeout()
{
    Batch batch;
    {
        std::lock_guard<std::mutex> l(m_lock);
        if (m_pending.rows.empty())
            return;
        batch.swap(m_pending);
        // The previous batch's storage takes the next rows without growing.
        m_pending.swap(m_spare);
    }
    ydDataBase *db = m_connection.get();
    if (!db)
        return;
    const bool began = db->query()->exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!began)
        qDebug() << "db batch begin:" << db->query()->lastError().text();
    for (const Pending &p : batch.rows) {
        const QString &sql = batch.sqls.at(p.sql);
        if (p.count >= 0)
            db->execBatched(sql, batch.values, p.offset, p.count);
        else
            db->exec(sql);
    }
    if (began && !db->query()->exec(QStringLiteral("COMMIT"))) {
        qDebug() << "db batch commit:" << db->query()->lastError().text();
        db->rollbackOpen();
    }
    batch.clear(); // keeps its storage
    m_spare.swap(batch);
}

// -------------------------------------------------------------- DataBaseWrap

DataBaseWrap::DataBaseWrap()
{
    static const bool types = [] {
        qRegisterMetaType<sqlCallback>("sqlCallback");
        qRegisterMetaType<QVector<QString>>("QVector<QString>");
        qRegisterMetaType<QVector<QVariantList>>("QVector<QVariantList>");
        return true;
    }();
    Q_UNUSED(types);
    m_work = new DataBaseWork;
    m_work->moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, m_work, &DataBaseWork::createTime);
    // Direct: the thread's end runs on the thread itself, after its last job.
    connect(&m_thread, &QThread::finished, m_work, &DataBaseWork::end, Qt::DirectConnection);
    connect(this, &DataBaseWrap::msgSqlsig, m_work, &DataBaseWork::msgSqlslot);
    connect(this, &DataBaseWrap::msgSqlListsig, m_work, &DataBaseWork::msgSqlListslot);
    connect(this, &DataBaseWrap::msgSqlBoundsig, m_work, &DataBaseWork::msgSqlBoundslot);
    connect(this, &DataBaseWrap::msgSqlBoundListsig, m_work, &DataBaseWork::msgSqlBoundListslot);
    connect(this, &DataBaseWrap::armTimersig, m_work, &DataBaseWork::armTimer, Qt::QueuedConnection);
    connect(this, &DataBaseWrap::postSqlsig, m_work, &DataBaseWork::postSqlslot, Qt::QueuedConnection);
}

DataBaseWrap::~DataBaseWrap()
{
    stop();
    // The worker goes here, not at its thread's end: a caller on another
    // thread that found the connection running may post to it until then.
    zez::takeOver(m_work);
    delete m_work;
    qDebug() << "db thread end 22";
}

void DataBaseWrap::stop()
{
    m_thread.quit();
    m_thread.wait();
}

DataBaseWrap *DataBaseWrap::instance(const QString &name)
{
    DataBaseWrap *&w = registry()[name];
    if (!w) {
        w = new DataBaseWrap;
        w->m_work->connectionName = name;
    }
    return w;
}

void DataBaseWrap::release(const QString &name)
{
    auto &reg = registry();
    auto it = reg.find(name);
    if (it == reg.end() || !it.value())
        return;
    DataBaseWrap *w = it.value();
    w->sendSql(sqlCallback());
    reg.erase(it);
    delete w;
}

void DataBaseWrap::setDatabaseKey(const QByteArray &key) { keyStore() = key; }

QByteArray DataBaseWrap::databaseKey() { return keyStore(); }

void DataBaseWrap::setCreateKey(bool on) { m_work->createKey = on ? 1 : 0; }

void DataBaseWrap::setFlushInterval(int ms) { m_work->flushIntervalMs = ms; }

void DataBaseWrap::open(const QString &path)
{
    m_work->path = path;
    m_thread.start(QThread::InheritPriority);
}

void DataBaseWrap::postSql(sqlCallback cb)
{
    if (!m_work->postJob(std::move(cb), [this] { emit postSqlsig(); }))
        qDebug() << "DataBaseWrap::postSql: connection stopped, job dropped" << m_work->connectionName;
}

bool DataBaseWrap::sendSql(sqlCallback cb)
{
    if (QThread::currentThread() == &m_thread) {
        // A blocking job from the database thread itself would wait for
        // itself; run it in place instead.
        qDebug() << "DataBaseWrap::sendSql called on the database thread";
        return m_work->sendSqlslot(cb);
    }
    if (!m_thread.isRunning()) {
        qDebug() << "DataBaseWrap::sendSql: connection not running" << m_work->connectionName;
        return false;
    }
    // The job takes its turn among the queued jobs and answers through the
    // outcome. The caller's callback stays the caller's: the job only points
    // to it, and calls it while the caller waits.
    auto outcome = std::make_shared<BlockingOutcome>();
    auto ticket = std::make_shared<BlockingTicket>(outcome);
    DataBaseWork *work = m_work;
    const sqlCallback *job = &cb;
    if (m_beforeBlockingPost)
        m_beforeBlockingPost();
    // The thread may have ended since the check: the worker then refuses the
    // job, which goes with its ticket at once, and the wait below returns
    // false instead of waiting for a thread that will never take the job.
    if (!m_work->postJob([ticket, work, job](ydDataBase *) { ticket->outcome->finish(work->sendSqlslot(*job)); },
                         [this] { emit postSqlsig(); }))
        qDebug() << "DataBaseWrap::sendSql: connection stopped" << m_work->connectionName;
    ticket.reset();
    return outcome->wait();
}

// Batched statements go straight into the worker's list under its mutex (no
// queued event per row); only the first statement of a batch arms the timer.
void DataBaseWrap::afterAppend(bool wasEmpty)
{
    if (!wasEmpty)
        return;
    if (QThread::currentThread() == &m_thread)
        m_work->armTimer();
    else
        emit armTimersig();
}

void DataBaseWrap::msgSql(const QString &sql) { afterAppend(m_work->appendText({sql})); }

void DataBaseWrap::msgSqlList(const QVector<QString> &l) { afterAppend(m_work->appendText(l)); }

void DataBaseWrap::msgSqlBound(const QString &sql, const QVariantList &values)
{
    afterAppend(m_work->appendBoundRow(sql, values));
}

void DataBaseWrap::msgSqlBoundList(const QString &sql, const QVector<QVariantList> &rows)
{
    afterAppend(m_work->appendBound(sql, rows));
}
