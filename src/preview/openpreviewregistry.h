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
// Load shedding. Stops every listed cell still opening its stream, each
// forgetting its channel; how many were stopped.
int stopOpeningPreviews();
// Stops the open cell whose stream opened last, forgetting its channel; false
// when no cell is open.
bool stopLastOpenedPreview();
// An IP channel of a device: NVRs (3) and IPCs (4), or devices whose channel
// count differs from their analog count, from the analog count on.
bool hasIpChannels(int kind, int channelCount, int analogCount);
bool isIpChannel(int kind, int channelCount, int analogCount, int index);
