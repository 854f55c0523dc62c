#include "client_wrapper.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "global_config.h"
#include "io_pool.h"
#include "json_util.h"
#include "log.h"
#include "session_p2p_util.h"
#include "yd_cloud_lifecycle.h"

namespace yd_cloud {

namespace {

// k_err_failed, k_err_bad_json and k_err_bad_param: yd_cloud_lifecycle.h.
constexpr int32_t k_err_no_object = -7;
constexpr int32_t k_err_installed = -15;
constexpr int32_t k_err_no_stream = -16;
constexpr int32_t k_err_unsupported = -17;
constexpr int32_t k_err_sync_play = -18;
constexpr int32_t k_err_no_transport = -38;
constexpr int32_t k_err_no_cloud_net = -51;

constexpr const char *k_app_start = "app call <start>";
constexpr const char *k_app_stop = "app call <stop>";

std::mutex g_factory_mutex;
// Made on first use: the makers are installed by static initialisers of
// other files, which must find these constructed whatever the link order.
stream_factory &stream_factory_slot()
{
    static stream_factory f;
    return f;
}
cloud_storage_factory &cloud_factory_slot()
{
    static cloud_storage_factory f;
    return f;
}

// A JSON text read from outside: an object, or nothing.
bool parse_object_text(const char *text, Json::Value *out)
{
    return parse_json(text, out) && out->isObject();
}

// One text member of a caller's JSON text (empty when absent); false when
// the text does not parse.
bool text_member(const char *text, const char *key, std::string *out)
{
    Json::Value root;
    if (!parse_json(text, &root))
        return false;
    *out = json_text(ydjson::at(root, key));
    return true;
}

int32_t int_at(const Json::Value &root, const char *key)
{
    return ydjson::int_or<int32_t>(ydjson::at(root, key), 0);
}

void read_sizes(const Json::Value &root, stream_params &p)
{
    p.surface_width = int_at(root, "android_surface_width");
    p.surface_height = int_at(root, "android_surface_height");
    p.surface_width_second = int_at(root, "android_surface_width_second");
    p.surface_height_second = int_at(root, "android_surface_height_second");
}

// A caller member that carries an int32 in a pointer-size slot.
int32_t member_int(void *m) { return int32_t(reinterpret_cast<intptr_t>(m)); }

std::string object_text(const void *obj, const std::string &type)
{
    return obj ? fmt::format("{}-{}", obj, type) : std::string("empty-empty");
}

int32_t stream_kind_of(start_kind k)
{
    switch (k) {
    case start_kind::preview: return kind_live;
    case start_kind::local_playback: return kind_local;
    case start_kind::remote_playback: return kind_remote;
    case start_kind::sync_playback: return kind_sync;
    case start_kind::download_by_file: return kind_download_file;
    case start_kind::download_by_time: return kind_download_time;
    case start_kind::talk_to_device: return kind_talk_device;
    case start_kind::talk_to_channel: return kind_talk_channel;
    }
    return 0;
}

// The cloud-storage engine reads its times as UTC (as the platform keeps
// them), while the application is told, and seeks by, local times.
std::string utc_time_text(time_t secs)
{
    struct tm t {};
    if (!gmtime_r(&secs, &t))
        return std::string();
    // Room for every value the fields' types allow, not only real dates.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// A local time text as the same moment in UTC; a text that is no time is
// handed on as it is.
std::string local_text_as_utc(const std::string &text)
{
    struct tm t {};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6)
        return text;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    const time_t secs = mktime(&t);
    if (secs == time_t(-1))
        return text;
    const std::string utc = utc_time_text(secs);
    return utc.empty() ? text : utc;
}

// The times of a cloud-storage request as the engine reads them. The
// application gives every cloud-storage time (create, playback, download
// and seek) as a local time, the form the library tells it play and file
// times in; a text that is no time goes on as it is.
void cloud_times_as_utc(Json::Value &root)
{
    if (!root.isObject())
        return;
    for (const char *key : {"begin time", "end time"})
        if (root.isMember(key) && root[key].isString())
            root[key] = local_text_as_utc(root[key].asString());
}

} // namespace

stream_factory set_stream_factory(stream_factory f)
{
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    std::swap(f, stream_factory_slot());
    return f;
}

cloud_storage_factory set_cloud_storage_factory(cloud_storage_factory f)
{
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    std::swap(f, cloud_factory_slot());
    return f;
}

std::shared_ptr<stream_base> make_stream(io_context &ctx, const stream_params &param, int32_t kind)
{
    stream_factory f;
    {
        std::lock_guard<std::mutex> lock(g_factory_mutex);
        f = stream_factory_slot();
    }
    return f ? f(ctx, param, kind) : nullptr;
}

std::shared_ptr<cloud_storage_net> make_cloud_storage_net(io_context &ctx, void *caller)
{
    cloud_storage_factory f;
    {
        std::lock_guard<std::mutex> lock(g_factory_mutex);
        f = cloud_factory_slot();
    }
    return f ? f(ctx, caller) : nullptr;
}

std::map<int32_t, int32_t> client_impl::default_remote_speeds()
{
    return {{1, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}};
}

std::map<int32_t, int32_t> client_impl::default_cloud_speeds()
{
    return {{1, 1}, {8, 1}, {9, 2}, {10, 2}, {11, 2}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}};
}

