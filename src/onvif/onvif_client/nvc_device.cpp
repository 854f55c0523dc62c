// Device-management operations of the device service.

#include "nvc_call.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class need { profiles, none };

// Checks arguments and the device XAddr, then runs the call there (the
// shared sequence); `fill` copies the answer.
template <typename Call, typename Fill>
int device_call(nvc_dev *dev, const void *out, const char *op, need pre, bool capa_line, int variant, Call call,
                Fill fill) {
    if (!dev || !out) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", op, __LINE__, (void *)dev);
        return -1;
    }
    const char *xaddr = dev->capabilities && dev->capabilities->device ? dev->capabilities->device->xaddr : nullptr;
    if ((pre == need::profiles && !dev->profile_tn) || !nvc_has_text(xaddr)) {
        if (capa_line)
            std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle->capa: %p, soap_endpoint: %p\n", op,
                        __LINE__, (void *)dev->capabilities, (const void *)xaddr);
        else
            std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return -1;
    }
    nvc_call_opts opts;
    opts.variant = variant;
    return nvc_call(dev, xaddr, op, call, fill, opts);
}

const char *address_text(const tt__IPAddress *a) {
    if (!a)
        return nullptr;
    return a->Type == tt__IPType__IPv4 ? a->IPv4Address : a->IPv6Address;
}

int bits_of(const uint8_t mask[4]) {
    int n = 0;
    for (int i = 0; i < 4 && mask[i]; ++i)
        for (int b = 7; b >= 0; --b)
            if (mask[i] & (1 << b))
                ++n;
    return n;
}

// The interface write: the interface as read, with the DHCP switch or one
// manual address (the mask given, else the prefix the device has now).
void fill_set_interface(soap *s, const tt__NetworkInterface *cur, const nvc_network_info *info,
                        _tds__SetNetworkInterfaces *req) {
    std::string token = cur->token ? cur->token : "";
    if (token.size() > 99)
        token.resize(99);
    req->InterfaceToken = soap_strdup(s, token.c_str());
    auto *cfg = soap_new_tt__NetworkInterfaceSetConfiguration(s);
    req->NetworkInterface = cfg;
    cfg->Enabled = soap_new_bool(s);
    *cfg->Enabled = cur->Enabled;
    if (cur->Link && cur->Link->AdminSettings) {
        cfg->Link = soap_new_tt__NetworkInterfaceConnectionSetting(s);
        *cfg->Link = *cur->Link->AdminSettings;
    }
    if (cur->Info && cur->Info->MTU) {
        cfg->MTU = soap_new_int(s);
        *cfg->MTU = *cur->Info->MTU;
    }
    if (cur->IPv4 && cur->IPv4->Config) {
        const tt__IPv4Configuration *c = cur->IPv4->Config;
        auto *v4 = soap_new_tt__IPv4NetworkInterfaceSetConfiguration(s);
        cfg->IPv4 = v4;
        v4->Enabled = soap_new_bool(s);
        *v4->Enabled = cur->IPv4->Enabled;
        v4->DHCP = soap_new_bool(s);
        if (info->dhcp == 1) {
            *v4->DHCP = true;
        } else {
            auto *manual = soap_new_tt__PrefixedIPv4Address(s);
            manual->Address = soap_strdup(s, info->address);
            if (info->netmask[0] != 0) {
                manual->PrefixLength = bits_of(info->netmask);
            } else if ((c->DHCP || c->Manual.empty()) && c->FromDHCP) {
                manual->PrefixLength = c->FromDHCP->PrefixLength;
            } else if (!c->Manual.empty() && c->Manual.front()) {
                manual->PrefixLength = c->Manual.front()->PrefixLength;
            }
            v4->Manual.push_back(manual);
            *v4->DHCP = false;
        }
    }
}

} // namespace

int NVC_Get_DeviceInfo(nvc_dev *dev, nvc_device_info *info) {
    _tds__GetDeviceInformation req;
    _tds__GetDeviceInformationResponse resp;
    return device_call(
        dev, info, "NVC_Get_DeviceInfo", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetDeviceInformation(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            nvc_copy(info->manufacturer, resp.Manufacturer);
            nvc_copy(info->model, resp.Model);
            nvc_copy(info->firmware_version, resp.FirmwareVersion);
            nvc_copy(info->serial_number, resp.SerialNumber);
            nvc_copy(info->hardware_id, resp.HardwareId);
            if (dev->capabilities->device->video_source_count != 0)
                info->channel_count = dev->capabilities->device->video_source_count;
            if (dev->capabilities->device->relay_output_count != 0)
                info->relay_count = dev->capabilities->device->relay_output_count;
            return 0;
        });
}

