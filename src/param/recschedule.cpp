#include "recschedule.h"

#include "ydjson.h"

#include <cmath>

namespace recschedule {

namespace {

constexpr uint64_t kAllSlots = (uint64_t(1) << kSlots) - 1;

unsigned char *slot(unsigned char *record, const Plane &p, int d, int k)
{
    return record + p.offset + p.dayStride * size_t(d) + p.slotStride * size_t(k);
}

bool lowKey(const Json::Value &v, uint64_t &out)
{
    if (v.isNull()) {
        out = 0;
        return true;
    }
    int64_t n;
    if (!ydjson::to_int64(v, n))
        return false;
    out = uint64_t(n) & 0xFFFFFFFFu;
    return true;
}

bool highKey(const Json::Value &v, uint64_t &out)
{
    if (v.isNull()) {
        out = 0;
        return true;
    }
    double d;
    if (!ydjson::to_double(v, d) || !(std::fabs(d) < 9.2e18))
        return false;
    out = (uint64_t(int64_t(std::trunc(d))) & 0xFFFFFFFFu) << 32;
    return true;
}

} // namespace

uint64_t daySlots(const unsigned char *record, const Plane &p, int d)
{
    uint64_t v = 0;
    for (int k = 0; k < kSlots; ++k) {
        const unsigned char *s = slot(const_cast<unsigned char *>(record), p, d, k) + p.bit / 8;
        if (*s >> (p.bit % 8) & 1u)
            v |= uint64_t(1) << k;
    }
    return v;
}

void putDaySlots(unsigned char *record, const Plane &p, int d, uint64_t mask)
{
    for (int k = 0; k < kSlots; ++k) {
        unsigned char *s = slot(record, p, d, k) + p.bit / 8;
        const unsigned char mask = uint8_t(1u << (p.bit % 8));
        *s = (mask >> k & 1u) ? uint8_t(*s | mask) : uint8_t(*s & ~mask);
    }
}

Json::Value weekJson(const unsigned char *record, const Plane &p)
{
    Json::Value week(Json::arrayValue);
    for (int d = 0; d < kDays; ++d) {
        const uint64_t v = daySlots(record, p, d);
        Json::Value day(Json::objectValue);
        day[p.lo] = Json::UInt(v & 0xFFFFFFFFu);
        day[p.hi] = Json::UInt(v >> 32);
        week.append(day);
    }
    return week;
}

bool slotsOf(const Json::Value &loValue, const Json::Value &hiValue, uint64_t &out)
{
    uint64_t lo, hi;
    if (!lowKey(loValue, lo) || !highKey(hiValue, hi))
        return false;
    out = (lo | hi) & kAllSlots;
    return true;
}

bool slotsOf(const Json::Value &day, const char *lo, const char *hi, uint64_t &out)
{
    if (day.isNull()) {
        out = 0;
        return true;
    }
    if (!day.isObject())
        return false;
    return slotsOf(ydjson::at(day, lo), ydjson::at(day, hi), out);
}

} // namespace recschedule
