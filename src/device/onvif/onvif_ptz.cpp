// PTZ control with a memory of the tokens the device gave each preset, the
// snapshot the device takes itself, and the WS-Discovery search rendered in
// the LAN search JSON of the maker's devices.

#include "onvif_device.h"
#include "ydjson.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace ydo {

namespace {

constexpr int32_t kNoToken = 10000;     // preset token value meaning "none"
constexpr size_t kBlockOffset = 68;     // the preset block: bytes 68 to 107 of the request
constexpr int kPresetCall = 93, kPresetSet = 91, kPresetClear = 92, kPresetClearAll = 90;
constexpr int kCruise = 51;

struct ptz_record {
    unsigned char bytes[108];
    ptz_record() { std::memset(bytes, 0, sizeof bytes); }
    void put32(size_t off, int32_t v) { std::memcpy(bytes + off, &v, 4); }
    int32_t get32(size_t off) const
    {
        int32_t v;
        std::memcpy(&v, bytes + off, 4);
        return v;
    }
    void name(const std::string &text)
    {
        std::memset(bytes + 4, 0, 64);
        std::memcpy(bytes + 4, text.data(), std::min<size_t>(text.size(), 63)); // keeps a terminating zero
    }
    preset_block block() const
    {
        preset_block b;
        std::memcpy(b.data(), bytes + kBlockOffset, b.size());
        return b;
    }
    void set_block(const preset_block &b) { std::memcpy(bytes + kBlockOffset, b.data(), b.size()); }
    onvif_ptz_param *param() { return reinterpret_cast<onvif_ptz_param *>(bytes); }
};
static_assert(sizeof(onvif_ptz_param) <= sizeof(ptz_record::bytes), "PTZ request fits the record");

int move_code(const std::string &op)
{
    static const std::map<std::string, int> codes = {
        {"up", 1},          {"down", 2},          {"left", 3},          {"right", 4},        {"up left", 5},
        {"up right", 6},    {"down left", 7},     {"down right", 8},    {"zoom in", 11},     {"zoom out", 12},
        {"focus near", 13}, {"focus far", 14},    {"iris open", 15},    {"iris close", 16},  {"auto scan", 21},
        {"scan line", 51},  {"restore", 100},     {"auto focus", 105},  {"refresh", 107}};
    const auto it = codes.find(op);
    return it == codes.end() ? 0 : it->second;
}

int preset_code(const std::string &op)
{
    if (op == "call") return kPresetCall;
    if (op == "set") return kPresetSet;
    if (op == "clear") return kPresetClear;
    if (op == "clear all") return kPresetClearAll;
    return 0;
}

bool connected(onvif_device &d)
{
    return d.connection.handle != nullptr;
}

int call(onvif_device &d, int code, ptz_record &rec)
{
    return YdOnvifPTZControl(&d.connection.handle, code, rec.param());
}

int normal(onvif_device &d, const Json::Value &v)
{
    const int code = move_code(as_text(v["operation"]));
    const Json::Value &ch = v["channel"];
    if (!code || (!ch.isNull() && !ch.isUInt()) || as_uint(ch) > unsigned(INT_MAX) || !connected(d))
        return -1;
    ptz_record rec;
    rec.put32(0, int32_t(as_uint(ch)));
    rec.put32(68, as_text(v["flag"]) == "stop" ? 1 : 0);
    rec.put32(72, as_int(v["speed"]));
    return call(d, code, rec) != 0 ? 0 : -1;
}

int preset(onvif_device &d, const Json::Value &v)
{
    const int code = preset_code(as_text(v["operation"]));
    int32_t token = as_int(v["token"]);
    if (token == 0 || token == -1)
        token = kNoToken;
    // A missing channel is channel 0; one of the wrong type is refused.
    const Json::Value &ch = v["channel"];
    const int channel = ch.isNull() ? 0 : as_int(ch, -1);
    if (!code || channel < 0 || !connected(d))
        return -1;
    const uint32_t index = uint32_t(as_int(v["index"]));
    const std::pair<int, uint32_t> key{channel, index};
    const std::string name = as_text(v["name"]);
    ptz_record rec;
    rec.put32(0, channel);
    rec.put32(68, kNoToken);
    bool found = false;
    if (code != kPresetClearAll) {
        const auto it = d.presets.find(key);
        if (it != d.presets.end()) {
            found = true;
            const preset_block stored = it->second;
            rec.set_block(stored);
            if (code == kPresetSet) {
                // The device keeps the old preset under its own token: remove
                // it first so that the index names one preset only.
                rec.name(name);
                if (call(d, kPresetClear, rec) == -1)
                    return -1;
                d.presets.erase(key);
            }
        }
    }
    if (!found || token != kNoToken)
        rec.put32(68, token);
    rec.bytes[72] = 0;
    rec.bytes[73] = uint8_t(as_int(v["time"]));
    rec.bytes[74] = uint8_t(as_int(v["speed"]));
    if (code == kPresetSet)
        rec.name(name);
    if (call(d, code, rec) == 0)
        return -1;
    switch (code) {
    case kPresetSet: d.presets.emplace(key, rec.block()); break;
    case kPresetClear: d.presets.erase(key); break;
    case kPresetClearAll:
        // The device clears the presets of the camera it was asked for.
        d.presets.erase(d.presets.lower_bound({channel, 0}), d.presets.upper_bound({channel, UINT32_MAX}));
        break;
    default: break;
    }
    return 0;
}

int cruise(onvif_device &d, const Json::Value &v)
{
    // A negative channel, or one of the wrong type, is refused rather than
    // read as channel 0: the tour would start on another camera.
    const Json::Value &ch = v["channel"];
    const unsigned channel = as_uint(ch);
    if ((!ch.isNull() && !ch.isUInt()) || int32_t(channel) < 0 || !connected(d))
        return -1;
    ptz_record rec;
    rec.put32(0, int32_t(channel));
    rec.put32(68, as_text(v["flag"]) == "stop" ? 1 : 0);
    rec.put32(72, 1);
    rec.put32(76, int32_t(as_uint(v["time"])));
    rec.put32(80, int32_t(as_uint(v["speed"])));
    return call(d, kCruise, rec) != 0 ? 0 : -1;
}

// ---- LAN search ----------------------------------------------------------------

struct search_context {
    sdk_search_callback callback;
    void *user;
    uint8_t spare[64];
};

struct search_state {
    std::mutex lock;
    search_handle *handle = nullptr;
    bool started = false;
};

search_state &searches()
{
    static search_state s;
    return s;
}

const char *network_mode(uint32_t code)
{
    switch (code) {
    case 0: return "dhcp";
    case 1: return "pppoe";
    case 2: return "static";
    default: return "unknown";
    }
}

void on_search_result(const search_result *found, void *user)
{
    auto *ctx = static_cast<search_context *>(user);
    {
        std::lock_guard<std::mutex> g(searches().lock);
        if (!searches().started)
            return;
    }
    if (!ctx || !ctx->callback)
        return;
    if (!found) {
        ctx->callback(nullptr, ctx->user);
        delete ctx;
        return;
    }
    static_assert(sizeof(search_result) >= 452, "LAN search record");
    ctx->callback(lan_search_json(reinterpret_cast<const unsigned char *>(found)).c_str(), ctx->user);
}

} // namespace

