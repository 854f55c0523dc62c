// The exported functions of YdOnvifs64: handles, library set-up and the
// session functions, each a thin shell over the device session.

#include "yd_onvifs.h"

#include "device.h"
#include "notify_listener.h"
#include "nvc_discovery.h"
#include "yd_buffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <string>

struct session_handle {
    std::shared_ptr<yd_onvifs::device> dev;
};

struct search_handle {
    yd_onvifs::search_handle_data data;
};

namespace {

// Names and versions of the modules built into the library.
class module_registry {
public:
    static module_registry &instance() {
        static module_registry r;
        return r;
    }
    void add(const char *name, const char *version) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_modules.emplace(name, version).second)
            std::printf("module name %s, version %s, is conflict\n", name, version);
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::string> m_modules;
};

struct module_registration {
    module_registration(const char *name, const char *version) { module_registry::instance().add(name, version); }
};
const module_registration g_rapidjson("rapidjson", "1.1.0");
const module_registration g_rapidxml("rapidxml", "001");

std::mutex g_search_timeouts_lock;
yd_onvifs::search_timeouts g_search_timeouts;

yd_onvifs::device *session_of(session_handle **handle_var) {
    if (!handle_var || !*handle_var)
        return nullptr;
    return (*handle_var)->dev.get();
}

// A handle over a new device session that `start` sets going with the
// caller's record; null without a record or without memory.
// The periods of sessions started through the exported functions. Tests of
// the programs that load the library shorten them with
// ZEZ_ONVIF_LOGIN_PERIOD_MS (keep-alive and retry wait) and
// ZEZ_ONVIF_EVENT_PERIOD_MS (event pull wait), and lengthen a call's wait on
// a silent camera with ZEZ_ONVIF_CALL_TIMEOUT_MS (so that the test, not the
// time-out, chooses when a held answer comes); values outside 50 ms to 60 s
// are ignored.
void period_from_environment(const char *name, std::chrono::milliseconds &period) {
    const char *v = std::getenv(name);
    if (!v)
        return;
    char *end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (end && *end == 0 && ms >= 50 && ms <= 60000)
        period = std::chrono::milliseconds(ms);
}

yd_onvifs::session_timing exported_timing() {
    yd_onvifs::session_timing t;
    period_from_environment("ZEZ_ONVIF_LOGIN_PERIOD_MS", t.login_period);
    period_from_environment("ZEZ_ONVIF_EVENT_PERIOD_MS", t.event_period);
    period_from_environment("ZEZ_ONVIF_CALL_TIMEOUT_MS", t.call_timeout);
    return t;
}

template <typename Param, typename Start>
session_handle *new_session(const Param *param, Start start) {
    if (!param)
        return nullptr;
    auto *h = new (std::nothrow) session_handle;
    if (!h)
        return nullptr;
    h->dev = std::make_shared<yd_onvifs::device>(exported_timing());
    start(*h->dev, *param);
    return h;
}

// Clears the caller's handle variable first, then `stop`s the session and
// frees the handle.
template <typename Stop>
void end_session(session_handle **handle_var, Stop stop) {
    if (!handle_var || !*handle_var)
        return;
    session_handle *h = *handle_var;
    *handle_var = nullptr;
    if (h->dev)
        stop(*h->dev);
    delete h;
}

// The capture record as the desktop program fills it.
struct onvif_capture_param {
    int32_t channel;
    uint8_t reserved[12];
    char path[260];
};
static_assert(offsetof(onvif_capture_param, path) == 16, "capture record");

} // namespace

YD_ONVIF_API int YdOnvifInit() {
    yd_onvifs::io_service_start();
    yd_onvifs::listener()->start();
    yd_buffer::allocator::instance().init(yd_buffer::default_pool_size);
    return 1;
}

YD_ONVIF_API void YdOnvifRelease() {
    yd_onvifs::listener()->stop();
    yd_onvifs::io_service_stop();
}

