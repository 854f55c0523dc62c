#pragma once
// Stand-in for the maker's device network SDK. It offers the functions and
// records its callers use, and reaches devices of our own simulator over the
// small protocol of tools/devsim/PROTOCOL.md.
//
// Rules every caller relies on:
// - a start call returns the handle of its session, 0 / null when it failed;
// - a stop call takes the address of that handle and sets it to 0; once it
//   has returned no callback of that session runs any more (a stop called
//   from inside one of the session's own callbacks returns at once and the
//   session ends after that callback);
// - callbacks run on the stand-in's own threads; data handed to a callback is
//   valid only during the call.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- shared records -------------------------------------------------------

// Date and time in the device's local time, no time zone.
struct sdk_date_time {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t zero;
};
static_assert(sizeof(sdk_date_time) == 8, "sdk_date_time is 8 bytes");

// ---- connection -----------------------------------------------------------

typedef int (*YdNetReportCallback)(int kind, const char *data, unsigned length, void *user);
// extra: null, an HTTP body text, or for the mode codes (121, 122, 127, 156,
// 157) a YdNetModeRecord.
typedef int (*YdNetStatusCallback)(int code, const void *extra, void *user);
typedef int (*YdNetLoginInfoCallback)(int code, const char *deviceInfo, const char *channelInfo, void *user);

struct YdNetModeRecord {
    uint8_t reserved[8];
    uint16_t vid;
    uint16_t pid;
    uint16_t gid;
    uint16_t pad;
};
static_assert(sizeof(YdNetModeRecord) == 16, "mode record");

struct YdNetLoginRecord {
    const char *ipOrId;                   // 0
    int32_t port;                         // 8
    int32_t pad12;
    const char *user;                     // 16
    const char *password;                 // 24
    uint8_t reserved32[16];               // 32
    void *userData;                       // 48
    int32_t one56;                        // 56
    int32_t pad60;
    YdNetReportCallback report;           // 64
    int32_t one72;                        // 72
    uint8_t reserved76[12];               // 76
    int32_t p2pKind;                      // 88
    int32_t pad92;
    const char *ddnsServer;               // 96
    uint8_t reserved104[2];               // 104
    uint8_t oemCode;                      // 106
    uint8_t protocolMode;                 // 107
    uint8_t pad108[4];
    YdNetLoginInfoCallback loginInfo;     // 112 (second status callback)
    YdNetStatusCallback status;           // 120 (first status callback)
    const char *remoteTerminalInfo;       // 128
    uint8_t httpApiVersionCheck;          // 136
    uint8_t realProtocol;                 // 137
    uint8_t disableMediaInAutoMode;       // 138
    uint8_t newCgiCheck;                  // 139
    uint8_t pad140[4];
    const char *registerUid;              // 144
    const char *eventCheckExtData;        // 152
    uint8_t reserved160[232];
};
static_assert(sizeof(YdNetLoginRecord) == 392, "login record is 392 bytes");
static_assert(offsetof(YdNetLoginRecord, userData) == 48, "login record layout");
static_assert(offsetof(YdNetLoginRecord, report) == 64, "login record layout");
static_assert(offsetof(YdNetLoginRecord, p2pKind) == 88, "login record layout");
static_assert(offsetof(YdNetLoginRecord, oemCode) == 106, "login record layout");
static_assert(offsetof(YdNetLoginRecord, loginInfo) == 112, "login record layout");
static_assert(offsetof(YdNetLoginRecord, status) == 120, "login record layout");
static_assert(offsetof(YdNetLoginRecord, httpApiVersionCheck) == 136, "login record layout");
static_assert(offsetof(YdNetLoginRecord, registerUid) == 144, "login record layout");
static_assert(offsetof(YdNetLoginRecord, eventCheckExtData) == 152, "login record layout");

// The device information record (1232 bytes) and the HTTP device information
// record (1512 bytes) are byte blocks whose fields the callers read at fixed
// offsets (little-endian); the stand-in fills the fields its devices report.
enum { YDNET_DEVICE_INFO_SIZE = 1232, YDNET_HTTP_DEVICE_INFO_SIZE = 1512 };

struct YdNetSimpleCmdRecord {
    int32_t mainCmd;
    int32_t subCmd;
    void *data;
    int32_t dataLength;
    int32_t reserved;
};
static_assert(sizeof(YdNetSimpleCmdRecord) == 24, "simple command record is 24 bytes");

