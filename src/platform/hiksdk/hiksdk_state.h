#pragma once
// Shared state of the Hikvision stand-in's network SDK, file player and LAN
// discovery.

#include "hiksdk_media.h"
#include "media_pump.h"
#include "hiksdk_scenario.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace hiksdk {

struct stream_entry {
    stream_info info;
    std::unique_ptr<media_stream> media;
    std::string device_key;
    record rec;                  // playback and download: the recording
    uint32_t start_offset_ms = 0;
    bool sound = false;
    // playback into a window: the recording drawn there by our player, as
    // the device's stream would be by the SDK's own
    void *window = nullptr;
    std::unique_ptr<vendorsim::MediaPump> picture;
    // file player
    std::string path;
    hik_file_end_callback end_callback = nullptr;
    void *end_user = nullptr;
    bool opened = false;
    // download
    std::string local_file;
    // a download by time: the seconds of the recording it covers (-1: the whole file)
    int64_t range_from_s = -1, range_to_s = -1;
    std::thread worker;
    std::atomic<bool> stop_worker{false};
    std::atomic<int32_t> position{0};
};

struct find_entry {
    std::vector<record> found;
    size_t next = 0;
    bool ex = false;
};

struct state {
    std::mutex mu;
    std::map<std::string, device> devices;       // by "address:port"
    std::map<std::string, bool> online;
    std::map<int32_t, std::string> users;        // user ID -> device key
    int32_t next_user = 0;
    int32_t next_handle = 1;
    int32_t next_port = 500;
    std::map<int32_t, std::shared_ptr<stream_entry>> streams;
    std::map<int32_t, std::shared_ptr<stream_entry>> ports;
    std::vector<ptz_call> ptz;
    std::map<std::string, hik_time> file_times;
    hik_message_callback message = nullptr;
    void *message_user = nullptr;
    std::vector<std::thread> login_threads;
    int logins = 0;
    bool fail_downloads = false;
    int32_t sound_stream = -1; // the live stream whose sound plays, -1 for none
    std::map<int32_t, find_entry> finds;
};

state &st();
std::string key_of(const std::string &address, uint16_t port);
void set_error(uint32_t code);
int64_t to_seconds(const hik_time &t);
hik_time from_seconds(int64_t s);
// The stream of `handle` among live and playback streams, or the file player
// of that port; null when none.
std::shared_ptr<stream_entry> find_stream(int32_t handle);

} // namespace hiksdk
