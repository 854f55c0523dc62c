#pragma once
// Records of the ONVIF operation layer: the device context that every
// operation works on, and the fixed-width records the operations fill.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct nvc_channel_stream {
    char token[64];
    char stream_uri[256];
    char video_source_config_token[64];
    char video_source_token[64];
};

struct nvc_channel_entry {
    uint8_t filled;
    nvc_channel_stream *streams; // owned, `count` records
    int32_t count;
};

struct nvc_profile {
    char media_token[64];
    char media2_token[64];
    char video_source_config_token[64];
    char video_source_token[64];
    char ptz_config_token[64];
    char ptz_node_token[64];
};

struct nvc_cap_analytics {
    char xaddr[256];
    uint8_t rule_support;
    uint8_t analytics_module_support;
};

struct nvc_cap_device {
    char xaddr[256];
    uint8_t ip_filter, zero_configuration, ip_version6, dyn_dns;
    uint8_t discovery_resolve, discovery_bye, remote_discovery, system_backup, system_logging, firmware_upgrade;
    uint8_t tls1_0, tls1_1, tls1_2;
    uint8_t http_firmware_upgrade;
    uint8_t spare[2];
    int32_t video_source_count;
    int32_t relay_output_count;
    nvc_channel_entry *current_channels; // owned, video_source_count entries
    nvc_channel_entry *fresh_channels;   // owned, video_source_count entries
    uint8_t current_filled;
};

struct nvc_cap_events {
    char xaddr[256];
    uint8_t ws_subscription_policy_support;
    uint8_t ws_pull_point_support;
    uint8_t ws_pausable_subscription_manager_interface_support;
};

struct nvc_cap_xaddr {
    char xaddr[256];
};

struct nvc_cap_media {
    char xaddr[256];
    uint8_t rtp_multicast, rtp_tcp, rtp_rtsp_tcp;
};

struct nvc_cap_ptz {
    char xaddr[256];
    uint8_t present;
};

struct nvc_cap_recording_search {
    char xaddr[256];
    char search_token[64];
    char (*recording_tokens)[64]; // owned
    int32_t recording_count;
    char (*replay_uris)[256]; // owned
    int32_t replay_uri_count;
    // The source each recording token records ("" when the device names
    // none), one per token; owned.
    char (*recording_sources)[64];
    // The first and last moment each recording holds, in seconds since 1970
    // (UTC, as the device tells them); 0 where it did not tell. One pair per
    // token; owned.
    int64_t (*recording_spans)[2];
};

struct nvc_capabilities {
    int32_t category;
    nvc_cap_analytics *analytics;
    nvc_cap_device *device;
    nvc_cap_events *events;
    nvc_cap_xaddr *imaging;
    nvc_cap_media *media;
    nvc_cap_ptz *ptz;
    nvc_cap_xaddr *media2;
    nvc_cap_recording_search *recording_search;
};

struct nvc_event_area {
    int32_t timeout;
    char subscription_address[256];
    uint8_t spare[32];
};

// The device's last accepted HTTP digest challenge (nvc_digest.cpp).
struct nvc_digest_cache;

struct nvc_dev {
    char address[64];
    uint16_t http_port;
    char user[64];
    char password[32];
    uint8_t https;
    int32_t https_port;
    int32_t profile_count;
    nvc_profile *profile_tn; // owned
    int32_t ptz_profile_count;
    nvc_capabilities *capabilities; // owned
    nvc_event_area event_area;
    int32_t owned_text_count;
    char *owned_texts[64];
    char device_service_path[64];
    int32_t media2;
    char ca_file[64];
    // Owned; null in a context made without nvc_dev_open: then every call
    // learns the digest challenge anew.
    nvc_digest_cache *digest_cache;
    // Not owned: the session's running flag (see nvc_dev_open_param), or null.
    const std::atomic<uint8_t> *running;
};

struct nvc_dev_open_param {
    int32_t port;
    int32_t timeout;
    char address[40];
    char user[32];
    char password[32];
    char device_service_path[64];
    uint8_t https;
    int32_t https_port;
    char ca_file[64];
    // The session's running flag, or null: once it drops, the calls of the
    // context end at once instead of waiting on the camera's answer.
    const std::atomic<uint8_t> *running;
};

struct nvc_device_info {
    char manufacturer[64];
    char model[64];
    char firmware_version[64];
    char serial_number[64];
    char hardware_id[64];
    int32_t channel_count;
    int32_t relay_count;
};

struct nvc_network_info {
    uint8_t dhcp;
    char address[64];
    uint8_t netmask[4];
    char gateway[64];
    char dns[64];
    char mac[64];
    char host_name[64];
};

struct nvc_network_protocols {
    int32_t http_port;
    int32_t https_port;
    int32_t rtsp_port;
    uint8_t http_present, https_present, rtsp_present;
    uint8_t http_flag, https_flag, rtsp_flag;
};

struct nvc_date_time {
    char time_zone[128];
    uint8_t date_time_type;
    uint8_t daylight_savings;
    uint8_t spare[2];
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t second;
    int32_t minute;
    int32_t marker;
};
static_assert(sizeof(nvc_date_time) == 160, "the date-and-time record is copied whole to callers");

using nvc_bytes = std::shared_ptr<std::vector<uint8_t>>;

struct nvc_firmware_upgrade {
    char path[256];
    int32_t timeout;
    char answer[1024];
};

struct nvc_snapshot_request {
    char uri[256];
    int32_t timeout;
    nvc_bytes result;
    char ca_file[64];
    char host[256];
    char path[256];
    int32_t port;
    uint8_t https;
};

struct nvc_capture_request {
    uint8_t profile_index;
    int32_t timeout;
    nvc_bytes result;
};

struct subscribe_request {
    int32_t termination;
    char consumer_host[16];
    int32_t consumer_port;
};

struct nvc_ptz_cmd {
    int32_t enPtzCmd;
    uint8_t speed;
    uint8_t mode;
    int8_t stay;
    char name[64];
    char token[64];
    int32_t channel;
};

struct nvc_ptz_move {
    float pan, tilt, zoom;
    int32_t channel;
};

struct nvc_ptz_stop {
    int32_t pan_tilt, zoom, channel;
};

struct nvc_preset {
    char name[64];
    char token[64];
    float pan_speed, tilt_speed, zoom_speed;
    int32_t stay;
    int32_t channel;
};

constexpr int kPresetListCapacity = 301;
struct nvc_preset_list {
    int32_t count;
    nvc_preset presets[kPresetListCapacity];
    int32_t channel;
};

struct nvc_ptz_config {
    float pan_speed, tilt_speed, zoom_speed;
};

struct nvc_ptz_node {
    int32_t max_presets;
};

struct nvc_osd {
    int32_t profile_index;
    int32_t type; // 0 Text, 1 Image, 2 Extended
    char token[64];
    char position_type[16];
    float x, y;
    char text_type[16];
    char date_format[16];
    char time_format[16];
    int32_t font_size;
    float font_color[3];
    int32_t font_transparency;
    char plain_text[1024];
    float background_color[3];
    int32_t background_transparency;
    // Whether the device named each colour, and in which colour space: a
    // colour it did not name is not sent back (the device keeps its own),
    // and one it named goes back in its own space.
    uint8_t font_color_set, background_color_set;
    char font_colorspace[64];
    char background_colorspace[64];
};

struct nvc_preset_tour {
    char name[64];
    char token[64];
    std::vector<nvc_preset> spots;
    uint8_t auto_start;
    char state[16]; // the tour's Status State as read, sent back when modifying
};
