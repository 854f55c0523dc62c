// Channel messages, the frame cipher under the stream key, the frames the
// library sends and the frames it receives from a device.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "log.h"
#include "p2p_frame_util.h"

using namespace yd_cloud;
using namespace p2p_test;

namespace {

// Copies from the read position on, so spare bytes in front of a message are left out of the
// comparison.
bytes msg_bytes(const buffer &b)
{
    return bytes(b.read_ptr(), b.read_ptr() + b.readable());
}

// The body sizes exercise the length field: 300 is 0x012C and needs a second byte, 70000 is
// 0x00011170 and needs a third, and the empty body must still give a complete 5-byte message.
TEST(P2pChannelMsg, MessageIsTypeLittleEndianLengthBody)
{
    const struct {
        uint8_t type;
        std::string body;
    } cases[] = {{1, "{}"}, {9, std::string(300, 'x')}, {14, ""}, {255, std::string(70000, 'y')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        const bytes m = msg_bytes(make_channel_msg(c.type, c.body.data(), c.body.size()));
        ASSERT_EQ(m.size(), 5 + c.body.size());
        EXPECT_EQ(m[0], c.type);
        EXPECT_EQ(rd(m.data() + 1, 4), c.body.size());
        EXPECT_EQ(std::string(m.begin() + 5, m.end()), c.body);
    }
}

// The three messages take 8, 5 and 16 bytes, 29 in all. Chunk 1 cuts at each possible place, chunk
// 5 first ends exactly behind a header, chunk 6 one byte into a body, and the last size hands over
// everything in one call.
TEST(P2pChannelMsg, ReaderCutsMessagesFedInAnyChunks)
{
    bytes stream;
    const std::vector<std::pair<uint8_t, std::string>> sent = {{7, "abc"}, {4, ""}, {10, "{\"ret\":\"x\"}"}};
    for (const auto &s : sent) {
        const bytes m = msg_bytes(make_channel_msg(s.first, s.second.data(), s.second.size()));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    for (size_t chunk : {size_t(1), size_t(2), size_t(5), size_t(6), stream.size()}) {
        SCOPED_TRACE(chunk);
        channel_msg_reader r;
        std::vector<channel_msg_reader::message> got;
        // The last piece is shortened to what is left; 29 bytes in chunks of 6 end with a piece of
        // 5.
        for (size_t at = 0; at < stream.size(); at += chunk)
            r.feed(stream.data() + at, std::min(chunk, stream.size() - at), got);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(got[i].type, sent[i].first);
            EXPECT_EQ(std::string(got[i].body.begin(), got[i].body.end()), sent[i].second);
        }
        // Nothing may be left over: a remainder would be put in front of the next message and
        // shift its header.
        EXPECT_EQ(r.pending(), 0u);
    }
}

TEST(P2pChannelMsg, TruncatedWaitsAndOversizeIsSkippedInStep)
{
    // The limit of 16 applies to the body length; the second half of the test goes beyond it.
    channel_msg_reader r(16);
    std::vector<channel_msg_reader::message> got;
    // Truncated: a header alone, then part of the body: nothing yet.
    const bytes head = {7, 4, 0, 0, 0, 'a', 'b'};
    r.feed(head.data(), head.size(), got);
    EXPECT_TRUE(got.empty());
    // Seven bytes went in and two are pending: once the header is complete, just the body bytes
    // count.
    EXPECT_EQ(r.pending(), 2u);
    const bytes rest = {'c', 'd'};
    r.feed(rest.data(), rest.size(), got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0].body.begin(), got[0].body.end()), "abcd");

    // Oversize: a 20-byte body over a 16-byte limit is skipped; the message
    // after it still comes out whole.
    got.clear();
    bytes s = {8, 20, 0, 0, 0};
    s.insert(s.end(), 20, 0xEE);
    const bytes next = {3, 2, 0, 0, 0, 'o', 'k'};
    s.insert(s.end(), next.begin(), next.end());
    // Feeding single bytes makes the reader carry its skip count over 20 calls. If it lost count,
    // an 0xEE would be read as a message type and the message behind would be lost.
    for (uint8_t b : s)
        r.feed(&b, 1, got);
    // The count is in messages, not bytes: 20 bytes of body are one skip.
    EXPECT_EQ(r.skipped(), 1u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 3);
    EXPECT_EQ(std::string(got[0].body.begin(), got[0].body.end()), "ok");
}

// Both conditions are checked at construction, and an object that failed them must also refuse to
// work: crypt has to give the same answer as valid().
TEST(P2pFrameCipher, SetUpNeedsFortyKeyBytesAndKeyLength16Or32)
{
    const struct {
        size_t key_bytes;
        int key_len;
        bool valid;
    } cases[] = {{40, 16, true}, {40, 32, true}, {64, 32, true}, {39, 16, false}, {40, 24, false}, {40, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key_bytes << "/" << c.key_len);
        frame_cipher f(key_text().substr(0, c.key_bytes), c.key_len, true);
        EXPECT_EQ(f.valid(), c.valid);
        uint8_t block[16] = {};
        // Runs in place on one block with stamp 1, since stamp 0 is refused for a reason of its
        // own and would hide the result of the key check.
        EXPECT_EQ(f.crypt(block, 16, block, 1), c.valid);
    }
}