std::shared_ptr<client_impl> client_impl::create()
{
    if (!play_pool().running())
        return nullptr;
    return std::make_shared<client_impl>(play_pool().next());
}

client_impl::client_impl(io_context &ctx) : client_base(ctx, "client_impl") {}

// Releases only; the exports stop the facade before they let it go.
client_impl::~client_impl() = default;

int32_t client_impl::start(start_kind kind, void *caller, const yd_cloud_start_param *block)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (!block)
        return k_err_bad_param;
    const int32_t skind = stream_kind_of(kind);
    void *const *m = block->members;
    stream_params param;

    if (kind == start_kind::sync_playback) {
        // The synchronous playback drives other streams; it reads no JSON and
        // no device.
        param.status_callback = m[1];
        param.user = m[2];
        auto stream = make_stream(m_ctx, param, skind);
        return start_private(Json::Value(), k_app_start, stream, nullptr, p2p_device_info(), false);
    }

    Json::Value root;
    if (!parse_object_text(block->json, &root))
        return k_err_bad_json;
    const std::string did = json_text(ydjson::at(root, "did"));
    const int32_t channel = kind == start_kind::talk_to_device ? -1 : int_at(root, "channel");
    set_did(did);
    p2p_device_info dev = p2p_util::instance().get_device_info(did, channel);
    dev.did = did;
    dev.channel = channel;

    if (kind == start_kind::remote_playback) {
        if (dev.speed_playback.empty())
            dev.speed_playback = default_remote_speeds();
        m_speed_playback = dev.speed_playback;
    }
    if ((kind == start_kind::talk_to_device || kind == start_kind::talk_to_channel) &&
        dev.stream_encryption.empty()) {
        YDC_ERROR(none, "[{}] <start>, no_stream_encryption", m_log_prefix);
        return k_err_bad_param;
    }

    switch (kind) {
    case start_kind::preview:
        read_sizes(root, param);
        param.window = m[0];
        param.status_callback = m[1];
        param.user = m[2];
        param.second_window = m[3];
        param.split_percent = member_int(m[4]);
        param.draw_callback = m[5];
        param.cover_bitmap = m[6];
        param.cover_bitmap_size = member_int(m[7]);
        break;
    case start_kind::local_playback:
    case start_kind::remote_playback:
        read_sizes(root, param);
        param.window = m[0];
        param.status_callback = m[1];
        param.user = m[2];
        param.second_window = m[3];
        param.split_percent = member_int(m[4]);
        param.draw_callback = m[5];
        break;
    default: // downloads and talks
        param.status_callback = m[0];
        param.user = m[1];
        param.by_file = kind == start_kind::download_by_file;
        param.to_channel = kind == start_kind::talk_to_channel;
        break;
    }

    auto stream = make_stream(m_ctx, param, skind);
    if (kind == start_kind::local_playback)
        return start_private(root, k_app_start, stream, nullptr, dev, false);
    if (!stream)
        return k_err_no_object;
    auto net = std::make_shared<stream_net>(net_pool().next(), caller, stream->kind());
    net->set_stream(stream);
    return start_private(root, k_app_start, stream, net, dev, false);
}

