#pragma once
// The library's own injectable clock. Every time-out, tick and heartbeat of
// the library waits on a `yd_cloud::timer`, which follows the process-wide
// clock: the real one in use, a manual one in tests, which move time with
// `manual_clock::advance` instead of sleeping.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

namespace yd_cloud {

class clock {
public:
    virtual ~clock() = default;
    // Monotonic milliseconds.
    virtual uint64_t steady_ms() const = 0;
    // Wall-clock seconds since 1970.
    virtual int64_t system_s() const = 0;
    virtual bool manual() const { return false; }

    // The clock objects read when they are made (timers) or when they ask.
    static std::shared_ptr<clock> instance();
    // `instance()->steady_ms()` without the lock and the reference count:
    // each thread keeps the clock it last read and takes it again only after
    // a `set_instance`. For readers on every datagram.
    static uint64_t now_steady_ms();
    // Replaces the process-wide clock; null restores the real one.
    static void set_instance(std::shared_ptr<clock> c);
};

class real_clock : public clock {
public:
    uint64_t steady_ms() const override;
    int64_t system_s() const override;
};

class manual_clock : public clock {
public:
    explicit manual_clock(int64_t system_start_s = 1700000000);
    ~manual_clock() override;
    uint64_t steady_ms() const override;
    int64_t system_s() const override;
    bool manual() const override { return true; }

    // Moves time on by `ms` and posts the handlers of every wait that has
    // come due to their io contexts, earliest first.
    void advance(uint64_t ms);
    // Moves only the wall clock (cache ages).
    void shift_system(int64_t s);
    // Number of waits pending (tests use it to see that a timer is armed).
    size_t pending() const;
    // The same for the waits of one io context: another loop's timer on this
    // clock (the P2P keep-alive of the library's own pools) is not counted.
    size_t pending(const boost::asio::io_context &ctx) const;

    using handler = std::function<void(const boost::system::error_code &)>;
    uint64_t add_wait(boost::asio::io_context &ctx, uint64_t deadline_ms, handler h);
    // Posts the handler of a pending wait with operation_aborted; false when
    // it was not pending any more.
    bool cancel_wait(uint64_t id);
    // Drops the waits of every manual clock on `ctx`, handlers unrun, as a
    // real timer's handler goes with its io context: run when the context
    // shuts down (it is being destroyed). Otherwise a wait would keep its
    // handler, and so the object that armed it and that object's timer
    // holding this clock, alive for good.
    static void forget_context(boost::asio::execution_context &ctx);

private:
    struct wait {
        boost::asio::io_context *ctx;
        uint64_t deadline;
        handler h;
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    };
    mutable std::mutex m_mutex;
    uint64_t m_now = 0;
    int64_t m_system_start;
    int64_t m_system_shift = 0;
    uint64_t m_next_id = 1;
    std::map<uint64_t, wait> m_waits;
};

// A one-shot timer on an io context, following the process-wide clock.
class timer {
public:
    explicit timer(boost::asio::io_context &ctx);
    ~timer();
    timer(const timer &) = delete;
    timer &operator=(const timer &) = delete;

    void expires_after(std::chrono::milliseconds d);
    // The handler gets success when the time came, operation_aborted when
    // cancelled; it runs on the timer's io context.
    void async_wait(std::function<void(const boost::system::error_code &)> h);
    void cancel();

private:
    boost::asio::io_context &m_ctx;
    std::shared_ptr<clock> m_clock;
    std::unique_ptr<boost::asio::steady_timer> m_real;
    uint64_t m_deadline = 0;
    uint64_t m_wait_id = 0;
};

} // namespace yd_cloud
