#include "alarmnewio.h"

#include <array>

using namespace paramcodec;

namespace {

constexpr uint32_t kUnitOffset = 8;
constexpr uint32_t kUnitSize = 152;

// The keys of one unit, at offsets within the unit. Every field takes its
// value by the unsigned conversion and keeps the low 8 bits.
constexpr Field kNewIOUnitFields[] = {
    u8("IoAlarmSet", 0).conv(Conv::Unsigned),
    u8("AlarmOutTime", 1).conv(Conv::Unsigned),
    u8("BuzzerMooTime", 2).conv(Conv::Unsigned),
    u8("RecordDelayTime", 3).conv(Conv::Unsigned),
    u8("Record", 4).conv(Conv::Unsigned),
    u8("LinkFlag", 5).conv(Conv::Unsigned),
    array(u8("RecordChannel", 8), 32).conv(Conv::Unsigned),
    grid(u8("AlarmOutManager", 40), 3, 32).conv(Conv::Unsigned),
    u8("AlarmOut", 136).conv(Conv::Unsigned),
};
static_assert(fits(kNewIOUnitFields, kUnitSize) && disjoint(kNewIOUnitFields), "alarm linkage unit");

// The five channel tables of unit u, at offsets within the record.
constexpr std::array<Field, 5> newIOChannelFields(uint32_t u)
{
    return {array(u8("AlarmLinkPtzEnable", 464 + 32 * u), 32).conv(Conv::Unsigned),
            array(u8("LinkagePtzPresetIndex", 560 + 256 * u), 256).conv(Conv::Unsigned),
            array(u8("LinkagePtzPatrolIndex", 1328 + 256 * u), 256).conv(Conv::Unsigned),
            array(u8("LinkagePtzPatternIndex", 2096 + 256 * u), 256).conv(Conv::Unsigned),
            array(u8("LinkagePtzMode", 2864 + 256 * u), 256).conv(Conv::Unsigned)};
}
constexpr std::array<Field, 5> kNewIOChannelFields[AlarmNewIO::kUnits] = {newIOChannelFields(0), newIOChannelFields(1),
                                                                          newIOChannelFields(2)};
static_assert(newIOChannelFields(2)[4].end() == AlarmNewIO::kSize, "the last unit's tables end the record");
static_assert(kUnitOffset + AlarmNewIO::kUnits * kUnitSize <= 464, "the units lie before the channel tables");

Table newIOChannelTable(int u) { return Table(kNewIOChannelFields[u].data(), kNewIOChannelFields[u].size()); }

} // namespace

std::string AlarmNewIO::query(bool defaults)
{
    m_cache.clear();
    const ChannelMask all = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &all;
    q.elements = &m_cache;
    const std::string failed =
        parampage::queryAnswer(parampage::queryCallback(parampage::deviceFields(context).session, defaults, q), defaults);
    if (!failed.empty())
        return failed;
    const size_t n = m_cache.count();
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < kUnits * n; ++i) {
        const int u = int(i / n);
        const uint8_t *rec = m_cache.at(i % n);
        json = Json::Value(Json::objectValue);
        render(Table(kNewIOUnitFields), rec + kUnitOffset + u * kUnitSize, kUnitSize, json);
        render(newIOChannelTable(u), rec, kSize, json);
        arr.append(json);
    }
    return replyText(arr);
}

int32_t AlarmNewIO::set(std::string data)
{
    Json::Value v;
    const size_t n = m_cache.count();
    // No cached record leaves no unit to write (and nothing to send).
    if (!parampage::parseSetData(data, v) || !v.isArray() || n == 0 || v.size() > kUnits * n)
        return 0;
    parampage::RecordCache written = m_cache;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        const int u = int(i / n);
        uint8_t *rec = written.at(i % n);
        if (!write(Table(kNewIOUnitFields), v[i], rec + kUnitOffset + u * kUnitSize, kUnitSize) ||
            !write(newIOChannelTable(u), v[i], rec, kSize))
            return 0;
    }
    written.stampSizes(int32_t(kSize));
    m_cache = written;
    return parampage::sendCache(parampage::deviceFields(context).session, kParamType, m_cache);
}
