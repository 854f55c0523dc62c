#pragma once
// Record playback and record download of the network SDK stand-in
// (included by ydnet.h). Same rules as the rest of the SDK: handles are
// numbers, a stop takes the handle's address and sets it to 0, and once it has
// returned no callback of that session runs.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- record playback --------------------------------------------------------

// Each frame of the recording as a "YDFm" media frame. The answer 0 means the
// frame was not taken (the player is full): the SDK offers the same frame
// again after YdNetReqRecordData (or, if none comes, after half a second).
// Any other answer takes it.
// When the device has sent the whole range, a last frame of type 'E' (a
// header without payload) marks the end, before the status 302.
typedef int (*YdNetRecordFrameCallback)(const char *data, unsigned length, void *user, int64_t extra);

// Record-play states reported to the status callback.
enum {
    YDNET_PLAY_CLOSED = 300,       // the device ended the stream early
    YDNET_PLAY_NO_DATA = 301,      // no recording in the asked range
    YDNET_PLAY_END = 302,          // the asked range has been sent
    YDNET_PLAY_OPENING = 303,
    YDNET_PLAY_OPEN = 304,
    YDNET_PLAY_OPEN_FAILED = 305,
    YDNET_PLAY_NO_AUTHORITY = 310,
    YDNET_PLAY_FIRST_FRAME = 324,
    YDNET_PLAY_MAX_NUMBER = 325,
};

struct YdNetRecordPlayRecord {
    uint32_t channel;                      // 0
    uint32_t recordType;                   // 4
    sdk_date_time begin;                   // 8
    sdk_date_time end;                     // 16
    YdNetRecordFrameCallback frame;        // 24
    YdNetStreamStatusCallback status;      // 32
    void *user;                            // 40: user of the three callbacks
    uint8_t zero48[12];                    // 48
    uint8_t stream;                        // 60: 0 main, 1 sub, 2 mobile, 6 fourth
    uint8_t speed;                         // 61: 0 all frames; 1..5 key frames forward; 20..23 key frames backward
    uint8_t controlRestart;                // 62
    uint8_t seekRestart;                   // 63
    uint8_t zero64[8];                     // 64
    YdNetStreamTextCallback message;       // 72
    sdk_date_time begin2;                  // 80
    sdk_date_time end2;                    // 88
    uint32_t recordTypeEx[4];              // 96
    uint8_t dst;                           // 112: 0 absent, 1 true, 2 false
    uint8_t pad113[7];
    const char *recordTypeArr;             // 120: compact JSON text or null
    uint8_t reserved[240];
};
static_assert(sizeof(YdNetRecordPlayRecord) == 368, "record play request is 368 bytes");
static_assert(offsetof(YdNetRecordPlayRecord, frame) == 24, "record play layout");
static_assert(offsetof(YdNetRecordPlayRecord, stream) == 60, "record play layout");
static_assert(offsetof(YdNetRecordPlayRecord, message) == 72, "record play layout");
static_assert(offsetof(YdNetRecordPlayRecord, recordTypeEx) == 96, "record play layout");
static_assert(offsetof(YdNetRecordPlayRecord, dst) == 112, "record play layout");
static_assert(offsetof(YdNetRecordPlayRecord, recordTypeArr) == 120, "record play layout");

// Streams the recording of [begin, end] of the channel; 0 when refused.
uint64_t YdNetStartRecordPlayV2(uint64_t handle, const YdNetRecordPlayRecord *record);
int YdNetStopRecordPlay(uint64_t *recordPlay);
// The player has room again: a frame held back is offered at once.
int YdNetReqRecordData(uint64_t recordPlay, const void *data, int64_t value1, int64_t value2);

// ---- record download ----------------------------------------------------------

// code, value (the percentage with 295), reserved, user.
typedef void (*YdNetDownloadStatusCallback)(int code, uint32_t value, int64_t reserved, void *user);
typedef void (*YdNetDownloadTextCallback)(const char *text, void *user, int64_t value1, int64_t value2);
// Each block written: data, length, user, reserved. The answer is not used.
typedef int (*YdNetDownloadDataCallback)(const void *data, int64_t length, void *user, int64_t reserved);