YD_ONVIF_API void YdOnvifSetSearchTimeout(int socket_timeout, int spare, int search_window) {
    std::lock_guard<std::mutex> g(g_search_timeouts_lock);
    g_search_timeouts.socket_timeout = socket_timeout;
    g_search_timeouts.spare = spare;
    g_search_timeouts.search_window = search_window;
}

YD_ONVIF_API search_handle *YdOnvifSearchDevStart(const onvif_search_param *param) {
    auto *h = new (std::nothrow) search_handle;
    if (!h)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(g_search_timeouts_lock);
        h->data.timeouts = g_search_timeouts;
    }
    yd_onvifs::nvc_search_start(&h->data, param);
    return h;
}

YD_ONVIF_API void YdOnvifSearchDevStop(search_handle **handle_var) {
    if (!handle_var || !*handle_var)
        return;
    search_handle *h = *handle_var;
    yd_onvifs::nvc_search_stop(&h->data);
    delete h;
    *handle_var = nullptr;
}

YD_ONVIF_API session_handle *YdOnvifConnectionStart(const onvif_connect_param *param) {
    return new_session(param, [](yd_onvifs::device &dev, const onvif_connect_param &p) { dev.start(p); });
}

YD_ONVIF_API void YdOnvifConnectionStop(session_handle **handle_var) {
    end_session(handle_var, [](yd_onvifs::device &dev) { dev.stop(); });
}

YD_ONVIF_API void YdOnvifReconnect(session_handle **handle_var) {
    if (auto *dev = session_of(handle_var))
        dev->reconnect();
}

YD_ONVIF_API int YdOnvifStartPreview(session_handle **handle_var, const onvif_preview_param *param) {
    auto *dev = session_of(handle_var);
    if (!dev || !param)
        return 0;
    return dev->start_preview(*param);
}

YD_ONVIF_API void YdOnvifStopPreview(session_handle **handle_var, int id) {
    if (auto *dev = session_of(handle_var))
        dev->stop_stream(id);
}

YD_ONVIF_API int YdOnvifPlayRecordByTime(session_handle **handle_var, const onvif_playback_param *param) {
    auto *dev = session_of(handle_var);
    if (!dev || !param)
        return 0;
    return dev->play_by_time(*param);
}

YD_ONVIF_API int YdOnvifPlayChannelRecordByTime(session_handle **handle_var, const onvif_playback_param *param,
                                                int channel) {
    auto *dev = session_of(handle_var);
    if (!dev || !param || channel < 0)
        return 0;
    return dev->play_by_time(*param, channel);
}

YD_ONVIF_API int YdOnvifGetChannelRecording(session_handle **handle_var, int channel, int64_t *earliest,
                                            int64_t *latest) {
    int64_t first = 0, last = 0;
    auto *dev = session_of(handle_var);
    const int found = dev && channel >= 0 ? dev->channel_recording(channel, first, last) : 0;
    if (earliest)
        *earliest = first;
    if (latest)
        *latest = last;
    return found;
}

YD_ONVIF_API bool YdOnvifStopPlayRecord(session_handle **handle_var, int id) {
    auto *dev = session_of(handle_var);
    if (!dev || id < 1)
        return false;
    dev->stop_stream(id);
    return true;
}

YD_ONVIF_API session_handle *YdOnvifStartRtspLive(const onvif_rtsp_live_param *param) {
    return new_session(param, [](yd_onvifs::device &dev, const onvif_rtsp_live_param &p) { dev.start_rtsp_live(p); });
}

YD_ONVIF_API void YdOnvifStopRtspLive(session_handle **handle_var) {
    end_session(handle_var, [](yd_onvifs::device &dev) { dev.stop_streams(); });
}

YD_ONVIF_API int YdOnvifSetRTSPLiveCommand(session_handle **handle_var, const void *command) {
    auto *dev = session_of(handle_var);
    if (!dev || !command)
        return 0;
    dev->stream_command(command);
    return 1;
}

YD_ONVIF_API int YdOnvifPTZControl(session_handle **handle_var, int command, onvif_ptz_param *param) {
    auto *dev = session_of(handle_var);
    if (!dev || !param)
        return -1;
    return dev->ptz_control(command, param);
}

