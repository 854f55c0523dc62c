#pragma once
// The bookkeeper of the record file index for files still being written: a
// row goes in, with empty times, when the recorder opens a file; when the
// file is closed the row gets its times (at once or at the next flush), or
// goes when the file is missing or no larger than 100 KiB (the file itself
// is never deleted here). It also passes the
// disk job's and the event playback page's index operations on.

#include "ydlocalrecordfileinfo.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class ydChannelData;

// What the manager needs of a channel: its id and its device's id and login
// type (both 0 when the device is unknown).
struct RecordChannel {
    quint64 channelId = 0;
    quint64 deviceId = 0;
    int loginType = 0;
};
RecordChannel recordChannelOf(const ydChannelData *channel);

class YdLocalRecordFileInfosMng : public QObject {
    Q_OBJECT
public:
    // A closed file keeps its row only above this many KiB (size / 1024).
    static constexpr qint64 kKeepAboveKiB = 100;

    explicit YdLocalRecordFileInfosMng(QObject *parent = nullptr) : QObject(parent) {}
    ~YdLocalRecordFileInfosMng() override;

    // A new record (owned by the caller) whose row was inserted, id 0 when
    // the insert failed; null for a null channel.
    YdLocalRecordFileInfo *addRecordingFile(const ydChannelData *channel, const QString &filePath);
    YdLocalRecordFileInfo *addRecordingFile(const RecordChannel &channel, const QString &filePath);
    // The channel's file was closed: its times wait for flushFinishedFiles.
    void finishRecordingFile(const ydChannelData *channel, const QDateTime &start, const QDateTime &end);
    void finishRecordingFile(quint64 channelId, const QDateTime &start, const QDateTime &end);
    // The same, the times written at once.
    void finishRecordingFileNow(const ydChannelData *channel, const QDateTime &start, const QDateTime &end);
    void finishRecordingFileNow(quint64 channelId, const QDateTime &start, const QDateTime &end);
    // The microsecond forms of the device layer.
    void finishRecordingFileUs(const ydChannelData *channel, quint64 start, quint64 end);
    void finishRecordingFileNowUs(const ydChannelData *channel, quint64 start, quint64 end);
    void finishRecordingFileUs(quint64 channelId, quint64 start, quint64 end);
    void finishRecordingFileNowUs(quint64 channelId, quint64 start, quint64 end);
    // Writes the waiting times in one transaction.
    void flushFinishedFiles();

    bool deleteFileRecords(const QString &tableName, const QList<qint64> &ids);
    // Clears the day's local-recording marks and drops the day table.
    bool dropDayTable(const QString &tableName);
    QString oldestExpiredDay(QList<YdLocalRecordFileInfo *> *out, int keepDays, bool *allUnlocked);
    QString oldestExpiredDayOnDrives(QList<YdLocalRecordFileInfo *> *out, int keepDays, const QStringList &roots,
                                     bool *allUnlocked);
    bool setLockState(const QDate &day, const QList<qint64> &rowIds, int lock);

    int openCount() const { return m_openFiles.size(); }
    int pendingCount() const { return m_pendingUpdates.size(); }
    // The table and row of the channel's open file; null when none.
    const RecordFileEntry *openFile(quint64 channelId) const;

private:
    void finish(quint64 channelId, const QDateTime &start, const QDateTime &end, bool now);

    QMap<quint64, RecordFileEntry> m_openFiles;
    QList<RecordFileEntry *> m_pendingUpdates;
};
