#include "mp4_reader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace yd_cloud {

namespace {

const uint32_t adts_rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

int64_t scaled(int64_t v, int64_t mul, int64_t div) {
  if (mul <= 0 || div <= 0) return 0;
  __int128 n = static_cast<__int128>(v) * mul;
  return static_cast<int64_t>(n / div);
}

int64_t packet_time(const AVPacket *p) {
  if (p->pts != AV_NOPTS_VALUE) return p->pts;
  if (p->dts != AV_NOPTS_VALUE) return p->dts;
  return 0;
}

}  // namespace

int64_t stream_ticks_to_usec(int64_t ticks, int num, int den) {
  if (num <= 0 || den <= 0) return 0;
  return scaled(ticks, static_cast<int64_t>(num) * 1000000, den);
}

int64_t usec_to_stream_ticks(int64_t usec, int num, int den) {
  if (num <= 0 || den <= 0) return 0;
  return scaled(usec, den, static_cast<int64_t>(num) * 1000000);
}

int adts_frequency_index(uint32_t rate) {
  for (size_t i = 0; i < sizeof adts_rates / sizeof adts_rates[0]; ++i)
    if (adts_rates[i] == rate) return static_cast<int>(i);
  return 11;
}

int adts_profile_of_stream(int ffmpeg_profile) {
  switch (ffmpeg_profile) {
    case FF_PROFILE_AAC_MAIN: return 0;
    case FF_PROFILE_AAC_SSR: return 2;
    case FF_PROFILE_AAC_LTP: return 3;
    default: return 1;  // LC, HE-AAC, HE-AAC v2 and whatever FFmpeg did not name
  }
}

void make_adts_header(uint8_t out[7], int profile, uint32_t rate, int channels, size_t frame_length) {
  uint32_t freq = static_cast<uint32_t>(adts_frequency_index(rate));
  uint32_t prof = static_cast<uint32_t>(profile) & 3;
  uint32_t chan = static_cast<uint32_t>(channels) & 7;
  uint32_t len = static_cast<uint32_t>(frame_length) & 0x1FFF;
  out[0] = 0xFF;
  out[1] = 0xF1;
  out[2] = static_cast<uint8_t>((prof << 6) | (freq << 2) | (chan >> 2));
  out[3] = static_cast<uint8_t>(((chan & 3) << 6) | (len >> 11));
  out[4] = static_cast<uint8_t>((len >> 3) & 0xFF);
  out[5] = static_cast<uint8_t>(((len & 7) << 5) | 0x1F);
  out[6] = 0xFC;
}

mp4_reader::mp4_reader() = default;

mp4_reader::~mp4_reader() { close_input(); }

void mp4_reader::close_input() {
  if (input_) avformat_close_input(&input_);
  if (packet_) av_packet_free(&packet_);
  packet_held_ = false;
  audio_index_ = video_index_ = -1;
  audio_sequence_ = video_sequence_ = 0;
  video_duration_ = 0;
}

int mp4_reader::open_input(const char *path) {
  close_input();
  if (!path) return -1;
  if (avformat_open_input(&input_, path, nullptr, nullptr) < 0) {
    input_ = nullptr;
    return -1;
  }
  if (avformat_find_stream_info(input_, nullptr) < 0) return -1;
  packet_ = av_packet_alloc();
  if (!packet_) return -1;

  video_template_ = yd_frame_header();
  video_template_.set_magic();
  video_template_.set_frame_type(yd_frame_header::type_key);
  audio_template_ = yd_frame_header();
  audio_template_.set_magic();
  audio_template_.set_frame_type(yd_frame_header::type_audio);

  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    AVStream *st = input_->streams[i];
    const AVCodecParameters *par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      uint8_t codec;
      switch (par->codec_id) {
        case AV_CODEC_ID_H264: codec = frame_codec::h264_a; break;
        case AV_CODEC_ID_HEVC: codec = frame_codec::h265_a; break;
        case AV_CODEC_ID_MJPEG: codec = frame_codec::mjpeg_a; break;
        default: return -1;
      }
      if (st->time_base.num <= 0 || st->time_base.den <= 0) return -1;
      video_index_ = static_cast<int>(i);
      video_duration_ = st->duration == AV_NOPTS_VALUE || st->duration < 0
                            ? 0
                            : static_cast<uint64_t>(stream_ticks_to_usec(st->duration, st->time_base.num,
                                                                         st->time_base.den));
      video_template_.set_codec(codec);
      video_template_.set_width(static_cast<uint16_t>(par->width));
      video_template_.set_height(static_cast<uint16_t>(par->height));
      uint8_t *fmt = video_template_.bytes + 36;
      fmt[0] = 0x1E;
      fmt[1] = 0x4E;
      fmt[2] = 0x01;
      fmt[3] = 0x00;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      uint8_t codec;
      switch (par->codec_id) {
        case AV_CODEC_ID_PCM_MULAW: codec = frame_codec::ulaw; break;
        case AV_CODEC_ID_PCM_ALAW: codec = frame_codec::alaw; break;
        case AV_CODEC_ID_AAC: codec = frame_codec::aac; break;
        case AV_CODEC_ID_FLAC: codec = frame_codec::flac; break;
        default: return -1;
      }
      if (st->time_base.num <= 0 || st->time_base.den <= 0) return -1;
      audio_index_ = static_cast<int>(i);
      if (codec == frame_codec::aac) aac_profile_ = adts_profile_of_stream(par->profile);
      audio_template_.set_codec(codec);
      audio_template_.set_sample_rate(static_cast<uint32_t>(par->sample_rate));
      audio_template_.set_channels(static_cast<uint8_t>(par->ch_layout.nb_channels));
      audio_template_.set_bits_per_sample(16);
    }
  }
  return video_index_ >= 0 ? 0 : -1;
}