// Encryption is compared with a separate reference as well as decrypted again. A round trip alone
// would also succeed if both directions built the IV wrongly in the same way.
TEST(P2pFrameCipher, CryptIsCbcUnderKeyWithStampIvAndRejectsBadRegions)
{
    const std::string key = key_text();
    bytes plain(64);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i);
    for (int key_len : {16, 32}) {
        // The middle stamp has eight different bytes, so an IV with its bytes in another order
        // than the reference cannot produce the same output.
        for (uint64_t stamp : {uint64_t(1), uint64_t(0x0102030405060708ull), uint64_t(1700000000123456ull)}) {
            frame_cipher enc(key, key_len, true);
            bytes out(64);
            ASSERT_TRUE(enc.crypt(plain.data(), 64, out.data(), stamp));
            EXPECT_EQ(out, ref_cbc(key, key_len, stamp, plain.data(), 64, true));
            frame_cipher dec(key, key_len, false);
            bytes back(64);
            ASSERT_TRUE(dec.crypt(out.data(), 64, back.data(), stamp));
            EXPECT_EQ(back, plain);
        }
    }
    // Each call below breaks one condition and keeps the others: length 0, length 17 that is no
    // multiple of 16, stamp 0, null input, null output.
    frame_cipher c(key, 16, true);
    bytes buf(32);
    EXPECT_FALSE(c.crypt(buf.data(), 0, buf.data(), 5));
    EXPECT_FALSE(c.crypt(buf.data(), 17, buf.data(), 5));
    EXPECT_FALSE(c.crypt(buf.data(), 16, buf.data(), 0));
    EXPECT_FALSE(c.crypt(nullptr, 16, buf.data(), 5));
    EXPECT_FALSE(c.crypt(buf.data(), 16, nullptr, 5));
}

// The cipher list of a device that sends its stream in clear (its frames
// may still come encrypted: they are decrypted all the same).
const std::vector<int32_t> k_clear_stream;

// A channel bound to a recording stream with the given kind and ciphers.
struct bound_channel {
    // Shared with the binding, so a test can look at what was delivered while the channel still
    // holds the stream.
    std::shared_ptr<recording_stream> stream = std::make_shared<recording_stream>();
    session_p2p_util util;
    explicit bound_channel(int32_t kind = 1, std::vector<int32_t> ciphers = {1}, stream_net_info base = {})
    {
        // Kind, key and cipher list overwrite whatever base holds; base serves to bring in the
        // other fields, such as the play mode and the last frame's time and number.
        base.kind = kind;
        base.stream_key = key_text();
        base.stream_encryption = std::move(ciphers);
        stream_binding b;
        b.conn_id = 77;
        b.stream = stream;
        util.bind_stream(base, b, "chan");
    }
};

// A buffer holding a frame at read position `lead`.
buffer frame_buffer(const bytes &frame, size_t lead)
{
    // The free bytes in front matter because build_frame writes its 5-byte prefix there instead of
    // moving the frame. They are filled with 0xAB so that a change to them shows up.
    buffer b;
    b.reserve(lead + frame.size());
    std::memset(b.data, 0xAB, lead);
    // Both positions move to the end of the lead, so append puts the frame right behind it and
    // reading starts at the frame.
    b.read_pos = b.write_pos = lead;
    b.append(frame.data(), frame.size());
    return b;
}

// Encryption covers the whole 16-byte blocks at the end of the payload and leaves the first
// payload % 16 bytes clear. With 17 bytes, 1 stays clear and 16 are encrypted; with 1000, 8 stay
// clear and 992 are encrypted. The size does not change.
TEST(P2pBuildFrame, TalkFrameBecomesTypeNineMessageWithEncryptedTail)
{
    const struct {
        int32_t cipher;
        size_t payload;
        char mark;
        int key_len;
    } cases[] = {{1, 17, 'B', 16}, {1, 32, 'B', 16}, {2, 1000, 'C', 32}, {2, 16, 'C', 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cipher << "/" << c.payload);
        bound_channel ch(6, {c.cipher});
        const uint64_t stamp = 1700000000000000ull + c.payload;
        const bytes frame = make_frame('A', 1, 9, stamp, c.payload);
        buffer b = frame_buffer(frame, 8);
        ASSERT_EQ(ch.util.build_frame(b), 0);
        // The frame stood at 8 and the prefix takes 5 bytes, so the message starts at 3.
        EXPECT_EQ(b.read_pos, 3u);
        const bytes m = msg_bytes(b);
        ASSERT_EQ(m.size(), 5 + frame.size());
        EXPECT_EQ(m[0], 9);
        EXPECT_EQ(rd(m.data() + 1, 4), 40 + c.payload);
        // Index 5 is where the frame begins behind the prefix, and 4 is its type byte: 'A' becomes
        // 'B' for cipher 1 and 'C' for cipher 2.
        EXPECT_EQ(char(m[5 + 4]), c.mark);
        // The header but its type byte, and the head of the payload, go as they were.
        bytes head_in(frame.begin(), frame.begin() + 40 + long(c.payload % 16));
        bytes head_out(m.begin() + 5, m.begin() + 45 + long(c.payload % 16));
        // The type byte is meant to differ and was checked above, so it is blanked on both sides
        // before the rest is compared.
        head_in[4] = head_out[4] = 0;
        EXPECT_EQ(head_out, head_in);
        // The same offset works in the frame and, with 5 added, in the message. For 1000 payload
        // bytes it is 40 + 8 = 48.
        const size_t off = 40 + c.payload % 16;
        const bytes tail = ref_cbc(key_text(), c.key_len, stamp, frame.data() + off, frame.size() - off, true);
        EXPECT_EQ(bytes(m.begin() + 5 + long(off), m.end()), tail);
    }
}

