// Live preview of an ONVIF channel: the library pulls the stream and hands
// every frame, already in the maker's network frame format, to a player of
// the maker's player SDK, which decodes and draws it like any other device's.

#include "onvif_player.h"
#include "ydjson.h"
#include "player_ops.h"
#include "preview.h"

#include <cstdio>
#include <cstring>

namespace ydo {

namespace {

uint8_t stream_code(const Json::Value &v)
{
    const std::string text = as_text(v);
    if (text == "sub stream")
        return 1;
    if (text == "mobile stream")
        return 2;
    return 0;
}

// The preview texts of the maker's devices, without the 4K frame notice
// that only the maker's SDK sends.
const char *stream_text(int code)
{
    constexpr int kMakerOnly4kFrame = 326;
    return code == kMakerOnly4kFrame ? nullptr : ydw::preview_network_text(code);
}

} // namespace

class onvif_preview : public onvif_player_session {
public:
    explicit onvif_preview(onvif_device *d) : onvif_player_session(d) { std::memset(&request, 0, sizeof request); }
    ~onvif_preview() override { stop(); }

    int start(const preview_request &r);
    int stop() override;
    int switch_stream(const char *json) override;
    int set_view_area(const float *area) override;
    int set_color(const float *rgb3, int width) override;
    int draw_rect(const float *rect4, int width) override;

private:
    static void on_frame(const void *frame, unsigned size, void *user);
    static void on_status(int code, void *user);

