#pragma once
// A stream loop of a test's own: one thread running one io context, kept
// busy until the loop is destroyed; and how stream tests wait beside it.
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "io_pool.h"

namespace cloud_test {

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
    }
    // Waits for what was posted before.
    void drain()
    {
        std::promise<void> done;
        ctx.post_fn([&done] { done.set_value(); });
        done.get_future().wait();
    }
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
