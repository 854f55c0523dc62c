// PTZ preset tours and the dispatcher's tour commands.

#include "nvc_call.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool tour_ready(nvc_dev *dev, const void *rec, const char *op) {
    if (!dev || !rec) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, (void *)dev);
        return false;
    }
    return dev->profile_tn && dev->capabilities && dev->capabilities->ptz->xaddr[0];
}

bool in_presets(const char *token, const nvc_preset_list &list) {
    const int n = std::min(list.count, kPresetListCapacity);
    for (int i = 0; i < n; ++i)
        if (!std::strcmp(list.presets[i].token, token))
            return true;
    return false;
}

// A command on one tour, named by the profile token of the tour's channel and
// the tour's token (plus what `more` adds to the request); its answer carries
// nothing to read. A tour belongs to the profile it was read on: every tour
// request of a channel names the same profile.
template <typename Req, typename Resp, typename Send, typename More>
int tour_command(nvc_dev *dev, const nvc_preset *tour, const char *op, Send send, More more) {
    if (!tour_ready(dev, tour, op))
        return -1;
    char token[64], tour_token[64];
    nvc_ptz_channel_token(dev, tour->channel, token);
    nvc_copy(tour_token, tour->token);
    Req req;
    req.ProfileToken = token;
    req.PresetTourToken = tour_token;
    more(req);
    Resp resp;
    return nvc_call(
        dev, dev->capabilities->ptz->xaddr, op, [&](soap *s, const char *ep) { return send(s, ep, nullptr, &req, &resp); },
        [](soap *) { return 0; });
}

} // namespace

