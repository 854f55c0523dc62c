#include "jsonpage.h"

#include "paramrecord.h"
#include "wrapper_context.h"
#include "ydjson.h"
#include "ydnet_paramjson.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

int64_t steadyMsJson()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<JsonPage::Clock> g_jsonClock{&steadyMsJson};

// An asynchronous set that started: the SDK's reply callback names it by its
// ticket (its user pointer), so that a reply finds the device context that
// started the set, and a reply whose ticket is gone (timed out, or its page
// destroyed) goes nowhere. The tickets outlive no page: a page's destructor
// removes its own.
struct JsonTicket {
    JsonPage *page;
    void *context;
    uint64_t session;
    uint32_t request; // the SDK's id of the started set, 0 while it starts
    int64_t deadline;
};
std::mutex g_jsonTicketLock; // never held while calling the SDK
std::map<uintptr_t, JsonTicket> g_jsonTickets;
uintptr_t g_jsonNextTicket = 1;

const char kJsonParseError[] = "JsonPage json parse err.";

JsonParamRequest requestJson(const std::string &data)
{
    JsonParamRequest r;
    std::memset(&r, 0, sizeof r);
    r.code = JsonPage::kParamCode;
    r.json = data.data();
    r.length = int32_t(data.size());
    return r;
}

} // namespace

JsonPage::JsonPage() : reply(kErr) {}

JsonPage::~JsonPage()
{
    std::lock_guard<std::mutex> g(g_jsonTicketLock);
    for (auto it = g_jsonTickets.begin(); it != g_jsonTickets.end();)
        it = it->second.page == this ? g_jsonTickets.erase(it) : std::next(it);
}

void JsonPage::setClock(Clock clock)
{
    g_jsonClock = clock ? clock : &steadyMsJson;
}

void JsonPage::onQueryReply(const char *text, int32_t length, void *user)
{
    if (user && text && length >= 0)
        static_cast<JsonPage *>(user)->reply.assign(text, size_t(length));
}

std::string JsonPage::queryWithData(std::string data)
{
    reply = kErr;
    Json::Value parsed;
    if (data.empty() || !ydjson::parse(data, parsed))
        return kErr;
    if (data.size() > size_t(INT32_MAX))
        return kErr;
    JsonParamRequest r = requestJson(data);
    r.queryReply = &JsonPage::onQueryReply;
    r.user = this;
    YdNetQueryParamJson(sessionHandle(), &r);
    return reply;
}

Json::Value JsonPage::notification(const char *text, int32_t length)
{
    Json::Value out(Json::objectValue);
    Json::Value parsed;
    // Only an object can carry the copied "result".
    if (text && length >= 0 && ydjson::parse(text, size_t(length), parsed) && parsed.isObject()) {
        const Json::Value &data = ydjson::at(parsed, "data");
        parsed["result"] = ydjson::at(data, "result");
        out["ParamData"] = parsed;
    } else {
        out["ParamData"] = kJsonParseError;
    }
    out["Page"] = kMessageId;
    return out;
}

void JsonPage::notify(void *context, const char *text, int32_t length)
{
    if (!context)
        return;
    ydw::sdk_notify_param_json(static_cast<ydw::wrapper_device_context *>(context), kNotifyMessage, kNotifyKind,
                               notification(text, length));
}

void JsonPage::onSetReply(void *, const char *text, int32_t length, void *user)
{
    // A synchronous set's reply comes during the call, for the context of
    // the call in progress.
    if (user)
        notify(static_cast<JsonPage *>(user)->context, text, length);
}

void JsonPage::onAsyncReply(const char *text, unsigned length, void *user)
{
    JsonTicket t;
    {
        std::lock_guard<std::mutex> g(g_jsonTicketLock);
        auto it = g_jsonTickets.find(reinterpret_cast<uintptr_t>(user));
        if (it == g_jsonTickets.end())
            return;
        t = it->second;
        g_jsonTickets.erase(it);
    }
    // The set has its one reply: the SDK need not wait for more. Called on
    // the SDK's own thread, the stop does not wait for this callback.
    if (t.request)
        YdNetAsyncStopQueryParamJson(t.session, t.request);
    notify(t.context, text, length > unsigned(INT32_MAX) ? -1 : int32_t(length));
}

void JsonPage::dropExpired()
{
    const int64_t now = g_jsonClock.load()();
    std::vector<JsonTicket> expired;
    {
        std::lock_guard<std::mutex> g(g_jsonTicketLock);
        for (auto it = g_jsonTickets.begin(); it != g_jsonTickets.end();) {
            if (it->second.page == this && it->second.deadline <= now) {
                expired.push_back(it->second);
                it = g_jsonTickets.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const JsonTicket &t : expired)
        if (t.request)
            YdNetAsyncStopQueryParamJson(t.session, t.request);
}

bool JsonPage::pending(void *ctx)
{
    dropExpired();
    const uint64_t session = ctx ? static_cast<const ydw::wrapper_device_context *>(ctx)->connection.handle : 0;
    std::lock_guard<std::mutex> g(g_jsonTicketLock);
    for (const auto &e : g_jsonTickets)
        if (e.second.page == this && e.second.context == ctx && e.second.session == session)
            return true;
    return false;
}

int32_t JsonPage::set(std::string data)
{
    if (pending(context))
        return 0;
    Json::Value parsed;
    if (!paramrec::parseSetData(data, parsed) || data.size() > size_t(INT32_MAX))
        return 0;
    JsonParamRequest r = requestJson(data);
    const Json::Value &async = ydjson::at(parsed, "Async");
    bool isAsync = false;
    if (!async.isNull() && !ydjson::to_bool(async, isAsync))
        isAsync = async.isNumeric() && async.asDouble() != 0;
    if (!isAsync) {
        r.setReply = &JsonPage::onSetReply;
        r.user = this;
        return YdNetSetParamJson(sessionHandle(), &r) != 0 ? 1 : 0;
    }
    const uint64_t session = sessionHandle();
    uintptr_t ticket;
    {
        std::lock_guard<std::mutex> g(g_jsonTicketLock);
        ticket = g_jsonNextTicket++;
        // Entered before the start, as the reply may come before it returns.
        g_jsonTickets[ticket] = JsonTicket{this, context, session, 0, g_jsonClock.load()() + kPendingTimeoutMs};
    }
    r.async = 1;
    r.asyncReply = &JsonPage::onAsyncReply;
    r.user = reinterpret_cast<void *>(ticket);
    const uint32_t started = YdNetAsyncStartSetParamJson(session, &r);
    bool answered;
    {
        std::lock_guard<std::mutex> g(g_jsonTicketLock);
        auto it = g_jsonTickets.find(ticket);
        answered = it == g_jsonTickets.end();
        if (!answered && !started)
            g_jsonTickets.erase(it);
        else if (!answered)
            it->second.request = started;
    }
    // Its reply came before the start returned: the SDK need not wait for more.
    if (answered && started)
        YdNetAsyncStopQueryParamJson(session, started);
    // A set that started has done what the caller asked; its outcome comes
    // as the notification.
    return started ? 1 : 0;
}
