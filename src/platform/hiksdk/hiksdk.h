#pragma once
// Stand-in for the Hikvision network SDK, its file player and its LAN
// discovery library: the functions and records the Hikvision adapter calls.
// Devices, their channels, recordings and presets come from a scenario set
// by the tests (hiksdk_scenario.h); live and recorded video is decoded from
// media files, so that a test can count and size the pictures.
//
// Functions answer 1 (accepted) or 0 (refused) unless said otherwise; the
// reason of the last refusal on the calling thread is NET_DVR_GetLastError.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- records ---------------------------------------------------------------------

struct hik_time {
    uint32_t year, month, day, hour, minute, second;
};
static_assert(sizeof(hik_time) == 24, "date and time record");

// What a login reports about the device; the adapter keeps the first 80 bytes.
struct hik_device_info {
    char serial[48];             // 0
    uint8_t alarm_in_count;      // 48
    uint8_t alarm_out_count;     // 49
    uint8_t disk_count;          // 50
    uint8_t device_type;         // 51
    uint8_t analog_count;        // 52
    uint8_t first_analog;        // 53
    uint8_t audio_count;         // 54
    uint8_t ip_count;            // 55
    uint8_t first_digital;       // 56
    uint8_t reserved[23];        // 57
};
static_assert(sizeof(hik_device_info) == 80, "device information");

struct hik_device_info_ex {
    hik_device_info info;
    uint8_t reserved[264];
};
static_assert(sizeof(hik_device_info_ex) == 344, "device information, login form");

typedef void (*hik_login_callback)(int32_t user_id, uint32_t result, const hik_device_info_ex *info, void *user);

struct hik_login_record {
    char address[129];           // 0
    uint8_t pad0;                // 129
    uint16_t port;               // 130
    char user[64];               // 132
    char password[64];           // 196
    hik_login_callback callback; // 264
    void *user_value;            // 272
    uint8_t async;               // 280
    uint8_t reserved[111];       // 281
};
static_assert(offsetof(hik_login_record, port) == 130, "login record: port");
static_assert(offsetof(hik_login_record, callback) == 264, "login record: callback");
static_assert(sizeof(hik_login_record) == 392, "login record");

// First bytes of every message: whose login it belongs to.
struct hik_alarmer {
    uint8_t user_id_valid;       // 0
    uint8_t pad[3];
    int32_t user_id;             // 4
    char address[24];            // 8
};
static_assert(sizeof(hik_alarmer) == 32, "alarmer record");

typedef void (*hik_message_callback)(int32_t command, const hik_alarmer *alarmer, const char *buffer,
                                     uint32_t length, void *user);

// Message commands and alarm record layouts.
enum { HIK_MSG_EXCEPTION = 20, HIK_MSG_ALARM = 0x1100, HIK_MSG_ALARM_V30 = 0x4000 };
// Both layouts: u32 alarm type @0, u32 number of the alarm input that fired
// (counted from 0, an alarm of type 0) @4, then the flag lists.
constexpr size_t kHikAlarmSize = 216;      // 4 x u32 outputs @8, 16 x u32 channels @88, 16 x u32 disks @152
constexpr size_t kHikAlarmV30Size = 268;   // 96 x u8 outputs @8, 64 x u8 channels @168, 33 x u8 disks @232
constexpr size_t kHikAlarmInputAt = 4;

struct hik_preview_record {
    int32_t channel;             // 0
    uint32_t stream_type;        // 4
    uint32_t link_mode;          // 8
    uint32_t pad;                // 12
    void *window;                // 16
    uint32_t blocked;            // 24
    uint32_t display_buffers;    // 28
    uint8_t reserved[256];       // 32
};
static_assert(sizeof(hik_preview_record) == 288, "preview record");

