#include "async_picture.h"

#include <chrono>
#include <system_error>

#include "json_util.h"
#include "log.h"

namespace yd_cloud {

async_picture::async_picture()
{
    m_log_prefix = fmt::format("this:{}, type:{}", static_cast<const void *>(this), "async capture");
}

async_picture::~async_picture() { stop(); }

bool async_picture::start(const char *json, void *callback, void *user, std::shared_ptr<yd_picture> source)
{
    Json::Value root;
    if (!parse_json(json, &root))
        return false;
    m_source = std::move(source);
    m_picture_name = json_text(ydjson::at(root, "picture name"));
    m_width = ydjson::int_or<int32_t>(ydjson::at(root, "picture name width"), 0);
    m_height = ydjson::int_or<int32_t>(ydjson::at(root, "picture name height"), 0);
    m_callback = reinterpret_cast<async_capture_callback>(callback);
    m_user = user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
    }
    try {
        m_thread = std::thread([this] { async_capture_picture_thread(); });
    } catch (const std::system_error &) {
        // No thread to be had: no worker, rather than an exception through
        // the exported function.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_source.reset();
        return false;
    }
    return true;
}

void async_picture::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    if (m_thread.joinable())
        m_thread.join();
    m_source.reset();
}

void async_picture::saved_size(int32_t w, int32_t h, int32_t asked_w, int32_t asked_h, int32_t &out_w,
                               int32_t &out_h)
{
    // Only a smaller picture is made: a larger one would show nothing more.
    const bool scaled = asked_w > 0 && asked_h > 0 && asked_w < w && asked_h < h;
    out_w = scaled ? asked_w : w;
    out_h = scaled ? asked_h : h;
}

void async_picture::async_capture_picture_thread()
{
    if (!m_source) {
        report("no picture");
        return;
    }
    // Our own descriptor of the stream's picture: the stream goes on
    // playing, the pixels it shares are never written.
    const yd_picture copy = *m_source;
    if (copy.empty()) {
        report("copy picture failed");
        return;
    }
    picture_target target;
    target.mode = picture_target::mode_file;
    target.path = m_picture_name;
    target.format = picture_format_from_path(m_picture_name);
    int32_t w = 0, h = 0;
    saved_size(copy.width(), copy.height(), m_width, m_height, w, h);
    const auto begun = std::chrono::steady_clock::now();
    const int32_t result = copy.save(target, w, h);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    YDC_LOG(play, trace, "[{}] <async capture picture_thread> capture picture spent {} result {}", m_log_prefix, spent,
              result);
    report(result == 0 ? "save picture success" : "save picture failed");
}

void async_picture::report(const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || !m_callback)
        return;
    Json::Value v(Json::objectValue);
    v["result"] = text;
    const std::string json = write_json(v);
    m_callback(json.c_str(), m_user);
}

} // namespace yd_cloud
