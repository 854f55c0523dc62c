#include "domain_search.h"

#include <limits>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "json_util.h"
#include <openssl/rand.h>

#include "clock.h"
#include "global_config.h"
#include "io_pool.h"
#include "log.h"
#include "session_https.h"
#include "ydjson.h"

namespace yd_cloud {

using tcp = boost::asio::ip::tcp;

namespace {


std::string region_key(const std::string &a, const std::string &b)
{
    return fmt::format("{}-{}", a, b);
}

std::mt19937 seeded_generator()
{
    uint32_t seed = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char *>(&seed), sizeof seed) != 1)
        seed = uint32_t(clock::instance()->steady_ms());
    return std::mt19937(seed);
}

// Reads at most `cap` bytes of a file; -1 when it cannot be opened.
long read_small_file(const std::string &path, char *buf, size_t cap)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    const size_t n = std::fread(buf, 1, cap, f);
    std::fclose(f);
    return long(n);
}

std::vector<std::string> list_regular_files(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.size() > 255 || dir.size() + 1 + name.size() >= 260)
            continue;
        struct stat st {};
        if (stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool parse_time(const std::string &s, int64_t *out)
{
    if (s.empty() || s.size() > 19)
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    // A name from the cache folder is outside input: a time that does not
    // fit 64 bits is refused, never thrown out of the library's start.
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    *out = v;
    return true;
}

} // namespace

bool cache_name_part_ok(const std::string &s, const char *forbidden)
{
    if (s.empty() || s.find("..") != std::string::npos)
        return false;
    for (char c : s) {
        if (c == '/' || c == '\\' || c == '\0' || (unsigned char)c < 0x20)
            return false;
        for (const char *f = forbidden; f && *f; ++f)
            if (c == *f)
                return false;
    }
    return true;
}

// ---------------------------------------------------------------- second

domain_search_second::domain_search_second(std::string host, std::string app, std::string area, std::string country)
    : m_host(std::move(host)), m_app(std::move(app)), m_area(std::move(area)), m_country(std::move(country))
{
}

bool domain_search_second::init_cache(const char *data, size_t size, bool locked, bool from_cache)
{
    Json::Value root;
    if (!parse_json(data, size, &root) || !root.isObject()) {
        YDC_ERROR(net, "<domain_search>, init_but_parse_json_failed");
        return false;
    }
    std::vector<tcp::endpoint> eps;
    const Json::Value &list = root["ip_list"];
    const Json::Value &port = root["port"];
    if (list.isArray() && (port.isUInt() || port.isUInt64()) && (ydjson::int_or<uint64_t>(port, 0u) & 0xFFFF) != 0) {
        const uint16_t p = uint16_t(ydjson::int_or<uint64_t>(port, 0u) & 0xFFFF);
        for (const auto &ip : list) {
            if (!ip.isString() || ydjson::text_or(ip).empty())
                continue;
            boost::system::error_code ec;
            auto addr = boost::asio::ip::make_address(ydjson::text_or(ip), ec);
            if (ec)
                continue; // host names are not resolved here
            eps.emplace_back(addr, p);
        }
    }
    if (eps.empty()) {
        YDC_ERROR(net, "<domain_search>, init_but_ip_list_is_empty");
        return false;
    }
    std::unique_lock<std::recursive_mutex> lock(m_mutex, std::defer_lock);
    if (!locked)
        lock.lock();
    if (eps.size() == m_endpoints.size()) {
        auto a = eps, b = m_endpoints;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a == b)
            return true;
    }
    m_endpoints = std::move(eps);
    m_cursor = 0;
    auto gen = seeded_generator();
    std::shuffle(m_endpoints.begin(), m_endpoints.end(), gen);
    if (from_cache) {
        m_from_cache = true;
    } else {
        write_to_cache_file(m_host, m_app, m_area, m_country, data, size, 0);
        std::vector<std::shared_ptr<addr_listener>> alive;
        {
            std::lock_guard<std::mutex> ll(m_listener_mutex);
            for (auto &kv : m_listeners)
                if (auto l = kv.second.lock())
                    alive.push_back(l);
        }
        for (auto &l : alive)
            l->addr_changed();
    }
    return true;
}

