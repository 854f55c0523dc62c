// The exported functions: argument checks, the handle cells and the
// forwarding to the library's objects. Every handle is looked up in the
// table of live cells before it is used, so a freed, stale or foreign
// pointer is refused instead of read.

#include "yd_cloud_client.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "client_mng_iot.h"
#include "client_wrapper.h"
#include "global_config.h"
#include "io_pool.h"
#include "log.h"
#include "session_multi.h"
#include "session_p2p_util.h"
#include "async_picture.h"
#include "record_file_info.h"
#include "stream_play.h"
#include "stream_talk.h"
#include "yd_cloud_lifecycle.h"


#include <json/json.h>

struct yd_cloud_handle_cell {
    std::shared_ptr<void> obj;
};

namespace {

enum class cell_kind { stream, storage, queue, search };

constexpr int32_t k_err_null = -1;
constexpr int32_t k_err_bad_param = -8;
constexpr int32_t k_err_no_manager = -11;
constexpr int32_t k_err_no_facade = -16;
constexpr int32_t k_err_no_object = -7;

class handle_table {
public:
    static handle_table &instance()
    {
        static handle_table t;
        return t;
    }
    yd_cloud_handle add(cell_kind kind, std::shared_ptr<void> obj)
    {
        auto *cell = new (std::nothrow) yd_cloud_handle_cell;
        if (!cell)
            return nullptr;
        cell->obj = std::move(obj);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cells[cell] = kind;
        return cell;
    }
    // The cell's object when `h` is a live cell of this kind; `known` tells
    // a live but empty cell from a pointer that is no cell of ours.
    std::shared_ptr<void> find(yd_cloud_handle h, cell_kind kind, bool *known) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_cells.find(h);
        *known = it != m_cells.end() && it->second == kind;
        return *known ? h->obj : nullptr;
    }
    // Takes the cell out of the table and hands back its object; null for
    // a pointer that is no live cell of this kind.
    std::shared_ptr<void> remove(yd_cloud_handle h, cell_kind kind, bool *known)
    {
        std::shared_ptr<void> obj;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_cells.find(h);
            *known = it != m_cells.end() && it->second == kind;
            if (!*known)
                return nullptr;
            m_cells.erase(it);
            obj.swap(h->obj);
        }
        delete h;
        return obj;
    }

private:
    mutable std::mutex m_mutex;
    std::map<yd_cloud_handle, cell_kind> m_cells;
};

// The facade of a live cell of this kind; `known` tells a live cell (even
// an empty one) from a pointer that is no cell of ours. A cloud-storage
// cell also answers as a stream cell: its playback is a stream the
// application seeks, paces, times and captures like any other.
std::shared_ptr<yd_cloud::client_impl> facade_of(yd_cloud_handle h, cell_kind kind, bool *known)
{
    *known = false;
    if (!h)
        return nullptr;
    auto obj = handle_table::instance().find(h, kind, known);
    if (!*known && kind == cell_kind::stream)
        obj = handle_table::instance().find(h, cell_kind::storage, known);
    return std::static_pointer_cast<yd_cloud::client_impl>(obj);
}

// A stream handle function whose stream operation is not part of this
// library yet: -1 (or the row's own value) for a pointer that is no live
// stream cell, the row's "no stream" value otherwise. The stream kinds that
// would answer belong to the media layer.
template <class R> R stream_call(yd_cloud_handle h, R not_a_handle, R no_stream)
{
    bool known = false;
    facade_of(h, cell_kind::stream, &known);
    return known ? no_stream : not_a_handle;
}

// A stream handle function the stream object answers: `not_a_handle` for a
// pointer that is no live stream cell, `no_stream` for a cell whose facade
// holds no playing stream.
template <class R, class F> R play_call(yd_cloud_handle h, R not_a_handle, R no_stream, F &&fn)
{
    bool known = false;
    auto f = facade_of(h, cell_kind::stream, &known);
    if (!known)
        return not_a_handle;
    auto play = f ? f->play() : nullptr;
    return play ? fn(*play) : no_stream;
}

