#pragma once
// What the Hikvision stand-in plays: the devices of a test, and what a test
// reads back (PTZ commands, decoded pictures, playback controls).

#include "hiksdk.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hiksdk {

struct record {
    int channel = 1;             // SDK channel number
    hik_time begin{}, end{};
    std::string name;            // file name on the device
    std::string media;           // the file served for playback and download
    uint8_t type = 0;            // the SDK's file type
    uint32_t size = 0;
};

struct device {
    std::string address = "127.0.0.1";
    uint16_t port = 8000;
    std::string user = "admin";
    std::string password;
    bool activated = true;
    uint8_t device_type = 0;     // type byte of the login's device information
    uint8_t analog = 0, first_analog = 1, ip_count = 0, first_digital = 33;
    uint8_t alarm_in = 0, alarm_out = 0, audio = 0;
    std::string serial = "SIM-HIK";
    std::map<int, std::string> media;            // live clip by SDK channel
    std::map<int, std::string> sub_media;        // its sub stream, when the channel has one of its own
    std::set<int> substream;                     // channels that answer with a sub stream
    std::vector<record> records;
    std::map<int, std::vector<uint8_t>> presets; // preset record by SDK channel
};

// Replaces every device, stops nothing that runs.
void reset();
void add_device(const device &d);
// Takes a device off the network or back: its live streams stall while it is
// away, logins fail, and its logged-in users get an exception message.
void set_online(const std::string &address, uint16_t port, bool online);
// Sends one message to the users logged in to the device.
void send_message(const std::string &address, uint16_t port, int32_t command, const std::vector<uint8_t> &buffer);
// Milliseconds between two pictures of every stream (10 unless set).
void set_frame_interval_ms(int ms);
// A download whose position is to end at 200 (a network failure).
void fail_downloads(bool fail);

struct ptz_call {
    int32_t handle;
    std::string call;            // "control", "speed", "preset", "cruise"
    uint32_t command;
    uint32_t a, b, c;
};
std::vector<ptz_call> ptz_calls();

struct stream_info {
    int32_t handle = -1;
    std::string kind;            // "live", "playback", "file"
    int32_t user_id = -1;
    int channel = 0;
    uint32_t stream_type = 0;
    bool running = false;
    int pictures = 0;
    int width = 0, height = 0;
    std::vector<uint32_t> controls; // playback control codes or file player calls, in order
    uint32_t speed_value = 0;       // input of the last control 32
    uint32_t volume = 0;
    std::string saving;             // file the stream is saved to
};
// Every stream opened since the last reset, live or stopped.
std::vector<stream_info> streams();
stream_info stream(int32_t handle);
// Waits until the stream decoded `pictures` pictures; false after `ms`.
bool wait_pictures(int32_t handle, int pictures, int ms);

// LAN discovery.
void set_sadp_devices(const std::vector<hik_sadp_device> &devices);
// Announces every device again now, as the next request interval would.
void sadp_announce();
// The live stream whose sound plays (NET_DVR_OpenSound), -1 for none: the
// sound belongs to its stream and ends when that stream stops.
int32_t sound_stream();
// Logins handed to the SDK since the last reset, as (address, user): the
// adapter must not leave its passwords anywhere else.
int login_count();
// Logins the SDK still holds open.
int open_logins();
// Record finds the SDK still holds open (opened and not closed).
int open_finds();

} // namespace hiksdk

namespace hiksdk {
// The date and time of the first picture of a local file, as the file player
// reports it.
void set_file_time(const std::string &path, const hik_time &begin);
} // namespace hiksdk

namespace hiksdk {
// Adds the devices of a scenario text:
// {"frame interval ms": n, "devices": [{"address", "port", "user", "password",
//   "activated", "device type", "analog", "first analog", "ip channels",
//   "first digital", "alarm in", "alarm out", "audio", "serial",
//   "media": {"<SDK channel>": path}, "sub media": {...}, "sub stream": [channels],
//   "records": [{"channel", "begin", "end" ("yyyy-mm-dd hh:mm:ss"), "name",
//                "media", "type", "size"}]}]}
// False with the reason in `why` when the text is not such an object; then
// nothing is added.
bool load_scenario(const std::string &json, std::string *why = nullptr);
} // namespace hiksdk
