#include "mobileencode.h"

#include "devicecontext.h"

std::string MobileEncode::query(bool defaults)
{
    // Taken before the read: a failed read still tells the next set which
    // record kind the device keeps.
    extendedRecord = (paramdev::abilityFlags(context) & kExtendedAbility) ? 1 : 0;
    const Json::Value tv = Json::UInt(paramdev::tvSystem(context));
    if (extendedRecord)
        return encodestream::readStreams(m_exCache, context, sessionHandle(), kExParamType, false,
                                         encodestream::MobileEx, tv);
    return encodestream::readStreams(m_cache, context, sessionHandle(), kParamType, defaults, encodestream::Mobile,
                                     tv);
}

int32_t MobileEncode::set(std::string data)
{
    if (extendedRecord)
        return encodestream::writeStreams(m_exCache, context, sessionHandle(), kExParamType, data,
                                          encodestream::MobileEx);
    return encodestream::writeStreams(m_cache, context, sessionHandle(), kParamType, data, encodestream::Mobile);
}
