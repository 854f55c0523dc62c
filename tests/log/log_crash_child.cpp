// Writes numbered rounds of log entries through the program's log writer
// until it is killed: per round one system entry, one group operation entry
// and an alarm storm of channel alarm entries, queued on the batched writer
// of the "Alarm" connection, then flushed. Announces "at queued N" when a
// round is queued, "at flushing N" before its flush and "saved N" once the
// flush returned. The alarm database is made from its template when missing,
// as at a first start.
// Usage: log_crash_child <alarm database> <alarm rows per round>
#include "databasewrap.h"
#include "logenv.h"
#include "ydalarmlogtable.h"
#include "ydlog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>

namespace {
class ChildLogEnv : public LogEnv {
public:
    bool currentUser(LogUser *user) const override
    {
        *user = {1, QStringLiteral("admin"), 0};
        return true;
    }
};

void say(const char *what, int round)
{
    std::printf("%s %d\n", what, round);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int stormRows = QByteArray(argv[2]).toInt();
    if (!QFileInfo::exists(path)
        && !QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/sqldatabase/Alarm.db"), path))
        return 3;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ChildLogEnv env;
    LogEnv::install(&env);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
    w->setCreateKey(false);
    w->open(path);
    int next = 0;
    if (!w->sendSql([&next](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(QStringLiteral("SELECT coalesce(max(GroupID), 0) FROM TOperationLog")) && q.next())
                next = q.value(0).toInt() + 1;
        })
        || next == 0)
        return 4;
    YdLog *log = YdLog::instance();
    const QDateTime at = QDateTime::currentDateTime();
    for (int round = next;; ++round) {
        const QString text = QStringLiteral("round %1").arg(round);
        log->writeSystemLog(SystemLogType::LogBackup, text);
        log->logGroupModify(LogGroup{round, text});
        say("at queued", round);
        QList<LogStatement> storm;
        for (int n = 0; n < stormRows; ++n)
            storm << log->buildAlarmLog(0, LogChannel{n, round, round, text}, at);
        YdAlarmLogTable::postAlarmDbJob(storm);
        say("at flushing", round);
        w->sendSql({});
        say("saved", round);
    }
}