tcp::endpoint domain_search_second::get_one()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_endpoints.empty()) {
        YDC_WARN(net, "<domain_search>, get_one_is_empty");
        return tcp::endpoint(tcp::v4(), 0);
    }
    if (m_cursor >= m_endpoints.size())
        m_cursor = 0;
    if (!m_refresh && m_enabled && (m_cursor + 1 == m_endpoints.size() || m_from_cache))
        start_conn(true);
    return m_endpoints[m_cursor++];
}

void domain_search_second::start_conn(bool stop_old)
{
    const uint64_t now = clock::instance()->steady_ms();
    if (m_refresh_started && now - m_last_refresh_start < 1000)
        return;
    if (!net_pool().running())
        return; // no io threads: nothing could carry the request
    auto https = std::make_shared<session_https>(net_pool().next());
    auto old = std::move(m_refresh);
    m_refresh = https;
    if (stop_old && old)
        old->stop();
    if (m_host.empty() || m_app.empty() || m_area.empty() || m_country.empty())
        return;
    m_last_refresh_start = now;
    m_refresh_started = true;
    std::weak_ptr<domain_search_second> weak = shared_from_this();
    https->get(fmt::format("route{}.{}", m_area, m_host), fmt::format("/{}/{}", m_country, m_app),
               [weak](const std::shared_ptr<session_https> &client, int code, std::string_view text) {
                   auto me = weak.lock();
                   if (!me)
                       return;
                   std::lock_guard<std::recursive_mutex> lock(me->m_mutex);
                   bool valid = false;
                   if (client == me->m_refresh) {
                       client->stop();
                       me->m_refresh.reset();
                       if (code == 200 && !text.empty()) {
                           valid = me->init_cache(text.data(), text.size(), true, false);
                           if (valid)
                               me->m_from_cache = false;
                           else if (me->m_enabled)
                               me->start_conn(false);
                       }
                   }
                   YDC_INFO(net, "<domain_search>, valid:{}, ret:{}", valid, code == 200 ? std::string("success")
                                                                                          : std::string(text));
               });
}

void domain_search_second::add_listener(const std::shared_ptr<addr_listener> &l)
{
    std::lock_guard<std::mutex> lock(m_listener_mutex);
    m_listeners.emplace(l.get(), l);
}

void domain_search_second::reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cursor = 0;
    m_last_refresh_start = 0;
    m_refresh_started = false;
    m_from_cache = true;
}

void domain_search_second::disable()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_enabled = false;
    if (m_refresh)
        m_refresh->stop();
    m_refresh.reset();
}

std::vector<tcp::endpoint> domain_search_second::endpoints() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_endpoints;
}

bool domain_search_second::from_cache() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_from_cache;
}

bool domain_search_second::refresh_in_flight() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return bool(m_refresh);
}

// ---------------------------------------------------------------- first

bool domain_search_first::init_cache(const char *data, size_t size, int64_t time, bool from_cache)
{
    Json::Value root;
    if (!parse_json(data, size, &root) || !root.isObject() || !root.isMember("refresh_time"))
        return false;
    const Json::Value &rt = root["refresh_time"];
    if (!rt.isUInt() && !rt.isUInt64())
        return false;
    const uint32_t refresh = uint32_t(ydjson::int_or<uint64_t>(rt, 0u));
    bool expired = false;
    if (from_cache) {
        const int64_t now = clock::instance()->system_s();
        expired = time < now && int64_t(refresh) * 3600 < now - time;
    }
    std::map<std::string, std::set<std::string>> areas;
    for (const auto &name : root.getMemberNames()) {
        const Json::Value &v = root[name];
        if (!v.isArray())
            continue;
        // An area code becomes part of a cache file name: refuse any that
        // could leave the folder or break the name's separators.
        if (!cache_name_part_ok(name, ".-")) {
            YDC_WARN(net, "<domain_search>, area_code_refused:{}", name);
            continue;
        }
        std::set<std::string> countries;
        for (const auto &c : v)
            if (c.isString())
                countries.insert(ydjson::text_or(c));
        areas.emplace(name, std::move(countries));
    }
    if (areas.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refresh_time = refresh;
    m_areas = std::move(areas);
    if (!from_cache) {
        write_to_cache_file(m_host, m_app, "", "", data, size, time);
        expired = false;
    }
    m_expired = expired;
    return true;
}

std::shared_ptr<domain_search_second> domain_search_first::second(const std::string &area,
                                                                  const std::string &country) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seconds.find(region_key(area, country));
    return it == m_seconds.end() ? nullptr : it->second;
}

