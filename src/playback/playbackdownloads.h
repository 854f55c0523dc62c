#pragma once
// What the basic tab hands over to save recordings: clip requests (a time
// range of a window's channel), record files of a window's row, and local
// record files, each confirmed in a download window and then queued by the
// backup list. Everything travels as values: a clip carries a copy of its
// row's recordings, never a pointer into a list the next search clears.
//
// The download windows and the backup list live elsewhere and join through
// PlaybackDownloadDialogs (the confirmations) and the page's backup slots;
// until they are installed the confirmations offer nothing to send.

#include "playbacklocalfile.h"
#include "playbackrecords.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class QWidget;
class ydChannelData;

// One clip request.
struct YdDownload_Cut {
    qint32 window = 0;             // the playback window, counted from 0
    quint64 endTime = 0;           // packed device time: the later mark on the searched day
    quint64 beginTime = 0;         // packed device time: the earlier mark
    ydChannelData *channel = nullptr;
    QList<PlaybackRecordSegment> segments; // the window row's recordings, copied
    qint32 streamType = 0;         // 0 main stream, 1 sub stream
    quint64 session = 0;           // the day search of the row
    quint64 size = 0;              // expected bytes; filled by the download window
};
Q_DECLARE_METATYPE(YdDownload_Cut)

// A record file of a row as the file download takes it.
using recfile_info_t = PlaybackRecordSegment;
// The search session a file download reads the files through.
using session_id = quint64;

using ClipMap = QMap<QString, YdDownload_Cut>;
using RecordFileMap = QMap<QString, recfile_info_t>;
Q_DECLARE_METATYPE(ClipMap)
Q_DECLARE_METATYPE(RecordFileMap)

class PlaybackDownloadDialogs {
public:
    virtual ~PlaybackDownloadDialogs() = default;
    static PlaybackDownloadDialogs *instance();
    // Installs (null: the default); not owned.
    static void install(PlaybackDownloadDialogs *dialogs);

    // Total size in MiB of the clips (the clip window fills each size);
    // not above 0: nothing to download.
    virtual qint64 clipSizeMiB(QList<YdDownload_Cut> &clips);
    // Each confirmation returns 1 when accepted and fills the chosen items
    // (keyed by their target file names) and whether the private record
    // file type was chosen; any other result sends nothing.
    virtual int confirmClips(QWidget *parent, const QList<YdDownload_Cut> &clips, ClipMap &chosen,
                             bool &privateType);
    virtual int confirmFiles(QWidget *parent, ydChannelData *channel, const QList<recfile_info_t> &files,
                             session_id session, RecordFileMap &chosen, bool &privateType);
    virtual int confirmLocalFiles(QWidget *parent, ydChannelData *channel, const QList<PlaybackLocalFile> &files,
                                  LocalFileMap &chosen);
};

namespace playbackdownloads {
// Bytes of the recordings within [begin, end]: each recording's size in
// the share of its time that lies inside.
quint64 clipBytes(const QList<PlaybackRecordSegment> &segments, const QDateTime &begin, const QDateTime &end);
} // namespace playbackdownloads
