#include "session_p2p_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include <openssl/crypto.h>

#include "client_mng_iot.h"
#include "global_config.h"
#include "gzip_body.h"
#include "json_util.h"
#include "log.h"

namespace yd_cloud {

namespace {

constexpr int64_t k_units_per_s = 10000000;

uint32_t u32_of(const Json::Value &obj, const char *key)
{
    return ydjson::int_or<uint32_t>(ydjson::at(obj, key), 0);
}

// The reply's value of `key`, or `fallback` where it is absent, unreadable
// or 0.
uint32_t u32_or_default(const Json::Value &obj, const char *key, uint32_t fallback)
{
    const uint32_t v = u32_of(obj, key);
    return v != 0 ? v : fallback;
}

// The pairing time of the reply, or the default where the reply names none
// that could pair anything (see k_max_create_time_ms).
uint32_t create_time_of(const std::string &log_prefix, const Json::Value &obj)
{
    const Json::Value *v = ydjson::present(obj, "create_time");
    uint32_t ms = 0;
    if (v && ydjson::to_int<uint32_t>(*v, ms, 1, k_max_create_time_ms))
        return ms;
    YDC_WARN(net, "[{}] <init_iot_config>, create_time_{}_kept_{}", log_prefix, v ? ydjson::describe(*v) : "absent",
             k_default_create_time_ms);
    return k_default_create_time_ms;
}

std::string string_of(const Json::Value &obj, const char *key)
{
    return json_text(ydjson::at(obj, key));
}

void wipe_text(std::string &s)
{
    if (!s.empty())
        OPENSSL_cleanse(&s[0], s.size());
    s.clear();
}

// Appends {ip, port, time} of each usable element (an address and a port
// whose low 16 bits are not 0).
void read_servers(const Json::Value &list, bool with_time, std::vector<p2p_server_entry> *out)
{
    if (!list.isArray())
        return;
    for (const auto &el : list) {
        p2p_server_entry e;
        e.ip = string_of(el, "ip");
        e.port = u32_of(el, "port");
        e.time = with_time ? u32_of(el, "time") : 0;
        if (!e.ip.empty() && (e.port & 0xFFFF) != 0)
            out->push_back(e);
    }
}

std::vector<int32_t> numbers_of(const Json::Value &names, int (global_config::*lookup)(const std::string &) const)
{
    std::vector<int32_t> out;
    if (!names.isArray())
        return out;
    for (const auto &n : names) {
        const int v = (global_config::instance().*lookup)(json_text(n));
        if (v > 0)
            out.push_back(v);
    }
    return out;
}

std::string dids_text(const std::vector<std::string> &dids)
{
    std::string s;
    for (const auto &d : dids)
        s += d + " ";
    return s;
}

} // namespace

// ---- settings --------------------------------------------------------------

bool p2p_stun_config::init_iot_config(const std::string &log_prefix, const Json::Value &reply)
{
    if (!reply.isObject() || !reply.isMember("server_list")) {
        YDC_ERROR(net, "[{}] <init_stun_info>, but_had_no_server_list_object", log_prefix);
        return false;
    }
    read_servers(reply["server_list"], false, &server_list);
    if (server_list.empty()) {
        YDC_ERROR(net, "[{}] <init_stun_info>, but_server_list_is_empty", log_prefix);
        return false;
    }
    const Json::Value &rt = reply["retransmit"];
    if (rt.isArray())
        for (const auto &v : rt) {
            const uint32_t ms = ydjson::int_or<uint32_t>(v, 0);
            if (ms != 0)
                retransmit.push_back(ms);
        }
    if (retransmit.empty())
        retransmit.push_back(50);
    mtu_size = u32_of(reply, "mtu_size");
    create_time = create_time_of(log_prefix, reply);
    pair_timeout = u32_of(reply, "pair_timeout");
    heartbeat_time = u32_of(reply, "heartbeat_time");
    dev_heartbeat_timeout = u32_of(reply, "dev_heartbeat_timeout");
    client_heartbeat_timeout = u32_of(reply, "client_heartbeat_timeout");
    work_heartbeat_timeout = u32_of(reply, "work_heartbeat_timeout");
    send_packet_us = u32_of(reply, "send_packet_us");
    times_per_ip = u32_of(reply, "times_per_ip");
    socket_number = u32_of(reply, "socket_number");
    report_log = ydjson::flag_or(reply["report_log"], false);
    max_punch_same = u32_of(reply, "max_punch_same");
    uuid = string_of(reply, "uuid");
    random = ydjson::int_or<uint64_t>(reply["random"], 0);
    if (reply.isMember("max_stream_per_stun"))
        max_stream_per_stun = u32_of(reply, "max_stream_per_stun");
    const bool limits = reply.isMember("easy_punch_count_same_time") && reply.isMember("batch_punch_interval_time");
    if (limits) {
        easy_punch_count_same_time = u32_of(reply, "easy_punch_count_same_time");
        batch_punch_interval_time = u32_of(reply, "batch_punch_interval_time");
    }
    if (reply.isMember("recv_buf_per_stream"))
        recv_buf_per_stream = u32_of(reply, "recv_buf_per_stream");
    if (times_per_ip > k_max_times_per_ip) {
        YDC_WARN(net, "[{}] <init_stun_info>, set_times_per_ip_from_{}_to_{}", log_prefix, times_per_ip,
                 k_max_times_per_ip);
        times_per_ip = k_max_times_per_ip;
    }
    if (socket_number > k_max_socket_number) {
        YDC_WARN(net, "[{}] <init_stun_info>, set_socket_number_from_{}_to_{}", log_prefix, socket_number,
                 k_max_socket_number);
        socket_number = k_max_socket_number;
    }
    const uint32_t max_fd = uint32_t(global_config::instance().max_fd_number);
    if (max_fd < socket_number) {
        YDC_WARN(net, "[{}] <init_stun_info>, set_max_fd_from_{}_to_{}", log_prefix, socket_number, max_fd);
        socket_number = max_fd;
    }
    if (limits)
        p2p_util::instance().apply_punch_limits(easy_punch_count_same_time, batch_punch_interval_time);
    return true;
}

bool p2p_turn_config::init_iot_config(const std::string &log_prefix, const Json::Value &reply)
{
    if (!reply.isObject() || !reply.isMember("server_list")) {
        YDC_ERROR(net, "[{}] <init_turn_info>, but_had_no_server_list_object", log_prefix);
        return false;
    }
    read_servers(reply["server_list"], true, &server_list);
    if (server_list.empty()) {
        YDC_ERROR(net, "[{}] <init_turn_info>, but_server_list_is_empty", log_prefix);
        return false;
    }
    create_time = create_time_of(log_prefix, reply);
    // A heartbeat value the reply leaves out (or gives as 0) keeps the
    // record's default: the pair request tells the relay these time-outs, and
    // a 0 there is no time-out the session itself would keep.
    const p2p_turn_config defaults;
    free_heartbeat_time = u32_or_default(reply, "free_heartbeat_time", defaults.free_heartbeat_time);
    free_heartbeat_timeout = u32_or_default(reply, "free_heartbeat_timeout", defaults.free_heartbeat_timeout);
    work_heartbeat_time = u32_or_default(reply, "work_heartbeat_time", defaults.work_heartbeat_time);
    work_heartbeat_timeout = u32_or_default(reply, "work_heartbeat_timeout", defaults.work_heartbeat_timeout);
    report_log = ydjson::flag_or(reply["report_log"], false);
    uuid = string_of(reply, "uuid");
    random = ydjson::int_or<uint64_t>(reply["random"], 0);
    id = string_of(reply, "id");
    return true;
}

complex_stun_time_holder &complex_stun_time_holder::instance()
{
    static complex_stun_time_holder h;
    return h;
}

int64_t complex_stun_time_holder::get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_time;
}

