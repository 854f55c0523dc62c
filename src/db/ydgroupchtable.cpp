/*
 * Keeps the channel rows of TGroupChannel: loads them into two maps, inserts, updates and deletes
 * them, and carries them over from the older database. Posted jobs answer with event 1032 where a
 * receiver is given (2 delete, 3 load, 4 add), while sent jobs block and hand their result back
 * directly. The functions that take a database pointer run inside a job of the caller, as when
 * YdEquipmentTable adds or deletes a device with its channels. Deletions also pass the ids to the
 * alarm settings hook.
 */
#include "ydgroupchtable.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "dbhooks.h"
#include "dbquery.h"
#include "dbupgrade.h"

#include <QDebug>
#include <QSqlError>

namespace {

// Names the same placeholders that bindChannel binds; kChUpdate adds only :ID. A new column must
// go into both texts and into bindChannel.
const char *const kChInsert =
    "INSERT INTO TGroupChannel(Name,GroupID,DeviceID,NO,StreamType,Reserve2,HasRecord,PreviewFishEyeMode,PlayBackEyeMode,"
    "LocalPlayBackEyeMode) VALUES(:Name,:GroupID,:DeviceID,:NO,:StreamType,:Reserve2,:HasRecord,:PreviewFishEyeMode,"
    ":PlayBackEyeMode,:LocalPlayBackEyeMode)";
const char *const kChUpdate =
    "UPDATE TGroupChannel SET Name = :Name, GroupID = :GroupID, DeviceID = :DeviceID,NO = :NO, StreamType = :StreamType, "
    "Reserve2 = :Reserve2,HasRecord =:HasRecord,PreviewFishEyeMode =:PreviewFishEyeMode, PlayBackEyeMode=:PlayBackEyeMode, "
    "LocalPlayBackEyeMode=:LocalPlayBackEyeMode WHERE ID = :ID";

// Group and device ids come as arguments and not from the record, so insertChannelsForDevice can
// bind the ids of a new device before the record holds them.
void bindChannel(QSqlQuery &q, const YdChannelRecord *c, quint64 groupId, quint64 deviceId)
{
    q.bindValue(QStringLiteral(":Name"), c->Name);
    q.bindValue(QStringLiteral(":GroupID"), groupId);
    q.bindValue(QStringLiteral(":DeviceID"), deviceId);
    q.bindValue(QStringLiteral(":NO"), c->NO);
    q.bindValue(QStringLiteral(":StreamType"), c->StreamType);
    q.bindValue(QStringLiteral(":Reserve2"), c->Reserve2);
    q.bindValue(QStringLiteral(":HasRecord"), c->HasRecord ? 1 : 0);
    q.bindValue(QStringLiteral(":PreviewFishEyeMode"), c->PreviewFishEyeMode);
    q.bindValue(QStringLiteral(":PlayBackEyeMode"), c->PlayBackEyeMode);
    q.bindValue(QStringLiteral(":LocalPlayBackEyeMode"), c->LocalPlayBackEyeMode);
}

bool updateOne(ydDataBase *db, const YdChannelRecord *c)
{
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kChUpdate));
    bindChannel(q, c, c->GroupID, c->DeviceID);
    q.bindValue(QStringLiteral(":ID"), c->ID);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    // A channel removed meanwhile matches no row: nothing was saved.
    if (q.numRowsAffected() == 0) {
        qDebug() << "update of channel" << c->ID << "matched no row";
        return false;
    }
    return true;
}

// A channel from the columns ID,Name,GroupID,DeviceID,NO,StreamType,Reserve2
// that lead every channel query, old databases' included.
YdChannelRecord *channelFromRow(const QSqlQuery &q)
{
    // The caller owns the record. HasRecord and the three eye modes keep the record's defaults;
    // loadChannels fills them afterwards, as the older database is not asked for them.
    auto *c = new YdChannelRecord;
    c->ID = q.value(0).toULongLong();
    c->Name = q.value(1).toString();
    c->GroupID = q.value(2).toULongLong();
    c->DeviceID = q.value(3).toULongLong();
    c->NO = q.value(4).toULongLong();
    c->StreamType = q.value(5).toULongLong();
    c->Reserve2 = q.value(6).toInt();
    return c;
}

bool deleteIds(ydDataBase *db, const QList<quint64> &ids)
{
    SqlTransaction t(db);
    return yddb::deleteRowsById(db, QStringLiteral("TGroupChannel"), ids);
}

} // namespace