// Where unchanged is true the refusal has to come before the buffer is touched. For the cases that
// fail on the cipher itself, just the result and the type byte are checked.
TEST(P2pBuildFrame, FailuresLeaveNothingToSend)
{
    const bytes good = make_frame('A', 1, 1, 5000, 32);
    const struct {
        const char *name;
        std::vector<int32_t> ciphers;
        bytes frame;
        size_t lead;
        bool unchanged; // the buffer is left as it was
    } cases[] = {
        {"no cipher", {}, good, 8, true},
        {"frame at read position 3", {1}, good, 3, true},
        {"unknown cipher number", {3}, good, 8, false},
        {"payload under 16 bytes", {1}, make_frame('A', 1, 1, 5000, 10), 8, false},
        {"time stamp 0", {2}, make_frame('A', 1, 1, 0, 32), 8, false},
        {"shorter than a header", {1}, bytes(good.begin(), good.begin() + 30), 8, true},
        {"payload length beyond the buffer", {1}, bytes(good.begin(), good.end() - 1), 8, true},
        // The prefix would announce fewer bytes than go out: the device
        // would read the rest as the start of another message.
        {"bytes after the frame", {1}, [&] {
             // The added bytes look like a complete type 9 message with an empty body, and the
             // frame is still refused.
             bytes b = good;
             b.insert(b.end(), {9, 0, 0, 0, 0});
             return b;
         }(), 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bound_channel ch(6, c.ciphers);
        buffer b = frame_buffer(c.frame, c.lead);
        // Taken from the start of the storage, not from the read position, so the comparison also
        // covers the lead where a prefix would be written.
        const bytes before(b.data, b.data + b.write_pos);
        EXPECT_EQ(ch.util.build_frame(b), -1);
        if (c.unchanged) {
            EXPECT_EQ(b.read_pos, c.lead);
            EXPECT_EQ(bytes(b.data, b.data + b.write_pos), before);
        }
        // Whatever happened, the frame bytes are not marked as encrypted.
        const uint8_t mark = b.data[c.lead + 4];
        EXPECT_TRUE(mark != 'B' && mark != 'C');
    }
}

// A received frame encrypted by the reference the way a device does it.
bytes device_frame(char mark, uint32_t no, uint64_t stamp, size_t payload, const bytes &plain_in = {})
{
    // 'J' and 'K' stand for an encrypted 'I', 'B' and 'C' for an encrypted 'A'. Within each pair
    // the first uses a 16-byte key and the second a 32-byte key.
    const bool key = mark == 'J' || mark == 'K';
    bytes f = make_frame(key ? 'I' : 'A', 1, no, stamp, payload);
    // A caller's own frame must have been made with the same stamp and payload size, because the
    // IV and the encrypted region below come from the arguments and not from its header.
    if (!plain_in.empty())
        f = plain_in;
    const int key_len = (mark == 'B' || mark == 'J') ? 16 : 32;
    // The usual region is the tail in whole blocks: a payload of 200 gives offset 8 and 192 bytes.
    // Under 16 bytes n is 0, so the frame gets an encrypted mark with no encrypted byte, which the
    // failure tests use.
    size_t off = payload % 16, n = payload - off;
    // A key frame of 256 bytes or more has just its first 256 encrypted: with 1000, the remaining
    // 744 stay clear. The limit is inclusive, so at 256 the whole payload is encrypted.
    if (key && payload >= 256) {
        off = 0;
        n = 256;
    }
    if (n) {
        const bytes c = ref_cbc(key_text(), key_len, stamp, f.data() + 40 + off, n, true);
        std::copy(c.begin(), c.end(), f.begin() + 40 + long(off));
    }
    f[4] = uint8_t(mark);
    return f;
}

// The channel is bound with cipher 1, yet 'C' and 'K' frames decrypt too: the key length follows
// from the frame's mark, not from the cipher list. Payload 256 sits on the limit between the two
// key frame regions, while 200 and 33 fall below it.
TEST(P2pDecryptFrame, EachMarkDecryptsItsRegionAndBecomesClear)
{
    const struct {
        char mark;
        size_t payload;
        char clear;
    } cases[] = {{'B', 17, 'A'}, {'C', 48, 'A'}, {'J', 1000, 'I'}, {'K', 256, 'I'}, {'J', 200, 'I'}, {'K', 33, 'I'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mark << "/" << c.payload);
        bound_channel ch;
        const uint64_t stamp = 1600000000000000ull + c.payload;
        const bytes plain = make_frame(c.clear, 1, 4, stamp, c.payload);
        const bytes sent = device_frame(c.mark, 4, stamp, c.payload, plain);
        yd_frame f;
        ASSERT_EQ(f.init_size(sent.size()), 0);
        std::memcpy(f.data(), sent.data(), sent.size());
        f.size = sent.size();
        ASSERT_EQ(ch.util.decrypt_frame(f), 0);
        // Comparing the whole frame also proves that the clear part of the payload was left alone
        // and that the type byte went back to its clear value.
        EXPECT_EQ(bytes(f.data(), f.data() + f.size), plain);
    }
}

// Each failing case breaks one thing: a key one character short, a payload without a whole block,
// or no stamp for the IV. Frames with a clear mark return 0 and keep their bytes.
TEST(P2pDecryptFrame, FailuresGiveMinus30AndClearFramesPass)
{
    const struct {
        const char *name;
        std::string key;
        bytes frame;
        int32_t result;
    } cases[] = {
        {"short key", key_text().substr(0, 39), device_frame('B', 1, 99, 32), -30},
        {"audio under 16 bytes", key_text(), device_frame('C', 1, 99, 15), -30},
        {"stamp 0", key_text(), device_frame('B', 1, 99, 32), -30},
        {"clear audio", key_text(), make_frame('A', 1, 1, 99, 32), 0},
        {"clear key frame", key_text(), make_frame('I', 1, 1, 99, 32), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session_p2p_util u;
        stream_net_info r;
        r.stream_key = c.key;
        // decrypt_frame is called directly and hands its result back in the frame, so a binding
        // with no stream set is enough.
        u.bind_stream(r, stream_binding{}, "chan");
        bytes fr = c.frame;
        // The case is found by its name; if it is renamed in the table, this line must follow, or
        // the frame keeps stamp 99 and decrypts. The stamp is cleared after encryption, in the 8
        // bytes at offset 16.
        if (std::string(c.name) == "stamp 0")
            le(fr, 16, 8, 0);
        yd_frame f;
        ASSERT_EQ(f.init_size(fr.size()), 0);
        std::memcpy(f.data(), fr.data(), fr.size());
        f.size = fr.size();
        EXPECT_EQ(u.decrypt_frame(f), c.result);
        if (c.result == 0) {
            EXPECT_EQ(bytes(f.data(), f.data() + f.size), fr);
        }
    }
}

int32_t feed(bound_channel &ch, const bytes &f)
{
    return ch.util.handle_frame(f.data(), f.size());
}

// All bad frames go through one channel, so each also shows that the one before left nothing
// behind that disturbs the next.
TEST(P2pHandleFrame, BadFramesAreDroppedAndTheChannelGoesOn)
{
    const bytes good = make_frame('I', 1, 1, 1000000, 64);
    bytes wrong_magic = good;
    wrong_magic[1] = 'X';
    bytes oversize = good;
    oversize.push_back(0);
    bytes undersize = good;
    // The payload length is the 4-byte field at offset 12. It now says 80 while 64 bytes follow
    // the header.
    le(undersize, 12, 4, 80);
    const struct {
        const char *name;
        bytes body;
    } cases[] = {
        {"30-byte body", bytes(good.begin(), good.begin() + 30)},
        {"one byte", bytes(1, 'Y')},
        {"body longer than its length field", oversize},
        {"length field beyond the body", undersize},
        {"wrong magic", wrong_magic},
        {"encrypted with a bad region", device_frame('C', 1, 1000000, 12)},
    };
    bound_channel ch(1, k_clear_stream);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(ch, c.body), -1);
        // Not even the type 5 notice may appear: a bad frame must not use it up, as it has to go
        // ahead of the first good one.
        EXPECT_TRUE(ch.stream->frames.empty());
    }
    EXPECT_EQ(ch.util.handle_frame(nullptr, 10), -1);
    EXPECT_EQ(ch.util.handle_frame(good.data(), 0), -1);
    // The next good frame is taken: the notice first, then the frame.
    EXPECT_EQ(feed(ch, good), 0);
    ASSERT_EQ(ch.stream->kinds(), (std::vector<int32_t>{5, 1}));
    EXPECT_TRUE(ch.stream->frames[0].empty());
    EXPECT_EQ(bytes(ch.stream->frames[1].data(), ch.stream->frames[1].data() + good.size()), good);
}

