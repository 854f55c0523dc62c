#pragma once
// The box tree of an MP4 recording. Boxes are built from the writer's track
// records at the end of a file, sized bottom-up and written in pre-order;
// `ftyp` and the `mdat` header are written when the file begins and are
// skipped when the tree is written again. Box integers are big-endian.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yd_cloud {

class mp4_box_writer;

// Big-endian byte builder for box bodies.
class box_bytes {
public:
  std::vector<uint8_t> &data() { return data_; }
  const std::vector<uint8_t> &data() const { return data_; }
  void u8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(uint32_t v) {
    u16(v >> 16);
    u16(v);
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v >> 32));
    u32(static_cast<uint32_t>(v));
  }
  void tag(const char *t) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(t[i]));
  }
  void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
  void raw(const uint8_t *p, size_t n) { data_.insert(data_.end(), p, p + n); }
  // A box header with its size still to be filled in by update_size.
  void header(const char *type) {
    u32(0);
    tag(type);
  }
  void full_header(const char *type, uint32_t version, uint32_t flags) {
    header(type);
    u32((version << 24) | (flags & 0xFFFFFF));
  }

private:
  std::vector<uint8_t> data_;
};

class atom_basic {
public:
  atom_basic(mp4_box_writer *writer, const char *type);
  virtual ~atom_basic();
  atom_basic(const atom_basic &) = delete;
  atom_basic &operator=(const atom_basic &) = delete;

  // Rebuild own bytes from the current data, then the children's.
  virtual void serialize();
  atom_basic *find(const std::string &type);
  int32_t update_size();
  void write();
  void destroy_children();

  atom_basic *add_child(std::unique_ptr<atom_basic> child, bool first = false);
  template <class T, class... A> T *make_child(A &&...args) {
    auto *p = new T(std::forward<A>(args)...);
    add_child(std::unique_ptr<atom_basic>(p));
    return p;
  }

  const std::string &type() const { return type_; }
  const std::vector<uint8_t> &bytes() const { return bytes_.data(); }
  int32_t length() const { return length_; }
  int32_t size() const { return size_; }
  uint64_t position() const { return position_; }
  bool written() const { return written_; }
  void mark_written() { written_ = true; }
  atom_basic *parent() const { return parent_; }
  const std::vector<std::unique_ptr<atom_basic>> &children() const { return children_; }

protected:
  void serialize_children();
  void set_bytes(box_bytes &&b);

  mp4_box_writer *writer_;
  std::string type_;
  box_bytes bytes_;
  int32_t length_ = 0;
  // False for bytes that carry their own size fields (the `mdat` header).
  bool size_in_bytes_ = true;
  uint64_t position_ = 0;
  bool written_ = false;
  int32_t size_ = 0;
  atom_basic *parent_ = nullptr;
  std::vector<std::unique_ptr<atom_basic>> children_;
};

struct mp4_sample {
  uint64_t offset = 0;
  int64_t duration = 0;
  uint32_t size = 0;
  uint32_t chunk_samples = 1;
  uint32_t chunk_number = 0;
  uint32_t sync = 2;
};

class atom_trak : public atom_basic {
public:
  static constexpr int kind_video = 0;
  static constexpr int kind_audio = 1;
  static constexpr size_t param_limit = 1024;
  static constexpr size_t index_record_size = 48;
  static constexpr uint16_t language_und = 0x55C4;

  // Video: a = width, b = height; audio: a = channels, b = bits per sample.
  atom_trak(mp4_box_writer *writer, int kind, int codec, int timescale, int a, int b);

  // `gap` is the time since the previous sample of the track in timescale
  // units; it becomes the previous sample's duration, so every sample
  // carries the time to its successor. A negative gap repeats the duration
  // before it. The last sample's duration is settled by finish_durations.
  void add_sample(uint64_t offset, uint32_t size, int64_t gap, bool sync);
  void finish_durations();
  void add_index_record(const uint8_t *header, const uint8_t *payload, size_t payload_length);
  void take_parameter_copy(const uint8_t *p, size_t n);
  // Runs of consecutive samples below 1 MiB in total form a chunk.
  void assign_chunks();
  void build_boxes();

