#include "iot_observer.h"

#include <mutex>

namespace yd_cloud {

namespace {
std::mutex g_obs_mutex;
std::shared_ptr<iot_observer> g_obs;
} // namespace

void set_iot_observer(std::shared_ptr<iot_observer> obs)
{
    std::lock_guard<std::mutex> lock(g_obs_mutex);
    g_obs = std::move(obs);
}

std::shared_ptr<iot_observer> get_iot_observer()
{
    std::lock_guard<std::mutex> lock(g_obs_mutex);
    return g_obs;
}

} // namespace yd_cloud
