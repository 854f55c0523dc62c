#include "devicecontext.h"

#include "wrapper_context.h"

#include <cstring>
#include <mutex>

namespace paramdev {

namespace {
// Where the login record keeps them.
constexpr size_t kAbilityFlags = 584;
constexpr size_t kTvSystem = 167;
} // namespace

uint32_t abilityFlags(const void *context)
{
    if (!context)
        return 0;
    auto &c = static_cast<const ydw::wrapper_device_context *>(context)->connection;
    std::lock_guard<std::mutex> g(const_cast<std::mutex &>(c.info_lock));
    uint32_t v;
    std::memcpy(&v, c.device_info.data() + kAbilityFlags, 4);
    return v;
}

uint8_t tvSystem(const void *context)
{
    if (!context)
        return 0;
    auto &c = static_cast<const ydw::wrapper_device_context *>(context)->connection;
    std::lock_guard<std::mutex> g(const_cast<std::mutex &>(c.info_lock));
    return c.device_info[kTvSystem];
}

} // namespace paramdev
