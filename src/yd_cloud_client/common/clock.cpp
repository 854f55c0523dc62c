/*
 * Keeps one process-wide clock behind a mutex and lets timers run either on asio's steady timer or
 * on hand-moved time. A timer takes the clock current at its construction and stays with it. On a
 * manual clock its wait becomes an entry in that clock's map, which leaves by exactly one of three
 * ways: advance posts it with success, cancel_wait posts it as aborted, or forget_context destroys
 * it unrun. Handlers are posted to their io context, so none runs inside the call that released
 * it.
 */
#include "clock.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

namespace yd_cloud {

namespace {
std::mutex g_clock_mutex;
// Moved on by every set_instance, after the slot has the new clock.
std::atomic<uint64_t> g_clock_generation{1};
// Callers hold g_clock_mutex while they use the returned reference. As a function-local static the
// slot is built on first use, so code running during static initialisation already finds a real
// clock.
std::shared_ptr<clock> &clock_slot()
{
    static std::shared_ptr<clock> c = std::make_shared<real_clock>();
    return c;
}
} // namespace

std::shared_ptr<clock> clock::instance()
{
    std::lock_guard<std::mutex> lock(g_clock_mutex);
    return clock_slot();
}

void clock::set_instance(std::shared_ptr<clock> c)
{
    std::lock_guard<std::mutex> lock(g_clock_mutex);
    clock_slot() = c ? std::move(c) : std::make_shared<real_clock>();
    g_clock_generation.fetch_add(1, std::memory_order_release);
}

uint64_t clock::now_steady_ms()
{
    thread_local std::shared_ptr<clock> cached;
    thread_local uint64_t cached_generation = 0;
    // The generation is read before the clock is fetched. If set_instance slips in between, the
    // new clock is stored under the old number and the next call merely fetches again; read the
    // other way round, an old clock could be kept under the new number. The counter starts at 1
    // and the cached number at 0, so a thread's first call fetches.
    const uint64_t generation = g_clock_generation.load(std::memory_order_acquire);
    if (generation != cached_generation || !cached) {
        cached = instance();
        cached_generation = generation;
    }
    return cached->steady_ms();
}

uint64_t real_clock::steady_ms() const
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

int64_t real_clock::system_s() const
{
    return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
}

namespace {
// Every manual clock alive, for the shut-down of an io context.
std::mutex g_manual_mutex;
std::vector<manual_clock *> &manual_clocks()
{
    static std::vector<manual_clock *> clocks;
    return clocks;
}

// Registered on each io context a manual clock waits on: its shut-down (the
// context's destruction, before the context's own scheduler goes) drops the
// context's waits.
class manual_wait_service : public boost::asio::execution_context::service {
public:
    static boost::asio::execution_context::id id;
    explicit manual_wait_service(boost::asio::execution_context &ctx) : service(ctx) {}
    void shutdown() override { manual_clock::forget_context(context()); }
};
boost::asio::execution_context::id manual_wait_service::id;
} // namespace

manual_clock::manual_clock(int64_t system_start_s) : m_system_start(system_start_s)
{
    std::lock_guard<std::mutex> lock(g_manual_mutex);
    manual_clocks().push_back(this);
}

manual_clock::~manual_clock()
{
    std::lock_guard<std::mutex> lock(g_manual_mutex);
    auto &all = manual_clocks();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void manual_clock::forget_context(boost::asio::execution_context &ctx)
{
    std::vector<wait> dropped;
    {
        // Lock order is g_manual_mutex first, then a clock's m_mutex. The outer lock also keeps
        // each listed clock from finishing its destructor during the walk.
        std::lock_guard<std::mutex> all(g_manual_mutex);
        for (manual_clock *c : manual_clocks()) {
            std::lock_guard<std::mutex> lock(c->m_mutex);
            for (auto it = c->m_waits.begin(); it != c->m_waits.end();) {
                if (static_cast<boost::asio::execution_context *>(it->second.ctx) == &ctx) {
                    dropped.push_back(std::move(it->second));
                    it = c->m_waits.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Outside the locks: a handler going may take the last hold on an
    // object whose timer cancels its wait, or on a manual clock.
    dropped.clear();
}

uint64_t manual_clock::steady_ms() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

int64_t manual_clock::system_s() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Whole seconds only: with a start of 1700000000, no shift and m_now at 1999 the result is
    // 1700000001.
    return m_system_start + m_system_shift + int64_t(m_now / 1000);
}

void manual_clock::shift_system(int64_t s)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_system_shift += s;
}

size_t manual_clock::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waits.size();
}

size_t manual_clock::pending(const boost::asio::io_context &ctx) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto &kv : m_waits)
        n += kv.second.ctx == &ctx ? 1 : 0;
    return n;
}

uint64_t manual_clock::add_wait(boost::asio::io_context &ctx, uint64_t deadline_ms, handler h)
{
    // Creates the service on the context's first wait and finds the existing one afterwards;
    // without it the context's destruction would not reach forget_context.
    boost::asio::use_service<manual_wait_service>(ctx);
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t id = m_next_id++;
    // The work guard keeps the context's run() from returning while this wait is pending, as an
    // armed asio timer would. A deadline already reached still waits for the next advance.
    m_waits.emplace(id, wait{&ctx, deadline_ms, std::move(h), boost::asio::make_work_guard(ctx)});
    return id;
}

bool manual_clock::cancel_wait(uint64_t id)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_waits.find(id);
    if (it == m_waits.end())
        return false;
    // The local copy holds the work guard until after the post, so the context can't run out of
    // work in between.
    wait w = std::move(it->second);
    m_waits.erase(it);
    lock.unlock();
    boost::asio::post(*w.ctx, [h = std::move(w.h)] { h(boost::asio::error::operation_aborted); });
    return true;
}

