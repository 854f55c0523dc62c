// Media profiles (media and media2), the channel tables built from them,
// stream URIs, snapshot URIs and snapshots.

#include "nvc_call.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

nvc_channel_entry *receiving_table(nvc_dev *dev, bool *current) {
    nvc_cap_device *d = dev->capabilities->device;
    *current = d->current_filled == 0;
    return *current ? d->current_channels : d->fresh_channels;
}

void append_stream(nvc_channel_entry *table, int channel, const char *token, const char *vsc_token,
                   const char *vs_token) {
    if (!table || channel < 0)
        return;
    nvc_channel_entry &e = table[channel];
    auto *grown = static_cast<nvc_channel_stream *>(std::realloc(e.streams, sizeof(nvc_channel_stream) * (e.count + 1)));
    if (!grown)
        return;
    e.streams = grown;
    nvc_channel_stream &rec = e.streams[e.count];
    std::memset(&rec, 0, sizeof rec);
    ++e.count;
    e.filled = 1;
    nvc_copy(rec.token, token);
    nvc_copy(rec.video_source_config_token, vsc_token);
    nvc_copy(rec.video_source_token, vs_token);
}

// The snapshot URI readers print no failure line of their own.
nvc_call_opts silent() {
    nvc_call_opts o;
    o.failure_word = nullptr;
    return o;
}

const char *media_xaddr(const nvc_dev *dev) {
    return dev->capabilities && dev->capabilities->media ? dev->capabilities->media->xaddr : nullptr;
}
const char *media2_xaddr(const nvc_dev *dev) {
    return dev->capabilities && dev->capabilities->media2 ? dev->capabilities->media2->xaddr : nullptr;
}

// Asks for the URI of every stream record of the current channel table, one
// call each to `xaddr`: `send(ctx, endpoint, token, &uri)` sends the request
// for the record's profile token and points `uri` at the answer's URI (null
// when it has none). A failed call or an answer without a URI gives the
// result while the other records are still asked; a service address too short
// (the line names `what`) or a context that cannot be made ends the walk at
// once with -1.
template <typename Send>
int ask_stream_uris(nvc_dev *dev, const char *op, const char *xaddr, const char *what, Send send) {
    nvc_cap_device *d = dev->capabilities->device;
    if (d->video_source_count < 1)
        return 0;
    int result = 0;
    for (int ch = 0; ch < d->video_source_count; ++ch) {
        nvc_channel_entry &e = d->current_channels[ch];
        if (!e.filled || e.count < 1)
            continue;
        for (int k = 0; k < e.count; ++k) {
            nvc_channel_stream &rec = e.streams[k];
            if (!nvc_has_text(xaddr)) {
                std::printf("[%s][%d]--->>>Error: Invaild parameter! %s\n", op, __LINE__, what);
                return -1;
            }
            bool sent = false;
            const char *uri = nullptr;
            const int r = nvc_call(
                dev, xaddr, op,
                [&](soap *s, const char *ep) {
                    sent = true;
                    return send(s, ep, rec.token, &uri);
                },
                [&](soap *) {
                    if (!uri)
                        return -1;
                    nvc_copy(rec.stream_uri, uri);
                    return 0;
                });
            if (r != 0 && !sent)
                return -1;
            if (r != 0)
                result = r;
        }
    }
    return result;
}

} // namespace

void nvc_add_profile_stream(const nvc_dev *dev, nvc_channel_entry *table, const char *token, const char *vsc_token,
                            const char *vs_token) {
    if (token)
        append_stream(table, nvc_assign_channel(dev, table, token), token, vsc_token, vs_token);
}

