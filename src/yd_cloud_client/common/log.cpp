#include "log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include <spdlog/async.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

namespace yd_cloud {

namespace {

// Debugger output: on this platform the standard error stream.
class debug_output_sink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t out;
        formatter_->format(msg, out);
        std::fwrite(out.data(), 1, out.size(), stderr);
    }
    void flush_() override { std::fflush(stderr); }
};

// The five-character level names of the library's lines.
class level_name_flag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg &msg, const std::tm &, spdlog::memory_buf_t &dest) override
    {
        static const char *const names[] = {"trace", "debug", "info ", "warn ", "error", "criti", "off  "};
        const int i = int(msg.level);
        const char *n = (i >= 0 && i <= 6) ? names[i] : "off  ";
        dest.append(n, n + 5);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<level_name_flag>(); }
};

void debug_output(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

const char *log_cat_name(log_cat c)
{
    switch (c) {
    case log_cat::none: return "none ";
    case log_cat::net: return "net  ";
    case log_cat::p2p: return "p2p  ";
    case log_cat::ptcp: return "ptcp ";
    case log_cat::cloud: return "cloud";
    case log_cat::play: return "play ";
    }
    return "none ";
}

log &log::instance()
{
    static log holder;
    return holder;
}

void log::start(log &holder, const std::string &path, int size_mib, int number)
{
    std::vector<spdlog::sink_ptr> sinks;
    std::string error;
    try {
        sinks.push_back(std::make_shared<debug_output_sink>());
        if (!path.empty()) {
            // 32-bit arithmetic as configured sizes are small; a negative or
            // absurd product falls back to the default 20 MiB.
            int64_t bytes = int64_t(size_mib) * 1048576;
            if (bytes <= 0 || bytes > INT32_MAX)
                bytes = int64_t(20) * 1048576;
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                path, size_t(bytes), size_t(number > 0 ? number : 3), false));
        }
    } catch (const std::exception &e) {
        error = fmt::format("error: init spdlog failed:{}\n", e.what());
    }
    if (!sinks.empty()) {
        release(holder);
        // The library's own writer pool (2048 queued lines, one thread), so
        // that shut-down can drain it and join its thread.
        auto pool = std::make_shared<spdlog::details::thread_pool>(2048, 1);
        std::vector<std::shared_ptr<spdlog::logger>> loggers;
        for (int c = 0; c <= int(log_cat::play); ++c) {
            auto lg = std::make_shared<spdlog::async_logger>(log_cat_name(log_cat(c)), sinks.begin(), sinks.end(),
                                                             pool, spdlog::async_overflow_policy::block);
            auto formatter = std::make_unique<spdlog::pattern_formatter>();
            formatter->add_flag<level_name_flag>('*').set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%*] [%s:%#] %v");
            lg->set_formatter(std::move(formatter));
            lg->set_level(spdlog::level::trace); // filtering happens in write()
            lg->flush_on(spdlog::level::info);
            loggers.push_back(lg);
        }
        std::unique_lock<std::shared_mutex> lock(holder.m_mutex);
        holder.m_pool = std::move(pool);
        holder.m_loggers = std::move(loggers);
        holder.m_level.store(spdlog::level::info);
        holder.m_active.store(true, std::memory_order_release);
    }
    if (!error.empty()) {
        if (holder.active())
            holder.write(log_cat::none, spdlog::level::err, {__FILE__, __LINE__, __func__}, "{}", error);
        else
            debug_output(error);
    }
}

bool log::set_level(log &holder, const std::string &name)
{
    if (!holder.active())
        return false;
    static const std::pair<const char *, int> names[] = {
        {"trace", 0}, {"debug", 1}, {"info", 2}, {"warn", 3}, {"error", 4}};
    for (const auto &n : names) {
        if (name == n.first) {
            holder.m_level.store(n.second);
            return true;
        }
    }
    return false;
}

void log::release(log &holder)
{
    // No line is half way into a logger while they go (the pool's own
    // thread never logs through here, so joining it under the lock is safe).
    std::unique_lock<std::shared_mutex> lock(holder.m_mutex);
    holder.m_active.store(false, std::memory_order_release);
    for (auto &lg : holder.m_loggers) {
        try {
            lg->flush();
        } catch (...) {
        }
    }
    // Dropping the last reference to the pool posts the stop behind every
    // queued line and flush and joins the writer: what was logged is in the
    // file afterwards. Only then go the loggers (they hold the pool only
    // weakly), so that their sinks are deleted here, with no writer left
    // that could still be flushing them.
    holder.m_pool.reset();
    holder.m_loggers.clear();
}

void log::report_write_failure(const std::string &what)
{
    debug_output(fmt::format("error: write spdlog failed:{}\n", what));
}

void log::push_line(log_cat cat, spdlog::level::level_enum lvl, spdlog::source_loc loc, const std::string &msg)
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const size_t i = size_t(cat);
    // Released since the caller looked: the line is dropped.
    if (!active() || i >= m_loggers.size())
        return;
    ++m_queued;
    m_loggers[i]->log(loc, lvl, msg);
}

namespace {
std::string time_fields_text(const struct tm &t)
{
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
}
} // namespace

std::string usec_to_time_string(int64_t usec)
{
    const time_t secs = time_t((usec + 500000) / 1000000);
    struct tm t {};
    gmtime_r(&secs, &t);
    return time_fields_text(t);
}

std::string usec_to_local_time_string(int64_t usec)
{
    const time_t secs = time_t((usec + 500000) / 1000000);
    struct tm t {};
    localtime_r(&secs, &t);
    return time_fields_text(t);
}

} // namespace yd_cloud