void complex_stun_time_holder::set(int64_t t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_time = t;
}

void complex_stun_time_holder::save_now()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now_s = clock::instance()->system_s();
    m_time = now_s * k_units_per_s;
    Json::Value root(Json::objectValue);
    root["complex_stun_time"] = Json::Int64(m_time / k_units_per_s);
    const std::string text = write_json(root);
    const std::string dir = global_config::instance().cache_directory;
    if (text.empty() || dir.empty())
        return;
    // Written beside and renamed over, so a crash mid-write leaves the old
    // time rather than an empty file.
    const std::string path = dir + "/cache_config.txt";
    const std::string tmp = path + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out.write(text.data(), std::streamsize(text.size()));
        if (!out)
            return;
    }
    std::rename(tmp.c_str(), path.c_str());
}

// ---- device data -------------------------------------------------------------

void p2p_device_entry::wipe()
{
    wipe_text(stream_key);
}

std::string decode_key_base64(const std::string &text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    // Sized once up front: a string grown byte by byte would leave copies of
    // the key in the buffers it gives up, where no wipe reaches them.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t n = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            break;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[n++] = char((acc >> bits) & 0xFF);
        }
    }
    OPENSSL_cleanse(&acc, sizeof acc);
    out.resize(n); // shrinking keeps the buffer
    return out;
}

