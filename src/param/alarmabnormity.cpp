#include "alarmabnormity.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr Field kAbnormityFields[] = {
    u32("StructSize", 0).readOnly(),
    u8("Enable", 8),
    u8("BuzzerMooTime", 9),
    u8("ShowMessage", 10),
    u8("SendEmail", 11),
    u8("AlarmOut", 12),
    u8("AlarmOutTime", 13),
    // Read and written only on devices with several outputs.
    items(u8("AlarmOutManager", 16), 16)
        .conv(Conv::Unsigned)
        .countFrom(CountFrom::Limit0)
        .shownAbove(1)
        .writtenAbove(1),
    grid(u8("AlarmOutManagerEx", 32), 3, 32).conv(Conv::Unsigned),
};
static_assert(fits(kAbnormityFields, AlarmAbnormity::kSize) && disjoint(kAbnormityFields), "exception alarm record");

} // namespace

std::string AlarmAbnormity::query(bool defaults)
{
    for (auto &r : m_records)
        r.fill(0);
    const int result = parampage::queryArray(parampage::deviceFields(context).session, defaults, kParamType,
                                             m_records.data(), int32_t(kSize), kRecords);
    const std::string failed = parampage::queryAnswer(result, parampage::NoRight::Success);
    if (!failed.empty())
        return failed;
    alarmOutCountSeen = parampage::deviceFields(context).alarmOutCount;
    Json::Value arr(Json::arrayValue);
    for (int i = 0; i < kRecords; ++i) {
        json = Json::Value(Json::objectValue);
        json["ch"] = i;
        render(kAbnormityFields, m_records[size_t(recordOf(i))].data(), kSize, json, Limits(alarmOutCountSeen));
        arr.append(json);
    }
    return replyText(arr);
}

int32_t AlarmAbnormity::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > Json::ArrayIndex(kRecords))
        return 0;
    // The output count as the device reports it now.
    alarmOutCountSeen = parampage::deviceFields(context).alarmOutCount;
    auto written = m_records;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i)
        if (!write(kAbnormityFields, v[i], written[size_t(recordOf(int(i)))].data(), kSize, Limits(alarmOutCountSeen)))
            return 0;
    // Every record goes out at its own size, whatever the device left in it.
    const int32_t size = int32_t(kSize);
    for (auto &r : written)
        std::memcpy(r.data(), &size, 4);
    m_records = written;
    return parampage::sendArray(parampage::deviceFields(context).session, kParamType, m_records.data(), kRecords);
}