// Without a binding the result is 0 even for null input, where a bound channel returns -1.
TEST(P2pHandleFrame, UnboundChannelIgnoresFrames)
{
    session_p2p_util u;
    const bytes f = make_frame('I', 1, 1, 1000, 8);
    EXPECT_EQ(u.handle_frame(f.data(), f.size()), 0);
    EXPECT_EQ(u.handle_frame(nullptr, 0), 0);
}

// The sizes take both regions through the full path: 1000 has its first 256 bytes encrypted, 17
// its last 16. Media starts at index 1 because the notice is at index 0.
TEST(P2pHandleFrame, EncryptedFramesArriveDecrypted)
{
    bound_channel ch;
    const uint64_t t = 1650000000000000ull;
    const bytes key_plain = make_frame('I', 1, 1, t, 1000);
    const bytes audio_plain = make_frame('A', 1, 2, t + 1, 17);
    ASSERT_EQ(feed(ch, device_frame('J', 1, t, 1000, key_plain)), 0);
    ASSERT_EQ(feed(ch, device_frame('B', 2, t + 1, 17, audio_plain)), 0);
    ASSERT_EQ(ch.stream->media(), 2u);
    EXPECT_EQ(bytes(ch.stream->frames[1].data(), ch.stream->frames[1].data() + key_plain.size()), key_plain);
    EXPECT_EQ(bytes(ch.stream->frames[2].data(), ch.stream->frames[2].data() + audio_plain.size()), audio_plain);
}

