#pragma once
// The one sequence every ONVIF operation follows: a plain attempt, an HTTP
// digest retry after a 401 and a WS-Security retry after a refusal, in a SOAP
// context of its own with one failure line.

#include "nvc_api.h"
#include "soapH.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include "httpda.h"
}

const char *nvc_fault_code(soap *soap);
const char *nvc_fault_string(soap *soap);

// Owns the SOAP context of one call and frees it exactly once.
struct nvc_soap_guard {
    soap *ctx;
    explicit nvc_soap_guard(soap *s) : ctx(s) {}
    ~nvc_soap_guard() { nvc_free_soap(ctx); }
    nvc_soap_guard(const nvc_soap_guard &) = delete;
    nvc_soap_guard &operator=(const nvc_soap_guard &) = delete;
};

// True when the answer to the last attempt asked for HTTP digest with a
// nonce that the runtime's plugin took. The runtime answers any other
// challenge (Basic, or a digest one it could not use) with the password in
// clear once credentials are saved, and any endpoint on plain HTTP could ask
// for that: such a challenge gets no credentials at all.
bool nvc_digest_challenge(soap *ctx);
// Before each attempt: the answer to come has shown no challenge yet.
void nvc_answer_begin(soap *ctx);

// The device's accepted digest challenge (nvc_digest.cpp), kept in its
// context between calls.
nvc_digest_cache *nvc_digest_cache_new();
void nvc_digest_cache_free(nvc_digest_cache *cache);
// Puts the device's accepted challenge into `ctx` with the next nonce count,
// so that the coming attempt is authenticated at once. Returns the nonce, or
// an empty text when nothing was known (the attempt goes plain).
std::string nvc_digest_apply(nvc_dev *dev, soap *ctx);
// The answer to `challenge` (as saved before the retry: the runtime forgets
// the realm and the offered qop once an answer arrives) sent from `ctx` has
// just been accepted: later calls of the device reuse it.
void nvc_digest_keep(nvc_dev *dev, soap *ctx, const http_da_info &challenge);
// The device refused `nonce`: later calls do not send it again.
void nvc_digest_forget(nvc_dev *dev, const std::string &nonce);
// Takes every HTTP credential out of `ctx`: the next attempt carries no
// Authorization header.
void nvc_digest_clear(soap *ctx);

// Runs `attempt` (which sends the request and returns the runtime's result)
// up to three times. `prepare` runs before every attempt (it sets headers that
// the previous answer may have replaced). The first attempt carries the
// device's known digest challenge, or nothing; a digest challenge in the
// answer (a first one, or a new nonce for a stale one) gets one retry that
// answers it; a refusal after that gets the WS-Security attempt. Returns the
// last runtime result.
template <typename Attempt, typename Prepare>
int nvc_run_ladder(nvc_dev *dev, soap *ctx, Attempt attempt, Prepare prepare) {
    const std::string reused = nvc_digest_apply(dev, ctx);
    prepare();
    nvc_answer_begin(ctx);
    int err = attempt();
    if (!reused.empty() && err != SOAP_OK && (ctx->error == 401 || nvc_is_not_authorized(ctx)))
        nvc_digest_forget(dev, reused);
    if (err != SOAP_OK && ctx->error == 401 && nvc_digest_challenge(ctx)) {
        http_da_info info;
        http_da_save(ctx, &info, ctx->authrealm ? ctx->authrealm : "", dev->user, dev->password);
        prepare();
        nvc_answer_begin(ctx);
        err = attempt();
        if (err == SOAP_OK)
            nvc_digest_keep(dev, ctx, info);
        http_da_release(ctx, &info);
    }
    if (err != SOAP_OK && (ctx->error == 401 || nvc_is_not_authorized(ctx))) {
        nvc_digest_clear(ctx);
        prepare();
        nvc_add_username_token(ctx, nullptr, dev->user, dev->password, dev, false);
        err = attempt();
    }
    return err;
}

template <typename Attempt>
int nvc_run_ladder(nvc_dev *dev, soap *ctx, Attempt attempt) {
    return nvc_run_ladder(dev, ctx, attempt, [ctx] { ctx->header = nullptr; });
}

// The result code of a failed call: 401 for refused credentials, else the
// runtime's error.
inline int nvc_failure_code(soap *ctx) { return nvc_is_not_authorized(ctx) || ctx->error == 401 ? 401 : ctx->error; }

inline bool nvc_has_text(const char *s, size_t min = 2) { return s && std::strlen(s) >= min; }

// Request pieces more than one service sends.

