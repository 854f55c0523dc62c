/*
 * Opens a container through libavformat and turns its packets into frames with the player's own
 * header in front. open() picks the first usable video and sound streams, sets up an Annex B
 * filter for H.264 and H.265, fixes base_ as the absolute time of the media start, and builds the
 * key frame index. readFrame() then pulls packets, passes video through the filter, and queues
 * finished frames in pending_, from which the caller takes one a call. Reading and seeking return
 * false until open() has succeeded. Frame buffers circulate between the caller, pending_ and
 * spares_.
 */
#include "container_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "media_frame.h"

namespace ydplay {
namespace {

// Codec bytes of the maker's frame header.
constexpr std::uint8_t kH264 = 2, kMjpeg = 5, kH265 = 8;
// Sound codes overlap the picture codes (2 is both H.264 and u-law), so a code means something
// only together with the frame's type letter.
constexpr std::uint8_t kAlaw = 1, kUlaw = 2, kAac = 10;
// No frame of a file the player plays is larger than this.
constexpr int kMaxPayload = 16 * 1024 * 1024;

// Times at or below zero become 0, so the unsigned result cannot wrap. With a time base of
// 1/90000, ts 45000 gives 500000.
std::uint64_t toMicroseconds(std::int64_t ts, AVRational tb) {
  if (ts <= 0) return 0;
  return std::uint64_t(av_rescale_q(ts, tb, AVRational{1, 1000000}));
}

// "2023-11-14T22:13:20.000000Z" as microseconds since 1970; 0 when unreadable.
// AVI files keep it as their date (our recorder writes it there).
std::uint64_t creationTime(AVDictionary* metadata) {
  const AVDictionaryEntry* e = av_dict_get(metadata, "creation_time", nullptr, 0);
  if (!e) e = av_dict_get(metadata, "date", nullptr, 0);
  if (!e || !e->value) return 0;
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Exactly six numbers must be read; the fraction and the zone after them are ignored and the
  // time is taken as UTC. The example above gives 1700000000 seconds. Years before 1971 count as
  // no date, so a zero date near 1970 does not become the base.
  if (std::sscanf(e->value, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 1971 || y > 9999)
    return 0;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  const std::time_t t = timegm(&tm);
  return t > 0 ? std::uint64_t(t) * 1000000ull : 0;
}

// The position in this table is the rate index an ADTS header carries, so the order must stay:
// 44100 gives 4. A rate outside it gives -1, and open() then passes over that AAC stream.
int adtsRateIndex(int rate) {
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  for (int i = 0; i < 13; ++i)
    if (rates[i] == rate) return i;
  return -1;
}

}  // namespace

ContainerReader::~ContainerReader() { close(); }

// Also the clean-up for a half-finished open(), so any of the pointers may still be null; the
// FFmpeg calls used here reset them to null. The stream numbers must go back to -1, or the next
// open() would take no stream. sequence_ and spares_ carry over to the next file.
void ContainerReader::close() {
  av_bsf_free(&bsf_);
  av_packet_free(&packet_);
  av_packet_free(&filtered_);
  if (fmt_) avformat_close_input(&fmt_);
  videoStream_ = audioStream_ = -1;
  index_.clear();
  pending_.clear();
}

bool ContainerReader::open(const std::string& path) {
  close();
  if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) {
    fmt_ = nullptr;
    return false;
  }
  if (avformat_find_stream_info(fmt_, nullptr) < 0) {
    close();
    return false;
  }
  for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
    const AVCodecParameters* par = fmt_->streams[i]->codecpar;
    // Only the first stream that passes the checks is taken. Each continue below moves on to the
    // next stream and leaves videoStream_ at -1, so a later one can still be chosen.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0) {
      switch (par->codec_id) {
        case AV_CODEC_ID_H264: videoCodec_ = kH264; break;
        case AV_CODEC_ID_HEVC: videoCodec_ = kH265; break;
        case AV_CODEC_ID_MJPEG: videoCodec_ = kMjpeg; break;
        default: continue;
      }
      // The frame header holds width and height in 16 bits each; larger values would be cut off in
      // emitVideo().
      if (par->width <= 0 || par->height <= 0 || par->width > 65535 || par->height > 65535) continue;
      videoStream_ = int(i);
      width_ = par->width;
      height_ = par->height;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioStream_ < 0) {
      const int channels = par->ch_layout.nb_channels;
      if (par->sample_rate <= 0 || channels <= 0 || channels > 8) continue;
      switch (par->codec_id) {
        case AV_CODEC_ID_AAC:
          aacRateIndex_ = adtsRateIndex(par->sample_rate);
          if (aacRateIndex_ < 0) continue;
          // The ADTS header has two bits for the profile, so only 0..3 fit. Any other value, or an
          // unknown one, is written as 1, which is AAC LC.
          aacProfile_ = par->profile >= 0 && par->profile <= 3 ? par->profile : 1;
          audioCodec_ = kAac;
          break;
        case AV_CODEC_ID_PCM_ALAW: audioCodec_ = kAlaw; break;
        case AV_CODEC_ID_PCM_MULAW: audioCodec_ = kUlaw; break;
        default: continue;
      }
      audioStream_ = int(i);
      sampleRate_ = par->sample_rate;
      channels_ = channels;
    }
  }
  if (videoStream_ < 0) {
    close();
    return false;
  }
  AVStream* vs = fmt_->streams[videoStream_];
  // For MJPEG bsf_ stays null, and readFrame() takes that as the sign to use packets directly.
  if (videoCodec_ != kMjpeg) {
    // Annex B for the decoder; a stream that already is passes unchanged.
    const AVBitStreamFilter* f = av_bsf_get_by_name(videoCodec_ == kH264 ? "h264_mp4toannexb" : "hevc_mp4toannexb");
    if (!f || av_bsf_alloc(f, &bsf_) < 0 || avcodec_parameters_copy(bsf_->par_in, vs->codecpar) < 0) {
      close();
      return false;
    }
    // The parameters and the time base have to be in place before av_bsf_init(), which reads them.
    bsf_->time_base_in = vs->time_base;
    if (av_bsf_init(bsf_) < 0) {
      close();
      return false;
    }
  }
  packet_ = av_packet_alloc();
  filtered_ = av_packet_alloc();
  if (!packet_ || !filtered_) {
    close();
    return false;
  }

  // Media time 0 is the recording's creation time, or else its last change
  // less its length.
  std::uint64_t duration = vs->duration > 0 ? toMicroseconds(vs->duration, vs->time_base)
                                            : (fmt_->duration > 0 ? std::uint64_t(fmt_->duration) : 0);
  base_ = creationTime(fmt_->metadata);
  if (!base_) base_ = creationTime(vs->metadata);
  if (!base_) {
    // The change time must exceed the duration, or the unsigned subtraction would wrap; otherwise
    // base_ stays 0. The result is cut to whole seconds: a change at 1000 s less 2.5 s gives 997
    // s.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_mtime) * 1000000ull > duration)
      base_ = (std::uint64_t(st.st_mtime) * 1000000ull - duration) / 1000000ull * 1000000ull;
  }
  std::uint64_t frame = 0;
  if (vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0)
    frame = std::uint64_t(av_rescale_q(1, av_inv_q(vs->avg_frame_rate), AVRational{1, 1000000}));
  begin_ = base_;
  // The end is the start of the last frame, not the moment it stops showing: 10 s at 25 frames a
  // second ends at base_ + 9960000.
  end_ = base_ + (duration > frame ? duration - frame : duration);

  // Stream timestamps need not begin at 0. The start is subtracted here and in absoluteTime(), and
  // seek() adds it back; the three must agree.
  const std::int64_t start = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
  const int entries = avformat_index_get_entries_count(vs);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(vs, i);
    if (!e || !(e->flags & AVINDEX_KEYFRAME)) continue;
    IndexEntry k;
    k.time = base_ + toMicroseconds(e->timestamp - start, vs->time_base);
    k.offset = std::uint64_t(std::max<std::int64_t>(0, e->pos));
    k.reference = k.offset;
    // Index times rise strictly: a key frame that is not later than the one before it is left out.
    if (index_.empty() || k.time > index_.back().time) index_.push_back(k);
  }
  // A file without a usable index still gets one entry at its beginning, so the index is never
  // empty after a successful open().
  if (index_.empty()) index_.push_back(IndexEntry{begin_, 0, 0});
  return true;
}

