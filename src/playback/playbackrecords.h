#pragma once
// The records every record search of the playback tabs shares: the request
// handed to the device object with a search and given back with each
// result, the fixed 56-byte description of one found recording, the segment
// the time line keeps per recording, the JSON of the day and month searches
// and of their results, the clipping of a recording to the searched day and
// the colour in which a recording is drawn.
//
// Detail blocks: a day result of the maker's road names in "rsp" a copy of
// the found record that the device layer keeps by number. A receiver that
// keeps the row copies the block into its segment (the number stays valid
// for downloads until its holders release it or the device logs out; other
// searches leave it be); a receiver that drops the row releases the copy at
// once, and one that hands the row on to a task shares it first.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>

#include <array>
#include <cstddef>
#include <cstdint>

class QObject;

// One device search: given to the device object as the events' user value
// and handed back with every result.
struct PlaybackSearchRequest {
    QObject *receiver = nullptr;
    int windowIndex = -1;          // the window whose time-line row takes the results (day search)
    int flag = 0;                  // 0 from the basic and event tabs
    quint64 channel = 0;           // channel number (day search) or channel key (month search)
    QDate month;                   // first day of the searched month (month search)
    QString deviceId;
    quint32 recordType = 0;        // mask sent in the day search
    QJsonArray recordTypeEx;
    QString recordTypeArr;         // the type tokens as compact JSON text
};

#pragma pack(push, 1)
struct RecordDetailRsp {
    quint32 size = 56;
    quint16 startYear = 0;
    quint8 startMonth = 0, startDay = 0, startHour = 0, startMinute = 0, startSecond = 0;
    quint8 reserved1 = 0;
    quint16 endYear = 0;
    quint8 endMonth = 0, endDay = 0, endHour = 0, endMinute = 0, endSecond = 0;
    quint8 reserved2 = 0;
    quint32 type = 0;
    quint32 recordSize = 0;
    quint32 newType[4] = {0, 0, 0, 0};
    quint8 reserved3[12] = {};

    void setStart(const QDateTime &t);
    void setEnd(const QDateTime &t);
    QDateTime start() const;
    QDateTime end() const;
};
#pragma pack(pop)
static_assert(sizeof(RecordDetailRsp) == 56, "the record is 56 bytes");
static_assert(offsetof(RecordDetailRsp, startYear) == 4, "start year at 4");
static_assert(offsetof(RecordDetailRsp, reserved1) == 11, "reserved byte at 11");
static_assert(offsetof(RecordDetailRsp, endYear) == 12, "end year at 12");
static_assert(offsetof(RecordDetailRsp, type) == 20, "type at 20");
static_assert(offsetof(RecordDetailRsp, recordSize) == 24, "size at 24");
static_assert(offsetof(RecordDetailRsp, newType) == 28, "new types at 28");
static_assert(offsetof(RecordDetailRsp, reserved3) == 44, "reserved tail at 44");

// The segment a tab hands to the time line for one recording.
struct PlaybackRecordSegment {
    quint32 index = 0;              // the result's "index"
    int unionFlag = 0;              // 0: the road sends no detail block
    QByteArray detail;              // copy of the detail block (64, 84 or 92 bytes)
    quint64 copyNumber = 0;         // "rsp": the device layer's copy, read again by downloads
    quint32 recordType = 0;         // the request's
    QJsonArray recordTypeEx;        // the request's
    QString recordTypeArr;          // the request's
    QColor colour;
    RecordDetailRsp rsp;
    QString begin, end;             // "%04d-%02d-%02d %02d:%02d:%02d"

    QDateTime beginTime() const;
    QDateTime endTime() const;
};
Q_DECLARE_METATYPE(PlaybackRecordSegment)