bool channel_index(const std::string &text, uint32_t *out)
{
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    uint64_t n = 0;
    for (size_t i = start; i < text.size(); ++i) {
        n = n * 10 + uint64_t(text[i] - '0');
        if (n > 0xFFFFFFFFull)
            return false;
    }
    *out = uint32_t(n) - 1u;
    return true;
}

std::map<int32_t, int32_t> build_speed_playback(const Json::Value &groups)
{
    std::map<int32_t, int32_t> m;
    const auto &cfg = global_config::instance();
    int32_t ngroups = 0;
    if (groups.isArray()) {
        ngroups = int32_t(groups.size());
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
            const Json::Value &g = groups[i];
            if (!g.isArray())
                continue;
            for (const auto &name : g) {
                const std::string n = json_text(name);
                if (n.empty())
                    continue;
                const int mode = cfg.play_mode(n);
                if (mode > 0 && !m.count(mode))
                    m[mode] = 11 + int32_t(i);
            }
        }
    }
    if (!m.count(1))
        m[1] = 11 + ngroups;
    for (int mode = 8; mode <= 11; ++mode)
        if (!m.count(mode))
            m[mode] = m[mode == 8 ? 1 : mode - 1];
    const int32_t normal = m[1];
    for (auto &e : m)
        if (e.second == normal)
            e.second = 1;
    if (!m.count(12) && !m.count(13) && !m.count(14)) {
        for (int mode = 12; mode <= 16; ++mode)
            m[mode] = 0;
    } else {
        if (!m.count(12))
            m[12] = m.count(13) ? m[13] : m[14];
        for (int mode = 13; mode <= 16; ++mode)
            if (!m.count(mode))
                m[mode] = m[mode - 1];
    }
    return m;
}

// ---- the registry --------------------------------------------------------------

namespace {
// Hands the IoT clients' subscription results to the registry.
class registry_observer : public iot_observer {
public:
    void handle_iot_status(const std::shared_ptr<client_mng_iot> &mng, const iot_push &push,
                           const std::string &uid) override
    {
        p2p_util::instance().handle_iot_status(mng, &push, uid);
    }
    void handle_iot_closed(const std::shared_ptr<client_mng_iot> &mng, const std::string &reason) override
    {
        p2p_util::instance().handle_iot_closed(mng, reason);
    }
    void handle_iot_offline(const std::shared_ptr<client_mng_iot> &mng, const std::string &reason) override
    {
        p2p_util::instance().handle_iot_offline(mng, reason);
    }
    std::vector<int> device_encodings(const std::string &did) override
    {
        return p2p_util::instance().device_encodings(did);
    }
};
} // namespace

p2p_util &p2p_util::instance()
{
    static p2p_util r;
    return r;
}

p2p_util::p2p_util()
{
    m_log_prefix = fmt::format("this:{}, did:{}, type:{}", static_cast<const void *>(this), "empty", "p2p_util");
}

void p2p_util::set_session_factory(session_factory f)
{
    registry_lock lock(*this);
    m_factory = std::move(f);
}

