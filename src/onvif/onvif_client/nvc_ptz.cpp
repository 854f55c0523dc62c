// PTZ operations and the PTZ command dispatcher.

#include "nvc_call.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The velocity spaces are for ContinuousMove, where the sign of a value gives the direction: the
// dispatcher's -s for down or left is read in one of these. Go-to and home requests name the
// separate speed spaces instead, so the two sets are not interchangeable.
const char *kPanTiltVelocity = "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace";
const char *kZoomVelocity = "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace";

// The Speed of a go-to or home request: none when the caller names none, so
// that the camera moves at the default speed of its configuration (a node
// without speed spaces takes no Speed at all); a speed given is one of the
// generic speed spaces.
tt__PTZSpeed *goto_speed(soap *s, float pan, float tilt, float zoom) {
    // Pan and tilt are judged together and zoom by itself, with 0.01 as the threshold. Pan 0.5
    // with tilt 0 and zoom 0 gives a Speed holding PanTilt (0.5, 0) and no Zoom; all three at 0
    // give a null Speed, which is left out of the request.
    const bool pan_tilt = std::fabs(pan) > 0.01f || std::fabs(tilt) > 0.01f, with_zoom = zoom > 0.01f;
    if (!pan_tilt && !with_zoom)
        return nullptr;
    return nvc_ptz_speed(s, pan, tilt, zoom, kPtzPanTiltSpeedSpace, kPtzZoomSpeedSpace, pan_tilt, with_zoom);
}

// Follows dev, capabilities and ptz and gives null as soon as one link is missing, so callers can
// test a single pointer. The string still belongs to the context.
const char *ptz_xaddr(const nvc_dev *dev) {
    return dev && dev->capabilities && dev->capabilities->ptz ? dev->capabilities->ptz->xaddr : nullptr;
}

// Has to run before ready(), which dereferences dev without a test of its own; the order of the ||
// conditions in the operations depends on it.
bool check(const void *dev, const void *input, const char *op) {
    if (!dev || !input) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, dev);
        return false;
    }
    return true;
}

// Profiles are needed as well as an address, since the requests name a token read from profile_tn.
// With the default of 1 an empty address is refused; a min_xaddr of 2 also refuses a single
// character.
bool ready(nvc_dev *dev, size_t min_xaddr = 1) {
    return dev->profile_tn && ptz_xaddr(dev) && std::strlen(ptz_xaddr(dev)) >= min_xaddr;
}

// An operation on the PTZ profile of `channel`: the request carries that
// profile's token, `build(s, req)` adds the rest before each attempt and
// `fill(resp)` reads the answer.
template <typename Req, typename Resp, typename Send, typename Build, typename Fill>
int channel_call(nvc_dev *dev, int channel, const char *op, Send send, Build build, Fill fill) {
    // The request points at token and the lambdas refer to req and resp, so all three have to stay
    // in this frame until nvc_call has returned.
    char token[64];
    nvc_ptz_channel_token(dev, channel, token);
    Req req;
    // Pointers inside the answer lead to memory managed by the soap context, which is why the fill
    // functions copy strings out instead of keeping the pointers.
    Resp resp;
    return nvc_call(
        dev, ptz_xaddr(dev), op,
        [&](soap *s, const char *ep) {
            // Filled in again at each attempt because what build allocates belongs to the soap
            // context it is given. A pointer left from an earlier attempt could refer to memory
            // that context has already released.
            req.ProfileToken = token;
            build(s, req);
            return send(s, ep, nullptr, &req, &resp);
        },
        [&](soap *) { return fill(resp); });
}

// The answer of an operation that carries nothing to read.
struct no_answer {
    // Accepts whatever response type channel_call is instantiated with, so the moves and the
    // preset removal can share it; the 0 reports success.
    template <typename Resp> int operator()(const Resp &) const { return 0; }
};

} // namespace

