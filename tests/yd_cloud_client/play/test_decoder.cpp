// The video decoder: pictures of H.264 and H.265 streams made by ffmpeg
// equal ffmpeg's own decode frame for frame, the frame-gap rule, unusable
// codecs, Motion JPEG 4:2:2 coming out as I420, a new decoder on a size
// change, and the two payload rewrites (length prefixes and back, stored
// records to 4-byte start codes within their spare bytes).
#include "config_record.h"
#include "decoder_base.h"
#include "decoder_ffmpeg.h"
#include "record_test_util.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using yd_cloud::decode_slot;
using yd_cloud::yd_frame;
using yd_cloud::yd_frame_header;
using yd_cloud::yd_picture;
using bytes = std::vector<uint8_t>;
namespace result = yd_cloud::decode_result;

// The key flag decides the frame type: a key packet comes back from the decoder as an 'I' picture,
// one without it as a 'P'.
struct packet {
    bytes data; // as the demuxer gives it: start codes of 3 or 4 bytes
    bool key = false;
};

// Gives an empty list when the file cannot be opened, so callers check the packet count before
// they index into it. Packets come in decode order, which is also display order only for streams
// without B frames.
std::vector<packet> read_packets(const std::string &path)
{
    std::vector<packet> out;
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(in, nullptr);
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(in, pkt) >= 0) {
        // The bytes are copied here because av_packet_unref gives up the packet's reference to its
        // buffer before the next read.
        out.push_back({bytes(pkt->data, pkt->data + pkt->size), (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&in);
    return out;
}

// ffmpeg's MD5 of every decoded picture as planar yuv420p.
std::vector<std::string> ffmpeg_md5s(const std::string &path)
{
    std::string out;
    // Each data line of framemd5 is a row of comma-separated fields padded with spaces, with the
    // hash last; header lines start with '#'. Cutting after the last space leaves just the 32 hex
    // digits.
    record_test::run("ffmpeg -v error -i '" + path + "' -f framemd5 -pix_fmt yuv420p -", &out);
    std::vector<std::string> md5s;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            md5s.push_back(line.substr(line.find_last_of(' ') + 1));
    return md5s;
}

// Hashes the Y, U and V planes in that order, row by row and only over the visible width, which is
// the tightly packed yuv420p layout ffmpeg hashes. Padding between width and stride therefore
// never changes the result. A picture without a buffer gives "empty", which can never match a real
// MD5.
std::string md5_of_picture(const yd_picture &p)
{
    const yd_cloud::picture_buffer *b = p.buffer();
    if (!b)
        return "empty";
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    for (int r = 0; r < b->height; ++r)
        EVP_DigestUpdate(ctx, b->y + size_t(r) * b->y_stride, size_t(b->width));
    // Rounds up, so that an odd width keeps its last chroma column: 353 luma samples need 177
    // chroma samples.
    const int cw = (b->width + 1) / 2;
    for (const uint8_t *plane : {b->u, b->v})
        for (int r = 0; r < b->chroma_height(); ++r)
            EVP_DigestUpdate(ctx, plane + size_t(r) * b->uv_stride, size_t(cw));
    unsigned char md[16];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, md, &n);
    EVP_MD_CTX_free(ctx);
    static const char *hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s += hex[md[i] >> 4];
        s += hex[md[i] & 15];
    }
    return s;
}

// A stored record of the packet: header and payload as a file keeps them.
bytes record_of(const packet &p, uint8_t codec, uint32_t number, int width, int height)
{
    // The frame number is widened before the multiplication, since a number such as 0xFFFFFFFF
    // times 40000 does not fit 32 bits. Number 3 gives 1700000000120000.
    // PicturesEqualFfmpegsFrameForFrame computes the same formula for its expected time stamp, so
    // the two must change together.
    const uint64_t t = 1700000000000000ull + uint64_t(number) * 40000;
    bytes r = record_test::video_frame(codec, p.key, t, p.data, uint16_t(width), uint16_t(height));
    // The sequence number is what the frame-gap rule looks at, and it comes back as the picture's
    // frame_number. Tests choose it freely, apart from the packet's place in the stream, to stage
    // gaps and repeats.
    yd_frame_header::put(r.data(), yd_frame_header::off_sequence, 4, number);
    return r;
}

// The record is a local that ends with this function, so the returned frame has to hold bytes of
// its own.
yd_frame frame_of(const packet &p, uint8_t codec, uint32_t number, int width, int height)
{
    const bytes r = record_of(p, codec, number, width, height);
    return yd_cloud::yd_frame_from_record(r.data(), r.size());
}