// A device that says its stream is encrypted sends its key frames and its
// sound encrypted; the same frames in clear come from somebody without the
// key and never reach the stream, nor do the pictures that build on a
// refused key frame. Predicted and other video frames have no encrypted
// form and pass, and a device that streams in clear is taken as it sends.
TEST(P2pHandleFrame, ClearKeyFramesAndSoundAreRefusedOnAnEncryptedStream)
{
    const uint64_t t = 1650000000000000ull;
    const struct {
        const char *name;
        std::vector<int32_t> ciphers;
        bytes frame;
        int32_t result;
        bool waits; // the stream waits for a key frame afterwards
    } cases[] = {
        {"clear key frame, AES-128 stream", {1}, make_frame('I', 1, 1, t, 64), -1, true},
        {"clear key frame, AES-256 stream", {2}, make_frame('I', 1, 1, t, 64), -1, true},
        {"clear sound", {1}, make_frame('A', 1, 1, t, 64), -1, false},
        {"clear sound, talk stream", {1}, make_frame('A', 1, 1, t, 64), -1, false},
        {"encrypted key frame", {1}, device_frame('J', 1, t, 64), 0, false},
        {"encrypted sound", {2}, device_frame('C', 1, t, 64), 0, false},
        {"predicted frame", {1}, make_frame('P', 1, 1, t, 64), 0, false},
        {"other video frame", {1}, make_frame('V', 1, 1, t, 64), 0, false},
        {"clear key frame, clear stream", k_clear_stream, make_frame('I', 1, 1, t, 64), 0, false},
        {"clear sound, clear stream", k_clear_stream, make_frame('A', 1, 1, t, 64), 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The talk case is picked by the word in its name and bound as kind 6; the others are kind
        // 1.
        bound_channel ch(std::string(c.name).find("talk") != std::string::npos ? 6 : 1, c.ciphers);
        EXPECT_EQ(feed(ch, c.frame), c.result);
        EXPECT_EQ(ch.stream->media(), c.result == 0 ? 1u : 0u);
        // Refused sound starts no wait, since later pictures do not depend on it; a refused key
        // frame does.
        EXPECT_EQ(ch.util.wait_for_key_frame(), c.waits);
        if (c.result == 0)
            continue;
        // The stream goes on with the device's own frames.
        const bytes key = device_frame('J', 2, t + 40, 64);
        const bytes next = make_frame('P', 1, 3, t + 80, 64);
        if (c.waits) {
            // A frame dropped during the wait returns 0, unlike the refused frame before it, which
            // returned -1.
            EXPECT_EQ(feed(ch, make_frame('P', 1, 2, t + 20, 64)), 0);
            EXPECT_EQ(ch.stream->media(), 0u) << "a picture built on the refused key frame";
        }
        EXPECT_EQ(feed(ch, key), 0);
        EXPECT_EQ(feed(ch, next), 0);
        ASSERT_EQ(ch.stream->media(), 2u);
        EXPECT_EQ(ch.stream->frames.back().data()[4], 'P');
    }
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty string and no error, so a test that looks for
    // the absence of a text should also look for one that must be there.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // Goes on one character after each hit, so overlapping matches count separately.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The library logger writing to a file of its own for one test.
struct log_file {
    // The path is the same for each test and the logger is a single instance, so two of these must
    // not be alive at once.
    std::string path = ::testing::TempDir() + "p2p_frames_log.txt";
    log_file()
    {
        // Lines left by an earlier run would spoil the counts and searches, so the file is removed
        // before the logger opens it.
        std::remove(path.c_str());
        log::start(log::instance(), path, 1, 1);
    }
    std::string text()
    {
        // The logger is released before the file is read, so call this after the last step whose
        // lines matter. The destructor releases it once more.
        log::release(log::instance());
        return read_file(path);
    }
    ~log_file()
    {
        log::release(log::instance());
        std::remove(path.c_str());
    }
};

// At 30 bytes the header is incomplete, so the logged frame size is 0. At 103 of 104 bytes the
// header can be read and its payload length, 64, is logged next to the real length.
TEST(P2pHandleFrame, BadFrameLinesShowTheBytesReceivedAndTheLengths)
{
    log_file lf;
    bound_channel ch(1, k_clear_stream);
    const bytes whole = make_frame('I', 1, 1, 1000, 64);
    const struct {
        size_t length;
        std::string line;
    } cases[] = {
        {30, "handle_frame_err, len:30, frame_size:0, got_frame:false"},
        {whole.size() - 1, fmt::format("handle_frame_err, len:{}, frame_size:64, got_frame:false", whole.size() - 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ch.util.handle_frame(whole.data(), c.length), -1);
    const std::string text = lf.text();
    std::string hex30, hex40;
    // hex40 holds just bytes 30 to 39, so the two strings together are the full 40-byte header.
    for (size_t i = 0; i < 40; ++i)
        (i < 30 ? hex30 : hex40) += fmt::format("{:02x}", whole[i]);
    EXPECT_NE(text.find("handle_frame_err, buf:" + hex30 + "\n"), std::string::npos);
    // The line break right after the 40th byte proves that the dump ends with the header and
    // leaves out the payload, although 103 bytes were received.
    EXPECT_NE(text.find("handle_frame_err, buf:" + hex30 + hex40 + "\n"), std::string::npos);
    for (const auto &c : cases)
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
}

TEST(P2pHandleFrame, InvalidVideoStartsAKeyFrameWaitLoggedOnce)
{
    log_file lf;
    bound_channel ch(1, k_clear_stream);
    bytes bad = make_frame('P', 7, 1, 1000000, 32);
    // Offset 43 is the fourth payload byte, the 01 that ends the start code.
    bad[43] = 2; // not 00 00 00 01
    EXPECT_EQ(feed(ch, bad), 0);
    EXPECT_TRUE(ch.util.wait_for_key_frame());
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(feed(ch, make_frame('P', 7, 2 + i, 1000000 + i, 32)), 0);
        // Sound is held back during the wait as well, not just predicted frames.
        EXPECT_EQ(feed(ch, make_frame('A', 1, 2 + i, 1000000 + i, 32)), 0);
    }
    // The notice is held back too; it comes with the key frame that ends the wait.
    EXPECT_TRUE(ch.stream->frames.empty());
    EXPECT_EQ(feed(ch, make_frame('I', 7, 10, 2000000, 32)), 0);
    EXPECT_FALSE(ch.util.wait_for_key_frame());
    EXPECT_EQ(ch.stream->media(), 1u);
    // A second wait logs again.
    EXPECT_EQ(feed(ch, bad), 0);
    EXPECT_EQ(feed(ch, make_frame('P', 7, 11, 2000001, 32)), 0);
    // A video frame of a codec without Annex B is not checked.
    bound_channel mjpeg(1, k_clear_stream);
    // Codec 4 takes the same kind of damage at the same offset, and the frame is delivered.
    bytes jpeg = make_frame('I', 4, 1, 1000, 32);
    jpeg[43] = 9;
    EXPECT_EQ(feed(mjpeg, jpeg), 0);
    EXPECT_EQ(mjpeg.stream->media(), 1u);
    const std::string text = lf.text();
    // Two waits give two lines, although eleven frames were dropped in the first one. The bracket
    // ties the match to the start of the message text.
    EXPECT_EQ(count_of(text, "] wait_for_key_frame"), 2u);
    EXPECT_EQ(count_of(text, "handle_frame_buf_frame_is_invalid"), 2u);
}

// The damaged picture is dropped here as well, but the sound after it gets through at once; on a
// kind 1 stream it would be held back until a key frame.
TEST(P2pHandleFrame, TalkKindsNeverWaitForAKeyFrame)
{
    for (int32_t kind : {6, 7}) {
        bound_channel ch(kind, k_clear_stream);
        bytes bad = make_frame('P', 1, 1, 1000, 32);
        bad[40] = 5;
        EXPECT_EQ(feed(ch, bad), 0);
        EXPECT_EQ(feed(ch, make_frame('A', 1, 2, 1001, 32)), 0);
        EXPECT_EQ(ch.stream->media(), 1u) << kind;
    }
}

// The state that a later resume starts from moves with video. 'V' sets the key frame time just as
// 'I' does, 'P' moves the video time and number alone, and sound, clear or encrypted, moves
// nothing.
TEST(P2pHandleFrame, ContinuityFieldsFollowAcceptedVideoOnly)
{
    bound_channel ch(1, k_clear_stream);
    struct step {
        bytes frame;
        uint8_t type;
        uint64_t key_time, video_time;
        uint32_t no;
    };
    const uint64_t t = 1500000000000000ull;
    const step steps[] = {
        {make_frame('I', 1, 10, t, 16), 'I', t, t, 10},
        {make_frame('P', 1, 11, t + 40, 16), 'P', t, t + 40, 11},
        {make_frame('A', 1, 12, t + 50, 16), 'P', t, t + 40, 11},
        {device_frame('B', 13, t + 60, 32), 'P', t, t + 40, 11},
        {device_frame('C', 14, t + 70, 32), 'P', t, t + 40, 11},
        {make_frame('V', 1, 15, t + 80, 16), 'V', t + 80, t + 80, 15},
    };
    for (const auto &s : steps) {
        ASSERT_EQ(feed(ch, s.frame), 0);
        const resume_info r = ch.util.resume();
        EXPECT_EQ(r.last_frame_type, s.type);
        EXPECT_EQ(r.last_key_frame_time, s.key_time);
        EXPECT_EQ(r.last_video_frame_time, s.video_time);
        EXPECT_EQ(r.last_video_frame_no, s.no);
    }
    EXPECT_EQ(ch.stream->media(), 6u);
}

// The last frame seen was number 100 at time T. Playback needs an 'I' or 'V' strictly past T: a
// 'P' at T+5 and an 'I' at exactly T are both dropped. In play mode 12 time runs down, so T-9 is
// past it. A download by file goes on with a 'P', but number and time must both be higher.
TEST(P2pHandleFrame, ResumedStreamDropsUntilItPassesTheLastFrame)
{
    const uint64_t T = 1500000000000000ull;
    struct sent {
        char type;
        uint32_t no;
        uint64_t t;
    };
    const struct {
        const char *name;
        int32_t kind, play_mode;
        std::vector<sent> frames;
        size_t accepted_from; // index of the first frame taken
    } cases[] = {
        {"playback waits for a later I or V", 3, 1, {{'I', 1, T - 5}, {'P', 2, T + 5}, {'I', 3, T}, {'V', 4, T + 9}}, 3},
        {"reverse playback waits for an earlier one", 3, 12, {{'I', 1, T + 5}, {'P', 2, T - 5}, {'I', 3, T - 9}}, 2},
        {"download by file needs a later number and time", 8, 1, {{'I', 100, T + 5}, {'I', 101, T - 100}, {'P', 101, T + 1}},
         2},
        {"download by time", 9, 1, {{'A', 200, T + 5}, {'P', 101, T + 1}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stream_net_info r;
        r.play_mode = c.play_mode;
        r.last_key_frame_time = T - 100;
        r.last_video_frame_time = T;
        r.last_video_frame_no = 100;
        r.last_frame_type = 'P';
        bound_channel ch(c.kind, k_clear_stream, r);
        // The check has to be on after binding, otherwise the drops below would prove nothing.
        EXPECT_FALSE(ch.util.not_check_last());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const sent &s = c.frames[i];
            ASSERT_EQ(feed(ch, make_frame(s.type, 1, s.no, s.t, 16)), 0);
            // Dropped frames return 0 too, so the count of delivered media is what tells them from
            // accepted ones.
            EXPECT_EQ(ch.stream->media(), i >= c.accepted_from ? i - c.accepted_from + 1 : 0u) << i;
        }
        EXPECT_EQ(ch.util.drop_count(), int32_t(c.accepted_from));
        // The first accepted frame turns the check off; frames after it are no longer compared
        // with the old position.
        EXPECT_TRUE(ch.util.not_check_last());
        // The first-frame notice went ahead of everything.
        ASSERT_FALSE(ch.stream->frames.empty());
        EXPECT_EQ(ch.stream->frames.front().type, 5);
    }
}

// The 'P' frame has number 1 and time 1, both behind the stored 3 and 2, so its arrival proves
// that no comparison took place.
TEST(P2pHandleFrame, LiveAndSwitchedBindingsSkipTheCheck)
{
    stream_net_info r;
    r.last_key_frame_time = 1;
    r.last_video_frame_time = 2;
    r.last_video_frame_no = 3;
    bound_channel live(1, {1}, r);
    EXPECT_TRUE(live.util.not_check_last());
    EXPECT_EQ(feed(live, make_frame('P', 1, 1, 1, 16)), 0);
    EXPECT_EQ(live.stream->media(), 1u);

    // Taking a stream over from a relay resets the fields: nothing is checked.
    bound_channel remote(3, {1}, r);
    // The same fields under kind 3 do turn the check on, which shows that the rebinding below is
    // what turns it off.
    EXPECT_FALSE(remote.util.not_check_last());
    stream_binding b;
    b.stream = remote.stream;
    stream_net_info sw = r;
    sw.kind = 3;
    remote.util.bind_stream(sw, b, "chan", std::string("relay-uuid"));
    EXPECT_TRUE(remote.util.not_check_last());
    EXPECT_EQ(remote.util.switch_uuid(), "relay-uuid");
    EXPECT_EQ(remote.util.resume().last_video_frame_no, 0u);
    // The reset type is the character '0', not a zero byte.
    EXPECT_EQ(remote.util.resume().last_frame_type, '0');
    EXPECT_EQ(feed(remote, make_frame('P', 1, 1, 1, 16)), 0);
    EXPECT_EQ(remote.stream->media(), 1u);
}

// Of 16 frames, 11 are video and the report stops at the tenth, frame 14. Where a sound frame lies
// between two pictures the gap is 80, otherwise 40; the first picture has none before it and shows
// 0.
TEST(P2pHandleFrame, FirstFramesReportCountsTenVideoFrames)
{
    log_file lf;
    bound_channel ch(1, k_clear_stream);
    for (uint32_t i = 0; i < 16; ++i) {
        const char type = i % 3 == 0 ? 'I' : (i % 3 == 1 ? 'A' : 'P');
        ASSERT_EQ(feed(ch, make_frame(type, 1, i, 1000 + i, 16, 5000 + 40 * i)), 0);
    }
    EXPECT_TRUE(ch.util.continus_report_done());
    EXPECT_EQ(ch.util.continus_frames(), 10u);
    const std::string text = lf.text();
    EXPECT_EQ(count_of(text, "continus_frame:I, P, I, P, I, P, I, P, I, P---0, 80, 40, 80, 40, 80, 40, 80, 40, 80"),
              1u);
}

// The simulator's device peer writes its frames from the wire layout alone;
// what it sends must come out of a channel decrypted and whole.
TEST(P2pHandleFrame, DevicePeerFramesArriveDecrypted)
{
    std::string key_hex;
    for (char c : key_text())
        key_hex += fmt::format("{:02x}", uint8_t(c));
    const struct {
        char mark;
        size_t payload;
        char clear;
    } cases[] = {{'J', 1000, 'I'}, {'K', 100, 'I'}, {'B', 17, 'A'}, {'C', 64, 'A'}, {'P', 20, 'P'}};
    // The channel and the reader serve all cases, so each message must be consumed completely
    // before the next one starts.
    bound_channel ch;
    channel_msg_reader reader;
    uint32_t no = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mark);
        const uint64_t stamp = 1700000000000000ull + no;
        const bytes plain = make_frame(c.clear, 1, no, stamp, c.payload);
        std::string payload_hex;
        // Just the payload is handed over, in clear; the peer builds the header from the other
        // arguments and does the encryption itself.
        for (size_t i = 40; i < plain.size(); ++i)
            payload_hex += fmt::format("{:02x}", plain[i]);
        const std::string cmd = fmt::format("/usr/bin/python3 '{}' frame {} {} {} {} {}", YDFRAME_PEER, key_hex, c.mark, no,
                                            stamp, payload_hex);
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;)
            out.append(chunk, n);
        // A script that fails ends the test here with its command line, before its output is taken
        // for a frame.
        ASSERT_EQ(pclose(p), 0) << cmd;
        // A line end is not part of the hex text, which is read two digits at a time below.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        bytes wire;
        for (size_t i = 0; i + 1 < out.size(); i += 2)
            wire.push_back(uint8_t(std::stoi(out.substr(i, 2), nullptr, 16)));
        std::vector<channel_msg_reader::message> msgs;
        reader.feed(wire.data(), wire.size(), msgs);
        ASSERT_EQ(msgs.size(), 1u);
        // Frames from the device travel as message type 7; those built for sending use type 9.
        EXPECT_EQ(msgs[0].type, 7);
        const size_t before = ch.stream->media();
        ASSERT_EQ(ch.util.handle_frame(msgs[0].body.data(), msgs[0].body.size()), 0);
        ASSERT_EQ(ch.stream->media(), before + 1);
        // The last entry is used because the notice stands in front of the first frame and shifts
        // the index.
        const yd_frame &got = ch.stream->frames.back();
        EXPECT_EQ(bytes(got.data(), got.data() + got.size), plain);
        ++no;
    }
}

// Drives the paths that handle the key and log a failure: a received key frame with stamp 0, sound
// with no whole block, and an outgoing frame with stamp 0.
TEST(P2pHandleFrame, KeysNeverReachTheLog)
{
    log_file lf;
    {
        // The inner block ends the channel before the log is read, so anything it writes while
        // being destroyed is searched too.
        bound_channel ch(6, {2});
        feed(ch, device_frame('K', 1, 0, 300));
        feed(ch, device_frame('B', 1, 5, 8));
        buffer b = frame_buffer(make_frame('A', 1, 1, 0, 32), 8);
        ch.util.build_frame(b);
        ch.util.build_business_req();
    }
    const std::string text = lf.text();
    // These two lines prove that the log was written and that both failures happened; with an
    // empty log the searches for the key would succeed without meaning anything.
    EXPECT_NE(text.find("decrypt_frame_failed"), std::string::npos);
    EXPECT_NE(text.find("crypto_frame_failed"), std::string::npos);
    EXPECT_EQ(text.find("KEYTEXT"), std::string::npos);
    // The key could also appear in a hex dump, where the text search would miss it, so its first 8
    // characters are looked for in that form.
    std::string hex;
    for (char c : key_text().substr(0, 8))
        hex += fmt::format("{:02x}", uint8_t(c));
    EXPECT_EQ(text.find(hex), std::string::npos);
}

} // namespace