// The restarts and the cloud-storage functions go to the facade: -1 for a
// pointer that is no live cell of the kind, -16 for an empty cell.
template <class F> int32_t facade_call(yd_cloud_handle h, cell_kind kind, F &&fn)
{
    bool known = false;
    auto f = facade_of(h, kind, &known);
    if (!known)
        return k_err_null;
    if (!f)
        return k_err_no_facade;
    return fn(*f);
}

// The start pattern: a facade, its start, and a cell only on success.
template <class F> yd_cloud_handle start_facade(const char *name, cell_kind kind, F &&start)
{
    auto f = yd_cloud::client_impl::create();
    const int32_t ret = f ? start(*f) : k_err_no_object;
    if (ret != 0) {
        YDC_ERROR(none, "<{}> err, ret:{}", name, ret);
        return nullptr;
    }
    yd_cloud_handle h = handle_table::instance().add(kind, f);
    if (!h)
        f->stop();
    return h;
}

bool start_block_ok(const yd_cloud_start_param *p) { return p && p->json; }

// A stream start: refused (null) without a parameter block and its JSON.
yd_cloud_handle start_stream(const char *name, yd_cloud::start_kind k, void *caller,
                             const yd_cloud_start_param *p)
{
    if (!start_block_ok(p))
        return nullptr;
    return start_facade(name, cell_kind::stream,
                        [&](yd_cloud::client_impl &f) { return f.start(k, caller, p); });
}

int32_t facade_stop(yd_cloud_handle h, cell_kind kind)
{
    if (!h)
        return 0;
    bool known = false;
    auto obj = handle_table::instance().remove(h, kind, &known);
    if (obj)
        std::static_pointer_cast<yd_cloud::client_impl>(obj)->stop();
    return 0;
}

// The capture workers handed out and not yet stopped.
std::mutex &capture_workers_lock()
{
    static std::mutex m;
    return m;
}
std::set<yd_cloud::async_picture *> &capture_workers()
{
    static std::set<yd_cloud::async_picture *> workers;
    return workers;
}
} // namespace

