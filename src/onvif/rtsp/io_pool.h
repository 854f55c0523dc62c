#pragma once
// The I/O pools of the RTSP client: a shared pool of 2 x processors + 8
// threads on which every RTSP object works through a strand of its own (each
// thread runs an io_context of its own, and strands are handed out to them in
// turn), and a single-thread io_context for the stream bridges' callbacks.
// Both live until the program ends.

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <string>

namespace hl {

using strand_t = boost::asio::strand<boost::asio::io_context::executor_type>;

// One of the shared pool's threads' io_contexts, the next in turn (the pool
// is created with its threads on first use), and a new strand on the next.
boost::asio::io_context &cpu_pool();
strand_t make_cpu_strand();
// The global single-thread pool.
boost::asio::io_context &global_pool();
strand_t make_global_strand();
// Threads of the shared pool.
unsigned cpu_pool_threads();
// Whether the calling thread is one of the pool threads (blocking waits are not allowed there).
bool in_pool_thread();

} // namespace hl

namespace rtsp {

// Timings and the TLS trust store, with the values the client uses by default.
// Tests shorten the delays instead of waiting them out.
struct client_settings {
    std::chrono::milliseconds reconnect_delay{5000};
    std::chrono::milliseconds fast_reconnect_delay{1000};
    std::chrono::milliseconds watchdog_tick{1000}; // ten ticks without data end a connection
    std::chrono::milliseconds keepalive_second{1000}; // the unit of the keep-alive intervals
    std::chrono::milliseconds rtcp_interval{5000};
    std::string tunnel_fallback_port{"554"};      // where a failed HTTP(S) tunnel retries, over plain RTSP
    std::string tls_ca_file;                      // empty: the system trust store
};
client_settings &settings();

} // namespace rtsp
