#pragma once
// One HTTP request carried by the network SDK for its caller.

#include "wrapper_api.h"

extern "C" {

// Reply text (JSON with "status"), the caller's user pointer and two values
// of the SDK's call.
typedef void (*sdk_http_reply_callback)(const char *reply, void *user, int64_t a, int64_t b);

struct http_client_request {
    const char *json;   // {"http_method": "get" | "post", "url", "post_data"}
    sdk_http_reply_callback callback;
    void *user;
};

// The running stand-alone session (end it with sdk_stop_standalone_instance),
// or null for bad JSON, a missing "url" or a request the SDK refused.
void *sdk_start_http_client(const http_client_request *request);

} // extern "C"
