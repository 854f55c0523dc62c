// The ONVIF device context: opening (with the capability query), the service
// list, and the release of everything the context owns.

#include "nvc_call.h"

#include <cstdlib>
#include <cstring>

namespace {

template <typename T> T *zalloc() { return static_cast<T *>(std::calloc(1, sizeof(T))); }

void free_capabilities(nvc_capabilities *caps) {
    if (!caps)
        return;
    if (caps->device) {
        nvc_free_channel_table(caps->device->current_channels, caps->device->video_source_count);
        nvc_free_channel_table(caps->device->fresh_channels, caps->device->video_source_count);
    }
    if (caps->recording_search) {
        std::free(caps->recording_search->recording_tokens);
        std::free(caps->recording_search->replay_uris);
        std::free(caps->recording_search->recording_sources);
        std::free(caps->recording_search->recording_spans);
    }
    std::free(caps->analytics);
    std::free(caps->device);
    std::free(caps->events);
    std::free(caps->imaging);
    std::free(caps->media);
    std::free(caps->ptz);
    std::free(caps->media2);
    std::free(caps->recording_search);
    std::free(caps);
}

nvc_capabilities *new_capabilities() {
    auto *caps = zalloc<nvc_capabilities>();
    if (!caps)
        return nullptr;
    caps->analytics = zalloc<nvc_cap_analytics>();
    caps->device = zalloc<nvc_cap_device>();
    caps->events = zalloc<nvc_cap_events>();
    caps->imaging = zalloc<nvc_cap_xaddr>();
    caps->media = zalloc<nvc_cap_media>();
    caps->ptz = zalloc<nvc_cap_ptz>();
    caps->media2 = zalloc<nvc_cap_xaddr>();
    caps->recording_search = zalloc<nvc_cap_recording_search>();
    if (!caps->analytics || !caps->device || !caps->events || !caps->imaging || !caps->media || !caps->ptz ||
        !caps->media2 || !caps->recording_search) {
        free_capabilities(caps);
        return nullptr;
    }
    caps->category = 0;
    return caps;
}

uint8_t flag(bool v) { return v ? 1 : 0; }

constexpr int kMaxVideoSources = 1024;

void copy_capabilities(nvc_dev *dev, const tt__Capabilities *c) {
    nvc_capabilities *caps = dev->capabilities;
    if (c->Analytics) {
        nvc_copy(caps->analytics->xaddr, c->Analytics->XAddr);
        caps->analytics->rule_support = flag(c->Analytics->RuleSupport);
        caps->analytics->analytics_module_support = flag(c->Analytics->AnalyticsModuleSupport);
    }
    nvc_cap_device *d = caps->device;
    const int tables_count = d->video_source_count;
    int input_connectors = 0, relay_outputs = 0;
    if (c->Device) {
        nvc_copy(d->xaddr, c->Device->XAddr);
        if (auto *n = c->Device->Network) {
            if (n->IPFilter) d->ip_filter = flag(*n->IPFilter);
            if (n->ZeroConfiguration) d->zero_configuration = flag(*n->ZeroConfiguration);
            if (n->IPVersion6) d->ip_version6 = flag(*n->IPVersion6);
            if (n->DynDNS) d->dyn_dns = flag(*n->DynDNS);
        }
        if (auto *s = c->Device->System) {
            d->discovery_resolve = flag(s->DiscoveryResolve);
            d->discovery_bye = flag(s->DiscoveryBye);
            d->remote_discovery = flag(s->RemoteDiscovery);
            d->system_backup = flag(s->SystemBackup);
            d->system_logging = flag(s->SystemLogging);
            d->firmware_upgrade = flag(s->FirmwareUpgrade);
            d->http_firmware_upgrade =
                s->Extension && s->Extension->HttpFirmwareUpgrade ? flag(*s->Extension->HttpFirmwareUpgrade) : 0;
        }
        if (auto *sec = c->Device->Security) {
            d->tls1_1 = flag(sec->TLS1_x002e1);
            d->tls1_2 = flag(sec->TLS1_x002e2);
            if (sec->Extension)
                d->tls1_0 = flag(sec->Extension->TLS1_x002e0);
        }
        if (auto *io = c->Device->IO) {
            input_connectors = io->InputConnectors ? *io->InputConnectors : 0;
            relay_outputs = io->RelayOutputs ? *io->RelayOutputs : 0;
        }
    }
    if (c->Events) {
        nvc_copy(caps->events->xaddr, c->Events->XAddr);
        caps->events->ws_subscription_policy_support = flag(c->Events->WSSubscriptionPolicySupport);
        caps->events->ws_pull_point_support = flag(c->Events->WSPullPointSupport);
        caps->events->ws_pausable_subscription_manager_interface_support =
            flag(c->Events->WSPausableSubscriptionManagerInterfaceSupport);
    }
    if (c->Imaging)
        nvc_copy(caps->imaging->xaddr, c->Imaging->XAddr);
    if (c->Media) {
        nvc_copy(caps->media->xaddr, c->Media->XAddr);
        if (auto *s = c->Media->StreamingCapabilities) {
            if (s->RTPMulticast) caps->media->rtp_multicast = flag(*s->RTPMulticast);
            if (s->RTP_USCORETCP) caps->media->rtp_tcp = flag(*s->RTP_USCORETCP);
            if (s->RTP_USCORERTSP_USCORETCP) caps->media->rtp_rtsp_tcp = flag(*s->RTP_USCORERTSP_USCORETCP);
        }
    }
    if (c->PTZ) {
        nvc_copy(caps->ptz->xaddr, c->PTZ->XAddr);
        caps->ptz->present = 1;
    }
    if (c->Extension && c->Extension->Search)
        nvc_copy(caps->recording_search->xaddr, c->Extension->Search->XAddr);

    if (c->Extension && c->Extension->DeviceIO && c->Extension->DeviceIO->VideoSources > 0) {
        d->video_source_count = c->Extension->DeviceIO->VideoSources;
        d->relay_output_count = c->Extension->DeviceIO->RelayOutputs;
    } else {
        d->video_source_count = input_connectors;
        d->relay_output_count = relay_outputs;
    }
    // The count comes from the device and sizes the channel tables and every
    // channel report. A channel needs a profile of its own, and the profile
    // readers take at most 1023 profiles: channels beyond that can never be
    // filled, so the count stops there.
    if (d->video_source_count > kMaxVideoSources)
        d->video_source_count = kMaxVideoSources;
    // A later answer with another count: the tables were sized for the old
    // one, and every reader walks the new one. They are made anew (the next
    // profile query fills them).
    if (d->current_channels && d->video_source_count != tables_count) {
        nvc_free_channel_table(d->current_channels, tables_count);
        nvc_free_channel_table(d->fresh_channels, tables_count);
        d->current_channels = d->fresh_channels = nullptr;
        d->current_filled = 0;
    }
    if (d->video_source_count > 0 && !d->current_channels) {
        d->current_channels = static_cast<nvc_channel_entry *>(std::calloc(d->video_source_count, sizeof(nvc_channel_entry)));
        d->fresh_channels = static_cast<nvc_channel_entry *>(std::calloc(d->video_source_count, sizeof(nvc_channel_entry)));
    }
}

} // namespace

