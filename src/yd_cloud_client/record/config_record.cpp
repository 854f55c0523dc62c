#include "config_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yd_cloud {
namespace {

struct nal_unit {
  const uint8_t *data;
  size_t length;
};

const uint8_t start_code[4] = {0, 0, 0, 1};

size_t find_start_code(const uint8_t *p, size_t n, size_t from) {
  if (n < 4) return n;
  for (size_t i = from; i + 4 <= n; ++i)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 1) return i;
  return n;
}

// Units between 4-byte start codes; zero bytes in front of a unit belong to
// its start code, a 3-byte code inside a unit is part of it.
std::vector<nal_unit> split_units(const uint8_t *p, size_t n) {
  std::vector<nal_unit> units;
  size_t pos = find_start_code(p, n, 0);
  while (pos < n) {
    while (pos < n && p[pos] == 0) ++pos;
    if (pos >= n) break;
    ++pos;  // the 01 of the start code
    if (pos >= n) break;
    size_t next = find_start_code(p, n, pos);
    units.push_back({p + pos, next - pos});
    pos = next;
  }
  return units;
}

// Reads the emulation-prevented payload of a parameter set bit by bit.
class rbsp_reader {
public:
  rbsp_reader(const uint8_t *p, size_t n) {
    int zeros = 0;
    for (size_t i = 0; i < n; ++i) {
      if (zeros >= 2 && p[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = p[i] == 0 ? zeros + 1 : 0;
      bytes_.push_back(p[i]);
    }
  }
  uint64_t bits(int count) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 1) | bit();
    return v;
  }
  uint32_t bit() {
    if (pos_ >= bytes_.size() * 8) {
      overrun_ = true;
      return 0;
    }
    uint32_t b = (bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  uint32_t ue() {
    int zeros = 0;
    while (bit() == 0 && !overrun_ && zeros < 32) ++zeros;
    if (zeros >= 32) {
      overrun_ = true;
      return 0;
    }
    return static_cast<uint32_t>((1ull << zeros) - 1 + bits(zeros));
  }
  void skip(size_t count) { pos_ += count; }
  bool overrun() const { return overrun_ || pos_ > bytes_.size() * 8; }

private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

class byte_out {
public:
  byte_out(uint8_t *p, size_t cap) : p_(p), cap_(cap) {}
  void u8(uint32_t v) {
    if (n_ < cap_) p_[n_] = static_cast<uint8_t>(v);
    ++n_;
  }
  void u16(uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  bool fits(size_t more) const { return n_ + more <= cap_; }
  void raw(const uint8_t *d, size_t len) {
    std::memcpy(p_ + n_, d, len);
    n_ += len;
  }
  size_t length() const { return std::min(n_, cap_); }

private:
  uint8_t *p_;
  size_t cap_;
  size_t n_ = 0;
};

}  // namespace

void build_avc_config_record(const uint8_t *payload, size_t payload_length, uint8_t *out, size_t &length) {
  size_t cap = length;
  length = 0;
  if (!payload || !out) return;
  const nal_unit *sps = nullptr, *pps = nullptr;
  auto units = split_units(payload, payload_length);
  for (const auto &u : units) {
    int type = u.data[0] & 0x1F;
    if (type == 7) sps = &u;
    if (type == 8) pps = &u;
  }
  if (!sps || !pps || sps->length < 4 || sps->length > 65535 || pps->length > 65535) return;
  // Whole or not at all: a length without its bytes would have the reader
  // take the PPS count and length for parameter-set bytes.
  if (11 + sps->length + pps->length > cap) return;
  byte_out w(out, cap);
  w.u8(1);
  w.u8(sps->data[1]);
  w.u8(sps->data[2]);
  w.u8(sps->data[3]);
  w.u8(0xFF);
  w.u8(0xE1);
  w.u16(static_cast<uint32_t>(sps->length));
  w.raw(sps->data, sps->length);
  w.u8(1);
  w.u16(static_cast<uint32_t>(pps->length));
  w.raw(pps->data, pps->length);
  length = w.length();
}

void build_hevc_config_record(const uint8_t *payload, size_t payload_length, uint8_t *out, size_t &length) {
  size_t cap = length;
  length = 0;
  if (!payload || !out) return;
  struct nal_array {
    int type;
    std::vector<nal_unit> units;
  };
  std::vector<nal_array> arrays;
  size_t counts[64] = {};
  auto units = split_units(payload, payload_length);
  for (const auto &u : units) {
    if (u.length < 2) continue;
    int type = (u.data[0] >> 1) & 0x3F;
    if (type != 32 && type != 33 && type != 34 && type != 39 && type != 40) continue;
    auto it = std::find_if(arrays.begin(), arrays.end(), [&](const nal_array &a) { return a.type == type; });
    if (it == arrays.end()) {
      arrays.push_back({type, {}});
      it = arrays.end() - 1;
    }
    it->units.push_back(u);
    ++counts[type];
  }
  if (counts[32] < 1 || counts[32] > 16 || counts[33] < 1 || counts[33] > 32 || counts[34] < 1 ||
      counts[34] > 256)
    return;

  // Profile, tier, level and the format fields come from the first SPS.
  const nal_unit *sps = nullptr;
  for (const auto &a : arrays)
    if (a.type == 33) sps = &a.units.front();
  rbsp_reader r(sps->data + 2, sps->length - 2);
  r.bits(4);  // sps_video_parameter_set_id
  uint32_t max_sub_layers_minus1 = static_cast<uint32_t>(r.bits(3));
  uint32_t temporal_id_nested = r.bit();
  uint32_t profile_space = static_cast<uint32_t>(r.bits(2));
  uint32_t tier = r.bit();
  uint32_t profile_idc = static_cast<uint32_t>(r.bits(5));
  uint32_t compat = static_cast<uint32_t>(r.bits(32));
  uint64_t constraints = r.bits(48);
  uint32_t level = static_cast<uint32_t>(r.bits(8));
  bool sub_profile[8] = {}, sub_level[8] = {};
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    sub_profile[i] = r.bit() != 0;
    sub_level[i] = r.bit() != 0;
  }
  if (max_sub_layers_minus1 > 0)
    for (uint32_t i = max_sub_layers_minus1; i < 8; ++i) r.bits(2);
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if (sub_profile[i]) r.skip(88);
    if (sub_level[i]) r.skip(8);
  }
  r.ue();  // sps_seq_parameter_set_id
  uint32_t chroma_format = r.ue();
  if (chroma_format == 3) r.bit();
  r.ue();
  r.ue();
  if (r.bit()) {
    r.ue();
    r.ue();
    r.ue();
    r.ue();
  }
  uint32_t bit_depth_luma = r.ue();
  uint32_t bit_depth_chroma = r.ue();
  if (r.overrun()) {
    chroma_format = 1;
    bit_depth_luma = bit_depth_chroma = 0;
  }
  // The spatial segmentation sits deep in the VUI; 0 ("not given") is always
  // a valid value, and with it the parallelism type must be 0 as well.
  uint32_t min_spatial_segmentation = 0;
  uint32_t parallelism = 0;

  byte_out w(out, cap);
  w.u8(1);
  w.u8((profile_space << 6) | (tier << 5) | profile_idc);
  w.u8(compat >> 24);
  w.u8(compat >> 16);
  w.u8(compat >> 8);
  w.u8(compat);
  for (int i = 5; i >= 0; --i) w.u8(static_cast<uint32_t>(constraints >> (8 * i)));
  w.u8(level);
  w.u16(0xF000 | min_spatial_segmentation);
  w.u8(0xFC | parallelism);
  w.u8(0xFC | (chroma_format & 3));
  w.u8(0xF8 | (bit_depth_luma & 7));
  w.u8(0xF8 | (bit_depth_chroma & 7));
  w.u16(0);  // average frame rate
  w.u8((0u << 6) | (((max_sub_layers_minus1 + 1) & 7) << 3) | (temporal_id_nested << 2) | 3);
  // A unit that no longer fits the buffer is left out with its length, so
  // the record stays well-formed; an array left empty is dropped.
  size_t room = cap > 23 ? cap - 23 : 0;
  for (auto &a : arrays) {
    std::vector<nal_unit> kept;
    for (const auto &u : a.units) {
      size_t need = u.length + 2 + (kept.empty() ? 3 : 0);
      if (u.length > 65535 || need > room) continue;
      room -= need;
      kept.push_back(u);
    }
    a.units.swap(kept);
  }
  arrays.erase(std::remove_if(arrays.begin(), arrays.end(), [](const nal_array &a) { return a.units.empty(); }),
               arrays.end());
  w.u8(static_cast<uint32_t>(arrays.size()));
  for (const auto &a : arrays) {
    bool complete = a.type == 32 || a.type == 33 || a.type == 34;
    w.u8((complete ? 0x80u : 0u) | static_cast<uint32_t>(a.type));
    w.u16(static_cast<uint32_t>(a.units.size()));
    for (const auto &u : a.units) {
      w.u16(static_cast<uint32_t>(u.length));
      w.raw(u.data, u.length);
    }
  }
  length = w.length();
}

}  // namespace yd_cloud
