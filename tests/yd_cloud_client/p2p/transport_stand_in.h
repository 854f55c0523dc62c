#pragma once
// Stand-ins around a stream transport for the tests of the layers that bind
// it: a stream that records what its caller is told, and a transport that
// counts as started without a registry of its own.

#include <mutex>
#include <string>
#include <vector>

#include "stream_base.h"
#include "stream_net.h"

namespace transport_test {

// Records every status JSON the stream would hand its caller, and the
// frames it is given.
class recording_stream : public yd_cloud::stream_base {
public:
    recording_stream(yd_cloud::io_context &ctx, int32_t kind)
        : yd_cloud::stream_base(ctx, kind, "recording_stream", params_for(this))
    {
        set_running(true);
    }
    int32_t start(const Json::Value &, const yd_cloud::p2p_device_info &) override { return 0; }
    int32_t stop(const Json::Value &) override
    {
        set_running(false);
        return 0;
    }
    void input_frame(yd_cloud::yd_frame &&frame) override
    {
        std::lock_guard<std::mutex> l(m_m);
        ++m_frames;
        yd_cloud::yd_frame gone(std::move(frame));
    }
    std::vector<std::string> statuses() const
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_statuses;
    }

private:
    static void on_status(const char *json, void *user)
    {
        auto *self = static_cast<recording_stream *>(user);
        std::lock_guard<std::mutex> l(self->m_m);
        self->m_statuses.push_back(json);
    }
    static yd_cloud::stream_params params_for(recording_stream *self)
    {
        yd_cloud::stream_params p;
        p.status_callback = reinterpret_cast<void *>(&recording_stream::on_status);
        p.user = self;
        return p;
    }
    mutable std::mutex m_m;
    std::vector<std::string> m_statuses;
    size_t m_frames = 0;
};

// A transport that the task manager under test may bind at once: it runs
// and has a stream, as after the facade's start, but it registers no task
// (the test hands its task to the manager itself).
class started_transport : public yd_cloud::stream_net {
public:
    started_transport(yd_cloud::io_context &ctx, void *caller, int32_t kind, yd_cloud::io_context &stream_ctx)
        : yd_cloud::stream_net(ctx, caller, kind)
    {
        m_running = 1;
        m_recorder = std::make_shared<recording_stream>(stream_ctx, kind);
    }
    // Separate from the constructor: the stream is attached through the
    // transport's own operation, which needs no shared self.
    static std::shared_ptr<started_transport> make(yd_cloud::io_context &ctx, void *caller, int32_t kind,
                                                   yd_cloud::io_context &stream_ctx)
    {
        auto t = std::make_shared<started_transport>(ctx, caller, kind, stream_ctx);
        t->set_stream(t->m_recorder);
        return t;
    }
    std::shared_ptr<recording_stream> recorder() const { return m_recorder; }

private:
    std::shared_ptr<recording_stream> m_recorder;
};

} // namespace transport_test
