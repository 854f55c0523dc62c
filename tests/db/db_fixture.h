#pragma once
// Real database files in a temporary folder, opened through the program's
// own connections; released at the end of each test.

#include "databasewrap.h"
#include "dbevents.h"
#include "test_support.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace dbtest {

constexpr const char *kKey = "TestKey0123456789abc"; // 20 printable characters
constexpr const char *kAppKey = "0123456789abcdef";    // 16 bytes

// Collects the events posted to it.
class EventSink : public QObject {
public:
    struct Got {
        int type, status;
        bool ok;
        QString text;
        int items;
        qint64 id;
        QVariant payload;
    };
    QList<Got> got;

protected:
    void customEvent(QEvent *e) override;
};

// Runs a command line tool; returns exit code, output in `out`.
int runTool(const QString &program, const QStringList &args, QByteArray *out, const QByteArray &input = {});
// Builds a plain database file from an SQL file with the sqlite3 shell.
void buildFixture(const QString &sqlFile, const QString &dbPath);
QString fixtureSql(const QString &name);
QString templatePath(const QString &name);

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies the template and opens the connection (base is encrypted on open).
    void openFromTemplate(const QString &connection, const QString &file);
    void openFile(const QString &connection, const QString &path, bool createKey = false);
    void openAll();
    // One value of a query run on a connection's thread.
    QVariant scalar(const QString &connection, const QString &sql);
    bool execOn(const QString &connection, const QString &sql);
    bool waitEvents(EventSink &sink, int count);

    yd::test::TempDir dir;
    QStringList opened;
};

} // namespace dbtest
