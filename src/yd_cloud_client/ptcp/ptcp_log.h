#pragma once
// The pseudo-TCP log prefix "[month/day hour:minute:second]<PTCP>[function:line]",
// with "[conv=N] " for the protocol and conversation lines. Local time is
// read only when a logger exists and takes info lines.

#include <ctime>

#include "log.h"

namespace yd_ptcp::detail {
struct stamp {
    int mon, day, hour, min, sec;
};
inline stamp local_stamp()
{
    const time_t t = time(nullptr);
    struct tm lt {};
    localtime_r(&t, &lt);
    return stamp{lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
}
// The lines are written at info level: while the logger is off or set
// above it, neither the local time nor the text is made.
inline bool info_on()
{
    const auto &l = ::yd_cloud::log::instance();
    return l.active() && l.level() <= int(::spdlog::level::info);
}
} // namespace yd_ptcp::detail

#define PTCP_LOGC(conv, fmtstr, ...)                                                                           \
    do {                                                                                                       \
        if (::yd_ptcp::detail::info_on()) {                                                                    \
            const auto ptcp_t_ = ::yd_ptcp::detail::local_stamp();                                            \
            YDC_INFO(ptcp, "[{}/{} {}:{}:{}]<PTCP>[{}:{}][conv={}] " fmtstr, ptcp_t_.mon, ptcp_t_.day,          \
                     ptcp_t_.hour, ptcp_t_.min, ptcp_t_.sec, __func__, __LINE__, conv, ##__VA_ARGS__);          \
        }                                                                                                      \
    } while (0)

#define PTCP_LOG(fmtstr, ...)                                                                                  \
    do {                                                                                                       \
        if (::yd_ptcp::detail::info_on()) {                                                                    \
            const auto ptcp_t_ = ::yd_ptcp::detail::local_stamp();                                            \
            YDC_INFO(ptcp, "[{}/{} {}:{}:{}]<PTCP>[{}:{}] " fmtstr, ptcp_t_.mon, ptcp_t_.day, ptcp_t_.hour,     \
                     ptcp_t_.min, ptcp_t_.sec, __func__, __LINE__, ##__VA_ARGS__);                              \
        }                                                                                                      \
    } while (0)
