// The frame-buffer pool, streams and readers. The pool is process-wide, so
// these tests use streams of their own and check relative effects.
#include "yd_buffer.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>

#include <cstring>

using namespace yd_buffer;

namespace {

// Every test may run alone: the pool is made on first use (a second init keeps it).
const bool pool_ready = [] {
    allocator::instance().init(default_pool_size);
    return true;
}();

struct clock_guard {
    int64_t now = 1'000'000'000;
    std::function<int64_t()> saved;
    clock_guard() : saved(stream_base::clock()) { stream_base::clock() = [this] { return now; }; }
    ~clock_guard() { stream_base::clock() = saved; }
    void advance_ms(int64_t ms) { now += ms * 1'000'000; }
};

std::vector<uint8_t> frame(char type, size_t payload, uint8_t fill = 0x5A)
{
    std::vector<uint8_t> f(40 + payload, fill);
    std::memcpy(f.data(), "YDFm", 4);
    f[4] = static_cast<uint8_t>(type);
    return f;
}

void append(stream_base &s, const std::vector<uint8_t> &f)
{
    hl::buffer_view views[2] = {hl::buffer_view(f.data(), 40), hl::buffer_view(f.data() + 40, f.size() - 40)};
    s.filde_mjpeg(views, 2);
}

asyn_read_mid::request req(const std::string &type, const std::string &id, const std::string &reader)
{
    asyn_read_mid::request r;
    r.type = type;
    r.id = {id};
    r.reader = reader;
    return r;
}

// Reads once and runs the io_context until the callback has run. A read
// that finds no frame stays queued and fills `out` at a later append, after
// this function has returned, so its flag must outlive this frame.
bool read_one(boost::asio::io_context &io, const std::shared_ptr<asyn_read_mid> &reader, weak_buffer &out)
{
    auto got = std::make_shared<bool>(false);
    reader->stream->read(reader, [&out, got](const weak_buffer &b) {
        out = b;
        *got = true;
    });
    io.restart();
    io.poll();
    return *got;
}

} // namespace

TEST(FramePool, AllocationsTileThePoolAndSmallRemaindersStayInTheirBlock)
{
    auto &pool = allocator::instance();
    pool.init(default_pool_size);
    // Blocks are 8-byte multiples plus the 32-byte header.
    auto a = pool.alloc(1);
    auto b = pool.alloc(100);
    ASSERT_TRUE(a && b);
    const ptrdiff_t gap = b.get() - a.get();
    if (gap > 0) {
        EXPECT_EQ(gap, 8 + 32);
    }
    // Fill the ring with held blocks until it is full, then check that no
    // block header was written into another block's data: every block keeps
    // the pattern written into it.
    std::vector<data_ref> held;
    std::vector<uint8_t> sizes = {24, 8, 40, 16, 200};
    size_t i = 0;
    for (;;) {
        size_t n = 1000 + sizes[i % sizes.size()] * 37;
        auto d = pool.alloc(n);
        if (!d)
            break;
        std::memset(d.get(), static_cast<int>(i & 0xFF), n);
        held.push_back(d);
        ++i;
        ASSERT_LT(i, 200000u);
    }
    // Release every other block, then allocate sizes that leave remainders
    // smaller than a header inside the freed blocks.
    std::vector<data_ref> second;
    for (size_t k = 0; k < held.size(); k += 2)
        held[k].reset();
    for (int k = 0; k < 50; ++k) {
        size_t n = 1000 + sizes[k % sizes.size()] * 37 - 8 * (1 + k % 3);
        auto d = pool.alloc(n);
        if (d) {
            std::memset(d.get(), 0xEE, n);
            second.push_back(d);
        }
    }
    for (size_t k = 1; k < held.size(); k += 2) {
        size_t n = 1000 + sizes[k % sizes.size()] * 37;
        const uint8_t want = static_cast<uint8_t>(k & 0xFF);
        for (size_t j = 0; j < n; ++j)
            ASSERT_EQ(held[k].get()[j], want) << "block " << k << " overwritten at " << j;
    }
    EXPECT_FALSE(pool.alloc(pool.size())); // larger than the pool minus a header
}