    onvif_preview_param request;
    std::atomic<int> id{0};
};

void onvif_preview::on_frame(const void *frame, unsigned size, void *user)
{
    auto *p = static_cast<onvif_preview *>(user);
    const YdPlayPort port = p ? p->player.load() : 0;
    if (p && p->running && port)
        YdPlayInputNetFrame(port, static_cast<const uint8_t *>(frame), size);
}

void onvif_preview::on_status(int code, void *user)
{
    if (auto *p = static_cast<onvif_preview *>(user))
        p->report(stream_text(code));
}

int onvif_preview::start(const preview_request &r)
{
    stop();
    Json::Value v;
    if (!parse_object(r.json, v))
        return -3;
    // A channel outside 0..2^31-1 (or not a number) is refused, never read as
    // channel 0: the picture would come from another camera.
    int32_t channel = 0;
    if (ydjson::get_int(v, "channel", channel, -3, "ONVIF preview request", 0, INT32_MAX))
        return -3;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    if (port) {
        status = r.status;
        user = r.user;
        if (r.window)
            YdPlaySetPlayWnd(port, r.window);
        YdPlaySetCushionRange(port, 1, 200);
        if (r.draw)
            YdPlayRegisterSdkwrapperDrawCallback(port, reinterpret_cast<YdPlayDrawCallback>(r.draw), r.user);
        YdPlayPictureInfo pic;
        std::memset(&pic, 0, sizeof pic);
        pic.callback = reinterpret_cast<YdPlayPictureCallback>(r.picture);
        pic.user = r.user;
        pic.value = r.picture_value;
        pic.parameter = uint32_t(r.picture_param);
        YdPlayRegisterPictureCallback(port, &pic);
        YdPlayStartPlay(port);
        player = port;
    }
    request.channel = channel;
    request.stream = stream_code(v["stream type"]);
    const Json::Value &ac = v["auto connect"];
    request.reserved1 = 0;
    std::memset(request.reserved2, 0, sizeof request.reserved2);
    const int32_t autoConnect = ac.isBool() && ac.asBool() ? 1 : 0;
    std::memcpy(request.reserved2, &autoConnect, 4);
    request.on_frame = &onvif_preview::on_frame;
    request.user_value = this;
    request.reserved3 = r.window;
    request.on_status = &onvif_preview::on_status;
    // Running goes up before the start: the stream's first states may come
    // before the call returns.
    running = true;
    id = YdOnvifStartPreview(&handle, &request);
    running = id != 0;
    return id != 0 ? 0 : -1;
}

int onvif_preview::stop()
{
    running = false;
    if (id != 0) {
        YdOnvifStopPreview(&handle, id);
        id = 0;
    }
    release_player();
    return 0;
}

int onvif_preview::switch_stream(const char *json)
{
    if (id < 0 || !player)
        return -1;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const uint8_t code = stream_code(v["stream type"]);
    if (code == request.stream)
        return -1;
    request.stream = code;
    if (id != 0) {
        running = false;
        YdOnvifStopPreview(&handle, id);
        id = 0;
    }
    YdPlayClearFrameBuffer(player);
    YdPlayClearFlagEx(player, 1);
    running = true;
    id = YdOnvifStartPreview(&handle, &request);
    running = id != 0;
    return id != 0 ? 0 : -1;
}

int onvif_preview::set_view_area(const float *area)
{
    int w = 0, h = 0;
    if (area && player && YdPlayGetPlayPicSize(player, &w, &h) == 0 && w && h)
        YdPlayAdjustViewArea(player, int(area[0] * float(w)), int((1 - area[2]) * float(w)), int(area[1] * float(h)),
                             int((1 - area[3]) * float(h)));
    return 0;
}

int onvif_preview::set_color(const float *rgb3, int width)
{
    if (running && player)
        YdPlaySetColor(player, rgb3, width);
    return 0;
}

int onvif_preview::draw_rect(const float *rect4, int width)
{
    if (running && player)
        YdPlayDrawRect(player, rect4, width);
    return 0;
}

int onvif_base_instance::played_time_text(char *buffer, int size)
{
    const YdPlayPort port = player_port();
    const uint64_t t = port ? YdPlayGetCurPlayedTime(port) : 0;
    if (t == 0 || !buffer || size <= 0)
        return -1;
    std::memset(buffer, 0, size_t(size));
    std::snprintf(buffer, size_t(size), "%s", ydw::played_time_text(t).c_str());
    return 0;
}

// The fronts are defined inside the namespace to reach its helpers; C
// linkage gives them their global names.

extern "C" {

void *onvif_api_start_preview(const preview_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *d = static_cast<onvif_device *>(request->context);
    auto *p = new onvif_preview(d);
    if (p->start(*request) != 0) {
        delete p;
        return nullptr;
    }
    d->add_session(p);
    return p;
}

int onvif_api_stop_preview(void *instance)
{
    return stop_session_front(instance);
}

#define ONVIF_INSTANCE_FRONT(call)                        \
    if (!onvif_base_instance::live(instance))             \
        return -5;                                        \
    return inst(instance)->call

int onvif_api_switch_stream(void *instance, const char *json) { ONVIF_INSTANCE_FRONT(switch_stream(json)); }
int onvif_api_play_open_sound(void *instance) { ONVIF_INSTANCE_FRONT(open_sound()); }
int onvif_api_play_close_sound(void *instance) { ONVIF_INSTANCE_FRONT(close_sound()); }
int onvif_api_play_set_volume(void *instance, unsigned volume) { ONVIF_INSTANCE_FRONT(set_volume(volume)); }
int onvif_api_play_capture_picture(void *instance, const char *json) { ONVIF_INSTANCE_FRONT(capture_picture(json)); }
int onvif_api_play_start_local_record(void *instance, const char *json) { ONVIF_INSTANCE_FRONT(start_local_record(json)); }
int onvif_api_play_stop_local_record(void *instance, uint64_t *result) { ONVIF_INSTANCE_FRONT(stop_local_record(result)); }
int onvif_api_play_set_color(void *instance, const float *rgb3, int width) { ONVIF_INSTANCE_FRONT(set_color(rgb3, width)); }
int onvif_api_play_draw_rect(void *instance, const float *rect4, int width) { ONVIF_INSTANCE_FRONT(draw_rect(rect4, width)); }

int onvif_api_play_set_view_area(void *instance, float left, float top, float rightCut, float bottomCut)
{
    const float area[4] = {left, top, rightCut, bottomCut};
    ONVIF_INSTANCE_FRONT(set_view_area(area));
}

int onvif_api_get_played_time_text(void *instance, char *buffer, int size)
{
    if (!onvif_base_instance::live(instance))
        return -5;
    return inst(instance)->played_time_text(buffer, size);
}

} // extern "C"

} // namespace ydo
