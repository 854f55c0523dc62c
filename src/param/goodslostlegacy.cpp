#include "goodslostlegacy.h"

#include "arraylayout.h"
#include "ivarules.h"

#include <cstring>

namespace goodslostlegacy_record {

using namespace paramcodec;

constexpr uint32_t kLegacyRects = 40;
constexpr uint16_t kLegacyRectCount = 32;

constexpr Field kOwn[] = {
    u8("RuleType", 25),
    u8("RuleScene", 26),
    u8("Sensitive", 27),
    u8("NewRuleType", 28),
    i8("AIChannel", 29),
    u8("DrawLineEnable", 31),
    array(u8("RuleRectEnable", 32), 8).given(),
    // Written as given; rendered by the page (each negative value as 0).
    segments("RuleRect", kLegacyRects, kLegacyRectCount).writeOnly(),
    array(u32("RecordChannel_EX", 296), 8).given().conv(Conv::Number),
    grid(u8("AlarmOutManagerEx", 328), 3, 32).conv(Conv::Unsigned),
    u8("FtpLink", 424),
    u8("sendToFTP", 425),
    u8("IVALines", 426),
    u8("PushSwitch", 427),
    u8("DetonateTime", 428),
    u8("FtpVideoLink", 429),
    u8("CloudPicUpload", 430),
    u8("CloudVideoUpload", 431),
};
inline constexpr auto kFields = ivarules::concat(paramshared::kAlarmLinkageHead, kOwn);
static_assert(ivarules::fitsRecord(kFields, GoodsLostLegacy::kSize) && ivarules::disjointFields(kFields), "goods rule record is 432 bytes");

} // namespace goodslostlegacy_record

GoodsLostLegacy::GoodsLostLegacy()
    : AnalyticsPage(arraylayout::plain(kParamType, kSize, ivarules::tableOf(goodslostlegacy_record::kFields)))
{
}

void GoodsLostLegacy::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    using namespace goodslostlegacy_record;
    static const char *const keys[] = {"x1", "y1", "x2", "y2"};
    Json::Value rects(Json::arrayValue);
    for (uint16_t i = 0; i < kLegacyRectCount; ++i) {
        Json::Value r(Json::objectValue);
        for (int c = 0; c < 4; ++c) {
            int16_t v;
            std::memcpy(&v, record + kLegacyRects + 8 * i + 2 * c, 2);
            r[keys[c]] = v < 0 ? 0 : int(v);
        }
        rects.append(r);
    }
    obj["RuleRect"] = rects;
}
