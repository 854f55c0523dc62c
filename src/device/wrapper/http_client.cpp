#include "http_client.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <cstring>
#include "ydjson.h"

namespace ydw {
namespace {

class yd_wrapper_http_client : public base_instance {
public:
    yd_wrapper_http_client() : base_instance(nullptr, "yd_wrapper_http_client") {}
    ~yd_wrapper_http_client() override { stop(); }

    int start(const http_client_request &request)
    {
        stop();
        Json::Value v;
        if (!parse_object(request.json, v) || !v["url"].isString()) {
            print_message("[%s] call <yd_wrapper_http_client start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        {
            std::lock_guard<std::recursive_mutex> g(lock);
            m_callback = request.callback;
            m_user = request.user;
        }
        const std::string url = ydjson::text_or(ydjson::at(v, "url"));
        const Json::Value &post = v["post_data"];
        const std::string body = ydjson::string_or(post);
        YdNetHttpClientRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.url = url.c_str();
        rec.postData = post.isNull() ? nullptr : body.c_str();
        rec.method = (v["http_method"].isString() && ydjson::text_or(ydjson::at(v, "http_method")) == "get") ? 0 : 1;
        rec.callback = &yd_wrapper_http_client::on_reply;
        rec.user = this;
        running = 1; // a reply may come before the start call returns
        m_handle = YdNetStartHttpClient(&rec);
        if (!m_handle)
            running = 0;
        print_message("[%s] call <yd_wrapper_http_client start> result:%s\n", device_log_name.c_str(),
                      m_handle ? "success" : "fail");
        return m_handle ? 0 : -1;
    }

    int stop() override
    {
        if (!running && !m_handle)
            return 0;
        running = 0;
        if (m_handle)
            YdNetStopHttpClient(&m_handle);
        m_handle = 0;
        {
            std::lock_guard<std::recursive_mutex> g(lock);
            m_callback = nullptr;
            m_user = nullptr;
        }
        print_message("[%s] call <yd_wrapper_http_client stop> result:success\n", device_log_name.c_str());
        return 0;
    }

    static void on_reply(const YdNetHttpReplyRecord *reply, void *, int64_t a, int64_t b)
    {
        if (!reply || !reply->user || !reply->text)
            return;
        auto *self = static_cast<yd_wrapper_http_client *>(reply->user);
        std::lock_guard<std::recursive_mutex> g(self->lock);
        if (self->running && self->m_callback)
            self->m_callback(reply->text, self->m_user, a, b);
    }

private:
    uint64_t m_handle = 0;
    sdk_http_reply_callback m_callback = nullptr;
    void *m_user = nullptr;
};

} // namespace
} // namespace ydw

extern "C" void *sdk_start_http_client(const http_client_request *request)
{
    if (!request)
        return nullptr;
    auto *client = new ydw::yd_wrapper_http_client();
    if (client->start(*request) != 0) {
        delete client;
        return nullptr;
    }
    return client;
}
