#include "wrapper_connection.h"
#include "wrapper_context.h"

#include "ydnet.h"

#include <algorithm>
#include <cstring>
#include <map>
#include "ydjson.h"

namespace ydw {

namespace {

// Where a channel's ability word sits in its record of the status table.
constexpr size_t kAbilityWordAt = 8 + 44;

uint32_t rd32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string field_text(const unsigned char *p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

int on_connection_status(int code, const void *extra, void *user)
{
    static_cast<wrapper_connection *>(user)->on_status(code, extra, nullptr, nullptr);
    return 0;
}

int on_connection_login_info(int code, const char *deviceInfo, const char *channelInfo, void *user)
{
    static_cast<wrapper_connection *>(user)->on_status(code, nullptr, deviceInfo, channelInfo);
    return 0;
}

int on_connection_report(int kind, const char *data, unsigned length, void *user)
{
    static_cast<wrapper_connection *>(user)->on_report(kind, data, length);
    return 0;
}

const char *login_status_text(int code)
{
    switch (code) {
    case 0: return "connecting";
    case 2: case 3: case 4: return "close";
    case 101: case 151: case 152: return "success";
    case 102: return "user logined";
    case 103: case 104: return "user or password error";
    case 106: return "user no right";
    case 107: return "ip filter";
    case 108: return "max user";
    case 110: return "user disabled";
    case 111: return "force change password";
    case 112: return "force close brower";
    case 113: return "forbidden ip";
    case 153: return "login_failed_or_block";
    case 154: return "first_login_flag";
    case 155: return "illegal_param";
    case 158: return "http api version error";
    case 159: return "http have login";
    case 160: return "disable media in auto mode";
    default: return nullptr;
    }
}

bool is_mode_code(int code)
{
    return code == 121 || code == 122 || code == 127 || code == 156 || code == 157;
}

std::string str(const Json::Value &v, const char *key)
{
    return ydjson::string_or(ydjson::at(v, key));
}
bool flag(const Json::Value &v, const char *key)
{
    return ydjson::flag_or(ydjson::at(v, key));
}

} // namespace

int p2p_kind(const std::string &text)
{
    // The named P2P services of the maker's SDK; the brand and model codes
    // that select the remaining kinds are ours.
    static const std::map<std::string, int> kinds = {
        {"ip", 0}, {"id", 1}, {"ydvv", 7}, {"ddns", 23}, {"yd", 24},
        {"tutk", 2}, {"vv", 4}, {"ppcs", 5}, {"iotp2p", 9}, {"ydcloud", 10},
        {"oem-a", 11}, {"oem-b", 14}, {"dvr-p2p", 21},
    };
    auto it = kinds.find(text);
    return it == kinds.end() ? 0 : it->second;
}

int oem_code(const std::string &text)
{
    static const std::map<std::string, int> codes = {
        {"default", 0}, {"oem-a", 2}, {"oem-b", 3}, {"oem-c", 4}, {"oem-d", 6},
        {"oem-e", 7}, {"oem-f", 8}, {"oem-g", 11}, {"oem-h", 12}, {"oem-i", 13},
    };
    auto it = codes.find(text);
    return it == codes.end() ? 0 : it->second;
}

uint8_t protocol_mode(const Json::Value &login, bool &realProtocol)
{
    realProtocol = false;
    std::string text;
    if (login.isMember("real_protocol")) {
        text = str(login, "real_protocol");
        realProtocol = true;
    } else if (login.isMember("protocol")) {
        text = str(login, "protocol");
    } else if (login.isMember("enable_http_check")) {
        return flag(login, "enable_http_check") ? 7 : 1;
    } else {
        return 0;
    }
    if (text.find("auto") != std::string::npos) {
        realProtocol = false;
        return 7;
    }
    uint8_t mode = 0;
    size_t at = text.find("media");
    if (at != std::string::npos) {
        text.replace(at, 5, "00000");
        mode |= 1;
    }
    at = text.find("https");
    if (at != std::string::npos) {
        text.replace(at, 5, "00000");
        mode |= 4;
    }
    if (text.find("http") != std::string::npos)
        mode |= 2;
    return mode;
}

int wrapper_connection::kind() const
{
    return int((device_type() >> 40) & 0xf);
}

uint64_t wrapper_connection::device_type() const
{
    uint64_t v;
    std::memcpy(&v, device_info.data(), 8);
    return v;
}

int wrapper_connection::analog_channel_count() const
{
    return device_info[245];
}

void wrapper_connection::clear_cached_device_data()
{
    std::lock_guard<std::mutex> g(info_lock);
    device_info.fill(0);
    http_info.fill(0);
    channel_abilities.clear();
    online.fill(0);
    http_connect.fill(0);
    video_loss.fill(0);
    talk_half = talk_full = new_rec_detail = new_rec_download = ai_pic_report = false;
    for (auto &c : channel_flags)
        c.fill(false);
    channel_count = 0;
}

int wrapper_connection::start(const char *json, sdk_status_callback status, sdk_message_callback message,
                              sdk_alarm_callback report, void *userPtr)
{
    stop();
    Json::Value v;
    if (!parse_object(json, v)) {
        print_message("[%s] call <connection login> error:yd_parse_json_error\n", name.c_str());
        return -3;
    }
    no_auto_requests = flag(v, "disable auto send msg");
    address = str(v, "ip or id");
    name = address;
    if (v.isMember("port"))
        port = ydjson::int_or<int>(ydjson::at(v, "port"), 0);
    else if (v.isMember("media port"))
        port = ydjson::int_or<int>(ydjson::at(v, "media port"), 0);
    std::string terminal = str(v, "remote_terminal_info");
    if (terminal.empty())
        terminal = "windows";
    const std::string registerUid = str(v, "register_uid");
    const std::string user = str(v, "user");
    password = str(v, "password");
    const std::string eventExt = str(v, "event_check_ext_data");
    const std::string ddns = str(v, "ddns id server addr");

    clear_cached_device_data();
    status_cb = status;
    message_cb = message;
    report_cb = report;
    this->user = userPtr;
    {
        std::lock_guard<std::mutex> g(info_lock);
        connection_mode_text.clear();
        vid = pid = gid = 0;
    }

    YdNetLoginRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ipOrId = address.c_str();
    rec.port = port;
    rec.user = user.c_str();
    rec.password = password.c_str();
    rec.userData = this;
    rec.one56 = 1;
    rec.report = on_connection_report;
    rec.one72 = 1;
    rec.p2pKind = p2p_kind(str(v, "p2p type"));
    rec.ddnsServer = ddns.empty() ? nullptr : ddns.c_str();
    rec.oemCode = uint8_t(oem_code(str(v, "oem type")));
    bool realProtocol = false;
    rec.protocolMode = protocol_mode(v, realProtocol);
    rec.realProtocol = realProtocol ? 1 : 0;
    rec.loginInfo = on_connection_login_info;
    rec.status = on_connection_status;
    rec.remoteTerminalInfo = terminal.c_str();
    rec.httpApiVersionCheck = flag(v, "enable_http_api_version_check");
    rec.disableMediaInAutoMode = flag(v, "disable_media_in_auto_mode");
    rec.newCgiCheck = flag(v, "enable_new_cgi_check");
    rec.registerUid = registerUid.empty() ? nullptr : registerUid.c_str();
    rec.eventCheckExtData = eventExt.empty() ? nullptr : eventExt.c_str();

    // The flag goes up before the SDK can call back, so that the first
    // "connecting" is not lost; a refused start clears it again.
    {
        std::lock_guard<std::mutex> g(start_lock);
        started = true;
        handle = YdNetConnectionStartV1(&rec);
        if (handle == 0)
            started = false;
    }
    print_message("[%s] call <connection login> result:%s\n", name.c_str(), handle ? "success" : "fail");
    return handle ? 0 : -1;
}

void wrapper_connection::stop()
{
    if (!started && handle == 0)
        return;
    started = false;
    if (handle)
        YdNetConnectionStop(&handle);
    handle = 0;
    {
        std::lock_guard<std::mutex> g(info_lock);
        channel_abilities.clear();
    }
    status_cb = nullptr;
    message_cb = nullptr;
    report_cb = nullptr;
    user = nullptr;
    print_message("[%s] call <connection logout> result:success\n", name.c_str());
}

void wrapper_connection::fetch_device_info(bool withRequests)
{
    clear_cached_device_data();
    std::array<unsigned char, 1232> rec{};
    if (YdNetGetDevInfo(handle, rec.data(), int(rec.size())) == 0)
        return;
    int k;
    {
        std::lock_guard<std::mutex> g(info_lock);
        device_info = rec;
        channel_count = rec[166] == 255 ? 256 : rec[166];
        k = kind();
    }
    if (withRequests && !no_auto_requests) {
        auto send = [&](int sub) {
            YdNetSimpleCmdRecord cmd{};
            cmd.mainCmd = 890;
            cmd.subCmd = sub;
            YdNetSimpleCmd(handle, &cmd, nullptr);
        };
        if (k == kind_nvr || k == kind_dvr) {
            send(611);
            send(610);
        } else if (k == kind_ipc) {
            send(610);
        }
        if (rec[230] & 0x40) {
            send(612);
            send(613);
        }
    }
    std::array<unsigned char, 1512> http{};
    if (YdNetGetHttpDevInfo(handle, http.data(), int(http.size())) != 0) {
        std::lock_guard<std::mutex> g(info_lock);
        http_info = http;
    }
}

void wrapper_connection::on_status(int code, const void *extra, const char *deviceInfo, const char *channelInfo)
{
    { std::lock_guard<std::mutex> g(start_lock); }
    if (!started || !status_cb)
        return;
    const char *text = login_status_text(code);
    if (code == 101)
        login_kind = 3;
    else if (code == 151)
        login_kind = 2;
    else if (code == 152)
        login_kind = 1;
    if (code == 101)
        fetch_device_info(true);
    else if (code == 151 || code == 152)
        fetch_device_info(false);
    else if (code == 154) {
        std::array<unsigned char, 1512> http{};
        if (YdNetGetHttpDevInfo(handle, http.data(), int(http.size())) != 0) {
            std::lock_guard<std::mutex> g(info_lock);
            http_info = http;
        }
    }
    if (is_mode_code(code)) {
        std::lock_guard<std::mutex> g(info_lock);
        if (code == 121)
            connection_mode_text = "p2p mode";
        else if (code == 122)
            connection_mode_text = "relay mode";
        else if (code == 127)
            connection_mode_text = "lan mode";
        else
            connection_mode_text.clear();
        if (code == 156 || code == 157)
            vid = pid = gid = 0;
        if (extra) {
            const auto *mode = static_cast<const YdNetModeRecord *>(extra);
            vid = mode->vid;
            pid = mode->pid;
            gid = mode->gid;
        }
    }
    if (!text)
        return;

    Json::Value msg(Json::objectValue);
    msg["status"] = text;
    if (!is_mode_code(code) && extra)
        msg["http_body"] = static_cast<const char *>(extra);
    if (code == 101 || code == 151 || code == 152 || code == 154) {
        std::array<unsigned char, 1512> h;
        {
            std::lock_guard<std::mutex> g(info_lock);
            h = http_info;
        }
        if (h[64] != 0) {
            Json::Value info(Json::objectValue);
            info["real_ip_or_id"] = field_text(&h[0], 64);
            info["real_port"] = int(rd32(&h[520]));
            info["protocol"] = field_text(&h[524], 24);
            info["ip"] = field_text(&h[64], 32);
            info["port"] = int(rd32(&h[96]));
            if (code == 101) {
                info["isApiDev"] = false;
            } else {
                info["isApiDev"] = true;
                info["token"] = field_text(&h[104], 128);
                info["cookie"] = field_text(&h[232], 256);
                info["is_https"] = int(int8_t(h[100]));
                info["password_enc"] = int(int8_t(h[101]));
                const std::string userName = field_text(&h[488], 32);
                if (!userName.empty())
                    info["username"] = userName;
                info["support_recover_password"] = int(int8_t(h[102]));
                info["use_recover_password"] = int(int8_t(h[103]));
                info["activation_pwd"] = h[548] != 0;
                info["syn_activation_pwd_enable"] = h[549] != 0;
                info["bHas_default_connect_pwd"] = h[550] != 0;
                info["recover_password_need_authentication"] = h[552] != 0;
                info["set_recover_password_flag"] = h[553] != 0;
                info["set_recover_password_enable"] = h[554] != 0;
                info["bHas_system_default_pwd"] = h[551] != 0;
                if (deviceInfo) {
                    on_http_report(65500, deviceInfo, unsigned(std::strlen(deviceInfo)));
                    info["device_info"] = deviceInfo;
                }
                if (channelInfo) {
                    on_http_report(65501, channelInfo, unsigned(std::strlen(channelInfo)));
                    info["channel_info"] = channelInfo;
                }
            }
            msg["info"] = info;
        }
    }
    const std::string out = write_styled(msg);
    {
        std::lock_guard<std::mutex> g(info_lock);
        last_status = msg;
    }
    sdk_status_callback cb = status_cb;
    void *u = user;
    if (!started || !cb)
        return;
    cb(out.c_str(), u);

    std::string mode;
    uint16_t v = 0, p = 0, gi = 0;
    {
        std::lock_guard<std::mutex> g(info_lock);
        mode = connection_mode_text;
        v = vid;
        p = pid;
        gi = gid;
    }
    if (std::strcmp(text, "success") == 0 && !mode.empty()) {
        Json::Value second(Json::objectValue);
        second["status"] = mode;
        if (v || p || gi) {
            second["vid"] = int(v);
            second["pid"] = int(p);
            second["gid"] = int(gi);
        }
        cb(write_styled(second).c_str(), u);
    }
    if (code == 101 && message_cb && kind() != kind_nvr && kind() != kind_dvr && channel_count > 0) {
        Json::Value arr(Json::arrayValue);
        for (int i = 0; i < channel_count; ++i) {
            online[size_t(i)] = 1;
            Json::Value e;
            e["online"] = true;
            arr.append(e);
        }
        message_cb("YdSDKChannelStatus", write_styled(arr).c_str(), user);
        send_channel_status(online);
    }
}

void wrapper_connection::send_channel_status(const std::array<int32_t, kMaxChannels> &values)
{
    sdk_message_callback cb = message_cb;
    if (!cb)
        return;
    Json::Value arr(Json::arrayValue);
    // The call log's line is made only while that log is open.
    const bool logged = call_log_open();
    std::string digits;
    for (int i = 0; i < channel_count && i < kMaxChannels; ++i) {
        Json::Value e;
        e["online"] = values[size_t(i)];
        arr.append(e);
        if (logged)
            digits += std::to_string(values[size_t(i)]);
    }
    if (logged)
        print_message("[%s] ===channel_status:{%s}\n", name.c_str(), digits.c_str());
    if (arr.empty())
        return;
    Json::Value msg;
    msg["channel status"] = arr;
    cb("YdSDKChannelStatusEx", write_styled(msg).c_str(), user);
}

void wrapper_connection::on_report(int kindValue, const char *data, unsigned length)
{
    const unsigned kindCode = unsigned(kindValue) & 0xffff;
    if (started && message_cb) {
        const std::string text = data ? std::string(data, length) : std::string();
        switch (kindCode) {
        case 287: message_cb("MsgAlarmJsonInfo", text.c_str(), user); break;
        case 65500: case 65501: case 65502: on_http_report(int(kindCode), data, length); break;
        case 65503: message_cb("YdSDKSwitchAlarmStatusEx", text.c_str(), user); break;
        case 65504: message_cb("MsgHttpLoginRangeInfo", text.c_str(), user); break;
        default: on_record_report(int(kindCode), data, length); break;
        }
    }
    sdk_alarm_callback raw = report_cb;
    if (started && raw)
        raw(int(kindCode), data, length, user);
}

Json::Value channel_status_record_json(const unsigned char *r)
{
    Json::Value v(Json::objectValue);
    v["DevTypeL"] = rd32(r + 0);
    v["DevTypeH"] = rd32(r + 4);
    v["CurChnName"] = field_text(r + 8, 20);
    static const char *bytes[] = {"CurChnState", "RecState", "CurRecType", "MDState", "IOState",
                                  "VLossState", "HddState", "MDSchedule", "AlarmSchedule"};
    for (int i = 0; i < 9; ++i)
        v[bytes[i]] = int(int8_t(r[28 + i]));
    v["ChannelNum"] = int(r[37]);
    v["IPCDevTypeFlag"] = int(r[38]);
    v["ProtocolType"] = rd32(r + 40);
    v["Abilities"] = rd32(r + 44);
    v["chnName_EX"] = field_text(r + 48, 128);
    v["chnMode"] = int(int8_t(r[176]));
    v["u8WirelessIpcType"] = int(r[177]);
    v["AbilitiesEx"] = rd32(r + 184);
    Json::Value arr(Json::arrayValue);
    for (int i = 0; i < 8; ++i)
        arr.append(rd32(r + 188 + 4 * i));
    v["AbilitiesArr"] = arr;
    return v;
}

void wrapper_connection::on_record_report(int kindCode, const char *data, unsigned length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    Json::Value json;
    const int k = kind();
    if (kindCode == 189) {
        if (k != kind_dvr)
            return;
        std::array<unsigned char, 616> rec{};
        if (bytes)
            std::memcpy(rec.data(), bytes, std::min<size_t>(length, rec.size()));
        json = Json::Value(Json::arrayValue);
        for (int c = 0; c < channel_count && c < kMaxChannels; ++c) {
            const int maskWord = c < 32 ? 0 : 7 + (c - 32) / 32;
            const int lossWord = c < 32 ? 1 : 15 + (c - 32) / 32;
            const int bit = c < 32 ? c : (c - 32) % 32;
            if (!(rd32(&rec[size_t(maskWord) * 4]) & (1u << bit)))
                continue;
            Json::Value e;
            e["ch"] = c;
            e["state"] = int((rd32(&rec[size_t(lossWord) * 4]) >> bit) & 1u);
            json.append(e);
        }
    } else if (kindCode == 190) {
        if (!bytes || length < 8)
            return;
        const uint32_t channel = rd32(bytes);
        const int32_t status = int32_t(rd32(bytes + 4));
        if (report_layout_bit()) {
            json["Channel"] = channel;
            json["Status"] = status;
        } else if (k == kind_nvr) {
            json["Data"]["Channel"] = channel;
            json["Data"]["Status"] = status;
        } else {
            return;
        }
    } else if (kindCode == 611) {
        const int n = channel_count;
        std::vector<unsigned char> table(size_t(n) * kChannelStatusElement, 0);
        const int32_t element = (bytes && length >= 4) ? int32_t(rd32(bytes)) : 0;
        if (element > 0) {
            for (int i = 0; i < n; ++i) {
                const size_t from = size_t(i) * size_t(element);
                if (from >= length)
                    break;
                const size_t take = std::min({size_t(element), kChannelStatusElement, size_t(length) - from});
                std::memcpy(&table[size_t(i) * kChannelStatusElement], bytes + from, take);
            }
        }
        json = Json::Value(Json::arrayValue);
        std::vector<uint32_t> abilities(size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            json.append(channel_status_record_json(&table[size_t(i) * kChannelStatusElement + 8]));
            abilities[size_t(i)] = rd32(&table[size_t(i) * kChannelStatusElement + kAbilityWordAt]);
        }
        std::lock_guard<std::mutex> g(info_lock);
        channel_abilities.swap(abilities);
    } else {
        return;
    }
    if (!json.empty() && started)
        update_channel_states(kindCode, json);
}

int32_t wrapper_connection::channel_online_state(int c, int s) const
{
    const int k = kind();
    if ((k & 0xb) == 0)
        return online[size_t(c)];
    const bool up = s == 2 || s == 3 || s == 6;
    if (up && c < analog_channel_count() && video_loss[size_t(c)] != 0)
        return 0;
    // The status table keeps the channel count of the report that filled it;
    // a later report may raise the count, so the index is checked against the
    // table itself.
    if (c >= 0 && c < channel_count && size_t(c) < channel_abilities.size() &&
        (channel_abilities[size_t(c)] & 0x2000000u)) {
        if (s == 2)
            return 1;
        if (s == 3 || s == 6)
            return 3;
        return 0;
    }
    return up ? 1 : 0;
}

void wrapper_connection::update_channel_states(int kindCode, const Json::Value &json)
{
    const int k = kind();
    if (kindCode == 611) {
        if ((k != kind_nvr && k != kind_dvr) || json.empty())
            return;
        for (Json::ArrayIndex i = 0; i < json.size() && int(i) < kMaxChannels; ++i) {
            video_loss[i] = ydjson::int_or<int>(ydjson::at(json[i], "VLossState"), 0);
            online[i] = channel_online_state(int(i), ydjson::int_or<int>(ydjson::at(json[i], "CurChnState"), 0));
        }
        send_channel_status(online);
    } else if (kindCode == 190) {
        const Json::Value &src = report_layout_bit() ? json : json["Data"];
        const Json::Value &chv = src["Channel"];
        const Json::Value &stv = src["Status"];
        if (!chv.isIntegral() || !stv.isIntegral())
            return;
        const int64_t ch = ydjson::int_or<int64_t>(chv, 0);
        const int64_t st = ydjson::int_or<int64_t>(stv, 0);
        if (st == -1 || ch < 0 || ch >= channel_count)
            return;
        online[size_t(ch)] = channel_online_state(int(ch), int(st));
        send_channel_status(online);
    } else if (kindCode == 189) {
        bool changed = false;
        for (const auto &e : json) {
            const int ch = ydjson::int_or<int>(ydjson::at(e, "ch"), -1);
            if (ch < 0 || ch >= kMaxChannels)
                continue;
            const int state = ydjson::int_or<int>(ydjson::at(e, "state"), 0);
            video_loss[size_t(ch)] = state;
            if (k == kind_dvr && ch < analog_channel_count()) {
                online[size_t(ch)] = state ? 0 : 1;
                changed = true;
            }
        }
        if (changed)
            send_channel_status(online);
    }
}

void wrapper_connection::on_http_report(int kindCode, const char *text, unsigned length)
{
    Json::Value doc;
    if (!text || !parse_object(text, length, doc) || !doc["data"].isObject())
        return;
    const Json::Value &data = doc["data"];
    if (kindCode == 65500) {
        std::lock_guard<std::mutex> g(info_lock);
        // A count past the table is held at the table's size, as before.
        int64_t wide = ydjson::int_or<int64_t>(ydjson::at(data, "channel_num"), 0);
        const int n = int(std::max<int64_t>(0, std::min<int64_t>(wide, kMaxChannels)));
        channel_count = n;
        device_info[166] = uint8_t(n >= 256 ? 255 : n);
        device_info[245] = uint8_t(ydjson::int_or<int>(ydjson::at(data, "analog_channel_num"), 0, 0, 255));
        device_info[430] = uint8_t(ydjson::int_or<int>(ydjson::at(data, "preview_num"), 0, 0, 255));
        new_rec_detail = flag(data, "support_playback_new_rec_detail");
        new_rec_download = flag(data, "support_playback_new_rec_file_download");
        const Json::Value &aiItem = data["device_preview_AI_item"];
        ai_pic_report = flag(data, "support_ai_pic_report") || (!aiItem.isNull() && !(aiItem.isString() ? ydjson::text_or(aiItem).empty() : aiItem.empty()));
        const uint64_t type = ydjson::int_or<uint64_t>(ydjson::at(data, "dev_type"), 0u);
        std::memcpy(device_info.data(), &type, 8);
        const std::string talk = str(data, "talkback");
        if (talk == "TalkHalf")
            talk_half = true;
        else if (talk == "TalkFull")
            talk_full = true;
    } else if (kindCode == 65501) {
        const Json::Value &items = ydjson::at(data["channel_param"], "items");
        if (!items.isArray())
            return;
        static const std::map<std::string, int> states = {
            {"Online", 1}, {"Sleep", 3}, {"Offline", 0}, {"NotConfigured", -1}, {"Connect", 4}, {"Privacy_Mode", 5}};
        static const char *flagNames[channel_flag_count] = {"Mainstream", "Substream", "Mobilestream", "TalkHalf",
                                                            "TalkFull", "Ptz", "NewPtz", "Fisheye"};
        for (Json::ArrayIndex i = 0; i < items.size() && i < Json::ArrayIndex(kMaxChannels); ++i) {
            const Json::Value &item = items[i];
            auto it = states.find(str(item, "connect_status"));
            http_connect[i] = it == states.end() ? -1 : it->second;
            const Json::Value &abilities = ydjson::at(item, "ability");
            if (!abilities.isArray())
                continue;
            for (const auto &a : abilities) {
                if (!a.isString())
                    continue;
                for (int f = 0; f < channel_flag_count; ++f)
                    if (ydjson::text_or(a) == flagNames[f])
                        channel_flags[i][size_t(f)] = true;
            }
        }
        send_channel_status(http_connect);
    } else if (kindCode == 65502) {
        sdk_message_callback cb = message_cb;
        if (started && cb)
            cb("MsgHttpAlarmInfo", std::string(text, length).c_str(), user);
    }
}

} // namespace ydw
