#pragma once
// The read of the one-record pages that take their record in the buffer form
// and send it back whole: the record is cleared, its size word set, and read.

#include "parampage.h"

#include <cstdint>
#include <cstring>

namespace bufferrecord {

// Reads `record` of `size` bytes (current values or defaults as
// parampage::queryBuffer) and returns the SDK's result. `deviceBytes` is
// true only when the record now holds what the device sent: a refused read
// (2) renders the zeros it holds, and those must never go back to the device.
inline int read(uint64_t session, bool defaults, int32_t paramType, uint8_t *record, int32_t size, bool &deviceBytes)
{
    deviceBytes = false;
    std::memset(record, 0, size_t(size));
    std::memcpy(record, &size, 4);
    const int result = parampage::queryBuffer(session, defaults, paramType, record, size);
    deviceBytes = result != 0 && result != 2;
    return result;
}

} // namespace bufferrecord