std::uint64_t ContainerReader::absoluteTime(const AVPacket* p, int stream) const {
  const AVStream* s = fmt_->streams[stream];
  // Decoding order: the player paces frames as they come, so their times
  // must not go back (streams with B-frames).
  std::int64_t ts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
  if (ts == AV_NOPTS_VALUE) ts = 0;
  // A timestamp before the stream's start gives base_ itself, through the clamp in
  // toMicroseconds(). With a start of 90000 and a time base of 1/90000, 93600 becomes base_ +
  // 40000.
  if (s->start_time != AV_NOPTS_VALUE) ts -= s->start_time;
  return base_ + toMicroseconds(ts, s->time_base);
}

void ContainerReader::emitVideo(const AVPacket* p, std::vector<std::uint8_t>& out) {
  out.clear();
  // An empty buffer is how readFrame() learns that the packet gave no frame.
  if (p->size <= 0 || p->size > kMaxPayload) return;
  FrameHeader h;
  h.type = (p->flags & AV_PKT_FLAG_KEY) ? 'I' : 'P';
  h.codec = videoCodec_;
  // One counter numbers pictures and sound together, in the order the frames are made.
  h.sequence = sequence_++;
  h.payload_length = std::uint32_t(p->size);
  h.absolute_time = absoluteTime(p, videoStream_);
  h.time_stamp = h.absolute_time - base_;
  h.width = std::uint16_t(width_);
  h.height = std::uint16_t(height_);
  // Appended, not resized and overwritten: a reused buffer is not zeroed
  // first.
  std::uint8_t head[kFrameHeaderSize];
  writeFrameHeader(h, head);
  out.reserve(kFrameHeaderSize + std::size_t(p->size));
  out.insert(out.end(), head, head + kFrameHeaderSize);
  out.insert(out.end(), p->data, p->data + p->size);
}

