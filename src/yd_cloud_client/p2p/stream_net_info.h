#pragma once
// The two value records that carry one stream request from the client
// facade into the P2P layer: what the registry knows of a device, copied out
// for one start, and the parameter record of one stream transport.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "yd_frame.h"

namespace yd_cloud {

struct p2p_device_info {
    std::string did;  // filled by the facade
    int32_t channel = 0; // filled by the facade (-1: the device itself)
    std::string uid;
    std::string stream_key; // key bytes of the frame cipher
    std::map<int32_t, int32_t> speed_playback; // play mode -> class, 0 unsupported
    std::vector<int32_t> stream_encryption;    // cipher numbers
};

// The continuity state of a stream's frames, kept by the P2P layer when a
// path fails and handed back to the transport.
struct resume_info {
    int32_t kind = 0;
    int32_t play_mode = 1;
    uint8_t last_frame_type = 48;
    uint64_t last_key_frame_time = 0;
    uint64_t last_video_frame_time = 0;
    uint32_t last_video_frame_no = 0;
};

struct stream_net_info {
    void *caller_value = nullptr;
    std::string uid;
    std::string did;
    std::string stream_key;
    std::string msg_id;
    int32_t channel = 0;
    std::string stream_type;
    std::string talk_mode;
    std::string begin_time;
    std::string end_time;
    std::string first_begin_time;
    std::string first_end_time;
    Json::Value record_type; // kept as given
    int32_t record_id = 0;
    int32_t disk_event_id = 0;
    // The cloud-storage file a download takes (its ids run past 32 bits);
    // the transport only carries it.
    uint64_t file_id = 0;
    std::vector<int32_t> stream_encryption;
    // From here to last_video_frame_no: the resume_info fields, in order.
    int32_t kind = 0;
    int32_t play_mode = 1;
    uint8_t last_frame_type = 48;
    uint64_t last_key_frame_time = 0;
    uint64_t last_video_frame_time = 0;
    uint32_t last_video_frame_no = 0;
    std::string unique_id;

    resume_info resume() const
    {
        return resume_info{kind, play_mode, last_frame_type, last_key_frame_time, last_video_frame_time,
                           last_video_frame_no};
    }
    void apply(const resume_info &r)
    {
        kind = r.kind;
        play_mode = r.play_mode;
        last_frame_type = r.last_frame_type;
        last_key_frame_time = r.last_key_frame_time;
        last_video_frame_time = r.last_video_frame_time;
        last_video_frame_no = r.last_video_frame_no;
    }
    // What every restart does before its own edit.
    void reset_continuity()
    {
        last_frame_type = 48;
        last_key_frame_time = 0;
        last_video_frame_time = 0;
        last_video_frame_no = 0;
    }
};

} // namespace yd_cloud
