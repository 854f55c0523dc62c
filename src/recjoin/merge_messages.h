#pragma once
// The JSON messages of the merge request channel, as pure functions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace recjoin {

// One job of a request: the sources in container order, the container path
// and the encryption flag written into every entry.
struct MergeJobSpec {
    QStringList srcFiles;
    QString dstFile;
    bool encry = false;
};

// Result codes of a job.
enum MergeResult : int {
    kResultNone = 0,
    kResultMerged = 1,
    kResultFailed = 2,        // container removed (or never made), sources in place
    kResultMissingSource = 3, // a source did not exist, nothing written
};

// A block holds one message: UTF-8 text and a zero byte.
constexpr int kBlockSize = 4096;
constexpr int kMaxMessage = kBlockSize - 1;

// Parses a request text. Returns false (and no jobs) when the request is to
// be dropped: not JSON, no "recv" or not "progress". Job objects without a
// destination or without any source are left out.
bool parseMergeRequest(const QByteArray &text, QVector<MergeJobSpec> &jobs);

// {"recv":"ZEZ","type":"Heartbeat"}
QByteArray heartbeatMessage();

// The result reply of one job, compact, keys in ascending order.
QByteArray resultMessage(const MergeJobSpec &job, int result);

// The result reply that fits a block: the full one, or, when the paths make
// it longer than a block holds, the same reply with an empty "srcFiles" (the
// starter still knows the job by its "dstFile"). Empty when even that does not
// fit; such a job must not run, as its result could not be told.
QByteArray fittingResultMessage(const MergeJobSpec &job, int result);

} // namespace recjoin