namespace {

// "MediaProfile<family><stream>": the hundreds name the camera, the rest
// its stream. A family keeps to the channel it was first given; a new one
// takes the first channel still empty in the table being filled, so a
// device with one profile per camera, or one that lists every main stream
// before the sub streams, still gets one camera per channel.
int media_profile_channel(const nvc_channel_entry *table, int channels, int m) {
    if (!table)
        return -1;
    for (int j = 0; j < channels; ++j) {
        int m2 = 0;
        if (table[j].count > 0 && std::sscanf(table[j].streams[0].token, "MediaProfile%d", &m2) == 1 &&
            m / 100 == m2 / 100)
            return j;
    }
    for (int j = 0; j < channels; ++j)
        if (table[j].count == 0)
            return j;
    return -1;
}

} // namespace

int nvc_assign_channel(const nvc_dev *dev, const nvc_channel_entry *table, const char *token_in) {
    if (!dev || !dev->capabilities || !token_in)
        return -1;
    const nvc_cap_device *d = dev->capabilities->device;
    const int C = d->video_source_count;
    if (C == 1)
        return 0;
    if (C <= 0)
        return -1;
    char token[64];
    nvc_copy(token, token_in);
    char rest[64];
    int a, b, c, e, f;

    const bool p1 = std::sscanf(token, "token:%d/%d/%d/%d/%d/%s", &a, &b, &c, &e, &f, rest) == 6;
    int p2n = 0;
    const bool p2 = std::sscanf(token, "protoken_%d_%s", &p2n, rest) == 2;
    int p3n = 0;
    const bool p3 = std::sscanf(token, "Profile_%d", &p3n) == 1;
    int p4n = 0;
    const bool p4 = std::sscanf(token, "ProfileToken%d", &p4n) == 1;
    int p5m = 0;
    if (std::sscanf(token, "MediaProfile%d", &p5m) == 1)
        return media_profile_channel(table, C, p5m);

    for (int j = 0; j < C; ++j) {
        if (p1 && f == j + 1)
            return j;
        if (p2 && p2n == j)
            return j;
        if (p3 && (p3n <= 100 ? p3n : p3n / 100) == j + 1)
            return j;
        // ProfileToken1 is the first channel's: the numbers run round the
        // channels from 1, so the last channel gets the multiples of C.
        if (p4 && p4n > 0 && (p4n - 1) % C == j)
            return j;
        if (!p1 && !p2 && !p3 && !p4) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", j);
            if (std::strstr(token, digits))
                return j;
        }
    }
    return -1;
}

int NVC_Get_ServiceCapbility(nvc_dev *dev, char output[1]) {
    if (!dev || !output) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_Get_ServiceCapbility", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(media_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Get_ServiceCapbility", __LINE__);
        return -1;
    }
    _trt__GetServiceCapabilities req;
    _trt__GetServiceCapabilitiesResponse resp;
    return nvc_call(
        dev, media_xaddr(dev), "NVC_Get_ServiceCapbility",
        [&](soap *s, const char *ep) { return soap_call___trt__GetServiceCapabilities(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.Capabilities && resp.Capabilities->OSD)
                output[0] = *resp.Capabilities->OSD ? 1 : 0;
            return 0;
        });
}