bool ContainerReader::emitAudio(const AVPacket* p, std::vector<std::uint8_t>& out) {
  // The 7 bytes leave room for an ADTS header within the payload limit. On this return the buffer
  // is left as it came.
  if (p->size <= 0 || p->size > kMaxPayload - 7) return false;
  std::uint8_t adts[7];
  std::size_t prefix = 0;
  const bool hasSync = p->size >= 2 && p->data[0] == 0xFF && (p->data[1] & 0xF0) == 0xF0;
  if (audioCodec_ == kAac && !hasSync) {
    // Raw AAC of a container: the decoder takes ADTS.
    const unsigned len = unsigned(p->size) + 7;
    const unsigned ch = unsigned(channels_) & 7;
    adts[0] = 0xFF;
    adts[1] = 0xF1;
    // For 44100 Hz stereo LC (index 4, profile 1) and 200 bytes of sound, this byte is 0x50 and
    // the next 0x80. The length field counts the header too, so 207 gives 0x19 and 0xFF in the two
    // bytes after.
    adts[2] = std::uint8_t((aacProfile_ << 6) | (aacRateIndex_ << 2) | (ch >> 2));
    adts[3] = std::uint8_t(((ch & 3) << 6) | (len >> 11));
    adts[4] = std::uint8_t((len >> 3) & 0xFF);
    adts[5] = std::uint8_t(((len & 7) << 5) | 0x1F);
    adts[6] = 0xFC;
    prefix = 7;
  }
  FrameHeader h;
  h.type = 'A';
  h.codec = audioCodec_;
  h.sequence = sequence_++;
  h.payload_length = std::uint32_t(prefix + std::size_t(p->size));
  h.absolute_time = absoluteTime(p, audioStream_);
  h.time_stamp = h.absolute_time - base_;
  h.sample_rate = std::uint32_t(sampleRate_);
  h.channels = std::uint8_t(channels_);
  h.bits = 16;
  std::uint8_t head[kFrameHeaderSize];
  writeFrameHeader(h, head);
  out.clear();
  out.reserve(kFrameHeaderSize + h.payload_length);
  out.insert(out.end(), head, head + kFrameHeaderSize);
  out.insert(out.end(), adts, adts + prefix);
  out.insert(out.end(), p->data, p->data + p->size);
  return true;
}

