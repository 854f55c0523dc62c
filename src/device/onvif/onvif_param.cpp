// Device parameters of an ONVIF camera under the key names of the maker's
// parameter records: a request naming a parameter group becomes a typed
// request record of the ONVIF library, and its reply records become JSON.

#include "onvif_device.h"

#include <cstring>
#include <map>
#include <memory>

namespace ydo {

namespace {

enum param_kind : int32_t {
    kNone = 0,
    kBase = 502,
    kLive = 573,
    kUpgrade = 331,
    kPresets = 510,
    kNetwork = 511,
    kGeneral = 524,
    kRestore = 521,
    kReboot = 303,
};

constexpr size_t kSystemSize = 700, kLiveSize = 1696, kUpgradeSize = 280, kNetworkSize = 460, kGeneralSize = 96;

using param_callback = void (*)(const void *record, void *tag);

struct query_tag {
    onvif_connection *connection;
    int32_t kind;
};

// The query in progress: every query, on any device, replaces it, so a reply
// for an earlier one is dropped. One parameter query at a time, process-wide.
// The map owns its tags, so that the last query's goes at exit too.
std::map<onvif_connection *, std::unique_ptr<query_tag>> &pending()
{
    static std::map<onvif_connection *, std::unique_ptr<query_tag>> map;
    return map;
}

void clear_pending() { pending().clear(); }

std::string dotted(const record_fields &r, size_t off)
{
    return std::to_string(r.r[off]) + "." + std::to_string(r.r[off + 1]) + "." + std::to_string(r.r[off + 2]) + "." +
           std::to_string(r.r[off + 3]);
}

template <class T>
void put(unsigned char *rec, size_t off, T v)
{
    std::memcpy(rec + off, &v, sizeof v);
}

void put_dotted(unsigned char *rec, size_t off, const std::string &text)
{
    size_t start = 0;
    for (int part = 0; part < 4 && start <= text.size(); ++part) {
        const size_t dot = text.find('.', start);
        const std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        int value = 0;
        bool digits = !piece.empty();
        for (char ch : piece)
            digits = digits && ch >= '0' && ch <= '9';
        if (digits && piece.size() < 10)
            value = std::stoi(piece);
        rec[off + size_t(part)] = uint8_t(value);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
}

// The library keeps the network mask as a prefix length (offset 8, 32 bits);
// the maker's key "NetMask" holds the dotted mask, so the two are converted
// both ways instead of showing the length as the first byte of a mask.
std::string mask_text(uint32_t prefix)
{
    const uint32_t bits = prefix == 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1);
    return std::to_string(bits >> 24) + "." + std::to_string((bits >> 16) & 0xFF) + "." +
           std::to_string((bits >> 8) & 0xFF) + "." + std::to_string(bits & 0xFF);
}

uint32_t prefix_length(const std::string &mask)
{
    unsigned char bytes[4] = {};
    put_dotted(bytes, 0, mask);
    uint32_t n = 0;
    for (unsigned char b : bytes)
        for (int bit = 7; bit >= 0 && (b >> bit) & 1; --bit)
            ++n;
    return n;
}

// At most `width` bytes of a UTF-8 text, never ending inside a character:
// a channel name cut in the middle of one would reach the camera (or the
// page) with a broken last byte.
std::string utf8_cut(const std::string &text, size_t width)
{
    size_t n = std::min(text.size(), width);
    size_t start = n;
    while (start > 0 && (uint8_t(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const uint8_t lead = uint8_t(text[start - 1]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4 : 1;
        if (n - (start - 1) < length)
            n = start - 1;
    }
    return text.substr(0, n);
}

// Copies a reply record into a zeroed buffer of the kind's size, taking no
// more than the record's own size field says.
std::vector<unsigned char> sized_copy(const void *record, size_t size)
{
    std::vector<unsigned char> buf(size, 0);
    uint32_t own;
    std::memcpy(&own, record, 4);
    std::memcpy(buf.data(), record, std::min<size_t>(own, size));
    return buf;
}

Json::Value system_json(const record_fields &r)
{
    Json::Value d(Json::objectValue);
    d["DeviceName"] = r.text(4, 77);
    d["MacAddr"] = r.text(81, 36);
    d["SoftwareVer"] = r.text(117, 36);
    d["HardwareVer"] = r.text(153, 72);
    d["IpAddr"] = r.text(225, 27);
    d["WebPort"] = r.get<uint32_t>(252);
    d["SerialNumberEX"] = r.text(517, 700 - 517);
    return d;
}

Json::Value live_json(const record_fields &r)
{
    Json::Value d(Json::objectValue);
    d["ChnNamePosX"] = r.get<uint16_t>(8);
    d["ChnNamePosY"] = r.get<uint16_t>(10);
    d["DateTimePosX"] = r.get<uint16_t>(12);
    d["DateTimePosY"] = r.get<uint16_t>(14);
    d["ChnName"] = utf8_cut(r.text(16, 32), 32);
    d["ShowChnNameFlag"] = int(r.r[56]);
    d["ShowDateTimeFlag"] = int(r.r[57]);
    d["DateMode"] = int(r.r[58] >> 4);
    d["TimeMode"] = int(r.r[58] & 0x0F);
    return d;
}

Json::Value upgrade_json(const record_fields &r)
{
    Json::Value d(Json::objectValue);
    d["UploadDelay"] = Json::UInt64(r.get<uint64_t>(8));
    d["ExpectedDownTime"] = Json::UInt64(r.get<uint64_t>(16));
    d["url"] = r.text(24, 280 - 24);
    return d;
}

Json::Value network_json(const record_fields &r)
{
    Json::Value d(Json::objectValue);
    d["IPAddr"] = dotted(r, 4);
    d["NetMask"] = mask_text(r.get<uint32_t>(8));
    d["GateWay"] = dotted(r, 12);
    d["Port"] = r.get<uint32_t>(16);
    d["WebPort"] = r.get<uint32_t>(20);
    d["NetworkMode"] = int(r.r[24]);
    d["dns1"] = dotted(r, 28);
    d["EnableDHCP"] = int(r.r[268]);
    return d;
}

Json::Value general_json(const record_fields &r)
{
    Json::Value d(Json::objectValue);
    d["TimeZone"] = r.text(0, 16);
    d["DateTimeType"] = int(r.get<int8_t>(16));
    d["DaylightSavings"] = int(r.get<int8_t>(17));
    d["SyncTime"] = int(r.get<int16_t>(18));
    d["Year"] = r.get<int32_t>(20);
    d["Month"] = int(r.get<int8_t>(24));
    d["Day"] = int(r.get<int8_t>(25));
    d["Hour"] = int(r.get<int8_t>(26));
    d["Second"] = int(r.get<int8_t>(27));
    d["Minute"] = int(r.get<int8_t>(28));
    d["HostMode"] = int(r.get<int8_t>(30));
    d["NTPServer"] = r.text(32, 64);
    return d;
}

void on_reply(const void *record, void *user)
{
    auto *tag = static_cast<query_tag *>(user);
    // Compared before it is read: the tag of a reply to an earlier query has
    // been freed with that query.
    bool current = false;
    for (const auto &e : pending())
        current = current || e.second.get() == tag;
    if (!tag || !current || !tag->connection)
        return;
    // A list (the presets) ends with a call without a record: the reply
    // already taken stands.
    if (!record && tag->kind == kPresets && !tag->connection->reply.empty())
        return;
    Json::Value out(Json::objectValue);
    if (!param_reply_data(tag->kind, record, out["data"])) {
        tag->connection->reply.clear();
        return;
    }
    tag->connection->reply = write_styled(out);
}

int extended_query(onvif_connection &c, const std::string &type, char *buffer, int size)
{
    if (!c.handle)
        return -1;
    unsigned char rec[56] = {};
    std::vector<unsigned char> reply;
    int32_t kind = kNone;
    if (type == "NetworkParam") {
        kind = kNetwork;
        reply.assign(kNetworkSize, 0);
    } else if (type == "GeneralParam") {
        kind = kGeneral;
        reply.assign(kGeneralSize, 0);
    }
    put(rec, 0, kind);
    put<void *>(rec, 16, reply.empty() ? nullptr : reply.data());
    put<int32_t>(rec, 24, size);
    if (!YdOnvifQueryParamEx(&c.handle, rec))
        return -1;
    Json::Value out(Json::objectValue);
    out["data"] = extended_record_json(kind, reply.data());
    return copy_reply(write_styled(out), buffer, size);
}

} // namespace

bool param_reply_data(int32_t kind, const void *record, Json::Value &data)
{
    switch (kind) {
    case kBase:
    case kLive:
    case kUpgrade: {
        if (!record) {
            data = Json::Value();
            return true;
        }
        const size_t size = kind == kBase ? kSystemSize : kind == kLive ? kLiveSize : kUpgradeSize;
        const std::vector<unsigned char> buf = sized_copy(record, size);
        const record_fields r{buf.data()};
        data = kind == kBase ? system_json(r) : kind == kLive ? live_json(r) : upgrade_json(r);
        return true;
    }
    case kPresets:
        return record && parse_object(static_cast<const char *>(record), data);
    default:
        data = Json::Value();
        return true;
    }
}

Json::Value extended_record_json(int32_t kind, const unsigned char *record)
{
    const record_fields r{record};
    if (record && kind == kNetwork)
        return network_json(r);
    if (record && kind == kGeneral)
        return general_json(r);
    return Json::Value(Json::objectValue);
}

// The fronts are defined inside the namespace to reach its helpers; C
// linkage gives them their global names.

extern "C" {

int onvif_api_query_param(void *context, const char *request, char *buffer, int size)
{
    Json::Value v;
    if (const int refused = read_request(context, request, v))
        return refused;
    onvif_connection &c = static_cast<onvif_device *>(context)->connection;
    clear_pending();
    c.reply.clear();
    const std::string type = as_text(v["type"]);
    if (as_int(v["flag"]) != 0)
        return extended_query(c, type, buffer, size);

    unsigned char rec[64] = {};
    int32_t kind = kNone, size1 = 64, size2 = 0;
    param_callback first = nullptr, second = nullptr;
    if (type == "BaseParam") {
        kind = kBase;
        size1 = int32_t(kSystemSize);
        first = &on_reply;
    } else if (type == "LiveParam") {
        kind = kLive;
        size2 = int32_t(kLiveSize);
        second = &on_reply;
    } else if (type == "Upgrade") {
        kind = kUpgrade;
        size2 = int32_t(kUpgradeSize);
        second = &on_reply;
    } else if (type == "PTZPreset") {
        kind = kPresets;
        second = &on_reply;
    }
    auto *tag = new query_tag{&c, kind};
    pending()[&c].reset(tag);
    put(rec, 0, kind);
    put(rec, 16, size1);
    put(rec, 24, first);
    put(rec, 32, size2);
    put(rec, 40, second);
    put<void *>(rec, 48, tag);
    if (!c.handle)
        return -1;
    if (!YdOnvifQueryParam(&c.handle, rec))
        return -1;
    return copy_reply(c.reply, buffer, size);
}

int onvif_api_set_param(void *context, const char *request)
{
    Json::Value v;
    if (const int refused = read_request(context, request, v))
        return refused;
    onvif_connection &c = static_cast<onvif_device *>(context)->connection;
    if (!c.handle)
        return -1;
    const std::string type = as_text(v["type"]);
    unsigned char rec[32] = {};
    std::vector<unsigned char> live, network;
    int32_t kind = kNone;
    if (type == "LiveParam") {
        kind = kLive;
        live.assign(kLiveSize, 0);
        unsigned char *l = live.data();
        put<uint32_t>(l, 0, uint32_t(kLiveSize));
        put<uint16_t>(l, 8, uint16_t(as_int(v["ChnNamePosX"])));
        put<uint16_t>(l, 10, uint16_t(as_int(v["ChnNamePosY"])));
        put<uint16_t>(l, 12, uint16_t(as_int(v["DateTimePosX"])));
        put<uint16_t>(l, 14, uint16_t(as_int(v["DateTimePosY"])));
        const std::string name = utf8_cut(as_text(v["ChnName"]), 32);
        std::memcpy(l + 16, name.data(), std::min<size_t>(name.size(), 32));
        l[56] = uint8_t(as_int(v["ShowChnNameFlag"]));
        l[57] = uint8_t(as_int(v["ShowDateTimeFlag"]));
        l[58] = uint8_t((as_int(v["DateMode"]) << 4) | (as_int(v["TimeMode"]) & 0x0F));
        put<void *>(rec, 16, l);
    } else if (type == "Restore") {
        kind = kRestore;
    } else if (type == "Reboot") {
        kind = kReboot;
    } else if (type == "NetworkParam") {
        kind = kNetwork;
        network.assign(kNetworkSize, 0);
        unsigned char *n = network.data();
        put<uint32_t>(n, 0, uint32_t(kNetworkSize));
        put_dotted(n, 4, as_text(v["IPAddr"]));
        put<uint32_t>(n, 8, prefix_length(as_text(v["NetMask"])));
        put_dotted(n, 12, as_text(v["GateWay"]));
        put<int32_t>(n, 16, as_int(v["Port"]));
        put<int32_t>(n, 20, as_int(v["WebPort"]));
        // Byte 24 is where the library reads "static address" (0 switches the
        // interface to DHCP). "EnableDHCP" decides when the request carries it, so
        // a static set whose NetworkMode is a device mode code (0 for wired)
        // stays static; without it, NetworkMode keeps the meaning the query and
        // the network page give it (0 DHCP, 1 static).
        int dhcp = 0;
        if (v.isMember("EnableDHCP"))
            dhcp = as_int(v["EnableDHCP"]) != 0 ? 1 : 0;
        else
            dhcp = as_int(v["NetworkMode"]) == 0 ? 1 : 0;
        n[24] = uint8_t(dhcp ? 0 : 1);
        n[268] = uint8_t(dhcp);
        put_dotted(n, 28, as_text(v["dns1"]));
        put<void *>(rec, 8, n);
    }
    put(rec, 0, kind);
    return YdOnvifSetParam(&c.handle, rec) ? 0 : -1;
}

} // extern "C"

} // namespace ydo
