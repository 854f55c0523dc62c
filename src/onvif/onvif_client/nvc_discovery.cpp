// WS-Discovery probe and search.

#include "nvc_discovery.h"

#include "nvc_call.h"
#include "onvif_namespaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace {

const char *kProbeAction = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
const char *kDiscoveryTo = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";

long now_second() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec);
}

int parse_port(const char *p) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    char digits[8] = {0};
    for (int i = 0; i < 7 && std::isdigit(static_cast<unsigned char>(p[i])); ++i)
        digits[i] = p[i];
    return std::atoi(digits);
}

// Parses "host[:port]..." at p (after the scheme): IPv4 dotted host.
bool parse_ipv4_host(nvc_discovery_record *r, const char *p) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    const size_t n = std::strspn(p, "0123456789.");
    if (n == 0 || n >= sizeof r->address)
        return false;
    char host[64];
    std::memcpy(host, p, n);
    host[n] = '\0';
    in_addr a;
    if (inet_pton(AF_INET, host, &a) != 1)
        return false;
    nvc_copy(r->address, host);
    if (p[n] == ':')
        r->port = parse_port(p + n + 1);
    return true;
}

// Parses "[v6]:port..." at p.
bool parse_ipv6_host(nvc_discovery_record *r, const char *p) {
    if (*p != '[')
        return false;
    const char *end = std::strchr(p, ']');
    if (!end || static_cast<size_t>(end - p - 1) >= sizeof r->ipv6_address)
        return false;
    std::string host(p + 1, end);
    in6_addr a;
    if (inet_pton(AF_INET6, host.c_str(), &a) != 1)
        return false;
    nvc_copy(r->ipv6_address, host.c_str());
    if (end[1] == ':')
        r->port = parse_port(end + 2);
    return true;
}

// The value of a scope keyword: from one character past the keyword (two for
// "manufacture", past the r and the separator) to the next space.
void scope_value(const char *scopes, const char *keyword, size_t skip, char out[36]) {
    const char *k = nvc_stristr(scopes, keyword);
    if (!k || !k[std::strlen(keyword)])
        return;
    const char *v = k + std::strlen(keyword) + skip;
    if (static_cast<size_t>(v - scopes) > std::strlen(scopes))
        return;
    size_t n = std::strcspn(v, " ");
    if (n > 35)
        n = 35;
    std::memcpy(out, v, n);
    out[n] = '\0';
}

soap *new_discovery_soap(int timeout) {
    soap *ctx = soap_new();
    if (!ctx)
        return nullptr;
    soap_set_namespaces(ctx, onvif_soap::discovery_namespaces());
    ctx->recv_timeout = ctx->send_timeout = ctx->connect_timeout = timeout > 0 ? timeout : 5;
    soap_set_mode(ctx, SOAP_C_UTFSTRING);
    nvc_read_replies_as_tree(ctx);
    return ctx;
}

// Fills `r` from one match; false when the match is skipped.
bool match_to_record(const wsdd__ProbeMatchType *m, nvc_discovery_record *r) {
    std::memset(r, 0, sizeof *r);
    if (!m || !m->XAddrs)
        return false;
    nvc_xaddr_path(m->XAddrs, r->service_path, sizeof r->service_path);
    if (nvc_parse_xaddrs(r, m->XAddrs) != 0)
        return false;
    if (m->Scopes && m->Scopes->__item) {
        const char *s = m->Scopes->__item;
        scope_value(s, "vender", 1, r->vendor);
        scope_value(s, "name", 1, r->name);
        scope_value(s, "manufacture", 2, r->manufacturer);
        scope_value(s, "hardware", 1, r->hardware);
    }
    const char *epr = m->wsa__EndpointReference.Address;
    if (epr && std::strchr(epr, '-')) {
        const char *node = std::strrchr(epr, '-') + 1;
        std::string mac;
        for (size_t i = 0; i < 12 && node[i]; ++i) {
            if (i > 0 && i % 2 == 0)
                mac += '-';
            mac += node[i];
        }
        nvc_copy(r->mac, mac.c_str());
    }
    nvc_copy(r->tag, "test");
    return true;
}

bool read_matches(soap *ctx, std::vector<nvc_discovery_record> *out) {
    __wsdd__ProbeMatches msg;
    if (soap_recv___wsdd__ProbeMatches(ctx, &msg) != SOAP_OK)
        return false;
    if (msg.wsdd__ProbeMatches && !msg.wsdd__ProbeMatches->ProbeMatch.empty()) {
        nvc_discovery_record r;
        if (match_to_record(msg.wsdd__ProbeMatches->ProbeMatch.front(), &r))
            out->push_back(r);
    }
    return true;
}

} // namespace

