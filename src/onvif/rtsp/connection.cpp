/*
 * Carries RTSP bytes over a plain TCP socket or through an HTTP tunnel, with or without TLS.
 * connect() picks the route; after that send() and receive() pass raw bytes and hide which one is
 * in use. A tunnel is two HTTP connections sharing a cookie: the GET one brings the server's
 * bytes, the POST one takes ours. A tick counter, reset by completed receives, reports a silent
 * link. Handlers run on one strand, and stop() ends the object for good: sends and receives asked
 * for later are dropped without calling their handlers.
 */
#include "connection.h"

#include "rtsp_log.h"
#include "uuid_generator.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#endif

namespace rtsp::rtsp_client {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
const std::string k_op_conn = "rtsp::rtsp_client::connection::";
const std::string k_op_http = "rtsp::rtsp_client::connection_http::";

// A camera connection must not leak into programs this process starts: a
// child holding it would keep the camera streaming after we close it.
void keep_from_children(tcp::socket &socket)
{
#ifndef _WIN32
    // Called after connecting, since async_connect opens the socket itself and there is no
    // descriptor to mark before that.
    if (socket.is_open())
        ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
#endif
}
} // namespace

// ---------------------------------------------------------------- connection

connection::connection(hl::strand_t strand, uint32_t channel, uint32_t stream, int transport,
                       std::function<void()> on_timeout)
    : strand_(strand), transport_(transport), resolver_(strand), socket_(strand), tick_timer_(strand),
      on_timeout_(std::move(on_timeout)), channel_(channel), stream_(stream)
{
}

connection::~connection() = default;

// Runs one tick at a time and re-arms itself until tick_limit_ ticks pass without a completed
// receive. The wait holds a reference, so a running watchdog keeps the connection alive until
// stop() or the timeout.
void connection::arm_watchdog()
{
    tick_timer_.expires_after(settings().watchdog_tick);
    tick_timer_.async_wait([self = shared_from_this()](const boost::system::error_code &) {
        if (self->stopped_)
            return;
        // With a limit of 3, ticks 1 and 2 re-arm and tick 3 reports. As data may arrive at any
        // point within a tick, the silence reported lasts between two and three ticks.
        if (++self->tick_count_ < self->tick_limit_) {
            self->arm_watchdog();
            return;
        }
        // Works on a copy, because the callback may call stop(), which clears on_timeout_ while it
        // would still be running. The timer is not armed again after this.
        if (auto cb = self->on_timeout_)
            cb();
    });
}

// The handler gets an error code and a flag, and both must be checked: some failures, such as an
// empty address list, carry no error code and are told only by the flag.
void connection::connect(const std::string &host, const std::string &port, const std::string &path,
                         connect_handler handler)
{
    // Started before resolving, so name lookup, connecting and tunnel set-up count against the
    // same limit. Nothing resets the count until the first receive completes.
    arm_watchdog();
    if (transport_ == 1 || transport_ == 2) {
        tunnel_ = std::make_shared<connection_http>(strand_, channel_, stream_);
        auto self = shared_from_this();
        tunnel_->connect(host, port, path, transport_ == 2,
                         [self, handler](const boost::system::error_code &ec, bool failed) {
                             if (!self->stopped_)
                                 handler(ec, failed);
                         });
        return;
    }
    auto self = shared_from_this();
    resolver_.async_resolve(host, port, [self, handler](const boost::system::error_code &ec,
                                                        tcp::resolver::results_type results) {
        if (self->stopped_)
            return;
        if (ec) {
            handler(ec, results.empty());
            self->stop();
            return;
        }
        if (results.empty()) {
            handler({}, true);
            self->stop();
            return;
        }
        asio::async_connect(self->socket_, results,
                            [self, handler](const boost::system::error_code &ec2, const tcp::endpoint &) {
                                if (!ec2) {
                                    keep_from_children(self->socket_);
                                    boost::system::error_code e;
                                    // This overload reports an error instead of throwing; the port
                                    // is then 0.
                                    self->local_port_ = self->socket_.local_endpoint(e).port();
                                }
                                handler(ec2, false);
                            });
    });
}

// Data is not copied: the caller keeps the bytes until the handler runs, and starts no second send
// before that, since async_write may take several writes and two of them could mix their bytes.
// The bytes go out as given, in the tunnel too, so any encoding has to be done by the caller.
void connection::send(const void *data, size_t size, write_handler handler)
{
    if (stopped_)
        return;
    if (tunnel_) {
        tunnel_->write(data, size, std::move(handler));
        return;
    }
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(data, size),
                      [self, handler](const boost::system::error_code &ec, size_t) {
                          if (!self->stopped_)
                              handler(ec);
                      });
}

