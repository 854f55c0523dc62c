#include "ydsystemlogtable.h"

#include "databasewrap.h"
#include "dbrows.h"
#include "device_login_mode.h"
#include "language_text.h"

#include <QSqlQuery>
#include <QHash>
#include <QPair>
#include <QVariant>

#include <array>
#include <memory>

namespace {
const QString kSystemTable = QStringLiteral("TSystemLog");
const QString kSystemColumns = QStringLiteral("ID, UserID, HappenTime, LogType, Content, Comment");
constexpr int kLogout = 2;

int numberFor(int type, const int (&numbers)[8])
{
    return type >= 1 && type <= 7 ? numbers[type] : 0;
}
} // namespace

LogStatement YdSystemLogTable::insertStatement(const YdSystemLog &log)
{
    return {QStringLiteral("INSERT INTO TSystemLog(UserID, HappenTime, LogType, Content, Comment) "
                           "VALUES(?, ?, ?, ?, ?)"),
            {log.userId, log.happenTime, uint(log.logType), log.content, log.comment}};
}

void YdSystemLogTable::insertLog(const YdSystemLog &log)
{
    if (DeviceLoginMode != 0)
        return;
    const LogStatement s = insertStatement(log);
    if (log.logType == kLogout) {
        ydlogsql::alarmConnection()->sendSql([s](ydDataBase *db) {
            if (!db)
                return;
            QSqlQuery q(db->database());
            ydlogsql::execBound(q, s);
        });
        return;
    }
    ydlogsql::alarmConnection()->msgSql(s.sql, s.values);
}

LogStatement YdSystemLogTable::searchStatement(const LogUser *user, int type, const QDateTime &start,
                                               const QDateTime &end)
{
    LogStatement typeCond;
    if (type != SystemLogAllTypes)
        typeCond = {QStringLiteral("LogType = ?"), {type}};
    return ydlogsql::selectStatement(
        kSystemTable, kSystemColumns, {ydlogsql::userCondition(user), typeCond, ydlogsql::timeCondition(start, end)});
}

void YdSystemLogTable::searchLogs(const LogUser *user, int type, const QDateTime &start, const QDateTime &end,
                                  QObject *receiver)
{
    const QHash<qint64, QString> users = ydlogsql::accountNames();
    // Rows of one type by one user carry the same texts: each is made once
    // per search and shared by the records (a search of one type gives
    // hundreds of rows that differ only in time).
    struct Texts {
        QString type, description;
        bool made = false;
    };
    struct Named {
        QString userName, description;
    };
    ydlogsql::postSearch(searchStatement(user, type, start, end), receiver,
                         [users, texts = std::make_shared<std::array<Texts, 256>>(),
                          named = std::make_shared<QHash<QPair<qint64, int>, Named>>()](const DbRow &q) {
        auto *r = new YdSystemLog;
        r->userId = q.integer(1);
        r->happenTime = q.text(2);
        r->logType = quint8(q.integer(3));
        r->content = quint32(q.integer(4));
        r->comment = q.text(5);
        Texts &t = (*texts)[r->logType];
        if (!t.made) {
            t.type = typeText(r->logType);
            t.description = descriptionText(r->logType);
            t.made = true;
        }
        r->typeText = t.type;
        const QPair<qint64, int> key(r->userId, r->logType);
        auto n = named->find(key);
        if (n == named->end()) {
            const QString name = users.value(r->userId);
            n = named->insert(key, {name, name + QStringLiteral(": ") + t.description});
        }
        r->userName = n->userName;
        r->description = !r->comment.isEmpty() ? r->comment : n->description;
        return r;
    });
}

QString YdSystemLogTable::typeText(int type)
{
    static const int numbers[8] = {0, 683, 684, 685, 2166, 369, 707, 631};
    const int n = numberFor(type, numbers);
    return n ? languageText(n) : QString();
}

QString YdSystemLogTable::descriptionText(int type)
{
    static const int numbers[8] = {0, 2160, 686, 685, 2166, 679, 476, 0};
    const int n = numberFor(type, numbers);
    return n ? languageText(n) : QString();
}

void YdSystemLogTable::deleteBefore(const QDateTime &time) { ydlogsql::postDeleteBefore(kSystemTable, time); }

void YdSystemLogTable::deleteByUser(qint64 userId) { ydlogsql::sendDeleteByUser(kSystemTable, userId); }
