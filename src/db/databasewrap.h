#pragma once
// Named database connections, each with its own worker thread on which all
// SQL of that connection runs: queued jobs, blocking jobs and batched writes
// that are committed together every flush period.

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QVariantList>
#include <QVector>
#include "thread_handover.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "boundrows.h"

class ydDataBase;
class QTimer;
class SqlCipherDriver;
struct sqlite3;
struct sqlite3_stmt;

using sqlCallback = std::function<void(ydDataBase *)>;
Q_DECLARE_METATYPE(sqlCallback)

class DbRow; // dbrows.h

// One connection; lives on its worker thread.
class ydDataBase {
public:
    ydDataBase() = default;
    ~ydDataBase();
    ydDataBase(const ydDataBase &) = delete;
    ydDataBase &operator=(const ydDataBase &) = delete;

    void setCredentials(const QString &user, const QString &password);
    // Opens `path` under the Qt connection `name`. Encrypted connections use
    // the database key as password; `createKey` encrypts a plain file first.
    bool open(const QString &name, const QString &path, bool createKey, bool encrypted);

    // Runs one statement on the shared query; false (and logged) on an error.
    bool exec(const QString &sql);
    // Runs one statement with bound values through a cached prepared query.
    bool execBound(const QString &sql, const QVariantList &values);
    // The same for a row of a batch flush, its `count` values encoded in
    // `values` from `offset`: straight on the engine's own prepared
    // statement, kept across rows and batches (no query object, no copy per
    // row). Values bind as in execBound.
    bool execBatched(const QString &sql, const BoundRows &values, size_t offset, int count);
    // Runs a SELECT with bound values (bound as in execBound) and hands each
    // row to `row` while it is stepped. The statement is prepared once per
    // text and kept on the connection, reset (its read lock released) when
    // the rows are done. False, logged, when it cannot be prepared or a step
    // fails; the rows handed over before a failure stay handed over.
    bool selectRows(const QString &sql, const QVariantList &values, const std::function<void(const DbRow &)> &row);

    QSqlDatabase database() const { return m_db; }
    // The shared query of exec(); never null (an inert query when the open
    // failed, so table code fails softly).
    QSqlQuery *query() { return m_query.get(); }
    bool isOpen() const;
    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // Rolls back an open transaction (after a failed job).
    void rollbackOpen();
    QString lastErrorText() const { return m_lastError; }
    const QString &connectionName() const { return m_name; }

private:
    QString m_name, m_user, m_password;
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_query;
    QHash<QString, QSqlQuery> m_prepared;
    SqlCipherDriver *m_driver = nullptr;
    QHash<QString, sqlite3_stmt *> m_batchStatements;
    // The statement of the previous batched row: rows of one writer share
    // their statement text, so the lookup is mostly a pointer comparison.
    QString m_lastBatchSql;
    sqlite3_stmt *m_lastBatchStatement = nullptr;
    QHash<QString, sqlite3_stmt *> m_selectStatements;
    QString m_lastError;
    void finalizeBatchStatements();
    void finalizeSelectStatements();
    // A prepared statement for `sql` (one statement, no trailing text), or
    // null with m_lastError set.
    sqlite3_stmt *prepareOne(sqlite3 *conn, const QString &sql);
};

// Scoped BEGIN IMMEDIATE ... COMMIT. Statements that fail inside the scope do
// not prevent the COMMIT of those that succeeded; an exception that leaves
// the scope rolls the whole transaction back instead.
class SqlTransaction {
public:
    explicit SqlTransaction(ydDataBase *db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;
    bool began() const { return m_began; }
    // Ends the scope early: COMMIT; false when it failed (then rolled back).
    bool commit();
    // Ends the scope early: nothing of it is kept.
    void rollback();

private:
    ydDataBase *m_db;
    bool m_began = false;
    int m_exceptions;
};

class DataBaseWork : public QObject {
    Q_OBJECT
public:
    DataBaseWork();
    ~DataBaseWork() override;

