#pragma once
// Audio conversions of the recorder and the MP4 writer: 16-bit PCM to and
// from G.711 (A-law or µ-law), and AAC LC in ADTS frames. AAC runs on
// libavcodec's encoder and decoder; the ADTS header is written here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace yd_cloud {

// 0 selects A-law, any other value µ-law.
using g711_law = int32_t;

// One sample per code byte; returns `count` (a count of 0 or less is
// returned without work).
int g711_expand(const g711_law *law, const uint8_t *codes, int count, int16_t *out);
// `count` is in bytes of 16-bit samples: converts count / 2 samples and
// returns count / 2 (an odd last byte is ignored).
int g711_compress(const g711_law *law, const int16_t *samples, int count, uint8_t *out);

uint8_t alaw_compress(int16_t pcm);
uint8_t ulaw_compress(int16_t pcm);
int16_t alaw_expand(uint8_t code);
int16_t ulaw_expand(uint8_t code);

// Result codes of the AAC set-up (the values callers log and compare).
enum aac_error : uint32_t {
  aac_ok = 0x00,
  aac_invalid_handle = 0x20,
  aac_memory_error = 0x21,
  aac_unsupported_parameter = 0x22,
  aac_invalid_config = 0x23,
  aac_init_error = 0x40,
  aac_init_aac_error = 0x41,
  aac_init_sbr_error = 0x42,
  aac_init_tp_error = 0x43,
  aac_init_meta_error = 0x44,
  aac_encode_error = 0x60,
  aac_encode_eof = 0x80,
};
const char *aac_error_name(uint32_t code);

// The 7-byte ADTS header (no CRC) in front of one raw AAC LC frame of
// `payload` bytes. Returns false for a sample rate ADTS cannot name, a
// channel count outside 1..7 or a frame too long for the 13-bit length.
bool write_adts_header(uint8_t out[7], int sample_rate, int channels, size_t payload);
// Index of the sample rate in the AAC rate table, or -1.
int adts_rate_index(int sample_rate);

struct aac_codec_deleter {
  void operator()(AVCodecContext *c) const;
};
using aac_codec_ptr = std::unique_ptr<AVCodecContext, aac_codec_deleter>;

// An opened AAC LC encoder with ADTS output. `handle` is empty when opening
// failed; `pcm_frame_size` is then 0.
struct aac_encoder {
  aac_codec_ptr handle;
  int32_t pcm_frame_size = 0;
  int sample_rate = 0;
  int channels = 0;
  // The bit rate asked for at the set-up.
  int64_t bit_rate = 0;

  explicit operator bool() const { return handle != nullptr; }
  // Encodes exactly one frame of interleaved 16-bit samples
  // (`pcm_frame_size` bytes; a shorter last frame is padded with silence)
  // and appends every ADTS frame the encoder gives back to `out`. `pcm` null
  // drains the encoder. Returns 0, or -1 on an encoder failure.
  int encode(const int16_t *pcm, size_t bytes, std::vector<std::vector<uint8_t>> &out);

private:
  int drain_packets(std::vector<std::vector<uint8_t>> &out);
  int64_t next_pts_ = 0;
};

aac_encoder open_aac_encoder(int sample_rate, int channels, int bits_per_sample);

// AAC decoding of ADTS frames into interleaved 16-bit samples.
class aac_decoder {
public:
  // Opens on the first frame from what its ADTS header announces.
  // Returns the number of samples appended to `out` (all channels), or -1
  // for a frame that is not ADTS or does not decode.
  int decode(const uint8_t *adts, size_t length, std::vector<int16_t> &out);
  int sample_rate() const { return rate_; }
  int channels() const { return channels_; }

private:
  aac_codec_ptr ctx_;
  int rate_ = 0;
  int channels_ = 0;
};

}  // namespace yd_cloud