std::shared_ptr<domain_search_second> domain_search_first::get_or_make_second(const std::string &area,
                                                                              const std::string &country)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto &slot = m_seconds[region_key(area, country)];
    if (!slot)
        slot = std::make_shared<domain_search_second>(m_host, m_app, area, country);
    return slot;
}

bool domain_search_first::init_second(const std::string &area, const std::string &country, const char *data,
                                      size_t size, bool from_cache)
{
    return get_or_make_second(area, country)->init_cache(data, size, false, from_cache);
}

void domain_search_first::reset_second(const std::string &area, const std::string &country)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seconds.find(region_key(area, country));
    if (it != m_seconds.end())
        it->second->reset();
}

std::pair<std::string, bool> domain_search_first::area_of(const std::string &country) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &a : m_areas)
        if (a.second.count(country))
            return {a.first, m_expired};
    return {std::string(), m_expired};
}

std::vector<std::shared_ptr<domain_search_second>> domain_search_first::take_seconds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<domain_search_second>> out;
    for (auto &kv : m_seconds)
        out.push_back(kv.second);
    m_seconds.clear();
    return out;
}

// ---------------------------------------------------------------- registry

domain_search &domain_search::instance()
{
    static domain_search ds;
    return ds;
}

void domain_search::add(const std::string &host, const std::string &app, const std::string &area,
                        const std::string &country, const std::shared_ptr<addr_listener> &listener)
{
    std::shared_ptr<domain_search_first> first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto &slot = m_firsts[region_key(host, app)];
        if (!slot)
            slot = std::make_shared<domain_search_first>(host, app);
        first = slot;
    }
    if (listener)
        if (auto second = first->second(area, country))
            second->add_listener(listener);
}

std::pair<std::string, bool> domain_search::get_area_code(const std::string &host, const std::string &app,
                                                          const std::string &country)
{
    auto first = find(host, app);
    if (!first)
        return {std::string(), false};
    return first->area_of(country);
}

std::shared_ptr<domain_search_first> domain_search::find(const std::string &host, const std::string &app)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_firsts.find(region_key(host, app));
    return it == m_firsts.end() ? nullptr : it->second;
}

bool domain_search::init_first(const std::string &host, const std::string &app, const char *data, size_t size,
                               int64_t time, bool from_cache)
{
    auto first = find(host, app);
    return first && first->init_cache(data, size, time, from_cache);
}

bool domain_search::init_second(const std::string &host, const std::string &app, const std::string &area,
                                const std::string &country, const char *data, size_t size, bool from_cache)
{
    auto first = find(host, app);
    return first && first->init_second(area, country, data, size, from_cache);
}

tcp::endpoint domain_search::get_endpoint(const std::string &host, const std::string &app, const std::string &area,
                                          const std::string &country)
{
    auto first = find(host, app);
    auto second = first ? first->second(area, country) : nullptr;
    if (!second)
        return tcp::endpoint(tcp::v4(), 0);
    return second->get_one();
}

void domain_search::clear()
{
    std::vector<std::shared_ptr<domain_search_first>> firsts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &kv : m_firsts)
            firsts.push_back(kv.second);
        m_firsts.clear();
    }
    for (auto &f : firsts)
        for (auto &s : f->take_seconds())
            s->disable();
}

