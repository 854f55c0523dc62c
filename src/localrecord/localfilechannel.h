#pragma once
// The local file names of a channel of the tree: what the channel tree and
// the device list know of it, handed to the names of the recording folders.

#include "localfilenames.h"

class ydChannelData;

// The channel's id and name with its device's name and login type
// (device_of_channel); a null channel gives an empty record.
LocalFileChannel localFileChannel(const ydChannelData *channel);

QString makeCaptureFilePath(const QDateTime &time, const ydChannelData *channel, int typeCode, bool unique,
                            int subFolder = -1);
QString makeRecordFilePath(const QDateTime &time, const ydChannelData *channel, int typeCode, bool unique);
