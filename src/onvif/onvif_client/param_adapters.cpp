#include "param_adapters.h"

#include "device.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace yd_onvifs {

namespace {

// Runs `fn` on the device's context; false when the device or context is gone.
template <typename Fn> bool on_context(const std::weak_ptr<device> &weak, Fn fn) {
    auto dev = weak.lock();
    if (!dev)
        return false;
    return dev->with_context([&](nvc_dev *ctx) { return fn(*dev, ctx); }, false);
}

bool dotted(const char *text, uint8_t out[4]) {
    int a, b, c, d;
    if (!text || std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return false;
    out[0] = static_cast<uint8_t>(a);
    out[1] = static_cast<uint8_t>(b);
    out[2] = static_cast<uint8_t>(c);
    out[3] = static_cast<uint8_t>(d);
    return true;
}

std::string json_escape(const char *s) {
    std::string out;
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

class param_reboot : public param_base {
public:
    using param_base::param_base;
    bool set(param_record *) override {
        return on_context(m_device, [](device &, nvc_dev *ctx) {
            char area[64];
            return NVC_RebootDev_Operation(ctx, area) == 0;
        });
    }
};

class param_default : public param_base {
public:
    using param_base::param_base;
    bool set(param_record *) override {
        return on_context(m_device, [](device &, nvc_dev *ctx) { return NVC_SetFactoryDefault_Operation(ctx) == 0; });
    }
};

class param_system_info : public param_base {
public:
    using param_base::param_base;
    bool query(param_record *p) override {
        if (!p->on_a || !p->user)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            nvc_device_info info{};
            nvc_network_info net{};
            const int r1 = NVC_Get_DeviceInfo(ctx, &info);
            const int r2 = NVC_Get_NetworkInterfacesInfo(ctx, &net);
            system_info_record rec{};
            rec.size = sizeof rec;
            nvc_copy(rec.manufacturer, info.manufacturer);
            nvc_copy(rec.mac, net.mac);
            nvc_copy(rec.firmware, info.firmware_version);
            nvc_copy(rec.hardware_id, info.hardware_id);
            nvc_copy(rec.address, ctx->address);
            rec.http_port = ctx->http_port;
            nvc_copy(rec.serial, info.serial_number);
            p->on_a(&rec, p->user);
            return r1 == 0 && r2 == 0;
        });
    }
};

class param_firmware_upgrade : public param_base {
public:
    using param_base::param_base;
    bool query(param_record *p) override {
        if (!p->on_b || !p->user)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            nvc_firmware_upgrade up{};
            const int r = NVC_StartFirmwareUpgrade_Operation(ctx, &up);
            firmware_upgrade_record rec{};
            rec.size = sizeof rec;
            if (r == 0) {
                nvc_copy(rec.uri, up.path);
                rec.upload_delay = static_cast<uint64_t>(static_cast<uint32_t>(up.timeout));
                if (up.answer[0])
                    rec.expected_down_time = static_cast<int32_t>(std::strtol(up.answer, nullptr, 10));
            }
            p->on_b(&rec, p->user);
            return r == 0;
        });
    }
};

class param_network : public param_base {
public:
    using param_base::param_base;
    bool query_ex(param_record *p) override {
        if (!p->io)
            return false;
        return on_context(m_device, [&](device &dev, nvc_dev *ctx) {
            auto *rec = static_cast<network_record *>(p->io);
            std::memset(rec, 0, sizeof *rec);
            nvc_network_info net{};
            // The record is filled with what arrived. Without an address the
            // query fails, so that nobody shows or writes back 0.0.0.0; a
            // device that only refuses its DNS, host name or gateway still
            // shows its address and ports.
            NVC_Get_NetworkInterfacesInfo(ctx, &net);
            dotted(net.address, rec->address);
            dotted(net.gateway, rec->gateway);
            dotted(net.dns, rec->dns);
            int prefix = 0;
            for (int i = 0; i < 4; ++i)
                for (int b = 7; b >= 0; --b)
                    if (net.netmask[i] & (1 << b))
                        ++prefix;
            rec->prefix = static_cast<uint32_t>(prefix);
            rec->dhcp = net.dhcp;
            rec->static_address = net.dhcp ? 0 : 1;
            rec->rtsp_port = static_cast<uint32_t>(dev.rtsp_port_unlocked(ctx));
            nvc_network_protocols np{};
            const int r = NVC_GetNetworkProtocol(ctx, &np);
            if (r == 0) {
                rec->http_port = static_cast<uint32_t>(np.http_port);
                rec->https_port = static_cast<uint32_t>(np.https_port);
                rec->protocol_rtsp_port = static_cast<uint16_t>(np.rtsp_port);
            }
            return net.address[0] != '\0' && r == 0;
        });
    }

