#pragma once
// What the answers to DESCRIBE and SETUP told about a stream and its back channel.

#include "client_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rtsp {

// Audio codec numbers, also written into the frame header.
enum audio_codec : uint32_t {
    audio_none = 0,
    audio_pcma = 1,
    audio_pcmu = 2,
    audio_g726_16 = 4,
    audio_g726_24 = 5,
    audio_g726_32 = 6,
    audio_g726_40 = 7,
    audio_aac = 10,
};

struct stream_info {
    uint32_t timeout = 0;
    std::string session;
    struct {
        std::string codec;
        std::string control;
        int payload_type = 0;
        int interleaved[2] = {0, 1};
        uint32_t ssrc = 0;
    } video;
    struct {
        bool enabled = false;
        uint32_t sample_rate = 0;
        uint32_t bits = 0;
        uint32_t codec = 0;
        std::string fmtp;
        std::string control;
        int payload_type = 0;
        int interleaved[2] = {2, 3};
        uint32_t ssrc = 0;
    } audio;
    std::string sps, pps, vps;
};

struct talk_info {
    std::string session;
    std::string control;
    uint32_t ssrc = 0;
    std::vector<talk_codec> codecs;
};

} // namespace rtsp
