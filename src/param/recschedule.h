#pragma once
// The weekly schedule planes of the recording schedule records: a plane is
// one bit of the 48 half-hour slots of each day, in a slot byte or a slot
// word per slot. A day of a plane travels as its two slot-mask keys (slots
// 0 to 31 in the low key, 32 to 47 in the high key), a week as 7 such days,
// Sunday first.

#include <json/json.h>

#include <cstddef>
#include <cstdint>

namespace recschedule {

constexpr int kDays = 7;
constexpr int kSlots = 48;

// Where a plane lives in a record: the first day's first slot, the bytes
// from one slot to the next and from one day to the next, and its bit.
struct Plane {
    const char *name;   // "Normal"
    const char *lo;     // "NormalLo"
    const char *hi;     // "NormalHi"
    size_t offset;
    size_t slotStride;  // 1 for slot bytes, 4 for slot words
    size_t dayStride;
    unsigned bit;
};

// The 48 slots of day `d` of `plane` as one value (slot k = bit k).
uint64_t daySlots(const unsigned char *record, const Plane &plane, int d);
// Replaces the plane's bit in every slot of day `d`; other bits are kept.
void putDaySlots(unsigned char *record, const Plane &plane, int d, uint64_t mask);

// The plane of a week as 7 day objects {lo, hi}.
Json::Value weekJson(const unsigned char *record, const Plane &plane);
// The slots of one day object (or of the entries of two arrays): the low
// key as an integer, its low 32 bits; the high key as a number cut toward
// zero, its low 32 bits above them. A missing or null key counts 0; false
// for a value of the wrong kind.
bool slotsOf(const Json::Value &day, const char *lo, const char *hi, uint64_t &out);
bool slotsOf(const Json::Value &loValue, const Json::Value &hiValue, uint64_t &out);

} // namespace recschedule
