/*
 * Runs the import of an older SQLite database into a fresh one, and the first start that builds
 * the main database from a template and a backup. The tests write small databases from SQL, call
 * the import or the start-up step, then query the resulting file through a separate read-only
 * connection. The import reports true both when rows were copied and when the old file could not
 * be opened, and false when copying failed; after a failure the fresh database holds no imported
 * rows. The connection set-up hook is shared state, so a test that sets it has to clear it again.
 */
#include "model_settings.h"
#include "settings_startup.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Builds a database file from SQL statements.
QString makeDatabase(const QString &path, const char *sql)
{
    // sqlite3_open() creates a missing file but not its folder, so callers make the folder first.
    // The handle is closed before returning, which leaves the file free for the code under test.
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return path;
}

// The rows of a query as "a|b" texts, with typeof() markers where asked.
QStringList rows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // A read-only open never creates a file, so querying a path that was not made cannot leave an
    // empty database behind.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // Without this check a NULL would come out as an empty text. The difference
                // matters below: "2||0|n/a" says the name is '' and not NULL.
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    cols.append("NULL");
                else
                    cols.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
            }
            out.append(cols.join('|'));
        }
    } else {
        // The error takes the place of a row, so a failed query shows its message in the
        // comparison instead of passing for an empty result.
        out.append(QString("error: ") + sqlite3_errmsg(db));
    }
    // Finalizing comes before closing, because sqlite3_close() refuses while a statement is still
    // open. A statement that failed to prepare is null, which finalize accepts.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Row 99 marks what came from the template, so tests can tell it from imported rows. The table
// name with a quote inside works only if the import escapes identifiers.
const char *kTemplate =
    "CREATE TABLE TDevice (id INTEGER PRIMARY KEY, name TEXT, port INTEGER, note TEXT DEFAULT 'n/a');"
    "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer);"
    "CREATE TABLE TUserOld (id INTEGER, name TEXT);"
    "CREATE TABLE TPicture (id INTEGER, data BLOB, ratio REAL);"
    "CREATE TABLE \"we\"\"ird\" (v TEXT);"
    "CREATE TABLE TLog (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT);"
    "INSERT INTO TGroup VALUES (99, 'template group', 0);";

TEST(DatabaseImport, CopiesMatchingTablesAndSkipsTheRest)
{
    yd::test::TempDir dir;
    const QString fresh = makeDatabase(dir.file("base.db"), kTemplate);
    const QString old = makeDatabase(dir.file("old.db"),
        "CREATE TABLE TDevice (id INTEGER PRIMARY KEY, name TEXT, port INTEGER);"   // template added 'note'
        "INSERT INTO TDevice VALUES (1, 'nvr', 8000), (2, NULL, NULL);"
        "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer);"
        "INSERT INTO TGroup VALUES (1, 'hall', '7');"
        "CREATE TABLE TUserOld (id INTEGER, name TEXT);"                           // never copied
        "INSERT INTO TUserOld VALUES (5, 'legacy');"
        "CREATE TABLE TOnlyOld2 (x TEXT);"                                          // template lacks it
        "CREATE TABLE TGone (x TEXT); INSERT INTO TGone VALUES ('lost');"
        "CREATE TABLE TPicture (id INTEGER, data BLOB, ratio REAL);"
        "INSERT INTO TPicture VALUES (1, x'00ff00fe', 0.30000000000000004);"
        "CREATE TABLE \"we\"\"ird\" (v TEXT); INSERT INTO \"we\"\"ird\" VALUES ('quoted');"
        "CREATE TABLE TLog (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT);"
        "INSERT INTO TLog (text) VALUES ('a'), ('b');");

    ASSERT_TRUE(Model_Settings::importOldDatabase(fresh, old, true));
    EXPECT_TRUE(QFileInfo::exists(old));   // kept after a successful import

    // The old TDevice has no note column, so the rows take the template's default 'n/a'.
    EXPECT_EQ(rows(fresh, "SELECT id, name, port, note FROM TDevice ORDER BY id"),
              QStringList({"1|nvr|8000|n/a", "2||0|n/a"}));   // null text as '', null INTEGER as 0
    // Lower-case "integer" is bound as text; the column's affinity stores a number.
    EXPECT_EQ(rows(fresh, "SELECT name, level, typeof(level) FROM TGroup ORDER BY id"),
              QStringList({"hall|7|integer", "template group|0|integer"}));
    // Both files have this table and the old one holds a row, so the zero shows it was left out by
    // name and not for want of a match.
    EXPECT_EQ(rows(fresh, "SELECT count(*) FROM TUserOld"), QStringList({"0"}));
    // The blob starts with a zero byte, so copying it as a C string would lose it all. The ratio
    // is one that 15 digits would round to 0.3, making the comparison 0 instead of 1.
    EXPECT_EQ(rows(fresh, "SELECT hex(data), typeof(data), ratio = 0.30000000000000004 FROM TPicture"),
              QStringList({"00FF00FE|blob|1"}));
    EXPECT_EQ(rows(fresh, "SELECT v FROM \"we\"\"ird\""), QStringList({"quoted"}));
    EXPECT_EQ(rows(fresh, "SELECT id, text FROM TLog"), QStringList({"1|a", "2|b"}));
    // A table the template lacks is passed over, not created, and does not fail the import.
    EXPECT_EQ(rows(fresh, "SELECT name FROM sqlite_master WHERE name = 'TGone'"), QStringList());
}

