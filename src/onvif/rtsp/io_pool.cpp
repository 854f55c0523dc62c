#include "io_pool.h"

#include <boost/asio/executor_work_guard.hpp>

#include <openssl/crypto.h>

#include <memory>
#include <thread>
#include <vector>

namespace hl {
namespace {
thread_local bool t_pool_thread = false;

struct pool {
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
    std::vector<std::thread> threads;

    explicit pool(unsigned n) : guard(io.get_executor())
    {
        // The pool threads hash digests and draw random numbers: OpenSSL must
        // outlive them. Its clean-up at exit runs in the reverse order of
        // registration, so it is set up before this pool, whose end (joining
        // the threads, each freeing its OpenSSL state) then comes first.
        // With no option asked for, the call would return before setting
        // anything up: ask for what the first digest would load anyway.
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        for (unsigned i = 0; i < n; ++i)
            threads.emplace_back([this] {
                t_pool_thread = true;
                io.run();
            });
    }
    ~pool()
    {
        guard.reset();
        io.stop();
        for (auto &t : threads)
            if (t.joinable())
                t.join();
    }
};

unsigned cpu_threads()
{
    unsigned n = std::thread::hardware_concurrency();
    return 2 * (n ? n : 1) + 8;
}

pool &cpu()
{
    static pool p(cpu_threads());
    return p;
}

pool &global()
{
    static pool p(1);
    return p;
}

} // namespace

boost::asio::io_context &cpu_pool() { return cpu().io; }
strand_t make_cpu_strand() { return boost::asio::make_strand(cpu().io); }
boost::asio::io_context &global_pool() { return global().io; }
strand_t make_global_strand() { return boost::asio::make_strand(global().io); }
bool in_pool_thread() { return t_pool_thread; }
unsigned cpu_pool_threads() { return static_cast<unsigned>(cpu().threads.size()); }

} // namespace hl

namespace rtsp {
client_settings &settings()
{
    static client_settings s;
    return s;
}
} // namespace rtsp
