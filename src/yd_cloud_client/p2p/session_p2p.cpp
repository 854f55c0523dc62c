#include "session_p2p.h"

#include "log.h"

namespace yd_cloud {

const char *port_map_status_name(int32_t status)
{
    static const char *const names[] = {"success", "fail", "all_end", "business_error", "change_ack", "end_ack"};
    return (status >= 1 && status <= 6) ? names[status - 1] : "unknown";
}

session_p2p::session_p2p(io_context &ctx, const std::string &did) : client_base(ctx, "session_p2p")
{
    set_did(did);
}

void session_p2p::set_iot(void *iot_context, std::weak_ptr<client_mng_iot> iot)
{
    m_iot_context = iot_context;
    m_iot = std::move(iot);
}

void session_p2p::process_dids_online()
{
    YDC_INFO(p2p, "[{}] <process_dids_online>", m_log_prefix);
    m_online = true;
}

void session_p2p::process_dids_offline(int32_t reason)
{
    YDC_INFO(p2p, "[{}] <process_dids_offline>, reason:{}", m_log_prefix, reason);
    m_online = false;
}

int32_t session_p2p::add_task(const p2p_task &task)
{
    m_all_tasks[task.conn_id] = task;
    return 0;
}

int32_t session_p2p::remove_task(const p2p_task &task)
{
    m_all_tasks.erase(task.conn_id);
    return 0;
}

int32_t session_p2p::handle_port_map_status(const port_map_status &, uint32_t) { return 0; }
void session_p2p::handle_timer(uint32_t) {}
int32_t session_p2p::notify_complex_stun(uint32_t) { return -1; }
void session_p2p::after_return_foreground() {}
void session_p2p::network_status_changed() {}

} // namespace yd_cloud
