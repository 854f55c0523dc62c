// The channels of a punched path: one pseudo-TCP conversation per stream,
// the channel messages on it (business request, media frames, end markers,
// business errors, flow control, the relay-to-punched switch) and the
// channel events reported to the manager. Everything runs on the session's
// io context.

#include <exception>

#include <fmt/format.h>

#include "json_util.h"
#include "log.h"
#include "session_p2p_util.h"
#include "session_stun.h"
#include "stream_net.h"

namespace yd_cloud {

namespace {

std::atomic<uint32_t> g_conv_counter{0};

std::mutex g_resolver_mutex;
// Made on first use: the shared library installs its resolver from a static
// initialiser of another file, which may run before this file's globals are
// constructed; a plain global would then be emptied after the install and
// every channel would feed no stream.
channel_stream_resolver &resolver_slot()
{
    static channel_stream_resolver r;
    return r;
}

constexpr size_t k_channel_recv_min_free = 1024;
constexpr size_t k_channel_recv_grow = 4096;

yd_frame channel_end_event(int32_t kind)
{
    yd_frame f;
    f.type = kind;
    return f;
}

// Told to the stream when the frames of the punched path cannot be read (the
// relay's own words name the relay; this path is "p2p" in the stream's
// status texts).
constexpr const char *k_p2p_frames_unreadable = "p2p frames unreadable";

// Counts what became of one media frame of `ch`; -1 once the stream's frames
// have come to nothing for too long.
int32_t count_channel_frame_outcome(stun_channel &ch, bool key_frame, int32_t handled, const std::string &log_prefix)
{
    // Without a stream the frames go nowhere on purpose: nothing to count.
    if (!ch.stream())
        return 0;
    ch.refused_frames = handled != 0 ? ch.refused_frames + 1 : 0;
    // A key frame that was refused, or left the stream waiting for the next
    // one (its picture was not a picture: decrypted with a key that does not
    // fit, or damaged), was not read.
    if (key_frame)
        ch.unread_key_frames = handled != 0 || ch.wait_for_key_frame() ? ch.unread_key_frames + 1 : 0;
    if (ch.unread_key_frames < stun_channel::k_max_unread_key_frames &&
        ch.refused_frames < stun_channel::k_max_refused_frames)
        return 0;
    YDC_ERROR(net, "[{}] <dispatch_msg>, frames_unreadable, key_frames_in_a_row:{}, refused_in_a_row:{}, ptcp_{} {}",
              log_prefix, ch.unread_key_frames, ch.refused_frames, ch.conv_id, ch.tag);
    // The stream is told why it ends; the channel then fails as on any
    // message that ends it.
    ch.post_play_status(k_p2p_frames_unreadable, 4);
    return -1;
}

// The session's names of the conversation events in its own log lines (the
// conversation's short names are for the pseudo-TCP lines).
const char *channel_state_name(yd_ptcp::ptcp_state s)
{
    using yd_ptcp::ptcp_state;
    switch (s) {
    case ptcp_state::INIT:
        return "INIT";
    case ptcp_state::CONNECTING:
        return "CONNECTING";
    case ptcp_state::OPENED:
        return "OPENED";
    case ptcp_state::WRITEABLE:
        return "WRITEABLE";
    case ptcp_state::READABLE:
        return "READABLE";
    case ptcp_state::READWRITE:
        return "READWRITE";
    case ptcp_state::CLOSING:
        return "CLOSING";
    case ptcp_state::CLOSED:
        return "CLOSED";
    default:
        return "UNKNOWN";
    }
}

uint32_t channel_u32le(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

uint32_t next_conv_id()
{
    return ++g_conv_counter;
}

void set_channel_stream_resolver(channel_stream_resolver r)
{
    std::lock_guard<std::mutex> lock(g_resolver_mutex);
    resolver_slot() = std::move(r);
}

static std::shared_ptr<channel_stream> resolve_stream(const std::shared_ptr<void> &ref)
{
    channel_stream_resolver r;
    {
        std::lock_guard<std::mutex> lock(g_resolver_mutex);
        r = resolver_slot();
    }
    return r && ref ? r(ref) : nullptr;
}

std::shared_ptr<channel_stream> resolve_channel_stream(const std::shared_ptr<void> &ref)
{
    return resolve_stream(ref);
}

// ---- opening and closing -----------------------------------------------------------

int32_t session_stun::start_channel(const std::string &msg, const p2p_task &task, const std::string &turn_uuid)
{
    stream_binding b;
    b.stream_handle = const_cast<stream_net *>(task.net);
    b.conn_id = task.conn_id;
    b.net = task.net_ref;
    b.stream = resolve_stream(task.stream_ref);
    try {
        return start_channel(msg, b, turn_uuid.empty() ? std::nullopt : std::optional<std::string>(turn_uuid));
    } catch (const std::exception &e) {
        YDC_ERROR(net, "[{}] <start_channel>, exception:{}", m_log_prefix, e.what());
        return -1;
    }
}

int32_t session_stun::start_channel(const std::string &msg, const stream_binding &binding,
                                    const std::optional<std::string> &switch_uuid)
{
    if (!m_success)
        return -1;
    if (!socket_is_open())
        return -33;
    // A second stream under a conn id in use would be fed the first one's
    // frames: refused before a conversation is made.
    if (m_channels.count(binding.conn_id)) {
        YDC_ERROR(net, "[{}] conn_id:{}, <start_channel> conn_id_in_use, msg:{}", m_log_prefix, binding.conn_id, msg);
        return -1;
    }
    const uint32_t conv = next_conv_id();
    stream_net_info info = binding.net ? binding.net->info() : stream_net_info{};
    if (info.uid.empty() || info.stream_key.empty() || info.stream_encryption.empty()) {
        const p2p_device_info dev = p2p_util::instance().get_device_info(info.did, info.channel);
        info.uid = dev.uid;
        info.stream_key = dev.stream_key;
        info.stream_encryption = dev.stream_encryption;
        if (info.uid.empty() || info.stream_key.empty() || info.stream_encryption.empty())
            YDC_ERROR(net, "[{}] <start_business_in_loop>, uid_or_KI_or_stream_encrypt_is_empty", m_log_prefix);
    }
    stun_channel ch;
    // A stream opened here starts at the device's next key frame; one taken
    // over from the relay goes on where the relay left it.
    ch.set_wait_for_key_frame(true);
    ch.bind_stream(info, binding, fmt::format("{}, {}", m_log_prefix, info.unique_id), switch_uuid);
    ch.conn_id = binding.conn_id;
    ch.conv_id = conv;
    ch.is_switching = switch_uuid.has_value();
    m_channels.emplace(binding.conn_id, std::move(ch));
    if (!m_ptcp || m_ptcp->new_ptcp(conv) != int(conv)) {
        YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{}, <ptcp_io::connect> failed, {}, msg:{}", m_log_prefix,
                  binding.conn_id, conv, info.unique_id, msg);
        m_channels.erase(binding.conn_id);
        return -1;
    }
    m_conversations.emplace(conv, binding.conn_id);
    YDC_INFO(net, "[{}] conn_id:{}, ptcp_{}, <ptcp_io::connect> success, {}, msg:{}", m_log_prefix, binding.conn_id,
             conv, info.unique_id, msg);
    return 0;
}

void session_stun::stop_channel(const std::string &msg, uint32_t conn_id)
{
    close_channel(msg, conn_id);
}

int32_t session_stun::close_channel(const std::string &msg, uint32_t conn_id)
{
    auto it = m_channels.find(conn_id);
    if (it == m_channels.end()) {
        if (log_enabled())
            YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <channel_close_in_loop> map_not_find, msg:{}", m_log_prefix,
                      conn_id, 0, "", msg);
        return -1;
    }
    const uint32_t conv = it->second.conv_id;
    const std::string tag = it->second.tag;
    m_channels.erase(it);
    auto c = m_conversations.find(conv);
    if (c != m_conversations.end() && c->second == conn_id)
        m_conversations.erase(c);
    if (!m_ptcp) {
        YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <channel_close_in_loop> ptcp is null, msg:{}", m_log_prefix,
                  conn_id, conv, tag, msg);
        return -1;
    }
    if (m_ptcp->close_ptcp(conv) == 0) {
        YDC_INFO(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp_io::close_ptcp> success, msg:{}", m_log_prefix, conn_id,
                 conv, tag, msg);
        return 0;
    }
    YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp_io::close_ptcp> failed, msg:{}", m_log_prefix, conn_id, conv,
              tag, msg);
    return -1;
}

