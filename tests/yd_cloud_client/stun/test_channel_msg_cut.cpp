// Channel messages cut out of a punched path's conversation: whole messages
// are taken in order, a message arriving in pieces waits for its last byte,
// a length past the limit ends the cut, and a taker that stops keeps what it
// has not taken (or leaves the buffer alone when the channel went away).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session_stun.h"

using namespace yd_cloud;

namespace {

using bytes = std::vector<uint8_t>;

bytes msg(uint8_t type, const std::string &body)
{
    const buffer b = make_channel_msg(type, body.data(), body.size());
    return bytes(b.read_ptr(), b.read_ptr() + b.readable());
}

bytes join(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bytes head_only(uint8_t type, uint32_t length)
{
    return {type, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

struct cut_result {
    int32_t rc = 0;
    std::vector<std::pair<uint8_t, std::string>> taken;
    bytes left;
};

// Feeds `stream` in reads of `step` bytes; the taker answers `stop_rc` for
// messages of type `stop_type` and stops feeding after that.
cut_result cut(const bytes &stream, size_t step, uint8_t stop_type = 0, int32_t stop_rc = 0)
{
    cut_result out;
    buffer recv;
    bool stopped = false;
    for (size_t at = 0; at < stream.size() && !stopped; at += step) {
        const size_t n = std::min(step, stream.size() - at);
        EXPECT_EQ(recv.append(stream.data() + at, n), 0);
        out.rc = cut_channel_msgs(recv, [&](const uint8_t *p, size_t whole) -> int32_t {
            if (stop_type != 0 && p[0] == stop_type) {
                stopped = true;
                return stop_rc;
            }
            out.taken.emplace_back(p[0], std::string(reinterpret_cast<const char *>(p) + channel_msg_header,
                                                     whole - channel_msg_header));
            return 0;
        });
        if (out.rc != 0)
            stopped = true;
    }
    out.left.assign(recv.read_ptr(), recv.read_ptr() + recv.readable());
    return out;
}

} // namespace

TEST(ChannelMsgCut, WholeMessagesAreTakenInOrderWhateverTheReadSizes)
{
    const bytes stream = join({msg(9, "frame one"), msg(4, ""), msg(10, std::string(3000, 'e')), msg(14, "x")});
    const std::vector<std::pair<uint8_t, std::string>> want = {
        {9, "frame one"}, {4, ""}, {10, std::string(3000, 'e')}, {14, "x"}};
    for (size_t step : {size_t(1), size_t(4), size_t(5), size_t(7), size_t(1024), stream.size()}) {
        SCOPED_TRACE(step);
        const cut_result r = cut(stream, step);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.taken, want);
        EXPECT_TRUE(r.left.empty());
    }
}

TEST(ChannelMsgCut, UnfinishedAndOverlongMessages)
{
    struct row {
        const char *name;
        bytes stream;
        int32_t rc;
        size_t taken;
        size_t left; // bytes kept for the next read
    } rows[] = {
        {"a header cut short waits", join({msg(9, "a"), bytes{9, 3, 0}}), 0, 1, 3},
        {"a body cut short waits", join({msg(9, "a"), head_only(9, 10), bytes{'p', 'q'}}), 0, 1, 7},
        {"the largest length under the limit waits for its body",
         join({head_only(9, uint32_t(k_channel_msg_limit - channel_msg_header - 1))}), 0, 0, 5},
        {"a length reaching the limit ends the cut",
         join({msg(9, "a"), head_only(9, uint32_t(k_channel_msg_limit - channel_msg_header)), msg(9, "b")}), -28,
         1, 5 + 6},
        {"the largest length ends the cut", join({head_only(7, UINT32_MAX)}), -28, 0, 5},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const cut_result got = cut(r.stream, r.stream.size());
        EXPECT_EQ(got.rc, r.rc);
        EXPECT_EQ(got.taken.size(), r.taken);
        EXPECT_EQ(got.left.size(), r.left);
    }
}

TEST(ChannelMsgCut, ATakerThatStopsKeepsWhatItDidNotTake)
{
    const bytes stream = join({msg(9, "a"), msg(10, "{\"ret\":1}"), msg(9, "b")});
    // An error stops with that error; the refused message is kept.
    cut_result r = cut(stream, stream.size(), 10, -46);
    EXPECT_EQ(r.rc, -46);
    ASSERT_EQ(r.taken.size(), 1u);
    EXPECT_EQ(r.taken[0].second, "a");
    EXPECT_EQ(r.left, join({msg(10, "{\"ret\":1}"), msg(9, "b")}));
    // A channel gone: no error, and its buffer is not touched any more.
    r = cut(stream, stream.size(), 10, k_channel_gone);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.taken.size(), 1u);
    EXPECT_EQ(r.left, join({msg(10, "{\"ret\":1}"), msg(9, "b")}));
}
