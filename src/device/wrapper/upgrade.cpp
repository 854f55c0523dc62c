#include "upgrade.h"
#include "session_helpers.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <cstdlib>
#include <cstring>
#include "ydjson.h"

namespace ydw {

int upgrade_kind(const std::string &t)
{
    if (t == "normal") return 3;
    // Cameras of the OEM brand behind a recorder: the text the device web
    // page sends for its file type 4.
    if (t == "tessa ipc") return 4;
    if (t == "yd ipc" || t == "zez ipc") return 5;
    if (t == "98c") return 6;
    if (t == "srp6") return 7;
    return 0;
}

std::string upgrade_status_message(int code, int64_t value)
{
    Json::Value m(Json::objectValue);
    int percent = -1, channel = -1;
    const char *text = "unknown error";
    switch (code) {
    case 390: text = "upgrade close"; break;
    case 391: text = "upgrade ok"; break;
    case 392: text = "read file error"; break;
    case 393: text = "invalid file"; break;
    case 394: text = "percent"; percent = int(value); break;
    case 395: text = "version error"; break;
    case 396: text = "upgrading"; break;
    case 397: text = "version same"; break;
    case 398: text = "language error"; break;
    case 399: text = "user interface"; break;
    case 764: text = "write flash progress"; break;
    case 402: {
        const auto *rec = reinterpret_cast<const unsigned char *>(static_cast<intptr_t>(value));
        if (!rec)
            break;
        std::memcpy(&channel, rec + 4, 4);
        const int state = rec[8];
        if (state == 0) {
            text = "ipc upgrade percent";
            percent = int8_t(rec[9]);
        } else if (state == 1) {
            text = "ipc upgrade success";
        } else if (state == 254) {
            text = "ipc upgrade error";
        } else if (state == 255) {
            text = "ipc upgrade fail";
        } else {
            text = "ipc upgrade unknown error";
        }
        break;
    }
    default: break;
    }
    m["status"] = text;
    if (percent != -1)
        m["percent"] = percent;
    if (code == 402 && channel != -1)
        m["channel"] = channel;
    return write_styled(m);
}

namespace {

class upgrade : public base_instance {
public:
    explicit upgrade(wrapper_device_context *c) : base_instance(c, "upgrade")
    {
        login_handle = c->connection.handle;
    }
    ~upgrade() override { stop(); }

    int start(const char *json, sdk_upgrade_status_callback cb, void *userPtr)
    {
        stop();
        Json::Value v;
        if (!parse_object(json, v)) {
            print_message("[%s] call <upgrade start> error:yd_parse_json_error\n", device_log_name.c_str());
            return -3;
        }
        callback = cb;
        user = userPtr;
        const std::string file = ydjson::string_or(ydjson::at(v, "file name"));
        const int kind = upgrade_kind(ydjson::string_or(ydjson::at(v, "file type")));
        if (kind == 0)
            return -1;
        YdNetUpgradeRecord rec;
        std::memset(&rec, 0, sizeof rec);
        if (kind == 4 || kind == 5) {
            const std::string text = ydjson::string_or(ydjson::at(v, "channel"));
            if (text.empty() || text == "all")
                return -1;
            size_t from = 0;
            while (true) {
                const size_t sp = text.find(' ', from);
                const int ch = std::atoi(text.substr(from, sp == std::string::npos ? std::string::npos : sp - from).c_str());
                if (ch >= 0 && ch < 32)
                    rec.channels0 |= 1u << ch;
                else if (ch >= 32 && ch <= 543)
                    rec.channelsHigh[ch / 32] |= 1u << (ch % 32);
                if (sp == std::string::npos)
                    break;
                from = sp + 1;
            }
        }
        rec.fileName = file.c_str();
        rec.callback = &upgrade::on_status;
        rec.user = this;
        rec.kind = kind;
        rec.sleepTime = ydjson::int_or<int>(ydjson::at(v, "sleep time"), 0);
        running = 1; // the first report may come before the start call returns
        upgrade_handle = YdNetStartRemoteUpgradeEx(login_handle, &rec);
        if (!upgrade_handle)
            running = 0;
        print_message("[%s] call <upgrade start> result:%s\n", device_log_name.c_str(), upgrade_handle ? "success" : "fail");
        return upgrade_handle ? 0 : -1;
    }

    int stop() override
    {
        if (!running && !upgrade_handle)
            return 0;
        running = 0;
        if (upgrade_handle)
            YdNetStopRemoteUpgrade(&upgrade_handle);
        upgrade_handle = 0;
        callback = nullptr;
        user = nullptr;
        print_message("[%s] call <upgrade stop> result:success\n", device_log_name.c_str());
        return 0;
    }

    static void on_status(int code, int64_t value, void *self)
    {
        auto *u = static_cast<upgrade *>(self);
        sdk_upgrade_status_callback cb = u->callback;
        if (!u->running || !cb)
            return;
        cb(upgrade_status_message(code, value).c_str(), 0, u->user);
    }

    uint64_t login_handle = 0;
    uint64_t upgrade_handle = 0;
    sdk_upgrade_status_callback callback = nullptr;
    void *user = nullptr;
};

} // namespace
} // namespace ydw

extern "C" void *wrapper_start_upgrade(void *context, const char *json, sdk_upgrade_status_callback callback, void *user)
{
    if (!context)
        return nullptr;
    auto *c = static_cast<ydw::wrapper_device_context *>(context);
    auto *u = new ydw::upgrade(c);
    return ydw::keep_if_started(c, u, u->start(json, callback, user));
}