// The speed, its vectors and the copied space names are allocated in s and released with it, so
// the caller frees nothing. A part whose flag is false stays null and is absent from the request,
// which is not the same as sending it with the value 0.
tt__PTZSpeed *nvc_ptz_speed(soap *s, float pan, float tilt, float zoom, const char *pt_space, const char *z_space,
                            bool with_pan_tilt, bool with_zoom) {
    auto *v = soap_new_tt__PTZSpeed(s);
    if (with_pan_tilt) {
        v->PanTilt = soap_new_tt__Vector2D(s);
        v->PanTilt->x = pan;
        v->PanTilt->y = tilt;
        v->PanTilt->space = soap_strdup(s, pt_space);
    }
    if (with_zoom) {
        v->Zoom = soap_new_tt__Vector1D(s);
        v->Zoom->x = zoom;
        v->Zoom->space = soap_strdup(s, z_space);
    }
    return v;
}

// Looks first at the channel's own streams and then at the profile list. out must have room for 64
// bytes and is emptied at the start, so a context without capabilities or profiles gives an empty
// string rather than old text.
void nvc_ptz_channel_token(const nvc_dev *dev, int channel, char out[64]) {
    out[0] = '\0';
    if (!dev || !dev->capabilities)
        return;
    const nvc_cap_device *d = dev->capabilities->device;
    // The index is tested against video_source_count before the array is read. With 4 sources,
    // channel 3 takes the token of its first stream, while channel -1, or a channel whose count is
    // 0, goes on to the profiles.
    if (channel >= 0 && channel < d->video_source_count && d->current_channels && d->current_channels[channel].count > 0) {
        nvc_copy(out, 64, d->current_channels[channel].streams[0].token);
        return;
    }
    if (!dev->profile_tn || dev->profile_count < 1)
        return;
    // A channel past the sources has no entry of its own: with 4 sources, channel 4 takes the
    // first profile that has a token, the media2 one preferred. Channel 2 without streams skips
    // this loop and takes the first profile below, where media_token is preferred.
    if (channel >= d->video_source_count) {
        for (int i = 0; i < dev->profile_count; ++i) {
            const nvc_profile &p = dev->profile_tn[i];
            if (p.media2_token[0] || p.media_token[0]) {
                nvc_copy(out, 64, p.media2_token[0] ? p.media2_token : p.media_token);
                return;
            }
        }
    }
    const nvc_profile &first = dev->profile_tn[0];
    nvc_copy(out, 64, first.media_token[0] ? first.media_token : first.media2_token);
}

// PTZ requests act through the PTZ configuration attached to a profile, so a profile that has one
// is preferred to the first in the list. If profile 0 has none and profile 1 has one, the token of
// profile 1 is returned; if no profile has one, profile 0 is used.
void nvc_ptz_profile_token(const nvc_dev *dev, char out[64]) {
    out[0] = '\0';
    if (!dev || !dev->profile_tn)
        return;
    for (int i = 0; i < dev->profile_count; ++i) {
        const nvc_profile &p = dev->profile_tn[i];
        if (p.ptz_config_token[0]) {
            nvc_copy(out, 64, p.media2_token[0] ? p.media2_token : p.media_token);
            return;
        }
    }
    if (dev->profile_count < 1)
        return;
    const nvc_profile &first = dev->profile_tn[0];
    nvc_copy(out, 64, first.media_token[0] ? first.media_token : first.media2_token);
}

// Unlike the profile lookups, this has no fallback: out stays empty when no profile carries a PTZ
// configuration, because a profile token would name a different kind of object.
void nvc_ptz_config_token(const nvc_dev *dev, char out[64]) {
    out[0] = '\0';
    if (!dev || !dev->profile_tn || dev->profile_count < 1)
        return;
    // GetConfiguration names a configuration, whichever media service the
    // profiles were read through: a node token is refused by the camera.
    for (int i = 0; i < dev->profile_count; ++i) {
        const nvc_profile &p = dev->profile_tn[i];
        if (p.ptz_config_token[0]) {
            nvc_copy(out, 64, p.ptz_config_token);
            return;
        }
    }
}

// Repeats the test in nvc_ptz_channel_token to learn whether the channel has a stream of its own.
// Without one it searches by PTZ configuration, where nvc_ptz_channel_token would settle for a
// profile without looking at that.
void nvc_ptz_home_token(const nvc_dev *dev, int channel, char out[64]) {
    out[0] = '\0';
    if (!dev || !dev->capabilities)
        return;
    const nvc_cap_device *d = dev->capabilities->device;
    if (channel >= 0 && channel < d->video_source_count && d->current_channels && d->current_channels[channel].count > 0)
        nvc_ptz_channel_token(dev, channel, out);
    else
        nvc_ptz_profile_token(dev, out);
}

