// Event service operations.

#include "nvc_call.h"

#include <cstring>
#include <string>

namespace {

const char *kGetCapAction = "http://www.onvif.org/ver10/events/wsdl/EventPortType/GetServiceCapabilitiesRequest";

std::string new_message_id(soap *ctx) { return soap_rand_uuid(ctx, "urn:uuid:"); }

template <typename Call>
int event_cap_call(nvc_dev *dev, uint8_t *policy, uint8_t *pull, const char *op, Call call) {
    if (!dev || !policy || !pull) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", op, __LINE__, (void *)dev);
        return -1;
    }
    *policy = 0;
    *pull = 0;
    const char *xaddr = dev->capabilities ? dev->capabilities->events->xaddr : nullptr;
    if (!nvc_has_text(xaddr)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return -1;
    }
    if (dev->capabilities->events->ws_subscription_policy_support == 0)
        std::printf("[%s][%d]--- ####WSSubscriptionPolicySupport == 0\n ", op, __LINE__);
    nvc_soap_guard g(creat_soap(dev, 0));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(xaddr, endpoint, dev);
    int err = nvc_run_ladder(
        dev, g.ctx, [&] { return call(g.ctx, endpoint); },
        [&] {
            g.ctx->header = nullptr;
            nvc_set_wsa_header(g.ctx, endpoint, kGetCapAction, new_message_id(g.ctx).c_str());
        });
    if (err != SOAP_OK) {
        NVC_SOAP_ERROR_LINE(g.ctx, op);
        return nvc_failure_code(g.ctx);
    }
    return 0;
}

} // namespace

int NVC_Event_GetCap(nvc_dev *dev, uint8_t *policy, uint8_t *pull) {
    _tev__GetServiceCapabilities req;
    _tev__GetServiceCapabilitiesResponse resp;
    int r = event_cap_call(dev, policy, pull, "NVC_Event_GetCap", [&](soap *s, const char *ep) {
        return soap_call___tev__GetServiceCapabilities(s, ep, kGetCapAction, &req, &resp);
    });
    if (r == 0 && resp.Capabilities) {
        if (resp.Capabilities->WSSubscriptionPolicySupport)
            *policy = *resp.Capabilities->WSSubscriptionPolicySupport ? 1 : 0;
        if (resp.Capabilities->WSPullPointSupport)
            *pull = *resp.Capabilities->WSPullPointSupport ? 1 : 0;
    }
    return r;
}

int NVC_Event_GetCap_tds(nvc_dev *dev, uint8_t *policy, uint8_t *pull) {
    _tds__GetServiceCapabilities req;
    _tds__GetServiceCapabilitiesResponse resp;
    return event_cap_call(dev, policy, pull, "NVC_Event_GetCap_tds", [&](soap *s, const char *ep) {
        return soap_call___tds__GetServiceCapabilities(s, ep, kGetCapAction, &req, &resp);
    });
}