// Starts the connection; the stand-in then logs in, reports every state to
// the status callbacks and renews a lost connection by itself until stopped.
uint64_t YdNetConnectionStartV1(const YdNetLoginRecord *record);
int YdNetConnectionStop(uint64_t *handle);
int YdNetResetConnection(uint64_t handle, uint64_t a, uint64_t b);
// Nonzero when the record was filled (the connection is logged in).
int YdNetGetDevInfo(uint64_t handle, void *record, int size);
int YdNetGetHttpDevInfo(uint64_t handle, void *record, int size);
// Sends a command to the device; its answers come as reports. Nonzero sent.
int YdNetSimpleCmd(uint64_t handle, const YdNetSimpleCmdRecord *record, void *data);

// ---- parameters -----------------------------------------------------------

typedef void (*YdNetAsyncParamCallback)(const char *data, unsigned length, void *user);

struct YdNetAsyncParamRecord {
    int32_t command;                      // 0
    int32_t pad4;
    const char *json;                     // 8
    int32_t jsonLength;                   // 16
    int32_t pad20;
    YdNetAsyncParamCallback callback;     // 24
    void *user;                           // 32
    uint8_t flag;                         // 40
    uint8_t reserved[255];
};
static_assert(sizeof(YdNetAsyncParamRecord) == 296, "asynchronous query record is 296 bytes");
static_assert(offsetof(YdNetAsyncParamRecord, callback) == 24, "asynchronous record layout");
static_assert(offsetof(YdNetAsyncParamRecord, flag) == 40, "asynchronous record layout");
enum { YDNET_ASYNC_SET_RECORD_SIZE = 288 };

// The set record is the first 288 bytes of the query record's layout.
uint32_t YdNetAsyncStartQueryParamJson(uint64_t handle, const YdNetAsyncParamRecord *record);
uint32_t YdNetAsyncStartSetParamJson(uint64_t handle, const void *record288);
int YdNetAsyncStopQueryParamJson(uint64_t handle, uint32_t request);

// The temporary parameter query: ydnet_param.h.

// ---- live preview ---------------------------------------------------------

typedef void (*YdNetFrameCallback)(const char *data, unsigned length, void *user, int64_t extra);
typedef void (*YdNetStreamStatusCallback)(int code, void *user);
typedef void (*YdNetStreamTextCallback)(const char *text, void *user);

struct YdNetPreviewRecord {
    uint32_t channel;                     // 0
    uint8_t stream;                       // 4
    uint8_t pad5[3];
    uint32_t zero8;                       // 8
    uint32_t autoConnect;                 // 12
    YdNetFrameCallback frame;             // 16
    void *user;                           // 24
    uint64_t zero32;                      // 32
    uint32_t zero40;                      // 40
    uint32_t pad44;
    YdNetStreamStatusCallback status;     // 48
    YdNetStreamTextCallback text;         // 56
    uint8_t reserved[256];
};
static_assert(sizeof(YdNetPreviewRecord) == 320, "preview record is 320 bytes");
static_assert(offsetof(YdNetPreviewRecord, frame) == 16, "preview record layout");
static_assert(offsetof(YdNetPreviewRecord, status) == 48, "preview record layout");
static_assert(offsetof(YdNetPreviewRecord, text) == 56, "preview record layout");

// Stream states reported to the status callback.
enum {
    YDNET_STREAM_OPENING = 201,
    YDNET_STREAM_OPEN = 202,
    YDNET_STREAM_OPEN_FAILED = 203,
    YDNET_STREAM_CLOSED = 204,
    YDNET_STREAM_MAX_PREVIEW = 208,
    YDNET_STREAM_FIRST_FRAME = 209,
    YDNET_STREAM_NO_AUTHORITY = 309,
};

// Each frame goes to the frame callback as a "YDFm" media frame: the 40-byte
// frame header followed by its payload.
void *YdNetStartPreviewV1(uint64_t handle, const YdNetPreviewRecord *record);
int YdNetStopPreview(uint64_t handle, void **preview);

// ---- record search --------------------------------------------------------

typedef void (*YdNetRecordListCallback)(const void *records, int count, void *user);
typedef void (*YdNetNoAuthorityCallback)(const char *text, void *user);

