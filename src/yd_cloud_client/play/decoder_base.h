#pragma once
// The video decoder interface, the per-stream decode slot that owns one
// decoder and replaces it when the stream changes codec or size, the in-place
// rewrite of a payload between start codes and length prefixes, and the turn
// of a stored frame record into an in-memory frame with 4-byte start codes
// (the only form the decoder recognises).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "yd_frame.h"
#include "yd_picture.h"

namespace yd_cloud {

enum decoder_mode : int32_t { hardware_first = 1, software_only = 3 };
enum decoder_state : int32_t { decoder_failed = 0, decoder_open = 1, decoder_unopened = 2 };

// Results of a decode.
namespace decode_result {
constexpr int picture = 0;        // the output picture is set
constexpr int frame_lost = 1;     // this frame did not decode; the decoder stays usable
constexpr int unusable = 2;       // unsupported codec, or opening failed
constexpr int no_picture_yet = 3; // accepted, no picture ready yet
constexpr int gap_dropped = 4;    // (slot only) a 'P' frame after a gap in frame numbers
} // namespace decode_result

// Held around every codec open, process-wide.
std::mutex &codec_open_lock();

class decoder_base {
public:
    explicit decoder_base(int32_t mode);
    virtual ~decoder_base();
    decoder_base(const decoder_base &) = delete;
    decoder_base &operator=(const decoder_base &) = delete;

    // 0 when open (also when it already was), 2 when opening failed now or
    // before.
    virtual int open(const yd_frame &frame) = 0;
    // Releases every codec object; 0.
    virtual int close() = 0;
    // Opens on demand, then decodes `frame` (its payload is rewritten in
    // place for a while, so nobody else may read it meanwhile).
    virtual int decode(yd_frame &frame, yd_picture &out) = 0;

    int32_t mode() const { return m_mode; }
    int32_t state() const { return m_state; }
    const std::string &name() const { return m_name; }
    const std::string &log_prefix() const { return m_log_prefix; }
    // Puts the stream's device id into the log prefix; an empty id or
    // "empty" changes nothing.
    void set_did(const std::string &did);

protected:
    int32_t m_mode;
    std::string m_log_prefix;
    std::string m_name = "decoder_ffmpeg";
    int32_t m_state = decoder_unopened;
    bool m_logged = false;
};

class decode_slot {
public:
    explicit decode_slot(int32_t mode = hardware_first) : m_mode(mode) {}

    // A 'P' frame whose number does not follow the last decoded one is
    // dropped (4): decoding starts at a key frame and resumes at the next
    // non-'P' frame after a loss. A change of codec byte, width or height
    // brings a new decoder in the slot's mode.
    int decode(yd_frame &frame, yd_picture &out);

    int32_t mode() const { return m_mode; }
    decoder_base *decoder() const { return m_decoder.get(); }
    // The device id of the stream, for the log prefix of this decoder and of
    // every later one.
    void set_did(const std::string &did);
    const std::string &did() const { return m_did; }

private:
    int32_t m_mode;
    std::string m_did = "empty";
    std::unique_ptr<decoder_base> m_decoder;
    int32_t m_last_frame_number = 0;
    int16_t m_last_width = 0;
    int16_t m_last_height = 0;
    uint8_t m_last_codec = 0;
};

// Overwrites, in place, the 4-byte start code in front of every NAL unit
// with the unit's length (big-endian), from the first `00 00 00 01` on; a
// `00 00 01` is part of the unit it sits in. Returns where the lengths were
// written; nothing for a payload without a 4-byte start code.
std::vector<size_t> start_codes_to_lengths(uint8_t *payload, size_t length);
// Puts `00 00 00 01` back at those places.
void lengths_to_start_codes(uint8_t *payload, const std::vector<size_t> &prefixes);

// Bytes after the payload of a frame made from a record: room for the
// growth of 3-byte start codes and for the codec's read-ahead.
constexpr size_t record_spare_bytes = 68;

// The frame of a stored record: `record` holds a 40-byte "YDFm" header and
// its payload within `available` bytes. Video payloads of H.264 and H.265
// get `00 00 00 01` in front of every NAL unit (3- and 4-byte codes found,
// zero bytes before a unit dropped), as long as the result fits in the
// payload's length and the spare bytes; otherwise, and for any other record,
// the payload is copied unchanged. Empty without the magic or when the
// payload runs past `available`.
yd_frame yd_frame_from_record(const uint8_t *record, size_t available);

} // namespace yd_cloud
