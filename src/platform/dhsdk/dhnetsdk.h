// Stand-in for the Dahua network SDK: the calls and records our Dahua
// adapter uses, served from a scenario of simulated devices (dhsim.h) with
// real media from files. Live streams and playbacks are decoded and drawn by
// our player library into the caller's window, as the vendor SDK does itself.
//
// Conventions: handles are signed 64-bit, 0 for failure; the bool calls
// return true when the SDK accepted the request. Callbacks run on the SDK's
// own threads; none of a stream, playback, download or search runs after its
// stop call has returned, and none of the process after dhnet_cleanup.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- records -------------------------------------------------------------------

// Date and time of records, searches and playbacks.
struct dhnet_time {
    int32_t year, month, day, hour, minute, second;
};

// What a login learns of the device.
struct dhnet_device_info {
    uint8_t serial[48];
    int32_t alarm_in_count;
    int32_t alarm_out_count;
    int32_t disk_count;
    int32_t device_type;   // 20 IPC, 28 HDVR, 31 and 46 NVR, others DVR
    int32_t channel_count;
    uint8_t reserved[60];
};

// One recording found by a file search (196 bytes).
struct dhnet_record_file {
    uint32_t channel;
    char file_name[128];
    uint32_t size_kb;          // 132
    dhnet_time start;          // 136
    dhnet_time end;            // 160
    uint32_t drive;            // 184
    uint32_t cluster;          // 188
    uint8_t important;         // 192
    uint8_t reserved[2];
    uint8_t record_type;       // 195
};

// Camera-state query (query type 14): the request and one answer entry.
struct dhnet_camera_state_in {
    uint32_t size;             // 4108
    int32_t get_all;
    int32_t channels[1025];
};
struct dhnet_camera_state {
    int32_t channel;
    int32_t connection_state;  // 2 connected
    uint8_t reserved[1024];
};
struct dhnet_camera_state_out {
    uint32_t size;             // 24
    int32_t capacity;
    dhnet_camera_state *states;
    int32_t returned;
    int32_t reserved;
};

// Alarm records of the message callback.
struct dhnet_front_disconnect_alarm {
    uint32_t size;
    int32_t channel;           // 4
    int32_t action;            // 8: 1 reconnected
    uint8_t reserved[56];
};
struct dhnet_motion_event {
    uint32_t size;
    int32_t channel;           // 4
    uint8_t name[44];
    int32_t action;            // 52: 2 ended
    int32_t region;            // 56
    uint8_t reserved[64];
};
struct dhnet_video_loss_alarm {
    int32_t action;            // 0: 2 ended
    int32_t channel;           // 4
    uint8_t reserved[56];
};

// One device answering the LAN search.
struct dhnet_found_device {
    int32_t version;
    char ip[64];               // 4
    int32_t port;              // 68
    char netmask[64];          // 72
    char gateway[64];          // 136
    char mac[40];              // 200
    char device_type[32];      // 240
    uint8_t manufacturer;      // 272
    uint8_t definition;        // 273
    uint8_t dhcp;              // 274
    uint8_t reserved1;
    char verify_data[88];      // 276
    char serial[48];           // 364
    char reserved2[128];       // 412
    char device_version[64];   // 540
    char detail_type[32];      // 604
    char vendor[64];           // 636
    char device_name[64];      // 700
    char user_name[16];        // 764
    char password[16];         // 780
    uint16_t http_port;        // 796
    uint8_t reserved3[226];
};

// ---- event codes of the message callback ---------------------------------------
enum {
    DH_ALARM_ALARM_EX = 0x2101,
    DH_MOTION_ALARM_EX = 0x2102,
    DH_VIDEOLOST_ALARM_EX = 0x2103,
    DH_SHELTER_ALARM_EX = 0x2104,
    DH_DISKFULL_ALARM_EX = 0x2106,
    DH_DISKERROR_ALARM_EX = 0x2107,
    DH_ALARM_FRONTDISCONNECT = 0x2132,
    DH_EVENT_MOTIONDETECT = 0x218F,
    DH_ALARM_VIDEO_LOSS = 0x3242,
};

// Login error codes.
enum {
    DHNET_LOGIN_OK = 0,
    DHNET_LOGIN_BAD_PASSWORD = 1,
    DHNET_LOGIN_NO_USER = 2,
    DHNET_LOGIN_TIMEOUT = 3,
    DHNET_LOGIN_LOCKED = 6,
    DHNET_LOGIN_MAX_USER = 10,
    DHNET_LOGIN_NO_RIGHT = 13,
};

// End mark of a playback's played size.
constexpr uint32_t DHNET_PLAY_END = 0xFFFFFFFFu;
// Camera-state query type and connection state.
constexpr int DHNET_QUERY_CAMERA_STATE = 14;
constexpr int DHNET_CAMERA_CONNECTED = 2;
// Device mode: record stream of searches (0 both, 1 main, 2 sub).
constexpr int DHNET_MODE_RECORD_STREAM = 6;

// ---- callbacks -----------------------------------------------------------------
typedef void (*dhnet_disconnect_cb)(int64_t login, const char *ip, int32_t port, int64_t user);
typedef void (*dhnet_reconnect_cb)(int64_t login, const char *ip, int32_t port, int64_t user);
typedef int (*dhnet_message_cb)(int32_t event, int64_t login, const char *data, uint32_t length, const char *ip,
                                int32_t port, int64_t user);
typedef void (*dhnet_position_cb)(int64_t handle, uint32_t total, uint32_t done, int64_t user);
typedef int (*dhnet_data_cb)(int64_t handle, uint32_t type, const uint8_t *data, uint32_t length, int64_t user);
typedef void (*dhnet_found_cb)(const dhnet_found_device *device, void *user);