// Pan, tilt and zoom are signed velocities. Pan 0, tilt 0.5 and zoom 0 send PanTilt (0, 0.5)
// alone. No Timeout is set, so the movement lasts until a stop request or until the camera's own
// default timeout ends it.
int NVC_ContinusMove_PTZ_Operation(nvc_dev *dev, const nvc_ptz_move *move) {
    if (!check(dev, move, "NVC_ContinusMove_PTZ_Operation") || !ready(dev))
        return -1;
    return channel_call<_tptz__ContinuousMove, _tptz__ContinuousMoveResponse>(
        dev, move->channel, "NVC_ContinusMove_PTZ_Operation", soap_call___tptz__ContinuousMove,
        [&](soap *s, _tptz__ContinuousMove &req) {
            // Only the parts that move are sent.
            req.Velocity = nvc_ptz_speed(s, move->pan, move->tilt, move->zoom, kPanTiltVelocity, kZoomVelocity,
                                         std::fabs(move->pan) > 0.001f || std::fabs(move->tilt) > 0.001f,
                                         std::fabs(move->zoom) > 0.001f);
        },
        no_answer());
}

int NVC_RelativeMove_PTZ_Operation(nvc_dev *dev, const nvc_ptz_move *move) {
    if (!check(dev, move, "NVC_RelativeMove_PTZ_Operation"))
        return -1;
    if (!ready(dev, 2)) {
        std::printf("[%s][%s]--->>> Error: Invalid parameter!dev_handle->profile_tn: %p, dev_handle->profile_tn->profile_token: %p\n",
                    "onvif_client", "NVC_RelativeMove_PTZ_Operation", (void *)dev->profile_tn,
                    dev->profile_tn ? (void *)dev->profile_tn[0].ptz_config_token : nullptr);
        return -1;
    }
    return channel_call<_tptz__RelativeMove, _tptz__RelativeMoveResponse>(
        dev, move->channel, "NVC_RelativeMove_PTZ_Operation", soap_call___tptz__RelativeMove,
        [&](soap *s, _tptz__RelativeMove &req) {
            // Here the three values are distances rather than speeds. Both vectors are sent even
            // when they are zero, which means no shift on that axis, and no space is named, so the
            // camera reads them in its default translation space.
            req.Translation = soap_new_tt__PTZVector(s);
            req.Translation->PanTilt = soap_new_tt__Vector2D(s);
            req.Translation->PanTilt->x = move->pan;
            req.Translation->PanTilt->y = move->tilt;
            req.Translation->Zoom = soap_new_tt__Vector1D(s);
            req.Translation->Zoom->x = move->zoom;
        },
        no_answer());
}

int NVC_Stop_PTZ_Preset_Operation(nvc_dev *dev, const nvc_ptz_stop *stop) {
    if (!check(dev, stop, "NVC_Stop_PTZ_Preset_Operation") || !ready(dev))
        return -1;
    // The request takes these optional flags by pointer, so they need storage that lasts through
    // the call. A zero field goes out as an explicit false, which leaves that movement running,
    // instead of being omitted.
    bool pan_tilt = stop->pan_tilt != 0, zoom = stop->zoom != 0;
    return channel_call<_tptz__Stop, _tptz__StopResponse>(
        dev, stop->channel, "NVC_Stop_PTZ_Preset_Operation", soap_call___tptz__Stop,
        [&](soap *, _tptz__Stop &req) {
            req.PanTilt = &pan_tilt;
            req.Zoom = &zoom;
        },
        [](const _tptz__StopResponse &) {
            std::printf("##### Stop the PTZ Operation success! #####\n");
            return 0;
        });
}

