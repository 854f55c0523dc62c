#pragma once
// The SDK wrapper's per-device context, its session base class and registry,
// the status message writer and the wrapper's call log.

#include "wrapper_api.h"
#include "param_remote_test.h"
#include "wrapper_connection.h"

#include <json/json.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <map>
#include <set>
#include <string>

namespace ydw {

// ---- call log -----------------------------------------------------------------

// Writes one line "[yyyy-mm-dd hh:mm:ss] " + message to the call log; a line
// that does not fit 256 bytes, or an empty message, is dropped whole.
void print_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Whether the call log is open (print_message writes nothing otherwise).
bool call_log_open();
// Opens (append) or closes the call log file; used by the start-up.
bool open_call_log(const std::string &path);
void close_call_log();
// Reads the ini file: the first line holding "log_path" names the folder of
// the call log. Returns the log file path it opened, empty when none.
std::string open_call_log_from_ini(const std::string &iniPath);

// ---- JSON helpers --------------------------------------------------------------

// The default styled writer of callbacks (keys sorted, tab indentation).
std::string write_styled(const Json::Value &v);
// The compact writer of texts handed to the network SDK.
std::string write_compact(const Json::Value &v);
// Parses a JSON object; false for a null text, bad JSON or a non-object.
bool parse_object(const char *text, Json::Value &out);
bool parse_object(const char *text, size_t length, Json::Value &out);
// {"status": text}.
std::string status_json(const char *text);
// Writes the rows of a 1232-byte device information record from "HighType"
// through "PushInfoType" into `o`; "ChannelNum" is `channels`.
void device_record_rows(const unsigned char *rec, int channels, Json::Value &o);

// ---- sessions -------------------------------------------------------------------

struct wrapper_device_context;

// Re-entrant for its own thread: a session that leaves the registry from
// inside a stop on the same thread does not block.
using context_lock = std::recursive_mutex;

class base_instance {
public:
    base_instance(wrapper_device_context *context, const char *kindName);
    virtual ~base_instance();

    virtual int stop() = 0;
    virtual void *take_pending_block() { return nullptr; }
    virtual int switch_stream(const char *) { return -1; }
    virtual int seek(const char *) { return -1; }
    virtual int play_control(const char *) { return -1; }
    virtual int seek_key_frame(int64_t, int64_t, int64_t) { return -1; }
    virtual int send_message(const void *, unsigned) { return -1; }
    virtual int start_network_stream() { return -1; }
    virtual int stop_network_stream() { return -1; }
    virtual bool is_sync_member() { return false; }
    virtual void leave_registry() {}
    virtual int add_sync_member(base_instance *) { return -1; }
    virtual int remove_sync_member(base_instance *) { return -1; }
    virtual int detach() { return -1; }
    virtual int request_record_data(const void *, int64_t, int64_t) { return -1; }
    virtual int send_talk_data(const void *, int64_t, int64_t) { return -1; }

    wrapper_device_context *context;
    std::atomic<int> running{0};
    std::recursive_mutex lock;
    uint64_t player_port = 0;
    std::string device_log_name;
    std::string kind_name;
};

// The parameter registry's query and set entries (installed by the
// parameter framework; without them every request gets -11, no page).
using param_query_entry = int (*)(void *context, const char *request, char *buffer, int size);
using param_set_entry = int (*)(void *context, const char *request, const char *data);
void set_param_entries(param_query_entry query, param_set_entry set);
// Why the last parameter set on this thread was refused before anything
// reached the device, as a JSON object text ({"key", "value", "min",
// "max"}: a value its field cannot hold); empty when it was not. The set
// entry notes it, the message worker hands it on with the result.
void note_set_refusal(std::string why);
std::string take_set_refusal();
// The temporary query entry of the parameter framework (without it the
// context asks the device itself, the same way).
using param_temp_entry = int (*)(void *context, const temporary_param_request *request);
void set_param_temp_entry(param_temp_entry temp);

struct wrapper_device_context {
    wrapper_device_context();
    ~wrapper_device_context();

    int login(const connection_request &request);
    int logout();
    void reset_connection();
    std::string device_info_json();

    // Inserts a started session into the registry.
    void register_instance(base_instance *instance);

    uint32_t start_async_param(const async_param_record &record, bool query);
    int stop_async_param(uint32_t request);
    int query_temporary_param(const temporary_param_request &request);
    int send_simple_cmd(const simple_cmd_record &record);
    int start_remote_test(int kind, const char *json, sdk_remote_test_callback callback, void *user);

    // Unique in the process: a context made later at the same address is
    // told apart from this one by it.
    const uint64_t serial;
    std::string password;
    wrapper_connection connection;
    context_lock lock;                     // registry and connection
    std::set<base_instance *> registry;
    CParamRemoteTest *remote_test = nullptr; // created with the context, pointing back to it
    // The callback pair of the last remote test started; replies read it on
    // the SDK's thread, so it is replaced and read as a pair under its lock.
    std::mutex remote_test_lock;
    sdk_remote_test_callback remote_test_callback = nullptr;
    void *remote_test_user = nullptr;
    // The caller of the last start of each test type: a reply goes to the
    // caller that started its test, never to one that started another test
    // after it. Under remote_test_lock.
    std::map<int, std::pair<sdk_remote_test_callback, void *>> remote_test_callers;
    // The callback pair that hears the outcome of an asynchronous JSON set
    // (message 35, kind 5); replaced and read under remote_test_lock too.
    sdk_remote_test_callback async_result_callback = nullptr;
    void *async_result_user = nullptr;
    void set_async_result_callback(sdk_remote_test_callback callback, void *user);
};

// Routes a result to the context's callbacks: kind 7 to the remote-test
// callback, message 35 of kind 5 (an asynchronous JSON set's outcome) to the
// asynchronous-result callback; everything else is dropped.
void sdk_notify_param_json(wrapper_device_context *context, int messageId, int kind, const Json::Value &value);

} // namespace ydw