void nvc_free_channel_table(nvc_channel_entry *table, int count) {
    if (!table)
        return;
    for (int i = 0; i < count; ++i)
        std::free(table[i].streams);
    std::free(table);
}

void nvc_free_profiles(nvc_dev *dev) {
    if (!dev)
        return;
    std::free(dev->profile_tn);
    dev->profile_tn = nullptr;
    dev->profile_count = 0;
    dev->ptz_profile_count = 0;
}

int nvc_channels_from_profiles(nvc_dev *dev) {
    if (!dev || !dev->capabilities || !dev->profile_tn || dev->profile_count < 1)
        return 0;
    nvc_cap_device *d = dev->capabilities->device;
    if (d->video_source_count > 0)
        return 0;
    int sources = 0;
    for (int i = 0; i < dev->profile_count; ++i) {
        const char *token = dev->profile_tn[i].video_source_token;
        bool seen = !token[0];
        for (int j = 0; j < i && !seen; ++j)
            seen = std::strcmp(dev->profile_tn[j].video_source_token, token) == 0;
        if (!seen)
            ++sources;
    }
    if (sources < 1)
        sources = 1;
    if (sources > kMaxVideoSources)
        sources = kMaxVideoSources;
    auto *current = static_cast<nvc_channel_entry *>(std::calloc(sources, sizeof(nvc_channel_entry)));
    auto *fresh = static_cast<nvc_channel_entry *>(std::calloc(sources, sizeof(nvc_channel_entry)));
    if (!current || !fresh) {
        std::free(current);
        std::free(fresh);
        return 0;
    }
    nvc_free_channel_table(d->current_channels, 0);
    nvc_free_channel_table(d->fresh_channels, 0);
    d->current_channels = current;
    d->fresh_channels = fresh;
    d->current_filled = 0;
    d->video_source_count = sources;
    return sources;
}