int NVC_Get_PTZ_Presets_Operation(nvc_dev *dev, nvc_preset_list *list) {
    if (!check(dev, list, "NVC_Get_PTZ_Presets_Operation") || !ready(dev))
        return -1;
    return channel_call<_tptz__GetPresets, _tptz__GetPresetsResponse>(
        dev, list->channel, "NVC_Get_PTZ_Presets_Operation", soap_call___tptz__GetPresets, [](soap *, _tptz__GetPresets &) {},
        [&](const _tptz__GetPresetsResponse &resp) {
            list->count = static_cast<int32_t>(resp.Preset.size());
            for (size_t i = 0; i < resp.Preset.size() && i < static_cast<size_t>(kPresetListCapacity); ++i) {
                const tt__PTZPreset *p = resp.Preset[i];
                // Name and token are both optional in the answer. Slot i matches the camera's
                // entry i, so an entry lacking either one leaves its slot as the caller prepared
                // it; the dispatcher zeroes the list beforehand for this reason among others.
                if (p && p->Name && p->token) {
                    nvc_copy(list->presets[i].name, p->Name);
                    nvc_copy(list->presets[i].token, p->token);
                }
            }
            return 0;
        });
}

int NVC_Set_PTZ_Preset_Operation(nvc_dev *dev, nvc_preset *preset) {
    if (!check(dev, preset, "NVC_Set_PTZ_Preset_Operation") || !ready(dev))
        return -1;
    // Local copies are taken because the answer overwrites preset->token; the request built for
    // any attempt then still carries the token the caller gave.
    char name[64], preset_token[64];
    nvc_copy(name, preset->name);
    nvc_copy(preset_token, preset->token);
    return channel_call<_tptz__SetPreset, _tptz__SetPresetResponse>(
        dev, preset->channel, "NVC_Set_PTZ_Preset_Operation", soap_call___tptz__SetPreset,
        [&](soap *, _tptz__SetPreset &req) {
            // An empty string becomes null so that the element is omitted. Without a PresetToken
            // the camera creates a new preset, and with one it overwrites the preset of that
            // token.
            req.PresetName = name[0] ? name : nullptr;
            req.PresetToken = preset_token[0] ? preset_token : nullptr;
        },
        [&](const _tptz__SetPresetResponse &resp) {
            // The camera chooses the token of a new preset, and the caller needs it to go to the
            // preset or remove it later. An answer without one leaves the caller's token in place.
            if (resp.PresetToken)
                nvc_copy(preset->token, resp.PresetToken);
            return 0;
        });
}

int NVC_Remove_PTZ_Preset_Operation(nvc_dev *dev, const nvc_preset *preset) {
    if (!check(dev, preset, "NVC_Remove_PTZ_Preset_Operation") || !ready(dev))
        return -1;
    char preset_token[64];
    nvc_copy(preset_token, preset->token);
    return channel_call<_tptz__RemovePreset, _tptz__RemovePresetResponse>(
        dev, preset->channel, "NVC_Remove_PTZ_Preset_Operation", soap_call___tptz__RemovePreset,
        [&](soap *, _tptz__RemovePreset &req) { req.PresetToken = preset_token; }, no_answer());
}

int NVC_Goto_PTZ_Preset_Operation(nvc_dev *dev, const nvc_preset *preset) {
    if (!check(dev, preset, "NVC_Goto_PTZ_Preset_Operation") || !ready(dev))
        return -1;
    char preset_token[64];
    nvc_copy(preset_token, preset->token);
    return channel_call<_tptz__GotoPreset, _tptz__GotoPresetResponse>(
        dev, preset->channel, "NVC_Goto_PTZ_Preset_Operation", soap_call___tptz__GotoPreset,
        [&](soap *s, _tptz__GotoPreset &req) {
            req.PresetToken = preset_token;
            // Built in the context of the current attempt. The dispatcher fills in name, token and
            // channel and leaves the speeds at zero, so a go-to sent through it carries no Speed.
            req.Speed = goto_speed(s, preset->pan_speed, preset->tilt_speed, preset->zoom_speed);
        },
        [](const _tptz__GotoPresetResponse &) {
            std::printf(" ##### Goto the preset success! #####\n");
            return 0;
        });
}

int NVC_GotoHomePosition(nvc_dev *dev, const nvc_ptz_move *move) {
    if (!check(dev, move, "NVC_GotoHomePosition") || !ready(dev))
        return -1;
    // The channel's camera goes home, not the recorder's first PTZ camera.
    char token[64];
    // The token comes from the home lookup, so nvc_call is used directly: channel_call would
    // choose it through nvc_ptz_channel_token, which does not search for a profile with a PTZ
    // configuration.
    nvc_ptz_home_token(dev, move->channel, token);
    _tptz__GotoHomePosition req;
    _tptz__GotoHomePositionResponse resp;
    return nvc_call(
        dev, ptz_xaddr(dev), "NVC_GotoHomePosition",
        [&](soap *s, const char *ep) {
            req.ProfileToken = token;
            req.Speed = goto_speed(s, move->pan, move->tilt, move->zoom);
            return soap_call___tptz__GotoHomePosition(s, ep, nullptr, &req, &resp);
        },
        [](soap *) { return 0; });
}

