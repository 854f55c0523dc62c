/*
 * Reduces a channel of the tree to a plain LocalFileChannel and hands it to the overloads that
 * build the capture and recording paths, so both kinds of path take their channel fields from one
 * place.
 */
#include "localfilechannel.h"

#include "deviceiteminfo.h"
#include "ydchanneldata.h"

LocalFileChannel localFileChannel(const ydChannelData *channel)
{
    LocalFileChannel out;
    if (!channel)
        return out;
    out.id = channel->id();
    out.name = channel->name();
    // A channel without a device still gives its id and name; the device fields keep their
    // defaults.
    if (DeviceIteminfo *d = device_of_channel(channel)) {
        out.deviceName = d->m_name;
        out.loginType = d->m_loginType;
    }
    return out;
}

QString makeCaptureFilePath(const QDateTime &time, const ydChannelData *channel, int typeCode, bool unique,
                            int subFolder)
{
    return makeCaptureFilePath(time, localFileChannel(channel), typeCode, unique, subFolder);
}

QString makeRecordFilePath(const QDateTime &time, const ydChannelData *channel, int typeCode, bool unique)
{
    return makeRecordFilePath(time, localFileChannel(channel), typeCode, unique);
}