std::shared_ptr<session_p2p> p2p_util::make_session(const std::string &did)
{
    auto s = m_factory ? m_factory(*m_ctx, did) : std::make_shared<session_p2p>(*m_ctx, did);
    m_sessions[did] = s;
    return s;
}

void p2p_util::start(io_context &ctx)
{
    {
        registry_lock lock(*this);
        m_running = true;
        m_ctx = &ctx;
        if (m_timer)
            m_timer->cancel();
        m_timer = std::make_shared<timer>(ctx);
        arm_timer();
    }
    set_iot_observer(std::make_shared<registry_observer>());
    YDC_INFO(none, "[{}] <start>", m_log_prefix);
}

void p2p_util::arm_timer()
{
    std::weak_ptr<timer> armed = m_timer;
    m_timer->expires_after(std::chrono::milliseconds(1000));
    m_timer->async_wait([this, armed](const boost::system::error_code &ec) { on_timer(ec, armed); });
}

void p2p_util::stop()
{
    YDC_INFO(none, "[{}] <stop>", m_log_prefix);
    registry_lock lock(*this);
    if (m_timer)
        m_timer->cancel();
    m_running = false;
}

void p2p_util::clear()
{
    stop();
    std::map<std::string, std::shared_ptr<session_p2p>> sessions;
    {
        registry_lock lock(*this);
        for (auto &d : m_devices)
            d.second.wipe();
        m_devices.clear();
        m_iot_clients.clear();
        sessions.swap(m_sessions);
        m_easy = pool{32, 32, {}, {}};
        m_complex = pool{1, 1, {}, {}};
        m_complex_stun_interval = 60;
        m_complex_stun_queue.clear();
        m_complex_stun_queued_ids.clear();
        m_timer.reset();
        m_tick = 0;
    }
    // The task managers go outside the mutex: their destructors may call
    // back (a STUN manager gives its slot back).
    sessions.clear();
}

bool p2p_util::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void p2p_util::on_timer(const boost::system::error_code &ec, std::weak_ptr<timer> armed)
{
    registry_lock lock(*this);
    // A timer replaced by a later start, a cancel or a stop ends this chain.
    if (ec || !m_running || armed.lock() != m_timer)
        return;
    ++m_tick;
    auto &holder = complex_stun_time_holder::instance();
    const int64_t now = clock::instance()->system_s() * k_units_per_s;
    const int64_t last = holder.get();
    if (last < now && uint64_t((now - last) / k_units_per_s) >= m_complex_stun_interval) {
        while (!m_complex_stun_queue.empty()) {
            auto entry = m_complex_stun_queue.front();
            m_complex_stun_queue.pop_front();
            m_complex_stun_queued_ids.erase(entry.first);
            int32_t ret = -1;
            if (auto s = entry.second.lock())
                if (s->serial() == entry.first)
                    ret = s->notify_complex_stun(m_tick);
            if (ret == 0) {
                holder.save_now();
                break;
            }
        }
    }
    for (auto &s : m_sessions)
        s.second->handle_timer(m_tick);
    arm_timer();
}

void p2p_util::add_complex_stun(uint32_t serial, const std::shared_ptr<session_p2p> &session)
{
    if (!m_running || m_complex_stun_queued_ids.count(serial))
        return;
    m_complex_stun_queued_ids.insert(serial);
    m_complex_stun_queue.emplace_back(serial, session);
}

void p2p_util::dispatch(pool &p)
{
    while (p.free_slots > 0 && !p.waiting.empty()) {
        punch_start e = std::move(p.waiting.front());
        p.waiting.pop_front();
        p.running_ids.insert(e.serial);
        --p.free_slots;
        const int32_t ret = e.start ? e.start() : -1;
        if (ret != 0) {
            p.running_ids.erase(e.serial);
            ++p.free_slots;
        }
    }
}

void p2p_util::add_punch_start(punch_start entry, bool easy)
{
    registry_lock lock(*this);
    if (!m_running)
        return;
    pool &p = easy ? m_easy : m_complex;
    p.waiting.push_back(std::move(entry));
    dispatch(p);
}

