/*
 * Runs an RTSP session as a chain of asynchronous steps on one strand. Each setup step sends a
 * request and parks its continuation in `answer_then_`; on_recv collects the answer, checks it and
 * runs that continuation, which starts the next step. Once PLAY is sent, the same receive loop
 * feeds parse_stream, which hands frames to the callbacks or streams while a timer keeps the
 * session alive. Failures end in close, whose `closed_` flag makes late completions return without
 * effect. Talk-only sessions skip the video setup and open the talkback link once the session is
 * up.
 */
#include "process.h"

#include "rtsp_log.h"
#include "frame_sink.h"

#include <boost/asio/post.hpp>

#include <cstring>

namespace rtsp::rtsp_client {

namespace asio = boost::asio;

namespace {
const std::string k_op_proc = "rtsp::rtsp_client::process::";
constexpr size_t k_initial_buffer = 204800;
constexpr size_t k_max_buffer = 2097152;
} // namespace

const char *error_name(error_type e)
{
    // Indexed by the numeric value of the enum, so the names must stay in its order.
    static const char *names[] = {"send",     "msgparse", "stmparse", "neterr",  "timeout", "cseq",
                                  "response", "usrpsw",   "bfuseup",  "outside", "eos"};
    int i = static_cast<int>(e);
    return i >= 0 && i < int(sizeof names / sizeof names[0]) ? names[i] : "unknown";
}

const char *process::status_name(int s)
{
    static const char *names[] = {"init",     "conn",      "opt",       "desc",  "setupv",
                                  "setupa",   "sentplay",  "streaming", "heartb"};
    // The limit of 9 is the number of status_t values; a new status needs a name at the same place
    // and a higher limit.
    return s >= 0 && s < 9 ? names[s] : "unknown";
}

// Shortens the host for the log line in close: "a.b.c.d" becomes "c.d". A host with fewer than two
// dots is returned whole.
std::string host_tail(const std::string &host)
{
    auto first = host.find('.');
    if (first == std::string::npos)
        return host;
    auto second = host.find('.', first + 1);
    return second == std::string::npos ? host : host.substr(second + 1);
}

process::process(const connect_param &params, uint32_t channel, uint32_t stream, error_fn on_error)
    : strand_(hl::make_cpu_strand()), message_(params, channel, stream), stream_handler_(params),
      heartbeat_timer_(strand_), rtcp_timer_(strand_), params_(params), on_error_(std::move(on_error)),
      on_connect_state_(params.on_connect_state), on_stream_param_(params.on_stream_param), channel_(channel),
      stream_id_(stream)
{
}

bool process::completed(const boost::system::error_code &ec, error_type reason)
{
    // Tested before `ec`, because close itself makes pending operations fail and those errors must
    // not be logged or reported again.
    if (closed_)
        return false;
    if (ec) {
        RTSP_LOG(k_op_proc + "go", "chn%1%-stream%2% error_code:%3%", channel_, stream_id_, ec.message());
        close(reason);
        return false;
    }
    return true;
}

void process::start()
{
    auto self = shared_from_this();
    asio::post(strand_, [self] {
        // close_outside may have run on the strand before this handler did; then no connection is
        // opened.
        if (self->closed_)
            return;
        // The process owns the connection, so a strong pointer in the connection's timeout
        // callback would form a cycle and keep both alive.
        std::weak_ptr<process> weak = self;
        self->connection_ = std::make_shared<connection>(self->strand_, self->channel_, self->stream_id_,
                                                         self->params_.transport, [weak] {
                                                             if (auto p = weak.lock())
                                                                 asio::post(p->strand_,
                                                                            [p] { p->close(error_type::timeout); });
                                                         });
        // This handler holds `self` strongly, which keeps the process alive while the connect is
        // pending even if its owner lets go.
        self->connection_->connect(self->params_.host, self->params_.port, self->params_.path,
                                   [self](const boost::system::error_code &ec, bool failed) {
                                       self->on_connect(ec, failed);
                                   });
    });
}

void process::close_outside(std::function<void()> done)
{
    auto self = shared_from_this();
    // dispatch runs the close at once when the caller is already on the strand, for example inside
    // a frame callback, and queues it otherwise. `done` is called even if the process had closed
    // earlier.
    asio::dispatch(strand_, [self, done] {
        self->close(error_type::outside);
        if (done)
            done();
    });
}

void process::set_talk_param(const talk_param &talk)
{
    talk_params_ = talk;
    talk_only_ = true;
}

void process::start_talkback()
{
    if (talkback_)
        talkback_->stop(false);
    // The talkback handler belongs to this process, so its result callback holds a weak pointer.
    // The result is posted to the strand, where `talkback_` and `closed_` can be used without a
    // lock.
    std::weak_ptr<process> weak = shared_from_this();
    auto strand = strand_;
    auto on_result = std::make_shared<std::function<void(client_types::talkback_result_type)>>(
        [weak, strand](client_types::talkback_result_type r) {
            if (auto self = weak.lock())
                asio::post(strand, [self, r] { self->on_talkonly_ret(r); });
        });
    talkback_ = std::make_shared<talkback_handler>(channel_, stream_id_, params_, on_result);
    if (talk_only_)
        talkback_->set_rtp_type(talk_params_.payload_type);
    talkback_->start();
}

void process::on_talkonly_ret(client_types::talkback_result_type result)
{
    if (closed_)
        return;
    // On success the codecs are reported before the connect result. Results other than success and
    // the two errors change nothing here.
    if (result == client_types::TALKBACK_SUCC) {
        if (talk_params_.on_info && talkback_)
            talk_params_.on_info(talkback_->get_talk_info().codecs);
        if (talk_params_.on_result)
            talk_params_.on_result(client_types::connect_state_talk::RTSP_CONNECT_SUCC);
    } else if (result == client_types::TALKBACK_ERR || result == client_types::TALKBACK_ERR_SEND) {
        RTSP_LOG(k_op_proc + "on_talkonly_ret", "chn%1%-stream%2% talkonly link error, close.", channel_, stream_id_);
        close(error_type::neterr);
    }
}

void process::on_connect(const boost::system::error_code &ec, bool failed)
{
    if (!completed(ec, error_type::neterr))
        return;
    if (failed) {
        RTSP_LOG(k_op_proc + "on_connect", "chn%1%-stream%2% connect error(http) or endpoints is empty(tcp) ",
                 channel_, stream_id_);
        close(error_type::neterr);
        return;
    }
    // The buffer exists only from here on; receive and on_recv dereference it without a test, so
    // no read may start before the connect has succeeded.
    recv_buffer_ = std::make_shared<std::vector<uint8_t>>(k_initial_buffer);
    status_ = st_conn;
    step_options(false);
}

void process::send_request(int order, bool with_auth, std::function<void()> then)
{
    auto self = shared_from_this();
    message_.send_request(order, connection_, [self, order, then](const boost::system::error_code &ec) {
        if (!self->completed(ec, error_type::send))
            return;
        // Keep-alive requests are only counted and `then` is ignored: the streaming loop already
        // has a read of its own, and a second one would compete for the same buffer.
        if (order == send_order::get_parameter || order == send_order::set_parameter) {
            ++self->heartbeats_;
            return;
        }
        if (then)
            then();
    }, with_auth);
}

// Reads one answer into the buffer from its start, then runs `then`.
void process::await_answer(std::function<void()> then)
{
    // There is one slot for the continuation, so only one request may wait for an answer at a
    // time.
    answer_then_ = std::move(then);
    receive(0);
}

void process::step_options(bool retried)
{
    // The continuations capture plain `this`. The send and receive completions that run them hold
    // a shared pointer, while a strong one stored in the member `answer_then_` would make the
    // process own itself.
    send_request(send_order::options, retried, [this, retried] {
        await_answer([this, retried] {
            int r = message_.check_option();
            // Result 2 asks for credentials. The request is repeated once with them, and a second
            // 2 is reported as a wrong user or password.
            if (r == 2 && !retried)
                return step_options(true);
            if (r == 2)
                return close(error_type::usrpsw);
            if (r != 0)
                return close(error_type::response);
            status_ = st_opt;
            step_describe(false, false);
        });
    });
}

void process::step_describe(bool with_auth, bool repeated)
{
    send_request(send_order::describe, with_auth, [this, with_auth, repeated] {
        await_answer([this, with_auth, repeated] {
            int r = message_.check_describe(false);
            // The repeat after result 3 goes out without credentials and must return 0. Any other
            // result closes the session, which keeps two answers of 3 from looping forever.
            if (repeated && r != 0)
                return close(error_type::response);
            // Result 2 leads to one more try with credentials, as for OPTIONS. For example, 2,
            // then 3, then 0 takes three requests: plain, with credentials, plain.
            if (r == 2 && !with_auth)
                return step_describe(true, false);
            if (r == 2)
                return close(error_type::usrpsw);
            if (r == 3)
                return step_describe(false, true);
            if (r != 0)
                return close(error_type::response);
            status_ = st_desc;
            if (talk_only_)
                return step_setup_audio();
            step_setup_video();
        });
    });
}

void process::step_setup_video()
{
    send_request(send_order::setup_video, false, [this] {
        await_answer([this] {
            if (message_.check_setup(true) != 0)
                return close(error_type::response);
            status_ = st_setupv;
            step_setup_audio();
        });
    });
}

void process::step_setup_audio()
{
    // Audio needs both the caller's wish and an enabled track in the description. Without either,
    // PLAY follows directly, also in a talk-only session.
    if (!params_.audio || !message_.info.audio.enabled)
        return step_play();
    // The video session as it stands: an audio answer without a session of
    // its own would clear it.
    const std::string session = message_.info.session;
    const uint32_t timeout = message_.info.timeout;
    send_request(send_order::setup_audio, false, [this, session, timeout] {
        await_answer([this, session, timeout] {
            if (message_.check_setup(false) == 0)
                return step_play();
            // A talk-only session is its audio; a camera that lists an audio
            // track it will not set up (audio switched off, no microphone on
            // that channel) still plays its picture.
            if (talk_only_)
                return close(error_type::response);
            RTSP_LOG(k_op_proc + "step_setup_audio", "chn%1%-stream%2% audio refused, video alone", channel_,
                     stream_id_);
            // Clearing the flag also keeps send_rtcp from sending reports for a track that was
            // never set up.
            message_.info.audio.enabled = false;
            message_.info.session = session;
            message_.info.timeout = timeout;
            step_play();
        });
    });
}

void process::step_play()
{
    // Set even when no audio was set up, so this status means that the setup phase is over.
    status_ = st_setupa;
    send_request(send_order::play, false, [this] {
        status_ = st_sentplay;
        // The read starts without await_answer because media bytes may follow the PLAY answer in
        // the same read. on_recv sees st_sentplay and takes its streaming branch instead of the
        // answer branch.
        receive(0);
    });
}

// Reads behind the `offset` bytes already held at the front of the buffer; 0 discards what was
// there.
void process::receive(size_t offset)
{
    if (closed_)
        return;
    auto &buf = *recv_buffer_;
    if (offset >= buf.size()) {
        if (buf.size() >= k_max_buffer) {
            RTSP_LOG(k_op_proc + "receive",
                     "chn%1%-stream%2% The received data has reached the maximum buffer value-%3%", channel_,
                     stream_id_, k_max_buffer);
            close(error_type::bfuseup);
            return;
        }
        // The buffer doubles up to 1638400 bytes and then goes straight to the limit: 204800,
        // 409600, 819200, 1638400, 2097152. If it is full at the limit, the session closes with
        // bfuseup.
        buf.resize(buf.size() <= 1048576 ? buf.size() * 2 : k_max_buffer);
        grown_ = true;
    } else if (shrink_size_ != 0) {
        // Never cut below `offset`, or held bytes would be lost. Resizing may move the data, so it
        // is done here, before the new read is given its pointer.
        buf.resize(std::max<size_t>(shrink_size_, offset));
        buf.shrink_to_fit();
        shrink_size_ = 0;
    }
    auto self = shared_from_this();
    connection_->receive(buf.data() + offset, buf.size() - offset,
                         [self, offset](const boost::system::error_code &ec, size_t n) {
                             self->on_recv(ec, n, offset);
                         });
}

void process::on_recv(const boost::system::error_code &ec, size_t bytes, size_t offset)
{
    if (!completed(ec, error_type::neterr))
        return;
    const size_t total = offset + bytes;
    auto &buf = *recv_buffer_;
    if (status_ >= st_sentplay) {
        // Counts from PLAY on; the answers of the setup phase are not part of the logged length.
        recv_len_ += static_cast<uint32_t>(bytes);
        if (status_ == st_sentplay) {
            // The PLAY answer arrives at the head of the stream; it is checked
            // before any stream byte is trusted.
            if (!play_checked_) {
                // Four bytes are needed to tell an RTSP answer from media data. With fewer, the
                // next read is appended behind them.
                if (total < 4) {
                    receive(total);
                    return;
                }
                if (std::memcmp(buf.data(), "RTSP", 4) == 0) {
                    if (!check_play_answer(total))
                        return;
                } else {
                    // Media that arrives without a PLAY answer in front is accepted as the start
                    // of the stream.
                    play_checked_ = true;
                }
                if (!play_checked_)
                    return;
            }
            status_ = st_streaming;
            // The PLAY answer is not removed from the buffer: `total` counts it too, and the
            // stream handler is given the data from its first byte.
            session_up(total);
            return;
        }
        parse_stream(total);
        return;
    }
    // An answer is awaited.
    if (total >= buf.size()) {
        RTSP_LOG(k_op_proc + "on_recv", "chn%1%-stream%2% rtsp response content error", channel_, stream_id_);
        close(error_type::response);
        return;
    }
    buf[total] = 0;
    const char *text = reinterpret_cast<const char *>(buf.data());
    size_t need = 0;
    switch (helper::frame_answer(text, total, &need)) {
    case helper::answer_frame::more:
        // The answer is incomplete; the next read appends to it and the whole text is framed
        // again.
        receive(total);
        return;
    case helper::answer_frame::not_rtsp:
        RTSP_LOG(k_op_proc + "on_recv", "chn%1%-stream%2% wrong  rtsp response", channel_, stream_id_);
        close(error_type::msgparse);
        return;
    case helper::answer_frame::complete:
        break;
    }
    if (message_.parse(text, need) < 0) {
        close(error_type::msgparse);
        return;
    }
    if (!message_.is_cur_cseq()) {
        close(error_type::cseq);
        return;
    }
    // Moved out before it is called, because the continuation starts the next step, which stores a
    // new one in `answer_then_`. Clearing the slot after the call could erase that.
    auto then = std::move(answer_then_);
    answer_then_ = nullptr;
    if (then)
        then();
}

bool process::check_play_answer(size_t total)
{
    auto &buf = *recv_buffer_;
    const char *text = reinterpret_cast<const char *>(buf.data());
    // Only the first 4096 bytes are searched, since media may follow the answer. If the blank line
    // is not found within them the session closes; with fewer bytes held, reading goes on and the
    // search starts again.
    const std::string head(text, std::min<size_t>(total, 4096));
    auto end = head.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (total >= 4096) {
            close(error_type::msgparse);
            return false;
        }
        receive(total);
        return false;
    }
    // The 4 covers the blank line itself, so the parser gets the complete header and none of the
    // bytes behind it.
    if (message_.parse(text, end + 4) < 0) {
        close(error_type::msgparse);
        return false;
    }
    if (message_.check_status_code() != 0) {
        RTSP_LOG(k_op_proc + "on_recv", "chn%1%-stream%2% play refused", channel_, stream_id_);
        close(error_type::response);
        return false;
    }
    play_checked_ = true;
    return true;
}

