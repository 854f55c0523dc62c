#pragma once
// Decoder configuration records (avcC / hvcC bodies) built from the
// parameter sets a key frame carries in-band, in 4-byte start-code form.

#include <cstddef>
#include <cstdint>

namespace yd_cloud {

// `length` is the capacity of `out` on entry and the record length on return
// (0 when the payload lacks the parameter sets a record needs). A record of
// `config_record_room(payload_length)` bytes always fits; an AVC record that
// does not fit is not made.
constexpr size_t config_record_room(size_t payload_length) { return payload_length + 64; }
void build_avc_config_record(const uint8_t *payload, size_t payload_length, uint8_t *out, size_t &length);
void build_hevc_config_record(const uint8_t *payload, size_t payload_length, uint8_t *out, size_t &length);

}  // namespace yd_cloud