int NVC_Get_PTZConfiguration(nvc_dev *dev, nvc_ptz_config *config) {
    if (!check(dev, config, "NVC_Get_PTZConfiguration"))
        return -1;
    if (!dev->profile_tn) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Get_PTZConfiguration", __LINE__);
        return -1;
    }
    if (!ready(dev))
        return -1;
    char token[64];
    nvc_ptz_config_token(dev, token);
    _tptz__GetConfiguration req;
    req.PTZConfigurationToken = token;
    _tptz__GetConfigurationResponse resp;
    return nvc_call(
        dev, ptz_xaddr(dev), "NVC_Get_PTZConfiguration",
        [&](soap *s, const char *ep) { return soap_call___tptz__GetConfiguration(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            // The configuration, its default speed and either part of that speed may be absent. A
            // missing part leaves its fields as the caller set them: an answer with PanTilt (0.5,
            // 0.5) and no Zoom changes pan_speed and tilt_speed but not zoom_speed.
            const tt__PTZSpeed *d = resp.PTZConfiguration ? resp.PTZConfiguration->DefaultPTZSpeed : nullptr;
            if (d && d->PanTilt) {
                config->pan_speed = d->PanTilt->x;
                config->tilt_speed = d->PanTilt->y;
            }
            if (d && d->Zoom)
                config->zoom_speed = d->Zoom->x;
            return 0;
        });
}