void process::session_up(size_t held)
{
    // One kind of keep-alive is used per session: RTCP reports or RTSP parameter requests. Both
    // calls only arm a timer here, so nothing is sent until it first expires.
    if (params_.heartbeat == heartbeat_rtcp)
        arm_rtcp_timer();
    else
        setup_heart_timer(true);
    // Set before the callbacks run. It also moves on_recv past its st_sentplay branch, so this
    // method runs once per session.
    status_ = st_heartb;
    if (on_connect_state_ && *on_connect_state_)
        (*on_connect_state_)(client_types::RTSP_CONNECT_SUCC);
    RTSP_LOG(k_op_proc + "go", "chn%1%-stream%2% connect succ", channel_, stream_id_);
    if (talk_only_)
        start_talkback();
    // The stream handler needs the negotiated tracks before report_stream_param asks it for the
    // picture size and before it parses data.
    stream_handler_.set_stream_info(message_.get_stream_info());
    report_stream_param();
    // Media that came in together with the PLAY answer is parsed now instead of waiting for the
    // next read.
    parse_stream(held);
}

void process::parse_stream(size_t held)
{
    auto &buf = *recv_buffer_;
    for (;;) {
        // Tested on each pass, because a frame callback can call close_outside, which closes right
        // inside the call when it runs on this strand.
        if (closed_)
            return;
        // The first flag is true on the very first pass and on the pass after a delivery, and
        // false on the pass that follows a further read. The second goes in and comes back as the
        // "stream info changed" state.
        bool flags[2] = {first_parse_, info_changed_};
        int64_t r = stream_handler_.parse(buf.data(), held, frames_, flags);
        info_changed_ = flags[1];
        first_parse_ = false;
        if (r < 0) {
            RTSP_LOG(k_op_proc + "parse_stream", "chn%1%-stream%2% data parse error, ret=%3%", channel_, stream_id_,
                     r);
            close(error_type::stmparse);
            RTSP_LOG(k_op_proc + "go", "chn%1%-stream%2% parse err return", channel_, stream_id_);
            return;
        }
        if (frames_.empty()) {
            // Every frame before the server's end notice has been handed out.
            if (stream_handler_.stream_ended()) {
                RTSP_LOG(k_op_proc + "parse_stream", "chn%1%-stream%2% stream ended by the server", channel_,
                         stream_id_);
                close(error_type::eos);
                return;
            }
            // Without frames the result is the number of bytes still held at the front of the
            // buffer; the next read continues behind them.
            receive(static_cast<size_t>(r));
            return;
        }
        // Reported before the frames are delivered, so the receiver knows a new size before it
        // gets pictures of that size.
        if (info_changed_)
            report_stream_param();
        deliver_frames();
        if (grown_) {
            // The size is only noted here and applied in the next receive, since the coming passes
            // still parse this buffer. With 300000 bytes held in a buffer grown to 409600, it
            // shrinks to 300000, or to the offset if that is larger.
            shrink_size_ = static_cast<uint32_t>(held);
            grown_ = false;
        }
        first_parse_ = true;
        frames_.clear();
        ++frame_num_;
    }
}

