#pragma once
// Pieces several parameter pages share, each defined once: channel masks and
// the per-index channel word, item arrays, the week slot grids and their
// JSON day masks, the recording schedule record, the encode capability
// entry, the alarm linkage head and rule segments of the analytics records.

#include "paramcodec.h"
#include "ydnet_param.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>

namespace paramshared {

// ---- channels -------------------------------------------------------------------

// The mask of channel `index` alone (0..255), or of every channel.
ChannelMask channelMask(int index);
ChannelMask allChannels();
// The channel word at offset 4 of a per-index set: 1 << n below 32, else
// n - 65536 as a 32-bit word.
uint32_t channelWord(int32_t n);
constexpr size_t kChannelWordOffset = 4;

// ---- item arrays ----------------------------------------------------------------

// [{"item": v0}, ...] of `n` values.
Json::Value itemArray(const int64_t *values, size_t n);
// The "item" of entry `k` of an item array under `conv`: a missing entry or
// item reads 0. False for a value of the wrong kind (an entry that is not an
// object, an array that is not an array).
bool itemAt(const Json::Value &items, Json::ArrayIndex k, paramcodec::Conv conv, int64_t &out);

// ---- week schedules ---------------------------------------------------------------

// One day of one schedule plane: bit k = slot k (the k-th half hour).
// JSON: {"<lo>": slots 0..31, "<hi>": slots 32..47 in bits 0..15}, both
// unsigned.
struct DaySlotMask {
    uint64_t mask = 0;

    Json::Value toJson(const char *lo, const char *hi) const;
    // The low key as a 64-bit integer of which the low 32 bits count, the
    // high key as a number cut toward zero (a real is taken); a missing or
    // null key or day counts as 0. False for a value of the wrong kind.
    static bool fromJson(const Json::Value &day, const char *lo, const char *hi, DaySlotMask &out);
};
constexpr int kDaysPerWeek = 7;
constexpr int kSlotsPerDay = 48;
constexpr uint64_t kAllSlots = (uint64_t(1) << kSlotsPerDay) - 1;

// Where one plane of a week lives in a record: day row d, slot k is the
// value at offset + d * rowStride + k * slotStride (a slot byte, or with
// slotStride 4 a little-endian slot word), the plane's bit `bit` of it.
struct SlotPlane {
    uint32_t offset = 0;
    uint16_t rowStride = 48;
    uint8_t slotStride = 1;
    uint8_t bit = 0;
    constexpr uint32_t end() const { return offset + (kDaysPerWeek - 1) * rowStride + (kSlotsPerDay - 1) * slotStride + slotStride; }
};

// How a plane is written into its slots.
enum class PlaneWrite : uint8_t {
    ReplaceBit,  // the plane's bit is replaced, the slot's other bits kept
    RewriteSlot, // the slot becomes the plane's bit alone
    Flag,        // the slot becomes 1 (on) or 0 (off); read looks at bit 0
    Value,       // the slot becomes `onValue` (on) or 0 (off); read looks at bit 0
};

// `WeekSlotGrid`: 7 day rows of 48 slot bytes (336 bytes), Sunday first.
// Layered: bit b of each slot byte is one plane; flag: each byte is 1 or 0.
struct WeekSlotGrid {
    static constexpr size_t kBytes = 336;
    static constexpr SlotPlane layer(uint32_t gridOffset, uint8_t bit) { return SlotPlane{gridOffset, 48, 1, bit}; }
    static constexpr SlotPlane flag(uint32_t gridOffset) { return SlotPlane{gridOffset, 48, 1, 0}; }
};

// The 7 days of a plane as an array of DaySlotMask objects.
Json::Value renderPlane(const void *record, size_t size, const SlotPlane &plane, const char *lo, const char *hi);
// Writes the 7 days of `week` (an array of DaySlotMask objects; missing or
// null: every slot off) into the plane. False, with the record unchanged,
// when `week` is not an array or a day is of the wrong kind, or the plane
// does not fit the record.
bool writePlane(void *record, size_t size, const SlotPlane &plane, const Json::Value &week, const char *lo,
                const char *hi, PlaneWrite how, uint32_t onValue = 1);
// The same for a week given as two arrays of 7 numbers (one per day), the low
// and the high keys of each day.
bool writePlaneFromPairs(void *record, size_t size, const SlotPlane &plane, const Json::Value &lows,
                         const Json::Value &highs, PlaneWrite how, uint32_t onValue = 1);

// `RecScheduleRecord` (2268 bytes, one per channel): 8 day rows of slot bytes
// and slot words, of which the pages use rows 0..6.
struct RecScheduleRecord {
    int32_t size;                       // 0: forced to 2268 on set
    uint8_t kept4[132];                 // 4
    uint8_t smartScheduleEnable;        // 136
    uint8_t scheduleMode;               // 137
    uint8_t onlySDexit;                 // 138
    uint8_t pageBit;                    // 139
    uint8_t smartNormalResolution[8];   // 140 + d
    uint8_t smartAlarmResolution[8];    // 148 + d
    int32_t smartNormalHour[8];         // 156 + 4d
    int32_t smartAlarmHour[8];          // 188 + 4d
    int32_t subNormalHour[8];           // 220 + 4d
    int32_t subMotionHour[8];           // 252 + 4d
    uint8_t kept284[64];                // 284
    uint8_t slotBytes[8][48];           // 348 + 48d + k: bit 0 Normal, 1 Motion, 2 Alarm, 7 Pir
    int32_t slotWords[8][48];           // 732 + 192d + 4k: bit 0 Intelligent, bit 6 Sound

