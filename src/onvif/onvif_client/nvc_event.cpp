// Event service operations.

#include "nvc_call.h"

#include <cstring>
#include <string>

namespace {

const char *kGetCapAction = "http://www.onvif.org/ver10/events/wsdl/EventPortType/GetServiceCapabilitiesRequest";

std::string new_message_id(soap *ctx) { return soap_rand_uuid(ctx, "urn:uuid:"); }

template <typename Call, typename Fill>
int event_cap_call(nvc_dev *dev, uint8_t *policy, uint8_t *pull, const char *op, Call call, Fill fill) {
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
    fill(); // the answer lives in the call's context: read it before that goes
    return 0;
}

} // namespace

int NVC_Event_GetCap(nvc_dev *dev, uint8_t *policy, uint8_t *pull) {
    _tev__GetServiceCapabilities req;
    _tev__GetServiceCapabilitiesResponse resp;
    return event_cap_call(
        dev, policy, pull, "NVC_Event_GetCap",
        [&](soap *s, const char *ep) {
            return soap_call___tev__GetServiceCapabilities(s, ep, kGetCapAction, &req, &resp);
        },
        [&] {
            if (!resp.Capabilities)
                return;
            if (resp.Capabilities->WSSubscriptionPolicySupport)
                *policy = *resp.Capabilities->WSSubscriptionPolicySupport ? 1 : 0;
            if (resp.Capabilities->WSPullPointSupport)
                *pull = *resp.Capabilities->WSPullPointSupport ? 1 : 0;
        });
}

int NVC_Event_GetCap_tds(nvc_dev *dev, uint8_t *policy, uint8_t *pull) {
    _tds__GetServiceCapabilities req;
    _tds__GetServiceCapabilitiesResponse resp;
    return event_cap_call(
        dev, policy, pull, "NVC_Event_GetCap_tds",
        [&](soap *s, const char *ep) {
            return soap_call___tds__GetServiceCapabilities(s, ep, kGetCapAction, &req, &resp);
        },
        [] {});
}

namespace {

const char *kSubscribeAction = "http://docs.oasis-open.org/wsn/bw-2/NotificationProducer/SubscribeRequest";
const char *kPullPointAction = "http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest";
const char *kSyncAction = "http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/SetSynchronizationPointRequest";
const char *kRenewAction = "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest";
const char *kUnsubscribeAction = "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest";
const char *kPullAction = "http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest";

// One event call: WS-Addressing header before every attempt, the ladder and
// the failure line.
template <typename Call>
int event_call(nvc_dev *dev, soap *ctx, const char *endpoint, const char *to, const char *action, const char *op,
               Call call) {
    int err = nvc_run_ladder(
        dev, ctx, [&] { return call(ctx, endpoint); },
        [&] {
            ctx->header = nullptr;
            nvc_set_wsa_header(ctx, to, action, new_message_id(ctx).c_str());
        });
    if (err != SOAP_OK) {
        NVC_SOAP_ERROR_LINE(ctx, op);
        return nvc_failure_code(ctx);
    }
    return 0;
}

const char *events_xaddr(const nvc_dev *dev) {
    return dev && dev->capabilities ? dev->capabilities->events->xaddr : nullptr;
}

} // namespace

int NVC_Event_SubscribeProcess(nvc_dev *dev, const subscribe_request *request) {
    if (!dev || !request) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_Event_SubscribeProcess", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(events_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Event_SubscribeProcess", __LINE__);
        return -1;
    }
    nvc_soap_guard g(creat_soap(dev, 0));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(events_xaddr(dev), endpoint, dev);
    char consumer[256];
    std::snprintf(consumer, sizeof consumer, "http://%s:%d/onvif_notify_server", request->consumer_host,
                  request->consumer_port);
    char termination[32];
    std::snprintf(termination, sizeof termination, "PT%dS", request->termination);
    _wsnt__Subscribe req;
    req.ConsumerReference.Address = consumer;
    if (request->termination > 0)
        req.InitialTerminationTime = termination;
    _wsnt__SubscribeResponse resp;
    int r = event_call(dev, g.ctx, endpoint, endpoint, kSubscribeAction, "NVC_Event_SubscribeProcess",
                       [&](soap *s, const char *ep) { return soap_call___wsnt__Subscribe(s, ep, kSubscribeAction, &req, &resp); });
    if (r != 0)
        return r;
    if (resp.SubscriptionReference.Address) {
        nvc_copy(dev->event_area.subscription_address, resp.SubscriptionReference.Address);
        return 0;
    }
    if (resp.SubscriptionReference.__any) {
        const char *http = std::strstr(resp.SubscriptionReference.__any, "http");
        if (http) {
            std::string text(http, std::strcspn(http, "<"));
            nvc_copy(dev->event_area.subscription_address, text.c_str());
            return 0;
        }
    }
    return -1;
}

int NVC_Event_PullPointSubscription(nvc_dev *dev) {
    if (!dev) {
        std::printf("[%s]-[%d]: Error: no suche dev,dev:%p\n", "NVC_Event_PullPointSubscription", __LINE__, (void *)dev);
        return -1;
    }
    if (!nvc_has_text(events_xaddr(dev))) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Event_PullPointSubscription", __LINE__);
        return -1;
    }
    if (dev->capabilities->events->ws_pull_point_support == 0)
        std::printf("[%s][%d] ####WSPullsupport== 0\n ", "NVC_Event_PullPointSubscription", __LINE__);
    nvc_soap_guard g(creat_soap(dev, 0));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(events_xaddr(dev), endpoint, dev);
    _tev__CreatePullPointSubscription req;
    _tev__CreatePullPointSubscriptionResponse resp;
    int r = event_call(dev, g.ctx, endpoint, endpoint, kPullPointAction, "NVC_Event_PullPointSubscription",
                       [&](soap *s, const char *ep) {
                           return soap_call___tev__CreatePullPointSubscription(s, ep, kPullPointAction, &req, &resp);
                       });
    if (r == 0 && resp.SubscriptionReference.Address)
        nvc_copy(dev->event_area.subscription_address, resp.SubscriptionReference.Address);
    return r;
}

