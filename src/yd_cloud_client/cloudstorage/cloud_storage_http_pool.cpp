#include "cloud_storage_http_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "log.h"

namespace yd_cloud {

namespace {

bool ieq(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Whether one of the comma-separated tokens of a field value is `token`
// (`last_only`: the last one, as for the transfer codings).
bool has_token(std::string_view value, std::string_view token, bool last_only)
{
    bool found = false;
    while (true) {
        const size_t comma = value.find(',');
        const bool hit = ieq(trim(value.substr(0, comma)), token);
        if (last_only)
            found = hit;
        else if (hit)
            return true;
        if (comma == std::string_view::npos)
            return found;
        value.remove_prefix(comma + 1);
    }
}

// A decimal number of digits only, at most `limit`.
bool read_decimal(std::string_view s, uint64_t limit, uint64_t &out)
{
    if (s.empty())
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + uint64_t(c - '0');
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

bool has_line_break(const std::string &s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

// "host", "host:port", "[v6]" or "[v6]:port" → host and port (0 when none);
// false for a port that is no number from 1 to 65535.
bool split_authority(std::string_view a, std::string &host, uint16_t &port)
{
    port = 0;
    std::string_view port_text;
    if (!a.empty() && a.front() == '[') {
        const size_t close = a.find(']');
        if (close == std::string_view::npos)
            return false;
        host = std::string(a.substr(1, close - 1));
        std::string_view rest = a.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port_text = rest.substr(1);
        }
    } else {
        const size_t colon = a.rfind(':');
        if (colon != std::string_view::npos && a.find(':') == colon) {
            host = std::string(a.substr(0, colon));
            port_text = a.substr(colon + 1);
        } else {
            host = std::string(a);
        }
    }
    if (port_text.empty())
        return true;
    uint64_t p = 0;
    if (!read_decimal(port_text, 65535, p) || p == 0)
        return false;
    port = uint16_t(p);
    return true;
}

} // namespace

bool parse_cs_server(std::string_view url, cs_server &out)
{
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || !(ieq(url.substr(0, scheme), "https") || ieq(url.substr(0, scheme), "http")))
        return false;
    std::string_view rest = url.substr(scheme + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    uint16_t port = 0;
    std::string host;
    if (!split_authority(authority, host, port) || host.empty())
        return false;
    out.host = host;
    out.port = port ? port : cloud_storage_http::k_default_port;
    return true;
}

uint64_t cs_pool_key(const std::string &host, uint16_t port)
{
    return uint64_t(std::hash<std::string>{}(host)) * 1000003u ^ port;
}

cloud_storage_http::cloud_storage_http(io_context &ctx, std::weak_ptr<cloud_storage_http_pool> pool,
                                       uint64_t pool_key, const std::string &did)
    : client_net<boost::asio::ip::tcp>(ctx, did, "cs_https"), m_pool(std::move(pool)), m_pool_key(pool_key)
{
}

cloud_storage_http::~cloud_storage_http() = default;

int cloud_storage_http::start_get(const std::string &target, const std::string &host, callback_type cb,
                                  uint32_t read_index, uint64_t range_end, const std::string &log_text)
{
    set_unique_id(log_text);
    m_callback = std::move(cb);
    m_target = target;
    m_read_index = read_index;
    m_range_end = range_end;

    // The port: the one an absolute target names (443 when it names none),
    // else the host's, else 443.
    std::string name;
    uint16_t port = 0;
    bool good = !has_line_break(target) && !has_line_break(host) && split_authority(host, name, port) &&
                !name.empty();
    cs_server server;
    if (good && parse_cs_server(target, server))
        port = server.port;
    else if (good && target.find("://") != std::string::npos && target.front() != '/')
        good = false; // an absolute target whose server cannot be read
    if (port == 0)
        port = k_default_port;
    if (!good) {
        YDC_ERROR(cloud, "[{}] <start_get>, but_bad_target_or_host", m_log_prefix);
        m_keep_alive = 0;
        if (is_running())
            stop("<start_get> bad target");
        else
            post_failure();
        return -2;
    }
    if (status_connected(m_status)) {
        if (name != m_req_host || port != m_req_port) {
            // A pooled connection goes to one server only.
            YDC_WARN(cloud, "[{}] <start_get>, but_server_changed", m_log_prefix);
            m_keep_alive = 0;
            stop("<start_get> server changed");
            return 0;
        }
        buffer req;
        if (pack_request(req) == 0)
            send(std::move(req));
        return 0;
    }
    if (is_running())
        return 0; // still connecting: `packer` writes the read just stored
    if (m_status == status_close) {
        // A closed client never starts again.
        post_failure();
        return 0;
    }
    m_req_host = name;
    m_req_port = port;
    set_addr(name, port);
    init_tls("", name);
    client_net<boost::asio::ip::tcp>::start("<start>", true);
    return 0;
}

void cloud_storage_http::post_failure()
{
    auto me = self<cloud_storage_http>();
    m_ctx.post_fn([me] {
        if (!me->m_callback)
            return;
        buffer empty;
        const cs_callback_data d{me->m_serial, &empty, -1, 0, me->m_read_index, me->m_range_end, 0};
        auto cb = std::move(me->m_callback);
        me->reset_request();
        cb(d);
    });
}

int cloud_storage_http::packer(buffer &buf)
{
    pack_request(buf);
    return 0;
}

int cloud_storage_http::pack_request(buffer &buf)
{
    std::string host_field = m_req_host.find(':') != std::string::npos ? "[" + m_req_host + "]" : m_req_host;
    if (m_req_port != k_default_port)
        host_field += ":" + std::to_string(m_req_port);
    std::string text;
    if (m_range_end == 0)
        text = fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: Hello\r\n\r\n", m_target, host_field);
    else
        text = fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: Hello\r\nRange: bytes=0-{}\r\n\r\n", m_target,
                           host_field, m_range_end);
    return buf.append(text.data(), text.size());
}

int cloud_storage_http::handle_net_status(int status)
{
    if (status != status_close)
        return 0;
    m_keep_alive = 0;
    reset_response();
    buffer empty;
    finish_response(empty);
    return 0;
}

void cloud_storage_http::reset_response()
{
    m_head_parsed = 0;
    m_http_1_1 = 1;
    m_content_length_mode = 1;
    m_in_trailer = 0;
    m_http_code = -1;
    m_content_length = 0;
    m_chunk_need = 0;
    m_body.read_pos = m_body.write_pos = 0;
}

void cloud_storage_http::reset_request()
{
    if (!m_unique_id.empty() && m_unique_id != "empty") {
        m_unique_id.clear();
        build_prefix(true);
    }
    m_callback = nullptr;
    m_target.clear();
    m_read_index = 0;
    m_range_end = 0;
}

int cloud_storage_http::finish_response(buffer &body_buf)
{
    const bool pending = bool(m_callback);
    if (pending) {
        const cs_callback_data d{m_serial,      &body_buf,   m_http_code,     m_keep_alive,
                                 m_read_index, m_range_end, m_content_length};
        // The request is cleared first, so that the callback may start the
        // next read on this client.
        auto cb = std::move(m_callback);
        reset_request();
        if (is_running())
            cb(d);
    }
    if (!m_keep_alive)
        return -61;
    // A response nobody asked for means the connection is out of step.
    if (!pending)
        return -61;
    if (!m_callback) {
        if (auto pool = m_pool.lock())
            pool->put_http_client(self<cloud_storage_http>());
    }
    return 0;
}

int cloud_storage_http::parse_http_head(std::string_view line)
{
    if (line.empty())
        return 0;
    if (line.size() >= 5 && line.compare(0, 5, "HTTP/") == 0) {
        size_t at = line.size() >= 9 ? line.find("HTTP/1.1 ") : std::string_view::npos;
        if (at == std::string_view::npos && line.size() >= 9) {
            at = line.find("HTTP/1.0 ");
            if (at != std::string_view::npos) {
                m_http_1_1 = 0;
                m_keep_alive = 0;
            }
        }
        if (at == std::string_view::npos) {
            m_http_1_1 = 0;
            m_keep_alive = 0;
            YDC_WARN(cloud, "[{}] <parse_http_head>, unknown_http_version:{}", m_log_prefix, line);
            return 0;
        }
        std::string_view rest = line.substr(at + 9);
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return 0;
        uint64_t code = 0;
        if (!read_decimal(rest.substr(0, space), 999, code))
            return -28;
        m_http_code = int32_t(code);
        return 0;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return 0;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (ieq(name, "Transfer-Encoding")) {
        if (has_token(value, "chunked", true))
            m_content_length_mode = 0;
    } else if (ieq(name, "Content-Length")) {
        uint64_t n = 0;
        if (!read_decimal(value, k_max_unread, n))
            return -28;
        m_content_length = n;
    } else if (ieq(name, "Connection")) {
        if (m_http_1_1 && has_token(value, "close", false))
            m_keep_alive = 0;
    }
    return 0;
}

int cloud_storage_http::unpacker(buffer &buf, bool &activity)
{
    if (buf.readable() > k_max_unread || m_body.readable() > k_max_body)
        return -28;
    activity = true;
    int result = 0;
    auto unread = [&] { return std::string_view(reinterpret_cast<const char *>(buf.read_ptr()), buf.readable()); };
    while (result == 0) {
        if (!m_head_parsed) {
            const std::string_view u = unread();
            const size_t end = u.size() >= 4 ? u.find("\r\n\r\n") : std::string_view::npos;
            if (end == std::string_view::npos)
                break;
            reset_response();
            m_head_parsed = 1;
            std::string_view head = u.substr(0, end);
            while (true) {
                const size_t eol = head.find("\r\n");
                const int r = parse_http_head(head.substr(0, eol));
                if (r != 0)
                    return r;
                if (eol == std::string_view::npos)
                    break;
                head.remove_prefix(eol + 2);
            }
            buf.read_pos += end + 4;
            continue;
        }
        if (m_content_length_mode) {
            if (buf.readable() < m_content_length)
                break;
            result = finish_response(buf);
            buf.read_pos += m_content_length;
            reset_response();
            continue;
        }
        if (m_in_trailer) {
            // Trailer fields end with an empty line; they say nothing we use.
            const std::string_view u = unread();
            size_t skip = 0;
            if (u.size() >= 2 && u.compare(0, 2, "\r\n") == 0) {
                skip = 2;
            } else {
                const size_t end = u.find("\r\n\r\n");
                if (end == std::string_view::npos)
                    break;
                skip = end + 4;
            }
            buf.read_pos += skip;
            m_content_length = m_body.readable();
            result = finish_response(m_body);
            reset_response();
            continue;
        }
        if (m_chunk_need == 0) {
            const std::string_view u = unread();
            const size_t eol = u.find("\r\n");
            if (eol == std::string_view::npos)
                break;
            std::string_view size_text = trim(u.substr(0, eol));
            uint64_t size = 0;
            size_t digits = 0;
            for (char c : size_text) {
                int v;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                else
                    break;
                size = size * 16 + uint64_t(v);
                ++digits;
                // Checked against what the body may still take, in 64 bits,
                // before it can overflow.
                if (size > k_max_body)
                    return -28;
            }
            if (digits == 0)
                return -28;
            if (size > k_max_body - std::min<uint64_t>(m_body.readable(), k_max_body))
                return -28;
            buf.read_pos += eol + 2;
            if (size == 0)
                m_in_trailer = 1;
            else
                m_chunk_need = size + 2;
            continue;
        }
        if (buf.readable() < m_chunk_need)
            break;
        if (m_body.append(buf.read_ptr(), size_t(m_chunk_need - 2)) != 0)
            YDC_WARN(cloud, "[{}] <unpacker>, but_body_append_failed", m_log_prefix);
        buf.read_pos += m_chunk_need;
        m_chunk_need = 0;
    }
    if (buf.read_pos == buf.write_pos)
        buf.read_pos = buf.write_pos = 0;
    return result;
}

cloud_storage_http_pool::cloud_storage_http_pool(io_context &ctx, const std::string &did, const std::string &log_text)
    : client_base(ctx, "cs_https_pool")
{
    set_unique_id(log_text);
    set_did(did);
}

cloud_storage_http_pool::~cloud_storage_http_pool()
{
    m_idle.clear();
}

std::shared_ptr<cloud_storage_http> cloud_storage_http_pool::get_http_client(uint64_t pool_key)
{
    auto it = m_idle.find(pool_key);
    if (it != m_idle.end()) {
        auto &q = it->second;
        while (!q.empty()) {
            std::shared_ptr<cloud_storage_http> c = std::move(q.front());
            q.pop_front();
            if (c && status_connected(c->status()))
                return c;
        }
    }
    std::weak_ptr<cloud_storage_http_pool> me = self<cloud_storage_http_pool>();
    return std::make_shared<cloud_storage_http>(m_ctx, me, pool_key, m_did);
}

void cloud_storage_http_pool::put_http_client(const std::shared_ptr<cloud_storage_http> &client)
{
    if (client)
        m_idle[client->pool_key()].push_back(client);
}

void cloud_storage_http_pool::stop(const std::string &msg)
{
    YDC_INFO(cloud, "[{}] <stop>, msg:{}", m_log_prefix, msg);
    for (auto &kv : m_idle) {
        for (auto &c : kv.second) {
            if (c)
                c->stop(msg);
            c.reset();
        }
    }
    m_idle.clear();
}

size_t cloud_storage_http_pool::idle_count(uint64_t pool_key) const
{
    auto it = m_idle.find(pool_key);
    return it == m_idle.end() ? 0 : it->second.size();
}

} // namespace yd_cloud
