#include "notify_listener.h"

#include "nvc_api.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace yd_onvifs {

namespace asio = boost::asio;
using asio::ip::tcp;

frame_result frame_notify_request(const char *buffer, size_t received, size_t capacity, const char **body,
                                  size_t *body_len) {
    const bool full = received + 1 >= capacity;
    const char *end = std::strstr(buffer, "\r\n\r\n");
    if (!end)
        return full ? frame_result::invalid : frame_result::read_more;
    const size_t header_len = static_cast<size_t>(end - buffer) + 4;
    std::string header(buffer, header_len);
    const char *cl = nvc_stristr(header.c_str(), "Content-Length:");
    if (!cl || !cl[15])
        return frame_result::invalid;
    const char *eol = std::strstr(cl + 15, "\r\n");
    if (!eol)
        return frame_result::invalid;
    const long length = std::atol(std::string(cl + 15, eol).c_str());
    const size_t held = received - header_len;
    // A body that cannot fit the buffer is refused; one that is still on its
    // way is waited for (devices often send the headers and body apart).
    if (length <= 0 || header_len + static_cast<size_t>(length) + 1 > capacity || held > static_cast<size_t>(length))
        return frame_result::invalid;
    if (held < static_cast<size_t>(length))
        return full ? frame_result::invalid : frame_result::read_more;
    *body = buffer + header_len;
    *body_len = static_cast<size_t>(length);
    return frame_result::complete;
}

std::vector<std::pair<std::string, std::string>> split_notifications(const char *body, size_t len) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string text(body, len);
    const std::string open = "<wsnt:NotificationMessage>", close = "</wsnt:NotificationMessage>";
    size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string::npos) {
        const size_t end = text.find(close, pos);
        if (end == std::string::npos)
            break;
        const std::string item = text.substr(pos, end - pos);
        std::string topic, message;
        size_t t = item.find("<wsnt:Topic");
        if (t != std::string::npos) {
            size_t gt = item.find('>', t);
            size_t te = gt == std::string::npos ? gt : item.find("</wsnt:Topic>", gt);
            if (gt != std::string::npos && te != std::string::npos)
                topic = item.substr(gt + 1, te - gt - 1);
        }
        size_t m = item.find("<wsnt:Message>");
        if (m != std::string::npos) {
            size_t me = item.find("</wsnt:Message>", m);
            if (me != std::string::npos)
                message = item.substr(m, me + std::strlen("</wsnt:Message>") - m);
        }
        out.emplace_back(topic, message);
        pos = end + close.size();
    }
    return out;
}

// One accepted connection: reads one request, answers it and closes.
class notify_session : public std::enable_shared_from_this<notify_session> {
public:
    notify_session(tcp::socket socket, std::weak_ptr<notify_listener> owner)
        : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_owner(std::move(owner)) {}

    // The whole request must arrive within `timeout`; else the connection is
    // closed without an answer.
    void start(std::chrono::milliseconds timeout) {
        m_open = 1;
        auto self = shared_from_this();
        m_timer.expires_after(timeout);
        m_timer.async_wait([self](const boost::system::error_code &ec) {
            if (!ec)
                self->close();
        });
        read();
    }

    void shutdown() {
        auto self = shared_from_this();
        asio::post(m_socket.get_executor(), [self] { self->close(); });
    }

private:
    void close() {
        if (!m_open.exchange(0))
            return;
        m_timer.cancel();
        boost::system::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
    }

