// A device's byte stream on a punched path's conversation, cut into channel
// messages as the session cuts it: the first byte sets the size of the reads
// (1 to 256), the receive buffer grows as the session grows it. Messages of
// type 10 stop the cut with an error and those of type 0xEE as if their
// channel went away, as the session's handlers do. Every message taken must
// re-encode to its own bytes, the messages and the bytes left must make up
// the stream read so far, and without a stop the stream's other reader must
// cut the same messages.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "session_stun.h"

using namespace yd_cloud;

namespace {

constexpr uint8_t k_error_type = channel_msg_type::business_error;
constexpr uint8_t k_gone_type = 0xEE;

uint64_t body_length(const uint8_t *p)
{
    return uint64_t(p[1]) | uint64_t(p[2]) << 8 | uint64_t(p[3]) << 16 | uint64_t(p[4]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    const uint8_t *stream = data + 1;
    const size_t length = size - 1;

    buffer recv;
    std::vector<uint8_t> taken;                        // bytes of every message taken
    std::vector<channel_msg_reader::message> cut;      // ... as type and body
    bool stopped = false;
    size_t read = 0;
    while (read < length && !stopped) {
        if (recv.writable() < 1024 && recv.reserve(4096) != 0)
            return 0;
        const size_t n = std::min({step, length - read, recv.writable()});
        memcpy(recv.write_ptr(), stream + read, n);
        recv.write_pos += n;
        read += n;
        const int32_t r = cut_channel_msgs(recv, [&](const uint8_t *p, size_t whole) -> int32_t {
            if (whole < channel_msg_header || whole != channel_msg_header + body_length(p) ||
                whole >= k_channel_msg_limit)
                __builtin_trap();
            const buffer again = make_channel_msg(p[0], p + channel_msg_header, whole - channel_msg_header);
            if (again.readable() != whole || memcmp(again.read_ptr(), p, whole) != 0)
                __builtin_trap();
            if (p[0] == k_gone_type) {
                stopped = true;
                return k_channel_gone;
            }
            if (p[0] == k_error_type) {
                stopped = true;
                return -46;
            }
            taken.insert(taken.end(), p, p + whole);
            cut.push_back({p[0], std::vector<uint8_t>(p + channel_msg_header, p + whole)});
            return 0;
        });
        if (r == -28) {
            // Only a length past the limit at the front ends the cut so.
            if (recv.readable() < channel_msg_header ||
                body_length(recv.read_ptr()) + channel_msg_header < k_channel_msg_limit)
                __builtin_trap();
            stopped = true;
        } else if (r != 0 && r != -46) {
            __builtin_trap();
        }
    }
    // What was taken is the start of the stream; what stays is the rest read.
    if (taken.size() > read || (!taken.empty() && memcmp(taken.data(), stream, taken.size()) != 0))
        __builtin_trap();
    if (stopped)
        return 0;
    if (recv.readable() != read - taken.size() ||
        (recv.readable() && memcmp(recv.read_ptr(), stream + taken.size(), recv.readable()) != 0))
        __builtin_trap();
    channel_msg_reader reader(size_t(k_channel_msg_limit - channel_msg_header - 1));
    std::vector<channel_msg_reader::message> other;
    reader.feed(stream, read, other);
    if (other.size() != cut.size() || reader.skipped() != 0)
        __builtin_trap();
    for (size_t k = 0; k < cut.size(); ++k)
        if (other[k].type != cut[k].type || other[k].body != cut[k].body)
            __builtin_trap();
    return 0;
}
