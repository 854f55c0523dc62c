#include "zerochannel.h"

#include "paramcodec.h"

#include <cstring>

using namespace paramcodec;

namespace {

constexpr Field kZeroChannelFields[] = {
    text("ChnName", 4, 64),
    u8("Position", 68).conv(Conv::Unsigned),
    u8("fps", 69).conv(Conv::Unsigned),
    u8("resolution", 70).conv(Conv::Unsigned),
    u8("zeroChnSwitch", 71).conv(Conv::Unsigned),
    u8("bitrate", 72).conv(Conv::Unsigned),
    u8("SplitMode", 73).conv(Conv::Unsigned),
    u8("DwellTime", 74).conv(Conv::Unsigned),
    array(u8("ChnList", 80), 256).conv(Conv::Unsigned),
};
static_assert(fits(kZeroChannelFields, ZeroChannel::kSize) && disjoint(kZeroChannelFields), "zero channel record");

} // namespace

void ZeroChannel::onRecord(const void *record, void *user)
{
    auto *self = static_cast<ZeroChannel *>(user);
    std::memcpy(self->m_record.data(), record, kSize);
    self->m_delivered = true;
}

std::string ZeroChannel::query(bool)
{
    m_record.fill(0);
    std::memcpy(m_record.data(), &kSize, 4);
    m_delivered = false;
    const auto input = m_record;
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = input.data();
    r.HeadSize = kSize;
    r.HeadCallback = &ZeroChannel::onRecord;
    r.User = this;
    const std::string failed = parampage::queryAnswer(YdNetQueryParam(sessionHandle(), &r), false);
    // An answer without the record tells nothing to show or to send back.
    if (!failed.empty() || !m_delivered) {
        m_delivered = false;
        return failed.empty() ? kErr : failed;
    }
    json = Json::Value(Json::objectValue);
    render(kZeroChannelFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t ZeroChannel::set(std::string data)
{
    Json::Value v;
    if (!m_delivered || !parampage::parseSetData(data, v) || !v.isObject() ||
        !write(kZeroChannelFields, v, m_record.data(), kSize))
        return 0;
    // Sent at its own size, whatever size word the device delivered (the
    // network SDK sends as many bytes as the word says).
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data(), kSize);
}