    bool set(param_record *p) override {
        if (!p->input)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            const auto *rec = static_cast<const network_record *>(p->input);
            nvc_network_info info{};
            std::snprintf(info.address, sizeof info.address, "%d.%d.%d.%d", rec->address[0], rec->address[1],
                          rec->address[2], rec->address[3]);
            nvc_prefix_to_mask(static_cast<int>(rec->prefix), info.netmask);
            std::snprintf(info.gateway, sizeof info.gateway, "%d.%d.%d.%d", rec->gateway[0], rec->gateway[1],
                          rec->gateway[2], rec->gateway[3]);
            info.dhcp = rec->static_address == 0 ? 1 : 0;
            nvc_network_protocols np{};
            np.http_flag = 1;
            np.http_port = static_cast<int32_t>(rec->http_port);
            if (NVC_SetNetworkProtocol(ctx, &np) != 0)
                return false;
            if (NVC_Set_NetworkDefaultGateway(ctx, info.gateway) != 0)
                return false;
            // A record that asks for DHCP switches the interface to DHCP too;
            // it used to report success while leaving the static address.
            return NVC_Set_NetworkInterfacesInfo(ctx, &info) == 0;
        });
    }
};

class param_ptz : public param_base {
public:
    using param_base::param_base;
    bool query(param_record *p) override {
        if (!p->on_b || !p->user)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            auto list = std::make_unique<nvc_preset_list>();
            std::memset(list.get(), 0, sizeof *list);
            if (NVC_Get_PTZ_Presets_Operation(ctx, list.get()) != 0)
                return false;
            nvc_ptz_node node{};
            const int r = NVC_Get_PTZ_Nodes(ctx, &node);
            const int n = list->count < kPresetListCapacity ? list->count : kPresetListCapacity;
            if (p->mode == 136) {
                for (int i = 0; i < n; ++i) {
                    preset_record rec{};
                    nvc_copy(rec.name, list->presets[i].name);
                    nvc_copy(rec.token, list->presets[i].token);
                    rec.size = sizeof rec;
                    p->on_b(&rec, p->user);
                }
            } else if (p->mode == 0) {
                std::string json = "{\"presets\":[";
                for (int i = 0; i < n; ++i) {
                    if (i)
                        json += ',';
                    json += "{\"name\":\"" + json_escape(list->presets[i].name) + "\",\"token\":\"" +
                            json_escape(list->presets[i].token) + "\"}";
                }
                json += "],\"max presets\":" + std::to_string(node.max_presets) + "}";
                p->on_b(json.c_str(), p->user);
            }
            p->on_b(nullptr, p->user);
            return r == 0;
        });
    }

    bool set(param_record *p) override {
        if (!p->io)
            return true;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            auto list = std::make_unique<nvc_preset_list>();
            std::memset(list.get(), 0, sizeof *list);
            list->channel = p->mode;
            return NVC_Get_PTZ_Presets_Operation(ctx, list.get()) == 0;
        });
    }
};

const char *kDateFormats[] = {"MM/dd/yyyy", "yyyy/MM/dd", "dd/MM/yyyy", "yyyy-MM-dd"};

