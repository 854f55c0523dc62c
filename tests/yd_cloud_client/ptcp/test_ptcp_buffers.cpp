// The byte ring of the pseudo-TCP conversations and the shared byte buffer
// their segments travel in.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ring_buffer.h"
#include "shared_buffer.h"

namespace {

// A ring of capacity 10 whose array is filled with '.' so that the written
// positions show.
struct ring10 {
    ring_buffer r{10};
    ring10(uint64_t read_pos, uint64_t length)
    {
        std::memset(r.data, '.', 10);
        r.read_pos = read_pos;
        r.length = length;
    }
    std::string array() const { return std::string(reinterpret_cast<const char *>(r.data), 10); }
};

struct write_case {
    const char *name;
    uint64_t read_pos, length;
    std::string src;
    uint64_t offset;
    int result;
    const char *array_after; // the whole array afterwards
};

TEST(PtcpRingBuffer, WriteAtOffsetPlacesAllOrNothing)
{
    const write_case cases[] = {
        {"wraps after position 9", 5, 2, "abcde", 0, 1, "de.....abc"},
        {"offset start wraps to 0", 7, 2, "abcd", 1, 1, "abcd......"},
        {"fills the free room exactly", 0, 2, "abcdefgh", 0, 1, "..abcdefgh"},
        {"one byte too many", 0, 2, "abcdefghi", 0, 0, ".........."},
        {"fits but not at offset 1", 0, 2, "abcdefgh", 1, 0, ".........."},
        {"full ring, one byte", 3, 10, "a", 0, 0, ".........."},
        {"full ring, no bytes", 3, 10, "", 0, 1, ".........."},
        {"offset of a negative 32-bit difference", 0, 0, "ab", 0xFFFFFFFEull, 0, ".........."},
        {"offset that would wrap 64 bits", 0, 2, "ab", ~0ull - 1, 0, ".........."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ring10 t(c.read_pos, c.length);
        uint64_t written = 77;
        EXPECT_EQ(t.r.write_at_offset(c.src.data(), c.src.size(), c.offset, &written), c.result);
        EXPECT_EQ(t.array(), c.array_after);
        EXPECT_EQ(written, c.result ? c.src.size() : 77u) << "written is left alone on refusal";
        EXPECT_EQ(t.r.length, c.length) << "a write never counts its bytes";
        EXPECT_EQ(t.r.read_pos, c.read_pos);
    }
    ring10 t(0, 0);
    EXPECT_EQ(t.r.write_at_offset("xy", 2, 0, nullptr), 1) << "written may be absent";
}

TEST(PtcpRingBuffer, ConsumeAdvancesAndKeepsPosition)
{
    struct consume_case {
        uint64_t read_pos, length, n, length_after, read_pos_after;
    } cases[] = {
        {8, 5, 3, 2, 1},  // wraps the read position
        {8, 5, 5, 0, 3},  // empty: the position stays after the last byte, not 0
        {4, 3, 0, 3, 4},  // nothing
        {4, 3, 9, 0, 7},  // more than stored drops all
    };
    for (const auto &c : cases) {
        ring10 t(c.read_pos, c.length);
        t.r.consume(c.n);
        EXPECT_EQ(t.r.length, c.length_after);
        EXPECT_EQ(t.r.read_pos, c.read_pos_after);
    }
}

TEST(PtcpRingBuffer, PeekReadsAcrossTheWrap)
{
    ring10 t(7, 0);
    ASSERT_EQ(t.r.write_at_offset("0123456", 7, 0), 1);
    t.r.length = 7;
    char out[8] = {};
    ASSERT_TRUE(t.r.peek(0, out, 7));
    EXPECT_STREQ(out, "0123456");
    ASSERT_TRUE(t.r.peek(2, out, 3));
    EXPECT_EQ(std::string(out, 3), "234");
    EXPECT_FALSE(t.r.peek(5, out, 6)) << "a stretch longer than the ring";
}

TEST(PtcpSharedBuffer, AssignAndAllocateReplaceAndShare)
{
    hl::shared_buffer a;
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0u);
    a.assign("hello", 5);
    ASSERT_EQ(a.size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(a.data), 5), "hello");

    hl::shared_buffer b = a; // shares, no copy
    EXPECT_EQ(b.data, a.data);
    EXPECT_EQ(a.use_count(), 2);

    a.assign("xyz", 3); // b's bytes stay
    EXPECT_EQ(std::string(reinterpret_cast<char *>(b.data), 5), "hello");
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(a.data), 3), "xyz");

    uint8_t *p = b.allocate(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.data, p);
    EXPECT_EQ(b.size, 4u);

    struct empty_case {
        const char *name;
        const void *src;
        uint64_t n;
    } empties[] = {{"null source", nullptr, 10}, {"zero count", "abc", 0}};
    for (const auto &c : empties) {
        SCOPED_TRACE(c.name);
        hl::shared_buffer x;
        x.assign("old", 3);
        hl::shared_buffer keep = x;
        x.assign(c.src, c.n);
        EXPECT_EQ(x.data, nullptr);
        EXPECT_EQ(x.size, 0u);
        EXPECT_EQ(keep.use_count(), 1) << "the previous share is given up";
    }
    hl::shared_buffer z;
    z.assign("abc", 3);
    EXPECT_EQ(z.allocate(0), nullptr);
    EXPECT_TRUE(z.empty());
}

} // namespace
