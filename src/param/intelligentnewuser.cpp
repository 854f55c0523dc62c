#include "intelligentnewuser.h"

#include "arraylayout.h"
#include "ydjson.h"

#include <cstring>

namespace intelligentnewuser_record {

using namespace paramcodec;

constexpr uint32_t kRect = 48;
const char *const kRectKeys[] = {"x", "y", "w", "h"};

constexpr Field kFields[] = {
    u32("delaycount", 8),
    u32("misscount", 12),
    u32("rminsize_w", 16),
    u32("rminsize_h", 20),
    u32("rmaxsize_w", 24),
    u32("rmaxsize_h", 28),
    u32("pminsize", 32),
    u32("pmaxsize", 36),
    u32("cropused", 40),
    u32("tframeNum", 44),
    u8("HGIntSwitch", 56).conv(Conv::Unsigned),
    u32("SnapShotMode", 64).conv(Conv::Unsigned),
    array(u32("SnapShotFrame", 68), 2).given().conv(Conv::Unsigned),
    u32("SavePic", 76).conv(Conv::Unsigned),
};
static_assert(fits(kFields, IntelligentNewUser::kSize) && disjoint(kFields), "analytics tuning record is 208 bytes");
static_assert(kRect + 8 <= 56, "the rectangle ends before the switch");

} // namespace intelligentnewuser_record

IntelligentNewUser::IntelligentNewUser()
    : AnalyticsPage(arraylayout::plain(kParamType, kSize, intelligentnewuser_record::kFields))
{
}

void IntelligentNewUser::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    using namespace intelligentnewuser_record;
    Json::Value rect(Json::objectValue);
    for (int c = 0; c < 4; ++c) {
        int16_t v;
        std::memcpy(&v, record + kRect + 2 * c, 2);
        rect[kRectKeys[c]] = int(v);
    }
    obj["Rect"] = rect;
}

bool IntelligentNewUser::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    using namespace intelligentnewuser_record;
    const Json::Value *rect = element.isObject() ? ydjson::present(element, "Rect") : nullptr;
    if (rect && !rect->isObject())
        return false;
    int64_t v[4];
    // Values read as signed go back as the same 16 bits (-1 and 65535 alike).
    for (int c = 0; c < 4; ++c)
        if (!convert(rect ? ydjson::present(*rect, kRectKeys[c]) : nullptr, Conv::Integer, v[c]) ||
            !inFieldRange(kRectKeys[c], v[c], -32768, 65535))
            return false;
    for (int c = 0; c < 4; ++c) {
        const uint16_t bits = uint16_t(v[c]);
        std::memcpy(record + kRect + 2 * c, &bits, 2);
    }
    return true;
}
