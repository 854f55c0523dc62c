/*
 * Lays out the plain records and function pointer types for device connection, PTZ, device
 * details, alarms, network search, preview, playback and direct RTSP viewing. Records that take
 * callbacks also have a user_value slot, and each callback type ends in a void *user argument. The
 * static_asserts at the end turn a moved field into a build error. They count on 8-byte pointers,
 * so the header compiles only for 64-bit targets. A new field therefore has to come out of spare
 * or reserved bytes at the same place, leaving its neighbours where they are.
 */
#pragma once
// Records and callbacks that cross the exported interface of the ONVIF
// library. Layouts are fixed: callers fill them by offset.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef void (*data_callback)(int type, const void *data, unsigned size, void *user);
typedef void (*status_callback)(int code, void *user);
typedef void (*frame_callback)(const void *frame, unsigned size, void *user);
typedef void (*stream_status_callback)(int code, void *user);

struct onvif_connect_param {
    const char *address;
    int32_t port;
    const char *user;
    const char *password;
    // Not 0: the operator let this device answer a Basic challenge (the
    // password in clear) on links without TLS.
    uint8_t basic_allowed;
    // Bytes 33 to 39, up to reserved2 at 40. The compiler adds 4 more bytes after reserved2,
    // because the pointer user_value needs an 8-byte boundary and lands on 48.
    uint8_t reserved1[7];
    int32_t reserved2;
    void *user_value;
    int32_t reserved3;
    data_callback on_data;
    int32_t reserved4;
    status_callback on_status;
};

struct onvif_ptz_param {
    int32_t channel;
    char name[64];
    int32_t value;
    uint8_t speed;
    uint8_t dwell;
    uint8_t preset_speed;
};

struct onvif_device_info {
    // This 8-byte member makes the record's size a multiple of 8, and pad4 runs from 688 to
    // exactly 1232 = 154 * 8. Growing firmware by 4 bytes would push hardware_id from 44 to 48 and
    // stop the build.
    uint64_t kind;
    char firmware[36];
    char hardware_id[36];
    char mac[86];
    uint8_t channels;
    uint8_t pad1[62];
    uint8_t flags;
    uint8_t pad2[2];
    uint8_t flags2;
    uint8_t pad3[355];
    char model[36];
    char serial[64];
    uint8_t pad4[544];
};

struct onvif_alarm {
    int32_t channel;
    int32_t state;
    // Year takes bytes 8 and 9 and the five single bytes reach 14, so rest starts at 15 and its
    // 601 bytes end the record at 616 with no hidden padding.
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    uint8_t rest[601];
};

struct onvif_services {
    uint8_t http_firmware_upgrade;
    uint8_t osd;
};

struct search_result;
typedef void (*search_callback)(const search_result *result, void *user);

struct onvif_search_param {
    search_callback on_result;
    void *user_value;
    uint8_t spare[8];
};

struct search_result {
    // Room for the longest dotted IPv4 text, 15 characters, and its closing zero. A full IPv6 text
    // does not fit.
    char address[16];
    uint8_t pad1[104];
    int32_t port;
    uint8_t pad2[4];
    char name[28];
    uint8_t pad3[48];
    char hardware[36];
    char mac[36];
    // Keep members here to 4-byte alignment: 452 is 113 * 4, and a member needing 8 would round
    // the size up to 456.
    int32_t one;
    uint8_t pad4[40];
    char manufacturer[32];
    uint8_t pad5[100];
};

struct onvif_preview_param {
    int32_t channel;
    uint8_t stream;
    uint8_t spare1[3];
    int32_t reserved1;
    uint8_t reserved2[4];
    frame_callback on_frame;
    void *user_value;
    void *reserved3;
    uint8_t reserved4[8];
    stream_status_callback on_status;
};

