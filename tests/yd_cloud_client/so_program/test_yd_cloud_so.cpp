// A program that uses the cloud library the way an installation does: it
// includes only the library's public header and links only the shared
// library, so it reaches the platform through the library's own server names
// on port 443, resolved by the system and checked against the system's CA
// bundle. The test that starts it puts it in a network namespace whose hosts
// file and CA bundle point those names at the cloud simulator.
//
// It also links the desktop program's full LAN discovery classes: the
// library's own lite copy of them must stay inside the library, so both work
// side by side in one process.
//
// Driven one command per stdin line; every answer and every callback of the
// library is one JSON line on stdout:
//   init <json>            {"cmd":"init","ret":n}
//   version                {"cmd":"version","ret":n,"text":"..."}
//   queue <json>           {"cmd":"queue","ok":bool}           (one queue)
//   call <msg> <body>      {"cmd":"call","ret":seq}            (on the queue)
//   network_changed        {"cmd":"network_changed","ret":n}
//   search <json>          {"cmd":"search","ok":bool}
//   stop_search            {"cmd":"stop_search","ret":n}
//   full_classes           {"cmd":"full_classes","ok":bool,"why":"..."}
//   destroy_queue          {"cmd":"destroy_queue","ret":n}
//   uninit                 {"cmd":"uninit","ret":n}
// and a local record file played into a memory window of 176x144 (the
// commands from "time" to "presented" act on the playback started last: the
// target):
//   local <json>           {"cmd":"local","ok":bool}           (start JSON; the target from now on)
//   time                   {"cmd":"time","ret":n,"text":"..."}
//   time_ms                {"cmd":"time_ms","ret":ms}
//   seek <time text>       {"cmd":"seek","ret":n}
//   mode <json>            {"cmd":"mode","ret":n}              (play mode)
//   switch <json>          {"cmd":"switch","ret":n}            (stream type)
//   record <json>          {"cmd":"record","ret":n}
//   stop_record            {"cmd":"stop_record","ret":n}
//   presented              {"cmd":"presented","ret":n}         (pictures drawn)
//   stop_play              {"cmd":"stop_play","ret":n}
//   file_info <json>       {"cmd":"file_info","ret":n,"info":"...","cover_size":n}
//                          (and the cover's bytes in "cover_hex")
// and a talk to a device of the account, fed with the program's own sound:
//   talk <json>            {"cmd":"talk","ok":bool}            (start JSON)
//   talk_floor / talk_unfloor  {"cmd":...,"ret":n}             (half duplex)
//   talk_data              {"cmd":"talk_data","ret":n}         (0.1 s of tone)
//   talk_voice <json>      {"cmd":"talk_voice","ret":n}
//   talk_mic on|off        {"cmd":"talk_mic","ret":n}
//   stop_talk              {"cmd":"stop_talk","ret":n}
// and cloud storage of a channel, on the queue's sign-in, played into a
// second memory window (its own status source "cs"):
//   register <json>        {"cmd":"register","ret":n}         (request table)
//   cs_create <json>       {"cmd":"cs_create","ok":bool}       (search keys)
//   cs_search              {"cmd":"cs_search","ret":n}
//   cs_play <json>         {"cmd":"cs_play","ret":n}           (the target from now on)
//   cs_stop_play           {"cmd":"cs_stop_play","ret":n}
//   cs_download <json>     {"cmd":"cs_download","ret":n}       (by time; status source "download")
//   cs_stop_download       {"cmd":"cs_stop_download","ret":n}
//   cs_destroy             {"cmd":"cs_destroy","ret":n}
// and a live view of a device's channel, into a third memory window (status
// source "live"):
//   live <json>            {"cmd":"live","ok":bool}            (start JSON; the target from now on)
//   stop_live              {"cmd":"stop_live","ret":n}
//   remote <json>          {"cmd":"remote","ok":bool}          (a device's recording, into
//                          the same window; status source "remote"; the target from now on)
//   stop_remote            {"cmd":"stop_remote","ret":n}
// and, on the target:
//   capture <json>         {"cmd":"capture","ok":bool}         (a capture worker)
//   capture_stop           {"cmd":"capture_stop","ret":n}
//   watch <ms>             {"cmd":"watch","times":[ms...],"at":[ms...],"presented":n}
//                          (every play time shown in that span, in the order
//                          shown, with when it was first seen)
// Callbacks: {"event":"notice","json":"..."} (queue), {"event":"result",
// "seq":n,"reason":"...","head":"...","body":"..."} (calls and their
// subscriptions), {"event":"found","json":"..."} and {"event":"search_end"},
// {"event":"status","src":"...","json":"..."} (a stream: "local", "talk",
// "cs", "download", "live" or "remote"), {"event":"recorded","json":"..."} (its recording's
// progress), {"event":"cs_found",...} (the cloud-storage search, as a result)
// and {"event":"captured","json":"..."} (a capture's result).
// End of stdin ends the program (exit 0); a command it does not know, 2.

