#include "io_pool.h"

#include <chrono>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "log.h"

namespace yd_cloud {

bool io_context::on_own_thread()
{
    return get_executor().running_in_this_thread();
}

namespace {

// The one-shot completion a sync_post caller waits on. It lives on the
// caller's stack (the caller does not return before it fired), so a post
// allocates nothing for it. The waiter sleeps on a futex and the handler
// wakes it only when it is asleep: no mutex, no condition variable, and no
// wake-up call at all when the handler finished before the caller slept.
class completion {
public:
    void fire()
    {
#ifdef __linux__
        if (m_state.exchange(k_done, std::memory_order_acq_rel) == k_sleeping)
            syscall(SYS_futex, &m_state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#else
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.store(k_done, std::memory_order_release);
        m_cv.notify_one();
#endif
    }

    void wait()
    {
#ifdef __linux__
        uint32_t expected = k_pending;
        if (!m_state.compare_exchange_strong(expected, k_sleeping, std::memory_order_acq_rel))
            return; // already done
        // A wake-up may be spurious, or meant for an earlier owner of this
        // stack address: only the state ends the wait.
        while (m_state.load(std::memory_order_acquire) != k_done)
            syscall(SYS_futex, &m_state, FUTEX_WAIT_PRIVATE, k_sleeping, nullptr, nullptr, 0);
#else
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_state.load(std::memory_order_acquire) == k_done; });
#endif
    }

private:
    static constexpr uint32_t k_pending = 0, k_sleeping = 1, k_done = 2;
    std::atomic<uint32_t> m_state{k_pending};
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word is 32 bits");
#ifndef __linux__
    std::mutex m_mutex;
    std::condition_variable m_cv;
#endif
};

// The queued handler. One that is destroyed without having run (its
// context torn down with work still queued) releases the caller as well.
class sync_handler {
public:
    sync_handler(void *fn, void (*call)(void *), completion *done) : m_fn(fn), m_call(call), m_done(done) {}
    sync_handler(sync_handler &&o) noexcept : m_fn(o.m_fn), m_call(o.m_call), m_done(std::exchange(o.m_done, nullptr)) {}
    sync_handler(const sync_handler &) = delete;
    sync_handler &operator=(const sync_handler &) = delete;
    sync_handler &operator=(sync_handler &&) = delete;
    ~sync_handler()
    {
        if (m_done)
            m_done->fire();
    }
    void operator()()
    {
        m_call(m_fn);
        std::exchange(m_done, nullptr)->fire();
    }

private:
    void *m_fn;
    void (*m_call)(void *);
    completion *m_done;
};

} // namespace

void io_context::sync_post_ref(void *fn, void (*call)(void *), const char *fun, int line)
{
    YDC_INFO(none, "[this:{}] <sync_post> begin, fun:{}, line:{}", static_cast<const void *>(this), fun, line);
    // A loop that has ended (its pool stopped) runs nothing posted to it any
    // more: a stop that reaches it during shut-down runs on the caller's
    // thread instead of waiting for good. Nobody else runs on that loop now.
    if (on_own_thread() || stopped()) {
        call(fn);
    } else {
        completion done;
        boost::asio::post(*this, sync_handler(fn, call, &done));
        done.wait();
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
