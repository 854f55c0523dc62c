#include "audio_converter.h"

#include <algorithm>
#include <cstring>

namespace yd_cloud {

namespace {

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Room for `bytes` more bytes behind what `b` holds; false when none.
bool make_room(buffer &b, size_t bytes) { return b.reserve(bytes) == 0; }

} // namespace

bool g711_units_have_header(const uint8_t *payload, size_t length, uint16_t unit_length)
{
    if (length < g711_unit_header_size || unit_length < g711_unit_header_size)
        return false;
    return payload[0] == 0x00 && payload[1] == 0x01 && unit_length / 2 == le16(payload + 2) + 2;
}

size_t adts_frame_length(const uint8_t *p, size_t available)
{
    if (available < 7 || p[0] != 0xFF || (p[1] & 0xF0) != 0xF0)
        return 0;
    const size_t length = (size_t(p[3] & 0x03) << 11) | (size_t(p[4]) << 3) | (size_t(p[5]) >> 5);
    return length >= 7 && length <= available ? length : 0;
}

audio_converter::audio_converter(int32_t codec)
    : m_supported(codec == frame_codec::alaw || codec == frame_codec::ulaw || codec == frame_codec::aac ||
                  codec == frame_codec::flac),
      m_codec(codec)
{
    if (codec == frame_codec::ulaw)
        m_encode_law = 1;
}

bool audio_converter::open_aac_encoder(int sample_rate, int channels, int bits_per_sample)
{
    if (m_codec != frame_codec::aac)
        return false;
    m_aac = yd_cloud::open_aac_encoder(sample_rate, channels, bits_per_sample);
    return static_cast<bool>(m_aac);
}

int32_t audio_converter::decode_to_pcm(const yd_frame &frame, buffer &pcm)
{
    if (!m_supported)
        return failed;
    const uint8_t *record = frame.data();
    if (!record || frame.size < yd_frame_header::size)
        return failed;
    const yd_frame_header h = yd_frame_header::from(record);
    const size_t length = std::min<size_t>(h.payload_length(), frame.size - yd_frame_header::size);
    const uint8_t *payload = record + yd_frame_header::size;
    const uint16_t unit = h.unit_length();
    if (unit == 0)
        return failed;
    const size_t units = length / unit;
    if (!make_room(pcm, std::max<size_t>(length * 8, 4096)))
        return failed;
    const size_t skip = g711_units_have_header(payload, length, unit) ? g711_unit_header_size : 0;

    switch (h.codec()) {
    case frame_codec::alaw:
    case frame_codec::ulaw: {
        const g711_law *law = h.codec() == frame_codec::alaw ? &m_decode_alaw : &m_decode_ulaw;
        for (size_t i = 0; i < units; ++i) {
            const int count = static_cast<int>(unit - skip);
            if (count <= 0 || !make_room(pcm, size_t(count) * 2))
                return failed;
            m_g711_scratch.resize(static_cast<size_t>(count));
            if (g711_expand(law, payload + i * unit + skip, count, m_g711_scratch.data()) != count)
                return failed;
            pcm.append(m_g711_scratch.data(), m_g711_scratch.size() * 2);
        }
        return ok;
    }
    case frame_codec::aac: {
        if (!m_aac_decoder) {
            m_aac_decoder = std::make_unique<aac_decoder>();
            m_aac_scratch.reserve(32768 / sizeof(int16_t));
        }
        for (size_t i = 0; i < units; ++i) {
            m_aac_scratch.clear();
            const int got = m_aac_decoder->decode(payload + i * unit, unit, m_aac_scratch);
            if (got <= 0)
                return failed;
            if (pcm.append(m_aac_scratch.data(), size_t(got) * 2) != 0)
                return failed;
        }
        return ok;
    }
    case frame_codec::flac:
        return units > 0 ? flac_frame : ok;
    default:
        return ok;
    }
}

int32_t audio_converter::encode_from_pcm(const int16_t *samples, int32_t bytes, buffer &out, int32_t &out_length,
                                         bool silence)
{
    if (bytes < 0 || (!samples && !silence))
        return failed;
    if (silence) {
        if (m_silence.size() * 2 < size_t(bytes))
            m_silence.assign((size_t(bytes) + 1) / 2, 0);
        samples = m_silence.data();
    }
    if (out.readable() == 0) {
        out.read_pos = out.write_pos = 0;
        const uint8_t room[yd_frame_header::size] = {};
        if (out.append(room, sizeof room) != 0)
            return failed;
    }
    if (m_codec == frame_codec::alaw || m_codec == frame_codec::ulaw) {
        const int n = bytes / 2;
        if (n < 1)
            return failed;
        const uint8_t head[g711_unit_header_size] = {0x00, 0x01, uint8_t((n / 2) & 0xFF), uint8_t((n / 2) >> 8)};
        if (out.reserve(g711_unit_header_size + size_t(n)) != 0)
            return failed;
        out.append(head, sizeof head);
        g711_compress(&m_encode_law, samples, bytes, out.write_ptr());
        out.write_pos += size_t(n);
        out_length = n;
        return ok;
    }
    if (m_codec == frame_codec::aac) {
        m_aac_frames.clear();
        if (!m_aac || m_aac.encode(samples, size_t(bytes), m_aac_frames) != 0) {
            out_length = -1;
            return failed;
        }
        return append_aac(m_aac_frames, out, out_length);
    }
    return failed;
}

int32_t audio_converter::flush(buffer &out, int32_t &out_length)
{
    out_length = 0;
    if (m_codec != frame_codec::aac || !m_aac)
        return failed;
    if (out.readable() == 0) {
        out.read_pos = out.write_pos = 0;
        const uint8_t room[yd_frame_header::size] = {};
        if (out.append(room, sizeof room) != 0)
            return failed;
    }
    m_aac_frames.clear();
    if (m_aac.encode(nullptr, 0, m_aac_frames) != 0) {
        out_length = -1;
        return failed;
    }
    return append_aac(m_aac_frames, out, out_length);
}

int32_t audio_converter::append_aac(std::vector<std::vector<uint8_t>> &frames, buffer &out, int32_t &out_length)
{
    size_t total = 0;
    for (const auto &f : frames) {
        if (out.append(f.data(), f.size()) != 0) {
            out_length = -1;
            return failed;
        }
        total += f.size();
    }
    out_length = static_cast<int32_t>(total);
    return ok;
}

} // namespace yd_cloud