bool nvc_ipv4_from_text(const char *text, uint32_t *network_order) {
    in_addr a;
    if (!text || inet_aton(text, &a) == 0)
        return false;
    *network_order = a.s_addr;
    return true;
}

int nvc_parse_xaddrs(nvc_discovery_record *r, const char *xaddrs_in) {
    if (!r || !xaddrs_in)
        return -1;
    char xaddrs[256];
    nvc_copy(xaddrs, xaddrs_in);
    const bool https = std::strstr(xaddrs, "https://") != nullptr;
    r->https = https ? 1 : 0;
    const char *scheme = https ? "https://" : "http://";
    const size_t slen = std::strlen(scheme);
    r->port = https ? 443 : 80;
    const char *p = std::strstr(xaddrs, scheme);
    if (!p || !p[slen])
        return -1;
    const char *host = p + slen;
    if (*host == '[') {
        if (!parse_ipv6_host(r, host))
            return -1;
        const char *second = std::strstr(host, scheme);
        if (second && !parse_ipv4_host(r, second + slen))
            return -1;
        return 0;
    }
    if (!parse_ipv4_host(r, host))
        return -1;
    const char *second = std::strstr(host, scheme);
    if (second && second[slen] == '[') {
        const int port = r->port;
        if (!parse_ipv6_host(r, second + slen))
            return -1;
        r->port = port; // the IPv4 address's port stays the one used
    }
    return 0;
}

std::vector<nvc_discovery_record> nvc_parse_probe_matches(const char *data, size_t size) {
    std::vector<nvc_discovery_record> out;
    soap *ctx = new_discovery_soap(1);
    if (!ctx)
        return out;
    std::istringstream in(std::string(data, size));
    ctx->is = &in;
    read_matches(ctx, &out);
    ctx->is = nullptr;
    nvc_free_soap(ctx);
    return out;
}

int NVC_discovery(nvc_discovery_record *scratch, const nvc_probe_param *param, void *data, const char * /*tag*/) {
    if (!scratch || !param || !param->add_result || !data)
        return -1;
    soap *ctx = new_discovery_soap(param->socket_timeout);
    if (!ctx) {
        std::printf("[%s][%s][Line: %d]Error: soap = NULL\n", "onvif_client", "creat_soap", __LINE__);
        return -1;
    }
    const bool v6 = std::strstr(param->local_address, "::") != nullptr;
    if (!v6) {
        auto *ifaddr = static_cast<in_addr *>(soap_malloc(ctx, sizeof(in_addr)));
        uint32_t a = 0;
        if (ifaddr && nvc_ipv4_from_text(param->local_address, &a)) {
            ifaddr->s_addr = a;
            ctx->ipv4_multicast_if = reinterpret_cast<char *>(ifaddr);
        }
    }
    ctx->header = soap_new_SOAP_ENV__Header(ctx);
    ctx->header->wsa__MessageID = soap_strdup(ctx, soap_rand_uuid(ctx, "urn:uuid:"));
    ctx->header->wsa__Action = soap_strdup(ctx, kProbeAction);
    ctx->header->wsa__To = soap_strdup(ctx, kDiscoveryTo);
    wsdd__ProbeType probe;
    char types[] = "dn:NetworkVideoTransmitter";
    probe.Types = types;
    wsdd__ScopesType scopes;
    char empty[] = "";
    scopes.__item = empty;
    probe.Scopes = &scopes;
    const char *to = v6 ? "soap.udp://[ff02::c]:3702/" : "soap.udp://239.255.255.250:3702/";
    if (soap_send___wsdd__Probe(ctx, to, kProbeAction, &probe) != SOAP_OK) {
        const int err = ctx->error;
        nvc_free_soap(ctx);
        return err;
    }
    std::vector<nvc_discovery_record> found;
    int accepted = 0;
    int result = 0;
    const long start = now_second();
    do {
        const size_t before = found.size();
        if (!read_matches(ctx, &found)) {
            if (accepted > 0) {
                std::printf(" [%s]-[%d] The end! Has Search %d devices!\n ", "NVC_discovery", __LINE__, accepted);
            } else {
                std::printf("[%s][%s][Line:%d] No Device discovery or soap error: %d, %s, %s \n", "onvif_client",
                            "NVC_discovery", __LINE__, ctx->error, nvc_fault_code(ctx), nvc_fault_string(ctx));
                result = ctx->error;
            }
            break;
        }
        accepted += static_cast<int>(found.size() - before);
        // Answers past the bound are read and dropped, so a flood cannot grow
        // this list; the search's own list keeps one record per MAC.
        if (found.size() > yd_onvifs::k_max_search_devices)
            found.resize(yd_onvifs::k_max_search_devices);
    } while (now_second() < start + param->search_window);
    for (const nvc_discovery_record &r : found)
        if (std::strcmp(r.address, param->local_address) != 0)
            param->add_result(&r, data);
    std::memset(scratch, 0, sizeof *scratch);
    nvc_free_soap(ctx);
    return result;
}

