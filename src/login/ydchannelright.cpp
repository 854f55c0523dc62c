#include "ydchannelright.h"

#include "databasewrap.h"
#include "dbhooks.h"
#include "dbrecords.h"
#include "logincontext.h"
#include "ydusertable.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

YdChannelRight::YdChannelRight(const YdChannelRight &other)
    : QObject(nullptr), UserID(other.UserID), GroupChannelID(other.GroupChannelID), LiveView(other.LiveView),
      PTZControl(other.PTZControl), Capture(other.Capture), Record(other.Record), Playback(other.Playback),
      DownloadRecord(other.DownloadRecord), RemoteRecord(other.RemoteRecord), LocalPlayBack(other.LocalPlayBack)
{
}

void YdChannelRight::init(qint64 userId, qint64 groupChannelId)
{
    UserID = userId;
    GroupChannelID = groupChannelId;
    for (int i = 0; i < RightCount; ++i)
        setFlag(i, true);
}

bool YdChannelRight::flag(int index) const
{
    switch (index) {
    case LiveViewIdx: return LiveView;
    case PTZControlIdx: return PTZControl;
    case CaptureIdx: return Capture;
    case RecordIdx: return Record;
    case PlaybackIdx: return Playback;
    case DownloadRecordIdx: return DownloadRecord;
    case RemoteRecordIdx: return RemoteRecord;
    case LocalPlayBackIdx: return LocalPlayBack;
    default: return false;
    }
}

void YdChannelRight::setFlag(int index, bool on)
{
    switch (index) {
    case LiveViewIdx: LiveView = on; break;
    case PTZControlIdx: PTZControl = on; break;
    case CaptureIdx: Capture = on; break;
    case RecordIdx: Record = on; break;
    case PlaybackIdx: Playback = on; break;
    case DownloadRecordIdx: DownloadRecord = on; break;
    case RemoteRecordIdx: RemoteRecord = on; break;
    case LocalPlayBackIdx: LocalPlayBack = on; break;
    default: break;
    }
}

void deleteRightMap(YdChannelRightMap *map)
{
    qDeleteAll(*map);
    map->clear();
}

namespace {

struct RightValues {
    qint64 user, channel;
    bool f[YdChannelRight::RightCount];
};

RightValues valuesOf(const YdChannelRight &r)
{
    RightValues v{r.UserID, r.GroupChannelID, {}};
    for (int i = 0; i < YdChannelRight::RightCount; ++i)
        v.f[i] = r.flag(i);
    return v;
}

QList<RightValues> copyMap(const YdChannelRightMap &map)
{
    QList<RightValues> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value())
            out << valuesOf(*it.value());
    return out;
}

const char kInsert[] = "INSERT INTO TChannelRight(UserID, GroupChannelID, LiveView, PTZControl, Capture, Record, "
                       "Playback, DownloadRecord, RemoteRecord, LocalPlayBack) VALUES(?,?,?,?,?,?,?,?,?,?)";

bool insertRow(QSqlQuery &q, qint64 user, qint64 channel, const bool *flags)
{
    q.prepare(QLatin1String(kInsert));
    q.addBindValue(user);
    q.addBindValue(channel);
    for (int i = 0; i < YdChannelRight::RightCount; ++i)
        q.addBindValue(flags ? int(flags[i]) : 1);
    if (!q.exec()) {
        qDebug() << "sql errno:" << q.lastError().text();
        return false;
    }
    return true;
}

QList<qint64> listedAccountIds() { return LoginContext::instance().listedAccountIds(); }

// Steps 3-4 of the all-users insert, on the database thread.
bool insertAllRows(ydDataBase *db, const QList<qint64> &users, const QList<qint64> &channels)
{
    QSqlQuery q(db->database());
    bool handOver = true;
    bool allOk = true;
    for (qint64 user : users)
        for (qint64 ch : channels) {
            if (!insertRow(q, user, ch, nullptr)) {
                handOver = false;
                allOk = false;
                continue;
            }
            if (handOver) {
                auto *r = new YdChannelRight;
                r->init(user, ch);
                LoginContext::instance().handOverChannelRight(ch, r);
            }
        }
    return allOk;
}

} // namespace