void p2p_util::release_punch_slot(uint32_t serial, bool easy)
{
    // A manager let go while this thread holds the registry (a device going
    // offline mid-punch drops the last reference inside a push handler) gives
    // its slot back through its destructor: taking the mutex again there
    // would deadlock, so the holder frees the slot before it unlocks.
    if (m_holder.load() == std::this_thread::get_id()) {
        m_deferred_slots.emplace_back(serial, easy);
        return;
    }
    registry_lock lock(*this);
    free_slot(serial, easy);
}

void p2p_util::free_slot(uint32_t serial, bool easy)
{
    if (!m_running)
        return;
    pool &p = easy ? m_easy : m_complex;
    if (p.running_ids.erase(serial))
        p.recount();
    dispatch(p);
}

p2p_util::registry_lock::registry_lock(p2p_util &r) : m_r(r)
{
    m_r.m_mutex.lock();
    m_r.m_holder.store(std::this_thread::get_id());
}

p2p_util::registry_lock::~registry_lock()
{
    // A slot freed here may start a waiting punch whose failure lets another
    // manager go: drain until nothing is left.
    while (!m_r.m_deferred_slots.empty()) {
        const auto slot = m_r.m_deferred_slots.front();
        m_r.m_deferred_slots.pop_front();
        m_r.free_slot(slot.first, slot.second);
    }
    m_r.m_holder.store(std::thread::id());
    m_r.m_mutex.unlock();
}

void p2p_util::apply_punch_limits(uint32_t easy_slots, uint32_t complex_interval_s)
{
    registry_lock lock(*this);
    if (!m_running)
        return;
    // The limit counts every easy punch at once, and a reply always comes
    // while punches hold slots (its own manager's among them): taken as the
    // free count, each reply would let one more punch start and each release
    // lift the count past the limit.
    m_easy.limit = int32_t(std::min<uint32_t>(easy_slots, INT32_MAX));
    m_easy.recount();
    m_complex_stun_interval = complex_interval_s;
    dispatch(m_easy);
}

void p2p_util::pool::recount()
{
    const int64_t left = int64_t(limit) - int64_t(running_ids.size());
    free_slots = int32_t(std::max<int64_t>(left, 0));
}

void p2p_util::add_iot_client(const std::shared_ptr<client_mng_iot> &iot)
{
    for (const auto &w : m_iot_clients)
        if (w.lock() == iot)
            return;
    m_iot_clients.push_back(iot);
}

int32_t p2p_util::handle_iot_status(const std::shared_ptr<client_mng_iot> &iot, const iot_push *result,
                                    const std::string &uid)
{
    if (!result) {
        YDC_WARN(none, "[{}] <handle_iot_status>, info_is_null", m_log_prefix);
        return -1;
    }
    std::string msg, ret;
    bool gzipped = false;
    if (!result->head.empty()) {
        Json::Value head;
        if (!parse_json(result->head.data(), result->head.size(), &head))
            return -4;
        msg = string_of(head, "msg");
        ret = string_of(head, "ret");
        gzipped = string_of(head, "Content-Encoding") == "gzip";
    }
    Json::Value body;
    if (!result->body.empty()) {
        std::string inflated;
        const std::string *text = &result->body;
        if (gzipped) {
            inflated = gunzip_body(result->body.data(), result->body.size());
            text = &inflated;
        }
        if (!parse_json(text->data(), text->size(), &body))
            return -5;
    }
    if (ret != "ok")
        return 0;
    if (msg == "/usr/sub_dev_state")
        return handle_dev_state(iot, body);
    if (msg == "/usr/sub_usr_info")
        return handle_usr_info(iot, body, uid);
    return 0;
}

