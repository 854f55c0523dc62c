/*
 * Turns video access units into pictures and audio payloads into 16-bit PCM, and encodes mono PCM
 * for sending, all through FFmpeg. Each of the three classes owns a codec context with one packet
 * and one frame that it reuses from call to call, so an object serves one call at a time. open
 * starts by closing what was there, and a failed open leaves the object closed, where decode and
 * encode return false. Both decoders end in decodePacket, which sends one packet and drains the
 * frames it yields; the encoder instead gathers samples until they fill a block, so a call may
 * yield no unit or several.
 */
#include "decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace ydplay {

namespace {
// FFmpeg's free functions accept a null pointer and set the caller's pointer to null, so this
// works on a half-allocated set and may run twice, as it does when close follows a failed
// allocCodec.
void freeCodec(AVCodecContext*& ctx, AVPacket*& packet, AVFrame*& frame) {
  avcodec_free_context(&ctx);
  av_packet_free(&packet);
  av_frame_free(&frame);
}

// The codec's context with a packet and a frame to work with; false (with
// nothing left allocated) when any of them cannot be had.
bool allocCodec(const AVCodec* codec, AVCodecContext*& ctx, AVPacket*& packet, AVFrame*& frame) {
  ctx = avcodec_alloc_context3(codec);
  packet = av_packet_alloc();
  frame = av_frame_alloc();
  if (ctx && packet && frame) return true;
  freeCodec(ctx, packet, frame);
  return false;
}

// Sends the packet (unreferenced afterwards) to the decoder and hands each
// frame it gives back to `use`, which returns false to give up. False when
// the decoder refuses the packet or a frame, or `use` gave up.
template <class Use>
bool decodePacket(AVCodecContext* ctx, AVPacket* packet, AVFrame* frame, Use&& use) {
  int rc = avcodec_send_packet(ctx, packet);
  // The decoder holds its own reference to the data by now, so the packet can be let go before the
  // result is looked at. That leaves it blank for the next call on every path.
  av_packet_unref(packet);
  if (rc < 0 && rc != AVERROR(EAGAIN)) return false;
  // A packet may yield no frame or several. EAGAIN is the usual way out: the decoder has given
  // what it has and wants more input.
  for (;;) {
    rc = avcodec_receive_frame(ctx, frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    const bool kept = use(frame);
    // Released before the test, so that giving up does not leave a picture's buffer held in the
    // shared frame.
    av_frame_unref(frame);
    if (!kept) return false;
  }
}

// Sends a copy of the bytes to the decoder (the packet needs padded bytes it
// owns); as decodePacket.
template <class Use>
bool decodeCopy(AVCodecContext* ctx, AVPacket* packet, AVFrame* frame, const std::uint8_t* data, std::size_t size,
                std::int64_t pts, Use&& use) {
  // av_new_packet allocates the padding behind the bytes as well and zeroes it, so copying the
  // payload is all that is left to do.
  if (av_new_packet(packet, static_cast<int>(size)) < 0) return false;
  std::copy(data, data + size, packet->data);
  packet->pts = pts;
  return decodePacket(ctx, packet, frame, std::forward<Use>(use));
}
}  // namespace

VideoDecoder::~VideoDecoder() { close(); }

// The band callback and its user pointer are left alone, so a callback set before open, which
// calls this first, is still in place afterwards.
void VideoDecoder::close() {
  freeCodec(ctx_, packet_, frame_);
  // Buffers still held by a packet go when it lets them go.
  av_buffer_pool_uninit(&packetPool_);
  packetPoolSize_ = 0;
  codec_ = VideoCodec::Unknown;
}

bool VideoDecoder::open(VideoCodec codec) {
  close();
  AVCodecID id = AV_CODEC_ID_NONE;
  switch (codec) {
    case VideoCodec::H264: id = AV_CODEC_ID_H264; break;
    case VideoCodec::H265: id = AV_CODEC_ID_HEVC; break;
    case VideoCodec::Mjpeg: id = AV_CODEC_ID_MJPEG; break;
    default: return false;
  }
  const AVCodec* dec = avcodec_find_decoder(id);
  if (!dec) return false;
  if (!allocCodec(dec, ctx_, packet_, frame_)) {
    close();
    return false;
  }
  // With one thread, decoding happens inside the caller's decode call, which is what lets the band
  // callback promise rows on the decoding thread. Frame threading would also hold pictures back,
  // about one for each extra thread. Like the flags below, it has to be set before avcodec_open2.
  ctx_->thread_count = 1;
  // Lets pictures out even before the first key frame, where FFmpeg would otherwise withhold them.
  ctx_->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
  if (id == AV_CODEC_ID_H264) {
    // The decoder reports each band of rows once deblocking is done with it.
    ctx_->opaque = this;
    // FFmpeg takes a plain function pointer, so the lambda captures nothing and finds the object
    // through opaque. band_ is read on each call, so a callback can be set, changed or cleared
    // while the decoder is open.
    ctx_->draw_horiz_band = [](AVCodecContext* c, const AVFrame* src, int*, int y, int, int height) {
      auto* self = static_cast<VideoDecoder*>(c->opaque);
      if (self && self->band_) self->band_(self->bandUser_, src, y, height);
    };
  }
  if (avcodec_open2(ctx_, dec, nullptr) < 0) {
    close();
    return false;
  }
  // Set last, so codec() gives Unknown unless an open went all the way through.
  codec_ = codec;
  return true;
}

// With no decoder open the answer is the cautious one, true. has_b_frames is the decoder's reorder
// depth, which it may update from the stream's own headers, so the answer can change once packets
// have been decoded.
bool VideoDecoder::reorders() const { return !ctx_ || ctx_->has_b_frames > 0; }

// Drops the decoder's buffered pictures and references but keeps it open, as needed when the
// stream jumps to another place.
void VideoDecoder::flush() {
  if (ctx_) avcodec_flush_buffers(ctx_);
}

bool VideoDecoder::decode(const std::uint8_t* data, std::size_t size, std::int64_t pts,
                          const std::function<void(const AVFrame*)>& onFrame) {
  if (!ctx_) return false;
  // The copy goes into a buffer of a pool kept from frame to frame (a steady
  // stream allocates nothing per frame); a larger frame makes a pool of
  // larger buffers.
  const std::size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
  // AVPacket holds its size as an int. The limit is tested with the padding included, so the cast
  // below cannot overflow.
  if (needed > std::size_t(INT32_MAX)) return false;
  if (needed > packetPoolSize_) {
    av_buffer_pool_uninit(&packetPool_);
    // Sizes double from 64 KiB: a payload of 200,000 bytes passes over 65,536 and 131,072 and gets
    // buffers of 262,144. Doubling keeps slowly growing frames from making a new pool each time,
    // and the pool does not shrink until close.
    std::size_t bytes = 64 * 1024;
    while (bytes < needed) bytes *= 2;
    packetPool_ = av_buffer_pool_init(bytes, nullptr);
    // A size of 0 after a failure makes the next call try for a pool again instead of drawing from
    // a null one.
    packetPoolSize_ = packetPool_ ? bytes : 0;
    if (!packetPool_) return false;
  }
  // The packet is blank here, as decodePacket left it. Giving it a counted buffer lets the decoder
  // take a reference instead of a copy; the buffer returns to the pool when the last reference
  // goes.
  packet_->buf = av_buffer_pool_get(packetPool_);
  if (!packet_->buf) return false;
  packet_->data = packet_->buf->data;
  packet_->size = static_cast<int>(size);
  std::copy(data, data + size, packet_->data);
  // Pool buffers come back with old bytes in them, and FFmpeg's bit readers may read past the
  // payload's end. The zeros have to be written anew for each frame.
  std::fill(packet_->data + size, packet_->data + needed, std::uint8_t(0));
  packet_->pts = pts;
  // The picture is unreferenced as soon as onFrame returns, so a callback that wants it longer
  // must take its own reference or copy.
  return decodePacket(ctx_, packet_, frame_, [&](const AVFrame* f) {
    onFrame(f);
    return true;
  });
}

namespace {
// FFmpeg's codec for one of ours, with the G.726 bits per sample. RTP carries
// G.726 in the little-endian packing.
bool ffmpegAudioCodec(AudioCodec codec, AVCodecID &id, int &bitsPerCoded) {
  // Stays zero for everything but G.726, and the encoder's open uses that to tell G.726 apart. At
  // 8,000 samples a second, 4 bits each make the 32 kbit/s of G726_32.
  bitsPerCoded = 0;
  switch (codec) {
    case AudioCodec::Alaw: id = AV_CODEC_ID_PCM_ALAW; return true;
    case AudioCodec::Ulaw: id = AV_CODEC_ID_PCM_MULAW; return true;
    case AudioCodec::G726_16: id = AV_CODEC_ID_ADPCM_G726LE; bitsPerCoded = 2; return true;
    case AudioCodec::G726_24: id = AV_CODEC_ID_ADPCM_G726LE; bitsPerCoded = 3; return true;
    case AudioCodec::G726_32: id = AV_CODEC_ID_ADPCM_G726LE; bitsPerCoded = 4; return true;
    case AudioCodec::G726_40: id = AV_CODEC_ID_ADPCM_G726LE; bitsPerCoded = 5; return true;
    case AudioCodec::Aac: id = AV_CODEC_ID_AAC; return true;
    default: return false;
  }
}
}  // namespace

AudioDecoder::~AudioDecoder() { close(); }

void AudioDecoder::close() {
  freeCodec(ctx_, packet_, frame_);
  swr_free(&swr_);
  codec_ = AudioCodec::Unknown;
}

bool AudioDecoder::open(AudioCodec codec, int sampleRate, int channels) {
  close();
  AVCodecID id = AV_CODEC_ID_NONE;
  int bitsPerCoded = 0;
  if (!ffmpegAudioCodec(codec, id, bitsPerCoded)) return false;
  const AVCodec* dec = avcodec_find_decoder(id);
  if (!dec) return false;
  if (!allocCodec(dec, ctx_, packet_, frame_)) {
    close();
    return false;
  }
  // G.711 and G.726 payloads carry neither rate nor channel count, so both must be given; zero or
  // less means 8,000 Hz and mono.
  ctx_->sample_rate = sampleRate > 0 ? sampleRate : 8000;
  av_channel_layout_default(&ctx_->ch_layout, channels > 0 ? channels : 1);
  if (bitsPerCoded) ctx_->bits_per_coded_sample = bitsPerCoded;
  if (avcodec_open2(ctx_, dec, nullptr) < 0) {
    close();
    return false;
  }
  codec_ = codec;
  return true;
}

bool AudioDecoder::decode(const std::uint8_t* data, std::size_t size, PcmBlock& out) {
  if (!ctx_) return false;
  return decodeCopy(ctx_, packet_, frame_, data, size, AV_NOPTS_VALUE, [&](AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1;
    // The resampler changes only the sample format, to interleaved 16-bit, and keeps rate and
    // channels. It is rebuilt when the frame differs from what `out` records. A fresh block
    // records 0 for both and so forces a rebuild; passing the same block again avoids that.
    if (!swr_ || out.sample_rate != frame->sample_rate || out.channels != channels) {
      swr_free(&swr_);
      AVChannelLayout layout;
      av_channel_layout_default(&layout, channels);
      if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(swr_) < 0)
        return false;
      out.sample_rate = frame->sample_rate;
      out.channels = channels;
    }
    const std::size_t at = out.samples.size();
    // Makes room for the most the conversion can give, then trims to what it gave. An error
    // (negative n) trims back to `at`, so earlier samples stay and no blank ones are added.
    out.samples.resize(at + std::size_t(frame->nb_samples) * channels);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.samples.data() + at);
    const int n = swr_convert(swr_, &dst, frame->nb_samples,
                              const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    out.samples.resize(at + std::size_t(n > 0 ? n : 0) * channels);
    return true;
  });
}

}  // namespace ydplay

