// The playback tabs' readers of record search results: day results with
// their times, types, record type arr tokens, "union flag" and detail block
// copy, clipped to the searched day and made into a time-line segment, and
// month results. A kept segment carries a detail block of exactly its
// layout's size; every dropped row gives its copy back once, a kept one
// never.
// Input: byte 0 picks the search (bit 0: month), whether the event carries
// text (bit 1), clipping (bit 2), the device profile (bit 3) and whether the
// searched day is the result's own (bit 4); bytes 1 and 2 the hour and
// minute the search window starts and ends at; byte 3 the length of the
// device layer's copy of the detail block, whose bytes follow; the rest is
// the result text.

#include "playbackrecords.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

using namespace playbackrecords;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The device layer's copy of a found record: the input's bytes, cut or
// padded to the size asked for, as the real one does.
class FuzzCopies final : public RecordCopies {
public:
    QByteArray bytes;
    int released = 0;
    bool take(quint64 number, QByteArray &out, int size) override
    {
        if (number == 0 || size <= 0)
            return false;
        out = bytes.left(size);
        out.append(QByteArray(size - out.size(), '\0'));
        return true;
    }
    void release(quint64 number) override
    {
        check(number != 0);
        ++released;
    }
};

void day(const uint8_t *data, bool hasPayload, const QByteArray &payload, const QByteArray &copy)
{
    static FuzzCopies copies;
    RecordCopies::install(&copies);
    copies.bytes = copy;
    copies.released = 0;

    const DayResult r = parseDayResult(hasPayload, payload);
    if (!hasPayload)
        check(r.kind == DayResult::Closed);
    if (r.kind != DayResult::Record)
        return;
    SegmentOptions o;
    o.clip = data[0] & 4;
    o.altDeviceProfile = data[0] & 8;
    o.day = (data[0] & 16) && r.end.isValid() ? r.end.date() : QDate(2024, 5, 6);
    o.beginOfDay = QTime(data[1] % 24, data[2] % 60);
    o.endOfDay = QTime(23, 59, 59);
    PlaybackRecordSegment s;
    const bool kept = takeRecord(r, PlaybackSearchRequest(), o, s);
    if (!kept) {
        check(copies.released == (r.copyNumber != 0 ? 1 : 0));
        return;
    }
    check(copies.released == 0);
    check(s.index == r.index);
    check(!r.hasUnionFlag || detailBlockSize(r.unionFlag) > 0);
    if (s.copyNumber != 0)
        check(s.detail.size() == detailBlockSize(s.unionFlag));
    else
        check(s.detail.isEmpty());
    check(quint64(s.rsp.recordSize) <= r.size);
    check(s.rsp.size == 56);
    check(s.colour.isValid());
    check(s.begin.size() >= 19 && s.end.size() >= 19);
    if (o.clip) {
        check(s.endTime().date() == o.day || !s.endTime().isValid());
        check(r.begin.isValid() && r.end.isValid());
    }
}

void month(bool hasPayload, const QByteArray &payload)
{
    const MonthResult r = parseMonthResult(hasPayload, payload);
    if (!hasPayload)
        check(r.kind == MonthResult::Closed);
    if (r.kind == MonthResult::Day)
        check(r.day >= 1 && r.day <= 31);
    else
        check(r.day == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    (void)previous;
    if (size < 4)
        return 0;
    const size_t copyLength = qMin<size_t>(data[3], size - 4);
    const QByteArray copy(reinterpret_cast<const char *>(data + 4), int(copyLength));
    const QByteArray payload(reinterpret_cast<const char *>(data + 4 + copyLength), int(size - 4 - copyLength));
    const bool hasPayload = data[0] & 2;
    if (data[0] & 1)
        month(hasPayload, payload);
    else
        day(data, hasPayload, payload, copy);
    return 0;
}
