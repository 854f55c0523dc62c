#pragma once
// WS-Discovery: one Probe per local IPv4 interface, the answers turned into
// discovery records, and the search that merges them for the caller.

#include "yd_onvifs_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

struct nvc_discovery_record {
    char address[64];
    int32_t port;
    char mac[36];
    char hardware[36];
    char manufacturer[36];
    char vendor[36];
    char name[36];
    char service_path[64];
    char ipv6_address[64];
    char tag[8];
    uint8_t https;
};

using nvc_add_result = int (*)(const nvc_discovery_record *record, void *data);

struct nvc_probe_param {
    char local_address[16];
    uint8_t socket_timeout;
    uint8_t search_window;
    nvc_add_result add_result;
};

// XAddrs parsing: fills address/ipv6_address/port/https of `record`; 0 or -1.
int nvc_parse_xaddrs(nvc_discovery_record *record, const char *xaddrs);
// The classic IPv4 text forms (dotted, octal, hexadecimal, fewer parts).
bool nvc_ipv4_from_text(const char *text, uint32_t *network_order);
// Turns one ProbeMatches message into records (at most one per message, from
// its first match); pure function over the bytes, used by the probe.
std::vector<nvc_discovery_record> nvc_parse_probe_matches(const char *data, size_t size);

// One probe on one interface; 0 normally, -1 for missing arguments, else the
// SOAP runtime's error.
int NVC_discovery(nvc_discovery_record *scratch, const nvc_probe_param *param, void *data, const char *tag);

namespace yd_onvifs {

// Collects the records of every probe of one search and delivers them, once
// per device, when the last probe lets go of it.
// The most devices one search keeps: a flood of made-up answers within the
// search window must not grow the result list without bound.
constexpr size_t k_max_search_devices = 4096;

class search_done {
public:
    search_done(search_callback callback, void *user) : m_callback(callback), m_user(user) {}
    ~search_done();
    static int add_result(const nvc_discovery_record *record, void *data);
    std::atomic<uint8_t> deliver{1};

private:
    search_callback m_callback;
    void *m_user;
    std::mutex m_lock;
    std::vector<nvc_discovery_record> m_results;
    // Devices already kept (search_device_key): a repeated answer adds
    // nothing (the first answer of a device is the one delivered).
    std::unordered_set<std::string> m_devices;
    bool m_full_logged = false;
};

// What tells one answering device from another: its MAC text, or, for a
// device whose endpoint reference gives no whole one (no "-" in it, or a
// short last part), the address and port it answered with, so that such
// devices are not merged into one.
std::string search_device_key(const nvc_discovery_record &r);
// Sorts records for delivery: longer MAC text first, then greater bytes first.
bool search_done_order(const nvc_discovery_record &a, const nvc_discovery_record &b);
// The records a search delivers, in order, one per device (search_device_key).
std::vector<nvc_discovery_record> search_unique(std::vector<nvc_discovery_record> records);
void fill_search_result(const nvc_discovery_record &r, search_result *out);

struct search_timeouts {
    int socket_timeout = 5;
    int spare = 5;
    int search_window = 5;
};

struct search_handle_data {
    search_timeouts timeouts;
    std::vector<std::thread> probe_threads;
    std::weak_ptr<search_done> completion;
};

// The local IPv4 addresses to probe from: interfaces that are up and carry
// multicast, from getifaddrs.
std::vector<std::string> local_ipv4_addresses();
void nvc_search_start(search_handle_data *handle, const onvif_search_param *param);
void nvc_search_stop(search_handle_data *handle);

} // namespace yd_onvifs
