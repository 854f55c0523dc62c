#pragma once
// The hits of a person track and their export: one row per hit of a map, in
// track order, to a comma-separated text file or to a workbook.

#include <QDateTime>
#include <QMultiMap>
#include <QString>

#include <functional>

class ydChannelData;

// One hit: the camera whose snapshot matched and when (UTC). The camera is
// kept by its tree id and looked up when used: it may be deleted while the
// hits are kept.
struct EmapTrackInfo {
    quint64 channelId = 0;
    QDateTime startTime;
    QDateTime endTime;
};

// A map's hits by start second; equal seconds keep the one stored last first.
using EmapTrackHits = QMultiMap<qint64, EmapTrackInfo>;

namespace emaptrack {

// A toast: text, success, title kind.
using Toast = std::function<void(const QString &, bool, int)>;
// The camera of a tree id, null once it is gone; empty: the program's tree.
using ChannelLookup = std::function<ydChannelData *(quint64)>;

ydChannelData *channelOf(const ChannelLookup &channels, quint64 id);

// The six cells of each row (header first), as the files show them.
QStringList headerCells();
// A camera that is gone leaves its cells of place and names empty.
QStringList rowCells(int number, const EmapTrackInfo &hit, const QString &timeFormat,
                     const ChannelLookup &channels = {});

// Write `hits` to `path`; nothing without hits or a path. Success shows the
// path; a file that cannot be written says so. False when nothing was written.
bool exportCsv(const EmapTrackHits &hits, const QString &path, const Toast &toast = {},
               const ChannelLookup &channels = {});
bool exportXlsx(const EmapTrackHits &hits, const QString &path, const Toast &toast = {},
                const ChannelLookup &channels = {});
// Chooses the writer by the file's suffix ("xlsx" or "csv", in any case);
// any other suffix writes nothing and says so.
bool exportTrack(const EmapTrackHits &hits, const QString &path, const Toast &toast = {},
                 const ChannelLookup &channels = {});

// One field of the comma-separated file: quoted, inner quotes doubled, and
// a leading = + - @ (or tab, carriage return) made inert for spreadsheets.
QString csvField(const QString &value);

} // namespace emaptrack
