/*
 * Copies a file record field by field, because a QObject has no copy of its own; a new field
 * reaches copies only once it is listed here.
 */
#include "ydlocalrecordfileinfo.h"

YdLocalRecordFileInfo &YdLocalRecordFileInfo::operator=(const YdLocalRecordFileInfo &other)
{
    if (this == &other)
        return *this;
    id = other.id;
    groupDevId = other.groupDevId;
    channelId = other.channelId;
    filePath = other.filePath;
    saveTime = other.saveTime;
    saveStartTime = other.saveStartTime;
    startTime = other.startTime;
    endTime = other.endTime;
    complete = other.complete;
    factory = other.factory;
    recordType = other.recordType;
    locked = other.locked;
    return *this;
}