// Playback of a time range of one channel.
struct hik_playback_record {
    uint32_t size;               // 0: 168
    uint32_t id_size;            // 4: 72, the stream-ID part runs to 76
    uint8_t id[32];              // 8
    uint32_t channel;            // 40
    uint8_t id_reserved[32];     // 44
    hik_time begin;              // 76
    hik_time end;                // 100
    uint32_t pad;                // 124
    void *window;                // 128
    uint8_t stream_type;         // 136
    uint8_t reserved[31];        // 137
};
static_assert(offsetof(hik_playback_record, begin) == 76, "playback record: begin");
static_assert(offsetof(hik_playback_record, window) == 128, "playback record: window");
static_assert(sizeof(hik_playback_record) == 168, "playback record");

struct hik_find_condition {
    int32_t channel;             // 0
    uint32_t file_type;          // 4
    uint32_t stream_type;        // 8
    hik_time begin;              // 12
    hik_time end;                // 36
    uint8_t reserved[100];       // 60
};
static_assert(sizeof(hik_find_condition) == 160, "find condition");

struct hik_find_data {
    char file_name[100];         // 0
    hik_time start;              // 100
    hik_time stop;               // 124
    uint32_t file_size;          // 148
    char card[32];               // 152
    uint8_t locked;              // 184
    uint8_t file_type;           // 185
    uint8_t reserved[134];       // 186
};
static_assert(offsetof(hik_find_data, file_type) == 185, "find data: file type");
static_assert(sizeof(hik_find_data) == 320, "find data");

// The month search of cameras.
struct hik_find_condition_ex {
    uint32_t channel;            // 0: stream-ID channel, counted from 1 over the SDK channel
    uint32_t file_type;          // 4
    uint32_t stream_type;        // 8
    hik_time begin;              // 12
    hik_time end;                // 36
    uint8_t reserved[364];       // 60
};
static_assert(sizeof(hik_find_condition_ex) == 424, "find condition, camera form");

struct hik_find_data_ex {
    char file_name[256];         // 0
    hik_time start;              // 256
    hik_time stop;               // 280
    uint8_t reserved[268];       // 304
};
static_assert(sizeof(hik_find_data_ex) == 572, "find data, camera form");

// Which days of a month hold recordings.
struct hik_month_condition {
    uint32_t size;               // 0: 112
    uint32_t id_size;            // 4: 72
    uint8_t id[32];              // 8
    uint32_t channel;            // 40
    uint8_t id_reserved[32];     // 44
    uint16_t year;               // 76
    uint8_t month;               // 78
    uint8_t stream_type;         // 79
    uint8_t reserved[32];        // 80
};
static_assert(offsetof(hik_month_condition, year) == 76, "month condition: year");
static_assert(sizeof(hik_month_condition) == 112, "month condition");

struct hik_month_result {
    uint32_t size;               // 0: 68
    uint8_t days[32];            // 4: day d at byte 3 + d
    uint8_t reserved[32];        // 36
};
static_assert(sizeof(hik_month_result) == 68, "month result");

// Download of a time range of one channel.
struct hik_play_condition {
    uint32_t channel;            // 0
    hik_time begin;              // 4
    hik_time end;                // 28
    uint8_t download;            // 52
    uint8_t stream_type;         // 53
    uint8_t reserved[62];        // 54
};
static_assert(sizeof(hik_play_condition) == 116, "play condition");

// Device work state: a condition holding only its size, and a result with one
// entry per channel.
constexpr size_t kHikWorkStateConditionSize = 2252;
constexpr size_t kHikWorkStateSize = 490264;
constexpr size_t kHikWorkStateChannelsAt = 404;
constexpr size_t kHikWorkStateEntrySize = 892;     // signal lost byte @1, u32 channel number @888
constexpr size_t kHikPresetRecordSize = 104;

// Commands of the configuration and ability calls.
enum {
    HIK_GET_WORK_STATE = 6189,
    HIK_GET_MONTH_RECORDS = 6164,
    HIK_GET_PRESETS = 3383,
    HIK_SET_PRESETS = 3382,
    HIK_CHANNEL_INPUT_ABILITY = 17,
};

// Find results.
enum { HIK_FIND_FILE = 1000, HIK_FIND_NONE = 1001, HIK_FIND_BUSY = 1002, HIK_FIND_END = 1003 };

