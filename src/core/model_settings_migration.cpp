// Taking over an older installation's settings and main database.
#include "model_settings.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

bool Model_Settings::importOldIni(const QString &newIniPath, const QString &oldIniPath, bool deleteOld)
{
    if (!QFile::exists(oldIniPath))
        return true;
    {
        QSettings newIni(newIniPath, QSettings::IniFormat);
        QSettings oldIni(oldIniPath, QSettings::IniFormat);
        const QStringList newKeys = newIni.allKeys();
        QStringList oldKeys = oldIni.allKeys();

        const QString languageKey = QStringLiteral("function-customize/LanguageCurrent");
        if (oldIni.contains(languageKey)) {
            bool ok = false;
            unsigned mask = newIni.value("function-customize/LanguageMask", 1).toUInt(&ok);
            if (!ok)
                mask = 0;
            unsigned oldLanguage = oldIni.value(languageKey, 1).toUInt(&ok);
            if (!ok)
                oldLanguage = 0;
            if (mask & oldLanguage)
                newIni.setValue(languageKey, oldLanguage);
        }
        for (const QString &key : newKeys)
            oldKeys.removeAll(key);
        for (const QString &key : oldKeys)
            newIni.setValue(key, oldIni.value(key));
        newIni.sync();
    }
    if (deleteOld)
        QFile::remove(oldIniPath);
    return true;
}

// ---------------------------------------------------------------- database

#include <QFileInfo>
#include <QMutex>
#include <QtDebug>

#include <sqlite3.h>

#include <functional>

namespace {

std::function<bool(sqlite3 *)> &connectionSetup()
{
    static std::function<bool(sqlite3 *)> setup;
    return setup;
}

QMutex &setupMutex()
{
    static QMutex m;
    return m;
}

// A name inside double quotes, safe in any statement.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

class Statement {
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), text.size(), &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

struct ColumnInfo {
    QStringList names;
    QStringList types;
};

bool readColumns(sqlite3 *db, const QString &table, ColumnInfo *out)
{
    Statement info(db, "PRAGMA table_info(" + quoted(table) + ")");
    if (!info.ok())
        return false;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        out->names.append(columnText(info.get(), 1));
        out->types.append(columnText(info.get(), 2));
    }
    return rc == SQLITE_DONE;
}

bool execute(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens `path` and checks that it reads as a database (a damaged or foreign
// file opens lazily and fails only at the first statement).
sqlite3 *openDatabase(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::function<bool(sqlite3 *)> setup;
    {
        QMutexLocker lock(&setupMutex());
        setup = connectionSetup();
    }
    if ((setup && !setup(db)) || !execute(db, "SELECT count(*) FROM sqlite_master")) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool listTables(sqlite3 *db, QStringList *out)
{
    Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    if (!list.ok())
        return false;
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW)
        out->append(columnText(list.get(), 0));
    return rc == SQLITE_DONE;
}

} // namespace

void Model_Settings::setMigrationConnectionSetup(std::function<bool(sqlite3 *)> setup)
{
    QMutexLocker lock(&setupMutex());
    connectionSetup() = std::move(setup);
}

bool copyTableRows(sqlite3 *oldDb, sqlite3 *newDb, const QString &table)
{
    ColumnInfo oldColumns, newColumns;
    if (!readColumns(oldDb, table, &oldColumns) || !readColumns(newDb, table, &newColumns))
        return false;
    if (oldColumns.names.isEmpty())
        return false;

    QStringList quotedNames;
    for (const QString &c : oldColumns.names)
        quotedNames.append(quoted(c));
    QStringList marks;
    for (int i = 0; i < oldColumns.names.size(); ++i)
        marks.append("?");

    // The template ships rows of its own (the root group, the custom-group
    // root) under keys that every older installation uses as well: the older
    // installation's row is the operator's and takes the template row's place.
    QString insert = "INSERT OR REPLACE INTO " + quoted(table);
    if (oldColumns.names != newColumns.names) {
        for (const QString &c : oldColumns.names)
            if (!newColumns.names.contains(c))
                return false;   // the new table dropped a column: rows would lose data
        insert += " (" + quotedNames.join(", ") + ")";
    }
    insert += " VALUES (" + marks.join(", ") + ")";

    Statement select(oldDb, "SELECT " + quotedNames.join(", ") + " FROM " + quoted(table));
    Statement write(newDb, insert);
    if (!select.ok() || !write.ok())
        return false;

    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_reset(write.get());
        sqlite3_clear_bindings(write.get());
        for (int i = 0; i < oldColumns.names.size(); ++i) {
            const int type = sqlite3_column_type(select.get(), i);
            if (oldColumns.types.at(i) == QLatin1String("INTEGER")) {
                sqlite3_bind_int64(write.get(), i + 1,
                                   type == SQLITE_NULL ? 0 : sqlite3_column_int64(select.get(), i));
            } else if (type == SQLITE_BLOB) {
                // Pictures and keys must arrive byte for byte, not as text.
                sqlite3_bind_blob(write.get(), i + 1, sqlite3_column_blob(select.get(), i),
                                  sqlite3_column_bytes(select.get(), i), SQLITE_TRANSIENT);
            } else if (type == SQLITE_FLOAT) {
                // Full precision: the text form would keep only 15 digits.
                sqlite3_bind_double(write.get(), i + 1, sqlite3_column_double(select.get(), i));
            } else {
                const QByteArray text = type == SQLITE_NULL ? QByteArray()
                                                            : columnText(select.get(), i).toUtf8();
                sqlite3_bind_text(write.get(), i + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            return false;
    }
    return rc == SQLITE_DONE;
}

bool Model_Settings::importOldDatabase(const QString &newDbPath, const QString &oldDbPath, bool deleteOld)
{
    // An older installation's rows are the operator's only copy: the old file
    // is never deleted here, also not when the import fails (it stays in the
    // backup folder, and a later first start does not import it again because
    // the new database then exists).
    Q_UNUSED(deleteOld);
    if (!QFileInfo::exists(oldDbPath))
        return true;

    sqlite3 *oldDb = openDatabase(oldDbPath, SQLITE_OPEN_READONLY);
    sqlite3 *newDb = openDatabase(newDbPath, SQLITE_OPEN_READWRITE);
    auto closeBoth = [&] {
        sqlite3_close(oldDb);
        sqlite3_close(newDb);
    };
    if (!oldDb || !newDb) {
        qWarning() << "older database not imported, it could not be opened:" << oldDbPath << newDbPath;
        closeBoth();
        return true;
    }

    QStringList oldTables, newTables;
    if (!listTables(oldDb, &oldTables) || !listTables(newDb, &newTables)) {
        closeBoth();
        return false;
    }
    QStringList toCopy;
    for (const QString &t : oldTables) {
        if (t.startsWith(QLatin1String("sqlite_")))   // SQLite's own tables
            continue;
        if (t.contains(QLatin1String("old"), Qt::CaseInsensitive))
            continue;
        toCopy.append(t);
    }

    // One transaction: all rows or none, and no sync per row.
    if (!execute(newDb, "BEGIN IMMEDIATE")) {
        closeBoth();
        return false;
    }
    for (const QString &table : toCopy) {
        if (!newTables.contains(table))
            continue;
        if (!copyTableRows(oldDb, newDb, table)) {
            qWarning() << "older database not imported: table" << table << "could not be copied;"
                       << oldDbPath << "is kept";
            execute(newDb, "ROLLBACK");
            closeBoth();
            return false;
        }
    }
    const bool committed = execute(newDb, "COMMIT");
    if (!committed)
        execute(newDb, "ROLLBACK");
    closeBoth();
    return committed;
}
