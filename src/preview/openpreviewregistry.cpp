/*
 * Keeps two indexes of the bound cells, one by channel pointer and one by device id and channel
 * number, which register and unregister update together. Lookups return copies. The two stop
 * functions walk such a copy without duplicates, because stopping a cell changes the lists.
 * Nothing is locked, and the cells are not owned.
 */
#include "openpreviewregistry.h"

#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"

#include <QDebug>
#include <QMultiMap>
#include <QPair>

namespace {
struct Registry {
    // channel -> cells, in binding order per channel
    QList<QPair<const ydChannelData *, PreviewVideo *>> byChannel;
    // Finds cells without needing the channel object. Channels with device id -1 are left out, so
    // this can hold fewer entries than byChannel.
    QMultiMap<QPair<quint64, quint16>, PreviewVideo *> byDevice;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void registerOpenPreview(ydChannelData *channel, PreviewVideo *cell)
{
    Registry &r = registry();
    const QPair<const ydChannelData *, PreviewVideo *> pair(channel, cell);
    // Leaving here keeps a repeated binding out of both indexes, so a lookup does not return the
    // cell twice for one channel.
    if (r.byChannel.contains(pair))
        return;
    r.byChannel.append(pair);
    if (channel && channel->deviceId() != -1)
        r.byDevice.insert({quint64(channel->deviceId()), quint16(channel->channelIndex())}, cell);
}

void unregisterOpenPreview(ydChannelData *channel, PreviewVideo *cell)
{
    Registry &r = registry();
    r.byChannel.removeAll({channel, cell});
    const quint64 id = channel ? quint64(channel->deviceId()) : 0;
    const quint16 no = channel ? quint16(channel->channelIndex()) : 0;
    // The key is worked out again, so the channel must still exist and have the id and index it
    // was registered with.
    r.byDevice.remove({id, no}, cell);
    qDebug() << "delete id:" << id << "ch:" << no << "size:" << r.byDevice.size();
}

QList<PreviewVideo *> openPreviewsOfChannel(const ydChannelData *channel)
{
    QList<PreviewVideo *> out;
    for (const auto &p : registry().byChannel)
        if (p.first == channel)
            out.append(p.second);
    return out;
}

QList<PreviewVideo *> openPreviewsOfDeviceChannel(quint64 deviceId, quint16 channelNo)
{
    QList<PreviewVideo *> out = registry().byDevice.values({deviceId, channelNo});
    std::reverse(out.begin(), out.end()); // QMultiMap lists the newest first
    return out;
}

QList<PreviewVideo *> allOpenPreviews()
{
    QList<PreviewVideo *> out;
    for (const auto &p : registry().byChannel)
        out.append(p.second);
    return out;
}

namespace {
// Each cell once: a stop unbinds the cell, so the walk works on a copy.
QList<PreviewVideo *> distinctOpenPreviews()
{
    QList<PreviewVideo *> out;
    for (PreviewVideo *cell : allOpenPreviews())
        if (cell && !out.contains(cell))
            out.append(cell);
    return out;
}

void stopAndForget(PreviewVideo *cell)
{
    if (PreviewVideoFrame *frame = cell->frame())
        frame->stopPreview(true);
    else
        cell->stopPreview();
}
} // namespace

int stopOpeningPreviews()
{
    int stopped = 0;
    for (PreviewVideo *cell : distinctOpenPreviews()) {
        if (!cell->isOpenPending())
            continue;
        stopAndForget(cell);
        ++stopped;
    }
    return stopped;
}

bool stopLastOpenedPreview()
{
    PreviewVideo *last = nullptr;
    for (PreviewVideo *cell : distinctOpenPreviews()) {
        if (cell->isOpenPending() || !cell->isPlaying())
            continue;
        // With open times 10, 30 and 20 the cell at 30 is chosen. On equal times the first one
        // found stays.
        if (!last || cell->openTime() > last->openTime())
            last = cell;
    }
    if (!last)
        return false;
    stopAndForget(last);
    return true;
}

bool hasIpChannels(int kind, int channelCount, int analogCount)
{
    return kind == 3 || kind == 4 || channelCount != analogCount;
}

bool isIpChannel(int kind, int channelCount, int analogCount, int index)
{
    // With 20 channels of which 16 are analog, index 15 is analog and 16 the first IP channel. For
    // kind 3 with 16 of 16, hasIpChannels is true, yet no index below 16 counts as IP.
    return hasIpChannels(kind, channelCount, analogCount) && index >= analogCount;
}