// Last-error codes the stand-in sets.
enum {
    HIK_ERR_PASSWORD = 1,
    HIK_ERR_NO_RIGHT = 2,
    HIK_ERR_PARAMETER = 17,
    HIK_ERR_CONNECT = 7,
    HIK_ERR_NOT_FOUND = 23,
    HIK_ERR_ORDER = 12,
    HIK_ERR_NEED_ACTIVATION = 250,
};

// Playback control codes.
enum {
    HIK_PLAY_START = 1,
    HIK_PLAY_PAUSE = 3,
    HIK_PLAY_FAST = 5,
    HIK_PLAY_SLOW = 6,
    HIK_PLAY_NORMAL = 7,
    HIK_PLAY_FRAME = 8,
    HIK_PLAY_SOUND_ON = 9,
    HIK_PLAY_SOUND_OFF = 10,
    HIK_PLAY_VOLUME = 11,
    HIK_PLAY_SET_SPEED = 32,
};

struct hik_sadp_device {
    uint8_t reserved0[60];
    char mac[20];                // 60
    char ip[16];                 // 80
    char netmask[16];            // 96
    uint8_t reserved1[4];        // 112
    uint32_t port;               // 116
    uint32_t encoder_count;      // 120
    uint8_t reserved2[4];        // 124
    char version[48];            // 128
    uint8_t reserved3[100];      // 176
    char description[24];        // 276
    uint8_t reserved4[134];      // 300
    uint8_t dhcp;                // 434
    uint8_t pad;                 // 435
    uint16_t http_port;          // 436
    uint16_t digital_count;      // 438
    uint8_t reserved5[72];       // 440
};
static_assert(offsetof(hik_sadp_device, port) == 116, "found device: port");
static_assert(offsetof(hik_sadp_device, description) == 276, "found device: description");
static_assert(offsetof(hik_sadp_device, dhcp) == 434, "found device: DHCP flag");
static_assert(offsetof(hik_sadp_device, digital_count) == 438, "found device: digital channels");
static_assert(sizeof(hik_sadp_device) == 512, "found device");

typedef void (*hik_sadp_callback)(const hik_sadp_device *device, void *user);
typedef void (*hik_file_end_callback)(int32_t port, void *user);

// ---- network SDK ------------------------------------------------------------------

int NET_DVR_Init(void);
int NET_DVR_Cleanup(void);
uint32_t NET_DVR_GetSDKVersion(void);
uint32_t NET_DVR_GetLastError(void);
int NET_DVR_SetDVRMessageCallBack_V30(hik_message_callback callback, void *user);
// Asynchronous when the record asks for it: answers 0 at once and reports
// through the record's callback on a thread of its own.
int32_t NET_DVR_Login_V40(const hik_login_record *login, hik_device_info_ex *info);
int NET_DVR_Logout(int32_t user_id);
int32_t NET_DVR_SetupAlarmChan_V41(int32_t user_id, const void *setup);
int NET_DVR_CloseAlarmChan_V30(int32_t alarm_handle);
int NET_DVR_GetDeviceConfig(int32_t user_id, uint32_t command, uint32_t count, const void *condition,
                            uint32_t condition_size, uint32_t *status, void *result, uint32_t result_size);
int NET_DVR_GetDeviceAbility(int32_t user_id, uint32_t type, const char *request, uint32_t request_size,
                             char *answer, uint32_t answer_size);
int NET_DVR_GetDVRConfig(int32_t user_id, uint32_t command, int32_t channel, void *buffer, uint32_t size,
                         uint32_t *returned);
int NET_DVR_SetDVRConfig(int32_t user_id, uint32_t command, int32_t channel, const void *buffer, uint32_t size);

