// The device's last accepted HTTP digest challenge, reused by later calls so
// that each one is sent once, already authenticated, instead of first plain
// and then again after the 401. Each request takes the next nonce count
// (RFC 7616): a device refuses a count it has seen for the nonce as a replay.

#include "nvc_call.h"

#include <mutex>
#include <string>

namespace {

http_da_data *da_plugin_data(soap *ctx) {
    return ctx ? static_cast<http_da_data *>(soap_lookup_plugin(ctx, http_da_id)) : nullptr;
}

} // namespace

struct nvc_digest_cache {
    // A challenge value that may be absent (an absent opaque is not sent back,
    // an empty one is). Nested: the cache's type is shared with other files,
    // and a type of this file's own namespace cannot be part of it.
    struct optional_text {
        bool present = false;
        std::string text;
        void set(const char *s) {
            present = s != nullptr;
            text = s ? s : "";
        }
        char *dup(soap *ctx) const { return present ? soap_strdup(ctx, text.c_str()) : nullptr; }
    };

    std::mutex lock;
    bool valid = false;
    std::string user, password; // the credentials the challenge was answered with
    std::string realm, nonce;
    optional_text opaque, qop, alg;
    unsigned long next_count = 1;
};

nvc_digest_cache *nvc_digest_cache_new() { return new nvc_digest_cache; }

void nvc_digest_cache_free(nvc_digest_cache *cache) { delete cache; }

std::string nvc_digest_apply(nvc_dev *dev, soap *ctx) {
    http_da_data *data = da_plugin_data(ctx);
    if (!dev || !dev->digest_cache || !data)
        return {};
    nvc_digest_cache &c = *dev->digest_cache;
    std::lock_guard<std::mutex> g(c.lock);
    // Credentials changed since: the old answer proves nothing about them.
    if (!c.valid || c.user != dev->user || c.password != dev->password)
        return {};
    // The strings live in the call's context; the runtime frees them with it.
    ctx->authrealm = soap_strdup(ctx, c.realm.c_str());
    ctx->userid = soap_strdup(ctx, dev->user);
    ctx->passwd = soap_strdup(ctx, dev->password);
    data->nonce = soap_strdup(ctx, c.nonce.c_str());
    data->opaque = c.opaque.dup(ctx);
    data->qop = c.qop.dup(ctx);
    data->alg = c.alg.dup(ctx);
    // Each request its own count, also when calls run side by side.
    data->nc = c.next_count++;
    return c.nonce;
}

void nvc_digest_keep(nvc_dev *dev, soap *ctx, const http_da_info &challenge) {
    http_da_data *data = da_plugin_data(ctx);
    if (!dev || !dev->digest_cache || !data || !challenge.authrealm || !challenge.nonce || !*challenge.nonce)
        return;
    nvc_digest_cache &c = *dev->digest_cache;
    std::lock_guard<std::mutex> g(c.lock);
    if (c.valid && c.nonce == challenge.nonce) {
        // Another call learned the same nonce: keep the higher count.
        if (data->nc > c.next_count)
            c.next_count = data->nc;
        return;
    }
    c.valid = true;
    c.user = dev->user;
    c.password = dev->password;
    c.realm = challenge.authrealm;
    c.nonce = challenge.nonce;
    c.opaque.set(challenge.opaque);
    c.qop.set(challenge.qop);
    c.alg.set(challenge.alg);
    // The runtime counted the request it just sent.
    c.next_count = data->nc;
}

void nvc_digest_forget(nvc_dev *dev, const std::string &nonce) {
    if (!dev || !dev->digest_cache || nonce.empty())
        return;
    nvc_digest_cache &c = *dev->digest_cache;
    std::lock_guard<std::mutex> g(c.lock);
    // A newer nonce learned meanwhile by another call stays.
    if (c.valid && c.nonce == nonce)
        c.valid = false;
}

void nvc_digest_clear(soap *ctx) {
    http_da_data *data = da_plugin_data(ctx);
    if (!ctx)
        return;
    ctx->authrealm = nullptr;
    ctx->userid = nullptr;
    ctx->passwd = nullptr;
    if (data) {
        data->nonce = nullptr;
        data->opaque = nullptr;
        data->qop = nullptr;
        data->alg = nullptr;
    }
}
