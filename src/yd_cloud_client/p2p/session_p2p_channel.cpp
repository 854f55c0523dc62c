#include "session_p2p_channel.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <openssl/crypto.h>

#include "json_util.h"
#include "log.h"

namespace yd_cloud {

namespace {

void put_u32le(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get_u32le(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string hex40(const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    n = std::min<size_t>(n, yd_frame_header::size);
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

bool is_annexb_codec(uint8_t c)
{
    return c == 1 || c == 2 || c == 7 || c == 8 || c == 9 || c == 10;
}

bool is_video_type(uint8_t c)
{
    return c == 'I' || c == 'P' || c == 'V';
}

std::string compact_json(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["commentStyle"] = "None";
    return Json::writeString(b, v);
}

// Crypts the region of a frame's payload that the cipher covers; false
// when the region is empty or the cipher fails.
bool crypt_frame(uint8_t *frame, size_t payload_length, size_t region_offset, size_t region_length,
                 const std::string &key_text, int key_length, bool encrypt)
{
    frame_cipher cipher(key_text, key_length, encrypt);
    uint8_t *payload = frame + yd_frame_header::size;
    const uint64_t stamp = yd_frame_header::get(frame, yd_frame_header::off_absolute_time, 8);
    if (region_offset + region_length > payload_length)
        return false;
    return cipher.crypt(payload + region_offset, region_length, payload + region_offset, stamp);
}

} // namespace

buffer make_channel_msg(uint8_t type, const void *body, size_t length)
{
    buffer out;
    if (length > 0xFFFFFFFFu || out.reserve(channel_msg_header + length) != 0)
        return out;
    uint8_t *p = out.write_ptr();
    p[0] = type;
    put_u32le(p + 1, uint32_t(length));
    if (length)
        std::memcpy(p + channel_msg_header, body, length);
    out.write_pos += channel_msg_header + length;
    return out;
}

void channel_msg_reader::feed(const uint8_t *p, size_t n, std::vector<message> &out)
{
    while (n > 0) {
        if (m_skipping) {
            const size_t k = std::min(n, m_skip_left);
            p += k;
            n -= k;
            m_skip_left -= k;
            if (m_skip_left == 0)
                m_skipping = false;
            continue;
        }
        if (!m_in_body) {
            const size_t k = std::min(n, channel_msg_header - m_head.size());
            m_head.insert(m_head.end(), p, p + k);
            p += k;
            n -= k;
            if (m_head.size() < channel_msg_header)
                break;
            m_type = m_head[0];
            m_length = get_u32le(m_head.data() + 1);
            m_head.clear();
            if (m_length > m_max_body) {
                ++m_skipped;
                m_skipping = m_length > 0;
                m_skip_left = m_length;
                continue;
            }
            m_in_body = true;
            m_body.clear();
            m_body.reserve(m_length);
        }
        const size_t k = std::min(n, size_t(m_length) - m_body.size());
        m_body.insert(m_body.end(), p, p + k);
        p += k;
        n -= k;
        if (m_body.size() == m_length) {
            message m;
            m.type = m_type;
            m.body.swap(m_body);
            out.push_back(std::move(m));
            m_in_body = false;
        }
    }
}

frame_cipher::frame_cipher(const std::string &key_text, int key_length, bool encrypt)
{
    if (key_text.size() < 40 || (key_length != 16 && key_length != 32))
        return;
    std::memcpy(m_iv_head, key_text.data() + 32, 8);
    uint8_t key[32];
    std::memcpy(key, key_text.data(), 32);
    const EVP_CIPHER *kind = key_length == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    const bool ok = ctx && EVP_CipherInit_ex(ctx, kind, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
                    EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, -1) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        EVP_CIPHER_CTX_free(ctx);
        OPENSSL_cleanse(m_iv_head, sizeof m_iv_head);
        return;
    }
    m_ctx = ctx;
}

frame_cipher::~frame_cipher()
{
    EVP_CIPHER_CTX_free(m_ctx);
    OPENSSL_cleanse(m_iv_head, sizeof m_iv_head);
}

bool frame_cipher::crypt(const uint8_t *in, size_t length, uint8_t *out, uint64_t time_stamp)
{
    if (!m_ctx || !in || !out || length == 0 || length % 16 != 0 || length > 0x7FFFFFF0u || time_stamp == 0)
        return false;
    uint8_t iv[16];
    std::memcpy(iv, m_iv_head, 8);
    yd_frame_header::put(iv, 8, 8, time_stamp);
    if (EVP_CipherInit_ex(m_ctx, nullptr, nullptr, nullptr, iv, -1) != 1)
        return false;
    int n = 0;
    if (EVP_CipherUpdate(m_ctx, out, &n, in, int(length)) != 1 || size_t(n) != length)
        return false;
    int tail = 0;
    return EVP_CipherFinal_ex(m_ctx, out + n, &tail) == 1 && tail == 0;
}

session_p2p_util::~session_p2p_util()
{
    if (!m_request.stream_key.empty())
        OPENSSL_cleanse(&m_request.stream_key[0], m_request.stream_key.size());
}

int32_t session_p2p_util::bind_stream(const stream_net_info &request, const stream_binding &binding,
                                      const std::string &log_name, const std::optional<std::string> &switch_uuid)
{
    m_log_name = log_name;
    m_first_frames.reserve(10);
    if (!m_request.stream_key.empty())
        OPENSSL_cleanse(&m_request.stream_key[0], m_request.stream_key.size());
    m_request = request;
    if (switch_uuid) {
        m_switch_uuid = *switch_uuid;
        m_request.last_frame_type = '0';
        m_request.last_key_frame_time = 0;
        m_request.last_video_frame_time = 0;
        m_request.last_video_frame_no = 0;
        m_wait_for_key_frame = false;
    }
    const int32_t k = m_request.kind;
    m_not_check_last = !((k == 3 || k == 8 || k == 9) && m_request.last_video_frame_no != 0 &&
                         m_request.last_key_frame_time != 0);
    m_stream = binding.stream;
    m_net = binding.net;
    m_stream_handle = binding.stream_handle;
    m_conn_id = binding.conn_id;
    return 0;
}

int32_t session_p2p_util::decrypt_frame(yd_frame &frame)
{
    if (frame.empty() || frame.size < yd_frame_header::size)
        return -30;
    uint8_t *p = frame.data();
    const uint8_t mark = p[yd_frame_header::off_frame_type];
    const size_t plen = yd_frame_header::get(p, yd_frame_header::off_payload_length, 4);
    if (mark != 'B' && mark != 'C' && mark != 'J' && mark != 'K')
        return 0;
    if (plen > frame.size - yd_frame_header::size)
        return -30;
    const int key_length = (mark == 'B' || mark == 'J') ? 16 : 32;
    size_t offset = plen % 16;
    size_t region = plen - offset;
    if ((mark == 'J' || mark == 'K') && plen >= 256) {
        offset = 0;
        region = 256;
    }
    if (!crypt_frame(p, plen, offset, region, m_request.stream_key, key_length, false)) {
        YDC_ERROR(p2p, "[{}] <decrypt_frame>, decrypt_frame_failed type:{}, size:{}", m_log_name, char(mark), plen);
        return -30;
    }
    p[yd_frame_header::off_frame_type] = (mark == 'B' || mark == 'C') ? 'A' : 'I';
    return 0;
}

int32_t session_p2p_util::build_frame(buffer &buf)
{
    if (m_request.stream_encryption.empty()) {
        YDC_ERROR(play, "[{}] <build_frame>, stream_encrypt_is_empty", m_log_name);
        return -1;
    }
    if (buf.read_pos < channel_msg_header || buf.write_pos > buf.capacity || buf.read_pos > buf.write_pos) {
        YDC_ERROR(play, "[{}] <build_frame>, crypto_header", m_log_name);
        return -1;
    }
    // The frame must be whole before its length goes into the prefix, and
    // nothing may follow it: the whole buffer goes out, and the device would
    // read any further bytes as the start of another message.
    const size_t avail = buf.readable();
    const uint8_t *frame_in = buf.read_ptr();
    const size_t plen = avail >= yd_frame_header::size
                            ? yd_frame_header::get(frame_in, yd_frame_header::off_payload_length, 4)
                            : 0;
    if (avail < yd_frame_header::size || plen != avail - yd_frame_header::size ||
        plen > 0xFFFFFFFFu - yd_frame_header::size) {
        YDC_ERROR(play, "[{}] <build_frame>, frame_length_err, len:{}", m_log_name, avail);
        return -1;
    }
    buf.read_pos -= channel_msg_header;
    uint8_t *msg = buf.data + buf.read_pos;
    msg[0] = channel_msg_type::frame;
    put_u32le(msg + 1, uint32_t(yd_frame_header::size + plen));
    uint8_t *frame = msg + channel_msg_header;
    int key_length = 0;
    uint8_t mark = 0;
    switch (m_request.stream_encryption.front()) {
    case 1:
        key_length = 16;
        mark = 'B';
        break;
    case 2:
        key_length = 32;
        mark = 'C';
        break;
    default:
        YDC_ERROR(play, "[{}] <build_frame>, not_found_stream_encrypt_type", m_log_name);
        return -1;
    }
    const size_t offset = plen % 16;
    if (!crypt_frame(frame, plen, offset, plen - offset, m_request.stream_key, key_length, true)) {
        YDC_ERROR(play, "[{}] <build_frame>, crypto_frame_failed", m_log_name);
        return -1;
    }
    frame[yd_frame_header::off_frame_type] = mark;
    return 0;
}

void session_p2p_util::handle_output_continus_frame(const yd_frame_header &header)
{
    if (m_report_done || header.is_audio())
        return;
    m_first_frames.push_back(header);
    if (m_first_frames.size() < 10)
        return;
    std::string types, gaps;
    uint64_t prev = 0;
    for (size_t i = 0; i < m_first_frames.size(); ++i) {
        const yd_frame_header &h = m_first_frames[i];
        if (i) {
            types += ", ";
            gaps += ", ";
        }
        types.push_back(char(h.frame_type()));
        const uint64_t t = h.time_stamp();
        gaps += std::to_string(i ? int64_t(t - prev) : 0);
        prev = t;
    }
    YDC_INFO(p2p, "[{}] continus_frame:{}---{}", m_log_name, types, gaps);
    m_report_done = true;
}

int32_t session_p2p_util::handle_frame(const uint8_t *body, size_t length)
{
    try {
        if (!m_stream)
            return 0;
        if (!body || length == 0) {
            YDC_ERROR(p2p, "[{}] handle_frame_msg_or_length_is_0", m_log_name);
            return -1;
        }
        const uint8_t mark = length > yd_frame_header::off_frame_type ? body[yd_frame_header::off_frame_type] : 0;
        const bool key = mark == 'I' || mark == 'J' || mark == 'K';
        if (m_request.kind == 6 || m_request.kind == 7)
            m_wait_for_key_frame = false;
        // A device that encrypts its stream sends its key frames and its
        // sound encrypted: such a frame in clear was made by somebody
        // without the key (a peer posing as the device). Its pictures must
        // not show as the camera's, nor the pictures built on it.
        if (!m_request.stream_encryption.empty() && (mark == 'I' || mark == 'A')) {
            if (mark == 'I')
                m_wait_for_key_frame = true;
            YDC_WARN(p2p, "[{}] handle_frame_clear_on_encrypted_stream, type:{}, len:{}", m_log_name, char(mark),
                     length);
            return -1;
        }
        if (m_wait_for_key_frame && !key) {
            if (!m_wait_logged) {
                YDC_WARN(p2p, "[{}] wait_for_key_frame", m_log_name);
                m_wait_logged = true;
            }
            return 0;
        }
        const size_t plen = length >= yd_frame_header::size
                                ? yd_frame_header::get(body, yd_frame_header::off_payload_length, 4)
                                : 0;
        yd_frame frame;
        bool got = false;
        // A body that is not a "YDFm" frame would reach the decoder as garbage.
        bool ok = length >= yd_frame_header::size && length == yd_frame_header::size + plen &&
                  yd_frame_header::has_magic(body);
        if (ok) {
            got = frame.init_size(length) == 0;
            if (got) {
                std::memcpy(frame.data(), body, length);
                frame.size = length;
            }
            ok = got && decrypt_frame(frame) == 0;
        }
        if (!ok) {
            YDC_ERROR(p2p, "[{}] handle_frame_err, buf:{}", m_log_name, hex40(body, length));
            YDC_ERROR(p2p, "[{}] handle_frame_err, len:{}, frame_size:{}, got_frame:{}", m_log_name, length, plen,
                      got);
            return -1;
        }
        const yd_frame_header h = yd_frame_header::from(frame.data());
        const uint8_t c = h.frame_type();
        const uint8_t *payload = frame.data() + yd_frame_header::size;
        if (is_video_type(c) && is_annexb_codec(h.codec()) &&
            (plen < 4 || payload[0] != 0 || payload[1] != 0 || payload[2] != 0 || payload[3] != 1)) {
            m_wait_for_key_frame = true;
            YDC_WARN(p2p, "[{}] handle_frame_buf_frame_is_invalid", m_log_name);
            return 0;
        }
        m_wait_for_key_frame = false;
        const uint64_t t = h.absolute_time();
        const uint32_t no = h.sequence();
        stream_net_info &r = m_request;
        if (!m_first_frame) {
            m_first_frame = true;
            yd_frame notice;
            notice.type = frame_event_kind::first_data;
            m_stream->push_frame(notice);
            YDC_INFO(p2p, "[{}] recv_first_frame, cur_type:{}, cur_time:{}, cur_no:{}, last_time:{}, not_check_last:{}",
                     m_log_name, char(c), usec_to_time_string(int64_t(t)), no,
                     m_not_check_last ? std::string("empty") : usec_to_time_string(int64_t(r.last_video_frame_time)),
                     m_not_check_last);
        }
        if (!m_not_check_last) {
            ++m_drop_count;
            bool accept = false;
            if (r.last_video_frame_no == 0 || r.last_video_frame_time == 0) {
                accept = true;
            } else if (r.kind == 8 || r.kind == 9) {
                accept = is_video_type(c) && no > r.last_video_frame_no && t > r.last_key_frame_time;
            } else if (r.kind == 3) {
                const bool reverse = r.play_mode >= 12 && r.play_mode <= 16;
                accept = (c == 'I' || c == 'V') &&
                         (reverse ? t < r.last_video_frame_time : t > r.last_video_frame_time);
            } else {
                m_wait_logged = false;
                YDC_ERROR(p2p, "[{}] <handle_frame> err, need check last frame but type is not right", m_log_name);
                return -1;
            }
            m_wait_logged = false;
            if (!accept)
                return 0;
            --m_drop_count;
            m_not_check_last = true;
            YDC_INFO(p2p,
                     "[{}] recv_first_frame, cur_type:{}, cur_time:{}, cur_no:{}, last_type:{}, last_time:{}, "
                     "last_no:{}, drop:{}",
                     m_log_name, char(c), usec_to_time_string(int64_t(t)), no, char(r.last_frame_type),
                     usec_to_time_string(int64_t(r.last_video_frame_time)), r.last_video_frame_no, m_drop_count);
        }
        m_wait_logged = false;
        if (c != 'A') {
            if (c != 'P')
                r.last_key_frame_time = t;
            r.last_frame_type = c;
            r.last_video_frame_time = t;
            r.last_video_frame_no = no;
        }
        handle_output_continus_frame(h);
        m_stream->push_frame(frame);
        return 0;
    } catch (const std::exception &e) {
        YDC_ERROR(p2p, "[{}] handle_frame_err, exception:{}", m_log_name, e.what());
        return -1;
    }
}

buffer session_p2p_util::build_business_req()
{
    stream_net_info &r = m_request;
    const int32_t k = r.kind;
    const bool timed = k == 3 || k == 8 || k == 9;
    if (timed && r.last_key_frame_time != 0) {
        const std::string text = usec_to_time_string(int64_t(r.last_key_frame_time));
        if (!text.empty()) {
            YDC_INFO(p2p, "[{}] change_form_{}_to_{}", m_log_name, r.begin_time, text);
            r.begin_time = text;
        }
    }
    Json::Value root(Json::objectValue);
    uint8_t type = 0;
    const Json::Value channel(Json::UInt(uint32_t(r.channel)));
    switch (k) {
    case 1:
        type = channel_msg_type::preview;
        root["msg"] = "preview";
        break;
    case 3:
        type = channel_msg_type::playback;
        root["msg"] = "playback";
        break;
    case 8:
    case 9:
        type = channel_msg_type::playback;
        root["msg"] = "download";
        break;
    case 6:
    case 7:
        type = channel_msg_type::dual_talk;
        root["msg"] = "dualtalk";
        break;
    default:
        return buffer();
    }
    root["uid"] = r.uid;
    if (k == 1 || timed || k == 7 || (k == 6 && r.talk_mode == "analogue audio"))
        root["channel"] = channel;
    if (k == 1 || timed)
        root["stream_type"] = r.stream_type;
    if (timed) {
        root["start_time"] = r.begin_time;
        root["end_time"] = r.end_time;
        root["record_type"] = r.record_type;
        root["need_frame_num"] = 200;
        root["play_speed"] = play_mode_name(r.play_mode);
        YDC_INFO(p2p, "[{}] type:{}, ch:{}, stream_type:{}, speed:{}, start:{}, end:{}, record_type:{}", m_log_name,
                 stream_kind_name(k), r.channel, r.stream_type, play_mode_name(r.play_mode), r.begin_time, r.end_time,
                 compact_json(r.record_type));
    }
    if (k == 8) {
        root["record_id"] = r.record_id;
        root["disk_event_id"] = r.disk_event_id;
    }
    if (k == 6 || k == 7)
        root["talk mode"] = r.talk_mode;
    root["msg_id"] = r.msg_id;
    const std::string text = write_json(root);
    return make_channel_msg(type, text.data(), text.size());
}

buffer session_p2p_util::build_need_frame_req() const
{
    Json::Value root(Json::objectValue);
    root["need_frame_num"] = 200;
    const std::string text = write_json(root);
    return make_channel_msg(channel_msg_type::need_frame, text.data(), text.size());
}

buffer session_p2p_util::build_end_req(const std::string &uuid, uint32_t conv) const
{
    Json::Value root(Json::objectValue);
    root["uuid"] = uuid;
    root["conv"] = Json::UInt(conv);
    const std::string text = write_json(root);
    return make_channel_msg(channel_msg_type::relay_end, text.data(), text.size());
}

buffer session_p2p_util::build_switch_req() const
{
    Json::Value root(Json::objectValue);
    root["uuid"] = m_switch_uuid;
    const std::string text = write_json(root);
    return make_channel_msg(channel_msg_type::switch_req, text.data(), text.size());
}

std::string session_p2p_util::get_business_ret(const uint8_t *msg, size_t length)
{
    if (!msg || length < channel_msg_header)
        return "empty";
    const uint32_t body = get_u32le(msg + 1);
    if (body == 0 || body > length - channel_msg_header)
        return "empty";
    Json::Value root;
    if (!parse_json(reinterpret_cast<const char *>(msg + channel_msg_header), body, &root) || !root.isObject())
        return "empty";
    const std::string ret = json_text(root["ret"]);
    return ret.empty() ? "empty" : ret;
}

void session_p2p_util::post_play_status(const std::string &text, int32_t code) const
{
    std::shared_ptr<channel_stream> s = m_stream;
    if (!s)
        return;
    s->stream_ctx().post_fn([s, text, code]() {
        try {
            if (code == 1)
                s->notify_play_status("connecting", -1, 0);
            else if (code == 2)
                s->notify_play_status("success", -1, 0);
            else if (code == 3)
                s->notify_play_status("close", -1, 0);
            s->notify_play_status(text, -1, code);
        } catch (const std::exception &e) {
            YDC_ERROR(play, "<post_play_status>, exception:{}", e.what());
        }
    });
}

} // namespace yd_cloud
