/*
 * Gives each log test a fresh copy of the template alarm database under the connection name
 * "Alarm" and removes that connection afterwards. Tests write and read through jobs run on this
 * same connection, and collect posted search results in a LogSink.
 */
#include "log_fixture.h"

#include "databasewrap.h"
#include "device_login_mode.h"
#include "language_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

namespace logtest {

LogSink::~LogSink()
{
    for (auto &l : results)
        qDeleteAll(l);
}

void LogSink::customEvent(QEvent *e)
{
    if (e->type() == QlogEvent::kType)
        results << static_cast<QlogEvent *>(e)->logs;
}

// Counts from the moment of the call: a result that was already there does not satisfy it. The
// records stay with the sink, so callers must not delete them. After a timeout the test is marked
// failed and the list is empty.
QList<YdLogBaseClass *> LogSink::next()
{
    const int n = results.size();
    EXPECT_TRUE(yd::test::waitUntil([&] { return results.size() > n; }));
    return results.size() > n ? results.last() : QList<YdLogBaseClass *>();
}

void loadNumberedTexts(const yd::test::TempDir &dir)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
    for (int i = 0; i < 4000; ++i) // past the last text number
        xml += "<string>t" + QByteArray::number(i) + "</string>\n";
    xml += "</resources>\n";
    loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
}

void LogTest::SetUp()
{
    DeviceLoginMode = 0;
    LogEnv::install(&env);
    loadNumberedTexts(dir);
    const QString target = dir.file(QStringLiteral("Alarm.db"));
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/Alarm.db"), target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
    w->setCreateKey(false);
    w->open(target);
}

void LogTest::TearDown()
{
    DataBaseWrap::release(QStringLiteral("Alarm"));
    LogEnv::install(nullptr);
    DeviceLoginMode = 0;
    // Delivers events still queued, so that they do not run into the next test.
    QCoreApplication::sendPostedEvents();
}

void LogTest::flush() { ydlogsql::alarmConnection()->sendSql({}); }

QVariant LogTest::scalar(const QString &sql, const QVariantList &values)
{
    QVariant v;
    ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (ydlogsql::execBound(q, {sql, values}) && q.next())
            v = q.value(0);
    });
    return v;
}

void LogTest::exec(const QString &sql, const QVariantList &values)
{
    // Stays false when the job never runs, so that counts as a failure too.
    bool ok = false;
    ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        ok = ydlogsql::execBound(q, {sql, values});
    });
    ASSERT_TRUE(ok) << sql.toStdString();
}

QStringList LogTest::plan(const LogStatement &s)
{
    QStringList lines;
    ydlogsql::alarmConnection()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (ydlogsql::execBound(q, {QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.values}))
            while (q.next())
                lines << q.value(3).toString();
    });
    // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the readable detail.
    return lines;
}

} // namespace logtest
