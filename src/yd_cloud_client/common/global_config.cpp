/*
 * Holds the process-wide lookup tables: which request paths exist and whether each carries the
 * auth flag, the numbers behind cipher, encoding and play mode names, the local IP and the
 * countries already announced. The constructor feeds the built-in requests through register_msg,
 * the same JSON route that later additions take, so both obey the same row checks. Requests,
 * settings and countries each have a mutex of their own, and no method here holds two of them. The
 * name tables are filled in the constructor and looked up without a lock.
 */
#include "global_config.h"

#include "json_util.h"
#include <memory>
#include "ydjson.h"

namespace yd_cloud {

namespace {

// Path and auth flag; the constructor looks at the flag's first character only, '1' meaning true.
// Thus "/usr/reg" is stored with false and "/usr/logout" with true.
const char *const k_builtin_requests[][2] = {
    {"/iot/p2p/log", "1"}, {"/usr/trust_terminal", "1"}, {"/usr/pwd_unlock", "1"}, {"/usr/set_name", "1"},
    {"/usr/set_mfa", "1"}, {"/usr/logout", "1"}, {"/usr/change_pwd", "1"}, {"/usr/get_terminals", "1"},
    {"/usr/set_terminal_name", "1"}, {"/usr/del_terminal", "1"}, {"/usr/add_dev", "1"}, {"/usr/del_dev", "1"},
    {"/dev/del_uid", "1"}, {"/usr/share_dev", "1"}, {"/usr/cancel_share_dev", "1"},
    {"/usr/accepd_share_dev", "1"}, {"/usr/set_dev_name", "1"}, {"/usr/set_dev_right", "1"},
    {"/usr/get_dev_friends", "1"}, {"/usr/send_email", "0"}, {"/usr/reg", "0"}, {"/usr/forget_pwd", "0"},
    {"/usr/auth_pwd", "0"}, {"/usr/auth_code", "0"}, {"/usr/auth_token", "0"}, {"/dev/auth_add", "0"},
    {"/dev/auth", "0"}, {"/dev/normal", "1"}, {"/usr/get_share_devices", "1"}, {"/iot/p2p", "1"},
    {"/usr/dev_sort", "1"}, {"/usr/set_friend_nickname", "1"}, {"/usr/nch_accept_share_dev", "1"},
    {"/usr/cancel_sharing_dev", "1"}, {"/iot/p2p/relay", "1"}, {"/iot/p2p/punch", "1"},
    {"/iot/p2p/relay/log", "1"}, {"/iot/p2p/punch/log", "1"}, {"/usr/nch_get_share_devices", "1"},
    {"/usr/nch_set_usr_right", "1"}, {"/usr/get_cloud_storage_msg", "1"}, {"/usr/get_presigned_url", "1"},
    {"/usr/get_msg_index", "1"},
};


} // namespace

global_config &global_config::instance()
{
    // Built on the first call; C++ makes concurrent first callers wait until the constructor is
    // done.
    static global_config cfg;
    return cfg;
}

global_config::global_config()
{
    Json::Value rows(Json::arrayValue);
    for (const auto &r : k_builtin_requests) {
        Json::Value row;
        row["msg"] = r[0];
        row["auth"] = r[1][0] == '1';
        rows.append(row);
    }
    register_msg(Json::writeString(Json::StreamWriterBuilder(), rows).c_str());
    m_ciphers.emplace("AES-128-CBC", 1);
    m_ciphers.emplace("AES-256-CBC", 2);
    m_encodings.emplace("gzip", 1);
    // Several names may share a number: "2 times faster" and "fast2" both give 8, "1 times
    // reverse" and "reverse" both give 12. A number therefore doesn't lead back to a single name.
    static const std::pair<const char *, int> modes[] = {
        {"normal", 1}, {"pause", 2}, {"single frame", 3}, {"16 times slower", 4}, {"8 times slower", 5},
        {"4 times slower", 6}, {"2 times slower", 7}, {"2 times faster", 8}, {"4 times faster", 9},
        {"8 times faster", 10}, {"16 times faster", 11}, {"1 times reverse", 12}, {"2 times reverse", 13},
        {"4 times reverse", 14}, {"8 times reverse", 15}, {"16 times reverse", 16}, {"fast2", 8},
        {"fast4", 9}, {"fast8", 10}, {"fast16", 11}, {"reverse", 12}, {"reverse2", 13}, {"reverse4", 14},
        {"reverse8", 15}, {"reverse16", 16}};
    for (const auto &m : modes)
        m_play_modes.emplace(m.first, m.second);
}

// Returns -3 when the text doesn't parse and 0 otherwise, even if rows were skipped, so 0 doesn't
// prove that a given row was stored.
int global_config::register_msg(const char *json)
{
    Json::Value root;
    if (!parse_json(json, &root))
        return -3;
    if (!root.isArray())
        return 0; // parses but holds no rows
    // Taken after parsing and held over the whole loop, so a concurrent find_request sees the
    // table either before or after the batch, never halfway through.
    std::lock_guard<std::mutex> lock(m_request_mutex);
    for (const auto &el : root) {
        if (!el.isObject() || !el.isMember("msg") || !el.isMember("auth"))
            continue;
        const Json::Value &m = el["msg"];
        const Json::Value &a = el["auth"];
        // Booleans need their own test because jsoncpp doesn't count them as integral. It does
        // count a real without a fraction, so 1.0 passes while 1.5 and "1" are skipped.
        if (!m.isString() || !(a.isBool() || a.isIntegral()))
            continue; // other types: skipped rather than converted
        const std::string url = ydjson::text_or(m);
        if (url.empty())
            continue;
        // Overwrites: the last row for a path wins, within one array as well as across calls, so a
        // later registration can change a built-in flag.
        m_requests[url] = ydjson::flag_or(a);
    }
    return 0;
}

// Matches the whole path, not a prefix. The auth pointer may be null when only existence matters,
// and its target stays untouched when the path is unknown.
bool global_config::find_request(const std::string &url, bool *auth) const
{
    std::lock_guard<std::mutex> lock(m_request_mutex);
    auto it = m_requests.find(url);
    if (it == m_requests.end())
        return false;
    if (auth)
        *auth = it->second;
    return true;
}

size_t global_config::request_count() const
{
    std::lock_guard<std::mutex> lock(m_request_mutex);
    return m_requests.size();
}

void global_config::set_local_ip(const std::string &ip)
{
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    m_local_ip = ip;
}

std::string global_config::local_ip() const
{
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    // Returned by value, copied while the lock is held, so the caller's string is unaffected by a
    // later set_local_ip.
    return m_local_ip;
}

bool global_config::country_announced(const std::string &code) const
{
    std::lock_guard<std::mutex> lock(m_country_mutex);
    // Uses find rather than the index operator, so asking about an unknown code adds no entry.
    auto it = m_countries.find(code);
    return it != m_countries.end() && it->second;
}

void global_config::mark_country_announced(const std::string &code)
{
    std::lock_guard<std::mutex> lock(m_country_mutex);
    m_countries[code] = true;
}

void global_config::reset_countries()
{
    std::lock_guard<std::mutex> lock(m_country_mutex);
    m_countries.clear();
}

// Gives -1 for an unknown name; the numbers registered above start at 1, so the two can't be
// confused. Names must match exactly, including case: "gzip" gives 1, "GZIP" gives -1.
static int lookup(const std::map<std::string, int32_t> &m, const std::string &name)
{
    auto it = m.find(name);
    return it == m.end() ? -1 : it->second;
}

int global_config::play_mode(const std::string &name) const { return lookup(m_play_modes, name); }
int global_config::cipher(const std::string &name) const { return lookup(m_ciphers, name); }
int global_config::encoding(const std::string &name) const { return lookup(m_encodings, name); }

} // namespace yd_cloud
