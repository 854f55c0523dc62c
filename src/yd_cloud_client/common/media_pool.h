#pragma once
// The process-wide pool of worker threads for the media work that does not
// run on a stream loop: the decode and draw steps of playing streams, the
// local stream's file reads and the recorders' cover pictures. It is apart
// from the io pools: the library's start and stop leave it alone.

#include <cstddef>
#include <functional>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace yd_cloud {

class media_worker_pool {
public:
    // Fixed, whatever the streams or processors: a blocking task (a decode,
    // a draw, a file read) keeps one thread for its whole duration.
    static constexpr std::size_t thread_count = 8;

    media_worker_pool() : m_pool(thread_count) {}
    // Stops the pool: queued tasks are destroyed without running, running
    // tasks finish, the threads are joined.
    ~media_worker_pool()
    {
        m_pool.stop();
        m_pool.join();
    }
    media_worker_pool(const media_worker_pool &) = delete;
    media_worker_pool &operator=(const media_worker_pool &) = delete;

    // Hands `task` to the pool and returns at once; it runs once, later, on
    // one of the pool's threads. The pool serialises nothing: each user
    // bounds its own tasks, and a task holds what it uses by strong
    // reference or by copy.
    template <class F> void post(F &&task) { boost::asio::post(m_pool, std::forward<F>(task)); }

    boost::asio::thread_pool &pool() { return m_pool; }

private:
    boost::asio::thread_pool m_pool;
};

// The pool, created (its 8 threads started) on the first call, which every
// post goes through; destroyed when the library is unloaded or the process
// ends.
media_worker_pool &media_pool();

} // namespace yd_cloud
