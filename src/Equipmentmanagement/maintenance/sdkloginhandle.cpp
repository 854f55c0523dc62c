// The SDK login handle inside a device context of the maker's SDK wrapper,
// read under the lock that guards its start.
#include "ydprivateupgrade.h"

#include "wrapper_context.h"

#include <mutex>

uint64_t sdkLoginHandleOf(void *context)
{
    if (!context)
        return 0;
    auto *c = static_cast<ydw::wrapper_device_context *>(context);
    std::lock_guard<std::mutex> g(c->connection.start_lock);
    return c->connection.handle;
}
