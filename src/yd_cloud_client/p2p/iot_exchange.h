#pragma once
// What the punching and the relay managers do alike in their exchange with
// the platform: the guard around a posted step, the copy of a platform reply
// taken on the IoT manager's thread, the checks every reply passes before its
// body is read, the step events of the attempt's report and the report's
// envelope.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "clock.h"
#include "log.h"
#include "session_p2p_util.h"

namespace yd_cloud {

class client_mng_iot;
struct req_result;

// Runs a posted step; nothing it throws leaves the io context's handler.
template <class F> void guarded_step(const std::string &prefix, const char *step, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        YDC_ERROR(net, "[{}] <{}>, exception:{}", prefix, step, e.what());
    } catch (...) {
        YDC_ERROR(net, "[{}] <{}>, unknown_exception", prefix, step);
    }
}

// Posts `f` to the loop of `owner` (a client_base), run there under the
// step guard; the owner stays alive until it ran.
template <class M, class F> void post_guarded(const std::shared_ptr<M> &owner, const char *step, F f)
{
    owner->ctx().post_fn([owner, step, f = std::move(f)] { guarded_step(owner->log_prefix(), step, f); });
}

// Cancels a wait of `t` that `armed` marks as pending and clears the mark:
// a wait that came due just as it was cancelled finds the mark cleared.
inline void disarm(timer &t, bool &armed)
{
    if (armed) {
        t.cancel();
        armed = false;
    }
}

// Withdraws the pending platform request `seq` (0 for none) from the
// request manager while there is one, and forgets it.
void cancel_iot_request(const std::weak_ptr<client_mng_iot> &iot, int32_t &seq);

// A platform reply copied off the IoT manager's thread: its buffers are gone
// once the callback returns. Without a head only `failure` is set.
struct iot_reply_copy {
    std::string head, body;
    int32_t seq = 0;
    std::string failure;
};
iot_reply_copy copy_iot_reply(const req_result &r);

// The checks of a reply's head, its sequence number and the presence of a
// body: the failure text, or empty when the body may be read.
std::string check_iot_reply(const std::string &head_text, const std::string &body_text, int32_t seq,
                            int32_t expected_seq);

// One step event of the attempt's report, `time` counted from `start_ms`.
Json::Value iot_step_event(const char *msg, uint64_t start_ms);
// The event naming the servers an attempt waited on in vain.
Json::Value server_list_event(const std::vector<p2p_server_entry> &list);

// Sends the attempt's report to `url`: `status` carries the steps, the
// envelope the attempt's uuid and its result ("ok" or "fail").
void post_step_log(client_mng_iot &iot, const char *url, const std::string &uuid, const char *result,
                   Json::Value status);

} // namespace yd_cloud