  int kind;
  uint32_t track_id;
  int codec;
  int language = language_und;
  int timescale;
  int64_t duration = 0;
  int channels = 0;
  int bits_per_sample = 0;
  uint64_t total_bytes = 0;
  int height = 0;
  int width = 0;
  int sample_count = 0;
  int chunk_count = 0;
  int sync_count = 0;
  std::vector<mp4_sample> samples;
  std::vector<uint8_t> parameter_copy;
  bool has_parameter_copy = false;
  std::vector<uint8_t> frame_index;

  int64_t default_duration() const { return static_cast<int64_t>(timescale) * 40 / 1000; }
};

// Track duration in milliseconds, rounded up, without overflow.
uint64_t track_duration_ms(int64_t duration, int timescale);

class atom_ftyp : public atom_basic {
public:
  atom_ftyp(mp4_box_writer *writer, bool avc1_brand);
  void serialize() override { serialize_children(); }
};

// The 8-byte `free` box and the `mdat` header, written together.
class atom_mdat : public atom_basic {
public:
  explicit atom_mdat(mp4_box_writer *writer);
  void serialize() override { serialize_children(); }
  // Patches the header in the file: a 32-bit size, or a large-size header
  // over the `free` box when the payload does not fit 32 bits.
  int set_payload_size(uint64_t payload);
};

#define YDC_CONTAINER(name, box)                                        \
  class name : public atom_basic {                                      \
  public:                                                               \
    explicit name(mp4_box_writer *writer) : atom_basic(writer, box) {}  \
  };
YDC_CONTAINER(atom_moov, "moov")
YDC_CONTAINER(atom_mdia, "mdia")
YDC_CONTAINER(atom_minf, "minf")
YDC_CONTAINER(atom_dinf, "dinf")
YDC_CONTAINER(atom_stbl, "stbl")
#undef YDC_CONTAINER

#define YDC_TRACK_BOX(name, box)                                                             \
  class name : public atom_basic {                                                           \
  public:                                                                                    \
    name(mp4_box_writer *writer, atom_trak *trak) : atom_basic(writer, box), trak_(trak) {}  \
    void serialize() override;                                                               \
                                                                                             \
  private:                                                                                   \
    /* some boxes (vmhd, dref, ...) need nothing of their track */                           \
    [[maybe_unused]] atom_trak *trak_;                                                       \
  };
YDC_TRACK_BOX(atom_tkhd, "tkhd")
YDC_TRACK_BOX(atom_mdhd, "mdhd")
YDC_TRACK_BOX(atom_hdlr, "hdlr")
YDC_TRACK_BOX(atom_vmhd, "vmhd")
YDC_TRACK_BOX(atom_smhd, "smhd")
YDC_TRACK_BOX(atom_dref, "dref")
YDC_TRACK_BOX(atom_stsd, "stsd")
YDC_TRACK_BOX(atom_avcC, "avcC")
YDC_TRACK_BOX(atom_hvcC, "hvcC")
YDC_TRACK_BOX(atom_esds, "esds")
YDC_TRACK_BOX(atom_dfLa, "dfLa")
YDC_TRACK_BOX(atom_stts, "stts")
YDC_TRACK_BOX(atom_stss, "stss")
YDC_TRACK_BOX(atom_stsc, "stsc")
YDC_TRACK_BOX(atom_stsz, "stsz")
YDC_TRACK_BOX(atom_stco, "stco")
#undef YDC_TRACK_BOX

class atom_video : public atom_basic {
public:
  atom_video(mp4_box_writer *writer, atom_trak *trak, bool hevc);
  void serialize() override;

private:
  atom_trak *trak_;
};

class atom_audio : public atom_basic {
public:
  atom_audio(mp4_box_writer *writer, atom_trak *trak);
  void serialize() override;

private:
  atom_trak *trak_;
};

class atom_mvhd : public atom_basic {
public:
  explicit atom_mvhd(mp4_box_writer *writer) : atom_basic(writer, "mvhd") {}
  void serialize() override;
};

// AudioSpecificConfig from an ADTS header; false when none can be derived.
bool audio_specific_config(const uint8_t *adts, size_t n, uint8_t out[2]);

}  // namespace yd_cloud
