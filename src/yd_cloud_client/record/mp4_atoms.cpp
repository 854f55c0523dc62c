#include "mp4_atoms.h"

#include <algorithm>
#include <cstring>

#include "config_record.h"
#include "mp4_box_writer.h"

namespace yd_cloud {

namespace {

const uint32_t unity_matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};

void put_be32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void matrix(box_bytes &b) {
  for (uint32_t v : unity_matrix) b.u32(v);
}

// Version 1 fields take 8 bytes, version 0 fields 4.
void time_field(box_bytes &b, bool v1, uint64_t v) {
  if (v1)
    b.u64(v);
  else
    b.u32(static_cast<uint32_t>(v));
}

}  // namespace

uint64_t track_duration_ms(int64_t duration, int timescale) {
  if (duration <= 0 || timescale <= 0) return 0;
  unsigned __int128 n = static_cast<unsigned __int128>(duration) * 1000u;
  return static_cast<uint64_t>((n + static_cast<unsigned>(timescale) - 1) / static_cast<unsigned>(timescale));
}

bool audio_specific_config(const uint8_t *adts, size_t n, uint8_t out[2]) {
  if (!adts || n < 7 || adts[0] != 0xFF || (adts[1] & 0xF0) != 0xF0) return false;
  uint32_t profile = adts[2] >> 6;
  uint32_t freq = (adts[2] >> 2) & 0x0F;
  uint32_t chan = ((adts[2] & 1u) << 2) | (adts[3] >> 6);
  uint32_t frame_length = ((adts[3] & 3u) << 11) | (static_cast<uint32_t>(adts[4]) << 3) | (adts[5] >> 5);
  if (freq > 12 || frame_length < 7) return false;
  out[0] = static_cast<uint8_t>(((profile + 1) << 3) | (freq >> 1));
  out[1] = static_cast<uint8_t>(((freq & 1) << 7) | (chan << 3));
  return true;
}

// ---- atom_basic ----

atom_basic::atom_basic(mp4_box_writer *writer, const char *type) : writer_(writer), type_(type ? type : "") {}

atom_basic::~atom_basic() = default;

void atom_basic::set_bytes(box_bytes &&b) {
  bytes_ = std::move(b);
  length_ = static_cast<int32_t>(bytes_.data().size());
}

void atom_basic::serialize_children() {
  for (auto &c : children_) c->serialize();
}

void atom_basic::serialize() {
  if (!type_.empty()) {
    bytes_.data().clear();
    length_ = 8;
  }
  serialize_children();
}

atom_basic *atom_basic::find(const std::string &type) {
  for (auto &c : children_) {
    if (c->type_ == type) return c.get();
    if (atom_basic *f = c->find(type)) return f;
  }
  return nullptr;
}

int32_t atom_basic::update_size() {
  int64_t total = length_;
  for (auto &c : children_) total += c->update_size();
  size_ = static_cast<int32_t>(total);
  if (size_in_bytes_ && bytes_.data().size() >= 4) put_be32(bytes_.data().data(), static_cast<uint32_t>(size_));
  return size_;
}

void atom_basic::write() {
  if (written_) return;
  if (length_ != 0) written_ = true;
  int64_t pos = writer_ ? writer_->position() : 0;
  position_ = pos > 0 ? static_cast<uint64_t>(pos) : 0;
  if (writer_) {
    if (!bytes_.data().empty()) {
      writer_->write_bytes(bytes_.data().data(), bytes_.data().size());
    } else if (length_ != 0) {
      box_bytes h;
      h.u32(static_cast<uint32_t>(size_));
      h.tag(type_.c_str());
      writer_->write_bytes(h.data().data(), h.data().size());
    }
  }
  for (auto &c : children_) c->write();
}

void atom_basic::destroy_children() { children_.clear(); }

atom_basic *atom_basic::add_child(std::unique_ptr<atom_basic> child, bool first) {
  child->parent_ = this;
  atom_basic *p = child.get();
  if (first)
    children_.insert(children_.begin(), std::move(child));
  else
    children_.push_back(std::move(child));
  return p;
}

// ---- file-level boxes ----