void process::deliver_frames()
{
    // The code below touches header bytes up to index 39, so a first record of less than 40 bytes
    // is not delivered at all.
    if (frames_.empty() || frames_[0].size < 40)
        return;
    auto *h = const_cast<uint8_t *>(frames_[0].data);
    // The top bit is kept and the low seven bits take the channel: 0x83 with channel 5 becomes
    // 0x85.
    h[6] = static_cast<uint8_t>((h[6] & 0x80) | (params_.channel & 0x7F));
    if (h[4] != 'A') {
        h[36] = params_.frame_rate;
        // The 16-bit fields are little-endian: bytes 0x80, 0x07 give 0x0780, a width of 1920.
        uint16_t width = static_cast<uint16_t>(h[32] | (h[33] << 8));
        uint16_t height = static_cast<uint16_t>(h[34] | (h[35] << 8));
        uint16_t flags = static_cast<uint16_t>(h[38] | (h[39] << 8));
        // A square picture sets the same bit as the `fish` parameter.
        if (params_.fish || width == height)
            flags |= 0x2000;
        if (params_.ref)
            flags |= 0x0002;
        h[38] = static_cast<uint8_t>(flags);
        h[39] = static_cast<uint8_t>(flags >> 8);
    } else {
        // The audio receivers get frames only while a talkback handler exists. The same frames
        // still go on to the general receiver at the end.
        if (talkback_) {
            if (params_.on_audio_frames)
                params_.on_audio_frames(frames_);
            else if (params_.audio_stream)
                append_to_stream(*params_.audio_stream, frames_);
            if (talk_only_ && talk_params_.on_frames)
                talk_params_.on_frames(frames_);
        }
        // Audio is announced once per session, with its first frame; the size and codec fields
        // stay empty.
        if (!audio_reported_ && on_stream_param_ && *on_stream_param_) {
            (*on_stream_param_)(stream_param{1, 0, 0, std::string(), true});
            audio_reported_ = true;
        }
    }
    // A callback takes precedence over the stream, so frames are not delivered to both.
    if (params_.on_frames)
        params_.on_frames(frames_);
    else if (params_.video_stream)
        append_to_stream(*params_.video_stream, frames_);
}