    void read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer + m_received, notify_listener::kBufferSize - 1 - m_received),
                                 [self](const boost::system::error_code &ec, size_t n) { self->on_read(ec, n); });
    }

    void on_read(const boost::system::error_code &ec, size_t n) {
        if (ec) {
            close();
            return;
        }
        if (!m_open)
            return;
        m_received += n;
        m_buffer[m_received] = '\0';
        const char *body = nullptr;
        size_t len = 0;
        switch (frame_notify_request(m_buffer, m_received, notify_listener::kBufferSize, &body, &len)) {
        case frame_result::read_more:
            read();
            return;
        case frame_result::invalid:
            respond("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        case frame_result::complete:
            break;
        }
        boost::system::error_code rec;
        const tcp::endpoint remote = m_socket.remote_endpoint(rec);
        if (!rec) {
            const std::string sender = remote.address().to_string();
            if (auto owner = m_owner.lock(); owner && !sender.empty())
                owner->dispatch(sender, body, len);
        }
        // Devices wait for a status before they close; without one some of
        // them retry or drop the subscription.
        respond("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    void respond(const char *text) {
        auto self = shared_from_this();
        m_reply = text;
        asio::async_write(m_socket, asio::buffer(m_reply),
                          [self](const boost::system::error_code &, size_t) { self->close(); });
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer;
    std::weak_ptr<notify_listener> m_owner;
    std::atomic<uint8_t> m_open{0};
    char m_buffer[notify_listener::kBufferSize] = {0};
    size_t m_received = 0;
    std::string m_reply;
};

notify_listener::notify_listener(asio::io_context &io) : m_io(io), m_acceptor(io), m_accept_retry(io) {
    m_subscribers.reserve(8);
    // A port that cannot be opened now must not take the caller down; the
    // next start tries again.
    try {
        open_acceptor();
    } catch (const boost::system::system_error &e) {
        std::printf("notify listener: %s\n", e.what());
        boost::system::error_code ec;
        m_acceptor.close(ec);
    }
}

notify_listener::~notify_listener() {
    boost::system::error_code ec;
    m_acceptor.close(ec);
}

void notify_listener::open_acceptor() {
    boost::system::error_code ec;
    m_acceptor.open(tcp::v4(), ec);
    if (ec)
        throw boost::system::system_error(ec, "open");
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (ec)
        throw boost::system::system_error(ec, "set_option");
    // The port stays the same across restarts, so devices subscribed before a
    // stop can still reach us afterwards.
    m_acceptor.bind(tcp::endpoint(asio::ip::address_v4::any(), m_port), ec);
    if (ec)
        throw boost::system::system_error(ec, "bind");
    m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw boost::system::system_error(ec, "listen");
    m_port = m_acceptor.local_endpoint().port();
}

void notify_listener::start() {
    if (m_running.exchange(1))
        return;
    auto self = shared_from_this();
    asio::post(m_io, [self] {
        if (!self->m_acceptor.is_open()) {
            try {
                self->open_acceptor();
            } catch (const boost::system::system_error &) {
                return;
            }
        }
        self->accept();
    });
}

void notify_listener::stop() {
    m_running = 0;
    auto self = shared_from_this();
    asio::post(m_io, [self] {
        boost::system::error_code ec;
        self->m_acceptor.close(ec);
        self->m_accept_retry.cancel();
    });
    std::lock_guard<std::mutex> g(m_sessions_lock);
    for (auto &w : m_sessions)
        if (auto s = w.lock())
            s->shutdown();
    m_sessions.clear();
}

void notify_listener::accept() {
    auto self = shared_from_this();
    m_acceptor.async_accept([self](const boost::system::error_code &ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !self->m_acceptor.is_open())
            return; // stopped: no retry loop on a closed acceptor
        if (ec) {
            // Out of descriptors (or another passing failure): accepting again
            // at once would fail again at once and spin.
            if (self->running())
                self->retry_accept_later();
            return;
        }
        self->m_accept_backoff = std::chrono::milliseconds(0);
        if (self->running()) {
            auto s = std::make_shared<notify_session>(std::move(socket), self);
            {
                std::lock_guard<std::mutex> g(self->m_sessions_lock);
                self->make_room_locked();
                self->m_sessions.push_back(s);
            }
            s->start(self->read_timeout());
        }
        if (self->running())
            self->accept();
    });
}

void notify_listener::retry_accept_later() {
    m_accept_backoff = m_accept_backoff.count() == 0 ? kAcceptRetryFirst : std::min(m_accept_backoff * 2, kAcceptRetryMax);
    auto self = shared_from_this();
    m_accept_retry.expires_after(m_accept_backoff);
    m_accept_retry.async_wait([self](const boost::system::error_code &ec) {
        if (!ec && self->running() && self->m_acceptor.is_open())
            self->accept();
    });
}

void notify_listener::make_room_locked() {
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [](const std::weak_ptr<notify_session> &w) { return w.expired(); }),
                     m_sessions.end());
    const size_t cap = std::max<size_t>(1, m_max_connections.load());
    while (m_sessions.size() >= cap) {
        if (auto oldest = m_sessions.front().lock())
            oldest->shutdown();
        m_sessions.erase(m_sessions.begin());
    }
}

