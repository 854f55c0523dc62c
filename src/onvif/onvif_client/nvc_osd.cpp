// On-screen display texts through the media service.

#include "nvc_call.h"

#include <cstring>

namespace {

constexpr size_t kMaxOsds = 16;

bool osd_ready(nvc_dev *dev, const void *rec, const char *op, bool check_index, int index) {
    if (!dev || !rec) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, (void *)dev);
        return false;
    }
    const char *xaddr = dev->capabilities ? dev->capabilities->media->xaddr : nullptr;
    if (!dev->profile_tn || !nvc_has_text(xaddr) || (check_index && (index < 0 || index >= dev->profile_count))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return false;
    }
    return true;
}

void read_color(const tt__OSDColor *c, float out[3], int32_t *transparency, uint8_t *set, char space[64]) {
    if (!c)
        return;
    if (c->Color) {
        out[0] = c->Color->X;
        out[1] = c->Color->Y;
        out[2] = c->Color->Z;
        nvc_copy(space, 64, c->Color->Colorspace);
        *set = 1;
    }
    if (c->Transparent)
        *transparency = *c->Transparent;
}

// A colour the device did not name is left out: it keeps its own.
tt__OSDColor *make_color(soap *s, const float c[3], int32_t transparency, uint8_t set, const char *space) {
    if (!set)
        return nullptr;
    auto *oc = soap_new_tt__OSDColor(s);
    oc->Color = soap_new_tt__Color(s);
    oc->Color->X = c[0];
    oc->Color->Y = c[1];
    oc->Color->Z = c[2];
    if (space[0])
        oc->Color->Colorspace = soap_strdup(s, space);
    if (transparency != 0) {
        oc->Transparent = soap_new_int(s);
        *oc->Transparent = transparency;
    }
    return oc;
}

// The OSD that set and create send.
tt__OSDConfiguration *build(soap *s, const nvc_dev *dev, const nvc_osd *o, int kind, bool create) {
    auto *c = soap_new_tt__OSDConfiguration(s);
    c->token = soap_strdup(s, o->token);
    c->VideoSourceConfigurationToken = soap_new_tt__OSDReference(s);
    c->VideoSourceConfigurationToken->__item = soap_strdup(s, dev->profile_tn[o->profile_index].video_source_config_token);
    c->Type = create ? tt__OSDType__Text : static_cast<tt__OSDType>(o->type);
    c->Position = soap_new_tt__OSDPosConfiguration(s);
    c->Position->Type = soap_strdup(s, o->position_type);
    c->Position->Pos = soap_new_tt__Vector(s);
    c->Position->Pos->x = soap_new_float(s);
    *c->Position->Pos->x = o->x;
    c->Position->Pos->y = soap_new_float(s);
    *c->Position->Pos->y = o->y;
    auto *t = soap_new_tt__OSDTextConfiguration(s);
    c->TextString = t;
    t->Type = soap_strdup(s, o->text_type);
    if (kind == 1) {
        t->PlainText = soap_strdup(s, o->plain_text);
    } else {
        t->DateFormat = soap_strdup(s, o->date_format);
        t->TimeFormat = soap_strdup(s, o->time_format);
    }
    if (o->font_size != 0) {
        t->FontSize = soap_new_int(s);
        *t->FontSize = o->font_size;
    }
    t->FontColor = make_color(s, o->font_color, o->font_transparency, o->font_color_set, o->font_colorspace);
    t->BackgroundColor = make_color(s, o->background_color, o->background_transparency, o->background_color_set,
                                    o->background_colorspace);
    return c;
}

// Set and create: the OSD built from the record, after the checks of every
// OSD write; `fill(resp)` reads the answer.
template <typename Req, typename Resp, typename Send, typename Fill>
int write_osd(nvc_dev *dev, const nvc_osd *osd, int kind, const char *op, bool create, Send send, Fill fill) {
    if (!osd_ready(dev, osd, op, true, osd ? osd->profile_index : 0))
        return -1;
    Req req;
    Resp resp;
    return nvc_call(
        dev, dev->capabilities->media->xaddr, op,
        [&](soap *s, const char *ep) {
            req.OSD = build(s, dev, osd, kind, create);
            return send(s, ep, nullptr, &req, &resp);
        },
        [&](soap *) { return fill(resp); });
}

} // namespace

