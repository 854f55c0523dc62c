#include "container_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "record_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ydplay {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// Until the header is written the frames wait in memory: never more than this.
constexpr std::size_t kMaxHeldBytes = 8u << 20;
constexpr std::size_t kMaxHeldFrames = 200;
// How long a recording waits for its first sound before it goes on without.
constexpr std::uint64_t kSoundWait = 1000000;

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// "2023-11-14T22:13:20.000000Z" for microseconds since 1970, as the file
// player reads a container's start back.
std::string creationText(std::uint64_t us) {
  const std::time_t seconds = std::time_t(us / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000000Z", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

std::unique_ptr<FrameRecorder> makeFrameRecorder(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == "mp4" || ext == "avi") return std::make_unique<ContainerWriter>(ext == "avi");
  return std::make_unique<RecordWriter>();
}

AacFormat readAdts(const std::uint8_t* p, std::uint32_t length) {
  static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  AacFormat f;
  if (length < 7 || p[0] != 0xFF || (p[1] & 0xF0) != 0xF0) return f;
  f.profile = (p[2] >> 6) & 3;
  f.rateIndex = (p[2] >> 2) & 0xF;
  f.channels = ((p[2] & 1) << 2) | (p[3] >> 6);
  f.headerLength = (p[1] & 1) ? 7 : 9;
  if (f.rateIndex > 12 || f.channels < 1 || f.channels > 7) return f;
  f.rate = rates[f.rateIndex];
  f.valid = true;
  return f;
}

void aacSpecificConfig(const AacFormat& f, std::uint8_t out[2]) {
  // Object type, rate index, channel configuration.
  const int object = f.profile + 1;
  out[0] = static_cast<std::uint8_t>((object << 3) | (f.rateIndex >> 1));
  out[1] = static_cast<std::uint8_t>(((f.rateIndex & 1) << 7) | (f.channels << 3));
}

unsigned containerCodecTag(bool avi, int avCodecId) {
  return avi && avCodecId == AV_CODEC_ID_HEVC ? MKTAG('H', 'E', 'V', 'C') : 0;
}

std::vector<std::uint8_t> parameterSets(const std::uint8_t* p, std::size_t n, bool h265) {
  for (std::size_t i = 0; i + 4 < n; ++i) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
      const std::uint8_t head = p[i + 3];
      const int type = h265 ? (head >> 1) & 0x3F : head & 0x1F;
      const bool vcl = h265 ? type < 32 : (type >= 1 && type <= 5);
      if (vcl) {
        std::size_t end = i;
        if (end > 0 && p[end - 1] == 0) --end;
        return std::vector<std::uint8_t>(p, p + end);
      }
    }
  }
  return {};
}

ContainerWriter::~ContainerWriter() { close(); }

void ContainerWriter::release() {
  if (out_ && out_->pb) avio_closep(&out_->pb);
  avformat_free_context(out_);
  out_ = nullptr;
  video_ = sound_ = nullptr;
  av_packet_free(&packet_);
  held_.clear();
  heldBytes_ = 0;
}

bool ContainerWriter::create(const std::string& path) {
  close();
  path_ = path;
  started_ = headerWritten_ = failed_ = false;
  codec_ = VideoCodec::Unknown;
  aac_ = AacFormat{};
  first_ = previous_ = 0;
  interval_ = 40000;
  haveVideoTick_ = haveSoundTick_ = false;
  videoFrames_ = 0;
  bytes_ = 0;
  packet_ = av_packet_alloc();
  // The file is made now, so that a name that cannot be written fails the
  // start as it does for the private record file.
  if (!packet_ || avformat_alloc_output_context2(&out_, nullptr, avi_ ? "avi" : "mp4", path.c_str()) < 0 || !out_ ||
      avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    release();
    return false;
  }
  return true;
}

