#pragma once
// Start-up jobs over whole databases: schema upgrades and the one-time
// migration from the older brand's database.

#include <QList>
#include <QString>

class QSqlQuery;
class YdUser;
struct YdChannelRecord;

namespace yddb {

// Whether `table` has `column`, asked of the open connection of `q`. The
// query asks for no row: that it is prepared at all shows the column is
// there, and this driver would otherwise read and keep the whole table.
bool hasColumn(QSqlQuery &q, const QString &table, const QString &column);

// Column upgrades of base.db in one transaction (devices, groups, channel
// fisheye modes, users). False when the job failed; nothing is kept then.
bool upgradeBaseDatabase();
// Column upgrades of the two undated local record index tables.
bool upgradeLocalRecordTables();

// Users, groups, devices and channels of the open "koral security"
// connection copied into base.db, keeping their IDs. The users and channels
// that were taken over are returned for their rights and alarm settings.
struct MigrationResult {
    QList<YdUser *> users;
    QList<YdChannelRecord *> channels;
    quint64 groupIdForOld2 = 0;
};
MigrationResult migrateOlderBrandDatabase();

} // namespace yddb
