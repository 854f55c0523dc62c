#include "channelrefresh.h"

#include <cstring>

namespace channelrefresh {

namespace {

struct ChannelRefresh {
    parampage::RecordCache *cache;
};

void onRefreshedRecord(const void *record, void *user)
{
    parampage::RecordCache &cache = *static_cast<ChannelRefresh *>(user)->cache;
    uint32_t channels;
    std::memcpy(&channels, static_cast<const uint8_t *>(record) + paramshared::kChannelWordOffset, sizeof channels);
    for (size_t i = 0; i < cache.count(); ++i)
        if (channels >> (i % 32) & 1)
            std::memcpy(cache.at(i), record, cache.recordSize());
}

} // namespace

int refresh(uint64_t session, int32_t paramType, int32_t index, parampage::RecordCache &cache)
{
    const ChannelMask mask = paramshared::channelMask(index);
    ChannelRefresh user{&cache};
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = &mask;
    r.ElementSize = int64_t(cache.recordSize());
    r.ElementCallback = &onRefreshedRecord;
    r.User = &user;
    return YdNetQueryParam(session, &r);
}

const uint8_t *recordAt(const parampage::RecordCache &cache, int32_t index)
{
    return index >= 0 && size_t(index) < cache.count() ? cache.at(size_t(index)) : nullptr;
}

} // namespace channelrefresh
