// The ONVIF audio back channel: packing and talk audio reaching the GStreamer
// server's back channel, from the frame buffer and from the queue.
#include "rtsp_server_fixture.h"
#include "client.h"
#include "talkback_handler.h"
#include "test_support.h"
#include "yd_buffer.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>

using namespace rtsp;
using namespace rtsp::rtsp_client;

namespace {

// A G.711 frame: header, then `packs` packs of a 4-byte head and 160 bytes.
std::vector<uint8_t> g711_frame(int packs, uint64_t time_us, bool heads = true)
{
    const uint16_t pack = heads ? 164 : 160;
    std::vector<uint8_t> f(40 + size_t(packs) * pack, 0x7F);
    std::memcpy(f.data(), "YDFm", 4);
    f[4] = 'A';
    f[5] = 2;
    for (int i = 0; i < 8; ++i)
        f[24 + i] = static_cast<uint8_t>(time_us >> (8 * i));
    f[38] = static_cast<uint8_t>(pack);
    f[39] = static_cast<uint8_t>(pack >> 8);
    if (heads)
        for (int k = 0; k < packs; ++k) {
            uint8_t *p = f.data() + 40 + k * pack;
            p[0] = 0;
            p[1] = 1;
            p[2] = 80;
            p[3] = 0;
        }
    return f;
}

// The connection to `path` on the test's own server.
connect_param local_param(const rtsp_test::rtsp_server &server, const char *path)
{
    connect_param p;
    p.host = "127.0.0.1";
    p.port = std::to_string(server.port());
    p.path = path;
    return p;
}

} // namespace

TEST(TalkPacking, OneRtpPacketPerFrameWithoutPackHeads)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        bool ok;
        size_t payload;
    } cases[] = {
        {"four packs with heads", g711_frame(4, 40000), true, 640},
        {"two packs without heads", g711_frame(2, 40000, false), true, 320},
        {"not a whole number of packs", [] {
             auto f = g711_frame(2, 0);
             f.pop_back();
             return f;
         }(), false, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> packet;
        ASSERT_EQ(talkback_handler::pack_frame(c.frame.data(), c.frame.size(), 8, 0xFFFF, 0xABCDEF01, packet), c.ok)
            << c.name;
        if (!c.ok)
            continue;
        ASSERT_EQ(packet.size(), 16 + c.payload) << c.name;
        EXPECT_EQ(packet[0], '$');
        EXPECT_EQ(packet[1], 4);
        EXPECT_EQ(size_t((packet[2] << 8) | packet[3]), c.payload + 12);
        EXPECT_EQ(packet[5], 0x80 | 8) << "marker and payload type";
        EXPECT_EQ(packet[6], 0xFF);
        EXPECT_EQ(packet[7], 0xFF);
        EXPECT_EQ(uint32_t((packet[8] << 24) | (packet[9] << 16) | (packet[10] << 8) | packet[11]), 320u)
            << "40 ms at 8 kHz";
        EXPECT_EQ(packet[12], 0xAB);
        for (size_t i = 16; i < packet.size(); ++i)
            ASSERT_EQ(packet[i], 0x7F) << c.name << ": pack head left in the payload at " << i;
    }
}

namespace {
struct talk_case {
    const char *name;
    bool queue;
};
class TalkLive : public ::testing::TestWithParam<talk_case> {};
} // namespace