int NVC_Get_DNS(nvc_dev *dev, char dns[64]) {
    _tds__GetDNS req;
    _tds__GetDNSResponse resp;
    return device_call(
        dev, dns, "NVC_Get_DNS", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetDNS(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            const tt__DNSInformation *d = resp.DNSInformation;
            if (!d)
                return 0;
            const char *text = nullptr;
            if (d->FromDHCP) {
                if (!d->DNSFromDHCP.empty())
                    text = address_text(d->DNSFromDHCP.front());
            } else if (!d->DNSManual.empty()) {
                text = address_text(d->DNSManual.front());
            } else if (!d->SearchDomain.empty()) {
                text = d->SearchDomain.front();
            }
            nvc_copy(dns, 64, text);
            return 0;
        });
}

int NVC_Get_HostName(nvc_dev *dev, char name[64]) {
    _tds__GetHostname req;
    _tds__GetHostnameResponse resp;
    return device_call(
        dev, name, "NVC_Get_HostName", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetHostname(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.HostnameInformation)
                nvc_copy(name, 64, resp.HostnameInformation->Name);
            return 0;
        });
}

int NVC_Get_NetworkDefaultGateway(nvc_dev *dev, char gateway[64]) {
    _tds__GetNetworkDefaultGateway req;
    _tds__GetNetworkDefaultGatewayResponse resp;
    return device_call(
        dev, gateway, "NVC_Get_NetworkDefaultGateway", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetNetworkDefaultGateway(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.NetworkGateway && !resp.NetworkGateway->IPv4Address.empty())
                nvc_copy(gateway, 64, resp.NetworkGateway->IPv4Address.front());
            return 0;
        });
}

int NVC_Set_NetworkDefaultGateway(nvc_dev *dev, const char *gateway) {
    _tds__SetNetworkDefaultGateway req;
    _tds__SetNetworkDefaultGatewayResponse resp;
    char text[64] = {0};
    if (gateway)
        nvc_copy(text, gateway);
    req.IPv4Address.push_back(text);
    return device_call(
        dev, gateway, "NVC_Set_NetworkDefaultGateway", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__SetNetworkDefaultGateway(s, ep, nullptr, &req, &resp); },
        [&](soap *) { return 0; });
}

int NVC_Get_NetworkInterfacesInfo(nvc_dev *dev, nvc_network_info *info) {
    _tds__GetNetworkInterfaces req;
    _tds__GetNetworkInterfacesResponse resp;
    int ret = device_call(
        dev, info, "NVC_Get_NetworkInterfacesInfo", need::none, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetNetworkInterfaces(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.NetworkInterfaces.empty())
                return 0;
            const tt__NetworkInterface *ni = resp.NetworkInterfaces.front();
            if (!ni || !ni->Enabled || !ni->IPv4)
                return 0;
            if (ni->Info)
                nvc_copy(info->mac, ni->Info->HwAddress);
            const tt__IPv4Configuration *cfg = ni->IPv4->Config;
            if (!cfg)
                return 0;
            int prefix = -1;
            if (!cfg->Manual.empty() && cfg->Manual.front() && cfg->Manual.front()->Address) {
                nvc_copy(info->address, cfg->Manual.front()->Address);
                info->dhcp = 0;
                prefix = cfg->Manual.front()->PrefixLength;
            } else if (cfg->DHCP && cfg->FromDHCP && cfg->FromDHCP->Address) {
                nvc_copy(info->address, cfg->FromDHCP->Address);
                info->dhcp = 1;
                prefix = cfg->FromDHCP->PrefixLength;
            }
            if (prefix >= 0)
                nvc_prefix_to_mask(prefix, info->netmask);
            return 0;
        });
    if (ret == -1 && !info)
        return -1;
    if (ret != 0)
        return ret;
    // Each of the three is asked even when one before it failed: what the
    // device does tell is kept, and the first failure is the result.
    int first = 0;
    int r = NVC_Get_DNS(dev, info->dns);
    if (r != 0) {
        std::printf("[%s]-[%d] ##### Get DNSAddress failed #####\n", "NVC_Get_NetworkInterfacesInfo", __LINE__);
        first = r;
    }
    r = NVC_Get_HostName(dev, info->host_name);
    if (r != 0) {
        std::printf("[%s]-[%d] ##### Get HostName failed #####\n", "NVC_Get_NetworkInterfacesInfo", __LINE__);
        if (first == 0)
            first = r;
    }
    r = NVC_Get_NetworkDefaultGateway(dev, info->gateway);
    if (r != 0 && first == 0)
        first = r;
    return first;
}

