#include "videoroi.h"

#include "ydjson.h"

using namespace paramrec;

namespace {

constexpr size_t kStreamType = 4, kAreas = 8, kAreaCount = 8, kAreaSize = 24, kMaxFps = 200;
// The streams the page asks for: main, sub and mobile.
constexpr uint8_t kStreamBits = 0x07;

const char *const kAreaBytes[] = {"RoiIndex", "RoiSwitch", "IsAbsQp", "ROILevel", "ROIBgFrameRate"};
const char *const kAreaRect[] = {"Rect_x", "Rect_y", "Rect_w", "Rect_h"}; // uint32 from byte 8

ChannelMask streamMask()
{
    ChannelMask m{};
    m.size = sizeof m;
    m.bits[0] = kStreamBits;
    return m;
}

Json::Value render(const VideoRoi::Record &r)
{
    Json::Value roi(Json::arrayValue);
    for (size_t k = 0; k < kAreaCount; ++k) {
        const unsigned char *a = r.data() + kAreas + kAreaSize * k;
        Json::Value o(Json::objectValue);
        for (size_t i = 0; i < std::size(kAreaBytes); ++i)
            o[kAreaBytes[i]] = Json::UInt(a[i]);
        for (size_t i = 0; i < std::size(kAreaRect); ++i)
            o[kAreaRect[i]] = Json::UInt(get<uint32_t>(a, 8 + 4 * i));
        roi.append(o);
    }
    Json::Value o(Json::objectValue);
    o["roi"] = roi;
    o["StreamType"] = Json::UInt(get<uint32_t>(r.data(), kStreamType));
    o["Maxfps"] = Json::UInt(r[kMaxFps]);
    return o;
}

// Writes one element of "data" (null: zeros) into `r`.
bool writeElement(const Json::Value &v, VideoRoi::Record &r)
{
    if (!v.isNull() && !v.isObject())
        return false;
    const Json::Value object = v.isNull() ? Json::Value(Json::objectValue) : v;
    Json::Value roi;
    if (!arrayOf(object, "roi", roi) || roi.size() > kAreaCount)
        return false;
    for (Json::ArrayIndex k = 0; k < kAreaCount; ++k) {
        unsigned char *a = r.data() + kAreas + kAreaSize * k;
        const Json::Value &area = ydjson::at(roi, k);
        if (!area.isNull() && !area.isObject())
            return false;
        const Json::Value fields = area.isNull() ? Json::Value(Json::objectValue) : area;
        int64_t n;
        // The index is the area's place, whatever the data says.
        a[0] = uint8_t(k);
        for (size_t i = 1; i < std::size(kAreaBytes); ++i) {
            if (!intOf(fields, kAreaBytes[i], n))
                return false;
            a[i] = uint8_t(n);
        }
        for (size_t i = 0; i < std::size(kAreaRect); ++i) {
            if (!intOf(fields, kAreaRect[i], n))
                return false;
            put<uint32_t>(a, 8 + 4 * i, uint32_t(n));
        }
    }
    int64_t n;
    if (!intOf(object, "StreamType", n))
        return false;
    put<uint32_t>(r.data(), kStreamType, uint32_t(n));
    if (!intOf(object, "Maxfps", n))
        return false;
    r[kMaxFps] = uint8_t(n);
    return true;
}

} // namespace

std::string VideoRoi::query(bool)
{
    const int result = m_cache.read(context, sessionHandle(), kParamType, streamMask(), false);
    if (result == 2)
        return kNoRight;
    // This device may fail the call after it delivered its streams: what
    // came is answered, and nothing at all is a failure.
    if (result == 0 && !m_cache.records.empty())
        m_cache.owner = context;
    if (m_cache.records.empty())
        return kErr;
    Json::Value arr(Json::arrayValue);
    for (const Record &rec : m_cache.records)
        arr.append(render(rec));
    json = Json::Value(Json::objectValue);
    json["data"] = arr;
    return replyText(json);
}

int32_t VideoRoi::set(std::string data)
{
    Json::Value v;
    Json::Value elements;
    if (!parseSetData(data, v) || !v.isObject() || !arrayOf(v, "data", elements) ||
        !m_cache.writableFor(context, elements.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex i = 0; i < records.size(); ++i)
        if (!writeElement(ydjson::at(elements, i), records[i]))
            return 0;
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}
