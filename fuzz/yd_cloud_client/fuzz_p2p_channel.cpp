// A device's byte stream on a P2P channel: channel messages cut out of the
// input fed in chunks of the sizes its first byte picks; media frames go to
// a live channel and to resumed playback and download channels (all with a
// stream key, so encrypted frames are decrypted), business errors have
// their text read, and each media body is also framed for sending. Every
// frame a stream receives must be a whole "YDFm" frame in clear, and none
// may come of a key frame or a sound sent in clear (the channels' streams
// are encrypted).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "session_p2p_channel.h"

using namespace yd_cloud;

namespace {

class checking_stream : public channel_stream {
public:
    io_context ctx;
    size_t media = 0;
    io_context &stream_ctx() override { return ctx; }
    void push_frame(const yd_frame &f) override
    {
        if (f.type != frame_event_kind::media)
            return;
        ++media;
        if (f.empty() || f.size < yd_frame_header::size || !yd_frame_header::has_magic(f.data()))
            __builtin_trap();
        const yd_frame_header h = yd_frame_header::from(f.data());
        if (f.size != yd_frame_header::size + h.payload_length())
            __builtin_trap();
        const uint8_t t = h.frame_type();
        if (t == 'B' || t == 'C' || t == 'J' || t == 'K')
            __builtin_trap();
    }
    void notify_play_status(const std::string &, int32_t, int32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = size_t(data[0] % 17) + 1;
    ++data;
    --size;

    auto stream = std::make_shared<checking_stream>();
    stream_binding b;
    b.stream = stream;
    session_p2p_util channels[3];
    const int32_t kinds[3] = {1, 3, 9};
    for (int i = 0; i < 3; ++i) {
        stream_net_info r;
        r.kind = kinds[i];
        r.stream_key = "0123456789abcdef0123456789abcdef01234567";
        r.stream_encryption = {int32_t(i % 2 + 1)};
        r.last_key_frame_time = 1000;
        r.last_video_frame_time = 2000;
        r.last_video_frame_no = 5;
        channels[i].bind_stream(r, b, "fuzz");
    }

    channel_msg_reader reader(1 << 16);
    std::vector<channel_msg_reader::message> msgs;
    for (size_t at = 0; at < size; at += chunk)
        reader.feed(data + at, std::min(chunk, size - at), msgs);
    for (const auto &m : msgs) {
        const uint8_t *body = m.body.empty() ? nullptr : m.body.data();
        if (m.type >= 7 && m.type <= 9) {
            const uint8_t mark = m.body.size() > 4 ? m.body[4] : 0;
            for (auto &c : channels) {
                const size_t before = stream->media;
                c.handle_frame(body, m.body.size());
                if ((mark == 'I' || mark == 'A') && stream->media != before)
                    __builtin_trap();
            }
            buffer out;
            if (out.reserve(5 + m.body.size()) == 0) {
                out.read_pos = out.write_pos = 5;
                out.append(m.body.data(), m.body.size());
                if (channels[0].build_frame(out) == 0 && out.readable() != 5 + m.body.size())
                    __builtin_trap();
            }
        } else if (m.type == 10) {
            const buffer whole = make_channel_msg(m.type, m.body.data(), m.body.size());
            if (session_p2p_util::get_business_ret(whole.read_ptr(), whole.readable()).empty())
                __builtin_trap();
        }
    }
    return 0;
}
