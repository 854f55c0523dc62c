#include "installation_keys.h"

#include "databasewrap.h"
#include "dbkey.h"
#include "devicecertpins.h"
#include "storedpassword.h"
#include "ydequipmenttable.h"

#include <QDebug>

namespace yd::services {

bool loadInstallationKeys(const QString &folder)
{
    QString error;
    const QByteArray dbKey = yddb::loadOrCreateDatabaseKey(folder + QStringLiteral("/database.key"), &error);
    if (dbKey.isEmpty()) {
        qCritical() << "no database key:" << error;
        return false;
    }
    DataBaseWrap::setDatabaseKey(dbKey);
    const QByteArray appKey = yd::storedpw::loadOrCreateAppKeyFile(folder + QStringLiteral("/password.key"));
    if (appKey.isEmpty() || !yd::storedpw::setAppKey(appKey)) {
        qCritical() << "no stored-password key in" << folder;
        return false;
    }
    // The device table keeps its credentials in the same stored form.
    YdEquipmentTable::setApplicationKey(appKey);
    // The certificates pinned for devices on earlier runs; without them every
    // start would trust whatever certificate a device shows first.
    const QString pinFile = folder + QStringLiteral("/devicecerts.pins");
    if (DeviceCertPins::shared().load(pinFile))
        qInfo() << "device certificate pins:" << DeviceCertPins::shared().count() << "from" << pinFile;
    else
        qWarning() << "device certificate pins unreadable; new pins are kept in memory:" << pinFile;
    return true;
}

} // namespace yd::services