// ---- start, login, alarms ---------------------------------------------------------
bool dhnet_init(dhnet_disconnect_cb disconnected, int64_t user);
void dhnet_cleanup(void);
void dhnet_set_connect_time(int timeout_ms, int tries);
void dhnet_set_reconnect_callback(dhnet_reconnect_cb reconnected, int64_t user);
void dhnet_set_message_callback(dhnet_message_cb message, int64_t user);
int64_t dhnet_login(const char *ip, uint16_t port, const char *user, const char *password, int mode, void *extra,
                    dhnet_device_info *info, int *error);
bool dhnet_logout(int64_t login);
bool dhnet_start_listen(int64_t login);
bool dhnet_stop_listen(int64_t login);
bool dhnet_query_device_state(int64_t login, int type, void *in, void *out, int wait_ms);

// ---- live streams and PTZ -----------------------------------------------------------
int64_t dhnet_real_play(int64_t login, int channel, void *window, int type);
bool dhnet_stop_real_play(int64_t live);
bool dhnet_save_start(int64_t stream, const char *file);
bool dhnet_save_stop(int64_t stream);
bool dhnet_sound_on(int64_t stream);
bool dhnet_sound_off(void);
bool dhnet_set_volume(int64_t stream, int volume);
bool dhnet_capture(int64_t stream, const char *file, int format); // 0 BMP, 1 JPEG
bool dhnet_ptz(int64_t login, int channel, int command, int p1, int p2, int p3, int stop);

// ---- record search ----------------------------------------------------------------
bool dhnet_set_device_mode(int64_t login, int mode, void *value);
bool dhnet_query_record_status(int64_t login, int channel, int type, const dhnet_time *month, const char *card,
                               uint8_t status[96], int wait_ms);
int64_t dhnet_find_file(int64_t login, int channel, int type, const char *card, const dhnet_time *begin,
                        const dhnet_time *end, bool time_flag, int wait_ms);
int dhnet_find_next(int64_t find, dhnet_record_file *record);
bool dhnet_find_close(int64_t find);

// ---- playback -----------------------------------------------------------------------
int64_t dhnet_playback_by_file(int64_t login, const dhnet_record_file *record, void *window, dhnet_position_cb pos,
                               int64_t pos_user, dhnet_data_cb data, int64_t data_user);
int64_t dhnet_playback_by_time(int64_t login, int channel, const dhnet_time *begin, const dhnet_time *end,
                               void *window, dhnet_position_cb pos, int64_t pos_user, dhnet_data_cb data,
                               int64_t data_user);
bool dhnet_stop_playback(int64_t playback);
bool dhnet_pause_playback(int64_t playback, bool pause);
bool dhnet_normal_playback(int64_t playback);
bool dhnet_fast_playback(int64_t playback);
bool dhnet_slow_playback(int64_t playback);
bool dhnet_seek_playback(int64_t playback, uint32_t offset_seconds, uint32_t offset_bytes);
bool dhnet_playback_osd_time(int64_t playback, dhnet_time *current, dhnet_time *start, dhnet_time *end);

// ---- download -------------------------------------------------------------------------
int64_t dhnet_download_by_file(int64_t login, const dhnet_record_file *record, const char *file,
                               dhnet_position_cb pos, int64_t user);
int64_t dhnet_download_by_time(int64_t login, int channel, int type, const dhnet_time *begin, const dhnet_time *end,
                               const char *file, dhnet_position_cb pos, int64_t user);
bool dhnet_stop_download(int64_t download);

// ---- LAN search -------------------------------------------------------------------------
int64_t dhnet_start_search_devices(dhnet_found_cb found, void *user, const char *local_ip);
bool dhnet_stop_search_devices(int64_t search);

} // extern "C"

static_assert(sizeof(dhnet_time) == 24, "time record");
static_assert(sizeof(dhnet_record_file) == 196 && offsetof(dhnet_record_file, size_kb) == 132 &&
                  offsetof(dhnet_record_file, start) == 136 && offsetof(dhnet_record_file, end) == 160 &&
                  offsetof(dhnet_record_file, record_type) == 195,
              "record-file record");
static_assert(sizeof(dhnet_camera_state_in) == 4108, "camera-state request");
static_assert(sizeof(dhnet_camera_state) == 1032 && offsetof(dhnet_camera_state, connection_state) == 4,
              "camera-state entry");
static_assert(sizeof(dhnet_camera_state_out) == 24 && offsetof(dhnet_camera_state_out, returned) == 16,
              "camera-state answer");
static_assert(offsetof(dhnet_front_disconnect_alarm, channel) == 4 &&
                  offsetof(dhnet_front_disconnect_alarm, action) == 8,
              "front-disconnect record");
static_assert(offsetof(dhnet_motion_event, channel) == 4 && offsetof(dhnet_motion_event, action) == 52 &&
                  offsetof(dhnet_motion_event, region) == 56,
              "motion event record");
static_assert(offsetof(dhnet_video_loss_alarm, action) == 0 && offsetof(dhnet_video_loss_alarm, channel) == 4,
              "video-loss record");
static_assert(offsetof(dhnet_found_device, ip) == 4 && offsetof(dhnet_found_device, port) == 68 &&
                  offsetof(dhnet_found_device, netmask) == 72 && offsetof(dhnet_found_device, mac) == 200 &&
                  offsetof(dhnet_found_device, device_type) == 240 && offsetof(dhnet_found_device, dhcp) == 274 &&
                  offsetof(dhnet_found_device, device_version) == 540 &&
                  offsetof(dhnet_found_device, device_name) == 700 &&
                  offsetof(dhnet_found_device, http_port) == 796,
              "found-device record");
