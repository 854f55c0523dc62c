#pragma once
// What the IoT request manager tells the P2P registry: subscription replies
// and pushes, and the closing of its IoT session. The registry installs
// itself here; until it exists nobody listens.

#include <memory>
#include <string>
#include <vector>

namespace yd_cloud {

class client_mng_iot;

struct iot_push {
    std::string head;
    std::string body; // as received (not inflated)
    void *user = nullptr;
    int32_t seq = 0;
};

class iot_observer {
public:
    virtual ~iot_observer() = default;
    virtual void handle_iot_status(const std::shared_ptr<client_mng_iot> &mng, const iot_push &push,
                                   const std::string &uid) = 0;
    virtual void handle_iot_closed(const std::shared_ptr<client_mng_iot> &mng, const std::string &reason) = 0;
    virtual void handle_iot_offline(const std::shared_ptr<client_mng_iot> &mng, const std::string &reason) = 0;
    // Content encodings listed for a device (the first one decides whether
    // "/dev/normal" bodies are compressed); empty when unknown.
    virtual std::vector<int> device_encodings(const std::string &did) { return {}; }
};

void set_iot_observer(std::shared_ptr<iot_observer> obs);
std::shared_ptr<iot_observer> get_iot_observer();

} // namespace yd_cloud
