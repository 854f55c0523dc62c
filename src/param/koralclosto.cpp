#include "koralclosto.h"

#include "paramcodec.h"
#include "paramrecord.h"
#include "ydjson.h"

using namespace paramcodec;

namespace {

constexpr Field kKoralDevice[] = {
    u8("CloudType", 4),
    text("Dropboxtoken", 5, 128).uncut(),
    u8("cloudEnable", 133),
    u8("HttpsEnable", 134).readOnly(),
    u8("SupportVideo", 135).readOnly(),
    u8("MaxChnRecNum", 136).readOnly(),
    u8("CloudOverwrite", 137),
    u8("CloudStatus", 138),
    u8("IntervalTime", 139),
    u8("VideoType", 140),
    array(u32("ChnRecordEnable", 164), 8).conv(Conv::Number),
};
static_assert(fits(kKoralDevice, KoralCloSto::kDeviceSize) && disjoint(kKoralDevice), "cloud device record");

constexpr Field kKoralChannel[] = {
    array(u32("ChannelMask", 4), 8).conv(Conv::Unsigned),
    text("DriveName", 36, 64).uncut(),
    u8("MotionEnable", 100),
    u8("VideoBKFormat", 101),
    u8("StreamType", 102),
    u8("RecordTime", 103),
    u8("MotionRecordEnable", 104),
    u8("IoAlamRecordEnable", 105),
    u8("PirRecordEnable", 106),
    u8("IntelRecordEnable", 107),
};
static_assert(fits(kKoralChannel, KoralCloSto::kChannelSize) && disjoint(kKoralChannel), "cloud channel record");

} // namespace

KoralCloSto::KoralCloSto() = default;

void KoralCloSto::onDevice(const void *record, void *user)
{
    std::memcpy(static_cast<KoralCloSto *>(user)->m_device.data(), record, kDeviceSize);
}

void KoralCloSto::onChannel(const void *record, void *user)
{
    Channel c;
    std::memcpy(c.data(), record, kChannelSize);
    static_cast<KoralCloSto *>(user)->m_channels.push_back(c);
}

std::string KoralCloSto::query(bool defaults)
{
    m_device.fill(0);
    m_channels.clear();
    const ChannelMask mask = paramrec::allChannels();
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.HeadSize = kDeviceSize;
    r.HeadCallback = &KoralCloSto::onDevice;
    r.ElementSize = kChannelSize;
    r.ElementCallback = &KoralCloSto::onChannel;
    r.User = this;
    const int result = defaults ? YdNetQueryDefaultParam(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                                : YdNetQueryParam(sessionHandle(), &r);
    // The defaults call does not tell a refusal apart.
    if (result == 2 && !defaults)
        return kNoRight;
    if (result == 0)
        return kErr;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_channels.size(); ++i) {
        json = Json::Value(Json::objectValue);
        json["ch"] = Json::UInt(i);
        render(kKoralDevice, m_device.data(), kDeviceSize, json);
        render(kKoralChannel, m_channels[i].data(), kChannelSize, json);
        arr.append(json);
    }
    return replyText(arr);
}

int32_t KoralCloSto::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !v.isArray() || v.empty())
        return 0;
    int64_t cur;
    if (!v[0].isObject() || !convert(ydjson::present(v[0], "curCh"), Conv::Unsigned, cur) || cur >= int64_t(v.size()))
        return 0;
    std::vector<Channel> channels = m_channels;
    const size_t n = std::min<size_t>(v.size(), channels.size());
    for (size_t i = 0; i < n; ++i) {
        const Json::Value &e = v[Json::ArrayIndex(i)];
        if (!(e.isObject() || e.isNull()) || !write(kKoralChannel, e, channels[i].data(), kChannelSize))
            return 0;
        paramrec::put<int32_t>(channels[i].data(), 0, int32_t(kChannelSize));
    }
    std::array<uint8_t, kDeviceSize> device = m_device;
    const Json::Value &source = v[Json::ArrayIndex(cur)];
    if (!(source.isObject() || source.isNull()) || !write(kKoralDevice, source, device.data(), kDeviceSize))
        return 0;
    paramrec::put<int32_t>(device.data(), 0, int32_t(kDeviceSize));
    m_channels = std::move(channels);
    m_device = device;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = m_device.data();
    r.Data = m_channels.empty() ? nullptr : m_channels.data();
    r.Count = int64_t(m_channels.size());
    return paramrec::setAnswer(YdNetSetParam(sessionHandle(), &r));
}
