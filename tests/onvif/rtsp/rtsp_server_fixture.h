#pragma once
// The GStreamer RTSP server (tools/rtspsim/rtspsim.py) started by a test on
// 127.0.0.1; stopped (and restartable on the same port) by the test.

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rtsp_test {

class rtsp_server {
public:
    explicit rtsp_server(QStringList args = {});
    ~rtsp_server();
    // Starts the server (on `port`, or a free one when 0); false when it did not come up.
    bool start(int port = 0);
    void kill();
    int port() const { return port_; }
    // Bytes of talk audio the back channel has received so far.
    long talk_bytes();

private:
    QStringList args_;
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
    long talk_ = 0;
};

// A server on another loopback host than the device's (127.0.0.2, say),
// standing for the host a device's answer names: it answers every RTSP
// request with 401 and `challenge` (a WWW-Authenticate value), so that a
// client holding credentials would send them, and keeps every byte it got.
class challenging_peer {
public:
    // `port` 0 takes a free one.
    challenging_peer(const char *address, int port, std::string challenge);
    ~challenging_peer();
    challenging_peer(const challenging_peer &) = delete;
    challenging_peer &operator=(const challenging_peer &) = delete;
    bool listening() const { return fd_ >= 0; }
    int port() const { return port_; }
    int connections() const { return connections_; }
    std::string received();

private:
    void serve();
    void converse(int fd);

    std::string challenge_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex lock_;
    std::string received_;
    std::thread thread_;
};

} // namespace rtsp_test
