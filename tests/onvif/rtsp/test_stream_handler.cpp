// Depacketising: real media encoded by libavcodec and packetised by
// libavformat's RTP muxer go through the message handler (SDP) and the stream
// handler; every emitted frame must decode.
#include "media_fixture.h"
#include "rtsp_message_handler.h"
#include "payload_aac.h"
#include "payload_jpeg.h"
#include "param_sets.h"
#include "stream_handler.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

#include <cstring>
#include <random>
#include <vector>

using namespace rtsp;
using namespace rtsp::rtsp_client;
using rtsp_test::media_kind;

namespace {

// The tests build a set of these once and hand it to both describe() and the stream handler, so
// the SDP is read with the same audio choice and flags that the handler works with.
connect_param handler_params(bool audio = true, uint32_t flags = 0)
{
    connect_param p;
    p.host = "127.0.0.1";
    p.port = "554";
    p.path = "/s";
    p.audio = audio;
    p.custom_flags = flags;
    return p;
}

// Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more does not land in
// the sign bit of an int. Reading byte by byte also makes the result independent of the host's
// byte order and of alignment.
uint32_t frame_le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The media section of an SDP made by the RTP muxer, with a control line.
std::string section(const std::string &sdp, const std::string &control)
{
    // Everything before the first media line is dropped, because describe() writes its own session
    // lines and two sections may be joined under them. An SDP without "m=" makes substr() throw.
    auto m = sdp.find("m=");
    std::string s = sdp.substr(m);
    // The control attribute must start on a line of its own, whether or not the muxer's text ends
    // with a line break. The size test comes first because size() - 2 would wrap on a shorter
    // string.
    if (s.size() < 2 || s.substr(s.size() - 2) != "\r\n")
        s += "\r\n";
    return s + "a=control:" + control + "\r\n";
}

// Wraps the sections in a complete RTSP answer and lets the message handler read it, so the stream
// handler gets its stream info by the same route as in a session. A failed check is recorded but
// does not stop the test here: the stream info is returned all the same.
stream_info describe(const std::string &sdp_sections, connect_param p)
{
    message_handler h(p, 0, 0);
    std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=t\r\nt=0 0\r\n" + sdp_sections;
    // Content-Length is taken from the finished SDP, so the sections can grow or shrink without
    // the header and the body falling out of step.
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    EXPECT_GT(h.parse(text.data(), text.size()), 0);
    EXPECT_EQ(h.check_describe(false), 0) << sdp;
    return h.get_stream_info();
}

struct collected {
    std::vector<std::vector<uint8_t>> video, audio;
    int size_changes = 0;
    // Zero means the whole input was taken without an error. On a negative result the frames
    // gathered before it stay in the lists.
    int64_t error = 0;
};

// The muxer also writes RTCP sender reports; they travel on the RTCP channel.
// The muxer writes RTCP sender reports among its RTP packets.
bool is_rtcp(const std::vector<uint8_t> &pkt)
{
    // RTCP uses the whole second byte as its packet type, while RTP puts the marker bit and a
    // 7-bit payload type there. A marked RTP packet of payload type 72 to 76 would therefore look
    // like RTCP (0x80 + 72 = 200). Types such as 96 and 8 do not collide: with the marker they
    // give 224 and 136.
    return pkt.size() > 1 && pkt[1] >= 200 && pkt[1] <= 204;
}

uint8_t channel_for(const std::vector<uint8_t> &pkt, uint8_t rtp_channel)
{
    // RTCP goes on the odd channel right after its RTP channel: 0 and 1 for video, 2 and 3 for
    // sound.
    return is_rtcp(pkt) ? uint8_t(rtp_channel + 1) : rtp_channel;
}

// Feeds the interleaved bytes in chunks of varying size, as a socket would.
collected run(stream_handler &sh, const std::vector<uint8_t> &bytes, unsigned seed = 1)
{
    collected out;
    // The buffer holds the bytes not yet parsed plus the next chunk, and the copy below does not
    // check for room, so input that leaves an unfinished packet near 2 MiB would need a larger
    // one.
    std::vector<uint8_t> buf(2 * 1024 * 1024);
    uint64_t held = 0;
    size_t off = 0;
    // A fixed seed makes the chunk borders the same on each run, so a failure can be repeated;
    // another seed cuts the same stream at other places.
    std::mt19937 rng(seed);
    hl::frame_record frame;
    bool flags[2] = {false, false};
    while (off < bytes.size()) {
        // A chunk is 1 to 3000 bytes long, so it may end inside a four-byte channel header as well
        // as inside a packet. It is never empty, which keeps the outer loop moving, and the
        // minimum keeps the last one within the input.
        size_t n = std::min<size_t>(bytes.size() - off, 1 + rng() % 3000);
        std::memcpy(buf.data() + held, bytes.data() + off, n);
        held += n;
        off += n;
        // One chunk can complete several frames, so the same bytes are offered again until the
        // handler reports what is left of them.
        for (;;) {
            int64_t r = sh.parse(buf.data(), held, frame, flags);
            flags[0] = false;
            if (r < 0) {
                out.error = r;
                return out;
            }
            // Zero has two meanings: with a filled frame it announces that frame, with an empty
            // one it says that no bytes are left over. The frame has to be looked at before the
            // result is taken as a count.
            if (r == 0 && !frame.empty()) {
                // The frame is joined and stored before clear(), because the same record is used
                // for the next frame and an uncleared one would be taken for a new frame above.
                auto joined = rtsp_test::join(frame);
                (joined[4] == 'A' ? out.audio : out.video).push_back(joined);
                if (flags[1])
                    ++out.size_changes;
                flags[1] = false;
                frame.clear();
                // No count came back with the frame, so held stays as it is and the next call gets
                // the same buffer, this time with flags[0] raised. The flag is lowered again after
                // that call.
                flags[0] = true;
                continue;
            }
            // The result is the number of unparsed bytes. The next chunk is copied in behind them,
            // so they must lie at the start of the buffer when parse() returns.
            held = static_cast<uint64_t>(r);
            break;
        }
    }
    return out;
}

struct VideoCase {
    const char *name;
    media_kind kind;
    // The value expected in byte 5 of each emitted frame header.
    uint8_t codec_byte;
    // The packet size limit given to the muxer. A smaller limit splits a picture into more
    // fragments, which the handler has to put together again.
    int max_packet;
};

class VideoDepacketising : public ::testing::TestWithParam<VideoCase> {};

} // namespace

