#pragma once
// The every-channel read of the recording pages: the records of all
// channels of one ParamType into the page's cache, in the callback form.

#include "channelrefresh.h"
#include "parampage.h"

#include <string>

namespace recpages {

// Empties `cache` and reads into it (and the head record into `head`, when
// given); "" when the records came, else the answer ("err", "no_right"),
// with the cache emptied.
inline std::string readAll(parampage::RecordCache &cache, uint64_t session, int32_t paramType, bool defaults,
                           void *head = nullptr, size_t headSize = 0)
{
    const std::string failed =
        parampage::queryAnswer(channelrefresh::readAll(session, defaults, paramType, cache, head, headSize), defaults);
    if (!failed.empty())
        cache.clear();
    return failed;
}

} // namespace recpages
