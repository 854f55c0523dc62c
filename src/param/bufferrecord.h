#pragma once
// The one-record pages that send their record back whole. The buffer-form
// read clears the record, sets its size word and reads it; the set writes
// the data's members into a copy and sends that.

#include "paramcodec.h"
#include "parampage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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

// The set: the members of the data text go into a copy of `record` by
// `table`; only when all of them wrote is the copy taken over, its size word
// stamped (the SDK sends as many bytes as it says) and sent whole. 0 with
// nothing sent or changed for "null", a text that does not parse, a record
// without the device's bytes, or a value the table refuses; else 1 done,
// 2 no right, 0 failed.
template <size_t N>
int32_t writeAndSend(uint64_t session, int32_t paramType, const std::string &data, const paramcodec::Table &table,
                     bool deviceBytes, std::array<uint8_t, N> &record)
{
    Json::Value v;
    auto copy = record;
    if (!parampage::parseSetData(data, v) || !deviceBytes || !paramcodec::write(table, v, copy.data(), N))
        return 0;
    record = copy;
    return parampage::sendSingle(session, paramType, record.data(), N);
}

} // namespace bufferrecord