// The generic 0-to-1 speed spaces of pan/tilt and zoom, the ones every node
// that takes a speed lists.
inline constexpr const char *kPtzPanTiltSpeedSpace = "http://www.onvif.org/ver10/tptz/PanTiltSpaces/GenericSpeedSpace";
inline constexpr const char *kPtzZoomSpeedSpace = "http://www.onvif.org/ver10/tptz/ZoomSpaces/ZoomGenericSpeedSpace";

// A PTZ speed: pan/tilt in `pt_space` and zoom in `z_space`, each part only
// when asked for.
tt__PTZSpeed *nvc_ptz_speed(soap *s, float pan, float tilt, float zoom, const char *pt_space, const char *z_space,
                            bool with_pan_tilt, bool with_zoom);

// The stream setup of a URI request: RTP unicast over RTSP.
struct nvc_rtsp_unicast {
    tt__StreamSetup setup;
    tt__Transport transport;
    nvc_rtsp_unicast() {
        setup.Stream = tt__StreamType__RTP_Unicast;
        transport.Protocol = tt__TransportProtocol__RTSP;
        setup.Transport = &transport;
    }
    nvc_rtsp_unicast(const nvc_rtsp_unicast &) = delete;
    nvc_rtsp_unicast &operator=(const nvc_rtsp_unicast &) = delete;
};

// What may differ between two calls of the shared sequence below.
struct nvc_call_opts {
    int variant = 0;                   // the namespace table of creat_soap
    const char *failure_word = "error"; // the word of the failure line; null prints none
};

// Runs one operation in a SOAP context of its own: `run(ctx)` sends it (the
// ladder or a sequence of its own) and returns the runtime's result. A failure
// prints the soap-error line and gives the call's result code; otherwise
// `fill(ctx)` reads the answer while the context still lives and its result
// is returned. -1 when no context can be made.
template <typename Run, typename Fill>
int nvc_in_context(nvc_dev *dev, const char *op, const nvc_call_opts &opts, Run run, Fill fill) {
    nvc_soap_guard g(creat_soap(dev, opts.variant));
    if (!g.ctx)
        return -1;
    if (run(g.ctx) != SOAP_OK) {
        if (opts.failure_word)
            std::printf("[%s][%s][Line:%d]--->>> soap %s: %d, %s, %s\n", "onvif_client", op, __LINE__,
                        opts.failure_word, g.ctx->error, nvc_fault_code(g.ctx), nvc_fault_string(g.ctx));
        return nvc_failure_code(g.ctx);
    }
    return fill(g.ctx);
}

// Clears the header before every attempt: the plain ladder.
struct nvc_plain_header {
    void operator()(soap *ctx, const char *) const { ctx->header = nullptr; }
};

// One operation sent under the ladder to a service XAddr as the device's own
// address reaches it: `call(ctx, endpoint)` sends it, `prepare(ctx, endpoint)`
// sets the headers before each attempt.
template <typename Call, typename Fill, typename Prepare = nvc_plain_header>
int nvc_call(nvc_dev *dev, const char *xaddr, const char *op, Call call, Fill fill, const nvc_call_opts &opts = {},
             Prepare prepare = {}) {
    char endpoint[256];
    nvc_make_endpoint(xaddr, endpoint, dev);
    return nvc_in_context(
        dev, op, opts,
        [&](soap *ctx) {
            return nvc_run_ladder(dev, ctx, [&] { return call(ctx, endpoint); }, [&] { prepare(ctx, endpoint); });
        },
        fill);
}

// One operation of the device service at the context's own address, sent by
// `run(ctx, endpoint)`. `arg` is what the operation reads or writes: without
// it, or without a context, the missing-context line is printed and -1 given.
template <typename Run, typename Fill>
int nvc_device_service_run(nvc_dev *dev, const void *arg, const char *op, Run run, Fill fill) {
    if (!dev || !arg) {
        std::printf("[%s]-[%d]: Error: no suche dev, dev:%p\n", op, __LINE__, (void *)dev);
        return -1;
    }
    char endpoint[256];
    nvc_device_service_endpoint(dev, endpoint);
    return nvc_in_context(dev, op, {}, [&](soap *ctx) { return run(ctx, endpoint); }, fill);
}

// The same under the ladder: `call(ctx, endpoint)` sends the operation.
template <typename Call, typename Fill>
int nvc_device_service_call(nvc_dev *dev, const void *arg, const char *op, Call call, Fill fill) {
    return nvc_device_service_run(
        dev, arg, op,
        [&](soap *ctx, const char *endpoint) { return nvc_run_ladder(dev, ctx, [&] { return call(ctx, endpoint); }); },
        fill);
}