void notify_listener::set_limits(std::chrono::milliseconds read_timeout, size_t max_connections) {
    m_read_timeout_ms = read_timeout.count();
    m_max_connections = max_connections;
}

size_t notify_listener::open_connections() {
    std::lock_guard<std::mutex> g(m_sessions_lock);
    return size_t(std::count_if(m_sessions.begin(), m_sessions.end(),
                                [](const std::weak_ptr<notify_session> &w) { return !w.expired(); }));
}

bool notify_listener::register_target(const std::string &key, std::weak_ptr<notification_target> target) {
    if (!running())
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_subscribers.find(key);
    if (it == m_subscribers.end())
        m_subscribers.emplace(key, std::move(target));
    else if (it->second.expired())
        it->second = std::move(target); // left by a session that has ended
    return true;
}

size_t notify_listener::unregister_target(const std::string &key) {
    std::lock_guard<std::mutex> g(m_lock);
    if (running())
        m_subscribers.erase(key);
    return m_subscribers.size();
}

uint16_t notify_listener::local_port() const {
    boost::system::error_code ec;
    auto ep = m_acceptor.local_endpoint(ec);
    return ec ? m_port : ep.port();
}

void notify_listener::dispatch(const std::string &sender, const char *body, size_t len) {
    if (len <= 25)
        return;
    for (const auto &[topic, message] : split_notifications(body, len)) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_subscribers.find(sender);
        if (it == m_subscribers.end())
            continue;
        if (auto target = it->second.lock())
            target->on_notification(topic.data(), topic.size(), message.data(), message.size());
    }
}

library_state::library_state() : m_listener(std::make_shared<notify_listener>(m_io)) {
    // The sessions' calls draw random numbers and keep OpenSSL state per
    // thread, and a session's thread may still end after the process's exit
    // began: OpenSSL's own clean-up at exit would pull its state from under
    // it (a call started then crashes, a thread ended then leaves its state).
    // Asked for first, OpenSSL stays whole until the process ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

library_state::~library_state() {
    // The listener's connections and timers are handlers of the context: the
    // last of them frees it when the context goes, below.
    m_listener.reset();
    m_work.reset();
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void library_state::start() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_thread.joinable())
        return;
    if (m_io.stopped())
        m_io.restart();
    m_work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io.get_executor());
    m_thread = std::thread([this] { m_io.run(); });
}

void library_state::stop() {
    std::lock_guard<std::mutex> g(m_lock);
    m_work.reset();
    if (m_thread.joinable())
        m_thread.join();
}

bool library_state::on_io_thread() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_thread.get_id() == std::this_thread::get_id();
}

std::shared_ptr<library_state> library() {
    // A caller that never released the library still ends cleanly: the last
    // holder stops the io thread and joins it. When that holder is a work
    // item on the io thread itself (a session whose last reference was a
    // posted report), the thread cannot join itself: another one frees it.
    static const std::shared_ptr<library_state> state(new library_state, [](library_state *s) {
        if (s->on_io_thread())
            std::thread([s] { delete s; }).detach();
        else
            delete s;
    });
    return state;
}

asio::io_context &io_service() { return library()->io(); }

void io_service_start() { library()->start(); }

void io_service_stop() { library()->stop(); }

std::shared_ptr<notify_listener> listener() { return library()->listener(); }

} // namespace yd_onvifs
