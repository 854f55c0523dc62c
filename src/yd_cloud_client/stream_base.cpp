/*
 * Names a stream and reports its status to the application as JSON. notify_net_status() posts a
 * step to the stream's loop, and that step calls notify_play_status(), which builds the text and
 * runs the callback on whichever thread it was called on.
 */
#include "stream_base.h"

#include <memory>

#include "log.h"
#include "yd_frame.h"

namespace yd_cloud {

namespace {

using status_callback = void (*)(const char *json, void *user);

std::string compact_json(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["commentStyle"] = "None";
    b["indentation"] = "";
    return Json::writeString(b, v);
}

} // namespace

stream_base::~stream_base()
{
    std::lock_guard<std::mutex> lock(m_owner_mutex);
    m_owner.reset();
}

std::string stream_base::identity_text(const p2p_device_info &dev) const
{
    return fmt::format("{}_{}", stream_kind_name(m_kind), static_cast<uint32_t>(dev.channel));
}

void stream_base::set_identity(const p2p_device_info &dev)
{
    set_unique_id(identity_text(dev));
    set_did(dev.did);
}

void stream_base::notify_play_status(const std::string &status, int32_t percent, int32_t code)
{
    const auto cb = reinterpret_cast<status_callback>(m_params.status_callback);
    if (!is_running() || !cb)
        return;
    Json::Value root(Json::objectValue);
    root["status"] = status;
    // Code 4 repeats the status text under "error_code"; other codes are not sent. For example
    // "close", -1, 0 gives {"status":"close"}.
    if (code == 4)
        root["error_code"] = status;
    if (percent >= 0)
        root["percent"] = percent;
    const std::string text = compact_json(root);
    // The pointer is into a local string, so it is valid only during the call and the callback
    // must copy what it keeps.
    cb(text.c_str(), m_params.user);
    YDC_INFO(play, "[{}] <notify_play_status>, {}", log_prefix(), text);
}

void stream_base::notify_net_status(int32_t status)
{
    // Throws bad_weak_ptr to a caller that does not hold the stream shared.
    post_step([this, status]() {
        switch (status) {
        case net_connecting:
            notify_play_status("connecting", -1, 0);
            break;
        case net_success:
            notify_play_status("success", -1, 0);
            break;
        case net_close:
            notify_play_status("close", -1, 0);
            break;
        default:
            break;
        }
    });
}

} // namespace yd_cloud