// Encodes 24 pictures, packs them as RTP, sends them through the handler in odd-sized chunks and
// checks both the 40-byte header of each frame and, with a real decoder, the payload behind it.
TEST_P(VideoDepacketising, EveryFrameDecodes)
{
    const auto &c = GetParam();
    const int frames = 24;
    auto media = rtsp_test::make_rtp_media(c.kind, frames, 320, 240, c.max_packet);
    auto p = handler_params(false);
    auto info = describe(section(media.sdp, "v"), p);
    stream_handler sh(p);
    sh.set_stream_info(info);
    std::vector<uint8_t> bytes;
    for (const auto &pkt : media.packets) {
        auto il = rtsp_test::interleave(pkt, channel_for(pkt, 0));
        bytes.insert(bytes.end(), il.begin(), il.end());
    }
    auto got = run(sh, bytes);
    ASSERT_EQ(got.error, 0);
    // The last frame waits for a following packet that never comes.
    ASSERT_GE(got.video.size(), size_t(frames - 1));
    rtsp_test::video_decoder dec(c.kind);
    for (size_t i = 0; i < got.video.size(); ++i) {
        const auto &f = got.video[i];
        // The checks below follow the header layout: the four-byte mark, the frame kind at 4,
        // codec at 5, frame number at 8, payload length at 12, time stamp at 24, and width and
        // height at 32 and 34. The numbers are little-endian.
        ASSERT_EQ(std::memcmp(f.data(), "YDFm", 4), 0);
        EXPECT_EQ(f[5], c.codec_byte);
        // Numbers start at 0 and have no gaps, so a lost or doubled picture shows up here even if
        // the rest still decodes.
        EXPECT_EQ(frame_le32(&f[8]), i) << "frame number";
        EXPECT_EQ(frame_le32(&f[12]), f.size() - 40) << "payload length of frame " << i;
        EXPECT_EQ(le16(&f[32]), 320);
        EXPECT_EQ(le16(&f[34]), 240);
        EXPECT_EQ(f[37], 1);
        // Decoding can begin only at a picture that needs no earlier one, so the stream must open
        // with an 'I' frame.
        if (i == 0) {
            EXPECT_EQ(f[4], 'I');
        }
        EXPECT_TRUE(f[4] == 'I' || f[4] == 'P');
        EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40)) << c.name << " frame " << i << " does not decode";
    }
    // Each frame must be accepted by the decoder, but up to three pictures may not have come out
    // of it yet by the end.
    EXPECT_GE(dec.decoded(), int(got.video.size()) - 3);
    EXPECT_EQ(dec.width(), 320);
    EXPECT_EQ(dec.height(), 240);
    // Time stamps grow by 40 ms (25 frames per second).
    auto ts = [](const std::vector<uint8_t> &f) {
        // Puts the 64-bit little-endian value together from its last byte, at offset 31, down to
        // its first at 24.
        uint64_t v = 0;
        for (int k = 7; k >= 0; --k)
            v = (v << 8) | f[24 + k];
        return v;
    };
    // The header counts in microseconds. One picture at 25 per second is 3600 ticks of the 90 kHz
    // video clock, and 3600 * 1000000 / 90000 = 40000.
    EXPECT_EQ(ts(got.video[2]) - ts(got.video[1]), 40000u);
}

// The name of each case becomes part of the test name, so it must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codecs, VideoDepacketising,
                         ::testing::Values(VideoCase{"h264_fu_a", media_kind::h264, 2, 600},
                                           VideoCase{"h264_large_packets", media_kind::h264, 2, 1400},
                                           VideoCase{"h265", media_kind::h265, 8, 700},
                                           VideoCase{"mjpeg", media_kind::mjpeg, 5, 900}),
                         [](const auto &info) { return std::string(info.param.name); });

