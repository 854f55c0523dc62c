#include "async_picture.h"

#include <chrono>
#include <cstring>
#include <new>
#include <set>

#include <fmt/format.h>
#include <json/json.h>

#include "json_util.h"
#include "log.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

// The workers handed out and not stopped yet: the caller holds a plain
// pointer, so a stale or foreign one is refused instead of freed.
std::mutex g_live_mutex;
std::set<const void *> &live_workers()
{
    static std::set<const void *> s;
    return s;
}

} // namespace

yd_picture copy_picture(const yd_picture &source)
{
    const picture_buffer *from = source.buffer();
    if (!from)
        return yd_picture();
    picture_buffer *to = picture_buffer::make(from->width, from->height);
    if (!to)
        return yd_picture();
    const int32_t cw = (from->width + 1) / 2, ch = from->chroma_height();
    for (int32_t row = 0; row < from->height; ++row)
        std::memcpy(to->y + size_t(row) * size_t(to->y_stride), from->y + size_t(row) * size_t(from->y_stride),
                    size_t(from->width));
    for (int32_t row = 0; row < ch; ++row) {
        std::memcpy(to->u + size_t(row) * size_t(to->uv_stride), from->u + size_t(row) * size_t(from->uv_stride),
                    size_t(cw));
        std::memcpy(to->v + size_t(row) * size_t(to->uv_stride), from->v + size_t(row) * size_t(from->uv_stride),
                    size_t(cw));
    }
    yd_picture out = yd_picture::adopt(to, source.kind);
    out.absolute_time = source.absolute_time;
    out.time_stamp = source.time_stamp;
    out.frame_number = source.frame_number;
    out.frame_type = source.frame_type;
    out.fisheye = source.fisheye;
    return out;
}

async_picture *async_picture::start(const char *json, void *callback, void *user, std::shared_ptr<yd_picture> source)
{
    auto *w = new (std::nothrow) async_picture;
    if (!w)
        return nullptr;
    w->m_log_prefix = fmt::format("this:{}, type:{}", static_cast<const void *>(w), "async capture");
    Json::Value root;
    if (!parse_json(json, &root) || !root.isObject()) {
        delete w;
        return nullptr;
    }
    w->m_source = std::move(source);
    w->m_picture_name = ydjson::text_or(ydjson::at(root, "picture name"));
    w->m_width = ydjson::int_or<int32_t>(ydjson::at(root, "picture name width"), 0);
    w->m_height = ydjson::int_or<int32_t>(ydjson::at(root, "picture name height"), 0);
    w->m_callback = reinterpret_cast<result_callback>(callback);
    w->m_user = user;
    {
        std::lock_guard<std::mutex> lock(w->m_mutex);
        w->m_running = true;
    }
    try {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        live_workers().insert(w);
    } catch (const std::bad_alloc &) {
        delete w;
        return nullptr;
    }
    try {
        w->m_thread = std::thread([w] { w->async_capture_picture_thread(); });
    } catch (const std::system_error &) {
        {
            std::lock_guard<std::mutex> lock(g_live_mutex);
            live_workers().erase(w);
        }
        delete w;
        return nullptr;
    }
    return w;
}

void async_picture::stop(async_picture *w)
{
    if (!w)
        return;
    {
        std::lock_guard<std::mutex> lock(g_live_mutex);
        if (live_workers().erase(w) == 0)
            return; // stopped already, or never ours
    }
    {
        std::lock_guard<std::mutex> lock(w->m_mutex);
        w->m_running = false;
    }
    if (w->m_thread.joinable())
        w->m_thread.join();
    w->m_source.reset();
    delete w;
}

void async_picture::report(const char *text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || !m_callback)
        return;
    Json::Value v;
    v["result"] = text;
    const std::string out = Json::writeString(Json::StreamWriterBuilder(), v);
    m_callback(out.c_str(), m_user);
}

void async_picture::async_capture_picture_thread()
{
    if (!m_source || m_source->empty()) {
        report("no picture");
        return;
    }
    const yd_picture own = copy_picture(*m_source);
    if (own.empty()) {
        report("copy picture failed");
        return;
    }
    picture_target target;
    target.mode = picture_target::mode_file;
    target.path = m_picture_name;
    target.format = picture_format_from_path(m_picture_name);
    // Only a smaller size is a scaling; anything else keeps the picture's own.
    const bool scaled = m_width != 0 && m_height != 0 && m_width < own.width() && m_height < own.height();
    const auto begin = std::chrono::steady_clock::now();
    const int32_t r = own.save(target, scaled ? m_width : 0, scaled ? m_height : 0);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    YDC_LOG(play, trace, "[{}] <async capture picture_thread> capture picture spent {} result {}", m_log_prefix, spent,
            r);
    report(r == 0 ? "save picture success" : "save picture failed");
}

} // namespace yd_cloud
