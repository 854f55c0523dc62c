#pragma once
// The download of an event's recording as pages outside playback hand it to
// the backup queue: one channel of one device over a window of wall-clock
// time, downloaded by time. The event download dialogs of the AI pages build
// these from the record files their searches found; the same record serves
// them as the window of one event and as the merged window of a channel.
//
// Everything travels by value: the found files and the detail block are
// copies, so that a task outlives the search that found its recordings.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <array>

// One record file that a record search by day reported.
struct FoundRecordFile {
    int index = 0;
    int unionFlag = 0;
    quint32 size = 0;             // bytes
    quint32 type = 0;
    std::array<quint32, 4> newTypes{{0, 0, 0, 0}};
    QDateTime begin, end;         // wall-clock values, as the device wrote them
    QByteArray detail;            // copy of the detail block (64, 84 or 92 bytes), empty for other union flags
};

struct RecordBackupTask {
    qint32 channelNumber = 0;
    qint32 index = 0;             // the channel's first found file
    qint32 streamType = 0;        // 1: the sub stream was searched
    qint32 unionFlag = 1;
    qint32 reserved = 0;
    std::array<qint32, 4> newTypes{{0, 0, 0, 0}};
    quint64 size = 0;             // estimated bytes
    void *searchHandle = nullptr; // the search that found the files (only compared, never followed)
    QString channelName;
    QString targetPath;
    QDateTime begin, end;
    qint32 recordTypeBits = -1;   // -1: every type
    QJsonArray extendedTypes;
    QList<FoundRecordFile> files; // a channel's found files; empty in a task
    QByteArray descriptor;        // detail block of the first found file
};