// Sends sound and video over one connection and checks that neither disturbs the other: a sound
// packet between two fragments must not break the picture being put together, and each track keeps
// its own frames.
TEST(AudioDepacketising, AacAndG711FramesDecodeBesideVideo)
{
    struct Case {
        media_kind kind;
        uint8_t codec;
        int rate;
    } cases[] = {{media_kind::aac, audio_aac, 16000}, {media_kind::pcma, audio_pcma, 8000}, {media_kind::pcmu, audio_pcmu, 8000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.codec));
        auto video = rtsp_test::make_rtp_media(media_kind::h264, 12, 320, 240, 500);
        auto audio = rtsp_test::make_rtp_media(c.kind, 20);
        auto p = handler_params(true);
        auto info = describe(section(video.sdp, "v") + section(audio.sdp, "a"), p);
        // These are assertions that end the test, because the frame checks further down depend on
        // the codec and rate read from the SDP.
        ASSERT_TRUE(info.audio.enabled);
        ASSERT_EQ(info.audio.codec, c.codec);
        ASSERT_EQ(info.audio.sample_rate, uint32_t(c.rate));
        stream_handler sh(p);
        sh.set_stream_info(info);
        // Audio packets slip in between the fragments of video frames.
        std::vector<uint8_t> bytes;
        size_t a = 0;
        for (size_t i = 0; i < video.packets.size(); ++i) {
            auto il = rtsp_test::interleave(video.packets[i], channel_for(video.packets[i], 0));
            bytes.insert(bytes.end(), il.begin(), il.end());
            // A sound packet follows video packets 1, 4, 7 and so on. If the video runs out first,
            // the remaining sound packets are not sent, which is why the count below runs to a and
            // not to the end of the list.
            if (i % 3 == 1 && a < audio.packets.size()) {
                auto al = rtsp_test::interleave(audio.packets[a], channel_for(audio.packets[a], 2));
                ++a;
                bytes.insert(bytes.end(), al.begin(), al.end());
            }
        }
        // A seed other than the default cuts this stream at different places from the video tests.
        auto got = run(sh, bytes, 7);
        ASSERT_EQ(got.error, 0);
        // Twelve pictures went in and the last one is still waiting for a later packet, which
        // leaves at least eleven.
        EXPECT_GE(got.video.size(), 11u);
        // A frame is complete when a packet with the next time stamp arrives,
        // so every RTP time stamp sent but the last gives one frame. The muxer's
        // sender reports (RTCP, packet types 200 to 204) travel on the same
        // list and carry no frame.
        std::set<uint32_t> stamps;
        for (size_t k = 0; k < a; ++k) {
            const auto &pk = audio.packets[k];
            if (pk[1] >= 200 && pk[1] <= 204)
                continue;
            // Bytes 4 to 7 of an RTP packet hold its time stamp, high byte first. The set keeps
            // equal stamps once, so several packets of one frame count as one.
            stamps.insert(uint32_t(pk[4]) << 24 | uint32_t(pk[5]) << 16 | uint32_t(pk[6]) << 8 | pk[7]);
        }
        // If no sound packet had been sent, the set would be empty and size() - 1 would wrap to a
        // huge number, so the assertion fails rather than passing on nothing.
        ASSERT_GE(got.audio.size(), stamps.size() - 1);
        rtsp_test::video_decoder dec(media_kind::h264);
        for (const auto &f : got.video)
            EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
        for (size_t i = 0; i < got.audio.size(); ++i) {
            const auto &f = got.audio[i];
            EXPECT_EQ(f[4], 'A');
            EXPECT_EQ(f[5], c.codec);
            // Sound frames are numbered from 0 on their own, whatever video frames lie between
            // them.
            EXPECT_EQ(frame_le32(&f[8]), i);
            EXPECT_EQ(frame_le32(&f[12]), f.size() - 40);
            // In a sound frame the four bytes at 32 hold the sample rate, where a video frame has
            // its width and height.
            EXPECT_EQ(frame_le32(&f[32]), uint32_t(c.rate));
            if (c.kind == media_kind::aac) {
                // AAC comes out with an ADTS header, which begins with 0xFF, so that a decoder can
                // take the frame by itself. One such frame decodes to 1024 samples.
                EXPECT_EQ(f[40], 0xFF);
                EXPECT_EQ(rtsp_test::decode_audio(c.kind, f.data() + 40, f.size() - 40, c.rate), 1024);
            } else {
                // G.711 frames carry four more bytes between the 40-byte header and the sound: 0,
                // 1 and half the number of sound bytes. Each sound byte is one sample, so n bytes
                // decode to n samples.
                const size_t n = f.size() - 44;
                EXPECT_EQ(f[40], 0);
                EXPECT_EQ(f[41], 1);
                EXPECT_EQ(le16(&f[42]), n / 2);
                EXPECT_EQ(rtsp_test::decode_audio(c.kind, f.data() + 44, n, c.rate), int(n));
            }
        }
    }
}

namespace {
// Builds a packet with the 12-byte RTP header, high bytes first. The default first byte means
// version 2 with no padding, extension or extra sources; tests pass 0x40 for version 1 and 0xA0
// for padding. The source stays the same unless given, so a run of packets belongs to one stream.
std::vector<uint8_t> rtp(uint8_t pt, uint16_t seq, uint32_t ts, bool marker, const std::vector<uint8_t> &payload,
                         uint8_t first = 0x80, uint32_t ssrc = 0x11223344)
{
    // The marker shares its byte with the payload type, so pt has to stay below 128 or it would
    // set the marker itself.
    std::vector<uint8_t> p{first, static_cast<uint8_t>((marker ? 0x80 : 0) | pt), uint8_t(seq >> 8), uint8_t(seq),
                           uint8_t(ts >> 24), uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts),
                           uint8_t(ssrc >> 24), uint8_t(ssrc >> 16), uint8_t(ssrc >> 8), uint8_t(ssrc)};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}
// Stream info for packets written by hand: they must use payload type 96 for video and 8 for sound
// to match it. No SPS or PPS is set, so a test that needs a picture size must bring its own.
stream_info h264_info()
{
    stream_info i;
    i.video.codec = "H264";
    i.video.payload_type = 96;
    i.audio.codec = audio_pcma;
    i.audio.sample_rate = 8000;
    i.audio.bits = 16;
    i.audio.payload_type = 8;
    return i;
}
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

