#include "videooutput.h"

#include "paramcodec.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr Field kVideoOutputFields[] = {
    array(u32("UseMask", 4), 4).readOnly(),
    array(u32("ResolutionMask", 20), 4).readOnly(),
    array(u32("SplitModeMask", 36), 4).readOnly(),
    u32("OutputDevFlag", 52).readOnly(),
    array(u32("AutoSEQTime", 56), 4).conv(Conv::Unsigned),
    array(u8("SeqSplitMode", 72), 4).conv(Conv::Unsigned),
    array(u8("resolution", 76), 4).conv(Conv::Unsigned),
    array(u8("transparency", 80), 4).conv(Conv::Unsigned),
    u8("HDMIOverscan", 84).conv(Conv::Unsigned),
    u8("HideNCD", 85).conv(Conv::Unsigned).optional(),
    array(u8("SpotOutSplitModeMode", 86), 2).conv(Conv::Unsigned),
    array(u8("IsStaticMode", 88), 4).conv(Conv::Unsigned),
    array(u8("IsEnFullScreen", 92), 4).conv(Conv::Unsigned),
    array(u32("SpotPollFlag", 96), 8).conv(Conv::Unsigned),
    // Each output's 256 video indexes, output after output.
    grid(u8("VideoIndex", 128), 4, 256).conv(Conv::Unsigned),
    array(u32("SpotOutSplitModeMask", 1152), 2).conv(Conv::Unsigned),
    u8("IsSpot", 1160).conv(Conv::Unsigned).optional(),
};
static_assert(fits(kVideoOutputFields, VideoOutput::kSize) && disjoint(kVideoOutputFields), "video output record");

} // namespace

void VideoOutput::onRecord(const void *record, void *user)
{
    auto *self = static_cast<VideoOutput *>(user);
    std::memcpy(self->m_record.data(), record, kSize);
    self->m_delivered = true;
}

std::string VideoOutput::query(bool)
{
    m_record.fill(0);
    std::memcpy(m_record.data(), &kSize, 4);
    m_delivered = false;
    const auto input = m_record;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = input.data();
    r.HeadSize = kSize;
    r.HeadCallback = &VideoOutput::onRecord;
    r.User = this;
    const std::string failed = parampage::queryAnswer(YdNetQueryParam(sessionHandle(), &r), false);
    // An answer without the record tells nothing to show or to send back.
    if (!failed.empty() || !m_delivered) {
        m_delivered = false;
        return failed.empty() ? kErr : failed;
    }
    json = Json::Value(Json::objectValue);
    render(kVideoOutputFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t VideoOutput::set(std::string data)
{
    Json::Value v;
    if (!m_delivered || !parampage::parseSetData(data, v) || !v.isObject() ||
        !write(kVideoOutputFields, v, m_record.data(), kSize))
        return 0;
    // Sent at its own size, whatever size word the device delivered (the
    // network SDK sends as many bytes as the word says).
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data(), kSize);
}