atom_ftyp::atom_ftyp(mp4_box_writer *writer, bool avc1_brand) : atom_basic(writer, "ftyp") {
  box_bytes b;
  b.header("ftyp");
  b.tag("isom");
  b.u32(0x00000200);
  b.tag("isom");
  b.tag("iso2");
  if (avc1_brand) b.tag("avc1");
  b.tag("mp41");
  set_bytes(std::move(b));
  size_ = length_;
  put_be32(bytes_.data().data(), static_cast<uint32_t>(size_));
}

atom_mdat::atom_mdat(mp4_box_writer *writer) : atom_basic(writer, "mdat") {
  box_bytes b;
  b.u32(8);
  b.tag("free");
  b.u32(0);
  b.tag("mdat");
  set_bytes(std::move(b));
  size_ = length_;
  size_in_bytes_ = false;
}

int atom_mdat::set_payload_size(uint64_t payload) {
  box_bytes b;
  if (payload + 8 <= 0xFFFFFFFFull) {
    b.u32(static_cast<uint32_t>(payload + 8));
    if (!writer_) return -1;
    int64_t end = writer_->position();
    if (end < 0) return -1;
    int rc = writer_->seek(position_ + 8);
    if (writer_->write_bytes(b.data().data(), 4) != 4) rc = -1;
    if (writer_->seek(static_cast<uint64_t>(end)) != 0) rc = -1;
    bytes_.data().resize(16);
    std::memcpy(bytes_.data().data() + 8, b.data().data(), 4);
    return rc;
  }
  b.u32(1);
  b.tag("mdat");
  b.u64(payload + 16);
  bytes_ = b;
  if (!writer_) return 0;
  int64_t end = writer_->position();
  if (end < 0) return -1;
  int rc = writer_->seek(position_);
  if (writer_->write_bytes(b.data().data(), 16) != 16) rc = -1;
  if (writer_->seek(static_cast<uint64_t>(end)) != 0) rc = -1;
  return rc;
}

void atom_mvhd::serialize() {
  uint64_t movie_ms = 0;
  uint32_t next_id = 1;
  if (writer_) {
    for (atom_trak *t : {writer_->video_track(), writer_->audio_track()})
      if (t) movie_ms = std::max(movie_ms, track_duration_ms(t->duration, t->timescale));
    next_id = static_cast<uint32_t>(writer_->next_track_id());
  }
  bool v1 = movie_ms >= 0xFFFFFFFFull;
  box_bytes b;
  b.full_header("mvhd", v1 ? 1 : 0, 0);
  time_field(b, v1, 0);
  time_field(b, v1, 0);
  b.u32(1000);
  time_field(b, v1, movie_ms);
  b.u32(0x00010000);
  b.u16(0x0100);
  b.zeros(10);
  matrix(b);
  b.zeros(24);
  b.u32(next_id);
  set_bytes(std::move(b));
  serialize_children();
}

// ---- track ----

atom_trak::atom_trak(mp4_box_writer *writer, int kind_, int codec_, int timescale_, int a, int b)
    : atom_basic(writer, "trak"), kind(kind_), track_id(writer ? static_cast<uint32_t>(writer->take_track_id()) : 1),
      codec(codec_), timescale(timescale_) {
  if (kind == kind_audio) {
    channels = a;
    bits_per_sample = b;
  } else {
    width = a;
    height = b;
  }
}

void atom_trak::add_sample(uint64_t offset, uint32_t size, int64_t gap, bool sync) {
  if (!samples.empty()) {
    int64_t d = gap;
    if (d < 0) d = samples.size() >= 2 ? samples[samples.size() - 2].duration : default_duration();
    samples.back().duration = d;
    duration += d;
  }
  if (samples.size() == samples.capacity()) samples.reserve(2 * samples.size() + 2048);
  mp4_sample s;
  s.offset = offset;
  s.size = size;
  s.sync = sync ? 1 : 2;
  samples.push_back(s);
  if (sync) ++sync_count;
  ++sample_count;
  total_bytes += size;
}

void atom_trak::finish_durations() {
  if (samples.empty()) return;
  // The last sample has no successor: it lasts as long as the one before it.
  int64_t d = samples.size() >= 2 ? samples[samples.size() - 2].duration : default_duration();
  samples.back().duration = d;
  duration = 0;
  for (const auto &s : samples) duration += s.duration;
}

