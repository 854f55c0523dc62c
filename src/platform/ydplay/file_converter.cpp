/*
 * Converts a recording into another file on a thread of its own, without re-encoding. start looks
 * at the source on the caller's thread and picks one of three ways, which run then follows: a byte
 * copy for a record file going to a record target, a remux for a container FFmpeg can read, and
 * otherwise a rebuild of the file from the record's frames. The choice, paths and callback are
 * stored before the thread starts and left alone while it runs, so they need no lock; stop_ is the
 * one signal sent to it, looked at between packets or chunks. Progress and end reports come on
 * that thread.
 */
#include "file_converter.h"

#include <cctype>
#include <cstdio>

#include <algorithm>
#include <vector>

#include "container_writer.h"
#include "media_frame.h"
#include "record_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ydplay {
namespace {

// Whether FFmpeg reads the file as a container holding H.264 or H.265 video.
bool containerWithVideo(const std::string& path) {
  AVFormatContext* in = nullptr;
  // On failure avformat_open_input frees the context itself, so there is nothing to close.
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return false;
  // `video` first says whether the stream details could be read, and only then whether a fitting
  // stream was found, so both outcomes reach the close below.
  bool video = avformat_find_stream_info(in, nullptr) >= 0;
  if (video) {
    video = false;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
      const AVCodecID id = in->streams[i]->codecpar->codec_id;
      video = video || id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC;
    }
  }
  avformat_close_input(&in);
  return video;
}

}  // namespace

FileConverter::~FileConverter() { stop(); }

