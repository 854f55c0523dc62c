#pragma once
// The per-device P2P task manager: the device's streams that want a path
// (tasks) and its punching and relay attempts (slots), kept in ten lists
// ordered by key. It starts STUN and relay managers within their parallel
// limits, gives streams a shared punched path or a relay of their own, moves
// relayed streams over to a punched path when one comes up, and black-lists
// failed slots and streams until a later tick. The registry owns one per
// device and calls it only with its mutex held; it has no lock of its own.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client_base.h"
#include "p2p_managers.h"
#include "p2p_types.h"

namespace yd_cloud {

class client_mng_iot;

class session_p2p : public client_base {
public:
    session_p2p(io_context &ctx, const std::string &did);

    virtual void set_iot(void *iot_context, std::weak_ptr<client_mng_iot> iot);
    virtual void process_dids_online();
    virtual void process_dids_offline(int32_t reason);
    virtual int32_t add_task(const p2p_task &task);
    virtual int32_t remove_task(const p2p_task &task);
    virtual int32_t handle_port_map_status(const port_map_status &status, uint32_t tick);
    virtual void handle_timer(uint32_t tick);
    // 0 when a marker waiting for the complex-punch grant took it.
    virtual int32_t notify_complex_stun(uint32_t tick);
    virtual void after_return_foreground();
    virtual void network_status_changed();

    // How managers are made (default: the punching and relay layers; tests
    // give fakes) and where complex-punch requests go (default: the registry).
    void set_manager_factory(p2p_manager_factory factory);
    using complex_stun_sink = std::function<void(uint32_t serial, const std::shared_ptr<session_p2p> &)>;
    void set_complex_stun_sink(complex_stun_sink sink);

    bool online() const { return m_online.load(); }
    size_t task_count() const { return m_all_tasks.size(); }
    void *iot_context() const { return m_iot_context.load(); }

    // Read-only views for tests and log lines.
    using task_map = std::map<uint32_t, p2p_task>;
    const task_map &all_tasks() const { return m_all_tasks; }
    const task_map &all_tasks_black_list() const { return m_all_tasks_black_list; }
    const task_map &turn_waiting_list() const { return m_turn_waiting_list; }
    const task_map &turn_punching_list() const { return m_turn_punching_list; }
    const task_map &turn_successed_list() const { return m_turn_successed_list; }
    const task_map &turn_black_list() const { return m_turn_black_list; }
    const task_map &stun_waiting_list() const { return m_stun_waiting_list; }
    const task_map &stun_punching_list() const { return m_stun_punching_list; }
    const task_map &stun_successed_list() const { return m_stun_successed_list; }
    const task_map &stun_black_list() const { return m_stun_black_list; }
    bool easy_stun() const { return m_easy_stun; }
    uint32_t stun_counter() const { return m_stun_counter; }
    bool has_turn_task() const;
    bool has_stun_task() const;

    // "empty", or "[did address conn_id]" per task with no separator.
    static std::string describe_tasks(const std::vector<p2p_task> &tasks);

protected:
    enum class path_kind { turn, stun };

    void before_start_turn(const std::string &reason);
    void before_start_stun(const std::string &reason);
    void start_slots(path_kind kind, const std::string &reason);
    void start_p2p(const std::string &reason, const std::vector<p2p_task> &list, path_kind kind);
    void start_business(const std::string &reason, const p2p_task &task, path_kind kind, int32_t code);
    void stop_business(const std::string &reason, const p2p_task &task, bool business_error);
    void process_task_add(const p2p_task &task, int32_t reason);

    int32_t turn_status(const port_map_status &st, uint32_t tick);
    int32_t stun_status(const port_map_status &st, uint32_t tick);
    int32_t stun_success(const port_map_status &st);
    int32_t stream_status(const port_map_status &st);
    int32_t turn_failure(const port_map_status &st, uint32_t tick);
    int32_t stun_failure(const port_map_status &st, uint32_t tick);
    void black_list_tasks(const std::vector<uint32_t> &noted, uint32_t tick);
    void request_complex_stun();
    // A fresh slot under a new key from the library-wide serial counter.
    static uint32_t put_fresh(task_map &list, uint32_t after_time = 0);

    // Written under the registry's mutex; read by callers on any thread.
    std::atomic<void *> m_iot_context{nullptr};
    std::weak_ptr<client_mng_iot> m_iot;
    std::atomic<bool> m_online{false};
    task_map m_all_tasks;
    task_map m_all_tasks_black_list;
    uint32_t m_stun_counter = 0;
    uint32_t m_turn_parallel_count = 65536;
    uint32_t m_stun_parallel_count = 1;
    bool m_easy_stun = true;
    bool m_support_easy_stun = true;
    task_map m_turn_waiting_list;
    task_map m_turn_punching_list;
    task_map m_turn_successed_list;
    task_map m_turn_black_list;
    task_map m_stun_waiting_list;
    task_map m_stun_punching_list;
    task_map m_stun_successed_list;
    task_map m_stun_black_list;
    p2p_manager_factory m_factory;
    complex_stun_sink m_complex_sink;
};

} // namespace yd_cloud