int NVC_Get_Media2ServiceCapbility(nvc_dev *dev, char output[2]) {
    if (!dev || !output) {
        std::printf("[%s][%d] ##### no suche dev, dev:%p\n", "NVC_Get_Media2ServiceCapbility", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(media2_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Get_Media2ServiceCapbility", __LINE__);
        return -1;
    }
    _tr2__GetServiceCapabilities req;
    _tr2__GetServiceCapabilitiesResponse resp;
    return nvc_call(
        dev, media2_xaddr(dev), "NVC_Get_Media2ServiceCapbility",
        [&](soap *s, const char *ep) { return soap_call___tr2__GetServiceCapabilities(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.Capabilities && resp.Capabilities->Mask)
                output[0] = *resp.Capabilities->Mask ? 1 : 0;
            if (resp.Capabilities && resp.Capabilities->OSD)
                output[1] = *resp.Capabilities->OSD ? 1 : 0;
            return 0;
        });
}

int NVC_Get_profiles(nvc_dev *dev) {
    if (!dev || !dev->capabilities) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_Get_profiles", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(media_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev\n", "NVC_Get_profiles", __LINE__);
        return -1;
    }
    _trt__GetProfiles req;
    _trt__GetProfilesResponse resp;
    nvc_call_opts opts;
    opts.failure_word = "eeerror";
    return nvc_call(
        dev, media_xaddr(dev), "NVC_Get_profiles",
        [&](soap *s, const char *ep) { return soap_call___trt__GetProfiles(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            bool current = false;
            nvc_channel_entry *table = receiving_table(dev, &current);
            const size_t N = resp.Profiles.size();
            if (N < 1 || N > 1023)
                return 0;
            nvc_free_profiles(dev);
            dev->profile_tn = static_cast<nvc_profile *>(std::calloc(N, sizeof(nvc_profile)));
            if (!dev->profile_tn)
                return 0;
            dev->profile_count = dev->ptz_profile_count = static_cast<int32_t>(N);
            for (size_t i = 0; i < N; ++i) {
                const tt__Profile *p = resp.Profiles[i];
                nvc_profile &rec = dev->profile_tn[i];
                if (!p)
                    continue;
                const tt__VideoSourceConfiguration *vsc = p->VideoSourceConfiguration;
                if (p->token) {
                    nvc_copy(rec.media_token, p->token);
                    nvc_add_profile_stream(dev, table, p->token, vsc ? vsc->token : nullptr,
                                           vsc ? vsc->SourceToken : nullptr);
                }
                if (vsc) {
                    nvc_copy(rec.video_source_config_token, vsc->token);
                    nvc_copy(rec.video_source_token, vsc->SourceToken);
                }
                if (p->PTZConfiguration) {
                    nvc_copy(rec.ptz_config_token, p->PTZConfiguration->token);
                    nvc_copy(rec.ptz_node_token, p->PTZConfiguration->NodeToken);
                }
                if (current && p->token)
                    dev->capabilities->device->current_filled = 1;
            }
            return 0;
        },
        opts);
}

int NVC_Get_Profiles2(nvc_dev *dev) {
    if (!dev || !dev->capabilities) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_Get_Profiles2", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(media2_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev->capa: %p, soap_endpoint: %s\n", "NVC_Get_Profiles2",
                    __LINE__, (void *)dev->capabilities, media2_xaddr(dev) ? media2_xaddr(dev) : "");
        return -1;
    }
    _tr2__GetProfiles req;
    char all[] = "All";
    req.Type.push_back(all);
    _tr2__GetProfilesResponse resp;
    return nvc_call(
        dev, media2_xaddr(dev), "NVC_Get_Profiles2",
        [&](soap *s, const char *ep) { return soap_call___tr2__GetProfiles(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            bool current = false;
            nvc_channel_entry *table = receiving_table(dev, &current);
            const size_t N = resp.Profiles.size();
            if (N > 1023)
                return 0;
            if (!dev->profile_tn) {
                dev->profile_tn = static_cast<nvc_profile *>(std::calloc(N ? N : 1, sizeof(nvc_profile)));
                if (!dev->profile_tn)
                    return -1;
                dev->profile_count = dev->ptz_profile_count = static_cast<int32_t>(N);
            }
            for (size_t i = 0; i < N && i < static_cast<size_t>(dev->profile_count); ++i) {
                const tr2__MediaProfile *p = resp.Profiles[i];
                nvc_profile &rec = dev->profile_tn[i];
                if (!p)
                    continue;
                const tt__VideoSourceConfiguration *vsc = p->Configurations ? p->Configurations->VideoSource : nullptr;
                const tt__PTZConfiguration *ptz = p->Configurations ? p->Configurations->PTZ : nullptr;
                if (p->token) {
                    nvc_copy(rec.media2_token, p->token);
                    // A refresh's records name their video sources too: after
                    // the swap they are the ones alarms and focus are matched by.
                    nvc_add_profile_stream(dev, table, p->token, vsc ? vsc->token : nullptr,
                                           vsc ? vsc->SourceToken : nullptr);
                }
                if (vsc) {
                    nvc_copy(rec.video_source_config_token, vsc->token);
                    nvc_copy(rec.video_source_token, vsc->SourceToken);
                }
                if (ptz) {
                    nvc_copy(rec.ptz_config_token, ptz->token);
                    nvc_copy(rec.ptz_node_token, ptz->NodeToken);
                }
                if (current && p->token)
                    dev->capabilities->device->current_filled = 1;
            }
            return 0;
        });
}