int NVC_Set_NetworkInterfacesInfo(nvc_dev *dev, const nvc_network_info *info) {
    // A manual setting without an address would leave the device unreachable.
    if (dev && info && info->dhcp != 1 && !info->address[0])
        return -1;
    // The read runs in a context of its own; the write, in another, while the
    // interface read is still at hand.
    _tds__GetNetworkInterfaces get_req;
    _tds__GetNetworkInterfacesResponse get_resp;
    return device_call(
        dev, info, "NVC_Set_NetworkInterfacesInfo", need::none, false, 2,
        [&](soap *s, const char *ep) { return soap_call___tds__GetNetworkInterfaces(s, ep, nullptr, &get_req, &get_resp); },
        [&](soap *) {
            if (get_resp.NetworkInterfaces.empty() || !get_resp.NetworkInterfaces.front())
                return -1;
            const tt__NetworkInterface *cur = get_resp.NetworkInterfaces.front();
            _tds__SetNetworkInterfaces req;
            _tds__SetNetworkInterfacesResponse resp;
            nvc_call_opts opts;
            opts.variant = 2;
            return nvc_call(
                dev, dev->capabilities->device->xaddr, "NVC_Set_NetworkInterfacesInfo",
                [&](soap *s, const char *ep) {
                    fill_set_interface(s, cur, info, &req);
                    return soap_call___tds__SetNetworkInterfaces(s, ep, nullptr, &req, &resp);
                },
                [](soap *) { return 0; }, opts);
        });
}

int NVC_Get_NetworkProtocolRequest(nvc_dev *dev, nvc_network_protocols *out) {
    _tds__GetNetworkProtocols req;
    _tds__GetNetworkProtocolsResponse resp;
    return nvc_device_service_call(
        dev, out, "NVC_Get_NetworkProtocolRequest",
        [&](soap *s, const char *ep) { return soap_call___tds__GetNetworkProtocols(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            for (size_t i = 0; i < resp.NetworkProtocols.size() && i < 3; ++i) {
                const tt__NetworkProtocol *p = resp.NetworkProtocols[i];
                if (!p)
                    continue;
                uint8_t *present = nullptr, *flagp = nullptr;
                int32_t *port = nullptr;
                switch (p->Name) {
                case tt__NetworkProtocolType__HTTP: present = &out->http_present; flagp = &out->http_flag; port = &out->http_port; break;
                case tt__NetworkProtocolType__HTTPS: present = &out->https_present; flagp = &out->https_flag; port = &out->https_port; break;
                case tt__NetworkProtocolType__RTSP: present = &out->rtsp_present; flagp = &out->rtsp_flag; port = &out->rtsp_port; break;
                }
                if (!present)
                    continue;
                *present = 1;
                *flagp = p->Enabled ? 1 : 0;
                if (!p->Port.empty())
                    *port = p->Port.front();
            }
            return 0;
        });
}

int NVC_GetNetworkProtocol(nvc_dev *dev, nvc_network_protocols *out) {
    _tds__GetNetworkProtocols req;
    _tds__GetNetworkProtocolsResponse resp;
    return device_call(
        dev, out, "NVC_GetNetworkProtocol", need::none, true, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__GetNetworkProtocols(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            for (const tt__NetworkProtocol *p : resp.NetworkProtocols) {
                if (!p)
                    continue;
                int port = 0;
                for (int v : p->Port)
                    if (v >= 1 && v <= 65535) {
                        port = v;
                        break;
                    }
                if (!port)
                    continue;
                switch (p->Name) {
                case tt__NetworkProtocolType__HTTP: out->http_port = port; out->http_flag = 1; break;
                case tt__NetworkProtocolType__HTTPS: out->https_port = port; out->https_flag = 1; break;
                case tt__NetworkProtocolType__RTSP: out->rtsp_port = port; out->rtsp_flag = 1; break;
                }
            }
            return 0;
        });
}

int NVC_SetNetworkProtocol(nvc_dev *dev, const nvc_network_protocols *in) {
    _tds__SetNetworkProtocols req;
    _tds__SetNetworkProtocolsResponse resp;
    tt__NetworkProtocol http;
    if (in) {
        http.Name = tt__NetworkProtocolType__HTTP;
        http.Enabled = in->http_flag != 0;
        http.Port.push_back(in->http_port);
        req.NetworkProtocols.push_back(&http);
    }
    return device_call(
        dev, in, "NVC_SetNetworkProtocol", need::none, true, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__SetNetworkProtocols(s, ep, nullptr, &req, &resp); },
        [&](soap *) { return 0; });
}

