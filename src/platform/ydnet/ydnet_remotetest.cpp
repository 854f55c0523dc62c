// Remote tests of the network SDK stand-in: a test is one request on the
// device's control link; its reply records come back as hex in one or more
// replies, the last one marked "final".

#include "ydnet_remotetest.h"

#include "connection_endpoint.h"
#include "connection_request.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "ydjson.h"

namespace ydnet {
namespace {

std::atomic<int64_t (*)()> g_testClock{nullptr};

int64_t testClockMs()
{
    if (int64_t (*clock)() = g_testClock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Larger input records are refused (the biggest test input is 261152 bytes).
constexpr int32_t kMaxInputSize = 1 << 20;

// A test waiting for the device's replies. The connection knows it by its
// request id; the reply callback finds it by its key, never by address.
struct PendingTest {
    uint64_t connection = 0;
    uint32_t id = 0;        // 0 until the request is sent
    int type = 0;
    YdNetRemoteTestCallback callback = nullptr;
    void *user = nullptr;
    bool limited = false;
    int64_t deadline = 0;   // on testClockMs()
    bool ended = false;     // its final reply came before its id was known
};

std::mutex g_testMu;
std::map<uint64_t, PendingTest> g_tests;
uint64_t g_nextTestKey = 1;

// Drops the connection's waiting request of a test that is over. Waits for a
// reply callback of it that runs on another thread.
void dropTestRequest(uint64_t connection, uint32_t id)
{
    if (connection && id)
        YdNetAsyncStopQueryParamJson(connection, id);
}

// Ends the tests that ran out of time or whose connection is gone.
void sweepTests()
{
    std::vector<std::pair<uint64_t, uint32_t>> over;
    const int64_t now = testClockMs();
    {
        std::lock_guard<std::mutex> g(g_testMu);
        for (auto it = g_tests.begin(); it != g_tests.end();) {
            Endpoint e;
            const PendingTest &t = it->second;
            if (t.id != 0 && ((t.limited && now > t.deadline) || !connectionEndpoint(t.connection, e))) {
                over.emplace_back(t.connection, t.id);
                it = g_tests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &o : over)
        dropTestRequest(o.first, o.second);
}

// One reply of the device, on the connection's thread.
void onDeviceReply(const char *text, unsigned length, void *user)
{
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(user));
    Json::Value v;
    if (!text || !parseJsonObject(std::string(text, length), v))
        v = Json::Value(Json::objectValue);
    const bool final = ydjson::flag_or(ydjson::at(v, "final"), true);
    PendingTest t;
    bool late = false;
    {
        std::lock_guard<std::mutex> g(g_testMu);
        auto it = g_tests.find(key);
        if (it == g_tests.end())
            return;
        t = it->second;
        late = t.limited && testClockMs() > t.deadline;
        if (final || late) {
            if (t.id == 0)
                it->second.ended = true; // the starter drops the request
            else
                g_tests.erase(it);
        }
    }
    if ((final || late) && t.id != 0)
        dropTestRequest(t.connection, t.id); // from its own thread: returns at once
    if (late)
        return; // the caller stopped waiting at the time-out
    std::string record;
    if (!v["reply_hex"].isString() || !hexBytes(ydjson::text_or(ydjson::at(v, "reply_hex")), record))
        return; // the device answered without a reply record
    if (t.callback)
        t.callback(int(int16_t(t.type)), record.data(), int(record.size()), t.user);
}

Json::Value testRequestJson(const char *op, const RemoteTestRequest &r)
{
    Json::Value req;
    req["op"] = op;
    req["type"] = int(r.type);
    const bool hasInput = r.input && r.inputSize > 0;
    req["input_hex"] = hasInput ? hexText(r.input, size_t(r.inputSize)) : std::string();
    req["timeout"] = r.timeoutMs;
    return req;
}

bool acceptableTest(const RemoteTestRequest *r)
{
    return r && r->type != 0 && r->inputSize <= kMaxInputSize;
}

// Sends a test and registers it for its replies; the request id or 0.
uint32_t sendTest(uint64_t handle, const RemoteTestRequest &r, bool extended)
{
    sweepTests();
    Json::Value req = testRequestJson("remote_test", r);
    req["ex"] = extended;
    if (!r.callback)
        return connectionSendRequest(handle, req, nullptr, nullptr);
    uint64_t key;
    {
        std::lock_guard<std::mutex> g(g_testMu);
        key = g_nextTestKey++;
        PendingTest &t = g_tests[key];
        t.connection = handle;
        t.type = r.type;
        t.callback = r.callback;
        t.user = r.user;
        t.limited = r.timeoutMs > 0;
        t.deadline = testClockMs() + (r.timeoutMs > 0 ? r.timeoutMs : 0);
    }
    const uint32_t id = connectionSendRequest(handle, req, &onDeviceReply, reinterpret_cast<void *>(uintptr_t(key)));
    bool ended = false;
    {
        std::lock_guard<std::mutex> g(g_testMu);
        auto it = g_tests.find(key);
        if (id == 0 || it == g_tests.end() || it->second.ended) {
            ended = it != g_tests.end() && it->second.ended;
            if (it != g_tests.end())
                g_tests.erase(it);
        } else {
            it->second.id = id;
        }
    }
    if (ended)
        dropTestRequest(handle, id);
    return id;
}

} // namespace
} // namespace ydnet

using namespace ydnet;

extern "C" {

int YdNetRemoteTest(uint64_t handle, const RemoteTestRequest *request)
{
    if (!acceptableTest(request))
        return 0;
    return sendTest(handle, *request, false) != 0 ? 1 : 0;
}

int32_t YdNetRemoteTestEx(uint64_t handle, const RemoteTestRequest *request)
{
    if (!acceptableTest(request) || !request->callback)
        return 0;
    // Request ids of a connection count up from 1: a test handle stays
    // positive for the first 2^31 requests.
    return int32_t(sendTest(handle, *request, true) & 0x7fffffffu);
}

void YdNetStandInSetRemoteTestClock(int64_t (*clock)())
{
    g_testClock = clock;
}

int YdNetRemoteTestStopEx(uint64_t handle, int32_t testHandle, const RemoteTestRequest *request)
{
    if (!acceptableTest(request))
        return 0;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> g(g_testMu);
        for (auto it = g_tests.begin(); it != g_tests.end(); ++it) {
            if (it->second.connection == handle && testHandle > 0 && it->second.id == uint32_t(testHandle)) {
                id = it->second.id;
                g_tests.erase(it);
                break;
            }
        }
    }
    dropTestRequest(handle, id);
    Json::Value req = testRequestJson("remote_test_stop", *request);
    req["test"] = testHandle;
    return connectionSendRequest(handle, req, nullptr, nullptr) != 0 ? 1 : 0;
}

} // extern "C"
