/*
 * Keeps one RTSP session going for its owner, replacing the connection process after failures that
 * allow a retry. The client object is a thin shell: each start makes a fresh client_impl, and
 * stop() closes it. Inside client_impl the state belongs to one strand, so public calls, process
 * reports and the retry timer take turns without a lock. A process reports why it ended to
 * on_report(), which either closes for good or arms the timer that leads back to init_connect().
 * Once closed_ is set, an implementation starts no further process.
 */
#include "client.h"

#include "rtsp_log.h"

#include <boost/asio/dispatch.hpp>

#include <future>

namespace rtsp {

namespace asio = boost::asio;

namespace rtsp_client {
namespace {
const std::string k_op_impl = "rtsp::rtsp_client::client_impl::";
const char *transport_name(int t) { return t == transport_http ? "http" : t == transport_https ? "https" : "tcp"; }
} // namespace

// The timer is built on the strand, so its handler may touch the same members as the dispatched
// calls do.
client_impl::client_impl() : strand_(hl::make_cpu_strand()), reconnect_timer_(strand_) {}

void client_impl::start(const connect_param &params)
{
    // The lambda owns a reference to this object and a copy of params, as it may run after the
    // caller has returned. The object must already be held by a shared_ptr.
    auto self = shared_from_this();
    asio::dispatch(strand_, [self, params] {
        if (self->closed_)
            return;
        self->params_ = params;
        self->custom_flags_ = params.custom_flags;
        self->channel_ = params.channel;
        self->stream_id_ = params.stream;
        self->init_connect();
    });
}

void client_impl::set_talk(const talk_param &talk)
{
    auto self = shared_from_this();
    // Has to be queued before start(), because init_connect() reads talk_only_ when it builds the
    // process.
    asio::dispatch(strand_, [self, talk] {
        self->talk_params_ = talk;
        self->talk_only_ = true;
    });
}

namespace {
// What `read` gives when run on `strand`, for a caller outside the pool.
template <typename Read> auto read_on(const hl::strand_t &strand, Read read)
{
    // The lambda borrows got and read from this stack frame. That works because the caller blocks
    // on the future until the value is set.
    std::promise<decltype(read())> got;
    asio::dispatch(strand, [&] { got.set_value(read()); });
    return got.get_future().get();
}
} // namespace

int client_impl::processes_started() const
{
    return read_on(strand_, [this] { return processes_started_; });
}

std::string client_impl::current_port() const
{
    return read_on(strand_, [this] { return params_.port; });
}

int client_impl::current_transport() const
{
    return read_on(strand_, [this] { return params_.transport; });
}

void client_impl::init_connect()
{
    RTSP_LOG(k_op_impl + "init_connect",
             "[velqo]%12% chn%1%-stream%2%, framerate=%3%, audio=%4%, url=%5%:%6%#%7%, over%8%, ref=%9%, fish=%10%, heart=%11%, cus=%13%",
             channel_, stream_id_, unsigned(params_.frame_rate), params_.audio ? 1 : 0, host_tail(params_.host),
             params_.port, host_tail(params_.path), transport_name(params_.transport), params_.ref ? 1 : 0,
             params_.fish ? 1 : 0, params_.heartbeat == heartbeat_rtcp ? "rtcp" : "rtsp",
             talk_only_ ? "~~talkonly~~" : "", custom_flags_);
    std::weak_ptr<client_impl> weak = shared_from_this();
    // The process holds this callable and client_impl holds the process. A strong pointer here
    // would close that ring and keep both alive, so a report that finds the client gone is
    // dropped.
    auto on_error = std::make_shared<std::function<void(error_type)>>([weak, strand = strand_](error_type r) {
        if (auto self = weak.lock())
            asio::dispatch(strand, [self, r] { self->on_report(r); });
    });
    process_ = std::make_shared<process>(params_, channel_, stream_id_, on_error);
    if (talk_only_)
        process_->set_talk_param(talk_params_);
    // Counts attempts, not successes: one start followed by two retries gives 3.
    ++processes_started_;
    process_->start();
}

// Decides what follows a failed process, and the order of tests matters. Final cases come first,
// so a talk-only session never retries, and flags 0x6 (no reconnect plus fast reparse) with a
// parse error close the client. With 0x2 alone the same error retries after the fast delay.
void client_impl::on_report(error_type reason)
{
    if (closed_)
        return;
    if (talk_only_) {
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% talkonly error, connect close", channel_, stream_id_);
        close();
        return;
    }
    std::chrono::milliseconds delay = settings().reconnect_delay;
    if (reason == error_type::usrpsw) {
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% username or password error, connect close", channel_,
                 stream_id_);
        close();
        return;
    }
    if (reason == error_type::outside) {
        close();
        return;
    }
    if (reason == error_type::eos) {
        // Nothing to reconnect to: the server has sent all there is.
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% stream ended by the server, connect close", channel_,
                 stream_id_);
        close();
        return;
    }
    if (custom_flags_ & custom_flag_no_reconnect) {
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% Link error, no reconnect, connect close", channel_,
                 stream_id_);
        close();
        return;
    }
    if (reason == error_type::stmparse && (custom_flags_ & custom_flag_fast_reparse)) {
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% stream parse error, reconnect after 1s...", channel_,
                 stream_id_);
        delay = settings().fast_reconnect_delay;
    } else {
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% Link error, reconnect after 5s...", channel_, stream_id_);
    }
    if (process_) {
        process_->close_outside();
        process_.reset();
    }
    if (params_.transport == transport_http || params_.transport == transport_https) {
        // Fall back to plain RTSP on the RTSP port: the tunnel's port is the
        // web server's (80 or 443), which answers RTSP with HTTP, so a retry
        // there failed every 5 s for ever.
        RTSP_LOG(k_op_impl + "on_report", "chn%1%-stream%2% wrong over http, try to connect over tcp", channel_,
                 stream_id_);
        // Changes the stored parameters, so later retries stay on TCP too. Whatever retryable
        // reason ended the tunnelled session leads here, including a timeout long after it had
        // connected.
        params_.transport = transport_tcp;
        params_.port = settings().tunnel_fallback_port;
    }
    reconnect_timer_.expires_after(delay);
    auto self = shared_from_this();
    // The wait holds a reference, so the client survives the delay. close() sets closed_ before it
    // cancels the timer, and a wait ended that way finds the flag and starts nothing.
    reconnect_timer_.async_wait([self](const boost::system::error_code &) {
        if (!self->closed_)
            self->init_connect();
    });
}

