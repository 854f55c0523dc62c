#pragma once
// The event-notification listener: a process-wide TCP server to which devices
// post WS-BaseNotification Notify requests. Each notification message is
// handed to the target registered under the sender's address.

#include <boost/asio.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace yd_onvifs {

// What a notification is handed to (a device session).
class notification_target {
public:
    virtual ~notification_target() = default;
    virtual void on_notification(const char *topic, size_t topic_len, const char *message, size_t message_len) = 0;
};

// The result of framing the bytes received so far.
enum class frame_result { read_more, complete, invalid };

// Frames one HTTP request held in `buffer` (`received` bytes, capacity
// `capacity` including the terminator). On `complete`, body/body_len point at
// the body. Pure function over the buffer.
frame_result frame_notify_request(const char *buffer, size_t received, size_t capacity, const char **body,
                                  size_t *body_len);
// Cuts every notification message out of a Notify body: (topic, message) pairs
// in order.
std::vector<std::pair<std::string, std::string>> split_notifications(const char *body, size_t len);

class notify_session;

class notify_listener : public std::enable_shared_from_this<notify_listener> {
public:
    static constexpr size_t kBufferSize = 10240;
    // The listener is open to every host that can reach it (devices must),
    // so no one can hold it: a connection that has not sent its whole
    // request within the read time-out is closed, at most kMaxConnections
    // are held at once (a new one closes the oldest), and accept errors
    // (out of descriptors) are retried after a growing pause instead of at
    // once. Devices send their Notify at once and close.
    static constexpr std::chrono::milliseconds kReadTimeout{10000};
    static constexpr size_t kMaxConnections = 64;
    static constexpr std::chrono::milliseconds kAcceptRetryFirst{50};
    static constexpr std::chrono::milliseconds kAcceptRetryMax{2000};

    explicit notify_listener(boost::asio::io_context &io);
    ~notify_listener();

    // Marks the listener running and starts accepting; reopens the acceptor
    // when an earlier stop closed it.
    void start();
    // Clears running, closes the acceptor and shuts every open connection down.
    void stop();
    bool running() const { return m_running.load() != 0; }
    // Only while running: registers `target` under `key` (an existing key
    // stays as it was); unregister erases it. Returns the number of keys left
    // (unregister) or whether the key is registered now (register).
    bool register_target(const std::string &key, std::weak_ptr<notification_target> target);
    size_t unregister_target(const std::string &key);
    uint16_t local_port() const;

    // Called by a connection with one complete request.
    void dispatch(const std::string &sender, const char *body, size_t len);

    // Tests shorten the read time-out and the connection cap.
    void set_limits(std::chrono::milliseconds read_timeout, size_t max_connections);
    std::chrono::milliseconds read_timeout() const { return std::chrono::milliseconds(m_read_timeout_ms.load()); }
    // Connections open now.
    size_t open_connections();

private:
    void open_acceptor();
    void accept();
    void retry_accept_later();
    // Under m_sessions_lock: drops ended connections, then closes the oldest
    // until there is room for one more.
    void make_room_locked();

    std::atomic<uint8_t> m_running{0};
    boost::asio::io_context &m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::mutex m_sessions_lock;
    std::vector<std::weak_ptr<notify_session>> m_sessions; // oldest first
    std::atomic<int64_t> m_read_timeout_ms{kReadTimeout.count()};
    std::atomic<size_t> m_max_connections{kMaxConnections};
    boost::asio::steady_timer m_accept_retry;
    std::chrono::milliseconds m_accept_backoff{0};
    // Lock order: m_lock (subscriber map) before a session's own lock.
    std::mutex m_lock;
    std::unordered_map<std::string, std::weak_ptr<notification_target>> m_subscribers;
    uint16_t m_port = 0;
};

// The library's process-wide state: its io_context with the thread that runs
// it, and the listener on it. The process holds it until its own statics go,
// and every device session holds it too: a session still ending after the
// program's exit began (a stop waiting on a connection being opened to a
// camera that stopped answering) still finds it whole, and the last holder
// frees it.
class library_state {
public:
    library_state();
    ~library_state();
    library_state(const library_state &) = delete;
    library_state &operator=(const library_state &) = delete;

    boost::asio::io_context &io() { return m_io; }
    const std::shared_ptr<notify_listener> &listener() const { return m_listener; }
    // Starts the io thread (once; again after a stop); stop lets it end its
    // work and joins it.
    void start();
    void stop();
    // Whether the caller runs on the io thread.
    bool on_io_thread();

private:
    boost::asio::io_context m_io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    std::mutex m_lock;
    // Goes before the context it works on.
    std::shared_ptr<notify_listener> m_listener;
};

// The process's own hold on the library's state. Threads that may still run
// when the process's statics are destroyed keep a copy instead of calling it.
std::shared_ptr<library_state> library();

// The library's io_context with its thread, and the listener that runs on it,
// for callers of the exported functions.
boost::asio::io_context &io_service();
void io_service_start();
void io_service_stop();
std::shared_ptr<notify_listener> listener();

} // namespace yd_onvifs