int32_t client_impl::start(void *caller, const yd_cloud_start_param *block)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    Json::Value root;
    if (!block || !parse_object_text(block->json, &root))
        return k_err_bad_json;
    m_cloud_id = json_text(ydjson::at(root, "cloud_id"));
    m_cloud_channel = int_at(root, "channel");
    set_did(m_cloud_id);
    put(m_cloud_net, make_cloud_storage_net(net_pool().next(), caller));
    if (!m_cloud_net)
        return k_err_no_object;
    cloud_times_as_utc(root);
    const int32_t r = m_cloud_net->start(root);
    if (r == 0)
        m_running = 1;
    return r;
}

int32_t client_impl::start_search(const yd_cloud_start_param *block)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (!block || !block->members[0])
        return k_err_bad_param;
    if (!m_cloud_net)
        return k_err_no_cloud_net;
    if (block->json) {
        // Checked only: the search runs on the keys given at creation.
        Json::Value root;
        if (!parse_json(block->json, &root))
            return k_err_bad_json;
    }
    return m_cloud_net->start_search(block->members[0], block->members[1]);
}

int32_t client_impl::start_playback(const yd_cloud_start_param *block)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (m_play)
        return k_err_installed;
    if (!block || !block->members[1])
        return k_err_bad_param;
    if (!m_cloud_net)
        return k_err_no_cloud_net;
    Json::Value root(Json::objectValue);
    if (block->json && !parse_object_text(block->json, &root))
        return k_err_bad_json;
    stream_params param;
    read_sizes(root, param);
    param.cloud_storage = true;
    void *const *m = block->members;
    param.window = m[0];
    param.status_callback = m[1];
    param.user = m[2];
    param.second_window = m[3];
    param.split_percent = member_int(m[4]);
    p2p_device_info dev;
    dev.did = m_cloud_id;
    dev.channel = m_cloud_channel;
    if (m_speed_playback.empty())
        m_speed_playback = default_cloud_speeds();
    auto stream = make_stream(m_ctx, param, kind_remote_cs);
    if (!stream || !m_cloud_net)
        return k_err_no_object;
    cloud_times_as_utc(root);
    return start_private(root, k_app_start, stream, nullptr, dev, true);
}

int32_t client_impl::start_download(const yd_cloud_start_param *block, bool by_file)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    // One download at a time: a second one would orphan the first, whose
    // engine would go on feeding a stream nobody stops.
    if (m_play || m_download)
        return k_err_installed;
    if (!block || !block->json || !block->members[0])
        return k_err_bad_param;
    if (!m_cloud_net)
        return k_err_no_cloud_net;
    Json::Value root;
    if (!parse_object_text(block->json, &root))
        return k_err_bad_json;
    stream_params param;
    param.cloud_storage = true;
    param.by_file = by_file;
    param.status_callback = block->members[0];
    param.user = block->members[1];
    p2p_device_info dev;
    dev.did = m_cloud_id;
    dev.channel = m_cloud_channel;
    auto stream = make_stream(m_ctx, param, by_file ? kind_download_file : kind_download_time);
    if (!stream || !m_cloud_net)
        return k_err_no_object;
    cloud_times_as_utc(root);
    return start_private(root, k_app_start, stream, nullptr, dev, true);
}

