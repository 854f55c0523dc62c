#include "videooutput.h"

#include "ydjson.h"

using namespace paramrec;

namespace {

enum class Write { No, Always, Optional };

// One key of the record: a number, or an array of `count` numbers of
// `width` bytes each (unsigned), first entry first.
struct Row {
    const char *key;
    size_t offset;
    size_t width;
    size_t count; // 0: a single number
    Write write;
};
constexpr size_t kOutputs = 4, kSpots = 2, kVideoIndex = 128, kVideoIndexCount = 256;
constexpr Row kRows[] = {
    {"UseMask", 4, 4, kOutputs, Write::No},
    {"ResolutionMask", 20, 4, kOutputs, Write::No},
    {"SplitModeMask", 36, 4, kOutputs, Write::No},
    {"OutputDevFlag", 52, 4, 0, Write::No},
    {"AutoSEQTime", 56, 4, kOutputs, Write::Always},
    {"SeqSplitMode", 72, 1, kOutputs, Write::Always},
    {"resolution", 76, 1, kOutputs, Write::Always},
    {"transparency", 80, 1, kOutputs, Write::Always},
    {"HDMIOverscan", 84, 1, 0, Write::Always},
    {"HideNCD", 85, 1, 0, Write::Optional},
    {"SpotOutSplitModeMode", 86, 1, kSpots, Write::Always},
    {"IsStaticMode", 88, 1, kOutputs, Write::Always},
    {"IsEnFullScreen", 92, 1, kOutputs, Write::Always},
    {"SpotPollFlag", 96, 4, 8, Write::Always},
    {"SpotOutSplitModeMask", 1152, 4, kSpots, Write::Always},
    {"IsSpot", 1160, 1, 0, Write::Optional},
};

uint32_t number(const unsigned char *p, size_t width) { return width == 1 ? *p : get<uint32_t>(p, 0); }
void store(unsigned char *p, size_t width, int64_t n)
{
    if (width == 1)
        *p = uint8_t(n);
    else
        put<uint32_t>(p, 0, uint32_t(n));
}

Json::Value numbers(const unsigned char *p, size_t width, size_t count)
{
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < count; ++i)
        arr.append(Json::UInt(number(p + width * i, width)));
    return arr;
}

// Writes the array `arr` (missing entries: 0) into `count` numbers at `p`;
// false for more entries than that or a value of the wrong kind.
bool writeNumbers(const Json::Value &arr, unsigned char *p, size_t width, size_t count)
{
    if (arr.size() > count)
        return false;
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        int64_t n;
        if (!intAt(arr, i, n))
            return false;
        store(p + width * i, width, n);
    }
    return true;
}

} // namespace

std::string VideoOutput::query(bool)
{
    const int result = m_record.read(context, sessionHandle(), kParamType);
    const std::string failed = readFailure(result, false);
    if (!failed.empty())
        return failed;
    if (!m_record.delivered)
        return kErr;
    const unsigned char *r = m_record.record.data();
    json = Json::Value(Json::objectValue);
    for (const Row &row : kRows)
        json[row.key] = row.count ? numbers(r + row.offset, row.width, row.count)
                                  : Json::Value(Json::UInt(number(r + row.offset, row.width)));
    Json::Value index(Json::arrayValue);
    for (size_t i = 0; i < kOutputs; ++i)
        index.append(numbers(r + kVideoIndex + kVideoIndexCount * i, 1, kVideoIndexCount));
    json["VideoIndex"] = index;
    return replyText(json);
}

int32_t VideoOutput::set(std::string data)
{
    Json::Value v;
    if (!m_record.writableFor(context) || !parseSetData(data, v) || !v.isObject())
        return 0;
    // Every value is checked before the record changes; the size word goes
    // back as the read left it.
    auto record = m_record.record;
    unsigned char *r = record.data();
    for (const Row &row : kRows) {
        if (row.write == Write::No || (row.write == Write::Optional && !ydjson::present(v, row.key)))
            continue;
        if (row.count) {
            Json::Value arr;
            if (!arrayOf(v, row.key, arr) || !writeNumbers(arr, r + row.offset, row.width, row.count))
                return 0;
        } else {
            int64_t n;
            if (!intOf(v, row.key, n))
                return 0;
            store(r + row.offset, row.width, n);
        }
    }
    Json::Value index;
    if (!arrayOf(v, "VideoIndex", index) || index.size() > kOutputs)
        return 0;
    for (Json::ArrayIndex i = 0; i < kOutputs; ++i) {
        const Json::Value &table = ydjson::at(index, i);
        if (!table.isNull() && !table.isArray())
            return 0;
        const Json::Value entries = table.isNull() ? Json::Value(Json::arrayValue) : table;
        if (!writeNumbers(entries, r + kVideoIndex + kVideoIndexCount * i, 1, kVideoIndexCount))
            return 0;
    }
    m_record.record = record;
    return m_record.send(sessionHandle(), kParamType);
}
