#pragma once
// Plugs the cloud-storage client into the facade: a client is made on an
// operate-queue handle and sends its platform requests through that
// handle's request manager.

#include <memory>

namespace yd_cloud {

class client_mng_iot;

// Resolved by the facade, which owns the handle table.
std::shared_ptr<client_mng_iot> iot_manager_of_handle(void *caller);
void install_cloud_storage();

} // namespace yd_cloud
