#include "emailplan.h"

#include "channelrefresh.h"
#include "paramshared.h"
#include "ydjson.h"


namespace {

constexpr uint32_t kEmailPlanGrid = 8, kEventGrid = 4;
static_assert(paramshared::WeekSlotGrid::layer(kEmailPlanGrid, 0).end() <= 344, "the grid's seven days end before the eighth row");
static_assert(paramshared::WeekSlotGrid::flag(kEventGrid).end() <= 340, "the exception schedule ends at 340");

struct EmailPlane {
    const char *key, *lo, *hi;
    uint8_t bit;
};
// Read: every plane. "VEKAlarm2" shows the bit of "Pir" and is never written.
constexpr EmailPlane kShown[] = {
    {"Motion", "MotionLo", "MotionHi", 0},     {"Alarm", "AlarmLo", "AlarmHi", 1},
    {"VEKEvent", "EventLo", "EventHi", 2},     {"Intelli", "IntelliLo", "IntelliHi", 3},
    {"VEKAlarm1", "AlarmLo", "AlarmHi", 4},    {"VEKAlarm2", "AlarmLo", "AlarmHi", 5},
    {"VEKAlarm3", "AlarmLo", "AlarmHi", 6},    {"Pir", "PirLo", "PirHi", 5},
};
// Written in this order, each replacing its own bit: bit 7, which no plane
// shows, goes back as the device sent it.
constexpr EmailPlane kWritten[] = {
    {"Motion", "MotionLo", "MotionHi", 0},     {"Alarm", "AlarmLo", "AlarmHi", 1},
    {"VEKEvent", "EventLo", "EventHi", 2},     {"Intelli", "IntelliLo", "IntelliHi", 3},
    {"VEKAlarm1", "AlarmLo", "AlarmHi", 4},    {"VEKAlarm3", "AlarmLo", "AlarmHi", 6},
    {"Pir", "PirLo", "PirHi", 5},
};

void emailStampSize(uint8_t *block, int32_t size) { std::memcpy(block, &size, sizeof size); }

} // namespace

std::string EmailPlan::query(bool defaults)
{
    m_head.fill(0);
    const std::string failed = parampage::queryAnswer(
        channelrefresh::readAll(sessionHandle(), defaults, kParamType, m_cache, m_head.data(), kHeadSize), defaults);
    if (!failed.empty()) {
        m_cache.clear();
        return failed;
    }
    const Json::Value event =
        paramshared::renderPlane(m_head.data(), kHeadSize, paramshared::WeekSlotGrid::flag(kEventGrid), "EventLo", "EventHi");
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        json = Json::Value(Json::objectValue);
        json["ch"] = Json::Int(i);
        for (const EmailPlane &p : kShown)
            json[p.key] = paramshared::renderPlane(m_cache.at(i), kSize, paramshared::WeekSlotGrid::layer(kEmailPlanGrid, p.bit), p.lo, p.hi);
        json["Event"] = event;
        list.append(json);
    }
    return replyText(list);
}

int32_t EmailPlan::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count() || m_cache.empty())
        return 0;
    // Everything is written into copies, taken over when all of it wrote.
    parampage::RecordCache cache = m_cache;
    std::array<uint8_t, kHeadSize> head = m_head;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        if (!v[j].isObject() && !v[j].isNull())
            return 0; // an element of the wrong kind
        uint8_t *rec = cache.at(j);
        for (const EmailPlane &p : kWritten)
            if (!paramshared::writePlane(rec, kSize, paramshared::WeekSlotGrid::layer(kEmailPlanGrid, p.bit),
                                         ydjson::at(v[j], p.key), p.lo, p.hi, paramshared::PlaneWrite::ReplaceBit))
                return 0;
    }
    // The exception schedule is the device's one, shown in every channel's
    // object: the edit is the "Event" that differs from the one read, in
    // whichever object it was made. Objects without it, or a set of no
    // objects, leave it as read; two different edits are refused.
    const paramshared::SlotPlane eventPlane = paramshared::WeekSlotGrid::flag(kEventGrid);
    std::array<uint8_t, kHeadSize> shown = m_head, edited{};
    const Json::Value read = paramshared::renderPlane(m_head.data(), kHeadSize, eventPlane, "EventLo", "EventHi");
    if (!paramshared::writePlane(shown.data(), kHeadSize, eventPlane, read, "EventLo", "EventHi",
                                 paramshared::PlaneWrite::Flag))
        return 0;
    bool changed = false;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        const Json::Value *event = ydjson::present(v[j], "Event");
        if (!event)
            continue;
        std::array<uint8_t, kHeadSize> candidate = m_head;
        if (!paramshared::writePlane(candidate.data(), kHeadSize, eventPlane, *event, "EventLo", "EventHi",
                                     paramshared::PlaneWrite::Flag))
            return 0;
        if (candidate == shown)
            continue;
        if (changed && candidate != edited)
            return 0;
        edited = candidate;
        changed = true;
    }
    if (changed)
        head = edited;
    cache.stampSizes(kSize);
    emailStampSize(head.data(), kHeadSize);
    m_cache = cache;
    m_head = head;
    return parampage::sendCache(sessionHandle(), kParamType, m_cache, m_head.data());
}
