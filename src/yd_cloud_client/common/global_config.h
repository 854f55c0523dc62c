#pragma once
// Process-wide settings of the cloud library: configuration values, the
// request table of the IoT manager, the name tables, and small shared states
// each under its own mutex.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace yd_cloud {

class global_config {
public:
    static global_config &instance();

    // Adds or updates request-table rows from a JSON array of
    // {"msg": path, "auth": bool}; 0, or -3 for a null or unparsable text.
    int register_msg(const char *json);
    // The URL's entry: found, and its auth flag.
    bool find_request(const std::string &url, bool *auth) const;
    size_t request_count() const;

    void set_local_ip(const std::string &ip);
    std::string local_ip() const;

    bool country_announced(const std::string &code) const;
    void mark_country_announced(const std::string &code);
    void reset_countries(); // library shut-down: a new start announces again

    // Lookups in the name tables; -1 when the name is unknown.
    int play_mode(const std::string &name) const;
    int cipher(const std::string &name) const;
    int encoding(const std::string &name) const;

    // Written by init before the library's threads run, read afterwards.
    std::string log_directory;
    int32_t max_fd_number = -1;
    std::string cache_directory;
    std::string aec_model1_file, aec_model2_file, aec_model_key;

    mutable std::mutex port_tokens_mutex;
    std::set<uint64_t> port_tokens;

private:
    global_config();

    mutable std::mutex m_request_mutex;
    std::map<std::string, bool> m_requests;
    std::map<std::string, int32_t> m_play_modes, m_ciphers, m_encodings;
    mutable std::mutex m_settings_mutex;
    std::string m_local_ip;
    mutable std::mutex m_country_mutex;
    std::map<std::string, bool> m_countries;
};

} // namespace yd_cloud