int32_t p2p_util::handle_dev_state(const std::shared_ptr<client_mng_iot> &iot, const Json::Value &body)
{
    std::map<std::string, int32_t> states;
    if (body.isArray())
        for (const auto &el : body)
            if (el.isObject() && el["did"].isString())
                states[el["did"].asString()] = ydjson::flag_or(el["online"], false) ? 1 : 0;
    if (states.empty())
        return 0;
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <handle_iot_status>, <sub_dev_state> begin", m_log_prefix);
    if (m_running) {
        if (iot)
            add_iot_client(iot);
        std::vector<std::string> went_offline, came_online;
        for (const auto &s : states) {
            auto it = m_devices.find(s.first);
            if (it == m_devices.end())
                continue;
            if (s.second == 1 && it->second.online == 0) {
                it->second.online = 1;
                came_online.push_back(s.first);
            } else if (s.second == 0 && it->second.online == 1) {
                it->second.online = 0;
                went_offline.push_back(s.first);
            }
        }
        if (!went_offline.empty()) {
            YDC_INFO(none, "[{}] <handle_iot_status>, online_to_offline_dids:{}", m_log_prefix,
                     dids_text(went_offline));
            for (const auto &did : went_offline) {
                auto s = m_sessions.find(did);
                if (s != m_sessions.end())
                    s->second->process_dids_offline(by_did_offline);
            }
        }
        if (!came_online.empty()) {
            YDC_INFO(none, "[{}] <handle_iot_status>, offline_to_online_dids:{}", m_log_prefix,
                     dids_text(came_online));
            for (const auto &did : came_online) {
                auto s = m_sessions.find(did);
                std::shared_ptr<session_p2p> session = s != m_sessions.end() ? s->second : make_session(did);
                auto d = m_devices.find(did);
                if (d != m_devices.end()) {
                    session->set_iot(d->second.iot_context, d->second.iot);
                    session->process_dids_online();
                }
            }
        }
    }
    YDC_INFO(none, "[{}] <handle_iot_status>, <sub_dev_state> end", m_log_prefix);
    return 0;
}

int32_t p2p_util::handle_usr_info(const std::shared_ptr<client_mng_iot> &iot, const Json::Value &body,
                                  const std::string &uid)
{
    const Json::Value &devs = ydjson::at(body, "devs");
    if (!devs.isArray())
        return 0;
    std::map<std::string, p2p_device_entry> fresh;
    std::vector<std::string> order;
    for (const auto &el : devs) {
        const std::string did = string_of(el, "did");
        const std::string cloud_id = string_of(el, "cloud_id");
        std::string ki = string_of(el, "KI");
        const Json::Value &dev_info = ydjson::at(el, "dev_info");
        if (did.empty() || cloud_id.empty() || ki.empty() || !dev_info.isObject() ||
            !dev_info.isMember("device_info") || !dev_info.isMember("channel_info")) {
            wipe_text(ki);
            continue;
        }
        p2p_device_entry e;
        e.stream_key = decode_key_base64(ki);
        wipe_text(ki);
        const Json::Value &di = dev_info["device_info"];
        if (di.isObject() && di.isMember("speed_playback"))
            e.speed_playback = build_speed_playback(di["speed_playback"]);
        if (di.isObject() && di.isMember("stream_encryption"))
            e.stream_encryption = numbers_of(di["stream_encryption"], &global_config::cipher);
        const Json::Value &channels = dev_info["channel_info"];
        if (channels.isArray())
            for (const auto &ch : channels) {
                if (!ch.isObject() || !ch.isMember("channel") || !ch.isMember("stream_encryption"))
                    continue;
                uint32_t index = 0;
                if (!channel_index(json_text(ch["channel"]), &index))
                    continue;
                auto list = numbers_of(ch["stream_encryption"], &global_config::cipher);
                if (!list.empty() && !e.channel_ciphers.count(index))
                    e.channel_ciphers[index] = std::move(list);
            }
        if (di.isObject() && di.isMember("Content-Encoding"))
            e.content_encoding = numbers_of(di["Content-Encoding"], &global_config::encoding);
        e.name = string_of(el, "name");
        e.cloud_id = cloud_id;
        e.did = did;
        e.uid = uid;
        e.iot_context = iot.get();
        e.iot = iot;
        e.online = 0;
        if (fresh.count(did)) {
            e.wipe();
            continue;
        }
        order.push_back(did);
        fresh.emplace(did, std::move(e));
    }
    if (fresh.empty())
        return 0;
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <handle_iot_status>, <sub_usr_info> begin", m_log_prefix);
    std::string listed;
    for (const auto &did : order) {
        const auto &e = fresh[did];
        listed += fmt::format("[did:{}, name:{}, cloud_id:{}] ", e.did, e.name, e.cloud_id);
    }
    YDC_INFO(none, "[{}] <handle_iot_status>, dids:{}", m_log_prefix, listed);
    if (m_devices.empty()) {
        m_devices.swap(fresh);
    } else {
        std::vector<std::string> removed;
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (!fresh.count(it->first)) {
                removed.push_back(it->first);
                it->second.wipe();
                it = m_devices.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &did : removed) {
            auto s = m_sessions.find(did);
            if (s != m_sessions.end())
                s->second->process_dids_offline(by_did_removed);
        }
        for (auto &e : fresh) {
            auto it = m_devices.find(e.first);
            if (it != m_devices.end()) {
                it->second.wipe();
                it->second = std::move(e.second);
            } else {
                m_devices.emplace(e.first, std::move(e.second));
            }
        }
    }
    YDC_INFO(none, "[{}] <handle_iot_status>, <sub_usr_info> end", m_log_prefix);
    return 0;
}

