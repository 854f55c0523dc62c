// HTTP requests that the SDK carries for its caller, over plain TCP.

#include "handle_table.h"
#include "ydnet.h"
#include "ydjson.h"
#include "ydnet_messages.h"

#include <json/json.h>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Url {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

// Only "http://host[:port][/path]"; anything else is refused.
bool parseUrl(const std::string &url, Url &out)
{
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    if (slash != std::string::npos)
        out.path = rest.substr(slash);
    const size_t colon = hostPort.rfind(':');
    out.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) {
        out.port = hostPort.substr(colon + 1);
        if (out.port.empty() || out.port.size() > 5 || out.port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int p = std::stoi(out.port);
        if (p <= 0 || p > 65535)
            return false;
    }
    if (out.host.empty() || out.host.find_first_of(" \r\n\t@") != std::string::npos ||
        out.path.find_first_of(" \r\n") != std::string::npos)
        return false;
    return true;
}

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    HttpRequest(const YdNetHttpClientRecord &r, Url url)
        : m_url(std::move(url)), m_post(r.postData ? r.postData : ""), m_hasBody(r.postData != nullptr),
          m_method(r.method), m_callback(r.callback), m_user(r.user)
    {
    }
    void start()
    {
        auto self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    }
    void stop()
    {
        m_stopping = true;
        {
            std::lock_guard<std::mutex> g(m_mu);
            if (m_fd >= 0)
                ::shutdown(m_fd, SHUT_RDWR);
        }
        ydnet::endThread(m_thread);
    }

private:
    void reply(const Json::Value &v)
    {
        if (m_stopping || !m_callback)
            return;
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        const std::string text = Json::writeString(b, v);
        YdNetHttpReplyRecord rec{text.c_str(), m_user};
        m_callback(&rec, nullptr, 0, 0);
    }
    void fail(const char *why)
    {
        Json::Value v;
        v["status"] = "failed";
        v["error"] = why;
        reply(v);
    }
    void run()
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *res = nullptr;
        if (getaddrinfo(m_url.host.c_str(), m_url.port.c_str(), &hints, &res) != 0 || !res)
            return fail("address not resolved");
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_fd = fd;
        }
        const bool connected = fd >= 0 && !m_stopping && ::connect(fd, res->ai_addr, res->ai_addrlen) == 0;
        freeaddrinfo(res);
        if (!connected)
            return closeAnd("connection failed");
        std::string req = std::string(m_method == 0 ? "GET " : "POST ") + m_url.path + " HTTP/1.1\r\nHost: " +
                          m_url.host + ":" + m_url.port + "\r\nConnection: close\r\nAccept: application/json\r\n";
        if (m_method != 0 || m_hasBody)
            req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(m_post.size()) + "\r\n";
        req += "\r\n" + m_post;
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size()))
            return closeAnd("send failed");
        std::string resp;
        char buf[16384];
        while (!m_stopping && resp.size() < (16u << 20)) {
            pollfd p{fd, POLLIN, 0};
            const int pr = ::poll(&p, 1, 10000);
            if (pr <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            resp.append(buf, size_t(n));
        }
        closeFd();
        Json::Value v;
        if (!ydnet::readHttpReply(resp, v))
            return fail("no HTTP reply");
        reply(v);
    }
    void closeFd()
    {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void closeAnd(const char *why)
    {
        closeFd();
        fail(why);
    }

    Url m_url;
    std::string m_post;
    bool m_hasBody;
    uint8_t m_method;
    YdNetHttpReplyCallback m_callback;
    void *m_user;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mu;
    int m_fd = -1;
    std::thread m_thread;
};

std::mutex g_mu;
std::map<uint64_t, std::shared_ptr<HttpRequest>> g_requests;
uint64_t g_next = 1;

} // namespace

extern "C" {

uint64_t YdNetStartHttpClient(const YdNetHttpClientRecord *record)
{
    Url url;
    if (!record || !record->url || !parseUrl(record->url, url))
        return 0;
    return ydnet::startByHandle(g_mu, g_requests, g_next, std::make_shared<HttpRequest>(*record, url));
}

int YdNetStopHttpClient(uint64_t *handle)
{
    return ydnet::stopByHandle(g_mu, g_requests, handle);
}

} // extern "C"

bool ydnet::readHttpReply(const std::string &resp, Json::Value &out)
{
    const size_t headerEnd = resp.find("\r\n\r\n");
    int code = 0;
    if (headerEnd == std::string::npos || std::sscanf(resp.c_str(), "HTTP/%*d.%*d %d", &code) != 1)
        return false;
    const std::string body = resp.substr(headerEnd + 4);
    Json::Value v;
    v["status"] = "success";
    v["http_code"] = code;
    // The body as text, as the SDK hands it over; "body" keeps it parsed.
    v["http_body"] = body;
    Json::Value parsed;
    if (ydjson::parse(body, parsed))
        v["body"] = parsed;
    else
        v["body"] = body;
    out = v;
    return true;
}
