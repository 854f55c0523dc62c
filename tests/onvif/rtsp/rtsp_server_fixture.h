#pragma once
// The GStreamer RTSP server (tools/rtspsim/rtspsim.py) started by a test on
// 127.0.0.1; stopped (and restartable on the same port) by the test.

#include <QProcess>
#include <QStringList>

#include "loopback_listener.h"

#include <memory>
#include <string>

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
    // The ranges the recording's replays were asked for so far, in order:
    // "<starttime> <endtime>" as the replay addresses gave them.
    QStringList replays();

private:
    // Takes the whole lines the server printed since the last call.
    void read_output();

    QStringList args_;
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
    long talk_ = 0;
    QByteArray partial_; // a line the server has not ended yet
    QStringList replays_;
};

// A server on another loopback host than the device's (127.0.0.2, say),
// standing for the host a device's answer names: it answers every RTSP
// request with 401 and `challenge` (a WWW-Authenticate value), so that a
// client holding credentials would send them, and keeps every byte it got.
class challenging_peer : public yd::test::LoopbackListener {
public:
    // `port` 0 takes a free one.
    challenging_peer(const char *address, int port, const std::string &challenge);
};

} // namespace rtsp_test
