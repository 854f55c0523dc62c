#pragma once
// The per-index read of the per-channel pages: the device answers the
// records of one channel, and each refreshes the cached records its channel
// word names: the positions of its bits below 32, or the one channel its
// code 0xFFFF0000 + n names.

#include "parampage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace channelrefresh {

// The device a cache was read from: its context and the session of that
// read, so that a context freed and another made at the same address (or a
// device logged in anew) is not taken for it.
struct Owner {
    const void *context = nullptr;
    uint64_t session = 0;
    void take(const void *ctx, uint64_t s) { context = ctx, session = s; }
    void clear() { context = nullptr, session = 0; }
    bool is(const void *ctx, uint64_t s) const { return context && context == ctx && session == s; }
};

// Asks for the record of channel `index` (0..254) and overwrites the
// records of `cache` its channel word names; with an empty cache the records
// are dropped.
// Returns the SDK's result.
int refresh(uint64_t session, int32_t paramType, int32_t index, parampage::RecordCache &cache);

// Overwrites the records of `cache` that the channel word (offset 4) of
// `record`, a record of the cache's size, names.
void overwriteNamed(parampage::RecordCache &cache, const void *record);

// The read of every channel at once (callback form, the all-channels mask as
// input): `cache` is cleared and gets every delivered record, `head` (if
// any) the head record of `headSize` bytes. Current values or defaults as
// parampage::queryCallback. Returns the SDK's result.
int readAll(uint64_t session, bool defaults, int32_t paramType, parampage::RecordCache &cache, void *head = nullptr,
            size_t headSize = 0);

// The cached record a per-index read renders: `index` when the cache holds
// it, else null.
const uint8_t *recordAt(const parampage::RecordCache &cache, int32_t index);

// The whole per-index read of a page whose cache `owner` read: refreshes the
// record of `index` from the device of `context` and `session` and returns
// it, or null with the answer the page gives instead in `failed` ("err" for
// another device's cache or an index the cache does not hold).
const uint8_t *readIndex(const Owner &owner, const void *context, uint64_t session, int32_t paramType,
                         int32_t index, parampage::RecordCache &cache, std::string *failed);

} // namespace channelrefresh