std::optional<last_frame_map> session_stun::stop_channels()
{
    m_syn_timer.cancel();
    m_verify_timer.cancel();
    last_frame_map out;
    std::vector<uint32_t> ids;
    for (auto &e : m_channels) {
        ids.push_back(e.first);
        std::optional<resume_info> r;
        if (e.second.first_frame_received())
            r = e.second.resume();
        auto saved = m_resume.find(e.first);
        if (saved != m_resume.end()) {
            if (!r && saved->second.first)
                r = saved->second.second;
            m_resume.erase(saved);
        }
        if (r)
            out[e.first] = {true, *r};
    }
    for (uint32_t id : ids)
        close_channel("call <stop_private>", id);
    if (out.empty())
        return std::nullopt;
    return out;
}

// ---- conversation events -------------------------------------------------------------

stun_channel *session_stun::channel_of_conv(uint32_t conv)
{
    auto c = m_conversations.find(conv);
    if (c == m_conversations.end())
        return nullptr;
    auto it = m_channels.find(c->second);
    return it == m_channels.end() ? nullptr : &it->second;
}

void session_stun::ptcp_notify_cb_type_fun(uint32_t conv, yd_ptcp::ptcp_state state, bool call_by_self)
{
    using yd_ptcp::ptcp_state;
    try {
        const char *name = channel_state_name(state);
        stun_channel *ch = channel_of_conv(conv);
        if (!ch) {
            auto c = m_conversations.find(conv);
            YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, status:{}, <notify_cb_type_fun> map_not_find", m_log_prefix,
                      c == m_conversations.end() ? 0u : c->second, conv, "", name);
            return;
        }
        if (!m_ptcp) {
            YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, ptcp is null", m_log_prefix, ch->conn_id, conv, ch->tag);
            return;
        }
        switch (state) {
        case ptcp_state::INIT:
        case ptcp_state::CONNECTING:
        case ptcp_state::CLOSING:
        case ptcp_state::CLOSED:
            ch->readable = ch->writable = false;
            break;
        case ptcp_state::OPENED:
        case ptcp_state::WRITEABLE:
            ch->writable = true;
            break;
        case ptcp_state::READABLE:
            ch->readable = true;
            break;
        case ptcp_state::READWRITE:
            ch->readable = ch->writable = true;
            break;
        default:
            break;
        }
        const std::string line = fmt::format("[{}] conn_id:{}, ptcp_{} {}, status:{}, r|w:{}|{}, call_by_self:{}",
                                             m_log_prefix, ch->conn_id, conv, ch->tag, name, int(ch->readable),
                                             int(ch->writable), call_by_self);
        if (state == ptcp_state::CLOSING || state == ptcp_state::CLOSED)
            YDC_ERROR(net, "{}", line);
        else
            YDC_DEBUG(net, "{}", line);
        switch (state) {
        case ptcp_state::OPENED:
            on_opened(*ch);
            break;
        case ptcp_state::WRITEABLE:
            ptcp_send_app_data(*ch, true);
            break;
        case ptcp_state::READABLE:
            ptcp_get_app_data(*ch);
            break;
        case ptcp_state::READWRITE:
            if (ptcp_get_app_data(*ch) == 0) {
                // The read may have closed the channel.
                if (stun_channel *again = channel_of_conv(conv))
                    ptcp_send_app_data(*again, true);
            }
            break;
        case ptcp_state::CLOSING:
        case ptcp_state::CLOSED: {
            const uint32_t conn_id = ch->conn_id;
            const std::string tag = ch->tag;
            notify_ptcp_status(conn_id, conv, ch->stream_handle(), pm_fail,
                               state == ptcp_state::CLOSING ? "call because recv ptcp_state::CLOSING"
                                                            : "call because recv ptcp_state::CLOSED");
            if (call_by_self && m_ptcp) {
                if (m_ptcp->close_ptcp(conv) == 0)
                    YDC_INFO(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp_io::close_ptcp> call_by_self success",
                             m_log_prefix, conn_id, conv, tag);
                else
                    YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp_io::close_ptcp> call_by_self failed",
                              m_log_prefix, conn_id, conv, tag);
            }
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        YDC_ERROR(net, "[{}] <notify_cb_type_fun>, ptcp_{}, exception:{}", m_log_prefix, conv, e.what());
    }
}

