#pragma once
// Indexes of the files recorded on local disks: alarm recordings in one
// table per recording day, manual recordings in one undated table. Each
// class keeps the recording still open on each channel in memory and writes
// its row when the recording ends.

#include "dbrecords.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlQuery>
#include <QStringList>

class YdLocalAlarmTable;

namespace yddb {
// Format of the four times in the index tables.
extern const QString kRecordTimeFormat;
// "TLocalAlarmRecordFileInfo_<yyyyMMdd>" from the day folder that holds the
// file (a Linux path); empty when the folder is not a valid day.
QString alarmTableForPath(const QString &filePath);
// True for the names of the dated alarm tables (the only table names that
// are ever formed from outside values).
bool isDatedAlarmTableName(const QString &name);
} // namespace yddb

class YdLocalAlarmRecordFileInfoTable : public QObject {
    Q_OBJECT
public:
    explicit YdLocalAlarmRecordFileInfoTable(QObject *parent = nullptr);
    ~YdLocalAlarmRecordFileInfoTable() override;

    void addRecordingFile(YdLocalRecordFileRecord *record);
    bool setDevCurTimeForRecord(qint64 channelId, const QDateTime &time);
    void finishRecordingFile(qint64 channelId);
    bool insertRecord(YdLocalRecordFileRecord *record);
    void saveOpenRecords();
    bool searchFiles(const QList<int> &alarmTypes, qint64 channelId, const QDateTime &start, const QDateTime &end,
                     QObject *receiver, QList<YdLocalRecordFileRecord *> *results);
    bool setFilesLock(const QDate &date, const QList<qint64> &ids, bool lock);
    // Removes from the index the oldest unlocked files under `diskRoot` (the
    // disk's mount folder) and returns their paths for the caller to delete.
    // A day table left without rows is announced by removeFinished.
    QStringList removeOldestFiles(int keepDays, const QString &diskRoot, int limit);
    bool tableExists(const QString &name);
    bool isDatedTableExpired(const QString &tableName, int keepDays, QDate *date) const;
    static void upgradeBaseTable(QSqlQuery &query);
    static void upgradeSchema(QSqlQuery &query) { upgradeBaseTable(query); }

    int openCount() const { return m_open.size(); }
    static void forgetLastCreatedTable();

signals:
    // Day tables that no longer index any file: their days lose the alarm
    // marks of the program's day-mark table.
    void removeFinished(QStringList tables);

private:
    bool ensureTable(const QString &name);
    QMap<qint64, YdLocalRecordFileRecord *> m_open;
    QString m_baseName = QStringLiteral("TLocalAlarmRecordFileInfo");
};

class YdLocalManualRecordFileInfoTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~YdLocalManualRecordFileInfoTable() override;

    void addRecordingFile(YdLocalRecordFileRecord *record);
    bool setDevCurTimeForRecord(qint64 channelId, const QDateTime &time);
    void finishRecordingFile(qint64 channelId, const QDateTime &endTime);
    bool insertRecord(YdLocalRecordFileRecord *record);
    void saveOpenRecords();
    bool searchFiles(QList<YdLocalRecordFileRecord *> *results, qint64 channelId, const QDateTime &start,
                     const QDateTime &end, QObject *receiver);
    void searchFilesByDates(QList<YdLocalRecordFileRecord *> *results, qint64 channelId, const QDate &first,
                            const QDate &last);
    static void upgradeBaseTable(QSqlQuery &query);
    static void upgradeSchema(QSqlQuery &query) { upgradeBaseTable(query); }
    int openCount() const { return m_open.size(); }

private:
    QMap<qint64, YdLocalRecordFileRecord *> m_open;
};
