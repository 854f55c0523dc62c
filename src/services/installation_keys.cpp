#include "installation_keys.h"

#include "databasewrap.h"
#include "dbkey.h"
#include "devicecertpins.h"
#include "storedpassword.h"
#include "ydequipmenttable.h"

#include <QDebug>
#include <QSettings>

namespace yd::services {

namespace {
// The stored-password key in use, as loadInstallationKeys() set it.
QByteArray &activePasswordKey()
{
    static QByteArray key;
    return key;
}
// The settings kept sealed under the stored-password key (takeSealedSetting).
const char *const kSealedSettings[] = {"mailrelay/passwordSealed"};
} // namespace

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
    activePasswordKey() = appKey;
    // The certificates pinned for devices on earlier runs; without them every
    // start would trust whatever certificate a device shows first.
    const QString pinFile = folder + QStringLiteral("/devicecerts.pins");
    if (DeviceCertPins::shared().load(pinFile))
        qInfo() << "device certificate pins:" << DeviceCertPins::shared().count() << "from" << pinFile;
    else
        qWarning() << "device certificate pins unreadable; new pins are kept in memory:" << pinFile;
    return true;
}

bool adoptRestoredPasswordKey(const QString &folder, QSettings *settings)
{
    const QString path = folder + QStringLiteral("/password.key");
    const QByteArray restored = yd::storedpw::loadOrCreateAppKeyFile(path);
    if (restored.isEmpty()) {
        qCritical() << "the restored stored-password key does not read:" << path;
        return false;
    }
    if (restored == activePasswordKey())
        return true;
    // The settings of this installation were sealed under the key it had:
    // they are read under that one and sealed again under the restored one.
    QList<QPair<QString, QString>> clear;
    if (settings)
        for (const char *name : kSealedSettings) {
            const QString key = QLatin1String(name);
            if (settings->contains(key))
                clear << qMakePair(key, yd::storedpw::decodeStoredPassword(settings->value(key).toString()));
        }
    if (!yd::storedpw::setAppKey(restored))
        return false;
    YdEquipmentTable::setApplicationKey(restored);
    activePasswordKey() = restored;
    for (const auto &kv : qAsConst(clear))
        settings->setValue(kv.first, yd::storedpw::encodeStoredPassword(kv.second));
    if (settings && !clear.isEmpty())
        settings->sync();
    qInfo() << "the restored data brought their stored-password key; it is in use from now on";
    return true;
}

} // namespace yd::services