namespace ydplay {

AudioEncoder::~AudioEncoder() { close(); }

void AudioEncoder::close() {
  freeCodec(ctx_, packet_, frame_);
  pending_.clear();
  codec_ = AudioCodec::Unknown;
}

bool AudioEncoder::open(AudioCodec codec, int sampleRate) {
  close();
  AVCodecID id = AV_CODEC_ID_NONE;
  int bitsPerCoded = 0;
  if (!ffmpegAudioCodec(codec, id, bitsPerCoded)) return false;
  const AVCodec* enc = avcodec_find_encoder(id);
  if (!enc) return false;
  if (!allocCodec(enc, ctx_, packet_, frame_)) {
    close();
    return false;
  }
  ctx_->sample_rate = sampleRate > 0 ? sampleRate : 8000;
  av_channel_layout_default(&ctx_->ch_layout, 1);
  // FFmpeg's AAC encoder takes planar float samples, the G.711 and G.726 ones 16-bit integers;
  // encode fills its frames by this choice.
  ctx_->sample_fmt = id == AV_CODEC_ID_AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  if (bitsPerCoded) {
    ctx_->bits_per_coded_sample = bitsPerCoded;
    ctx_->bit_rate = int64_t(bitsPerCoded) * ctx_->sample_rate;
  }
  if (id == AV_CODEC_ID_AAC) ctx_->bit_rate = 32000;
  if (avcodec_open2(ctx_, enc, nullptr) < 0) {
    close();
    return false;
  }
  codec_ = codec;
  // The G.726 encoder works on long frames; devices take 20 ms units, and
  // 20 ms of codewords always end on a byte.
  unitBytes_ = bitsPerCoded ? std::size_t(ctx_->sample_rate / 50) * bitsPerCoded / 8 : 0;
  // close leaves these bytes alone, so they are dropped here: codewords of an earlier stream must
  // not begin the new one's first unit.
  encodedPending_.clear();
  return true;
}

bool AudioEncoder::encode(const std::int16_t* samples, std::size_t count,
                          std::vector<std::vector<std::uint8_t>>& units) {
  if (!ctx_) return false;
  // Samples short of a block wait here for the next call. At 8,000 Hz without a fixed frame size a
  // block is 160 samples: a call with 400 encodes two blocks and leaves 80.
  pending_.insert(pending_.end(), samples, samples + count);
  // Codecs without a fixed frame size take 20 ms blocks.
  const std::size_t block = ctx_->frame_size > 0 ? std::size_t(ctx_->frame_size) : std::size_t(ctx_->sample_rate / 50);
  std::size_t at = 0;
  while (pending_.size() - at >= block) {
    // The frame is described anew for every block because av_frame_unref below wipes these fields
    // along with the buffer.
    frame_->nb_samples = static_cast<int>(block);
    frame_->format = ctx_->sample_fmt;
    frame_->sample_rate = ctx_->sample_rate;
    av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    if (ctx_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
      auto* dst = reinterpret_cast<float*>(frame_->data[0]);
      for (std::size_t i = 0; i < block; ++i) dst[i] = pending_[at + i] / 32768.0f;
    } else {
      std::memcpy(frame_->data[0], pending_.data() + at, block * sizeof(std::int16_t));
    }
    at += block;
    int rc = avcodec_send_frame(ctx_, frame_);
    av_frame_unref(frame_);
    if (rc < 0) return false;
    for (;;) {
      rc = avcodec_receive_packet(ctx_, packet_);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
      if (rc < 0) return false;
      std::vector<std::uint8_t> unit;
      if (codec_ == AudioCodec::Aac) {
        // ADTS header: AAC LC, the rate's index, mono.
        static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
        int sfi = 11;
        for (int i = 0; i < 13; ++i)
          if (rates[i] == ctx_->sample_rate) sfi = i;
        // The ADTS length counts its own 7 header bytes and is spread over three bytes of the
        // header. A packet of 200 bytes gives 207: the top bits are 0, the middle byte is 25, and
        // the low three bits are 7.
        const unsigned len = static_cast<unsigned>(packet_->size) + 7;
        unit = {0xFF, 0xF1, static_cast<std::uint8_t>((1 << 6) | (sfi << 2)), static_cast<std::uint8_t>((1 << 6) | (len >> 11)),
                static_cast<std::uint8_t>((len >> 3) & 0xFF), static_cast<std::uint8_t>(((len & 7) << 5) | 0x1F), 0xFC};
      }
      // Only G.726 has a unit size: at 8,000 Hz and 4 bits, 160 samples make 80 bytes. A packet is
      // cut into as many units as it fills, and the rest waits for the next packet.
      if (unitBytes_) {
        encodedPending_.insert(encodedPending_.end(), packet_->data, packet_->data + packet_->size);
        std::size_t used = 0;
        for (; encodedPending_.size() - used >= unitBytes_; used += unitBytes_)
          units.emplace_back(encodedPending_.begin() + std::ptrdiff_t(used),
                             encodedPending_.begin() + std::ptrdiff_t(used + unitBytes_));
        encodedPending_.erase(encodedPending_.begin(), encodedPending_.begin() + std::ptrdiff_t(used));
        av_packet_unref(packet_);
        continue;
      }
      // `unit` is empty here except for AAC, where it already holds the header.
      unit.insert(unit.end(), packet_->data, packet_->data + packet_->size);
      units.push_back(std::move(unit));
      av_packet_unref(packet_);
    }
  }
  // Encoded samples are removed once, after the loop, instead of shifting the rest down for every
  // block.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace ydplay
