#pragma once
// Cloud server discovery results: per IoT host and app name the region file
// (country codes by area), per area and country code the route list (server
// addresses), each mirrored as a file in the cache directory so that a
// restart connects without any HTTPS request. Route lists refresh in the
// background and tell their listeners when the addresses change.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace yd_cloud {

class session_https;

// Told (from any thread) that a route list it uses has new addresses.
class addr_listener {
public:
    virtual ~addr_listener() = default;
    virtual void addr_changed() = 0;
};

// A part of a cache file name that came from outside (an area code from
// the region file, a country code, a host, an app name) must not lead out
// of the cache folder or break the name's own separators.
bool cache_name_part_ok(const std::string &s, const char *forbidden);

class domain_search_second : public std::enable_shared_from_this<domain_search_second> {
public:
    domain_search_second(std::string host, std::string app, std::string area, std::string country);

    bool init_cache(const char *data, size_t size, bool locked, bool from_cache);
    boost::asio::ip::tcp::endpoint get_one();
    void add_listener(const std::shared_ptr<addr_listener> &l);
    void reset();
    void disable();

    std::vector<boost::asio::ip::tcp::endpoint> endpoints() const;
    bool from_cache() const;
    bool refresh_in_flight() const;

private:
    void start_conn(bool stop_old); // with m_mutex held

    bool m_enabled = true;
    std::string m_host, m_app, m_area, m_country;
    std::mutex m_listener_mutex;
    std::map<const void *, std::weak_ptr<addr_listener>> m_listeners;
    mutable std::recursive_mutex m_mutex;
    std::vector<boost::asio::ip::tcp::endpoint> m_endpoints;
    size_t m_cursor = 0;
    std::shared_ptr<session_https> m_refresh;
    uint64_t m_last_refresh_start = 0;
    bool m_refresh_started = false; // the clock may start at 0 (tests)
    bool m_from_cache = false;
};

class domain_search_first {
public:
    domain_search_first(std::string host, std::string app) : m_host(std::move(host)), m_app(std::move(app)) {}

    bool init_cache(const char *data, size_t size, int64_t time, bool from_cache);
    bool init_second(const std::string &area, const std::string &country, const char *data, size_t size,
                     bool from_cache);
    void reset_second(const std::string &area, const std::string &country);
    std::pair<std::string, bool> area_of(const std::string &country) const;
    std::shared_ptr<domain_search_second> second(const std::string &area, const std::string &country) const;
    std::shared_ptr<domain_search_second> get_or_make_second(const std::string &area, const std::string &country);
    std::vector<std::shared_ptr<domain_search_second>> take_seconds();
    uint32_t refresh_time() const { return m_refresh_time; }

private:
    std::string m_host, m_app;
    uint32_t m_refresh_time = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::set<std::string>> m_areas;
    std::map<std::string, std::shared_ptr<domain_search_second>> m_seconds;
    bool m_expired = false;
};

class domain_search {
public:
    static domain_search &instance();

    void add(const std::string &host, const std::string &app, const std::string &area, const std::string &country,
             const std::shared_ptr<addr_listener> &listener);
    std::pair<std::string, bool> get_area_code(const std::string &host, const std::string &app,
                                               const std::string &country);
    std::shared_ptr<domain_search_first> find(const std::string &host, const std::string &app);
    bool init_first(const std::string &host, const std::string &app, const char *data, size_t size, int64_t time,
                    bool from_cache);
    bool init_second(const std::string &host, const std::string &app, const std::string &area,
                     const std::string &country, const char *data, size_t size, bool from_cache);
    boost::asio::ip::tcp::endpoint get_endpoint(const std::string &host, const std::string &app,
                                                const std::string &area, const std::string &country);
    void read_from_cache_file();
    void clear();

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<domain_search_first>> m_firsts;
};

void write_to_cache_file(const std::string &host, const std::string &app, const std::string &area,
                         const std::string &country, const char *data, size_t size, int64_t time);

// The P2P settings' complex punching time read from "cache_config.txt" at
// start-up, in 100-nanosecond units (0 when none).
int64_t read_cache_config_time();

} // namespace yd_cloud