int NVC_Get_PTZ_Nodes(nvc_dev *dev, nvc_ptz_node *node) {
    // Nodes belong to the device and the request carries no token, so an address is enough here
    // and profile_tn is not required.
    if (!check(dev, node, "NVC_Get_PTZ_Nodes") || !ptz_xaddr(dev) || !ptz_xaddr(dev)[0])
        return -1;
    _tptz__GetNodes req;
    _tptz__GetNodesResponse resp;
    return nvc_call(
        dev, ptz_xaddr(dev), "NVC_Get_PTZ_Nodes",
        [&](soap *s, const char *ep) { return soap_call___tptz__GetNodes(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            // The first node's limit is the one reported. An empty node list leaves max_presets
            // unchanged, and the result is still 0.
            if (!resp.PTZNode.empty() && resp.PTZNode.front())
                node->max_presets = resp.PTZNode.front()->MaximumNumberOfPresets;
            return 0;
        });
}

// Maps a command number to one or more operations. cmd is also an output: speed may be rewritten,
// and token receives the token of a preset that was set. A result of -2 comes from the tour
// commands and means there is no tour.
int NVC_Control_PTZ_Operation(nvc_dev *dev, nvc_ptz_cmd *cmd) {
    if (!dev || !cmd) {
        std::printf("[%s][%d] ##### no suche dev, dev:%p\n", "NVC_Control_PTZ_Operation", __LINE__, (void *)dev);
        return -1;
    }
    if (!dev->profile_tn) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Control_PTZ_Operation", __LINE__);
        return -1;
    }
    // Speed is a percentage, and a value above 100 is replaced by 50 rather than capped: 120 ends
    // as s = 0.5, while 100 gives 1.0. The change is written to cmd, so the focus commands below
    // use it too.
    if (cmd->speed > 100)
        cmd->speed = 50;
    const float s = static_cast<float>(static_cast<double>(cmd->speed) / 100.0);
    // The same number has two meanings. In mode 0 it is a velocity that lasts until a stop, in
    // other modes a distance: speed 30 gives 0.3 as a velocity or as one step of 0.3.
    auto move = [&](float pan, float tilt, float zoom) {
        nvc_ptz_move m{pan, tilt, zoom, cmd->channel};
        return cmd->mode == 0 ? NVC_ContinusMove_PTZ_Operation(dev, &m) : NVC_RelativeMove_PTZ_Operation(dev, &m);
    };
    auto stop = [&] {
        nvc_ptz_stop st{1, 1, cmd->channel};
        return NVC_Stop_PTZ_Preset_Operation(dev, &st);
    };
    int r = 0;
    switch (cmd->enPtzCmd) {
    // These commands are accepted without contacting the camera.
    case 0: case 16: case 17: case 21: case 23: return 0;
    // Positive tilt is up and positive pan is right. A diagonal gives both axes the full value:
    // command 5 at speed 50 sends pan -0.5 and tilt 0.5.
    case 1: r = move(0, s, 0); break;
    case 2: r = move(0, -s, 0); break;
    case 3: case 22: r = move(-s, 0, 0); break;
    case 4: r = move(s, 0, 0); break;
    case 5: r = move(-s, s, 0); break;
    case 6: r = move(s, s, 0); break;
    case 7: r = move(-s, -s, 0); break;
    case 8: r = move(s, -s, 0); break;
    case 12: r = move(0, 0, s); break;
    case 13: r = move(0, 0, -s); break;
    case 9: {
        nvc_preset p{};
        nvc_copy(p.name, cmd->name);
        nvc_copy(p.token, cmd->token);
        p.channel = cmd->channel;
        r = NVC_Set_PTZ_Preset_Operation(dev, &p);
        // The token is taken over on success alone, so a failed request leaves the caller's token
        // as it was.
        if (r == 0)
            nvc_copy(cmd->token, p.token);
        break;
    }
    case 10:
    case 11: {
        // The preset array is large enough to be kept off the stack. Go-to and remove both start
        // with this read, and when it fails neither request is sent. The token used afterwards
        // comes from cmd, not from the list.
        auto list = std::make_unique<nvc_preset_list>();
        std::memset(list.get(), 0, sizeof *list);
        list->channel = cmd->channel;
        r = NVC_Get_PTZ_Presets_Operation(dev, list.get());
        if (r == 0) {
            nvc_preset p{};
            nvc_copy(p.name, cmd->name);
            nvc_copy(p.token, cmd->token);
            p.channel = cmd->channel;
            if (cmd->enPtzCmd == 10) {
                r = NVC_Goto_PTZ_Preset_Operation(dev, &p);
                if (r != 0)
                    std::printf("  ##### Goto Preset failed : %s #####\n", cmd->name);
            } else {
                r = NVC_Remove_PTZ_Preset_Operation(dev, &p);
                if (r != 0)
                    std::printf("  ##### Remove Preset failed : %s #####\n", cmd->name);
            }
        }
        break;
    }
    // Focus far drives the lens with a positive speed, focus near with a
    // negative one: the two buttons move it opposite ways.
    case 14: r = NVC_Move_Focus(dev, static_cast<float>(cmd->speed), cmd->channel); break;
    case 15: r = NVC_Move_Focus(dev, -static_cast<float>(cmd->speed), cmd->channel); break;
    case 32: r = NVC_stopMove_Focus(dev, cmd->channel); break;
    case 18: r = stop(); break;
    case 19:
        // In mode 0, -0.01 is just enough to pass the 0.001 threshold of the continuous move, so a
        // zoom part is sent. The result of this move is dropped, and the stop that follows decides
        // r.
        move(0, 0, -0.01f);
        r = stop();
        break;
    case 20: {
        // No speed: the camera goes home at its configuration's default speed,
        // which needs no reading of the configuration first.
        nvc_ptz_move m{0, 0, 0, cmd->channel};
        r = NVC_GotoHomePosition(dev, &m);
        break;
    }
    case 24: {
        auto list = std::make_unique<nvc_preset_list>();
        std::memset(list.get(), 0, sizeof *list);
        list->channel = cmd->channel;
        if (NVC_Get_PTZ_Presets_Operation(dev, list.get()) != 0) {
            std::printf(" ##### ptz control failed  \n");
            return -1;
        }
        return 0;
    }
    case 25: case 26: case 27: case 28: case 29: case 30: case 31:
        r = nvc_ptz_tour_command(dev, cmd);
        if (r == -2)
            return r; // no tour: not worth the failure line
        break;
    default:
        std::printf("[%s][%s] ###### Invalid parameter or enPtzCmd error : %p\n", "onvif_client",
                    "NVC_Control_PTZ_Operation", (void *)cmd);
        return -1;
    }
    if (r != 0)
        std::printf(" ##### ptz control failed  \n");
    return r;
}
