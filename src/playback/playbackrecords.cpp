/*
 * Builds the day and month search requests, reads the events that answer them, and turns each
 * record found into a row segment with its times, size, colour and detail block. A day event
 * passes parseDayResult() and then takeRecord(), which clips it to the day if asked and either
 * fills a segment or drops the record. A record can come with a numbered copy held behind
 * RecordCopies; the number moves from the result to the segment and goes back through dropRecord()
 * or releaseSegments().
 */
#include "playbackrecords.h"

#include "date_text.h"
#include "wrapper_api.h"
#include "ydjson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>

// ---- RecordDetailRsp -------------------------------------------------------

void RecordDetailRsp::setStart(const QDateTime &t)
{
    startYear = quint16(t.date().year());
    startMonth = quint8(t.date().month());
    startDay = quint8(t.date().day());
    startHour = quint8(t.time().hour());
    startMinute = quint8(t.time().minute());
    startSecond = quint8(t.time().second());
}

void RecordDetailRsp::setEnd(const QDateTime &t)
{
    endYear = quint16(t.date().year());
    endMonth = quint8(t.date().month());
    endDay = quint8(t.date().day());
    endHour = quint8(t.time().hour());
    endMinute = quint8(t.time().minute());
    endSecond = quint8(t.time().second());
}

QDateTime RecordDetailRsp::start() const
{
    // Builds a local time; fields that form no real date or time give an invalid value.
    return QDateTime(QDate(startYear, startMonth, startDay), QTime(startHour, startMinute, startSecond));
}

QDateTime RecordDetailRsp::end() const
{
    return QDateTime(QDate(endYear, endMonth, endDay), QTime(endHour, endMinute, endSecond));
}

// The text is parsed anew on each call, and an unreadable one gives an invalid time that callers
// have to check for.
QDateTime PlaybackRecordSegment::beginTime() const { return playbackrecords::parseTimeText(begin); }
QDateTime PlaybackRecordSegment::endTime() const { return playbackrecords::parseTimeText(end); }

