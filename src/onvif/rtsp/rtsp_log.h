#pragma once
// One diagnostic line per call on standard output: "<tag> [operation:line] : message".
// The message uses numbered placeholders (%1%, %2%, ...). A bad format at a call
// site never escapes as an exception: callers are I/O completion handlers.

#include <boost/format.hpp>
#include <cstdint>
#include <string>
#include <type_traits>

namespace rtsp {

namespace detail {
void write_line(const std::string &line);

// Small unsigned integers print as numbers; a plain char prints as itself.
inline int log_value(const unsigned char &v) { return v; }
inline int log_value(const signed char &v) { return v; }
template <class T>
inline const T &log_value(const T &v)
{
    return v;
}
} // namespace detail

template <class... A>
void rtsp_log(const std::string &tag, const std::string &operation, int line, const std::string &message,
              const A &...values)
{
    std::string text;
    try {
        boost::format f(message);
        f.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        ((f % detail::log_value(values)), ...);
        text = f.str();
    } catch (...) {
        text = message + " (unformatted)";
    }
    std::string head;
    try {
        head = (boost::format("<%1%> [%2%:%3%] : ") % tag % operation % line).str();
    } catch (...) {
        head = "<" + tag + "> ";
    }
    detail::write_line(head + text + "\n");
}

// Lets tests see the lines the client writes (each line is still written to stdout).
using log_observer = void (*)(const std::string &line);
void set_log_observer(log_observer obs);

} // namespace rtsp

#define RTSP_LOG(op, msg, ...) ::rtsp::rtsp_log("RTSP_CLIENT", op, __LINE__, msg, ##__VA_ARGS__)