void session_stun::fail_from_self(stun_channel &ch)
{
    ptcp_notify_cb_type_fun(ch.conv_id, yd_ptcp::ptcp_state::CLOSING, true);
}

void session_stun::on_opened(stun_channel &ch)
{
    const uint32_t conn_id = ch.conn_id, conv = ch.conv_id;
    void *handle = ch.stream_handle();
    if (notify_ptcp_status(conn_id, conv, handle, pm_success, "call because recv ptcp_state::OPENED") != 0) {
        notify_ptcp_status(conn_id, conv, handle, pm_fail, "because notify ptcp_state::OPENED return failed");
        return;
    }
    stun_channel *c = channel_of_conv(conv);
    if (!c)
        return;
    c->tag = c->request().unique_id;
    buffer first = c->is_switching ? c->build_switch_req() : c->build_business_req();
    if (first.readable() != 0)
        c->send_queue.push_back(std::move(first));
    if (ptcp_send_app_data(*c, true) != 0)
        return;
    if (!m_business && m_config) {
        m_business = true;
        set_time_out(m_config->create_time, m_config->heartbeat_time, m_config->work_heartbeat_timeout);
        YDC_INFO(net, "[{}] <change_timer> to_business:{} {} {}", m_log_prefix, m_config->create_time,
                 m_config->heartbeat_time, m_config->work_heartbeat_timeout);
    }
    if (stun_channel *again = channel_of_conv(conv)) {
        YDC_INFO(net, "[{}] ptcp_{}, send_first_msg_success", m_log_prefix, conv);
        again->first_msg_sent = true;
    }
}

