#pragma once
// The encoding record every stream page shares: bit-rate mode and value,
// quality, audio, frame rate, I-frame interval, resolution index, encoder
// types and the stream's read-only capability table of eight entries. Each
// page renders and writes its own column of the record's keys.

#include "recordarray.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>

namespace encodestream {

// The 132-byte record of the main, sub, mobile and alarm streams.
constexpr int32_t kSize = 132;
// The mobile stream's extended record: a rectangle and resolution before
// the same fields (shifted by kExShift), and an area switch.
constexpr int32_t kExSize = 160;
constexpr size_t kExShift = 20;

// Which page reads or writes a key.
enum Column : unsigned {
    Main = 1,       // MainEncode
    Sub = 2,        // SubEncode
    Mobile = 4,     // MobileEncode, 132-byte record
    AlarmMain = 8,  // AlarmEncode's main-stream record (top level of the channel)
    Alarm = 16,     // AlarmEncode's alarm-stream record ("AlarmStream")
    MobileEx = 32,  // MobileEncode, 160-byte record
};

// The eight capability entries at `table` as five item arrays
// ("FrameRateMin", "FrameRateMax", "ResolutionWidth", "ResolutionHight",
// "BitrateRange") of `out`.
void renderCapabilities(const unsigned char *table, Json::Value &out);

// Puts the keys of `column` of the record into `out`.
void render(const unsigned char *record, Column column, Json::Value &out);
// Writes the keys of `column` of `v` into the record and forces its size
// word; false for a value of the wrong kind (the record is then in part
// written: callers write into a copy).
bool write(const Json::Value &v, unsigned char *record, Column column);

// The answer of an every-channel read of `paramType` into `cache`: one
// object per record with "ch" and the keys of `column` (and "TvSystem" when
// given), or "err" / "no_right".
template <size_t N>
std::string readStreams(paramrec::RecordArray<N> &cache, const void *context, uint64_t session, int32_t paramType,
                        bool defaults, Column column, const Json::Value &tvSystem = Json::Value())
{
    const int result = cache.read(context, session, paramType, paramrec::allChannels(), defaults);
    const std::string failed = paramrec::readFailure(result, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < cache.records.size(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        if (!tvSystem.isNull())
            o["TvSystem"] = tvSystem;
        render(cache.records[i].data(), column, o);
        arr.append(o);
    }
    return paramrec::compactText(arr);
}

// A set of the every-channel array `data` into `cache`: element j into
// record j, then the whole cache goes out as `paramType`. 0 for "null", a
// text that does not parse or is not an array, a cache read from another
// device, more elements than records or a value of the wrong kind (nothing
// is sent then); else the SDK's answer (1 done, 2 no right, 0 failed).
template <size_t N>
int32_t writeStreams(paramrec::RecordArray<N> &cache, const void *context, uint64_t session, int32_t paramType,
                     const std::string &data, Column column)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !v.isArray() || !cache.writableFor(context, v.size()))
        return 0;
    auto records = cache.records;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!write(v[j], records[j].data(), column))
            return 0;
    cache.records = records;
    return cache.send(session, paramType);
}

} // namespace encodestream
