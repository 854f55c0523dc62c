// What a playing stream does for its caller beside playing: pictures of what
// it shows, the windows' proportion, crop and split, the fisheye display and
// its controls, the sound level of the playback device, and the overlay
// drawing the caller does inside its draw callback. Also the time range of a
// record file, as the file-time exports hand it out.

#include "stream_play.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "json_util.h"
#include "log.h"

namespace yd_cloud {

namespace {

constexpr int32_t ok = 0;
constexpr int32_t err_failed = -1;
constexpr int32_t err_json = -3;
constexpr int32_t err_null = -8;
constexpr int32_t err_buffer = -10;
constexpr int32_t err_no_device = -16;
constexpr int32_t err_no_time_range = -21;
constexpr int32_t err_no_picture = -24;
constexpr uint64_t latest_time_usec = 253402300799ull * 1000000ull;

// The caller's records carry their value 8 bytes in (after a pointer-sized
// member the library does not read).
constexpr size_t record_value_offset = 8;

bool parse_object(const char *json, Json::Value &out) { return parse_json(json, &out) && out.isObject(); }

float float_of(const Json::Value &root, const char *key)
{
    double d = 0.0;
    return ydjson::to_double(ydjson::at(root, key), d) ? float(d) : 0.0f;
}

struct word_code {
    const char *word;
    int32_t code;
};

// -1 for a word outside the list.
int32_t code_of(const std::string &word, const word_code *list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (word == list[i].word)
            return list[i].code;
    return -1;
}

const word_code mouse_flags[] = {
    {"mouse move", 0},         {"mouse wheel", 1},          {"mouse lbutton down", 2},
    {"mouse lbutton up", 3},   {"mouse lbutton dbclick", 4}, {"mouse rbutton dbclick", 5},
};

const word_code ptz_operations[] = {
    {"left", 0},     {"right", 1},      {"up", 2},         {"down", 3},     {"up left", 4},      {"up right", 5},
    {"down left", 6}, {"down right", 7}, {"zoom in", 8},   {"zoom out", 9}, {"auto scan", 10},
};

const word_code proportions[] = {
    {"full window", proportion_full},
    {"picture proportion", proportion_picture},
    {"4:3 proportion", proportion_4_3},
    {"16:9 proportion", proportion_16_9},
};

// One picture to one path, in the format its extension names, at its own
// size; a path left empty is no save asked for.
int32_t save_to(const yd_picture &picture, const std::string &path)
{
    if (path.empty())
        return ok;
    picture_target target;
    target.mode = picture_target::mode_file;
    target.path = path;
    target.format = picture_format_from_path(path);
    return picture.save(target, 0, 0);
}

} // namespace

// ---- pictures ---------------------------------------------------------------------------------

yd_picture stream_play::copy_current_picture(const char *fun, int line)
{
    yd_picture copy;
    auto me = self<stream_play>();
    auto step = [me, &copy] {
        // The cover stands in for a picture the stream has not shown yet.
        if (me->m_current_picture.kind != yd_picture::kind_cover)
            copy = me->m_current_picture;
    };
    sync_step(step, fun, line);
    return copy;
}

int32_t stream_play::capture_picture(const char *path)
{
    if (!path)
        return err_null;
    const yd_picture copy = copy_current_picture("yd_cloud::stream_play::capture_picture", __LINE__);
    if (copy.empty())
        return err_no_picture;
    return save_to(copy, path);
}

int32_t stream_play::capture_picture_v1(const yd_cloud_callback_param *record)
{
    if (!record || !record->json)
        return err_null;
    Json::Value root;
    if (!parse_object(record->json, root))
        return err_json;
    int32_t percent;
    {
        std::lock_guard<std::mutex> lock(m_render_group.lock());
        percent = m_render_group.split_percent();
    }
    const yd_picture copy = copy_current_picture("yd_cloud::stream_play::capture_picture", __LINE__);
    if (copy.empty())
        return err_no_picture;
    const std::string whole = json_text(ydjson::at(root, "picture name"));
    const std::string top = json_text(ydjson::at(root, "picture name top"));
    const std::string bottom = json_text(ydjson::at(root, "picture name bottom"));
    int32_t result = save_to(copy, whole);
    if (result != ok || percent == 0)
        return result;
    // The two parts the windows show, cut where the render group cuts them;
    // one window showing everything gives the whole picture for both.
    for (int part = 0; part < 2; ++part) {
        const std::string &name = part == 0 ? top : bottom;
        if (name.empty())
            continue;
        if (percent == 100) {
            result = save_to(copy, name);
        } else {
            const yd_picture view = make_split_view(copy, percent, part);
            result = view.empty() || view.height() <= 0 ? err_no_picture : save_to(view, name);
        }
        if (result != ok)
            return result;
    }
    return ok;
}

// ---- windows ------------------------------------------------------------------------------------

int32_t stream_play::proportion_code(const std::string &word)
{
    const int32_t code = code_of(word, proportions, std::size(proportions));
    return code < 0 ? proportion_full : code;
}

int32_t stream_play::set_video_proportion(const char *json)
{
    Json::Value root;
    if (!parse_object(json, root))
        return err_json;
    const int32_t code = proportion_code(json_text(ydjson::at(root, "proportion")));
    std::lock_guard<std::mutex> lock(m_render_group.lock());
    video_ddraw *main = m_render_group.main().ddraw_renderer();
    if (!main)
        return err_failed;
    int32_t result = main->set_proportion(code);
    if (result == ok && m_render_group.has_second_window()) {
        video_ddraw *second = m_render_group.second().ddraw_renderer();
        result = second ? second->set_proportion(code) : err_failed;
    }
    return result;
}

int32_t stream_play::set_fishsye_mode(int32_t mode)
{
    std::lock_guard<std::mutex> lock(m_render_group.lock());
    render_target &main = m_render_group.main();
    render_target &second = m_render_group.second();
    const bool has_second = m_render_group.has_second_window();
    // Kept on both windows for the fisheye renderers the next fisheye
    // picture makes: a mode set before it reaches the second window too.
    main.fisheye_mode = mode;
    if (has_second)
        second.fisheye_mode = mode;
    video_fisheye *main_fisheye = main.fisheye_renderer();
    video_fisheye *second_fisheye = has_second ? second.fisheye_renderer() : nullptr;
    if (main_fisheye)
        main_fisheye->requested_mode = mode;
    if (second_fisheye)
        second_fisheye->requested_mode = mode;
    if (!main_fisheye || (has_second && !second_fisheye))
        return err_failed;
    return ok;
}

bool stream_play::window_in_zoom_status(const void *record)
{
    const bool second_wanted = record && static_cast<const uint8_t *>(record)[record_value_offset] != 0;
    std::lock_guard<std::mutex> lock(m_render_group.lock());
    if (second_wanted && !m_render_group.has_second_window())
        return false;
    render_target &target = second_wanted ? m_render_group.second() : m_render_group.main();
    video_ddraw *renderer = target.ddraw_renderer();
    return renderer ? renderer->in_zoom() : false;
}

int32_t stream_play::adjust_window_split_percent(const void *record)
{
    if (!record)
        return err_null;
    int32_t percent;
    std::memcpy(&percent, static_cast<const uint8_t *>(record) + record_value_offset, sizeof percent);
    std::lock_guard<std::mutex> lock(m_render_group.lock());
    m_render_group.set_split_percent(percent);
    return ok;
}

int32_t stream_play::adjust_render_frame_rect(const float *rect)
{
    if (!rect)
        return err_null;
    std::lock_guard<std::mutex> lock(m_render_group.lock());
    video_ddraw *renderer = m_render_group.main().ddraw_renderer();
    if (!renderer)
        return err_failed;
    const int32_t w = renderer->video_width(), h = renderer->video_height();
    if (w == 0 || h == 0)
        return err_failed;
    const float fw = float(w), fh = float(h);
    crop_margins crop;
    crop.left = int32_t(fw * rect[0]);
    crop.top = int32_t(fh * rect[1]);
    crop.right = int32_t((1.0f - rect[2]) * fw);
    crop.bottom = int32_t((1.0f - rect[3]) * fh);
    // Margins that leave the whole picture mean no crop; the renderer skips
    // any margin that does not fit what is left.
    crop.on = !(crop.right - crop.left == w && crop.bottom - crop.top == h);
    renderer->set_crop(crop);
    return ok;
}

// ---- fisheye --------------------------------------------------------------------------------------

int32_t stream_play::mouse_control_record(const char *json, FishEyeControl &out)
{
    Json::Value root;
    if (!parse_object(json, root))
        return err_json;
    const int32_t code = code_of(json_text(ydjson::at(root, "mouse flag")), mouse_flags, std::size(mouse_flags));
    if (code < 0)
        return err_json;
    out = FishEyeControl{};
    out.kind = 1;
    out.code = code;
    out.x_or_speed = float_of(root, "mouse x");
    out.y_or_zoom = float_of(root, "mouse y");
    out.mouse_delta = float_of(root, "mouse delta");
    return ok;
}

int32_t stream_play::ptz_control_record(const char *json, FishEyeControl &out)
{
    Json::Value root;
    if (!parse_object(json, root))
        return err_json;
    const std::string operation = json_text(ydjson::at(root, "operation"));
    const int32_t code = code_of(operation, ptz_operations, std::size(ptz_operations));
    if (code < 0)
        return err_json;
    const int32_t speed = ydjson::int_or<int32_t>(ydjson::at(root, "speed"), 0);
    out = FishEyeControl{};
    out.kind = 0;
    out.code = code;
    out.x_or_speed = float(double(speed) / 10.0);
    out.y_or_zoom = operation == "zoom in" ? 1.0f : operation == "zoom out" ? -1.0f : 0.0f;
    out.start = json_text(ydjson::at(root, "flag")) == "start" ? 1 : 0;
    return ok;
}

int32_t stream_play::fisheye_mouse_control(const char *json)
{
    FishEyeControl record;
    const int32_t parsed = mouse_control_record(json, record);
    return parsed != ok ? parsed : m_render_group.fisheye_control(record);
}

int32_t stream_play::fisheye_ptz_control(const char *json)
{
    FishEyeControl record;
    const int32_t parsed = ptz_control_record(json, record);
    return parsed != ok ? parsed : m_render_group.fisheye_control(record);
}

// ---- sound level ------------------------------------------------------------------------------------

// The pump makes its playback device at the first audio frame and makes it
// again when the format changes, both on the stream loop: reaching it from
// the caller's thread at the same moment would touch a device being freed.
template <class F> int32_t stream_play::with_playback_device(int32_t none, F &&fn)
{
    int32_t result = none;
    auto me = self<stream_play>();
    auto step = [me, &result, none, &fn] {
        WaveAudioPlay *device = me->m_audio.playback_device();
        result = device ? fn(*device) : none;
    };
    sync_step(step, "yd_cloud::stream_play::playback_device", __LINE__);
    return result;
}

int32_t stream_play::set_volume(int32_t volume)
{
    return with_playback_device(err_no_device, [volume](WaveAudioPlay &d) { return d.set_volume(volume); });
}

int32_t stream_play::get_volume()
{
    return with_playback_device(0, [](WaveAudioPlay &d) { return d.get_volume(); });
}

int32_t stream_play::set_mute_on()
{
    return with_playback_device(err_no_device, [](WaveAudioPlay &d) { return d.set_mute_on(); });
}

int32_t stream_play::set_mute_off()
{
    return with_playback_device(err_no_device, [](WaveAudioPlay &d) { return d.set_mute_off(); });
}

// ---- overlays -------------------------------------------------------------------------------------------
// Meant for the draw callback, which runs on the drawing thread while the
// group's lock is held: there they take no lock (nor could they). Called on
// any other thread they wait for the draw in progress, which may be
// replacing the window's renderer; outside a draw there is no pen, so the
// drawing calls answer -17 as the renderer does.

template <class F> auto stream_play::with_main_renderer(F &&fn, decltype(fn(std::declval<video_ddraw &>())) none)
    -> decltype(fn(std::declval<video_ddraw &>()))
{
    std::unique_lock<std::mutex> lock(m_render_group.lock(), std::defer_lock);
    if (!m_render_group.drawing_here())
        lock.lock();
    video_ddraw *r = m_render_group.main().ddraw_renderer();
    return r ? fn(*r) : none;
}

int32_t stream_play::set_color(const float *rgb)
{
    return with_main_renderer([&](video_ddraw &r) { return r.set_color(rgb); }, err_failed);
}

int32_t stream_play::draw_line(const float *lines, int32_t count)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_line(lines, count); }, err_failed);
}