namespace {

// The date-and-time query; `utc_year`, when given, receives the answer's
// whole year.
int system_date_and_time(nvc_dev *dev, nvc_date_time *out, int *utc_year) {
    _tds__GetSystemDateAndTime req;
    _tds__GetSystemDateAndTimeResponse resp;
    // A failure is reported as the failure it is; callers used to see 0 and a
    // zeroed record and took it for a device clock at year 2000.
    return nvc_device_service_run(
        dev, out, "NVC_Get_SystemDateAndTime",
        [&](soap *s, const char *ep) {
            // A sequence of its own: no digest step, and a username token that
            // does not ask the device's clock (this call is how it is asked).
            s->header = nullptr;
            int err = soap_call___tds__GetSystemDateAndTime(s, ep, nullptr, &req, &resp);
            if (err != SOAP_OK && (s->error == 401 || nvc_is_not_authorized(s))) {
                s->header = nullptr;
                nvc_add_username_token(s, nullptr, dev->user, dev->password, dev, true);
                err = soap_call___tds__GetSystemDateAndTime(s, ep, nullptr, &req, &resp);
            }
            return err;
        },
        [&](soap *s) {
            // The raw buffer still holds the answer; one maker marks its firmware there.
            out->marker = nvc_stristr(nvc_last_read(s).c_str(), "standard-dorvan") ? 1 : 0;
            const tt__SystemDateTime *t = resp.SystemDateAndTime;
            if (!t)
                return 0;
            if (t->TimeZone)
                nvc_copy(out->time_zone, t->TimeZone->TZ);
            out->date_time_type = t->DateTimeType == tt__SetDateTimeType__NTP ? 1 : 0;
            out->daylight_savings = t->DaylightSavings ? 1 : 0;
            if (t->UTCDateTime) {
                if (const tt__Date *d = t->UTCDateTime->Date) {
                    if (utc_year)
                        *utc_year = d->Year;
                    if (d->Year >= 2000)
                        out->year = d->Year - 2000;
                    out->month = d->Month;
                    out->day = d->Day;
                }
                if (const tt__Time *tm = t->UTCDateTime->Time) {
                    out->hour = tm->Hour;
                    out->minute = tm->Minute;
                    out->second = tm->Second;
                }
            }
            return 0;
        });
}

} // namespace

int NVC_Get_SystemDateAndTime(nvc_dev *dev, nvc_date_time *out) { return system_date_and_time(dev, out, nullptr); }

bool nvc_device_clock(nvc_dev *dev, std::tm *out) {
    nvc_date_time dt{};
    int year = 0;
    if (!out || system_date_and_time(dev, &dt, &year) != 0 || dt.month == 0)
        return false;
    out->tm_year = year - 1900;
    out->tm_mon = dt.month - 1;
    out->tm_mday = dt.day;
    out->tm_hour = dt.hour;
    out->tm_min = dt.minute;
    out->tm_sec = dt.second;
    return true;
}

int NVC_RebootDev_Operation(nvc_dev *dev, void *message_area) {
    _tds__SystemReboot req;
    _tds__SystemRebootResponse resp;
    return device_call(
        dev, message_area, "NVC_RebootDev_Operation", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__SystemReboot(s, ep, nullptr, &req, &resp); },
        [&](soap *) { return 0; });
}

int NVC_SetFactoryDefault_Operation(nvc_dev *dev, void *) {
    _tds__SetSystemFactoryDefault req;
    req.FactoryDefault = tt__FactoryDefaultType__Soft;
    _tds__SetSystemFactoryDefaultResponse resp;
    return device_call(
        dev, dev, "NVC_SetFactoryDefault_Operation", need::profiles, false, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__SetSystemFactoryDefault(s, ep, nullptr, &req, &resp); },
        [&](soap *) { return 0; });
}

int NVC_StartFirmwareUpgrade_Operation(nvc_dev *dev, nvc_firmware_upgrade *upgrade) {
    _tds__StartFirmwareUpgrade req;
    _tds__StartFirmwareUpgradeResponse resp;
    return device_call(
        dev, upgrade, "NVC_StartFirmwareUpgrade_Operation", need::none, true, 0,
        [&](soap *s, const char *ep) { return soap_call___tds__StartFirmwareUpgrade(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (!resp.UploadUri)
                return 0;
            if (upgrade->path[0])
                nvc_http_post_file(dev, upgrade, resp.UploadUri);
            nvc_copy(upgrade->path, resp.UploadUri);
            upgrade->timeout = static_cast<int32_t>(resp.UploadDelay & 0xffffffff);
            std::snprintf(upgrade->answer, sizeof upgrade->answer, "%lld", static_cast<long long>(resp.ExpectedDownTime));
            return 0;
        });
}
