#include "ydpersonelfillchecktable.h"

#include "databasewrap.h"
#include "dbquery.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace {

void bindInfo(QSqlQuery &q, const YdFillCheckInfo &i)
{
    q.bindValue(QStringLiteral(":personID"), i.personId);
    q.bindValue(QStringLiteral(":StartTime"), i.startTime);
    q.bindValue(QStringLiteral(":EndTime"), i.endTime);
    q.bindValue(QStringLiteral(":MainType"), i.mainType);
    q.bindValue(QStringLiteral(":SubType"), i.subType);
    q.bindValue(QStringLiteral(":Remark"), i.remark);
}
} // namespace

bool ydPersonelFillCheckTable::addFillCheckInfos(YdFillCheckInfo *info)
{
    // An entry of no stored person would belong to nobody and never show.
    if (info->personId <= 0)
        return false;
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        qDebug() << "ydPersonelFillCheckTable::addFillCheckInfos" << info->personId;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TAttendanceFillCheck(personID,StartTime,EndTime,MainType,SubType,Remark) "
                                 "VALUES(:personID,:StartTime,:EndTime,:MainType,:SubType,:Remark)"));
        bindInfo(q, *info);
        ok = q.exec();
        if (!ok) {
            qDebug() << "ydPersonelFillCheckTable::addFillCheckInfos sql errno:" << q.lastError().text();
            return;
        }
        info->id = q.lastInsertId().toInt();
    });
    return ok;
}

void ydPersonelFillCheckTable::modifyFillCheckInfo(const QList<YdFillCheckInfo *> &list)
{
    QVector<YdFillCheckInfo> copies;
    copies.reserve(list.size());
    for (const YdFillCheckInfo *i : list)
        copies.append(*i);
    yddb::baseDb()->postSql([copies](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TAttendanceFillCheck set personID = :personID,StartTime =:StartTime,EndTime =:EndTime,"
                                 "MainType =:MainType,SubType =:SubType,Remark =:Remark WHERE ID =:ID"));
        for (const YdFillCheckInfo &i : copies) {
            bindInfo(q, i);
            q.bindValue(QStringLiteral(":ID"), i.id);
            if (!q.exec()) {
                qDebug() << "ydPersonelFillCheckTable::modifyFillCheckInfo sql errno:" << q.lastError().text();
                // Half an edit would leave a person's entries in a state the
                // operator never saw.
                t.rollback();
                return;
            }
        }
    });
}

bool ydPersonelFillCheckTable::deleteFillCheckInfos(const QList<YdFillCheckInfo *> &list)
{
    QList<int> ids;
    for (const YdFillCheckInfo *i : list)
        ids.append(i->id);
    bool ok = true;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (db)
            ok = yddb::deleteRowsById(db, QStringLiteral("TAttendanceFillCheck"), ids);
    });
    return ok;
}

void ydPersonelFillCheckTable::getFillChecks(QList<YdFillCheckInfo *> *out, int personId)
{
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ID, personID, StartTime, EndTime, MainType, SubType, Remark FROM TAttendanceFillCheck "
                                 "WHERE personID = :personID;"));
        q.bindValue(0, personId);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *i = new YdFillCheckInfo;
            i->id = q.value(0).toInt();
            i->personId = q.value(1).toInt();
            i->startTime = q.value(2).toString();
            i->endTime = q.value(3).toString();
            i->mainType = q.value(4).toString();
            i->subType = q.value(5).toString();
            i->remark = q.value(6).toString();
            out->append(i);
        }
    });
}