extern "C" {

int32_t yd_cloud_client_init(const yd_cloud_init_param *param) { return yd_cloud::client_init(param); }
int32_t yd_cloud_client_uninit(const yd_cloud_init_param *param) { return yd_cloud::client_uninit(param); }
int32_t yd_cloud_sdk_version(char *buffer, int32_t length) { return yd_cloud::sdk_version(buffer, length); }
int32_t yd_cloud_set_log_level(const char *json) { return yd_cloud::set_log_level(json); }
int32_t yd_cloud_register_msg(const char *json) { return yd_cloud::global_config::instance().register_msg(json); }

int32_t yd_cloud_before_enter_background(void)
{
    yd_cloud::p2p_util::instance().before_enter_background();
    return 0;
}

int32_t yd_cloud_after_return_foreground(void)
{
    yd_cloud::p2p_util::instance().after_return_foreground();
    return 0;
}

int32_t yd_cloud_network_status_changed(void)
{
    yd_cloud::p2p_util::instance().network_status_changed();
    return 0;
}

// ---- operate queue -------------------------------------------------------------

yd_cloud_handle yd_cloud_operate_queue_create(const yd_cloud_operate_queue_param *param)
{
    if (!param || !param->json)
        return nullptr;
    auto mng = yd_cloud::client_mng_iot::create(param);
    if (!mng)
        return nullptr; // the library is not initialised
    yd_cloud_handle h = handle_table::instance().add(cell_kind::queue, mng);
    if (!h)
        mng->stop();
    return h;
}

int32_t yd_cloud_operate_queue_destroy(yd_cloud_handle queue)
{
    if (!queue)
        return 0;
    bool known = false;
    auto obj = handle_table::instance().remove(queue, cell_kind::queue, &known);
    if (obj)
        std::static_pointer_cast<yd_cloud::client_mng_iot>(obj)->stop();
    return 0;
}

int32_t yd_cloud_operate_call(yd_cloud_handle queue, const yd_cloud_operate_call_param *param)
{
    if (!queue || !param || !param->msg)
        return k_err_null;
    bool known = false;
    auto obj = handle_table::instance().find(queue, cell_kind::queue, &known);
    if (!known)
        return k_err_null;
    if (!obj)
        return k_err_no_manager;
    return std::static_pointer_cast<yd_cloud::client_mng_iot>(obj)->call_impl(param, nullptr);
}

int32_t yd_cloud_operate_cancel(yd_cloud_handle queue, int32_t seq)
{
    if (!queue || seq == 0)
        return k_err_null;
    bool known = false;
    auto obj = handle_table::instance().find(queue, cell_kind::queue, &known);
    if (!known)
        return k_err_null;
    if (!obj)
        return k_err_no_manager;
    return std::static_pointer_cast<yd_cloud::client_mng_iot>(obj)->cancel(seq);
}

// ---- cloud storage ------------------------------------------------------------

extern "C++" {
namespace yd_cloud {
// The request manager of an operate-queue handle; null for a pointer that is
// no live queue handle, so a cloud-storage client is never made on one.
std::shared_ptr<client_mng_iot> iot_manager_of_handle(void *caller)
{
    bool known = false;
    auto obj = handle_table::instance().find(static_cast<yd_cloud_handle>(caller), cell_kind::queue, &known);
    return known ? std::static_pointer_cast<client_mng_iot>(obj) : nullptr;
}
} // namespace yd_cloud
}

// ---- LAN search ----------------------------------------------------------------

yd_cloud_handle yd_cloud_start_multi_search(const yd_cloud_callback_param *block)
{
    if (!block || !block->json)
        return nullptr;
    if (!yd_cloud::play_pool().running())
        return nullptr;
    auto search = std::make_shared<yd_cloud::session_multi>(yd_cloud::play_pool().next(), "239.255.255.250");
    const yd_cloud::multi_search_param p{block->json,
                                         reinterpret_cast<yd_cloud::multi_search_callback>(block->callback),
                                         block->user};
    const int32_t ret = search->start(&p);
    if (ret != 0) {
        YDC_ERROR(none, "<yd_cloud_start_multi_search> err, ret:{}", ret);
        return nullptr;
    }
    yd_cloud_handle h = handle_table::instance().add(cell_kind::search, search);
    if (!h)
        search->stop_search();
    return h;
}

int32_t yd_cloud_stop_multi_search(yd_cloud_handle h)
{
    if (!h)
        return 0;
    bool known = false;
    auto obj = handle_table::instance().remove(h, cell_kind::search, &known);
    if (obj)
        std::static_pointer_cast<yd_cloud::session_multi>(obj)->stop_search();
    return 0;
}

// ---- stream starts and stops ---------------------------------------------------------

using yd_cloud::start_kind;

yd_cloud_handle yd_cloud_start_preview(void *caller, const yd_cloud_start_param *param)
{
    if (!caller)
        return nullptr;
    return start_stream("yd_cloud_start_preview", start_kind::preview, caller, param);
}

yd_cloud_handle yd_cloud_start_remote_playback(void *caller, const yd_cloud_start_param *param)
{
    if (!caller)
        return nullptr;
    return start_stream("yd_cloud_start_remote_playback", start_kind::remote_playback, caller, param);
}

yd_cloud_handle yd_cloud_start_local_playback(const yd_cloud_start_param *param)
{
    return start_stream("yd_cloud_start_local_playback", start_kind::local_playback, nullptr, param);
}

yd_cloud_handle yd_cloud_start_sync_playback(const yd_cloud_start_param *param)
{
    if (param && !param->members[0])
        return nullptr;
    return start_stream("yd_cloud_start_sync_playback", start_kind::sync_playback, nullptr, param);
}

yd_cloud_handle yd_cloud_start_download_by_file(void *caller, const yd_cloud_start_param *param)
{
    return start_stream("yd_cloud_start_download_by_file", start_kind::download_by_file, caller, param);
}

yd_cloud_handle yd_cloud_start_download_by_time(void *caller, const yd_cloud_start_param *param)
{
    return start_stream("yd_cloud_start_download_by_time", start_kind::download_by_time, caller, param);
}

yd_cloud_handle yd_cloud_start_talk_to_device(void *caller, const yd_cloud_start_param *param)
{
    return start_stream("yd_cloud_start_talk_to_device", start_kind::talk_to_device, caller, param);
}

yd_cloud_handle yd_cloud_start_talk_to_channel(void *caller, const yd_cloud_start_param *param)
{
    return start_stream("yd_cloud_start_talk_to_channel", start_kind::talk_to_channel, caller, param);
}

yd_cloud_handle yd_cloud_storage_create(void *caller, const yd_cloud_start_param *param)
{
    if (!caller || !start_block_ok(param))
        return nullptr;
    return start_facade("yd_cloud_storage_create", cell_kind::storage,
                        [&](yd_cloud::client_impl &f) { return f.start(caller, param); });
}

// One function under the four stop names.
int32_t yd_cloud_stop_preview(yd_cloud_handle h) { return facade_stop(h, cell_kind::stream); }
int32_t yd_cloud_stop_playback(yd_cloud_handle h) __attribute__((alias("yd_cloud_stop_preview")));
int32_t yd_cloud_stop_download(yd_cloud_handle h) __attribute__((alias("yd_cloud_stop_preview")));
int32_t yd_cloud_stop_talk(yd_cloud_handle h) __attribute__((alias("yd_cloud_stop_preview")));

int32_t yd_cloud_storage_destroy(yd_cloud_handle h) { return facade_stop(h, cell_kind::storage); }

// ---- restarts ---------------------------------------------------------------------------

int32_t yd_cloud_seek_by_time(yd_cloud_handle h, const char *text)
{
    return facade_call(h, cell_kind::stream, [&](yd_cloud::client_impl &f) { return f.seek_by_time(text); });
}

int32_t yd_cloud_switch_stream_type(yd_cloud_handle h, const char *json)
{
    return facade_call(h, cell_kind::stream, [&](yd_cloud::client_impl &f) { return f.switch_stream_type(json); });
}

int32_t yd_cloud_set_play_mode(yd_cloud_handle h, const char *json)
{
    return facade_call(h, cell_kind::stream, [&](yd_cloud::client_impl &f) { return f.set_play_mode(json); });
}

int32_t yd_cloud_get_current_time(yd_cloud_handle h, char *buffer, int32_t length)
{
    return facade_call(h, cell_kind::stream, [&](yd_cloud::client_impl &f) -> int32_t {
        auto play = f.play();
        if (!play)
            return k_err_no_facade;
        if (play->sync_member())
            return -18; // driven by its synchronous playback
        return play->get_current_time(buffer, length);
    });
}

int64_t yd_cloud_get_current_time_millisecond(yd_cloud_handle h)
{
    bool known = false;
    auto f = facade_of(h, cell_kind::stream, &known);
    auto play = f ? f->play() : nullptr;
    if (!play || play->sync_member())
        return 0;
    return play->get_current_time_millisecond();
}

// ---- stream operations -----------------------------------------------------------------

int32_t yd_cloud_adjust_render_frame_rect(yd_cloud_handle h, const void *rect)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) {
        return s.adjust_render_frame_rect(static_cast<const float *>(rect));
    });
}
int32_t yd_cloud_adjust_window_split_percent(yd_cloud_handle h, const void *record)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.adjust_window_split_percent(record); });
}
int32_t yd_cloud_capture_picture(yd_cloud_handle h, const char *path)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) { return s.capture_picture(path); });
}
int32_t yd_cloud_capture_picture_v1(yd_cloud_handle h, const yd_cloud_callback_param *record)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.capture_picture_v1(record); });
}
int32_t yd_cloud_close_sound(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.close_sound(); });
}
int32_t yd_cloud_close_talk_record(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.close_talk_record(); });
}
int32_t yd_cloud_delete_picture(yd_cloud_handle h, int32_t id)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) { return s.delete_picture(id); });
}
int32_t yd_cloud_draw_hollow_circle(yd_cloud_handle h, const void *circles, int32_t count)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) {
        return s.draw_hollow_circle(static_cast<const float *>(circles), count);
    });
}
int32_t yd_cloud_draw_line(yd_cloud_handle h, const void *lines, int32_t count)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.draw_line(static_cast<const float *>(lines), count); });
}
int32_t yd_cloud_draw_picture(yd_cloud_handle h, int32_t id, const void *rect, float opacity)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) {
        return s.draw_picture(id, static_cast<const float *>(rect), opacity);
    });
}
int32_t yd_cloud_draw_rect(yd_cloud_handle h, const void *rects, int32_t count)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.draw_rect(static_cast<const float *>(rects), count); });
}
int32_t yd_cloud_draw_solid_rect(yd_cloud_handle h, const void *rects, int32_t count, float opacity)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) {
        return s.draw_solid_rect(static_cast<const float *>(rects), count, opacity);
    });
}
int32_t yd_cloud_draw_text(yd_cloud_handle h, const char *text, const void *rect)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.draw_text(text, static_cast<const float *>(rect)); });
}
int32_t yd_cloud_fisheye_mouse_control(yd_cloud_handle h, const char *json)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.fisheye_mouse_control(json); });
}
int32_t yd_cloud_fisheye_ptz_control(yd_cloud_handle h, const char *json)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.fisheye_ptz_control(json); });
}
int32_t yd_cloud_get_net_stream_info(yd_cloud_handle h, char *buffer, int32_t length)
{
    return play_call(h, k_err_no_facade, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.get_net_stream_info(buffer, length); });
}
int32_t yd_cloud_get_volume(yd_cloud_handle h)
{
    return play_call(h, 0, 0, [](yd_cloud::stream_base &s) { return s.get_volume(); });
}
int32_t yd_cloud_open_sound(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.open_sound(); });
}
int32_t yd_cloud_open_talk_record(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.open_talk_record(); });
}
int32_t yd_cloud_send_talk_data(yd_cloud_handle h, const void *data, int32_t length)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) {
        return s.send_talk_data(static_cast<const uint8_t *>(data), length);
    });
}
int32_t yd_cloud_set_color(yd_cloud_handle h, const void *colour)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.set_color(static_cast<const float *>(colour)); });
}
int32_t yd_cloud_set_fishsye_mode(yd_cloud_handle h, int32_t mode)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) { return s.set_fishsye_mode(mode); });
}
int32_t yd_cloud_set_mute_off(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.set_mute_off(); });
}
int32_t yd_cloud_set_mute_on(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.set_mute_on(); });
}
int32_t yd_cloud_set_video_proportion(yd_cloud_handle h, const char *json)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.set_video_proportion(json); });
}
int32_t yd_cloud_set_volume(yd_cloud_handle h, int32_t volume)
{
    return play_call(h, k_err_null, k_err_no_facade, [&](yd_cloud::stream_base &s) { return s.set_volume(volume); });
}
int32_t yd_cloud_start_record(yd_cloud_handle h, const yd_cloud_callback_param *record)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.start_record(record); });
}
int32_t yd_cloud_stop_record(yd_cloud_handle h)
{
    return play_call(h, k_err_null, k_err_no_facade, [](yd_cloud::stream_base &s) { return s.stop_record(); });
}
int32_t yd_cloud_talk_voice_change(yd_cloud_handle h, const yd_cloud_callback_param *record)
{
    return play_call(h, k_err_null, k_err_no_facade,
                     [&](yd_cloud::stream_base &s) { return s.talk_voice_change(record); });
}
int32_t yd_cloud_upload_picture_from_memory(yd_cloud_handle h, const void *data, int32_t size)
{
    return play_call(h, 0, 0, [&](yd_cloud::stream_base &s) {
        return int32_t(s.upload_picture_from_memory(static_cast<const uint8_t *>(data), size));
    });
}
bool yd_cloud_window_in_zoom_status(yd_cloud_handle h)
{
    return play_call(h, false, false, [](yd_cloud::stream_base &s) { return s.window_in_zoom_status(nullptr); });
}
bool yd_cloud_window_in_zoom_status_v1(yd_cloud_handle h, const void *zoom)
{
    return play_call(h, false, false, [&](yd_cloud::stream_base &s) { return s.window_in_zoom_status(zoom); });
}
// The floor of a half-duplex talk is the transport's: -16 for a null
// handle, an empty cell and a facade without transport alike.
int32_t yd_cloud_start_send_talk_data(yd_cloud_handle h)
{
    bool known = false;
    auto f = facade_of(h, cell_kind::stream, &known);
    return f ? yd_cloud::talk_floor(*f, true) : k_err_no_facade;
}
int32_t yd_cloud_stop_send_talk_data(yd_cloud_handle h)
{
    bool known = false;
    auto f = facade_of(h, cell_kind::stream, &known);
    return f ? yd_cloud::talk_floor(*f, false) : k_err_no_facade;
}

