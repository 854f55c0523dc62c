#include "videooutput.h"

#include "headrecord.h"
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

std::string VideoOutput::query(bool)
{
    const std::string failed =
        headrecord::read(sessionHandle(), kParamType, kVideoOutputFields, m_record.data(), kSize, m_delivered, json);
    return failed.empty() ? replyText(json) : failed;
}

int32_t VideoOutput::set(std::string data)
{
    return headrecord::writeAndSend(sessionHandle(), kParamType, data, kVideoOutputFields, m_delivered, m_record.data(), kSize);
}
