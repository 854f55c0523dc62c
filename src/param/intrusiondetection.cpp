#include "intrusiondetection.h"

#include "arraylayout.h"
#include "ydjson.h"

#include <algorithm>
#include <cstring>

namespace intrusiondetection_record {

using namespace paramcodec;

constexpr uint32_t kTotalPoints = 8;
constexpr uint32_t kPoints = 12; // 16 x {x, y}, 32 bits each

constexpr Field kFields[] = {
    i32("totalPoints", kTotalPoints),
    f32("imgResizeFactor", 140),
    f32("minPersonConf", 144),
    i32("skipFrameNum", 148),
    // Shown as the device's signed word; any 32-bit value is taken back, so
    // what was read can be written again.
    u32("bgsUpdataFactor", 152).shownSigned(),
    i32("BBSInRoiThr", 156),
    i32("fgInRoiThr", 160),
    i32("fgPesBBThr", 164),
    f32("minOverlapRatio", 168),
    f32("pesRectRatio", 172),
    f32("pesRectMaxRatio", 176),
    f32("footRectRatioFrom", 180),
    f32("footRectRatioTo", 184),
    i8("Enable", 188),
};
static_assert(fits(kFields, IntrusionDetection::kSize) && disjoint(kFields), "intrusion record is 200 bytes");
static_assert(kPoints + 8 * IntrusionDetection::kMaxPoints <= 140, "the points end before the tuning values");

int32_t word(const uint8_t *record, uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

} // namespace intrusiondetection_record

IntrusionDetection::IntrusionDetection()
    : AnalyticsPage(arraylayout::plain(kParamType, kSize, intrusiondetection_record::kFields))
{
}

bool IntrusionDetection::recordSound(const uint8_t *record)
{
    using namespace intrusiondetection_record;
    return AnalyticsPage::recordSound(record) && word(record, kTotalPoints) <= kMaxPoints;
}

void IntrusionDetection::renderMore(size_t, const uint8_t *record, Json::Value &obj)
{
    using namespace intrusiondetection_record;
    // No "points" at all while the region has none.
    const int32_t n = std::min(word(record, kTotalPoints), kMaxPoints);
    if (n <= 0)
        return;
    Json::Value points(Json::arrayValue);
    for (int32_t i = 0; i < n; ++i) {
        Json::Value p(Json::objectValue);
        p["x"] = word(record, kPoints + 8 * i);
        p["y"] = word(record, kPoints + 8 * i + 4);
        points.append(p);
    }
    obj["points"] = points;
}

bool IntrusionDetection::writeMore(size_t, const Json::Value &element, uint8_t *record)
{
    using namespace intrusiondetection_record;
    // The codec has written "totalPoints" already; the points follow it. A
    // count beyond the 16 points fails the set, so nothing is sent.
    const int32_t n = word(record, kTotalPoints);
    if (n > kMaxPoints)
        return false;
    const Json::Value *points = element.isObject() ? ydjson::present(element, "points") : nullptr;
    if (points && !points->isArray())
        return false;
    int64_t xy[kMaxPoints][2];
    for (int32_t k = 0; k < n; ++k) {
        const Json::Value *p = points && Json::ArrayIndex(k) < points->size() ? &(*points)[Json::ArrayIndex(k)] : nullptr;
        if (p && p->isNull())
            p = nullptr;
        if (p && !p->isObject())
            return false;
        // Points read as signed words go back as the same bits.
        if (!convert(p ? ydjson::present(*p, "x") : nullptr, Conv::Integer, xy[k][0]) ||
            !convert(p ? ydjson::present(*p, "y") : nullptr, Conv::Integer, xy[k][1]))
            return false;
    }
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 2; ++c) {
            const uint32_t bits = uint32_t(xy[k][c]);
            std::memcpy(record + kPoints + 8 * k + 4 * c, &bits, 4);
        }
    return true;
}
