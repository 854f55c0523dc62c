// Event service operations.

#include "nvc_call.h"

#include <cstring>
#include <string>

namespace {

const char *kGetCapAction = "http://www.onvif.org/ver10/events/wsdl/EventPortType/GetServiceCapabilitiesRequest";

std::string new_message_id(soap *ctx) { return soap_rand_uuid(ctx, "urn:uuid:"); }

// Sets the WS-Addressing header before every attempt: to `to` (the call's
// endpoint when null), with `action` and a new message id.
struct wsa_header {
    const char *to;
    const char *action;
    void operator()(soap *ctx, const char *endpoint) const {
        ctx->header = nullptr;
        nvc_set_wsa_header(ctx, to ? to : endpoint, action, new_message_id(ctx).c_str());
    }
};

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
    // The answer lives in the call's context: `fill` reads it before that goes.
    return nvc_call(
        dev, xaddr, op, call,
        [&](soap *) {
            fill();
            return 0;
        },
        {}, wsa_header{nullptr, kGetCapAction});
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

const char *events_xaddr(const nvc_dev *dev) {
    return dev && dev->capabilities ? dev->capabilities->events->xaddr : nullptr;
}

// A call to the subscription manager at the stored subscription address, in
// the reduced namespace table; the WS-Addressing To is that address as stored.
template <typename Call, typename Fill>
int subscription_call(nvc_dev *dev, const char *op, const char *action, Call call, Fill fill) {
    if (!dev || !nvc_has_text(dev->event_area.subscription_address)) {
        std::printf("[%s][%d]--->>>Error: Invaild parameter! dev_handle\n", op, __LINE__);
        return -1;
    }
    char to[256];
    nvc_copy(to, dev->event_area.subscription_address);
    nvc_call_opts opts;
    opts.variant = 2;
    return nvc_call(dev, to, op, call, fill, opts, wsa_header{to, action});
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
    return nvc_call(
        dev, events_xaddr(dev), "NVC_Event_SubscribeProcess",
        [&](soap *s, const char *ep) { return soap_call___wsnt__Subscribe(s, ep, kSubscribeAction, &req, &resp); },
        [&](soap *) {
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
        },
        {}, wsa_header{nullptr, kSubscribeAction});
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
    _tev__CreatePullPointSubscription req;
    _tev__CreatePullPointSubscriptionResponse resp;
    return nvc_call(
        dev, events_xaddr(dev), "NVC_Event_PullPointSubscription",
        [&](soap *s, const char *ep) {
            return soap_call___tev__CreatePullPointSubscription(s, ep, kPullPointAction, &req, &resp);
        },
        [&](soap *) {
            if (resp.SubscriptionReference.Address)
                nvc_copy(dev->event_area.subscription_address, resp.SubscriptionReference.Address);
            return 0;
        },
        {}, wsa_header{nullptr, kPullPointAction});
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
    _tev__SetSynchronizationPoint req;
    _tev__SetSynchronizationPointResponse resp;
    return nvc_call(
        dev, dev->event_area.subscription_address, "NVC_Event_SetSynchronizationPoint",
        [&](soap *s, const char *ep) { return soap_call___tev__SetSynchronizationPoint(s, ep, kSyncAction, &req, &resp); },
        [](soap *) { return 0; }, {}, wsa_header{nullptr, kSyncAction});
}

int NVC_Event_Renew(nvc_dev *dev) {
    // A renewal asks for a real lifetime: PT0S would end the subscription at once
    // on devices that honour it.
    char termination[16];
    std::snprintf(termination, sizeof termination, "PT%dS", kEventRenewTerminationSeconds);
    _wsnt__Renew req;
    req.TerminationTime = termination;
    _wsnt__RenewResponse resp;
    return subscription_call(
        dev, "NVC_Event_Renew", kRenewAction,
        [&](soap *s, const char *ep) { return soap_call___wsnt__Renew(s, ep, kRenewAction, &req, &resp); },
        [](soap *) { return 0; });
}

int NVC_Event_UnSubscribe(nvc_dev *dev) {
    _wsnt__Unsubscribe req;
    _wsnt__UnsubscribeResponse resp;
    return subscription_call(
        dev, "NVC_Event_UnSubscribe", kUnsubscribeAction,
        [&](soap *s, const char *ep) {
            // Forgotten once the call's context exists, whatever the answer
            // (clearing it again before a retry changes nothing).
            std::memset(dev->event_area.subscription_address, 0, sizeof dev->event_area.subscription_address);
            return soap_call___wsnt__Unsubscribe(s, ep, kUnsubscribeAction, &req, &resp);
        },
        [](soap *) {
            std::printf("<%s>:(%d), ------------unsubscribe success\n", "NVC_Event_UnSubscribe", __LINE__);
            return 0;
        });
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
        [&] { wsa_header{dev->event_area.subscription_address, kPullAction}(ctx, endpoint); });
    if (err != SOAP_OK) {
        std::printf("[%s][%s][Line:%d]--->>> soap error: %d, %s, %s\n", "nvc_client_extend", "NVC_Event_PullMsg_Method",
                    __LINE__, ctx->error, nvc_fault_code(ctx), nvc_fault_string(ctx));
        return nvc_failure_code(ctx);
    }
    // In the order the camera gives them, as the pushed ones come: a short
    // motion pulled as "true" then "false" would otherwise end "on".
    for (const wsnt__NotificationMessageHolderType *m : resp.wsnt__NotificationMessage) {
        if (!m || !m->Message.__any || !m->Topic || !m->Topic->__item || !session)
            continue;
        session->on_notification(m->Topic->__item, std::strlen(m->Topic->__item), m->Message.__any,
                                 std::strlen(m->Message.__any));
    }
    return 0;
}
