#include "liveparam.h"

#include "channelrefresh.h"
#include "ydjson.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr paramcodec::Field kLiveParamFields[] = {
    u32("IntCrossSwitch", 8),
    u8("PreviewAudioEnable", 12).readOnly(),
    u8("FloodLightMode", 13),
    u8("FloodLightValue", 14),
    u8("AudioAlarmSwitch", 15),
    u8("FlashLight", 16),
    u8("LineOutVolume", 17),
    u8("FlashFrequency", 18).optional(),
    text("OnvifVersion", 24, 16).readOnly(),
    u8("PageBit", 40).optional(),
    u8("RedBlueLightSwitch", 41).optional(),
};
static_assert(fits(kLiveParamFields, LiveParam::kSize) && disjoint(kLiveParamFields), "live-view record is 64 bytes");

// Written when present, never rendered: the control the operator used last
// and the snapshot request.
struct LiveParamSentOnly {
    const char *key;
    size_t offset;
};
constexpr LiveParamSentOnly kLiveParamSentOnly[] = {{"OperBtn", 22}, {"SnapFlag", 23}};

void liveParamCopyInto(const void *record, void *user) { std::memcpy(user, record, LiveParam::kSize); }

} // namespace

LiveParam::LiveParam() : m_all(kSize) {}

Json::Value LiveParam::render(int32_t index, const uint8_t *record) const
{
    Json::Value o(Json::objectValue);
    o["chn"] = index;
    paramcodec::render(kLiveParamFields, record, kSize, o);
    return o;
}

std::string LiveParam::queryWithData(std::string)
{
    const std::string failed = parampage::queryAnswer(channelrefresh::readAll(sessionHandle(), false, kParamType, m_all),
                                                      parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_all.count(); ++i)
        arr.append(render(int32_t(i), m_all.at(i)));
    return replyText(arr);
}

std::string LiveParam::queryIndex(int32_t index)
{
    m_single.fill(0);
    const ChannelMask mask = paramshared::channelMask(index);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kSize;
    r.ElementCallback = &liveParamCopyInto;
    r.User = m_single.data();
    const std::string failed =
        parampage::queryAnswer(YdNetQueryParam(sessionHandle(), &r), parampage::NoRight::Reported);
    if (!failed.empty())
        return failed;
    json = render(index, m_single.data());
    return replyText(json);
}

int32_t LiveParam::setIndex(int32_t index, std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v))
        return 0;
    std::array<uint8_t, kSize> record = m_single;
    int64_t sent[std::size(kLiveParamSentOnly)] = {};
    for (size_t i = 0; i < std::size(kLiveParamSentOnly); ++i)
        if (!convert(ydjson::present(v, kLiveParamSentOnly[i].key), Conv::Integer, sent[i]) ||
            !inFieldRange(kLiveParamSentOnly[i].key, sent[i], 0, 255))
            return 0;
    if (!write(kLiveParamFields, v, record.data(), kSize))
        return 0;
    for (size_t i = 0; i < std::size(kLiveParamSentOnly); ++i)
        if (ydjson::present(v, kLiveParamSentOnly[i].key))
            record[kLiveParamSentOnly[i].offset] = uint8_t(sent[i]);
    const int32_t size = kSize;
    const uint32_t channel = paramshared::channelWord(index);
    std::memcpy(record.data(), &size, sizeof size);
    std::memcpy(record.data() + paramshared::kChannelWordOffset, &channel, sizeof channel);
    m_single = record;
    return parampage::sendArray(sessionHandle(), kParamType, m_single.data(), 1);
}
