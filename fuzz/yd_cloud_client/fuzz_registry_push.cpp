// The P2P registry's reading of the cloud's pushes: the first line of the
// input is the push's JSON head, the rest its body (device lists with keys and
// cipher lists, online states, possibly gzip). After each push the client is
// closed, so the registry forgets what the push brought.
#include "client_mng_iot.h"
#include "iot_observer.h"
#include "session_p2p_util.h"

#include "io_pool.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace yd_cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static io_context ctx;
    static std::shared_ptr<client_mng_iot> iot = [] {
        p2p_util::instance().start(ctx);
        return std::make_shared<client_mng_iot>(ctx, nullptr);
    }();
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nl = input.find('\n');
    iot_push push;
    push.head = input.substr(0, nl);
    push.body = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    p2p_util &reg = p2p_util::instance();
    reg.handle_iot_status(iot, &push, "u-1");
    reg.get_device_info("D1", 0);
    reg.device_encodings("D1");
    reg.handle_iot_closed(iot, "fuzz");
    return 0;
}
