#include "talk.h"
#include "session_helpers.h"
#include "wrapper_context.h"

#include "ydnet.h"
#include "ydplay.h"

#include <cstdio>
#include <cstring>
#include "ydjson.h"

namespace ydw {

int talk_audio_format_code(const std::string &t)
{
    if (t == "aac lc") return 10;
    if (t == "g726 asf 40") return 39;
    if (t == "g726 asf" || t == "g726 asf 32") return 38;
    if (t == "g726 asf 24") return 37;
    if (t == "g726 asf 16") return 36;
    return 1;
}

bool read_talk_settings(const Json::Value &v, talk_settings &s)
{
    // A key of the wrong type is refused, not converted; a flag may be a
    // boolean or a number.
    auto flag = [&](const char *key, bool &out) {
        const Json::Value &x = v[key];
        if (x.isNull()) { out = false; return true; }
        if (!x.isBool() && !x.isNumeric()) return false;
        out = x.isBool() ? ydjson::flag_or(x) : x.asDouble() != 0;
        return true;
    };
    auto text = [&](const char *key, std::string &out) {
        const Json::Value &x = v[key];
        if (x.isNull()) { out.clear(); return true; }
        if (!x.isString()) return false;
        out = ydjson::text_or(x);
        return true;
    };
    bool levels, aec, ydAec, disableRecord;
    std::string mode, format;
    if (!flag("enable db", levels) || !flag("enable aec", aec) || !flag("enable yd aec", ydAec) ||
        !flag("disable record", disableRecord))
        return false;
    const Json::Value &channel = v["channel"];
    if (!channel.isNull() && !(channel.isIntegral() && channel.isUInt()))
        return false;
    if (!text("talk mode", mode))
        return false;
    const Json::Value &rate = v["sample rate"];
    if (!rate.isNull() && !(rate.isIntegral() && rate.isInt()))
        return false;
    if (!text("audio format", format))
        return false;

    s = talk_settings{};
    s.level_messages = levels;
    s.channel = channel.isNull() ? 0 : ydjson::int_or<unsigned>(channel, 0u);
    s.disable_record = disableRecord ? 1 : 0;
    s.sample_rate = rate.isNull() || ydjson::int_or<int>(rate, 0) == 0 ? 8000 : ydjson::int_or<int>(rate, 0);
    s.audio_format = talk_audio_format_code(format);
    const bool full = mode == "full duplex", old = mode == "old mode", analogue = mode == "analogue audio";
    if (full || old || analogue) {
        s.flag_a = full ? 1 : 0;
        s.flag_b = full ? 1 : 0;
        s.flag_c = analogue ? 1 : 0;
        s.duplex = 1;
        s.echo_cancel_kind = ydAec ? 2 : aec ? 1 : 0;
        s.no_echo_cancel = s.echo_cancel_kind ? 0 : 1;
    } else { // "half duplex" and every text outside the table
        s.flag_a = 1;
        s.flag_b = 0;
        s.flag_c = 0;
        s.duplex = 2;
        s.no_echo_cancel = 1;
        s.echo_cancel_kind = 0;
    }
    return true;
}

std::string talk_level_message(int recordDb, int playDb)
{
    char text[64];
    std::snprintf(text, sizeof text, "{\"record db\": %d, \"play db\": %d}", recordDb, playDb);
    return text;
}

namespace {

class talk : public base_instance {
public:
    explicit talk(wrapper_device_context *c) : base_instance(c, "talk") { connection_handle = c->connection.handle; }
    ~talk() override { stop(); }