int NVC_GetStreamUriNew(nvc_dev *dev) {
    if (!dev || !dev->capabilities || !dev->capabilities->device->current_channels) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_GetStreamUriNew", __LINE__, (void *)dev);
        return -1;
    }
    // A recorder whose first camera has no profile still streams the others:
    // only a table with no record at all has nothing to ask for.
    const nvc_cap_device *d = dev->capabilities->device;
    bool any = false;
    for (int ch = 0; ch < d->video_source_count && !any; ++ch)
        any = d->current_channels[ch].count > 0;
    if (!dev->profile_tn || (d->video_source_count > 0 && !any)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev\n", "NVC_GetStreamUriNew", __LINE__);
        return -1;
    }
    return ask_stream_uris(dev, "NVC_GetStreamUriNew", media_xaddr(dev), "dev",
                           [](soap *s, const char *ep, char *token, const char **uri) {
                               _trt__GetStreamUri req;
                               nvc_rtsp_unicast unicast;
                               req.StreamSetup = &unicast.setup;
                               req.ProfileToken = token;
                               _trt__GetStreamUriResponse resp;
                               const int err = soap_call___trt__GetStreamUri(s, ep, nullptr, &req, &resp);
                               *uri = resp.MediaUri ? resp.MediaUri->Uri : nullptr;
                               return err;
                           });
}

int NVC_Get_tr2_StreamUriNew(nvc_dev *dev) {
    if (!dev || !dev->capabilities || !dev->capabilities->device->current_channels) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", "NVC_Get_tr2_StreamUriNew", __LINE__, (void *)dev);
        return -1;
    }
    if (!dev->profile_tn || dev->profile_count < 1 || !dev->profile_tn[0].media2_token[0]) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Get_tr2_StreamUriNew", __LINE__);
        return -1;
    }
    return ask_stream_uris(dev, "NVC_Get_tr2_StreamUriNew", media2_xaddr(dev), "dev_handle",
                           [](soap *s, const char *ep, char *token, const char **uri) {
                               _tr2__GetStreamUri req;
                               char rtsp[] = "RTSP";
                               req.Protocol = rtsp;
                               req.ProfileToken = token;
                               _tr2__GetStreamUriResponse resp;
                               const int err = soap_call___tr2__GetStreamUri(s, ep, nullptr, &req, &resp);
                               *uri = resp.Uri;
                               return err;
                           });
}

static int snapshot_uri(nvc_dev *dev, unsigned index, char uri[256], bool media2) {
    const char *op = media2 ? "NVC_GetSnapShotUri2" : "NVC_GetSnapShotUri";
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, (void *)dev);
        return -1;
    }
    if (!dev->profile_tn) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return -1;
    }
    if (index >= static_cast<unsigned>(dev->profile_count)) {
        std::printf("<%s>:(%d), stream type error\n", op, __LINE__);
        return -1;
    }
    const char *xaddr = media2 ? media2_xaddr(dev) : media_xaddr(dev);
    if (!nvc_has_text(xaddr)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return -1;
    }
    const nvc_profile &p = dev->profile_tn[index];
    if (media2) {
        _tr2__GetSnapshotUri req;
        char token[64];
        nvc_copy(token, p.media2_token);
        req.ProfileToken = token;
        _tr2__GetSnapshotUriResponse resp;
        return nvc_call(
            dev, xaddr, op,
            [&](soap *s, const char *ep) { return soap_call___tr2__GetSnapshotUri(s, ep, nullptr, &req, &resp); },
            [&](soap *) {
                if (resp.Uri && uri)
                    nvc_copy(uri, 256, resp.Uri);
                return 0;
            },
            silent());
    }
    _trt__GetSnapshotUri req;
    char token[64];
    nvc_copy(token, p.media_token);
    req.ProfileToken = token;
    _trt__GetSnapshotUriResponse resp;
    return nvc_call(
        dev, xaddr, op,
        [&](soap *s, const char *ep) { return soap_call___trt__GetSnapshotUri(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.MediaUri && resp.MediaUri->Uri && uri)
                nvc_copy(uri, 256, resp.MediaUri->Uri);
            return 0;
        },
        silent());
}

