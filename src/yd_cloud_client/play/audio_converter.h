#pragma once
// Audio frames to 16-bit PCM and back: the recorder turns G.711 into AAC
// for MP4 files with it, the audio pump encodes talk audio with it. PCM is
// 16-bit signed little-endian, channels interleaved.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_codec.h"
#include "buffer.h"
#include "yd_frame.h"

namespace yd_cloud {

// The optional 4 bytes in front of a G.711 unit: 0x00 0x01, then a u16
// equal to (unit length - 4) / 2.
constexpr size_t g711_unit_header_size = 4;
// True when the units of `payload` carry that header, judged from the
// first unit of `unit_length` bytes.
bool g711_units_have_header(const uint8_t *payload, size_t length, uint16_t unit_length);

class audio_converter {
public:
    // Results of decode_to_pcm and encode_from_pcm.
    enum : int32_t { ok = 0, failed = 1, flac_frame = 3 };

    // `codec` is the one encoded to; 1, 2, 10 and 200 are supported.
    explicit audio_converter(int32_t codec);

    bool supported() const { return m_supported; }
    int32_t codec() const { return m_codec; }

    // Opens the AAC encoder of a codec-10 converter; false when it cannot.
    bool open_aac_encoder(int sample_rate, int channels, int bits_per_sample);
    // The encoder's input frame in bytes of PCM; 0 without an open encoder.
    int32_t aac_input_size() const { return m_aac ? m_aac.pcm_frame_size : 0; }

    // Appends the samples of an audio frame to `pcm`: 0 (also when nothing
    // could be decoded for a codec we do not know), 1 failure, 3 a FLAC
    // frame (nothing decoded).
    int32_t decode_to_pcm(const yd_frame &frame, buffer &pcm);

    // Encodes `bytes` bytes of PCM (zeros when `silence` is set) into `out`,
    // which gets 40 zeroed bytes of header room first when it is empty.
    // G.711: one unit with its unit header, `out_length` the code count.
    // AAC: the ADTS frames the encoder gave back, `out_length` their bytes;
    // the encoder holds its first input back (look-ahead), so a call may
    // give 0 bytes and still succeed. 0 done, 1 failure.
    int32_t encode_from_pcm(const int16_t *samples, int32_t bytes, buffer &out, int32_t &out_length, bool silence);
    // AAC: what the encoder still holds, as ADTS frames (as above).
    int32_t flush(buffer &out, int32_t &out_length);

private:
    int32_t append_aac(std::vector<std::vector<uint8_t>> &frames, buffer &out, int32_t &out_length);

    bool m_supported;
    int32_t m_codec;
    g711_law m_encode_law = 0;
    g711_law m_decode_alaw = 0;
    g711_law m_decode_ulaw = 1;
    aac_encoder m_aac;
    std::unique_ptr<aac_decoder> m_aac_decoder;
    std::vector<int16_t> m_aac_scratch;
    std::vector<int16_t> m_g711_scratch;
    std::vector<int16_t> m_silence;
    std::vector<std::vector<uint8_t>> m_aac_frames;
};

// The length a 7-byte ADTS header announces, or 0 when `p` is not one.
size_t adts_frame_length(const uint8_t *p, size_t available);

} // namespace yd_cloud
