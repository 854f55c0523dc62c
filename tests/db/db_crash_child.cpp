// Writes numbered batches of rows through the batched writer of the "base"
// connection, announcing each batch on stdout once its flush returned, until
// it is killed. Usage: db_crash_child <database file>; key in ZEZ_TEST_DB_KEY.
#include "databasewrap.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    DataBaseWrap::setDatabaseKey(qgetenv("ZEZ_TEST_DB_KEY"));
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("base"));
    w->open(QString::fromLocal8Bit(argv[1]));
    int next = 0;
    const bool ready = w->sendSql([&next](ydDataBase *db) {
        if (!db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS batch_rows(batch INTEGER, n INTEGER, payload TEXT)")))
            throw 1;
        QSqlQuery q(db->database());
        if (q.exec(QStringLiteral("SELECT coalesce(max(batch), 0) FROM batch_rows")) && q.next())
            next = q.value(0).toInt() + 1;
    });
    if (!ready || next == 0)
        return 3;
    const QString payload(100, QLatin1Char('p'));
    for (int b = next;; ++b) {
        QVector<QVariantList> rows;
        for (int n = 0; n < 200; ++n)
            rows.append({b, n, payload});
        w->msgSqlBoundList(QStringLiteral("INSERT INTO batch_rows VALUES(?, ?, ?)"), rows);
        w->sendSql(sqlCallback()); // flush now
        std::printf("%d\n", b);
        std::fflush(stdout);
    }
}