// Delivers whatever has arrived, from 1 byte up to size, so a message may be split over several
// calls. The buffer must stay valid until the handler runs.
void connection::receive(void *data, size_t size, read_handler handler)
{
    if (stopped_)
        return;
    auto self = shared_from_this();
    auto done = [self, handler](const boost::system::error_code &ec, size_t n) {
        if (self->stopped_)
            return;
        // Failed reads reset the count as well; what follows them is left to the handler.
        self->tick_count_ = 0;
        handler(ec, n);
    };
    if (tunnel_)
        tunnel_->read(data, size, done);
    else
        socket_.async_read_some(asio::buffer(data, size), done);
}

void connection::stop()
{
    // Members belong to the strand, so a call from elsewhere is queued there. The queued call
    // takes a shared reference, which means stop() cannot be called from the destructor.
    if (!strand_.running_in_this_thread()) {
        asio::post(strand_, [self = shared_from_this()] { self->stop(); });
        return;
    }
    if (stopped_)
        return;
    // The port is read now because a closed socket no longer has a local endpoint. A tunnelled
    // connection never opens this socket and skips the lines.
    if (socket_.is_open()) {
        boost::system::error_code e;
        auto ep = socket_.local_endpoint(e);
        if (e)
            RTSP_LOG(k_op_conn + "stop", "chn%1%-stream%2% getport error=:%3%", channel_, stream_, e.message());
        else
            RTSP_LOG(k_op_conn + "stop", "chn%1%-stream%2% stop, local_port=%3%", channel_, stream_, ep.port());
    }
    // Set before the cancels below: handlers they abort test this flag and return without
    // reporting an error that is only our own closing.
    stopped_ = true;
    resolver_.cancel();
    tick_timer_.cancel();
    boost::system::error_code e;
    socket_.close(e);
    if (e)
        RTSP_LOG(k_op_conn + "stop", "chn%1%-stream%2% close error:%3%", channel_, stream_, e.message());
    // Frees what the callback captured now rather than when the last pending handler lets go of
    // this object.
    on_timeout_ = nullptr;
    if (tunnel_ && !tunnel_->stopped())
        tunnel_->stop();
}

// ---------------------------------------------------------------- tunnel channel

class connection_http::conn_impl : public std::enable_shared_from_this<conn_impl> {
public:
    // Prepares the whole TLS set-up before any connecting, as the name sent and the checks on the
    // certificate must be in place when the handshake starts.
    conn_impl(hl::strand_t strand, uint32_t channel, uint32_t stream, const std::string &host,
              const std::string &port, bool use_tls)
        : strand_(strand), resolver_(strand), plain_(strand), use_tls_(use_tls), host_(host), port_(port),
          channel_(channel), stream_(stream)
    {
        if (use_tls_) {
            tls_ctx_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
            tls_ctx_->set_options(asio::ssl::context::no_compression | asio::ssl::context::default_workarounds);
            boost::system::error_code e;
            // A configured CA file replaces the system's trusted certificates, it does not add to
            // them. A loading error is only logged here; with verify_peer set, a certificate that
            // cannot be traced to a trusted one fails the handshake.
            if (!settings().tls_ca_file.empty())
                tls_ctx_->load_verify_file(settings().tls_ca_file, e);
            else
                tls_ctx_->set_default_verify_paths(e);
            if (e)
                RTSP_LOG(k_op_http + "conn_impl::go", "chn%1%-stream%2% socket_ssl error:%3%", channel_, stream_,
                         e.message());
            tls_ = std::make_unique<asio::ssl::stream<tcp::socket>>(strand, *tls_ctx_);
            // Sends the host name in the handshake, so a server with several certificates can
            // choose the right one.
            if (!SSL_set_tlsext_host_name(tls_->native_handle(), host_.c_str()))
                std::fputs("SSL_set_tlsext_host_name fail", stdout);
            tls_->set_verify_mode(asio::ssl::verify_peer);
            // A valid chain is not enough: the certificate must also name the host we asked for.
            tls_->set_verify_callback(asio::ssl::host_name_verification(host_));
        }
    }

