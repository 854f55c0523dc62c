#pragma once
// Start-up and shut-down of the cloud library and its small process-wide
// operations (version, log level, application notices). The exported
// functions forward to these.

#include <cstdint>

#include "yd_cloud_client.h"

namespace yd_cloud {

constexpr const char *k_sdk_version = "pro_5.0.0";

// Result codes used here.
constexpr int32_t k_err_failed = -1;
constexpr int32_t k_err_bad_json = -3;
constexpr int32_t k_err_bad_param = -8;
constexpr int32_t k_err_buffer_small = -10;

// 0, -3 when the configuration does not parse, -1 when the library is
// already initialised (a second start is refused; nothing changes).
int32_t client_init(const yd_cloud_init_param *param);
// 0, -3 when the given text does not parse. Without a successful init it
// does nothing and returns 0.
int32_t client_uninit(const yd_cloud_init_param *param);
int32_t sdk_version(char *buffer, int32_t length);
int32_t set_log_level(const char *json);
bool client_initialised();

// The complex punching time read from the cache directory's
// "cache_config.txt" at start-up, in 100-nanosecond units (0 when none); the
// P2P settings take it from here.
int64_t cached_complex_stun_time();

// How long shut-down waits for the pools' pending work before it stops
// their loops (a live handle or timer must not hang the caller).
void set_uninit_grace_ms(int ms);
// How many loops the last shut-down had to stop.
int last_uninit_forced();

} // namespace yd_cloud
