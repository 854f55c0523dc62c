/*
 * Gives the database tests real files and connections and clears shared state around each test. A
 * test copies a template or builds a file, opens it under a connection name, and runs SQL through
 * that connection's wrapper. The names opened are remembered, so TearDown can release them.
 */
#include "db_fixture.h"

#include "dbhooks.h"
#include "ydequipmenttable.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace dbtest {

// The casts go by the class of the event, not its type number. An event of another class is
// dropped and does not count in waitEvents().
void EventSink::customEvent(QEvent *e)
{
    if (auto *d = dynamic_cast<QDataBaseEvent *>(e))
        got.append({int(e->type()), d->status(), d->ok(), d->text(), d->items().size(), 0, {}});
    else if (auto *l = dynamic_cast<QLocalPbDataEvent *>(e))
        got.append({int(e->type()), 0, true, QString(), 0, l->id, l->payload});
}

int runTool(const QString &program, const QStringList &args, QByteArray *out, const QByteArray &input)
{
    QProcess p;
    // Error messages land in `out` too, so a failed assertion can print them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Ends the tool's input; one that reads standard input to its end would otherwise wait for
    // more.
    p.closeWriteChannel();
    p.waitForFinished(20000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString fixtureSql(const QString &name) { return QStringLiteral(ZEZ_DB_FIXTURES "/") + name; }

QString templatePath(const QString &name) { return yd::test::binDir() + QStringLiteral("/sqldatabase/") + name; }

void buildFixture(const QString &sqlFile, const QString &dbPath)
{
    QByteArray out;
    // With -bail the shell stops at the first SQL error and exits non-zero, so a half-built file
    // fails here.
    ASSERT_EQ(runTool(QStringLiteral("sqlite3"),
                      yd::test::sqliteArgs(dbPath, QStringLiteral(".read ") + sqlFile, {QStringLiteral("-bail")}), &out),
              0)
        << out.constData();
}

void DbTest::SetUp()
{
    DataBaseWrap::setDatabaseKey(kKey);
    YdEquipmentTable::setApplicationKey(kAppKey);
    DbHooks::get() = DbHooks();
}

void DbTest::TearDown()
{
    // Runs while `dir` still exists, since members are destroyed after TearDown.
    for (const QString &c : qAsConst(opened))
        DataBaseWrap::release(c);
    opened.clear();
    DbHooks::get() = DbHooks();
}

void DbTest::openFile(const QString &connection, const QString &path, bool createKey)
{
    DataBaseWrap *w = DataBaseWrap::instance(connection);
    // Must come before open(), which uses the setting.
    w->setCreateKey(createKey);
    w->open(path);
    opened << connection;
}

void DbTest::openFromTemplate(const QString &connection, const QString &file)
{
    const QString target = dir.file(file);
    ASSERT_TRUE(QFile::copy(templatePath(file), target)) << templatePath(file).toStdString();
    // QFile::copy takes over the template's permissions, so a copy of a read-only template could
    // not be written.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    openFile(connection, target, connection == QLatin1String("base"));
}

void DbTest::openAll()
{
    openFromTemplate(QStringLiteral("base"), QStringLiteral("base.db"));
    openFromTemplate(QStringLiteral("Alarm"), QStringLiteral("Alarm.db"));
    openFromTemplate(QStringLiteral("Local"), QStringLiteral("Local.db"));
}

QVariant DbTest::scalar(const QString &connection, const QString &sql)
{
    // Filled by reference from the callback, which must have run when sendSql() returns. It stays
    // invalid if the query fails or has no row.
    QVariant v;
    DataBaseWrap::instance(connection)->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec(sql) && q.next())
            v = q.value(0);
    });
    return v;
}

bool DbTest::execOn(const QString &connection, const QString &sql)
{
    bool ok = false;
    DataBaseWrap::instance(connection)->sendSql([&](ydDataBase *db) { ok = db->exec(sql); });
    return ok;
}

bool DbTest::waitEvents(EventSink &sink, int count)
{
    return yd::test::waitUntil([&] { return sink.got.size() >= count; }, 10000);
}

} // namespace dbtest
