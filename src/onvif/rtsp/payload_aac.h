#pragma once
// AAC RTP payload (RFC 3640, AAC-hbr, one AU per packet): reads the AU header
// section and builds the ADTS header the frame is delivered with.

#include <cstdint>
#include <string>

namespace rtsp::rtsp_client {

// Finds key in an fmtp line; the value runs to the next ";" or the end.
bool fmtp_value(const std::string &line, const std::string &key, std::string &value);

// Sampling-frequency index of a rate (13 when the rate is not in the table).
int aac_sampling_index(uint32_t rate);

// payload/length: the RTP payload. On success `header_bytes` is the size of
// the AU header section (with its length field) to skip. `adts` is kept when
// the AU carries its own ADTS header, else rebuilt.
bool parse_au(const uint8_t *payload, uint32_t length, uint32_t sample_rate, uint32_t bits, const std::string &fmtp,
              std::string &adts, uint32_t &header_bytes, uint32_t channel, uint32_t stream);

} // namespace rtsp::rtsp_client