namespace playbackrecords {

namespace {
const QString kRecordsTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Writes the layout of kRecordsTimeFormat in plain zero-padded digits, which beginTime() and
// endTime() later parse.
QString packedText(const QDateTime &t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.date().year(), t.date().month(), t.date().day(),
                             t.time().hour(), t.time().minute(), t.time().second());
}

QByteArray compactJson(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QString jsonText(const Json::Value &v)
{
    Json::StreamWriterBuilder w;
    w["commentStyle"] = "None";
    w["indentation"] = "";
    return QString::fromStdString(Json::writeString(w, v));
}

RecordCopies *g_copies = nullptr;
} // namespace

QString timeText(const QDateTime &t) { return formatDateTime(t, kRecordsTimeFormat); }

QDateTime parseTimeText(const QString &text) { return textLocale().toDateTime(text, kRecordsTimeFormat); }

// The 0 for an unknown flag doubles as a test: takeRecord() refuses a record that carries such a
// flag, and reads no block for a record without one.
int detailBlockSize(int unionFlag)
{
    switch (unionFlag) {
    case 1: return 64;
    case 2: return 84;
    case 3: return 92;
    default: return 0;
    }
}

QString compactArrayText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QByteArray daySearchJson(const DaySearchOptions &o)
{
    QJsonObject v;
    v[QStringLiteral("channel")] = qint64(o.channel);
    v[QStringLiteral("record type")] = qint64(o.recordType);
    if (!o.recordTypeEx.isEmpty())
        v[QStringLiteral("record type ex")] = o.recordTypeEx;
    // The type list goes out only for a device marked httpApiDevice, and together with the fusion
    // type; otherwise it is left out even when filled.
    if (o.httpApiDevice && !o.recordTypeArr.isEmpty()) {
        v[QStringLiteral("fusion type")] = 1;
        v[QStringLiteral("record type arr")] = o.recordTypeArr;
    }
    v[QStringLiteral("stream type")] = o.streamType;
    v[QStringLiteral("end time")] = timeText(QDateTime(o.date, o.endTime));
    v[QStringLiteral("begin time")] = timeText(QDateTime(o.date, o.beginTime));
    if (o.detailInfo)
        v[QStringLiteral("detail info")] = true;
    return compactJson(v);
}

QByteArray monthSearchJson(quint32 channel, const QString &streamType, const QDate &month)
{
    QJsonObject v;
    v[QStringLiteral("channel")] = qint64(channel);
    // 4294967295 does not fit an int, hence the 64-bit literals. Only the year and month of the
    // date are written below, so any day of the month will do.
    v[QStringLiteral("record type")] = qint64(4294967295LL);
    v[QStringLiteral("record type ex")] = QJsonArray{qint64(4294967295LL)};
    v[QStringLiteral("stream type")] = streamType;
    v[QStringLiteral("time")] = formatDate(month, QStringLiteral("yyyy-MM"));
    return compactJson(v);
}

DayResult parseDayResult(bool hasPayload, const QByteArray &payload)
{
    DayResult r;
    Json::Value v;
    // Missing or unparsable text closes the day search, unlike parseMonthResult(), which ignores
    // unparsable text.
    if (!hasPayload || !ydjson::parse(payload.constData(), size_t(payload.size()), v)) {
        r.kind = DayResult::Closed;
        return r;
    }
    if (!v.isObject())
        return r; // Ignored
    if (ydjson::string_or(ydjson::at(v, "status")) == "no authority") {
        r.kind = DayResult::NoAuthority;
        return r;
    }
    r.kind = DayResult::Record;
    r.type = ydjson::int_or<quint32>(ydjson::at(v, "type"), 0u);
    r.size = ydjson::int_or<quint64>(ydjson::at(v, "size"), 0u);
    r.index = ydjson::int_or<quint32>(ydjson::at(v, "index"), 0u);
    const QString time = QString::fromStdString(ydjson::string_or(ydjson::at(v, "time")));
    // Each time is 19 characters long and the end starts at 22, which skips three separator
    // characters at 19 to 21. A shorter text gives an invalid time, and takeRecord() then drops
    // the record.
    r.begin = parseTimeText(time.mid(0, 19));
    r.end = parseTimeText(time.mid(22, 19));
    const Json::Value &nt = ydjson::at(v, "New type");
    for (Json::ArrayIndex i = 0; i < 4 && i < ydjson::items(nt); ++i)
        r.newType[i] = ydjson::int_or<quint32>(ydjson::at(nt, i), 0u);
    const Json::Value &arr = ydjson::at(v, "record type arr");
    if (arr.isArray()) {
        r.hasRecordTypeArr = true;
        r.recordTypeArr = jsonText(arr);
    }
    if (const Json::Value *flag = ydjson::present(v, "union flag")) {
        r.hasUnionFlag = true;
        // An unreadable flag becomes -1, for which detailBlockSize() gives 0, so takeRecord()
        // rejects the record instead of treating it as one without a flag.
        r.unionFlag = ydjson::int_or<int>(*flag, -1);
    }
    r.copyNumber = ydjson::int_or<quint64>(ydjson::at(v, "rsp"), 0u);
    return r;
}

MonthResult parseMonthResult(bool hasPayload, const QByteArray &payload)
{
    MonthResult r;
    Json::Value v;
    // The device layer ends a month search with an event without text.
    if (!hasPayload) {
        r.kind = MonthResult::Closed;
        return r;
    }
    if (!ydjson::parse(payload.constData(), size_t(payload.size()), v) || !v.isObject())
        return r; // Ignored
    if (v.empty()) {
        r.kind = MonthResult::Closed;
        return r;
    }
    if (ydjson::string_or(ydjson::at(v, "status")) == "no authority") {
        r.kind = MonthResult::NoAuthority;
        return r;
    }
    // The fallback 0 lies outside 1 to 31, so a missing or impossible day leaves the result
    // Ignored.
    const int day = ydjson::int_or<int>(ydjson::at(v, "day"), 0, 1, 31);
    if (day >= 1) {
        r.kind = MonthResult::Day;
        r.day = day;
    }
    return r;
}

bool clipToDay(DayResult &r, const QDate &day, const QTime &beginOfDay, const QTime &endOfDay)
{
    // A recording that runs into the day from the day before, or on past its
    // midnight, keeps the part that lies in the day.
    if (!r.begin.isValid() || !r.end.isValid() || r.begin.date() > day || r.end.date() < day)
        return false;
    // The share kept is measured against the whole recording.
    const qint64 whole = r.begin.secsTo(r.end);
    QDateTime begin = r.begin, end = r.end;
    if (begin.date() != day || begin.time() < beginOfDay)
        begin = QDateTime(day, beginOfDay);
    if (end.date() != day || end.time() >= endOfDay)
        end = QDateTime(day, endOfDay);
    if (whole > 0) {
        const quint64 kept = quint64(std::max<qint64>(0, begin.secsTo(end)));
        // In whole numbers, split so that nothing overflows: a size near the
        // 64-bit limit scaled through a double rounds past the limit.
        const quint64 w = quint64(whole);
        // A recording from 23:50 to 00:10 with 12000 bytes, kept from midnight on, has w 1200 and
        // kept 600: 10 * 600 + 0 = 6000. The second term carries the remainder: size 10, w 4 and
        // kept 3 give 6 + 1 = 7, the exact 7.5 rounded down.
        r.size = (r.size / w) * kept + (r.size % w) * kept / w;
    }
    r.begin = begin;
    r.end = end;
    return true;
}

QColor typeNamesColour(const QString &names, bool alt, const QColor &start)
{
    QColor c = start;
    // Every token found sets its colour: the last one in this order wins.
    struct Token {
        const char *text;
        QColor colour;
    };
    const QColor blue(0, 180, 255);
    const Token tokens[] = {
        {"nor", QColor(0, 128, 0)}, {"md", QColor(255, 255, 0)},
        {"io", alt ? QColor(255, 0, 0) : QColor(255, 55, 55)},
        {"lcd", blue}, {"sod", blue}, {"pid", blue}, {"cc", blue},
        {"netbreak", QColor(83, 38, 31)},
        {"pdvd", blue}, {"fd", blue}, {"sd", blue},
        {"manual", QColor(122, 201, 67)},
        {"od", blue}, {"attr", blue}, {"cd", blue}, {"qd", blue}, {"lpd", blue}, {"rsd", blue},
        {"anr", QColor(255, 127, 80)},
        {"tf", blue}, {"tp", blue}, {"tl", blue}, {"tm", blue}, {"fire", blue}, {"temp_measure", blue},
        {"intrusion", blue}, {"enter", blue}, {"exit", blue},
    };
    // This is a plain substring search, so od also matches inside sod; both are blue. A text with
    // md and anr turns yellow first and ends as (255, 127, 80). With no token found, start is
    // returned.
    for (const Token &t : tokens)
        if (names.contains(QLatin1String(t.text), Qt::CaseSensitive))
            c = t.colour;
    return c;
}

// Three sources in rising rank: the type, then the first new type, then the names, which replace
// both when given. The type is compared as a whole, so a sum such as 12 (4 + 8) matches no case
// and keeps the bright green.
QColor segmentColour(quint32 type, quint32 firstNewType, const QString *recordTypeArr, bool alt)
{
    QColor c(0, 255, 0);
    switch (type) {
    case 1: c = QColor(0, 128, 0); break;
    case 2: c = alt ? QColor(0, 129, 199) : QColor(0, 255, 0); break;
    case 4: case 256: c = QColor(255, 255, 0); break;
    case 8: c = alt ? QColor(255, 0, 0) : QColor(255, 55, 55); break;
    case 16: case 32: case 128: case 512: case 4096: case 8192: case 16384: case 131072: case 1048576:
    case 2097152: case 4194304: case 8388608: case 16777216: case 33554432: case 67108864:
        c = QColor(0, 180, 255);
        break;
    case 2048: case 134217728: c = QColor(255, 127, 80); break;
    case 32768: case 2147483647: c = QColor(255, 120, 0); break;
    case 65536: c = QColor(158, 51, 255); break;
    case 262144: c = QColor(122, 201, 67); break;
    default: break;
    }
    if (firstNewType == 1 || firstNewType == 2 || firstNewType == 4 || firstNewType == 8 || firstNewType == 16)
        c = QColor(0, 180, 255);
    if (recordTypeArr)
        c = typeNamesColour(*recordTypeArr, alt, QColor(0, 128, 0));
    return c;
}

// ---- record copies --------------------------------------------------------------

bool RecordCopies::take(quint64 number, QByteArray &out, int size)
{
    if (number == 0 || size <= 0)
        return false;
    QByteArray buffer(size, '\0');
    size_t length = 0;
    if (!wrapper_take_record_copy(number, buffer.data(), size_t(size), &length))
        return false;
    // A shorter copy is padded with zero bytes; a longer one cut.
    out = buffer;
    if (length < size_t(size))
        std::memset(out.data() + length, 0, size_t(size) - length);
    return true;
}

bool RecordCopies::share(quint64 number)
{
    return number != 0 && wrapper_share_record_copy(number);
}

void RecordCopies::release(quint64 number)
{
    if (number != 0)
        wrapper_release_record_copy(number);
}

// The set is looked up at each call, so a number is released through the set installed at that
// moment, even if another one took it.
RecordCopies *RecordCopies::instance()
{
    static RecordCopies standard;
    return g_copies ? g_copies : &standard;
}

void RecordCopies::install(RecordCopies *copies) { g_copies = copies; }

// Gives back the copy of a record that will not become a segment; releaseSegments() does the same
// for those that did.
void dropRecord(const DayResult &result)
{
    if (result.kind == DayResult::Record && result.copyNumber != 0)
        RecordCopies::instance()->release(result.copyNumber);
}

// Copying a list copies the numbers too, so releasing both lists would give each number back
// twice.
void releaseSegments(const QList<PlaybackRecordSegment> &segments)
{
    for (const PlaybackRecordSegment &s : segments)
        if (s.copyNumber != 0)
            RecordCopies::instance()->release(s.copyNumber);
}

// Works on its own copy of r, which clipToDay() may change. The checks come before the detail
// block is read, and segment is written last, so a false return leaves it as it was.
bool takeRecord(DayResult r, const PlaybackSearchRequest &request, const SegmentOptions &options,
                PlaybackRecordSegment &segment)
{
    if (r.kind != DayResult::Record)
        return false;
    // A detail block of a layout this program does not know cannot be
    // downloaded or read back: the row goes, and with it its copy.
    if (r.hasUnionFlag && detailBlockSize(r.unionFlag) == 0) {
        dropRecord(r);
        return false;
    }
    if (options.clip && !clipToDay(r, options.day, options.beginOfDay, options.endOfDay)) {
        dropRecord(r);
        return false;
    }
    if (!options.clip && (!r.begin.isValid() || !r.end.isValid())) {
        dropRecord(r);
        return false;
    }
    PlaybackRecordSegment s;
    s.index = r.index;
    s.unionFlag = r.hasUnionFlag ? r.unionFlag : 0;
    if (r.copyNumber != 0 && detailBlockSize(s.unionFlag) > 0) {
        // The number travels with the block it belongs to, so that releaseSegments() can give the
        // copy back later.
        if (RecordCopies::instance()->take(r.copyNumber, s.detail, detailBlockSize(s.unionFlag)))
            s.copyNumber = r.copyNumber;
    }
    s.recordType = request.recordType;
    s.recordTypeEx = request.recordTypeEx;
    s.recordTypeArr = request.recordTypeArr;
    // The fields above say which types were searched for; the colour comes from the types the
    // device reported.
    s.colour = segmentColour(r.type, r.newType[0], r.hasRecordTypeArr ? &r.recordTypeArr : nullptr,
                             options.altDeviceProfile);
    s.rsp.size = 56;
    s.rsp.setStart(r.begin);
    s.rsp.setEnd(r.end);
    s.rsp.type = r.type;
    // Held at 4294967295, one byte under 4 GiB, instead of wrapping: 5 GiB cast directly would
    // come out as 1 GiB. With clipping on, the size is already the clipped share.
    s.rsp.recordSize = quint32(std::min<quint64>(r.size, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i)
        s.rsp.newType[i] = r.newType[size_t(i)];
    s.begin = packedText(r.begin);
    s.end = packedText(r.end);
    segment = s;
    return true;
}

} // namespace playbackrecords
