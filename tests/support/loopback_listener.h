#pragma once
// A TCP server on a loopback address (127.0.0.2, say) standing for a host
// that a device's answer names: it keeps every byte it receives and counts
// its connections, so that a test can show what reached that host. Each
// connection is served in turn, for at most a few seconds: `greeting` goes
// out first, then `answer` is called with the connection's socket and the
// bytes it sent that were not taken yet; it takes what it answered from the
// front of them and returns false to end the connection.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace yd::test {

class LoopbackListener {
public:
    using Answer = std::function<bool(int fd, std::string &pending)>;
    // `port` 0 takes a free one.
    LoopbackListener(const char *address, int port, Answer answer, std::string greeting = {});
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool listening() const { return m_fd >= 0; }
    int port() const { return m_port; }
    int connections() const { return m_connections; }
    std::string received();
    // Sends all of `text` on `fd`; false when the peer went.
    static bool say(int fd, const std::string &text);

private:
    void serve();
    void converse(int fd);

    Answer m_answer;
    std::string m_greeting;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_lock;
    std::string m_received;
    std::thread m_thread;
};

} // namespace yd::test
