#include "databasejobs.h"

#include "databasewrap.h"

DatabaseJobRunner databaseJobRunner(const QString &connection)
{
    return [connection](std::function<void(QSqlDatabase &)> job, bool wait) {
        if (!job)
            return;
        sqlCallback cb = [job](ydDataBase *d) {
            QSqlDatabase db = d->database();
            job(db);
        };
        DataBaseWrap *w = DataBaseWrap::instance(connection);
        if (wait)
            w->sendSql(cb);
        else
            w->postSql(cb);
    };
}
