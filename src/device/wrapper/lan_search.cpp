#include "lan_search.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <cstdio>
#include <cstring>
#include <string>
#include "ydjson.h"

namespace ydw {
namespace {

// One per started search; freed by the end-of-search call.
struct lan_search_context {
    sdk_search_callback callback = nullptr;
    void *search_object = nullptr;
    uint8_t oem_code = 0;
};

std::string lan_text(const Json::Value &v, const char *key)
{
    const Json::Value &x = v[key];
    return ydjson::string_or(x);
}

// A zero-terminated text inside a fixed field; a full field has no terminator.
std::string field_text(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Copies up to `width` bytes; a text of `width` bytes or more fills the field.
void copy_field(char *field, size_t width, const std::string &text)
{
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

const char *network_mode_text(int32_t code)
{
    switch (code) {
    case 0: return "dhcp";
    case 1: return "pppoe";
    case 2: return "static";
    default: return "unknown";
    }
}

int on_lan_search_result(const YdNetLanSearchRecord *record, void *context, int64_t, int64_t)
{
    auto *search = static_cast<lan_search_context *>(context);
    if (!search || !search->callback)
        return 1;
    if (!record) {
        search->callback(nullptr, search->search_object);
        delete search;
        return 1;
    }
    const std::string text = lan_search_record_json(record);
    search->callback(text.c_str(), search->search_object);
    return 1;
}

// True for a network edit port: 1 to 65535.
bool valid_port(const Json::Value &v)
{
    return v.isIntegral() && ydjson::int_or<int64_t>(v, 0) >= 1 && ydjson::int_or<int64_t>(v, 0) <= 65535;
}

} // namespace

std::string lan_search_record_json(const void *p)
{
    const auto &r = *static_cast<const YdNetLanSearchRecord *>(p);
    Json::Value v(Json::objectValue);
    v["ip"] = field_text(r.ip, sizeof r.ip);
    v["host name"] = field_text(r.hostName, sizeof r.hostName);
    v["netmask"] = field_text(r.netmask, sizeof r.netmask);
    v["gateway"] = field_text(r.gateway, sizeof r.gateway);
    v["dns1"] = field_text(r.dns1, sizeof r.dns1);
    v["dns2"] = field_text(r.dns2, sizeof r.dns2);
    v["media port"] = Json::UInt(r.mediaPort);
    v["web port"] = Json::UInt(r.webPort);
    v["network mode"] = network_mode_text(r.networkMode);
    v["device type"] = field_text(r.deviceType, sizeof r.deviceType);
    v["device type ull"] = Json::UInt64(r.deviceTypeUll);
    v["device version"] = field_text(r.deviceVersion, sizeof r.deviceVersion);
    v["device id"] = Json::UInt(r.deviceId);
    v["device name"] = field_text(r.deviceName, sizeof r.deviceName);
    v["mac addr"] = field_text(r.macAddr, sizeof r.macAddr);
    v["channel number"] = Json::UInt(r.channelNumber);
    v["version"] = int(r.version);
    v["net interface"] = int(r.netInterface);
    v["p2p id"] = field_text(r.p2pId, sizeof r.p2pId);
    v["manufacture"] = field_text(r.manufacture, sizeof r.manufacture);
    v["rtsp port"] = int(r.rtspPort);
    v["analogy channel number"] = int(r.analogChannelNumber);
    v["sys_channel_num"] = Json::UInt(r.sysChannelNumber);
    if (r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31 && r.hour <= 23 && r.minute <= 59 &&
        r.second <= 59 && r.year <= 9999) {
        char when[32];
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour, r.minute,
                      r.second);
        v["system time"] = when;
    }
    return write_styled(v);
}

} // namespace ydw

using namespace ydw;

extern "C" {

int parse_ipv4_text(const char *text, uint8_t out[4])
{
    if (!text || !*text)
        return 0;
    uint8_t octets[4] = {0, 0, 0, 0};
    int count = 0;          // octets begun
    bool digit = false;     // the current octet has a digit
    unsigned value = 0;
    for (const char *p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (!digit) {
                if (++count > 4)
                    return 0;
                digit = true;
                value = 0;
            }
            value = value * 10 + unsigned(*p - '0');
            if (value > 255)
                return 0;
            octets[count - 1] = uint8_t(value);
        } else if (*p == '.') {
            if (!digit || count == 4)
                return 0;
            digit = false;
        } else {
            return 0;
        }
    }
    if (count < 4 || !digit)
        return 0;
    std::memcpy(out, octets, 4);
    return 1;
}

int wrapper_start_lan_search(const char *json, sdk_search_callback callback, void *user)
{
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[:] call <searh_device> error:yd_parse_json_error\n");
        return -3;
    }
    auto *search = new lan_search_context;
    search->callback = callback;
    search->search_object = user;
    search->oem_code = uint8_t(oem_code(lan_text(v, "oem type")));
    const std::string startIp = lan_text(v, "start ip");
    const std::string stopIp = lan_text(v, "stop ip");
    if (!startIp.empty() && !stopIp.empty()) {
        YdNetSearchPointRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.callback = &on_lan_search_result;
        rec.context = search;
        rec.oemCode = search->oem_code;
        copy_field(rec.startIp, sizeof rec.startIp, startIp);
        copy_field(rec.stopIp, sizeof rec.stopIp, stopIp);
        if (!YdNetSearchDevPoint2Point(&rec))
            delete search; // never started: no end call will come for it
        print_message("[:] call <searh_device udp_point_to_point> result:success\n");
    } else {
        YdNetSearchRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.callback = &on_lan_search_result;
        rec.context = search;
        rec.oemCode = search->oem_code;
        if (!YdNetSearchDev(&rec))
            delete search;
        print_message("[:] call <searh_device normal> result:success\n");
    }
    return 0;
}