// Live video: decoded by the stand-in itself, nothing passes through the caller.
int NET_DVR_SetCapturePictureMode(uint32_t mode);
int32_t NET_DVR_RealPlay_V40(int32_t user_id, const hik_preview_record *preview, void *data_callback, void *user);
int NET_DVR_StopRealPlay(int32_t handle);
int NET_DVR_CapturePicture(int32_t handle, const char *file);
int NET_DVR_SaveRealData(int32_t handle, const char *file);
int NET_DVR_StopSaveRealData(int32_t handle);
int NET_DVR_OpenSound(int32_t handle);
int NET_DVR_CloseSound(void);

int NET_DVR_PTZControl(int32_t handle, uint32_t command, uint32_t stop);
int NET_DVR_PTZControlWithSpeed(int32_t handle, uint32_t command, uint32_t stop, uint32_t speed);
int NET_DVR_PTZPreset(int32_t handle, uint32_t command, uint32_t preset);
int NET_DVR_PTZCruise(int32_t handle, uint32_t command, uint8_t route, uint8_t point, uint16_t value);

// Recordings.
int32_t NET_DVR_FindFile_V40(int32_t user_id, const hik_find_condition *condition);
int32_t NET_DVR_FindNextFile_V40(int32_t find, hik_find_data *data);
int32_t NET_DVR_FindFile_V50(int32_t user_id, const hik_find_condition_ex *condition);
int32_t NET_DVR_FindNextFile_V50(int32_t find, hik_find_data_ex *data);
int NET_DVR_FindClose_V30(int32_t find);

int32_t NET_DVR_PlayBackByName(int32_t user_id, const char *name, void *window);
int32_t NET_DVR_PlayBackByTime_V40(int32_t user_id, const hik_playback_record *record);
int NET_DVR_PlayBackControl_V40(int32_t handle, uint32_t code, const void *in, uint32_t in_length, void *out,
                                uint32_t *out_length);
int NET_DVR_PlayBackControl(int32_t handle, uint32_t code, uint32_t in_value, uint32_t *out_value);
int NET_DVR_StopPlayBack(int32_t handle);
int NET_DVR_GetPlayBackOsdTime(int32_t handle, hik_time *time);

int32_t NET_DVR_GetFileByName(int32_t user_id, const char *name, const char *local_file);
int32_t NET_DVR_GetFileByTime_V40(int32_t user_id, const char *local_file, const hik_play_condition *condition);
// Percent done; 200 after a network failure, -1 for an unknown handle.
int32_t NET_DVR_GetDownloadPos(int32_t handle);
int NET_DVR_StopGetFile(int32_t handle);

// ---- file player ------------------------------------------------------------------

uint32_t PlayM4_GetSdkVersion(void);
int PlayM4_GetPort(int32_t *port);
int PlayM4_FreePort(int32_t port);
int PlayM4_OpenFile(int32_t port, const char *path);
int PlayM4_CloseFile(int32_t port);
int PlayM4_SetFileEndCallback(int32_t port, hik_file_end_callback callback, void *user);
int PlayM4_Play(int32_t port, void *window);
int PlayM4_Stop(int32_t port);
int PlayM4_Pause(int32_t port, uint32_t pause);
int PlayM4_Fast(int32_t port);
int PlayM4_Slow(int32_t port);
int PlayM4_OneByOne(int32_t port);
int PlayM4_PlaySoundShare(int32_t port);
int PlayM4_StopSoundShare(int32_t port);
// The current picture as JPEG. Live and playback handles are accepted as
// ports too.
int PlayM4_GetJPEG(int32_t port, uint8_t *buffer, uint32_t size, uint32_t *returned);
int PlayM4_SetPlayedTimeEx(int32_t port, uint32_t ms);
uint32_t PlayM4_GetPlayedTimeEx(int32_t port);
// Length in whole seconds of the file opened on the port; 0 when unknown.
uint32_t PlayM4_GetFileTime(int32_t port);
int PlayM4_GetSystemTime(int32_t port, hik_time *time);

// ---- LAN discovery ------------------------------------------------------------------

int SADP_Start_V30(hik_sadp_callback callback, int packet_driver, void *user);
int SADP_Stop(void);
int SADP_Clearup(void);
int SADP_SetAutoRequestInterval(uint32_t interval);

} // extern "C"
