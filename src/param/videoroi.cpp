#include "videoroi.h"

#include "paramrecord.h"
#include "ydjson.h"

#include <vector>

using namespace paramrec;

namespace {

constexpr size_t kRoiStreamType = 4, kRoiAreas = 8, kRoiAreaCount = 8, kRoiAreaSize = 24, kRoiMaxFps = 200;
// The streams the page asks for: main, sub and mobile.
constexpr uint8_t kRoiStreamBits = 0x07;

const char *const kRoiAreaBytes[] = {"RoiIndex", "RoiSwitch", "IsAbsQp", "ROILevel", "ROIBgFrameRate"};
const char *const kRoiAreaRect[] = {"Rect_x", "Rect_y", "Rect_w", "Rect_h"}; // uint32 from byte 8

ChannelMask roiStreamMask()
{
    ChannelMask m{};
    m.size = sizeof m;
    m.bits[0] = kRoiStreamBits;
    return m;
}

Json::Value renderRoi(const uint8_t *r)
{
    Json::Value roi(Json::arrayValue);
    for (size_t k = 0; k < kRoiAreaCount; ++k) {
        const unsigned char *a = r + kRoiAreas + kRoiAreaSize * k;
        Json::Value o(Json::objectValue);
        for (size_t i = 0; i < std::size(kRoiAreaBytes); ++i)
            o[kRoiAreaBytes[i]] = Json::UInt(a[i]);
        for (size_t i = 0; i < std::size(kRoiAreaRect); ++i)
            o[kRoiAreaRect[i]] = Json::UInt(get<uint32_t>(a, 8 + 4 * i));
        roi.append(o);
    }
    Json::Value o(Json::objectValue);
    o["roi"] = roi;
    o["StreamType"] = Json::UInt(get<uint32_t>(r, kRoiStreamType));
    o["Maxfps"] = Json::UInt(r[kRoiMaxFps]);
    return o;
}

// Writes one element of "data" into `r`: its eight areas (missing ones
// cleared), and the stream's type and frame rate when it names them (a
// stream left unnamed stays the stream it is).
bool writeRoiElement(const Json::Value &v, uint8_t *r)
{
    if (!v.isObject())
        return false;
    const Json::Value &object = v;
    Json::Value roi;
    if (!arrayOf(object, "roi", roi) || roi.size() > kRoiAreaCount)
        return false;
    for (Json::ArrayIndex k = 0; k < kRoiAreaCount; ++k) {
        unsigned char *a = r + kRoiAreas + kRoiAreaSize * k;
        const Json::Value &area = ydjson::at(roi, k);
        if (!area.isNull() && !area.isObject())
            return false;
        const Json::Value fields = area.isNull() ? Json::Value(Json::objectValue) : area;
        int64_t n;
        // The index is the area's place, whatever the data says.
        a[0] = uint8_t(k);
        for (size_t i = 1; i < std::size(kRoiAreaBytes); ++i) {
            if (!byteOf(fields, kRoiAreaBytes[i], n))
                return false;
            a[i] = uint8_t(n);
        }
        for (size_t i = 0; i < std::size(kRoiAreaRect); ++i) {
            if (!intOf(fields, kRoiAreaRect[i], n))
                return false;
            put<uint32_t>(a, 8 + 4 * i, uint32_t(n));
        }
    }
    int64_t n;
    if (ydjson::present(object, "StreamType")) {
        if (!intOf(object, "StreamType", n))
            return false;
        put<uint32_t>(r, kRoiStreamType, uint32_t(n));
    }
    if (ydjson::present(object, "Maxfps")) {
        if (!byteOf(object, "Maxfps", n))
            return false;
        r[kRoiMaxFps] = uint8_t(n);
    }
    return true;
}

} // namespace

std::string VideoRoi::query(bool)
{
    m_cache.clear();
    const ChannelMask mask = roiStreamMask();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.elements = &m_cache;
    const int result = parampage::queryCallback(sessionHandle(), false, q);
    if (result == 2) {
        m_cache.clear();
        return kNoRight;
    }
    // This device may fail the call after it delivered its streams: what
    // came is answered, and nothing at all is a failure.
    if (m_cache.empty())
        return kErr;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i)
        arr.append(renderRoi(m_cache.at(i)));
    json = Json::Value(Json::objectValue);
    json["data"] = arr;
    return replyText(json);
}

int32_t VideoRoi::set(std::string data)
{
    Json::Value v;
    Json::Value elements;
    if (!parseSetData(data, v) || !v.isObject() || !arrayOf(v, "data", elements) ||
        elements.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    // A stream the data leaves out (or gives as null) goes back as read:
    // zeros would clear its regions and make the sub stream a second main
    // stream with no frame rate.
    for (Json::ArrayIndex i = 0; i < elements.size(); ++i)
        if (!elements[i].isNull() && !writeRoiElement(elements[i], bytes.data() + i * kSize))
            return 0;
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
