#include "talkback_handler.h"

#include "rtsp_log.h"
#include "uuid_generator.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>

namespace rtsp::rtsp_client {

namespace asio = boost::asio;

namespace {
const std::string k_op_talk = "rtsp::rtsp_client::talkback_handler::";

// The frame buffer's delivery thread: every callback of a talk reader runs here.
boost::asio::io_context &delivery_service()
{
    struct service {
        boost::asio::io_context io;
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
        std::thread thread{[this] { io.run(); }};
        ~service()
        {
            guard.reset();
            io.stop();
            if (thread.joinable())
                thread.join();
        }
    };
    static service s;
    return s.io;
}
} // namespace

const char *talkback_handler::state_name(int s)
{
    static const char *names[] = {"init", "conn", "option", "desc", "setup", "play", "read"};
    return s >= 0 && s < 7 ? names[s] : "unknown";
}

talkback_handler::talkback_handler(uint32_t channel, uint32_t stream, const connect_param &params,
                                   result_fn on_result)
    : strand_(hl::make_cpu_strand()), message_([&] {
          connect_param p = params;
          p.transport = transport_tcp; // the back channel always goes directly over TCP
          return p;
      }(), channel, stream),
      sequence_(static_cast<uint32_t>(std::time(nullptr)) & 0xFFFF), heartbeat_timer_(strand_), channel_(channel),
      stream_id_(stream), params_(params), on_result_(std::move(on_result))
{
    params_.transport = transport_tcp;
    // Our own sender identity: the SSRC in the SETUP answer is the server's,
    // and a server drops packets that reuse it as an SSRC collision.
    auto id = draw_uuid(uuid_source::rtcp_identity);
    std::memcpy(&ssrc_, id.data, sizeof ssrc_);
    delivery_service();
}

void talkback_handler::set_rtp_type(uint8_t payload_type)
{
    auto self = shared_from_this();
    asio::dispatch(strand_, [self, payload_type] {
        self->queue_mode_ = true;
        self->payload_type_ = payload_type & 0x7F;
        RTSP_LOG(k_op_talk + "set_rtp_type", "chn%1%-stream%2% set pt=%3%", self->channel_, self->stream_id_,
                 unsigned(payload_type));
    });
}

void talkback_handler::push_frame(std::shared_ptr<std::vector<uint8_t>> frame, int payload_type)
{
    auto self = shared_from_this();
    asio::dispatch(strand_, [self, frame, payload_type] {
        if (self->stopped_)
            return;
        self->queue_.emplace_back(frame, payload_type);
        if (self->state_ >= st_play)
            self->send_next();
    });
}

void talkback_handler::start()
{
    auto self = shared_from_this();
    asio::dispatch(strand_, [self] {
        if (self->connection_ || self->stopped_)
            return;
        std::weak_ptr<talkback_handler> weak = self;
        self->connection_ = std::make_shared<connection>(self->strand_, self->channel_, self->stream_id_,
                                                         transport_tcp, [weak] {
                                                             auto h = weak.lock();
                                                             if (!h)
                                                                 return;
                                                             asio::dispatch(h->strand_, [h] {
                                                                 if (h->stopped_ || h->state_ > st_setup)
                                                                     return;
                                                                 RTSP_LOG(k_op_talk + "on_timeout",
                                                                          "chn%1%-stream%2% connect timeout",
                                                                          h->channel_, h->stream_id_);
                                                                 h->stop(true);
                                                             });
                                                         });
        self->connection_->connect(self->params_.host, self->params_.port, self->params_.path,
                                   [self](const boost::system::error_code &ec, bool failed) {
                                       self->on_connect(ec, failed);
                                   });
    });
}

void talkback_handler::on_connect(const boost::system::error_code &ec, bool failed)
{
    if (stopped_)
        return;
    if (ec) {
        RTSP_LOG(k_op_talk + "on_connect", "chn%1%-stream%2% error_code:%3%", channel_, stream_id_, ec.message());
        return stop(true);
    }
    if (failed) {
        RTSP_LOG(k_op_talk + "on_connect", "chn%1%-stream%2% endpoints is empty", channel_, stream_id_);
        return stop(true);
    }
    recv_buffer_.assign(4096, 0);
    state_ = st_conn;
    step_options(false);
}

void talkback_handler::send_request(int order, bool with_auth, std::function<void()> then)
{
    answer_then_ = std::move(then);
    auto self = shared_from_this();
    request_writing_ = true;
    message_.send_request(order, connection_, [self](const boost::system::error_code &ec) {
        self->request_writing_ = false;
        if (self->stopped_)
            return;
        if (auto d = std::move(self->deferred_)) {
            self->deferred_ = nullptr;
            d();
        }
        if (ec) {
            RTSP_LOG(k_op_talk + "on_send_request", "chn%1%-stream%2% error_code:%3%", self->channel_,
                     self->stream_id_, ec.message());
            return self->stop(true);
        }
        self->receive(0);
    }, with_auth);
}

void talkback_handler::receive(size_t offset)
{
    if (stopped_ || !connection_)
        return;
    auto self = shared_from_this();
    connection_->receive(recv_buffer_.data() + offset, recv_buffer_.size() - offset,
                         [self, offset](const boost::system::error_code &ec, size_t n) { self->on_recv(ec, n, offset); });
}

void talkback_handler::on_recv(const boost::system::error_code &ec, size_t bytes, size_t offset)
{
    if (stopped_)
        return;
    if (ec) {
        RTSP_LOG(k_op_talk + "on_recv", "chn%1%-stream%2% error_code:%3%", channel_, stream_id_, ec.message());
        return stop(true);
    }
    if (bytes == 0) {
        RTSP_LOG(k_op_talk + "on_recv", "chn%1%-stream%2% bytes_transferred==0", channel_, stream_id_);
        return receive(offset);
    }
    if (state_ >= st_play) {
        RTSP_LOG(k_op_talk + "on_recv", "chn%1%-stream%2% recv rtcp%3%, pass", channel_, stream_id_, bytes);
        return;
    }
    const size_t total = offset + bytes;
    if (total >= recv_buffer_.size()) {
        RTSP_LOG(k_op_talk + "on_recv", "chn%1%-stream%2% rtsp response content error", channel_, stream_id_);
        return stop(true);
    }
    recv_buffer_[total] = 0;
    const char *text = reinterpret_cast<const char *>(recv_buffer_.data());
    size_t need = 0;
    switch (helper::frame_answer(text, total, &need)) {
    case helper::answer_frame::more:
        return receive(total);
    case helper::answer_frame::not_rtsp:
        RTSP_LOG(k_op_talk + "on_recv",
                 "chn%1%-stream%2% wrong  rtsp response recv_pos=%3%, bytes_transferred=%4%, _recv_buffer=%5%",
                 channel_, stream_id_, total, bytes, recv_buffer_.size());
        return stop(true);
    case helper::answer_frame::complete:
        break;
    }
    if (message_.parse(text, need) < 0 || !message_.is_cur_cseq())
        return stop(true);
    auto then = std::move(answer_then_);
    answer_then_ = nullptr;
    if (then)
        then();
}

void talkback_handler::step_options(bool with_auth)
{
    send_request(send_order::options, with_auth, [this, with_auth] {
        int r = message_.check_option();
        if (r == 2 && !with_auth)
            return step_options(true);
        if (r != 0)
            return stop(true);
        state_ = st_option;
        step_describe(false);
    });
}

void talkback_handler::step_describe(bool with_auth)
{
    send_request(send_order::describe_talk, with_auth, [this, with_auth] {
        int r = message_.check_describe(true);
        if (r == 2 && !with_auth)
            return step_describe(true);
        if (r == 3) {
            RTSP_LOG(k_op_talk + "go", "chn%1%-stream%2% Talk Unsupported", channel_, stream_id_);
            return stop(true);
        }
        if (r != 0) {
            RTSP_LOG(k_op_talk + "go", "chn%1%-stream%2% talkback describe reponse error", channel_, stream_id_);
            return stop(true);
        }
        state_ = st_desc;
        // Without a configured type, speak a codec the device offers: PCMA (8)
        // when it is among them, else the first one listed.
        const auto codecs = message_.get_talk_info().codecs;
        if (!queue_mode_ && !codecs.empty() &&
            std::none_of(codecs.begin(), codecs.end(), [&](const talk_codec &c) { return c.payload_type == payload_type_; }))
            payload_type_ = static_cast<uint8_t>(codecs.front().payload_type & 0x7F);
        step_setup();
    });
}

void talkback_handler::step_setup()
{
    send_request(send_order::setup_talk, false, [this] {
        if (message_.check_setup_talk() != 0) {
            RTSP_LOG(k_op_talk + "go", "chn%1%-stream%2% talkback setup reponse error", channel_, stream_id_);
            return stop(true);
        }
        state_ = st_setup;
        step_play();
    });
}

void talkback_handler::step_play()
{
    send_request(send_order::play_talk, false, [this] {
        if (message_.check_status_code() != 0) {
            RTSP_LOG(k_op_talk + "go", "chn%1%-stream%2% talkback play reponse error", channel_, stream_id_);
            return stop(true);
        }
        RTSP_LOG(k_op_talk + "go", "chn%1%-stream%2% talkback conn okkk", channel_, stream_id_);
        state_ = st_play;
        if (on_result_ && *on_result_)
            (*on_result_)(client_types::TALKBACK_SUCC);
        setup_heart_timer(true);
        if (queue_mode_)
            send_next();
        else
            start_reading();
    });
}

void talkback_handler::setup_heart_timer(bool with_log)
{
    if (stopped_)
        return;
    const uint32_t timeout = message_.info.timeout;
    if (with_log) {
        RTSP_LOG(k_op_talk + "setup_heart_timer", "chn%1%-stream%2%  timeout:%3% seconds", channel_, stream_id_,
                 timeout);
    } else {
        const int method = message_.heartbeat_method();
        if (method != 0 && method != 1) {
            RTSP_LOG(k_op_talk + "setup_heart_timer", "chn%1%-stream%2% no set_parameter, no get_parameter!!!!!",
                     channel_, stream_id_);
            return;
        }
        // A keep-alive must not interleave with an audio packet being written.
        if (!sending_)
            send_request(method == 0 ? send_order::set_parameter_talk : send_order::get_parameter_talk, false, nullptr);
    }
    const uint32_t t = timeout / 3;
    heartbeat_timer_.expires_after(settings().keepalive_second * (t > 10 ? t : 11));
    auto self = shared_from_this();
    heartbeat_timer_.async_wait([self](const boost::system::error_code &) { self->setup_heart_timer(false); });
}

void talkback_handler::start_reading()
{
    yd_buffer::asyn_read_mid::request req;
    req.type = "dualtalk";
    req.id = {"cam-write", std::to_string(int(params_.channel))};
    req.reader = "onvif_talk";
    req.before_time = 0;
    reader_ = yd_buffer::asyn_read_mid::create_read(delivery_service(), req, "O");
    RTSP_LOG(k_op_talk + "start_reading", "chn%1%-stream%2% reading talk frames, pt=%3%", channel_, stream_id_,
             unsigned(payload_type_));
    state_ = st_read;
    request_next();
}

void talkback_handler::request_next()
{
    if (stopped_ || !reader_)
        return;
    std::weak_ptr<talkback_handler> weak = shared_from_this();
    auto strand = strand_;
    reader_->stream->read(reader_, [weak, strand](const yd_buffer::weak_buffer &b) {
        if (auto self = weak.lock())
            asio::dispatch(strand, [self, b] { self->on_read(b); });
    });
}

void talkback_handler::on_read(const yd_buffer::weak_buffer &buffer)
{
    if (stopped_)
        return;
    auto locked = buffer.lock();
    if (!locked.data)
        return request_next();
    reading_ = locked.data;
    send_data(locked.data.get(), static_cast<size_t>(locked.size), -1);
}

void talkback_handler::send_next()
{
    if (stopped_ || sending_ || queue_.empty())
        return;
    sending_ = true;
    const auto &front = queue_.front();
    send_data(front.first ? front.first->data() : nullptr, front.first ? front.first->size() : 0, front.second);
}

bool talkback_handler::pack_frame(const uint8_t *frame, size_t length, uint8_t payload_type, uint16_t sequence,
                                  uint32_t ssrc, std::vector<uint8_t> &packet)
{
    if (length <= 40)
        return false;
    const uint16_t pack = static_cast<uint16_t>(frame[38] | (frame[39] << 8));
    const size_t body = length - 40;
    if (pack == 0 || body % pack != 0)
        return false;
    const size_t n = body / pack;
    const uint8_t *p = frame + 40;
    const bool has_head = pack > 4 && p[0] == 0x00 && p[1] == 0x01 && (p[2] | (p[3] << 8)) == (pack - 4) / 2;
    const size_t h = has_head ? 4 : 0;
    const size_t payload = body - n * h;
    if (payload + 12 > 0xFFFF)
        return false;
    uint64_t ts = 0;
    for (int i = 7; i >= 0; --i)
        ts = (ts << 8) | frame[24 + i];
    const uint32_t rtp_ts = static_cast<uint32_t>(ts * 8 / 1000);
    packet.resize(16 + payload);
    packet[0] = '$';
    packet[1] = 4;
    packet[2] = static_cast<uint8_t>((payload + 12) >> 8);
    packet[3] = static_cast<uint8_t>(payload + 12);
    packet[4] = 0x80;
    packet[5] = static_cast<uint8_t>(0x80 | (payload_type & 0x7F));
    packet[6] = static_cast<uint8_t>(sequence >> 8);
    packet[7] = static_cast<uint8_t>(sequence);
    for (int i = 0; i < 4; ++i) {
        packet[8 + i] = static_cast<uint8_t>(rtp_ts >> (24 - 8 * i));
        packet[12 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    uint8_t *out = packet.data() + 16;
    for (size_t k = 0; k < n; ++k) {
        std::memcpy(out, p + k * pack + h, pack - h);
        out += pack - h;
    }
    return true;
}

void talkback_handler::drop_current()
{
    if (queue_mode_) {
        if (!queue_.empty())
            queue_.pop_front();
        sending_ = false;
        send_next();
    } else {
        reading_.reset();
        request_next();
    }
}

void talkback_handler::send_data(const uint8_t *frame, size_t length, int payload_type)
{
    if (!frame) {
        RTSP_LOG(k_op_talk + "send_data", "chn%1%-stream%2% phead is null !!!", channel_, stream_id_);
        return stop(false);
    }
    const uint8_t pt = payload_type < 0 ? payload_type_ : static_cast<uint8_t>(payload_type);
    if (!pack_frame(frame, length, pt, static_cast<uint16_t>(sequence_), ssrc_, packet_)) {
        const uint16_t pack = length >= 40 ? static_cast<uint16_t>(frame[38] | (frame[39] << 8)) : 0;
        RTSP_LOG(k_op_talk + "send_data", "chn%1%-stream%2% size err: pack_count=%3%, bv=%4%, hl=%5%", channel_,
                 stream_id_, pack ? (length - 40 + pack - 1) / pack : 0, length, pack);
        return drop_current();
    }
    ++sequence_;
    sending_ = true;
    auto self = shared_from_this();
    if (request_writing_) {
        // Writes never overlap on the socket: the packet follows the request.
        deferred_ = [self] {
            self->connection_->send(self->packet_.data(), self->packet_.size(),
                                    [self](const boost::system::error_code &ec) { self->on_send_audio(ec); });
        };
        return;
    }
    connection_->send(packet_.data(), packet_.size(),
                      [self](const boost::system::error_code &ec) { self->on_send_audio(ec); });
}

void talkback_handler::on_send_audio(const boost::system::error_code &ec)
{
    if (stopped_)
        return;
    if (ec) {
        RTSP_LOG(k_op_talk + "on_send_audio", "chn%1%-stream%2% error_code:%3%", channel_, stream_id_, ec.message());
        if (on_result_ && *on_result_)
            (*on_result_)(client_types::TALKBACK_ERR_SEND);
        return stop(false);
    }
    ++packets_sent_;
    sending_ = false;
    if (queue_mode_) {
        if (!queue_.empty())
            queue_.pop_front();
        send_next();
    } else {
        reading_.reset();
        request_next();
    }
}

void talkback_handler::stop(bool error)
{
    auto self = shared_from_this();
    asio::dispatch(strand_, [self, error] {
        if (self->stopped_)
            return;
        RTSP_LOG(k_op_talk + "stop", "chn%1%-stream%2% %5% talk_stop(%3%):%4%", self->channel_, self->stream_id_,
                 error ? "err" : "out", state_name(self->state_), self->queue_mode_ ? "~~talkonly~~" : "");
        self->stopped_ = true;
        auto on_result = std::move(self->on_result_);
        self->on_result_.reset();
        if (error && on_result && *on_result)
            (*on_result)(client_types::TALKBACK_ERR);
        if (self->connection_)
            self->connection_->stop();
        self->connection_.reset();
        self->reader_.reset();
        self->reading_.reset();
        self->queue_.clear();
        RTSP_LOG(k_op_talk + "stop", "chn%1%-stream%2% stop 1111", self->channel_, self->stream_id_);
    });
}

} // namespace rtsp::rtsp_client