// Posts a job that fills both maps, which must live until event 1032 with operation 3. Both hold
// the same pointers, so free the records through one of them only.
void ydgroupChTable::loadChannels(ChannelMap *byId, DeviceChannelMap *byDevice, QObject *receiver, quint64 channelId)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([=](ydDataBase *db) {
        QSqlQuery q(db->database());
        QString sql = QStringLiteral("SELECT ID,Name,GroupID,DeviceID,NO,StreamType,Reserve2,HasRecord,PreviewFishEyeMode,"
                                     "PlayBackEyeMode,LocalPlayBackEyeMode FROM TGroupChannel");
        // Channel id 0 stands for all channels; another id loads just that row.
        if (channelId != 0)
            sql += QStringLiteral(" WHERE ID = :ID");
        q.prepare(sql);
        if (channelId != 0)
            q.bindValue(QStringLiteral(":ID"), channelId);
        const bool ok = q.exec();
        if (!ok)
            qDebug() << "sql errno:" << q.lastError().text();
        while (ok && q.next()) {
            auto *c = channelFromRow(q);
            c->HasRecord = q.value(7).toInt() != 0;
            c->PreviewFishEyeMode = q.value(8).toInt();
            c->PlayBackEyeMode = q.value(9).toInt();
            c->LocalPlayBackEyeMode = q.value(10).toInt();
            byId->insert(c->ID, c);
            // value() gives a copy of the device's inner map, empty for a device not seen yet, so
            // the changed copy has to be put back or the channel would be lost.
            auto inner = byDevice->value(c->DeviceID);
            inner.insert(c->NO, c);
            byDevice->insert(c->DeviceID, inner);
        }
        postDataBaseEvent(1032, 3, ok, receiver);
    });
}

bool ydgroupChTable::insertChannelRow(YdChannelRecord *item, ydDataBase *db)
{
    // Without a database nothing is stored and the ID stays as it was, yet the answer is true.
    if (!db)
        return true;
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kChInsert));
    bindChannel(q, item, item->GroupID, item->DeviceID);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    item->ID = q.lastInsertId().toULongLong();
    return true;
}

bool ydgroupChTable::addChannel(YdChannelRecord *item)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([item](ydDataBase *db) { insertChannelRow(item, db); });
    // Success is read from the ID that insertChannelRow sets, so the item must come in with ID 0.
    return item->ID != 0;
}

// The job has its own copy of the list but not of the records, which must outlive it and get their
// new IDs there.
void ydgroupChTable::addChannels(QList<YdChannelRecord *> items, QObject *receiver)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([items, receiver](ydDataBase *db) {
        bool ok = true;
        {
            SqlTransaction t(db);
            // The insert stands before `&& ok`, so a failed channel does not stop those after it.
            for (YdChannelRecord *c : items)
                ok = insertChannelRow(c, db) && ok;
        }
        // An empty list names no group.
        const QByteArray text = items.isEmpty() ? QByteArray() : QByteArray::number(items.first()->GroupID);
        // The text is the first item's group id in decimal, such as "15". An empty list is
        // reported as failed, with an empty text.
        postDataBaseEvent(1032, 4, ok && !items.isEmpty(), receiver, text.constData());
    });
}

// Opens no transaction of its own: addDevices calls it within a savepoint and undoes the whole
// entry when it returns false.
bool ydgroupChTable::insertChannelsForDevice(quint64 deviceId, quint64 groupId, ydDataBase *db,
                                             const QList<YdChannelRecord *> &items)
{
    bool ok = true;
    QSqlQuery q(db->database());
    q.prepare(QString::fromLatin1(kChInsert));
    for (YdChannelRecord *c : items) {
        // The statement is prepared once; each round binds all its names anew, so no value of the
        // previous channel remains.
        bindChannel(q, c, groupId, deviceId);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            ok = false;
            continue;
        }
        // The record takes the ids only once its row exists; a failed channel keeps its former
        // ones.
        c->GroupID = groupId;
        c->DeviceID = deviceId;
        c->ID = q.lastInsertId().toULongLong();
    }
    return ok;
}

bool ydgroupChTable::updateChannel(YdChannelRecord *item)
{
    qInfo() << "channel.m_PreviewFishEyeMode:" << item->PreviewFishEyeMode;
    bool ok = false;
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([item, &ok](ydDataBase *db) { ok = updateOne(db, item); });
    return ok;
}

// Blocks, so the list can be captured by reference. A channel that fails is logged and the others
// are still written; the caller gets no result.
void ydgroupChTable::updateChannels(const QList<YdChannelRecord *> &items)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([&items](ydDataBase *db) {
        SqlTransaction t(db);
        for (const YdChannelRecord *c : items)
            updateOne(db, c);
    });
}

// Returns once the job is queued: true does not tell that the row is gone, and no event follows.
bool ydgroupChTable::deleteChannel(quint64 id)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([id](ydDataBase *db) {
        yddb::deleteRowsById(db, QStringLiteral("TGroupChannel"), QList<quint64>{id});
        if (DbHooks::get().deleteAlarmConfigs)
            DbHooks::get().deleteAlarmConfigs({qint64(id)}, 1);
    });
    return true;
}

