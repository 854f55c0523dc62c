#include "videocover.h"

#include "recordarray.h"
#include "ydjson.h"

using namespace paramrec;

namespace {

constexpr size_t kChannelWord = 4;
constexpr size_t kFlags = 8; // bits 0-1 VideoCoverSwitch, 2-3 ShelterMode
constexpr size_t kCoverNum = 9, kMosaic = 11;
constexpr size_t kAreas = 12, kAreaCount = 8;
constexpr size_t kGrid = 12, kGridBytes = 48; // mode 1: the same bytes as the first two areas
constexpr size_t kAreas2 = 204, kArea2Count = 4;
constexpr size_t kResWidth = 300, kResHeight = 304;
constexpr size_t kAreaSize = 24;

// How a record's covers are kept: areas, a grid, or neither.
enum ShelterMode { ShelterAreas = 0, ShelterGrid = 1 };

const char *const kAreaKeys[] = {"CoverSwitch", "x", "y", "w", "h"}; // int32 from byte 4 of the area

int shelterMode(const VideoCover::Record &r) { return r[kFlags] >> 2 & 0x03; }

Json::Value areaOf(const unsigned char *area)
{
    Json::Value o(Json::objectValue);
    for (size_t i = 0; i < std::size(kAreaKeys); ++i)
        o[kAreaKeys[i]] = area ? Json::Int(get<int32_t>(area, 4 + 4 * i)) : Json::Int(0);
    return o;
}

Json::Value areas(const VideoCover::Record &r, size_t at, size_t count, bool zeros)
{
    Json::Value arr(Json::arrayValue);
    for (size_t k = 0; k < count; ++k)
        arr.append(areaOf(zeros ? nullptr : r.data() + at + kAreaSize * k));
    return arr;
}

Json::Value render(const VideoCover::Record &r, int ch)
{
    Json::Value o(Json::objectValue);
    o["ch"] = ch;
    o["VideoCoverSwitch"] = Json::UInt(r[kFlags] & 0x03);
    o["ShelterMode"] = Json::UInt(shelterMode(r));
    o["VideoCoverNum"] = Json::UInt(r[kCoverNum]);
    const int mode = shelterMode(r);
    if (mode == ShelterAreas || mode == ShelterGrid) {
        o["VideoCoverArea"] = areas(r, kAreas, kAreaCount, mode == ShelterGrid);
        Json::Value grid(Json::arrayValue);
        for (size_t i = 0; i < kGridBytes; ++i)
            grid.append(Json::UInt(mode == ShelterGrid ? r[kGrid + i] : 0));
        o["regionSonix"] = grid;
    }
    o["VideoCoverArea2"] = areas(r, kAreas2, kArea2Count, false);
    o["resWidth"] = Json::UInt(get<uint32_t>(r.data(), kResWidth));
    o["resHeight"] = Json::UInt(get<uint32_t>(r.data(), kResHeight));
    o["mosaicLevel"] = Json::UInt(r[kMosaic]);
    return o;
}

// Writes the entries of the area array `key` from the first area on, as many
// as the array has; false for more than `count` or a value of the wrong kind.
bool writeAreas(const Json::Value &v, const char *key, VideoCover::Record &r, size_t at, size_t count)
{
    Json::Value arr;
    if (!arrayOf(v, key, arr) || arr.size() > count)
        return false;
    for (Json::ArrayIndex k = 0; k < arr.size(); ++k) {
        const Json::Value &area = arr[k];
        if (!area.isObject() && !area.isNull())
            return false;
        for (size_t i = 0; i < std::size(kAreaKeys); ++i) {
            int64_t n = 0;
            if (area.isObject() && !intOf(area, kAreaKeys[i], n))
                return false;
            put<int32_t>(r.data(), at + kAreaSize * k + 4 + 4 * i, int32_t(n));
        }
    }
    return true;
}

bool writeElement(const Json::Value &v, VideoCover::Record &r)
{
    if (!v.isObject())
        return false;
    int64_t n;
    if (!intOf(v, "VideoCoverSwitch", n))
        return false;
    r[kFlags] = uint8_t((r[kFlags] & ~0x03u) | (uint32_t(n) & 0x03u));
    // The mode is the device's: the data's own "ShelterMode" is not read.
    switch (shelterMode(r)) {
    case ShelterAreas:
        if (!writeAreas(v, "VideoCoverArea", r, kAreas, kAreaCount))
            return false;
        break;
    case ShelterGrid: {
        Json::Value grid;
        if (!arrayOf(v, "regionSonix", grid) || grid.size() > kGridBytes)
            return false;
        for (Json::ArrayIndex i = 0; i < kGridBytes; ++i) {
            if (!intAt(grid, i, n))
                return false;
            r[kGrid + i] = uint8_t(n);
        }
        break;
    }
    default: break;
    }
    if (ydjson::present(v, "VideoCoverArea2") && !writeAreas(v, "VideoCoverArea2", r, kAreas2, kArea2Count))
        return false;
    if (ydjson::present(v, "mosaicLevel")) {
        if (!intOf(v, "mosaicLevel", n))
            return false;
        r[kMosaic] = uint8_t(n);
    }
    put<int32_t>(r.data(), 0, VideoCover::kSize);
    return true;
}

} // namespace

void VideoCover::onChannel(const void *record, void *user)
{
    auto *self = static_cast<VideoCover *>(user);
    const uint32_t word = get<uint32_t>(record, kChannelWord);
    // The record replaces every cached record whose bit its channel word
    // holds (bit i mod 32: the word names channels of one group of 32).
    for (size_t i = 0; i < self->m_cache.records.size(); ++i)
        if (word >> (i % 32) & 1u)
            std::memcpy(self->m_cache.records[i].data(), record, kSize);
}

std::string VideoCover::query(bool defaults)
{
    const int result = m_cache.read(context, sessionHandle(), kParamType, allChannels(), defaults);
    const std::string failed = readFailure(result, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.records.size(); ++i)
        arr.append(render(m_cache.records[i], int(i)));
    return replyText(arr);
}

std::string VideoCover::queryIndex(int32_t index)
{
    // The channel's record goes into the cache of this device's last read;
    // without one there is no place for it.
    if (index < 0 || !m_cache.writableFor(context, size_t(index) + 1))
        return kErr;
    const ChannelMask mask = channelMask(index);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kSize;
    r.ElementCallback = &VideoCover::onChannel;
    r.User = this;
    const std::string failed = readFailure(YdNetQueryParam(sessionHandle(), &r), false);
    if (!failed.empty())
        return failed;
    json = render(m_cache.records[size_t(index)], index);
    return replyText(json);
}

int32_t VideoCover::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_cache.writableFor(context, v.size()))
        return 0;
    auto records = m_cache.records;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j)
        if (!writeElement(v[j], records[j]))
            return 0;
    m_cache.records = records;
    return m_cache.send(sessionHandle(), kParamType);
}
