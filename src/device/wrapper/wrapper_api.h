#pragma once
// C interface of the JSON wrapper over the maker's network and player SDKs:
// the request records the device object layer fills, the callback shapes and
// one wrapper_ function behind every facade operation the maker's SDK serves.

#include <cstddef>
#include <cstdint>

extern "C" {

// Result codes shared by every wrapper function that returns an int.
enum sdk_result_code {
    SDK_OK = 0,
    SDK_FAILED = -1,
    SDK_BAD_JSON = -3,
    SDK_NO_CONTEXT = -4,
    SDK_NO_INSTANCE = -5,
    SDK_NO_ROOM = -6,
};

typedef void (*sdk_status_callback)(const char *json, void *user);
typedef void (*sdk_message_callback)(const char *kind, const char *json, void *user);
typedef void (*sdk_alarm_callback)(int kind, const char *data, unsigned length, void *user);
typedef void (*sdk_search_callback)(const char *text, void *user);
typedef void (*sdk_remote_test_callback)(int kind, const char *text, void *user);
typedef void (*sdk_async_result_callback)(const char *data, unsigned length, void *user);
// The player's drawing and picture callbacks, passed through unchanged.
typedef void *sdk_draw_callback;
typedef void *sdk_picture_callback;

// Built by sdk_start_connection from its arguments.
struct connection_request {
    void *context;
    const char *json;
    sdk_status_callback status;
    sdk_message_callback message;
    sdk_alarm_callback alarm;
    void *user;
    uint8_t reserved[256];
};

struct preview_request {
    void *context;
    const char *json;
    void *window;
    sdk_status_callback status;
    void *user;
    sdk_draw_callback draw;
    sdk_picture_callback picture;
    uint64_t picture_value;
    int32_t picture_param;
    int32_t pad;
    uint8_t reserved[64];
};

struct async_param_record {
    int32_t command;                        // 0
    int32_t pad4;
    const char *json;                       // 8
    int32_t json_length;                    // 16
    int32_t pad20;
    sdk_async_result_callback callback;     // 24
    void *user;                             // 32
    uint8_t flag;                           // 40
    uint8_t pad41[7];
};
static_assert(sizeof(async_param_record) == 48, "asynchronous request record");

struct temporary_param_request {
    int32_t main_cmd;                       // 0
    int32_t sub_cmd;                        // 4
    char *reply;                            // 8
    int32_t reply_size;                     // 16
    int32_t pad20;
    const void *data;                       // 24
    int32_t data_length;                    // 32
    uint8_t reserved[252];
};
static_assert(sizeof(temporary_param_request) == 288, "temporary parameter request is 288 bytes");

struct simple_cmd_record {
    int32_t main_cmd;
    int32_t sub_cmd;
    void *data;
    int32_t data_length;
    int32_t reserved;
};
static_assert(sizeof(simple_cmd_record) == 24, "simple command record is 24 bytes");

// ---- start-up and device context -----------------------------------------
int wrapper_init(const char *json);
void *wrapper_create_device_context(void);
int wrapper_destroy_device_context(void *context);
int wrapper_start_connection(const connection_request *request);
int wrapper_stop_connection(void *context);
int wrapper_reset_connection(void *context, uint64_t a, uint64_t b);
int wrapper_get_device_info(void *context, char *buffer, int size);
int wrapper_get_device_type(void *context);
int wrapper_get_channel_count(void *context);
int wrapper_get_analog_channel_count(void *context);

// ---- parameters -------------------------------------------------------------
int wrapper_query_param(void *context, const char *request, char *buffer, int size);
int wrapper_set_param(void *context, const char *request, const char *data);
int wrapper_query_temporary_param(void *context, const temporary_param_request *request);
int wrapper_send_simple_cmd(void *context, const simple_cmd_record *record);
uint32_t wrapper_start_async_query_param(void *context, const async_param_record *record);
uint32_t wrapper_start_async_set_param(void *context, const async_param_record *record);
int wrapper_stop_async_param(void *context, uint32_t request);
int wrapper_start_remote_test(void *context, int kind, const char *json, sdk_remote_test_callback callback, void *user);

// ---- sessions -------------------------------------------------------------
void *wrapper_start_preview(const preview_request *request);
void *wrapper_search_record_by_day(void *context, const char *json, sdk_search_callback callback, void *user);
void *wrapper_search_record_by_month(void *context, const char *json, sdk_search_callback callback, void *user);
int wrapper_stop_instance(void *instance);
int wrapper_stop_playback(void *instance);
// 1 for a playback opened with "sync play" that no failed group start handed
// back: its stop only detaches it, and unless a group holds it, its caller
// frees it afterwards (sdk_stop_standalone_instance). 0 otherwise.
int wrapper_is_sync_member(void *instance);
int sdk_stop_standalone_instance(void *instance);
int wrapper_switch_stream(void *instance, const char *json);
int wrapper_play_seek(void *instance, const char *json);
int wrapper_play_control(void *instance, const char *json);
int wrapper_send_instance_message(void *instance, const void *data, unsigned length);

// A found recording's copy, kept by number: "rsp" of a day search result
// names it. A download reads it (as often as rows are downloaded); it lives
// until its holders release it (the receiver of the result holds it; another
// holder shares it first), or the device logs out or is destroyed. Searches
// do not end each other's copies. All return false for a number that names
// nothing.
bool wrapper_take_record_copy(uint64_t number, void *out, size_t size, size_t *length);
bool wrapper_share_record_copy(uint64_t number);
bool wrapper_release_record_copy(uint64_t number);
size_t wrapper_record_copy_count(void);

} // extern "C"
