#pragma once
// Sessions of the stand-in are known to callers by number, never by address.
// A stop takes the session out of its table under the table's lock, clears the
// caller's handle, and stops the session outside the lock (its thread may be
// reporting and need the table meanwhile).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace ydnet {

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
    *handle = 0;
    if (session)
        session->stop();
    return 1;
}

} // namespace ydnet
