#pragma once
// The types that cross the face of the RTSP client: connection parameters,
// stream reports, connection states and the reasons a session closes.

#include "buffer_view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace yd_buffer {
class stream_base;
}

namespace rtsp {

// Transport modes of a connection.
enum transport_mode : int { transport_tcp = 0, transport_http = 1, transport_https = 2 };
// Keep-alive modes.
enum heartbeat_mode : uint32_t { heartbeat_rtsp = 0, heartbeat_rtcp = 1 };

// Custom flag bits.
constexpr uint32_t custom_flag_pt_filter = 0x1;      // drop RTP packets of unknown payload types
constexpr uint32_t custom_flag_fast_reparse = 0x2;   // stream-parse failure: silent, reconnect after 1 s
// A replay of a recording: a failed session is reported and closes for good.
// A new session would play the range from its start again, on a fresh time
// base, which the receiver cannot tell from the rest of the recording.
constexpr uint32_t custom_flag_no_reconnect = 0x4;
// A replay of a recording: an RTCP BYE from the server on the video track
// says the replayed range is over. The session then ends at once and
// reports RTSP_CONNECT_END, rather than waiting out 10 s of silence for the
// watchdog and reporting a lost link.
constexpr uint32_t custom_flag_end_on_bye = 0x8;

// A back-channel codec offered by the device.
struct talk_codec {
    int payload_type = 0;
    std::string name;
    uint32_t clock_rate = 0;
};

namespace client_detail {
using frames_fn = std::function<void(const hl::frame_record &)>;
}

class client_types {
public:
    // RTSP_CONNECT_END: the server ended the stream (custom_flag_end_on_bye).
    enum connect_state : int {
        RTSP_CONNECT_SUCC = 0,
        RTSP_CONNECT_ERR_USRPSW = 1,
        RTSP_CONNECT_ERR_NET = 2,
        RTSP_CONNECT_END = 3
    };
    enum class connect_state_talk : int { RTSP_CONNECT_SUCC = 1, RTSP_CONNECT_ERR_USRPSW = 2, RTSP_CONNECT_ERR_NET = 3 };
    enum talkback_result_type : int { TALKBACK_SUCC = 0, TALKBACK_ERR = 1, TALKBACK_ERR_SEND = 3 };

    struct stream_param {
        int media = 0; // 0 video, 1 audio
        int width = 0;
        int height = 0;
        std::string encoding;
        bool audio = false;
    };

    struct connect_param {
        std::string host;
        std::string port;
        std::string path;
        // Empty both on a connection to a host that is not the device's own:
        // then no challenge is answered at all.
        std::string user;
        std::string password;
        // A Basic challenge (the password in clear) is answered only inside
        // TLS, or on plain links when the operator allowed it for the device.
        bool basic_allowed = false;
        int transport = transport_tcp;
        uint8_t frame_rate = 25;
        uint8_t channel = 0;
        uint8_t stream = 0;
        bool audio = false;
        bool ref = false;
        bool fish = false;
        std::shared_ptr<std::function<void(connect_state)>> on_connect_state;
        std::shared_ptr<std::function<void(stream_param)>> on_stream_param;
        std::shared_ptr<yd_buffer::stream_base> video_stream;
        std::shared_ptr<yd_buffer::stream_base> audio_stream;
        client_detail::frames_fn on_frames;
        client_detail::frames_fn on_audio_frames;
        uint32_t custom_flags = 0;
        uint32_t heartbeat = heartbeat_rtsp;
    };

    struct talk_param {
        std::string text1, text2, text3, text4, text5; // carried, not read
        uint8_t payload_type = 0;
        uint8_t byte1 = 0, byte2 = 0; // carried, not read
        std::function<void(connect_state_talk)> on_result;
        client_detail::frames_fn on_frames;
        std::function<void(const std::vector<talk_codec> &)> on_info;
    };
};

using connect_param = client_types::connect_param;
using stream_param = client_types::stream_param;
using talk_param = client_types::talk_param;

namespace rtsp_client {
// Why a connection process closes; the names are what the close lines print.
enum class error_type : int {
    send = 0,
    msgparse = 1,
    stmparse = 2,
    neterr = 3,
    timeout = 4,
    cseq = 5,
    response = 6,
    usrpsw = 7,
    bfuseup = 8,
    outside = 9,
    eos = 10 // the server ended the stream (custom_flag_end_on_bye)
};
const char *error_name(error_type e);
} // namespace rtsp_client

} // namespace rtsp
