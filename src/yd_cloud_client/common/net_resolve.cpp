#include "net_resolve.h"

#include <mutex>

namespace yd_cloud {

namespace {
std::mutex g_resolve_mutex;
resolve_hook g_resolve_hook;
} // namespace

void set_resolve_override(resolve_hook hook)
{
    std::lock_guard<std::mutex> lock(g_resolve_mutex);
    g_resolve_hook = std::move(hook);
}

std::optional<boost::asio::ip::tcp::endpoint> resolve_override(const std::string &host, uint16_t port)
{
    resolve_hook h;
    {
        std::lock_guard<std::mutex> lock(g_resolve_mutex);
        h = g_resolve_hook;
    }
    if (!h)
        return std::nullopt;
    return h(host, port);
}

} // namespace yd_cloud
