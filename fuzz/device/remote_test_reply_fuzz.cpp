// Reply records of remote tests as the device sends them: the first byte
// picks the test type, the rest is the reply. The conversion must read
// nothing outside the reply whatever its record lengths and counts say, end
// on every input and give a JSON object.

#include "param_remote_test.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int types[] = {309, 321, 333, 336, 337, 365, 366, 367, 403, 420,
                                422, 425, 436, 438, 626, 710, 723, 301, 999};
    if (size < 1 || size > (1u << 20))
        return 0;
    const int type = types[data[0] % (sizeof types / sizeof types[0])];
    // The reply in a buffer of its own size, so that a read past it is caught.
    const size_t length = size - 1;
    std::unique_ptr<char[]> reply(new char[length ? length : 1]);
    if (length)
        std::memcpy(reply.get(), data + 1, length);
    Json::Value v;
    if (ydw::remote_test_reply_json(type, reply.get(), int(length), v)) {
        if (!v.isObject())
            std::abort();
        Json::StreamWriterBuilder w;
        (void)Json::writeString(w, v);
    }
    return 0;
}
