/*
 * Brings older databases up to the present schema and copies the rows of an older brand's database
 * into base.db. The table classes hold most of the individual steps; the functions here fix their
 * order and the connection they run on. Probes work by trying a query, so a failed exec is an
 * ordinary answer meaning that something has yet to be created. The migration passes one number,
 * the next free group ID, from the group step on to the device and channel steps.
 */
#include "dbupgrade.h"

#include "databasewrap.h"
#include "ydattendanceconfigtable.h"
#include "ydattentdancescenetable.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydusertable.h"

#include <QSqlQuery>

namespace yddb {

// Any failure of the probe reads as false, a missing table included. Both names go into the SQL
// unescaped, so they have to come from the program itself.
bool hasColumn(QSqlQuery &q, const QString &table, const QString &column)
{
    return q.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(column, table));
}


namespace {
// Databases made before the saved views and tours existed get their tables
// (the same schema as the template's).
void addViewTables(QSqlQuery &q)
{
    // One table stands for its set: when TTreeGroup answers, TTreeChannel is not looked at. The
    // probe needs no row, since an empty table still answers.
    if (!q.exec(QStringLiteral("SELECT ID FROM TTreeGroup LIMIT 1"))) {
        q.exec(QStringLiteral("CREATE TABLE TTreeGroup(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                              "ParentID INTEGER DEFAULT 0, Path TEXT DEFAULT '', ScreenIndex INTEGER DEFAULT 0, "
                              "type INTEGER DEFAULT 0)"));
        // This first row has the fixed ID 1; AUTOINCREMENT then numbers later rows from 2.
        q.exec(QStringLiteral("INSERT INTO TTreeGroup(ID, Name, ParentID, type) VALUES(1, 'Views', 0, 1)"));
        q.exec(QStringLiteral("CREATE TABLE TTreeChannel(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "GroupID INTEGER NOT NULL REFERENCES TTreeGroup(ID) ON DELETE CASCADE, ChID INTEGER, "
                              "VideoIndex INTEGER, ChStream INTEGER DEFAULT 0)"));
        q.exec(QStringLiteral("CREATE INDEX IX_TTreeChannel_Group ON TTreeChannel(GroupID)"));
    }
    if (!q.exec(QStringLiteral("SELECT ID FROM TCruisePlan LIMIT 1"))) {
        q.exec(QStringLiteral("CREATE TABLE TCruisePlan(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                              "bDefault INTEGER DEFAULT 0)"));
        q.exec(QStringLiteral("CREATE TABLE TView(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                              "ScreenIndex INTEGER DEFAULT 0, Time INTEGER DEFAULT 10, "
                              "CruisePlanID INTEGER NOT NULL REFERENCES TCruisePlan(ID) ON DELETE CASCADE)"));
        q.exec(QStringLiteral("CREATE INDEX IX_TView_Plan ON TView(CruisePlanID)"));
        q.exec(QStringLiteral("CREATE TABLE TViewChannel(ID INTEGER PRIMARY KEY AUTOINCREMENT, ChID INTEGER, "
                              "VideoIndex INTEGER, ViewChStream INTEGER DEFAULT 0, "
                              "ViewID INTEGER NOT NULL REFERENCES TView(ID) ON DELETE CASCADE)"));
        q.exec(QStringLiteral("CREATE INDEX IX_TViewChannel_View ON TViewChannel(ViewID)"));
    }
}
} // namespace

bool upgradeBaseDatabase()
{
    return DataBaseWrap::instance(QStringLiteral("base"))->sendSql([](ydDataBase *db) {
        // q is declared after t, so it is destroyed first and does not outlive the transaction
        // object.
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        YdEquipmentTable::upgradeSchema(q);
        ydgroupTable::repairGrpObjTable(q);
        ydgroupChTable::upgradeFisheyeModes(q);
        YdUserTable::upgradeSchema(q);
        ydAttentdanceSceneTable::upgradeSchema(q);
        addViewTables(q);
        ydAttendanceConfigTable::upgradeSchema(q);
    });
}

bool upgradeLocalRecordTables()
{
    return DataBaseWrap::instance(QStringLiteral("Local"))->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        YdLocalAlarmRecordFileInfoTable::upgradeBaseTable(q);
        YdLocalManualRecordFileInfoTable::upgradeBaseTable(q);
    });
}

MigrationResult migrateOlderBrandDatabase()
{
    MigrationResult r;
    YdUserTable users;
    users.getAllOldUsers(&r.users);
    users.addAllOldUsers(&r.users);

    ydgroupTable groups;
    QList<YdGroupRecord *> oldGroups;
    quint64 nextFree = 0;
    // Fills nextFree, which the group, device and channel inserts below all take, so it has to run
    // before them.
    groups.loadLegacyGroups(&oldGroups, &nextFree);
    r.groupIdForOld2 = nextFree;
    groups.addOldGroups(oldGroups, nextFree);

    YdEquipmentTable devices;
    QList<YdDeviceRecord *> oldDevices;
    devices.loadLegacyDevices(&oldDevices);
    devices.insertDevicesWithId(oldDevices, qint64(nextFree));

    ydgroupChTable channels;
    channels.loadLegacyChannels(&r.channels);
    channels.insertChannelsWithId(&r.channels, nextFree);
    return r;
}

} // namespace yddb
