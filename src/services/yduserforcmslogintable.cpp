#include "yduserforcmslogintable.h"

#include <QSqlQuery>
#include <QVariant>

YdUserForCMSLoginTable::YdUserForCMSLoginTable(DatabaseJobRunner runner, QObject *parent)
    : QObject(parent), m_runner(std::move(runner))
{
}

bool YdUserForCMSLoginTable::removeUserOn(QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    q.prepare("DELETE FROM TUserForCMSLogin WHERE Name = :Name");
    q.bindValue(":Name", name);
    return q.exec();
}

void YdUserForCMSLoginTable::removeUser(const QString &name)
{
    if (!m_runner)
        return;
    const QString copy = name;
    m_runner([copy](QSqlDatabase &db) { removeUserOn(db, copy); }, false);
}
