// Fuzzes how the ONVIF operations read a device's answer once the SOAP
// runtime has decoded it: capabilities, services, profiles (Media and
// Media2), recording search results, presets, preset tours, OSDs, device
// information, network interfaces and the device clock. The answer is
// served by a transport of our own (no socket): the whole HTTP response,
// headers included, so that challenges and dates are read as well. Every
// attempt of an operation's retry sequence gets the same answer.
//
// Input: one byte choosing the operation (modulo 11), then the response.
// A device context like an opened one (every service address, one channel,
// one profile, a search token) is made for each input.

#include "nvc_call.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct replay {
    std::string answer;
    size_t pos = 0;
} current;

SOAP_SOCKET fake_open(soap *s, const char *, const char *, int) {
    current.pos = 0;
    s->error = SOAP_OK;
    return 1 << 20; // never used as a descriptor: every socket call below is ours
}
int fake_send(soap *, const char *, size_t) { return SOAP_OK; }
size_t fake_recv(soap *, char *buf, size_t len) {
    const size_t n = std::min(len, current.answer.size() - current.pos);
    std::memcpy(buf, current.answer.data() + current.pos, n);
    current.pos += n;
    return n;
}
int fake_close_socket(soap *, SOAP_SOCKET) { return SOAP_OK; }
int fake_poll(soap *) { return SOAP_EOF; }

void install(soap *s) {
    s->fopen = fake_open;
    s->fsend = fake_send;
    s->frecv = fake_recv;
    s->fclosesocket = fake_close_socket;
    s->fpoll = fake_poll;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool terminated(const char *text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

nvc_dev *make_dev() {
    nvc_dev_open_param param{};
    std::strcpy(param.address, "192.0.2.1");
    param.port = 80;
    param.timeout = 1;
    std::strcpy(param.user, "admin");
    std::strcpy(param.password, "pw");
    nvc_dev *dev = nvc_dev_new(&param);
    if (!dev)
        return nullptr;
    nvc_capabilities *c = dev->capabilities;
    nvc_copy(c->device->xaddr, "http://192.0.2.1/onvif/device_service");
    nvc_copy(c->media->xaddr, "http://192.0.2.1/onvif/media");
    nvc_copy(c->media2->xaddr, "http://192.0.2.1/onvif/media2");
    nvc_copy(c->ptz->xaddr, "http://192.0.2.1/onvif/ptz");
    c->ptz->present = 1;
    nvc_copy(c->recording_search->xaddr, "http://192.0.2.1/onvif/search");
    nvc_copy(c->recording_search->search_token, "search-1");
    c->device->video_source_count = 1;
    c->device->current_channels = static_cast<nvc_channel_entry *>(std::calloc(1, sizeof(nvc_channel_entry)));
    c->device->fresh_channels = static_cast<nvc_channel_entry *>(std::calloc(1, sizeof(nvc_channel_entry)));
    dev->profile_tn = static_cast<nvc_profile *>(std::calloc(1, sizeof(nvc_profile)));
    dev->profile_count = dev->ptz_profile_count = 1;
    nvc_copy(dev->profile_tn[0].media_token, "Profile_1");
    nvc_copy(dev->profile_tn[0].video_source_config_token, "VideoSourceConfig_1");
    nvc_copy(dev->profile_tn[0].ptz_config_token, "PTZConfig_1");
    return dev;
}

// What every operation leaves: texts terminated, counts within their tables.
void check_dev(const nvc_dev *dev) {
    const nvc_capabilities *c = dev->capabilities;
    check(terminated(c->media2->xaddr, sizeof c->media2->xaddr));
    check(terminated(c->media->xaddr, sizeof c->media->xaddr));
    check(dev->profile_count >= 0 && (dev->profile_count == 0 || dev->profile_tn));
    for (int i = 0; i < dev->profile_count; ++i) {
        const nvc_profile &p = dev->profile_tn[i];
        check(terminated(p.media_token, sizeof p.media_token) && terminated(p.media2_token, sizeof p.media2_token));
    }
    const nvc_cap_device *d = c->device;
    check(d->video_source_count >= 0);
    for (const nvc_channel_entry *table : {d->current_channels, d->fresh_channels})
        for (int ch = 0; table && ch < d->video_source_count; ++ch)
            for (int k = 0; k < table[ch].count; ++k)
                check(terminated(table[ch].streams[k].token, sizeof table[ch].streams[k].token));
    const nvc_cap_recording_search *rs = c->recording_search;
    check(rs->recording_count >= 0 && (rs->recording_count == 0 || rs->recording_tokens));
    for (int i = 0; i < rs->recording_count; ++i)
        check(terminated(rs->recording_tokens[i], 64));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static const bool hooked = (nvc_set_context_hook(install), true);
    (void)hooked;
    current.answer.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    nvc_dev *dev = make_dev();
    if (!dev)
        return 0;
    switch (data[0] % 11) {
    case 0:
        NVC_Get_Capabilities(dev);
        break;
    case 1:
        NVC_Get_Service(dev);
        break;
    case 2:
        NVC_Get_profiles(dev);
        break;
    case 3:
        NVC_Get_Profiles2(dev);
        break;
    case 4:
        NVC_GetRecordResults(dev);
        break;
    case 5: {
        auto *list = static_cast<nvc_preset_list *>(std::calloc(1, sizeof(nvc_preset_list)));
        if (NVC_Get_PTZ_Presets_Operation(dev, list) == 0) {
            // `count` is the device's number; callers walk no more than the list holds.
            check(list->count >= 0);
            for (int i = 0; i < list->count && i < kPresetListCapacity; ++i)
                check(terminated(list->presets[i].name, sizeof list->presets[i].name) &&
                      terminated(list->presets[i].token, sizeof list->presets[i].token));
        }
        std::free(list);
        break;
    }
    case 6: {
        std::vector<nvc_preset_tour> tours;
        NVC_GetPresetTours(dev, &tours, 0);
        for (const nvc_preset_tour &t : tours)
            check(terminated(t.name, sizeof t.name) && terminated(t.token, sizeof t.token));
        break;
    }
    case 7: {
        std::vector<nvc_osd> osds;
        NVC_Get_OSDs(dev, &osds);
        for (const nvc_osd &o : osds)
            check(terminated(o.plain_text, sizeof o.plain_text) && terminated(o.token, sizeof o.token));
        break;
    }
    case 8: {
        nvc_device_info info{};
        NVC_Get_DeviceInfo(dev, &info);
        check(terminated(info.model, sizeof info.model) && terminated(info.serial_number, sizeof info.serial_number));
        break;
    }
    case 9: {
        nvc_network_info info{};
        NVC_Get_NetworkInterfacesInfo(dev, &info);
        check(terminated(info.address, sizeof info.address) && terminated(info.mac, sizeof info.mac));
        break;
    }
    case 10: {
        nvc_date_time t{};
        NVC_Get_SystemDateAndTime(dev, &t);
        check(terminated(t.time_zone, sizeof t.time_zone));
        std::tm clock{};
        nvc_device_clock(dev, &clock);
        break;
    }
    }
    check_dev(dev);
    nvc_dev_close(dev);
    return 0;
}
