#include "videocover.h"

#include "channelrefresh.h"

#include "paramrecord.h"
#include "paramshared.h"
#include "ydjson.h"

#include <cstring>
#include <vector>

using namespace paramrec;

namespace {

constexpr size_t kCoverChannelWord = 4;
constexpr size_t kCoverFlags = 8; // bits 0-1 VideoCoverSwitch, 2-3 ShelterMode
constexpr size_t kCoverCount = 9, kCoverMosaic = 11;
constexpr size_t kCoverAreas = 12, kCoverAreaCount = 8;
constexpr size_t kCoverGrid = 12, kCoverGridBytes = 48; // mode 1: the same bytes as the first two areas
constexpr size_t kCoverAreas2 = 204, kCoverArea2Count = 4;
constexpr size_t kCoverResWidth = 300, kCoverResHeight = 304;
constexpr size_t kCoverAreaSize = 24;

// How a record's covers are kept: areas, a grid, or neither.
enum CoverShelterMode { CoverShelterAreas = 0, CoverShelterGrid = 1 };

const char *const kCoverAreaKeys[] = {"CoverSwitch", "x", "y", "w", "h"}; // int32 from byte 4 of the area

int coverShelterMode(const uint8_t *r) { return r[kCoverFlags] >> 2 & 0x03; }

Json::Value coverAreaOf(const unsigned char *area)
{
    Json::Value o(Json::objectValue);
    for (size_t i = 0; i < std::size(kCoverAreaKeys); ++i)
        o[kCoverAreaKeys[i]] = area ? Json::Int(get<int32_t>(area, 4 + 4 * i)) : Json::Int(0);
    return o;
}

Json::Value coverAreas(const uint8_t *r, size_t at, size_t count, bool zeros)
{
    Json::Value arr(Json::arrayValue);
    for (size_t k = 0; k < count; ++k)
        arr.append(coverAreaOf(zeros ? nullptr : r + at + kCoverAreaSize * k));
    return arr;
}

Json::Value renderCover(const uint8_t *r, int ch)
{
    Json::Value o(Json::objectValue);
    o["ch"] = ch;
    o["VideoCoverSwitch"] = Json::UInt(r[kCoverFlags] & 0x03);
    o["ShelterMode"] = Json::UInt(coverShelterMode(r));
    o["VideoCoverNum"] = Json::UInt(r[kCoverCount]);
    const int mode = coverShelterMode(r);
    if (mode == CoverShelterAreas || mode == CoverShelterGrid) {
        o["VideoCoverArea"] = coverAreas(r, kCoverAreas, kCoverAreaCount, mode == CoverShelterGrid);
        Json::Value grid(Json::arrayValue);
        for (size_t i = 0; i < kCoverGridBytes; ++i)
            grid.append(Json::UInt(mode == CoverShelterGrid ? r[kCoverGrid + i] : 0));
        o["regionSonix"] = grid;
    }
    o["VideoCoverArea2"] = coverAreas(r, kCoverAreas2, kCoverArea2Count, false);
    o["resWidth"] = Json::UInt(get<uint32_t>(r, kCoverResWidth));
    o["resHeight"] = Json::UInt(get<uint32_t>(r, kCoverResHeight));
    o["mosaicLevel"] = Json::UInt(r[kCoverMosaic]);
    return o;
}

// Writes the entries of the area array `key` from the first area on, as many
// as the array has; false for more than `count` or a value of the wrong kind.
bool writeCoverAreas(const Json::Value &v, const char *key, uint8_t *r, size_t at, size_t count)
{
    Json::Value arr;
    if (!arrayOf(v, key, arr) || arr.size() > count)
        return false;
    for (Json::ArrayIndex k = 0; k < arr.size(); ++k) {
        const Json::Value &area = arr[k];
        if (!area.isObject() && !area.isNull())
            return false;
        for (size_t i = 0; i < std::size(kCoverAreaKeys); ++i) {
            int64_t n = 0;
            if (area.isObject() && !intIn(area, kCoverAreaKeys[i], INT32_MIN, INT32_MAX, n))
                return false;
            put<int32_t>(r, at + kCoverAreaSize * k + 4 + 4 * i, int32_t(n));
        }
    }
    return true;
}

bool writeCoverElement(const Json::Value &v, uint8_t *r)
{
    if (!v.isObject())
        return false;
    int64_t n;
    if (!intIn(v, "VideoCoverSwitch", 0, 3, n))
        return false;
    r[kCoverFlags] = uint8_t((r[kCoverFlags] & ~0x03u) | (uint32_t(n) & 0x03u));
    // The mode is the device's: the data's own "ShelterMode" is not read.
    switch (coverShelterMode(r)) {
    case CoverShelterAreas:
        if (!writeCoverAreas(v, "VideoCoverArea", r, kCoverAreas, kCoverAreaCount))
            return false;
        break;
    case CoverShelterGrid: {
        Json::Value grid;
        if (!arrayOf(v, "regionSonix", grid) || grid.size() > kCoverGridBytes)
            return false;
        for (Json::ArrayIndex i = 0; i < kCoverGridBytes; ++i) {
            if (!intAtIn(grid, i, "regionSonix", 0, 255, n))
                return false;
            r[kCoverGrid + i] = uint8_t(n);
        }
        break;
    }
    default: break;
    }
    if (ydjson::present(v, "VideoCoverArea2") && !writeCoverAreas(v, "VideoCoverArea2", r, kCoverAreas2, kCoverArea2Count))
        return false;
    if (ydjson::present(v, "mosaicLevel")) {
        if (!byteOf(v, "mosaicLevel", n))
            return false;
        r[kCoverMosaic] = uint8_t(n);
    }
    put<int32_t>(r, 0, VideoCover::kSize);
    return true;
}

} // namespace

void VideoCover::onChannel(const void *record, void *user)
{
    auto *self = static_cast<VideoCover *>(user);
    // The record replaces the cached records its channel word names.
    static_assert(kCoverChannelWord == paramshared::kChannelWordOffset, "the channel word of every record");
    channelrefresh::overwriteNamed(self->m_cache, record);
}

std::string VideoCover::query(bool defaults)
{
    m_cache.clear();
    m_cacheOwner = nullptr;
    m_cacheSession = 0;
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = kParamType;
    q.input = &mask;
    q.elements = &m_cache;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(sessionHandle(), defaults, q), defaults);
    if (!failed.empty()) {
        m_cache.clear();
        return failed;
    }
    m_cacheOwner = context;
    m_cacheSession = sessionHandle();
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i)
        arr.append(renderCover(m_cache.at(i), int(i)));
    return replyText(arr);
}

std::string VideoCover::queryIndex(int32_t index)
{
    // The channel's record goes into the cache of this device's last read;
    // without one there is no place for it.
    if (index < 0 || m_cacheOwner != context || m_cacheSession != sessionHandle() || size_t(index) >= m_cache.count())
        return kErr;
    const ChannelMask mask = paramshared::channelMask(index);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kSize;
    r.ElementCallback = &VideoCover::onChannel;
    r.User = this;
    const std::string failed = parampage::queryAnswer(YdNetQueryParam(sessionHandle(), &r), false);
    if (!failed.empty())
        return failed;
    json = renderCover(m_cache.at(size_t(index)), index);
    return replyText(json);
}

int32_t VideoCover::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || v.size() > m_cache.count())
        return 0;
    std::vector<uint8_t> bytes = m_cache.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeCoverElement(v[j], bytes.data() + j * kSize))
            return 0;
    m_cache.bytes() = bytes;
    m_cache.stampSizes(kSize);
    return parampage::sendCache(sessionHandle(), kParamType, m_cache);
}