int NVC_GetPresetTours(nvc_dev *dev, std::vector<nvc_preset_tour> *tours, int channel) {
    if (!tour_ready(dev, tours, "NVC_GetPresetTours"))
        return -1;
    char token[64];
    nvc_ptz_channel_token(dev, channel, token);
    _tptz__GetPresetTours req;
    req.ProfileToken = token;
    _tptz__GetPresetToursResponse resp;
    return nvc_call(
        dev, dev->capabilities->ptz->xaddr, "NVC_GetPresetTours",
        [&](soap *s, const char *ep) { return soap_call___tptz__GetPresetTours(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            for (size_t i = 0; i < resp.PresetTour.size() && i < static_cast<size_t>(kTourListCapacity); ++i) {
                const tt__PresetTour *t = resp.PresetTour[i];
                nvc_preset_tour tour{};
                if (t) {
                    nvc_copy(tour.name, t->Name);
                    nvc_copy(tour.token, t->token);
                    tour.auto_start = t->AutoStart ? 1 : 0;
                    if (t->Status)
                        nvc_copy(tour.state, t->Status->State);
                    for (size_t k = 0; k < t->TourSpot.size() && k < static_cast<size_t>(kPresetListCapacity); ++k) {
                        const tt__PTZPresetTourSpot *sp = t->TourSpot[k];
                        nvc_preset spot{};
                        if (sp && sp->PresetDetail)
                            nvc_copy(spot.token, sp->PresetDetail->PresetToken);
                        if (sp && sp->Speed && sp->Speed->PanTilt) {
                            spot.pan_speed = sp->Speed->PanTilt->x;
                            spot.tilt_speed = sp->Speed->PanTilt->y;
                        }
                        if (sp && sp->Speed && sp->Speed->Zoom)
                            spot.zoom_speed = sp->Speed->Zoom->x;
                        if (sp && sp->StayTime)
                            spot.stay = static_cast<int32_t>(*sp->StayTime / 1000);
                        tour.spots.push_back(spot);
                    }
                }
                tours->push_back(std::move(tour));
            }
            return 0;
        });
}

int NVC_CreatePresetTour(nvc_dev *dev, nvc_preset *tour) {
    if (!tour_ready(dev, tour, "NVC_CreatePresetTour"))
        return -1;
    char token[64];
    nvc_ptz_channel_token(dev, tour->channel, token);
    _tptz__CreatePresetTour req;
    req.ProfileToken = token;
    _tptz__CreatePresetTourResponse resp;
    return nvc_call(
        dev, dev->capabilities->ptz->xaddr, "NVC_CreatePresetTour",
        [&](soap *s, const char *ep) { return soap_call___tptz__CreatePresetTour(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            if (resp.PresetTourToken)
                nvc_copy(tour->token, resp.PresetTourToken);
            return 0;
        });
}

int NVC_ModifyPresetTour(nvc_dev *dev, const nvc_preset_tour *tour, int channel) {
    if (!tour_ready(dev, tour, "NVC_ModifyPresetTour"))
        return -1;
    char token[64];
    nvc_ptz_channel_token(dev, channel, token);
    _tptz__ModifyPresetTour req;
    _tptz__ModifyPresetTourResponse resp;
    return nvc_call(
        dev, dev->capabilities->ptz->xaddr, "NVC_ModifyPresetTour",
        [&](soap *s, const char *ep) {
            req.ProfileToken = token;
            auto *t = soap_new_tt__PresetTour(s);
            t->token = soap_strdup(s, tour->token);
            if (tour->name[0])
                t->Name = soap_strdup(s, tour->name);
            // Status and StartingCondition are required by the schema: the
            // state read from the device goes back unchanged.
            t->Status = soap_new_tt__PTZPresetTourStatus(s);
            t->Status->State = soap_strdup(s, tour->state[0] ? tour->state : "Idle");
            t->AutoStart = tour->auto_start != 0;
            t->StartingCondition = soap_new_tt__PTZPresetTourStartingCondition(s);
            for (const nvc_preset &spot : tour->spots) {
                auto *sp = soap_new_tt__PTZPresetTourSpot(s);
                sp->PresetDetail = soap_new_tt__PTZPresetTourPresetDetail(s);
                sp->PresetDetail->PresetToken = soap_strdup(s, spot.token);
                sp->StayTime = soap_new_xsd__duration(s);
                *sp->StayTime = static_cast<LONG64>(spot.stay) * 1000;
                sp->Speed = nvc_ptz_speed(s, spot.pan_speed, spot.tilt_speed, spot.zoom_speed, kPtzPanTiltSpeedSpace,
                                          kPtzZoomSpeedSpace, true, true);
                t->TourSpot.push_back(sp);
            }
            req.PresetTour = t;
            return soap_call___tptz__ModifyPresetTour(s, ep, nullptr, &req, &resp);
        },
        [](soap *) { return 0; });
}

int NVC_RemovePresetTour(nvc_dev *dev, const nvc_preset *tour) {
    return tour_command<_tptz__RemovePresetTour, _tptz__RemovePresetTourResponse>(
        dev, tour, "NVC_RemovePresetTour", soap_call___tptz__RemovePresetTour, [](_tptz__RemovePresetTour &) {});
}

int NVC_OperatePresetTour(nvc_dev *dev, const nvc_preset *tour, int operation) {
    return tour_command<_tptz__OperatePresetTour, _tptz__OperatePresetTourResponse>(
        dev, tour, "NVC_OperatePresetTour", soap_call___tptz__OperatePresetTour, [&](_tptz__OperatePresetTour &req) {
            req.Operation = static_cast<tt__PTZPresetTourOperation>(operation >= 0 && operation <= 3 ? operation : 0);
        });
}

int nvc_ptz_tour_command(nvc_dev *dev, nvc_ptz_cmd *cmd) {
    std::vector<nvc_preset_tour> tours;
    int r = NVC_GetPresetTours(dev, &tours, cmd->channel);
    if (r != 0)
        return r;
    auto read_presets = [&](nvc_preset_list *list) {
        std::memset(list, 0, sizeof *list);
        list->channel = cmd->channel;
        return NVC_Get_PTZ_Presets_Operation(dev, list);
    };
    switch (cmd->enPtzCmd) {
    case 25: {
        if (tours.empty())
            return -2;
        nvc_preset t{};
        t.channel = cmd->channel;
        nvc_copy(t.token, tours.front().token);
        return NVC_OperatePresetTour(dev, &t, cmd->mode);
    }
    case 26: return 0;
    case 27: {
        if (tours.empty())
            return 0;
        nvc_preset t{};
        t.channel = cmd->channel;
        nvc_copy(t.token, cmd->token);
        return NVC_RemovePresetTour(dev, &t);
    }
    case 28: {
        if (!tours.empty())
            return 0;
        nvc_preset t{};
        t.channel = cmd->channel;
        nvc_copy(t.name, cmd->name);
        r = NVC_CreatePresetTour(dev, &t);
        if (r == 0)
            nvc_copy(cmd->token, t.token);
        return r;
    }
    case 29: {
        if (tours.empty()) {
            nvc_preset t{};
            t.channel = cmd->channel;
            nvc_copy(t.name, cmd->name);
            r = NVC_CreatePresetTour(dev, &t);
            if (r != 0)
                return r;
            if (NVC_GetPresetTours(dev, &tours, cmd->channel) != 0 || tours.empty())
                return -2;
        }
        nvc_preset_tour tour = tours.front();
        auto list = std::make_unique<nvc_preset_list>();
        if (read_presets(list.get()) == 0 && list->count > 0)
            tour.spots.erase(std::remove_if(tour.spots.begin(), tour.spots.end(),
                                            [&](const nvc_preset &s) { return !in_presets(s.token, *list); }),
                             tour.spots.end());
        nvc_preset spot{};
        nvc_copy(spot.token, cmd->token);
        spot.stay = cmd->stay;
        spot.pan_speed = spot.tilt_speed = static_cast<float>(cmd->speed / 100.0);
        tour.spots.push_back(spot);
        return NVC_ModifyPresetTour(dev, &tour, cmd->channel);
    }
    case 30: {
        if (tours.empty())
            return 0;
        nvc_preset_tour tour = tours.front();
        tour.spots.clear();
        return NVC_ModifyPresetTour(dev, &tour, cmd->channel);
    }
    case 31: {
        if (tours.empty())
            return 0;
        auto list = std::make_unique<nvc_preset_list>();
        r = read_presets(list.get());
        if (r != 0)
            return r;
        nvc_preset_tour tour = tours.front();
        tour.spots.erase(std::remove_if(tour.spots.begin(), tour.spots.end(),
                                        [&](const nvc_preset &s) {
                                            return !std::strcmp(s.token, cmd->token) || !in_presets(s.token, *list);
                                        }),
                         tour.spots.end());
        return NVC_ModifyPresetTour(dev, &tour, cmd->channel);
    }
    default: return -1;
    }
}
