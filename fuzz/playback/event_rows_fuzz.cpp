// The event list's readers of what a recorder says: one event day row and
// the reply to a lock request. A row is read only when the day reader took
// it for a record, a lock is read only beside a type text, and a reply that
// does not count names no record.
// Input: byte 0 picks the reader (bit 0: lock reply) and whether the event
// carries text (bit 1); byte 1 is the reply's transport result; the rest is
// the text.

#include "eventrecordrows.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data + 2), int(size - 2));
    if (data[0] & 1) {
        const QJsonObject obj = QJsonDocument::fromJson(text).object();
        const int res = int(data[1] % 4);
        bool good = true;
        const QList<eventrows::LockChange> changes = eventrows::lockReplyChanges(obj, res, &good);
        check(good == (res == 0 && obj.value(QStringLiteral("result")).toString() == QLatin1String("success")));
        if (!good)
            check(changes.isEmpty());
        return 0;
    }
    const bool hasPayload = (data[0] & 2) != 0;
    const eventrows::EventRow row = eventrows::parseEventRow(hasPayload, text);
    check(row.day.kind == playbackrecords::parseDayResult(hasPayload, text).kind);
    if (row.day.kind != playbackrecords::DayResult::Record)
        check(row.typeText.isEmpty() && !row.locked && row.recordId == 0 && row.diskEventId == 0 && row.type == 0);
    if (row.locked)
        check(!row.typeText.isEmpty());
    return 0;
}