    int start(const char *json, sdk_status_callback cb, void *userPtr)
    {
        stop();
        Json::Value v;
        talk_settings s;
        if (!parse_object(json, v) || !read_talk_settings(v, s)) {
            print_message("[%s] call <talk start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        player = YdPlayCreatePlayInstance(YDPLAY_KIND_TALK);
        if (!player)
            return -1;
        player_port = player;
        set_caller(*this, status_cb, user, cb, userPtr);
        YdPlayManyCallbacks many;
        std::memset(&many, 0, sizeof many);
        many.user = userPtr;
        YdPlayRegisterManyCallbacks(player, &many);
        level_switch = s.level_messages;

        YdNetDualtalkRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.audio = &talk::on_audio;
        rec.user = this;
        rec.flagA = s.flag_a;
        rec.flagB = s.flag_b;
        rec.flagC = s.flag_c;
        rec.channel = s.channel;
        rec.status = &talk::on_talk_status;
        rec.text = &talk::on_talk_text;
        running = 1; // callbacks that come during the start call are served
        net_talk = YdNetStartDualtalk(connection_handle, &rec);
        if (!net_talk.load()) {
            running = 0;
            print_message("[%s] call <talk start> result:fail\n", device_log_name.c_str());
            return -1;
        }
        YdPlayRegisterSetDualCallback(player, &talk::on_microphone, this);
        YdPlayRegisterSetAudioDbCallback(player, &talk::on_levels, this);
        YdPlayTalkInfo info;
        std::memset(&info, 0, sizeof info);
        info.sample_rate = s.sample_rate;
        info.bits_per_sample = 16;
        info.audio_format = s.audio_format;
        info.no_echo_cancel = s.no_echo_cancel;
        info.disable_record = s.disable_record;
        info.duplex = s.duplex;
        info.echo_cancel_kind = s.echo_cancel_kind;
        const int rc = YdPlayStartDualTalk_V1(player, &info);
        print_message("[%s] call <talk start> result:%s\n", device_log_name.c_str(), rc == 0 ? "success" : "fail");
        return rc == 0 ? 0 : -1;
    }

    int stop() override
    {
        if (!running && !net_talk.load() && !player)
            return 0;
        running = 0;
        // Taken out first, so that the microphone callback never sends on a
        // handle that is being stopped.
        void *handle = net_talk.exchange(nullptr);
        if (handle)
            YdNetStopDualtalk(&handle);
        if (player) {
            YdPlayStopDualTalk(player);
            YdPlayDestroyPlayInstance(player);
        }
        player = 0;
        player_port = 0;
        set_caller(*this, status_cb, user, sdk_status_callback(nullptr), nullptr);
        level_switch = false;
        print_message("[%s] call <talk stop> result:success\n", device_log_name.c_str());
        return 0;
    }

    int send_talk_data(const void *data, int64_t a, int64_t b) override
    {
        if (!net_talk.load() || !data)
            return -1;
        YdPlaySendDualTalkData(player, static_cast<const uint8_t *>(data), a, b);
        return 0;
    }

private:
    // Device audio straight into the talk player: no lock, no copy.
    static void on_audio(const char *data, unsigned length, void *self, int64_t)
    {
        auto *t = static_cast<talk *>(self);
        if (t->running && t->player)
            YdPlayInputNetFrame(t->player, reinterpret_cast<const uint8_t *>(data), length);
    }

    // Encoded microphone audio straight to the device.
    static int on_microphone(uint32_t length, const uint8_t *data, void *self)
    {
        auto *t = static_cast<talk *>(self);
        void *net = t->net_talk.load();
        if (t->running && net)
            YdNetSendDualtalkData(net, reinterpret_cast<const char *>(data), length);
        return 0;
    }

    static void on_talk_status(int code, void *self)
    {
        auto *t = static_cast<talk *>(self);
        if (code != YDNET_TALK_CLOSED)
            return;
        std::lock_guard<std::recursive_mutex> g(t->lock);
        if (t->running && t->status_cb)
            t->status_cb(status_json("talk close").c_str(), t->user);
    }

    static void on_talk_text(const char *text, void *self)
    {
        auto *t = static_cast<talk *>(self);
        forward_text(*t, t->status_cb, t->user, text);
    }

    static void on_levels(int recordDb, int playDb, void *self)
    {
        auto *t = static_cast<talk *>(self);
        const std::string message = talk_level_message(recordDb, playDb);
        std::lock_guard<std::recursive_mutex> g(t->lock);
        if (t->running && t->level_switch && t->status_cb)
            t->status_cb(message.c_str(), t->user);
    }

    uint64_t connection_handle = 0;
    YdPlayPort player = 0;
    std::atomic<void *> net_talk{nullptr};
    sdk_status_callback status_cb = nullptr;
    void *user = nullptr;
    std::atomic<bool> level_switch{false};
};

} // namespace
} // namespace ydw

extern "C" void *wrapper_start_talk(void *context, const char *json, sdk_status_callback callback, void *user)
{
    if (!context)
        return nullptr;
    auto *c = static_cast<ydw::wrapper_device_context *>(context);
    auto *t = new ydw::talk(c);
    return ydw::keep_if_started(c, t, t->start(json, callback, user));
}