TEST(FrameStreams, ReaderSeesFramesInOrderAndSkipsExcludedTypes)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto reader = asyn_read_mid::create_read(io, req("dualtalk", "order-test", "r1"), "O");
    ASSERT_TRUE(reader);
    auto &s = *reader->stream;
    weak_buffer b;
    EXPECT_FALSE(read_one(io, reader, b)); // empty stream: queued
    append(s, frame('A', 10, 1));
    io.restart();
    io.poll();
    auto first = b.lock();
    ASSERT_TRUE(first.data);
    EXPECT_EQ(first.data.get()[40], 1);
    EXPECT_EQ(b.index_time, 0u);
    clock.advance_ms(40);
    append(s, frame('O', 10, 2));
    append(s, frame('A', 10, 3));
    ASSERT_TRUE(read_one(io, reader, b));
    EXPECT_EQ(b.lock().data.get()[40], 3) << "the excluded 'O' frame is skipped";
    EXPECT_EQ(b.index_time, 40000u);
    EXPECT_FALSE(read_one(io, reader, b)); // up to date: queued until the next append
    hl::buffer_view nothing;
    s.filde_mjpeg(&nothing, 1);
    io.restart();
    io.poll();
    EXPECT_FALSE(b.lock().data) << "a zero-length frame carries no data";
}

TEST(FrameStreams, SecondReadWhileBusyIsRefused)
{
    boost::asio::io_context io;
    auto reader = asyn_read_mid::create_read(io, req("dualtalk", "busy-test", "r"), "");
    int calls = 0;
    reader->stream->read(reader, [&](const weak_buffer &) { ++calls; });
    reader->stream->read(reader, [&](const weak_buffer &) { calls += 100; });
    append(*reader->stream, frame('A', 4));
    io.run();
    EXPECT_EQ(calls, 1);
}

TEST(FrameStreams, AvReaderStartsAtASeekPointAndNamesTheSameStream)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto writer_side = asyn_read_mid::create_read(io, req("av", "seek-test", "keeper"), "");
    auto &s = *writer_side->stream;
    append(s, frame('P', 8, 1)); // before any key frame
    clock.advance_ms(100);
    append(s, frame('I', 8, 2));
    clock.advance_ms(100);
    append(s, frame('P', 8, 3));
    clock.advance_ms(100);
    append(s, frame('V', 8, 4));
    clock.advance_ms(100);
    append(s, frame('P', 8, 5));

    struct Case {
        const char *name;
        int before_time;
        bool before_iframe;
        std::vector<uint8_t> expect;
    } cases[] = {
        // Now is 400 ms; 0 s back is later than every seek point: the newest one, whose key frame comes first.
        {"newest seek point with attached key", 0, true, {2, 4, 5}},
        {"five seconds back starts at the oldest key frame", 5, true, {2, 3, 4}},
    };
    for (const auto &c : cases) {
        auto r = req("av", "seek-test", c.name);
        r.before_time = c.before_time;
        r.is_before_iframe = c.before_iframe;
        auto reader = asyn_read_mid::create_read(io, r, "");
        ASSERT_EQ(reader->stream.get(), &s) << "same type and id name the same stream";
        for (size_t k = 0; k < c.expect.size(); ++k) {
            weak_buffer b;
            ASSERT_TRUE(read_one(io, reader, b)) << c.name << " read " << k;
            auto l = b.lock();
            ASSERT_TRUE(l.data);
            EXPECT_EQ(l.data.get()[40], c.expect[k]) << c.name << " read " << k;
            if (k == 0 && c.expect[0] == 2 && c.expect[1] == 4) {
                EXPECT_EQ(b.info->count("bHide"), 1u) << "attached key frame is marked";
            }
        }
    }
}

TEST(FrameStreams, StreamGoesWithItsLastReader)
{
    boost::asio::io_context io;
    std::weak_ptr<stream_base> weak;
    {
        auto reader = asyn_read_mid::create_read(io, req("dualtalk", "life", "a"), "");
        weak = reader->stream;
        append(*reader->stream, frame('A', 4));
        EXPECT_EQ(reader->stream->frame_count(), 1u);
    }
    EXPECT_TRUE(weak.expired());
    auto again = asyn_read_mid::create_read(io, req("dualtalk", "life", "a"), "");
    EXPECT_EQ(again->stream->frame_count(), 0u) << "a fresh, empty stream";
    EXPECT_FALSE(asyn_read_mid::create_read(io, req("video", "x", "a"), "")) << "unknown stream kind";
}

// A reader's force-share token given again (a second seek set-up) lets its
// old token go without taking the registry's lock twice.
struct share_probe : stream_base {
    using stream_base::force_share;
};

