#pragma once
// The remote tests of a device context: commands and tests the device runs
// on request (e-mail, DDNS and FTP tests, disk formatting, reboots, wireless
// scans, AI requests, statistics searches, the firmware check ...), each
// named by its test type. The caller's JSON becomes the test's input record;
// the device's reply record becomes one JSON object handed to the context's
// remote-test callback.

#include <json/json.h>

#include <cstdint>
#include <vector>

namespace ydw {

struct wrapper_device_context;

// How a test reaches the network SDK.
enum class RemoteTestCall {
    Plain,        // YdNetRemoteTest
    Extended,     // YdNetRemoteTestEx, its handle kept
    StopExtended, // YdNetRemoteTestStopEx with the kept handle
};

// The request of one test: its type (0 for a type no row handles: the
// all-zero request), the call, the time-out and the input record.
struct RemoteTestPlan {
    int type = 0;
    RemoteTestCall call = RemoteTestCall::Plain;
    int timeoutMs = 0;
    std::vector<unsigned char> input; // empty: no input record
    // A value of the caller's JSON is of the wrong kind: nothing is sent.
    bool refused = false;
};

// Builds the request of `testType` from the caller's JSON object.
RemoteTestPlan remote_test_plan(int testType, const Json::Value &json);

// Turns a reply record of `testType` into its JSON object. False when the
// reply reports nothing (no data, an empty reply of a type that needs data,
// a 723 reply whose records cannot be walked).
bool remote_test_reply_json(int testType, const char *reply, int length, Json::Value &out);

// Reply sizes of the types whose reply is read as a whole (0) or through a
// zeroed buffer of that size (never more is read).
int remote_test_reply_size(int testType);

class CParamRemoteTest {
public:
    explicit CParamRemoteTest(wrapper_device_context *owner) : context(owner) {}
    // The device context deletes it through this.
    virtual ~CParamRemoteTest() = default;

    // Starts (or, for 412, stops) the test: 1 after the extended calls
    // whatever they answered, the SDK's result for the others, -1 without a
    // device context.
    int startTest(int testType, const Json::Value &json);
    // A reply of the device (on the SDK's thread): 1 when it was reported to
    // the context's remote-test callback, 0 when it reports nothing.
    int onTestReply(int testType, const char *reply, int length);

    wrapper_device_context *const context;
    // The handle of the last extended start; a 412 stops that test.
    int32_t exHandle = 0;
};

// The reply callback given to the SDK; `user` is the CParamRemoteTest.
void remote_test_reply_callback(int testType, const char *reply, int length, void *user);

} // namespace ydw