std::string lan_search_json(const unsigned char *record)
{
    const record_fields r{record};
    Json::Value o(Json::objectValue);
    o["ip"] = r.text(0, 16);
    o["netmask"] = r.text(52, 16);
    o["gateway"] = r.text(68, 16);
    o["dns1"] = r.text(84, 16);
    o["dns2"] = r.text(100, 16);
    o["media port"] = r.get<uint32_t>(116);
    o["web port"] = r.get<uint32_t>(120);
    o["network mode"] = network_mode(r.get<uint32_t>(124));
    o["device type"] = r.text(128, 28);
    o["device type ull"] = Json::UInt64(r.get<uint64_t>(156));
    o["device version"] = r.text(164, 36); // the device id follows at 200
    o["device name"] = r.text(204, 36);
    o["mac addr"] = r.text(240, 36);
    o["channel number"] = r.get<uint32_t>(276);
    const unsigned char first = r.r[282];
    o["p2p id"] = (first < 0x80 && std::isalnum(first)) ? r.text(282, 320 - 282) : std::string();
    o["manufacture"] = r.text(320, 32);
    o["analogy channel number"] = int(int8_t(r.r[354]));
    o["sys_channel_num"] = r.get<uint32_t>(392);
    return write_styled(o);
}

// The fronts are defined inside the namespace to reach its helpers; C
// linkage gives them their global names.

extern "C" {

int onvif_api_ptz_control(void *context, const char *json)
{
    Json::Value v;
    if (const int refused = read_request(context, json, v))
        return refused;
    auto &d = *static_cast<onvif_device *>(context);
    const std::string type = as_text(v["ptz type"]);
    if (type == "normal")
        return normal(d, v);
    if (type == "preset")
        return preset(d, v);
    if (type == "cruise" || type == "ptzcruise")
        return cruise(d, v);
    return -1;
}

int onvif_api_capture_from_device(void *context, const char *json)
{
    Json::Value v;
    if (const int refused = read_request(context, json, v))
        return refused;
    auto &d = *static_cast<onvif_device *>(context);
    if (!d.connection.handle)
        return -13;
    // As for the maker's devices: a channel outside 0..2^31-1 is a parameter
    // error, never a snapshot of channel 0.
    int32_t channel = 0;
    if (ydjson::get_int(v, "channel", channel, -3, "ONVIF capture request", 0, INT32_MAX))
        return -3;
    unsigned char rec[288] = {};
    std::memcpy(rec, &channel, 4);
    const std::string name = as_text(v["picture name"]);
    std::memcpy(rec + 16, name.data(), std::min<size_t>(name.size(), 259));
    const int32_t eight = 8;
    std::memcpy(rec + 276, &eight, 4);
    d.last_snapshot = YdOnvifAsyncCapture(&d.connection.handle, rec);
    return d.last_snapshot != 0 ? 0 : -1;
}

int onvif_api_start_lan_search(const char *, sdk_search_callback callback, void *user)
{
    if (!callback || !user)
        return -1;
    sdk();
    auto *ctx = new search_context{callback, user, {}};
    {
        std::lock_guard<std::mutex> g(searches().lock);
        searches().started = true;
    }
    onvif_search_param p;
    std::memset(&p, 0, sizeof p);
    p.on_result = &on_search_result;
    p.user_value = ctx;
    search_handle *h = YdOnvifSearchDevStart(&p);
    std::lock_guard<std::mutex> g(searches().lock);
    searches().handle = h; // callers stop a running search before the next
    return 0;
}

void onvif_api_stop_lan_search(void)
{
    search_handle *h = nullptr;
    {
        std::lock_guard<std::mutex> g(searches().lock);
        if (!searches().started)
            return;
        h = searches().handle;
        searches().handle = nullptr;
    }
    // Outside the lock: the stop waits for the search threads, whose results
    // take the lock.
    YdOnvifSearchDevStop(&h);
}

} // extern "C"

} // namespace ydo