YdChannelRightMap YdChannelRightTable::selectRights(const YdUser *user)
{
    YdChannelRightMap map;
    if (!user)
        return map;
    const qint64 id = user->ID;
    yddb::baseDb()->sendSql([&map, id](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("SELECT UserID, GroupChannelID, LiveView, PTZControl, Capture, Record, Playback, "
                                 "DownloadRecord, RemoteRecord, LocalPlayBack FROM TChannelRight WHERE UserID = ?"));
        q.addBindValue(id);
        if (!q.exec()) {
            qDebug() << "sql errno:" << q.lastError().text();
            return;
        }
        while (q.next()) {
            auto *r = new YdChannelRight;
            r->UserID = q.value(0).toLongLong();
            r->GroupChannelID = q.value(1).toLongLong();
            for (int i = 0; i < YdChannelRight::RightCount; ++i)
                r->setFlag(i, q.value(2 + i).toInt() != 0);
            delete map.value(r->GroupChannelID); // a later row replaces the earlier one
            map.insert(r->GroupChannelID, r);
        }
    });
    return map;
}

void YdChannelRightTable::insertRights(const YdChannelRightMap &map)
{
    const QList<RightValues> rows = copyMap(map);
    yddb::baseDb()->postSql([rows](ydDataBase *db) {
        SqlTransaction tr(db);
        QSqlQuery q(db->database());
        for (const RightValues &v : rows)
            insertRow(q, v.user, v.channel, v.f);
    });
}

void YdChannelRightTable::updateRights(const YdChannelRightMap &map)
{
    const QList<RightValues> rows = copyMap(map);
    yddb::baseDb()->postSql([rows](ydDataBase *db) {
        SqlTransaction tr(db);
        QSqlQuery q(db->database());
        for (const RightValues &v : rows) {
            q.prepare(QStringLiteral("UPDATE TChannelRight SET LiveView = ?, PTZControl = ?, Capture = ?, Record = ?, "
                                     "Playback = ?, DownloadRecord = ?, RemoteRecord = ?, LocalPlayBack = ? "
                                     "WHERE UserID = ? AND GroupChannelID = ?"));
            for (bool f : v.f)
                q.addBindValue(int(f));
            q.addBindValue(v.user);
            q.addBindValue(v.channel);
            if (!q.exec()) {
                qDebug() << "sql errno:" << q.lastError().text();
                continue;
            }
            // The account has no row for the channel yet (channels added
            // while another account was logged in get rows for that one
            // only): the rights the editor showed and saved are written as
            // a new row, or the account would never have them.
            if (q.numRowsAffected() == 0)
                insertRow(q, v.user, v.channel, v.f);
        }
    });
}

void YdChannelRightTable::deleteRights(qint64 userId)
{
    yddb::baseDb()->sendSql([userId](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("DELETE FROM TChannelRight WHERE UserID = ?"));
        q.addBindValue(userId);
        if (!q.exec())
            qDebug() << "sql errno:" << q.lastError().text();
    });
}

bool YdChannelRightTable::insertForAllUsers(const QList<YdChannelRecord *> &channels, ydDataBase *db)
{
    const QList<qint64> users = listedAccountIds();
    QList<qint64> ids;
    for (const YdChannelRecord *c : channels)
        if (c)
            ids << qint64(c->ID);
    if (db)
        return insertAllRows(db, users, ids);
    yddb::baseDb()->postSql([users, ids](ydDataBase *d) {
        SqlTransaction tr(d);
        insertAllRows(d, users, ids);
    });
    return true;
}

bool YdChannelRightTable::insertChannelForAllUsers(const YdChannelRecord *channel, ydDataBase *db)
{
    if (!channel || !db)
        return false;
    return insertAllRows(db, listedAccountIds(), {qint64(channel->ID)});
}

void YdChannelRightTable::insertForUsers(const QList<YdChannelRecord *> &channels, QList<YdUser *> *users)
{
    QList<qint64> userIds, ids;
    for (const YdUser *u : qAsConst(*users))
        userIds << u->ID;
    for (const YdChannelRecord *c : channels)
        if (c)
            ids << qint64(c->ID);
    yddb::baseDb()->sendSql([userIds, ids](ydDataBase *db) {
        SqlTransaction tr(db);
        QSqlQuery q(db->database());
        for (qint64 u : userIds)
            for (qint64 c : ids)
                insertRow(q, u, c, nullptr);
    });
    qDeleteAll(*users);
    users->clear();
}

void YdChannelRightTable::installDatabaseHook()
{
    DbHooks::get().insertChannelRightsForAllUsers = [](ydDataBase *db, const QList<YdChannelRecord *> &channels) {
        YdChannelRightTable t;
        return t.insertForAllUsers(channels, db);
    };
}
