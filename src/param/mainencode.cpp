#include "mainencode.h"

std::string MainEncode::query(bool defaults)
{
    return encodestream::readStreams(m_cache, sessionHandle(), kParamType, defaults, encodestream::Main);
}

int32_t MainEncode::set(std::string data)
{
    return encodestream::writeStreams(m_cache, sessionHandle(), kParamType, data, encodestream::Main);
}
