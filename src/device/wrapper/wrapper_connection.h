#pragma once
// One device's connection inside the SDK wrapper: login, every connection
// state as a status message, device reports with the channel tables, and the
// device information JSON built from what the connection keeps.

#include "wrapper_api.h"

#include <json/json.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ydw {

// Device kinds (bits 40 to 43 of the device type).
enum device_kind { kind_nvr = 3, kind_ipc = 4, kind_dvr = 6 };

// Per-channel capability flags, in the order the device reports them.
enum channel_flag { flag_main, flag_sub, flag_mobile, flag_talk_half, flag_talk_full, flag_ptz, flag_new_ptz, flag_fisheye, channel_flag_count };

constexpr int kMaxChannels = 256;
constexpr size_t kChannelStatusElement = 312;
constexpr size_t kChannelStatusRecord = 304;

struct wrapper_connection {
    uint64_t handle = 0;
    std::string name;
    std::string address;
    std::string password;
    int32_t port = 0;
    bool no_auto_requests = false;
    std::array<unsigned char, 1232> device_info{};
    std::array<unsigned char, 1512> http_info{};
    // The ability word of each channel of the last status table (report 611),
    // empty when none: all that is read of its 312 bytes a channel later, so
    // that is all a device keeps.
    std::vector<uint32_t> channel_abilities;
    std::array<int32_t, kMaxChannels> online{};
    std::array<int32_t, kMaxChannels> http_connect{};
    std::array<int32_t, kMaxChannels> video_loss{};
    std::atomic<bool> started{false};
    sdk_status_callback status_cb = nullptr;
    sdk_message_callback message_cb = nullptr;
    sdk_alarm_callback report_cb = nullptr;
    void *user = nullptr;
    std::atomic<int32_t> login_kind{0};
    bool talk_half = false, talk_full = false, new_rec_detail = false, new_rec_download = false, ai_pic_report = false;
    std::array<std::array<bool, channel_flag_count>, kMaxChannels> channel_flags{};
    Json::Value last_status{Json::objectValue};
    std::string connection_mode_text;
    uint16_t vid = 0, pid = 0, gid = 0;
    int32_t channel_count = 0;

    // Guards the device information record, the channel count and the last
    // status message between SDK threads and the information build. Never
    // held while calling into the network SDK.
    std::mutex info_lock;
    // Held while the network SDK starts the connection and its handle is
    // stored, so that an early callback sees the handle.
    std::mutex start_lock;

    // Login: -3 bad JSON, -1 no handle, 0 accepted.
    int start(const char *json, sdk_status_callback status, sdk_message_callback message, sdk_alarm_callback report, void *user);
    void stop();

    // SDK callbacks land here.
    void on_status(int code, const void *extra, const char *deviceInfo, const char *channelInfo);
    void on_report(int kind, const char *data, unsigned length);
    void on_record_report(int kind, const char *data, unsigned length);
    void on_http_report(int kind, const char *text, unsigned length);
    void update_channel_states(int kind, const Json::Value &json);
    int32_t channel_online_state(int channel, int status) const;
    void send_channel_status(const std::array<int32_t, kMaxChannels> &values);

    void fetch_device_info(bool withRequests);
    void clear_cached_device_data();
    std::string device_info_json();

    int kind() const;                    // device kind from the record
    int analog_channel_count() const;
    uint64_t device_type() const;
    bool report_layout_bit() const { return (device_info[247] & 0x04) != 0; }
};

// Protocol mode of the login record from its JSON; realProtocol tells
// whether the text came from "real_protocol".
uint8_t protocol_mode(const Json::Value &login, bool &realProtocol);
int p2p_kind(const std::string &text);
int oem_code(const std::string &text);

// JSON of one 304-byte channel status record.
Json::Value channel_status_record_json(const unsigned char *record);

} // namespace ydw