    void connect(connection::connect_handler on_connected)
    {
        auto self = shared_from_this();
        resolver_.async_resolve(host_, port_, [self, on_connected](const boost::system::error_code &ec,
                                                                   tcp::resolver::results_type results) {
            if (self->stopped_)
                return;
            if (ec) {
                RTSP_LOG(k_op_http + "conn_impl::on_resolve", "chn%1%-stream%2% resolve error:%3%", self->channel_,
                         self->stream_, ec.message());
                on_connected(ec, results.empty());
                return;
            }
            if (results.empty()) {
                RTSP_LOG(k_op_http + "conn_impl::on_resolve", "chn%1%-stream%2% endpoints is empty!!",
                         self->channel_, self->stream_);
                on_connected({}, true);
                return;
            }
            // With TLS the TCP socket inside the stream is the one connected, and plain_ stays
            // closed.
            tcp::socket &sock = self->use_tls_ ? self->tls_->next_layer() : self->plain_;
            asio::async_connect(sock, results, [self, on_connected](const boost::system::error_code &ec2,
                                                                     const tcp::endpoint &) {
                if (self->stopped_)
                    return;
                if (!ec2)
                    keep_from_children(self->use_tls_ ? self->tls_->next_layer() : self->plain_);
                // For plain HTTP a TCP connection is the end of the work. With TLS success is
                // reported only after the handshake, so no request can go out before the
                // certificate has been checked.
                if (ec2 || !self->use_tls_) {
                    on_connected(ec2, false);
                    return;
                }
                self->tls_->async_handshake(asio::ssl::stream_base::client,
                                            [self, on_connected](const boost::system::error_code &ec3) {
                                                if (!self->stopped_)
                                                    on_connected(ec3, false);
                                            });
            });
        });
    }

    template <class Buffer, class Handler>
    void write(const Buffer &b, Handler h)
    {
        // Neither this nor read_some() holds a reference to the object, so the handler must
        // capture an owner of it, and the bytes must outlive the operation.
        if (use_tls_)
            asio::async_write(*tls_, b, h);
        else
            asio::async_write(plain_, b, h);
    }
    template <class Buffer, class Handler>
    void read_some(const Buffer &b, Handler h)
    {
        if (use_tls_)
            tls_->async_read_some(b, h);
        else
            plain_.async_read_some(b, h);
    }

    // Reads until the header block of the GET answer is complete.
    void read_header(std::function<void(const char *, size_t)> on_data)
    {
        auto self = shared_from_this();
        // One byte stays free for the closing zero, which leaves 4095 for the header. The null
        // pointer passed on is how failure is told.
        if (header_len_ >= sizeof header_ - 1) {
            on_data(nullptr, 0); // no blank line within the header buffer
            return;
        }
        read_some(asio::buffer(header_ + header_len_, sizeof header_ - 1 - header_len_),
                  [self, on_data](const boost::system::error_code &ec, size_t n) {
                      if (self->stopped_)
                          return;
                      if (ec) {
                          RTSP_LOG(k_op_http + "conn_impl::go", "chn%1%-stream%2% error:%3%", self->channel_,
                                   self->stream_, ec.message());
                          on_data(nullptr, 0);
                          return;
                      }
                      self->header_len_ += n;
                      self->header_[self->header_len_] = 0;
                      // Searches from the start after each read, so a blank line split between two
                      // reads is still found. The zero written above is what lets strstr stop.
                      const char *end = std::strstr(self->header_, "\r\n\r\n");
                      if (!end) {
                          self->read_header(on_data);
                          return;
                      }
                      std::printf("%.*s\n", int(end - self->header_), self->header_);
                      // Bytes after the blank line already belong to the tunnelled stream.
                      const size_t head = static_cast<size_t>(end - self->header_) + 4;
                      // If 120 bytes arrived and the blank line starts at 86, head is 90 and the
                      // last 30 bytes are kept. Dropping them would cut off the start of the
                      // server's stream.
                      self->leftover_.assign(self->header_ + head, self->header_ + self->header_len_);
                      on_data(self->header_, head);
                  });
    }

    void close()
    {
        if (stopped_)
            return;
        stopped_ = true;
        boost::system::error_code e;
        resolver_.cancel();
        plain_.close(e);
        // Closes the TCP socket under TLS directly, without a TLS goodbye, so closing never waits
        // for the server.
        if (tls_)
            tls_->next_layer().close(e);
    }

    bool stopped_ = false;
    std::string leftover_;

private:
    hl::strand_t strand_;
    tcp::resolver resolver_;
    tcp::socket plain_;
    std::unique_ptr<asio::ssl::context> tls_ctx_;
    std::unique_ptr<asio::ssl::stream<tcp::socket>> tls_;
    bool use_tls_;
    std::string host_, port_;
    char header_[4096] = {};
    size_t header_len_ = 0;
    uint32_t channel_, stream_;
};

// The cookie is drawn once per tunnel and sent in both requests; it is how the server knows that
// they belong together.
connection_http::connection_http(hl::strand_t strand, uint32_t channel, uint32_t stream)
    : strand_(strand), cookie_(draw_uuid_text(uuid_source::tunnel_cookie)), channel_(channel), stream_(stream)
{
}

connection_http::~connection_http() = default;