void atom_trak::add_index_record(const uint8_t *header, const uint8_t *payload, size_t payload_length) {
  if (frame_index.capacity() - frame_index.size() < index_record_size)
    frame_index.reserve((frame_index.size() / index_record_size * 2 + 2048) * index_record_size);
  size_t at = frame_index.size();
  frame_index.resize(at + index_record_size, 0);
  std::memcpy(frame_index.data() + at, header, 40);
  if (payload) std::memcpy(frame_index.data() + at + 40, payload, std::min<size_t>(8, payload_length));
}

void atom_trak::take_parameter_copy(const uint8_t *p, size_t n) {
  parameter_copy.assign(p, p + std::min(n, param_limit));
  has_parameter_copy = true;
}

void atom_trak::assign_chunks() {
  chunk_count = 0;
  if (samples.empty()) return;
  size_t first = 0;
  uint64_t run = samples[0].size;
  samples[0].chunk_number = 1;
  samples[0].chunk_samples = 1;
  chunk_count = 1;
  for (size_t i = 1; i < samples.size(); ++i) {
    mp4_sample &s = samples[i];
    if (samples[first].offset + run == s.offset && run + s.size < 0x100000) {
      run += s.size;
      ++samples[first].chunk_samples;
      s.chunk_samples = 1;
      s.chunk_number = 0;
    } else {
      ++chunk_count;
      first = i;
      s.chunk_number = static_cast<uint32_t>(chunk_count);
      s.chunk_samples = 1;
      run = s.size;
    }
  }
}

void atom_trak::build_boxes() {
  if (samples.empty()) return;
  make_child<atom_tkhd>(writer_, this);
  auto *mdia = make_child<atom_mdia>(writer_);
  mdia->make_child<atom_mdhd>(writer_, this);
  mdia->make_child<atom_hdlr>(writer_, this);
  auto *minf = mdia->make_child<atom_minf>(writer_);
  if (kind == kind_video)
    minf->make_child<atom_vmhd>(writer_, this);
  else
    minf->make_child<atom_smhd>(writer_, this);
  minf->make_child<atom_dinf>(writer_)->make_child<atom_dref>(writer_, this);
  auto *stbl = minf->make_child<atom_stbl>(writer_);
  auto *stsd = stbl->make_child<atom_stsd>(writer_, this);
  if (kind == kind_video) {
    bool hevc = writer_ && !writer_->avc1_flag();
    auto *entry = stsd->make_child<atom_video>(writer_, this, hevc);
    if (hevc)
      entry->make_child<atom_hvcC>(writer_, this);
    else
      entry->make_child<atom_avcC>(writer_, this);
  } else {
    auto *entry = stsd->make_child<atom_audio>(writer_, this);
    if (codec == 10) entry->make_child<atom_esds>(writer_, this);
    if (codec == 200) entry->make_child<atom_dfLa>(writer_, this);
  }
  stbl->make_child<atom_stts>(writer_, this);
  if (kind == kind_video && sync_count > 0 && sync_count < sample_count) stbl->make_child<atom_stss>(writer_, this);
  stbl->make_child<atom_stsc>(writer_, this);
  stbl->make_child<atom_stsz>(writer_, this);
  stbl->make_child<atom_stco>(writer_, this);
}

// ---- track boxes ----

