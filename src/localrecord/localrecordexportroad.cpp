/*
 * Turns an accepted export into the backup queue's own entry type and hands it over in one call.
 * Entries are copies keyed by destination path, so nothing queued points back into the caller's
 * records.
 */
#include "localrecordexportroad.h"

#include "ydlocalrecordfileinfo.h"

#include <QDebug>

PlaybackLocalFile LocalRecordExportRoad::backupEntry(const YdLocalRecordFileInfo &record)
{
    PlaybackLocalFile f;
    f.groupDevId = qint64(record.groupDevId);
    f.channelId = qint64(record.channelId);
    f.filePath = record.filePath;
    f.SaveTime = record.saveTime;
    f.SaveStartTime = record.saveStartTime;
    f.StartTime = record.startTime;
    f.EndTime = record.endTime;
    f.recordType = record.recordType;
    f.factory = record.factory;
    return f;
}

void LocalRecordExportRoad::addLocalRecordFiles(ydChannelData *channel, const QMap<QString, YdLocalRecordFileInfo *> &map)
{
    LocalFileMap files;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (it.value())
            files.insert(it.key(), backupEntry(*it.value()));
    // A map that is empty or holds only null records never reaches the intake.
    if (files.isEmpty())
        return;
    // The method returns nothing, so a missing or refusing intake shows only in this log line.
    if (!m_intake || !m_intake(channel, files))
        qWarning() << "local export: no backup queue took" << files.size() << "files";
}