bool ContainerWriter::headerDue() const {
  if (videoFrames_ < 2) return heldBytes_ >= kMaxHeldBytes || held_.size() >= kMaxHeldFrames;
  if (aac_.valid || heldBytes_ >= kMaxHeldBytes || held_.size() >= kMaxHeldFrames) return true;
  std::uint64_t last = first_;
  for (const Held& f : held_)
    if (f.header.isVideo()) last = std::max(last, f.header.playTime());
  return last - first_ >= kSoundWait;
}

bool ContainerWriter::writeHeader() {
  // The first frame interval: AVI counts video in frames of that length.
  std::uint64_t firstTime = 0, step = 0;
  for (const Held& f : held_) {
    if (!f.header.isVideo()) continue;
    if (!firstTime) firstTime = f.header.playTime();
    else if (f.header.playTime() > firstTime) {
      step = f.header.playTime() - firstTime;
      break;
    }
  }
  if (step > 0 && step <= 1000000) interval_ = step;

  video_ = avformat_new_stream(out_, nullptr);
  if (!video_) return false;
  video_->time_base = avi_ ? AVRational{static_cast<int>(interval_), 1000000} : kMicroseconds;
  AVCodecParameters* par = video_->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = codec_ == VideoCodec::H264 ? AV_CODEC_ID_H264
                  : codec_ == VideoCodec::H265 ? AV_CODEC_ID_HEVC
                                               : AV_CODEC_ID_MJPEG;
  par->width = width_;
  par->height = height_;
  par->codec_tag = containerCodecTag(avi_, par->codec_id);
  if (!sets_.empty()) {
    // The muxer turns Annex B parameter sets and frames into its own form.
    par->extradata = static_cast<std::uint8_t*>(av_mallocz(sets_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::copy(sets_.begin(), sets_.end(), par->extradata);
    par->extradata_size = static_cast<int>(sets_.size());
  }
  if (aac_.valid) {
    sound_ = avformat_new_stream(out_, nullptr);
    if (!sound_) return false;
    sound_->time_base = AVRational{1, aac_.rate};
    AVCodecParameters* ap = sound_->codecpar;
    ap->codec_type = AVMEDIA_TYPE_AUDIO;
    ap->codec_id = AV_CODEC_ID_AAC;
    ap->sample_rate = aac_.rate;
    av_channel_layout_default(&ap->ch_layout, aac_.channels);
    ap->frame_size = 1024;
    ap->extradata = static_cast<std::uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!ap->extradata) return false;
    aacSpecificConfig(aac_, ap->extradata);
    ap->extradata_size = 2;
  }
  // The file player places the recording by this time; AVI has no creation
  // time of its own and keeps it as its date.
  av_dict_set(&out_->metadata, avi_ ? "date" : "creation_time", creationText(first_).c_str(), 0);
  AVDictionary* options = nullptr;
  // Fragments from key frame to key frame, each complete on the disk when the
  // next begins: a recording cut off by a crash still plays up to its last one.
  if (!avi_) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  out_->flush_packets = 1;
  const bool ok = avformat_write_header(out_, &options) >= 0;
  av_dict_free(&options);
  headerWritten_ = ok;
  return ok;
}

bool ContainerWriter::writeFrame(const FrameHeader& h, const std::uint8_t* payload) {
  AVStream* stream = h.isVideo() ? video_ : sound_;
  if (!stream) return true;
  std::uint32_t skip = 0;
  if (h.isAudio()) {
    const AacFormat unit = readAdts(payload, h.payload_length);
    if (!unit.valid || unit.headerLength >= h.payload_length) return true;
    skip = unit.headerLength;
  }
  // Sound or pictures from before the first key frame have no place in the file.
  const std::int64_t since = std::int64_t(h.playTime()) - std::int64_t(first_);
  if (since < 0 && h.isAudio()) return true;
  std::int64_t tick = av_rescale_q(std::max<std::int64_t>(0, since), kMicroseconds, stream->time_base);
  // Times that round to the same tick (or come back) move up one: the
  // muxers want them rising.
  std::int64_t& last = h.isVideo() ? lastVideoTick_ : lastSoundTick_;
  bool& have = h.isVideo() ? haveVideoTick_ : haveSoundTick_;
  if (have && tick <= last) tick = last + 1;
  last = tick;
  have = true;
  const std::uint32_t length = h.payload_length - skip;
  if (av_new_packet(packet_, static_cast<int>(length)) < 0) return false;
  std::copy(payload + skip, payload + h.payload_length, packet_->data);
  packet_->stream_index = stream->index;
  packet_->pts = packet_->dts = tick;
  if (h.isVideo()) {
    // A picture lasts as long as the gap before it (the last one too, so
    // that the file's length covers it).
    if (previous_ && h.playTime() > previous_ && h.playTime() - previous_ <= 1000000)
      interval_ = h.playTime() - previous_;
    previous_ = h.playTime();
    packet_->duration = std::max<std::int64_t>(1, av_rescale_q(std::int64_t(interval_), kMicroseconds, stream->time_base));
    if (h.type == 'I' || codec_ == VideoCodec::Mjpeg) packet_->flags |= AV_PKT_FLAG_KEY;
  } else {
    packet_->duration = av_rescale_q(1024, AVRational{1, aac_.rate}, stream->time_base);
    packet_->flags |= AV_PKT_FLAG_KEY;
  }
  const bool ok = av_write_frame(out_, packet_) >= 0;
  av_packet_unref(packet_);
  return ok;
}

bool ContainerWriter::write(const std::uint8_t* frame, std::size_t length) {
  if (!out_ || failed_) return false;
  FrameHeader h;
  if (!parseFrame(frame, length, h)) return true;  // not a frame: nothing to keep
  const std::uint8_t* payload = frame + kFrameHeaderSize;
  if (!started_) {
    if (h.type != 'I') return true;
    codec_ = videoCodecOf(h.codec);
    if (codec_ == VideoCodec::Unknown) {
      // Pictures this file cannot hold: the recording fails as a write would.
      failed_ = true;
      return false;
    }
    started_ = true;
    first_ = h.playTime();
    width_ = h.width;
    height_ = h.height;
    if (codec_ != VideoCodec::Mjpeg) sets_ = parameterSets(payload, h.payload_length, codec_ == VideoCodec::H265);
  }
  // A change of codec within the recording cannot go into the same track.
  if (h.isVideo() && videoCodecOf(h.codec) != codec_) return true;
  if (h.isAudio()) {
    // AAC goes along; sounds the containers are not given here are left out.
    if (audioCodecOf(h.codec) != AudioCodec::Aac) return true;
    if (!headerWritten_ && !aac_.valid) aac_ = readAdts(payload, h.payload_length);
    if (headerWritten_ && !sound_) return true;
  }
  bytes_ += kFrameHeaderSize + h.payload_length;
  if (headerWritten_) {
    if (!writeFrame(h, payload)) failed_ = true;
    return !failed_;
  }
  const std::size_t whole = kFrameHeaderSize + h.payload_length;
  held_.push_back({h, std::vector<std::uint8_t>(frame, frame + whole)});
  heldBytes_ += whole;
  if (h.isVideo()) ++videoFrames_;
  if (!headerDue()) return true;
  if (!writeHeader()) failed_ = true;
  for (const Held& f : held_)
    if (!failed_ && !writeFrame(f.header, f.bytes.data() + kFrameHeaderSize)) failed_ = true;
  held_.clear();
  heldBytes_ = 0;
  return !failed_;
}

bool ContainerWriter::close() {
  if (!out_) return true;
  bool ok = !failed_;
  if (started_ && !headerWritten_ && !failed_) {
    ok = writeHeader();
    for (const Held& f : held_)
      if (ok && !writeFrame(f.header, f.bytes.data() + kFrameHeaderSize)) ok = false;
  }
  if (headerWritten_) ok = av_write_trailer(out_) >= 0 && ok;
  if (out_->pb) ok = avio_closep(&out_->pb) >= 0 && ok;
  release();
  return ok;
}

}  // namespace ydplay
