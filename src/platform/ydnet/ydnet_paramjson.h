#pragma once
// JSON parameter calls and the parameter backup of the network SDK stand-in.
// Devices that keep their settings as JSON take a JSON text and answer one;
// a device's whole parameter set travels as one backup blob. Both cross the
// control link (tools/devsim/PROTOCOL.md, "JSON parameters and backup").
// The reply and export callbacks run on the caller's thread, before the call
// returns.

#include "ydnet.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- JSON parameters ----------------------------------------------------------

typedef void (*JsonQueryReplyCallback)(const char *reply, int32_t length, void *user);
// The first argument carries nothing for the caller.
typedef void (*JsonSetReplyCallback)(void *unused, const char *reply, int32_t length, void *user);

// The request of the synchronous JSON calls. Its first 288 bytes have the
// layout of YdNetAsyncParamRecord, so that the same record can start an
// asynchronous set (whose callback then takes the asynchronous form).
struct JsonParamRequest {
    int32_t code;                         // 0: the parameter code
    int32_t pad4;
    const char *json;                     // 8: not NUL-terminated; `length` counts it
    int32_t length;                       // 16
    int32_t pad20;
    union {                               // 24
        JsonQueryReplyCallback queryReply;
        JsonSetReplyCallback setReply;
        YdNetAsyncParamCallback asyncReply;
    };
    void *user;                           // 32
    uint8_t async;                        // 40: 1 for an asynchronous set
    uint8_t reserved[255];
};
static_assert(sizeof(JsonParamRequest) == 296, "JSON parameter request is 296 bytes");
static_assert(offsetof(JsonParamRequest, length) == 16, "JSON parameter request layout");
static_assert(offsetof(JsonParamRequest, queryReply) == 24, "JSON parameter request layout");
static_assert(offsetof(JsonParamRequest, user) == 32, "JSON parameter request layout");
static_assert(offsetof(JsonParamRequest, async) == 40, "JSON parameter request layout");

// Sends the JSON text; the device's reply reaches the callback (once, or not
// at all when the device answers with no text). Nonzero when the device
// answered; a set's result is the device's own (0 refused).
int YdNetQueryParamJson(uint64_t handle, const JsonParamRequest *request);
int YdNetSetParamJson(uint64_t handle, const JsonParamRequest *request);

// ---- parameter backup ---------------------------------------------------------

enum { YDNET_BACKUP_MAX_DATA = 393216, YDNET_BACKUP_HEAD = 40 };

struct ParamBackupRecord {
    int32_t totalSize;                    // 0: dataSize + 40
    int32_t dataSize;                     // 4: at most 393216
    char fileName[32];                    // 8: NUL-terminated
    uint8_t data[YDNET_BACKUP_MAX_DATA];  // 40
};
static_assert(sizeof(ParamBackupRecord) == 393256, "backup record is 393256 bytes");
static_assert(offsetof(ParamBackupRecord, data) == 40, "backup record layout");

// `record` holds `length` bytes (40 + its data size), valid during the call.
typedef void (*BackupExportCallback)(const void *record, uint32_t length, void *user);

struct BackupExportRequest {
    void *user;                           // 0
    BackupExportCallback callback;        // 8
};
static_assert(sizeof(BackupExportRequest) == 16, "backup export request is 16 bytes");

// Fetches the device's backup; it reaches the callback before the call
// returns. Nonzero when the device handed it out.
int YdNetExportBackupNew(uint64_t handle, const BackupExportRequest *request);
// Sends a whole backup record (its data size bytes of data) to the device,
// which replaces its parameters with it. Nonzero when the device took it.
int YdNetRemoteParamImportNew(uint64_t handle, const ParamBackupRecord *record);

} // extern "C"
