#pragma once
// The encoding record every stream page shares: bit-rate mode and value,
// quality, audio, frame rate, I-frame interval, resolution index, encoder
// types and the stream's read-only capability table of eight entries. Each
// page renders and writes its own column of the record's keys.

#include "parampage.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>

namespace encodestream {

// The 132-byte record of the main, sub, mobile and alarm streams.
constexpr int32_t kSize = 132;
// The mobile stream's extended record: a rectangle and resolution before
// the same fields (shifted by kExShift), and an area switch.
constexpr int32_t kExSize = 160;
constexpr uint32_t kExShift = 20;

// Which page reads or writes a key.
enum Column {
    Main,      // MainEncode
    Sub,       // SubEncode
    Mobile,    // MobileEncode, 132-byte record
    AlarmMain, // AlarmEncode's main-stream record (top level of the channel)
    Alarm,     // AlarmEncode's alarm-stream record ("AlarmStream")
    MobileEx,  // MobileEncode, 160-byte record
};

// Puts the keys of `column` of the record into `out`.
void render(const uint8_t *record, Column column, Json::Value &out);
// Writes the keys of `column` of `v` into the record and forces its size
// word; false, with the record unchanged, for a value of the wrong kind.
bool write(const Json::Value &v, uint8_t *record, Column column);

// The answer of an every-channel read of `paramType` into `cache`: one
// object per record with "ch" and the keys of `column` (and "TvSystem" when
// given), or "err" / "no_right".
std::string readStreams(parampage::RecordCache &cache, uint64_t session, int32_t paramType, bool defaults,
                        Column column, const Json::Value &tvSystem = Json::Value());

// A set of the every-channel array `data` into `cache`: element j into
// record j, then the whole cache goes out as `paramType`. 0 for "null", a
// text that does not parse or is not an array, more elements than records
// or a value of the wrong kind (nothing is sent then); else the SDK's
// answer (1 done, 2 no right, 0 failed).
int32_t writeStreams(parampage::RecordCache &cache, uint64_t session, int32_t paramType, const std::string &data,
                     Column column);

} // namespace encodestream