nvc_dev *nvc_dev_new(const nvc_dev_open_param *param) {
    if (!param)
        return nullptr;
    auto *dev = zalloc<nvc_dev>();
    if (!dev)
        return nullptr;
    nvc_copy(dev->address, param->address);
    dev->http_port = static_cast<uint16_t>(param->port & 0xffff);
    dev->https_port = param->https_port;
    dev->https = param->https;
    if (param->user[0])
        nvc_copy(dev->user, param->user);
    if (param->password[0])
        nvc_copy(dev->password, param->password);
    dev->event_area.timeout = param->timeout;
    nvc_copy(dev->device_service_path, param->device_service_path);
    nvc_copy(dev->ca_file, param->ca_file);
    dev->running = param->running;
    dev->capabilities = new_capabilities();
    if (!dev->capabilities) {
        std::free(dev);
        return nullptr;
    }
    dev->digest_cache = nvc_digest_cache_new();
    return dev;
}

nvc_dev *nvc_dev_open(const nvc_dev_open_param *param, int *error) {
    std::fprintf(stderr, "\n\n");
    std::fprintf(stderr, "- ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++ -\n");
    std::fprintf(stderr, "- ************************************************************ -\n");
    std::fprintf(stderr, "- ***** ONVIF client Compile Date:%s,Time:%s ***** -\n", __DATE__, __TIME__);
    std::fprintf(stderr, "- ************************************************************ -\n");
    std::fprintf(stderr, "- ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++ -\n\n");
    if (!param || !error) {
        std::printf("<%s>:(%d),open faile \n", "nvc_dev_open", __LINE__);
        return nullptr;
    }
    nvc_dev *dev = nvc_dev_new(param);
    if (!dev)
        return nullptr;
    int ret = NVC_Get_Capabilities(dev);
    if (ret != 0) {
        std::printf("[%s][%s][%d]--->>> NVC_Get_capabilities failed!\n, ret: %d\n", "nvc_api", "nvc_dev_open", __LINE__, ret);
        nvc_dev_close(dev);
        *error = ret;
        return nullptr;
    }
    return dev;
}

int nvc_dev_close(nvc_dev *dev) {
    if (!dev)
        return 0;
    free_capabilities(dev->capabilities);
    nvc_free_profiles(dev);
    for (int i = 0; i < dev->owned_text_count && i < 64; ++i)
        std::free(dev->owned_texts[i]);
    nvc_digest_cache_free(dev->digest_cache);
    std::free(dev);
    return 0;
}

int NVC_Get_Capabilities(nvc_dev *dev) {
    _tds__GetCapabilities req;
    req.Category.push_back(tt__CapabilityCategory__All);
    _tds__GetCapabilitiesResponse resp;
    return nvc_device_service_call(
        dev, dev ? dev->capabilities : nullptr, "NVC_Get_Capabilities",
        [&](soap *s, const char *ep) { return soap_call___tds__GetCapabilities(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.Capabilities)
                copy_capabilities(dev, resp.Capabilities);
            return 0;
        });
}

int NVC_Get_Service(nvc_dev *dev) {
    _tds__GetServices req;
    req.IncludeCapability = true;
    _tds__GetServicesResponse resp;
    return nvc_device_service_call(
        dev, dev ? dev->capabilities : nullptr, "NVC_Get_Service",
        [&](soap *s, const char *ep) { return soap_call___tds__GetServices(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            const size_t n = resp.Service.size();
            if (n < 1 || n > 1023)
                return 0;
            for (const tds__Service *s : resp.Service) {
                if (!s || !s->Namespace || !s->XAddr)
                    continue;
                if (std::strcmp(s->Namespace, "http://www.onvif.org/ver20/media/wsdl") == 0) {
                    nvc_copy(dev->capabilities->media2->xaddr, s->XAddr);
                    dev->media2 = 1;
                } else if (std::strstr(s->Namespace, "www.onvif.org/ver10/device/wsdl")) {
                    if (s->Capabilities && std::strstr(s->Capabilities, "HttpFirmwareUpgrade=\"true\""))
                        dev->capabilities->device->http_firmware_upgrade = 1;
                }
            }
            return 0;
        });
}
