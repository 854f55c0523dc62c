#pragma once
// The one sequence every ONVIF operation follows: a plain attempt, an HTTP
// digest retry after a 401 and a WS-Security retry after a refusal.

#include "nvc_api.h"
#include "soapH.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include "httpda.h"
}

#define NVC_SOAP_ERROR_LINE(soapctx, op)                                                             \
    std::printf("[%s][%s][Line:%d]--->>> soap error: %d, %s, %s\n", "onvif_client", op, __LINE__,    \
                (soapctx)->error, nvc_fault_code(soapctx), nvc_fault_string(soapctx))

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

// Runs `attempt` (which sends the request and returns the runtime's result)
// up to three times. `prepare` runs before every attempt (it sets headers that
// the previous answer may have replaced). Returns the last runtime result.
template <typename Attempt, typename Prepare>
int nvc_run_ladder(nvc_dev *dev, soap *ctx, Attempt attempt, Prepare prepare) {
    prepare();
    int err = attempt();
    if (err != SOAP_OK && ctx->error == 401) {
        http_da_info info;
        http_da_save(ctx, &info, ctx->authrealm ? ctx->authrealm : "", dev->user, dev->password);
        prepare();
        err = attempt();
        http_da_release(ctx, &info);
    }
    if (err != SOAP_OK && (ctx->error == 401 || nvc_is_not_authorized(ctx))) {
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
