#include "rtsp_log.h"

#include <atomic>
#include <cstdio>

namespace rtsp {
namespace {
std::atomic<log_observer> g_observer{nullptr};
}

void set_log_observer(log_observer obs) { g_observer.store(obs); }

namespace detail {
void write_line(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (auto obs = g_observer.load())
        obs(line);
}
} // namespace detail
} // namespace rtsp
