/*
 * Hands out the installed download dialogs, or a default set whose confirmations all return -1 and
 * so send nothing. The default set can still size clips: clipSizeMiB() unpacks each clip's marks
 * and lets clipBytes() weigh the recordings between them.
 */
#include "playbackdownloads.h"

#include "app_utils.h"

namespace {
PlaybackDownloadDialogs *g_dialogs = nullptr;
} // namespace

PlaybackDownloadDialogs *PlaybackDownloadDialogs::instance()
{
    static PlaybackDownloadDialogs standard;
    return g_dialogs ? g_dialogs : &standard;
}

void PlaybackDownloadDialogs::install(PlaybackDownloadDialogs *dialogs) { g_dialogs = dialogs; }

qint64 PlaybackDownloadDialogs::clipSizeMiB(QList<YdDownload_Cut> &clips)
{
    quint64 total = 0;
    for (YdDownload_Cut &c : clips) {
        c.size = playbackdownloads::clipBytes(c.segments, devTimeToDateTime(c.beginTime), devTimeToDateTime(c.endTime));
        total += c.size;
    }
    // Rounded down, so clips of less than 1 MiB in total give 0, which counts as nothing to
    // download.
    return qint64(total / (1024 * 1024));
}

int PlaybackDownloadDialogs::confirmClips(QWidget *, const QList<YdDownload_Cut> &, ClipMap &, bool &) { return -1; }

int PlaybackDownloadDialogs::confirmFiles(QWidget *, ydChannelData *, const QList<recfile_info_t> &, session_id,
                                          RecordFileMap &, bool &)
{
    return -1;
}

int PlaybackDownloadDialogs::confirmLocalFiles(QWidget *, ydChannelData *, const QList<PlaybackLocalFile> &,
                                               LocalFileMap &)
{
    return -1;
}

namespace playbackdownloads {

quint64 clipBytes(const QList<PlaybackRecordSegment> &segments, const QDateTime &begin, const QDateTime &end)
{
    if (!begin.isValid() || !end.isValid() || end < begin)
        return 0;
    quint64 total = 0;
    for (const PlaybackRecordSegment &s : segments) {
        const QDateTime b = s.beginTime(), e = s.endTime();
        if (!b.isValid() || !e.isValid() || e < b)
            continue;
        const QDateTime from = qMax(b, begin), to = qMin(e, end);
        if (to < from)
            continue;
        // A recording of 1000 bytes from 10:00 to 10:10, clipped to 10:04 to 10:09, adds 1000 *
        // 300 / 600 = 500. One that lasts less than a second has no share to work out and adds its
        // whole size.
        const qint64 whole = b.secsTo(e);
        const quint64 size = s.rsp.recordSize;
        total += whole <= 0 ? size : quint64(double(size) * double(from.secsTo(to)) / double(whole));
    }
    return total;
}

} // namespace playbackdownloads
