#pragma once
// The trust store of every TLS connection of the library and the set-up of
// one client TLS context per connection object.

#include <mutex>
#include <string>

#include <boost/asio/ssl/context.hpp>

namespace yd_cloud {

class ssl_context_manager {
public:
    static ssl_context_manager &instance();

    // PEM text of the trusted roots. By default the system's CA bundle, read
    // once; tests (and callers with a private platform) replace it.
    std::string ca_bundle() const;
    void set_ca_bundle(const std::string &pem);

private:
    ssl_context_manager();
    mutable std::mutex m_mutex;
    std::string m_ca;
};

// Sets up `ctx` for a client connection to `host`: TLS 1.2 or newer, peer
// verification against the PEM text, and the leaf checked against the host
// (as an IP address when it is one). False when the CA text held no
// certificate.
bool init_ssl_context(boost::asio::ssl::context &ctx, const std::string &host, const char *ca, size_t ca_len);

// Registers client extension 65330 carrying `text` (nothing when empty).
bool add_client_extension(boost::asio::ssl::context &ctx, const std::string &text);

} // namespace yd_cloud
