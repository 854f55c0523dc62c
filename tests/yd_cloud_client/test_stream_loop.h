#pragma once
// A stream loop of a test's own: one thread running one io context, kept
// busy until the loop is destroyed; the manual clock for a test's span;
// and how stream tests wait beside it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "clock.h"
#include "io_pool.h"
#include "media_pool.h"

namespace cloud_test {

// Returns once every step handed to the media pool before it has ended and
// let go of what it held: each pool thread takes one of these waits, which
// pass only when all threads are in one, so each had finished the step it ran
// before (a thread takes the next step only once the last one is gone).
inline void settle_media_pool()
{
    constexpr size_t n = yd_cloud::media_worker_pool::thread_count;
    struct meeting {
        std::mutex m;
        std::condition_variable cv;
        size_t arrived = 0;
    };
    auto all = std::make_shared<meeting>();
    for (size_t i = 0; i < n; ++i)
        yd_cloud::media_pool().post([all] {
            std::unique_lock<std::mutex> lock(all->m);
            if (++all->arrived == n)
                all->cv.notify_all();
            else
                all->cv.wait(lock, [&] { return all->arrived == n; });
        });
    std::unique_lock<std::mutex> lock(all->m);
    all->cv.wait(lock, [&] { return all->arrived == n; });
}

struct loop {
    yd_cloud::io_context ctx;
    std::thread thread;
    loop()
    {
        thread = std::thread([this] {
            auto work = boost::asio::make_work_guard(ctx);
            ctx.run();
        });
    }
    ~loop()
    {
        ctx.stop();
        thread.join();
        // A decode or draw step on the media pool holds its stream, and the
        // last step to end frees it: its timers must find this context still
        // standing.
        settle_media_pool();
    }
    // Waits for what was posted before.
    void drain()
    {
        std::promise<void> done;
        ctx.post_fn([&done] { done.set_value(); });
        done.get_future().wait();
    }
};

// The manual clock from here to the end of the scope; the real one again
// afterwards. What is made meanwhile keeps time by it.
struct manual_time {
    std::shared_ptr<yd_cloud::manual_clock> clock = std::make_shared<yd_cloud::manual_clock>();
    manual_time() { yd_cloud::clock::set_instance(clock); }
    ~manual_time() { yd_cloud::clock::set_instance(nullptr); }
};

// Polls `pred` until it holds or `ms` ran out; its last answer.
template <class P> bool eventually(P pred, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

} // namespace cloud_test
