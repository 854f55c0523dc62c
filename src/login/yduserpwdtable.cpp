#include "yduserpwdtable.h"

#include "databasewrap.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

void YdUserPwdTable::deleteAll()
{
    yddb::baseDb()->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("DELETE FROM TUserPwdSecurity")))
            qDebug() << "sql errno:" << q.lastError().text();
    });
}

void YdUserPwdTable::insertAll(const QList<YdUserPwdItem> &list)
{
    yddb::baseDb()->sendSql([list](ydDataBase *db) {
        SqlTransaction tr(db);
        QSqlQuery q(db->database());
        for (const YdUserPwdItem &it : list) {
            q.prepare(QStringLiteral("INSERT INTO TUserPwdSecurity(QuestionID, Answer)VALUES(:QuestionID, :Answer)"));
            q.bindValue(QStringLiteral(":QuestionID"), it.QuestionID);
            q.bindValue(QStringLiteral(":Answer"), it.Answer);
            if (!q.exec())
                qDebug() << "sql errno:" << q.lastError().text();
        }
    });
}

QList<YdUserPwdItem> YdUserPwdTable::getAll()
{
    QList<YdUserPwdItem> out;
    yddb::baseDb()->sendSql([&out](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT QuestionID,Answer FROM TUserPwdSecurity ORDER BY rowid"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next())
            out.append({q.value(0).toInt(), q.value(1).toString()});
    });
    items = out;
    return out;
}