YD_ONVIF_API bool YdOnvifQueryParam(session_handle **handle_var, void *record) {
    auto *dev = session_of(handle_var);
    return dev && dev->param_call(0, record);
}

YD_ONVIF_API bool YdOnvifQueryParamEx(session_handle **handle_var, void *record) {
    auto *dev = session_of(handle_var);
    return dev && dev->param_call(1, record);
}

YD_ONVIF_API bool YdOnvifSetParam(session_handle **handle_var, void *record) {
    auto *dev = session_of(handle_var);
    return dev && dev->param_call(2, record);
}

YD_ONVIF_API bool YdOnvifGetDevInfo(session_handle **handle_var, void *buffer, int size) {
    auto *dev = session_of(handle_var);
    return dev && dev->get_info(buffer, size);
}

YD_ONVIF_API bool YdOnvifGetServices(session_handle **handle_var, onvif_services *out) {
    auto *dev = session_of(handle_var);
    return dev && dev->get_services(out);
}

YD_ONVIF_API bool YdOnvifGetDeviceDateAndTime(session_handle **handle_var, nvc_date_time *out) {
    auto *dev = session_of(handle_var);
    return dev && out && dev->get_date_time(out);
}

YD_ONVIF_API int YdOnvifGetLocalTimeZone(char *out) {
    if (!out)
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{}, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    // Both broken-down times read as if they were UTC: their difference is the offset.
    const long offset_min = static_cast<long>((timegm(&local) - timegm(&utc)) / 60);
    const long a = offset_min < 0 ? -offset_min : offset_min;
    std::snprintf(out, 7, offset_min >= 0 ? "+%02ld:%02ld" : "-%02ld:%02ld", a / 60, a % 60);
    return 0;
}

YD_ONVIF_API int YdOnvifAsyncCapture(session_handle **handle_var, const void *capture_param) {
    auto *dev = session_of(handle_var);
    if (!dev || !capture_param)
        return 0;
    // The caller reads a non-zero result as success, so a failed snapshot
    // must give 0 and a stored one 1.
    const auto *p = static_cast<const onvif_capture_param *>(capture_param);
    char path[261];
    std::memcpy(path, p->path, 260);
    path[260] = '\0';
    return dev->capture(p->channel, path) ? 1 : 0;
}

YD_ONVIF_API int YdOnvifAlarmSubscribe(session_handle **handle_var, int start) {
    if (!session_of(handle_var))
        return -1;
    auto l = yd_onvifs::listener();
    if (start) {
        if (l->running())
            return -1;
        l->start();
        return 0;
    }
    if (!l->running())
        return -1;
    l->stop();
    return 0;
}

YD_ONVIF_API bool YdOnvifSubscribeAlarm(session_handle **handle_var, const char *key) {
    auto *dev = session_of(handle_var);
    if (!dev)
        return false;
    auto l = yd_onvifs::listener();
    l->start();
    l->register_target(key ? key : "", (*handle_var)->dev);
    return true;
}

YD_ONVIF_API bool YdOnvifUnsubscribeAlarm(session_handle **handle_var, const char *key) {
    if (!session_of(handle_var))
        return false;
    auto l = yd_onvifs::listener();
    // Other sessions may still be subscribed: the listener keeps running for
    // them and stops only when the last one has gone.
    if (l->unregister_target(key ? key : "") == 0)
        l->stop();
    return true;
}

YD_ONVIF_API int YdOnvifSearchRecordByDay(...) { return 0; }
YD_ONVIF_API int YdOnvifSearchRecordByMonth(...) { return 0; }
YD_ONVIF_API int YdOnvifRemoteTest(...) { return 0; }
YD_ONVIF_API bool YdOnvifGetDevPages(...) { return false; }

YD_ONVIF_API int YdOnvifStopSearchRecord(session_handle **handle_var, int id) {
    auto *dev = session_of(handle_var);
    if (!dev || id < 1)
        return 0;
    return dev->stop_search_record(id);
}
