#pragma once
// Sends audio to a camera over the ONVIF audio back channel: its own RTSP
// conversation (always direct TCP) with OPTIONS, DESCRIBE requiring
// "www.onvif.org/ver20/backchannel", SETUP of the send-only track on
// interleaved channels 4-5 and PLAY; then one RTP packet per audio frame on
// channel 4, read from the channel's "dualtalk" frame stream or from a queue.

#include "client_types.h"
#include "connection.h"
#include "rtsp_message_handler.h"
#include "yd_buffer.h"

#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace rtsp::rtsp_client {

class talkback_handler : public std::enable_shared_from_this<talkback_handler> {
public:
    using result_fn = std::shared_ptr<std::function<void(client_types::talkback_result_type)>>;
    enum state_t { st_init, st_conn, st_option, st_desc, st_setup, st_play, st_read };
    static const char *state_name(int s);

    talkback_handler(uint32_t channel, uint32_t stream, const connect_param &params, result_fn on_result);

    // Switches to the queue source with this payload type.
    void set_rtp_type(uint8_t payload_type);
    // Queue source: one frame ("YDFm" header + packs) and its payload type (-1: the configured one).
    void push_frame(std::shared_ptr<std::vector<uint8_t>> frame, int payload_type = -1);
    void start();
    void stop(bool error);

    int state() const { return state_; }
    talk_info get_talk_info() const { return message_.get_talk_info(); }
    uint32_t packets_sent() const { return packets_sent_; }

    // The RTP packet (interleaved head, RTP header, packs without their heads)
    // for one frame; false when the frame is not a whole number of packs.
    static bool pack_frame(const uint8_t *frame, size_t length, uint8_t payload_type, uint16_t sequence,
                           uint32_t ssrc, std::vector<uint8_t> &packet);

private:
    void on_connect(const boost::system::error_code &ec, bool failed);
    void send_request(int order, bool with_auth, std::function<void()> then);
    void receive(size_t offset);
    void on_recv(const boost::system::error_code &ec, size_t bytes, size_t offset);
    void step_options(bool with_auth);
    void step_describe(bool with_auth);
    void step_setup();
    void step_play();
    void setup_heart_timer(bool with_log);
    void start_reading();
    void request_next();
    void on_read(const yd_buffer::weak_buffer &buffer);
    void send_next();
    void send_data(const uint8_t *frame, size_t length, int payload_type);
    void on_send_audio(const boost::system::error_code &ec);
    void drop_current();

    hl::strand_t strand_;
    bool stopped_ = false;
    std::shared_ptr<connection> connection_;
    std::vector<uint8_t> recv_buffer_;
    std::vector<uint8_t> packet_;
    bool queue_mode_ = false;
    bool sending_ = false;
    uint8_t payload_type_ = 8;
    std::deque<std::pair<std::shared_ptr<std::vector<uint8_t>>, int>> queue_;
    message_handler message_;
    std::atomic<int> state_{st_init}; // also read by observers on other threads
    uint32_t sequence_;
    std::shared_ptr<yd_buffer::asyn_read_mid> reader_;
    yd_buffer::data_ref reading_; // the frame being written (frame-buffer source)
    boost::asio::steady_timer heartbeat_timer_;
    uint32_t channel_, stream_id_;
    connect_param params_;
    result_fn on_result_;
    std::function<void()> answer_then_;
    std::atomic<uint32_t> packets_sent_{0}; // the same
    uint32_t ssrc_ = 0;
    bool request_writing_ = false;   // a keep-alive request is being written
    std::function<void()> deferred_; // audio write waiting for that request
};

} // namespace rtsp::rtsp_client