int32_t client_impl::start_private(const Json::Value &json, const std::string &reason,
                                   std::shared_ptr<stream_base> play, std::shared_ptr<stream_net> net,
                                   const p2p_device_info &dev, bool is_cloud_storage)
{
    const client_base *shown_net = is_cloud_storage ? static_cast<const client_base *>(m_cloud_net.get())
                                                    : static_cast<const client_base *>(net.get());
    YDC_INFO(none, "[{}] start_private, msg:{}, is_cloud_storage:{}, play:{}, net:{}", m_log_prefix, reason,
             is_cloud_storage, object_text(play.get(), play ? play->type_name() : ""),
             object_text(shown_net, shown_net ? shown_net->type_name() : ""));
    if (!play)
        return k_err_no_object;
    auto me = self<client_impl>();
    if (is_cloud_storage) {
        const bool playback = play->kind() == kind_remote_cs;
        put(playback ? m_play : m_download, play);
        play->set_owner(me);
        int32_t r = play->start(json, dev);
        if (r == 0)
            r = playback ? m_cloud_net->start_playback(json, play, k_app_start)
                         : m_cloud_net->start_download(json, play, k_app_start);
        if (r == 0)
            return 0;
        // Only the stream this start installed goes: a download already
        // running on the handle keeps its stream and its engine (releasing
        // its stream alone would end it without a word to the caller while
        // its engine went on fetching for nobody).
        release_stream(playback ? m_play : m_download);
        return k_err_failed;
    }
    put(m_play, play);
    put(m_net, net);
    play->set_owner(me);
    int32_t r = play->start(json, dev);
    if (r == 0 && m_net)
        r = m_net->start(write_json(json), dev, k_app_start);
    if (r != 0) {
        stop();
        return r;
    }
    m_running = 1;
    return 0;
}

void client_impl::release_stream(std::shared_ptr<stream_base> &s)
{
    if (!s)
        return;
    s->stop(Json::Value());
    s->set_owner(std::weak_ptr<client_impl>());
    put(s, std::shared_ptr<stream_base>());
}

int32_t client_impl::stop()
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    m_running = 0;
    if (m_net) {
        m_net->stop(k_app_stop);
        put(m_net, std::shared_ptr<stream_net>());
    }
    if (m_cloud_net) {
        m_cloud_net->stop();
        put(m_cloud_net, std::shared_ptr<cloud_storage_net>());
    }
    release_stream(m_play);
    release_stream(m_download);
    return 0;
}

int32_t client_impl::stop_playback()
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (m_cloud_net)
        m_cloud_net->stop_playback(k_app_stop);
    release_stream(m_play);
    return 0;
}

int32_t client_impl::stop_download()
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (m_cloud_net)
        m_cloud_net->stop_download();
    release_stream(m_download);
    return 0;
}

// ---- restarts ------------------------------------------------------------------------

int32_t client_impl::class_of(int32_t mode, int32_t current) const
{
    auto it = m_speed_playback.find(mode);
    if (it != m_speed_playback.end() && it->second != 0)
        return it->second;
    if (mode == 2 || mode == 3)
        return current;
    return 1;
}

std::string client_impl::current_time_text()
{
    const int64_t t = m_play->get_current_time_millisecond();
    m_play->clear_decode_frame();
    // The play time comes from the device's frame time stamps. One before
    // 1970, or too large to count in microseconds (and round), is no time to
    // play from: the restart keeps the begin time it has.
    constexpr int64_t k_latest_ms = (INT64_MAX - 500000) / 1000;
    if (t <= 0 || t > k_latest_ms)
        return std::string();
    // The shown second on the clock its source stamped it with, in which
    // the source is asked again: a device's own wall clock, or the cloud
    // platform's UTC. Straight from the time stamp: a local text read back
    // would name the wrong one of the two moments an hour shown twice
    // (clocks going back) can be.
    return usec_to_time_string(t * 1000);
}

void client_impl::continue_from_shown_second(stream_net_info &rec)
{
    const std::string t = current_time_text();
    if (!t.empty())
        rec.begin_time = t;
}

int32_t client_impl::restart_transport(const char *stop_reason, const char *start_reason,
                                       const std::function<void(stream_net_info &)> &edit, int32_t mode,
                                       int32_t previous_mode)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (!m_net)
        return k_err_no_transport;
    m_net->stop(stop_reason);
    stream_net_info rec = m_net->info();
    rec.reset_continuity();
    edit(rec);
    // The new transport is complete before anyone can see it.
    auto next = std::make_shared<stream_net>(net_pool().next(), rec.caller_value, m_play->kind());
    next->set_stream(m_play);
    const bool ready = next->set_stream_net_info(rec) == 0;
    put(m_net, next);
    if (!ready)
        return k_err_no_object;
    if (mode > 0)
        m_play->set_play_mode(mode, previous_mode);
    return m_net->async_start_p2p_tunnel(start_reason);
}

