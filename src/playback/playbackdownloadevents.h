#pragma once
// What every window that runs record downloads and file conversions shares:
// the reading of the device layer's reports (the status texts of downloads,
// the progress of conversions), the task states with their texts and
// colours, the request texts, and the files a download writes.
//
// A download never writes its target name directly: the device writes a
// partial name beside it, which is renamed to the target only when the whole
// file arrived. A download that ends early, stalls or is stopped leaves no
// file under a name that looks complete.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QJsonArray>
#include <QString>

// The state of one download or conversion task.
namespace DownloadState {
enum : int {
    NotQueued = 0,
    Queued = 1,
    Running = 2,
    Finished = 3,
    NoBandwidth = 4,
    DevicePlayback = 5,
    DiskError = 6,
    NoFile = 7,
    NoAuthority = 8,
    UnknownError = 9,
    StorageError = 10,
    Stopped = 11,
    NotStarted = 12,
};
inline bool isError(int state) { return state >= NoBandwidth && state <= StorageError; }
inline bool isEnd(int state) { return state >= Finished && state <= NotStarted; }
} // namespace DownloadState

namespace playbackdownloads {

// Session and event kinds of the device layer.
constexpr int kDownloadFileEvent = 1009;
constexpr int kDownloadTimeEvent = 1010;
constexpr int kConvertEvent = 1035;

// One report of a download or conversion, read.
struct DownloadReport {
    enum Kind {
        Dropped,   // not JSON, no "status", or a text that tells nothing
        Progress,  // still running, `percent` done
        Finished,  // the device says the file is complete (the caller checks it)
        Failed,    // an error: `state` says which
    } kind = Dropped;
    int state = DownloadState::Running;
    int percent = -1;  // -1: the report carries none
    QString status;
};
// A download report (kinds 1009, 1010). "download percent" of 100 counts as
// finished; "net error" fails the task (the device lost its place in the
// file, nothing more will come).
DownloadReport readDownloadReport(const QByteArray &payload);
// A conversion report (kind 1035): {"progress": n}. 100 and above finish;
// an empty or unreadable report, or a negative progress, is the converter's
// failure.
DownloadReport readConvertReport(const QByteArray &payload);

// Text number of a state; 0 for none (state 2, state 0 outside the file
// list, and unknown values).
int stateTextId(int state, bool fileList);
// A red that reads on the skin's dark tables for the error states; for the
// others none (an invalid colour): the table's own text colour.
QColor stateColour(int state);

// The fields a download request is made of.
struct DownloadRequest {
    bool byTime = false;
    qint64 index = 0;
    QString fileName;            // the partial name the device writes
    QString password;            // sent only when not empty
    int unionFlag = 1;
    quint64 rsp = 0;             // by file: the record the search delivered
    int maxSingleFileMb = 0;
    // By time:
    qint64 channel = 0;
    QString beginText, endText;  // "yyyy-MM-dd hh:mm:ss"
    int streamType = 0;
    quint32 recordType = 0;      // sent only when not 0
    QJsonArray newTypes;
    QString recordTypeArr;       // sent only when not empty
    quint64 size = 0;
};
QByteArray requestJson(const DownloadRequest &r);
// The same text with the password blanked: what may be logged.
QByteArray loggableRequest(const QByteArray &json);

// One recorded span with its size, as the download windows estimate it.
struct SizedSpan {
    QDateTime begin, end;
    quint64 bytes = 0;
};
// Bytes of the spans within [begin, end], each counted by the share of its
// time inside (whole seconds, the running sum cut to whole bytes); begin and
// end are narrowed to the covered span when any span meets the range.
quint64 estimateSpanBytes(const QList<SizedSpan> &spans, QDateTime &begin, QDateTime &end);

// The video folder of the settings; empty without them.
QString videoFolder();
// The format a download is saved in ("file/RecordType": 0 our record
// files, 1 AVI, 2 MP4).
int savedRecordFormat();

// Longest file name, in UTF-8 bytes, that the device layer takes whole.
constexpr int kMaxFileNameBytes = 255;
// The name the device writes while the download runs: the target with
// ".part" behind it, or (keepExtension, for a converter that picks the
// container by the extension) ".part" before the extension.
QString partialName(const QString &target, bool keepExtension = false);
// The k-th further file of a download split by size ("name_k.ext"), as the
// device layer names it; k 0 is the path itself.
QString splitPartName(const QString &path, int k);
// True when the partial name of `target` fits the device layer whole; a
// longer one is refused, never cut.
bool fileNameFits(const QString &target);
// Renames the partial file (and its split parts) to the target names;
// false, leaving nothing under a target name, when the partial file is
// missing or empty or a rename fails.
bool completeDownloadFile(const QString &target, bool keepExtension = false);
// Removes whatever partial files of `target` exist.
void discardPartialFiles(const QString &target, bool keepExtension = false);
// The bytes written so far under the partial names of `target` (the
// partial file and its split parts).
qint64 partialBytes(const QString &target, bool keepExtension = false);

} // namespace playbackdownloads
