#include "subencode.h"

std::string SubEncode::query(bool defaults)
{
    return encodestream::readStreams(m_cache, sessionHandle(), kParamType, defaults, encodestream::Sub);
}

int32_t SubEncode::set(std::string data)
{
    return encodestream::writeStreams(m_cache, sessionHandle(), kParamType, data, encodestream::Sub);
}
