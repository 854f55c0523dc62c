#include "session_iot.h"

#include "client_mng_iot.h"
#include "clock.h"
#include "domain_search.h"
#include "global_config.h"
#include "iot_frame.h"
#include "log.h"
#include "session_https.h"

namespace yd_cloud {

session_iot::session_iot(io_context &ctx, std::shared_ptr<client_mng_iot> parent, const std::string &type_name)
    : client_net_tcp(ctx, "empty", type_name), m_parent(std::move(parent))
{
}

int session_iot::packer(buffer &)
{
    if (!m_parent) {
        YDC_WARN(net, "[{}] <packer>, parent_is_null", m_log_prefix);
        return -1;
    }
    return 0; // the manager sends its own first request on status 2
}

int session_iot::packer_heart_beat(buffer &buf, uint32_t, uint32_t)
{
    if (!m_parent) {
        YDC_WARN(net, "[{}] <packer_heart_beat>, parent_is_null", m_log_prefix);
        return -1;
    }
    YDC_INFO(net, "[{}] <packer_heart_beat>", m_log_prefix);
    append_iot_heartbeat(buf); // no room: no beat this time
    return 0;
}

int session_iot::handle_net_status(int status)
{
    if (!m_parent) {
        YDC_WARN(net, "[{}] <handle_net_status>, status:{}, parent_is_null", m_log_prefix, client_status_name(status));
        return -1;
    }
    auto parent = m_parent; // the hook may detach us
    const int ret = parent->handle_net_status(self<session_iot>(), status);
    YDC_INFO(net, "[{}] <handle_net_status>, status:{}, ret:{}", m_log_prefix, client_status_name(status), ret);
    return ret;
}

int session_iot::unpacker(buffer &buf, bool &message_arrived)
{
    if (!m_parent) {
        YDC_WARN(net, "[{}] <unpacker>, parent_is_null", m_log_prefix);
        return -1;
    }
    auto parent = m_parent;
    auto me = self<session_iot>();
    while (buf.readable() >= k_iot_header_size) {
        iot_frame_view frame;
        const frame_result r = parse_iot_frame(buf.read_ptr(), buf.readable(), &frame);
        if (r == frame_result::too_large) {
            YDC_ERROR(net, "[{}] <unpacker> err, ret:{}", m_log_prefix, -12);
            return -12;
        }
        if (r == frame_result::partial)
            return 0;
        const int ret = parent->dispatch_msg(me, frame, message_arrived);
        if (ret != 0) {
            YDC_ERROR(net, "[{}] <unpacker> err, ret:{}", m_log_prefix, ret);
            return ret;
        }
        buf.read_pos += frame.total;
        if (buf.read_pos == buf.write_pos) {
            buf.read_pos = buf.write_pos = 0;
            return 0;
        }
    }
    return 0;
}

void session_iot::stop(const std::string &reason)
{
    if (m_discovery) {
        m_discovery->stop();
        m_discovery.reset();
    }
    client_net_tcp::stop(reason);
}

void session_iot::set_endpoint(const boost::asio::ip::tcp::endpoint &ep)
{
    set_remote_endpoint(ep);
}

void session_iot::fail_discovery(const std::string &reason)
{
    // The ordinary stop on this thread: the manager sees status 7 and
    // reopens later.
    stop_in_loop(reason, {}, 0);
}

void session_iot::start_private(const std::string &reason, const std::string &country, const std::string &app)
{
    auto &ds = domain_search::instance();
    const auto [area, expired] = ds.get_area_code(host(), app, country);
    if (!area.empty() && !expired) {
        if (!global_config::instance().country_announced(country) && m_parent)
            m_parent->notify_area_code(area, country, false);
        auto ep = ds.get_endpoint(host(), app, area, country);
        if (ep.port() != 0) {
            YDC_INFO(net, "[{}] <domain_search>, with_endpoint_exist", m_log_prefix);
            set_endpoint(ep);
            start(reason, true);
            return;
        }
    }
    YDC_INFO(net, "[{}] <domain_search>, with_new_one_begin", m_log_prefix);
    m_running.store(1);
    start_get_first(country, app, reason);
}

void session_iot::start_get_first(const std::string &country, const std::string &app, const std::string &reason)
{
    auto &ds = domain_search::instance();
    {
        const auto [area, expired] = ds.get_area_code(host(), app, country);
        if (!area.empty() && !expired) {
            if (m_parent)
                m_parent->notify_area_code(area, country, false);
            start_get_second(country, area, app, reason);
            return;
        }
    }
    auto https = std::make_shared<session_https>(m_ctx);
    m_discovery = https;
    auto me = self<session_iot>();
    https->get(fmt::format("info.{}", host()), fmt::format("/platform/{}/regions.json", app),
               [me, country, app, reason](const std::shared_ptr<session_https> &client, int code, std::string_view text) {
                   if (!me->is_running()) {
                       YDC_INFO(net, "[{}] <start_get_first>, with_new_one_end, failed, app_running:false",
                                me->m_log_prefix);
                       return;
                   }
                   YDC_INFO(net, "[{}] <start_get_first>, app_name:{}, http_code:{}, msg:{}", me->m_log_prefix, app,
                            code, text.empty() ? std::string("empty") : std::string(code == 200 ? "body" : text));
                   auto &ds = domain_search::instance();
                   std::string area;
                   if (client == me->m_discovery) {
                       if (code == 200 && !text.empty() &&
                           ds.init_first(me->host(), app, text.data(), text.size(), clock::instance()->system_s(),
                                         false))
                           area = ds.get_area_code(me->host(), app, country).first;
                       client->stop();
                       me->m_discovery.reset();
                   }
                   if (area.empty())
                       area = ds.get_area_code(me->host(), app, country).first;
                   if (!area.empty()) {
                       if (me->m_parent)
                           me->m_parent->notify_area_code(area, country, true);
                       me->start_get_second(country, area, app, reason);
                   } else {
                       YDC_ERROR(net, "[{}] <start_get_first>, init_region_info failed, app_name:{}, http_code:{}, msg:{}",
                                 me->m_log_prefix, app, code, std::string(text));
                       me->fail_discovery("domain_search_with_start_get_first_failed");
                   }
               });
}

void session_iot::start_get_second(const std::string &country, const std::string &area, const std::string &app,
                                   const std::string &reason)
{
    auto https = std::make_shared<session_https>(m_ctx);
    m_discovery = https;
    auto me = self<session_iot>();
    https->get(fmt::format("route{}.{}", area, host()), fmt::format("/{}/{}", country, app),
               [me, country, area, app, reason](const std::shared_ptr<session_https> &client, int code,
                                                std::string_view text) {
                   if (!me->is_running()) {
                       YDC_INFO(net, "[{}] <start_get_second>, with_new_one_end, failed, app_running:false",
                                me->m_log_prefix);
                       return;
                   }
                   YDC_INFO(net, "[{}] <start_get_second>, app_name:{}, http_code:{}, msg:{}", me->m_log_prefix, app,
                            code, text.empty() ? std::string("empty") : std::string(code == 200 ? "body" : text));
                   auto &ds = domain_search::instance();
                   bool valid = false;
                   if (client == me->m_discovery && code == 200 && !text.empty())
                       valid = ds.init_second(me->host(), app, area, country, text.data(), text.size(), false);
                   if (client == me->m_discovery)
                       me->m_discovery.reset();
                   // Its one request is answered: release its time-out now
                   // rather than letting it run for the rest of 15 seconds.
                   client->stop();
                   const std::string ret = code == 200 ? std::string("success") : std::string(text);
                   // A manager that started before this route list existed
                   // listens to it from now on, so that new addresses reach it.
                   if (me->m_parent)
                       ds.add(me->host(), app, area, country, me->m_parent);
                   auto ep = ds.get_endpoint(me->host(), app, area, country);
                   if (ep.port() != 0) {
                       YDC_INFO(net, "[{}] <start_get_second>, with_new_one_end, success, valid:{}, ret:{}",
                                me->m_log_prefix, valid, ret);
                       me->set_endpoint(ep);
                       me->start(reason, true);
                   } else {
                       YDC_INFO(net, "[{}] <start_get_second>, with_new_one_end, failed, valid:{}, ret:{}",
                                me->m_log_prefix, valid, ret);
                       me->fail_discovery("domain_search_with_start_get_second_failed");
                   }
               });
}

} // namespace yd_cloud
