#pragma once
// Per-user, per-channel rights (TChannelRight of base.db) and the stateless
// table object that reads and writes them on the "base" database thread.

#include <QList>
#include <QMap>
#include <QObject>

class YdUser;
class ydDataBase;
struct YdChannelRecord;

class YdChannelRight : public QObject {
    Q_OBJECT
public:
    // Index of each right in the account editor's right list.
    enum Index { LiveViewIdx, PTZControlIdx, CaptureIdx, RecordIdx, PlaybackIdx, DownloadRecordIdx,
                 RemoteRecordIdx, LocalPlayBackIdx, RightCount };

    explicit YdChannelRight(QObject *parent = nullptr) : QObject(parent) {}
    YdChannelRight(const YdChannelRight &other);
    void init(qint64 userId, qint64 groupChannelId);
    bool flag(int index) const;
    void setFlag(int index, bool on);

    qint64 UserID = -1;
    qint64 GroupChannelID = -1;
    bool LiveView = true, PTZControl = true, Capture = true, Record = true, Playback = true, DownloadRecord = true,
         RemoteRecord = true, LocalPlayBack = true;
};

// Group-channel ID -> rights record.
using YdChannelRightMap = QMap<qint64, YdChannelRight *>;
void deleteRightMap(YdChannelRightMap *map);

class YdChannelRightTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The user's rows; the caller owns the records. Empty on any failure.
    YdChannelRightMap selectRights(const YdUser *user);
    // Posted; the records are copied when posted.
    void insertRights(const YdChannelRightMap &map);
    // Sets the rights of each record's row; a record whose row is missing
    // is inserted.
    void updateRights(const YdChannelRightMap &map);
    // Blocking.
    void deleteRights(qint64 userId);
    // Rows with every right for each listed account and channel. Without a
    // connection a job is posted to "base"; with one, it runs in place (inside
    // the caller's transaction). Returns false when an insert failed.
    bool insertForAllUsers(const QList<YdChannelRecord *> &channels, ydDataBase *db = nullptr);
    bool insertChannelForAllUsers(const YdChannelRecord *channel, ydDataBase *db);
    // Blocking, one transaction; deletes the user records and empties the list.
    void insertForUsers(const QList<YdChannelRecord *> &channels, QList<YdUser *> *users);

    // Installs insertForAllUsers as the database layer's hook for new channels.
    static void installDatabaseHook();
};
