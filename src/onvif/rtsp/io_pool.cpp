#include "io_pool.h"

#include <boost/asio/executor_work_guard.hpp>

#include <openssl/crypto.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace hl {
namespace {
thread_local bool t_pool_thread = false;

// Threads that each run an io_context of their own. Every RTSP object works
// through a strand on one of them, so a socket's completions run on the
// thread that waited for them: with one io_context shared by all the
// threads, each readiness the reactor reports hands the reactor over to
// another thread (a futex wake and a switch of cores per read), which at
// tens of thousands of reads a second cost more than the reads.
struct pool {
    struct worker {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
    };
    std::vector<std::unique_ptr<worker>> workers;
    std::vector<std::thread> threads;
    std::atomic<unsigned> next{0};

    explicit pool(unsigned n)
    {
        // The pool threads hash digests and draw random numbers: OpenSSL must
        // outlive them. Its clean-up at exit runs in the reverse order of
        // registration, so it is set up before this pool, whose end (joining
        // the threads, each freeing its OpenSSL state) then comes first.
        // With no option asked for, the call would return before setting
        // anything up: ask for what the first digest would load anyway.
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        for (unsigned i = 0; i < n; ++i)
            workers.push_back(std::make_unique<worker>());
        for (auto &w : workers)
            threads.emplace_back([io = &w->io] {
                t_pool_thread = true;
                io->run();
            });
    }
    ~pool()
    {
        for (auto &w : workers) {
            w->guard.reset();
            w->io.stop();
        }
        for (auto &t : threads)
            if (t.joinable())
                t.join();
    }
    // Objects made one after another go to the threads in turn.
    boost::asio::io_context &take()
    {
        return workers[next.fetch_add(1, std::memory_order_relaxed) % workers.size()]->io;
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

boost::asio::io_context &cpu_pool() { return cpu().take(); }
strand_t make_cpu_strand() { return boost::asio::make_strand(cpu().take()); }
boost::asio::io_context &global_pool() { return global().take(); }
strand_t make_global_strand() { return boost::asio::make_strand(global().take()); }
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