// The first case has a column the template lacks; the second has a name the CHECK refuses.
TEST(DatabaseImport, FailureLeavesNoRowsAndKeepsOldFile)
{
    const struct { const char *name; const char *oldSql; } cases[] = {
        {"column dropped by template",
         "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer, colour TEXT);"
         "INSERT INTO TGroup VALUES (1, 'a', 1, 'red');"},
        {"insert refused",
         "CREATE TABLE TDevice (id INTEGER PRIMARY KEY, name TEXT, port INTEGER, note TEXT);"
         "INSERT INTO TDevice VALUES (1, 'x', 1, ''); "
         "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer);"
         "INSERT INTO TGroup VALUES (3, 'b', 1);"},
    };
    for (const auto &c : cases) {
        yd::test::TempDir dir;
        // No rows are put in here, so any row counted at the end must have come from the import.
        const QString fresh = makeDatabase(dir.file("base.db"),
            "CREATE TABLE TDevice (id INTEGER PRIMARY KEY, name TEXT NOT NULL CHECK (name != 'x'), port INTEGER, note TEXT);"
            "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer);");
        const QString old = makeDatabase(dir.file("old.db"), c.oldSql);
        EXPECT_FALSE(Model_Settings::importOldDatabase(fresh, old, true)) << c.name;
        EXPECT_TRUE(QFileInfo::exists(old)) << c.name;
        // Summing both tables catches a partial copy: in the second case the TGroup row is valid
        // by itself, yet it must not remain once the TDevice row is refused.
        EXPECT_EQ(rows(fresh, "SELECT (SELECT count(*) FROM TDevice) + (SELECT count(*) FROM TGroup)"),
                  QStringList({"0"})) << c.name;
    }
}

// The shipped template already holds rows (the root group and the custom
// group root) that every older installation holds under the same keys: the
// older installation's rows take their place instead of failing the import.
TEST(DatabaseImport, OlderRowsReplaceTemplateRowsOfTheSameKey)
{
    yd::test::TempDir dir;
    const QString fresh = makeDatabase(dir.file("base.db"),
        "CREATE TABLE TGroup (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, parentID INTEGER);"
        "INSERT INTO TGroup VALUES (1, 'root', 0), (2, 'customgroup', 0);"
        "CREATE TABLE TDevice (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, GroupID INTEGER);");
    const QString old = makeDatabase(dir.file("old.db"),
        "CREATE TABLE TGroup (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, parentID INTEGER);"
        "INSERT INTO TGroup VALUES (1, 'root', 0), (2, 'my cameras', 0), (7, 'hall', 1);"
        "CREATE TABLE TDevice (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, GroupID INTEGER);"
        "INSERT INTO TDevice VALUES (3, 'nvr', 7);");

    ASSERT_TRUE(Model_Settings::importOldDatabase(fresh, old, true));
    // Keys 1 and 2 are in both files: 'customgroup' gives way to 'my cameras', and 7 is simply
    // added.
    EXPECT_EQ(rows(fresh, "SELECT ID, Name, parentID FROM TGroup ORDER BY ID"),
              QStringList({"1|root|0", "2|my cameras|0", "7|hall|1"}));
    // The device still points at group 7, which holds only because the import keeps the old keys.
    EXPECT_EQ(rows(fresh, "SELECT ID, Name, GroupID FROM TDevice"), QStringList({"3|nvr|7"}));
}

