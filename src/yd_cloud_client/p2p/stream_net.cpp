#include "stream_net.h"

#include "json_util.h"
#include "log.h"
#include "session_p2p_util.h"
#include "session_stun_mng.h"
#include "session_turn_mng.h"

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
    YDC_INFO(p2p, "[{}] <set_stream_net_info>, last_frame_type:{}, last_key_frame_time:{}, "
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
            // Read without a throwing conversion: an id beyond 32 bits names
            // no recording and must not leave the start as an exception.
            if (!ydjson::to_int<int32_t>(ydjson::at(root, "record_id"), rec.record_id) ||
                !ydjson::to_int<int32_t>(ydjson::at(root, "disk_event_id"), rec.disk_event_id))
                return k_err_missing_record_id;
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
        YDC_ERROR(p2p, "[{}] <start> error, msg:{}, param_err", m_log_prefix, reason);
        return k_err_bad_param;
    }
    const std::string uid = fmt::format("{}_{}", stream_kind_name(rec.kind), rec.channel);
    rec.unique_id = uid;
    set_unique_id(uid);
    set_did(rec.did);
    if (rec.msg_id.empty()) {
        YDC_ERROR(p2p, "[{}] <start> error, msg:{}, msg_id_not_found", m_log_prefix, reason);
        return k_err_no_msg_id;
    }
    // Not yet known to the P2P layer: nobody else reads the record now.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_info = rec;
    }
    return async_start_p2p_tunnel(reason);
}

int32_t stream_net::stop(const std::string &reason)
{
    YDC_INFO(p2p, "[{}] <stop>, msg:{}", m_log_prefix, reason);
    m_stopped = true;
    m_running = 0;
    // The registry must not keep the task (and with it this transport and
    // its stream) once the caller has let the stream go.
    auto me = self<stream_net>();
    m_ctx.sync_post(
        [me, reason] {
            // A tunnel start that was already past its check when the stop
            // came has run by now: the transport ends stopped all the same.
            me->m_running = 0;
            std::shared_ptr<void> gone;
            {
                std::lock_guard<std::mutex> lock(me->m_lock);
                gone.swap(me->m_stream);
                me->m_hooks = stream_hooks();
            }
            me->stop_p2p_tunnel(reason);
        },
        __func__, __LINE__);
    return 0;
}

int32_t stream_net::async_start_p2p_tunnel(const std::string &reason)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, reason] {
        if (me->m_stopped)
            return;
        me->m_running = 1;
        me->start_p2p_tunnel(reason);
    });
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
    release_paths();
    YDC_INFO(p2p, "[{}] <start_p2p_tunnel>, msg:{}", m_log_prefix, reason);
    p2p_util::instance().add_task(reason, make_task());
    return 0;
}

int32_t stream_net::stop_p2p_tunnel(const std::string &reason)
{
    release_paths();
    YDC_INFO(p2p, "[{}] <stop_p2p_tunnel>, msg:{}", m_log_prefix, reason);
    p2p_util::instance().remove_task(reason, make_task());
    return 0;
}

void stream_net::release_paths()
{
    // Taken out under the lock, let go after it: a manager whose last
    // reference this is may take other locks while it ends (the registry's
    // among them, which is held around calls into this transport). Every
    // place that unbinds a manager does the same.
    binding gone;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_binding.bound = false;
        gone.stun.swap(m_binding.stun);
        gone.turn.swap(m_binding.turn);
    }
}

int32_t stream_net::set_stream_net_info(const stream_net_info &record)
{
    log_continuity(m_log_prefix, record.resume());
    std::lock_guard<std::mutex> lock(m_lock);
    // A transport's own name stays; the new transport of a restart has
    // none yet and carries on under the stream's.
    const std::string own = m_info.unique_id.empty() ? record.unique_id : m_info.unique_id;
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

void stream_net::set_stream(std::shared_ptr<void> stream, stream_hooks hooks)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stream = std::move(stream);
    m_hooks = m_stream ? std::move(hooks) : stream_hooks();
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

bool stream_net::stream(stream_hooks *out) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_stream)
        return false;
    *out = m_hooks;
    return true;
}