TEST(FrameStreams, AForceShareTokenGivenAgainReplacesTheOldOne)
{
    std::shared_ptr<void> token;
    share_probe::force_share("again", token);
    std::weak_ptr<void> first = token;
    // On a thread of its own, so that a deadlock fails the case instead of
    // hanging the suite.
    auto shared = std::make_shared<std::promise<void>>();
    std::future<void> done = shared->get_future();
    auto *held = new std::shared_ptr<void>(token);
    token.reset();
    first = *held;
    std::thread([held, shared] {
        share_probe::force_share("again", *held);
        shared->set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the second share deadlocked";
    token = *held;
    delete held;
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(token.use_count(), 1) << "the reader holds the new token";
}

// What a new viewer is shown first, and the newest key and audio frames.
TEST(FrameStreams, LatestFramesAndMediaInfoFollowTheNewestSeekPoint)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto keeper = asyn_read_mid::create_read(io, req("av", "latest-test", "keeper"), "");
    auto &s = *keeper->stream;
    auto payload_of = [](const weak_buffer &b) { return b.lock().data ? int(b.lock().data.get()[40]) : -1; };

    std::vector<weak_buffer> out;
    s.latest_frames("viewer", out);
    EXPECT_TRUE(out.empty()) << "an empty stream has no seek point";
    auto info = s.media_info();
    EXPECT_FALSE(info.key);
    EXPECT_FALSE(info.audio);

    append(s, frame('P', 8, 1));
    append(s, frame('A', 12, 2));
    s.latest_frames("viewer", out);
    EXPECT_TRUE(out.empty()) << "no key frame yet";
    info = s.media_info();
    EXPECT_FALSE(info.key);
    ASSERT_TRUE(info.audio);
    EXPECT_EQ(info.audio.get()[40], 2);
    EXPECT_EQ(info.audio_size, 52u);

    clock.advance_ms(100);
    append(s, frame('I', 20, 3));
    clock.advance_ms(40);
    append(s, frame('P', 8, 4));
    s.latest_frames("viewer", out);
    ASSERT_EQ(out.size(), 1u) << "an 'I' seek point is its own frame";
    EXPECT_EQ(payload_of(out[0]), 3);
    EXPECT_EQ(out[0].size, 60u);
    EXPECT_EQ(out[0].index_time, 100000u);
    EXPECT_FALSE(out[0].info);
    EXPECT_GT(out[0].token.use_count(), 0) << "the buffers hold a force-share token";

    clock.advance_ms(40);
    append(s, frame('V', 8, 5));
    clock.advance_ms(40);
    append(s, frame('A', 4, 6));
    out.clear();
    s.latest_frames("viewer", out);
    ASSERT_EQ(out.size(), 2u) << "a 'V' seek point brings its key frame first";
    EXPECT_EQ(payload_of(out[0]), 3);
    EXPECT_EQ(out[0].size, 60u);
    EXPECT_EQ(payload_of(out[1]), 5);
    EXPECT_EQ(out[0].index_time, 180000u) << "both carry the seek point's time";
    EXPECT_EQ(out[1].index_time, 180000u);
    EXPECT_EQ(out[0].token, out[1].token);

    info = s.media_info();
    ASSERT_TRUE(info.key && info.audio);
    EXPECT_EQ(info.key.get()[40], 3);
    EXPECT_EQ(info.key_size, 60u);
    EXPECT_EQ(info.audio.get()[40], 6);
    EXPECT_EQ(info.audio_size, 44u);

    // Talk streams keep no seek points.
    auto talk = asyn_read_mid::create_read(io, req("dualtalk", "latest-test", "t"), "");
    append(*talk->stream, frame('I', 8, 7));
    out.clear();
    talk->stream->latest_frames("viewer", out);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(talk->stream->media_info().key);
}

// Two frames appended within one microsecond share an index time; when the
// pool reclaims the first, its seek point must go with it, or the stream is
// left pointing at an unlinked frame (and a reader seeking there reads it).
TEST(FrameStreams, SeekPointLeavesWithItsFrameWhenTheNextFrameSharesItsTime)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto &pool = allocator::instance();
    auto keeper = asyn_read_mid::create_read(io, req("av", "same-time", "keeper"), "");
    auto &s = *keeper->stream;
    append(s, frame('I', 2000, 1));
    append(s, frame('P', 2000, 2)); // same index time as the key frame
    std::vector<weak_buffer> out;
    s.latest_frames("v", out);
    ASSERT_EQ(out.size(), 1u);
    const uint8_t *key = out[0].lock().data.get();
    out.clear();
    const uint8_t *next = key + 2040 + 32; // the 'P' frame's block follows directly
    clock.advance_ms(10);
    append(s, frame('I', 8, 4)); // now the latest key frame: nothing holds the first one any more
    const uint8_t *after = next + 2040 + 80;
    ASSERT_EQ(s.frame_count(), 3u);

    // Walk the allocator round the ring up to the first key frame's block:
    // the tail after the newest frame, the head before the key frame, then
    // small frames until the search has passed the key frame (it stops
    // inside the key frame's block, so the 'P' frame stays).
    const uint8_t *end = pool.base() + pool.size();
    if (end - after > 64)
        pool.alloc(size_t(end - after) - 32);
    const ptrdiff_t head = (key - 32) - pool.base();
    if (head > 128)
        pool.alloc(size_t(head) - 32 - 64);
    size_t appended = 0;
    while (appended < 64 && s.frame_count() == 3 + appended) {
        append(s, frame('P', 0, 3)); // a 72-byte block; the append runs the expiry check
        ++appended;
    }
    ASSERT_EQ(s.frame_count(), 2 + appended) << "only the first key frame left";
    {
        std::lock_guard<std::mutex> g(pool.lock());
        ASSERT_TRUE(pool.is_live(next)) << "the 'P' frame's block was not reclaimed";
    }

    // A reader asking for the oldest seek point starts at the newer key frame.
    auto r = req("av", "same-time", "from-the-oldest");
    r.before_time = 100;
    auto reader = asyn_read_mid::create_read(io, r, "");
    weak_buffer b;
    ASSERT_TRUE(read_one(io, reader, b));
    ASSERT_TRUE(b.lock().data);
    EXPECT_EQ(b.lock().data.get()[40], 4);
    s.latest_frames("v", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].lock().data.get()[40], 4);
}