void process::report_stream_param()
{
    if (on_stream_param_ && *on_stream_param_)
        (*on_stream_param_)(stream_param{0, stream_handler_.width(), stream_handler_.height(),
                                         message_.info.video.codec, false});
    info_changed_ = false;
}

void process::setup_heart_timer(bool with_log)
{
    if (closed_)
        return;
    const uint32_t timeout = message_.info.timeout;
    // The first call, from session_up, logs and arms the timer; the calls from the timer send a
    // request first.
    if (with_log) {
        RTSP_LOG(k_op_proc + "setup_heart_timer", "chn%1%-stream%2%  timeout:%3% seconds", channel_, stream_id_,
                 timeout);
    } else {
        const int method = message_.heartbeat_method();
        if (method == 0)
            send_request(send_order::set_parameter, false, nullptr);
        else if (method == 1)
            send_request(send_order::get_parameter, false, nullptr);
        else {
            RTSP_LOG(k_op_proc + "setup_heart_timer", "chn%1%-stream%2% no set_parameter, no get_parameter!!!!!",
                     channel_, stream_id_);
            // With neither method available the timer is not armed again, so keep-alive ends while
            // streaming goes on.
            return;
        }
    }
    // A third of the session timeout, but at least 11 units: 60 gives 20, 30 gives 10 and is
    // raised to 11, and a timeout of 0 also gives 11.
    const uint32_t t = timeout / 3;
    heartbeat_timer_.expires_after(settings().keepalive_second * (t > 10 ? t : 11));
    auto self = shared_from_this();
    // The error code is ignored: a wait cancelled by close also lands here, and the `closed_` test
    // at the top ends the chain.
    heartbeat_timer_.async_wait([self](const boost::system::error_code &) { self->setup_heart_timer(false); });
}

