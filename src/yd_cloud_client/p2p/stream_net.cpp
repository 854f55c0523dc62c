#include "stream_net.h"

#include "json_util.h"
#include "log.h"
#include "session_p2p_util.h"

namespace yd_cloud {

namespace {
constexpr int32_t k_err_bad_json = -3;
constexpr int32_t k_err_bad_param = -8;
constexpr int32_t k_err_unsupported = -17;
constexpr int32_t k_err_missing_record_id = -41;
constexpr int32_t k_err_missing_channel = -42;
constexpr int32_t k_err_no_msg_id = -44;

std::string text_at(const Json::Value &root, const char *key)
{
    return json_text(ydjson::at(root, key));
}

void log_continuity(const std::string &prefix, const resume_info &r)
{
    YDC_INFO(none, "[{}] <set_stream_net_info>, last_frame_type:{}, last_key_frame_time:{}, "
                   "last_video_frame_time:{}, last_video_frame_no:{}",
             prefix, int(r.last_frame_type), r.last_key_frame_time, r.last_video_frame_time, r.last_video_frame_no);
}
} // namespace

stream_net::stream_net(io_context &ctx, void *caller_value, int32_t kind) : client_base(ctx, "stream_net")
{
    m_info.caller_value = caller_value;
    m_info.kind = kind;
}

int32_t stream_net::start(const std::string &json, const p2p_device_info &dev, const std::string &reason)
{
    Json::Value root;
    if (!parse_json(json.data(), json.size(), &root) || !root.isObject())
        return k_err_bad_json;
    stream_net_info rec = info();
    rec.did = dev.did;
    rec.uid = dev.uid;
    rec.stream_key = dev.stream_key;
    rec.channel = dev.channel;
    rec.stream_encryption = dev.stream_encryption;
    switch (rec.kind) {
    case 1:
        rec.msg_id = text_at(root, "msg_id");
        rec.stream_type = text_at(root, "stream type");
        break;
    case 3:
    case 8:
    case 9:
        rec.msg_id = text_at(root, "msg_id");
        rec.stream_type = text_at(root, "stream type");
        rec.begin_time = rec.first_begin_time = text_at(root, "begin time");
        rec.end_time = rec.first_end_time = text_at(root, "end time");
        rec.record_type = ydjson::at(root, "record type");
        if (rec.kind == 8) {
            const Json::Value &rid = ydjson::at(root, "record_id");
            const Json::Value &eid = ydjson::at(root, "disk_event_id");
            if (!rid.isIntegral() || !eid.isIntegral())
                return k_err_missing_record_id;
            rec.record_id = rid.asInt();
            rec.disk_event_id = eid.asInt();
        }
        break;
    case 6:
        if (text_at(root, "talk mode") == "analogue audio" && !root.isMember("channel"))
            return k_err_missing_channel;
        rec.msg_id = text_at(root, "msg_id");
        rec.talk_mode = text_at(root, "talk mode");
        break;
    case 7:
        if (!root.isMember("channel"))
            return k_err_missing_channel;
        rec.msg_id = text_at(root, "msg_id");
        rec.talk_mode = text_at(root, "talk mode");
        break;
    default:
        return k_err_unsupported;
    }
    if (!rec.caller_value) {
        YDC_ERROR(none, "[{}] <start> error, msg:{}, param_err", m_log_prefix, reason);
        return k_err_bad_param;
    }
    const std::string uid = fmt::format("{}_{}", stream_kind_name(rec.kind), rec.channel);
    rec.unique_id = uid;
    set_unique_id(uid);
    set_did(rec.did);
    if (rec.msg_id.empty()) {
        YDC_ERROR(none, "[{}] <start> error, msg:{}, msg_id_not_found", m_log_prefix, reason);
        return k_err_no_msg_id;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_info = rec;
    }
    m_running = 1;
    return async_start_p2p_tunnel(reason);
}

int32_t stream_net::stop(const std::string &reason)
{
    YDC_INFO(none, "[{}] <stop>, msg:{}", m_log_prefix, reason);
    m_running = 0;
    // The registry must not keep the task (and with it this transport)
    // once the stream is gone.
    auto me = self<stream_net>();
    m_ctx.post_fn([me, reason] { me->stop_p2p_tunnel(reason); });
    return 0;
}

int32_t stream_net::async_start_p2p_tunnel(const std::string &reason)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, reason] { me->start_p2p_tunnel(reason); });
    return 0;
}

