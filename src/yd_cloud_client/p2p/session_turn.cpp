#include "session_turn.h"

#include <cstring>
#include <deque>
#include <exception>

#include <fmt/format.h>

#include "log.h"
#include "session_stun.h"
#include "stream_net.h"

namespace yd_cloud {

namespace {

uint32_t relay_u32le(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void relay_put_u32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void relay_put_u64(uint8_t *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

yd_frame relay_event_frame(int32_t kind)
{
    yd_frame f;
    f.type = kind;
    return f;
}

// Frame type bytes of audio frames: their numbers are counted apart.
bool relay_is_audio_mark(uint8_t m) { return m == 'A' || m == 'B' || m == 'C'; }
// Key frames, in clear and encrypted.
bool relay_is_key_mark(uint8_t m) { return m == 'I' || m == 'J' || m == 'K'; }

// Told to the application when the relayed frames cannot be read.
constexpr const char *k_frames_unreadable = "relay frames unreadable";

// Offsets in a media frame payload (its YDFm header) that the session reads.
constexpr size_t k_relay_mark_offset = 4;
constexpr size_t k_relay_number_offset = 8;

constexpr size_t k_relay_pair_fixed = 25;
constexpr uint8_t k_relay_pair_lead = 67; // 'C'

} // namespace

relay_msg_view cut_relay_msg(const uint8_t *p, size_t n)
{
    relay_msg_view v;
    if (!p || n < channel_msg_header)
        return v;
    v.type = p[0];
    v.length = relay_u32le(p + 1);
    // 64-bit sum: a length near 2^32 must not wrap to a small total.
    v.total = uint64_t(v.length) + channel_msg_header;
    if (v.total >= k_relay_msg_limit) {
        v.result = -28;
        return v;
    }
    if (v.total > n)
        return v;
    v.complete = true;
    v.payload = p + channel_msg_header;
    return v;
}

relay_frame_marks read_relay_frame_marks(const uint8_t *payload, size_t length)
{
    relay_frame_marks m;
    if (!payload)
        return m;
    if (length > k_relay_mark_offset) {
        m.has_type = true;
        m.frame_type = payload[k_relay_mark_offset];
    }
    if (length >= k_relay_number_offset + 4) {
        m.has_number = true;
        m.number = relay_u32le(payload + k_relay_number_offset);
    }
    return m;
}

buffer build_pair_request(const p2p_turn_config &c)
{
    const size_t n = c.id.size();
    std::string body(k_relay_pair_fixed + n, '\0');
    uint8_t *p = reinterpret_cast<uint8_t *>(&body[0]);
    p[0] = k_relay_pair_lead;
    relay_put_u32(p + 1, c.work_heartbeat_timeout);
    relay_put_u32(p + 5, c.create_time);
    relay_put_u64(p + 9, c.random);
    relay_put_u32(p + 17, c.free_heartbeat_timeout);
    relay_put_u32(p + 21, uint32_t(n));
    if (n)
        std::memcpy(p + k_relay_pair_fixed, c.id.data(), n);
    buffer b = make_channel_msg(relay_msg_type::pair_req, body.data(), body.size());
    // The pairing values stay out of memory once they are on their way.
    std::memset(&body[0], 0, body.size());
    return b;
}

session_turn::session_turn(io_context &ctx, const std::string &did, std::weak_ptr<turn_status_sink> manager,
                           uint64_t start_ms)
    : client_net_tcp(ctx, did, "session_turn"), m_manager(std::move(manager)), m_start_ms(start_ms),
      m_heartbeat_log_ms(clock::instance()->steady_ms()), m_pair_timer(ctx), m_start_timer(ctx)
{
}

session_turn::~session_turn()
{
    cancel_timers();
}

std::string session_turn::server_key() const { return fmt::format("{}:{}", m_host, m_port); }

uint32_t session_turn::since_start() const
{
    const uint64_t now = clock::instance()->steady_ms();
    return now >= m_start_ms ? uint32_t(now - m_start_ms) : 0;
}

void session_turn::apply_time_outs(uint32_t conn, uint32_t heart_beat, uint32_t recv)
{
    // set_time_out keeps a value of 0 or an unchanged one and lifts a value
    // under 1000 ms to 1000; it also restarts the idle count.
    set_time_out(conn, heart_beat, recv);
}

void session_turn::cancel_timers()
{
    if (m_pair_timer_armed) {
        m_pair_timer.cancel();
        m_pair_timer_armed = false;
    }
    if (m_start_timer_armed) {
        m_start_timer.cancel();
        m_start_timer_armed = false;
    }
}

int32_t session_turn::prepare_pair(const std::shared_ptr<p2p_turn_config> &config)
{
    const std::string key = server_key();
    pair_entry &e = m_pair_log[key];
    e.json["host"] = key;
    e.json["connect"] = Json::UInt(since_start());
    e.json["state"] = "pair wait";
    m_config = config;
    if (m_config)
        apply_time_outs(m_config->create_time, m_config->free_heartbeat_time, m_config->free_heartbeat_timeout);
    reset_recv_idle();
    return 0;
}

void session_turn::start_pair(uint32_t create_time, uint32_t delay)
{
    auto me = self<session_turn>();
    if (delay > 0) {
        m_start_pending = 1;
        m_start_timer_armed = true;
        m_start_timer.expires_after(std::chrono::milliseconds(delay));
        m_start_timer.async_wait([me](const boost::system::error_code &ec) {
            me->m_start_timer_armed = false;
            if (ec || !(me->is_running() || me->m_start_pending))
                return;
            me->m_start_pending = 0;
            try {
                me->start("start_pair", false);
            } catch (const std::exception &e) {
                YDC_ERROR(p2p, "[{}] <start_pair>, exception:{}", me->m_log_prefix, e.what());
            }
        });
    } else {
        m_start_pending = 0;
        start("start_pair", false);
    }
    m_pair_timer_armed = true;
    m_pair_timer.expires_after(std::chrono::milliseconds(uint64_t(create_time) + delay));
    m_pair_timer.async_wait([me](const boost::system::error_code &ec) {
        // An expiry already queued when the pair ok cancelled the timer
        // completes without an error all the same: the mark says whether it
        // still counts.
        const bool armed = me->m_pair_timer_armed;
        me->m_pair_timer_armed = false;
        if (ec || !armed || !(me->is_running() || me->m_start_pending))
            return;
        try {
            me->stop_in_loop("create_timeout", {}, 0);
        } catch (const std::exception &e) {
            YDC_ERROR(p2p, "[{}] <pair_timer>, exception:{}", me->m_log_prefix, e.what());
        }
    });
}

int session_turn::packer(buffer &buf)
{
    if (!m_config)
        return -1;
    buf = build_pair_request(*m_config);
    if (!buf.data)
        return -1;
    auto it = m_pair_log.find(server_key());
    if (it != m_pair_log.end()) {
        const uint32_t t = since_start();
        it->second.json["connect_ok"] = Json::UInt(t);
        if (!it->second.verify_logged) {
            it->second.verify_logged = true;
            it->second.json["send_verify_code"] = Json::UInt(t);
        }
    }
    return 0;
}

int session_turn::packer_heart_beat(buffer &buf, uint32_t, uint32_t)
{
    if (!m_paired)
        return 0;
    const uint8_t hb[channel_msg_header] = {relay_msg_type::heart_beat, 0, 0, 0, 0};
    return buf.append(hb, sizeof hb);
}

int32_t session_turn::report(const turn_session_status &st)
{
    auto mng = m_manager.lock();
    if (!mng)
        return -1;
    return mng->handle_turn_status(st);
}

turn_session_status session_turn::status_of(int32_t status)
{
    turn_session_status st;
    st.status = status;
    st.session = this;
    st.net = m_task_net;
    st.conn_id = m_task_conn_id;
    return st;
}

int session_turn::handle_net_status(int status)
{
    if (status == status_send_ready) {
        m_remote_port = remote_endpoint().port();
        m_local_port = local_endpoint().port();
        auto mng = m_manager.lock();
        if (!mng)
            return -1;
        turn_session_status st = status_of(pm_success);
        st.kind = m_addr_kind;
        const int32_t r = mng->handle_turn_status(st);
        if (r != 0)
            return r;
        m_paired = true;
        if (!m_ready_sent) {
            m_ready_sent = true;
            std::deque<buffer> batch;
            batch.push_back(make_channel_msg(relay_msg_type::ready, nullptr, 0));
            batch.push_back(make_channel_msg(relay_msg_type::heart_beat, nullptr, 0));
            send_batch(std::move(batch));
        }
        return 0;
    }
    if (status == status_close) {
        m_business_started = false;
        m_paired = false;
        m_start_pending = 0;
        cancel_timers();
        std::optional<resume_info> last;
        if (m_business.first_frame_received())
            last = m_business.resume();
        // Detaches the stream and wipes the channel's copy of the stream key.
        m_business.bind_stream(stream_net_info{}, stream_binding{}, m_log_prefix);
        if (auto mng = m_manager.lock()) {
            turn_session_status st = status_of(m_close_status);
            st.last_frame = last;
            st.kind = m_addr_kind;
            // The close runs inside whatever ended the connection (a stop, a
            // tick, a failed read): nothing thrown by the report leaves it.
            try {
                mng->handle_turn_status(st);
            } catch (const std::exception &e) {
                YDC_ERROR(p2p, "[{}] <handle_net_status>, close_report_exception:{}", m_log_prefix, e.what());
            } catch (...) {
                YDC_ERROR(p2p, "[{}] <handle_net_status>, close_report_unknown_exception", m_log_prefix);
            }
        }
        m_manager.reset();
        return 0;
    }
    return 0;
}

int session_turn::unpacker(buffer &buf, bool &alive)
{
    int32_t ret = 0;
    while (buf.readable() >= channel_msg_header) {
        const relay_msg_view v = cut_relay_msg(buf.read_ptr(), buf.readable());
        if (v.result != 0) {
            ret = v.result;
            break;
        }
        if (!v.complete)
            return 0;
        if (!is_running()) {
            ret = -33;
            break;
        }
        try {
            ret = dispatch_msg(v.type, v.payload, v.length, alive);
        } catch (const std::exception &e) {
            // Nothing thrown by a message's handling leaves the read handler.
            YDC_ERROR(p2p, "[{}] <dispatch_msg>, exception:{}", m_log_prefix, e.what());
            ret = -1;
        }
        if (ret != 0)
            break;
        buf.read_pos += v.total;
        if (buf.read_pos == buf.write_pos) {
            buf.read_pos = buf.write_pos = 0;
            return 0;
        }
    }
    if (ret != 0)
        YDC_ERROR(p2p, "[{}] <unpacker> err, ret:{}", m_log_prefix, ret);
    return ret;
}

int32_t session_turn::on_pair_ok()
{
    auto it = m_pair_log.find(server_key());
    if (it != m_pair_log.end() && !it->second.ok) {
        m_addr_kind = it->second.kind;
        it->second.ok = true;
        it->second.json["recv_ok"] = Json::UInt(since_start());
        it->second.json["state"] = "pair ok";
    }
    if (m_pair_timer_armed) {
        m_pair_timer.cancel();
        m_pair_timer_armed = false;
    }
    const int32_t r = process_net_status(status_send_ready);
    YDC_INFO(p2p, "[{}] <dispatch_msg> recv_ok, ret:{}", m_log_prefix, r);
    return r;
}

int32_t session_turn::dispatch_msg(uint8_t type, const uint8_t *payload, uint32_t length, bool &alive)
{
    const int32_t previous = m_last_msg_type;
    m_last_msg_type = type;
    int32_t ret = 0;
    switch (type) {
    case relay_msg_type::heart_beat: {
        alive = true;
        const uint64_t now = clock::instance()->steady_ms();
        if (now - m_heartbeat_log_ms >= k_heartbeat_log_ms) {
            YDC_INFO(p2p, "[{}] <dispatch_msg> recv_heartbeat", m_log_prefix);
            m_heartbeat_log_ms = now;
        }
        break;
    }
    case relay_msg_type::pair_ok:
        alive = true;
        ret = on_pair_ok();
        break;
    case channel_msg_type::frame_a:
    case channel_msg_type::frame_b:
    case channel_msg_type::frame: {
        alive = true;
        ++m_frame_count;
        if (length == 0) {
            ret = -36;
            break;
        }
        const relay_frame_marks marks = read_relay_frame_marks(payload, length);
        if (marks.has_type)
            m_last_frame_type = marks.frame_type;
        if (marks.has_number) {
            if (relay_is_audio_mark(marks.frame_type))
                m_last_a_no = marks.number;
            else
                m_last_v_no = marks.number;
        }
        // A frame the business state cannot take is dropped there; the
        // relay goes on with the next one, up to a bound.
        const int32_t handled = m_business.handle_frame(payload, length);
        if (handled != 0)
            YDC_WARN(p2p, "[{}] <dispatch_msg>, frame_dropped, type:{}, length:{}", m_log_prefix,
                     int(marks.frame_type), length);
        ret = count_frame_outcome(marks.has_type && relay_is_key_mark(marks.frame_type), handled);
        break;
    }
    case channel_msg_type::packet_end:
        YDC_INFO(p2p, "[{}] <dispatch_msg> recv_packet_end, frame_count:{}", m_log_prefix, m_frame_count);
        if (m_business.stream())
            m_business.stream()->push_frame(relay_event_frame(batch_done));
        m_frame_count = 0;
        break;
    case channel_msg_type::file_end: {
        YDC_INFO(p2p, "[{}] <dispatch_msg> recv_total_file_end", m_log_prefix);
        report(status_of(pm_all_end));
        if (m_business.stream())
            m_business.stream()->push_frame(relay_event_frame(end_of_data));
        break;
    }
    case channel_msg_type::business_error: {
        m_business_started = false;
        const std::string text =
            length ? session_p2p_util::get_business_ret(payload - channel_msg_header, length + channel_msg_header)
                   : std::string("empty");
        YDC_INFO(p2p, "[{}] <dispatch_msg>, recv_business_error:{}", m_log_prefix, text);
        if (m_business.stream())
            m_business.post_play_status(text, 4);
        m_close_status = pm_business_error;
        ret = -46;
        break;
    }
    case relay_msg_type::end_ack:
        m_last_msg_type = previous;
        m_business_started = false;
        YDC_INFO(p2p,
                 "[{}] <dispatch_msg>, <turn_switch_to_stun>, recv_end_ack, last_msg:{}, last_frame:{}, last_v_no:{}, "
                 "last_a_no:{}",
                 m_log_prefix, m_last_msg_type, int(m_last_frame_type), m_last_v_no, m_last_a_no);
        m_close_status = pm_end_ack;
        ret = -50;
        break;
    default:
        YDC_INFO(p2p, "[{}] <dispatch_msg>, recv_unknown_type:{}", m_log_prefix, int(type));
        ret = -26;
        break;
    }
    // After the end request nothing but the end ack keeps the relay alive.
    if (m_end_sent)
        alive = false;
    return ret;
}

int32_t session_turn::count_frame_outcome(bool key_frame, int32_t handled)
{
    m_refused_frames = handled != 0 ? m_refused_frames + 1 : 0;
    // A key frame that was refused, or left the business state waiting for
    // the next one (its picture was not a picture: decrypted with a key
    // that does not fit, or damaged), was not read.
    if (key_frame)
        m_unread_key_frames = handled != 0 || m_business.wait_for_key_frame() ? m_unread_key_frames + 1 : 0;
    if (m_unread_key_frames < k_max_unread_key_frames && m_refused_frames < k_max_refused_frames)
        return 0;
    YDC_ERROR(p2p, "[{}] <dispatch_msg>, frames_unreadable, key_frames_in_a_row:{}, refused_in_a_row:{}",
              m_log_prefix, m_unread_key_frames, m_refused_frames);
    if (m_business.stream())
        m_business.post_play_status(k_frames_unreadable, 4);
    m_close_status = pm_fail;
    return -1;
}

void session_turn::after_return_foreground()
{
    if (m_paired)
        send(make_channel_msg(relay_msg_type::heart_beat, nullptr, 0));
    YDC_INFO(p2p, "[{}] <after_return_foreground>", m_log_prefix);
}

void session_turn::start_business_in_loop(const p2p_task &task)
{
    if (!m_ready_sent) {
        m_ready_sent = true;
        send(make_channel_msg(relay_msg_type::ready, nullptr, 0));
    }
    stream_net_info info = task.net_ref ? task.net_ref->info() : stream_net_info{};
    if (info.uid.empty() || info.stream_key.empty() || info.stream_encryption.empty()) {
        const p2p_device_info dev = p2p_util::instance().get_device_info(info.did, info.channel);
        if (info.uid.empty())
            info.uid = dev.uid;
        if (info.stream_key.empty())
            info.stream_key = dev.stream_key;
        if (info.stream_encryption.empty())
            info.stream_encryption = dev.stream_encryption;
        if (info.uid.empty() || info.stream_key.empty() || info.stream_encryption.empty())
            YDC_ERROR(p2p, "[{}] <start_business_in_loop>, uid_or_KI_or_stream_encrypt_is_empty", m_log_prefix);
    }
    set_unique_id(info.unique_id);
    m_task_net = task.net;
    m_task_conn_id = task.conn_id;
    stream_binding b;
    b.stream_handle = const_cast<stream_net *>(task.net);
    b.conn_id = task.conn_id;
    b.net = task.net_ref;
    b.stream = resolve_channel_stream(task.stream_ref);
    m_business.bind_stream(info, b, m_log_prefix);
    m_unread_key_frames = m_refused_frames = 0;
    if (!info.stream_key.empty())
        OPENSSL_cleanse(&info.stream_key[0], info.stream_key.size());
    send(m_business.build_business_req());
    if (!m_work_timers && m_config) {
        m_work_timers = true;
        apply_time_outs(m_config->create_time, m_config->work_heartbeat_time, m_config->work_heartbeat_timeout);
        reset_recv_idle();
        YDC_INFO(p2p, "[{}] <change_timer> to_business:{} {} {}", m_log_prefix, m_config->create_time,
                 m_config->work_heartbeat_time, m_config->work_heartbeat_timeout);
    }
    m_business_started = true;
}

void session_turn::request_more_packet()
{
    YDC_INFO(p2p, "[{}] <request_more_packet> net_status:{}", m_log_prefix, client_status_name(status()));
    if (m_paired && m_business_started)
        send(m_business.build_need_frame_req());
}

void session_turn::send_end(uint32_t conv, const std::string &uuid)
{
    YDC_INFO(p2p, "[{}] <turn_switch_to_stun>, <send_end> net_status:{}, ptcp_id:{}", m_log_prefix,
             client_status_name(status()), conv);
    if (m_paired && m_business_started) {
        send(m_business.build_end_req(uuid, conv));
        m_end_sent = true;
    }
}

int32_t session_turn::send_talk(buffer buf)
{
    if (!m_paired || !m_business_started)
        return -1;
    const int32_t r = m_business.build_frame(buf);
    if (r != 0)
        return r;
    send(std::move(buf));
    return 0;
}

} // namespace yd_cloud
