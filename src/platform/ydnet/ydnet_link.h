#pragma once
// A blocking TCP link carrying framed messages (ydnet_wire.h), then for a
// tunnel raw bytes. Its reads and writes can be cut short from another
// thread by closeNow(). And the common life of a session that runs on a
// thread of its own over such a link.

#include "connection_endpoint.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <netinet/in.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ydnet {

class SocketLink {
public:
    // `shutDownOnDestroy` false: the destructor only closes the descriptor.
    explicit SocketLink(bool shutDownOnDestroy = true) : m_shutDownOnDestroy(shutDownOnDestroy) {}
    ~SocketLink();
    SocketLink(const SocketLink &) = delete;
    SocketLink &operator=(const SocketLink &) = delete;

    bool connectTo(const sockaddr_in &sa, int timeoutMs);
    // Takes over an accepted socket.
    void adopt(int fd);

    // One framed message; each wait for room lasts at most 5 s, after which
    // the send fails.
    bool send(uint16_t type, uint32_t id, const std::string &body);
    // One framed message with id 0, waiting for room until closeNow().
    bool sendMessage(uint16_t type, const std::string &body) { return sendRaw(encodeMessage(type, 0, body)); }
    // Raw bytes, waiting for room until closeNow().
    bool sendRaw(const std::string &bytes) { return sendRaw(bytes.data(), bytes.size()); }
    bool sendRaw(const char *data, size_t size);

    // Reads one message; false on end of stream, error or closeNow().
    bool receive(Message &msg);
    // Some bytes, at most `size`; 0 at the end of the stream, an error or closeNow().
    size_t readSome(char *buffer, size_t size);

    // Cuts the link; blocked reads and writes return. The socket is only
    // shut down here and closed by the destructor: a reader on another
    // thread may still hold its number, which must not be reused under it.
    void closeNow();

private:
    int currentFd();
    bool readAll(unsigned char *p, size_t n);
    // All of `data`; each wait for room lasts at most `waitMs` (-1: until
    // closeNow()).
    bool writeAll(const char *data, size_t size, int waitMs);

    std::mutex m_mu;
    std::mutex m_sendMu;
    int m_fd = -1;
    bool m_closed = false;
    const bool m_shutDownOnDestroy;
};

// Sends the opening message `type` of a link with `open` and the user of
// `ep` (never the password), answers the device's challenge with the proof
// of the password (ydnet_proof.h), and reads the device's answer to the
// opening into `reply`. A device may refuse before it challenges: that
// refusal is then the answer. False when the link failed or the challenge
// was unsound (nothing was proved then).
bool openProved(SocketLink &link, uint16_t type, Json::Value open, const Endpoint &ep, Message &reply);

// A session thread on a link of its own to the device (control link, live
// stream, recordings): stop() cuts the current link, wakes any wait on m_cv
// and joins (or, from the session's own callback, lets the thread end after
// it). m_mu guards m_stopping and m_link.
class LinkSession {
public:
    virtual ~LinkSession() = default;

    void stop();

protected:
    bool stopping();
    // Opens a link to the device, proves the password with the open message
    // (openProved) and reads the device's answer into `reply`; null when
    // stopped or failed. The link is the session's current one either way.
    std::shared_ptr<SocketLink> openLink(const Endpoint &ep, uint16_t type, const Json::Value &open, Message &reply);

    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_stopping = false;
    std::shared_ptr<SocketLink> m_link;
    std::thread m_thread;
};

} // namespace ydnet
