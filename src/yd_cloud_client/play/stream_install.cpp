/*
 * Joins the stream classes to the code that creates and feeds them, through two hooks set by
 * install_stream_kinds. The factory turns a kind number into a stream object, and the resolver
 * wraps a stream in an adapter through which a channel delivers frames and status.
 */
#include "stream_install.h"

#include "session_p2p_channel.h"
#include "session_stun.h"
#include "stream_download.h"
#include "stream_kinds.h"
#include "stream_talk.h"

namespace yd_cloud {

namespace {

// What a channel sees of the stream it feeds.
class channel_to_stream : public channel_stream {
public:
    // Shares ownership, so the stream lives at least as long as the adapter that a channel holds.
    explicit channel_to_stream(std::shared_ptr<stream_base> s) : m_stream(std::move(s)) {}
    io_context &stream_ctx() override { return m_stream->ctx(); }
    void push_frame(const yd_frame &frame) override
    {
        // input_frame takes its frame by move, while the channel's frame is const and stays with
        // the caller.
        yd_frame copy(frame);
        m_stream->input_frame(std::move(copy));
    }
    void notify_play_status(const std::string &text, int32_t percent, int32_t code) override
    {
        m_stream->notify_play_status(text, percent, code);
    }

private:
    std::shared_ptr<stream_base> m_stream;
};

} // namespace

std::shared_ptr<stream_base> make_stream_of_kind(io_context &ctx, const stream_params &params, int32_t kind)
{
    switch (kind) {
    case kind_live: return std::make_shared<stream_live>(ctx, kind, params);
    case kind_local: return std::make_shared<stream_local>(ctx, params);
    case kind_remote:
    case kind_remote_cs: return std::make_shared<stream_remote>(ctx, kind, params);
    case kind_sync: return std::make_shared<stream_sync>(ctx, params);
    case kind_download_file:
    case kind_download_time: return std::make_shared<stream_download>(ctx, kind, params);
    case kind_talk_device:
    case kind_talk_channel: return std::make_shared<stream_talk>(ctx, kind, params);
    default: return nullptr;
    }
}

void install_stream_kinds()
{
    set_stream_factory(&make_stream_of_kind);
    // The facade hands each transport the stream it made, so the reference
    // a channel's task carries is always a stream object.
    set_channel_stream_resolver([](const std::shared_ptr<void> &ref) -> std::shared_ptr<channel_stream> {
        if (!ref)
            return nullptr;
        // The cast is unchecked: the reference must have been made from a shared_ptr to
        // stream_base, not to some other type.
        return std::make_shared<channel_to_stream>(std::static_pointer_cast<stream_base>(ref));
    });
}

} // namespace yd_cloud