// Nothing to import counts as success, so the result alone does not tell a caller that rows were
// copied.
TEST(DatabaseImport, UnopenableFilesChangeNothing)
{
    yd::test::TempDir dir;
    const QString fresh = makeDatabase(dir.file("base.db"), kTemplate);
    EXPECT_TRUE(Model_Settings::importOldDatabase(fresh, dir.file("missing.db"), true));
    // sqlite3_open() does not read the file's content, so garbage like this shows up only at the
    // first statement run on it.
    const QString garbage = dir.write("garbage.db", QByteArray(4096, 'Z'));
    EXPECT_TRUE(Model_Settings::importOldDatabase(fresh, garbage, true));
    EXPECT_TRUE(QFileInfo::exists(garbage));
    EXPECT_EQ(rows(fresh, "SELECT count(*) FROM TGroup"), QStringList({"1"}));
    // A connection set-up that refuses (a wrong key) counts as not opening.
    const QString old = makeDatabase(dir.file("old.db"), "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer);"
                                                         "INSERT INTO TGroup VALUES (1, 'a', 1);");
    Model_Settings::setMigrationConnectionSetup([](sqlite3 *) { return false; });
    // EXPECT and not ASSERT: an early return would leave the refusing hook in place for later
    // imports in this process.
    EXPECT_TRUE(Model_Settings::importOldDatabase(fresh, old, true));
    Model_Settings::setMigrationConnectionSetup(nullptr);
    EXPECT_EQ(rows(fresh, "SELECT count(*) FROM TGroup"), QStringList({"1"}));
}

TEST(DatabaseImport, FirstStartMakesDatabaseFromTemplateAndBackup)
{
    yd::test::TempDir dir;
    QDir().mkpath(dir.file("sqldatabase"));
    const QString templ = makeDatabase(dir.file("sqldatabase/base.db"), kTemplate);
    QDir().mkpath(dir.file("backup"));
    // The extra column makes this backup fail to import, as in the failure test above.
    makeDatabase(dir.file("backup/base.db"),
                 "CREATE TABLE TGroup (id INTEGER, name TEXT, level integer, extra TEXT);"   // dropped column
                 "INSERT INTO TGroup VALUES (1, 'a', 1, 'x');");
    const QString db = dir.file("user/base.db");
    QDir().mkpath(dir.file("user"));
    bool made = false;
    // A backup that cannot be imported does not fail the start: the result is still 0.
    ASSERT_EQ(prepareMainDatabase(db, templ, dir.file("backup"), &made), 0);
    EXPECT_TRUE(made);
    // The failed import started again from the template.
    EXPECT_EQ(rows(db, "SELECT id, name FROM TGroup"), QStringList({"99|template group"}));
    EXPECT_TRUE(QFileInfo(db).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFileInfo::exists(dir.file("backup/base.db")));

    ASSERT_EQ(prepareMainDatabase(db, templ, dir.file("backup"), &made), 0);
    // `made` is still true from the first call, so this also shows that the second call writes it
    // when the database already exists.
    EXPECT_FALSE(made);
    // With neither a database nor a template to copy there is nothing to start from, and the
    // backup does not stand in for the template.
    EXPECT_EQ(prepareMainDatabase(dir.file("user/other.db"), dir.file("sqldatabase/none.db"), dir.file("backup")), -1);
}

} // namespace