int32_t stream_play::draw_rect(const float *rects, int32_t count)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_rect(rects, count); }, err_failed);
}

int32_t stream_play::draw_solid_rect(const float *rects, int32_t count, float alpha)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_solid_rect(rects, count, alpha); }, err_failed);
}

int32_t stream_play::draw_hollow_circle(const float *circles, int32_t count)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_hollow_circle(circles, count); }, err_failed);
}

int32_t stream_play::draw_text(const char *text, const float *rect)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_text(text, rect); }, err_failed);
}

int32_t stream_play::draw_picture(int32_t id, const float *rect, float alpha)
{
    return with_main_renderer([&](video_ddraw &r) { return r.draw_picture(id, rect, alpha); }, err_failed);
}

// Upload and delete change the window's picture slots, which a draw reads:
// they wait for the draw in progress, or, called from inside it, change the
// slots between two of its drawings.
int64_t stream_play::upload_picture_from_memory(const uint8_t *bytes, int32_t length)
{
    return with_main_renderer(
        [&](video_ddraw &r) { return int64_t(r.upload_picture_from_memory(bytes, length)); }, int64_t(0));
}

int32_t stream_play::delete_picture(int32_t id)
{
    return with_main_renderer([&](video_ddraw &r) { return r.delete_picture(id); }, err_failed);
}

// ---- record file times ------------------------------------------------------------------------------------

int32_t record_file_time_info(recorder &file, Json::Value &out)
{
    CBaseRecordFile *f = file.file();
    uint64_t begin = 0, end = 0;
    if (!f || f->time_range(begin, end) != 0)
        return err_no_time_range;
    // A file without frames says 0; frame times past the end of year 9999
    // are no time a local time text can show.
    if (end == 0 || begin > latest_time_usec || end > latest_time_usec)
        return err_no_time_range;
    out["begin time"] = usec_to_time_string(int64_t(begin));
    out["end time"] = usec_to_time_string(int64_t(end));
    out["begin time millisecond"] = Json::UInt64((begin + 500) / 1000);
    out["end time millisecond"] = Json::UInt64((end + 500) / 1000);
    return ok;
}

int32_t copy_record_file_time(recorder &file, char *buffer, int32_t length)
{
    Json::Value info(Json::objectValue);
    const int32_t built = record_file_time_info(file, info);
    if (built != ok)
        return built;
    const std::string text = write_json(info);
    if (!buffer || text.empty() || length <= 0 || text.size() >= size_t(length))
        return err_buffer;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return ok;
}

} // namespace yd_cloud
