// Bodies of the network SDK stand-in's messages: the first byte picks the
// reader (0 login reply, 1 status message, 2 LAN search reply, 3 network-edit
// reply, 4 the whole HTTP answer of the light HTTP session), the rest is the
// body. Every reader must refuse what it cannot use
// without throwing, and a record it fills must hold only in-range values.

#include "ydjson.h"
#include "ydnet_messages.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void quiet(const std::string &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool once = (ydjson::set_log_sink(&quiet), true);
    (void)once;
    const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: {
        Json::Value reply;
        (void)ydnet::readLoginReplyCode(body, reply);
        break;
    }
    case 1: {
        ydnet::StatusMessage m;
        (void)ydnet::readStatusMessage(body, m);
        break;
    }
    case 2: {
        Json::Value v;
        YdNetLanSearchRecord r;
        if (ydnet::parseJsonObject(body, v) && ydnet::readLanSearchReply(v, r) &&
            (r.mediaPort > 65535 || r.webPort > 65535))
            std::abort();
        break;
    }
    case 3: {
        Json::Value v;
        if (ydnet::parseJsonObject(body, v)) {
            const int r = ydnet::readNetEditReply(v, "00:11:22:33:44:55");
            if (r < -1 || r > 1)
                std::abort();
        }
        break;
    }
    case 4: {
        Json::Value v;
        if (ydnet::readHttpReply(body, v) &&
            (!v["http_body"].isString() || body.size() < v["http_body"].asString().size() + 4))
            std::abort();
        break;
    }
    }
    return 0;
}