int NVC_Get_OSD(nvc_dev *dev, nvc_osd *osd) {
    if (!osd_ready(dev, osd, "NVC_Get_OSD", false, 0))
        return -1;
    _trt__GetOSD req;
    char token[64];
    nvc_copy(token, osd->token);
    req.OSDToken = token;
    _trt__GetOSDResponse resp;
    return nvc_call(
        dev, dev->capabilities->media->xaddr, "NVC_Get_OSD",
        [&](soap *s, const char *ep) { return soap_call___trt__GetOSD(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            const tt__OSDConfiguration *c = resp.OSD;
            if (!c)
                return 0;
            osd->type = c->Type;
            if (c->Position) {
                nvc_copy(osd->position_type, c->Position->Type);
                if (c->Position->Pos && c->Position->Pos->x && c->Position->Pos->y) {
                    osd->x = *c->Position->Pos->x;
                    osd->y = *c->Position->Pos->y;
                }
            }
            if (c->TextString && c->TextString->Type) {
                nvc_copy(osd->text_type, c->TextString->Type);
                nvc_copy(osd->date_format, c->TextString->DateFormat);
                nvc_copy(osd->time_format, c->TextString->TimeFormat);
                if (c->TextString->FontSize)
                    osd->font_size = *c->TextString->FontSize;
                read_color(c->TextString->FontColor, osd->font_color, &osd->font_transparency, &osd->font_color_set,
                           osd->font_colorspace);
                read_color(c->TextString->BackgroundColor, osd->background_color, &osd->background_transparency,
                           &osd->background_color_set, osd->background_colorspace);
            }
            return 0;
        });
}

int NVC_Get_OSDs(nvc_dev *dev, std::vector<nvc_osd> *list) {
    if (!osd_ready(dev, list, "NVC_Get_OSDs", false, 0))
        return -1;
    if (dev->profile_count == 0) {
        std::printf("<%s>:(%d), stream type error\n", "NVC_Get_OSDs", __LINE__);
        return -1;
    }
    _trt__GetOSDs req;
    char token[64];
    nvc_copy(token, dev->profile_tn[0].video_source_config_token);
    req.ConfigurationToken = token;
    _trt__GetOSDsResponse resp;
    return nvc_call(
        dev, dev->capabilities->media->xaddr, "NVC_Get_OSDs",
        [&](soap *s, const char *ep) { return soap_call___trt__GetOSDs(s, ep, nullptr, &req, &resp); },
        [&](soap *) {
            for (size_t i = 0; i < resp.OSDs.size() && i < kMaxOsds; ++i) {
                const tt__OSDConfiguration *c = resp.OSDs[i];
                nvc_osd o{};
                if (c) {
                    o.type = c->Type;
                    nvc_copy(o.token, c->token);
                    if (c->Position) {
                        nvc_copy(o.position_type, c->Position->Type);
                        if (c->Position->Pos && c->Position->Pos->x)
                            o.x = *c->Position->Pos->x;
                        if (c->Position->Pos && c->Position->Pos->y)
                            o.y = *c->Position->Pos->y;
                    }
                    if (const tt__OSDTextConfiguration *t = c->TextString) {
                        nvc_copy(o.text_type, t->Type);
                        nvc_copy(o.date_format, t->DateFormat);
                        nvc_copy(o.plain_text, t->PlainText);
                        nvc_copy(o.time_format, t->TimeFormat);
                        if (t->FontSize)
                            o.font_size = *t->FontSize;
                        read_color(t->FontColor, o.font_color, &o.font_transparency, &o.font_color_set,
                                   o.font_colorspace);
                        read_color(t->BackgroundColor, o.background_color, &o.background_transparency,
                                   &o.background_color_set, o.background_colorspace);
                    }
                }
                list->push_back(o);
            }
            return 0;
        });
}

int NVC_Set_OSD(nvc_dev *dev, const nvc_osd *osd, int kind) {
    return write_osd<_trt__SetOSD, _trt__SetOSDResponse>(dev, osd, kind, "NVC_Set_OSD", false, soap_call___trt__SetOSD,
                                                         [](const _trt__SetOSDResponse &) { return 0; });
}

int NVC_Cre_OSD(nvc_dev *dev, nvc_osd *osd, int kind) {
    return write_osd<_trt__CreateOSD, _trt__CreateOSDResponse>(
        dev, osd, kind, "NVC_Cre_OSD", true, soap_call___trt__CreateOSD, [&](const _trt__CreateOSDResponse &resp) {
            if (resp.OSDToken)
                nvc_copy(osd->token, resp.OSDToken);
            return 0;
        });
}

int NVC_Del_OSD(nvc_dev *dev, const nvc_osd *osd) {
    if (!osd_ready(dev, osd, "NVC_Del_OSD", true, osd ? osd->profile_index : 0))
        return -1;
    _trt__DeleteOSD req;
    char token[64];
    nvc_copy(token, osd->token);
    req.OSDToken = token;
    _trt__DeleteOSDResponse resp;
    return nvc_call(
        dev, dev->capabilities->media->xaddr, "NVC_Del_OSD",
        [&](soap *s, const char *ep) { return soap_call___trt__DeleteOSD(s, ep, nullptr, &req, &resp); },
        [](soap *) { return 0; });
}