namespace yd_onvifs {

bool search_done_order(const nvc_discovery_record &a, const nvc_discovery_record &b) {
    const size_t la = std::strlen(a.mac), lb = std::strlen(b.mac);
    if (la != lb)
        return la > lb;
    for (size_t i = 0; i < la; ++i) {
        const signed char x = static_cast<signed char>(a.mac[i]), y = static_cast<signed char>(b.mac[i]);
        if (x != y)
            return x > y;
    }
    return false;
}

std::string search_device_key(const nvc_discovery_record &r) {
    // Only a whole MAC text (six pairs) names a device: the shorter texts made
    // from a reference such as "urn:camera-1" are shared by unrelated devices.
    const std::string mac(r.mac, strnlen(r.mac, sizeof r.mac));
    if (mac.size() == 17)
        return "mac " + mac;
    return "at " + std::string(r.address, strnlen(r.address, sizeof r.address)) + " [" +
           std::string(r.ipv6_address, strnlen(r.ipv6_address, sizeof r.ipv6_address)) + "]:" +
           std::to_string(r.port);
}

std::vector<nvc_discovery_record> search_unique(std::vector<nvc_discovery_record> records) {
    std::stable_sort(records.begin(), records.end(), search_done_order);
    std::vector<nvc_discovery_record> out;
    std::unordered_set<std::string> kept;
    for (const auto &r : records)
        if (kept.insert(search_device_key(r)).second)
            out.push_back(r);
    return out;
}

void fill_search_result(const nvc_discovery_record &r, search_result *out) {
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->address, r.address, sizeof out->address);
    out->port = r.port ? r.port : 80;
    std::strncpy(out->name, r.name, sizeof out->name);
    std::strncpy(out->hardware, r.hardware, sizeof out->hardware);
    std::strncpy(out->mac, r.mac, sizeof out->mac);
    out->one = 1;
    std::strncpy(out->manufacturer, r.manufacturer, sizeof out->manufacturer);
}

int search_done::add_result(const nvc_discovery_record *record, void *data) {
    auto *self = static_cast<std::shared_ptr<search_done> *>(data)->get();
    if (self->deliver.load()) {
        std::lock_guard<std::mutex> g(self->m_lock);
        std::string key = search_device_key(*record);
        if (self->m_devices.count(key))
            return 0;
        if (self->m_devices.size() >= k_max_search_devices) {
            if (!self->m_full_logged)
                std::printf("[onvif_client] discovery: more than %zu devices answered one search; the rest are "
                            "passed over\n", k_max_search_devices);
            self->m_full_logged = true;
            return 0;
        }
        self->m_devices.insert(std::move(key));
        self->m_results.push_back(*record);
    }
    return 0;
}

search_done::~search_done() {
    if (!deliver.load() || !m_callback)
        return;
    for (const auto &r : search_unique(std::move(m_results))) {
        search_result out;
        fill_search_result(r, &out);
        m_callback(&out, m_user);
    }
    m_callback(nullptr, m_user);
}

std::vector<std::string> local_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof text);
        out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

void nvc_search_start(search_handle_data *handle, const onvif_search_param *param) {
    auto done = std::make_shared<search_done>(param ? param->on_result : nullptr, param ? param->user_value : nullptr);
    const search_timeouts t = handle->timeouts;
    for (const std::string &address : local_ipv4_addresses()) {
        handle->probe_threads.emplace_back([address, done, t]() mutable {
            nvc_probe_param p{};
            nvc_copy(p.local_address, address.c_str());
            p.socket_timeout = static_cast<uint8_t>(t.socket_timeout & 0xff);
            p.search_window = static_cast<uint8_t>(t.search_window & 0xff);
            p.add_result = &search_done::add_result;
            nvc_discovery_record scratch{};
            const int r = NVC_discovery(&scratch, &p, &done, "test");
            if (r != 0)
                std::printf("[%s][%s]----->>>> Error: NVC_discovery return error! ret: %d\n", "nvc_api", "nvc_probe", r);
            done.reset();
        });
    }
    handle->completion = done;
    // From here the probe threads alone hold the search; the last one to end
    // delivers it (or this call, when there is no interface).
}

void nvc_search_stop(search_handle_data *handle) {
    for (auto &t : handle->probe_threads)
        if (t.joinable())
            t.join();
    handle->probe_threads.clear();
}

} // namespace yd_onvifs
