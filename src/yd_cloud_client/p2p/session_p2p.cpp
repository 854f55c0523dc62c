#include "session_p2p.h"
#include "session_stun_mng.h"
#include "session_turn_mng.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "log.h"
#include "session_p2p_util.h"
#include "stream_net.h"

namespace yd_cloud {

const char *port_map_status_name(int32_t status)
{
    static const char *const names[] = {"success", "fail", "all_end", "business_error", "change_ack", "end_ack"};
    return (status >= 1 && status <= 6) ? names[status - 1] : "unknown";
}

const char *reason_name(int32_t reason)
{
    static const char *const names[] = {"by_iot_offline", "by_iot_closed", "by_did_online",
                                        "by_did_offline", "by_did_removed", "by_add_task",
                                        "by_remove_task", "by_notify_failed_consume_one"};
    return (reason >= 0 && reason <= 7) ? names[reason] : "unknown";
}

namespace {
const void *addr(const void *p) { return p; }
} // namespace

session_p2p::session_p2p(io_context &ctx, const std::string &did) : client_base(ctx, "session_p2p")
{
    set_did(did);
    m_factory.make_stun = &session_stun_mng_impl::make;
    m_factory.make_turn = &session_turn_mng_impl::make;
}

void session_p2p::set_manager_factory(p2p_manager_factory factory) { m_factory = std::move(factory); }
void session_p2p::set_complex_stun_sink(complex_stun_sink sink) { m_complex_sink = std::move(sink); }

void session_p2p::set_iot(void *iot_context, std::weak_ptr<client_mng_iot> iot)
{
    m_iot_context = iot_context;
    m_iot = std::move(iot);
}

bool session_p2p::has_turn_task() const
{
    return !m_turn_waiting_list.empty() || !m_turn_punching_list.empty() || !m_turn_successed_list.empty() ||
           !m_turn_black_list.empty();
}

bool session_p2p::has_stun_task() const
{
    return !m_stun_waiting_list.empty() || !m_stun_punching_list.empty() || !m_stun_successed_list.empty() ||
           !m_stun_black_list.empty();
}

std::string session_p2p::describe_tasks(const std::vector<p2p_task> &tasks)
{
    if (tasks.empty())
        return "empty";
    std::string out;
    for (const p2p_task &t : tasks) {
        out += "[" + t.did;
        out += t.net ? fmt::format(" {} ", addr(t.net)) : std::string(" null ");
        out += std::to_string(t.conn_id) + "]";
    }
    return out;
}

uint32_t session_p2p::put_fresh(task_map &list, uint32_t after_time)
{
    const uint32_t key = take_serial();
    p2p_task slot;
    slot.is_stream = false;
    slot.after_time = after_time;
    list[key] = slot;
    return key;
}

void session_p2p::request_complex_stun()
{
    auto me = std::static_pointer_cast<session_p2p>(shared_from_this());
    if (m_complex_sink)
        m_complex_sink(m_serial, me);
    else
        p2p_util::instance().add_complex_stun(m_serial, me);
}

// ---- device online and offline, tasks, hooks -------------------------------

void session_p2p::process_dids_online()
{
    m_online = true;
    if (!has_turn_task()) {
        put_fresh(m_turn_waiting_list);
        YDC_INFO(p2p, "[{}] <process_dids_online>, did:{}, add_turn_waiting_list", m_log_prefix, m_did);
    }
    if (!has_stun_task()) {
        put_fresh(m_stun_waiting_list);
        YDC_INFO(p2p, "[{}] <process_dids_online>, did:{}, add_stun_waiting_list", m_log_prefix, m_did);
    }
    const std::string msg = fmt::format("<process_dids_online>, type:{}", reason_name(by_did_online));
    before_start_turn(msg);
    before_start_stun(msg);
}

void session_p2p::process_dids_offline(int32_t reason)
{
    m_online = false;
    std::vector<p2p_task> turns, stuns, tasks;
    auto take = [&](task_map &list, std::vector<p2p_task> &into, const char *what) {
        for (auto &e : list) {
            into.push_back(e.second);
            YDC_INFO(p2p, "[{}] <process_dids_offline>, did:{}, {}", m_log_prefix, m_did, what);
        }
        list.clear();
    };
    take(m_turn_waiting_list, turns, "remove_turn_waiting_list");
    take(m_turn_punching_list, turns, "remove_turn_punching_list");
    take(m_turn_successed_list, turns, "remove_turn_successed_list");
    take(m_turn_black_list, turns, "remove_turn_black_list");
    take(m_stun_waiting_list, stuns, "remove_stun_waiting_list");
    take(m_stun_punching_list, stuns, "remove_stun_punching_list");
    take(m_stun_successed_list, stuns, "remove_stun_successed_list");
    take(m_stun_black_list, stuns, "remove_stun_black_list");

    // Tasks stay; they only lose their paths.
    for (auto &e : m_all_tasks) {
        p2p_task &t = e.second;
        if (!t.stun && !t.turn)
            continue;
        tasks.push_back(t);
        t.turn.reset();
        t.stun.reset();
        t.is_switching = false;
    }
    for (auto &e : m_all_tasks_black_list) {
        if (m_all_tasks.count(e.first)) {
            YDC_INFO(p2p,
                     "[{}] <process_dids_offline>, did:{}, "
                     "remove_all_tasks_black_list_but_can_not_add_to_all_tasks_because_exist_one",
                     m_log_prefix, m_did);
            continue;
        }
        m_all_tasks[e.first] = e.second;
        YDC_INFO(p2p, "[{}] <process_dids_offline>, did:{}, remove_all_tasks_black_list_to_all_tasks", m_log_prefix,
                 m_did);
    }
    m_all_tasks_black_list.clear();

    auto stop_slots = [&](const std::vector<p2p_task> &slots, const char *list_name) {
        if (slots.empty())
            return;
        const std::string msg = fmt::format("<process_dids_offline>, type:{}, {}:{}, also_master", reason_name(reason),
                                            list_name, describe_tasks(slots));
        for (const p2p_task &s : slots) {
            if (s.turn)
                s.turn->stop(msg);
            if (s.stun) {
                if (s.is_stream)
                    s.stun->del_stream_count(s.conn_id, "stop_p2p");
                s.stun->stop(msg, 0);
            }
        }
    };
    stop_slots(turns, "remove_form_turn_list");
    stop_slots(stuns, "remove_form_stun_list");

    if (!tasks.empty()) {
        const std::string msg = fmt::format("<process_dids_offline>, type:{}, remove_form_all_tasks_list:{}, also_master",
                                            reason_name(reason), describe_tasks(tasks));
        auto in = [](const std::vector<p2p_task> &slots, const void *manager, bool turn) {
            for (const p2p_task &s : slots)
                if ((turn ? static_cast<const void *>(s.turn.get()) : static_cast<const void *>(s.stun.get())) ==
                    manager)
                    return true;
            return false;
        };
        for (p2p_task t : tasks) {
            stop_business(msg, t, false);
            // Managers of the lists were stopped above.
            if (t.turn && in(turns, t.turn.get(), true))
                t.turn.reset();
            if (t.stun && in(stuns, t.stun.get(), false))
                t.stun.reset();
            if (t.turn)
                t.turn->stop(msg);
            if (t.stun) {
                if (t.is_stream)
                    t.stun->del_stream_count(t.conn_id, "stop_p2p");
                t.stun->stop(msg, 0);
            }
        }
    }
}

int32_t session_p2p::add_task(const p2p_task &task)
{
    m_all_tasks.emplace(task.conn_id, task);
    YDC_INFO(p2p, "[{}] <add_task>, net:{}, did:{}, conn_id:{}", m_log_prefix, addr(task.net), task.did,
             task.conn_id);
    process_task_add(task, by_add_task);
    return 0;
}

int32_t session_p2p::remove_task(const p2p_task &task)
{
    std::optional<p2p_task> copy;
    auto it = m_all_tasks.find(task.conn_id);
    if (it != m_all_tasks.end()) {
        copy = it->second;
        m_all_tasks.erase(it);
        YDC_INFO(p2p, "[{}] <notify_status>, remove_from_all_tasks, did:{}, net_this:{}", m_log_prefix, task.did,
                 addr(task.net));
    }
    auto bl = m_all_tasks_black_list.find(task.conn_id);
    if (bl != m_all_tasks_black_list.end()) {
        copy = bl->second;
        m_all_tasks_black_list.erase(bl);
        YDC_INFO(p2p, "[{}] <notify_status>, remove_from_all_tasks_black_list, did:{}, net_this:{}", m_log_prefix,
                 task.did, addr(task.net));
    }
    if (!copy)
        return 0;
    YDC_INFO(p2p, "[{}] <remove_task>, net:{}, did:{}, conn_id:{}", m_log_prefix, addr(task.net), task.did,
             task.conn_id);
    const std::string msg = fmt::format("<process_task_removed>, type:{}, net:{}, did:{}, conn_id:{}",
                                        reason_name(by_remove_task), addr(copy->net), copy->did, copy->conn_id);
    stop_business(msg, *copy, false);
    if (copy->turn)
        copy->turn->stop(msg);
    if (copy->stun) {
        if (copy->is_stream)
            copy->stun->del_stream_count(copy->conn_id, "stop_p2p");
        copy->stun->stop(msg, copy->conn_id);
    }
    return 0;
}

void session_p2p::network_status_changed()
{
    // A family whose only slot was a marker gets one waiting slot; further
    // markers are dropped.
    for (const path_kind kind : {path_kind::turn, path_kind::stun}) {
        const bool turn = kind == path_kind::turn;
        const char *name = turn ? "turn" : "stun";
        task_map markers;
        markers.swap(turn ? m_turn_black_list : m_stun_black_list);
        for (size_t i = 0; i < markers.size(); ++i) {
            if (turn ? has_turn_task() : has_stun_task()) {
                YDC_INFO(p2p, "[{}] <network_status_changed>, remove_{}_black_list, did:{}", m_log_prefix, name, m_did);
            } else {
                put_fresh(turn ? m_turn_waiting_list : m_stun_waiting_list);
                YDC_INFO(p2p, "[{}] <network_status_changed>, remove_{}_black_list, add_{}_waiting_list, did:{}",
                         m_log_prefix, name, name, m_did);
            }
        }
    }
}

void session_p2p::after_return_foreground()
{
    // A manager shared by several holders is asked once per holder.
    for (auto &e : m_turn_successed_list)
        if (e.second.turn)
            e.second.turn->after_return_foreground();
    for (auto &e : m_all_tasks)
        if (e.second.turn)
            e.second.turn->after_return_foreground();
    for (auto &e : m_stun_successed_list)
        if (e.second.stun)
            e.second.stun->after_return_foreground();
    for (auto &e : m_all_tasks)
        if (e.second.stun)
            e.second.stun->after_return_foreground();
}

// ---- starting slots, binding streams, new tasks, the tick ------------------

void session_p2p::before_start_turn(const std::string &reason) { start_slots(path_kind::turn, reason); }
void session_p2p::before_start_stun(const std::string &reason) { start_slots(path_kind::stun, reason); }

void session_p2p::start_slots(path_kind kind, const std::string &reason)
{
    const bool turn = kind == path_kind::turn;
    task_map &waiting = turn ? m_turn_waiting_list : m_stun_waiting_list;
    task_map &punching = turn ? m_turn_punching_list : m_stun_punching_list;
    const uint32_t parallel = turn ? m_turn_parallel_count : m_stun_parallel_count;
    const char *name = turn ? "turn" : "stun";
    if (punching.size() >= parallel) {
        YDC_DEBUG(p2p, "[{}] <before_start_{}>, {}_punching_list_size:{} > {}_parallel_count:{}, msg:{}", m_log_prefix,
                  name, name, punching.size(), name, parallel, reason);
        return;
    }
    const size_t room = parallel - punching.size();
    std::vector<p2p_task> list;
    while (list.size() < room && !waiting.empty()) {
        p2p_task only_did;
        only_did.did = m_did;
        only_did.is_stream = false;
        list.push_back(only_did);
        put_fresh(punching);
        waiting.erase(waiting.begin());
    }
    if (list.empty())
        return;
    YDC_DEBUG(p2p, "[{}] <before_start_{}>, need_start_{}, dids:{}", m_log_prefix, name, name, describe_tasks(list));
    start_p2p(reason, list, kind);
}

void session_p2p::start_p2p(const std::string &reason, const std::vector<p2p_task> &list, path_kind kind)
{
    for (const p2p_task &entry : list) {
        p2p_manager_args args;
        args.ctx = &net_pool().next();
        args.did = entry.did;
        args.iot_context = m_iot_context;
        args.iot = m_iot;
        if (kind == path_kind::stun) {
            auto slot = std::find_if(m_stun_punching_list.begin(), m_stun_punching_list.end(),
                                     [](const auto &e) { return !e.second.stun; });
            if (slot == m_stun_punching_list.end()) {
                YDC_WARN(p2p, "[{}] <start_stun>, did:{}, but_not_found_in_stun_punching_list", m_log_prefix,
                         entry.did);
                continue;
            }
            args.serial = slot->first;
            args.stun_index = m_stun_counter++;
            args.easy_stun = m_easy_stun;
            args.support_easy_stun = m_support_easy_stun;
            slot->second.stun = m_factory.make_stun ? m_factory.make_stun(args) : nullptr;
            if (!slot->second.stun) {
                YDC_ERROR(p2p, "[{}] <start_stun>, did:{}, but_no_stun_manager_could_be_made", m_log_prefix,
                          entry.did);
                continue;
            }
            slot->second.stun->start(reason);
        } else {
            auto slot = std::find_if(m_turn_punching_list.begin(), m_turn_punching_list.end(),
                                     [](const auto &e) { return !e.second.turn; });
            if (slot == m_turn_punching_list.end()) {
                YDC_WARN(p2p, "[{}] <start_turn>, did:{}, but_not_found_in_turn_punching_list", m_log_prefix,
                         entry.did);
                continue;
            }
            args.serial = slot->first;
            slot->second.turn = m_factory.make_turn ? m_factory.make_turn(args) : nullptr;
            if (!slot->second.turn) {
                YDC_ERROR(p2p, "[{}] <start_turn>, did:{}, but_no_turn_manager_could_be_made", m_log_prefix,
                          entry.did);
                continue;
            }
            slot->second.turn->start(reason);
        }
    }
}

void session_p2p::start_business(const std::string &reason, const p2p_task &task, path_kind kind, int32_t code)
{
    if (kind == path_kind::turn) {
        if (!task.turn || !task.net_ref) {
            YDC_INFO(p2p, "[{}] <start_business>, but_turn_or_net_is_null, turn:{}, net:{}, msg:{}", m_log_prefix,
                     addr(task.turn.get()), addr(task.net_ref.get()), reason);
            return;
        }
        task.net_ref->bind_p2p(task.turn, code);
        task.turn->start_business(reason, task);
        return;
    }
    if (!task.stun || !task.net_ref) {
        YDC_INFO(p2p, "[{}] <start_business>, but_stun_or_net_is_null, stun:{}, net:{}, msg:{}", m_log_prefix,
                 addr(task.stun.get()), addr(task.net_ref.get()), reason);
        return;
    }
    task.net_ref->bind_p2p(task.stun, code);
    task.stun->start_business(reason, task, std::string());
}

void session_p2p::stop_business(const std::string &reason, const p2p_task &task, bool business_error)
{
    if (!task.net_ref) {
        YDC_INFO(p2p, "[{}] <stop_business>, but_net_is_null, net:{}, msg:{}", m_log_prefix, addr(task.net), reason);
        return;
    }
    task.net_ref->unbind_p2p(business_error);
}

void session_p2p::process_task_add(const p2p_task &task, int32_t reason)
{
    if (!m_online) {
        YDC_INFO(p2p, "[{}] <process_task_add>, but_did_is_offline", m_log_prefix);
        return;
    }
    // A shared punched path with room.
    std::shared_ptr<session_stun_mng> punched;
    bool found = false;
    for (auto &e : m_stun_successed_list) {
        if (!task.is_stream || (e.second.stun && e.second.stun->can_add_stream())) {
            punched = e.second.stun;
            found = true;
            break;
        }
    }
    if (found) {
        auto it = m_all_tasks.find(task.conn_id);
        if (it == m_all_tasks.end()) {
            YDC_WARN(p2p, "[{}] <process_task_add>, find_stun_success_but_not_find_task, net:{}, did:{}, conn_id:{}",
                     m_log_prefix, addr(task.net), task.did, task.conn_id);
            return;
        }
        p2p_task &stored = it->second;
        if (stored.is_stream && punched)
            punched->add_stream_count(stored.conn_id, "<process_task_add>, find_stun_success");
        stored.stun = punched;
        const std::string msg = fmt::format("<process_task_add>, find_stun_success, net:{}, did:{}, conn_id:{}, stun:{}",
                                            addr(stored.net), stored.did, stored.conn_id, addr(punched.get()));
        YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
        start_business(msg, stored, path_kind::stun, 0);
        return;
    }

    // More punching capacity, unless a STUN slot is already on its way.
    if (reason != by_notify_failed_consume_one && task.is_stream && m_stun_waiting_list.empty() &&
        m_stun_punching_list.empty() && m_stun_black_list.empty()) {
        if (m_easy_stun) {
            put_fresh(m_stun_waiting_list);
            const std::string msg =
                fmt::format("<process_task_add>, did:{}, [{}] add_new_stun_because_stream_too_much", task.did, "stream");
            YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
            before_start_stun(msg);
        } else {
            request_complex_stun();
            YDC_INFO(p2p, "[{}] <process_task_add>, add_stun_black_list, <add_complex_stun>", m_log_prefix);
            put_fresh(m_stun_black_list, complex_stun_marker);
            YDC_INFO(p2p, "[{}] <process_task_add>, add_stun_black_list, did:{}, after_time:uint32_max_1",
                     m_log_prefix, task.did);
        }
    }

    // Then a relay: a parked one, or a new slot.
    if (!m_turn_successed_list.empty()) {
        auto it = m_all_tasks.find(task.conn_id);
        if (it == m_all_tasks.end()) {
            YDC_INFO(p2p, "[{}] <process_task_add>, find_turn_success_but_not_find_task, did:{}, net:{}", m_log_prefix,
                     task.did, addr(task.net));
            return;
        }
        p2p_task &stored = it->second;
        auto parked = m_turn_successed_list.begin();
        stored.turn = parked->second.turn;
        m_turn_successed_list.erase(parked);
        const std::string msg = fmt::format("<process_task_add>, find_turn_success, net:{}, did:{}, conn_id:{}, turn:{}",
                                            addr(stored.net), stored.did, stored.conn_id, addr(stored.turn.get()));
        YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
        start_business(msg, stored, path_kind::turn, 0);
        // Keep one spare relay coming.
        if (!has_turn_task() || !m_turn_black_list.empty()) {
            if (!m_turn_black_list.empty()) {
                m_turn_black_list.erase(m_turn_black_list.begin());
                YDC_INFO(p2p, "[{}] <process_task_add>, add_turn_waiting_list, remove_turn_black_list, did:{}",
                         m_log_prefix, m_did);
            } else {
                YDC_INFO(p2p, "[{}] <process_task_add>, add_turn_waiting_list, because_consume_one, did:{}",
                         m_log_prefix, m_did);
            }
            put_fresh(m_turn_waiting_list);
            before_start_turn("<process_task_add>, success_turn_is_poped, just_start_new_one");
        } else {
            YDC_INFO(p2p, "[{}] <process_task_add>, no_need_to_add_turn_waiting_list_because_exist_one, did:{}",
                     m_log_prefix, m_did);
        }
        return;
    }
    if (reason == by_notify_failed_consume_one)
        return; // a stream back from the black list waits for the next success
    put_fresh(m_turn_waiting_list);
    std::string msg;
    if (m_turn_black_list.empty()) {
        msg = fmt::format("<process_task_add>, did:{}, turn_not_enough", task.did);
    } else {
        m_turn_black_list.erase(m_turn_black_list.begin());
        msg = fmt::format("<process_task_add>, did:{}, remove_turn_black_list", task.did);
    }
    YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
    before_start_turn(msg);
}

void session_p2p::handle_timer(uint32_t tick)
{
    auto expire = [&](task_map &markers, task_map &waiting, const char *what) {
        bool any = false;
        for (auto it = markers.begin(); it != markers.end();) {
            if (it->second.after_time > tick) {
                ++it;
                continue;
            }
            YDC_INFO(p2p, "[{}] <p2p_util_timer>, {}, did:{}", m_log_prefix, what, m_did);
            put_fresh(waiting);
            it = markers.erase(it);
            any = true;
        }
        return any;
    };
    if (expire(m_turn_black_list, m_turn_waiting_list, "remove_turn_black_list"))
        before_start_turn("remove_turn_black_list");
    if (expire(m_stun_black_list, m_stun_waiting_list, "remove_stun_black_list"))
        before_start_stun("remove_stun_black_list");

    std::vector<uint32_t> due;
    for (const auto &e : m_all_tasks_black_list)
        if (e.second.after_time <= tick)
            due.push_back(e.first);
    for (uint32_t conn_id : due) {
        auto it = m_all_tasks_black_list.find(conn_id);
        if (it == m_all_tasks_black_list.end())
            continue;
        const p2p_task copy = it->second;
        m_all_tasks_black_list.erase(it);
        YDC_INFO(p2p, "[{}] <p2p_util_timer>, remove_all_tasks_black_list_add_to_all_tasks, net_this:{}",
                 m_log_prefix, addr(copy.net));
        if (m_all_tasks.count(conn_id)) {
            YDC_ERROR(p2p,
                      "[{}] <p2p_util_timer>, "
                      "remove_all_tasks_black_list_but_can_not_add_to_all_tasks_because_exist_one, net_this:{}",
                      m_log_prefix, addr(copy.net));
            continue;
        }
        m_all_tasks[conn_id] = copy;
        process_task_add(copy, by_notify_failed_consume_one);
    }
}

int32_t session_p2p::notify_complex_stun(uint32_t tick)
{
    int32_t ret = -1;
    for (auto &e : m_stun_black_list)
        if (e.second.after_time == complex_stun_marker) {
            e.second.after_time = tick;
            ret = 0;
            break;
        }
    YDC_INFO(p2p, "[{}] <notify_complex_stun>, ret:{}", m_log_prefix, ret);
    return ret;
}

// ---- port-map status ---------------------------------------------------------

int32_t session_p2p::handle_port_map_status(const port_map_status &st, uint32_t tick)
{
    switch (st.status) {
    case pm_success:
    case pm_fail:
    case pm_business_error:
    case pm_change_ack:
    case pm_end_ack:
        return st.is_turn ? turn_status(st, tick) : stun_status(st, tick);
    default:
        return 0; // all_end and unknown codes change nothing
    }
}

int32_t session_p2p::turn_status(const port_map_status &st, uint32_t tick)
{
    if (st.status == pm_fail || st.status == pm_business_error || st.status == pm_end_ack)
        return turn_failure(st, tick);
    if (st.status != pm_success)
        return 0; // a relay does not acknowledge changes

    int32_t ret = 0;
    auto it = m_turn_punching_list.find(st.slot_id);
    if (it == m_turn_punching_list.end() || it->second.turn.get() != st.manager) {
        ret = -1;
        YDC_WARN(p2p, "[{}] <notify_status>, but_not_find_in_turn_punching_list", m_log_prefix);
    } else {
        const uint32_t key = it->first;
        p2p_task slot = it->second;
        m_turn_punching_list.erase(it);
        p2p_task *served = nullptr;
        for (auto &e : m_all_tasks)
            if (!e.second.turn && !e.second.stun) {
                served = &e.second;
                break;
            }
        if (served) {
            served->turn = slot.turn;
            const std::string msg =
                fmt::format("<notify_status>, find_turn_success, net:{}, did:{}, conn_id:{}, ptcp_{}, turn:{}",
                            addr(st.net), st.did, st.conn_id, st.ptcp, st.manager);
            YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
            start_business(msg, *served, path_kind::turn, 1);
            if (has_turn_task()) {
                YDC_INFO(p2p, "[{}] <notify_status>, no_need_to_add_turn_waiting_list_because_exist_one, did:{}",
                         m_log_prefix, m_did);
            } else {
                put_fresh(m_turn_waiting_list);
                YDC_INFO(p2p, "[{}] <notify_status>, add_turn_waiting_list, because_consume_one, did:{}", m_log_prefix,
                         m_did);
            }
        } else {
            m_turn_successed_list[key] = slot;
            YDC_INFO(p2p, "[{}] <notify_status>, add_turn_successed_list, because_no_task, did:{}", m_log_prefix,
                     m_did);
        }
    }
    if (!m_turn_waiting_list.empty())
        before_start_turn("<notify_status>, turn_success, turn_waiting_list_is_not_empty");
    return ret;
}

int32_t session_p2p::turn_failure(const port_map_status &st, uint32_t tick)
{
    auto drop_slot = [&](task_map &list, const char *what) {
        auto it = list.find(st.slot_id);
        if (it != list.end() && it->second.turn.get() == st.manager) {
            list.erase(it);
            YDC_INFO(p2p, "[{}] <notify_status>, {}, did:{}", m_log_prefix, what, m_did);
        }
    };
    drop_slot(m_turn_punching_list, "remove_from_turn_punching_list");
    drop_slot(m_turn_successed_list, "remove_from_turn_successed_list");

    std::vector<uint32_t> noted;
    auto it = m_all_tasks.find(st.conn_id);
    if (it != m_all_tasks.end() && it->second.turn && it->second.turn.get() == st.manager) {
        p2p_task &task = it->second;
        task.turn.reset();
        if (task.net_ref)
            task.net_ref->set_stream_net_info(st.last_frame_info);
        if (task.is_switching && st.status == pm_end_ack) {
            // The move to the punched path is complete.
            if (task.net_ref)
                task.net_ref->turn_switch_to_stun();
            if (task.stun)
                task.stun->stop_cache_msg(task.conn_id);
            else
                YDC_ERROR(p2p, "[{}] <notify_status>, recv_end_ack_but_stun_is_null, did:{}", m_log_prefix, m_did);
        } else {
            task.is_switching = false;
            if (task.stun) {
                task.stun->stop("turn_switch_to_stun_failed_because_turn_is_failed", task.conn_id);
                if (task.is_stream)
                    task.stun->del_stream_count(task.conn_id, "turn_switch_to_stun_failed_because_turn_is_failed");
                task.stun.reset();
            }
            const std::string msg = fmt::format("<notify_status>, reset_all_tasks_to_nullptr, dids:{}, conn_id:{}, ptcp_{}",
                                                st.did, st.conn_id, st.ptcp);
            YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
            stop_business(msg, task, st.status == pm_business_error);
            if (st.status == pm_business_error) {
                task.net_ref.reset();
                p2p_task gone;
                gone.did = task.did;
                gone.net = task.net;
                gone.conn_id = task.conn_id;
                remove_task(gone); // the stream is given up
            } else {
                noted.push_back(st.conn_id);
            }
        }
    }
    black_list_tasks(noted, tick);
    if (has_turn_task()) {
        YDC_INFO(p2p,
                 "[{}] <notify_status>, no_need_to_add_turn_waiting_list_because_exist_one, did:{}, "
                 "all_tasks_net_this:{}",
                 m_log_prefix, m_did, noted.size());
    } else {
        const uint32_t key = put_fresh(m_turn_black_list, tick + 1);
        m_turn_black_list[key].did = st.did;
        YDC_INFO(p2p, "[{}] <notify_status>, add_turn_black_list, did:{}", m_log_prefix, st.did);
    }
    if (!m_turn_waiting_list.empty())
        before_start_turn("<notify_status>, turn_failed, turn_waiting_list_is_not_empty");
    return 0;
}

int32_t session_p2p::stun_status(const port_map_status &st, uint32_t tick)
{
    switch (st.status) {
    case pm_success:
        return st.conn_id == 0 ? stun_success(st) : stream_status(st);
    case pm_change_ack: {
        auto it = m_all_tasks.find(st.conn_id);
        if (it == m_all_tasks.end() || it->second.stun.get() != st.manager || it->second.conn_id != st.conn_id ||
            !st.manager) {
            YDC_INFO(p2p, "[{}] <notify_status>, but_not_found_in_all_tasks, conn_id:{}, ptcp_{}", m_log_prefix,
                     st.conn_id, st.ptcp);
            return -1;
        }
        p2p_task &task = it->second;
        YDC_INFO(p2p, "[{}] <notify_status>, recv_change_ack, net:{}, did:{}, conn_id:{}, ptcp_{}, stun:{}, is_switching:{}",
                 m_log_prefix, addr(st.net), st.did, st.conn_id, st.ptcp, st.manager, task.is_switching);
        if (!task.is_switching)
            return 0;
        if (!task.net_ref || !task.turn) {
            YDC_INFO(p2p, "[{}] <notify_status>, is_switching_but_turn_or_net_ptr_is_null, conn_id:{}, ptcp_{}",
                     m_log_prefix, st.conn_id, st.ptcp);
            return -1;
        }
        task.turn->send_end(st.ptcp, st.uuid);
        task.net_ref->bind_p2p(task.stun, 2);
        return 0;
    }
    default:
        return stun_failure(st, tick);
    }
}

int32_t session_p2p::stream_status(const port_map_status &st)
{
    auto it = m_all_tasks.find(st.conn_id);
    if (it == m_all_tasks.end() || !st.manager || it->second.stun.get() != st.manager ||
        it->second.conn_id != st.conn_id) {
        YDC_INFO(p2p, "[{}] <notify_status>, but_not_found_in_all_tasks, conn_id:{}, ptcp_{}", m_log_prefix,
                 st.conn_id, st.ptcp);
        return -1;
    }
    YDC_INFO(p2p,
             "[{}] <notify_status>, find_ptcp_success, net:{}, did:{}, conn_id:{}, ptcp_{}, stun:{}, is_switching:{}",
             m_log_prefix, addr(st.net), st.did, st.conn_id, st.ptcp, st.manager, it->second.is_switching);
    return 0;
}

int32_t session_p2p::stun_success(const port_map_status &st)
{
    int32_t ret = 0;
    auto it = m_stun_punching_list.find(st.slot_id);
    if (it == m_stun_punching_list.end() || !it->second.stun || it->second.stun.get() != st.manager) {
        ret = -1;
        YDC_WARN(p2p, "[{}] <notify_status>, but_not_find_in_stun_punching_list", m_log_prefix);
    } else {
        const std::shared_ptr<session_stun_mng> path = it->second.stun;
        m_stun_successed_list[it->first] = it->second;
        m_stun_punching_list.erase(it);
        YDC_INFO(p2p, "[{}] <notify_status>, add_stun_successed_list, did:{}", m_log_prefix, m_did);

        // The punched path is shared by every stream that fits.
        for (auto &e : m_all_tasks) {
            p2p_task &task = e.second;
            if (task.stun)
                continue;
            std::string uuid;
            if (task.turn) {
                uuid = task.turn->get_uuid();
                if (uuid.empty()) {
                    YDC_INFO(p2p,
                             "[{}] <turn_switch_to_stun>, start_stun_failed_because_uuid_is_empty, net:{}, did:{}, "
                             "conn_id:{}",
                             m_log_prefix, addr(task.net), task.did, task.conn_id);
                    continue;
                }
            }
            if (task.is_stream) {
                if (!path->can_add_stream())
                    continue;
                path->add_stream_count(task.conn_id, "stun_success");
            }
            task.stun = path;
            if (task.turn) {
                // The stream stays bound to its relay until the device acknowledges.
                task.is_switching = true;
                path->start_business("<turn_switch_to_stun>", task, uuid);
            } else {
                const std::string msg =
                    fmt::format("<notify_status>, find_stun_success, net:{}, did:{}, conn_id:{}, ptcp_{}, stun:{}",
                                addr(st.net), st.did, st.conn_id, st.ptcp, st.manager);
                YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
                start_business(msg, task, path_kind::stun, 1);
            }
        }

        // Streams left without a punched path ask for more capacity, once.
        bool left = false;
        for (const auto &e : m_all_tasks)
            if (!e.second.stun && e.second.is_stream) {
                left = true;
                break;
            }
        if (left && m_stun_waiting_list.empty() && m_stun_punching_list.empty() && m_stun_black_list.empty()) {
            if (m_easy_stun) {
                put_fresh(m_stun_waiting_list);
                const std::string msg = fmt::format(
                    "<notify_status>, still_have_stream, did:{}, [stream] add_new_stun_because_stream_too_much", st.did);
                YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
                before_start_stun(msg);
            } else {
                request_complex_stun();
                YDC_INFO(p2p, "[{}] <notify_status>, still_have_stream, <add_complex_stun>", m_log_prefix);
                put_fresh(m_stun_black_list, complex_stun_marker);
                YDC_INFO(p2p, "[{}] <notify_status>, still_have_stream, add_stun_black_list, did:{}, after_time:uint32_max_1",
                         m_log_prefix, m_did);
            }
        }
    }
    if (st.conn_id == 0 && !m_stun_waiting_list.empty())
        before_start_stun("<notify_status>, stun_success, stun_waiting_list_is_not_empty");
    return ret;
}

int32_t session_p2p::stun_failure(const port_map_status &st, uint32_t tick)
{
    std::vector<uint32_t> noted;
    const bool whole_path = st.conn_id == 0;
    if (whole_path) {
        auto drop_slot = [&](task_map &list, const char *what) {
            auto it = list.find(st.slot_id);
            if (it != list.end() && it->second.stun && it->second.stun.get() == st.manager) {
                list.erase(it);
                YDC_INFO(p2p, "[{}] <notify_status>, {}, did:{}", m_log_prefix, what, m_did);
            }
        };
        drop_slot(m_stun_punching_list, "remove_from_stun_punching_list");
        drop_slot(m_stun_successed_list, "remove_from_stun_successed_list");
        if (st.is_easy_stun && m_easy_stun) {
            m_easy_stun = false;
            YDC_INFO(p2p, "[{}] <notify_status>, did:{}, is_easy_stun_failed, now_complex_stun", m_log_prefix, m_did);
        }
    }

    auto lose_path = [&](p2p_task &task) {
        if (task.is_stream && task.stun)
            task.stun->del_stream_count(task.conn_id, "turn_switch_to_stun_failed_because_stun_is_failed");
        task.stun.reset();
    };
    auto drop_relay = [](p2p_task &task) {
        task.is_switching = false;
        if (task.turn) {
            task.turn->stop("turn_switch_to_stun_failed_because_stun_is_failed");
            task.turn.reset();
        }
    };

    if (!whole_path) {
        auto it = m_all_tasks.find(st.conn_id);
        if (it != m_all_tasks.end() && st.manager && it->second.stun.get() == st.manager &&
            it->second.conn_id == st.conn_id) {
            p2p_task &task = it->second;
            lose_path(task);
            if (task.net_ref)
                task.net_ref->set_stream_net_info(st.last_frame_info);
            drop_relay(task);
            const std::string msg = fmt::format("<notify_status>, reset_all_tasks_to_nullptr, dids:{}, conn_id:{}, ptcp_{}",
                                                st.did, st.conn_id, st.ptcp);
            YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
            stop_business(msg, task, st.status == pm_business_error);
            if (st.status == pm_business_error) {
                task.net_ref.reset();
                p2p_task gone;
                gone.did = task.did;
                gone.net = task.net;
                gone.conn_id = task.conn_id;
                remove_task(gone);
            } else {
                noted.push_back(st.conn_id);
            }
        }
    } else if (st.manager) {
        std::vector<p2p_task> handled;
        for (auto &e : m_all_tasks) {
            p2p_task &task = e.second;
            if (task.stun.get() != st.manager)
                continue;
            lose_path(task);
            if (task.net_ref && st.last_frame_infos) {
                auto info = st.last_frame_infos->find(task.conn_id);
                if (info != st.last_frame_infos->end() && info->second.first)
                    task.net_ref->set_stream_net_info(std::optional<resume_info>(info->second.second));
            }
            drop_relay(task);
            handled.push_back(task);
            const std::string msg = fmt::format("<notify_status>, reset_all_tasks_to_nullptr, dids:{}, conn_id:{}, ptcp_{}",
                                                describe_tasks(handled), st.conn_id, st.ptcp);
            YDC_INFO(p2p, "[{}] {}", m_log_prefix, msg);
            // A whole path's business error does not give its streams up.
            stop_business(msg, task, false);
            noted.push_back(task.conn_id);
        }
    }

    black_list_tasks(noted, tick);

    if (whole_path) {
        m_stun_waiting_list.clear();
        if (m_stun_black_list.empty()) {
            uint32_t after = 0;
            if (st.after_try != 0) {
                after = tick + st.after_try / 1000;
            } else {
                after = complex_stun_marker;
                request_complex_stun();
                YDC_INFO(p2p, "[{}] <add_complex_stun>", m_log_prefix);
            }
            put_fresh(m_stun_black_list, after);
            YDC_INFO(p2p, "[{}] <notify_status>, add_stun_black_list, did:{}, after_time:{}", m_log_prefix, m_did,
                     st.after_try == complex_stun_marker ? std::string("uint32_max_1") : std::to_string(st.after_try));
        }
    }
    return 0;
}

void session_p2p::black_list_tasks(const std::vector<uint32_t> &noted, uint32_t tick)
{
    for (uint32_t conn_id : noted) {
        auto it = m_all_tasks.find(conn_id);
        if (it == m_all_tasks.end() || m_all_tasks_black_list.count(conn_id))
            continue;
        it->second.after_time = tick + 1;
        m_all_tasks_black_list[conn_id] = it->second;
        YDC_INFO(p2p, "[{}] <notify_status>, remove_all_tasks_add_to_all_tasks_black_list, did:{}, net_this:{}",
                 m_log_prefix, m_did, addr(it->second.net));
        m_all_tasks.erase(it);
    }
}

} // namespace yd_cloud