int wrapper_set_device_network_info(const char *json)
{
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[:] call <modify_device> error:yd_parse_json_error\n");
        return -3;
    }
    YdNetDeviceNetworkRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::memcpy(rec.tag, "12", 2);
    copy_field(rec.user, sizeof rec.user, lan_text(v, "user"));
    copy_field(rec.password, sizeof rec.password, lan_text(v, "password"));

    // A malformed address is refused rather than sent as 0.0.0.0; an empty
    // optional one (gateway, DNS) stays unset.
    bool refused = false;
    auto address = [&](const char *key, uint8_t *out, bool required) {
        const std::string text = lan_text(v, key);
        if (text.empty()) {
            refused = refused || required;
            return;
        }
        if (!parse_ipv4_text(text.c_str(), out) || (required && !(out[0] | out[1] | out[2] | out[3])))
            refused = true;
    };
    const std::string mode = lan_text(v, "network mode");
    rec.mode = mode == "pppoe" ? 1 : mode == "static" ? 2 : 0;
    address("original ip", rec.originalIp, true);
    address("change ip", rec.changeIp, rec.mode == 2);
    address("netmask", rec.netmask, rec.mode == 2);
    address("gateway", rec.gateway, false);
    address("dns1", rec.dns1, false);
    address("dns2", rec.dns2, false);
    if (!valid_port(v["media port"]) || !valid_port(v["web port"]))
        refused = true;
    copy_field(rec.macAddr, sizeof rec.macAddr, lan_text(v, "mac addr"));
    const Json::Value &type = v["device type ull"];
    rec.deviceTypeUll = ydjson::int_or<uint64_t>(type, 0u);
    rec.mediaPort = v["media port"].isIntegral() ? int32_t(ydjson::int_or<int64_t>(ydjson::at(v, "media port"), 0)) : 0;
    rec.webPort = v["web port"].isIntegral() ? int32_t(ydjson::int_or<int64_t>(ydjson::at(v, "web port"), 0)) : 0;
    rec.one225 = 1;
    rec.zero226 = 0;
    const Json::Value &p2p = v["point to point"];
    rec.pointToPoint = p2p.isBool() && ydjson::flag_or(p2p) ? 1 : 0;

    const bool ok = !refused && YdNetSetNewDevInfoEx(&rec) != 0;
    print_message("[:] call <modify_device> result:%s\n", ok ? "success" : "fail");
    return ok ? 0 : -1;
}

} // extern "C"