// The expected errors tell the causes apart: -1 for bytes that start neither a channel packet nor
// an RTSP answer, -2 for a bad RTP header or padding, -3 for a fragment form that is refused, and
// -4 for a channel that belongs to no track.
TEST(StreamHandlerFraming, ErrorsAndSkippedPackets)
{
    // 0x41 is an H.264 NAL header with type 1, a slice of a non-IDR picture. The bytes after it
    // are not a decodable picture, which does not matter because these cases look only at framing.
    const std::vector<uint8_t> slice{0x41, 0x9A, 0x01, 0x02};
    // In the padding case the last payload byte asks for 4 bytes of padding and only 3 are there.
    // The answers between packets carry the body "ok": if their length header were missed, those
    // two bytes would stand before the next '$' as garbage. 0xC1 has the top NAL bit set, 0x1D is
    // FU-B, and 0x1C with 0xA5 is FU-A with the reserved bit 0x20 set.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int64_t expect; // negative error, or 1 for "no error"
    } cases[] = {
        {"garbage", {'X', 'Y', 'Z', 'W', 0, 0, 0, 0, 0}, -1},
        {"rtp header only", cat({rtsp_test::interleave(rtp(96, 1, 0, false, {}), 0),
                                 rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -2},
        {"version 1", cat({rtsp_test::interleave(rtp(96, 1, 0, false, slice, 0x40), 0),
                           rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -2},
        {"padding as large as the payload",
         cat({rtsp_test::interleave(rtp(96, 1, 0, false, {0x41, 0x9A, 0x04}, 0xA0), 0),
              rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -2},
        {"unknown channel", cat({rtsp_test::interleave(rtp(96, 1, 0, false, slice), 6),
                                 rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -4},
        {"rtcp and channel 82 are skipped",
         cat({rtsp_test::interleave({0x81, 0xC8, 0, 1, 0, 0, 0, 0}, 1), rtsp_test::interleave(rtp(0, 1, 0, 0, slice), 82),
              rtsp_test::interleave(rtp(96, 1, 0, false, slice), 0)}), 1},
        {"rtsp answer between packets is skipped",
         cat({rtsp_test::interleave(rtp(96, 1, 0, false, slice), 0),
              std::vector<uint8_t>{'R', 'T', 'S', 'P', '/', '1', '.', '0', ' ', '2', '0', '0', ' ', 'O', 'K', '\r', '\n',
                                   'C', 'o', 'n', 't', 'e', 'n', 't', '-', 'L', 'e', 'n', 'g', 't', 'h', ':', ' ', '2',
                                   '\r', '\n', '\r', '\n', 'o', 'k'},
              rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0), rtsp_test::interleave(rtp(96, 3, 0, false, slice), 0)}),
         1},
        {"answer whose header names are written in lower case is skipped with its body",
         cat({rtsp_test::interleave(rtp(96, 1, 0, false, slice), 0),
              std::vector<uint8_t>{'R', 'T', 'S', 'P', '/', '1', '.', '0', ' ', '2', '0', '0', ' ', 'O', 'K', '\r', '\n',
                                   'c', 'o', 'n', 't', 'e', 'n', 't', '-', 'l', 'e', 'n', 'g', 't', 'h', ':', ' ', '2',
                                   '\r', '\n', '\r', '\n', 'o', 'k'},
              rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0), rtsp_test::interleave(rtp(96, 3, 0, false, slice), 0)}),
         1},
        {"forbidden bit is discarded",
         cat({rtsp_test::interleave(rtp(96, 1, 0, false, {0xC1, 1, 2}), 0),
              rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), 1},
        {"fu-b fails", cat({rtsp_test::interleave(rtp(96, 1, 0, false, {0x1D, 0x85, 1}), 0),
                            rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -3},
        {"fu-a with reserved bit fails", cat({rtsp_test::interleave(rtp(96, 1, 0, false, {0x1C, 0xA5, 1}), 0),
                                              rtsp_test::interleave(rtp(96, 2, 0, false, slice), 0)}), -3},
    };
    for (auto &c : cases) {
        // Each case gets a fresh handler, so that a half-built picture or an error from one case
        // cannot reach the next.
        stream_handler sh(handler_params());
        sh.set_stream_info(h264_info());
        hl::frame_record frame;
        bool flags[2] = {true, false};
        int64_t r = 0;
        // parse() works on a copy, which leaves the bytes of the case as they were written.
        auto bytes = c.bytes;
        uint64_t held = bytes.size();
        // Frames are thrown away and parsing goes on, because an error may come only after a
        // frame. The guard ends the test if the handler kept returning frames from the same bytes.
        for (int guard = 0; guard < 10; ++guard) {
            r = sh.parse(bytes.data(), held, frame, flags);
            // Leaves the loop on an error or when all bytes are used up; zero with a filled frame
            // goes on to the next round.
            if (r <= 0 && !(r == 0 && !frame.empty()))
                break;
            if (r > 0) {
                held = static_cast<uint64_t>(r);
                break;
            }
            frame.clear();
        }
        if (c.expect < 0)
            EXPECT_EQ(r, c.expect) << c.name;
        else
            EXPECT_GE(r, 0) << c.name;
    }
}

// The handler is given no parameter sets in advance, so the picture size and the key frame can
// come only from the units inside the aggregation packet.
TEST(StreamHandlerFraming, SlicesInsideAnAggregationPacketAreDelivered)
{
    // STAP-A carrying SPS, PPS and a whole IDR slice; then a P slice with a new time stamp.
    auto media = rtsp_test::make_rtp_media(media_kind::h264, 2, 64, 64, 1400);
    auto info = describe(section(media.sdp, "v"), handler_params(false));
    std::string sps = info.sps, pps = info.pps;
    ASSERT_FALSE(sps.empty());
    // Extract the IDR slice of the first frame from the muxer's packets.
    std::vector<uint8_t> idr;
    for (const auto &pkt : media.packets) {
        // RTCP has no NAL unit, and a packet of 12 bytes or fewer has no payload byte to read at
        // index 12.
        if (is_rtcp(pkt) || pkt.size() <= 12)
            continue;
        // The low five bits of the first payload byte are the NAL type: 5 is an IDR slice on its
        // own and 24 an aggregation packet. Fragments have other types and are passed over, which
        // is why the picture is small enough to fit one packet.
        uint8_t t = pkt[12] & 0x1F;
        if (t == 5) {
            idr.assign(pkt.begin() + 12, pkt.end());
            break;
        }
        if (t == 24) { // STAP-A from the muxer: find the IDR inside
            // The units start after the 12-byte RTP header and the one-byte STAP-A header. Each
            // has a two-byte length, high byte first, and then its data.
            size_t pos = 13;
            while (pos + 2 < pkt.size()) {
                size_t n = (pkt[pos] << 8) | pkt[pos + 1];
                // A length that reaches past the packet ends the walk before anything is copied.
                if (pos + 2 + n > pkt.size())
                    break;
                if ((pkt[pos + 2] & 0x1F) == 5)
                    idr.assign(pkt.begin() + pos + 2, pkt.begin() + pos + 2 + n);
                pos += 2 + n;
            }
            if (!idr.empty())
                break;
        }
    }
    ASSERT_FALSE(idr.empty()) << "no single-packet IDR slice in a 64x64 picture";
    // 0x78 is a NAL header of type 24 (STAP-A) with the highest reference value, 3.
    std::vector<uint8_t> stap{0x78};
    for (const std::string &u : {sps, pps, std::string(idr.begin(), idr.end())}) {
        stap.push_back(uint8_t(u.size() >> 8));
        stap.push_back(uint8_t(u.size()));
        stap.insert(stap.end(), u.begin(), u.end());
    }
    // The sets are taken out of the stream info but stay in the packet, so a size of 64 in the
    // frame proves that they were read from there.
    stream_info bare = info;
    bare.sps.clear();
    bare.pps.clear();
    stream_handler sh(handler_params(false));
    sh.set_stream_info(bare);
    // The second packet is there to complete the first picture: its time stamp is 3600 ticks
    // later, one picture at 25 per second.
    auto bytes = cat({rtsp_test::interleave(rtp(96, 1, 1000, true, stap), 0),
                      rtsp_test::interleave(rtp(96, 2, 4600, true, {0x41, 0x9A, 0, 0}), 0)});
    hl::frame_record frame;
    bool flags[2] = {true, false};
    ASSERT_EQ(sh.parse(bytes.data(), bytes.size(), frame, flags), 0);
    auto f = rtsp_test::join(frame);
    EXPECT_EQ(f[4], 'I');
    EXPECT_EQ(le16(&f[32]), 64);
    // flags[1] reports that the picture size changed; here it goes from unknown to 64x64.
    EXPECT_TRUE(flags[1]);
    // A new decoder knows no parameter sets, so the frame must hold the SPS and PPS as well as the
    // slice to decode at all.
    rtsp_test::video_decoder dec(media_kind::h264);
    EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
    EXPECT_EQ(dec.decoded(), 1);
}

TEST(StreamHandlerFraming, PcmaFrameLayoutAndPadding)
{
    stream_handler sh(handler_params());
    sh.set_stream_info(h264_info());
    // 160 bytes of G.711 are 20 ms at 8 kHz, which is also the step from 800 to 960 between the
    // two packets.
    std::vector<uint8_t> payload(160, 0xD5);
    payload.insert(payload.end(), {9, 9, 9, 4}); // 4 bytes of padding
    // The first byte 0xA0 sets the padding flag, and channel 2 carries the sound. The second
    // packet, with its later stamp, lets the first frame out.
    auto bytes = cat({rtsp_test::interleave(rtp(8, 1, 800, false, payload, 0xA0), 2),
                      rtsp_test::interleave(rtp(8, 2, 960, false, payload, 0xA0), 2)});
    hl::frame_record frame;
    bool flags[2] = {true, false};
    ASSERT_EQ(sh.parse(bytes.data(), bytes.size(), frame, flags), 0);
    auto f = rtsp_test::join(frame);
    // 40 bytes of header, 4 before the sound and 160 of sound: the padding has been taken off. The
    // length at 12 counts all that follows the header, so it is 4 + 160 = 164, and the 16-bit
    // field at 38 repeats it.
    ASSERT_EQ(f.size(), 40u + 4 + 160);
    EXPECT_EQ(frame_le32(&f[12]), 164u);
    EXPECT_EQ(le16(&f[38]), 164);
    EXPECT_EQ(f[40], 0);
    EXPECT_EQ(f[41], 1);
    EXPECT_EQ(le16(&f[42]), 80);
    uint64_t ts = 0;
    for (int k = 7; k >= 0; --k)
        ts = (ts << 8) | f[24 + k];
    EXPECT_EQ(ts, 100000u); // 800 samples at 8 kHz
}

// Frame times run on where the sender's 32-bit clock passes 2^32, and a
// picture slightly out of order steps back rather than 13 hours forward.
TEST(RtpClock, RunsOnPastItsThirtyTwoBits)
{
    // A step is taken as the shorter way round the 32-bit circle: from 0xFFFFFF00 to 0x100 is
    // 0x200 forward, and from there to 0xFFFFFF80 is 0x180 back. The steps of 0x60000000 stay
    // below half the circle, so they count as forward. In the last case 100 - 356 would be
    // negative and is held at 0, and the next step of 40 counts from there.
    struct Case {
        const char *name;
        std::vector<uint32_t> sent;
        std::vector<uint64_t> times;
    } cases[] = {
        {"wrap", {0xFFFFF000u, 0xFFFFFC40u, 0x00000880u, 0x000014C0u},
         {0xFFFFF000ull, 0xFFFFFC40ull, 0x100000880ull, 0x1000014C0ull}},
        {"out of order across the wrap", {0xFFFFFF00u, 0x00000100u, 0xFFFFFF80u, 0x00000200u},
         {0xFFFFFF00ull, 0x100000100ull, 0xFFFFFF80ull, 0x100000200ull}},
        {"twice round", {0x00000000u, 0x60000000u, 0xC0000000u, 0x20000000u, 0x80000000u, 0xE0000000u, 0x40000000u},
         {0ull, 0x60000000ull, 0xC0000000ull, 0x120000000ull, 0x180000000ull, 0x1E0000000ull, 0x240000000ull}},
        {"a step back from near zero stays at zero", {100u, 0xFFFFFF00u, 0xFFFFFF28u}, {100ull, 0ull, 40ull}},
    };
    for (const Case &c : cases) {
        // Each result depends on the stamps before it, so every case starts with a clock of its
        // own.
        rtp_clock clock;
        std::vector<uint64_t> got;
        for (uint32_t t : c.sent)
            got.push_back(clock.extend(t));
        EXPECT_EQ(got, c.times) << c.name;
    }
}

// The output is one channel packet: four bytes of framing, a 32-byte receiver report (type 201)
// from offset 4, and a source description (type 202) from offset 36 to the end.
TEST(StreamHandlerFraming, RtcpReportLayout)
{
    stream_handler sh(handler_params());
    std::vector<uint8_t> out;
    sh.make_rtcp_report(out, true);
    ASSERT_GE(out.size(), 48u);
    // RTCP lengths count 32-bit words, so the whole packet, its four framing bytes included, must
    // be a multiple of four.
    EXPECT_EQ(out.size() % 4, 0u);
    EXPECT_EQ(out[0], '$');
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(size_t((out[2] << 8) | out[3]), out.size() - 4);
    EXPECT_EQ(out[5], 0xC9);
    EXPECT_EQ(out[37], 0xCA);
    // Both parts must name the same sender, at bytes 4 to 7 of each part.
    EXPECT_EQ(std::memcmp(&out[8], &out[40], 4), 0);
    // The length field holds the number of words less one. In the smallest output allowed here, 48
    // bytes, the description has 12 bytes and the field reads 2: 2 * 4 + 4 = 12.
    EXPECT_EQ(size_t((out[38] << 8) | out[39]) * 4 + 4, out.size() - 36);
    std::vector<uint8_t> audio;
    sh.make_rtcp_report(audio, false);
    // The flag picks the RTCP channel of the track: 1 for video, 3 for sound.
    EXPECT_EQ(audio[1], 3);
}

TEST(PayloadSteps, JpegHeadersAndTables)
{
    uint8_t hdr[1024];
    // Room for two quantisation tables of 64 entries each.
    uint8_t tables[128];
    jpeg_tables_for_quality(50, tables);
    EXPECT_EQ(tables[0], 16); // factor 100 keeps the standard table
    // Below quality 50 the factor is 5000 / q percent, so 10 gives 500 and the first entry becomes
    // 16 * 500 / 100 = 80.
    jpeg_tables_for_quality(10, tables);
    EXPECT_EQ(tables[0], 80); // factor 500
    // The lengths differ by whole JPEG segments: a restart interval adds 6 bytes (605 to 611), and
    // one table fewer saves 69, which is 5 bytes of segment head and 64 entries (605 to 536).
    EXPECT_EQ(make_jpeg_header(hdr, 1, 40, 30, tables, 2, 0), 605u);
    EXPECT_EQ(make_jpeg_header(hdr, 65, 40, 30, tables, 2, 8), 611u);
    EXPECT_EQ(make_jpeg_header(hdr, 0, 40, 30, tables, 1, 0), 536u);

    // The payload begins with 8 bytes: one type-specific, three of fragment offset, then type,
    // quality, width and height, the last two in units of 8 pixels. A fragment with an offset
    // other than 0 continues a picture, so it parses but yields no JPEG header.
    struct Case {
        const char *name;
        std::vector<uint8_t> payload;
        bool ok;
        uint32_t header_length_nonzero;
    } cases[] = {
        {"q 0 reserved", {0, 0, 0, 0, 1, 0, 40, 30, 1}, false, 0},
        {"type 128", {0, 0, 0, 0, 128, 50, 40, 30, 1}, false, 0},
        {"continuation", {0, 0, 0, 8, 1, 50, 40, 30, 1}, true, 0},
        {"q table too long", [] {
             // Quality 255 means the tables travel in the packet, after four more bytes whose last
             // two are their length. 129 is one more than two 64-byte tables can fill.
             std::vector<uint8_t> v{0, 0, 0, 0, 1, 255, 40, 30, 0, 0, 0, 129};
             v.resize(v.size() + 129, 1);
             v.push_back(1);
             return v;
         }(), false, 0},
        {"q table 64", [] {
             // A length of 64 is a single table, which is accepted and gives a header.
             std::vector<uint8_t> v{0, 0, 0, 0, 1, 255, 40, 30, 0, 0, 0, 64};
             v.resize(v.size() + 64, 1);
             v.push_back(1);
             return v;
         }(), true, 1},
        {"short", {0, 0, 0, 0, 1, 50}, false, 0},
    };
    for (const auto &c : cases) {
        stream_handler_jpeg j(c.payload.data(), c.payload.size(), 0, 0, 0);
        EXPECT_EQ(j.parse(static_cast<uint32_t>(c.payload.size())), c.ok) << c.name;
        // The header length is looked at only after a successful parse; a refused payload promises
        // nothing about it.
        if (c.ok) {
            EXPECT_EQ(j.header_length != 0, c.header_length_nonzero != 0) << c.name;
        }
    }
}

TEST(PayloadSteps, AacAuHeaders)
{
    // 0x0010 says that 16 bits of AU headers follow. The one header, 0x0320, has the size in its
    // upper 13 bits: 800 >> 3 = 100 bytes, just what is appended. The sound thus starts after 4
    // bytes, the expected skip.
    std::vector<uint8_t> p{0x00, 0x10, 0x03, 0x20};
    p.resize(4 + 100, 0x11);
    std::string adts;
    uint32_t skip = 0;
    ASSERT_TRUE(parse_au(p.data(), p.size(), 44100, 16, "", adts, skip, 0, 0));
    ASSERT_EQ(adts.size(), 7u);
    EXPECT_EQ(skip, 4u);
    const auto *a = reinterpret_cast<const uint8_t *>(adts.data());
    // The ADTS length takes 13 bits spread over three bytes and includes the 7-byte header itself,
    // hence 107 for 100 bytes of sound.
    uint32_t frame_length = ((a[3] & 3) << 11) | (a[4] << 3) | (a[5] >> 5);
    EXPECT_EQ(frame_length, 107u);
    EXPECT_EQ((a[2] >> 2) & 0x0F, aac_sampling_index(44100));
    // The channel count takes three bits, one at the end of byte 2 and two at the start of byte 3.
    EXPECT_EQ(((a[2] & 1) << 2) | (a[3] >> 6), 1);

    // 0x0020 announces 32 bits of headers, which is two frames of 0x0020 >> 3 = 4 bytes each. A
    // packet with more than one frame is refused.
    std::vector<uint8_t> two_aus{0x00, 0x20, 0x00, 0x20, 0x00, 0x20};
    two_aus.resize(6 + 8, 0);
    EXPECT_FALSE(parse_au(two_aus.data(), two_aus.size(), 8000, 16, "", adts, skip, 0, 0));
    // These bytes look like the start of an ADTS header; read as a header length they would claim
    // 65521 bits in a four-byte payload.
    std::vector<uint8_t> ff{0xFF, 0xF1, 0, 0};
    EXPECT_FALSE(parse_au(ff.data(), ff.size(), 8000, 16, "", adts, skip, 0, 0));
}

// 1080 is not a multiple of the 16-row macroblock, so H.264 codes 1088 rows and crops 8. The first
// case therefore fails if the parser ignores cropping.
TEST(ParameterSets, PictureSizeFromEncodedStreams)
{
    struct Case {
        media_kind kind;
        int w, h;
    } cases[] = {{media_kind::h264, 1920, 1080}, {media_kind::h264, 352, 288}, {media_kind::h265, 640, 360}};
    for (const auto &c : cases) {
        auto media = rtsp_test::make_rtp_media(c.kind, 1, c.w, c.h, 1400);
        auto info = describe(section(media.sdp, "v"), handler_params(false));
        ASSERT_FALSE(info.sps.empty());
        // The object is made without data because the SPS is passed straight to the parse methods.
        steam_handler_nalu n(nullptr, 0, 0, 0);
        uint16_t w = 0, h = 0;
        // Both parsers expect the SPS without its NAL header, which is one byte in H.264 and two
        // in H.265; this is the reason for the different offsets below.
        const auto *sps = reinterpret_cast<const uint8_t *>(info.sps.data());
        if (c.kind == media_kind::h264)
            ASSERT_TRUE(n.parse_sps_h264_(sps + 1, info.sps.size() - 1, w, h));
        else
            ASSERT_TRUE(n.parse_sps_h265_(sps + 2, info.sps.size() - 2, w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // A truncated SPS never reads past its end and does not give a size.
        if (c.kind == media_kind::h264) {
            // Three bytes cover the profile, constraint and level fields and end before any size
            // field.
            std::vector<uint8_t> cut(sps + 1, sps + 4);
            EXPECT_FALSE(n.parse_sps_h264_(cut.data(), cut.size(), w, h));
        } else {
            EXPECT_FALSE(n.parse_sps_h265_(sps + 2, 19, w, h));
        }
    }
}

namespace {

// Writes an H.265 SPS (after its two-byte NAL header) field by field, as an
// encoder would, for sizes and crops no encoder here produces.
struct H265SpsWriter {
    std::vector<uint8_t> bytes;
    // Bits written so far; a multiple of 8 means that the next bit opens a new byte.
    int bits = 0;
    // Writes the low n bits of v, highest first. After u(4, 0), u(3, 6) and u(1, 1) the byte is
    // 0000 110 1, or 0x0D. With n = 0 nothing is written, which ue() relies on for the value 0.
    void u(int n, uint64_t v)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((v >> i) & 1u) << (7 - bits % 8));
            ++bits;
        }
    }
    // Exp-Golomb code: v + 1 in binary, after as many zeros as it has bits behind its first one.
    // For v = 3 that is 4 = 100, written 00100. The sum is made in 64 bits, so the largest 32-bit
    // values do not wrap.
    void ue(uint64_t v)
    {
        const uint64_t x = v + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        u(len, 0);
        u(len + 1, x);
    }
};

// Sizes are in pixels, but the crop offsets count chroma samples, each two pixels wide and high in
// 4:2:0. They are 64 bits wide so that a case can state values at the edge of 32 bits exactly.
struct H265SpsFields {
    uint64_t width, height;
    bool crop;
    uint64_t left, right, top, bottom;
    int sub_layers_minus1;
};

// Where the size fields end, in bits, so that a case can cut the SPS there.
int write_h265_sps(const H265SpsFields &f, std::vector<uint8_t> &out)
{
    H265SpsWriter w;
    // The parameter set id, sub-layer count and nesting flag fill one byte. The profile and level
    // after them take 96 bits, so the sub-layer flags start at byte 13.
    w.u(4, 0);
    w.u(3, f.sub_layers_minus1);
    w.u(1, 1);
    w.u(2, 0);
    w.u(1, 0);
    w.u(5, 1);            // Main profile
    w.u(32, 0xFFFFFFFFu); // compatibility flags, all set: no emulation bytes
    w.u(32, 0xFFFFFFFFu);
    w.u(16, 0xFFFF);
    w.u(8, 93);
    // The presence flags and the filler pairs after them add up to eight pairs, or 16 bits,
    // whenever there are sub-layers, so the fields that follow stay on a byte border.
    for (int i = 0; i < f.sub_layers_minus1; ++i)
        w.u(2, 3); // profile and level present
    if (f.sub_layers_minus1 > 0)
        for (int i = f.sub_layers_minus1; i < 8; ++i)
            w.u(2, 0);
    // Every sub-layer repeats 88 bits of profile and 8 of level. Six of them put 72 bytes before
    // the size fields, which a parser has to step over exactly.
    for (int i = 0; i < f.sub_layers_minus1; ++i) {
        w.u(32, 0xFFFFFFFFu);
        w.u(32, 0xFFFFFFFFu);
        w.u(24, 0xFFFFFF);
        w.u(8, 93);
    }
    w.ue(0); // sps_seq_parameter_set_id
    w.ue(1); // 4:2:0
    w.ue(f.width);
    w.ue(f.height);
    w.u(1, f.crop);
    if (f.crop) {
        w.ue(f.left);
        w.ue(f.right);
        w.ue(f.top);
        w.ue(f.bottom);
    }
    // Taken after the crop fields, since a size is complete only once it is known whether and how
    // it is cropped.
    const int size_end = w.bits;
    w.ue(0); // bit depths, luma and chroma
    w.ue(0);
    w.u(32, 0xFFFFFFFFu); // the rest of the SPS, not read here
    w.u(1, 1);
    out = w.bytes;
    return size_end;
}

} // namespace

// Sizes and crops come from the camera's stream: a picture size is accepted
// only when the SPS carries it whole and it is one a decoder can hold, never
// wrapped through 32-bit arithmetic or read from the padding past a cut SPS.
TEST(ParameterSets, H265PictureSizeIsTakenOnlyWhenTheSpsCarriesASaneOne)
{
    // Two offsets of 2^31 add up to 2^32, which is 0 in 32 bits: the picture would then seem to
    // have no crop and pass as 64x64.
    const uint64_t big = uint64_t(1) << 31;
    // Crops are doubled for 4:2:0: a bottom offset of 4 takes 8 rows, 1088 - 8 = 1080, while 160 +
    // 160 takes 640 columns and leaves nothing of a 640-wide picture. 0xFFFFFFF0 would be -16 as
    // an int.
    struct Case {
        const char *name;
        H265SpsFields fields;
        bool cut_after_sizes;
        bool ok;
        int w, h;
    } cases[] = {
        {"plain", {640, 360, false, 0, 0, 0, 0, 0}, false, true, 640, 360},
        {"cropped to 1080 rows", {1920, 1088, true, 0, 0, 0, 4, 0}, false, true, 1920, 1080},
        {"all sub-layers", {1280, 720, false, 0, 0, 0, 0, 6}, false, true, 1280, 720},
        {"zero width", {0, 360, false, 0, 0, 0, 0, 0}, false, false, 0, 0},
        {"side past the largest level", {16896, 360, false, 0, 0, 0, 0, 0}, false, false, 0, 0},
        {"side that wraps an int", {0xFFFFFFF0u, 360, false, 0, 0, 0, 0, 0}, false, false, 0, 0},
        {"crop as wide as the picture", {640, 360, true, 160, 160, 0, 0, 0}, false, false, 0, 0},
        {"crop offsets that wrap 32 bits", {64, 64, true, big, big, 0, 0, 0}, false, false, 0, 0},
        {"cut right after the sizes", {1280, 720, false, 0, 0, 0, 0, 6}, true, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> sps;
        const int size_end = write_h265_sps(c.fields, sps);
        if (c.cut_after_sizes) {
            // Keeps the byte that holds the last size bit and clears the bits behind it. With six
            // sub-layers and 1280x720 the sizes end at bit 741, so 93 bytes stay and the last is
            // masked with 0xF8, which keeps its 5 used bits.
            sps.resize((size_end + 7) / 8);
            if (size_end % 8)
                sps.back() &= uint8_t(0xFF << (8 - size_end % 8));
        }
        // The test above expects no size from 19 bytes, so a shorter SPS could be refused for its
        // length alone and the case would prove nothing about its fields.
        ASSERT_GE(sps.size(), 20u);
        steam_handler_nalu n(nullptr, 0, 0, 0);
        uint16_t w = 0, h = 0;
        EXPECT_EQ(n.parse_sps_h265_(sps.data(), sps.size(), w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

// The server's RTCP BYE on the video track ends a replay: with the replay's
// flag the last picture comes out at once (nothing else follows it) and the
// handler says the stream ended. A BYE of the sound track, or a live stream
// (no flag), ends nothing and leaves the last picture waiting as before. Once
// the video source is known (from SETUP), only a BYE naming it ends the
// stream: a BYE ends the sources it lists, no others.
TEST(StreamHandlerFraming, ServerByeEndsAReplayAfterItsLastPicture)
{
    const int frames = 12;
    auto media = rtsp_test::make_rtp_media(media_kind::h264, frames);
    // The muxer may write a sender report ahead of the media, and its bytes 8 to 11 are not the
    // source, so the first real RTP packet is searched for.
    const auto first_rtp = std::find_if(media.packets.begin(), media.packets.end(),
                                        [](const std::vector<uint8_t> &pkt) { return !is_rtcp(pkt); });
    ASSERT_TRUE(first_rtp != media.packets.end() && first_rtp->size() >= 12);
    // This points into media.packets, which must stay unchanged while the cases use it.
    const uint8_t *source = first_rtp->data() + 8; // the video SSRC
    struct Case {
        const char *name;
        uint32_t flags;
        uint8_t bye_channel;
        bool source_from_setup;
        bool bye_of_another_source;
        bool ends;
    } cases[] = {
        {"replay, BYE on video", custom_flag_end_on_bye, 1, false, false, true},
        {"replay, BYE on sound", custom_flag_end_on_bye, 3, false, false, false},
        {"live stream", 0, 1, false, false, false},
        {"replay, BYE of the known video source", custom_flag_end_on_bye, 1, true, false, true},
        {"replay, BYE of another source", custom_flag_end_on_bye, 1, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A sender report, a BYE: what a server sends when its stream ends.
        std::vector<uint8_t> bye{0x80, 200, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,    0,   0, 0, 0, 0, 0, 0, 0x81, 203, 0, 1};
        // The BYE lists one source, and its four bytes are still to come here. The report before
        // it is (6 + 1) * 4 = 28 bytes long, so the BYE is found only by stepping over that
        // length.
        bye.insert(bye.end(), source, source + 4);
        // Flipping the lowest bit gives a source that differs from the video's and leaves the
        // packet well formed.
        if (c.bye_of_another_source)
            bye.back() ^= 1;
        auto p = handler_params(false, c.flags);
        stream_handler sh(p);
        auto info = describe(section(media.sdp, "v"), p);
        // The packet carries the source high byte first; without this step the handler does not
        // know the source and takes any BYE on the video channel.
        if (c.source_from_setup)
            info.video.ssrc = uint32_t(source[0]) << 24 | uint32_t(source[1]) << 16 | uint32_t(source[2]) << 8 |
                              source[3];
        sh.set_stream_info(info);
        std::vector<uint8_t> bytes;
        for (const auto &pkt : media.packets) {
            auto il = rtsp_test::interleave(pkt, channel_for(pkt, 0));
            bytes.insert(bytes.end(), il.begin(), il.end());
        }
        // The BYE comes last, behind all the media, so the final picture has no later packet to
        // push it out.
        const auto end = rtsp_test::interleave(bye, c.bye_channel);
        bytes.insert(bytes.end(), end.begin(), end.end());
        auto got = run(sh, bytes);
        ASSERT_EQ(got.error, 0);
        EXPECT_EQ(sh.stream_ended(), c.ends);
        // With the stream ended all 12 pictures are out; otherwise the last one is still held and
        // 11 have come.
        EXPECT_EQ(got.video.size(), size_t(c.ends ? frames : frames - 1));
        rtsp_test::video_decoder dec(media_kind::h264);
        for (const auto &f : got.video)
            EXPECT_TRUE(dec.feed(f.data() + 40, f.size() - 40));
    }
}

TEST(StreamHandlerFraming, RtcpByeIsFoundInCompoundPacketsOnly)
{
    // The smallest report these cases need: a length of 1 means (1 + 1) * 4 = 8 bytes, so the next
    // packet starts at offset 8.
    const std::vector<uint8_t> sr{0x80, 200, 0, 1, 0, 0, 0, 1};
    // The low bits of 0x81 count one source, and the four bytes after the header name it as source
    // 1.
    const std::vector<uint8_t> bye{0x81, 203, 0, 1, 0, 0, 0, 1};
    // The walk from packet to packet must stay inside the buffer: a length of 2 claims 12 bytes
    // where 8 exist, and a report length of 9 claims 40, so the BYE behind it cannot be located.
    // In the last case the source asked for, 0x80C80001, is just the first four bytes of the
    // following report, which must not count as a source of the BYE.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        bool bye;
        uint32_t ssrc; // the source asked for; 0: any
    } cases[] = {
        {"BYE alone", bye, true, 0},
        {"BYE after a report", cat({sr, bye}), true, 0},
        {"report alone", sr, false, 0},
        {"BYE whose length runs past the packet", {0x81, 203, 0, 2, 0, 0, 0, 1}, false, 0},
        {"BYE after a report whose length runs past the packet", cat({{0x80, 200, 0, 9, 0, 0, 0, 1}, bye}), false, 0},
        {"version 1", {0x41, 203, 0, 1, 0, 0, 0, 1}, false, 0},
        {"shorter than a header", {0x81, 203, 0}, false, 0},
        {"empty", {}, false, 0},
        {"BYE of the source asked for", cat({sr, bye}), true, 1},
        {"BYE of another source", cat({sr, bye}), false, 2},
        {"BYE of two sources, the second asked for", {0x82, 203, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}, true, 2},
        {"BYE without sources", {0x80, 203, 0, 0}, false, 1},
        // Its second source would be read from the report after it.
        {"BYE whose source count runs past its length", cat({{0x82, 203, 0, 1, 0, 0, 0, 1}, sr}), false, 0x80C80001},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rtcp_has_bye(c.bytes.data(), c.bytes.size(), c.ssrc), c.bye) << c.name;
}
