#include "ydattentdancescenetable.h"

#include "databasewrap.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void bindRow(QSqlQuery &q, const AttendanceSceneInfo *r)
{
    q.bindValue(QStringLiteral(":DeviceID"), r->DeviceID);
    q.bindValue(QStringLiteral(":ThemeName"), r->ThemeName);
    q.bindValue(QStringLiteral(":GroupIDList"), r->GroupIDList);
    q.bindValue(QStringLiteral(":ChannelIDList"), r->ChannelIDList);
    q.bindValue(QStringLiteral(":Type"), r->Type);
    q.bindValue(QStringLiteral(":StartTime"), r->StartTime);
    q.bindValue(QStringLiteral(":EndTime"), r->EndTime);
    q.bindValue(QStringLiteral(":IndexTime"), r->IndexTime);
}

} // namespace

ydAttentdanceSceneTable *ydAttentdanceSceneTable::instance()
{
    static ydAttentdanceSceneTable table;
    return &table;
}

AttendanceSceneInfo *ydAttentdanceSceneTable::getScene(qint64 deviceId, int type)
{
    auto *row = new AttendanceSceneInfo;
    row->DeviceID = deviceId;
    row->Type = type;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ID, ThemeName, GroupIDList, ChannelIDList, Type, StartTime, EndTime, IndexTime "
                                 "FROM TAttendanceScene WHERE DeviceID = :DeviceID AND Type = :Type LIMIT 1"));
        q.bindValue(QStringLiteral(":DeviceID"), deviceId);
        q.bindValue(QStringLiteral(":Type"), type);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        if (!q.next())
            return;
        row->ID = q.value(0).toInt();
        row->ThemeName = q.value(1).toString();
        row->GroupIDList = q.value(2).toString();
        row->ChannelIDList = q.value(3).toString();
        row->Type = q.value(4).toInt();
        row->StartTime = q.value(5).toString();
        row->EndTime = q.value(6).toString();
        row->IndexTime = q.value(7).toInt();
    });
    return row;
}

bool ydAttentdanceSceneTable::insertScene(AttendanceSceneInfo *row)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TAttendanceScene(DeviceID,ThemeName,GroupIDList,ChannelIDList,Type,"
                                 "StartTime,EndTime,IndexTime) VALUES(:DeviceID,:ThemeName,:GroupIDList,"
                                 ":ChannelIDList,:Type,:StartTime,:EndTime,:IndexTime)"));
        bindRow(q, row);
        ok = q.exec();
        if (!ok) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        row->ID = q.lastInsertId().toInt();
    });
    return ok;
}

bool ydAttentdanceSceneTable::updateScene(const AttendanceSceneInfo *row)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TAttendanceScene SET DeviceID = :DeviceID, ThemeName = :ThemeName, "
                                 "GroupIDList = :GroupIDList, ChannelIDList = :ChannelIDList, Type = :Type, "
                                 "StartTime = :StartTime, EndTime = :EndTime, IndexTime = :IndexTime WHERE ID = :ID"));
        bindRow(q, row);
        q.bindValue(QStringLiteral(":ID"), row->ID);
        ok = q.exec() && q.numRowsAffected() > 0;
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

void ydAttentdanceSceneTable::upgradeSchema(QSqlQuery &q)
{
    if (!q.exec(QStringLiteral("SELECT * FROM TAttendanceScene LIMIT 0"))) {
        q.exec(QStringLiteral("CREATE TABLE TAttendanceScene(ID INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID INTEGER, "
                              "ThemeName TEXT, GroupIDList TEXT, ChannelIDList TEXT, Type INTEGER DEFAULT 1, "
                              "StartTime TEXT DEFAULT '', EndTime TEXT DEFAULT '', IndexTime INTEGER DEFAULT 0)"));
        return;
    }
    const QSqlRecord columns = q.record();
    const struct {
        const char *name;
        const char *definition;
    } added[] = {{"Type", "INTEGER DEFAULT 1"},
                 {"StartTime", "TEXT DEFAULT ''"},
                 {"EndTime", "TEXT DEFAULT ''"},
                 {"IndexTime", "INTEGER DEFAULT 0"}};
    for (const auto &c : added)
        if (columns.indexOf(QLatin1String(c.name)) < 0)
            q.exec(QStringLiteral("ALTER TABLE TAttendanceScene ADD COLUMN %1 %2")
                       .arg(QLatin1String(c.name), QLatin1String(c.definition)));
}
