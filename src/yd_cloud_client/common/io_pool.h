#pragma once
// Io contexts (asio event loops, one thread each) and the three process-wide
// pools the library's objects run on.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/dispatch.hpp>

namespace yd_cloud {

class io_context : public boost::asio::io_context {
public:
    io_context() : boost::asio::io_context(1) {}
    ~io_context();
    // Runs `fn` on this context and returns once it has run; inline when the
    // caller is already on the context's thread, or when the context's loop
    // has ended (stopped, and no pool thread still inside it). A call still
    // queued when a pool thread leaves the stopped loop is run by that thread
    // on its way out. `fn` is called where it
    // lies (the caller waits for it), so it is neither copied nor moved.
    template <class F> void sync_post(F &&fn, const char *fun, int line)
    {
        using fn_t = std::remove_reference_t<F>;
        sync_post_ref(const_cast<void *>(static_cast<const void *>(&fn)),
                      [](void *f) { (*static_cast<fn_t *>(f))(); }, fun, line);
    }
    bool on_own_thread();
    // The loop has ended: stopped, and no pool thread is still inside it.
    // Nothing posted to it runs any more.
    bool ended();
    template <class F> void post_fn(F &&f) { boost::asio::post(*this, std::forward<F>(f)); }
    template <class F> void dispatch_fn(F &&f) { boost::asio::dispatch(*this, std::forward<F>(f)); }

    // A pool thread brackets its run of the loop with these: a forced stop
    // marks the loop stopped while a handler may still be running on it.
    void loop_entered();
    void loop_left();

    struct sync_entry;
    // Takes a queued synchronous call out of the waiting list; false when it
    // was already taken (run by the thread that left the loop).
    bool take_sync(sync_entry *e, uint64_t id);

private:
    void sync_post_ref(void *fn, void (*call)(void *), const char *fun, int line);

    std::mutex m_sync_mutex;
    sync_entry *m_sync_waiting = nullptr; // entries live on their callers' stacks
    uint64_t m_sync_ids = 0;
    int m_loop_threads = 0;
};

class io_pool {
public:
    explicit io_pool(size_t threads);
    ~io_pool();

    // The next context in turn (plain counter: two objects made at once may
    // share one; only the balance suffers).
    io_context &next();
    io_context &at(size_t i) { return *m_contexts[i]; }
    size_t size() const { return m_contexts.size(); }

    // Raises each context's keep-alive count and starts its thread (slots
    // already filled are left alone).
    void start();
    // Lowers the keep-alive counts and waits for the threads. A loop that
    // still has work after `grace_ms` (a live handle, an armed timer) is
    // stopped, so shut-down never hangs. Returns how many loops were forced.
    int stop(int grace_ms);
    bool running() const { return m_running; }

private:
    struct slot {
        std::thread thread;
        std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
        bool done = false;
    };
    std::vector<std::unique_ptr<io_context>> m_contexts;
    std::vector<slot> m_slots;
    uint64_t m_counter = 0;
    bool m_running = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

io_pool &net_pool();
io_pool &play_pool();
io_pool &p2p_pool();

} // namespace yd_cloud
