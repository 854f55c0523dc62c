#include "audio_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "log.h"

namespace yd_cloud {

namespace {

// Position of the highest set bit (0 for 0).
int top_bit(int v) {
  int top = 0;
  while (v >> (top + 1)) ++top;
  return top;
}

// The set-up messages go to the debug output as a printf-style line.
void aac_debug_print(const char *pattern, ...) {
  char text[259];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  std::string line(text);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  YDC_DEBUG(play, "{}", line);
}

const int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

}  // namespace

int16_t ulaw_expand(uint8_t code) {
  int u = static_cast<uint8_t>(~code);
  int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

int16_t alaw_expand(uint8_t code) {
  int a = code ^ 0x55;
  int t = (a & 0x0F) << 4;
  int seg = (a & 0x70) >> 4;
  if (seg == 0)
    t += 8;
  else
    t = (t + 0x108) << (seg - 1);
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

uint8_t ulaw_compress(int16_t pcm) {
  int mask = pcm < 0 ? 0x7F : 0xFF;
  int value = (pcm < 0 ? -static_cast<int>(pcm) : pcm) + 0x84;
  int seg = top_bit(value | 0xFF) - 7;
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  int code = seg * 16 + ((value >> (seg + 3)) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

uint8_t alaw_compress(int16_t pcm) {
  // Negative samples in one's complement: -1 and 0 share the smallest step.
  int mask = pcm >= 0 ? 0xD5 : 0x55;
  int value = pcm >= 0 ? pcm : -static_cast<int>(pcm) - 1;
  int seg = top_bit(value | 0xFF) - 7;
  int code = seg * 16 + ((value >> (seg == 0 ? 4 : seg + 3)) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

int g711_expand(const g711_law *law, const uint8_t *codes, int count, int16_t *out) {
  if (count <= 0) return count;
  bool alaw = *law == 0;
  for (int i = 0; i < count; ++i) out[i] = alaw ? alaw_expand(codes[i]) : ulaw_expand(codes[i]);
  return count;
}

int g711_compress(const g711_law *law, const int16_t *samples, int count, uint8_t *out) {
  if (count < 2) return 0;
  int n = count / 2;
  bool alaw = *law == 0;
  for (int i = 0; i < n; ++i) out[i] = alaw ? alaw_compress(samples[i]) : ulaw_compress(samples[i]);
  return n;
}

const char *aac_error_name(uint32_t code) {
  switch (code) {
    case 0x00: return "No error";
    case 0x20: return "Invalid handle";
    case 0x21: return "Memory allocation error";
    case 0x22: return "Unsupported parameter";
    case 0x23: return "Invalid config";
    case 0x40: return "Initialization error";
    case 0x41: return "AAC library initialization error";
    case 0x42: return "SBR library initialization error";
    case 0x43: return "Transport library initialization error";
    case 0x44: return "Metadata library initialization error";
    case 0x60: return "Encoding error";
    case 0x80: return "End of file";
    default: return "Unknown error";
  }
}

int adts_rate_index(int sample_rate) {
  for (int i = 0; i < int(sizeof kAacRates / sizeof kAacRates[0]); ++i)
    if (kAacRates[i] == sample_rate) return i;
  return -1;
}

bool write_adts_header(uint8_t out[7], int sample_rate, int channels, size_t payload) {
  int rate = adts_rate_index(sample_rate);
  size_t length = payload + 7;
  if (rate < 0 || channels < 1 || channels > 7 || length > 0x1FFF) return false;
  const int profile = 1;  // AAC LC: object type 2, written minus one
  out[0] = 0xFF;
  out[1] = 0xF1;  // MPEG-4, layer 0, no CRC
  out[2] = static_cast<uint8_t>((profile << 6) | (rate << 2) | ((channels >> 2) & 1));
  out[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3));
  out[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
  out[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);  // buffer fullness 0x7FF: variable rate
  out[6] = 0xFC;                                              // one raw block
  return true;
}

void aac_codec_deleter::operator()(AVCodecContext *c) const {
  avcodec_free_context(&c);
}

aac_encoder open_aac_encoder(int sample_rate, int channels, int bits_per_sample) {
  aac_encoder enc;
  auto fail = [&](const char *message, uint32_t code) {
    aac_debug_print(message, code, aac_error_name(code));
    enc.handle.reset();
    enc.pcm_frame_size = 0;
    return std::move(enc);
  };
  const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return fail("[aac encode]:Unable to open fdkaac encoder, ret = 0x%x, error is %s\n", aac_invalid_handle);
  enc.handle.reset(avcodec_alloc_context3(codec));
  if (!enc.handle)
    return fail("[aac encode]:Unable to open fdkaac encoder, ret = 0x%x, error is %s\n", aac_memory_error);
  AVCodecContext *c = enc.handle.get();
  c->profile = FF_PROFILE_AAC_LOW;
  if (adts_rate_index(sample_rate) < 0)
    return fail("[aac encode]:Unable to set the SAMPLERATE, ret = 0x%x, error is %s\n", aac_unsupported_parameter);
  c->sample_rate = sample_rate;
  if (channels < 1 || channels > 2)
    return fail("[aac encode]:Unable to set the AACENC_CHANNELMODE, ret = 0x%x, error is %s\n",
                aac_unsupported_parameter);
  av_channel_layout_default(&c->ch_layout, channels);
  // Channels counted twice: the bit rate the recorders have always asked for.
  int64_t rate = int64_t(bits_per_sample) * channels * channels * sample_rate;
  if (rate <= 0)
    return fail("[aac encode]:Unable to set the AACENC_BITRATE, ret = 0x%x, error is %s\n", aac_unsupported_parameter);
  c->bit_rate = rate;
  enc.bit_rate = rate;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->time_base = AVRational{1, sample_rate};
  if (avcodec_open2(c, codec, nullptr) < 0)
    return fail("[aac encode]:Unable to initialize the aacEncEncode, ret = 0x%x, error is %s\n", aac_init_aac_error);
  if (c->frame_size <= 0)
    return fail("[aac encode]:Unable to get the aacEncInfo info, ret = 0x%x, error is %s\n", aac_init_error);
  enc.sample_rate = sample_rate;
  enc.channels = channels;
  enc.pcm_frame_size = c->frame_size * channels * 2;
  aac_debug_print("[aac encode]:max pcm frame length is %d\n", enc.pcm_frame_size);
  return enc;
}

int aac_encoder::drain_packets(std::vector<std::vector<uint8_t>> &out) {
  AVPacket *pkt = av_packet_alloc();
  if (!pkt) return -1;
  int ret = 0;
  for (;;) {
    int r = avcodec_receive_packet(handle.get(), pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      ret = -1;
      break;
    }
    std::vector<uint8_t> adts(size_t(pkt->size) + 7);
    if (!write_adts_header(adts.data(), sample_rate, channels, size_t(pkt->size))) {
      av_packet_unref(pkt);
      ret = -1;
      break;
    }
    std::copy(pkt->data, pkt->data + pkt->size, adts.begin() + 7);
    out.push_back(std::move(adts));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  return ret;
}

int aac_encoder::encode(const int16_t *pcm, size_t bytes, std::vector<std::vector<uint8_t>> &out) {
  if (!handle) return -1;
  AVCodecContext *c = handle.get();
  if (!pcm) {
    // A second drain finds the encoder already flushed: nothing more to give.
    int r = avcodec_send_frame(c, nullptr);
    if (r < 0 && r != AVERROR_EOF) return -1;
    return drain_packets(out);
  }
  AVFrame *f = av_frame_alloc();
  if (!f) return -1;
  f->nb_samples = c->frame_size;
  f->format = c->sample_fmt;
  f->sample_rate = c->sample_rate;
  int ret = av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
  if (ret >= 0) ret = av_frame_get_buffer(f, 0);
  if (ret >= 0) {
    size_t have = std::min(bytes, size_t(pcm_frame_size)) / 2 / size_t(channels);
    for (int ch = 0; ch < channels; ++ch) {
      float *dst = reinterpret_cast<float *>(f->data[ch]);
      for (int i = 0; i < c->frame_size; ++i)
        dst[i] = size_t(i) < have ? pcm[size_t(i) * size_t(channels) + size_t(ch)] / 32768.0f : 0.0f;
    }
    f->pts = next_pts_;
    next_pts_ += c->frame_size;
    ret = avcodec_send_frame(c, f);
  }
  av_frame_free(&f);
  if (ret < 0) return -1;
  return drain_packets(out);
}

int aac_decoder::decode(const uint8_t *adts, size_t length, std::vector<int16_t> &out) {
  if (!adts || length < 7 || adts[0] != 0xFF || (adts[1] & 0xF6) != 0xF0) return -1;
  size_t frame_length = (size_t(adts[3] & 3) << 11) | (size_t(adts[4]) << 3) | (adts[5] >> 5);
  size_t header = (adts[1] & 1) ? 7 : 9;
  if (frame_length < header || frame_length > length) return -1;
  int rate_index = (adts[2] >> 2) & 0x0F;
  int channels = ((adts[2] & 1) << 2) | (adts[3] >> 6);
  if (rate_index >= int(sizeof kAacRates / sizeof kAacRates[0]) || channels == 0) return -1;
  if (!ctx_) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec) return -1;
    ctx_.reset(avcodec_alloc_context3(codec));
    if (!ctx_) return -1;
    if (avcodec_open2(ctx_.get(), codec, nullptr) < 0) {
      ctx_.reset();
      return -1;
    }
  }
  AVPacket *pkt = av_packet_alloc();
  AVFrame *f = av_frame_alloc();
  int produced = -1;
  if (pkt && f && av_new_packet(pkt, int(frame_length)) == 0) {
    std::copy(adts, adts + frame_length, pkt->data);
    if (avcodec_send_packet(ctx_.get(), pkt) == 0) {
      produced = 0;
      while (avcodec_receive_frame(ctx_.get(), f) == 0) {
        int chs = f->ch_layout.nb_channels;
        rate_ = f->sample_rate;
        channels_ = chs;
        auto fmt = static_cast<AVSampleFormat>(f->format);
        bool planar = av_sample_fmt_is_planar(fmt);
        for (int i = 0; i < f->nb_samples; ++i) {
          for (int ch = 0; ch < chs; ++ch) {
            int16_t s = 0;
            if (fmt == AV_SAMPLE_FMT_FLTP || fmt == AV_SAMPLE_FMT_FLT) {
              const float *p = reinterpret_cast<const float *>(f->data[planar ? ch : 0]);
              float v = planar ? p[i] : p[i * chs + ch];
              long r = std::lrintf(v * 32768.0f);
              s = static_cast<int16_t>(std::clamp(r, -32768L, 32767L));
            } else if (fmt == AV_SAMPLE_FMT_S16P || fmt == AV_SAMPLE_FMT_S16) {
              const int16_t *p = reinterpret_cast<const int16_t *>(f->data[planar ? ch : 0]);
              s = planar ? p[i] : p[i * chs + ch];
            }
            out.push_back(s);
          }
        }
        produced += f->nb_samples * chs;
        av_frame_unref(f);
      }
    }
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  return produced;
}

}  // namespace yd_cloud
