#include "ydnet_messages.h"

#include "ydjson.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ydnet {

namespace {

void putField(char *field, size_t width, const Json::Value &v)
{
    const std::string text = ydjson::string_or(v);
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

uint64_t number(const Json::Value &v)
{
    return ydjson::int_or<uint64_t>(v, 0u);
}

// A device's answer whose members have the wrong type or range is refused
// whole and logged: any host on the LAN can answer a search.
bool acceptableReply(const Json::Value &d)
{
    static const char *const texts[] = {"ip", "host name", "netmask", "gateway", "dns1", "dns2", "network mode",
                                        "device type", "device version", "device name", "mac addr", "p2p id",
                                        "manufacture"};
    static const char *const ports[] = {"media port", "web port", "rtsp port"};
    static const char *const counts[] = {"device id", "channel number", "sys_channel_num"};
    const char *what = "LAN search reply";
    std::string text;
    for (const char *k : texts)
        if (ydjson::get_string(d, k, text, -1, what))
            return false;
    uint16_t port = 0;
    for (const char *k : ports)
        if (ydjson::get_int(d, k, port, -1, what))
            return false;
    uint32_t count = 0;
    for (const char *k : counts)
        if (ydjson::get_int(d, k, count, -1, what))
            return false;
    uint64_t type = 0;
    uint8_t version = 0;
    int8_t small = 0;
    if (ydjson::get_int(d, "device type ull", type, -1, what) || ydjson::get_int(d, "version", version, -1, what) ||
        ydjson::get_int(d, "net interface", small, -1, what) ||
        ydjson::get_int(d, "analogy channel number", small, -1, what))
        return false;
    const Json::Value *t = ydjson::present(d, "system time");
    if (t && !(t->isArray() && t->size() == 6)) {
        ydjson::log_reason(std::string(what) + ": \"system time\" is not six numbers");
        return false;
    }
    if (t) {
        for (Json::ArrayIndex i = 0; i < 6; ++i) {
            uint16_t part = 0;
            if (!ydjson::to_int((*t)[i], part)) {
                ydjson::log_reason(std::string(what) + ": \"system time\" is not six numbers");
                return false;
            }
        }
    }
    return true;
}

// A found-device record from a device's answer.
void fillRecord(const Json::Value &d, YdNetLanSearchRecord &r)
{
    std::memset(&r, 0, sizeof r);
    putField(r.ip, sizeof r.ip, d["ip"]);
    putField(r.hostName, sizeof r.hostName, d["host name"]);
    putField(r.netmask, sizeof r.netmask, d["netmask"]);
    putField(r.gateway, sizeof r.gateway, d["gateway"]);
    putField(r.dns1, sizeof r.dns1, d["dns1"]);
    putField(r.dns2, sizeof r.dns2, d["dns2"]);
    r.mediaPort = uint32_t(number(d["media port"]));
    r.webPort = uint32_t(number(d["web port"]));
    const std::string mode = ydjson::string_or(d["network mode"]);
    r.networkMode = mode == "dhcp" ? 0 : mode == "pppoe" ? 1 : mode == "static" ? 2 : 3;
    putField(r.deviceType, sizeof r.deviceType, d["device type"]);
    r.deviceTypeUll = number(d["device type ull"]);
    putField(r.deviceVersion, sizeof r.deviceVersion, d["device version"]);
    r.deviceId = uint32_t(number(d["device id"]));
    putField(r.deviceName, sizeof r.deviceName, d["device name"]);
    putField(r.macAddr, sizeof r.macAddr, d["mac addr"]);
    r.channelNumber = uint32_t(number(d["channel number"]));
    r.version = uint8_t(number(d["version"]));
    r.netInterface = ydjson::int_or<int8_t>(d["net interface"], 0);
    putField(r.p2pId, sizeof r.p2pId, d["p2p id"]);
    putField(r.manufacture, sizeof r.manufacture, d["manufacture"]);
    r.rtspPort = uint16_t(number(d["rtsp port"]));
    r.analogChannelNumber = ydjson::int_or<int8_t>(d["analogy channel number"], 0);
    r.sysChannelNumber = uint32_t(number(d["sys_channel_num"]));
    const Json::Value &t = d["system time"]; // [year, month, day, hour, minute, second]
    if (t.isArray() && t.size() == 6) {
        r.year = uint16_t(number(t[0]));
        r.month = uint8_t(number(t[1]));
        r.day = uint8_t(number(t[2]));
        r.hour = uint8_t(number(t[3]));
        r.minute = uint8_t(number(t[4]));
        r.second = uint8_t(number(t[5]));
    }
}

} // namespace

int readLoginReplyCode(const std::string &body, Json::Value &reply)
{
    int code = 2;
    if (!parseJsonObject(body, reply) || ydjson::get_int(reply, "code", code, 2, "login reply", true))
        return 2;
    return code;
}

bool readStatusMessage(const std::string &body, StatusMessage &out)
{
    Json::Value v;
    if (!parseJsonObject(body, v))
        return false;
    const char *what = "status message";
    out = StatusMessage();
    if (ydjson::get_int(v, "code", out.code, -1, what, true))
        return false;
    if (v.isMember("vid") || v.isMember("pid") || v.isMember("gid")) {
        out.kind = StatusMessage::Mode;
        return !ydjson::get_int(v, "vid", out.mode.vid, -1, what) && !ydjson::get_int(v, "pid", out.mode.pid, -1, what) &&
               !ydjson::get_int(v, "gid", out.mode.gid, -1, what);
    }
    if (v.isMember("http_body")) {
        out.kind = StatusMessage::Text;
        return !ydjson::get_string(v, "http_body", out.text, -1, what);
    }
    return true;
}

bool readLanSearchReply(const Json::Value &reply, YdNetLanSearchRecord &out)
{
    if (!reply.isObject() || !acceptableReply(reply))
        return false;
    fillRecord(reply, out);
    return true;
}

bool readReport(const std::string &body, const ReportLayout &layout, int &kind, std::string &data)
{
    Json::Value v;
    if (!parseJsonObject(body, v))
        return false;
    kind = ydjson::int_or<int>(ydjson::at(v, "kind"), 0);
    data.clear();
    if (v.isMember("hex")) {
        // Binary reports (alarm messages) pass through byte for byte; a
        // malformed hex text is dropped whole.
        return hexBytes(ydjson::text_or(ydjson::at(v, "hex")), data);
    }
    if (kind == 189) {
        std::vector<unsigned char> rec(616, 0);
        auto setBit = [&](int word0, int wordHigh, int ch) {
            if (ch < 0 || ch > 255)
                return;
            const int word = ch < 32 ? word0 : wordHigh + (ch - 32) / 32;
            const int bit = ch < 32 ? ch : (ch - 32) % 32;
            uint32_t w;
            std::memcpy(&w, &rec[size_t(word) * 4], 4);
            w |= 1u << bit;
            std::memcpy(&rec[size_t(word) * 4], &w, 4);
        };
        const Json::Value &mask = ydjson::at(v, "mask"), &loss = ydjson::at(v, "loss");
        for (Json::ArrayIndex i = 0; i < ydjson::items(mask); ++i)
            setBit(0, 7, ydjson::int_or<int>(ydjson::at(mask, i), -1));
        for (Json::ArrayIndex i = 0; i < ydjson::items(loss); ++i)
            setBit(1, 15, ydjson::int_or<int>(ydjson::at(loss, i), -1));
        data.assign(rec.begin(), rec.end());
        return true;
    }
    if (kind == 190) {
        std::vector<unsigned char> rec(layout.longStatus ? 616 : 36, 0);
        putU32(rec.data(), rec.size(), 0, ydjson::int_or<unsigned>(ydjson::at(v, "channel"), 0u));
        putU32(rec.data(), rec.size(), 4, uint32_t(ydjson::int_or<int>(ydjson::at(v, "status"), 0)));
        data.assign(rec.begin(), rec.end());
        return true;
    }
    if (kind == 611) {
        const int n = std::max(0, std::min(layout.channels, 256));
        const uint32_t element = 312;
        std::vector<unsigned char> rec(size_t(n) * element, 0);
        const Json::Value &chs = ydjson::at(v, "channels");
        for (int i = 0; i < n && i < int(ydjson::items(chs)); ++i) {
            unsigned char *e = rec.data() + size_t(i) * element;
            const Json::Value &c = ydjson::at(chs, i);
            putU32(e, element, 0, element);
            unsigned char *r = e + 8;
            putText(r, 304, 8, 20, ydjson::text_or(ydjson::at(c, "name")));
            putU8(r, 304, 28, uint64_t(ydjson::int_or<int>(ydjson::at(c, "state"), 0)));
            putU8(r, 304, 29, uint64_t(ydjson::int_or<int>(ydjson::at(c, "rec"), 0)));
            putU8(r, 304, 33, uint64_t(ydjson::int_or<int>(ydjson::at(c, "vloss"), 0)));
            putU8(r, 304, 37, uint64_t(i + 1));
            putU32(r, 304, 44, ydjson::int_or<unsigned>(ydjson::at(c, "abilities"), 0u));
            putText(r, 304, 48, 128, ydjson::text_or(ydjson::at(c, "name")));
        }
        data.assign(rec.begin(), rec.end());
        return true;
    }
    if (v.isMember("text")) {
        data = ydjson::text_or(ydjson::at(v, "text"));
        return true;
    }
    return false;
}

int readNetEditReply(const Json::Value &reply, const std::string &mac)
{
    std::string from;
    int answer = 0;
    if (ydjson::get_string(reply, "mac addr", from, -1, "network edit reply", true) ||
        ydjson::get_int(reply, "result", answer, -1, "network edit reply"))
        return -1;
    if (from != mac)
        return -1;
    return answer == 1 ? 1 : 0;
}

void readDateTime(const Json::Value &v, sdk_date_time &t)
{
    t = sdk_date_time{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (v.isString() && std::sscanf(v.asCString(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        t.year = uint16_t(y);
        t.month = uint8_t(mo);
        t.day = uint8_t(d);
        t.hour = uint8_t(h);
        t.minute = uint8_t(mi);
        t.second = uint8_t(s);
    }
}

std::vector<YdNetMonthRecord> monthRecords(const Json::Value &days)
{
    std::vector<YdNetMonthRecord> recs;
    for (const auto &d : days) {
        YdNetMonthRecord r{};
        r.recordSize = sizeof r;
        readDateTime(d, r.day);
        recs.push_back(r);
    }
    return recs;
}

std::vector<unsigned char> dayRecordBlock(const Json::Value &list, int format, std::vector<std::string> &texts, int *count)
{
    *count = 0;
    const int n = int(ydjson::items(list));
    texts.assign(static_cast<size_t>(n), std::string());
    std::vector<YdNetRecordFormat3> recs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Json::Value &r = ydjson::at(list, i);
        YdNetRecordFormat3 &out = recs[size_t(i)];
        std::memset(&out, 0, sizeof out);
        readDateTime(ydjson::at(r, "begin"), out.base.begin);
        readDateTime(ydjson::at(r, "end"), out.base.end);
        out.base.type = ydjson::int_or<unsigned>(ydjson::at(r, "type"), 0u);
        out.base.size = ydjson::int_or<unsigned>(ydjson::at(r, "size"), 0u);
        out.base.recordId = ydjson::int_or<int>(ydjson::at(r, "record id"), 0);
        out.base.diskEventId = ydjson::int_or<int>(ydjson::at(r, "disk event id"), 0);
        out.base.dst = uint8_t(ydjson::int_or<unsigned>(ydjson::at(r, "dst"), 0u));
        out.base.lock = ydjson::flag_or(ydjson::at(r, "lock")) ? 1 : 0;
        for (int k = 0; k < 4; ++k)
            out.base.newType[k] = ydjson::int_or<unsigned>(ydjson::at(ydjson::at(r, "new type"), k), 0u);
        std::strncpy(out.base.typeName, ydjson::text_or(ydjson::at(r, "type name")).c_str(), sizeof out.base.typeName - 1);
        if (ydjson::present(r, "record_type_arr")) {
            Json::Value doc;
            doc["record_type_arr"] = r["record_type_arr"];
            texts[size_t(i)] = compactJson(doc);
        }
    }
    *count = n;
    if (n == 0)
        return {};
    // Lay the records out in the asked format, end to end.
    const size_t size = format == 3 ? 56 : format == 4 ? 76 : 84;
    std::vector<unsigned char> block(size * size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        unsigned char *dst = block.data() + size * size_t(i);
        const YdNetRecordFormat3 &r = recs[size_t(i)];
        if (size == 56) {
            YdNetRecordFormat1 f{};
            f.begin = r.base.begin;
            f.end = r.base.end;
            f.type = r.base.type;
            f.size = r.base.size;
            std::memcpy(f.newType, r.base.newType, sizeof f.newType);
            std::memcpy(dst, &f, 56);
        } else {
            YdNetRecordFormat3 f = r;
            f.json = (size == 84 && !texts[size_t(i)].empty()) ? texts[size_t(i)].c_str() : nullptr;
            std::memcpy(dst, &f, size);
        }
        putU32(dst, size, 0, size);
    }
    return block;
}

} // namespace ydnet