// Year, month (1-12), day, hour, minute, second, as the device reads them:
// in UTC, as every time on ONVIF's wire. The library does not convert them.
struct onvif_record_time {
    // Two bytes, five single ones and the spare make 8, so in onvif_playback_param start fills 8
    // to 15, end fills 16 to 23 and on_frame follows at 24.
    uint16_t year;
    uint8_t month, day, hour, minute, second, spare;
};

// The order differs from onvif_preview_param: here on_status comes before user_value, there after
// it.
struct onvif_playback_param {
    uint8_t reserved1[8];
    onvif_record_time start;
    onvif_record_time end;
    frame_callback on_frame;
    stream_status_callback on_status;
    void *user_value;
    uint8_t reserved2[32];
};

struct onvif_rtsp_live_param {
    const char *url;
    uint16_t port;
    uint8_t basic_allowed; // as in onvif_connect_param
    uint8_t spare1[5];
    const char *user;
    const char *password;
    int32_t channel;
    uint8_t stream;
    uint8_t spare2[3];
    frame_callback on_frame;
    stream_status_callback on_status;
    void *user_value;
};

} // extern "C"

static_assert(sizeof(onvif_connect_param) == 88, "connection record");
// Size alone would miss a swap of equally wide fields: exchanging user_value and on_data still
// gives 88 bytes, so the offsets are checked too.
static_assert(offsetof(onvif_connect_param, user_value) == 48 && offsetof(onvif_connect_param, on_data) == 64 &&
                  offsetof(onvif_connect_param, on_status) == 80, "connection record offsets");
static_assert(offsetof(onvif_ptz_param, value) == 68 && offsetof(onvif_ptz_param, preset_speed) == 74, "PTZ record");
static_assert(sizeof(onvif_device_info) == 1232, "device information record");
static_assert(offsetof(onvif_device_info, hardware_id) == 44 && offsetof(onvif_device_info, mac) == 80 &&
                  offsetof(onvif_device_info, channels) == 166 && offsetof(onvif_device_info, flags) == 229 &&
                  offsetof(onvif_device_info, flags2) == 232 && offsetof(onvif_device_info, model) == 588 &&
                  offsetof(onvif_device_info, serial) == 624, "device information offsets");
static_assert(sizeof(onvif_alarm) == 616 && offsetof(onvif_alarm, second) == 14, "alarm record");
static_assert(sizeof(onvif_search_param) == 24, "search record");
static_assert(sizeof(search_result) == 452 && offsetof(search_result, port) == 120 && offsetof(search_result, name) == 128 &&
                  offsetof(search_result, hardware) == 204 && offsetof(search_result, mac) == 240 &&
                  offsetof(search_result, one) == 276 && offsetof(search_result, manufacturer) == 320,
              "search result offsets");
static_assert(sizeof(onvif_preview_param) == 56 && offsetof(onvif_preview_param, stream) == 4 &&
                  offsetof(onvif_preview_param, on_frame) == 16 && offsetof(onvif_preview_param, user_value) == 24 &&
                  offsetof(onvif_preview_param, on_status) == 48,
              "preview record");
static_assert(sizeof(onvif_playback_param) == 80 && offsetof(onvif_playback_param, start) == 8 &&
                  offsetof(onvif_playback_param, end) == 16 && offsetof(onvif_playback_param, on_frame) == 24 &&
                  offsetof(onvif_playback_param, on_status) == 32 && offsetof(onvif_playback_param, user_value) == 40,
              "playback record");
static_assert(sizeof(onvif_rtsp_live_param) == 64 && offsetof(onvif_rtsp_live_param, port) == 8 &&
                  offsetof(onvif_rtsp_live_param, user) == 16 && offsetof(onvif_rtsp_live_param, channel) == 32 &&
                  offsetof(onvif_rtsp_live_param, stream) == 36 && offsetof(onvif_rtsp_live_param, on_frame) == 40 &&
                  offsetof(onvif_rtsp_live_param, on_status) == 48 && offsetof(onvif_rtsp_live_param, user_value) == 56,
              "RTSP live record");