int32_t p2p_util::handle_iot_closed(const std::shared_ptr<client_mng_iot> &iot, const std::string &msg)
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <handle_iot_closed>, begin, msg:{}", m_log_prefix, msg);
    if (m_running) {
        for (auto it = m_iot_clients.begin(); it != m_iot_clients.end();) {
            if (it->lock() == iot)
                it = m_iot_clients.erase(it);
            else
                ++it;
        }
        std::vector<std::string> removed;
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (it->second.iot_context == iot.get()) {
                removed.push_back(it->first);
                it->second.wipe();
                it = m_devices.erase(it);
            } else {
                ++it;
            }
        }
        if (!removed.empty()) {
            YDC_INFO(none, "[{}] <handle_iot_closed>, removed_dids:{}", m_log_prefix, dids_text(removed));
            for (const auto &did : removed) {
                auto s = m_sessions.find(did);
                if (s != m_sessions.end())
                    s->second->process_dids_offline(by_iot_closed);
            }
        }
    }
    YDC_INFO(none, "[{}] <handle_iot_closed>, end", m_log_prefix);
    return 0;
}

int32_t p2p_util::handle_iot_offline(const std::shared_ptr<client_mng_iot> &iot, const std::string &msg)
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <handle_iot_offline>, begin, msg:{}", m_log_prefix, msg);
    if (m_running) {
        std::vector<std::string> gone;
        for (auto &d : m_devices)
            if (d.second.online == 1 && d.second.iot_context == iot.get()) {
                d.second.online = 0;
                gone.push_back(d.first);
            }
        if (!gone.empty()) {
            YDC_INFO(none, "[{}] <handle_iot_offline>, removed_dids:{}", m_log_prefix, dids_text(gone));
            for (const auto &did : gone) {
                auto s = m_sessions.find(did);
                if (s != m_sessions.end())
                    s->second->process_dids_offline(by_iot_offline);
            }
        }
    }
    YDC_INFO(none, "[{}] <handle_iot_offline>, end", m_log_prefix);
    return 0;
}

int32_t p2p_util::add_task(const std::string &msg, const p2p_task &task)
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <add_task>, begin, net:{}, did:{}, conn_id:{}, msg:{}", m_log_prefix,
             static_cast<const void *>(task.net), task.did, task.conn_id, msg);
    if (m_running) {
        auto s = m_sessions.find(task.did);
        if (s != m_sessions.end()) {
            s->second->add_task(task);
        } else {
            YDC_INFO(none, "[{}] <add_task>, but_no_session_p2p, net:{}, did:{}, conn_id:{}, msg:{}", m_log_prefix,
                     static_cast<const void *>(task.net), task.did, task.conn_id, msg);
            make_session(task.did)->add_task(task);
        }
    }
    YDC_INFO(none, "[{}] <add_task>, end", m_log_prefix);
    return 0;
}

