#include "platformset.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kPlatFields[] = {
    text("PlatPuid", 4, 36),
    text("PlatAddr", 40, 36),
    u32("PlatPort", 76).shownUnsigned(),
    u8("PlatSelect", 80),
    u8("PlatEnable", 81),
    u8("PlatProtocol", 82),
};
static_assert(fits(kPlatFields, PlatformSet::kSize) && disjoint(kPlatFields), "platform record");

void platStampSize(std::array<uint8_t, PlatformSet::kSize> &r)
{
    const int32_t size = PlatformSet::kSize;
    std::memcpy(r.data(), &size, 4);
}

} // namespace

PlatformSet::PlatformSet()
{
    platStampSize(m_record);
}

std::string PlatformSet::query(bool)
{
    m_deviceBytes = false;
    m_record.fill(0);
    platStampSize(m_record);
    const int result = parampage::queryBuffer(sessionHandle(), false, kParamType, m_record.data(), kSize);
    if (result == 0)
        return kErr;
    // A refused read renders the zeros it holds, which never go back.
    m_deviceBytes = result != 2;
    json = Json::Value(Json::objectValue);
    render(kPlatFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t PlatformSet::set(std::string data)
{
    Json::Value v;
    auto rec = m_record;
    if (!parampage::parseSetData(data, v) || !m_deviceBytes || !write(kPlatFields, v, rec.data(), kSize))
        return 0;
    platStampSize(rec);
    m_record = rec;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
