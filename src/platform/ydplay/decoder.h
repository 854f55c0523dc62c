// FFmpeg decoders of the frames' payloads (send/receive API).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "media_frame.h"

struct AVCodecContext;
struct AVFrame;
struct AVBufferPool;
struct AVPacket;
struct SwrContext;

namespace ydplay {

class VideoDecoder {
 public:
  VideoDecoder() = default;
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  bool open(VideoCodec codec);
  void close();
  void flush();
  VideoCodec codec() const { return codec_; }
  // Told of each band of rows [y, y + height) of a picture that the decoder
  // has finished while it decodes the rest (H.264): those rows are final and
  // may be read at once, on the decoding thread. Null for none.
  using BandCallback = void (*)(void* user, const AVFrame* picture, int y, int height);
  void setBandCallback(BandCallback callback, void* user) {
    band_ = callback;
    bandUser_ = user;
  }
  // Whether pictures may come out in an order other than their decoding one.
  bool reorders() const;
  // Decodes one access unit; calls onFrame for every picture it yields.
  // Returns false when the decoder refused the data.
  bool decode(const std::uint8_t* data, std::size_t size, std::int64_t pts,
              const std::function<void(const AVFrame*)>& onFrame);

 private:
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVBufferPool* packetPool_ = nullptr;  // the packets' padded copies
  std::size_t packetPoolSize_ = 0;
  VideoCodec codec_ = VideoCodec::Unknown;
  BandCallback band_ = nullptr;
  void* bandUser_ = nullptr;
};

struct PcmBlock {
  int sample_rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved
};

class AudioDecoder {
 public:
  AudioDecoder() = default;
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  bool open(AudioCodec codec, int sample_rate, int channels);
  void close();
  AudioCodec codec() const { return codec_; }
  // Decodes one frame's payload into 16-bit PCM appended to out.
  bool decode(const std::uint8_t* data, std::size_t size, PcmBlock& out);

 private:
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  AudioCodec codec_ = AudioCodec::Unknown;
};

// Encodes 16-bit mono PCM for talk: G.711 A-law / u-law, G.726, AAC (ADTS).
class AudioEncoder {
 public:
  AudioEncoder() = default;
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  bool open(AudioCodec codec, int sample_rate);
  void close();
  AudioCodec codec() const { return codec_; }
  // Appends the encoded units (one per packet) that the samples complete.
  bool encode(const std::int16_t* samples, std::size_t count,
              std::vector<std::vector<std::uint8_t>>& units);

 private:
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AudioCodec codec_ = AudioCodec::Unknown;
  std::vector<std::int16_t> pending_;
  std::size_t unitBytes_ = 0;            // G.726: bytes of 20 ms
  std::vector<std::uint8_t> encodedPending_;  // G.726 bytes not yet a whole unit
};

}  // namespace ydplay
