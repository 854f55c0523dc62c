#include "iot_exchange.h"

#include <fmt/format.h>

#include "client_mng_iot.h"
#include "clock.h"
#include "json_util.h"

namespace yd_cloud {

void cancel_iot_request(const std::weak_ptr<client_mng_iot> &iot, int32_t &seq)
{
    auto m = iot.lock();
    if (m && seq != 0) {
        m->cancel(seq);
        seq = 0;
    }
}

iot_reply_copy copy_iot_reply(const req_result &r)
{
    iot_reply_copy out;
    if (r.head_len > 0 && r.head) {
        out.head.assign(r.head, size_t(r.head_len));
        if (r.body && r.body_len > 0)
            out.body.assign(r.body, size_t(r.body_len));
        out.seq = r.seq;
        return out;
    }
    out.failure = fmt::format("<iot_sess_callback>, json_head_is_0, error_code:{}", r.reason ? r.reason : "");
    return out;
}

std::string check_iot_reply(const std::string &head_text, const std::string &body_text, int32_t seq,
                            int32_t expected_seq)
{
    Json::Value head;
    if (!parse_json(head_text.data(), head_text.size(), &head) || !head.isObject())
        return "<iot_sess_callback>, parse_json_head_error";
    const std::string ret = json_text(head["ret"]);
    if (ret != "ok")
        return fmt::format("<iot_sess_callback>, get_iot_list_cb_ret_error:{}", ret);
    if (seq != expected_seq || body_text.empty())
        return fmt::format("<iot_sess_callback>, seq_is_not_equal:{}-{}, json_body_len:{}", seq, expected_seq,
                           body_text.size());
    return std::string();
}

Json::Value iot_step_event(const char *msg, uint64_t start_ms)
{
    const uint64_t now = clock::instance()->steady_ms();
    Json::Value e(Json::objectValue);
    e["msg"] = msg;
    e["time"] = Json::UInt(now >= start_ms ? uint32_t(now - start_ms) : 0);
    return e;
}

Json::Value server_list_event(const std::vector<p2p_server_entry> &list)
{
    std::string text;
    for (const auto &s : list)
        text += fmt::format("{}:{} ", s.ip, s.port);
    Json::Value e(Json::objectValue);
    e["server_list"] = text;
    return e;
}

void post_step_log(client_mng_iot &iot, const char *url, const std::string &uuid, const char *result,
                   Json::Value status)
{
    status["uuid"] = uuid;
    Json::Value body(Json::objectValue);
    body["uuid"] = uuid;
    body["result"] = result;
    body["status"] = std::move(status);
    req_param req;
    req.msg = url;
    req.body = write_json(body);
    iot.call_impl(nullptr, &req);
}

} // namespace yd_cloud
