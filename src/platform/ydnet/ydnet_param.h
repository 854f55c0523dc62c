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

// ---- parameter records ------------------------------------------------------

// Called with one record (at least the size the request names) and the
// request's `User`.
typedef void (*ParamRecordCallback)(const void *record, void *user);

// A parameter request. Its 8-byte slots serve several forms:
// - callback form (YdNetQueryParam, YdNetQueryDefaultParam): the head pair
//   (HeadSize, HeadCallback) for a single record, the element pair
//   (ElementSize, ElementCallback) for one call per record, or both;
// - buffer form (the Ex queries): Data = one record whose leading int32 is
//   its size, Count = that size; the record is filled in place;
// - array form (the Ex queries): bytes 16 to 31 zero, Records = the array,
//   RecordSize and RecordCount in the two int32 at 40 and 44; the records
//   the device holds are copied in, at most RecordCount of them;
// - array set: Data = the records, Count = their number, and Input (if not
//   null) a head block sent beside them;
// - single-record set: Input = the record.
// Input blocks and records start with an int32 holding their own size.
struct ParamRequest {
    int32_t ParamType;                    // 0
    int32_t SubType;                      // 4
    const void *Input;                    // 8
    union {                               // 16
        int64_t HeadSize;
        void *Data;
    };
    union {                               // 24
        ParamRecordCallback HeadCallback;
        int64_t Count;
    };
    union {                               // 32
        int64_t ElementSize;
        void *Records;
    };
    union {                               // 40
        ParamRecordCallback ElementCallback;
        struct {
            int32_t RecordSize;           // 40
            int32_t RecordCount;          // 44
        };
    };
    void *User;                           // 48
    uint8_t zero[8];                      // 56
};
static_assert(sizeof(ParamRequest) == 64, "parameter request is 64 bytes");
static_assert(offsetof(ParamRequest, HeadSize) == 16, "parameter request layout");
static_assert(offsetof(ParamRequest, HeadCallback) == 24, "parameter request layout");
static_assert(offsetof(ParamRequest, Records) == 32, "parameter request layout");
static_assert(offsetof(ParamRequest, ElementCallback) == 40, "parameter request layout");
static_assert(offsetof(ParamRequest, RecordCount) == 44, "parameter request layout");
static_assert(offsetof(ParamRequest, User) == 48, "parameter request layout");

// The channels a request addresses: bit n = channel n.
struct ChannelMask {
    int32_t size;                         // 36
    uint8_t bits[32];
};
static_assert(sizeof(ChannelMask) == 36, "channel mask is 36 bytes");

// The code every default query passes.
enum { YDNET_DEFAULT_PARAM_CODE = 217 };

// Results: 0 failed, 2 refused for lack of rights, anything else done (the
// records were delivered before the call returned).
int YdNetQueryParam(uint64_t handle, const ParamRequest *request);
int YdNetQueryDefaultParam(uint64_t handle, const ParamRequest *request, int code);
int YdNetQueryParamEx(uint64_t handle, const ParamRequest *request);
int YdNetQueryDefaultParamEx(uint64_t handle, const ParamRequest *request, int code);
int YdNetSetParam(uint64_t handle, const ParamRequest *request);

// The temporary query: the device answers records or a text for a
// ParamType and a second code, given an input block (the search of a
// recorder's cameras, 310, takes the 4-byte user key and answers 408-byte
// records). Each record goes to Callback (RecordSize bytes, with User) when
// one is given; the records, or the text with its NUL, are also copied into
// Output, at most OutputSize bytes. Nonzero when the device answered.
struct TemporaryParamRequest {
    int32_t ParamType;                    // 0
    int32_t SubType;                      // 4
    const void *Input;                    // 8
    char *Output;                         // 16
    int32_t OutputSize;                   // 24
    int32_t InputSize;                    // 28
    uint8_t zero32[8];                    // 32
    int64_t RecordSize;                   // 40
    ParamRecordCallback Callback;         // 48
    void *User;                           // 56
};
static_assert(sizeof(TemporaryParamRequest) == 64, "temporary parameter request is 64 bytes");
static_assert(offsetof(TemporaryParamRequest, Output) == 16, "temporary parameter request layout");
static_assert(offsetof(TemporaryParamRequest, InputSize) == 28, "temporary parameter request layout");
static_assert(offsetof(TemporaryParamRequest, RecordSize) == 40, "temporary parameter request layout");
static_assert(offsetof(TemporaryParamRequest, User) == 56, "temporary parameter request layout");
int YdNetQueryTemporaryParam(uint64_t handle, const TemporaryParamRequest *request);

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

namespace Json {
class Value;
}
// Stand-in only: answers the record, log and temporary requests of every
// handle in the device's place (the requests and replies of
// tools/devsim/PROTOCOL.md, "Parameter records"), for fuzzing the pages
// without a device. Null restores the device.
using YdNetParamResponder = bool (*)(const Json::Value &request, Json::Value &reply, void *user);
extern "C" void YdNetStandInSetParamResponder(YdNetParamResponder responder, void *user);
