#include "face_session.h"
#include "session_helpers.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <cstring>
#include <mutex>

namespace ydw {
namespace {

// Shared part of the two face sessions: the subscription's life and status.
class face_session : public base_instance {
public:
    face_session(wrapper_device_context *c, const char *kindName, bool reports)
        : base_instance(c, kindName), m_reports(reports)
    {
        connection_handle = c->connection.handle;
    }
    ~face_session() override { stop(); }

    int start(const face_session_request &r)
    {
        stop();
        {
            std::lock_guard<std::recursive_mutex> g(lock);
            report_cb = r.report;
            answer_cb = r.answer;
            status_cb = r.status;
            user = r.user;
        }
        YdNetAlarmSubscribeRecord rec;
        std::memset(&rec, 0, sizeof rec);
        if (m_reports)
            rec.report = &face_session::on_report;
        else
            rec.answer = &face_session::on_answer;
        rec.status = &face_session::on_status;
        rec.user = this;
        running = 1; // the subscription state may come before the start call returns
        subscription = m_reports ? YdNetStartAlarmRequestInfo(connection_handle, &rec)
                                 : YdNetStartAlarmParamInfo(connection_handle, &rec);
        running = subscription != nullptr;
        print_message("[%s] call <%s start> result:%s\n", device_log_name.c_str(), kind_name.c_str(),
                      subscription ? "success" : "fail");
        return subscription ? 0 : -1;
    }

    int stop() override
    {
        if (!running && !subscription)
            return 0;
        mark_stopped(*this);
        if (subscription) {
            if (m_reports)
                YdNetStopAlarmRequestInfo(&subscription);
            else
                YdNetStopAlarmParamInfo(&subscription);
        }
        subscription = nullptr;
        {
            // Under the lock the callbacks read them under.
            std::lock_guard<std::recursive_mutex> g(lock);
            report_cb = nullptr;
            answer_cb = nullptr;
            status_cb = nullptr;
            user = nullptr;
        }
        print_message("[%s] call <%s stop> result:success\n", device_log_name.c_str(), kind_name.c_str());
        return 0;
    }

    // -1 when the message did not go out: the session was stopped, or its
    // link is not open (not yet, or no more). The caller must hear of it,
    // else it waits for an answer that cannot come.
    int send_message(const void *data, unsigned length) override
    {
        if (m_reports || !data || length == 0)
            return 0;
        if (!running || !subscription)
            return -1;
        YdNetAlarmMessageRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.data = static_cast<const char *>(data);
        rec.length = length;
        return YdNetSendAlarmParamJson(subscription, &rec) != 0 ? 0 : -1;
    }

private:
    static void on_report(const char *data, unsigned length, const unsigned char *header, void *self)
    {
        auto *s = static_cast<face_session *>(self);
        std::lock_guard<std::recursive_mutex> g(s->lock);
        sdk_face_report_callback cb = s->report_cb;
        if (!s->running || !cb || !data || length == 0 || !header)
            return;
        const int type = header[0];
        if (type == 0) {
            void *user = s->user;
            convert_face_report(reinterpret_cast<const unsigned char *>(data), length,
                                [&](const std::string &body, const std::string &head) {
                                    cb(body.c_str(), unsigned(body.size()), head.c_str(), user);
                                });
        } else if (type == 1 || type == 2 || type == 6 || type == 7) {
            Json::Value h(Json::objectValue);
            h["report type"] = type;
            h["version"] = int(header[1]);
            cb(data, length, write_styled(h).c_str(), s->user);
        }
    }

    static void on_answer(const char *data, unsigned length, void *self, int64_t)
    {
        auto *s = static_cast<face_session *>(self);
        std::lock_guard<std::recursive_mutex> g(s->lock);
        sdk_face_answer_callback cb = s->answer_cb;
        if (s->running && cb)
            cb(data, length, s->user);
    }

    static void on_status(int code, void *self)
    {
        if (code == 1 || code == 2) {
            auto *s = static_cast<face_session *>(self);
            forward_status(*s, s->status_cb, s->user, code == 1 ? "success" : "fail");
        }
    }

    const bool m_reports;
    uint64_t connection_handle = 0;
    void *subscription = nullptr;
    sdk_face_report_callback report_cb = nullptr;
    sdk_face_answer_callback answer_cb = nullptr;
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;
};

constexpr const char *kReportKind = "human_face_alarm_report";
constexpr const char *kParamKind = "human_face_remote_param";

} // namespace
} // namespace ydw

using namespace ydw;

extern "C" {

void *wrapper_start_face_alarm_report(const face_session_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *c = static_cast<wrapper_device_context *>(request->context);
    // One report session per device. The SDK start runs outside the context
    // lock (its callbacks may need it); the registration checks again under
    // the lock, so two starts at once cannot both end up registered.
    auto registered = [c] {
        for (base_instance *instance : c->registry)
            if (instance->kind_name == kReportKind)
                return true;
        return false;
    };
    {
        std::lock_guard<context_lock> g(c->lock);
        if (registered())
            return nullptr;
    }
    auto *s = new face_session(c, kReportKind, true);
    if (s->start(*request) == 0) {
        std::lock_guard<context_lock> g(c->lock);
        if (!registered()) {
            c->registry.insert(s);
            return s;
        }
    }
    delete s;
    return nullptr;
}

void *wrapper_start_face_remote_param(const face_session_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *c = static_cast<wrapper_device_context *>(request->context);
    auto *s = new face_session(c, kParamKind, false);
    return keep_if_started(c, s, s->start(*request));
}

} // extern "C"