// The job reads the caller's list when it runs, unlike YdEquipmentTable::deleteDevices, which
// copies its lists. It must stay alive and unchanged until the event.
void ydgroupChTable::deleteChannels(QList<quint64> *ids, QObject *receiver)
{
    DataBaseWrap::instance(QStringLiteral("base"))->postSql([ids, receiver](ydDataBase *db) {
        qDebug() << "del Chn size =" << ids->size();
        const bool ok = deleteIds(db, *ids);
        if (DbHooks::get().deleteAlarmConfigs) {
            // The hook takes signed ids, hence the copy; the 1 marks them as channel ids.
            QList<qint64> l;
            for (quint64 id : qAsConst(*ids))
                l << qint64(id);
            DbHooks::get().deleteAlarmConfigs(l, 1);
        }
        postDataBaseEvent(1032, 2, ok, receiver);
    });
}

bool ydgroupChTable::deleteChannelsIn(const QList<quint64> &ids, ydDataBase *db)
{
    if (!db)
        return true;
    return deleteIds(db, ids);
}

void ydgroupChTable::loadLegacyChannels(QList<YdChannelRecord *> *list)
{
    DataBaseWrap::instance(QStringLiteral("koral security"))->sendSql([list](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec(QStringLiteral("SELECT ID,Name,GroupID,DeviceID,NO,StreamType,Reserve2 FROM TGroupChannel"))) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next())
            list->append(channelFromRow(q));
    });
}

// Blocks, and leaves in the list just the channels that were stored. If the second of three fails,
// it is freed and the list holds the first and third, still owned by the caller.
void ydgroupChTable::insertChannelsWithId(QList<YdChannelRecord *> *list, quint64 groupIdForOld2)
{
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([list, groupIdForOld2](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("INSERT INTO TGroupChannel(Name,GroupID,DeviceID,NO,StreamType,Reserve2,ID,PreviewFishEyeMode,"
                                 "PlayBackEyeMode,LocalPlayBackEyeMode) VALUES(:Name,:GroupID,:DeviceID,:NO,:StreamType,"
                                 ":Reserve2,:ID,:PreviewFishEyeMode,:PlayBackEyeMode,:LocalPlayBackEyeMode)"));
        for (auto it = list->begin(); it != list->end();) {
            YdChannelRecord *c = *it;
            // The same change of group 2 as insertDevicesWithId makes, so channels stay in the
            // group of their device.
            if (c->GroupID == 2)
                c->GroupID = groupIdForOld2;
            // bindChannel does not fit here: it binds HasRecord, which this statement does not
            // name, and leaves out the ID.
            q.bindValue(QStringLiteral(":Name"), c->Name);
            q.bindValue(QStringLiteral(":GroupID"), c->GroupID);
            q.bindValue(QStringLiteral(":DeviceID"), c->DeviceID);
            q.bindValue(QStringLiteral(":NO"), c->NO);
            q.bindValue(QStringLiteral(":StreamType"), c->StreamType);
            q.bindValue(QStringLiteral(":Reserve2"), c->Reserve2);
            q.bindValue(QStringLiteral(":ID"), c->ID);
            q.bindValue(QStringLiteral(":PreviewFishEyeMode"), c->PreviewFishEyeMode);
            q.bindValue(QStringLiteral(":PlayBackEyeMode"), c->PlayBackEyeMode);
            q.bindValue(QStringLiteral(":LocalPlayBackEyeMode"), c->LocalPlayBackEyeMode);
            if (!q.exec()) {
                qDebug() << "sql errno:" << q.lastError().text();
                delete c;
                // erase() returns the element after the one removed, so only the other branch
                // advances.
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    });
}

// loadChannels names these columns in its SELECT, so without them no channel would load at all. A
// column already there is left as it is, with the modes the user chose.
void ydgroupChTable::upgradeFisheyeModes(QSqlQuery &query)
{
    static const char *const cols[] = {"PreviewFishEyeMode", "PlayBackEyeMode", "LocalPlayBackEyeMode"};
    for (const char *col : cols) {
        const QString c = QString::fromLatin1(col);
        if (yddb::hasColumn(query, QStringLiteral("TGroupChannel"), c))
            continue;
        // Rows are filled only when the column was really added; the text becomes, for example,
        // "SET PreviewFishEyeMode = 41".
        if (query.exec(QStringLiteral("ALTER TABLE TGroupChannel ADD %1 INTEGER").arg(c)))
            query.exec(QStringLiteral("UPDATE TGroupChannel SET %1 = %2").arg(c).arg(41));
    }
}