    static constexpr size_t kSize = 2268;
    static constexpr uint32_t kSlotBytes = 348;
    static constexpr uint32_t kSlotWords = 732;
    static constexpr SlotPlane bytePlane(uint8_t bit) { return SlotPlane{kSlotBytes, 48, 1, bit}; }
    static constexpr SlotPlane wordPlane(uint8_t bit) { return SlotPlane{kSlotWords, 192, 4, bit}; }
};
static_assert(sizeof(RecScheduleRecord) == RecScheduleRecord::kSize, "recording schedule record is 2268 bytes");
static_assert(offsetof(RecScheduleRecord, smartScheduleEnable) == 136, "recording schedule layout");
static_assert(offsetof(RecScheduleRecord, smartNormalHour) == 156, "recording schedule layout");
static_assert(offsetof(RecScheduleRecord, subMotionHour) == 252, "recording schedule layout");
static_assert(offsetof(RecScheduleRecord, kept284) == 284, "recording schedule layout");
static_assert(offsetof(RecScheduleRecord, slotBytes) == 348, "recording schedule layout");
static_assert(offsetof(RecScheduleRecord, slotWords) == 732, "recording schedule layout");

// ---- encode capability -------------------------------------------------------------

// `EncodeCapability`: one frame-rate, resolution and bit-rate entry.
struct EncodeCapability {
    uint8_t frameRateMin;   // 0
    uint8_t frameRateMax;   // 1
    uint8_t unused[2];      // 2
    uint16_t width;         // 4: "ResolutionWidth"
    uint16_t height;        // 6: "ResolutionHight"
    uint32_t bitrateRange;  // 8: unsigned
};
static_assert(sizeof(EncodeCapability) == 12, "encode capability entry is 12 bytes");
static_assert(offsetof(EncodeCapability, width) == 4 && offsetof(EncodeCapability, bitrateRange) == 8,
              "encode capability layout");
constexpr uint16_t kEncodeCapabilities = 8;

// The five read-only item arrays ("FrameRateMin", "FrameRateMax",
// "ResolutionWidth", "ResolutionHight", "BitrateRange") of `n` entries from
// `offset`; all entries whatever the record's count of valid ones says.
constexpr paramcodec::Field encodeCapabilityField(int which, uint32_t offset, uint16_t n = kEncodeCapabilities)
{
    using namespace paramcodec;
    return which == 0   ? items(u8("FrameRateMin", offset + 0), n, 12).readOnly()
           : which == 1 ? items(u8("FrameRateMax", offset + 1), n, 12).readOnly()
           : which == 2 ? items(u16("ResolutionWidth", offset + 4), n, 12).readOnly()
           : which == 3 ? items(u16("ResolutionHight", offset + 6), n, 12).readOnly()
                        : items(u32("BitrateRange", offset + 8), n, 12).readOnly();
}
// Renders the five arrays into `out`.
void renderEncodeCapabilities(const void *record, size_t size, uint32_t offset, Json::Value &out,
                              uint16_t n = kEncodeCapabilities);

// ---- analytics records --------------------------------------------------------------

// `RuleSegment`: a rectangle (two corners) or a line (two end points).
struct RuleSegment {
    int16_t x1, y1, x2, y2;
};
static_assert(sizeof(RuleSegment) == 8, "rule segment is 8 bytes");

// `AlarmLinkageHead`: bytes 8 to 24 of the analytics rule records, from
// "ChnSwitch" to "RuleSwitch".
inline constexpr paramcodec::Field kAlarmLinkageHead[] = {
    paramcodec::u8("ChnSwitch", 8),
    paramcodec::u8("BuzzerMooTime", 9),
    paramcodec::u8("AlarmOutTime", 10),
    paramcodec::u8("RecordDelayTime", 11),
    paramcodec::array(paramcodec::u8("AlarmOutManager", 12), 4).given(),
    paramcodec::u32("RecordChannel", 16).conv(paramcodec::Conv::Number),
    paramcodec::u8("Record", 20),
    paramcodec::u8("ShowMessage", 21),
    paramcodec::u8("SendEmail", 22),
    paramcodec::u8("FullScreen", 23),
    paramcodec::u8("RuleSwitch", 24),
};
static_assert(paramcodec::fits(kAlarmLinkageHead, 25) && paramcodec::disjoint(kAlarmLinkageHead),
              "alarm linkage head is bytes 8 to 24");

using paramcodec::roundToDecimals;

} // namespace paramshared
