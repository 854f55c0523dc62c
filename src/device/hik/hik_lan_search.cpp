// LAN search for Hikvision devices through the discovery library: every
// announcement becomes one JSON text in the shape of the other backends'
// search results.

#include "hik_device.h"

#include <cstring>

namespace ydhik {

namespace {

// One search at a time. The lock keeps the announcement handler away from a
// start or stop that changes what it reads.
struct hik_lan_search {
    std::mutex lock;
    bool running = false;
    sdk_search_callback callback = nullptr;
    void *search = nullptr;
};

hik_lan_search &lan()
{
    static hik_lan_search s;
    return s;
}

std::string text_of(const char *field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

void on_device(const hik_sadp_device *d, void *)
{
    hik_lan_search &s = lan();
    std::lock_guard<std::mutex> g(s.lock);
    if (!d || !s.callback || !s.running)
        return;
    s.callback(lan_search_json(*d).c_str(), s.search);
}

} // namespace

std::string lan_search_json(const hik_sadp_device &d)
{
    const unsigned sum = d.encoder_count + d.digital_count;
    Json::Value o;
    o["mac addr"] = text_of(d.mac, sizeof d.mac);
    o["ip"] = text_of(d.ip, sizeof d.ip);
    o["netmask"] = text_of(d.netmask, sizeof d.netmask);
    o["media port"] = d.port;
    o["channel number"] = sum == 0 ? 1u : sum;
    o["device version"] = text_of(d.version, sizeof d.version);
    o["device name"] = text_of(d.description, sizeof d.description);
    o["device type"] = o["device name"];
    o["network mode"] = d.dhcp ? "dhcp" : "static";
    o["web port"] = int(d.http_port);
    return write_json(o);
}

namespace {

} // namespace

} // namespace ydhik

using namespace ydhik;

extern "C" {

int hik_api_start_lan_search(const char *, sdk_search_callback callback, void *user)
{
    if (!callback || !user)
        return -1;
    {
        std::lock_guard<std::mutex> g(lan().lock);
        lan().search = user;
        lan().callback = callback;
        lan().running = true;
    }
    if (!SADP_Start_V30(on_device, 0, nullptr)) {
        SADP_Clearup();
        SADP_Stop();
    }
    SADP_SetAutoRequestInterval(10);
    return 0;
}

int hik_api_stop_lan_search(void)
{
    {
        std::lock_guard<std::mutex> g(lan().lock);
        if (!lan().running)
            return -1;
        lan().running = false;
    }
    SADP_Clearup();
    SADP_Stop();
    return 0;
}

} // extern "C"
