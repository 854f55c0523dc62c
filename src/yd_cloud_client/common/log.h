#pragma once
// The library logger: asynchronous spdlog loggers (one per category, sharing
// their sinks and one writer thread) that write to the debugger output and,
// when a log directory is configured, to a rotating file. Log calls never
// fail towards their caller and do nothing while no logger exists.

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <spdlog/async.h>

namespace yd_cloud {

// The six categories a line carries where a logger name would stand.
enum class log_cat { none, net, p2p, ptcp, cloud, play };
const char *log_cat_name(log_cat c);

class log {
public:
    static log &instance();

    // Builds the sinks and loggers (file sink only when `path` is not empty).
    static void start(log &holder, const std::string &path, int size_mib, int number);
    // Sets the level from "trace", "debug", "info", "warn", "error" (exact
    // text); any other name changes nothing. Returns true when it changed.
    static bool set_level(log &holder, const std::string &name);
    // Drops the loggers; later calls write nothing. Lines already on their
    // way are in the file when it returns; lines from other threads at the
    // same time are written or dropped whole.
    static void release(log &holder);
    static void report_write_failure(const std::string &what);

    bool active() const { return m_active.load(std::memory_order_acquire); }
    int level() const { return m_level.load(); }
    // Lines written since start at or above the level (counted before
    // queueing); lets tests see that filtered lines are not formatted.
    uint64_t lines_queued() const { return m_queued.load(); }

    template <typename... Args>
    void write(log_cat cat, spdlog::level::level_enum lvl, spdlog::source_loc loc,
               fmt::format_string<Args...> f, Args &&...args)
    {
        if (!active() || int(lvl) < m_level.load(std::memory_order_relaxed))
            return;
        try {
            std::string msg = fmt::format(f, std::forward<Args>(args)...);
            push_line(cat, lvl, loc, msg);
        } catch (const std::exception &e) {
            report_write_failure(e.what());
        }
    }

private:
    void push_line(log_cat cat, spdlog::level::level_enum lvl, spdlog::source_loc loc, const std::string &msg);

    std::atomic<bool> m_active{false};
    std::atomic<int> m_level{spdlog::level::info};
    std::atomic<uint64_t> m_queued{0};
    // Held shared by every line on its way into a logger and alone by start
    // and release while they change the loggers and the pool: the library's
    // threads go on logging while it is restarted or shut down.
    mutable std::shared_mutex m_mutex;
    std::vector<std::shared_ptr<spdlog::logger>> m_loggers; // by log_cat
    std::shared_ptr<spdlog::details::thread_pool> m_pool;
};

// The time text "YYYY-MM-DD hh:mm:ss", rounded to the nearest second, of a
// frame's absolute time: microseconds since 1970 as its source counts its
// own clock, as if it were UTC. A device stamps its frames with its wall
// clock, so the text is that clock, the one in which the device is asked for
// its recordings again (restarts, seeks); the cloud platform stamps its own
// in UTC. No zone of this computer enters it.
std::string usec_to_time_string(int64_t usec);

// The local time text (same form) of an instant, microseconds since 1970 UTC:
// how the application is told the cloud platform's times, which it gives in
// its own local time as well.
std::string usec_to_local_time_string(int64_t usec);

} // namespace yd_cloud

#define YDC_LOG(cat, lvl, ...)                                                                  \
    ::yd_cloud::log::instance().write(::yd_cloud::log_cat::cat, ::spdlog::level::lvl,            \
                                      ::spdlog::source_loc{__FILE__, __LINE__, __func__}, __VA_ARGS__)
#define YDC_INFO(cat, ...) YDC_LOG(cat, info, __VA_ARGS__)
#define YDC_WARN(cat, ...) YDC_LOG(cat, warn, __VA_ARGS__)
#define YDC_ERROR(cat, ...) YDC_LOG(cat, err, __VA_ARGS__)
#define YDC_DEBUG(cat, ...) YDC_LOG(cat, debug, __VA_ARGS__)
