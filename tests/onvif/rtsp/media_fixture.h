#pragma once
// Media made at test time with libavcodec and packetised into RTP by
// libavformat's RTP muxer (an independent packetiser), plus a decoder that
// checks that every frame our depacketiser emits really decodes.

#include "buffer_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rtsp_test {

struct rtp_media {
    std::string sdp;                          // session description of the stream
    std::vector<std::vector<uint8_t>> packets; // RTP packets in sending order
    int frames = 0;                           // frames (video) or packets (audio) encoded
};

enum class media_kind { h264, h265, mjpeg, aac, pcma, pcmu };

// Encodes `frames` pictures (width x height) or audio frames and packetises
// them with a maximum RTP packet size of `max_packet`.
rtp_media make_rtp_media(media_kind kind, int frames, int width = 320, int height = 240, int max_packet = 1200);

// "$", channel, 16-bit length, packet.
std::vector<uint8_t> interleave(const std::vector<uint8_t> &packet, uint8_t channel);

// Joins the views of a frame record.
std::vector<uint8_t> join(const hl::frame_record &frame);

class video_decoder {
public:
    explicit video_decoder(media_kind kind);
    ~video_decoder();
    // Feeds one frame payload (after the 40-byte header); true when the
    // decoder accepted it and produced no error. Decoded pictures are counted.
    bool feed(const uint8_t *data, size_t size);
    int decoded() const { return decoded_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct impl;
    std::unique_ptr<impl> d_;
    int decoded_ = 0, width_ = 0, height_ = 0;
};

// Decodes ADTS AAC or G.711 audio payloads; returns samples decoded.
int decode_audio(media_kind kind, const uint8_t *data, size_t size, int sample_rate);

} // namespace rtsp_test
