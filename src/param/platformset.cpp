#include "platformset.h"

#include "paramcodec.h"
#include "parampage.h"

using namespace paramcodec;

namespace {

constexpr Field kFields[] = {
    text("PlatPuid", 4, 36),
    text("PlatAddr", 40, 36),
    u32("PlatPort", 76).shownUnsigned(),
    u8("PlatSelect", 80),
    u8("PlatEnable", 81),
    u8("PlatProtocol", 82),
};
static_assert(fits(kFields, PlatformSet::kSize) && disjoint(kFields), "platform record");

void stampSize(std::array<uint8_t, PlatformSet::kSize> &r)
{
    const int32_t size = PlatformSet::kSize;
    std::memcpy(r.data(), &size, 4);
}

} // namespace

PlatformSet::PlatformSet()
{
    stampSize(m_record);
}

std::string PlatformSet::query(bool)
{
    m_readFor = nullptr;
    m_record.fill(0);
    stampSize(m_record);
    const int result = parampage::queryBuffer(sessionHandle(), false, kParamType, m_record.data(), kSize);
    if (result == 0)
        return kErr;
    // A refused read renders the zeros it holds, and leaves nothing of the
    // device that a set could send back.
    m_readFor = result == 2 ? nullptr : context;
    json = Json::Value(Json::objectValue);
    render(kFields, m_record.data(), kSize, json);
    return replyText(json);
}

int32_t PlatformSet::set(std::string data)
{
    Json::Value v;
    auto rec = m_record;
    if (!parampage::parseSetData(data, v) || m_readFor != context || !write(kFields, v, rec.data(), kSize))
        return 0;
    stampSize(rec);
    m_record = rec;
    return parampage::sendSingle(sessionHandle(), kParamType, m_record.data());
}