// ---- sending -----------------------------------------------------------------------------

int32_t session_stun::ptcp_send(stun_channel &ch, buffer &&buf)
{
    if (!m_ptcp) {
        YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <channel_send_in_loop> ptcp is null", m_log_prefix, ch.conn_id,
                  ch.conv_id, ch.tag);
        return -1;
    }
    ch.send_queue.push_back(std::move(buf));
    return ptcp_send_app_data(ch, false);
}

int32_t session_stun::ptcp_send_app_data(stun_channel &ch, bool restart)
{
    if (restart)
        ch.current_done = true;
    if (!ch.current_done || ch.send_queue.empty() || !ch.writable || !m_ptcp)
        return 0;
    ch.writable = false;
    ch.current = std::move(ch.send_queue.front());
    ch.send_queue.pop_front();
    ch.current_done = false;
    const size_t size = ch.current.readable();
    const uint32_t conn_id = ch.conn_id, conv = ch.conv_id;
    const std::string tag = ch.tag;
    // The conversation keeps its own copy of what it cannot take at once.
    const int ret = m_ptcp->send(conv, ch.current.read_ptr(), int(size));
    if (ret < 0) {
        YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp::send> return < 0", m_log_prefix, conn_id, conv, tag);
        if (stun_channel *c = channel_of_conv(conv))
            fail_from_self(*c);
        return -1;
    }
    YDC_DEBUG(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp::send>, size:{}, ret:{}", m_log_prefix, conn_id, conv, tag,
              size, ret);
    return 0;
}

int32_t session_stun::send_talk(uint32_t conn_id, buffer &buf)
{
    auto it = m_channels.find(conn_id);
    if (it == m_channels.end() || !m_success || !it->second.first_msg_sent)
        return -1;
    const int32_t r = it->second.build_frame(buf);
    if (r != 0)
        return r;
    return ptcp_send(it->second, std::move(buf));
}

bool session_stun::channel_open(uint32_t conn_id) const
{
    return m_channels.count(conn_id) != 0;
}

// ---- receiving -----------------------------------------------------------------------------

int32_t session_stun::ptcp_get_app_data(stun_channel &ch)
{
    if (!ch.readable || !m_ptcp)
        return 0;
    ch.readable = false;
    const uint32_t conv = ch.conv_id;
    int r;
    do {
        if (ch.recv.writable() < k_channel_recv_min_free && ch.recv.reserve(k_channel_recv_grow) != 0) {
            r = -1;
            break;
        }
        r = m_ptcp->get_data(conv, ch.recv.write_ptr(), uint32_t(std::min<size_t>(ch.recv.writable(), 1u << 30)));
        if (r > 0)
            ch.recv.write_pos += uint64_t(r);
    } while (r > 0);
    if (r == 0) {
        YDC_DEBUG(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp::get_data>, size:{}", m_log_prefix, ch.conn_id, conv,
                  ch.tag, ch.recv.readable());
        const int32_t n = notify_ptcp_data(ch);
        if (n != 0) {
            if (stun_channel *c = channel_of_conv(conv)) {
                YDC_INFO(net, "[{}] conn_id:{}, ptcp_{} {}, <notify_data> failed:{}", m_log_prefix, c->conn_id, conv,
                         c->tag, n);
                fail_from_self(*c);
            }
        }
        return n;
    }
    YDC_ERROR(net, "[{}] conn_id:{}, ptcp_{} {}, <ptcp::get_data> return < 0", m_log_prefix, ch.conn_id, conv, ch.tag);
    fail_from_self(ch);
    return -1;
}