// packets[i] and md5s[i] describe the same picture. That pairing holds because make() encodes
// without B frames; a reordered stream needs its sequences compared as a whole instead.
struct stream_fixture {
    std::vector<packet> packets;
    std::vector<std::string> md5s;
    int width = 0, height = 0;
};

// Encodes the three streams once for the whole suite, and the tests only read them. It needs an
// ffmpeg command with libx264 and libx265.
class Decoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to come first: make() asks this directory for the path of each stream.
        dir = new record_test::temp_dir;
        // 24 frames with a key frame every 8 put key frames at packets 0, 8 and 16. The steps of
        // the gap test are written against these positions.
        h264 = make("libx264", "h264", 24, 8, 352, 288);
        h265 = make("libx265", "hevc", 16, 8, 320, 240);
        // The same codec as the first stream at another size, so that in the size-change test only
        // the dimensions differ.
        small = make("libx264", "h264", 6, 3, 176, 144);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Encodes a test pattern, then reads it back twice: as packets through libavformat and as
    // reference MD5s through the ffmpeg command. The checks are EXPECT_ because the ASSERT_ macros
    // cannot be used in a function that returns a value; after a failure the fixture is still
    // returned, possibly with fewer packets than asked for.
    static stream_fixture make(const std::string &encoder, const std::string &format, int frames, int gop, int w,
                               int h)
    {
        std::ostringstream name, cmd;
        name << encoder << "_" << w << "x" << h << "." << format;
        const std::string path = dir->path(name.str());
        // "-bf 0" makes every packet give its picture at once, in order. Equal -g and -keyint_min
        // with scene cuts off pin the key frames to multiples of gop, and closed GOPs let an H.265
        // decode start cleanly at any of them.
        cmd << "ffmpeg -v error -y -f lavfi -i testsrc2=size=" << w << "x" << h << ":rate=25 -frames:v " << frames
            << " -pix_fmt yuv420p -c:v " << encoder << " -g " << gop << " -keyint_min " << gop << " -bf 0 "
            << (encoder == "libx265" ? "-x265-params log-level=error:bframes=0:scenecut=0:open-gop=0 "
                                     : "-x264-params scenecut=0 ")
            << "-f " << format << " '" << path << "'";
        std::string out;
        EXPECT_EQ(record_test::run(cmd.str(), &out), 0) << out;
        stream_fixture f;
        f.packets = read_packets(path);
        f.md5s = ffmpeg_md5s(path);
        f.width = w;
        f.height = h;
        EXPECT_EQ(f.packets.size(), size_t(frames));
        EXPECT_EQ(f.md5s.size(), size_t(frames));
        return f;
    }
    static record_test::temp_dir *dir;
    static stream_fixture h264, h265, small;
};
record_test::temp_dir *Decoder::dir = nullptr;
stream_fixture Decoder::h264, Decoder::h265, Decoder::small;

TEST_F(Decoder, PicturesEqualFfmpegsFrameForFrame)
{
    // Several codec numbers lead to the same decoder: 1 and 9 are both fed the H.264 stream, 7 and
    // 10 both the H.265 one.
    const struct {
        const char *name;
        const stream_fixture *stream;
        uint8_t codec;
        int32_t mode;
    } cases[] = {
        {"H.264, codec 1", &h264, 1, yd_cloud::hardware_first},
        {"H.264, codec 9, software only", &h264, 9, yd_cloud::software_only},
        {"H.265, codec 7", &h265, 7, yd_cloud::hardware_first},
        {"H.265, codec 10", &h265, 10, yd_cloud::hardware_first},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const stream_fixture &s = *c.stream;
        ASSERT_FALSE(s.packets.empty());
        // A new slot for each case, because the last frame number and the decoder carry over from
        // one decode to the next. Numbers restart at 1 here.
        decode_slot slot(c.mode);
        for (size_t i = 0; i < s.packets.size(); ++i) {
            SCOPED_TRACE(i);
            yd_frame f = frame_of(s.packets[i], c.codec, uint32_t(i + 1), s.width, s.height);
            ASSERT_FALSE(f.empty());
            // Covers the header as well as the payload, so a rewrite in place that is not fully
            // undone shows up in the comparison after the decode.
            const bytes before(f.data(), f.data() + f.size);
            yd_picture pic;
            ASSERT_EQ(slot.decode(f, pic), result::picture);
            EXPECT_EQ(md5_of_picture(pic), s.md5s[i]);
            EXPECT_EQ(pic.width(), s.width);
            EXPECT_EQ(pic.height(), s.height);
            EXPECT_EQ(pic.frame_number, int32_t(i + 1));
            EXPECT_EQ(pic.time_stamp, 1700000000000000ull + uint64_t(i + 1) * 40000);
            EXPECT_EQ(pic.frame_type, s.packets[i].key ? 'I' : 'P');
            // The payload is what it was before the decode.
            EXPECT_EQ(bytes(f.data(), f.data() + f.size), before);
        }
        // Without a hardware device the decoder runs in software from the
        // first frame on.
        ASSERT_TRUE(slot.decoder());
        EXPECT_EQ(slot.decoder()->mode(), yd_cloud::software_only);
        EXPECT_EQ(slot.decoder()->state(), yd_cloud::decoder_open);
    }
}

