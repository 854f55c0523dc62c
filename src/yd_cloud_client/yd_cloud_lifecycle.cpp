/*
 * Brings the library up and down under one mutex. Start-up reads the JSON settings into locals and
 * the shared configuration, starts the log first so that later steps can write to it, loads the
 * cached values, then starts the three pools and hands one loop of the P2P pool to the P2P helper.
 * Shut-down clears the search results and device keys, stops the pools within the grace time and
 * releases the log after them. The initialised flag ties the two together: it refuses a second
 * start and turns a shut-down without a start into a no-op.
 */
#include "yd_cloud_lifecycle.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "json_util.h"

#include "domain_search.h"
#include "global_config.h"
#include "io_pool.h"
#include "log.h"
#include "session_p2p_util.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

std::mutex g_life_mutex;
bool g_initialised = false;
// Atomic because the setter stores it without taking the mutex; shut-down reads it once, so its
// three pools get the same value.
std::atomic<int> g_grace_ms{3000};
int g_forced = 0;
int64_t g_complex_stun_time = 0;


std::string text_of(const Json::Value &obj, const char *key)
{
    return ydjson::text_or(ydjson::at(obj, key));
}

// Reads a number leniently: a fraction is cut toward zero (3.9 gives 3), true gives 1, and a
// string, null or missing key gives def.
int64_t int_of(const Json::Value &obj, const char *key, int64_t def)
{
    const Json::Value &v = ydjson::at(obj, key);
    if (v.isIntegral())
        return ydjson::int_or<int64_t>(v, def);
    // The bounds keep the cast to an integer defined for huge values.
    if (v.isDouble() && v.asDouble() > -2e9 && v.asDouble() < 2e9)
        return int64_t(v.asDouble());
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    return def;
}

} // namespace

void set_uninit_grace_ms(int ms) { g_grace_ms.store(ms); }
int64_t cached_complex_stun_time()
{
    std::lock_guard<std::mutex> lock(g_life_mutex);
    return g_complex_stun_time;
}
int last_uninit_forced() { return g_forced; }

bool client_initialised()
{
    std::lock_guard<std::mutex> lock(g_life_mutex);
    return g_initialised;
}

int32_t client_init(const yd_cloud_init_param *param)
{
    std::lock_guard<std::mutex> lock(g_life_mutex);
    if (g_initialised) {
        YDC_WARN(none, "<yd_cloud_client_init> refused: already initialised");
        return k_err_failed;
    }
    std::string log_dir, level;
    int64_t file_size = 20, file_number = 3;
    std::string cache_dir;
    auto &cfg = global_config::instance();
    if (param && param->json) {
        Json::Value root;
        // A parse failure returns before any setting is stored or thread started, so the caller
        // can try again.
        if (!parse_json(param->json, &root))
            return k_err_bad_json;
        log_dir = text_of(root, "log directory");
        if (log_dir.empty())
            log_dir = text_of(root, "log_directory");
        level = text_of(root, "log_level");
        if (level.empty())
            level = "info";
        const int64_t fd = int_of(root, "max_fd_number", -1);
        // 0 and values outside 32 bits become -1, the same as a missing key.
        cfg.max_fd_number = (fd == 0 || fd < INT32_MIN || fd > INT32_MAX) ? -1 : int32_t(fd);
        file_size = int_of(root, "log_file_size", 20);
        if (file_size <= 0 || file_size > 2047)
            file_size = 20; // 0 means the default; the byte count must fit 32 bits
        file_number = int_of(root, "log_file_number", 3);
        if (file_number <= 0 || file_number > 1000)
            file_number = 3;
        cache_dir = text_of(root, "cache_directory");
        // The three entries are taken together or not at all. The object test comes first because
        // looking up a name in an array or plain value is an error in JsonCpp.
        if (root.isObject() && root["yd_audio_aec_model1_file"].isString() &&
            root["yd_audio_aec_model2_file"].isString() && root["yd_audio_aec_model_key"].isString()) {
            cfg.aec_model1_file = ydjson::text_or(ydjson::at(root, "yd_audio_aec_model1_file"));
            cfg.aec_model2_file = ydjson::text_or(ydjson::at(root, "yd_audio_aec_model2_file"));
            cfg.aec_model_key = ydjson::text_or(ydjson::at(root, "yd_audio_aec_model_key"));
        }
    }
    cfg.log_directory = log_dir;
    log::start(log::instance(), log_dir.empty() ? std::string() : log_dir + "/yd_cloud_client_log.txt",
               int(file_size), int(file_number));
    log::set_level(log::instance(), level);
    cfg.cache_directory = cache_dir;
    // Reset first, so that a restart without a cache directory does not keep the time of the
    // previous run.
    g_complex_stun_time = 0;
    if (!cache_dir.empty()) {
        domain_search::instance().read_from_cache_file();
        g_complex_stun_time = read_cache_config_time();
    }
    complex_stun_time_holder::instance().set(g_complex_stun_time);
    net_pool().start();
    play_pool().start();
    p2p_pool().start();
    // Needs a loop from the P2P pool, so that pool must be running by now.
    p2p_util::instance().start(p2p_pool().next());
    g_initialised = true;
    YDC_INFO(none, "<yd_cloud_client_init> ret:{}, version:{}, {}", 0, k_sdk_version, "unknown");
    return 0;
}

int32_t client_uninit(const yd_cloud_init_param *param)
{
    std::lock_guard<std::mutex> lock(g_life_mutex);
    YDC_INFO(none, "<yd_cloud_client_uninit> ret:{}", 0);
    // The text is only checked for syntax. A bad one returns here with the library still running.
    if (param && param->json) {
        Json::Value root;
        if (!parse_json(param->json, &root))
            return k_err_bad_json;
    }
    if (!g_initialised)
        return 0;
    domain_search::instance().clear();
    // Device keys do not outlive the library.
    p2p_util::instance().clear();
    const int grace = g_grace_ms.load();
    // Sums the loops that had to be stopped: 1, 0 and 2 give 3.
    g_forced = net_pool().stop(grace) + play_pool().stop(grace) + p2p_pool().stop(grace);
    log::release(log::instance());
    g_initialised = false;
    return 0;
}

int32_t sdk_version(char *buffer, int32_t length)
{
    if (!buffer || length <= 0)
        return k_err_bad_param; // negative lengths are refused like 0
    std::memset(buffer, 0, size_t(length));
    // The version has 9 characters and needs a tenth byte for the terminator, which the memset has
    // already written. A shorter buffer comes back zeroed.
    if (length < 10)
        return k_err_buffer_small;
    std::memcpy(buffer, k_sdk_version, 9);
    return 0;
}

int32_t set_log_level(const char *json)
{
    if (!json)
        return 0;
    Json::Value root;
    if (!parse_json(json, &root))
        return k_err_bad_json;
    log::set_level(log::instance(), text_of(root, "log_level"));
    return 0;
}

} // namespace yd_cloud