int32_t cut_channel_msgs(buffer &recv, const std::function<int32_t(const uint8_t *, size_t)> &take)
{
    while (recv.readable() >= channel_msg_header) {
        const uint8_t *p = recv.read_ptr();
        const uint64_t whole = uint64_t(channel_u32le(p + 1)) + channel_msg_header;
        if (whole >= k_channel_msg_limit)
            return -28;
        if (recv.readable() < whole)
            return 0;
        const int32_t r = take(p, size_t(whole));
        if (r == k_channel_gone)
            return 0; // `recv` went with its channel
        if (r != 0)
            return r;
        recv.read_pos += whole;
        if (recv.readable() == 0)
            recv.read_pos = recv.write_pos = 0;
    }
    return 0;
}

int32_t session_stun::notify_ptcp_data(stun_channel &ch)
{
    const uint32_t conv = ch.conv_id;
    return cut_channel_msgs(ch.recv, [&](const uint8_t *p, size_t whole) -> int32_t {
        int32_t r = 0;
        if (ch.is_switching && p[0] != channel_msg_type::change_ack) {
            buffer copy;
            if (copy.append(p, whole) == 0)
                ch.switch_cache.push_back(std::move(copy));
        } else {
            r = dispatch_msg(p, whole, ch);
        }
        if (r != 0) {
            YDC_ERROR(net, "[{}] <unpacker> err, ret:{}, is_switching:{}", m_log_prefix, r, ch.is_switching);
            return r;
        }
        // A handler may have removed the channel (a failed notification).
        return channel_of_conv(conv) == &ch ? 0 : k_channel_gone;
    });
}

int32_t session_stun::dispatch_msg(const uint8_t *msg, size_t size, stun_channel &ch)
{
    const uint8_t type = msg[0];
    const size_t body = size - channel_msg_header;
    switch (type) {
    case channel_msg_type::packet_end:
        YDC_INFO(net, "[{}] <dispatch_msg> recv_packet_end, frame_count:{}, ptcp_{} {}", m_log_prefix,
                 m_frame_counter, ch.conv_id, ch.tag);
        if (ch.stream())
            ch.stream()->push_frame(channel_end_event(batch_done));
        m_frame_counter = 0;
        return 0;
    case channel_msg_type::file_end: {
        YDC_INFO(net, "[{}] <dispatch_msg> recv_total_file_end, ptcp_{} {}", m_log_prefix, ch.conv_id, ch.tag);
        auto stream = ch.stream();
        const int32_t r = notify_ptcp_status(ch.conn_id, ch.conv_id, ch.stream_handle(), pm_all_end,
                                             "<dispatch_msg> recv_total_file_end");
        if (r == 0 && stream)
            stream->push_frame(channel_end_event(end_of_data));
        return r;
    }
    case channel_msg_type::frame_a:
    case channel_msg_type::frame_b:
    case channel_msg_type::frame: {
        if (body == 0) {
            // A bad frame is dropped; the stream goes on with the next one,
            // up to a bound.
            YDC_ERROR(net, "[{}] <dispatch_msg> empty_frame, ret:{}, ptcp_{} {}", m_log_prefix, -36, ch.conv_id,
                      ch.tag);
            return count_channel_frame_outcome(ch, false, -1, m_log_prefix);
        }
        const int32_t r = ch.handle_frame(msg + channel_msg_header, body);
        ++m_frame_counter;
        if (r != 0)
            YDC_WARN(net, "[{}] <dispatch_msg> frame_dropped, ret:{}, ptcp_{} {}", m_log_prefix, r, ch.conv_id,
                     ch.tag);
        const uint8_t mark = body > yd_frame_header::off_frame_type
                                 ? msg[channel_msg_header + yd_frame_header::off_frame_type]
                                 : 0;
        return count_channel_frame_outcome(ch, mark == 'I' || mark == 'J' || mark == 'K', r, m_log_prefix);
    }
    case channel_msg_type::business_error: {
        const std::string text = session_p2p_util::get_business_ret(msg, size);
        ch.business_error = text;
        YDC_INFO(net, "[{}] <dispatch_msg>, recv_business_error:{}, ptcp_{} {}", m_log_prefix, text, ch.conv_id,
                 ch.tag);
        ch.post_play_status(text, 4);
        return -46;
    }
    case channel_msg_type::change_ack: {
        if (ch.change_ack) {
            YDC_WARN(net, "[{}] <dispatch_msg> recv_change_ack_again, ptcp_{} {}", m_log_prefix, ch.conv_id, ch.tag);
            return 0;
        }
        ch.change_ack = true;
        YDC_INFO(net, "[{}] <dispatch_msg> recv_change_ack, ptcp_{} {}", m_log_prefix, ch.conv_id, ch.tag);
        const int32_t r = notify_ptcp_status(ch.conn_id, ch.conv_id, ch.stream_handle(), pm_change_ack,
                                             "recv_change_ack");
        if (r != 0)
            YDC_WARN(net, "[{}] <dispatch_msg> recv_change_ack, but_notify_ptcp_status_failed, ret:{}", m_log_prefix,
                     r);
        return r;
    }
    default:
        YDC_LOG(net, trace, "[{}] <dispatch_msg>, recv_unknown_type:{}", m_log_prefix, int(type));
        return -26;
    }
}

