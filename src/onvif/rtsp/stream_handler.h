#pragma once
// Turns the interleaved bytes received after PLAY into media frames: finds
// RTP/RTCP packets (and stray RTSP answers) in the receive buffer, runs the
// payload step of the codec, collects a video frame's pieces and emits one
// frame record (a 40-byte "YDFm" header, then views into the buffer).

#include "buffer_view.h"
#include "client_types.h"
#include "nalu_payload.h"
#include "stream_info.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtsp::rtsp_client {

struct frame_part {
    uint8_t kind = 0; // 0 continuation, 1 whole NAL unit (without header), 2 first fragment
    uint32_t begin = 0;
    uint32_t size = 0;
    uint8_t h264_header = 0;
    uint16_t h265_header = 0; // network byte order
};

struct interleaved_packet {
    uint32_t begin = 0, end = 0, next = 0;
    uint8_t channel = 0;
    bool valid = false;
};

constexpr size_t frame_header_size = 40;

// Whether an RTCP compound packet holds a BYE of the source `ssrc` (of any
// source when `ssrc` is 0): that sender leaves the session. Reads only whole
// packets of version 2 inside `size`.
bool rtcp_has_bye(const uint8_t *data, size_t size, uint32_t ssrc = 0);

// An RTP clock carried on past its 32 bits. The sender's clock starts at a
// random value and passes 2^32 once in 13 hours at 90 kHz: frame times made
// from the 32 bits fell back by those 13 hours there, and whatever measured
// a span by them (a replay's end, a file's timestamps) stalled for good. Each
// frame's time is the last one moved by the step between them, read as a
// signed 32-bit difference (frames slightly out of order step back).
class rtp_clock {
public:
    uint64_t extend(uint32_t timestamp)
    {
        if (!started_) {
            started_ = true;
            time_ = timestamp;
        } else {
            const int64_t step = int32_t(timestamp - last_);
            time_ = step < 0 && uint64_t(-step) > time_ ? 0 : time_ + uint64_t(step);
        }
        last_ = timestamp;
        return time_;
    }

private:
    bool started_ = false;
    uint32_t last_ = 0;
    uint64_t time_ = 0;
};

class stream_handler {
public:
    explicit stream_handler(const connect_param &params);

    void set_stream_info(const stream_info &info);

    // Result: <0 stream error (-1 framing, -2 RTP header, -3 payload, -4 channel);
    // 0 with a non-empty frame; otherwise the byte count the buffer holds now.
    // flags[0] in: the caller took the last frame; flags[1] out: picture size changed.
    int64_t parse(uint8_t *buffer, uint64_t size, hl::frame_record &frame, bool flags[2]);

    void make_rtcp_report(std::vector<uint8_t> &out, bool video);

    // With custom_flag_end_on_bye: the server's BYE on the video track has
    // been read. The frames before it are still handed out, the last one
    // included (nothing follows it to show where it ends).
    bool stream_ended() const { return stream_ended_; }

    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }
    uint32_t audio_sample_rate() const { return audio_rate_; }

private:
    enum { more_data = 1 };
    int parse_pack(interleaved_packet &packet);
    int check_filter(interleaved_packet &packet);
    bool is_end_notice(const interleaved_packet &packet) const;
    bool parse_rtp_packet();
    bool video_handle(hl::frame_record &frame, bool &complete, bool &size_changed);
    bool audio_handle(hl::frame_record &frame);
    bool add_nalu(const nalu_info &nalu, bool &complete, bool &size_changed);
    void build_frame(hl::frame_record &frame, bool audio);
    void add_start_code(hl::frame_record &frame, const uint8_t *data, uint64_t size, bool check_existing);
    void add_param_set(hl::frame_record &frame, const std::vector<uint8_t> &set);
    uint64_t move_buffer_data();
    void init_rtcp_report(std::array<uint8_t, 44> &tpl, uint8_t channel);

    uint8_t *buf_ = nullptr;
    uint64_t len_ = 0;
    std::vector<frame_part> parts_;
    uint32_t begin_ = 0, end_ = 0;
    uint32_t parse_pos_ = 0;
    uint32_t use_pos_ = 0;
    int video_kind_ = 0; // 0 H.264, 1 H.265, 2 JPEG
    uint16_t width_ = 0, height_ = 0;
    uint32_t rtp_timestamp_ = 0;
    rtp_clock video_clock_, audio_clock_;
    uint32_t rtp_ssrc_ = 0;
    uint32_t video_count_ = 0, audio_count_ = 0;
    uint32_t frame_size_ = 0;
    char frame_type_ = 0;
    uint32_t audio_rate_ = 0, audio_bits_ = 0, audio_codec_ = 0;
    std::string audio_fmtp_;
    uint8_t header_[frame_header_size] = {};
    const uint8_t start_code4_[4] = {0, 0, 0, 1};
    const uint8_t zero_byte_[1] = {0};
    uint8_t audio_prefix_[4] = {0, 1, 0, 0};
    std::string adts_;
    bool marker_ = false;
    std::shared_ptr<uint8_t[]> jpeg_header_;
    uint32_t jpeg_header_len_ = 0;
    bool audio_enabled_ = false;
    bool take_frame_type_ = true;
    bool video_pending_across_audio_ = false;
    std::vector<uint8_t> vps_, sps_, pps_;
    uint32_t channel_ = 0, stream_ = 0;
    int video_pt_ = 0, audio_pt_ = 0;
    bool pt_filter_ = false;
    bool end_on_bye_ = false;
    bool stream_ended_ = false;
    int ch_video_rtp_ = 0, ch_video_rtcp_ = 1, ch_audio_rtp_ = 2, ch_audio_rtcp_ = 3;
    uint32_t video_ssrc_ = 0, audio_ssrc_ = 0;
    std::array<uint8_t, 44> rtcp_video_{}, rtcp_audio_{};
    uint32_t ls_ = 0, lb_ = 0, le_ = 0, lp_ = 0, ll_ = 0;
    interleaved_packet saved_, lookahead_;
    bool current_marker_ = false, key_frame_seen_ = false, timestamp_differs_ = false, next_slice_p_ = false;
    uint32_t unknown_pt_count_ = 0;
};

} // namespace rtsp::rtsp_client