bool FileConverter::start(const std::string& source, const std::string& target, YdPlayConvertCallback callback,
                          void* user) {
  // An earlier conversion is ended and joined first: assigning over a std::thread that is still
  // joinable would terminate the process.
  stop();
  if (target.empty()) return false;
  RecordReader probe;
  container_ = false;
  // The record reader is tried first and FFmpeg only when it refuses. Doing this before the thread
  // exists lets a source neither can read show up as a false return; true means only that the work
  // has begun.
  if (probe.open(source) != OpenError::None) {
    if (!containerWithVideo(source)) return false;
    container_ = true;
  }
  copy_ = !container_ && ownRecordTarget(target);
  source_ = source;
  target_ = target;
  callback_ = callback;
  user_ = user;
  // stop has just set this, so it must be cleared before the thread is made, or the new conversion
  // would end at its first check.
  stop_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The container follows the target's extension: AVI for ".avi", else MP4.
const char* FileConverter::outputFormat(const std::string& target) {
  const std::size_t dot = target.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : target.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char of a non-ASCII name can have;
  // hence the cast.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "avi" ? "avi" : "mp4";
}

// A dot counts only behind the last separator: in "/a.rf/clip" the last dot is at 2 and the last
// slash at 5, so the name has no extension and the answer is false.
bool FileConverter::ownRecordTarget(const std::string& target) {
  const std::size_t dot = target.rfind('.');
  const std::size_t slash = target.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = target.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "rf" || ext == "lf";
}

// Waits until the step under way is done, since the flag is looked at only between steps. Calling
// it with no thread running does no harm. It must not be called from the conversion's callback,
// where the thread would be joining itself.
void FileConverter::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Carries over the first H.264 or H.265 stream and the first AAC stream packet by packet, moving
// their times to start at 0. Other streams are left out, and a source without such video fails.
void FileConverter::runRemux() {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* packet = av_packet_alloc();
  const bool avi = std::string(outputFormat(target_)) == "avi";
  // Each step runs only if the one before it worked, so `in` and `out` may still be null
  // afterwards; the code below tests for that.
  bool ok = packet && avformat_open_input(&in, source_.c_str(), nullptr, nullptr) >= 0 &&
            avformat_find_stream_info(in, nullptr) >= 0 &&
            avformat_alloc_output_context2(&out, nullptr, outputFormat(target_), target_.c_str()) >= 0;
  std::vector<int> map;
  bool haveVideo = false, haveAudio = false;
  if (ok) {
    // Maps source streams to output ones, -1 for those left out. A source with AC-3 sound, H.264
    // and AAC, in that order, gives -1, 0, 1.
    map.assign(in->nb_streams, -1);
    for (unsigned i = 0; i < in->nb_streams && ok; ++i) {
      const AVCodecParameters* par = in->streams[i]->codecpar;
      const bool video = !haveVideo && (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC);
      const bool audio = !haveAudio && par->codec_id == AV_CODEC_ID_AAC;
      if (!video && !audio) continue;
      AVStream* s = avformat_new_stream(out, nullptr);
      ok = s && avcodec_parameters_copy(s->codecpar, par) >= 0;
      if (!ok) break;
      // The copied tag belongs to the source's container, and another muxer may refuse it.
      s->codecpar->codec_tag = containerCodecTag(avi, s->codecpar->codec_id);
      s->time_base = in->streams[i]->time_base;
      // AVI counts video in frames: a finer time base would be padded out
      // with empty frames.
      const AVRational rate = in->streams[i]->avg_frame_rate;
      // At 25 frames a second the time base becomes 1/25, so each picture is one tick.
      if (video && avi && rate.num > 0 && rate.den > 0) s->time_base = av_inv_q(rate);
      map[i] = s->index;
      haveVideo = haveVideo || video;
      haveAudio = haveAudio || audio;
    }
    // The header comes after the loop because it fixes the set of streams. Writing it may also
    // change their time bases, so packets are rescaled to the value read from the stream
    // afterwards.
    ok = ok && haveVideo && avio_open(&out->pb, target_.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
  }
  const std::int64_t start = in && in->start_time != AV_NOPTS_VALUE ? in->start_time : 0;
  const std::int64_t length = in && in->duration > 0 ? in->duration : 0;
  int lastProgress = -1;
  // Kept apart from `ok`, which may turn false in the loop: the trailer is due whenever the header
  // was written.
  bool headerWritten = ok;
  std::vector<std::int64_t> lastDts(out ? out->nb_streams : 0, AV_NOPTS_VALUE);
  while (ok && !stop_.load() && av_read_frame(in, packet) >= 0) {
    const int from = packet->stream_index;
    if (from < 0 || from >= static_cast<int>(map.size()) || map[from] < 0) {
      av_packet_unref(packet);
      continue;
    }
    const AVRational inBase = in->streams[from]->time_base;
    const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? av_rescale_q(packet->pts, inBase, AV_TIME_BASE_Q) : start;
    // The copy starts at 0: containers such as MPEG-TS begin their clock
    // late, and that offset would otherwise lengthen the copy by as much.
    const std::int64_t offset = av_rescale_q(start, AV_TIME_BASE_Q, inBase);
    // For a 90 kHz stream starting at 1.4 s the offset is 126,000 ticks, so a first packet stamped
    // 126,000 goes out as 0.
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= offset;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= offset;
    packet->stream_index = map[from];
    av_packet_rescale_ts(packet, inBase, out->streams[map[from]]->time_base);
    packet->pos = -1;
    // Device files may repeat a time stamp where their recording was
    // joined; MP4 needs them rising, so a repeated one moves up by a tick.
    std::int64_t& last = lastDts[static_cast<std::size_t>(map[from])];
    if (packet->dts != AV_NOPTS_VALUE) {
      // Decoding times 40, 40 become 40, 41. The display time is raised along with it where
      // needed, as muxers refuse a packet shown before it is decoded.
      if (last != AV_NOPTS_VALUE && packet->dts <= last) {
        packet->dts = last + 1;
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
      }
      last = packet->dts;
    }
    ok = av_interleaved_write_frame(out, packet) >= 0;
    av_packet_unref(packet);
    // Held at 99, since 100 is the report of a finished file. Display times can step back when
    // pictures are reordered, so only a new highest value is reported.
    const int progress = length > 0 ? static_cast<int>(std::min<std::int64_t>(99, (at - start) * 100 / length)) : 0;
    if (progress > lastProgress && callback_) callback_(progress, user_);
    lastProgress = std::max(lastProgress, progress);
  }
  // The trailer call stands first so that it runs after an error or a stop too: what was written
  // so far still gets its index.
  if (headerWritten) ok = av_write_trailer(out) >= 0 && ok;
  if (out && out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  av_packet_free(&packet);
  if (!stop_.load() && callback_) callback_(ok ? 100 : -1, user_);
}

// Our own format asked for a record file: the file goes over byte for byte
// (its frames and its closing index), on this thread like a conversion, with
// the same progress and end reports.
void FileConverter::runCopy() {
  std::FILE* in = std::fopen(source_.c_str(), "rb");
  // The target is opened only once the source is, so a source that cannot be opened does not empty
  // an existing target.
  std::FILE* out = in ? std::fopen(target_.c_str(), "wb") : nullptr;
  bool ok = in && out;
  long total = 0;
  if (ok && std::fseek(in, 0, SEEK_END) == 0) {
    total = std::ftell(in);
    ok = total >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  }
  std::vector<char> chunk(1 << 20);
  long copied = 0;
  int lastProgress = -1;
  while (ok && !stop_.load()) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    ok = std::fwrite(chunk.data(), 1, got, out) == got;
    copied += long(got);
    // Worked out in double because copied * 100 would overflow a 32-bit long beyond about 21 MB.
    const int progress = total > 0 ? int(double(copied) * 100 / double(total)) : 0;
    if (ok && progress != lastProgress && progress < 100 && callback_) callback_(progress, user_);
    lastProgress = progress;
  }
  // Closing writes out what is still buffered, so a full disk may show up only here.
  if (out && std::fclose(out) != 0) ok = false;
  if (in) std::fclose(in);
  if (!stop_.load() && callback_) callback_(ok && copied > 0 ? 100 : -1, user_);
}

// Rebuilds a container from the record's frames. The target's streams must be known before its
// header is written, so separate readers look ahead for the picture interval and the sound format
// while `reader` stays at the beginning.
void FileConverter::run() {
  if (copy_) return runCopy();
  if (container_) return runRemux();
  RecordReader reader;
  if (reader.open(source_) != OpenError::None) return;
  const std::uint64_t begin = reader.beginTime(), end = reader.endTime();
  AVFormatContext* out = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = av_packet_alloc();
  std::vector<std::uint8_t> frame;
  // Microseconds: 40,000 is 25 pictures a second, used until two pictures have shown the real gap.
  std::uint64_t first = 0, previous = 0, interval = 40000;
  int lastProgress = -1;
  // AVI counts video in frames: its time base is the first frame interval.
  const bool avi = std::string(outputFormat(target_)) == "avi";
  std::int64_t lastTick = AV_NOPTS_VALUE;
  AVRational timeBase{1, 1000000};
  if (avi) {
    RecordReader probe;
    std::vector<std::uint8_t> f;
    std::uint64_t t0 = 0, step = 0;
    if (probe.open(source_) == OpenError::None)
      while (!step && probe.readFrame(f)) {
        FrameHeader h;
        // Passes over decode-only frames as the main loop does, so the gap is measured between
        // pictures that will be written.
        if (!parseFrame(f.data(), f.size(), h) || !h.isVideo() || (h.flags & kDecodeOnlyFlag)) continue;
        if (!t0) t0 = h.playTime();
        else if (h.playTime() > t0) step = h.playTime() - t0;
      }
    // Gaps above one second are not taken for a frame interval and leave the default. Pictures
    // 66,667 µs apart give a time base of 66,667/1,000,000, about 15 a second.
    if (step > 0 && step <= 1000000) interval = step;
    timeBase = AVRational{static_cast<int>(interval), 1000000};
  }
  // The recording's sound goes along when it is AAC: its first frame's ADTS
  // header gives the stream's rate, channels and profile.
  AacFormat aac;
  {
    RecordReader probe;
    std::vector<std::uint8_t> f;
    // Bounds the search, so that a long recording without AAC is not read to its end just to learn
    // that.
    int looked = 0;
    if (probe.open(source_) == OpenError::None)
      while (!aac.valid && looked++ < 2000 && probe.readFrame(f)) {
        FrameHeader h;
        if (parseFrame(f.data(), f.size(), h) && h.isAudio() && audioCodecOf(h.codec) == AudioCodec::Aac)
          aac = readAdts(f.data() + kFrameHeaderSize, h.payload_length);
      }
  }
  AVStream* sound = nullptr;
  std::int64_t lastSoundTick = AV_NOPTS_VALUE;
  bool ok = packet && avformat_alloc_output_context2(&out, nullptr, outputFormat(target_), target_.c_str()) >= 0;
  while (ok && !stop_.load() && reader.readFrame(frame)) {
    FrameHeader h;
    if (!parseFrame(frame.data(), frame.size(), h) || (h.flags & kDecodeOnlyFlag)) continue;
    const std::uint8_t* payload = frame.data() + kFrameHeaderSize;
    if (h.isAudio()) {
      // Sound before the first picture has no place in the file.
      if (!sound || !stream || h.playTime() < first || audioCodecOf(h.codec) != AudioCodec::Aac) continue;
      // The ADTS header is cut off: the container takes bare AAC frames and keeps their format
      // once, in the stream's extradata. A unit with nothing behind its header is dropped.
      const AacFormat unit = readAdts(payload, h.payload_length);
      if (!unit.valid || unit.headerLength >= h.payload_length) continue;
      const std::uint32_t length = h.payload_length - unit.headerLength;
      if (av_new_packet(packet, static_cast<int>(length)) < 0) {
        ok = false;
        break;
      }
      std::copy(payload + unit.headerLength, payload + h.payload_length, packet->data);
      packet->stream_index = sound->index;
      // Sound is timed from the first picture, in the stream's own ticks: half a second at 16,000
      // Hz is tick 8,000.
      packet->pts = packet->dts = av_rescale_q(static_cast<std::int64_t>(h.playTime() - first),
                                               AVRational{1, 1000000}, sound->time_base);
      if (lastSoundTick != AV_NOPTS_VALUE && packet->dts <= lastSoundTick)
        packet->pts = packet->dts = lastSoundTick + 1;
      lastSoundTick = packet->dts;
      // An AAC frame holds 1,024 samples, 64 ms at 16,000 Hz.
      packet->duration = av_rescale_q(1024, AVRational{1, aac.rate}, sound->time_base);
      packet->flags |= AV_PKT_FLAG_KEY;
      ok = av_interleaved_write_frame(out, packet) >= 0;
      av_packet_unref(packet);
      continue;
    }
    if (!h.isVideo()) continue;
    if (!stream) {
      const VideoCodec codec = videoCodecOf(h.codec);
      // The file begins with a key frame, as nothing before one can be decoded; earlier pictures
      // are passed over. A codec other than H.264 or H.265 clears `ok`, and `continue` then ends
      // the loop at its condition.
      if (!h.isKey() || (codec != VideoCodec::H264 && codec != VideoCodec::H265)) {
        if (codec != VideoCodec::H264 && codec != VideoCodec::H265) ok = false;
        continue;
      }
      stream = avformat_new_stream(out, nullptr);
      if (!stream) {
        ok = false;
        break;
      }
      stream->time_base = timeBase;
      AVCodecParameters* par = stream->codecpar;
      par->codec_type = AVMEDIA_TYPE_VIDEO;
      par->codec_id = codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC;
      par->codec_tag = containerCodecTag(avi, par->codec_id);
      par->width = h.width;
      par->height = h.height;
      // The muxer turns Annex B parameter sets and frames into its own form.
      const auto sets = parameterSets(payload, h.payload_length, codec == VideoCodec::H265);
      // Allocated with FFmpeg's own allocator because the stream owns it from here and frees it
      // with the output context. The zeroed padding is there for readers that run past the end.
      par->extradata = static_cast<std::uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!par->extradata) {
        ok = false;
        break;
      }
      std::copy(sets.begin(), sets.end(), par->extradata);
      par->extradata_size = static_cast<int>(sets.size());
      // The sound stream has to be added now, before the header is written, even though no sound
      // may have been met yet.
      if (aac.valid) {
        sound = avformat_new_stream(out, nullptr);
        if (!sound) {
          ok = false;
          break;
        }
        sound->time_base = AVRational{1, aac.rate};
        AVCodecParameters* ap = sound->codecpar;
        ap->codec_type = AVMEDIA_TYPE_AUDIO;
        ap->codec_id = AV_CODEC_ID_AAC;
        ap->sample_rate = aac.rate;
        av_channel_layout_default(&ap->ch_layout, aac.channels);
        ap->frame_size = 1024;
        ap->extradata = static_cast<std::uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!ap->extradata) {
          ok = false;
          break;
        }
        aacSpecificConfig(aac, ap->extradata);
        ap->extradata_size = 2;
      }
      ok = avio_open(&out->pb, target_.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
      if (!ok) break;
      first = h.playTime();
    }
    if (av_new_packet(packet, static_cast<int>(h.payload_length)) < 0) {
      ok = false;
      break;
    }
    std::copy(payload, payload + h.payload_length, packet->data);
    packet->stream_index = stream->index;
    // Both times are the same, so pictures are shown in the order they are stored. With an AVI
    // interval of 40,000 µs, a picture at 120,000 is tick 3; one at 125,000 rounds to 3 as well
    // and is moved to 4 below.
    packet->pts = packet->dts = av_rescale_q(static_cast<std::int64_t>(h.playTime() - first), AVRational{1, 1000000},
                                             stream->time_base);
    // Times that round to the same tick of a coarse time base move up one.
    if (lastTick != AV_NOPTS_VALUE && packet->dts <= lastTick) packet->pts = packet->dts = lastTick + 1;
    lastTick = packet->dts;
    // A sample lasts as long as the gap before it (the last one too, so that
    // the file's length covers it).
    if (h.playTime() > previous && previous) interval = h.playTime() - previous;
    previous = h.playTime();
    packet->duration = av_rescale_q(static_cast<std::int64_t>(interval), AVRational{1, 1000000}, stream->time_base);
    if (h.isKey()) packet->flags |= AV_PKT_FLAG_KEY;
    ok = av_interleaved_write_frame(out, packet) >= 0;
    av_packet_unref(packet);
    // Measured over the whole recording, not from the first picture written. 100 is held back for
    // the final report.
    const int progress = end > begin ? static_cast<int>((h.playTime() - begin) * 100 / (end - begin)) : 0;
    if (progress != lastProgress && progress < 100 && callback_) callback_(progress, user_);
    lastProgress = progress;
  }
  if (out && stream && out->pb) ok = av_write_trailer(out) >= 0 && ok;
  if (out && out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  av_packet_free(&packet);
  // 100 tells the caller the file is complete; -1 that the conversion failed
  // (a stopped conversion reports nothing more).
  if (!stop_.load() && callback_) callback_(ok && stream ? 100 : -1, user_);
}

}  // namespace ydplay