// The buffer may still hold an old frame; whoever fills it must clear it first.
std::vector<std::uint8_t> ContainerReader::takeSpare() {
  if (spares_.empty()) return {};
  std::vector<std::uint8_t> v = std::move(spares_.back());
  spares_.pop_back();
  return v;
}

void ContainerReader::keepSpare(std::vector<std::uint8_t>&& v) {
  // One or two frames are in flight at a time: a couple of buffers serve a
  // steady stream.
  constexpr std::size_t kSpares = 2;
  // A buffer that is not taken stays with the caller's variable and is freed along with it.
  if (v.capacity() > 0 && spares_.size() < kSpares) spares_.push_back(std::move(v));
}

bool ContainerReader::readFrame(std::vector<std::uint8_t>& out) {
  if (!fmt_) return false;
  for (;;) {
    if (!pending_.empty()) {
      // The swap puts the caller's old buffer at the front of the queue, so it has to be saved
      // before pop_front() destroys it.
      out.swap(pending_.front());
      // The caller's previous frame is filled again: a fresh buffer a frame
      // cost an allocation, its pages and a free, each frame.
      keepSpare(std::move(pending_.front()));
      pending_.pop_front();
      return true;
    }
    if (av_read_frame(fmt_, packet_) < 0) return false;
    const auto keep = [this](std::vector<std::uint8_t>&& frame) {
      if (frame.empty())
        keepSpare(std::move(frame));
      else
        pending_.push_back(std::move(frame));
    };
    if (packet_->stream_index == videoStream_) {
      if (bsf_) {
        // On success the filter takes over the packet's data; on failure it stays in packet_ and
        // must be released here, since continue skips the release at the end of the loop.
        if (av_bsf_send_packet(bsf_, packet_) < 0) {
          av_packet_unref(packet_);
          continue;
        }
        // One packet in may give none or several out; the filter is emptied before the next is
        // sent.
        while (av_bsf_receive_packet(bsf_, filtered_) == 0) {
          std::vector<std::uint8_t> frame = takeSpare();
          emitVideo(filtered_, frame);
          keep(std::move(frame));
          av_packet_unref(filtered_);
        }
      } else {
        std::vector<std::uint8_t> frame = takeSpare();
        emitVideo(packet_, frame);
        keep(std::move(frame));
      }
    } else if (packet_->stream_index == audioStream_) {
      std::vector<std::uint8_t> frame = takeSpare();
      // A refused packet leaves the spare's old contents in place; without the clear, an earlier
      // frame would be queued again.
      if (!emitAudio(packet_, frame)) frame.clear();
      keep(std::move(frame));
    }
    av_packet_unref(packet_);
  }
}

bool ContainerReader::seek(std::uint64_t time) {
  if (!fmt_) return false;
  const AVStream* vs = fmt_->streams[videoStream_];
  const std::int64_t start = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
  // Times before the recording become its beginning instead of wrapping around.
  const std::uint64_t media = time > base_ ? time - base_ : 0;
  const std::int64_t ts = start + av_rescale_q(std::int64_t(media), AVRational{1, 1000000}, vs->time_base);
  // Frames already queued and data inside the filter belong to the old position and would
  // otherwise come out first after the seek. They are dropped even when the seek fails.
  pending_.clear();
  if (bsf_) av_bsf_flush(bsf_);
  // The flag asks for a key frame at or before the time, so that decoding can begin there. If that
  // fails, the start of the stream is tried.
  return av_seek_frame(fmt_, videoStream_, ts, AVSEEK_FLAG_BACKWARD) >= 0 ||
         av_seek_frame(fmt_, videoStream_, start, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool ContainerReader::seekToIndex(std::size_t i) {
  if (i >= index_.size()) return false;
  // Goes by the entry's time; its byte offset is not used for seeking.
  return seek(index_[i].time);
}

}  // namespace ydplay
