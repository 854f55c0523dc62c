#include "recplanipc.h"

#include "recschedule.h"
#include "ydjson.h"

using namespace paramrec;
using recschedule::Plane;

namespace {

constexpr Plane kPlanes[] = {
    {"Normal", "NormalLo", "NormalHi", 348, 1, 48, 0},
    {"Motion", "MotionLo", "MotionHi", 348, 1, 48, 1},
    {"Alarm", "AlarmLo", "AlarmHi", 348, 1, 48, 2},
    {"Pir", "PirLo", "PirHi", 348, 1, 48, 7},
    {"Sound", "SoundLo", "SoundHi", 732, 4, 192, 6},
};
constexpr size_t kSlotBytes = 348, kSlotWords = 732;
// The bits a camera's schedule keeps: the four planes of the slot byte and
// the sound bit of the slot word; the set clears every other one.
constexpr uint8_t kCameraByteBits = 0x87;
constexpr uint32_t kCameraWordBits = 1u << 6;

// The mask of day `d` of a plane as the set carries it: the day's entries
// of its two key arrays, or its day object as the read answers it. False
// for a value of the wrong kind; `given` false when the set names the
// plane in neither form.
bool planeDay(const Json::Value &e, const Plane &p, int d, bool &given, uint64_t &mask)
{
    const Json::Value *lo = ydjson::present(e, p.lo);
    const Json::Value *hi = ydjson::present(e, p.hi);
    if (lo || hi) {
        given = true;
        if ((lo && !lo->isArray()) || (hi && !hi->isArray()))
            return false;
        return recschedule::slotsOf(lo ? ydjson::at(*lo, d) : Json::Value(), hi ? ydjson::at(*hi, d) : Json::Value(),
                                    mask);
    }
    const Json::Value *week = ydjson::present(e, p.name);
    given = week != nullptr;
    if (!week)
        return true;
    if (!week->isArray())
        return false;
    return recschedule::slotsOf(ydjson::at(*week, d), p.lo, p.hi, mask);
}

bool writeElement(const Json::Value &e, unsigned char *r)
{
    if (!e.isObject())
        return false;
    for (int d = 0; d < recschedule::kDays; ++d) {
        for (int k = 0; k < recschedule::kSlots; ++k) {
            unsigned char *b = r + kSlotBytes + 48 * size_t(d) + size_t(k);
            *b &= kCameraByteBits;
            unsigned char *w = r + kSlotWords + 192 * size_t(d) + 4 * size_t(k);
            put<uint32_t>(w, 0, get<uint32_t>(w, 0) & kCameraWordBits);
        }
        for (const Plane &p : kPlanes) {
            bool given = false;
            uint64_t mask = 0;
            if (!planeDay(e, p, d, given, mask))
                return false;
            if (given)
                recschedule::putDaySlots(r, p, d, mask);
        }
    }
    return true;
}

} // namespace

std::string RecPlanIPC::query(bool defaults)
{
    const std::string failed =
        readFailure(m_cache.read(context, sessionHandle(), kParamType, allChannels(), defaults), defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.records.size(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        for (const Plane &p : kPlanes)
            o[p.name] = recschedule::weekJson(m_cache.records[i].data(), p);
        arr.append(o);
    }
    return replyText(arr);
}

int32_t RecPlanIPC::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex i = 0; i < v.size(); ++i)
        if (!writeElement(v[i], records[i].data()))
            return 0;
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}