int NVC_Event_SetSynchronizationPoint(nvc_dev *dev) {
    if (!dev) {
        std::printf("[%s][%d] ##### no suche dev, dev:%p\n", "NVC_Event_SetSynchronizationPoint", __LINE__, (void *)dev);
        return -1;
    }
    if (!events_xaddr(dev) || !events_xaddr(dev)[0] || !nvc_has_text(dev->event_area.subscription_address)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Event_SetSynchronizationPoint", __LINE__);
        return -1;
    }
    if (dev->capabilities->events->ws_pull_point_support == 0)
        std::printf("[%s][%d] ####WSSubscriptionPolicySupport == 0\n ", "NVC_Event_SetSynchronizationPoint", __LINE__);
    nvc_soap_guard g(creat_soap(dev, 0));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(dev->event_area.subscription_address, endpoint, dev);
    _tev__SetSynchronizationPoint req;
    _tev__SetSynchronizationPointResponse resp;
    return event_call(dev, g.ctx, endpoint, endpoint, kSyncAction, "NVC_Event_SetSynchronizationPoint",
                      [&](soap *s, const char *ep) {
                          return soap_call___tev__SetSynchronizationPoint(s, ep, kSyncAction, &req, &resp);
                      });
}

int NVC_Event_Renew(nvc_dev *dev) {
    if (!dev || !nvc_has_text(dev->event_area.subscription_address)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Event_Renew", __LINE__);
        return -1;
    }
    nvc_soap_guard g(creat_soap(dev, 2));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(dev->event_area.subscription_address, endpoint, dev);
    char to[256];
    nvc_copy(to, dev->event_area.subscription_address);
    // A renewal asks for a real lifetime: PT0S would end the subscription at once
    // on devices that honour it.
    char termination[16];
    std::snprintf(termination, sizeof termination, "PT%dS", kEventRenewTerminationSeconds);
    _wsnt__Renew req;
    req.TerminationTime = termination;
    _wsnt__RenewResponse resp;
    return event_call(dev, g.ctx, endpoint, to, kRenewAction, "NVC_Event_Renew",
                      [&](soap *s, const char *ep) { return soap_call___wsnt__Renew(s, ep, kRenewAction, &req, &resp); });
}

int NVC_Event_UnSubscribe(nvc_dev *dev) {
    if (!dev || !nvc_has_text(dev->event_area.subscription_address)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", "NVC_Event_UnSubscribe", __LINE__);
        return -1;
    }
    nvc_soap_guard g(creat_soap(dev, 2));
    if (!g.ctx)
        return -1;
    char endpoint[256];
    nvc_make_endpoint(dev->event_area.subscription_address, endpoint, dev);
    char to[256];
    nvc_copy(to, dev->event_area.subscription_address);
    std::memset(dev->event_area.subscription_address, 0, sizeof dev->event_area.subscription_address);
    _wsnt__Unsubscribe req;
    _wsnt__UnsubscribeResponse resp;
    int r = event_call(dev, g.ctx, endpoint, to, kUnsubscribeAction, "NVC_Event_UnSubscribe", [&](soap *s, const char *ep) {
        return soap_call___wsnt__Unsubscribe(s, ep, kUnsubscribeAction, &req, &resp);
    });
    if (r == 0)
        std::printf("<%s>:(%d), ------------unsubscribe success\n", "NVC_Event_UnSubscribe", __LINE__);
    return r;
}

int NVC_Event_PullMsg_Method(nvc_dev *dev, soap *ctx, const char *endpoint, nvc_notification_sink *session) {
    if (!dev || !ctx || !endpoint)
        return -1;
    std::memset(ctx->buf, 0, sizeof ctx->buf);
    ctx->recv_timeout = 5;
    _tev__PullMessages req;
    req.Timeout = 5000;
    req.MessageLimit = 5;
    _tev__PullMessagesResponse resp;
    int err = nvc_run_ladder(
        dev, ctx, [&] { return soap_call___tev__PullMessages(ctx, endpoint, kPullAction, &req, &resp); },
        [&] {
            ctx->header = nullptr;
            nvc_set_wsa_header(ctx, dev->event_area.subscription_address, kPullAction, new_message_id(ctx).c_str());
        });
    if (err != SOAP_OK) {
        std::printf("[%s][%s][Line:%d]--->>> soap error: %d, %s, %s\n", "nvc_client_extend", "NVC_Event_PullMsg_Method",
                    __LINE__, ctx->error, nvc_fault_code(ctx), nvc_fault_string(ctx));
        return nvc_failure_code(ctx);
    }
    for (auto it = resp.wsnt__NotificationMessage.rbegin(); it != resp.wsnt__NotificationMessage.rend(); ++it) {
        const wsnt__NotificationMessageHolderType *m = *it;
        if (!m || !m->Message.__any || !m->Topic || !m->Topic->__item || !session)
            continue;
        session->on_notification(m->Topic->__item, std::strlen(m->Topic->__item), m->Message.__any,
                                 std::strlen(m->Message.__any));
    }
    return 0;
}
