/*
 * Stores attendance scenes as rows of TAttendanceScene, reached through one shared table object
 * that keeps no cache. Each method runs its statement as a job on the base database and uses the
 * result straight after sendSql, so it depends on that call waiting for the job. insertScene
 * writes the new row ID into the record, and updateScene later finds the row by that ID.
 */
#include "ydattentdancescenetable.h"

#include "databasewrap.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Shared by insert and update, so both statements must name exactly these placeholders. The ID is
// left out because an insert has none yet; updateScene binds it itself.
void bindRow(QSqlQuery &q, const YdAttendanceScene *r)
{
    q.bindValue(QStringLiteral(":DeviceID"), r->deviceId);
    q.bindValue(QStringLiteral(":ThemeName"), r->themeName);
    q.bindValue(QStringLiteral(":GroupIDList"), r->groupIdList);
    q.bindValue(QStringLiteral(":ChannelIDList"), r->channelIdList);
    q.bindValue(QStringLiteral(":Type"), r->type);
    q.bindValue(QStringLiteral(":StartTime"), r->startTime);
    q.bindValue(QStringLiteral(":EndTime"), r->endTime);
    q.bindValue(QStringLiteral(":IndexTime"), r->indexTime);
}

} // namespace

ydAttentdanceSceneTable *ydAttentdanceSceneTable::instance()
{
    static ydAttentdanceSceneTable table;
    return &table;
}

// Returns a new record that the caller has to delete. It is never null: without a matching row, or
// when the query fails, it comes back as constructed.
YdAttendanceScene *ydAttentdanceSceneTable::getScene(quint64 deviceId, int type)
{
    auto *row = new YdAttendanceScene;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT ID, ThemeName, GroupIDList, ChannelIDList, Type, StartTime, EndTime, IndexTime "
                                 "FROM TAttendanceScene WHERE DeviceID = :DeviceID"));
        q.bindValue(QStringLiteral(":DeviceID"), deviceId);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            // The query selects by device only and the type is compared here. If several rows
            // match, each overwrites the one before, so the last one read is returned.
            if (q.value(4).toInt() != type)
                continue;
            row->id = q.value(0).toLongLong();
            row->themeName = q.value(1).toString();
            row->groupIdList = q.value(2).toString();
            row->channelIdList = q.value(3).toString();
            row->type = q.value(4).toInt();
            row->startTime = q.value(5).toString();
            row->endTime = q.value(6).toString();
            row->indexTime = q.value(7).toInt();
        }
    });
    return row;
}

bool ydAttentdanceSceneTable::insertScene(YdAttendanceScene *row)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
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
        // Set only after a successful insert; on failure the record keeps the ID it had.
        row->id = q.lastInsertId().toLongLong();
    });
    return ok;
}

bool ydAttentdanceSceneTable::updateScene(const YdAttendanceScene *row)
{
    bool ok = false;
    yddb::baseDb()->sendSql([&](ydDataBase *db) {
        if (!db)
            return;
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("UPDATE TAttendanceScene SET DeviceID = :DeviceID, ThemeName = :ThemeName, "
                                 "GroupIDList = :GroupIDList, ChannelIDList = :ChannelIDList, Type = :Type, "
                                 "StartTime = :StartTime, EndTime = :EndTime, IndexTime = :IndexTime WHERE ID = :ID"));
        bindRow(q, row);
        q.bindValue(QStringLiteral(":ID"), row->id);
        // An UPDATE whose ID matches no row runs without an SQL error, so the row count is needed
        // to report it as false.
        ok = q.exec() && q.numRowsAffected() > 0;
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
    });
    return ok;
}

void ydAttentdanceSceneTable::upgradeSchema(QSqlQuery &q)
{
    // LIMIT 0 reads no rows but tells whether the table exists and, if so, which columns it has. A
    // table created here is complete, hence the early return.
    if (!q.exec(QStringLiteral("SELECT * FROM TAttendanceScene LIMIT 0"))) {
        q.exec(QStringLiteral("CREATE TABLE TAttendanceScene(ID INTEGER PRIMARY KEY AUTOINCREMENT, DeviceID INTEGER, "
                              "ThemeName TEXT, GroupIDList TEXT, ChannelIDList TEXT, Type INTEGER DEFAULT 1, "
                              "StartTime TEXT DEFAULT '', EndTime TEXT DEFAULT '', IndexTime INTEGER DEFAULT 0)"));
        return;
    }
    // Taken before the loop, because the ALTER statements reuse the same query and would replace
    // its record.
    const QSqlRecord columns = q.record();
    const struct {
        const char *name;
        const char *definition;
    } added[] = {{"Type", "INTEGER DEFAULT 1"},
                 {"StartTime", "TEXT DEFAULT ''"},
                 {"EndTime", "TEXT DEFAULT ''"},
                 {"IndexTime", "INTEGER DEFAULT 0"}};
    // Adds just the columns that are absent, so running it again changes nothing. The defaults
    // also apply to existing rows: scenes from before the Type column read as type 1. Keep the
    // definitions equal to those in the CREATE statement, so that upgraded and new tables behave
    // alike.
    for (const auto &c : added)
        if (columns.indexOf(QLatin1String(c.name)) < 0)
            q.exec(QStringLiteral("ALTER TABLE TAttendanceScene ADD COLUMN %1 %2")
                       .arg(QLatin1String(c.name), QLatin1String(c.definition)));
}