struct YdNetMonthQuery {
    uint32_t channelBits[8];              // 0
    uint32_t recordType;                  // 32
    uint8_t stream;                       // 36
    uint8_t pad37[79];
    sdk_date_time begin;                  // 116
    sdk_date_time end;                    // 124
    uint8_t pad132[12];
    void *user;                           // 144
    YdNetRecordListCallback result;       // 152
    YdNetNoAuthorityCallback noAuthority; // 160
    uint8_t reserved[240];
};
static_assert(sizeof(YdNetMonthQuery) == 408, "month query is 408 bytes");
static_assert(offsetof(YdNetMonthQuery, begin) == 116, "month query layout");
static_assert(offsetof(YdNetMonthQuery, user) == 144, "month query layout");
static_assert(offsetof(YdNetMonthQuery, noAuthority) == 160, "month query layout");

struct YdNetDayQuery {
    uint32_t channel;                     // 0
    uint32_t recordType;                  // 4
    uint8_t stream;                       // 8
    uint8_t pad9[6];
    uint8_t smartSearch;                  // 15
    uint32_t smartRegion[18];             // 16
    sdk_date_time begin;                  // 88
    sdk_date_time end;                    // 96
    uint32_t resultRequest;               // 104: 3, 4 or 5
    uint32_t pad108;
    YdNetRecordListCallback result;       // 112
    void *user;                           // 120
    YdNetNoAuthorityCallback noAuthority; // 128
    uint32_t pad136;
    uint32_t count;                       // 140
    uint32_t recordTypeEx[4];             // 144
    const char *recordTypeArr;            // 160
    uint8_t reserved[224];
};
static_assert(sizeof(YdNetDayQuery) == 392, "day query is 392 bytes");
static_assert(offsetof(YdNetDayQuery, smartRegion) == 16, "day query layout");
static_assert(offsetof(YdNetDayQuery, begin) == 88, "day query layout");
static_assert(offsetof(YdNetDayQuery, resultRequest) == 104, "day query layout");
static_assert(offsetof(YdNetDayQuery, result) == 112, "day query layout");
static_assert(offsetof(YdNetDayQuery, noAuthority) == 128, "day query layout");
static_assert(offsetof(YdNetDayQuery, count) == 140, "day query layout");
static_assert(offsetof(YdNetDayQuery, recordTypeArr) == 160, "day query layout");

// Day result records; the first word of each gives the record size.
struct YdNetRecordFormat1 {
    uint32_t recordSize;                  // 0
    sdk_date_time begin;                  // 4
    sdk_date_time end;                    // 12
    uint32_t type;                        // 20
    uint32_t size;                        // 24
    uint32_t newType[4];                  // 28
    uint8_t reserved[12];
};
static_assert(sizeof(YdNetRecordFormat1) == 56, "format 1 record");

struct YdNetRecordFormat2 {
    uint32_t recordSize;                  // 0
    sdk_date_time begin;                  // 4
    sdk_date_time end;                    // 12
    uint32_t type;                        // 20
    uint32_t size;                        // 24
    int32_t recordId;                     // 28
    int32_t diskEventId;                  // 32
    uint8_t pad36[2];
    uint8_t dst;                          // 38
    uint8_t pad39[9];
    uint32_t newType[4];                  // 48
    char typeName[8];                     // 64
    uint8_t lock;                         // 72
    uint8_t pad73[3];
};
static_assert(sizeof(YdNetRecordFormat2) == 76, "format 2 record");
static_assert(offsetof(YdNetRecordFormat2, newType) == 48, "format 2 layout");
static_assert(offsetof(YdNetRecordFormat2, lock) == 72, "format 2 layout");

#pragma pack(push, 4)
struct YdNetRecordFormat3 {
    YdNetRecordFormat2 base;              // 0
    const char *json;                     // 76
};
#pragma pack(pop)
static_assert(sizeof(YdNetRecordFormat3) == 84, "format 3 record");
static_assert(offsetof(YdNetRecordFormat3, json) == 76, "format 3 layout");

struct YdNetMonthRecord {
    uint32_t recordSize;
    sdk_date_time day;
};
static_assert(sizeof(YdNetMonthRecord) == 12, "month record");

uint64_t YdNetAsyncQueryRecordFileByMonthV1(uint64_t handle, const YdNetMonthQuery *query);
uint64_t YdNetAsyncQueryRecordFileByDayV1(uint64_t handle, const YdNetDayQuery *query);
int YdNetAsyncQueryRecordFileStopV1(uint64_t handle, uint64_t query);

