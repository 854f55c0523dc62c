#pragma once
// The per-device task manager as the registry sees it: the device's online
// state, the IoT client that serves it, and the streams that want a path.
// Punching and relay (the paths themselves) plug in by overriding these
// operations; the registry calls them only with its mutex held.

#include <map>
#include <memory>

#include "client_base.h"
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
    // 0 when the granted complex punch was taken.
    virtual int32_t notify_complex_stun(uint32_t tick);
    virtual void after_return_foreground();
    virtual void network_status_changed();

    bool online() const { return m_online; }
    size_t task_count() const { return m_all_tasks.size(); }
    void *iot_context() const { return m_iot_context; }

protected:
    void *m_iot_context = nullptr;
    std::weak_ptr<client_mng_iot> m_iot;
    bool m_online = false;
    std::map<uint32_t, p2p_task> m_all_tasks;
};

} // namespace yd_cloud
