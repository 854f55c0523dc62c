#pragma once
// Parameter record calls and the device log search of the network SDK
// stand-in. A device keeps each settings page as fixed-layout records under
// a ParamType code and its own log as fixed-size entries; both travel over
// the device's control link (tools/devsim/PROTOCOL.md, "Parameter records"
// and "Device log"). Callbacks run on the caller's thread, before the call
// returns.

#include "ydnet.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- device log search ------------------------------------------------------

// A time of the device log: byte 0 unused (0 in queries).
struct LogTime {
    uint8_t unused;
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;
    uint8_t month;
    uint16_t year;
};
static_assert(sizeof(LogTime) == 8, "log time is 8 bytes");

struct LogQuery {
    LogTime start;                        // 0
    LogTime end;                          // 8
    int32_t mainType;                     // 16: 255 every type
    int16_t subType;                      // 20
    uint8_t zero[2];                      // 22
};
static_assert(sizeof(LogQuery) == 24, "log query is 24 bytes");
static_assert(offsetof(LogQuery, mainType) == 16, "log query layout");
static_assert(offsetof(LogQuery, subType) == 20, "log query layout");

// `data`: int32 entry count, int32 entry size, then the entries; valid only
// during the call.
typedef void (*LogCallback)(const char *data, int32_t flag, void *user);

struct LogQueryRequest {
    const LogQuery *query;                // 0
    void *user;                           // 8
    LogCallback callback;                 // 16
};
static_assert(sizeof(LogQueryRequest) == 24, "log query request is 24 bytes");

// Searches the log of the logged-in device of `handle`. The entries found
// reach the callback once, before the call returns; a search that finds
// nothing calls it not at all. Nonzero when the device answered.
int YdNetQueryLog(uint64_t handle, const LogQueryRequest *request);

} // extern "C"
