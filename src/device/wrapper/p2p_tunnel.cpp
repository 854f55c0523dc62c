#include "p2p_tunnel.h"
#include "session_helpers.h"
#include "wrapper_connection.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <cstring>
#include "ydjson.h"

namespace ydw {

std::string tunnel_status_message(int code, int port)
{
    const char *text = "";
    switch (code) {
    case 0: text = "connecting"; break;
    case 2:
    case 3:
    case 4: text = "close"; break;
    case 101: text = "success"; break;
    default: break;
    }
    Json::Value v(Json::objectValue);
    v["status"] = text;
    if (code == 101)
        v["port"] = port;
    return write_styled(v);
}

namespace {

class p2p_tunnel : public base_instance {
public:
    p2p_tunnel() : base_instance(nullptr, "p2p_tunnel") {}
    ~p2p_tunnel() override { stop(); }

    int start(const char *json, sdk_status_callback cb, void *userPtr)
    {
        stop();
        Json::Value v;
        if (!parse_object(json, v)) {
            print_message("[%s] call <p2p_tunnel start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        set_caller(*this, status_cb, user, cb, userPtr);
        const Json::Value &id = v["ip or id"], &port = v["media port"], &kind = v["p2p type"],
                          &server = v["ddns id server addr"];
        device_log_name = ydjson::string_or(id);
        media_port = ydjson::int_or<int>(port, 0);
        server_addr = ydjson::string_or(server);
        YdNetTunnelRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.ipOrId = device_log_name.c_str();
        rec.mediaPort = media_port;
        rec.p2pKind = p2p_kind(ydjson::string_or(kind));
        rec.ddnsServer = server_addr.empty() ? nullptr : server_addr.c_str();
        rec.status = &p2p_tunnel::on_status;
        rec.user = this;
        running = 1; // the first state may come before the start call returns
        tunnel_handle = YdNetStartP2PTunnel(&rec);
        running = tunnel_handle != 0;
        print_message("[%s] call <p2p_tunnel start> result:%s\n", device_log_name.c_str(),
                      tunnel_handle ? "success" : "fail");
        return tunnel_handle ? 0 : -1;
    }

    int stop() override
    {
        if (!running && !tunnel_handle)
            return 0;
        mark_stopped(*this);
        if (tunnel_handle)
            YdNetStopP2PTunnel(&tunnel_handle);
        tunnel_handle = 0;
        set_caller(*this, status_cb, user, sdk_status_callback(nullptr), nullptr);
        print_message("[%s] call <p2p_tunnel stop> result:success\n", device_log_name.c_str());
        return 0;
    }

private:
    static void on_status(const YdNetTunnelStatus *status)
    {
        if (!status || !status->user)
            return;
        auto *t = static_cast<p2p_tunnel *>(status->user);
        forward_text(*t, t->status_cb, t->user, tunnel_status_message(status->state, status->port).c_str());
    }

    uint64_t tunnel_handle = 0;
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;
    int32_t media_port = 0;
    std::string server_addr;
};

} // namespace
} // namespace ydw

extern "C" void *wrapper_start_p2p_tunnel(const char *json, sdk_status_callback callback, void *user)
{
    auto *t = new ydw::p2p_tunnel();
    if (t->start(json, callback, user) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}
