// Device reports as the network SDK hands them over: the first two bytes pick
// the report kind and the device kind, the rest is the report. The decoders
// must read nothing outside the report and keep the channel tables in range.
// With the top bit of the second byte set, the rest is instead a sequence of
// reports (kind byte, 16-bit little-endian length, body), each in a buffer
// of its own size: tables sized by one report meet counts raised by another.

#include "wrapper_connection.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
void ignoreMessage(const char *, const char *, void *) {}
void ignoreReport(int, const char *, unsigned, void *) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static const int kinds[] = {189, 190, 611, 287, 65500, 65501, 65502, 65503, 65504, 1};
    static const int deviceKinds[] = {3, 4, 6, 0};
    ydw::wrapper_connection c;
    const uint64_t type = uint64_t(deviceKinds[data[1] % 4]) << 40;
    std::memcpy(c.device_info.data(), &type, 8);
    c.device_info[247] = data[2] & 0x04;
    c.device_info[245] = data[2] >> 4;
    c.channel_count = 1 + (data[2] & 0x0f) * 17; // up to 256
    c.started = true;
    c.message_cb = &ignoreMessage;
    c.report_cb = &ignoreReport;
    if (data[1] & 0x80) {
        size_t p = 3;
        while (p + 3 <= size) {
            const int kind = kinds[data[p] % 10];
            const size_t len = std::min<size_t>(size_t(data[p + 1]) | size_t(data[p + 2]) << 8, size - p - 3);
            std::unique_ptr<char[]> one(new char[len ? len : 1]);
            if (len)
                std::memcpy(one.get(), data + p + 3, len);
            c.on_report(kind, one.get(), unsigned(len));
            p += 3 + len;
        }
        return 0;
    }
    const char *body = reinterpret_cast<const char *>(data + 3);
    c.on_report(kinds[data[0] % 10], body, unsigned(size - 3));
    // A second report over the tables the first one left.
    c.on_report(kinds[(data[0] / 10) % 10], body, unsigned(size - 3));
    return 0;
}