// A reader placed by an index time says, in one line under its own name, why
// its first read will seek or wait.
TEST(FrameStreams, PlacingAReaderByIndexTimeExplainsASeekOrAWait)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto keyless = asyn_read_mid::create_read(io, req("av", "index-lines-keyless", "keeper"), "");
    append(*keyless->stream, frame('P', 8, 1));
    auto writer_side = asyn_read_mid::create_read(io, req("av", "index-lines", "keeper"), "");
    auto &s = *writer_side->stream;
    append(s, frame('I', 8, 1)); // index time 0
    clock.advance_ms(100);
    append(s, frame('P', 8, 2)); // 100000
    clock.advance_ms(100);
    append(s, frame('V', 8, 3)); // 200000
    clock.advance_ms(100);
    append(s, frame('P', 8, 4)); // 300000
    struct Case {
        const char *stream;
        uint64_t index_time;
        bool it_next;
        std::string line; // expected, after the head
    } cases[] = {
        {"index-lines-keyless", 5, false, "index_time: 5"},
        {"index-lines", 150000, false, "!!!!!!!!!!!!!!!!!"},
        {"index-lines", 900000, true, "!!!!!!!!!!!!!!!!!"},
        {"index-lines", 200000, false, "V !!!!!!!!!!!!!!!!!"},
        {"index-lines", 300000, true, "no frame,wait"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string name = "placed" + std::to_string(n++);
        SCOPED_TRACE(name);
        auto r = req("av", c.stream, name);
        r.has_index_time = true;
        r.index_time = c.index_time;
        r.it_next = c.it_next;
        testing::internal::CaptureStdout();
        auto reader = asyn_read_mid::create_read(io, r, "");
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(reader);
        const std::string head = "[yd_buffer:" + name + "]<yd_buffer::av_stream::get_index_time>(";
        const size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << out;
        const size_t text = out.find(") ", at + head.size());
        ASSERT_NE(text, std::string::npos) << out;
        EXPECT_EQ(out.substr(text + 2, out.find('\n', text) - text - 2), c.line) << out;
    }
}

// A reader placed on a frame that the pool reclaims before the first read
// says so, and its first read seeks instead.
TEST(FrameStreams, AReaderWhoseFrameWentBeforeItsFirstReadSaysSo)
{
    clock_guard clock;
    boost::asio::io_context io;
    auto writer_side = asyn_read_mid::create_read(io, req("av", "over-line", "keeper"), "");
    auto &s = *writer_side->stream;
    append(s, frame('I', 8, 1)); // index time 0
    clock.advance_ms(100);
    append(s, frame('P', 8, 2));
    auto r = req("av", "over-line", "late");
    r.has_index_time = true;
    r.index_time = 0;
    auto reader = asyn_read_mid::create_read(io, r, "");
    ASSERT_TRUE(reader);
    // Enough new pictures to go round the whole pool.
    const size_t big = default_pool_size / 6;
    for (int i = 0; i < 8; ++i) {
        clock.advance_ms(100);
        append(s, frame(i == 4 ? 'I' : 'P', big, 3));
    }
    testing::internal::CaptureStdout();
    weak_buffer b;
    read_one(io, reader, b);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[NEW BUFFER]F:yd_buffer::stream_base::read_nolock, L:"), std::string::npos) << out;
    EXPECT_NE(out.find(" get_index_time is over"), std::string::npos) << out;
}