// ---- cloud storage ---------------------------------------------------------------------

int32_t yd_cloud_storage_start_download_by_file(yd_cloud_handle h, const yd_cloud_start_param *p)
{
    return facade_call(h, cell_kind::storage, [&](yd_cloud::client_impl &f) { return f.start_download(p, true); });
}

int32_t yd_cloud_storage_start_download_by_time(yd_cloud_handle h, const yd_cloud_start_param *p)
{
    return facade_call(h, cell_kind::storage, [&](yd_cloud::client_impl &f) { return f.start_download(p, false); });
}

int32_t yd_cloud_storage_start_playback(yd_cloud_handle h, const yd_cloud_start_param *p)
{
    return facade_call(h, cell_kind::storage, [&](yd_cloud::client_impl &f) { return f.start_playback(p); });
}

int32_t yd_cloud_storage_start_search(yd_cloud_handle h, const yd_cloud_start_param *p)
{
    return facade_call(h, cell_kind::storage, [&](yd_cloud::client_impl &f) { return f.start_search(p); });
}

int32_t yd_cloud_storage_stop_download(yd_cloud_handle h)
{
    return facade_call(h, cell_kind::storage, [](yd_cloud::client_impl &f) { return f.stop_download(); });
}

int32_t yd_cloud_storage_stop_playback(yd_cloud_handle h)
{
    return facade_call(h, cell_kind::storage, [](yd_cloud::client_impl &f) { return f.stop_playback(); });
}