    QString connectionName;
    QString path;
    int createKey = 0;
    int flushIntervalMs = 5000;
    ydDataBase *connection() const { return m_connection.get(); }
    // Runs a job; false when it threw (an open transaction is rolled back).
    bool runJob(const sqlCallback &cb);
    // Appends batched statements from any thread; true when the batch was
    // empty before (the flush timer then has to be armed).
    bool appendText(const QVector<QString> &l);
    bool appendBound(const QString &sql, const QVector<QVariantList> &rows);
    bool appendBoundRow(const QString &sql, const QVariantList &values);
    // Files a queued job from any thread; `ask` (called under the same lock)
    // queues the call that runs it, so jobs run in the order they came.
    // False, the job gone unrun, once the worker has ended.
    bool postJob(sqlCallback cb, const std::function<void()> &ask);
    // The end of the worker's thread, on that thread: the jobs still waiting
    // go unrun and later ones are refused, the connection closes. The worker
    // itself stays until its wrapper goes.
    void end();

public slots:
    void createTime();
    void timeout();
    // Runs the oldest job of postJob(), one per queued call.
    void postSqlslot();
    // Runs a blocking job on the worker's thread, or with an empty callback
    // flushes the batch; false when the job threw.
    bool sendSqlslot(const sqlCallback &cb);
    void msgSqlslot(QString str);
    void msgSqlListslot(QVector<QString> l);
    void msgSqlBoundslot(QString sql, QVariantList values);
    void msgSqlBoundListslot(QString sql, QVector<QVariantList> rows);
    void armTimer();

private:
    struct Pending {
        int sql;       // index into the batch's statement texts
        int count;     // number of bound values; -1: plain SQL text
        size_t offset; // where the bound values start
    };
    // Statements waiting for the next flush, in the order they came.
    struct Batch {
        QVector<QString> sqls;
        std::vector<Pending> rows;
        BoundRows values;
        // The index of `sql` in sqls, added when it is not the last one.
        int sqlIndex(const QString &sql);
        void swap(Batch &other) noexcept;
        void clear();
    };
    Batch m_pending;
    Batch m_spare; // the last batch's emptied storage, for the next one
    QTimer *m_flushTimer = nullptr;
    std::unique_ptr<ydDataBase> m_connection;
    // A standard mutex, not a QMutex: a QMutex that two threads contend for
    // waits inside Qt, where the thread sanitizer cannot see it.
    std::mutex m_lock;
    // Queued jobs wait here rather than in Qt's copy of a signal argument:
    // its lock is one the thread sanitizer sees.
    zez::JobMailbox<sqlCallback> m_jobs;
};

class DataBaseWrap : public QObject {
    Q_OBJECT
public:
    // The wrapper registered under `name`, created (not running) when absent.
    static DataBaseWrap *instance(const QString &name);
    // Flushes, stops and forgets the named connection.
    static void release(const QString &name);
    // The key of encrypted connections (a per-installation secret, never a
    // constant of the code) and which connection names are encrypted.
    static void setDatabaseKey(const QByteArray &key);
    static QByteArray databaseKey();
    static bool isEncryptedName(const QString &name) { return name == QLatin1String("base"); }

    // Ends the connection's thread, the batch unflushed (release() flushes
    // first). Blocking jobs asked for afterwards, and those still waiting,
    // answer false; queued ones are dropped.
    void stop();
    // Called by sendSql() on its caller's thread between its check that the
    // connection runs and the post of the job: a test stops the connection
    // there. Set it before other threads use the connection.
    void setBeforeBlockingPost(std::function<void()> hook) { m_beforeBlockingPost = std::move(hook); }

    void setCreateKey(bool on);
    // Flush period of batched statements (5000 ms); set before open().
    void setFlushInterval(int ms);
    void open(const QString &path);
    bool isRunning() const { return m_thread.isRunning(); }

    // Queued job; returns at once.
    void postSql(sqlCallback cb);
    // Blocking job: waits until it ran. An empty callback flushes the batch.
    // Returns false when the job threw (its transaction is rolled back) or
    // the connection is not running.
    bool sendSql(sqlCallback cb);
    // Batched statements, committed together at the next flush.
    void msgSql(const QString &sql);
    void msgSqlList(const QVector<QString> &l);
    // Batched statement with bound values (for rows that carry outside text).
    void msgSqlBound(const QString &sql, const QVariantList &values);
    void msgSql(const QString &sql, const QVariantList &values) { msgSqlBound(sql, values); }
    void msgSqlBoundList(const QString &sql, const QVector<QVariantList> &rows);

    ~DataBaseWrap() override;

signals:
    void postSqlsig();
    void msgSqlsig(QString sql);
    void msgSqlListsig(QVector<QString> l);
    void msgSqlBoundsig(QString sql, QVariantList values);
    void msgSqlBoundListsig(QString sql, QVector<QVariantList> rows);
    void armTimersig();

private:
    void afterAppend(bool wasEmpty);
    DataBaseWrap();
    QThread m_thread;
    // Lives until the wrapper goes, also after its thread has ended: a caller
    // on another thread may still reach it then.
    DataBaseWork *m_work;
    std::function<void()> m_beforeBlockingPost;
};

namespace yddb {
// The connections of the three databases.
inline DataBaseWrap *baseDb() { return DataBaseWrap::instance(QStringLiteral("base")); }
inline DataBaseWrap *alarmDb() { return DataBaseWrap::instance(QStringLiteral("Alarm")); }
inline DataBaseWrap *localDb() { return DataBaseWrap::instance(QStringLiteral("Local")); }
} // namespace yddb
