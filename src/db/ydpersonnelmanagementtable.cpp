#include "ydpersonnelmanagementtable.h"

#include "databasewrap.h"
#include "dbevents.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace {

void bindPerson(QSqlQuery &q, const YdPersonData *p)
{
    q.bindValue(QStringLiteral(":FACENAME"), p->faceName);
    q.bindValue(QStringLiteral(":GRPID"), p->grpId);
    q.bindValue(QStringLiteral(":SEX"), p->sex);
    q.bindValue(QStringLiteral(":AGE"), p->age);
    q.bindValue(QStringLiteral(":IDCODE"), p->idCode);
    q.bindValue(QStringLiteral(":PHONE"), p->phone);
    q.bindValue(QStringLiteral(":FEATURE"), p->feature);
    q.bindValue(QStringLiteral(":FTVERION"), p->ftVersion);
    q.bindValue(QStringLiteral(":DeviceID"), p->deviceId);
    q.bindValue(QStringLiteral(":FACEID"), p->faceId);
}

const char *const kPersonUpdate = "UPDATE TPersonnelManagement SET FACENAME = :FACENAME,GRPID = :GRPID,SEX = :SEX,AGE = :AGE,"
                            "IDCODE = :IDCODE,PHONE = :PHONE,FEATURE = :FEATURE,FTVERION = :FTVERION,DeviceID = :DeviceID,"
                            "FACEID = :FACEID WHERE ID = :ID";
} // namespace

void YdPersonnelManagementTable::loadPersonnel(PersonMap *map, QObject *receiver, quint64 deviceId)
{
    yddb::baseDb()->postSql([map, receiver, deviceId](ydDataBase *db) {
        bool ok = false;
        if (db) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("SELECT ID, FACENAME, GRPID, SEX, AGE, IDCODE, PHONE, FEATURE, FTVERION, DeviceID, FACEID "
                                     "FROM TPersonnelManagement WHERE DeviceID = :dev"));
            q.bindValue(0, deviceId);
            ok = q.exec();
            if (!ok)
                qDebug() << "sql errno:" << q.lastError().text();
            while (ok && q.next()) {
                auto *p = new YdPersonData;
                p->id = q.value(0).toInt();
                p->faceName = q.value(1).toString();
                p->grpId = q.value(2).toInt();
                p->sex = q.value(3).toInt();
                p->age = q.value(4).toInt();
                p->idCode = q.value(5).toString();
                p->phone = q.value(6).toString();
                p->feature = q.value(7).toString();
                p->ftVersion = q.value(8).toInt();
                p->deviceId = q.value(9).toInt();
                p->faceId = q.value(10).toInt();
                delete map->value(p->faceId); // a later row of the same face replaces the earlier
                map->insert(p->faceId, p);
            }
        }
        postDataBaseEvent(DbEventType::GroupChannels, DbStatus::Loaded, ok, receiver);
    });
}

bool YdPersonnelManagementTable::modifyPersonnel(YdPersonData *person)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QString::fromLatin1(kPersonUpdate));
        bindPerson(q, person);
        q.bindValue(QStringLiteral(":ID"), person->id);
        ok = q.exec();
        if (!ok)
            qDebug() << "YdPersonnelManagementTable::modifyPersonnel sql errno:" << q.lastError().text();
    });
    return ok;
}

bool YdPersonnelManagementTable::updataPerSonnelInfo(const QList<YdPersonData *> &added,
                                                     const QList<YdPersonData *> &modified,
                                                     const QList<YdPersonData *> &deleted)
{
    bool ok = true;
    QVector<int> idsBefore;
    for (const YdPersonData *p : added)
        idsBefore.append(p->id);
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        SqlTransaction t(db);
        auto fail = [&](const QSqlQuery &q) {
            qDebug() << "YdPersonnelManagementTable::updataPerSonnelInfo sql errno:" << q.lastError().text();
            ok = false;
            // A half-done sync would leave the table neither the old list nor
            // the recorder's.
            t.rollback();
        };
        QSqlQuery q(db->database());
        if (!deleted.isEmpty()) {
            q.prepare(QStringLiteral("DELETE FROM TPersonnelManagement WHERE ID = :ID"));
            for (const YdPersonData *p : deleted) {
                q.bindValue(0, p->id);
                if (!q.exec())
                    return fail(q);
            }
        }
        if (!modified.isEmpty()) {
            q.prepare(QString::fromLatin1(kPersonUpdate));
            for (const YdPersonData *p : modified) {
                bindPerson(q, p);
                q.bindValue(QStringLiteral(":ID"), p->id);
                if (!q.exec())
                    return fail(q);
            }
        }
        if (!added.isEmpty()) {
            q.prepare(QStringLiteral("INSERT INTO TPersonnelManagement(FACENAME,GRPID,SEX,AGE,IDCODE,PHONE,FEATURE,FTVERION,"
                                     "DeviceID,FACEID)VALUES(:FACENAME,:GRPID,:SEX,:AGE,:IDCODE,:PHONE,:FEATURE,:FTVERION,"
                                     ":DeviceID,:FACEID)"));
            for (YdPersonData *p : added) {
                bindPerson(q, p);
                if (!q.exec())
                    return fail(q);
                p->id = q.lastInsertId().toInt();
                qDebug() << "YdPersonnelManagementTable::updataPerSonnelInfo #$%^:" << p->id << p->faceId;
            }
        }
        if (t.began() && !t.commit())
            ok = false;
    });
    if (!ok)
        for (int i = 0; i < added.size(); ++i)
            added[i]->id = idsBefore[i];
    return ok;
}