void manual_clock::advance(uint64_t ms)
{
    std::vector<wait> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += ms;
        // Sorts by deadline, and equal deadlines keep the order of their ids. Waits 1, 2 and 3 due
        // at 300, 100 and 300 are posted by advance(300) as 2, 1, 3.
        std::multimap<uint64_t, uint64_t> order;
        for (auto &kv : m_waits)
            if (kv.second.deadline <= m_now)
                order.emplace(kv.second.deadline, kv.first);
        for (auto &o : order) {
            auto it = m_waits.find(o.second);
            due.push_back(std::move(it->second));
            m_waits.erase(it);
        }
    }
    // Time has already moved in full when these run, so a 1000 ms tick that re-arms itself fires
    // once in advance(3000), not three times; its next deadline is 4000.
    for (auto &w : due)
        boost::asio::post(*w.ctx, [h = std::move(w.h)] { h(boost::system::error_code()); });
}

timer::timer(boost::asio::io_context &ctx) : m_ctx(ctx), m_clock(clock::instance())
{
    // Whether m_real exists selects the branch in the methods below. Without it they cast m_clock
    // to manual_clock, so a clock class whose manual() returns true must derive from that one.
    if (!m_clock->manual())
        m_real = std::make_unique<boost::asio::steady_timer>(ctx);
}

timer::~timer()
{
    cancel();
}

void timer::expires_after(std::chrono::milliseconds d)
{
    if (m_real) {
        m_real->expires_after(d);
        return;
    }
    // Setting a new expiry aborts the pending wait, as steady_timer does.
    cancel();
    m_deadline = m_clock->steady_ms() + uint64_t(d.count());
}

void timer::async_wait(std::function<void(const boost::system::error_code &)> h)
{
    if (m_real) {
        m_real->async_wait(std::move(h));
        return;
    }
    auto *mc = static_cast<manual_clock *>(m_clock.get());
    m_wait_id = mc->add_wait(m_ctx, m_deadline, std::move(h));
}

void timer::cancel()
{
    if (m_real) {
        m_real->cancel();
        return;
    }
    // The id may belong to a wait that has fired or was dropped with its context. Ids are not
    // reused, so cancel_wait then finds nothing and leaves the context untouched; a handler
    // already posted by advance still reports success.
    if (m_wait_id) {
        static_cast<manual_clock *>(m_clock.get())->cancel_wait(m_wait_id);
        m_wait_id = 0;
    }
}

} // namespace yd_cloud
