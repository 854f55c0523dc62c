#pragma once
// Which cells show which channel, program-wide (GUI thread only). A cell is
// listed from the moment it is bound to a channel until it releases it; a
// paused cell stays listed.

#include <QList>

class PreviewVideo;
class ydChannelData;

void registerOpenPreview(ydChannelData *channel, PreviewVideo *cell);
void unregisterOpenPreview(ydChannelData *channel, PreviewVideo *cell);
// Cells showing the channel, in the order they were bound.
QList<PreviewVideo *> openPreviewsOfChannel(const ydChannelData *channel);
QList<PreviewVideo *> openPreviewsOfDeviceChannel(quint64 deviceId, quint16 channelNo);
QList<PreviewVideo *> allOpenPreviews();
// An IP channel of a device: NVRs (3) and IPCs (4), or devices whose channel
// count differs from their analog count, from the analog count on.
bool hasIpChannels(int kind, int channelCount, int analogCount);
bool isIpChannel(int kind, int channelCount, int analogCount, int index);