void client_impl::close(std::function<void()> done)
{
    auto self = shared_from_this();
    asio::dispatch(strand_, [self, done] {
        // A client may have closed itself earlier, for instance after refused credentials. Calling
        // done here keeps a later stop() from waiting for ever.
        if (self->closed_) {
            if (done)
                done();
            return;
        }
        self->closed_ = true;
        RTSP_LOG(k_op_impl + "close", "chn%1%-stream%2% rtsp client close : %3%", self->channel_, self->stream_id_,
                 host_tail(self->params_.host));
        if (self->process_) {
            self->process_->close_outside(done);
            self->process_.reset();
        } else if (done) {
            done();
        }
        self->reconnect_timer_.cancel();
    });
}

} // namespace rtsp_client

client::client() : strand_(hl::make_cpu_strand()) {}

void client::start(const connect_param &params)
{
    // Ends any earlier session first, so a client drives one implementation at a time. impl_
    // changes on the calling thread, not on the strand, so start, start_talk and stop must not
    // overlap.
    stop();
    impl_ = std::make_shared<rtsp_client::client_impl>();
    impl_->start(params);
}

void client::start_talk(const connect_param &params, const talk_param &talk)
{
    stop();
    impl_ = std::make_shared<rtsp_client::client_impl>();
    impl_->set_talk(talk);
    impl_->start(params);
}

void client::stop()
{
    if (!impl_)
        return;
    auto impl = std::move(impl_);
    impl_.reset();
    // A pool thread must not wait here: it may be the very thread the closing work needs, and the
    // wait would then never end.
    if (hl::in_pool_thread()) {
        impl->close(); // callables may still be running on other strands
        return;
    }
    // From the owner's thread: return only when no callable of this client
    // can run any more, so the owner may free what they refer to.
    auto closed = std::make_shared<std::promise<void>>();
    // The promise is shared because std::function needs a copyable callable and std::promise can
    // only be moved.
    auto fut = closed->get_future();
    impl->close([closed] { closed->set_value(); });
    fut.wait();
}

} // namespace rtsp