void process::arm_rtcp_timer()
{
    rtcp_timer_.expires_after(settings().rtcp_interval);
    auto self = shared_from_this();
    rtcp_timer_.async_wait([self](const boost::system::error_code &) {
        if (!self->closed_)
            self->send_rtcp(true);
    });
}

void process::send_rtcp(bool video)
{
    // Both reports share `rtcp_packet_`, which must stay unchanged until its send has completed.
    // The audio report is therefore built in the completion of the video report, and the timer is
    // armed only after the last one.
    stream_handler_.make_rtcp_report(rtcp_packet_, video);
    auto self = shared_from_this();
    connection_->send(rtcp_packet_.data(), rtcp_packet_.size(), [self, video](const boost::system::error_code &ec) {
        if (!self->completed(ec, error_type::send))
            return;
        ++self->heartbeats_;
        if (video && self->params_.audio && self->message_.info.audio.enabled)
            self->send_rtcp(false);
        else
            self->arm_rtcp_timer();
    });
}

void process::close(error_type reason)
{
    if (closed_)
        return;
    // Set before the callbacks below, so that a close called from one of them returns at once and
    // the reason is reported only once.
    closed_ = true;
    const uint32_t timeout = message_.info.timeout;
    // The logged interval is the plain third of the timeout, or 20 when that is below 3; it does
    // not show the minimum of 11 units that the heartbeat timer applies. Argument 10 is printed
    // near the front.
    RTSP_LOG(k_op_proc + "close",
             "chn%1%-stream%2% %10% process-close:%3%, status:%4%, err:%5%, recvlen:%6%, frame_num:%7%, heartbeat:%8%, interval:%9%",
             channel_, stream_id_, host_tail(params_.host), status_name(status_), error_name(reason), recv_len_,
             frame_num_, heartbeats_, timeout >= 3 ? timeout / 3 : 20u,
             std::string(talk_only_ ? "~~talkonly~~" : ""));
    // A close asked for by the owner is not reported back to it; the callbacks run only when the
    // session ends by itself.
    if (reason != error_type::outside) {
        if (on_error_ && *on_error_)
            (*on_error_)(reason);
        if (on_connect_state_ && *on_connect_state_) {
            if (reason == error_type::usrpsw)
                (*on_connect_state_)(client_types::RTSP_CONNECT_ERR_USRPSW);
            else if (reason == error_type::eos)
                (*on_connect_state_)(client_types::RTSP_CONNECT_END);
            else if (reason == error_type::stmparse && (params_.custom_flags & custom_flag_fast_reparse))
                RTSP_LOG(k_op_proc + "close", "chn%1%-stream%2% STREAM_DATA_PARSE_ERR drop cb", channel_, stream_id_);
            else
                (*on_connect_state_)(client_types::RTSP_CONNECT_ERR_NET);
        }
        if (talk_only_ && talk_params_.on_result) {
            if (reason == error_type::usrpsw) {
                talk_params_.on_result(client_types::connect_state_talk::RTSP_CONNECT_ERR_USRPSW);
            } else {
                RTSP_LOG(k_op_proc + "close", "chn%1%-stream%2% call connect_state_talk::RTSP_CONNECT_ERR_NET ",
                         channel_, stream_id_);
                talk_params_.on_result(client_types::connect_state_talk::RTSP_CONNECT_ERR_NET);
            }
        }
    }
    if (connection_)
        connection_->stop();
    connection_.reset();
    if (talkback_)
        talkback_->stop(false);
    // Cancelled waits still run their handlers, which find `closed_` set and neither send nor arm
    // again.
    heartbeat_timer_.cancel();
    on_error_.reset();
    on_connect_state_.reset();
    on_stream_param_.reset();
}

} // namespace rtsp::rtsp_client
