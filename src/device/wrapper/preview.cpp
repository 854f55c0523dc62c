// Live preview of one channel: a player draws into the caller's window and
// the network SDK's frames go straight into it; network and player states
// become status messages for the caller.

#include "preview.h"
#include "session_helpers.h"

#include <cstring>
#include "ydjson.h"

namespace ydw {

// The match is exact and case-sensitive. "sub stream" gives 1 but "Sub Stream" falls through to 0,
// the same code as "main stream", so the result alone does not tell a misspelt text from a real
// request for the main stream.
int preview_stream_code(const std::string &text)
{
    if (text == "main stream") return 0;
    if (text == "sub stream") return 1;
    if (text == "mobile stream") return 2;
    if (text == "zero stream" || text == "zero channel stream") return 4;
    if (text == "fourth stream") return 6;
    return 0;
}

// The texts are string literals, so the returned pointer stays valid for the life of the program.
// Null marks a code that has no text of its own.
const char *preview_network_text(int code)
{
    switch (code) {
    case 201: return "start open stream";
    case 202: return "open stream success";
    case 203: return "open stream failed";
    case 204: return "preivew closed";
    case 208: return "max preivew number";
    case 209: return "network frame arrieved";
    case 306: return "device playback";
    case 308: return "not enough bandwidth";
    case 309: return "no authority";
    case 323: return "preview active failed";
    case 326: return "4k frame";
    default: return nullptr;
    }
}

// Unlike the network table this one gives no null: a code outside the list still reaches the
// caller, as "unknown error".
const char *preview_player_text(int code)
{
    switch (code) {
    case 21: return "create decoder failed";
    case 34: return "fisheye frame";
    case 35: return "normal frame";
    case 40: return "render picture";
    case 41: return "device lost";
    case 42: return "device reset";
    default: return "unknown error";
    }
}

preview::preview(wrapper_device_context *ctx) : base_instance(ctx, "preview")
{
    // The login handle is copied once, here. Without a context it stays 0, and a handle the
    // context gets later is not picked up by this object.
    if (ctx)
        connection_handle = ctx->connection.handle;
    std::memset(&net_request, 0, sizeof net_request);
}

preview::~preview()
{
    // The session may already have been stopped by the caller; stop() returns at once when nothing
    // is left, so calling it again here does no harm.
    stop();
}

void preview::send_status(const char *text)
{
    forward_status(*this, status_cb, user, text);
}

// The SDK takes plain function pointers, so the callbacks are static and get the object back
// through `self`, which start() set to `this`. Frames that come while `running` is 0 or no player
// exists are dropped.
void preview::on_frame(const char *data, unsigned length, void *self, int64_t)
{
    auto *p = static_cast<preview *>(self);
    if (p->running && p->player)
        YdPlayInputNetFrame(p->player, reinterpret_cast<const uint8_t *>(data), length);
}

void preview::on_network_status(int code, void *self)
{
    static_cast<preview *>(self)->send_status(preview_network_text(code));
}

// A text from the network side needs no code table and goes on as it came, through forward_text
// instead of forward_status.
void preview::on_network_text(const char *text, void *self)
{
    auto *p = static_cast<preview *>(self);
    forward_text(*p, p->status_cb, p->user, text);
}

void preview::on_player_message(int code, void *self, int64_t, int64_t)
{
    static_cast<preview *>(self)->send_status(preview_player_text(code));
}

void preview::on_player_text(const char *text, void *self)
{
    auto *p = static_cast<preview *>(self);
    if (text)
        p->send_status(text);
}

// Checks the whole request first, then builds the chain from its far end: player, callbacks, play,
// and last the network stream that feeds it. If the network refuses, -1 is returned with the
// player still in place; the next stop() or the destructor removes it.
int preview::start(const preview_request &request)
{
    // Comes before the JSON is read, so even a request that is then refused ends a running
    // preview. Without it a second start would overwrite the player and stream handles, and
    // nothing could release the old ones.
    stop();
    Json::Value v;
    if (!parse_object(request.json, v)) {
        print_message("[%s] call <preview start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    const Json::Value &chv = v["channel"];
    const Json::Value &hw = v["disable hardware decode"];
    const Json::Value &st = v["stream type"];
    const Json::Value &ac = v["auto connect"];
    // A value of the wrong type is refused like bad JSON, not converted.
    if ((!chv.isNull() && !chv.isUInt()) || (!hw.isNull() && !hw.isBool()) || (!st.isNull() && !st.isString()) ||
        (!ac.isNull() && !ac.isBool())) {
        print_message("[%s] call <preview start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    // The channel is a signed 32-bit field of the request: a larger number
    // would wrap to a negative channel.
    channel = 0;
    // isUInt above lets 4294967295 through; the upper bound of 2147483647 refuses it here. A
    // missing channel keeps the 0 set just before.
    if (!chv.isNull() && !ydjson::to_int(chv, channel, 0, INT32_MAX)) {
        print_message("[%s] call <preview start> error:yd_parse_json_error\n", device_log_name.c_str());
        return -3;
    }
    player = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
    if (!player)
        return -1;
    player_port = player;
    // Stored before any callback is registered, so that the first player message already finds its
    // receiver.
    status_cb = request.status;
    user = request.user;
    YdPlaySetCallbackMessageEx(player, &preview::on_player_message, this);
    // With a picture callback the player gets no window, even if the request names one. Hardware
    // decoding is turned off only by an explicit true; a missing value leaves it as it is by
    // default.
    set_player_window(player, request.picture ? nullptr : request.window, hw.isBool() && ydjson::flag_or(hw),
                      device_log_name.empty() ? nullptr : device_log_name.c_str(), uint32_t(channel));
    YdPlaySetCallbackMessageEx(player, &preview::on_player_message, this);
    YdPlayTextMessageInfo text;
    std::memset(&text, 0, sizeof text);
    text.callback = &preview::on_player_text;
    text.user = this;
    YdPlaySetCallbackMessageV1(player, &text);
    YdPlaySetCushionRange(player, 1, 200);
    if (request.draw)
        YdPlayRegisterSdkwrapperDrawCallback(player, reinterpret_cast<YdPlayDrawCallback>(request.draw), request.user);
    // The two values count only as a pair: if either is 0, both are left out. The picture callback
    // and the pair are independent, and one registration carries whichever is present.
    const bool pictureValues = request.picture_value != 0 && request.picture_param != 0;
    if (request.picture || pictureValues) {
        YdPlayPictureInfo pic;
        std::memset(&pic, 0, sizeof pic);
        if (request.picture) {
            pic.callback = reinterpret_cast<YdPlayPictureCallback>(request.picture);
            pic.user = request.user;
        }
        if (pictureValues) {
            pic.value = request.picture_value;
            pic.parameter = uint32_t(request.picture_param);
        }
        YdPlayRegisterPictureCallback(player, &pic);
    }
    // The player runs before the stream is opened, because on_frame may hand it data as soon as
    // the network start is called.
    YdPlayStartPlay(player);

    std::memset(&net_request, 0, sizeof net_request);
    net_request.channel = uint32_t(channel);
    net_request.stream = uint8_t(preview_stream_code(ydjson::string_or(st)));
    net_request.autoConnect = ac.isBool() && ydjson::flag_or(ac) ? 1 : 0;
    net_request.frame = &preview::on_frame;
    net_request.user = this;
    net_request.status = &preview::on_network_status;
    net_request.text = &preview::on_network_text;
    // Running goes up first: the stream's first states may come before the
    // start call returns. It is cleared again when the start is refused.
    running = 1;
    net_handle = YdNetStartPreviewV1(connection_handle, &net_request);
    if (!net_handle)
        running = 0;
    print_message("[%s ch:%d] call <preview start> result:%s\n", device_log_name.c_str(), channel,
                  net_handle ? "success" : "fail");
    return net_handle ? 0 : -1;
}

// Changes the stream under a living player: only the network side is closed and reopened, with the
// request kept from start(), so window and callbacks stay as they were.
int preview::switch_stream(const char *json)
{
    if (!net_handle || !player)
        return -1;
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const Json::Value &st = v["stream type"];
    const int code = preview_stream_code(ydjson::string_or(st));
    // The code in net_request is the stream now open. With "sub stream" running (1), another "sub
    // stream" returns 0 without an interruption, while an unknown text maps to 0 and switches to
    // the main stream.
    if (code == net_request.stream)
        return 0;
    net_request.stream = uint8_t(code);
    YdNetStopPreview(connection_handle, &net_handle);
    net_handle = nullptr;
    // Clearing comes after the old stream is stopped and before the new one starts: earlier, old
    // frames could still follow; later, frames of the new stream would be lost.
    YdPlayClearFrameBuffer(player);
    YdPlayClearFlagEx(player, 1);
    net_handle = YdNetStartPreviewV1(connection_handle, &net_request);
    // After a refusal net_handle is null, so further switches return -1 until start() has opened a
    // stream again.
    return net_handle ? 0 : -1;
}

int preview::stop()
{
    if (!running && !net_handle && !player)
        return 0;
    // The order matters: the flag goes down first so that on_frame drops late frames, then the
    // stream that feeds the player is closed, and only then is the player destroyed.
    running = 0;
    if (net_handle) {
        YdNetStopPreview(connection_handle, &net_handle);
        net_handle = nullptr;
    }
    if (player) {
        YdPlayStopPlay(player);
        YdPlayDestroyPlayInstance(player);
        player = 0;
        player_port = 0;
    }
    // The caller's callback and user pointer are dropped last, once neither the stream nor the
    // player is there to report anything.
    set_caller(*this, status_cb, user, sdk_status_callback(nullptr), nullptr);
    print_message("[%s ch:%d] call <preview stop> result:success\n", device_log_name.c_str(), channel);
    return 0;
}

} // namespace ydw

extern "C" void *wrapper_start_preview(const preview_request *request)
{
    if (!request || !request->context)
        return nullptr;
    auto *c = static_cast<ydw::wrapper_device_context *>(request->context);
    // The session is created before it is known whether the preview starts; keep_if_started gets
    // the object together with the result of start() and settles what the caller receives.
    auto *p = new ydw::preview(c);
    return ydw::keep_if_started(c, p, p->start(*request));
}
