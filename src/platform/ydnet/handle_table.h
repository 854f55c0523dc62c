#pragma once
// Sessions of the stand-in are known to callers by number, never by address.
// A start enters the session under the next number and starts it outside the
// table's lock. A stop takes the session out of its table under the table's
// lock, clears the caller's handle, and stops the session outside the lock
// (its thread may be reporting and need the table meanwhile).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ydnet {

// Enters `session` under `base` + `next` (then `next` moves on) and starts it;
// its handle.
template <class T>
uint64_t startByHandle(std::mutex &mu, std::map<uint64_t, std::shared_ptr<T>> &table, uint64_t &next,
                       std::shared_ptr<T> session, uint64_t base = 0)
{
    uint64_t h;
    {
        std::lock_guard<std::mutex> g(mu);
        h = base + next++;
        table[h] = session;
    }
    session->start();
    return h;
}

// The thread of a session, joined by its stop (detached when the stop comes
// from the thread itself: it ends after the callback that stopped it).
inline void endThread(std::thread &t)
{
    if (!t.joinable())
        return;
    if (std::this_thread::get_id() == t.get_id())
        t.detach();
    else
        t.join();
}

template <class T>
int stopByHandle(std::mutex &mu, std::map<uint64_t, std::shared_ptr<T>> &table, uint64_t *handle)
{
    if (!handle || *handle == 0)
        return 0;
    std::shared_ptr<T> session;
    {
        std::lock_guard<std::mutex> g(mu);
        auto it = table.find(*handle);
        if (it != table.end()) {
            session = it->second;
            table.erase(it);
        }
    }
    // Zeroed after the session's thread has ended, as for a connection: its
    // callbacks may read the caller's handle until then.
    if (session)
        session->stop();
    *handle = 0;
    return 1;
}

} // namespace ydnet