// ---- channel events to the manager ------------------------------------------------------

int32_t session_stun::notify_ptcp_status(uint32_t conn_id, uint32_t conv, void *handle, int32_t kind,
                                         const std::string &msg)
{
    if (!socket_is_open())
        return -33;
    auto mng = m_mng.lock();
    if (!mng)
        return -1;
    std::optional<resume_info> resume;
    if (kind == pm_fail) {
        auto it = m_channels.find(conn_id);
        if (it != m_channels.end()) {
            if (!it->second.business_error.empty())
                kind = pm_business_error;
            if (it->second.first_frame_received()) {
                resume = it->second.resume();
                m_resume.emplace(conn_id, std::make_pair(true, *resume));
            }
            m_channels.erase(it);
            auto c = m_conversations.find(conv);
            if (c != m_conversations.end() && c->second == conn_id)
                m_conversations.erase(c);
        }
        if (m_channels.empty() && m_business && m_config) {
            m_business = false;
            set_time_out(m_config->create_time, m_config->heartbeat_time, m_config->client_heartbeat_timeout);
            YDC_INFO(net, "[{}] <change_timer> to_free:{} {} {}", m_log_prefix, m_config->create_time,
                     m_config->heartbeat_time, m_config->client_heartbeat_timeout);
        }
    }
    return mng->notify_channel_status(msg, kind, handle, conn_id, conv, resume);
}

// ---- flow control and the switch ------------------------------------------------------------

void session_stun::request_more_packet(uint32_t conn_id)
{
    YDC_INFO(net, "[{}] conn_id:{}, <request_more_packet> net_status:{}", m_log_prefix, conn_id,
             client_status_name(status()));
    auto it = m_channels.find(conn_id);
    if (it == m_channels.end() || !m_success || !it->second.first_msg_sent)
        return;
    buffer more = it->second.build_need_frame_req();
    if (more.readable() != 0)
        ptcp_send(it->second, std::move(more));
}

void session_stun::stop_cache_msg(uint32_t conn_id)
{
    YDC_INFO(net, "[{}] conn_id:{}, <turn_switch_to_stun>, <stop_cache_msg> begin", m_log_prefix, conn_id);
    auto it = m_channels.find(conn_id);
    if (it == m_channels.end() || !m_success || !it->second.first_msg_sent)
        return;
    stun_channel &ch = it->second;
    const uint32_t conv = ch.conv_id;
    ch.is_switching = false;
    std::deque<buffer> cache;
    cache.swap(ch.switch_cache);
    bool had_err = false;
    uint32_t frames = 0, other = 0;
    uint64_t size = 0;
    for (auto &m : cache) {
        if (channel_of_conv(conv) != &ch)
            break; // a cached message ended the channel
        const uint8_t type = m.read_ptr()[0];
        if (type >= channel_msg_type::frame_a && type <= channel_msg_type::frame)
            ++frames;
        else
            ++other;
        size += m.readable();
        if (dispatch_msg(m.read_ptr(), m.readable(), ch) != 0) {
            had_err = true;
            break;
        }
    }
    YDC_INFO(net, "[{}] conn_id:{}, <turn_switch_to_stun>, <stop_cache_msg> end, had_err:{}, frame:{}, other:{}, size:{}",
             m_log_prefix, conn_id, had_err, frames, other, size);
    // A cached message that fails ends the channel as it would have on
    // arrival: the manager learns of it (a business error as one) and the
    // stream does not wait for data that will not come.
    if (had_err)
        if (stun_channel *c = channel_of_conv(conv))
            fail_from_self(*c);
}

} // namespace yd_cloud
