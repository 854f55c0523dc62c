// JSON the program hands to the device SDK facade: the first byte picks the
// call (0 start-up configuration, 1 PTZ request, 2 device snapshot request),
// the rest is the JSON text. A value of the wrong type or range is refused
// with the call's error code, never thrown on. The device context has no
// connection, so nothing is sent anywhere.

#include "sdk_facade.h"
#include "ydjson.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void quiet(const std::string &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    static void *context = [] {
        ydjson::set_log_sink(&quiet);
        return sdk_create_device_context(0);
    }();
    const std::string json(reinterpret_cast<const char *>(data + 1), size - 1);
    int r = 0;
    switch (data[0] % 3) {
    case 0:
        r = sdk_init(0, json.c_str());
        if (r != 0 && r != -3)
            std::abort();
        break;
    case 1:
        r = sdk_ptz_control(0, context, json.c_str());
        if (r != -3 && r != -12)
            std::abort(); // without a connection every request is refused
        break;
    case 2:
        r = sdk_capture_from_device(0, context, json.c_str());
        if (r != -3 && r != -13)
            std::abort();
        break;
    }
    return 0;
}
