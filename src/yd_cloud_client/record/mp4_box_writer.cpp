#include "mp4_box_writer.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "audio_codec.h"
#include "mp4_atoms.h"
#include "yd_frame_header.h"

namespace yd_cloud {

namespace {

bool is_start_code(const uint8_t *p, size_t n, size_t i) {
  return i + 4 <= n && p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1;
}

size_t next_start_code(const uint8_t *p, size_t n, size_t from) {
  for (size_t i = from; i + 4 <= n; ++i)
    if (is_start_code(p, n, i)) return i;
  return n;
}

// A G.711-style unit header covering exactly one unit: 00 01, then
// (length - 4) / 2 little-endian.
bool one_unit_header(const uint8_t *p, size_t n) {
  if (n < 4 || p[0] != 0x00 || p[1] != 0x01) return false;
  uint32_t field = p[2] | (static_cast<uint32_t>(p[3]) << 8);
  return field == (n - 4) / 2;
}

}  // namespace

mp4_box_writer::mp4_box_writer() : buffer_(buffer_capacity) {
  for (int i = 0; i < 4; ++i) g726_decoder::init(g726_[i], i);
}

mp4_box_writer::~mp4_box_writer() {
  finalize();
  close();
}

int mp4_box_writer::open(const char *path) {
  if (file_) return 0;
  if (!path) return -1;
  // POSIX has no share modes that keep readers out while a recording is
  // written; readers see a file whose `mdat` runs to its end until then.
  FILE *f = std::fopen(path, "wb");
  if (!f) {
    if (errno == ENOENT || errno == ENOTDIR) return -2;
    if (errno == EACCES || errno == EPERM || errno == EROFS) return -3;
    return -1;
  }
  if (buffer_.size() != buffer_capacity) buffer_.assign(buffer_capacity, 0);
  file_ = f;
  fill_ = 0;
  file_pos_ = 0;
  write_failed_ = false;
  return 0;
}

int64_t mp4_box_writer::position() const {
  if (!file_) return -2;
  return static_cast<int64_t>(file_pos_ + fill_);
}

bool mp4_box_writer::flush_buffer() {
  if (!file_ || fill_ == 0) return true;
  size_t n = std::fwrite(buffer_.data(), 1, fill_, file_);
  file_pos_ += fill_;
  bool ok = n == fill_;
  if (!ok) write_failed_ = true;
  fill_ = 0;
  return ok;
}

int64_t mp4_box_writer::write_bytes(const void *data, size_t n) {
  if (!file_) return -2;
  if (n < buffer_.size() - fill_) {
    std::memcpy(buffer_.data() + fill_, data, n);
    fill_ += n;
    return static_cast<int64_t>(n);
  }
  flush_buffer();
  if (n >= buffer_.size()) {
    size_t w = std::fwrite(data, 1, n, file_);
    file_pos_ += n;
    if (w != n) {
      write_failed_ = true;
      return -1;
    }
  } else {
    std::memcpy(buffer_.data(), data, n);
    fill_ = n;
  }
  return static_cast<int64_t>(n);
}

int mp4_box_writer::seek(uint64_t p) {
  if (!file_) return -2;
  flush_buffer();
  if (std::fflush(file_) != 0) write_failed_ = true;
  if (fseeko(file_, static_cast<off_t>(p), SEEK_SET) != 0) {
    write_failed_ = true;
    return -1;
  }
  file_pos_ = p;
  return 0;
}

void mp4_box_writer::begin_file() {
  if (root_) return;
  root_ = std::make_unique<atom_basic>(this, "");
  auto *ftyp = root_->make_child<atom_ftyp>(this, avc1_);
  root_->make_child<atom_mdat>(this);
  (void)ftyp;
  root_->update_size();
  root_->write();
}

atom_basic *mp4_box_writer::moov() {
  atom_basic *m = root_->find("moov");
  if (!m) m = root_->make_child<atom_moov>(this);
  if (!m->find("mvhd")) m->add_child(std::make_unique<atom_mvhd>(this), true);
  return m;
}

void mp4_box_writer::add_video_track(int width, int height, int codec) {
  video_timescale_ = video_timescale;
  avc1_ = !frame_codec::is_h265(static_cast<uint8_t>(codec));
  begin_file();
  video_ = moov()->make_child<atom_trak>(this, atom_trak::kind_video, codec, video_timescale, width, height);
}

void mp4_box_writer::add_audio_track(int rate, int channels, int bits, int codec) {
  audio_timescale_ = rate;
  begin_file();
  audio_ = moov()->make_child<atom_trak>(this, atom_trak::kind_audio, codec, rate, channels, bits);
}

int mp4_box_writer::write_frame(const uint8_t *frame, size_t length) {
  if (!file_ || !frame || length < yd_frame_header::size || !yd_frame_header::has_magic(frame)) return -1;
  yd_frame_header h = yd_frame_header::from(frame);
  size_t n = h.payload_length();
  if (n > length - yd_frame_header::size) return -1;
  const uint8_t *p = frame + yd_frame_header::size;
  uint8_t codec = h.codec();
  bool failed_before = write_failed_;

  if (!h.is_audio()) {
    // Only H.264 and H.265 have a sample entry here; anything else (Motion
    // JPEG above all) would become an "avc1" track no player can decode.
    if (!frame_codec::is_h264(codec) && !frame_codec::is_h265(codec)) return -1;
    if (video_made_ && frame_codec::is_h265(codec) != !avc1_) return -1;
    if (!video_made_) {
      add_video_track(h.width(), h.height(), codec);
      video_made_ = true;
    }
  } else {
    if ((codec >= 4 && codec <= 7) || (codec >= 36 && codec <= 39)) {
      // MP4 has no G.726 sample entry: carry it as A-law.
      if (!transcode_g726(frame, n)) return -1;
      frame = transcoded_.data();
      h = yd_frame_header::from(frame);
      n = h.payload_length();
      p = frame + yd_frame_header::size;
      codec = h.codec();
    }
    if (h.sample_rate() == 0) return -1;
    if (!audio_made_) {
      add_audio_track(static_cast<int>(h.sample_rate()), h.channels(), h.bits_per_sample(), codec);
      audio_made_ = true;
    }
    if (codec != frame_codec::aac && codec != frame_codec::flac && one_unit_header(p, n)) {
      p += 4;
      n -= 4;
    }
  }
  append_sample(p, n, frame, h.absolute_time(), h.frame_type(), codec);
  if (write_failed_ && !failed_before) return -1;
  return write_failed_ ? -1 : 0;
}

int64_t mp4_box_writer::gap_ticks(uint64_t t, uint64_t &last, uint64_t &remainder, int timescale) {
  if (last == 0) last = t;
  int64_t gap = static_cast<int64_t>(t - last);
  if (gap > 3000000 || gap < -3000000) {
    gap = 40000;
    remainder = 0;
  }
  last = t;
  if (gap < 0) return -1;
  unsigned __int128 ticks = static_cast<unsigned __int128>(gap) * static_cast<unsigned>(timescale) + remainder;
  remainder = static_cast<uint64_t>(ticks % 1000000u);
  return static_cast<int64_t>(ticks / 1000000u);
}

void mp4_box_writer::append_sample(const uint8_t *p, size_t n, const uint8_t *header, uint64_t t, uint8_t type,
                                   int codec) {
  uint64_t offset = static_cast<uint64_t>(position());
  bool video = type != yd_frame_header::type_audio;
  atom_trak *trak = video ? video_ : audio_;
  uint32_t size = 0;
  bool converted = false;
  if (video) {
    size = write_length_prefixed(p, n);
    converted = size > 0;
  } else {
    const uint8_t *q = p;
    size_t m = n;
    if (codec == frame_codec::aac && m >= 7 && q[0] == 0xFF && (q[1] & 0xF0) == 0xF0) {
      q += 7;
      m -= 7;
    }
    write_bytes(q, m);
    size = static_cast<uint32_t>(m);
  }
  int64_t gap = video ? gap_ticks(t, last_video_time_, video_remainder_, video_timescale_)
                      : gap_ticks(t, last_audio_time_, audio_remainder_, audio_timescale_);
  bool first = trak->samples.empty();
  trak->add_sample(offset, size, first ? 0 : gap, video && type == yd_frame_header::type_key);
  if (!trak->has_parameter_copy) {
    if (video && type == yd_frame_header::type_key && converted) {
      // A unit cut off by the copy limit would go into the configuration
      // record as a broken parameter set: keep whole units only.
      size_t keep = n;
      if (n > atom_trak::param_limit) {
        keep = 0;
        for (size_t at = next_start_code(p, n, 1); at <= atom_trak::param_limit && at < n;
             at = next_start_code(p, n, at + 4))
          keep = at;
      }
      trak->take_parameter_copy(p, keep);
    } else if (!video && codec == frame_codec::aac) {
      trak->take_parameter_copy(p, n);
    }
  }
  // The index keeps the payload's first bytes as the frame brought them.
  trak->add_index_record(header, header + yd_frame_header::size, yd_frame_header::from(header).payload_length());
}

uint32_t mp4_box_writer::write_length_prefixed(const uint8_t *p, size_t n) {
  uint32_t written = 0;
  size_t pos = next_start_code(p, n, 0);
  while (pos < n) {
    while (pos < n && p[pos] == 0) ++pos;
    if (pos >= n) break;
    ++pos;
    size_t next = next_start_code(p, n, pos);
    size_t len = next - pos;
    uint8_t prefix[4] = {static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
                         static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    write_bytes(prefix, 4);
    if (len) write_bytes(p + pos, len);
    written += static_cast<uint32_t>(len + 4);
    pos = next;
  }
  return written;
}

void mp4_box_writer::write_frame_index() {
  std::vector<atom_trak *> tracks;
  for (atom_trak *t : {video_, audio_})
    if (t && !t->frame_index.empty()) tracks.push_back(t);
  if (tracks.empty()) return;
  uint64_t total = 16;
  for (atom_trak *t : tracks) total += 24 + t->frame_index.size();
  box_bytes b;
  b.u32(static_cast<uint32_t>(total));
  b.tag("free");
  b.u32(static_cast<uint32_t>(tracks.size()));
  b.u32(0);
  write_bytes(b.data().data(), b.data().size());
  for (atom_trak *t : tracks) {
    uint64_t entry = static_cast<uint64_t>(position());
    box_bytes e;
    e.u32(t->track_id);
    e.u32(static_cast<uint32_t>(t->sample_count));
    e.u32(static_cast<uint32_t>(t->frame_index.size()));
    e.u32(0);
    e.u64(entry);
    write_bytes(e.data().data(), e.data().size());
    write_bytes(t->frame_index.data(), t->frame_index.size());
  }
}

bool mp4_box_writer::transcode_g726(const uint8_t *frame, size_t n) {
  yd_frame_header h = yd_frame_header::from(frame);
  uint8_t codec = h.codec();
  g726_decoder &state = g726_[(codec & 0x1F) - 4];
  size_t unit = h.unit_length();
  if (unit == 0 || n == 0) return false;
  size_t capacity = 8 * n;
  if (pcm_buffer_.size() < capacity) {
    pcm_buffer_.assign(capacity, 0);
    transcoded_.assign(yd_frame_header::size + capacity, 0);
  }
  const uint8_t *p = frame + yd_frame_header::size;
  size_t units = n / unit;
  // Only a whole first unit is looked at for its header.
  bool headers = units > 0 && unit >= 4 && p[0] == 0x00 && p[1] == 0x01 &&
                 static_cast<size_t>(p[2] | (p[3] << 8)) == (unit - 4) / 2;
  size_t samples = 0;
  for (size_t u = 0; u < units; ++u) {
    const uint8_t *q = p + u * unit;
    size_t m = unit;
    if (headers) {
      q += 4;
      m -= 4;
    }
    size_t got = state.decode_bytes(q, m, pcm_buffer_.data() + samples, capacity - samples);
    if (got == 0) return false;
    samples += got;
  }
  if (samples == 0) return false;
  uint8_t *out = transcoded_.data();
  std::memcpy(out, frame, yd_frame_header::size);
  for (size_t i = 0; i < samples; ++i) out[yd_frame_header::size + i] = alaw_compress(pcm_buffer_[i]);
  yd_frame_header o = yd_frame_header::from(out);
  o.set_codec(frame_codec::alaw);
  o.set_payload_length(static_cast<uint32_t>(samples));
  o.set_unit_length(static_cast<uint16_t>(samples));
  std::memcpy(out, o.bytes, yd_frame_header::size);
  return true;
}

void mp4_box_writer::reset_file_state() {
  avc1_ = true;
  root_.reset();
  video_ = audio_ = nullptr;
  next_track_id_ = 1;
  video_timescale_ = audio_timescale_ = 0;
  last_video_time_ = last_audio_time_ = 0;
  video_remainder_ = audio_remainder_ = 0;
  video_made_ = audio_made_ = false;
  std::vector<int16_t>().swap(pcm_buffer_);
  std::vector<uint8_t>().swap(transcoded_);
}

int mp4_box_writer::finalize() {
  uint64_t payload = 0;
  for (atom_trak *t : {video_, audio_}) {
    if (!t) continue;
    t->finish_durations();
    t->assign_chunks();
    t->build_boxes();
    payload += t->total_bytes;
  }
  if (root_ && file_) {
    root_->serialize();
    root_->update_size();
    root_->write();
    if (auto *mdat = dynamic_cast<atom_mdat *>(root_->find("mdat"))) mdat->set_payload_size(payload);
    write_frame_index();
  }
  reset_file_state();
  int rc = write_failed_ ? -1 : 0;
  if (file_) {
    if (!flush_buffer()) rc = -1;
    if (std::fflush(file_) != 0) rc = -1;
    if (std::fclose(file_) != 0) rc = -1;
    file_ = nullptr;
  }
  write_failed_ = false;
  return rc;
}

void mp4_box_writer::close() {
  if (file_) {
    flush_buffer();
    std::fclose(file_);
    file_ = nullptr;
  }
  std::vector<uint8_t>().swap(buffer_);
  fill_ = 0;
}

}  // namespace yd_cloud
