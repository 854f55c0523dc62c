#pragma once
// A real alarm database from the template, opened under "Alarm" in a
// temporary folder, a text table whose text N reads "tN", and an environment
// with accounts, a current user and a device tree of our own.

#include "databasewrap.h"
#include "logenv.h"
#include "logsql.h"
#include "test_support.h"
#include "ydlogbaseclass.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace logtest {

class TestLogEnv : public LogEnv {
public:
    bool currentUser(LogUser *user) const override
    {
        if (!hasUser)
            return false;
        *user = user_;
        return true;
    }
    QList<LogUser> accounts() const override { return accounts_; }
    bool hasTree() const override { return tree; }
    bool findGroup(qint64 id, LogGroup *g) const override
    {
        if (!groups.contains(id))
            return false;
        *g = {id, groups.value(id)};
        return true;
    }
    QList<LogChannel> logSearchChannels() const override { return checked; }
    void clearLogSearchChecks() override
    {
        checked.clear();
        ++clears;
    }
    void showMessage(const QString &text, bool success, int, int timeoutMs) override
    {
        toasts << text;
        lastSuccess = success;
        lastTimeout = timeoutMs;
    }

    bool hasUser = true;
    LogUser user_{1, QStringLiteral("admin"), 0};
    QList<LogUser> accounts_{{1, QStringLiteral("admin"), 0}, {2, QStringLiteral("o'neil"), 1}};
    bool tree = true;
    QHash<qint64, QString> groups;
    QList<LogChannel> checked;
    int clears = 0;
    bool confirm(QWidget *, const QString &text, const QString &) override
    {
        questions << text;
        return answer;
    }
    QStringList questions;
    bool answer = false;
    void showWaiting(QWidget *, int seconds) override { waitingSeconds = seconds; ++waits; }
    void hideWaiting() override { --waits; }

    int waits = 0, waitingSeconds = 0;
    QStringList toasts;
    bool lastSuccess = false;
    int lastTimeout = 0;
};

// Collects the QlogEvents posted to it and owns their records.
class LogSink : public QObject {
public:
    ~LogSink() override;
    QList<QList<YdLogBaseClass *>> results;
    // Waits for the next result and returns it.
    QList<YdLogBaseClass *> next();

protected:
    void customEvent(QEvent *e) override;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Commits the batched writes now instead of at the next flush.
    void flush();
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    void exec(const QString &sql, const QVariantList &values = {});
    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong(); }
    // The query plan of a statement, one detail line each.
    QStringList plan(const LogStatement &s);

    yd::test::TempDir dir;
    TestLogEnv env;
};

// Loads a text table whose text N is "tN" (N below 3200).
void loadNumberedTexts(const yd::test::TempDir &dir);

} // namespace logtest