namespace playbackrecords {

// "yyyy-MM-dd hh:mm:ss"
QString timeText(const QDateTime &t);
QDateTime parseTimeText(const QString &text);

// Size of the detail block a "union flag" selects; 0 for any other value.
int detailBlockSize(int unionFlag);

// Day search request (session kind 1004).
struct DaySearchOptions {
    quint32 channel = 0;
    quint32 recordType = 0;
    QJsonArray recordTypeEx;
    QJsonArray recordTypeArr;      // type tokens ("nor", "md", ...)
    bool httpApiDevice = false;    // device of the HTTP-API generation
    QString streamType = QStringLiteral("main stream");
    QDate date;
    QTime beginTime{0, 0, 0}, endTime{23, 59, 59};
    bool detailInfo = false;       // the device supports the new record detail
};
QByteArray daySearchJson(const DaySearchOptions &o);
// Month search request (session kind 1005); `month` is any day of the month.
QByteArray monthSearchJson(quint32 channel, const QString &streamType, const QDate &month);
// The record type arr array as the request keeps it.
QString compactArrayText(const QJsonArray &array);

// One day result event (kind 1004).
struct DayResult {
    enum Kind { Closed, Ignored, NoAuthority, Record } kind = Ignored;
    quint32 type = 0;
    quint64 size = 0;
    quint32 index = 0;
    QDateTime begin, end;
    std::array<quint32, 4> newType{{0, 0, 0, 0}};
    bool hasRecordTypeArr = false;
    QString recordTypeArr;         // compact text of the recording's own tokens
    bool hasUnionFlag = false;
    int unionFlag = 0;
    quint64 copyNumber = 0;        // "rsp"
};
// `hasPayload` false: the event carried no text.
DayResult parseDayResult(bool hasPayload, const QByteArray &payload);

// One month result event (kind 1005): an empty object, or an event
// without text, closes the search.
struct MonthResult {
    enum Kind { Closed, Ignored, NoAuthority, Day } kind = Ignored;
    int day = 0;
};
MonthResult parseMonthResult(bool hasPayload, const QByteArray &payload);

// Clips a recording to the searched day and the search window; false when
// it lies wholly on other days. The size is scaled by the share of the
// whole recording that is kept.
bool clipToDay(DayResult &r, const QDate &day, const QTime &beginOfDay, const QTime &endOfDay);

// The colour of a recording: by its type and first new type, then by its
// own record type arr text when it carries one.
QColor segmentColour(quint32 type, quint32 firstNewType, const QString *recordTypeArr, bool altDeviceProfile);
// The colour of the last known kind named in a record type arr text; `start` when none is named.
QColor typeNamesColour(const QString &names, bool altDeviceProfile, const QColor &start);

// The device layer's record copies (by "rsp" number).
class RecordCopies {
public:
    virtual ~RecordCopies() = default;
    // Copies up to `size` bytes of the copy into `out`; false when the number names nothing.
    virtual bool take(quint64 number, QByteArray &out, int size);
    // Another holder of the copy (false when the number names nothing); each
    // holder releases once.
    virtual bool share(quint64 number);
    virtual void release(quint64 number);
    // The process's copies; tests install their own (null: the default).
    static RecordCopies *instance();
    static void install(RecordCopies *copies);
};

// What becomes of one recording a tab received: kept as a segment, or
// dropped (an unknown "union flag", clipped away). A dropped row's copy is
// released; a kept row's detail block is copied into the segment.
struct SegmentOptions {
    QDate day;
    QTime beginOfDay{0, 0, 0}, endOfDay{23, 59, 59};
    bool clip = true;
    bool altDeviceProfile = false;
};
bool takeRecord(DayResult result, const PlaybackSearchRequest &request, const SegmentOptions &options,
                PlaybackRecordSegment &segment);
// A row the receiver does not keep at all (a search already stopped).
void dropRecord(const DayResult &result);
// Kept rows the receiver lets go of (its time line is cleared): each
// segment's hold on its copy ends.
void releaseSegments(const QList<PlaybackRecordSegment> &segments);

} // namespace playbackrecords
