#pragma once
// Requests of the stand-in's other files over a connection's control link.

#include "ydnet.h"

#include <json/json.h>

#include <cstdint>

namespace ydnet {

// Sends `req` on the logged-in control link of the connection `handle`.
// With a callback, every reply to it reaches the callback as its compact JSON
// text on the connection's thread until YdNetAsyncStopQueryParamJson(handle,
// id), and the request id is returned; without one no reply is awaited and
// 1 is returned. 0 when nothing was sent.
uint32_t connectionSendRequest(uint64_t handle, const Json::Value &req, YdNetAsyncParamCallback callback, void *user);
// Sends `req` on the control link of the connection `handle` and waits (at
// most `timeoutMs`) for its one reply. False when nothing was sent, the
// connection ended or no reply came in time.
bool connectionCall(uint64_t handle, const Json::Value &req, Json::Value &reply, int timeoutMs = 5000);

} // namespace ydnet
