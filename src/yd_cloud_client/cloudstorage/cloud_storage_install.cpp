// Compiled into the shared library itself, so that loading the library
// installs the cloud-storage client before any export can run.
#include "cloud_storage_install.h"

#include "cloud_storage_net.h"
#include "stream_base.h"

namespace yd_cloud {

void install_cloud_storage()
{
    set_cloud_storage_factory([](io_context &ctx, void *caller) -> std::shared_ptr<cloud_storage_net> {
        auto iot = iot_manager_of_handle(caller);
        if (!iot)
            return nullptr;
        auto net = std::make_shared<cs_net>(ctx, caller);
        net->set_iot_manager(iot);
        return net;
    });
}

namespace {
struct storage_installer {
    storage_installer() { install_cloud_storage(); }
} g_storage_installer;
} // namespace

} // namespace yd_cloud