int32_t client_impl::seek_by_time(const char *time_text)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    if (!m_play)
        return k_err_no_stream;
    if (m_play->sync_member())
        return k_err_sync_play;
    // A missing text seeks nowhere: the transport and the cloud request
    // both need one.
    if (!time_text)
        return k_err_bad_param;
    const std::string text = time_text;
    switch (m_play->kind()) {
    case kind_remote:
        return restart_transport("stop_by_seek_by_time", "start_by_seek_by_time",
                                 [&](stream_net_info &rec) {
                                     rec.begin_time = text;
                                     m_play->clear_decode_frame();
                                 },
                                 0, 0);
    case kind_remote_cs: {
        if (!m_cloud_net)
            return k_err_no_cloud_net;
        m_cloud_net->stop_playback("stop_by_seek_by_time");
        m_play->clear_decode_frame();
        Json::Value req(Json::objectValue);
        req["begin time"] = local_text_as_utc(text);
        return m_cloud_net->start_playback(req, m_play, "start_by_seek_by_time");
    }
    default:
        return m_play->seek_by_time(text);
    }
}

int32_t client_impl::switch_stream_type(const char *json_text_in)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    std::string type;
    if (!text_member(json_text_in, "stream type", &type))
        return k_err_bad_json;
    if (!m_play)
        return k_err_no_stream;
    if (m_play->sync_member() || type.empty())
        return k_err_sync_play;
    switch (m_play->kind()) {
    case kind_live:
    case kind_remote:
        return restart_transport("stop_by_switch_stream_type", "start_by_switch_stream_type",
                                 [&](stream_net_info &rec) {
                                     rec.stream_type = type;
                                     continue_from_shown_second(rec);
                                 },
                                 0, 0);
    case kind_remote_cs:
        return k_err_unsupported;
    default:
        return m_play->switch_stream_type(type);
    }
}

int32_t client_impl::set_play_mode(const char *json_text_in)
{
    std::lock_guard<std::recursive_mutex> op(m_op);
    std::string name;
    if (!text_member(json_text_in, "operation type", &name))
        return k_err_bad_json;
    const int mode = global_config::instance().play_mode(name);
    if (mode <= 0)
        return k_err_bad_param;
    if (!m_play)
        return k_err_no_stream;
    if (m_play->sync_member())
        return k_err_sync_play;
    auto it = m_speed_playback.find(mode);
    if (it != m_speed_playback.end() && it->second == 0)
        return k_err_unsupported;

    const int32_t old_mode = m_play_mode;
    const int32_t old_class = m_play_mode_class;
    if (mode != 2)
        m_play_mode = mode;
    m_play_mode_class = class_of(mode, old_class);
    const bool class_changes = class_of(mode, old_class) != class_of(old_mode, old_class);

    switch (m_play->kind()) {
    case kind_remote:
        if (!class_changes)
            return m_play->set_play_mode(mode, old_mode);
        return restart_transport("stop_by_set_play_mode", "start_by_set_play_mode",
                                 [&](stream_net_info &rec) {
                                     rec.play_mode = mode;
                                     continue_from_shown_second(rec);
                                 },
                                 mode, old_mode);
    case kind_remote_cs: {
        if (!class_changes) {
            if (m_cloud_net)
                m_cloud_net->set_play_mode(mode);
            return m_play->set_play_mode(mode, old_mode);
        }
        if (!m_cloud_net)
            return k_err_no_cloud_net;
        m_cloud_net->stop_playback("stop_by_set_play_mode");
        Json::Value req(Json::objectValue);
        const std::string t = current_time_text();
        if (!t.empty())
            req["begin time"] = t;
        req["operation type"] = name;
        // The stream paces the new engine's frames at the new speed (and
        // shows key frames only from fast4 on), as a restarted transport's
        // stream does.
        m_play->set_play_mode(mode, old_mode);
        return m_cloud_net->start_playback(req, m_play, "start_by_set_play_mode");
    }
    default:
        return m_play->set_play_mode(mode, old_mode);
    }
}

} // namespace yd_cloud