TEST_P(TalkLive, AudioArrivesAtTheServer)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    connect_param p = local_param(server, "/backchannel");
    p.channel = 7;
    std::atomic<int> succ{0}, err{0};
    auto on_result = std::make_shared<std::function<void(client_types::talkback_result_type)>>(
        [&](client_types::talkback_result_type r) { (r == client_types::TALKBACK_SUCC ? succ : err)++; });

    yd_buffer::allocator::instance().init(yd_buffer::default_pool_size);
    // The producer side of the channel's talk stream.
    boost::asio::io_context keeper_io;
    yd_buffer::asyn_read_mid::request req;
    req.type = "dualtalk";
    req.id = {"cam-write", "7"};
    req.reader = "test-producer";
    auto keeper = yd_buffer::asyn_read_mid::create_read(keeper_io, req, "");
    ASSERT_TRUE(keeper);

    auto talk = std::make_shared<talkback_handler>(7, 0, p, on_result);
    if (GetParam().queue)
        talk->set_rtp_type(0);
    talk->start();
    ASSERT_TRUE(yd::test::waitUntil([&] { return succ.load() == 1 || err.load() > 0; }, 8000));
    ASSERT_EQ(err.load(), 0);
    EXPECT_FALSE(talk->get_talk_info().codecs.empty());
    if (!GetParam().queue) {
        ASSERT_TRUE(yd::test::waitUntil([&] { return talk->state() == talkback_handler::st_read; }, 3000));
    }
    int produced = 0;
    auto produce = [&] {
        auto f = g711_frame(1, uint64_t(produced) * 20000);
        ++produced;
        if (GetParam().queue) {
            talk->push_frame(std::make_shared<std::vector<uint8_t>>(f));
        } else {
            hl::buffer_view v(f.data(), f.size());
            keeper->stream->filde_mjpeg(&v, 1);
        }
    };
    // Frames are produced at the pace a microphone gives them (one per 20 ms
    // of elapsed time): the server's jitter buffer plays them out in real time.
    // Both sources must get the audio written by the server's back channel.
    const long wanted = 8000; // bytes: one second of G.711
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(yd::test::waitUntil(
        [&] {
            if (server.talk_bytes() >= wanted)
                return true;
            const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count() / 20 + 1;
            while (produced < due && produced < 1000)
                produce();
            return false;
        },
        8000))
        << "server received " << server.talk_bytes() << " bytes, packets sent " << talk->packets_sent();
    talk->stop(false);
    EXPECT_EQ(err.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, TalkLive,
                         ::testing::Values(talk_case{"frame_buffer", false}, talk_case{"queue", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TalkLiveErrors, StreamWithoutBackChannelIsUnsupported)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    connect_param p = local_param(server, "/h264");
    std::atomic<int> err{0};
    auto on_result = std::make_shared<std::function<void(client_types::talkback_result_type)>>(
        [&](client_types::talkback_result_type r) {
            if (r == client_types::TALKBACK_ERR)
                ++err;
        });
    auto talk = std::make_shared<talkback_handler>(1, 0, p, on_result);
    talk->start();
    EXPECT_TRUE(yd::test::waitUntil([&] { return err.load() > 0; }, 8000));
    talk->stop(false);
    EXPECT_EQ(err.load(), 1) << "reported once";
}

TEST(TalkOnlySession, ReportsTheBackChannelAndItsCodecs)
{
    rtsp_test::rtsp_server server;
    ASSERT_TRUE(server.start());
    connect_param p = local_param(server, "/backchannel");
    p.audio = true;
    std::mutex lock;
    std::vector<client_types::connect_state_talk> results;
    std::vector<talk_codec> codecs;
    talk_param talk;
    talk.payload_type = 0;
    talk.on_result = [&](client_types::connect_state_talk r) {
        std::lock_guard<std::mutex> g(lock);
        results.push_back(r);
    };
    talk.on_info = [&](const std::vector<talk_codec> &c) {
        std::lock_guard<std::mutex> g(lock);
        codecs = c;
    };
    auto cl = std::make_shared<client>();
    cl->start_talk(p, talk);
    EXPECT_TRUE(yd::test::waitUntil(
        [&] {
            std::lock_guard<std::mutex> g(lock);
            return !results.empty();
        },
        8000));
    cl->stop();
    std::lock_guard<std::mutex> g(lock);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], client_types::connect_state_talk::RTSP_CONNECT_SUCC);
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(codecs[0].payload_type, 0);
    EXPECT_EQ(codecs[0].clock_rate, 8000u);
}
