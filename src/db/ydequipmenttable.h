#pragma once
// TDevice of base.db: the configured devices, their encoded credentials, and
// adding or deleting a device together with its group and channels.

#include "dbrecords.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlQuery>

class ydDataBase;
struct YdGroupRecord;
struct YdChannelRecord;

class YdEquipmentTable : public QObject {
    Q_OBJECT
public:
    // A device to add, with its own new group and its channels.
    struct NewDeviceEntry {
        YdDeviceRecord *device = nullptr;
        YdGroupRecord *group = nullptr;
        QList<YdChannelRecord *> channels;
    };
    using NewDeviceMap = QMap<int, NewDeviceEntry>;

    // The 16-byte application key of the credential codec (a setting).
    static void setApplicationKey(const QByteArray &key16);
    // The sealed stored form (storedpassword.h); null for an empty
    // credential, one over kMaxCredentialBytes or without the key.
    static QString encryptCredential(const QString &plain);
    // Either stored form; null for a text that does not open under the key.
    static QString decryptCredential(const QString &stored);
    // A column of the earlier form, which loadDevices writes anew.
    static bool isEarlierCredentialForm(const QString &stored);
    // Longest credential (UTF-8 bytes) the table can store.
    static constexpr int kMaxCredentialBytes = 32;

    void loadDevices(QList<YdDeviceRecord *> *list, QObject *receiver);
    void addDevices(NewDeviceMap *entries, QObject *receiver);
    void deleteDevice(qint64 deviceId, QList<quint64> *groupIds, QList<quint64> *channelIds, QObject *receiver,
                      QList<QObject *> items);
    void deleteDevices(QList<quint64> *groupIds, QList<qint64> *deviceIds, QList<quint64> *channelIds,
                       QObject *receiver, QList<QObject *> items);
    void updateDeviceAsync(YdDeviceRecord *device, QObject *receiver);
    bool updateDevice(YdDeviceRecord *device);
    void updateAutoLogin(YdDeviceRecord *device);
    void loadLegacyDevices(QList<YdDeviceRecord *> *list);
    void insertDevicesWithId(QList<YdDeviceRecord *> list, qint64 groupIdForOld2);
    static void upgradeSchema(QSqlQuery &query);

    // Names the start-up code uses for the same operations.
    void loadOldDevices(QList<YdDeviceRecord *> *list) { loadLegacyDevices(list); }
    void addOldDevices(QList<YdDeviceRecord *> list, qint64 groupIdForOld2) { insertDevicesWithId(list, groupIdForOld2); }

    // Jobs of the above, usable inside another job of the "base" connection.
    static bool insertDeviceRow(YdDeviceRecord *device, ydDataBase *db);
    static bool updateDeviceRow(YdDeviceRecord *device, ydDataBase *db);
    static QString manufacturerText(int factoryType);
};