bool stream_net::half_duplex() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_info.talk_mode == "half duplex";
}

namespace {
// A status for the stream's caller; a failure to queue it must not leave
// the loop's step.
void transport_post_status(const std::string &prefix, const stream_net::stream_hooks &h, const std::string &text,
                        int32_t code)
{
    if (!h.post_status)
        return;
    try {
        h.post_status(text, code);
    } catch (const std::exception &e) {
        YDC_ERROR(p2p, "[{}] <post_stream_status>, exception:{}", prefix, e.what());
    }
}

const void *transport_addr(const void *p) { return p; }
} // namespace

std::string stream_net::record_binding(int32_t code, const char *type, const std::function<void(binding &)> &attach)
{
    const bool send = !half_duplex();
    binding before; // the paths it replaces end after the lock
    {
        std::lock_guard<std::mutex> lock(m_lock);
        before.stun = m_binding.stun;
        before.turn = m_binding.turn;
        attach(m_binding);
        m_binding.bound = true;
        m_binding.code = code;
        if (send)
            m_binding.send_now = true;
    }
    return fmt::format("[{}] <bind_p2p>, net:{}, did:{}, conn_id:{}, {}, type:{}", m_log_prefix, transport_addr(this),
                       m_did, m_serial, bind_reason_name(code), type);
}

void stream_net::bind_p2p(const std::shared_ptr<session_turn_mng> &turn, int32_t code)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, turn, code] {
        stream_hooks s;
        // A binding that arrives after the stop (or before the start) has
        // nobody to serve.
        if (!me->is_running() || !me->stream(&s) || !turn)
            return;
        // The winning session belongs to the manager's loop: the line is
        // written there.
        const std::string head = me->record_binding(code, "turn", [&turn](binding &b) { b.turn = turn; });
        if (auto impl = std::dynamic_pointer_cast<session_turn_mng_impl>(turn)) {
            impl->ctx().post_fn([impl, head] {
                const session_turn *w = impl->winner().get();
                YDC_INFO(p2p, "{}, turn_mng:{}, turn:{}, turn-local-remote:[{}-{}]", head,
                         transport_addr(impl.get()), transport_addr(w), w ? w->local_port() : 0,
                         w ? w->remote_port() : 0);
            });
        } else {
            YDC_INFO(p2p, "{}, turn_mng:{}, turn:{}, turn-local-remote:[0-0]", head, transport_addr(turn.get()),
                     transport_addr(nullptr));
        }
        transport_post_status(me->m_log_prefix, s, "relay mode", 2);
    });
}

void stream_net::bind_p2p(const std::shared_ptr<session_stun_mng> &stun, int32_t code)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, stun, code] {
        stream_hooks s;
        if (!me->is_running() || !me->stream(&s) || !stun)
            return;
        // The relay binding stays: during a move both exist until the relay
        // has acknowledged the end of the stream.
        const std::string head = me->record_binding(code, "stun", [&stun](binding &b) { b.stun = stun; });
        if (auto impl = std::dynamic_pointer_cast<session_stun_mng_impl>(stun)) {
            impl->ctx().post_fn([impl, head] {
                const stun_session *w = impl->winner();
                // The peer's port is the session's own business.
                YDC_INFO(p2p, "{}, stun_mng:{}, stun:{}, stun-local-remote:[{}-{}]", head, transport_addr(impl.get()),
                         transport_addr(w), w ? w->bound_port() : 0, 0);
            });
        } else {
            YDC_INFO(p2p, "{}, stun_mng:{}, stun:{}, stun-local-remote:[0-0]", head, transport_addr(stun.get()),
                     transport_addr(nullptr));
        }
        // A stream that moved over from the relay was never interrupted: it
        // only learns its new mode.
        transport_post_status(me->m_log_prefix, s, "p2p mode", code == 2 ? 0 : 2);
    });
}

