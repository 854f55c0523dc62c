#pragma once
// Remote tests of the network SDK stand-in: commands and tests a device runs
// on request (e-mail, DDNS and FTP tests, disk formatting, reboots, wireless
// scans, the firmware check ...), each named by its test type. The test
// travels over the device's control link (tools/devsim/PROTOCOL.md, "Remote
// tests"); the device's reply records come back to the request's callback
// on the connection's thread.

#include <cstddef>
#include <cstdint>

extern "C" {

// A reply record of the device: valid only during the call. `testType` is
// the request's type (16 bits).
typedef void (*YdNetRemoteTestCallback)(int testType, const char *reply, int length, void *user);

// The request of every remote-test call; it and its input record live only
// for the duration of the call.
struct RemoteTestRequest {
    int16_t type;                         // 0
    uint8_t pad2[6];
    const void *input;                    // 8: null when the test has no input
    int32_t inputSize;                    // 16
    int32_t pad20;
    void *user;                           // 24
    YdNetRemoteTestCallback callback;     // 32
    int32_t timeoutMs;                    // 40: 0 no time limit
    int32_t pad44;
};
static_assert(sizeof(RemoteTestRequest) == 48, "remote test request is 48 bytes");
static_assert(offsetof(RemoteTestRequest, input) == 8, "remote test request layout");
static_assert(offsetof(RemoteTestRequest, inputSize) == 16, "remote test request layout");
static_assert(offsetof(RemoteTestRequest, user) == 24, "remote test request layout");
static_assert(offsetof(RemoteTestRequest, callback) == 32, "remote test request layout");
static_assert(offsetof(RemoteTestRequest, timeoutMs) == 40, "remote test request layout");

// `handle` is the connection of YdNetConnectionStartV1: the test goes to its
// device, which must be logged in.
//
// Starts a test. Nonzero when sent. The device's replies go to the callback
// until its last reply, the time-out or the end of the connection. A request
// of type 0 (no test) is refused.
int YdNetRemoteTest(uint64_t handle, const RemoteTestRequest *request);
// Starts a test that runs until the device ends it or it is stopped; returns
// its test handle (above 0), 0 when not sent.
int32_t YdNetRemoteTestEx(uint64_t handle, const RemoteTestRequest *request);
// Tells the device to stop the test of `testHandle` with the request (its
// own test type and input record); once it returns, no reply of that test
// reaches its callback. Nonzero when the stop was sent. A stop expects no
// reply of its own.
int YdNetRemoteTestStopEx(uint64_t handle, int32_t testHandle, const RemoteTestRequest *request);

// Stand-in control (not part of the maker's interface): the clock of the
// time-outs in milliseconds; null restores the steady clock. Tests move it.
void YdNetStandInSetRemoteTestClock(int64_t (*nowMs)());

} // extern "C"