int32_t yd_cloud_storage_stop_search(yd_cloud_handle h)
{
    return facade_call(h, cell_kind::storage, [](yd_cloud::client_impl &f) -> int32_t {
        auto net = f.cloud_net();
        return net ? net->stop_search() : -51;
    });
}

// ---- pictures and record files -------------------------------------------------------------

void *yd_cloud_start_async_capture_picture(yd_cloud_handle h, const yd_cloud_callback_param *block)
{
    if (!h || !block || !block->json)
        return nullptr;
    // A pointer that is no handle of ours is not read: it has no picture.
    bool known = false;
    auto f = facade_of(h, cell_kind::stream, &known);
    if (!known)
        return nullptr; // no cell of ours: never read
    auto *worker = new (std::nothrow) yd_cloud::async_picture;
    if (!worker)
        return nullptr;
    // A cell without facade or stream, or a stream without pictures, gives
    // a worker that reports "no picture".
    auto play = f ? f->play() : nullptr;
    std::shared_ptr<yd_cloud::yd_picture> source = play ? play->get_current_picture() : nullptr;
    if (!worker->start(block->json, block->callback, block->user, std::move(source))) {
        delete worker;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(capture_workers_lock());
    capture_workers().insert(worker);
    return worker;
}

int32_t yd_cloud_stop_async_capture_picture(void *worker)
{
    if (!worker)
        return 0;
    auto *w = static_cast<yd_cloud::async_picture *>(worker);
    {
        // A worker stopped twice, or a pointer that never was one, is left
        // alone: freeing it would free memory the library does not own.
        std::lock_guard<std::mutex> lock(capture_workers_lock());
        if (!capture_workers().erase(w))
            return 0;
    }
    w->stop();
    delete w;
    return 0;
}

int32_t yd_cloud_get_file_info(const yd_cloud_callback_param *block)
{
    if (!block || !block->json || !block->callback)
        return k_err_bad_param;
    return yd_cloud::record_file_info(block->json, block->callback, block->user);
}

int32_t yd_cloud_get_file_time(const char *path, char *buffer, int32_t length)
{
    if (!path || !buffer || length <= 0)
        return k_err_bad_param;
    yd_cloud::recorder file;
    if (file.open_private_for_reading(path) != 0)
        return k_err_null;
    // Every failure after the argument checks is one answer to the caller.
    const int32_t r = yd_cloud::copy_record_file_time(file, buffer, length);
    file.close();
    return r == 0 ? 0 : k_err_null;
}

} // extern "C"
