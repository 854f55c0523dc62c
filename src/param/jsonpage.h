#pragma once
// The JSON page: passes JSON text through to devices that take their
// settings as JSON. A query (900) sends the request's "data" text and
// answers the device's reply; a set (2000) sends the data text and succeeds
// when the device took it. A set whose data holds "Async": true only starts
// the set; its outcome reaches the device context that started it, as the
// notification {"ParamData", "Page": 429} of message 35, kind 5, when the
// device replies. While one such set pends for a device, its next JSON set
// is refused; a reply that never comes stops blocking after kPendingTimeoutMs
// and is dropped if it comes later.

#include "cparambase.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class JsonPage : public CParamBase {
public:
    static constexpr int32_t kMessageId = 429;
    static constexpr int32_t kParamCode = 429;
    static constexpr int kNotifyMessage = 35;
    static constexpr int kNotifyKind = 5;
    static constexpr int64_t kPendingTimeoutMs = 30000;
    // Milliseconds of a monotonic clock; tests move their own.
    using Clock = int64_t (*)();

    JsonPage();
    ~JsonPage() override;

    std::string queryWithData(std::string data) override;
    int32_t set(std::string data) override;

    // The notification of a set reply: the parsed reply with a top-level
    // "result" copied from its "data"."result", or the parse-error text.
    static Json::Value notification(const char *reply, int32_t length);
    // Whether an asynchronous set pends for `context` (its session as now).
    bool pending(void *context);
    static void setClock(Clock clock);

    // The text of the last query's reply; "err" when none came.
    std::string reply;

private:
    static void onQueryReply(const char *text, int32_t length, void *user);
    static void onSetReply(void *unused, const char *text, int32_t length, void *user);
    static void onAsyncReply(const char *text, unsigned length, void *user);
    static void notify(void *context, const char *text, int32_t length);
    // Drops the page's pending sets whose time is up, and stops waiting for
    // their replies.
    void dropExpired();
};