void connection_http::connect(const std::string &host, const std::string &port, const std::string &path,
                              bool use_tls, connection::connect_handler handler)
{
    path_ = path.empty() ? "/" : path;
    on_result_ = std::move(handler);
    get_ = std::make_shared<conn_impl>(strand_, channel_, stream_, host, port, use_tls);
    post_ = std::make_shared<conn_impl>(strand_, channel_, stream_, host, port, use_tls);
    // Starts the steps below. Neither state_ nor stopped_ is reset, so a tunnel object serves for
    // one connect only.
    go({}, false);
}

// Each finished step calls back here and state_ selects the next: connect GET, send it, read its
// answer, connect POST, send it, report. An error at any step skips the rest and reports at once.
// The sockets are then left for stop() to close.
void connection_http::go(const boost::system::error_code &ec, bool failed)
{
    if (stopped_)
        return;
    auto self = shared_from_this();
    auto fail = [self](const boost::system::error_code &e, bool f) {
        // Taken out and cleared first, so the result is delivered once, even if the callback calls
        // stop(). Despite its name the lambda also reports success, as an empty code with false.
        auto cb = std::move(self->on_result_);
        self->on_result_ = nullptr;
        if (cb)
            cb(e, f);
    };
    if (ec || failed) {
        fail(ec, failed);
        return;
    }
    switch (state_++) {
    case 0:
        get_->connect([self](const boost::system::error_code &e, bool f) { self->go(e, f); });
        return;
    case 1:
        // Kept in a member because async_write only refers to the bytes. The POST step can reuse
        // it, as the GET has been written by then.
        request_ = "GET " + path_ + " HTTP/1.0\r\nCSeq: 1\r\nx-sessioncookie: " + cookie_ +
                   "\r\nAccept: application/x-rtsp-tunnelled\r\nCache-Control: no-cache\r\nPragma: no-cache\r\n\r\n";
        get_->write(asio::buffer(request_), [self](const boost::system::error_code &e, size_t) {
            if (!self->stopped_)
                self->go(e, false);
        });
        return;
    case 2:
        get_->read_header([self, fail](const char *data, size_t n) {
            if (self->stopped_)
                return;
            if (!data) {
                // A missing or refused answer is no system error, so only the flag marks it as a
                // failure.
                fail({}, true);
                return;
            }
            if (std::string(data, n).find("200 OK") == std::string::npos) {
                RTSP_LOG(k_op_http + "on_recv_get", "chn%1%-stream%2% invalid response of get streaming request",
                         self->channel_, self->stream_);
                fail({}, true);
                return;
            }
            self->go({}, false);
        });
        return;
    case 3:
        post_->connect([self](const boost::system::error_code &e, bool f) { self->go(e, f); });
        return;
    case 4:
        // The length is a fixed figure, not computed from what will follow; RTSP requests are
        // later written after these headers as the body.
        request_ = "POST " + path_ + " HTTP/1.0\r\nCSeq: 1\r\nx-sessioncookie: " + cookie_ +
                   "\r\nContent-Type: application/x-rtsp-tunnelled\r\nPragma: no-cache\r\nCache-Control: "
                   "no-cache\r\nContent-Length: 32767\r\nExpires: Sun, 9 Jan 1972 00:00:00 GMT\r\n\r\n";
        post_->write(asio::buffer(request_), [self](const boost::system::error_code &e, size_t) {
            if (!self->stopped_)
                self->go(e, false);
        });
        return;
    case 5:
        // Reached as soon as the POST headers are written. No answer to the POST is read or waited
        // for.
        fail({}, false); // tunnel ready
        return;
    default:
        return;
    }
}

void connection_http::write(const void *data, size_t size, connection::write_handler handler)
{
    auto self = shared_from_this();
    post_->write(asio::buffer(data, size), [self, handler](const boost::system::error_code &ec, size_t) {
        if (!self->stopped_)
            handler(ec);
    });
}

void connection_http::read(void *data, size_t size, connection::read_handler handler)
{
    // Bytes that came with the GET header go first, or the stream would be out of order. With 30
    // kept and a size of 20, two calls give 20 and 10, and the third reads the socket.
    if (!get_->leftover_.empty()) {
        size_t n = std::min(size, get_->leftover_.size());
        std::memcpy(data, get_->leftover_.data(), n);
        get_->leftover_.erase(0, n);
        // Posted rather than called here, so the handler runs after read() has returned, as with a
        // socket read. A handler that reads again then does not nest.
        asio::post(strand_, [handler, n] { handler({}, n); });
        return;
    }
    get_->read_some(asio::buffer(data, size), handler);
}

void connection_http::stop()
{
    if (stopped_)
        return;
    // Set before closing, so aborted steps do not go on to the next state. Clearing on_result_
    // means that a connect still under way ends without a report.
    stopped_ = true;
    if (get_)
        get_->close();
    if (post_)
        post_->close();
    on_result_ = nullptr;
}

} // namespace rtsp::rtsp_client