int NVC_GetSnapShotUri(nvc_dev *dev, unsigned profile_index, char uri[256]) {
    return snapshot_uri(dev, profile_index, uri, false);
}

int NVC_GetSnapShotUri2(nvc_dev *dev, unsigned profile_index, char uri[256]) {
    return snapshot_uri(dev, profile_index, uri, true);
}

bool nvc_check_snapshot_uri(nvc_snapshot_request *r) {
    // The download carries the device's credentials, so the address is read
    // from its very start: only an http or https scheme, then a dotted IPv4
    // host and an optional port. Anything else in the authority (a name, a
    // user part, an IPv6 literal) is refused rather than guessed at, so that
    // the host checked here is the host libcurl connects to.
    const char *uri = r->uri;
    const char *p = nullptr;
    if (strncasecmp(uri, "http://", 7) == 0) {
        r->https = 0;
        p = uri + 7;
    } else if (strncasecmp(uri, "https://", 8) == 0) {
        r->https = 1;
        p = uri + 8;
    } else {
        return false;
    }
    const size_t authority = std::strcspn(p, "/?#");
    if (authority == 0 || std::strspn(p, "0123456789.:") < authority)
        return false;
    const char *colon = static_cast<const char *>(std::memchr(p, ':', authority));
    const size_t n = colon ? size_t(colon - p) : authority;
    if (n == 0 || n >= sizeof r->host)
        return false;
    std::memcpy(r->host, p, n);
    r->host[n] = '\0';
    in_addr addr;
    if (inet_pton(AF_INET, r->host, &addr) != 1)
        return false;
    r->port = r->https ? 443 : 80;
    if (colon) {
        const char *digits = colon + 1;
        const size_t d = size_t(p + authority - digits);
        if (d > 5 || std::memchr(digits, ':', d))
            return false;
        if (d > 0) {
            char port[6];
            std::memcpy(port, digits, d);
            port[d] = '\0';
            r->port = std::atoi(port);
        }
    }
    if (r->port <= 0 || r->port > 65535)
        return false;
    nvc_copy(r->path, p + authority);
    return true;
}

int NVC_GetSnapShot(nvc_dev *dev, nvc_capture_request *request) {
    if (!dev || !request) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_GetSnapShot", __LINE__, (void *)dev);
        return -1;
    }
    nvc_snapshot_request snap{};
    snap.timeout = request->timeout;
    nvc_copy(snap.ca_file, dev->ca_file);
    const int index = static_cast<int8_t>(request->profile_index);
    if (index < 0 || index >= dev->profile_count) {
        std::printf("<%s>:(%d), stream type error\n", "NVC_GetSnapShot", __LINE__);
        return -1;
    }
    if (!dev->profile_tn)
        return -1;
    const nvc_profile &p = dev->profile_tn[index];
    int r;
    if (p.media_token[0])
        r = NVC_GetSnapShotUri(dev, index, snap.uri);
    else if (p.media2_token[0])
        r = NVC_GetSnapShotUri2(dev, index, snap.uri);
    else
        return -1;
    if (r != 0)
        return -1;
    if (!nvc_check_snapshot_uri(&snap))
        return -1;
    nvc_http_get_snapshot(&snap, dev);
    request->result = snap.result;
    if (request->result && !request->result->empty())
        return 0;
    std::printf("%s %d\n", "NVC_GetSnapShot", __LINE__);
    return -1;
}
