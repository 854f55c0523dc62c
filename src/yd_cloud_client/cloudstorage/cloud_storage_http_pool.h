#pragma once
// Reads of recorded segments from cloud storage: one HTTPS GET per read,
// whole or of the first bytes of an object, on a connection that is kept
// for the next read to the same server. The response is parsed as it
// streams in (Content-Length or chunked bodies) and handed to a callback.
// Everything here runs on the loop the pool was made with, without locks.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "buffer.h"
#include "client_base.h"
#include "client_net.h"

namespace yd_cloud {

// What a read hands back; valid only during the callback, which must not
// consume the buffer (the client moves past the body afterwards).
struct cs_callback_data {
    uint32_t client_id = 0;
    buffer *data = nullptr;
    int32_t http_code = -1;
    uint8_t keep_alive = 0;
    uint32_t read_index = 0;
    uint64_t range_end = 0;
    // How many of the buffer's unread bytes are the body.
    uint64_t body_length = 0;
};

// The server of an absolute "https://host[:port]/..." address; the port is
// 443 when the address names none. False for an address of another form or
// with a port that is no number from 1 to 65535.
struct cs_server {
    std::string host;
    uint16_t port = 443;
};
bool parse_cs_server(std::string_view url, cs_server &out);
// The pool key of a server: idle connections are shared by host and port.
uint64_t cs_pool_key(const std::string &host, uint16_t port);

class cloud_storage_http_pool;

class cloud_storage_http : public client_net<boost::asio::ip::tcp> {
public:
    using callback_type = std::function<void(const cs_callback_data &)>;
    // Unread bytes and chunked body sizes beyond which a response is refused.
    static constexpr uint64_t k_max_unread = 16777216;
    static constexpr uint64_t k_max_body = 2031616;
    static constexpr uint16_t k_default_port = 443;

    cloud_storage_http(io_context &ctx, std::weak_ptr<cloud_storage_http_pool> pool, uint64_t pool_key,
                       const std::string &did);
    ~cloud_storage_http() override;

    // Starts one read on the client's loop. `target` is written after "GET "
    // as given; a range end of 0 reads the whole object, any other value the
    // bytes 0 to range_end. The port is the one an absolute target names
    // (443 when it names none); for a target that is a path, the one of
    // "host:port", else 443. 0, or -2 when the target or host
    // holds a line break or a bad port: the read is then answered with
    // http_code -1 from the loop, never sent.
    int start_get(const std::string &target, const std::string &host, callback_type cb, uint32_t read_index,
                  uint64_t range_end, const std::string &log_text);

    uint64_t pool_key() const { return m_pool_key; }
    bool keep_alive() const { return m_keep_alive != 0; }
    int32_t http_code() const { return m_http_code; }
    bool read_pending() const { return bool(m_callback); }
    uint16_t server_port() const { return uint16_t(m_port); }

protected:
    int packer(buffer &buf) override;
    int packer_heart_beat(buffer &, uint32_t, uint32_t) override { return 0; }
    int handle_net_status(int status) override;
    int unpacker(buffer &buf, bool &activity) override;

    int pack_request(buffer &buf);
    // 0, or -28 for a value that is no number or out of range.
    int parse_http_head(std::string_view line);
    int finish_response(buffer &body_buf);
    void reset_request();
    void reset_response();
    // Answers the stored read with http_code -1 from the loop.
    void post_failure();

    std::weak_ptr<cloud_storage_http_pool> m_pool;
    uint64_t m_pool_key;
    std::string m_req_host;
    uint16_t m_req_port = k_default_port;
    std::string m_target;
    callback_type m_callback;
    uint32_t m_read_index = 0;
    uint64_t m_range_end = 0;
    uint8_t m_head_parsed = 0;
    uint8_t m_http_1_1 = 1;
    uint8_t m_keep_alive = 1;
    uint8_t m_content_length_mode = 1;
    // Chunked body: after the last chunk, the trailer section is being skipped.
    uint8_t m_in_trailer = 0;
    int32_t m_http_code = -1;
    uint64_t m_content_length = 0;
    uint64_t m_chunk_need = 0;
    buffer m_body;
};

class cloud_storage_http_pool : public client_base {
public:
    cloud_storage_http_pool(io_context &ctx, const std::string &did, const std::string &log_text);
    ~cloud_storage_http_pool() override;

    // A connected idle client of the key (oldest first), or a new one.
    std::shared_ptr<cloud_storage_http> get_http_client(uint64_t pool_key);
    void put_http_client(const std::shared_ptr<cloud_storage_http> &client);
    // Stops and releases every idle client; clients serving a read are their
    // users' to stop.
    void stop(const std::string &msg);

    size_t idle_count(uint64_t pool_key) const;

private:
    std::map<uint64_t, std::deque<std::shared_ptr<cloud_storage_http>>> m_idle;
};

} // namespace yd_cloud
