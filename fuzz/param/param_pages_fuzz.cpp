// Every registered parameter page against whatever a device may deliver and
// whatever a caller may ask it to write. The page is read with records made
// of the input's bytes (any length, any count, any size word), then asked
// one more operation: another query type or a set with the input's text.
// Whatever the bytes, the entries answer one of their result codes, a reply
// that reaches the buffer fits it with its NUL, and nothing is read or
// written outside the records.
//
// Input: [0] page, [1] operation, [2] alarm outputs, [3] device kind,
// [4] records delivered (modulo 33), [5..6] bytes per record (0: the rest shared out),
// [7..8] set text length, [9] the device's result, then the set text, then
// the record bytes.
#include "parampageregistry.h"
#include "wrapper_context.h"
#include "ydnet_param.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Delivery {
    std::vector<std::string> records; // hex
    int result = 1;
};

std::string hexOf(const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

bool respond(const Json::Value &req, Json::Value &reply, void *user)
{
    const auto *d = static_cast<const Delivery *>(user);
    const std::string op = req.get("op", "").asString();
    Json::Value records(Json::arrayValue);
    for (const auto &r : d->records)
        records.append(r);
    if (op == "record_query") {
        reply["result"] = d->result;
        reply["head"] = d->records.empty() ? std::string() : d->records.front();
        reply["elements"] = records;
    } else if (op == "temp_param") {
        reply["result"] = d->result;
        reply["records"] = records;
    } else {
        reply["result"] = d->result;
    }
    return true;
}

bool knownCode(int r) { return r == 0 || r == -1 || r == -3 || r == -6 || r == -11 || r == -18; }

const int32_t kQueryTypes[] = {1000, 1200, 900, 1100, 1300, 0, 1, 31, 32, 254, 300};
const int32_t kSetTypes[] = {2000, 800, 801, 0, 1, 31, 32, 254};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kHead = 10;
    if (size < kHead)
        return 0;
    static ydw::wrapper_device_context *device = [] {
        auto *c = new ydw::wrapper_device_context;
        c->connection.handle = 1; // answered by the responder
        return c;
    }();
    param_registry_ensure();
    static const std::vector<ParamPageId> ids = ParamPageRegistry::instance().ids();
    if (ids.empty())
        return 0;
    const ParamPageId page = ids[data[0] % ids.size()];
    {
        std::lock_guard<std::mutex> g(device->connection.info_lock);
        device->connection.device_info[169] = data[2];
        uint64_t type = uint64_t(data[3] & 0xF) << 40;
        std::memcpy(device->connection.device_info.data(), &type, 8);
    }
    const size_t textLength = std::min<size_t>(size - kHead, size_t(data[7] | data[8] << 8));
    const std::string text(reinterpret_cast<const char *>(data + kHead), textLength);
    const uint8_t *bytes = data + kHead + textLength;
    const size_t byteCount = size - kHead - textLength;
    Delivery delivery;
    delivery.result = data[9] % 4 == 1 ? 0 : data[9] % 4 == 2 ? 2 : 1;
    // A few records show every way a page walks them; hundreds would only
    // make each run slow.
    const size_t count = data[4] % 33;
    size_t each = size_t(data[5] | data[6] << 8);
    if (each == 0 && count > 0)
        each = byteCount / count;
    for (size_t i = 0, at = 0; i < count && at + each <= byteCount; ++i, at += each)
        delivery.records.push_back(hexOf(bytes + at, each));
    YdNetStandInSetParamResponder(&respond, &delivery);

    const std::string read = "{\"message\": " + std::to_string(page) + ", \"type\": 1000}";
    std::vector<char> out(1 << 20);
    int r = param_query(device, read.c_str(), out.data(), int(out.size()));
    if (!knownCode(r) || (r == 0 && std::strlen(out.data()) >= out.size()))
        std::abort();
    const uint8_t op = data[1];
    if (op & 0x80) {
        const int32_t type = kSetTypes[(op & 0x7F) % std::size(kSetTypes)];
        const std::string header = "{\"message\": " + std::to_string(page) + ", \"type\": " + std::to_string(type) + "}";
        r = param_set(device, header.c_str(), text.c_str());
    } else {
        const int32_t type = kQueryTypes[op % std::size(kQueryTypes)];
        Json::Value req;
        req["message"] = page;
        req["type"] = type;
        req["data"] = text;
        const std::string q = Json::FastWriter().write(req);
        // A small buffer too, so that the room check is reached.
        const int room = (op & 0x40) ? 64 : int(out.size());
        r = param_query(device, q.c_str(), out.data(), room);
        if (r == 0 && std::strlen(out.data()) >= size_t(room))
            std::abort();
    }
    if (!knownCode(r))
        std::abort();
    YdNetStandInSetParamResponder(nullptr, nullptr);
    return 0;
}
