#pragma once
// The ONVIF adapter's objects: one onvif_device per device of login type 3,
// its connection through the ONVIF library, its live sessions, and the
// adapter's process-wide registry that decides which library callbacks still
// reach a device.

#include "onvif_api.h"
#include "wrapper_context.h"
#include "yd_onvifs.h"
#include "ydplay.h"

#include <json/json.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace ydo {

constexpr size_t kDeviceInfoSize = 1232;     // the library's device information record
constexpr int kChannelCountOffset = 166;     // channel count byte; 255 stands for 256

// The login state of one device.
struct onvif_connection {
    session_handle *handle = nullptr;
    std::atomic<bool> logged_in{false};
    sdk_status_callback status = nullptr;
    sdk_message_callback message = nullptr;
    void *user = nullptr;
    // The number of the current login: the user value of the library's
    // callbacks, which name their login by it and never by this record (a
    // stopped login may still call back after the record has gone).
    uintptr_t login = 0;
    std::string reply; // text of the last parameter reply

    using record_bytes = std::array<unsigned char, kDeviceInfoSize>;
    // The device information record: the login thread rewrites it each time
    // the device answers, while the program reads it from its own threads.
    // It has a lock of its own, held only to copy it: the library-wide lock
    // is held through calls to cameras, which a reader must not wait on.
    record_bytes record() const
    {
        std::lock_guard<std::mutex> g(info_lock);
        return info;
    }
    void set_record(const record_bytes &r)
    {
        std::lock_guard<std::mutex> g(info_lock);
        info = r;
    }
    static int channel_count_of(const record_bytes &r)
    {
        const int n = r[kChannelCountOffset];
        return n == 255 ? 256 : n;
    }
    int channel_count() const { return channel_count_of(record()); }
    uint32_t low_type() const;
    uint32_t high_type() const;

private:
    mutable std::mutex info_lock;
    record_bytes info{};
};

// Base of the adapter's session instances; an operation a session does not
// serve answers -1.
class onvif_base_instance {
public:
    onvif_base_instance();
    virtual ~onvif_base_instance();
    // Whether `instance` is a live session of this adapter. A caller may
    // still hold an instance that a logout has deleted; its fronts check
    // before they touch it.
    static bool live(void *instance);
    virtual int stop() = 0;
    virtual int seek(const char *) { return -1; }
    virtual int play_control(const char *) { return -1; }
    virtual int open_sound() { return -1; }
    virtual int close_sound() { return -1; }
    virtual int set_volume(unsigned) { return -1; }
    virtual int switch_stream(const char *) { return -1; }
    virtual int start_local_record(const char *) { return -1; }
    virtual int stop_local_record(uint64_t *) { return -1; }
    virtual int capture_picture(const char *) { return -1; }
    virtual int set_view_area(const float *) { return -1; }
    virtual int set_color(const float *, int) { return -1; }
    virtual int draw_rect(const float *, int) { return -1; }
    // The player whose played time is shown; 0 when none.
    virtual YdPlayPort player_port() const { return 0; }
    // The time the session's picture shows, as "YYYY-MM-DD hh:mm:ss": 0, or
    // -1 when there is none yet or no buffer.
    virtual int played_time_text(char *buffer, int size);
    virtual struct onvif_device *device() const { return nullptr; }
};

using preset_block = std::array<uint8_t, 40>;

// A record the last record search of a device found: a channel's time range,
// in seconds since 1970 (the device's clock, read as UTC).
struct onvif_found_record {
    int32_t channel = 0;
    int64_t begin = 0;
    int64_t end = 0;
};

struct onvif_device {
    std::mutex lock; // guards `sessions` and `records`; never held while the adapter lock is taken
    std::map<onvif_base_instance *, onvif_base_instance *> sessions;
    // Records of the last search by index; a new search replaces them, a
    // logout empties them.
    std::map<uint32_t, onvif_found_record> records;
    onvif_connection connection;
    // (channel, preset index) -> block last used to set it: each camera of a
    // recorder numbers its presets from 1, with tokens of its own.
    std::map<std::pair<int, uint32_t>, preset_block> presets;
    int32_t last_snapshot = 0;

    // Stops every session and leaves the registry; the library connection
    // ends on a thread of its own (a device may be in the middle of an
    // answer it cannot be interrupted in), and nothing it still reports
    // reaches the caller.
    int logout();
    // Removes `instance` from the session map; when it was there, stops and
    // deletes it. Returns 0 either way.
    int stop_session(onvif_base_instance *instance);
    void add_session(onvif_base_instance *instance);
};

// Adapter-wide state. Lock order: a device's lock is never held while this
// lock is taken.
struct onvif_sdk {
    onvif_sdk();
    std::recursive_mutex lock;
    // The current logins by number; a number is never given twice.
    std::map<uintptr_t, onvif_connection *> registry;
    uintptr_t last_login = 0;
};
onvif_sdk &sdk();

// The connection of the login numbered `user` when it is current and logged
// in, else null; call under sdk().lock.
onvif_connection *current_login(void *user);

// Ends a library connection on a thread of its own; the caller's variable is
// cleared at once.
void stop_connection_later(session_handle **handle);

// Little-endian fields and bounded zero-terminated texts of a library record.
struct record_fields {
    const unsigned char *r;
    std::string text(size_t off, size_t width) const
    {
        size_t n = 0;
        while (n < width && r[off + n])
            ++n;
        return std::string(reinterpret_cast<const char *>(r + off), n);
    }
    template <class T>
    T get(size_t off) const
    {
        T v;
        std::memcpy(&v, r + off, sizeof v);
        return v;
    }
};

// JSON helpers shared with the maker's backend.
using ydw::parse_object;
using ydw::write_styled;
// Reads `v` as the type asked; a value of another type reads as the default.
int as_int(const Json::Value &v, int def = 0);
unsigned as_uint(const Json::Value &v, unsigned def = 0);
std::string as_text(const Json::Value &v);
// The checks every context front starts with: -4 for a null context, -3
// when `json` is not a JSON object (read into `v`), else 0.
int read_request(void *context, const char *json, Json::Value &v);
// Copies `text` without a terminating zero when it fits `size`: 0, else -6.
int copy_reply(const std::string &text, char *buffer, int size);

// Readings of what the library hands the adapter, apart from its callbacks.
// The alarm message of a motion event record of `size` bytes (the channel and
// the state in its first 8 bytes; a shorter record reads as zeros).
Json::Value motion_message(const void *data, size_t size);
// The channel status message of the library's channel state report (a JSON
// text of `size` bytes) for a device of `channels` channels; false when the
// report is not a JSON object or there is no channel.
bool channel_states_message(const char *data, size_t size, int channels, Json::Value &msg);
// The "data" of a parameter reply of `kind`. The system (502), live (573) and
// upgrade (331) replies are records whose first 32 bits give their own size,
// read no further than the kind's size (null for no record); the preset reply
// (510) is a zero-terminated JSON text, false when it is not an object.
bool param_reply_data(int32_t kind, const void *record, Json::Value &data);
// The "data" of a network (511) or general (524) record of the extended query,
// read as a record of that kind's size; an empty object for another kind.
Json::Value extended_record_json(int32_t kind, const unsigned char *record);

// The LAN search JSON of one found-device record (the maker's 452-byte
// layout), with the keys a WS-Discovery find can carry.
std::string lan_search_json(const unsigned char *record);

} // namespace ydo
