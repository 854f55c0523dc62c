/*
 * Turns the device layer's JSON reports into task states, builds the request texts, estimates
 * sizes and manages the files a download writes. A payload passes download_readObject() and then a
 * status table or the progress value to become a DownloadReport, whose state stateTextId() and
 * stateColour() translate for display. On disk, partialName() and splitPartName() decide every
 * name; completeDownloadFile(), discardPartialFiles() and partialBytes() need the keepExtension
 * value the partial name was made with, or they look for other files.
 */
#include "playbackdownloadevents.h"

#include "json_document.h"
#include "model_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace playbackdownloads {

namespace {

struct DownloadStatusRow {
    const char *text;
    DownloadReport::Kind kind;
    int state;
};

// The device layer's status texts and what each makes of a task.
const DownloadStatusRow kDownloadStatusRows[] = {
    {"download percent", DownloadReport::Progress, DownloadState::Running},
    {"download ok", DownloadReport::Finished, DownloadState::Finished},
    {"download close", DownloadReport::Finished, DownloadState::Finished},
    {"file net end", DownloadReport::Finished, DownloadState::Finished},
    {"not enough bandwidth", DownloadReport::Failed, DownloadState::NoBandwidth},
    {"device playback", DownloadReport::Failed, DownloadState::DevicePlayback},
    {"hdd format", DownloadReport::Failed, DownloadState::DiskError},
    {"modify hdd", DownloadReport::Failed, DownloadState::DiskError},
    {"no file", DownloadReport::Failed, DownloadState::NoFile},
    {"record no data", DownloadReport::Failed, DownloadState::NoFile},
    {"no authority", DownloadReport::Failed, DownloadState::NoAuthority},
    {"unknown error", DownloadReport::Failed, DownloadState::UnknownError},
    {"storage record file err", DownloadReport::Failed, DownloadState::StorageError},
    // The device's position ran past the file: the transfer cannot go on.
    {"net error", DownloadReport::Failed, DownloadState::UnknownError},
};

// The two text columns differ in one row: NotQueued has a text in the file list (773) and none
// elsewhere (0). Running has no row, so stateTextId() gives 0 for it.
struct DownloadStateRow {
    int state;
    int text;
    int fileListText;
};

// texts: 773 774 776 2938 2600 102 2601 2602 291 2603 269 2872
const DownloadStateRow kDownloadStateRows[] = {
    {DownloadState::NotQueued, 0, 773},      {DownloadState::Queued, 774, 774},
    {DownloadState::Finished, 776, 776},     {DownloadState::NoBandwidth, 2938, 2938},
    {DownloadState::DevicePlayback, 2600, 2600}, {DownloadState::DiskError, 102, 102},
    {DownloadState::NoFile, 2601, 2601},     {DownloadState::NoAuthority, 2602, 2602},
    {DownloadState::UnknownError, 291, 291}, {DownloadState::StorageError, 2603, 2603},
    {DownloadState::Stopped, 269, 269},      {DownloadState::NotStarted, 2872, 2872},
};

// Gives -1 for a missing or non-numeric value and otherwise a number held within 0 to 100, so 130
// becomes 100 and -5 becomes 0.
int download_boundedPercent(const QJsonValue &v)
{
    if (!v.isDouble())
        return -1;
    return qBound(0, v.toInt(), 100);
}

// Leaves out untouched on failure; a blank text, a parse error and a root that is not an object
// all count as failure.
bool download_readObject(const QByteArray &payload, QJsonObject &out)
{
    if (payload.trimmed().isEmpty())
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = yd::json::parse(payload, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

} // namespace

DownloadReport readDownloadReport(const QByteArray &payload)
{
    DownloadReport r;
    QJsonObject o;
    if (!download_readObject(payload, o) || !o.value(QStringLiteral("status")).isString())
        return r;
    r.status = o.value(QStringLiteral("status")).toString();
    r.percent = download_boundedPercent(o.value(QStringLiteral("percent")));
    // A text without a row falls out of the loop with kind Dropped, but status and percent stay
    // filled for the caller.
    for (const DownloadStatusRow &row : kDownloadStatusRows) {
        if (r.status != QLatin1String(row.text))
            continue;
        r.kind = row.kind;
        r.state = row.state;
        if (r.kind == DownloadReport::Progress && r.percent == 100) {
            r.kind = DownloadReport::Finished;
            r.state = DownloadState::Finished;
        }
        // A running task without a usable percent shows 0; for the other kinds -1 stays to say
        // that none came.
        if (r.kind == DownloadReport::Progress && r.percent < 0)
            r.percent = 0;
        return r;
    }
    return r;
}

DownloadReport readConvertReport(const QByteArray &payload)
{
    DownloadReport r;
    QJsonObject o;
    if (!download_readObject(payload, o) || o.isEmpty()) {
        r.kind = DownloadReport::Failed;
        r.state = DownloadState::UnknownError;
        return r;
    }
    const QJsonValue v = o.value(QStringLiteral("progress"));
    const int p = v.isDouble() ? v.toInt() : 0;
    if (p < 0) {
        r.kind = DownloadReport::Failed;
        r.state = DownloadState::UnknownError;
    } else if (p >= 100) {
        r.kind = DownloadReport::Finished;
        r.state = DownloadState::Finished;
        r.percent = 100;
    } else {
        r.kind = DownloadReport::Progress;
        r.state = DownloadState::Running;
        r.percent = p;
    }
    return r;
}

int stateTextId(int state, bool fileList)
{
    for (const DownloadStateRow &row : kDownloadStateRows)
        if (row.state == state)
            return fileList ? row.fileListText : row.text;
    return 0;
}

QColor stateColour(int state)
{
    // A state the model gave black (a light table's text) vanished on the
    // skin's dark one, and pure red stood out from it by only 4.3:1.
    if (DownloadState::isError(state))
        return QColor(255, 107, 107);
    return QColor();
}

QByteArray requestJson(const DownloadRequest &r)
{
    QJsonObject o;
    o.insert(QStringLiteral("index"), r.index);
    o.insert(QStringLiteral("file name"), r.fileName);
    if (!r.password.isEmpty())
        o.insert(QStringLiteral("password"), r.password);
    o.insert(QStringLiteral("union flag"), r.unionFlag);
    o.insert(QStringLiteral("max single file size"), r.maxSingleFileMb);
    if (r.byTime) {
        o.insert(QStringLiteral("channel"), r.channel);
        o.insert(QStringLiteral("begin time"), r.beginText);
        o.insert(QStringLiteral("end time"), r.endText);
        o.insert(QStringLiteral("streamtype"), r.streamType);
        // The cast to qint64 keeps values above the signed 32-bit range positive in the JSON
        // number.
        if (r.recordType != 0)
            o.insert(QStringLiteral("type"), qint64(r.recordType));
        o.insert(QStringLiteral("New Type"), r.newTypes);
        if (!r.recordTypeArr.isEmpty())
            o.insert(QStringLiteral("record type arr"), r.recordTypeArr);
        o.insert(QStringLiteral("Size"), double(r.size));
    } else {
        o.insert(QStringLiteral("rsp"), double(r.rsp));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray loggableRequest(const QByteArray &json)
{
    QJsonObject o = yd::json::parse(json).object();
    // The key is masked only where it is present, so the log still shows whether a password was
    // sent.
    if (o.contains(QStringLiteral("password")))
        o.insert(QStringLiteral("password"), QStringLiteral("***"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A 600-byte span from 10:00 to 10:10 against a range of 10:05 to 11:00 counts 600 * 300 / 600 =
// 300 bytes, and the range becomes 10:05 to 10:10. Invalid spans and spans wholly outside are
// skipped; if none is left, the result is 0 and begin and end keep their values.
quint64 estimateSpanBytes(const QList<SizedSpan> &spans, QDateTime &begin, QDateTime &end)
{
    quint64 total = 0;
    // Gathered apart from begin and end, because each span must be measured against the range as
    // it was asked for.
    QDateTime from, to;
    for (const SizedSpan &r : spans) {
        const QDateTime &rb = r.begin, &re = r.end;
        if (!rb.isValid() || !re.isValid() || re < begin || end < rb)
            continue;
        const double size = double(r.bytes);
        const double whole = double(rb.secsTo(re));
        QDateTime pb, pe;
        double part = 0;
        if (rb < begin && re <= end) {
            pb = begin, pe = re;
            part = size * double(begin.secsTo(re)) / whole;
        } else if (begin < rb && end < re) {
            pb = rb, pe = end;
            part = size * double(rb.secsTo(end)) / whole;
        } else if (begin < rb || re < end) {
            // The branches above took the spans cut at one edge, so this one lies inside the range
            // and counts whole.
            pb = rb, pe = re;
            part = size;
        } else {
            pb = begin, pe = end;
            // The span may begin and end in the same second, which would divide by zero; it then
            // counts whole.
            part = whole > 0 ? size * double(begin.secsTo(end)) / whole : size;
        }
        total = quint64(double(total) + part);
        if (!from.isValid() || pb < from)
            from = pb;
        if (!to.isValid() || to < pe)
            to = pe;
    }
    if (from.isValid()) {
        begin = from;
        end = to;
    }
    return total;
}

QString videoFolder()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? s->videoPath() : QString();
}

int savedRecordFormat()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? settingIntValue(s->fileRecordType) : 0;
}

QString partialName(const QString &target, bool keepExtension)
{
    if (!keepExtension)
        return target + QStringLiteral(".part");
    const int slash = qMax(target.lastIndexOf(QLatin1Char('/')), target.lastIndexOf(QLatin1Char('\\')));
    const int dot = target.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder name: in C:/v1.2/clip the file has no
    // extension, so .part goes to the end.
    if (dot < 0 || dot < slash)
        return target + QStringLiteral(".part");
    return target.left(dot) + QStringLiteral(".part") + target.mid(dot);
}

QString splitPartName(const QString &path, int k)
{
    if (k <= 0)
        return path;
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('_') + QString::number(k);
    if (dot < 0 || dot < slash)
        return path + suffix;
    return path.left(dot) + suffix + path.mid(dot);
}

// Measures the whole string passed in. The .part takes 5 bytes, which leaves 250 for the target,
// and characters outside ASCII take more than one byte each.
bool fileNameFits(const QString &target)
{
    return !target.isEmpty() && partialName(target).toUtf8().size() <= kMaxFileNameBytes;
}

bool completeDownloadFile(const QString &target, bool keepExtension)
{
    const QString partial = partialName(target, keepExtension);
    const QFileInfo first(partial);
    if (!first.isFile() || first.size() <= 0) {
        discardPartialFiles(target, keepExtension);
        return false;
    }
    // The parts are counted before the first rename, because the partial names vanish as they are
    // moved. Counting starts at 1 since the partial file itself is part 0 and was checked above.
    int parts = 1;
    while (QFileInfo::exists(splitPartName(partial, parts)))
        ++parts;
    for (int k = 0; k < parts; ++k) {
        const QString to = splitPartName(target, k);
        // QFile::rename() does not overwrite, so an older file under the target name has to go
        // first. This comes after the check of the partial file, so an empty download leaves the
        // older file alone.
        QFile::remove(to);
        if (!QFile::rename(splitPartName(partial, k), to)) {
            // Takes back the parts already moved: a failure at k 2 removes targets 0, 1 and 2.
            for (int j = 0; j <= k; ++j)
                QFile::remove(splitPartName(target, j));
            discardPartialFiles(target, keepExtension);
            return false;
        }
    }
    return true;
}

void discardPartialFiles(const QString &target, bool keepExtension)
{
    const QString partial = partialName(target, keepExtension);
    QFile::remove(partial);
    for (int k = 1; QFile::remove(splitPartName(partial, k)); ++k) {
    }
}

qint64 partialBytes(const QString &target, bool keepExtension)
{
    const QString partial = partialName(target, keepExtension);
    QFileInfo part(partial);
    qint64 total = 0;
    // Goes from the partial file to _1, _2 and so on until a name has no file; without a partial
    // file the sum is 0.
    for (int k = 1; part.isFile(); ++k) {
        total += part.size();
        part.setFile(splitPartName(partial, k));
    }
    return total;
}

} // namespace playbackdownloads
