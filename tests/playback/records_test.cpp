// The records of the record searches: the day and month requests, the
// reading of their results, the clipping to the searched day, the segment
// colours and the fate of each row's record copy, by case tables and, end
// to end, against the simulated device of the maker's road.

#include "date_text.h"
#include "playbackrecords.h"
#include "record_times.h"

#include "device_fixture.h"
#include "devevents.h"
#include "wrapper_api.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <set>

using namespace playbackrecords;

namespace {

// Declared in the file's own namespace, so that another test file's at()
// overloads in the same unity batch do not hide it.
using playbacktest::at;

// Text that does not parse gives an empty object, and a missing key then reads as 0 or an empty
// string. The value checks below therefore fail on broken JSON as long as they expect something
// other than 0 or empty.
QJsonObject objectOf(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// Records what the tab asks of the device layer's record copies.
class CopyLog : public RecordCopies {
public:
    // Installed for its own lifetime, so a test declares it as a local before its first takeRecord
    // or dropRecord and needs no further set-up.
    CopyLog() { install(this); }
    ~CopyLog() override { install(nullptr); }
    bool take(quint64 number, QByteArray &out, int size) override
    {
        // The call is noted and succeeds for any number, so a row that is dropped with this log
        // installed was not dropped for want of a copy.
        taken.push_back(number);
        // The block has exactly the size asked for, so its length in the segment shows which size
        // the caller chose: number 11 with size 64 gives 64 bytes of value 11.
        out = QByteArray(size, char(number));
        return true;
    }
    void release(quint64 number) override { released.push_back(number); }
    // Both lists grow in call order until a test clears them.
    std::vector<quint64> taken, released;
};

TEST(RecordRequests, DaySearchCarriesTheOptionalKeysOnlyWhenTheyApply)
{
    struct Case {
        const char *name;
        bool httpApi;
        QJsonArray ex, arr;
        bool detail;
        // Keys in neither list go unchecked: the "new detail" case says nothing of "record type
        // arr", for example.
        QStringList present, absent;
    };
    const QJsonArray tokens{"nor", "md"};
    // The two token keys need both an HTTP-API device and a token list. The third row has the
    // tokens without the device, the fifth the device without the tokens, and both must leave the
    // keys out.
    const Case cases[] = {
        {"plain", false, {}, {}, false, {}, {"record type ex", "fusion type", "record type arr", "detail info"}},
        {"type ex", false, QJsonArray{1, 2}, {}, false, {"record type ex"}, {"fusion type", "record type arr"}},
        {"tokens for an SDK-protocol device", false, {}, tokens, false, {}, {"fusion type", "record type arr"}},
        {"tokens for an HTTP-API device", true, {}, tokens, false, {"fusion type", "record type arr"}, {}},
        {"HTTP-API device without tokens", true, {}, {}, false, {}, {"fusion type", "record type arr"}},
        {"new detail", false, {}, {}, true, {"detail info"}, {"fusion type"}},
    };
    for (const Case &c : cases) {
        DaySearchOptions o;
        o.channel = 3;
        o.recordType = 4294967295u;
        o.recordTypeEx = c.ex;
        o.recordTypeArr = c.arr;
        o.httpApiDevice = c.httpApi;
        o.detailInfo = c.detail;
        o.streamType = "sub stream";
        o.date = QDate(2026, 12, 1);
        o.beginTime = QTime(8, 0, 0);
        o.endTime = QTime(18, 30, 0);
        const QByteArray json = daySearchJson(o);
        // The request has to be one line of compact JSON; an indented document would contain line
        // breaks.
        EXPECT_FALSE(json.contains('\n')) << c.name;
        const QJsonObject v = objectOf(json);
        EXPECT_EQ(v.value("channel").toInt(), 3) << c.name;
        EXPECT_EQ(v.value("record type").toDouble(), 4294967295.0) << c.name;
        EXPECT_EQ(v.value("stream type").toString(), "sub stream") << c.name;
        // The date and the two times are separate options and are joined here: 2026-12-01 with
        // 18:30:00 becomes "2026-12-01 18:30:00".
        EXPECT_EQ(v.value("begin time").toString(), "2026-12-01 08:00:00") << c.name;
        EXPECT_EQ(v.value("end time").toString(), "2026-12-01 18:30:00") << c.name;
        for (const QString &k : c.present)
            EXPECT_TRUE(v.contains(k)) << c.name << " lacks " << k.toStdString();
        for (const QString &k : c.absent)
            EXPECT_FALSE(v.contains(k)) << c.name << " has " << k.toStdString();
        // From here on the optional keys are checked by value. Whether they should be there at all
        // was settled by the two loops above, so an absent key is passed over.
        if (v.contains("fusion type")) {
            EXPECT_EQ(v.value("fusion type").toInt(), 1);
        }
        if (v.contains("record type arr")) {
            EXPECT_EQ(v.value("record type arr").toArray(), c.arr);
        }
        if (v.contains("record type ex")) {
            EXPECT_EQ(v.value("record type ex").toArray(), c.ex);
        }
        if (v.contains("detail info")) {
            EXPECT_TRUE(v.value("detail info").toBool());
        }
    }
}

TEST(RecordRequests, MonthSearchAsksEveryTypeOfTheMonth)
{
    // Any day of the month will do as the argument: the 17th of February 2026 is cut down to
    // "2026-02".
    const QJsonObject v = objectOf(monthSearchJson(5, "main stream", QDate(2026, 2, 17)));
    EXPECT_EQ(v.value("channel").toInt(), 5);
    EXPECT_EQ(v.value("record type").toDouble(), 4294967295.0);
    // An assertion rather than an expectation, because the next line reads element 0 of the array.
    ASSERT_EQ(v.value("record type ex").toArray().size(), 1);
    EXPECT_EQ(v.value("record type ex").toArray().at(0).toDouble(), 4294967295.0);
    EXPECT_EQ(v.value("stream type").toString(), "main stream");
    EXPECT_EQ(v.value("time").toString(), "2026-02");
}

TEST(RecordResults, DayResultsAreReadByTheirKind)
{
    struct Case {
        const char *name;
        bool hasPayload;
        QByteArray payload;
        DayResult::Kind kind;
    };
    // Text that cannot be parsed ends the search like a missing payload, while well-formed JSON
    // whose root is an array or a number is skipped and leaves the search running. "{\"type\": 1,"
    // is cut short and closes; "[1, 2]" is whole and is ignored.
    const Case cases[] = {
        {"no payload closes", false, {}, DayResult::Closed},
        {"not JSON closes", true, "{\"type\": 1,", DayResult::Closed},
        {"a root that is no object is ignored", true, "[1, 2]", DayResult::Ignored},
        {"a number root is ignored", true, "7", DayResult::Ignored},
        {"no authority", true, "{\"status\": \"no authority\"}", DayResult::NoAuthority},
        {"a recording", true, "{\"type\": 1, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:10:00\"}", DayResult::Record},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDayResult(c.hasPayload, c.payload).kind, c.kind) << c.name;
}

TEST(RecordResults, ARecordingIsReadWhole)
{
    // The numbers are chosen to overflow narrower types: the size is above 2^32 - 1 and the index
    // above the signed 32-bit limit of 2147483647. "New type" has five entries, of which the first
    // four are kept.
    const DayResult r = parseDayResult(
        true, "{\"type\": 8, \"size\": 5000000000, \"index\": 4000000000, "
              "\"time\": \"2026-12-01 10:00:05 - 2026-12-01 10:20:07\", \"New type\": [2, 3, 4, 5, 6], "
              "\"record type arr\": [\"nor\", \"io\"], \"union flag\": 3, \"rsp\": 18446744073709551557}");
    ASSERT_EQ(r.kind, DayResult::Record);
    EXPECT_EQ(r.type, 8u);
    EXPECT_EQ(r.size, 5000000000ull);
    EXPECT_EQ(r.index, 4000000000u);
    EXPECT_EQ(r.begin, at("2026-12-01 10:00:05"));
    EXPECT_EQ(r.end, at("2026-12-01 10:20:07"));
    EXPECT_EQ(r.newType, (std::array<quint32, 4>{{2, 3, 4, 5}}));
    EXPECT_TRUE(r.hasRecordTypeArr);
    // The token array is kept as compact JSON text, so the blank after the comma in the payload is
    // gone. segmentColour takes its tokens as text of this form.
    EXPECT_EQ(r.recordTypeArr, "[\"nor\",\"io\"]");
    EXPECT_TRUE(r.hasUnionFlag);
    EXPECT_EQ(r.unionFlag, 3);
    // The number is 2^64 - 59. A double has 53 bits of precision and would round it to 2^64, so
    // the number cannot pass through an ordinary JSON double; a rounded number would name another
    // copy when it is taken or released.
    EXPECT_EQ(r.copyNumber, 18446744073709551557ull) << "the copy number is read at full width";
    // Values of the wrong kind read as zero rather than throwing.
    const DayResult odd = parseDayResult(true, "{\"type\": \"x\", \"size\": -4, \"New type\": {\"a\": 1}, \"time\": 12}");
    // An unreadable time does not change the kind, so code that handles a Record must be ready for
    // an invalid begin.
    ASSERT_EQ(odd.kind, DayResult::Record);
    EXPECT_EQ(odd.type, 0u);
    // A negative size becomes 0 instead of wrapping round to a value near 2^64.
    EXPECT_EQ(odd.size, 0u);
    EXPECT_FALSE(odd.begin.isValid());
    EXPECT_FALSE(odd.hasUnionFlag);
}

TEST(RecordResults, MonthResultsAreReadByTheirKind)
{
    struct Case {
        const char *name;
        bool hasPayload;
        QByteArray payload;
        MonthResult::Kind kind;
        int day;
    };
    // Unlike a day search, a month search is also tested for the empty object as its end. An empty
    // array is not the same thing and is ignored, as is day 40, which no month has.
    const Case cases[] = {
        {"empty object closes", true, "{}", MonthResult::Closed, 0},
        {"a day", true, "{\"day\": 17}", MonthResult::Day, 17},
        {"no authority", true, "{\"status\": \"no authority\"}", MonthResult::NoAuthority, 0},
        {"a day out of any month", true, "{\"day\": 40}", MonthResult::Ignored, 0},
        {"no payload closes as well", false, {}, MonthResult::Closed, 0},
        {"an array", true, "[]", MonthResult::Ignored, 0},
    };
    for (const Case &c : cases) {
        const MonthResult r = parseMonthResult(c.hasPayload, c.payload);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        // The day stays 0 for all kinds but Day, even where the payload named one, as with the
        // ignored 40.
        EXPECT_EQ(r.day, c.day) << c.name;
    }
}

TEST(RecordClipping, RecordingsAreClippedToTheDayAndTheWindow)
{
    struct Case {
        const char *name;
        const char *begin, *end;
        QTime from, to;
        quint64 size;
        bool kept;
        // Left empty for rows that are not kept, since the loop skips those checks.
        const char *clippedBegin, *clippedEnd;
        quint64 clippedSize;
    };
    const QDate day(2026, 12, 1);
    const QTime midnight(0, 0, 0), last(23, 59, 59);
    // The size shrinks in proportion to the seconds kept. From 23:30:00 to 00:20:00 is 3000 s, of
    // which 1200 s fall on the day, so 1000 becomes 1000 * 1200 / 3000 = 400. The day ends at
    // 23:59:59, so the row from 23:50:00 keeps 599 of its 1200 s. An empty recording has no
    // seconds to divide by and keeps its size. In the last row the product of size and seconds
    // exceeds 64 bits, and a double would lose the low digits of the exact third.
    const Case cases[] = {
        {"inside the window", "2026-12-01 10:00:00", "2026-12-01 11:00:00", midnight, last, 3600, true,
         "2026-12-01 10:00:00", "2026-12-01 11:00:00", 3600},
        {"from the day before keeps its share", "2026-11-30 23:30:00", "2026-12-01 00:20:00", midnight, last, 1000,
         true, "2026-12-01 00:00:00", "2026-12-01 00:20:00", 400},
        {"half of it before the window", "2026-12-01 10:00:00", "2026-12-01 11:00:00", QTime(10, 30), last, 1000,
         true, "2026-12-01 10:30:00", "2026-12-01 11:00:00", 500},
        {"ending after the window", "2026-12-01 10:00:00", "2026-12-01 11:00:00", midnight, QTime(10, 15), 4000,
         true, "2026-12-01 10:00:00", "2026-12-01 10:15:00", 1000},
        {"ending on the next day", "2026-12-01 23:50:00", "2026-12-02 00:10:00", midnight, last, 1200, true,
         "2026-12-01 23:50:00", "2026-12-01 23:59:59", 599},
        {"ending at the next midnight", "2026-12-01 23:00:00", "2026-12-02 00:00:00", midnight, QTime(23, 30), 60,
         true, "2026-12-01 23:00:00", "2026-12-01 23:30:00", 30},
        {"over the whole day", "2026-11-30 12:00:00", "2026-12-02 12:00:00", QTime(6, 0), QTime(18, 0), 48, true,
         "2026-12-01 06:00:00", "2026-12-01 18:00:00", 12},
        {"wholly on the next day", "2026-12-02 00:00:00", "2026-12-02 00:10:00", midnight, last, 10, false, "", "",
         0},
        {"wholly on the day before", "2026-11-30 22:00:00", "2026-11-30 23:59:59", midnight, last, 10, false, "",
         "", 0},
        {"from the previous year", "2025-12-31 23:00:00", "2026-01-01 00:30:00", midnight, last, 9, true,
         "2026-01-01 00:00:00", "2026-01-01 00:30:00", 3},
        {"an empty recording keeps its size", "2026-12-01 09:00:00", "2026-12-01 09:00:00", midnight, last, 9,
         true, "2026-12-01 09:00:00", "2026-12-01 09:00:00", 9},
        // Sizes near the 64-bit limit, as a device may send them.
        {"the largest size kept whole", "2026-12-01 00:00:00", "2026-12-01 12:00:00", midnight, last,
         18446744073709551615ULL, true, "2026-12-01 00:00:00", "2026-12-01 12:00:00", 18446744073709551615ULL},
        {"a third of the largest size", "2026-12-01 09:00:00", "2026-12-01 12:00:00", QTime(11, 0), last,
         18446744073709551615ULL, true, "2026-12-01 11:00:00", "2026-12-01 12:00:00", 6148914691236517205ULL},
    };
    for (const Case &c : cases) {
        DayResult r;
        r.kind = DayResult::Record;
        r.begin = at(c.begin);
        r.end = at(c.end);
        r.size = c.size;
        // The searched day is picked by the case's name, so renaming that case here means renaming
        // it in the table too; with the default day its recording would lie eleven months before
        // the search.
        const QDate d = QString(c.name) == "from the previous year" ? QDate(2026, 1, 1) : day;
        // clipToDay changes r in place and returns whether anything is left. A wrong answer stops
        // the test, as the checks below would compare times that mean nothing.
        ASSERT_EQ(clipToDay(r, d, c.from, c.to), c.kept) << c.name;
        if (!c.kept)
            continue;
        EXPECT_EQ(r.begin, at(c.clippedBegin)) << c.name;
        EXPECT_EQ(r.end, at(c.clippedEnd)) << c.name;
        EXPECT_EQ(r.size, c.clippedSize) << c.name;
    }
}

TEST(RecordColours, ByTypeThenNewTypeThenTokens)
{
    struct Case {
        quint32 type, newType;
        const char *tokens; // null: the recording carries no token array
        // Selects a second set of colours. In the table types 2 and 8 and the token "io" appear
        // with both values and change with it.
        bool alt;
        QColor colour;
    };
    const QColor blue(0, 180, 255), fallback(0, 255, 0);
    // The type is compared as a whole number and not bit by bit: 3 gets the fallback although it
    // contains the bit of type 1. A new type of 16 or 4 overrides the type's colour, while 32
    // leaves it alone. Tokens are case-sensitive, so "MD" counts as no known token and gives the
    // plain green of an empty array.
    const Case cases[] = {
        {1, 0, nullptr, false, QColor(0, 128, 0)},
        {2, 0, nullptr, false, fallback},
        {2, 0, nullptr, true, QColor(0, 129, 199)},
        {4, 0, nullptr, false, QColor(255, 255, 0)},
        {256, 0, nullptr, false, QColor(255, 255, 0)},
        {8, 0, nullptr, false, QColor(255, 55, 55)},
        {8, 0, nullptr, true, QColor(255, 0, 0)},
        {16, 0, nullptr, false, blue},
        {67108864, 0, nullptr, false, blue},
        {2048, 0, nullptr, false, QColor(255, 127, 80)},
        {134217728, 0, nullptr, false, QColor(255, 127, 80)},
        {32768, 0, nullptr, false, QColor(255, 120, 0)},
        {2147483647, 0, nullptr, false, QColor(255, 120, 0)},
        {65536, 0, nullptr, false, QColor(158, 51, 255)},
        {262144, 0, nullptr, false, QColor(122, 201, 67)},
        {3, 0, nullptr, false, fallback},
        {1, 16, nullptr, false, blue},
        {1, 32, nullptr, false, QColor(0, 128, 0)},
        {65536, 4, nullptr, false, blue},
        // The token array decides alone: the type no longer counts.
        {65536, 4, "[]", false, QColor(0, 128, 0)},
        {1, 0, "[\"md\"]", false, QColor(255, 255, 0)},
        {1, 0, "[\"io\"]", false, QColor(255, 55, 55)},
        {1, 0, "[\"io\"]", true, QColor(255, 0, 0)},
        {1, 0, "[\"netbreak\"]", false, QColor(83, 38, 31)},
        {1, 0, "[\"manual\"]", false, QColor(122, 201, 67)},
        {1, 0, "[\"anr\"]", false, QColor(255, 127, 80)},
        {1, 0, "[\"exit\"]", false, blue},
        // The last token of the order that occurs wins, not the last written.
        {1, 0, "[\"manual\",\"md\"]", false, QColor(122, 201, 67)},
        {1, 0, "[\"anr\",\"nor\"]", false, QColor(255, 127, 80)},
        // Tokens are found as substrings: "netbreak" holds no later token, "sod" holds "od".
        {1, 0, "[\"sod\"]", false, blue},
        {1, 0, "[\"MD\"]", false, QColor(0, 128, 0)},
    };
    for (const Case &c : cases) {
        const QString tokens = c.tokens ? QString::fromLatin1(c.tokens) : QString();
        // A null pointer and an empty array mean different things: for type 65536 with new type 4,
        // null lets the new type choose blue, while "[]" gives green.
        const QColor got = segmentColour(c.type, c.newType, c.tokens ? &tokens : nullptr, c.alt);
        EXPECT_EQ(got, c.colour) << c.type << " " << c.newType << " " << (c.tokens ? c.tokens : "-") << " alt "
                                 << c.alt << ": " << got.name().toStdString();
        EXPECT_EQ(got.alpha(), 255);
    }
}

TEST(RecordRows, EachRowsCopyIsTakenOrReleased)
{
    // Has to exist before the first row is taken, so that the copies' calls arrive here.
    CopyLog copies;
    PlaybackSearchRequest request;
    request.windowIndex = 2;
    // The payloads below carry no type, so the 5, the 7 and the "md" found in a kept segment can
    // have come from nowhere but the request.
    request.recordType = 5;
    request.recordTypeEx = QJsonArray{7};
    request.recordTypeArr = "[\"md\"]";
    SegmentOptions options;
    options.day = QDate(2026, 12, 1);
    struct Case {
        const char *name;
        QByteArray payload;
        bool kept;
        int detailSize;
        bool released;
    };
    // The union flag chooses the size of the detail block: 1 gives 64 bytes, 2 gives 84 and 3
    // gives 92. A flag that is unknown, or is a string instead of a number, leaves the size
    // unknown, so the row goes and its copy is released. A row without a flag is kept and has no
    // copy to take or release.
    const Case cases[] = {
        {"detail block 1", "{\"union flag\": 1, \"rsp\": 11, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}",
         true, 64, false},
        {"detail block 2", "{\"union flag\": 2, \"rsp\": 12, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}",
         true, 84, false},
        {"detail block 3", "{\"union flag\": 3, \"rsp\": 13, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}",
         true, 92, false},
        {"an unknown union flag drops the row",
         "{\"union flag\": 4, \"rsp\": 14, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}", false, 0, true},
        {"a union flag of another kind drops the row",
         "{\"union flag\": \"3\", \"rsp\": 15, \"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}", false, 0,
         true},
        {"clipped away", "{\"union flag\": 1, \"rsp\": 16, \"time\": \"2026-12-02 00:00:00 - 2026-12-02 00:01:00\"}",
         false, 0, true},
        {"another road's row has no block", "{\"time\": \"2026-12-01 10:00:00 - 2026-12-01 10:01:00\"}", true, 0,
         false},
    };
    for (const Case &c : cases) {
        // The log adds up over its lifetime, so it is emptied to count the calls of one case.
        copies.taken.clear();
        copies.released.clear();
        const DayResult r = parseDayResult(true, c.payload);
        PlaybackRecordSegment s;
        ASSERT_EQ(takeRecord(r, request, options, s), c.kept) << c.name;
        // A kept row must not release its copy, because the segment still refers to it by number;
        // a dropped row must release it exactly once, as nothing else will hold the number.
        EXPECT_EQ(copies.released.size(), c.released ? 1u : 0u) << c.name;
        if (c.released) {
            EXPECT_EQ(copies.released.front(), r.copyNumber) << c.name;
        }
        if (!c.kept)
            continue;
        EXPECT_EQ(s.detail.size(), c.detailSize) << c.name;
        EXPECT_EQ(copies.taken.size(), c.detailSize ? 1u : 0u) << c.name;
        // The segment carries the number so that its holder can release the copy later; 0 stands
        // for a row without one.
        EXPECT_EQ(s.copyNumber, c.detailSize ? r.copyNumber : 0u) << c.name;
        EXPECT_EQ(s.recordType, 5u);
        EXPECT_EQ(s.recordTypeEx, QJsonArray{7});
        EXPECT_EQ(s.recordTypeArr, "[\"md\"]");
        EXPECT_EQ(s.begin, "2026-12-01 10:00:00");
        EXPECT_EQ(s.end, "2026-12-01 10:01:00");
        // The fixed description and the text fields hold the same clipped span, so either may be
        // used for the row's times.
        EXPECT_EQ(s.rsp.start(), s.beginTime());
        EXPECT_EQ(s.rsp.end(), s.endTime());
    }
    // A row that reaches a search already stopped gives its copy back.
    copies.released.clear();
    // Here takeRecord never runs, so dropRecord itself has to hand number 21 back.
    dropRecord(parseDayResult(true, "{\"union flag\": 1, \"rsp\": 21}"));
    EXPECT_EQ(copies.released, std::vector<quint64>{21});
}

TEST(RecordRows, TheFixedDescriptionIsLaidOutByteForByte)
{
    CopyLog copies;
    PlaybackSearchRequest request;
    SegmentOptions options;
    options.day = QDate(2026, 12, 1);
    PlaybackRecordSegment s;
    // The recording lasts 10923 s, from 22:00:00 to 01:02:03, and 3723 s of it lie after midnight.
    // The size becomes 4096 * 3723 / 10923 = 1396, rounded down.
    ASSERT_TRUE(takeRecord(parseDayResult(true, "{\"type\": 65536, \"size\": 4096, \"New type\": [9, 8, 7, 6], "
                                                "\"time\": \"2026-11-30 22:00:00 - 2026-12-01 01:02:03\"}"),
                           request, options, s));
    // Copies the structure's raw memory, so adding, reordering or resizing a field, or a change of
    // padding, shows up in the offsets below.
    QByteArray bytes(reinterpret_cast<const char *>(&s.rsp), sizeof s.rsp);
    // Puts the bytes together low byte first: ea 07 gives 0x07ea, which is 2026. The cast to
    // quint8 matters where char is signed, as 0xea would otherwise be widened to a negative
    // number. The parameter hides the file's at() inside these two lambdas.
    auto u16 = [&](int at) { return quint16(quint8(bytes[at])) | quint16(quint8(bytes[at + 1])) << 8; };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // The first field equals the length of the whole structure: the last check covers 12 bytes
    // from offset 44, and 44 + 12 = 56.
    EXPECT_EQ(u32(0), 56u);
    EXPECT_EQ(u16(4), 2026);
    // After the two-byte year come month, day, hour, minute and second in one byte each. The
    // explicit length of 5 is needed because the text contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(QByteArray(bytes.mid(6, 5)), QByteArray("\x0c\x01\x00\x00\x00", 5)) << "clipped to midnight";
    EXPECT_EQ(u16(12), 2026);
    EXPECT_EQ(QByteArray(bytes.mid(14, 5)), QByteArray("\x0c\x01\x01\x02\x03", 5));
    EXPECT_EQ(u32(20), 65536u);
    EXPECT_EQ(u32(24), 1396u) << "a start moved to midnight keeps the share of the size";
    // The four new types lie four bytes apart from offset 28, so 9 is at 28 and 6, the fourth, at
    // 40.
    EXPECT_EQ(u32(28), 9u);
    EXPECT_EQ(u32(40), 6u);
    EXPECT_EQ(bytes.mid(44), QByteArray(12, '\0'));
    // None of the new types 9, 8, 7 and 6 displaces the colour of type 65536 here, as 4 does in
    // the colour table.
    EXPECT_EQ(s.colour, QColor(158, 51, 255));
}

// ---- end to end against the simulated device --------------------------------

// The tab's side of a day search: every result becomes a segment or is dropped.
class DayReceiver : public QObject {
public:
    // Its address travels with the search as the user value, so the receiver has to stay in place
    // until the search has ended.
    PlaybackSearchRequest request;
    SegmentOptions options;
    std::vector<PlaybackRecordSegment> segments;
    // The first and the last end the wait in RecordSearchSim::search; dropped counts rows that
    // were refused and are not in segments.
    int closed = 0, dropped = 0, noAuthority = 0;

    bool event(QEvent *e) override
    {
        if (int(e->type()) != DevEventType::RecordSearchByDay)
            return QObject::event(e);
        // The cast is valid because the type was checked just before; events of other types went
        // to QObject.
        auto *d = static_cast<QDevDataEvent *>(e);
        EXPECT_EQ(d->user, &request);
        // A null data pointer is passed on as "no payload", which parseDayResult reads as the end
        // of the search.
        const DayResult r = parseDayResult(d->data != nullptr, d->payload());
        PlaybackRecordSegment s;
        if (r.kind == DayResult::Closed)
            ++closed;
        else if (r.kind == DayResult::NoAuthority)
            ++noAuthority;
        else if (takeRecord(r, request, options, s))
            segments.push_back(s);
        else
            ++dropped;
        return true;
    }
};

// Drives a real device object against the simulator: start brings up the simulator with its
// records and logs in, search runs one day search to its end, and TearDown takes the device down
// before the simulator it talks to.
class RecordSearchSim : public devtest::SimDevice {
protected:
    bool start(const QJsonArray &records, const QJsonObject &extra = {})
    {
        // Entries of extra are written after the records, so they add settings and would replace
        // "records" if they named it.
        QJsonObject cfg{{"records", records}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        if (!startSim(cfg))
            return false;
        device = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &login;
        p.json = QByteArray::fromStdString(loginJson());
        device->login(p);
        // The result of the login arrives as an event at the sink, so the test has to keep waiting
        // until it is delivered before it may search.
        return yd::test::waitUntil([&] { return login.success; });
    }
    void TearDown() override
    {
        // yd_dev_destroy takes the address of a devBase pointer, and the address of a ydDev
        // pointer does not convert to that, hence the local copy. The pointer is null when the
        // simulator did not start.
        devBase *d = device;
        if (d)
            yd_dev_destroy(&d);
        SimDevice::TearDown();
    }
    // Runs one day search of channel 0 on 2026-12-01 and waits for its end.
    void search(DayReceiver &rx, const DaySearchOptions &o)
    {
        // The request, the receiver and the day are set here, so a test fills in just the search
        // options; the day for clipping is the day that is searched.
        rx.request.receiver = &rx;
        rx.options.day = o.date;
        ydTaskParam t;
        t.receiver = &rx;
        t.user = &rx.request;
        t.json = daySearchJson(o);
        void *h = device->searchRecordByDay(t);
        // An assertion leaves this helper but not the test that called it, which is why the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(h, nullptr);
        // A refusal ends the wait as well as a close, so that a refused search does not depend on
        // a closing event to finish.
        ASSERT_TRUE(yd::test::waitUntil([&] { return rx.closed > 0 || rx.noAuthority > 0; }, 20000));
        // Stopped after the wait, so that no row is cut off by the stop.
        device->stopRecordSearch(h);
    }
    struct LoginSink : QObject {
        bool success = false;
        bool event(QEvent *e) override
        {
            if (int(e->type()) != DevEventType::LoginResult)
                return QObject::event(e);
            auto *d = static_cast<QDevDataEvent *>(e);
            // Once set, success stays set: a later result with another status does not clear it. A
            // payload without a status reads as an empty string and does not count as success.
            success |= QJsonDocument::fromJson(d->payload()).object().value("status").toString() == "success";
            return true;
        }
    } login;
    // Created by start and destroyed by TearDown; null until the simulator is up.
    ydDev *device = nullptr;
};

QJsonObject recording(const char *begin, const char *end, int type, int size, const QJsonObject &more = {})
{
    // All test recordings are on channel 0. Entries of more come last, so they can replace these
    // five as well as add to them.
    QJsonObject r{{"channel", 0}, {"begin", begin}, {"end", end}, {"type", type}, {"size", size}};
    for (auto it = more.begin(); it != more.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

TEST_F(RecordSearchSim, SegmentsLandWhereTheDeviceRecordedAndDroppedRowsGiveTheirCopyBack)
{
    // The first and the last recording cross a midnight, one at each end of the day, so both sides
    // of the clipping are covered. The third has type 4 and tokens that lead to another colour,
    // which shows which of the two was used.
    const QJsonArray records{
        recording("2026-11-30 23:30:00", "2026-12-01 00:20:00", 1, 5000),
        recording("2026-12-01 08:00:00", "2026-12-01 09:00:00", 8, 3600, {{"new type", QJsonArray{0, 0, 0, 0}}}),
        recording("2026-12-01 10:00:00", "2026-12-01 11:00:00", 4, 7200,
            {{"record_type_arr", QJsonArray{"nor", "manual"}}}),
        recording("2026-12-01 23:50:00", "2026-12-02 00:10:00", 1, 100),
    };
    ASSERT_TRUE(start(records));
    // The count may already include copies taken elsewhere in the process, so the checks below
    // compare with this starting value instead of with 0.
    const size_t copiesBefore = wrapper_record_copy_count();
    struct Case {
        const char *name;
        bool fusion;
        int unionFlag;
        int detailSize;
    };
    // The same four records are searched twice. The device kind and the tokens together ask for
    // rows with type tokens, which come with union flag 3 and 92 bytes instead of 1 and 64.
    const Case cases[] = {{"fixed records", false, 1, 64}, {"records with type tokens", true, 3, 92}};
    for (const Case &c : cases) {
        DayReceiver rx;
        DaySearchOptions o;
        o.channel = 0;
        o.recordType = 4294967295u;
        o.date = QDate(2026, 12, 1);
        o.httpApiDevice = c.fusion;
        if (c.fusion)
            o.recordTypeArr = QJsonArray{"nor", "manual"};
        ASSERT_NO_FATAL_FAILURE(search(rx, o));
        ASSERT_EQ(rx.segments.size(), 4u) << c.name;
        EXPECT_EQ(rx.dropped, 0) << c.name << ": the row ending the next day keeps its part";
        const std::vector<std::pair<QString, QString>> spans{{"2026-12-01 00:00:00", "2026-12-01 00:20:00"},
                                                             {"2026-12-01 08:00:00", "2026-12-01 09:00:00"},
                                                             {"2026-12-01 10:00:00", "2026-12-01 11:00:00"},
                                                             {"2026-12-01 23:50:00", "2026-12-01 23:59:59"}};
        // A set drops duplicates, so four entries at the end prove that no two rows share a copy.
        std::set<quint64> numbers;
        for (size_t i = 0; i < spans.size(); ++i) {
            const PlaybackRecordSegment &s = rx.segments[i];
            EXPECT_EQ(s.begin, spans[i].first) << c.name;
            EXPECT_EQ(s.end, spans[i].second) << c.name;
            EXPECT_EQ(s.unionFlag, c.unionFlag) << c.name;
            // Must stop the test on a wrong size, because the lines below read the first nine
            // bytes of the block.
            ASSERT_EQ(s.detail.size(), c.detailSize) << c.name;
            // The block begins with the channel and stream the device layer
            // searched, then the found record with its own begin.
            qint32 head[2];
            // Copied out instead of read through a cast pointer, as the byte array promises no
            // alignment for 32-bit integers.
            std::memcpy(head, s.detail.constData(), 8);
            EXPECT_EQ(head[0], 0);
            EXPECT_EQ(head[1], 0);
            // The low byte of the found record's own length, which follows the 8-byte head: 8 + 56
            // = 64 for flag 1, and 8 + 56 + 28 = 92 for flag 3, the two detail sizes of the table.
            EXPECT_EQ(quint8(s.detail[8]), 56u + (c.unionFlag == 3 ? 28u : 0u)) << c.name;
            numbers.insert(s.copyNumber);
        }
        EXPECT_EQ(numbers.size(), 4u) << "each kept row has a copy of its own";
        // The first recording lasts 3000 s and keeps the 1200 s after midnight, so 5000 becomes
        // 2000.
        EXPECT_EQ(rx.segments[0].rsp.recordSize, 2000u) << "a start moved to midnight keeps its share of the size";
        EXPECT_EQ(rx.segments[1].colour, QColor(255, 55, 55)) << c.name;
        // Kept rows stay readable for downloads.
        EXPECT_EQ(wrapper_record_copy_count(), copiesBefore + 4) << c.name;
        for (quint64 n : numbers) {
            char probe[8];
            size_t length = 0;
            // Despite its name the call does not use the copy up, since the release below still
            // finds it. The 8-byte buffer is smaller than either block, and the read must succeed
            // all the same.
            EXPECT_TRUE(wrapper_take_record_copy(n, probe, sizeof probe, &length));
        }
        // Both searches see the same recording of type 4: with tokens "manual" gives the green,
        // without them the type gives the yellow.
        if (c.fusion)
            EXPECT_EQ(rx.segments[2].colour, QColor(122, 201, 67)) << "the tokens decide the colour";
        else
            EXPECT_EQ(rx.segments[2].colour, QColor(255, 255, 0));
        // The receiver lets its rows go: their copies end with it, and the
        // next search starts from none.
        for (quint64 n : numbers)
            EXPECT_TRUE(wrapper_release_record_copy(n)) << c.name;
        // Back at the starting count, which shows that the rows left no copies behind and lets the
        // second case use the same baseline.
        EXPECT_EQ(wrapper_record_copy_count(), copiesBefore) << c.name;
    }
}

TEST_F(RecordSearchSim, ARefusedChannelReportsNoAuthority)
{
    // A recording does exist on the day, so the empty result below is due to the refusal and not
    // to an empty recorder.
    ASSERT_TRUE(start(QJsonArray{recording("2026-12-01 08:00:00", "2026-12-01 09:00:00", 1, 1)},
                      QJsonObject{{"no_authority", true}}));
    DayReceiver rx;
    DaySearchOptions o;
    o.date = QDate(2026, 12, 1);
    ASSERT_NO_FATAL_FAILURE(search(rx, o));
    // The refusal has to be reported exactly once; a second report would be counted here too.
    EXPECT_EQ(rx.noAuthority, 1);
    EXPECT_TRUE(rx.segments.empty());
}

} // namespace
