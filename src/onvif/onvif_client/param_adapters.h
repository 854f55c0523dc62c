#pragma once
// Parameter adapters: one short-lived object per exported parameter call,
// translating the caller's fixed records to the ONVIF operations.

#include <cstdint>
#include <memory>

namespace yd_onvifs {

class device;

typedef void (*param_callback)(const void *record, void *user);

struct param_record {
    int32_t type;
    uint8_t pad1[4];
    const void *input;     // 8
    void *io;              // 16
    param_callback on_a;   // 24
    int32_t mode;          // 32
    uint8_t pad2[4];
    param_callback on_b;   // 40
    void *user;            // 48
};
static_assert(offsetof(param_record, io) == 16 && offsetof(param_record, on_a) == 24 &&
                  offsetof(param_record, mode) == 32 && offsetof(param_record, on_b) == 40 &&
                  offsetof(param_record, user) == 48,
              "parameter record");

struct system_info_record {
    uint32_t size;
    char manufacturer[77];
    char mac[36];
    char firmware[36];
    char hardware_id[72];
    char address[27];
    uint32_t http_port;
    uint8_t pad[261];
    char serial[183];
};
static_assert(sizeof(system_info_record) == 700 && offsetof(system_info_record, mac) == 81 &&
                  offsetof(system_info_record, address) == 225 && offsetof(system_info_record, http_port) == 252 &&
                  offsetof(system_info_record, serial) == 517,
              "system information record");

struct firmware_upgrade_record {
    uint32_t size;
    uint8_t pad[4];
    uint64_t upload_delay;
    int32_t expected_down_time;
    uint8_t pad2[4];
    char uri[256];
};
static_assert(sizeof(firmware_upgrade_record) == 280, "firmware-upgrade record");

struct network_record {
    uint32_t size;
    uint8_t address[4];
    uint32_t prefix;
    uint8_t gateway[4];
    uint32_t rtsp_port;
    uint32_t http_port;
    uint8_t static_address;
    uint8_t pad1[3];
    uint8_t dns[4];
    uint8_t pad2[236];
    uint8_t dhcp;
    uint8_t pad3[121];
    uint16_t protocol_rtsp_port;
    uint8_t pad4[64];
    uint32_t https_port;
};
static_assert(sizeof(network_record) == 460 && offsetof(network_record, dhcp) == 268 &&
                  offsetof(network_record, protocol_rtsp_port) == 390 && offsetof(network_record, https_port) == 456,
              "network record");

struct preset_record {
    char name[64];
    char token[64];
    uint32_t size;
    uint8_t pad[4];
};
static_assert(sizeof(preset_record) == 136, "preset record");

struct osd_record {
    uint32_t size;
    uint8_t pad1[4];
    uint16_t name_x, name_y;
    uint16_t time_x, time_y;
    char name[40];
    uint8_t show_name;
    uint8_t show_time;
    uint8_t modes; // date mode << 4 | time mode
    uint8_t pad2[1637];
};
static_assert(sizeof(osd_record) == 1696 && offsetof(osd_record, name) == 16 && offsetof(osd_record, modes) == 58,
              "OSD record");

// Position conversions between the record's 704 x 576 space and ONVIF's -1..1.
void osd_to_record(float x, float y, uint16_t *rx, uint16_t *ry);
void osd_from_record(uint16_t rx, uint16_t ry, float *x, float *y);

class param_base {
public:
    explicit param_base(std::weak_ptr<device> dev) : m_device(std::move(dev)) {}
    virtual ~param_base() = default;
    virtual bool query(param_record *) { return false; }
    virtual bool query_ex(param_record *) { return false; }
    virtual bool set(param_record *) { return false; }
    // The adapter of a type id, or none.
    static std::unique_ptr<param_base> create(int type, const std::shared_ptr<device> &dev);

protected:
    std::weak_ptr<device> m_device;
};

} // namespace yd_onvifs
