#include "io_pool.h"

#include <chrono>
#include <future>
#include <system_error>

#include "log.h"

namespace yd_cloud {

bool io_context::on_own_thread()
{
    return get_executor().running_in_this_thread();
}

void io_context::sync_post(const std::function<void()> &fn, const char *fun, int line)
{
    YDC_INFO(none, "[this:{}] <sync_post> begin, fun:{}, line:{}", static_cast<const void *>(this), fun, line);
    if (on_own_thread()) {
        fn();
    } else {
        auto done = std::make_shared<std::promise<void>>();
        auto fut = done->get_future();
        boost::asio::post(*this, [fn, done] {
            fn();
            done->set_value();
        });
        fut.wait();
    }
    YDC_INFO(none, "[this:{}] <sync_post> end, fun:{}, line:{}", static_cast<const void *>(this), fun, line);
}

io_pool::io_pool(size_t threads)
{
    for (size_t i = 0; i < threads; ++i)
        m_contexts.push_back(std::make_unique<io_context>());
    m_slots.resize(threads);
}

io_pool::~io_pool()
{
    if (m_running)
        stop(0);
}

io_context &io_pool::next()
{
    return *m_contexts[size_t(m_counter++ % m_contexts.size())];
}

void io_pool::start()
{
    for (size_t i = 0; i < m_contexts.size(); ++i) {
        slot &s = m_slots[i];
        if (s.thread.joinable())
            continue;
        io_context &ctx = *m_contexts[i];
        if (ctx.stopped())
            ctx.restart();
        s.work.emplace(boost::asio::make_work_guard(ctx));
        s.done = false;
        s.thread = std::thread([this, &ctx, i] {
            ctx.run(); // an error escaping a handler ends the process, as a system error would
            std::lock_guard<std::mutex> lock(m_mutex);
            m_slots[i].done = true;
            m_cv.notify_all();
        });
    }
    m_running = true;
}

int io_pool::stop(int grace_ms)
{
    int forced = 0;
    for (auto &s : m_slots)
        s.work.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        slot &s = m_slots[i];
        if (!s.thread.joinable())
            continue;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_cv.wait_until(lock, until, [&] { return s.done; })) {
                m_contexts[i]->stop();
                ++forced;
            }
        }
        s.thread.join();
    }
    m_running = false;
    return forced;
}

io_pool &net_pool()
{
    static io_pool pool(2);
    return pool;
}

io_pool &play_pool()
{
    static io_pool pool(8);
    return pool;
}

io_pool &p2p_pool()
{
    static io_pool pool(1);
    return pool;
}

} // namespace yd_cloud