#include "yd_cloud_client.h"
#include "yd_cloud_window.h"

#include "../memory_window.h"

#include "multicast.pb.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::mutex g_out;

std::string quoted(const char *text, size_t len)
{
    std::string out = "\"";
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string quoted(const char *text)
{
    return text ? quoted(text, std::char_traits<char>::length(text)) : std::string("null");
}

void emit(const std::string &line)
{
    std::lock_guard<std::mutex> lock(g_out);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void on_notice(const char *json, void *)
{
    emit("{\"event\":\"notice\",\"json\":" + quoted(json) + "}");
}

void on_result(const yd_cloud_operate_result *r)
{
    const std::string head = r->head ? quoted(r->head, size_t(r->head_len > 0 ? r->head_len : 0)) : "null";
    const std::string body = r->body ? quoted(r->body, size_t(r->body_len > 0 ? r->body_len : 0)) : "null";
    emit("{\"event\":\"result\",\"seq\":" + std::to_string(r->seq) + ",\"reason\":" + quoted(r->reason) +
         ",\"head\":" + head + ",\"body\":" + body + "}");
}

// The user value names the stream the status comes from.
void on_status(const char *json, void *user)
{
    const char *src = user ? static_cast<const char *>(user) : "local";
    emit(std::string("{\"event\":\"status\",\"src\":\"") + src + "\",\"json\":" + quoted(json) + "}");
}

void on_cs_found(const yd_cloud_operate_result *r)
{
    const std::string head = r->head ? quoted(r->head, size_t(r->head_len > 0 ? r->head_len : 0)) : "null";
    const std::string body = r->body ? quoted(r->body, size_t(r->body_len > 0 ? r->body_len : 0)) : "null";
    emit("{\"event\":\"cs_found\",\"reason\":" + quoted(r->reason) + ",\"head\":" + head + ",\"body\":" + body +
         "}");
}

// What the file information callback was handed, copied while valid.
struct file_info_copy {
    std::string info, cover;
    static void on(const yd_cloud_file_info *i, void *user)
    {
        auto *me = static_cast<file_info_copy *>(user);
        me->info = i->info ? i->info : "";
        if (i->cover)
            me->cover.assign(static_cast<const char *>(i->cover), size_t(i->cover_size));
    }
};

std::string hex_of(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

void on_captured(const char *json, void *)
{
    emit("{\"event\":\"captured\",\"json\":" + quoted(json) + "}");
}

void on_recorded(const char *json, void *)
{
    emit("{\"event\":\"recorded\",\"json\":" + quoted(json) + "}");
}

void on_found(const char *json, void *)
{
    emit(json ? "{\"event\":\"found\",\"json\":" + quoted(json) + "}" : std::string("{\"event\":\"search_end\"}"));
}

// The library's copies of the discovery classes are not reachable from the
// process: had it exported them, the dynamic linker would bind its own uses
// to this program's full classes of the same names (or the reverse).
bool library_keeps_its_classes(std::string *why)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&yd_cloud_client_init), &info) || !info.dli_fname) {
        *why = "library not found";
        return false;
    }
    void *lib = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) {
        *why = "library not loaded";
        return false;
    }
    bool hidden = true;
    for (const char *type : {typeid(multicast::DeviceInfo).name(), typeid(multicast::Multicast).name(),
                             typeid(multicast::DecReply).name()})
        for (const char *prefix : {"_ZTV", "_ZTI"}) // vtable, type information
            if (dlsym(lib, (std::string(prefix) + type).c_str())) {
                *why += std::string("library exports ") + prefix + type + " ";
                hidden = false;
            }
    dlclose(lib);
    return hidden;
}