int mp4_reader::read_frame(uint8_t *buffer, size_t capacity, size_t &length) {
  if (!input_ || !packet_ || !buffer) return -1;
  for (; !packet_held_;) {
    if (av_read_frame(input_, packet_) < 0) {
      av_packet_unref(packet_);
      return -1;
    }
    if (packet_->stream_index == video_index_ || packet_->stream_index == audio_index_) break;
    av_packet_unref(packet_);
  }
  const AVStream *st = input_->streams[packet_->stream_index];
  size_t n = static_cast<size_t>(packet_->size);
  // Packets ahead of an edit list's start have negative times; frame times
  // are unsigned, so they are held at the start.
  int64_t us = stream_ticks_to_usec(packet_time(packet_), st->time_base.num, st->time_base.den);
  uint64_t t = us > 0 ? static_cast<uint64_t>(us) : 0;
  if (packet_->stream_index == video_index_) {
    if (yd_frame_header::size + n > capacity) {
      packet_held_ = true;
      length = yd_frame_header::size + n;
      return -1;
    }
    packet_held_ = false;
    yd_frame_header h = video_template_;
    h.set_frame_type(packet_->flags == AV_PKT_FLAG_KEY ? yd_frame_header::type_key : yd_frame_header::type_other);
    h.set_sequence(static_cast<uint32_t>(video_sequence_++));
    h.set_payload_length(static_cast<uint32_t>(n));
    h.set_absolute_time(t);
    h.set_time_stamp(t);
    std::memcpy(buffer, h.bytes, yd_frame_header::size);
    uint8_t *p = buffer + yd_frame_header::size;
    if (n) std::memcpy(p, packet_->data, n);
    uint8_t codec = h.codec();
    bool start_codes = n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1;
    if ((frame_codec::is_h264(codec) || frame_codec::is_h265(codec)) && !start_codes) {
      size_t pos = 0;
      while (n - pos >= 4) {
        uint32_t unit = (static_cast<uint32_t>(p[pos]) << 24) | (static_cast<uint32_t>(p[pos + 1]) << 16) |
                        (static_cast<uint32_t>(p[pos + 2]) << 8) | p[pos + 3];
        p[pos] = p[pos + 1] = p[pos + 2] = 0;
        p[pos + 3] = 1;
        if (unit > n - pos - 4) break;
        pos += 4 + unit;
      }
    }
    length = yd_frame_header::size + n;
  } else {
    bool aac = audio_template_.codec() == frame_codec::aac;
    size_t extra = aac ? adts_size : 0;
    if (yd_frame_header::size + extra + n > capacity) {
      packet_held_ = true;
      length = yd_frame_header::size + extra + n;
      return -1;
    }
    packet_held_ = false;
    yd_frame_header h = audio_template_;
    h.set_sequence(static_cast<uint32_t>(audio_sequence_++));
    h.set_payload_length(static_cast<uint32_t>(n + extra));
    h.set_unit_length(static_cast<uint16_t>(n + extra));
    h.set_absolute_time(t);
    h.set_time_stamp(t);
    std::memcpy(buffer, h.bytes, yd_frame_header::size);
    uint8_t *p = buffer + yd_frame_header::size;
    if (aac) make_adts_header(p, aac_profile_, h.sample_rate(), h.channels(), n + extra);
    if (n) std::memcpy(p + extra, packet_->data, n);
    length = yd_frame_header::size + extra + n;
  }
  av_packet_unref(packet_);
  return 0;
}

int mp4_reader::seek(uint64_t time_us) {
  if (!input_ || video_index_ < 0) return -1;
  if (packet_held_) {
    av_packet_unref(packet_);
    packet_held_ = false;
  }
  const AVStream *st = input_->streams[video_index_];
  // Whole milliseconds, as the callers count them.
  int64_t ms_us = static_cast<int64_t>(time_us / 1000u) * 1000;
  int64_t ticks = usec_to_stream_ticks(ms_us, st->time_base.num, st->time_base.den);
  if (av_seek_frame(input_, video_index_, ticks, AVSEEK_FLAG_BACKWARD) >= 0) return 0;
  // Before the first key frame there is nothing at or before the target:
  // land on the first key frame.
  if (av_seek_frame(input_, video_index_, ticks, 0) >= 0) return 0;
  return -1;
}

}  // namespace yd_cloud
