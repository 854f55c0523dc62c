// The linkage rows' per-kind lists, as read back from the alarm database
// (which a restored configuration backup brings from elsewhere): whatever
// the text, each list has its 58 entries, and each entry reads exactly as
// Qt's own conversion of the same comma-separated part reads it.
// Input: byte 0 picks how the rest becomes text (bit 0: UTF-16, else UTF-8).

#include "alarm_modelitem.h"
#include "ydchannelalarmconfig.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const int n = int(size - 1);
    const QString text = (data[0] & 1) ? QString::fromUtf16(reinterpret_cast<const char16_t *>(rest), n / 2)
                                       : QString::fromUtf8(rest, n);
    const QStringList parts = text.split(QLatin1Char(','));

    const QVector<quint8> bytes = parseByteList(text);
    const QVector<quint64> ids = parseScheduleIds(text);
    check(bytes.size() == kLinkedKinds && ids.size() == kLinkedKinds);
    for (int i = 0; i < kLinkedKinds; ++i) {
        if (i < parts.size()) {
            check(bytes[i] == quint8(parts.at(i).toUInt()));
            check(ids[i] == parts.at(i).toULongLong());
        } else {
            check(bytes[i] == 0);
            check(ids[i] == (isAiAlarmKind(i) ? kScheduleAlways : kScheduleNever));
        }
    }
    return 0;
}
