#include "ydpersonnelmanagementtable.h"

#include "databasewrap.h"
#include "dbevents.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

void bindPerson(QSqlQuery &q, const YdPersonRecord *p)
{
    q.bindValue(QStringLiteral(":FACENAME"), p->faceName);
    q.bindValue(QStringLiteral(":GRPID"), p->groupId);
    q.bindValue(QStringLiteral(":SEX"), p->sex);
    q.bindValue(QStringLiteral(":AGE"), p->age);
    q.bindValue(QStringLiteral(":IDCODE"), p->idCode);
    q.bindValue(QStringLiteral(":PHONE"), p->phone);
    q.bindValue(QStringLiteral(":FEATURE"), p->feature);
    q.bindValue(QStringLiteral(":FTVERION"), p->featureVersion);
    q.bindValue(QStringLiteral(":DeviceID"), p->deviceId);
    q.bindValue(QStringLiteral(":FACEID"), p->faceId);
}

const char *const kPersonUpdate = "UPDATE TPersonnelManagement SET FACENAME = :FACENAME,GRPID = :GRPID,SEX = :SEX,AGE = :AGE,"
                            "IDCODE = :IDCODE,PHONE = :PHONE,FEATURE = :FEATURE,FTVERION = :FTVERION,DeviceID = :DeviceID,"
                            "FACEID = :FACEID WHERE ID = :ID";
} // namespace

void YdPersonnelManagementTable::loadPersonnel(PersonMap *map, QObject *receiver, int deviceId)
{
    yddb::baseDb()->postSql([map, receiver, deviceId](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ID, FACENAME, GRPID, SEX, AGE, IDCODE, PHONE, FEATURE, FTVERION, DeviceID, FACEID "
                                 "FROM TPersonnelManagement WHERE DeviceID = :dev"));
        q.bindValue(0, deviceId);
        const bool ok = q.exec();
        while (ok && q.next()) {
            auto *p = new YdPersonRecord;
            p->ID = q.value(0).toInt();
            p->faceName = q.value(1).toString();
            p->groupId = q.value(2).toInt();
            p->sex = q.value(3).toInt();
            p->age = q.value(4).toInt();
            p->idCode = q.value(5).toString();
            p->phone = q.value(6).toString();
            p->feature = q.value(7).toString();
            p->featureVersion = q.value(8).toInt();
            p->deviceId = q.value(9).toInt();
            p->faceId = q.value(10).toInt();
            map->insert(p->faceId, p); // a later row of the same face replaces the earlier
        }
        postDataBaseEvent(DbEventType::GroupChannels, DbStatus::Loaded, ok, receiver);
    });
}

bool YdPersonnelManagementTable::modifyPersonnel(YdPersonRecord *person)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QString::fromLatin1(kPersonUpdate));
        bindPerson(q, person);
        q.bindValue(QStringLiteral(":ID"), person->ID);
        ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

bool YdPersonnelManagementTable::updataPerSonnelInfo(const QList<YdPersonRecord *> &inserted,
                                                     const QList<YdPersonRecord *> &modified,
                                                     const QList<YdPersonRecord *> &removed)
{
    bool ok = true;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        SqlTransaction t(db);
        auto fail = [&](const QSqlQuery &q) {
            qDebug() << "sql errno:" << q.lastError().text();
            ok = false;
        };
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TPersonnelManagement WHERE ID = :ID"));
        for (const YdPersonRecord *p : removed) {
            q.bindValue(0, p->ID);
            if (!q.exec())
                return fail(q);
        }
        q.prepare(QString::fromLatin1(kPersonUpdate));
        for (const YdPersonRecord *p : modified) {
            bindPerson(q, p);
            q.bindValue(QStringLiteral(":ID"), p->ID);
            if (!q.exec())
                return fail(q);
        }
        q.prepare(QStringLiteral("INSERT INTO TPersonnelManagement(FACENAME,GRPID,SEX,AGE,IDCODE,PHONE,FEATURE,FTVERION,"
                                 "DeviceID,FACEID)VALUES(:FACENAME,:GRPID,:SEX,:AGE,:IDCODE,:PHONE,:FEATURE,:FTVERION,"
                                 ":DeviceID,:FACEID)"));
        for (YdPersonRecord *p : inserted) {
            bindPerson(q, p);
            if (!q.exec())
                return fail(q);
            p->ID = q.lastInsertId().toInt();
            qDebug() << "new person id" << p->ID << "face id" << p->faceId;
        }
    });
    return ok;
}
