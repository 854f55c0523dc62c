#include "channelrefresh.h"

#include <cstring>

namespace channelrefresh {

namespace {

struct ChannelRefresh {
    parampage::RecordCache *cache;
};

// The channel word of a record: a mask of channels 0..31, or the code of
// one channel n (0..255) as 0xFFFF0000 + n.
constexpr uint32_t kChannelCodeBase = 0xFFFF0000u, kChannelCodes = 256;

void onRefreshedRecord(const void *record, void *user)
{
    overwriteNamed(*static_cast<ChannelRefresh *>(user)->cache, record);
}

} // namespace

void overwriteNamed(parampage::RecordCache &cache, const void *record)
{
    uint32_t channels;
    std::memcpy(&channels, static_cast<const uint8_t *>(record) + paramshared::kChannelWordOffset, sizeof channels);
    // A channel from 32 on is named by its code n - 65536, not by a bit, and
    // a bit names a channel below 32 only: read as bits i mod 32, one
    // channel's record would land on channels of every group of 32.
    if (channels >= kChannelCodeBase && channels - kChannelCodeBase < kChannelCodes) {
        const size_t n = channels - kChannelCodeBase;
        if (n < cache.count())
            std::memcpy(cache.at(n), record, cache.recordSize());
        return;
    }
    for (size_t i = 0; i < cache.count() && i < 32; ++i)
        if (channels >> i & 1)
            std::memcpy(cache.at(i), record, cache.recordSize());
}

int readAll(uint64_t session, bool defaults, int32_t paramType, parampage::RecordCache &cache, void *head,
            size_t headSize)
{
    cache.clear();
    const ChannelMask all = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = paramType;
    q.input = &all;
    q.elements = &cache;
    q.head = head;
    q.headSize = headSize;
    return parampage::queryCallback(session, defaults, q);
}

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

const uint8_t *readIndex(const Owner &owner, const void *context, uint64_t session, int32_t paramType,
                         int32_t index, parampage::RecordCache &cache, std::string *failed)
{
    *failed = "err";
    // Another device's records are not refreshed into this one's.
    if (!owner.is(context, session))
        return nullptr;
    const std::string answer =
        parampage::queryAnswer(refresh(session, paramType, index, cache), parampage::NoRight::Reported);
    if (!answer.empty()) {
        *failed = answer;
        return nullptr;
    }
    const uint8_t *record = recordAt(cache, index);
    if (record)
        failed->clear();
    return record;
}

const uint8_t *recordAt(const parampage::RecordCache &cache, int32_t index)
{
    return index >= 0 && size_t(index) < cache.count() ? cache.at(size_t(index)) : nullptr;
}

} // namespace channelrefresh
