#include "httpset.h"

#include "recordrun.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr uint32_t kHttpPushSize = 1028;
constexpr Field kHttpPushFields[] = {
    i8("Switch", 4),
    i8("CurAlarmType", 5),
    text("c2Name", 12, 32),
    text("c2URL", 44, 128).uncut(),
    text("UserName", 172, 32).uncut(),
    text("Password", 204, 32).uncut(),
};
static_assert(fits(kHttpPushFields, kHttpPushSize) && disjoint(kHttpPushFields), "HTTP alarm push record");

constexpr uint32_t kHttpPushFirstEntry = 236, kHttpPushEntrySize = 88;
constexpr Field kHttpPushEntry[] = {
    i8("AlarmType", 0),
    i8("PostAlarmTime", 1),
    i8("IntervalTime", 2),
    i8("AlarmEnable", 3),
    text("MessageInfo", 8, 80),
};
static_assert(fits(kHttpPushEntry, kHttpPushEntrySize) && disjoint(kHttpPushEntry), "HTTP alarm entry");
static_assert(kHttpPushFirstEntry + HttpSet::kEntries * kHttpPushEntrySize == kHttpPushSize, "the alarm entries end the record");

} // namespace

HttpSet::HttpSet()
    : SingleRecordPage({804, kHttpPushSize, Read::Buffer, Defaults::AsCurrent, Table(kHttpPushFields)})
{
}

void HttpSet::renderMore(Json::Value &out)
{
    out["data"] = recordrun::render(kHttpPushEntry, m_record.data() + kHttpPushFirstEntry, kEntries, kHttpPushEntrySize);
}

int32_t HttpSet::writeMore(const Json::Value &in, std::vector<uint8_t> &record)
{
    const Json::Value *entries = ydjson::present(in, "data");
    if (entries && !entries->isArray())
        return 0;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const Json::Value e = entries && i < entries->size() ? (*entries)[i] : Json::Value();
        if (!(e.isObject() || e.isNull()) ||
            !write(kHttpPushEntry, e, record.data() + kHttpPushFirstEntry + i * kHttpPushEntrySize, kHttpPushEntrySize))
            return 0;
    }
    return 1;
}
