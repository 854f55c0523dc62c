#pragma once
// Start-up jobs over whole databases: schema upgrades and the one-time
// migration from the older brand's database.

#include <QList>

class YdUser;
struct YdChannelRecord;

namespace yddb {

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
