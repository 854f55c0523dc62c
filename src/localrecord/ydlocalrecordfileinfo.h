#pragma once
// One row of the per-day index of local record files, in memory, and what
// the file manager keeps of a file that is open or waits for its times.

#include <QDateTime>
#include <QObject>
#include <QString>

class YdLocalRecordFileInfo : public QObject {
    Q_OBJECT
public:
    explicit YdLocalRecordFileInfo(QObject *parent = nullptr) : QObject(parent) {}
    YdLocalRecordFileInfo(const YdLocalRecordFileInfo &other) : QObject(nullptr) { *this = other; }
    // Copies every field (not the object's parent).
    YdLocalRecordFileInfo &operator=(const YdLocalRecordFileInfo &other);

    quint64 id = 0;          // row id in its day table; 0 while not stored
    quint64 groupDevId = 0;  // the channel's device
    quint64 channelId = 0;
    QString filePath;        // full path, "/" separators; its folder names the day
    QDateTime saveTime;      // when the file was closed
    QDateTime saveStartTime; // when the file was opened
    QDateTime startTime;     // first recorded frame
    QDateTime endTime;       // last recorded frame
    bool complete = false;   // startTime and endTime are both known
    int factory = 0;         // login type of the channel's device
    int recordType = 41;     // 41: a local recording
    bool locked = false;     // never removed by the disk job
    // Owned by an export table while it lists the record: 1 chosen for
    // export, and the export's progress (not copied).
    int exportMark = 0;
    int exportProgress = 0;
};

// A file that a channel writes now, or that was closed and waits for its
// times to be written.
struct RecordFileEntry {
    QString tableName;
    qint64 id = 0;
    QDateTime startTime;
    QDateTime endTime;
    QDateTime saveTime;
    QString filePath;
};
