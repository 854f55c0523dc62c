// Dahua LAN device search: every device the network SDK's search finds is
// reported once per search, as the LAN search JSON of the other backends.

#include "dh_device.h"

#include <vector>

namespace ydh {

namespace {

struct dh_lan_search {
    std::mutex lock; // the callback's reads against start and stop
    bool running = false;
    sdk_search_callback callback = nullptr;
    void *owner = nullptr;
    int64_t handle = 0;
    std::vector<std::string> seen; // MAC and address of every device reported
};

dh_lan_search &lan()
{
    static dh_lan_search s;
    return s;
}

std::string field(const char *text, size_t width)
{
    size_t n = 0;
    while (n < width && text[n])
        ++n;
    return std::string(text, n);
}

void on_device(const dhnet_found_device *r, void *)
{
    dh_lan_search &s = lan();
    std::lock_guard<std::mutex> g(s.lock);
    if (!r) {
        if (s.running && s.callback)
            s.callback(nullptr, s.owner);
        return;
    }
    // A search being stopped may still answer: that answer is not this
    // search's, and must not hide the device from the next one.
    if (!s.running)
        return;
    const std::string ip = field(r->ip, sizeof r->ip);
    if (ip.find('.') == std::string::npos)
        return;
    // New devices all come at the factory address: only the MAC tells them
    // apart, and the page shows one row per MAC. The address is part of the
    // key too, so a device given a new address is reported with it.
    const std::string mac = field(r->mac, sizeof r->mac);
    const std::string key = mac + '/' + ip;
    for (const std::string &known : s.seen)
        if (known == key)
            return;
    s.seen.push_back(key);
    Json::Value v(Json::objectValue);
    v["ip"] = ip;
    v["media port"] = r->port;
    v["netmask"] = field(r->netmask, sizeof r->netmask);
    v["mac addr"] = mac;
    v["device type"] = field(r->device_type, sizeof r->device_type);
    v["network mode"] = r->dhcp ? "dhcp" : "manual";
    v["device version"] = field(r->device_version, sizeof r->device_version);
    v["device name"] = field(r->device_name, sizeof r->device_name);
    v["web port"] = int(r->http_port);
    v["channel number"] = 1;
    if (s.callback)
        s.callback(write_styled(v).c_str(), s.owner);
}

} // namespace

} // namespace ydh

using namespace ydh;

extern "C" {

int dh_api_start_lan_search(const char *, sdk_search_callback callback, void *user)
{
    if (!callback || !user)
        return -1;
    dh_lan_search &s = lan();
    int64_t old = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.running) {
            s.running = false;
            s.seen.clear();
            old = s.handle;
            s.handle = 0;
        }
    }
    // Stopped outside the lock: the SDK waits for its callback, which takes it.
    if (old)
        dhnet_stop_search_devices(old);
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.owner = user;
        s.callback = callback;
        s.seen.clear(); // the old search has ended: nothing it saw counts
        s.running = true;
    }
    const int64_t handle = dhnet_start_search_devices(&on_device, nullptr, nullptr);
    std::lock_guard<std::mutex> g(s.lock);
    s.handle = handle;
    return handle ? 0 : -1;
}

int dh_api_stop_lan_search(void)
{
    dh_lan_search &s = lan();
    int64_t handle = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.running)
            return 0;
        s.running = false;
        s.seen.clear();
        handle = s.handle;
        s.handle = 0;
    }
    return dhnet_stop_search_devices(handle) ? 0 : -1;
}

} // extern "C"