// The modes the query reports for an OSD's formats: a date format the page
// has no mode for shows as mode 0.
uint8_t date_mode_of(const nvc_osd &o) {
    for (uint8_t m = 0; m < 4; ++m)
        if (!std::strcmp(o.date_format, kDateFormats[m]))
            return m;
    return 0;
}
uint8_t time_mode_of(const nvc_osd &o) {
    return !std::strcmp(o.time_format, "hh:mm:ss tt") || !std::strcmp(o.time_format, "HH:mm:ss tt");
}

// A token for an OSD this program creates, "osdtoken_<n>": never one the
// device lists, nor one given before in this run (a save that creates both
// texts proposes two different ones).
std::string new_osd_token(const std::vector<nvc_osd> &listed) {
    static std::atomic<unsigned> next{static_cast<unsigned>(std::time(nullptr))};
    for (;;) {
        const std::string token = "osdtoken_" + std::to_string(300 + next++ % 11000);
        bool taken = false;
        for (const nvc_osd &o : listed)
            taken = taken || token == o.token;
        if (!taken)
            return token;
    }
}

// The page hands a position back through its view's pixels, which moves it
// by a few units even when nobody dragged it.
constexpr int kOsdMoveTolerance = 8;

// Writes the record's position into `o`: the OSD's own position (type and
// place) stays while the record shows it where the device has it, and a
// position moved on the page is sent as a custom one, the only type whose
// place the device follows.
void place_osd(nvc_osd &o, const nvc_osd *was, uint16_t rx, uint16_t ry) {
    if (was) {
        uint16_t x = 0, y = 0;
        osd_to_record(was->x, was->y, &x, &y);
        if (std::abs(int(rx) - int(x)) <= kOsdMoveTolerance && std::abs(int(ry) - int(y)) <= kOsdMoveTolerance)
            return;
    }
    osd_from_record(rx, ry, &o.x, &o.y);
    nvc_copy(o.position_type, "Custom");
}

// Brings one OSD text of the device in line with the record: `found` (the
// device's text, or null) is rewritten from a copy of itself when it is to be
// shown and deleted when not; a text to be shown that the device lacks is
// created with a new token. `fill(osd, found)` writes the record's part;
// `kind` is 0 for the date text, 1 for the name. True when the call (if any)
// worked.
template <typename Fill>
bool sync_osd(nvc_dev *ctx, const std::vector<nvc_osd> &listed, const nvc_osd *found, bool show, int kind, Fill fill) {
    if (found && show) {
        nvc_osd o = *found;
        fill(o, found);
        return NVC_Set_OSD(ctx, &o, kind) == 0;
    }
    if (found)
        return NVC_Del_OSD(ctx, found) == 0;
    if (!show)
        return true;
    nvc_osd o{};
    nvc_copy(o.token, new_osd_token(listed).c_str());
    fill(o, nullptr);
    return NVC_Cre_OSD(ctx, &o, kind) == 0;
}