TEST_F(Decoder, PFramesAfterAGapAreDroppedUntilTheNextKeyFrame)
{
    // Steps over the H.264 fixture (a key frame every 8): which packet goes
    // in under which frame number, and what comes out.
    struct step {
        // The usual number of packet i is i + 1, so {3, 4} is packet 3 under its normal number,
        // and the gap before it comes from the step that is left out.
        size_t packet;
        uint32_t number;
        int want;
    };
    // After number 2 the lost-frame case goes on with 4: that frame is dropped, and so are 5 and
    // 8, although 5 follows 4 directly, until key packet 8 arrives. A repeated number is milder:
    // packet 2 under number 2 is dropped, but the same packet under number 3 decodes at once, so a
    // repeat neither starts a wait for a key frame nor moves the last number on. In the wrap case
    // 0xFFFFFFFF plus 1 is 0 in 32 bits, which makes 0 the direct successor.
    const struct {
        const char *name;
        std::vector<step> steps;
    } cases[] = {
        {"a P frame first", {{5, 5, result::gap_dropped}, {6, 6, result::gap_dropped}, {8, 8, result::picture},
                             {9, 9, result::picture}}},
        {"a lost frame", {{0, 1, result::picture}, {1, 2, result::picture}, {3, 4, result::gap_dropped},
                          {4, 5, result::gap_dropped}, {7, 8, result::gap_dropped}, {8, 9, result::picture},
                          {9, 10, result::picture}}},
        {"a number seen twice", {{0, 1, result::picture}, {1, 2, result::picture}, {2, 2, result::gap_dropped},
                                 {2, 3, result::picture}}},
        {"numbers wrap past 2^32", {{0, 0xFFFFFFFFu, result::picture}, {1, 0, result::picture},
                                    {2, 1, result::picture}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        decode_slot slot;
        for (const step &s : c.steps) {
            SCOPED_TRACE(s.number);
            yd_frame f = frame_of(h264.packets[s.packet], 1, s.number, h264.width, h264.height);
            yd_picture pic;
            // Stops at the first mismatch, since each later step depends on the state the earlier
            // ones left in the slot.
            ASSERT_EQ(slot.decode(f, pic), s.want);
            if (s.want == result::picture)
                EXPECT_EQ(md5_of_picture(pic), h264.md5s[s.packet]);
            else
                EXPECT_TRUE(pic.empty());
        }
    }
}

TEST_F(Decoder, CodecsWithoutADecoderMakeItUnusableForGood)
{
    // The payload is a good H.264 key frame each time, so only the codec number can be the reason
    // for the refusal.
    for (uint8_t codec : {uint8_t(0), uint8_t(3), uint8_t(6), uint8_t(200)}) {
        SCOPED_TRACE(int(codec));
        decode_slot slot;
        // The second frame is again a key frame with the next number. It would pass the gap rule,
        // so its result shows that the failed state lasts.
        for (int i = 0; i < 2; ++i) {
            yd_frame f = frame_of(h264.packets[0], codec, uint32_t(i + 1), h264.width, h264.height);
            yd_picture pic;
            EXPECT_EQ(slot.decode(f, pic), result::unusable);
            EXPECT_TRUE(pic.empty());
        }
        // The slot keeps the failed decoder instead of dropping it, and its state can still be
        // asked for.
        ASSERT_TRUE(slot.decoder());
        EXPECT_EQ(slot.decoder()->state(), yd_cloud::decoder_failed);
    }
}

TEST_F(Decoder, AChangeOfSizeBringsANewDecoder)
{
    // One slot and one running number serve all three feeds, so the gap rule sees an unbroken
    // sequence and only the size changes.
    decode_slot slot;
    uint32_t number = 0;
    // Feeds the first count packets of a stream, starting with its key frame, and returns the
    // decoder that took them. The decoder must stay the same within a feed: a new one for every
    // frame would lose the reference pictures the P frames need.
    auto feed = [&](const stream_fixture &s, size_t count) {
        const yd_cloud::decoder_base *first = nullptr;
        for (size_t i = 0; i < count; ++i) {
            yd_frame f = frame_of(s.packets[i], 1, ++number, s.width, s.height);
            yd_picture pic;
            EXPECT_EQ(slot.decode(f, pic), result::picture) << s.width << " " << i;
            EXPECT_EQ(md5_of_picture(pic), s.md5s[i]) << s.width << " " << i;
            EXPECT_EQ(pic.width(), s.width);
            if (!first)
                first = slot.decoder();
            EXPECT_EQ(slot.decoder(), first);
        }
        return first;
    };
    const yd_cloud::decoder_base *large = feed(h264, 4);
    const yd_cloud::decoder_base *smaller = feed(small, 3);
    EXPECT_NE(large, smaller);
    // Going back to the first size counts as a change too.
    EXPECT_NE(feed(h264, 2), smaller);
}

TEST_F(Decoder, TruncatedFramesAreRefusedWithoutReadingPastThem)
{
    yd_frame f = frame_of(h264.packets[0], 1, 1, h264.width, h264.height);
    // Kept so that the true length can be put back into the same frame further down.
    const uint32_t length = yd_frame_header::from(f.data()).payload_length();
    // The header promises more than the frame holds.
    yd_frame_header::put(f.data(), yd_frame_header::off_payload_length, 4, length + 1000);
    decode_slot slot;
    yd_picture pic;
    EXPECT_EQ(slot.decode(f, pic), result::frame_lost);
    // Twenty bytes include the payload length field, which starts at byte 12, but end before the
    // header does. The length therefore cannot be relied on just because it can be read.
    yd_frame header_only;
    ASSERT_EQ(header_only.init_size(20), 0);
    header_only.size = 20;
    EXPECT_EQ(slot.decode(header_only, pic), result::frame_lost);
    EXPECT_TRUE(pic.empty());
    // The slot still decodes the stream from its key frame.
    yd_frame_header::put(f.data(), yd_frame_header::off_payload_length, 4, length);
    EXPECT_EQ(slot.decode(f, pic), result::picture);
    EXPECT_EQ(md5_of_picture(pic), h264.md5s[0]);
}

// Luma must match ffmpeg's 4:2:2 decode byte for byte; chroma is checked against the average of
// each pair of rows, since I420 keeps half as many chroma rows.
TEST_F(Decoder, MotionJpeg422ComesOutAsI420FromTheFirstFrame)
{
    for (const auto &size : {std::pair<int, int>{320, 240}, std::pair<int, int>{176, 144}}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(w);
        const std::string path = dir->path("mjpeg_" + std::to_string(w) + ".mjpeg");
        std::ostringstream cmd;
        cmd << "ffmpeg -v error -y -f lavfi -i testsrc2=size=" << w << "x" << h
            << ":rate=25 -frames:v 3 -c:v mjpeg -pix_fmt yuvj422p -f mjpeg '" << path << "'";
        ASSERT_EQ(record_test::run(cmd.str()), 0);
        // ffmpeg's own decode in its native 4:2:2, planes back to back.
        const std::string raw = path + ".yuv";
        ASSERT_EQ(record_test::run("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt yuvj422p '" + raw + "'"),
                  0);
        const bytes native = record_test::read_file(raw);
        const std::vector<packet> packets = read_packets(path);
        ASSERT_EQ(packets.size(), 3u);
        // 4:2:2 halves the chroma width but keeps its full height. For 320x240 that is 76800 luma
        // bytes and 38400 for each chroma plane, 153600 per frame.
        const size_t luma = size_t(w) * h, chroma = size_t(w / 2) * h, per_frame = luma + 2 * chroma;
        // The comparisons below point straight into this buffer by frame and plane offsets, so its
        // size has to be exact first.
        ASSERT_EQ(native.size(), per_frame * 3);

        decode_slot slot(yd_cloud::hardware_first);
        for (size_t i = 0; i < packets.size(); ++i) {
            SCOPED_TRACE(i);
            yd_frame f = frame_of(packets[i], 4, uint32_t(i + 1), w, h);
            yd_picture pic;
            ASSERT_EQ(slot.decode(f, pic), result::picture);
            const yd_cloud::picture_buffer *b = pic.buffer();
            ASSERT_TRUE(b);
            EXPECT_EQ(b->width, w);
            EXPECT_EQ(b->height, h);
            // Tells I420 from the 4:2:2 source, whose chroma planes have h rows.
            EXPECT_EQ(b->chroma_height(), h / 2);
            const uint8_t *y = native.data() + i * per_frame;
            for (int r = 0; r < h; ++r)
                ASSERT_EQ(std::memcmp(b->y + size_t(r) * b->y_stride, y + size_t(r) * w, size_t(w)), 0) << r;
            // Each I420 chroma row stands for two 4:2:2 rows.
            int worst = 0;
            for (int plane = 0; plane < 2; ++plane) {
                // The planes lie back to back: U starts right after luma, V one chroma plane
                // later. The source rows are w / 2 bytes apart without padding, while the decoded
                // rows follow uv_stride.
                const uint8_t *src = y + luma + plane * chroma;
                const uint8_t *dst = plane == 0 ? b->u : b->v;
                for (int r = 0; r < h / 2; ++r)
                    for (int c = 0; c < w / 2; ++c) {
                        // The mean of two rows, rounded up at a half: 100 and 103 give (100 + 103
                        // + 1) / 2 = 102.
                        const int want = (src[size_t(2 * r) * (w / 2) + c] + src[size_t(2 * r + 1) * (w / 2) + c] + 1) / 2;
                        worst = std::max(worst, std::abs(dst[size_t(r) * b->uv_stride + c] - want));
                    }
            }
            // One step of difference is allowed, for a conversion that rounds the half the other
            // way.
            EXPECT_LE(worst, 1);
        }
        EXPECT_EQ(slot.decoder()->mode(), yd_cloud::software_only);
    }
}

TEST_F(Decoder, AHardwareDeviceThatDoesNotOpenLeavesSoftwareDecoding)
{
    // Device types this machine lacks, or lacks the hardware for: each open
    // fails at another step and the same frame decodes in software.
    const struct {
        // The name of the device type to open. The last case is no device type at all, so it fails
        // at the lookup by name.
        const char *device;
        const stream_fixture *stream;
        uint8_t codec;
    } cases[] = {
        {"dxva2", &h264, 1}, {"vaapi", &h264, 2}, {"vdpau", &h265, 8}, {"cuda", &h265, 7}, {"no-such-device", &h264, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        // Made directly, without a slot, because the device name goes to this constructor.
        yd_cloud::decoder_ffmpeg d(yd_cloud::hardware_first, c.device);
        // Among these four packets only the first is a key frame. If the switch to software lost
        // it, the P frames after it could not match their MD5s.
        for (size_t i = 0; i < 4; ++i) {
            yd_frame f = frame_of(c.stream->packets[i], c.codec, uint32_t(i + 1), c.stream->width, c.stream->height);
            const bytes before(f.data(), f.data() + f.size);
            yd_picture pic;
            ASSERT_EQ(d.decode(f, pic), result::picture) << i;
            EXPECT_EQ(md5_of_picture(pic), c.stream->md5s[i]) << i;
            // Also guards the way back from a failed hardware attempt: the payload must hold its
            // start codes again.
            EXPECT_EQ(bytes(f.data(), f.data() + f.size), before) << i;
        }
        // Where a device did open, the pictures came through it.
        if (d.mode() == yd_cloud::hardware_first)
            EXPECT_NE(d.hardware_pixel_format(), -1);
        else
            EXPECT_EQ(d.hardware_pixel_format(), -1);
    }
}

TEST_F(Decoder, ReorderedStreamsReportFramesWithoutAPictureYet)
{
    // The shared streams have no B frames, so this test encodes its own. "b-adapt=0" makes x264
    // place the B frames in a fixed pattern instead of deciding by content.
    const std::string path = dir->path("bframes.h264");
    ASSERT_EQ(record_test::run("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 20 "
                               "-pix_fmt yuv420p -c:v libx264 -g 10 -bf 2 -x264-params scenecut=0:b-adapt=0 "
                               "-f h264 '" + path + "'"),
              0);
    const std::vector<packet> packets = read_packets(path);
    // These are in display order while the packets are in decode order, so md5s[i] does not belong
    // to packets[i] here.
    const std::vector<std::string> md5s = ffmpeg_md5s(path);
    ASSERT_EQ(packets.size(), 20u);
    decode_slot slot;
    std::vector<std::string> shown;
    int waiting = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        yd_frame f = frame_of(packets[i], 1, uint32_t(i + 1), 320, 240);
        yd_picture pic;
        const int r = slot.decode(f, pic);
        // Frames that only fill the reorder queue still count as decoded:
        // the 'P' frames after them are not taken for a gap.
        ASSERT_TRUE(r == result::picture || r == result::no_picture_yet) << i << " " << r;
        if (r == result::picture)
            shown.push_back(md5_of_picture(pic));
        else
            ++waiting;
    }
    // Without a single waiting frame the stream would not have been reordered, and the test would
    // show nothing.
    EXPECT_GT(waiting, 0);
    ASSERT_EQ(shown.size(), packets.size() - size_t(waiting));
    // The decoder is never drained, so the last pictures stay inside it. With two frames waiting,
    // 18 pictures come out, and they must equal the first 18 of the 20 MD5s in order.
    EXPECT_EQ(shown, std::vector<std::string>(md5s.begin(), md5s.begin() + long(shown.size())));
}

TEST_F(Decoder, ABadFrameInSoftwareIsLostAndTheDecoderGoesOn)
{
    const std::string path = dir->path("lost.mjpeg");
    ASSERT_EQ(record_test::run("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 3 -c:v mjpeg "
                               "-f mjpeg '" + path + "'"),
              0);
    const std::vector<packet> packets = read_packets(path);
    ASSERT_EQ(packets.size(), 3u);
    decode_slot slot(yd_cloud::software_only);
    yd_picture pic;
    // Codec 5 is decoded as Motion JPEG as well, like codec 4 in the 4:2:2 test.
    yd_frame good = frame_of(packets[0], 5, 1, 160, 120);
    ASSERT_EQ(slot.decode(good, pic), result::picture);
    // 400 equal bytes contain no JPEG marker, so there is nothing to decode. The packet is flagged
    // as a key frame and gets the next number, which rules out the gap rule as the reason for its
    // loss.
    packet junk{bytes(400, 0x5A), true};
    yd_frame bad = frame_of(junk, 5, 2, 160, 120);
    // Clears the first picture, so that the check for an empty one speaks about the bad frame
    // alone.
    pic = yd_picture();
    EXPECT_EQ(slot.decode(bad, pic), result::frame_lost);
    EXPECT_TRUE(pic.empty());
    // Unlike a codec without a decoder, one bad payload does not end the decoder.
    EXPECT_EQ(slot.decoder()->state(), yd_cloud::decoder_open);
    // Every Motion JPEG picture stands alone, so the frame after the lost one decodes without it.
    yd_frame next = frame_of(packets[2], 5, 3, 160, 120);
    EXPECT_EQ(slot.decode(next, pic), result::picture);
    EXPECT_EQ(pic.width(), 160);
}

// Each 4-byte start code is overwritten in place by the length of the unit behind it, high byte
// first, so the payload keeps its size and nothing moves. In "two units" the codes at 0 and 6
// become 2 and 3. A code at the very end gets length 0.
TEST(DecoderPayload, StartCodesBecomeLengthsAndComeBack)
{
    const struct {
        const char *name;
        bytes payload, rewritten;
        // Offsets of the replaced codes, in rising order.
        std::vector<size_t> prefixes;
    } cases[] = {
        {"two units", {0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1, 0xCC, 0xDD, 0xEE},
         {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 3, 0xCC, 0xDD, 0xEE}, {0, 6}},
        {"a 3-byte code belongs to its unit", {0, 0, 0, 1, 0xAA, 0, 0, 1, 0xBB},
         {0, 0, 0, 5, 0xAA, 0, 0, 1, 0xBB}, {0}},
        {"bytes before the first code stay", {0x11, 0x22, 0, 0, 0, 1, 0xAA, 0xBB},
         {0x11, 0x22, 0, 0, 0, 2, 0xAA, 0xBB}, {2}},
        {"a zero before a code counts to the unit before", {0, 0, 0, 1, 0xAA, 0, 0, 0, 0, 1, 0xBB, 0xCC},
         {0, 0, 0, 2, 0xAA, 0, 0, 0, 0, 2, 0xBB, 0xCC}, {0, 6}},
        {"a code at the very end", {0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1}, {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 0},
         {0, 6}},
        {"no 4-byte code", {0, 0, 1, 0x65, 0xAA}, {0, 0, 1, 0x65, 0xAA}, {}},
        {"too short for a code", {0, 0, 0}, {0, 0, 0}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes p = c.payload;
        // The offsets have to be kept for the way back, because the rewritten bytes do not show
        // where the prefixes are: a unit of one byte gets the length 0 0 0 1, which looks just
        // like a start code.
        const std::vector<size_t> at = yd_cloud::start_codes_to_lengths(p.data(), p.size());
        EXPECT_EQ(p, c.rewritten);
        EXPECT_EQ(at, c.prefixes);
        yd_cloud::lengths_to_start_codes(p.data(), at);
        EXPECT_EQ(p, c.payload);
    }
}

// The last argument packs two 16-bit values; the low one comes back as the header's width, 64. The
// payload need not be decodable, because these tests only look at bytes.
bytes stored(uint8_t type, uint8_t codec, const bytes &payload)
{
    return record_test::frame(type, codec, 5, payload, 64 | (48u << 16));
}

TEST(DecoderPayload, RecordsGetFourByteStartCodesWithinTheirSpareBytes)
{
    // `units` 3-byte codes, each with one byte behind it.
    auto three_byte_units = [](int units) {
        // Four bytes per unit, and each grows by one in the rewrite. 68 units use up the 68 spare
        // bytes exactly, from 272 to 340 bytes, and 69 need one too many. The filler runs from
        // 0x41 to 0x54, so it never forms part of a start code.
        bytes p;
        for (int i = 0; i < units; ++i)
            p.insert(p.end(), {0, 0, 1, uint8_t(0x41 + i % 20)});
        return p;
    };
    auto four_byte_units = [](int units) {
        bytes p;
        for (int i = 0; i < units; ++i)
            p.insert(p.end(), {0, 0, 0, 1, uint8_t(0x41 + i % 20)});
        return p;
    };
    const bytes sps_pps{0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB};
    // Only H.264 and H.265 video is rewritten; Motion JPEG and audio keep bytes that look like
    // start codes. A payload that already begins with a 4-byte code is left as it is, even with a
    // 3-byte code further on. When the growth does not fit, the whole payload stays as stored,
    // never half rewritten.
    const struct {
        const char *name;
        uint8_t type, codec;
        bytes payload, want;
    } cases[] = {
        {"3-byte codes grow to 4", 'I', 1, sps_pps, {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x68, 0xBB}},
        {"zeros before a unit are dropped", 'P', 9, {0, 0, 1, 0x41, 0xAA, 0, 0, 0, 0, 0, 1, 0x41, 0xBB},
         {0, 0, 0, 1, 0x41, 0xAA, 0, 0, 0, 1, 0x41, 0xBB}},
        {"bytes before the first code are dropped", 'V', 7, {0x99, 0, 0, 1, 0x40, 0x01},
         {0, 0, 0, 1, 0x40, 0x01}},
        {"H.265 codec 10", 'I', 10, {0, 0, 1, 0x40, 0x01}, {0, 0, 0, 1, 0x40, 0x01}},
        {"already 4-byte codes", 'I', 1, {0, 0, 0, 1, 0x65, 0, 0, 1, 0x41}, {0, 0, 0, 1, 0x65, 0, 0, 1, 0x41}},
        {"no code at all", 'I', 1, {0x65, 0x88, 0x99}, {0x65, 0x88, 0x99}},
        {"Motion JPEG", 'I', 4, sps_pps, sps_pps},
        {"audio", 'A', 1, sps_pps, sps_pps},
        {"growth that just fits the spare bytes", 'P', 2, three_byte_units(68), four_byte_units(68)},
        {"growth past the spare bytes is kept as stored", 'P', 2, three_byte_units(69), three_byte_units(69)},
        {"empty payload", 'I', 1, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bytes r = stored(c.type, c.codec, c.payload);
        const yd_frame f = yd_cloud::yd_frame_from_record(r.data(), r.size());
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.type, yd_cloud::frame_event_kind::media);
        EXPECT_EQ(f.size, yd_frame_header::size + c.want.size());
        // The capacity reports just the frame's own bytes, not the zeroed room behind them that is
        // read below.
        EXPECT_EQ(f.capacity, f.size);
        const yd_frame_header h = yd_frame_header::from(f.data());
        // The header's length must follow the rewritten payload: the 10 bytes of sps_pps become
        // 12.
        EXPECT_EQ(h.payload_length(), c.want.size());
        EXPECT_EQ(bytes(f.data() + yd_frame_header::size, f.data() + f.size), c.want);
        // These header bytes must come through the rewrite exactly as the record had them.
        EXPECT_EQ(bytes(f.data() + 4, f.data() + 12), bytes(r.begin() + 4, r.begin() + 12));
        EXPECT_EQ(h.width(), 64);
        // Zeroed bytes behind the payload, up to the payload's own length
        // and the 68 spare bytes.
        const size_t room = c.payload.size() + yd_cloud::record_spare_bytes;
        const bytes tail(f.data() + f.size, f.data() + yd_frame_header::size + room);
        EXPECT_EQ(tail, bytes(room - c.want.size(), 0));
    }
}

TEST(DecoderPayload, RecordsThatAreNoFramesGiveNone)
{
    bytes r = stored('I', 1, {0, 0, 1, 0x65, 0xAA});
    // Each case spoils a copy of one good record with a 5-byte payload. Byte 12 is the low byte of
    // the payload length, so setting it to 6 claims a single byte too many. A length of 0xFFFFFFFF
    // would wrap if the header size were added in 32 bits, and the sum would then look small
    // enough.
    const struct {
        const char *name;
        std::function<void(bytes &)> spoil;
        // How many bytes to claim as available; 0 stands for the whole record.
        size_t cut;
    } cases[] = {
        {"no magic", [](bytes &b) { b[0] = 'X'; }, 0},
        {"a payload longer than the record", [](bytes &b) { b[12] = 6; }, 0},
        {"a length near 4 GiB", [](bytes &b) { std::memset(&b[12], 0xFF, 4); }, 0},
        {"shorter than a header", [](bytes &) {}, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes b = r;
        c.spoil(b);
        const size_t available = c.cut ? c.cut : b.size();
        EXPECT_TRUE(yd_cloud::yd_frame_from_record(b.data(), available).empty());
    }
    // A null pointer is refused even though the size claims 100 bytes.
    EXPECT_TRUE(yd_cloud::yd_frame_from_record(nullptr, 100).empty());
}

// A configuration record goes whole or not at all: never a parameter set's
// length without its bytes (the reader would take the PPS count and length
// for SPS bytes). Room for the payload's own size always holds it.
TEST(DecoderConfigRecord, ARecordIsWholeOrNotMade)
{
    // A capacity of 0 means the room config_record_room() gives for the payload; any other value
    // is the exact buffer size.
    struct c {
        size_t sps_length, capacity;
        bool made;
    };
    // The record takes 11 bytes besides the two parameter sets, and the PPS has 4. An SPS of 1009
    // fills 1024 bytes exactly and 1010 is one too long; 1500 needs 1515, so 1514 fails by one
    // byte.
    const c cases[] = {
        {16, 1024, true},   {1009, 1024, true},  {1010, 1024, false}, {1016, 1024, false},
        {1017, 0, true},    {1500, 0, true},     {1500, 1514, false}, {60000, 0, true},
    };
    for (const c &k : cases) {
        SCOPED_TRACE(k.sps_length);
        bytes payload{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F};
        // Grows the SPS to the wanted length behind its 4-byte start code. The filler 0x11 cannot
        // be taken for a start code, so the SPS ends only where the PPS code begins.
        payload.resize(4 + k.sps_length, 0x11);
        const bytes pps{0x68, 0xEE, 0x3C, 0x80};
        payload.insert(payload.end(), {0, 0, 0, 1});
        payload.insert(payload.end(), pps.begin(), pps.end());
        std::vector<uint8_t> out(k.capacity ? k.capacity : yd_cloud::config_record_room(payload.size()));
        // Goes in as the size of the buffer and comes back as the length of the record, or 0 when
        // none was made.
        size_t length = out.size();
        yd_cloud::build_avc_config_record(payload.data(), payload.size(), out.data(), length);
        if (!k.made) {
            EXPECT_EQ(length, 0u);
            continue;
        }
        // Eight bytes stand before the SPS, the last two being its length; one byte of PPS count
        // and two of PPS length follow it. That makes the 11.
        ASSERT_EQ(length, 11 + k.sps_length + pps.size());
        EXPECT_EQ(out[1], 0x64);
        // The length is stored high byte first: 1500 is 0x05DC, so out[6] is 0x05 and out[7] is
        // 0xDC.
        EXPECT_EQ((size_t(out[6]) << 8) | out[7], k.sps_length);
        EXPECT_EQ(std::memcmp(out.data() + 8, payload.data() + 4, k.sps_length), 0);
        const uint8_t *p = out.data() + 8 + k.sps_length;
        EXPECT_EQ(p[0], 1) << "one PPS";
        EXPECT_EQ((size_t(p[1]) << 8) | p[2], pps.size());
        EXPECT_EQ(bytes(p + 3, p + 3 + pps.size()), pps);
    }
}

} // namespace
