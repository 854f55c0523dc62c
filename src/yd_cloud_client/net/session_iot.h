#pragma once
// One TLS connection of the IoT request manager to a signalling server: it
// finds the server through discovery, cuts received bytes into frames for
// its manager, beats, and passes status changes on.

#include <memory>
#include <string>

#include "client_net.h"

namespace yd_cloud {

class client_mng_iot;
class session_https;

class session_iot : public client_net_tcp {
public:
    session_iot(io_context &ctx, std::shared_ptr<client_mng_iot> parent, const std::string &type_name);

    void start_private(const std::string &reason, const std::string &country, const std::string &app_name);
    void stop(const std::string &reason);
    void set_endpoint(const boost::asio::ip::tcp::endpoint &ep);
    void detach() { m_parent.reset(); }
    bool attached() const { return bool(m_parent); }

protected:
    int packer(buffer &buf) override;
    int packer_heart_beat(buffer &buf, uint32_t recv_idle_ms, uint32_t elapsed_ms) override;
    int handle_net_status(int status) override;
    int unpacker(buffer &buf, bool &message_arrived) override;

private:
    void start_get_first(const std::string &country, const std::string &app, const std::string &reason);
    void start_get_second(const std::string &country, const std::string &area, const std::string &app,
                          const std::string &reason);
    void fail_discovery(const std::string &reason);

    std::shared_ptr<client_mng_iot> m_parent;
    std::shared_ptr<session_https> m_discovery;
};

} // namespace yd_cloud
