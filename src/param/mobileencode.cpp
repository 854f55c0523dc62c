#include "mobileencode.h"

std::string MobileEncode::query(bool defaults)
{
    // Taken before the read: a failed read still tells the next set which
    // record kind the device keeps.
    const parampage::DeviceFields device = parampage::deviceFields(context);
    extendedRecord = (device.abilityFlags & kExtendedAbility) ? 1 : 0;
    const Json::Value tv = Json::UInt(device.tvSystem);
    if (extendedRecord)
        return encodestream::readStreams(m_exCache, sessionHandle(), kExParamType, false, encodestream::MobileEx, tv);
    return encodestream::readStreams(m_cache, sessionHandle(), kParamType, defaults, encodestream::Mobile, tv);
}

int32_t MobileEncode::set(std::string data)
{
    if (extendedRecord)
        return encodestream::writeStreams(m_exCache, sessionHandle(), kExParamType, data, encodestream::MobileEx);
    return encodestream::writeStreams(m_cache, sessionHandle(), kParamType, data, encodestream::Mobile);
}