void stream_net::unbind_p2p(bool business_failed)
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me, business_failed] {
        stream_hooks s;
        const bool attached = me->stream(&s);
        binding gone; // its managers end after the lock
        {
            std::lock_guard<std::mutex> lock(me->m_lock);
            gone.stun.swap(me->m_binding.stun);
            gone.turn.swap(me->m_binding.turn);
            me->m_binding.bound = false;
            me->m_binding.code = -1;
            me->m_binding.switched = false;
            ++me->m_binding.unbinds;
            me->m_binding.last_unbind_business_failed = business_failed;
        }
        YDC_INFO(p2p, "[{}] <unbind_p2p>, net:{}, did:{}, conn_id:{}, {}", me->m_log_prefix, transport_addr(me.get()),
                 me->m_did, me->m_serial, attached ? s.log_prefix() : std::string("empty"));
        if (!me->is_running() || !attached)
            return;
        transport_post_status(me->m_log_prefix, s, std::string(), net_close);
        // A business refusal will not heal by itself; anything else is tried
        // again by the task manager.
        if (!business_failed)
            transport_post_status(me->m_log_prefix, s, std::string(), net_connecting);
    });
}

void stream_net::turn_switch_to_stun()
{
    auto me = self<stream_net>();
    m_ctx.post_fn([me] {
        std::shared_ptr<session_turn_mng> gone; // ends after the lock
        {
            std::lock_guard<std::mutex> lock(me->m_lock);
            gone.swap(me->m_binding.turn);
            me->m_binding.switched = true;
        }
        stream_hooks s;
        const bool attached = me->stream(&s);
        YDC_INFO(p2p, "[{}] <turn_switch_to_stun>, net:{}, did:{}, conn_id:{}, {}", me->m_log_prefix,
                 transport_addr(me.get()), me->m_did, me->m_serial, attached ? s.log_prefix() : std::string("empty"));
    });
}

void stream_net::request_more_packet()
{
    if (!is_running())
        return;
    auto me = self<stream_net>();
    m_ctx.post_fn([me] {
        binding b = me->current_binding();
        if (!b.bound)
            return;
        if (b.stun)
            b.stun->request_more_packet(me->m_serial);
        else if (b.turn)
            b.turn->request_more_packet(me->m_serial);
    });
}

void stream_net::send_talk_data(const uint8_t *data, size_t length)
{
    if (!data || length == 0 || !is_running() || !current_binding().bound)
        return;
    auto me = self<stream_net>();
    auto copy = std::make_shared<std::vector<uint8_t>>(data, data + length);
    m_ctx.post_fn([me, copy] {
        binding b = me->current_binding();
        if (!b.bound || !b.send_now)
            return;
        if (b.stun)
            b.stun->send_talk_data(copy->data(), copy->size(), me->m_serial);
        else if (b.turn)
            b.turn->send_talk_data(copy->data(), copy->size(), me->m_serial);
    });
}

int32_t stream_net::start_send_talk_data()
{
    auto me = self<stream_net>();
    m_ctx.sync_post(
        [me] {
            const bool half = me->half_duplex();
            bool now;
            {
                std::lock_guard<std::mutex> lock(me->m_lock);
                if (half)
                    me->m_binding.send_now = true;
                now = me->m_binding.send_now;
            }
            YDC_INFO(p2p, "[{}] <start_send_talk_data>, send_now:{}", me->m_log_prefix, now);
        },
        __func__, __LINE__);
    return 0;
}

int32_t stream_net::stop_send_talk_data()
{
    auto me = self<stream_net>();
    m_ctx.sync_post(
        [me] {
            const bool half = me->half_duplex();
            bool now;
            {
                std::lock_guard<std::mutex> lock(me->m_lock);
                if (half)
                    me->m_binding.send_now = false;
                now = me->m_binding.send_now;
            }
            YDC_INFO(p2p, "[{}] <stop_send_talk_data>, send_now:{}", me->m_log_prefix, now);
        },
        __func__, __LINE__);
    return 0;
}

stream_net::binding stream_net::current_binding() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_binding;
}

} // namespace yd_cloud
