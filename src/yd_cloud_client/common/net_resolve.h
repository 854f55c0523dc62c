#pragma once
// Name resolution seam: every host name the library resolves goes through
// `resolve_override` first. Release builds leave it empty (the system
// resolver is used); tests point the platform's names at 127.0.0.1 and at
// the ports their simulator listens on. Certificate checks are unaffected:
// the TLS layer still checks the original host name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace yd_cloud {

using resolve_hook = std::function<std::optional<boost::asio::ip::tcp::endpoint>(const std::string &host, uint16_t port)>;

void set_resolve_override(resolve_hook hook);
std::optional<boost::asio::ip::tcp::endpoint> resolve_override(const std::string &host, uint16_t port);

} // namespace yd_cloud