enum {
    YDNET_DOWNLOAD_CLOSED = 290,   // the device ended the download early
    YDNET_DOWNLOAD_OK = 291,
    YDNET_DOWNLOAD_NO_FILE = 292,
    YDNET_DOWNLOAD_STORAGE_ERROR = 294, // the local file cannot be written
    YDNET_DOWNLOAD_PERCENT = 295,
    YDNET_DOWNLOAD_NO_AUTHORITY = 310,
};

struct YdNetDownloadFileRecord {
    int32_t channel;                       // 0
    uint8_t stream;                        // 4
    uint8_t pad5[3];
    int32_t layout;                        // 8: 1, 2 or 3 (record format of the found file)
    int32_t pad12;
    const void *record;                    // 16: the found record (begin at 4, end at 12)
    const char *fileName;                  // 24
    int32_t one;                           // 32
    int32_t pad36;
    YdNetDownloadStatusCallback status;    // 40
    void *user;                            // 48
    int32_t maxSingleFileSize;             // 56: MiB, 0 no limit
    uint8_t zero60[20];
    YdNetDownloadTextCallback text;        // 80
    YdNetDownloadDataCallback data;        // 88
    const char *password;                  // 96: null when none
    uint32_t newType[4];                   // 104
    uint64_t extra;                        // 120
    uint8_t reserved[200];
};
static_assert(sizeof(YdNetDownloadFileRecord) == 328, "download-by-file record is 328 bytes");
static_assert(offsetof(YdNetDownloadFileRecord, status) == 40, "download-by-file layout");
static_assert(offsetof(YdNetDownloadFileRecord, maxSingleFileSize) == 56, "download-by-file layout");
static_assert(offsetof(YdNetDownloadFileRecord, text) == 80, "download-by-file layout");
static_assert(offsetof(YdNetDownloadFileRecord, password) == 96, "download-by-file layout");
static_assert(offsetof(YdNetDownloadFileRecord, newType) == 104, "download-by-file layout");
static_assert(offsetof(YdNetDownloadFileRecord, extra) == 120, "download-by-file layout");

struct YdNetDownloadTimeRecord {
    int32_t channel;                       // 0
    uint32_t recordType;                   // 4
    uint8_t stream;                        // 8
    uint8_t pad9[7];
    sdk_date_time begin;                   // 16 (seven bytes used)
    sdk_date_time end;                     // 24
    char fileName[256];                    // 32
    int32_t one;                           // 288
    int32_t pad292;
    int64_t size;                          // 296
    YdNetDownloadStatusCallback status;    // 304
    void *user;                            // 312
    int32_t maxSingleFileSize;             // 320
    uint8_t zero324[20];
    YdNetDownloadTextCallback text;        // 344
    YdNetDownloadDataCallback data;        // 352
    const char *password;                  // 360
    uint32_t newType[4];                   // 368
    const char *recordTypeArr;             // 384
    uint8_t reserved[200];
};
static_assert(sizeof(YdNetDownloadTimeRecord) == 592, "download-by-time record is 592 bytes");
static_assert(offsetof(YdNetDownloadTimeRecord, fileName) == 32, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, size) == 296, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, status) == 304, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, text) == 344, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, password) == 360, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, newType) == 368, "download-by-time layout");
static_assert(offsetof(YdNetDownloadTimeRecord, recordTypeArr) == 384, "download-by-time layout");

// Fetches the recording into the file (split into parts "name_1.ext" ... when
// a size limit is given) on a thread of its own; 0 when refused.
uint64_t YdNetStartDownloadByFile(uint64_t handle, const YdNetDownloadFileRecord *record);
uint64_t YdNetStartDownloadByTime(uint64_t handle, const YdNetDownloadTimeRecord *record);
int YdNetStopDownloadFile(uint64_t *download);

} // extern "C"
