/*
 * Declares the operations on the channel rows; only three one-line forwarders are defined here.
 * The static methods are handed a ydDataBase or a QSqlQuery, so they fit into a job or upgrade
 * that already has one, while the member methods take no database argument. The start-up names run
 * the same code as the methods they forward to, so a changed signature has to be changed in both.
 */
#pragma once
// TGroupChannel of base.db: the channels of the device tree.

#include "dbrecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlQuery>

class ydDataBase;

class ydgroupChTable : public QObject {
    Q_OBJECT
public:
    using ChannelMap = QMap<quint64, YdChannelRecord *>;
    using DeviceChannelMap = QMap<quint64, QMap<quint64, YdChannelRecord *>>;

    // Both maps hold plain pointers, so clearing or destroying them frees no record.
    void loadChannels(ChannelMap *byId, DeviceChannelMap *byDevice, QObject *receiver, quint64 channelId = 0);
    bool addChannel(YdChannelRecord *item);
    void addChannels(QList<YdChannelRecord *> items, QObject *receiver);
    static bool insertChannelRow(YdChannelRecord *item, ydDataBase *db);
    static bool insertChannelsForDevice(quint64 deviceId, quint64 groupId, ydDataBase *db,
                                        const QList<YdChannelRecord *> &items);
    bool updateChannel(YdChannelRecord *item);
    void updateChannels(const QList<YdChannelRecord *> &items);
    bool deleteChannel(quint64 id);
    void deleteChannels(QList<quint64> *ids, QObject *receiver);
    static bool deleteChannelsIn(const QList<quint64> &ids, ydDataBase *db);
    void loadLegacyChannels(QList<YdChannelRecord *> *list);
    void insertChannelsWithId(QList<YdChannelRecord *> *list, quint64 groupIdForOld2);
    static void upgradeFisheyeModes(QSqlQuery &query);

    // Names the start-up code uses for the same operations.
    static void upgradeSchema(QSqlQuery &query) { upgradeFisheyeModes(query); }
    void loadOldChannels(QList<YdChannelRecord *> *list) { loadLegacyChannels(list); }
    void addOldChannels(QList<YdChannelRecord *> *list, quint64 groupIdForOld2) { insertChannelsWithId(list, groupIdForOld2); }
};
