#include "decoder_base.h"

#include <cstring>

#include "decoder_ffmpeg.h"
#include "log.h"

namespace yd_cloud {

namespace {

bool start_code_at(const uint8_t *p, size_t n, size_t i)
{
    return i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1;
}

size_t next_start_code(const uint8_t *p, size_t n, size_t from)
{
    for (size_t i = from; i + 4 <= n; ++i)
        if (start_code_at(p, n, i))
            return i;
    return n;
}

// Codec bytes whose payloads are NAL units behind start codes.
bool nal_codec(uint8_t c)
{
    return frame_codec::is_h264(c) || frame_codec::is_h265(c);
}

bool video_type(uint8_t t)
{
    return t == yd_frame_header::type_key || t == yd_frame_header::type_other ||
           t == yd_frame_header::type_virtual_key;
}

struct unit_span {
    size_t begin, end;
};

// The NAL units behind 3- or 4-byte start codes, without the zero bytes in
// front of each code.
std::vector<unit_span> split_any_start_codes(const uint8_t *p, size_t n)
{
    std::vector<size_t> codes; // first byte after each code
    std::vector<size_t> code_begin;
    for (size_t i = 0; i + 3 <= n; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            size_t b = i;
            while (b > 0 && p[b - 1] == 0 && (code_begin.empty() || b - 1 >= codes.back()))
                --b;
            code_begin.push_back(b);
            codes.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<unit_span> units;
    for (size_t k = 0; k < codes.size(); ++k) {
        const size_t end = k + 1 < codes.size() ? code_begin[k + 1] : n;
        if (end > codes[k])
            units.push_back({codes[k], end});
    }
    return units;
}

} // namespace

std::mutex &codec_open_lock()
{
    static std::mutex lock;
    return lock;
}

decoder_base::decoder_base(int32_t mode) : m_mode(mode)
{
    m_log_prefix = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), "empty", m_name);
    YDC_INFO(play, "[{}] create", m_log_prefix);
}

void decoder_base::set_did(const std::string &did)
{
    if (did.empty() || did == "empty")
        return;
    m_log_prefix = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), did, m_name);
}

void decode_slot::set_did(const std::string &did)
{
    if (did.empty() || did == "empty")
        return;
    m_did = did;
    if (m_decoder)
        m_decoder->set_did(did);
}

decoder_base::~decoder_base()
{
    YDC_INFO(play, "[{}] destroy", m_log_prefix);
}

int decode_slot::decode(yd_frame &frame, yd_picture &out)
{
    if (frame.empty() || frame.size < yd_frame_header::size)
        return decode_result::frame_lost;
    const yd_frame_header h = yd_frame_header::from(frame.data());
    const int32_t number = static_cast<int32_t>(h.sequence());
    if (h.frame_type() == yd_frame_header::type_other &&
        static_cast<uint32_t>(number) - static_cast<uint32_t>(m_last_frame_number) != 1)
        return decode_result::gap_dropped;
    const auto width = static_cast<int16_t>(h.width()), height = static_cast<int16_t>(h.height());
    if (!m_decoder || h.codec() != m_last_codec || width != m_last_width || height != m_last_height) {
        m_last_codec = h.codec();
        m_last_width = width;
        m_last_height = height;
        // Made before the old one goes, so the two are never the same object.
        std::unique_ptr<decoder_base> next(new (std::nothrow) decoder_ffmpeg(m_mode));
        if (next)
            next->set_did(m_did);
        m_decoder = std::move(next);
    }
    if (!m_decoder)
        return decode_result::unusable;
    const int r = m_decoder->decode(frame, out);
    if (r == decode_result::picture || r == decode_result::no_picture_yet)
        m_last_frame_number = number;
    return r;
}

std::vector<size_t> start_codes_to_lengths(uint8_t *p, size_t n)
{
    std::vector<size_t> prefixes;
    size_t pos = next_start_code(p, n, 0);
    while (pos < n) {
        while (pos < n && p[pos] == 0)
            ++pos;
        if (pos >= n)
            break;
        ++pos; // the 01 closing the code
        const size_t next = next_start_code(p, n, pos);
        const auto len = static_cast<uint32_t>(next - pos);
        const size_t at = pos - 4;
        p[at] = static_cast<uint8_t>(len >> 24);
        p[at + 1] = static_cast<uint8_t>(len >> 16);
        p[at + 2] = static_cast<uint8_t>(len >> 8);
        p[at + 3] = static_cast<uint8_t>(len);
        prefixes.push_back(at);
        pos = next;
    }
    return prefixes;
}

void lengths_to_start_codes(uint8_t *p, const std::vector<size_t> &prefixes)
{
    static const uint8_t code[4] = {0, 0, 0, 1};
    for (size_t at : prefixes)
        std::memcpy(p + at, code, 4);
}

yd_frame yd_frame_from_record(const uint8_t *record, size_t available)
{
    yd_frame frame;
    if (!record || available < yd_frame_header::size || !yd_frame_header::has_magic(record))
        return frame;
    const yd_frame_header h = yd_frame_header::from(record);
    const size_t length = h.payload_length();
    if (length > available - yd_frame_header::size)
        return frame;
    const size_t room = length + record_spare_bytes;
    if (frame.init_size(yd_frame_header::size + room) != 0)
        return yd_frame();
    uint8_t *out = frame.data();
    const uint8_t *payload = record + yd_frame_header::size;
    std::memcpy(out, record, yd_frame_header::size);
    uint8_t *dst = out + yd_frame_header::size;
    size_t written = length;
    bool converted = false;
    if (video_type(h.frame_type()) && nal_codec(h.codec()) && !start_code_at(payload, length, 0)) {
        const std::vector<unit_span> units = split_any_start_codes(payload, length);
        size_t total = 0;
        for (const unit_span &u : units)
            total += 4 + (u.end - u.begin);
        // A crafted payload full of 3-byte codes would grow past the spare
        // bytes; it goes to the decoder as it was stored.
        if (!units.empty() && total <= room) {
            size_t at = 0;
            for (const unit_span &u : units) {
                const uint8_t code[4] = {0, 0, 0, 1};
                std::memcpy(dst + at, code, 4);
                std::memcpy(dst + at + 4, payload + u.begin, u.end - u.begin);
                at += 4 + (u.end - u.begin);
            }
            written = total;
            converted = true;
        } else if (!units.empty()) {
            YDC_WARN(play, "<yd_frame_from_record> start codes need {} bytes, room {}; payload kept", total, room);
        }
    }
    if (!converted)
        std::memcpy(dst, payload, length);
    std::memset(dst + written, 0, room - written);
    yd_frame_header::put(out, yd_frame_header::off_payload_length, 4, written);
    frame.type = frame_event_kind::media;
    frame.capacity = yd_frame_header::size + written;
    frame.size = yd_frame_header::size + written;
    return frame;
}

} // namespace yd_cloud
