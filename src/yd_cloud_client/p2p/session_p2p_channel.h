#pragma once
// The per-channel state every STUN channel and relay session embeds: the
// channel message framing, the frame cipher under the device's stream key,
// the received media frames (decryption, key-frame wait, the continuity
// check of a resumed stream, hand-over to the stream) and the messages that
// open and steer a stream on the device.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "buffer.h"
#include "io_pool.h"
#include "stream_net_info.h"
#include "yd_frame.h"

namespace yd_cloud {

class stream_net;

// Channel message types.
namespace channel_msg_type {
constexpr uint8_t preview = 1, playback = 2, need_frame = 3, packet_end = 4, file_end = 5, dual_talk = 6,
                  frame_a = 7, frame_b = 8, frame = 9, business_error = 10, relay_end = 11, switch_req = 12,
                  change_ack = 14;
}

constexpr size_t channel_msg_header = 5;

// A whole channel message: type, body length (u32 little-endian), body.
// An empty buffer when the storage cannot be had.
buffer make_channel_msg(uint8_t type, const void *body, size_t length);

// Cuts channel messages out of a byte stream fed in chunks. A message whose
// body is longer than the limit is skipped as its bytes arrive (its length
// still says where the next one starts), so the channel stays in step.
class channel_msg_reader {
public:
    explicit channel_msg_reader(size_t max_body = 8u << 20) : m_max_body(max_body) {}

    struct message {
        uint8_t type = 0;
        std::vector<uint8_t> body;
    };
    // Takes the bytes (copied) and appends every completed message.
    void feed(const uint8_t *p, size_t n, std::vector<message> &out);
    uint64_t skipped() const { return m_skipped; }
    size_t pending() const { return m_head.size() + m_body.size(); }

private:
    size_t m_max_body;
    std::vector<uint8_t> m_head;
    std::vector<uint8_t> m_body;
    uint32_t m_length = 0;
    uint8_t m_type = 0;
    bool m_in_body = false;
    bool m_skipping = false;
    size_t m_skip_left = 0;
    uint64_t m_skipped = 0;
};

// AES-CBC over a 16-byte-aligned region of one frame, without padding. The
// key and the first half of the IV come from the device's stream key, the
// second half of the IV from the frame's time stamp: this is the device
// protocol's cipher (the IV repeats for frames of equal time stamp and the
// frame is not authenticated), kept because the devices require it.
class frame_cipher {
public:
    // `key_length` 16 (AES-128) or 32 (AES-256); a key text under 40 bytes
    // leaves the cipher empty.
    frame_cipher(const std::string &key_text, int key_length, bool encrypt);
    ~frame_cipher();
    frame_cipher(const frame_cipher &) = delete;
    frame_cipher &operator=(const frame_cipher &) = delete;

    bool valid() const { return m_ctx != nullptr; }
    // `length` a non-zero multiple of 16; input and output may be the same.
    bool crypt(const uint8_t *in, size_t length, uint8_t *out, uint64_t time_stamp);

private:
    EVP_CIPHER_CTX *m_ctx = nullptr;
    uint8_t m_iv_head[8] = {};
};

// What a channel needs of the stream object it carries.
class channel_stream {
public:
    virtual ~channel_stream() = default;
    virtual io_context &stream_ctx() = 0;
    // Takes the frame onto the stream's own loop.
    virtual void push_frame(const yd_frame &frame) = 0;
    // Reports a status to the caller (runs on the stream's loop).
    virtual void notify_play_status(const std::string &text, int32_t percent, int32_t code) = 0;
};

struct stream_binding {
    void *stream_handle = nullptr;
    uint32_t conn_id = 0;
    std::shared_ptr<stream_net> net;
    std::shared_ptr<channel_stream> stream;
};

class session_p2p_util {
public:
    session_p2p_util() = default;
    session_p2p_util(const session_p2p_util &) = default;
    session_p2p_util &operator=(const session_p2p_util &) = default;
    // Overwrites the channel's copy of the stream key.
    ~session_p2p_util();

    int32_t bind_stream(const stream_net_info &request, const stream_binding &binding, const std::string &log_name,
                        const std::optional<std::string> &switch_uuid = std::nullopt);
    // A fresh channel drops what comes before the first key frame; a
    // binding with a switch uuid clears the wait again.
    void set_wait_for_key_frame(bool on) { m_wait_for_key_frame = on; }

    // One received media frame (the body of a type 7, 8 or 9 message): 0
    // taken or dropped on purpose, -1 a bad frame (dropped).
    int32_t handle_frame(const uint8_t *body, size_t length);
    // 0, or -30 when an encrypted frame cannot be decrypted.
    int32_t decrypt_frame(yd_frame &frame);
    // The buffer holds one media frame at its read position with at least
    // 5 free bytes before it; on 0 it holds a type 9 message ready to send.
    int32_t build_frame(buffer &buf);
    void handle_output_continus_frame(const yd_frame_header &header);

    // Business messages.
    buffer build_business_req();
    buffer build_need_frame_req() const;
    buffer build_end_req(const std::string &uuid, uint32_t conv) const;
    buffer build_switch_req() const;
    // The "ret" of a business error message (type, length, body), or "empty".
    static std::string get_business_ret(const uint8_t *msg, size_t length);
    void post_play_status(const std::string &text, int32_t code) const;

    // State read by the owners and tests.
    const stream_net_info &request() const { return m_request; }
    resume_info resume() const { return m_request.resume(); }
    const std::string &switch_uuid() const { return m_switch_uuid; }
    const std::string &log_name() const { return m_log_name; }
    void *stream_handle() const { return m_stream_handle; }
    uint32_t conn_id() const { return m_conn_id; }
    const std::shared_ptr<channel_stream> &stream() const { return m_stream; }
    bool wait_for_key_frame() const { return m_wait_for_key_frame; }
    bool first_frame_received() const { return m_first_frame; }
    bool not_check_last() const { return m_not_check_last; }
    int32_t drop_count() const { return m_drop_count; }
    bool continus_report_done() const { return m_report_done; }
    size_t continus_frames() const { return m_first_frames.size(); }

private:
    std::string m_log_name;
    stream_net_info m_request;
    std::shared_ptr<channel_stream> m_stream;
    std::shared_ptr<stream_net> m_net;
    void *m_stream_handle = nullptr;
    uint32_t m_conn_id = 0;
    std::string m_switch_uuid;
    bool m_wait_for_key_frame = false;
    bool m_first_frame = false;
    bool m_not_check_last = true;
    int32_t m_drop_count = 0;
    bool m_wait_logged = false;
    bool m_report_done = false;
    std::vector<yd_frame_header> m_first_frames;
};

} // namespace yd_cloud
