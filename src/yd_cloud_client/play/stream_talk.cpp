#include "stream_talk.h"

#include "client_wrapper.h"
#include "json_util.h"
#include "log.h"
#include "stream_net.h"

namespace yd_cloud {

namespace {
constexpr int32_t k_err_bad_json = -3;
constexpr int32_t k_err_not_running = -33;
constexpr int32_t k_err_no_transport = -16;
} // namespace

int32_t talk_floor(client_impl &facade, bool take)
{
    auto net = facade.net();
    if (!net)
        return k_err_no_transport;
    const int32_t r = take ? net->start_send_talk_data() : net->stop_send_talk_data();
    if (r != 0 || !take)
        return r;
    // A full-duplex talk has its microphone open since the first received
    // frame; the event changes nothing there.
    auto play = facade.play();
    if (play && (play->kind() == kind_talk_device || play->kind() == kind_talk_channel)) {
        yd_frame ev;
        ev.type = capture_start;
        play->input_frame(std::move(ev));
    }
    return 0;
}

stream_talk::stream_talk(io_context &ctx, int32_t kind, const stream_params &params)
    : stream_base(ctx, kind, "stream_talk", params)
{
    m_audio.set_type(type_name());
}

stream_talk::~stream_talk()
{
    // The capture thread calls back into this object: it ends first.
    m_audio.stop_devices();
}

int32_t stream_talk::start(const Json::Value &json, const p2p_device_info &dev)
{
    set_identity(dev);
    m_audio.set_did(did());
    YDC_INFO(play, "[{}] <start>, msg:app call <start>", log_prefix());
    m_audio.configure_talk(json);
    // Plain `this`: the pump's thread is joined in stop and in the
    // destructor, before the object goes.
    m_audio.set_packet_sink([this](buffer &&packet) { send_packet(std::move(packet)); });
    sync_step([this] { m_running.exchange(1); }, __func__, __LINE__);
    return 0;
}

int32_t stream_talk::stop(const Json::Value &)
{
    YDC_INFO(play, "[{}] <start>, msg:app call <stop>", log_prefix());
    m_running.exchange(0);
    sync_step([this] { m_audio.stop_devices(); }, __func__, __LINE__);
    return 0;
}

void stream_talk::input_frame(yd_frame &&frame)
{
    yd_frame taken(std::move(frame));
    auto me = self<stream_talk>();
    ctx().post_fn([me, f = std::move(taken)]() mutable { me->input_step(f); });
}

void stream_talk::input_step(yd_frame &frame)
{
    if (!is_running())
        return;
    switch (frame.type) {
    case media:
        if (frame.empty() || frame.size < yd_frame_header::size)
            return;
        if (!yd_frame_header::from(frame.data()).is_audio())
            return;
        m_audio.render(frame);
        break;
    case end_of_data:
        notify_play_status("file net end", -1, 0);
        break;
    case first_data:
        notify_play_status("network frame arrieved", -1, 0);
        break;
    case capture_start:
        // The floor may be taken more than once: the microphone opens once.
        if (!m_audio.capture_device() || !m_audio.capture_device()->capturing())
            m_audio.start_capture();
        break;
    default:
        break;
    }
}

int32_t stream_talk::open_talk_record()
{
    m_audio.set_mute_microphone(false);
    return 0;
}

int32_t stream_talk::close_talk_record()
{
    m_audio.set_mute_microphone(true);
    return 0;
}

int32_t stream_talk::talk_voice_change(const yd_cloud_callback_param *record)
{
    Json::Value root;
    if (!record || !record->json || !parse_json(record->json, &root))
        return k_err_bad_json;
    const std::string word = json_text(ydjson::at(root, "mode"));
    const int32_t mode = word == "old_uncle" ? 1 : word == "little_girl" ? 2 : 0;
    if (!is_running())
        return k_err_not_running;
    post_step([this, mode] {
        if (m_audio.voice_mode() != mode)
            m_audio.set_voice_mode(mode);
    });
    return 0;
}

int32_t stream_talk::send_talk_data(const uint8_t *data, int32_t length)
{
    if (!is_running())
        return k_err_not_running;
    if (data && length > 0)
        m_audio.push_pcm(data, uint64_t(length));
    return 0;
}

std::shared_ptr<stream_net> stream_talk::talk_transport()
{
    auto o = owner();
    if (!o || !o->is_running())
        return nullptr;
    return o->net();
}

void stream_talk::send_packet(buffer &&packet)
{
    buffer taken(std::move(packet));
    if (!is_running() || taken.readable() == 0)
        return;
    if (auto net = talk_transport())
        net->send_talk_data(taken.read_ptr(), taken.readable());
}

} // namespace yd_cloud
