#pragma once
// One RTSP session of one camera stream, from the TCP connect to the end of
// streaming: OPTIONS, DESCRIBE, SETUP (video, audio), PLAY, then reading,
// cutting frames and handing them out, with keep-alive. Ends with exactly one
// close that logs a summary and reports the reason. Used once.

#include "client_types.h"
#include "connection.h"
#include "io_pool.h"
#include "rtsp_message_handler.h"
#include "stream_handler.h"
#include "talkback_handler.h"

#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace rtsp::rtsp_client {

class process : public std::enable_shared_from_this<process> {
public:
    using error_fn = std::shared_ptr<std::function<void(error_type)>>;

    enum status_t { st_init, st_conn, st_opt, st_desc, st_setupv, st_setupa, st_sentplay, st_streaming, st_heartb };
    static const char *status_name(int s);

    process(const connect_param &params, uint32_t channel, uint32_t stream, error_fn on_error);

    void start();
    // Ends the process; `done` (optional) runs on its strand once no callable
    // of the process can be called any more.
    void close_outside(std::function<void()> done = nullptr);
    // Talk-only sessions: set before start(); the back channel opens once the session is up.
    void set_talk_param(const talk_param &talk);

    // For tests: what the session has done so far (read on the strand or after it ended).
    int status() const { return status_; }
    uint32_t frames_delivered() const { return frame_num_; }

private:
    void close(error_type reason);
    void on_connect(const boost::system::error_code &ec, bool failed);
    void send_request(int order, bool with_auth, std::function<void()> then);
    void await_answer(std::function<void()> then);
    void receive(size_t offset);
    void on_recv(const boost::system::error_code &ec, size_t bytes, size_t offset);
    void step_options(bool retried);
    void step_describe(bool retried, bool repeated);
    void step_setup_video();
    void step_setup_audio();
    void step_play();
    void session_up(size_t held);
    bool check_play_answer(size_t total);
    void parse_stream(size_t held);
    void deliver_frames();
    void report_stream_param();
    void setup_heart_timer(bool with_log);
    void arm_rtcp_timer();
    void send_rtcp(bool video);
    // The start of every I/O completion: false when the process has closed
    // meanwhile, or when `ec` reports a failure (logged; the process closes
    // with `reason`).
    bool completed(const boost::system::error_code &ec, error_type reason);
    void start_talkback();
    void on_talkonly_ret(client_types::talkback_result_type result);

    hl::strand_t strand_;
    bool closed_ = false;
    std::shared_ptr<connection> connection_;
    message_handler message_;
    stream_handler stream_handler_;
    boost::asio::steady_timer heartbeat_timer_, rtcp_timer_;
    std::vector<uint8_t> rtcp_packet_;
    std::shared_ptr<std::vector<uint8_t>> recv_buffer_;
    hl::frame_record frames_;
    uint32_t shrink_size_ = 0;
    bool first_parse_ = true;
    bool info_changed_ = false;
    bool grown_ = false;
    bool play_checked_ = false;
    connect_param params_;
    error_fn on_error_;
    std::shared_ptr<std::function<void(client_types::connect_state)>> on_connect_state_;
    std::shared_ptr<std::function<void(stream_param)>> on_stream_param_;
    bool audio_reported_ = false;
    uint32_t channel_, stream_id_;
    uint32_t heartbeats_ = 0;
    int status_ = st_init;
    uint32_t recv_len_ = 0;
    uint32_t frame_num_ = 0;
    std::function<void()> answer_then_;
    std::shared_ptr<talkback_handler> talkback_;
    talk_param talk_params_;
    bool talk_only_ = false;
};

std::string host_tail(const std::string &host);

} // namespace rtsp::rtsp_client
