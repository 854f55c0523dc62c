#include "io_pool.h"

#include <chrono>
#include <system_error>
#include <thread>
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

// The completion is the entry's own type: the entry is a type of the
// io_context that other files share, and a type of this file's own namespace
// cannot be part of it.
struct io_context::sync_entry {
    class completion;
    void *fn;
    void (*call)(void *);
    completion *done;
    uint64_t id;
    sync_entry *next;
};

namespace {

// How long a sync_post caller watches for its call to finish before it
// sleeps. Most calls are short bodies on an idle loop, done within the time
// the loop's thread takes to wake; a caller that went to sleep meanwhile
// pays two more context switches for its own wake-up, which on a virtual
// machine cost more CPU than the call itself. Past this bound the caller
// sleeps as before, so a long call costs at most this much more. With a
// single processor the loop cannot run while the caller watches: no spin.
constexpr std::chrono::microseconds k_spin_bound{50};

bool spinning_pays()
{
    static const bool pays = std::thread::hardware_concurrency() > 1;
    return pays;
}

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

// The one-shot completion a sync_post caller waits on. It lives on the
// caller's stack (the caller does not return before it fired), so a post
// allocates nothing for it. The waiter first watches the state for a short
// bound, then sleeps on a futex, and the handler wakes it only when it is
// asleep: no mutex, no condition variable, and no wake-up call at all when
// the handler finished before the caller slept.
class io_context::sync_entry::completion {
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
        if (spinning_pays()) {
            const auto until = std::chrono::steady_clock::now() + k_spin_bound;
            for (unsigned i = 1;; ++i) {
                if (m_state.load(std::memory_order_acquire) == k_done) {
#ifndef __linux__
                    // The handler sets the state under the mutex and still
                    // notifies under it: this stack, which holds both, may
                    // go only once it has let the mutex go.
                    std::lock_guard<std::mutex> lock(m_mutex);
#endif
                    return;
                }
                cpu_relax();
                if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
                    break;
            }
        }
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

namespace {

// The queued handler. It runs its call only if the call is still waiting:
// a thread leaving a stopped loop may have run it already, and the handler
// may then meet a restarted loop long after its caller has returned.
class sync_handler {
public:
    sync_handler(io_context *ctx, io_context::sync_entry *e, uint64_t id) : m_ctx(ctx), m_entry(e), m_id(id) {}
    void operator()()
    {
        if (!m_ctx->take_sync(m_entry, m_id))
            return;
        m_entry->call(m_entry->fn);
        m_entry->done->fire();
    }

private:
    io_context *m_ctx;
    io_context::sync_entry *m_entry;
    uint64_t m_id;
};

} // namespace

io_context::~io_context()
{
    // Torn down with calls still queued: release their callers (the calls
    // are not run). The queued handlers are destroyed after this and touch
    // nothing.
    std::lock_guard<std::mutex> lock(m_sync_mutex);
    for (sync_entry *e = m_sync_waiting; e;) {
        sync_entry *next = e->next;
        e->done->fire();
        e = next;
    }
    m_sync_waiting = nullptr;
}

bool io_context::take_sync(sync_entry *e, uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_sync_mutex);
    // Compared by address first: an entry that was taken is gone from its
    // caller's stack and must not be read.
    for (sync_entry **p = &m_sync_waiting; *p; p = &(*p)->next) {
        if (*p == e && e->id == id) {
            *p = e->next;
            return true;
        }
    }
    return false;
}

bool io_context::ended()
{
    std::lock_guard<std::mutex> lock(m_sync_mutex);
    return stopped() && m_loop_threads == 0;
}

void io_context::loop_entered()
{
    std::lock_guard<std::mutex> lock(m_sync_mutex);
    ++m_loop_threads;
}

void io_context::loop_left()
{
    sync_entry *left = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_sync_mutex);
        if (--m_loop_threads == 0) {
            left = m_sync_waiting;
            m_sync_waiting = nullptr;
        }
    }
    // The loop has ended (its run returned) and nothing else runs on it: the
    // calls that were queued behind the stop run here, in their order.
    std::vector<sync_entry *> order;
    for (sync_entry *e = left; e; e = e->next)
        order.push_back(e);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        sync_entry *e = *it;
        e->call(e->fn);
        e->done->fire();
    }
}

void io_context::sync_post_ref(void *fn, void (*call)(void *), const char *fun, int line)
{
    YDC_INFO(none, "[this:{}] <sync_post> begin, fun:{}, line:{}", static_cast<const void *>(this), fun, line);
    if (on_own_thread()) {
        call(fn);
    } else {
        sync_entry::completion done;
        sync_entry entry{fn, call, &done, 0, nullptr};
        bool ended;
        {
            std::lock_guard<std::mutex> lock(m_sync_mutex);
            // A loop that has ended (its pool stopped) runs nothing posted
            // to it any more: a stop that reaches it during shut-down runs on
            // the caller's thread instead of waiting for good. A loop that a
            // forced stop marked stopped while a handler still runs on its
            // thread has not ended: the call waits for that thread.
            ended = stopped() && m_loop_threads == 0;
            if (!ended) {
                entry.id = ++m_sync_ids;
                entry.next = m_sync_waiting;
                m_sync_waiting = &entry;
                boost::asio::post(*this, sync_handler(this, &entry, entry.id));
            }
        }
        if (ended)
            call(fn);
        else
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
        // Counted before the thread exists, so a stop that comes first still
        // finds the loop occupied until the thread has left it.
        ctx.loop_entered();
        s.thread = std::thread([this, &ctx, i] {
            ctx.run(); // an error escaping a handler ends the process, as a system error would
            ctx.loop_left();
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