// ---- PTZ and device snapshots ---------------------------------------------

// 1 done, 2 refused for lack of rights, anything else failed. The record is
// the 44-byte command record of the code.
int YdNetPTZControl(uint64_t handle, int code, const void *record44);

struct YdNetCaptureRecord {
    uint32_t channel;                     // 0
    uint32_t pad4;
    uint64_t zero8;                       // 8
    char pictureName[260];                // 16
    uint32_t eight;                       // 276
    uint32_t zero280;                     // 280
    uint32_t pad284;
};
static_assert(sizeof(YdNetCaptureRecord) == 288, "capture record is 288 bytes");
static_assert(offsetof(YdNetCaptureRecord, eight) == 276, "capture record layout");
// The device takes a JPEG snapshot of the channel; the SDK writes it to the
// picture name. Nonzero when written.
int YdNetCapture(uint64_t handle, const YdNetCaptureRecord *record);

// ---- HTTP requests carried by the SDK ----------------------------------------

struct YdNetHttpReplyRecord {
    const char *text;                     // 0: the reply JSON text
    void *user;                           // 8: the request's user data
};
typedef void (*YdNetHttpReplyCallback)(const YdNetHttpReplyRecord *reply, void *unused, int64_t a, int64_t b);

struct YdNetHttpClientRecord {
    const char *url;                      // 0
    const char *postData;                 // 8, null for no body
    uint8_t method;                       // 16: 0 GET, 1 POST
    uint8_t pad17[7];
    YdNetHttpReplyCallback callback;      // 24
    void *user;                           // 32
    uint8_t reserved[256];
};
static_assert(sizeof(YdNetHttpClientRecord) == 296, "HTTP client record is 296 bytes");
static_assert(offsetof(YdNetHttpClientRecord, callback) == 24, "HTTP client record layout");
// Sends one request ("http://host[:port]/path"; https is not carried) on a
// thread of its own and delivers one reply: {"status": "success",
// "http_code", "body"} where body is the reply's JSON (or its text), or
// {"status": "failed", "error"}. 0 when the URL is refused.
uint64_t YdNetStartHttpClient(const YdNetHttpClientRecord *record);
int YdNetStopHttpClient(uint64_t *handle);

// ---- remote upgrade -----------------------------------------------------------

// code 394: value is the percentage; code 402: value is the address of an IPC
// report record (channel i32 at 4, state u8 at 8, percentage i8 at 9).
typedef void (*YdNetUpgradeCallback)(int code, int64_t value, void *user);

struct YdNetUpgradeRecord {
    const char *fileName;                 // 0
    YdNetUpgradeCallback callback;        // 8
    void *user;                           // 16
    int32_t kind;                         // 24
    uint32_t channels0;                   // 28: channels 0 to 31
    int32_t sleepTime;                    // 32
    uint32_t channelsHigh[17];            // 36: channel c in word c / 32, bit c % 32 (word 0 unused)
};
static_assert(sizeof(YdNetUpgradeRecord) == 104, "upgrade record is 104 bytes");
static_assert(offsetof(YdNetUpgradeRecord, channelsHigh) == 36, "upgrade record layout");
// Reads the firmware file and sends it to the device on a thread of its own,
// reporting 394 progress, then the device's outcome (391 ok, 393 invalid,
// 395 version error, 397 same version, 402 per camera); 392 when the file
// cannot be read. 0 when the connection is not logged in.
uint64_t YdNetStartRemoteUpgradeEx(uint64_t handle, const YdNetUpgradeRecord *record);
int YdNetStopRemoteUpgrade(uint64_t *handle);

// ---- start-up -------------------------------------------------------------

enum { YDNET_P2P_SERVER_INFO_SIZE = 528 };
int YdNetInitP2PServerInfo(const void *record528);

// ---- stand-in controls (not part of the maker's interface) -----------------

// Delay between two connection attempts (default 1000 ms). Tests shorten it.
void YdNetStandInSetRetryInterval(int milliseconds);

} // extern "C"

// Record playback and record download.
#include "ydnet_playback.h"
// Talk, P2P tunnel, face subscriptions, LAN search and network edit.
#include "ydnet_net.h"
// Remote tests (e-mail, DDNS and FTP tests, disk formatting, scans ...).
#include "ydnet_remotetest.h"