void domain_search::read_from_cache_file()
{
    const std::string dir = global_config::instance().cache_directory;
    if (dir.empty())
        return;
    // First pass: of several region files for one host and app name keep
    // the newest.
    std::map<std::string, std::pair<int64_t, std::string>> newest;
    for (const auto &name : list_regular_files(dir)) {
        if (name.size() <= 4 || name.compare(0, 3, "+0+") != 0)
            continue;
        const size_t dot = name.find('.', 3);
        if (dot == std::string::npos)
            continue;
        int64_t t = 0;
        if (!parse_time(name.substr(3, dot - 3), &t))
            continue; // left alone: not a name this library writes
        const std::string key = name.substr(dot + 1);
        auto it = newest.find(key);
        if (it == newest.end()) {
            newest.emplace(key, std::make_pair(t, name));
        } else if (t > it->second.first) {
            ::unlink((dir + "/" + it->second.second).c_str());
            it->second = {t, name};
        } else {
            ::unlink((dir + "/" + name).c_str());
        }
    }
    // Second pass: load what is left.
    std::vector<char> buf(4096);
    for (const auto &name : list_regular_files(dir)) {
        if (name.size() <= 4)
            continue;
        const bool region = name.compare(0, 3, "+0+") == 0;
        const bool route = name.compare(0, 3, "+1+") == 0;
        if (!region && !route)
            continue;
        const size_t last = name.rfind('.');
        if (last == std::string::npos || last < 3)
            continue;
        const std::string path = dir + "/" + name;
        const long n = read_small_file(path, buf.data(), buf.size());
        if (n < 1 || n > 4095)
            continue;
        const std::string app = name.substr(last + 1);
        const std::string rest = name.substr(3, last - 3);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string first_part = rest.substr(0, dot);
        const std::string host = rest.substr(dot + 1);
        if (region) {
            int64_t t = 0;
            if (!parse_time(first_part, &t))
                continue;
            add(host, app, "", "", nullptr);
            auto first = find(host, app);
            if (first && first->init_cache(buf.data(), size_t(n), t, true))
                YDC_INFO(net, "<domain_search>, read_from_cache_first, ip:{}, app_name:{}", host, app);
            else
                ::unlink(path.c_str());
        } else {
            const size_t dash = first_part.find('-');
            if (dash == std::string::npos)
                continue;
            const std::string area = first_part.substr(0, dash);
            const std::string country = first_part.substr(dash + 1);
            add(host, app, area, country, nullptr);
            auto first = find(host, app);
            if (first && first->init_second(area, country, buf.data(), size_t(n), true)) {
                YDC_INFO(net, "<domain_search>, read_from_cache_second, ip:{}, app_name:{}", host, app);
            } else {
                ::unlink(path.c_str());
                if (first)
                    first->reset_second(area, country);
            }
        }
    }
}

void write_to_cache_file(const std::string &host, const std::string &app, const std::string &area,
                         const std::string &country, const char *data, size_t size, int64_t time)
{
    const std::string dir = global_config::instance().cache_directory;
    if (dir.empty() || host.empty() || app.empty() || !data || size == 0)
        return;
    if (area.empty() != country.empty())
        return;
    // Every part must keep the file inside the cache folder and keep the
    // name splittable when it is read back.
    if (!cache_name_part_ok(host, nullptr) || !cache_name_part_ok(app, ".") ||
        (!area.empty() && (!cache_name_part_ok(area, ".-") || !cache_name_part_ok(country, "."))))
        return;
    const std::string name = area.empty() ? fmt::format("+0+{}.{}.{}", time, host, app)
                                          : fmt::format("+1+{}-{}.{}.{}", area, country, host, app);
    const std::string path = dir + "/" + name;
    ::unlink(path.c_str());
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    YDC_INFO(net, "<domain_search>, write_to_cache, ip:{}, app_name:{}", host, app);
}

int64_t read_cache_config_time()
{
    const std::string dir = global_config::instance().cache_directory;
    if (dir.empty())
        return 0;
    char buf[1024];
    const long n = read_small_file(dir + "/cache_config.txt", buf, sizeof buf);
    if (n < 1 || n > 1023)
        return 0;
    Json::Value root;
    if (!parse_json(buf, size_t(n), &root) || !root.isObject())
        return 0;
    const Json::Value &t = root["complex_stun_time"];
    if (!t.isInt64() && !t.isUInt64())
        return 0;
    // Seconds whose count of 100 ns does not fit 64 bits are refused rather
    // than wrapped into a time of some other century.
    constexpr int64_t k_units = 10000000;
    constexpr int64_t k_limit = std::numeric_limits<int64_t>::max() / k_units;
    return ydjson::int_or<int64_t>(t, 0, -k_limit, k_limit) * k_units;
}

} // namespace yd_cloud