void atom_tkhd::serialize() {
  uint64_t ms = track_duration_ms(trak_->duration, trak_->timescale);
  bool v1 = ms >= 0x7FFFFFFFull;
  bool audio = trak_->kind == atom_trak::kind_audio;
  box_bytes b;
  b.full_header("tkhd", v1 ? 1 : 0, 3);
  time_field(b, v1, 0);
  time_field(b, v1, 0);
  b.u32(trak_->track_id);
  b.u32(0);
  time_field(b, v1, ms);
  b.zeros(8);
  b.u16(0);
  b.u16(0);
  b.u16(audio ? 0x0100 : 0);
  b.u16(0);
  matrix(b);
  b.u32(audio ? 0 : static_cast<uint32_t>(trak_->width) << 16);
  b.u32(audio ? 0 : static_cast<uint32_t>(trak_->height) << 16);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_mdhd::serialize() {
  uint64_t d = trak_->duration > 0 ? static_cast<uint64_t>(trak_->duration) : 0;
  bool v1 = d >= 0x7FFFFFFFull;
  box_bytes b;
  b.full_header("mdhd", v1 ? 1 : 0, 0);
  time_field(b, v1, 0);
  time_field(b, v1, 0);
  b.u32(static_cast<uint32_t>(trak_->timescale));
  time_field(b, v1, d);
  b.u16(static_cast<uint32_t>(trak_->language));
  b.u16(0);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_hdlr::serialize() {
  bool video = trak_->kind == atom_trak::kind_video;
  box_bytes b;
  b.full_header("hdlr", 0, 0);
  b.u32(0);
  b.tag(video ? "vide" : "soun");
  b.zeros(12);
  const char *name = video ? "VideoHandler" : "SoundHandler";
  b.raw(reinterpret_cast<const uint8_t *>(name), 12);
  b.u8(0);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_vmhd::serialize() {
  box_bytes b;
  b.full_header("vmhd", 0, 1);
  b.zeros(8);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_smhd::serialize() {
  box_bytes b;
  b.full_header("smhd", 0, 0);
  b.zeros(4);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_dref::serialize() {
  box_bytes b;
  b.full_header("dref", 0, 0);
  b.u32(1);
  b.u32(12);
  b.tag("url ");
  b.u32(1);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stsd::serialize() {
  box_bytes b;
  b.full_header("stsd", 0, 0);
  b.u32(1);
  set_bytes(std::move(b));
  serialize_children();
}

atom_video::atom_video(mp4_box_writer *writer, atom_trak *trak, bool hevc)
    : atom_basic(writer, hevc ? "hvc1" : "avc1"), trak_(trak) {}

void atom_video::serialize() {
  box_bytes b;
  b.header(type_.c_str());
  b.zeros(6);
  b.u16(1);
  b.zeros(16);
  b.u16(static_cast<uint32_t>(trak_->width));
  b.u16(static_cast<uint32_t>(trak_->height));
  b.u32(0x00480000);
  b.u32(0x00480000);
  b.u32(0);
  b.u16(1);
  b.zeros(32);
  b.u16(0x0018);
  b.u16(0xFFFF);
  set_bytes(std::move(b));
  serialize_children();
}

namespace {

// Shared body of avcC and hvcC: no record means no box at all.
template <class Build>
void config_box(box_bytes &b, const char *type, const atom_trak *t, Build build, int32_t &length) {
  if (!t->has_parameter_copy) {
    length = 0;
    return;
  }
  std::vector<uint8_t> record(config_record_room(t->parameter_copy.size()));
  size_t n = record.size();
  build(t->parameter_copy.data(), t->parameter_copy.size(), record.data(), n);
  if (n == 0) {
    length = 0;
    return;
  }
  b.header(type);
  b.raw(record.data(), n);
  length = static_cast<int32_t>(b.data().size());
}

}  // namespace

void atom_avcC::serialize() {
  box_bytes b;
  int32_t len = 0;
  config_box(b, "avcC", trak_, build_avc_config_record, len);
  set_bytes(std::move(b));
  length_ = len;
  serialize_children();
}

void atom_hvcC::serialize() {
  box_bytes b;
  int32_t len = 0;
  config_box(b, "hvcC", trak_, build_hevc_config_record, len);
  set_bytes(std::move(b));
  length_ = len;
  serialize_children();
}

atom_audio::atom_audio(mp4_box_writer *writer, atom_trak *trak) : atom_basic(writer, "mp4a"), trak_(trak) {
  static const uint8_t ms01[4] = {0x6D, 0x73, 0x00, 0x01}, ms61[4] = {0x6D, 0x73, 0x00, 0x61}, none[4] = {};
  const uint8_t *t = none;
  switch (trak_->codec) {
    case 0: t = ms01; break;
    case 1: t = reinterpret_cast<const uint8_t *>("alaw"); break;
    case 2: t = reinterpret_cast<const uint8_t *>("ulaw"); break;
    case 3: t = ms61; break;
    case 10: t = reinterpret_cast<const uint8_t *>("mp4a"); break;
    case 200: t = reinterpret_cast<const uint8_t *>("fLaC"); break;
    default: break;
  }
  type_.assign(reinterpret_cast<const char *>(t), 4);
}

void atom_audio::serialize() {
  box_bytes b;
  b.u32(0);
  b.raw(reinterpret_cast<const uint8_t *>(type_.data()), 4);
  b.zeros(6);
  b.u16(1);
  b.u16(trak_->codec == 3 ? 1 : 0);
  b.u16(0);
  b.u32(0);
  b.u16(static_cast<uint32_t>(trak_->channels));
  b.u16(static_cast<uint32_t>(trak_->bits_per_sample));
  b.u16(0);
  b.u16(0);
  uint32_t rate = static_cast<uint32_t>(trak_->timescale);
  b.u32(rate < 65536 ? rate << 16 : 0);
  set_bytes(std::move(b));
  serialize_children();
}

namespace {
void descriptor_length(box_bytes &b, uint32_t l) {
  b.u8((l >> 21) | 0x80);
  b.u8((l >> 14) | 0x80);
  b.u8((l >> 7) | 0x80);
  b.u8(l & 0x7F);
}
}  // namespace

void atom_esds::serialize() {
  uint8_t asc[2];
  bool has_asc = trak_->has_parameter_copy &&
                 audio_specific_config(trak_->parameter_copy.data(), trak_->parameter_copy.size(), asc);
  box_bytes b;
  b.full_header("esds", 0, 0);
  b.u8(0x03);
  descriptor_length(b, has_asc ? 34 : 27);
  b.u16(trak_->track_id);
  b.u8(0);
  b.u8(0x04);
  descriptor_length(b, has_asc ? 20 : 13);
  b.u8(0x40);
  b.u8(0x15);
  b.zeros(3);
  b.u32(0);
  b.u32(0);
  if (has_asc) {
    b.u8(0x05);
    descriptor_length(b, 2);
    b.u8(asc[0]);
    b.u8(asc[1]);
  }
  b.u8(0x06);
  descriptor_length(b, 1);
  b.u8(0x02);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_dfLa::serialize() {
  box_bytes b;
  b.full_header("dfLa", 0, 0);
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stts::serialize() {
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (const auto &s : trak_->samples) {
    uint32_t d = static_cast<uint32_t>(s.duration);
    if (!entries.empty() && entries.back().second == d)
      ++entries.back().first;
    else
      entries.push_back({1, d});
  }
  box_bytes b;
  b.full_header("stts", 0, 0);
  b.u32(static_cast<uint32_t>(entries.size()));
  for (auto &e : entries) {
    b.u32(e.first);
    b.u32(e.second);
  }
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stss::serialize() {
  box_bytes b;
  b.full_header("stss", 0, 0);
  b.u32(static_cast<uint32_t>(trak_->sync_count));
  for (size_t i = 0; i < trak_->samples.size(); ++i)
    if (trak_->samples[i].sync == 1) b.u32(static_cast<uint32_t>(i + 1));
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stsc::serialize() {
  box_bytes body;
  uint32_t count = 0;
  uint32_t last = 0;
  for (const auto &s : trak_->samples) {
    if (s.chunk_number == 0) continue;
    if (count == 0 || s.chunk_samples != last) {
      body.u32(s.chunk_number);
      body.u32(s.chunk_samples);
      body.u32(1);
      last = s.chunk_samples;
      ++count;
    }
  }
  box_bytes b;
  b.full_header("stsc", 0, 0);
  b.u32(count);
  b.raw(body.data().data(), body.data().size());
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stsz::serialize() {
  const auto &s = trak_->samples;
  bool same = !s.empty() && std::all_of(s.begin(), s.end(), [&](const mp4_sample &x) { return x.size == s[0].size; });
  box_bytes b;
  b.full_header("stsz", 0, 0);
  if (same) {
    b.u32(s[0].size == 0 ? 1 : s[0].size);
    b.u32(static_cast<uint32_t>(s.size()));
  } else {
    b.u32(0);
    b.u32(static_cast<uint32_t>(s.size()));
    for (const auto &x : s) b.u32(x.size);
  }
  set_bytes(std::move(b));
  serialize_children();
}

void atom_stco::serialize() {
  const auto &s = trak_->samples;
  bool large = !s.empty() && s.back().offset >= (1ull << 32);
  type_ = large ? "co64" : "stco";
  box_bytes b;
  b.full_header(type_.c_str(), 0, 0);
  b.u32(static_cast<uint32_t>(trak_->chunk_count));
  for (const auto &x : s) {
    if (x.chunk_number == 0) continue;
    if (large)
      b.u64(x.offset);
    else
      b.u32(static_cast<uint32_t>(x.offset));
  }
  set_bytes(std::move(b));
  serialize_children();
}

}  // namespace yd_cloud