int32_t p2p_util::remove_task(const std::string &msg, const p2p_task &task)
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <remove_task>, begin, net:{}, did:{}, conn_id:{}, msg:{}", m_log_prefix,
             static_cast<const void *>(task.net), task.did, task.conn_id, msg);
    if (m_running) {
        auto s = m_sessions.find(task.did);
        if (s != m_sessions.end())
            s->second->remove_task(task);
    }
    YDC_INFO(none, "[{}] <remove_task>, end", m_log_prefix);
    return 0;
}

int32_t p2p_util::handle_port_map_status(const port_map_status &st)
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <handle_port_map_status>, begin, is_turn:{}, net:{}, did:{}, conn_id:{}, ptcp_{}, status:{}, "
                   "msg:{}",
             m_log_prefix, st.is_turn, static_cast<const void *>(st.net), st.did, st.conn_id, st.ptcp,
             port_map_status_name(st.status), st.msg);
    int32_t ret = -1;
    if (m_running) {
        auto s = m_sessions.find(st.did);
        if (s != m_sessions.end())
            s->second->handle_port_map_status(st, m_tick);
        ret = 0;
    }
    YDC_INFO(none, "[{}] <handle_port_map_status>, end", m_log_prefix);
    return ret;
}

void p2p_util::before_enter_background()
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <before_enter_background>, begin", m_log_prefix);
    if (m_running)
        for (const auto &w : m_iot_clients)
            if (auto c = w.lock())
                c->before_enter_background();
    YDC_INFO(none, "[{}] <before_enter_background>, end", m_log_prefix);
}

void p2p_util::after_return_foreground()
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <after_return_foreground>, begin", m_log_prefix);
    if (m_running) {
        for (const auto &w : m_iot_clients)
            if (auto c = w.lock())
                c->after_return_foreground();
        for (auto &s : m_sessions)
            s.second->after_return_foreground();
    }
    YDC_INFO(none, "[{}] <after_return_foreground>, end", m_log_prefix);
}

void p2p_util::network_status_changed()
{
    registry_lock lock(*this);
    YDC_INFO(none, "[{}] <network_status_changed>, begin", m_log_prefix);
    if (m_running) {
        for (const auto &w : m_iot_clients)
            if (auto c = w.lock())
                c->network_status_changed();
        for (auto &s : m_sessions)
            s.second->network_status_changed();
    }
    YDC_INFO(none, "[{}] <network_status_changed>, end", m_log_prefix);
}

p2p_device_info p2p_util::get_device_info(const std::string &did, int32_t channel)
{
    p2p_device_info info;
    if (did.empty())
        return info;
    registry_lock lock(*this);
    auto it = m_devices.find(did);
    if (it == m_devices.end())
        return info;
    const p2p_device_entry &e = it->second;
    info.uid = e.uid;
    info.stream_key = e.stream_key;
    info.speed_playback = e.speed_playback;
    if (channel == -1) {
        info.stream_encryption = e.stream_encryption;
    } else {
        auto ch = e.channel_ciphers.find(uint32_t(channel));
        if (ch != e.channel_ciphers.end())
            info.stream_encryption = ch->second;
    }
    return info;
}

std::vector<int> p2p_util::device_encodings(const std::string &did)
{
    registry_lock lock(*this);
    auto it = m_devices.find(did);
    if (it == m_devices.end())
        return {};
    return std::vector<int>(it->second.content_encoding.begin(), it->second.content_encoding.end());
}

uint32_t p2p_util::tick() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tick;
}

int32_t p2p_util::easy_free_slots() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_easy.free_slots;
}

int32_t p2p_util::complex_free_slots() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_complex.free_slots;
}

uint32_t p2p_util::complex_stun_interval() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_complex_stun_interval;
}

size_t p2p_util::device_count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.size();
}

int32_t p2p_util::device_online(const std::string &did) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_devices.find(did);
    return it == m_devices.end() ? -1 : it->second.online;
}

std::shared_ptr<session_p2p> p2p_util::session(const std::string &did) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(did);
    return it == m_sessions.end() ? nullptr : it->second;
}

size_t p2p_util::iot_client_count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto &w : m_iot_clients)
        if (!w.expired())
            ++n;
    return n;
}

} // namespace yd_cloud