// The full classes keep what only they know (field 34 and the descriptors);
// were the library's lite copy bound in their place, both would be gone.
bool full_classes_work(std::string *why)
{
    multicast::DeviceInfo d;
    d.set_dev_name("full");
    d.set_flag_34(true);
    multicast::DeviceInfo back;
    if (!back.ParseFromString(d.SerializeAsString()) || back.dev_name() != "full" || !back.flag_34()) {
        *why = "round trip lost fields";
        return false;
    }
    const auto *desc = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("multicast.DeviceInfo");
    if (!desc || desc != multicast::DeviceInfo::descriptor() || !desc->FindFieldByNumber(34)) {
        *why = "descriptor missing";
        return false;
    }
    if (back.GetReflection()->GetBool(back, desc->FindFieldByNumber(34)) != true) {
        *why = "reflection disagrees";
        return false;
    }
    return library_keeps_its_classes(why);
}

std::string ret_line(const char *cmd, long long ret)
{
    return std::string("{\"cmd\":\"") + cmd + "\",\"ret\":" + std::to_string(ret) + "}";
}

std::string ok_line(const char *cmd, bool ok)
{
    return std::string("{\"cmd\":\"") + cmd + "\",\"ok\":" + (ok ? "true" : "false") + "}";
}

} // namespace

