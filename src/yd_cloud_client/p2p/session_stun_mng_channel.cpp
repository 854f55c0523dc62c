// Channel events of the streams on the punched path, passed on to the
// device's task manager.

#include "log.h"
#include "session_stun_mng.h"

namespace yd_cloud {

int32_t session_stun_mng_impl::notify_channel_status(const std::string &msg, int32_t kind, void *stream_handle,
                                                     uint32_t conn_id, uint32_t conv,
                                                     const std::optional<resume_info> &resume)
{
    YDC_INFO(net, "[{}] <notify_status>, status:{}, msg:{}", m_log_prefix, port_map_status_name(kind), msg);
    if (!is_running())
        return -1;
    if (kind == pm_fail) {
        if (conn_id == 0)
            stop_in_loop(msg, 0);
        else if (m_winner)
            m_winner->stop_channel(msg, conn_id);
    }
    port_map_status st;
    st.is_turn = false;
    st.conn_id = conn_id;
    st.ptcp = conv;
    st.status = kind;
    st.manager = static_cast<const session_stun_mng *>(this);
    st.slot_id = m_unique;
    st.net = static_cast<const stream_net *>(stream_handle);
    st.did = m_did_copy;
    st.msg = msg;
    st.last_frame_info = resume;
    st.uuid = m_config ? m_config->uuid : std::string();
    st.is_easy_stun = m_is_easy_stun;
    return p2p_util::instance().handle_port_map_status(st);
}

} // namespace yd_cloud