p2p_task stream_net::make_task()
{
    p2p_task t;
    const stream_net_info i = info();
    t.did = i.did;
    t.net = this;
    t.conn_id = m_serial;
    t.last_frame_head = i.kind;
    t.net_ref = self<stream_net>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        t.stream_ref = m_stream;
    }
    t.is_switching = false;
    t.is_stream = true;
    return t;
}

int32_t stream_net::start_p2p_tunnel(const std::string &reason)
{
    p2p_util::instance().add_task(reason, make_task());
    return 0;
}

int32_t stream_net::stop_p2p_tunnel(const std::string &reason)
{
    p2p_util::instance().remove_task(reason, make_task());
    return 0;
}

int32_t stream_net::set_stream_net_info(const stream_net_info &record)
{
    log_continuity(m_log_prefix, record.resume());
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string own = m_info.unique_id;
    m_info = record;
    m_info.unique_id = own;
    return 0;
}

int32_t stream_net::set_stream_net_info(const std::optional<resume_info> &resume)
{
    if (!resume)
        return 0;
    log_continuity(m_log_prefix, *resume);
    std::lock_guard<std::mutex> lock(m_lock);
    m_info.apply(*resume);
    return 0;
}

void stream_net::set_stream(std::shared_ptr<void> stream)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stream = std::move(stream);
}

stream_net_info stream_net::info() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_info;
}

namespace {
const char *bind_reason_name(int32_t code)
{
    switch (code) {
    case 0: return "by_find_one_success";
    case 1: return "by_wait_one_success";
    case 2: return "turn_switch_to_stun";
    default: return "unknown";
    }
}
} // namespace

void stream_net::bind_p2p(const std::shared_ptr<session_stun_mng> &stun, int32_t code)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, stun, code] {
        YDC_INFO(p2p, "[{}] <bind_p2p>, conn_id:{}, {}, type:stun, stun_mng:{}", me->m_log_prefix, me->m_serial,
                 bind_reason_name(code), static_cast<const void *>(stun.get()));
        std::lock_guard<std::mutex> lock(me->m_lock);
        me->m_binding.stun = stun;
        me->m_binding.turn.reset();
        me->m_binding.code = code;
    });
}

void stream_net::bind_p2p(const std::shared_ptr<session_turn_mng> &turn, int32_t code)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, turn, code] {
        YDC_INFO(p2p, "[{}] <bind_p2p>, conn_id:{}, {}, type:turn, turn_mng:{}", me->m_log_prefix, me->m_serial,
                 bind_reason_name(code), static_cast<const void *>(turn.get()));
        std::lock_guard<std::mutex> lock(me->m_lock);
        me->m_binding.turn = turn;
        me->m_binding.stun.reset();
        me->m_binding.code = code;
    });
}

void stream_net::unbind_p2p(bool business_failed)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, business_failed] {
        YDC_INFO(p2p, "[{}] <unbind_p2p>, conn_id:{}, business_failed:{}", me->m_log_prefix, me->m_serial,
                 business_failed);
        std::lock_guard<std::mutex> lock(me->m_lock);
        me->m_binding.stun.reset();
        me->m_binding.turn.reset();
        me->m_binding.code = -1;
        me->m_binding.switched = false;
        ++me->m_binding.unbinds;
        me->m_binding.last_unbind_business_failed = business_failed;
    });
}

void stream_net::turn_switch_to_stun()
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me] {
        YDC_INFO(p2p, "[{}] <turn_switch_to_stun>, conn_id:{}", me->m_log_prefix, me->m_serial);
        std::lock_guard<std::mutex> lock(me->m_lock);
        me->m_binding.switched = true;
    });
}

void stream_net::notify_net_frame_status()
{
    if (!is_running())
        return;
    auto me = self<stream_net>();
    m_ctx.post_fn([me] {
        std::shared_ptr<session_stun_mng> stun;
        std::shared_ptr<session_turn_mng> turn;
        {
            std::lock_guard<std::mutex> lock(me->m_lock);
            stun = me->m_binding.stun;
            turn = me->m_binding.turn;
        }
        if (stun)
            stun->request_more_packet(me->m_serial);
        else if (turn)
            turn->request_more_packet(me->m_serial);
    });
}

stream_net::binding stream_net::current_binding() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_binding;
}

} // namespace yd_cloud