int main()
{
    yd_cloud_handle queue = nullptr, search = nullptr, play = nullptr, talk = nullptr;
    // The cloud-storage playback and the live view draw into windows of
    // their own.
    cloud_test::memory_window local_view, cs_view, live_view;
    yd_cloud_window &window = local_view.rec, &cs_window = cs_view.rec, &live_window = live_view.rec;
    yd_cloud_handle storage = nullptr, target = nullptr, live = nullptr, remote = nullptr;
    yd_cloud_window *target_window = &window;
    // The stream the time, seek, mode, record and capture commands go to,
    // and the window its pictures are counted on.
    auto aim_at = [&](yd_cloud_handle handle, yd_cloud_window *on) {
        target = handle;
        target_window = on;
    };
    // A stream ended: its handle is gone, and the target with it where it
    // was the target.
    auto forget = [&](yd_cloud_handle &handle) {
        if (target == handle)
            target = nullptr;
        handle = nullptr;
    };
    void *capture = nullptr;
    static char cs_source[] = "cs", download_source[] = "download", talk_source[] = "talk", live_source[] = "live",
                remote_source[] = "remote";
    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t space = line.find(' ');
        const std::string cmd = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (cmd == "init") {
            const yd_cloud_init_param p{arg.c_str()};
            emit(ret_line("init", yd_cloud_client_init(&p)));
        } else if (cmd == "version") {
            char text[64] = {};
            const int32_t r = yd_cloud_sdk_version(text, sizeof text);
            emit("{\"cmd\":\"version\",\"ret\":" + std::to_string(r) + ",\"text\":" + quoted(text) + "}");
        } else if (cmd == "queue") {
            const yd_cloud_operate_queue_param p{arg.c_str(), on_notice, nullptr};
            queue = yd_cloud_operate_queue_create(&p);
            emit(ok_line("queue", queue != nullptr));
        } else if (cmd == "call") {
            const size_t cut = arg.find(' ');
            const std::string msg = arg.substr(0, cut);
            const std::string body = cut == std::string::npos ? std::string() : arg.substr(cut + 1);
            const yd_cloud_operate_call_param p{msg.c_str(), body.c_str(), nullptr, 10, on_result, nullptr, 0};
            emit(ret_line("call", yd_cloud_operate_call(queue, &p)));
        } else if (cmd == "network_changed") {
            emit(ret_line("network_changed", yd_cloud_network_status_changed()));
        } else if (cmd == "search") {
            const yd_cloud_callback_param p{arg.c_str(), reinterpret_cast<void *>(&on_found), nullptr};
            search = yd_cloud_start_multi_search(&p);
            emit(ok_line("search", search != nullptr));
        } else if (cmd == "stop_search") {
            emit(ret_line("stop_search", yd_cloud_stop_multi_search(search)));
            search = nullptr;
        } else if (cmd == "full_classes") {
            std::string why;
            const bool ok = full_classes_work(&why);
            emit("{\"cmd\":\"full_classes\",\"ok\":" + std::string(ok ? "true" : "false") + ",\"why\":" +
                 quoted(why.c_str()) + "}");
        } else if (cmd == "destroy_queue") {
            emit(ret_line("destroy_queue", yd_cloud_operate_queue_destroy(queue)));
            queue = nullptr;
        } else if (cmd == "local") {
            const yd_cloud_start_param p{arg.c_str(), {&window, reinterpret_cast<void *>(&on_status)}};
            play = yd_cloud_start_local_playback(&p);
            aim_at(play, &window);
            emit(ok_line("local", play != nullptr));
        } else if (cmd == "time") {
            char text[32] = {};
            const int32_t r = yd_cloud_get_current_time(target, text, sizeof text);
            emit("{\"cmd\":\"time\",\"ret\":" + std::to_string(r) + ",\"text\":" + quoted(text) + "}");
        } else if (cmd == "time_ms") {
            emit(ret_line("time_ms", yd_cloud_get_current_time_millisecond(target)));
        } else if (cmd == "seek") {
            emit(ret_line("seek", yd_cloud_seek_by_time(target, arg.c_str())));
        } else if (cmd == "switch") {
            emit(ret_line("switch", yd_cloud_switch_stream_type(target, arg.c_str())));
        } else if (cmd == "mode") {
            emit(ret_line("mode", yd_cloud_set_play_mode(target, arg.c_str())));
        } else if (cmd == "record") {
            const yd_cloud_callback_param p{arg.c_str(), reinterpret_cast<void *>(&on_recorded), nullptr};
            emit(ret_line("record", yd_cloud_start_record(target, &p)));
        } else if (cmd == "stop_record") {
            emit(ret_line("stop_record", yd_cloud_stop_record(target)));
        } else if (cmd == "presented") {
            emit(ret_line("presented", (long long)__atomic_load_n(&target_window->presented, __ATOMIC_ACQUIRE)));
        } else if (cmd == "stop_play") {
            emit(ret_line("stop_play", yd_cloud_stop_playback(play)));
            forget(play);
        } else if (cmd == "talk") {
            const yd_cloud_start_param p{arg.c_str(), {reinterpret_cast<void *>(&on_status), talk_source}};
            static int talk_caller;
            talk = yd_cloud_start_talk_to_device(&talk_caller, &p);
            emit(ok_line("talk", talk != nullptr));
        } else if (cmd == "talk_floor") {
            emit(ret_line("talk_floor", yd_cloud_start_send_talk_data(talk)));
        } else if (cmd == "talk_unfloor") {
            emit(ret_line("talk_unfloor", yd_cloud_stop_send_talk_data(talk)));
        } else if (cmd == "talk_data") {
            std::vector<int16_t> tone(800);
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = int16_t((i % 16 < 8) ? 3000 : -3000);
            emit(ret_line("talk_data", yd_cloud_send_talk_data(talk, tone.data(), int32_t(tone.size() * 2))));
        } else if (cmd == "talk_voice") {
            const yd_cloud_callback_param p{arg.c_str(), nullptr, nullptr};
            emit(ret_line("talk_voice", yd_cloud_talk_voice_change(talk, &p)));
        } else if (cmd == "talk_mic") {
            emit(ret_line("talk_mic", arg == "off" ? yd_cloud_close_talk_record(talk) : yd_cloud_open_talk_record(talk)));
        } else if (cmd == "stop_talk") {
            emit(ret_line("stop_talk", yd_cloud_stop_talk(talk)));
            talk = nullptr;
        } else if (cmd == "live") {
            const yd_cloud_start_param p{arg.c_str(), {&live_window, reinterpret_cast<void *>(&on_status), live_source}};
            static int live_caller;
            live = yd_cloud_start_preview(&live_caller, &p);
            if (live)
                aim_at(live, &live_window);
            emit(ok_line("live", live != nullptr));
        } else if (cmd == "stop_live") {
            emit(ret_line("stop_live", yd_cloud_stop_preview(live)));
            forget(live);
        } else if (cmd == "remote") {
            const yd_cloud_start_param p{arg.c_str(),
                                         {&live_window, reinterpret_cast<void *>(&on_status), remote_source}};
            static int remote_caller;
            remote = yd_cloud_start_remote_playback(&remote_caller, &p);
            if (remote)
                aim_at(remote, &live_window);
            emit(ok_line("remote", remote != nullptr));
        } else if (cmd == "stop_remote") {
            emit(ret_line("stop_remote", yd_cloud_stop_playback(remote)));
            forget(remote);
        } else if (cmd == "file_info") {
            file_info_copy got;
            const yd_cloud_callback_param p{arg.c_str(), reinterpret_cast<void *>(&file_info_copy::on), &got};
            const int32_t r = yd_cloud_get_file_info(&p);
            emit("{\"cmd\":\"file_info\",\"ret\":" + std::to_string(r) + ",\"info\":" + quoted(got.info.c_str()) +
                 ",\"cover_size\":" + std::to_string(got.cover.size()) + ",\"cover_hex\":\"" + hex_of(got.cover) +
                 "\"}");
        } else if (cmd == "register") {
            emit(ret_line("register", yd_cloud_register_msg(arg.c_str())));
        } else if (cmd == "cs_create") {
            const yd_cloud_start_param p{arg.c_str(), {}};
            storage = yd_cloud_storage_create(queue, &p);
            emit(ok_line("cs_create", storage != nullptr));
        } else if (cmd == "cs_search") {
            const yd_cloud_start_param p{"{}", {reinterpret_cast<void *>(&on_cs_found), nullptr}};
            emit(ret_line("cs_search", yd_cloud_storage_start_search(storage, &p)));
        } else if (cmd == "cs_play") {
            const yd_cloud_start_param p{arg.c_str(), {&cs_window, reinterpret_cast<void *>(&on_status), cs_source}};
            const int32_t r = yd_cloud_storage_start_playback(storage, &p);
            if (r == 0)
                aim_at(storage, &cs_window);
            emit(ret_line("cs_play", r));
        } else if (cmd == "cs_stop_play") {
            emit(ret_line("cs_stop_play", yd_cloud_storage_stop_playback(storage)));
        } else if (cmd == "cs_download") {
            const yd_cloud_start_param p{arg.c_str(), {reinterpret_cast<void *>(&on_status), download_source}};
            emit(ret_line("cs_download", yd_cloud_storage_start_download_by_time(storage, &p)));
        } else if (cmd == "cs_stop_download") {
            emit(ret_line("cs_stop_download", yd_cloud_storage_stop_download(storage)));
        } else if (cmd == "cs_destroy") {
            emit(ret_line("cs_destroy", yd_cloud_storage_destroy(storage)));
            forget(storage);
        } else if (cmd == "capture") {
            const yd_cloud_callback_param p{arg.c_str(), reinterpret_cast<void *>(&on_captured), nullptr};
            capture = yd_cloud_start_async_capture_picture(target, &p);
            emit(ok_line("capture", capture != nullptr));
        } else if (cmd == "capture_stop") {
            emit(ret_line("capture_stop", yd_cloud_stop_async_capture_picture(capture)));
            capture = nullptr;
        } else if (cmd == "watch") {
            // Samples the play time every 2 ms: each new value, and when it
            // was first seen, in the order shown.
            const long span = std::atol(arg.c_str());
            const uint64_t presented0 = __atomic_load_n(&target_window->presented, __ATOMIC_ACQUIRE);
            const auto begin = std::chrono::steady_clock::now();
            std::string times, at;
            long long last = -1;
            for (;;) {
                const long long elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                        .count();
                if (elapsed > span)
                    break;
                const long long t = yd_cloud_get_current_time_millisecond(target);
                if (t != last) {
                    times += (times.empty() ? "" : ",") + std::to_string(t);
                    at += (at.empty() ? "" : ",") + std::to_string(elapsed);
                    last = t;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const uint64_t presented = __atomic_load_n(&target_window->presented, __ATOMIC_ACQUIRE) - presented0;
            emit("{\"cmd\":\"watch\",\"times\":[" + times + "],\"at\":[" + at +
                 "],\"presented\":" + std::to_string(presented) + "}");
        } else if (cmd == "uninit") {
            emit(ret_line("uninit", yd_cloud_client_uninit(nullptr)));
        } else {
            emit("{\"cmd\":" + quoted(cmd.c_str()) + ",\"error\":\"unknown command\"}");
            return 2;
        }
    }
    return 0;
}
