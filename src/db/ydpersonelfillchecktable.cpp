#include "ydpersonelfillchecktable.h"

#include "databasewrap.h"
#include "dbquery.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void bindInfo(QSqlQuery &q, const FillCheckInfo *i)
{
    q.bindValue(QStringLiteral(":personID"), i->personID);
    q.bindValue(QStringLiteral(":StartTime"), i->StartTime);
    q.bindValue(QStringLiteral(":EndTime"), i->EndTime);
    q.bindValue(QStringLiteral(":MainType"), i->MainType);
    q.bindValue(QStringLiteral(":SubType"), i->SubType);
    q.bindValue(QStringLiteral(":Remark"), i->Remark);
}
} // namespace

bool ydPersonelFillCheckTable::addFillCheckInfos(FillCheckInfo *info)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        qDebug() << "ydPersonelFillCheckTable::addFillCheckInfos" << info->personID;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID,StartTime,EndTime,MainType,SubType,Remark) "
                                 "VALUES(:personID,:StartTime,:EndTime,:MainType,:SubType,:Remark)"));
        bindInfo(q, info);
        ok = q.exec();
        if (!ok) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        info->ID = q.lastInsertId().toInt();
    });
    return ok;
}

void ydPersonelFillCheckTable::modifyFillCheckInfo(QList<FillCheckInfo *> list)
{
    yddb::baseDb()->postSql([list](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TAttendanceFillCheck set personID = :personID,StartTime =:StartTime,EndTime =:EndTime,"
                                 "MainType =:MainType,SubType =:SubType,Remark =:Remark WHERE ID =:ID"));
        for (const FillCheckInfo *i : list) {
            bindInfo(q, i);
            q.bindValue(QStringLiteral(":ID"), i->ID);
            if (!q.exec())
                qDebug() << "sql errno:" << q.lastError().text();
        }
    });
}

void ydPersonelFillCheckTable::deleteFillChecks(const QList<FillCheckInfo *> &list)
{
    QList<qint32> ids;
    for (const FillCheckInfo *i : list)
        ids.append(i->ID);
    yddb::baseDb()->sendSql([&](ydDataBase *db) { yddb::deleteRowsById(db, QStringLiteral("TAttendanceFillCheck"), ids); });
}

void ydPersonelFillCheckTable::getFillChecks(QList<FillCheckInfo *> *out, qint32 personId)
{
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ID, personID, StartTime, EndTime, MainType, SubType, Remark FROM TAttendanceFillCheck "
                                 "WHERE personID = :personID;"));
        q.bindValue(0, personId);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *i = new FillCheckInfo;
            i->ID = q.value(0).toInt();
            i->personID = q.value(1).toInt();
            i->StartTime = q.value(2).toString();
            i->EndTime = q.value(3).toString();
            i->MainType = q.value(4).toString();
            i->SubType = q.value(5).toString();
            i->Remark = q.value(6).toString();
            out->append(i);
        }
    });
}