class param_live : public param_base {
public:
    using param_base::param_base;
    bool query(param_record *p) override {
        if (!p->on_b || !p->user)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            std::vector<nvc_osd> list;
            int r = NVC_Get_OSDs(ctx, &list);
            if (r != 0) {
                list.clear();
                nvc_osd single{};
                r = NVC_Get_OSD(ctx, &single);
                list.push_back(single);
            }
            osd_record rec{};
            int taken = 0;
            uint8_t date_mode = 0, time_mode = 0;
            for (const nvc_osd &o : list) {
                if (taken >= 2)
                    break;
                if (!std::strcmp(o.text_type, "Plain")) {
                    nvc_copy(rec.name, o.plain_text);
                    osd_to_record(o.x, o.y, &rec.name_x, &rec.name_y);
                    rec.show_name = 1;
                    ++taken;
                } else if (!std::strcmp(o.text_type, "DateAndTime")) {
                    for (uint8_t m = 0; m < 4; ++m)
                        if (!std::strcmp(o.date_format, kDateFormats[m]))
                            date_mode = m;
                    time_mode = time_mode_of(o);
                    osd_to_record(o.x, o.y, &rec.time_x, &rec.time_y);
                    rec.show_time = 1;
                    ++taken;
                }
            }
            rec.modes = static_cast<uint8_t>(date_mode << 4 | time_mode);
            rec.size = sizeof rec;
            p->on_b(&rec, p->user);
            return r == 0;
        });
    }

    bool set(param_record *p) override {
        if (!p->io)
            return false;
        return on_context(m_device, [&](device &, nvc_dev *ctx) {
            const auto *rec = static_cast<const osd_record *>(p->io);
            std::vector<nvc_osd> list;
            // Without the device's list, an OSD that exists would be made a
            // second time: the set changes nothing and fails.
            if (NVC_Get_OSDs(ctx, &list) != 0)
                return false;
            const nvc_osd *date = nullptr, *plain = nullptr;
            for (const nvc_osd &o : list) {
                if (!date && !std::strcmp(o.text_type, "DateAndTime"))
                    date = &o;
                if (!plain && !std::strcmp(o.text_type, "Plain"))
                    plain = &o;
            }
            bool ok = true;
            const int date_mode = rec->modes >> 4, time_mode = rec->modes & 0x0f;
            // A format whose mode the operator left as the page showed it is
            // the device's own, kept as it is: a format the page has no mode
            // for (dd-MM-yyyy, say) is not rewritten by a change of the name.
            auto fill_time = [&](nvc_osd &o, const nvc_osd *was) {
                place_osd(o, was, rec->time_x, rec->time_y);
                nvc_copy(o.text_type, "DateAndTime");
                if (!was || time_mode != time_mode_of(*was))
                    nvc_copy(o.time_format, time_mode == 1 ? "hh:mm:ss tt" : "HH:mm:ss");
                if (!was || date_mode != date_mode_of(*was))
                    nvc_copy(o.date_format, date_mode < 4 ? kDateFormats[date_mode] : "");
            };
            ok = sync_osd(ctx, list, date, rec->show_time, 0, fill_time) && ok;
            // The name text keeps what the device has (colours, size) and
            // gets the record's text.
            auto fill_name = [&](nvc_osd &o, const nvc_osd *was) {
                place_osd(o, was, rec->name_x, rec->name_y);
                nvc_copy(o.text_type, "Plain");
                char name[41];
                std::memcpy(name, rec->name, 40);
                name[40] = '\0';
                nvc_copy(o.plain_text, name);
            };
            ok = sync_osd(ctx, list, plain, rec->show_name, 1, fill_name) && ok;
            return ok;
        });
    }
};

// Types the desktop program sends that this library has no adapter work for.
class param_none : public param_base {
public:
    using param_base::param_base;
};

} // namespace

void osd_to_record(float x, float y, uint16_t *rx, uint16_t *ry) {
    *rx = static_cast<uint16_t>(static_cast<int>(x * 352 + 352));
    *ry = static_cast<uint16_t>(static_cast<int>(288 - y * 288));
}

void osd_from_record(uint16_t rx, uint16_t ry, float *x, float *y) {
    *x = (2.0f * rx - 704.0f) / 704.0f;
    *y = -(2.0f * ry - 576.0f) / 576.0f;
}

std::unique_ptr<param_base> param_base::create(int type, const std::shared_ptr<device> &dev) {
    std::weak_ptr<device> w = dev;
    switch (type) {
    case 303: return std::make_unique<param_reboot>(w);
    case 331: return std::make_unique<param_firmware_upgrade>(w);
    case 502: return std::make_unique<param_system_info>(w);
    case 510: return std::make_unique<param_ptz>(w);
    case 511: return std::make_unique<param_network>(w);
    case 521: return std::make_unique<param_default>(w);
    case 573: return std::make_unique<param_live>(w);
    case 505: case 508: case 516: case 524: case 570: case 571: case 587:
        return std::make_unique<param_none>(w);
    default: return nullptr;
    }
}

} // namespace yd_onvifs
