#include "dbupgrade.h"

#include "databasewrap.h"
#include "ydequipmenttable.h"
#include "ydgroupchtable.h"
#include "ydgrouptable.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydusertable.h"

namespace yddb {

bool upgradeBaseDatabase()
{
    return DataBaseWrap::instance(QStringLiteral("base"))->sendSql([](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        YdEquipmentTable::upgradeSchema(q);
        ydgroupTable::repairGrpObjTable(q);
        ydgroupChTable::upgradeFisheyeModes(q);
        YdUserTable::upgradeSchema(q);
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
