#pragma once
// The index of local recordings in the "Local" database: one table per
// recording day, "TLocalRecordFileInfo_<yyyyMMdd>", the day being the name of
// the folder that holds the file. Creates the tables, writes their rows,
// finds the oldest days for the disk job, lists a channel's files of a day
// and the recorded days of a month for local playback, finds files whose
// times were never written, and locks files. Every statement runs on the
// "Local" database thread; callers make an instance for each operation.

#include "ydlocalrecordfileinfo.h"

#include <QDate>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>
#include <mutex>

class ydDataBase;

// What a posted collect of rows without times found, shared by the job and
// its asker: the asker may be gone before the database thread runs the job
// (the program closed during its start-up), and the job then writes into
// this block only and posts to no one.
class IncompleteFiles {
public:
    IncompleteFiles() = default;
    IncompleteFiles(const IncompleteFiles &) = delete;
    IncompleteFiles &operator=(const IncompleteFiles &) = delete;
    ~IncompleteFiles();
    // The asker goes away: the answer is posted to no one from now on.
    void forgetReceiver();
    // Moves the found records (the caller owns them) and the table of each.
    void take(QList<YdLocalRecordFileInfo *> *records, QStringList *tableNames);

private:
    friend class YdLocalRecordFileInfoTable;
    // A lock of the standard library: the worker and the asker meet on it,
    // and the thread sanitizer sees its waits (not those inside Qt's).
    std::mutex m_lock;
    QObject *m_receiver = nullptr;
    QList<YdLocalRecordFileInfo *> m_records;
    QStringList m_tableNames;
};

class YdLocalRecordFileInfoTable : public QObject {
    Q_OBJECT
public:
    explicit YdLocalRecordFileInfoTable(QObject *parent = nullptr) : QObject(parent) {}

    static const QString &baseName();
    // True for "TLocalRecordFileInfo_" and eight digits: the only table names
    // ever pasted into a statement.
    static bool isDayTableName(const QString &name);
    // The day table that insertFileRecord created last (process-wide).
    static QString lastCreatedTable();
    static void forgetLastCreatedTable();
    // keepDays 0: every table has expired; above 0: from its day + keepDays
    // on; below 0: never. A day that does not parse counts as expired.
    static bool isDatedTableExpired(const QString &name, int keepDays, QDate *date = nullptr);

    // The day table of a file: base name, "_" and the name of the file's
    // folder; empty when that folder is not a day (eight digits of a date).
    QString tableNameOfFile(const QString &filePath) const;

    // Blocking operations.
    bool insertFileRecord(YdLocalRecordFileInfo *record);
    bool updateFileTimes(const RecordFileEntry &entry);
    void updateFileTimesBatch(const QList<RecordFileEntry *> &entries);
    void deleteFileRecord(const RecordFileEntry &entry);
    bool tableExists(const QString &name);
    // Rows of a day table; -1 when it cannot be read.
    int rowCount(const QString &name);
    bool deleteFileRecords(const QString &name, const QList<qint64> &ids);
    bool dropTable(const QString &name);
    // The oldest day table, and its unlocked rows oldest first when it has
    // expired for keepDays; *allUnlocked false when it holds a locked row.
    QString oldestDayFiles(int keepDays, QList<YdLocalRecordFileInfo *> *out, bool *allUnlocked);
    // The oldest expired day table with unlocked rows of files under one of
    // `roots` (record folders), and those rows; empty when none.
    QString oldestDayFilesOnDrives(int keepDays, const QStringList &roots, QList<YdLocalRecordFileInfo *> *out,
                                   bool *allUnlocked);
    // Sets Lock of the rows `rowIds` of the day's table.
    bool setLockState(const QDate &day, const QList<qint64> &rowIds, int lock);

    // Posted operations: they return at once, fill `out` on the database
    // thread and then post a QLocalPbDataEvent to `receiver`.
    // 1047 with the channel id: the channel's complete files of start's day
    // saved within [start, end); rows of vanished files are deleted.
    bool searchChannelFiles(quint64 channelId, const QDateTime &start, const QDateTime &end, QObject *receiver,
                            QList<YdLocalRecordFileInfo *> *out);
    // 1047 with 0: the files of our own format, larger than 100 KiB, whose
    // times were never written, from every day table, with the table of
    // each record, in the returned block.
    std::shared_ptr<IncompleteFiles> findIncompleteFiles(QObject *receiver);
    // 1048 with the channel id and the day mask (bit d - 1 for day d) of
    // [first, last], from the record and alarm-record day tables and the
    // manual record table.
    void queryMonthMask(quint64 channelId, const QDate &first, const QDate &last, QObject *receiver);

    // On the database thread: the day mask of the channel over `tables`.
    static quint32 dayMaskOfTables(ydDataBase *db, quint64 channelId, const QStringList &tables, const QDate &first,
                                   const QDate &last);
};
