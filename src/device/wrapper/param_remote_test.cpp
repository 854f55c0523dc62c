#include "param_remote_test.h"

#include "wrapper_context.h"
#include "ydnet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include "ydjson.h"

namespace ydw {
// Named, not anonymous: unity builds put other files' helpers beside these.
namespace remote_test_records {

// ---- reading the caller's JSON ----------------------------------------------

const Json::Value &member(const Json::Value &json, const char *key)
{
    static const Json::Value null;
    return json.isObject() && json.isMember(key) ? json[key] : null;
}

// Present and not null: the keys marked optional are read only then.
bool present(const Json::Value &json, const char *key)
{
    return !member(json, key).isNull();
}

// A JSON number as an integer (reals cut toward zero); anything else is 0.
int64_t toInteger(const Json::Value &v)
{
    if (v.isBool())
        return ydjson::flag_or(v) ? 1 : 0;
    if (v.isInt64())
        return ydjson::int_or<int64_t>(v, 0);
    if (v.isUInt64())
        return int64_t(ydjson::int_or<uint64_t>(v, 0u));
    if (v.isDouble()) {
        const double d = v.asDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9.2e18)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<int64_t>::min();
        return int64_t(d);
    }
    return 0;
}

// A value of the wrong kind (a text where a number belongs, a number where
// a text belongs, ...): the test is refused before anything reaches the SDK.
struct WrongKind {};

int64_t number(const Json::Value &json, const char *key)
{
    const Json::Value &v = member(json, key);
    if (!v.isNull() && !v.isNumeric() && !v.isBool())
        throw WrongKind();
    return toInteger(v);
}

// A number or a flag where a text belongs is taken as its JSON library text
// (a numeric password stays that password); an array or object is refused.
std::string text(const Json::Value &json, const char *key)
{
    const Json::Value &v = member(json, key);
    if (v.isNull())
        return std::string();
    if (v.isArray() || v.isObject())
        throw WrongKind();
    return v.asString();
}

// The member `key` when it is an array (or absent or null).
const Json::Value &arrayMember(const Json::Value &json, const char *key)
{
    const Json::Value &v = member(json, key);
    if (!v.isNull() && !v.isArray())
        throw WrongKind();
    return v;
}

// Entry i of an array of objects (null when absent).
const Json::Value &objectEntry(const Json::Value &arr, Json::ArrayIndex i)
{
    const Json::Value &v = arr.isArray() && i < arr.size() ? arr[i] : Json::Value::nullSingleton();
    if (!v.isNull() && !v.isObject())
        throw WrongKind();
    return v;
}

// Entry i of an array of numbers (0 when absent).
int64_t numberEntry(const Json::Value &arr, Json::ArrayIndex i)
{
    const Json::Value &v = arr.isArray() && i < arr.size() ? arr[i] : Json::Value::nullSingleton();
    if (!v.isNull() && !v.isNumeric() && !v.isBool())
        throw WrongKind();
    return toInteger(v);
}

// ---- input records ----------------------------------------------------------------

// A zeroed record; writes keep the low bits that fit their field and cut
// texts at the field width without a terminating NUL.
class Record {
public:
    explicit Record(size_t size) : m_bytes(size, 0) {}
    void u8(size_t off, int64_t v) { put(off, uint64_t(v), 1); }
    void u16(size_t off, int64_t v) { put(off, uint64_t(v), 2); }
    void u32(size_t off, int64_t v) { put(off, uint64_t(v), 4); }
    void textField(size_t off, size_t width, const std::string &s)
    {
        if (off >= m_bytes.size())
            return;
        width = std::min(width, m_bytes.size() - off);
        std::memset(m_bytes.data() + off, 0, width);
        std::memcpy(m_bytes.data() + off, s.data(), std::min(width, s.size()));
    }
    std::vector<unsigned char> take() { return std::move(m_bytes); }

private:
    void put(size_t off, uint64_t v, size_t width)
    {
        for (size_t i = 0; i < width && off + i < m_bytes.size(); ++i)
            m_bytes[off + i] = uint8_t(v >> (8 * i));
    }
    std::vector<unsigned char> m_bytes;
};

// Writes a key's value only when it is present and not null.
struct OptionalWriter {
    Record &rec;
    const Json::Value &json;
    void u8(size_t off, const char *key)
    {
        if (present(json, key))
            rec.u8(off, number(json, key));
    }
    void u16(size_t off, const char *key)
    {
        if (present(json, key))
            rec.u16(off, number(json, key));
    }
    void textField(size_t off, size_t width, const char *key)
    {
        if (present(json, key))
            rec.textField(off, width, text(json, key));
    }
};

// The e-mail record: 308 bytes with 36-byte texts, or the long one of 1044
// bytes with 128-byte texts. The first recipient goes to both fields that
// take it.
std::vector<unsigned char> emailRecord(const Json::Value &json, bool longForm)
{
    const size_t w = longForm ? 128 : 36;
    Record rec(longForm ? 1044 : 308);
    OptionalWriter o{rec, json};
    o.u16(0, "SSLSwitch");
    o.u16(2, "Port");
    o.textField(4, w, "SMTP");
    o.textField(4 + w, w, "SendEmail");
    o.textField(4 + 2 * w, w, "RecvEmail");
    o.textField(4 + 3 * w, w, "SendEmailPW");
    const size_t flags = 4 + 4 * w;
    o.u8(flags, "TestType");
    o.u8(flags + 1, "StopTest");
    const size_t recipients = flags + 16;
    o.textField(recipients, w, "RecvEmail");
    o.textField(recipients + w, w, "RecvEmail_1");
    o.textField(recipients + 2 * w, w, "RecvEmail_2");
    o.textField(recipients + 3 * w, w, "username");
    return rec.take();
}

std::vector<unsigned char> ddnsRecord(const Json::Value &json)
{
    Record rec(252);
    rec.u8(0, number(json, "ServerAddr"));
    rec.textField(1, 36, text(json, "HostName"));
    rec.textField(37, 36, text(json, "UserName"));
    rec.textField(73, 36, text(json, "UserPW"));
    rec.u8(110, number(json, "s8C112UseLoginFlag"));
    rec.u8(111, number(json, "s8UseDDNS"));
    OptionalWriter o{rec, json};
    o.u8(112, "s8IpType");
    o.textField(124, 128, "s8UserUrl");
    return rec.take();
}

std::vector<unsigned char> diskRecord(const Json::Value &json)
{
    Record rec(20);
    rec.u32(0, number(json, "HddBitmap"));
    rec.u32(4, number(json, "ChBitmap"));
    return rec.take();
}

std::vector<unsigned char> messageRecord(const Json::Value &json)
{
    if (!present(json, "RetMsgInfo"))
        return {};
    Record rec(504);
    rec.textField(4, 500, text(json, "RetMsgInfo"));
    return rec.take();
}

std::vector<unsigned char> ftpRecord(const Json::Value &json)
{
    Record rec(128);
    rec.textField(0, 36, text(json, "FtpIpAddr"));
    rec.u32(36, number(json, "FtpPort"));
    rec.textField(40, 36, text(json, "FtpLoginName"));
    rec.textField(76, 36, text(json, "FtpLoginPwd"));
    return rec.take();
}

std::vector<unsigned char> channelsRecord(const Json::Value &json)
{
    Record rec(48);
    rec.u32(0, 48);
    rec.u32(4, number(json, "ChannelMask"));
    if (present(json, "ChannelMask_EX")) {
        const Json::Value &ex = arrayMember(json, "ChannelMask_EX");
        for (Json::ArrayIndex i = 0; i < 8; ++i)
            rec.u32(16 + 4 * i, numberEntry(ex, i));
    }
    return rec.take();
}

std::vector<unsigned char> maintenanceRecord(const Json::Value &json)
{
    Record rec(144);
    rec.u32(0, 144);
    const int64_t mode = number(json, "mode");
    rec.u8(4, mode);
    switch (uint8_t(mode)) {
    case 0:
        rec.textField(8, 128, text(json, "caption"));
        rec.u8(136, number(json, "RepaireType"));
        rec.u8(137, number(json, "ErrorType"));
        break;
    case 1:
        rec.textField(8, 128, text(json, "caption"));
        rec.u8(136, number(json, "EquipMaintain"));
        rec.u8(137, number(json, "MaintainRes"));
        break;
    case 2:
        rec.u32(8, number(json, "ChannelMask"));
        rec.u8(12, number(json, "type"));
        break;
    default:
        break;
    }
    return rec.take();
}

std::vector<unsigned char> checkRecord(const Json::Value &json)
{
    Record rec(32);
    rec.u8(0, number(json, "ReqType"));
    rec.u8(1, number(json, "ReqSubType"));
    return rec.take();
}

std::vector<unsigned char> ipRecord(const Json::Value &json)
{
    Record rec(72);
    rec.textField(8, 32, text(json, "IP"));
    return rec.take();
}

std::vector<unsigned char> wirelessRecord(const Json::Value &json)
{
    Record rec(236);
    rec.textField(0, 36, text(json, "ssid"));
    rec.textField(200, 36, text(json, "pskValue"));
    return rec.take();
}

std::vector<unsigned char> channelRecord(const Json::Value &json)
{
    Record rec(24);
    rec.u32(0, 24);
    rec.u32(4, number(json, "channel"));
    return rec.take();
}

constexpr size_t kAiRecordSize = 261152;
constexpr size_t kAiParamSize = 261120;

// The AI request: "subType" 1 the full record, 0 the short one; other
// sub-types have no record (the test is sent all zero).
bool aiRecord(const Json::Value &json, std::vector<unsigned char> &out)
{
    const int64_t subType = number(json, "subType");
    const int64_t type = number(json, "type");
    if (subType == 0) {
        Record rec(16);
        rec.u32(8, type);
        out = rec.take();
        return true;
    }
    if (subType != 1)
        return false;
    Record rec(kAiRecordSize);
    rec.u32(8, type);
    rec.u8(12, 1);
    if (type == 0) {
        rec.textField(16, 8, text(json, "CtrlAlgName"));
        rec.u8(24, number(json, "CtrlAlgEnable"));
    } else if (type == 1) {
        const Json::Value &modes = arrayMember(json, "modeParam");
        for (Json::ArrayIndex i = 0; i < 4; ++i) {
            const Json::Value &m = objectEntry(modes, i);
            rec.u32(20 + 520 * i, number(m, "type"));
            rec.textField(24 + 520 * i, 512, text(m, "param"));
        }
    } else if (type == 3) {
        const std::string param = text(json, "algParam");
        rec.u32(16, int64_t(std::min(param.size(), kAiParamSize)));
        rec.textField(24, 8, text(json, "paramAlgName"));
        rec.textField(32, kAiParamSize, param);
    }
    out = rec.take();
    return true;
}

// "startTime" year-month-day: split at the first two "-", each part a
// decimal number.
std::vector<unsigned char> statisticsRecord(const Json::Value &json)
{
    Record rec(24);
    const std::string start = text(json, "startTime");
    const size_t d1 = start.find('-');
    const size_t d2 = d1 == std::string::npos ? std::string::npos : start.find('-', d1 + 1);
    const std::string year = start.substr(0, d1);
    const std::string month = d1 == std::string::npos ? std::string() : start.substr(d1 + 1, d2 == std::string::npos ? std::string::npos : d2 - d1 - 1);
    const std::string day = d2 == std::string::npos ? std::string() : start.substr(d2 + 1);
    rec.u16(0, std::strtol(year.c_str(), nullptr, 10));
    rec.u8(2, std::strtol(month.c_str(), nullptr, 10));
    rec.u8(3, std::strtol(day.c_str(), nullptr, 10));
    rec.u8(16, number(json, "alarmType"));
    rec.u8(17, number(json, "reportType"));
    rec.u8(18, number(json, "censusType"));
    rec.u32(20, number(json, "channel"));
    return rec.take();
}

// Every channel: the record's length, then the channel mask with all 256 bits set.
std::vector<unsigned char> allChannelsMask()
{
    Record rec(36);
    rec.u32(0, 36);
    for (size_t off = 4; off < 36; off += 4)
        rec.u32(off, 0xffffffff);
    return rec.take();
}

enum class Input {
    None, Email, LongEmail, Ddns, Disk, Message, Ftp, Channels, Maintenance, ZeroStatus,
    Check, Ip, Wireless, Channel, Ai, Statistics, PirMask,
};

struct TestRow {
    int type;
    Input input;
    int timeoutMs;
    RemoteTestCall call;
};

constexpr RemoteTestCall P = RemoteTestCall::Plain;
constexpr RemoteTestCall X = RemoteTestCall::Extended;

const TestRow kTests[] = {
    {301, Input::Email, 60000, X},      // e-mail test
    {412, Input::Email, 60000, RemoteTestCall::StopExtended},
    {413, Input::Email, 60000, X},      // new e-mail test
    {427, Input::LongEmail, 60000, X},  // e-mail test, long fields
    {302, Input::Ddns, 12000, P},
    {303, Input::None, 0, P},           // reboot
    {309, Input::Disk, 10000, P},       // disk format
    {312, Input::None, 10000, P},       // add all devices
    {321, Input::Message, 30000, P},    // activate cloud
    {323, Input::Ftp, 60000, P},
    {327, Input::None, 6000, P},        // cloud check
    {329, Input::Channels, 10000, P},   // reboot cameras
    {330, Input::Channels, 10000, P},   // cameras to defaults
    {333, Input::None, 10000, P},       // one-key add of cameras
    {334, Input::Maintenance, 6000, P},
    {336, Input::ZeroStatus, 10000, P}, // zero-channel status
    {337, Input::Check, 10000, P},      // remote check
    {365, Input::Ip, 10000, P},         // address test
    {366, Input::None, 30000, P},       // automatic logout
    {367, Input::None, 10000, P},       // delete the log
    {403, Input::None, 60000, P},       // DDNS id
    {420, Input::None, 60000, P},       // wireless scan
    {421, Input::Wireless, 60000, P},   // join a wireless network
    {422, Input::Channel, 60000, P},    // channel pairing
    {425, Input::None, 60000, P},       // stream bandwidth
    {436, Input::Ai, 12000, P},         // AI algorithm request
    {438, Input::None, 10000, P},       // SD card alarm
    {626, Input::None, 12000, P},       // firmware check
    {710, Input::Statistics, 10000, P}, // statistics search
    {723, Input::PirMask, 10000, P},    // PIR flags of every channel
};

// The input record of a test row; throws WrongKind for a value of the wrong kind.
std::vector<unsigned char> inputRecord(Input input, const Json::Value &json);

// ---- reply records ---------------------------------------------------------------

// The reply copied into a zeroed buffer of a fixed size; reads stay inside it.
class ReplyBuffer {
public:
    ReplyBuffer(const char *reply, int length, size_t size) : m_bytes(size, 0)
    {
        if (reply && length > 0 && size > 0)
            std::memcpy(m_bytes.data(), reply, std::min(size, size_t(length)));
    }
    uint8_t u8(size_t off) const { return off < m_bytes.size() ? m_bytes[off] : 0; }
    int8_t i8(size_t off) const { return int8_t(u8(off)); }
    uint32_t u32(size_t off) const { return uint32_t(word(off, 4)); }
    int32_t i32(size_t off) const { return int32_t(u32(off)); }
    uint64_t u64(size_t off) const { return word(off, 8); }
    // Up to the first NUL inside the field; a field without one ends with it.
    std::string textField(size_t off, size_t width) const
    {
        if (off >= m_bytes.size())
            return {};
        width = std::min(width, m_bytes.size() - off);
        const char *p = reinterpret_cast<const char *>(m_bytes.data() + off);
        const void *nul = std::memchr(p, 0, width);
        return std::string(p, nul ? size_t(static_cast<const char *>(nul) - p) : width);
    }

private:
    uint64_t word(size_t off, size_t width) const
    {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= uint64_t(u8(off + i)) << (8 * i);
        return v;
    }
    std::vector<unsigned char> m_bytes;
};

constexpr size_t kWifiItem = 236;
constexpr size_t kPirFlagOffset = 280;

Json::Value wifiList(const char *reply, int length)
{
    Json::Value v(Json::objectValue);
    const size_t count = length > 0 ? size_t(length) / kWifiItem : 0;
    v["COUNT"] = Json::UInt64(count);
    if (count == 0)
        return v;
    Json::Value data(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
        const ReplyBuffer item(reply + i * kWifiItem, int(kWifiItem), kWifiItem);
        Json::Value o(Json::objectValue);
        o["ssid"] = item.textField(0, 36);
        o["mac"] = item.textField(36, 32);
        o["security"] = item.textField(68, 128);
        o["rssi"] = item.i32(196);
        o["pskValue"] = item.textField(200, 36);
        data.append(o);
    }
    v["DATA"] = data;
    return v;
}

// A run of records, each as long as the first one says; one flag byte per
// record. A length that cannot walk the reply (not above the flag's offset,
// longer than the reply) rejects it.
bool pirFlags(const char *reply, int length, Json::Value &out)
{
    if (length < 4)
        return false;
    int32_t recordLength;
    std::memcpy(&recordLength, reply, 4);
    if (recordLength <= int32_t(kPirFlagOffset) || recordLength > length)
        return false;
    Json::Value flags(Json::arrayValue);
    for (int64_t off = 0; off + recordLength <= length; off += recordLength)
        flags.append(Json::UInt(uint8_t(reply[off + int64_t(kPirFlagOffset)])));
    out = Json::Value(Json::objectValue);
    out["PirFlag"] = flags;
    return true;
}

Json::Value aiReply(const ReplyBuffer &r)
{
    Json::Value v(Json::objectValue);
    const uint8_t subType = r.u8(12);
    const int32_t type = r.i32(8);
    v["subType"] = Json::UInt(subType);
    v["type"] = type;
    if (subType != 0)
        return v;
    if (type == 0) {
        v["CtrlAlgName"] = r.textField(16, 8);
        v["CtrlAlgEnable"] = Json::UInt(r.u8(24));
    } else if (type == 1) {
        Json::Value modes(Json::arrayValue);
        for (size_t i = 0; i < 4; ++i) {
            const size_t block = 16 + 520 * i;
            Json::Value m(Json::objectValue);
            m["type"] = r.u32(block + 4);
            m["isSet"] = r.u32(block);
            m["param"] = r.textField(block + 8, 512);
            modes.append(m);
        }
        v["modeParam"] = modes;
    } else if (type == 2) {
        v["alg_num"] = r.i32(16);
        Json::Value list(Json::arrayValue);
        for (size_t i = 0; i < 8; ++i) {
            Json::Value s(Json::objectValue);
            s["alg_list"] = r.textField(24 + 8 * i, 8);
            s["alg_status"] = r.i32(88 + 4 * i);
            list.append(s);
        }
        v["statusParam"] = list;
    } else if (type == 3) {
        v["paramAlgName"] = r.textField(24, 8);
        v["algParam"] = r.textField(32, kAiParamSize);
    }
    return v;
}

Json::Value itemArray(const ReplyBuffer &r, size_t from)
{
    Json::Value a(Json::arrayValue);
    for (size_t i = 0; i < 32; ++i) {
        Json::Value o(Json::objectValue);
        o["item"] = r.i32(from + 4 * i);
        a.append(o);
    }
    return a;
}

} // namespace remote_test_records

int remote_test_reply_size(int testType)
{
    using namespace remote_test_records;
    switch (testType) {
    case 309: return 16;
    case 321: return 504;
    case 336: return 40;
    case 337: return 512;
    case 365: return 72;
    case 366: return 0;
    case 367: return 72;
    case 403: return 40;
    case 420: return 0;
    case 422: return 24;
    case 425: return 24;
    case 436: return int(kAiRecordSize);
    case 438: return 72;
    case 626: return 264;
    case 710: return 296;
    case 723: return 0;
    default: return 504;
    }
}

RemoteTestPlan remote_test_plan(int testType, const Json::Value &json)
{
    using namespace remote_test_records;
    RemoteTestPlan plan;
    const TestRow *row = nullptr;
    for (const TestRow &r : kTests)
        if (r.type == testType)
            row = &r;
    if (!row)
        return plan;
    try {
        plan.input = inputRecord(row->input, json);
    } catch (const WrongKind &) {
        RemoteTestPlan refused;
        refused.refused = true;
        return refused;
    }
    if (row->input == Input::Ai && plan.input.empty())
        return RemoteTestPlan(); // an unknown sub-type: the all-zero request
    plan.type = row->type;
    plan.call = row->call;
    plan.timeoutMs = row->timeoutMs;
    return plan;
}

namespace remote_test_records {

std::vector<unsigned char> inputRecord(Input input, const Json::Value &json)
{
    std::vector<unsigned char> out;
    switch (input) {
    case Input::None: break;
    case Input::Email: out = emailRecord(json, false); break;
    case Input::LongEmail: out = emailRecord(json, true); break;
    case Input::Ddns: out = ddnsRecord(json); break;
    case Input::Disk: out = diskRecord(json); break;
    case Input::Message: out = messageRecord(json); break;
    case Input::Ftp: out = ftpRecord(json); break;
    case Input::Channels: out = channelsRecord(json); break;
    case Input::Maintenance: out = maintenanceRecord(json); break;
    case Input::ZeroStatus: out.assign(32, 0); break;
    case Input::Check: out = checkRecord(json); break;
    case Input::Ip: out = ipRecord(json); break;
    case Input::Wireless: out = wirelessRecord(json); break;
    case Input::Channel: out = channelRecord(json); break;
    case Input::Ai:
        if (!aiRecord(json, out))
            out.clear();
        break;
    case Input::Statistics: out = statisticsRecord(json); break;
    case Input::PirMask: out = allChannelsMask(); break;
    }
    return out;
}

} // namespace remote_test_records

bool remote_test_reply_json(int testType, const char *reply, int length, Json::Value &out)
{
    using namespace remote_test_records;
    if (!reply)
        return false;
    if (length < 0)
        length = 0;
    // These report an empty reply too (an empty camera, network or bandwidth list).
    const bool emptyAllowed = testType == 333 || testType == 420 || testType == 425;
    if (length == 0 && !emptyAllowed)
        return false;
    if (testType == 420) {
        out = wifiList(reply, length);
        return true;
    }
    if (testType == 723)
        return pirFlags(reply, length, out);
    // The zero-channel state decides what the program asks the recorder to
    // show next: a record cut short would read as split 0 and window channel
    // 0, a state the recorder never reported, so it is refused whole.
    if (testType == 336 && length < remote_test_reply_size(336))
        return false;
    const ReplyBuffer r(reply, length, size_t(remote_test_reply_size(testType)));
    Json::Value v(Json::objectValue);
    switch (testType) {
    case 309:
        v["HddNO"] = Json::UInt(r.u8(0));
        v["Process"] = Json::UInt(r.u8(1));
        v["State"] = Json::UInt(r.u8(2));
        break;
    case 321:
        v["InfoFlag"] = Json::Int(r.i8(0));
        v["ErrCode"] = Json::Int(r.i8(1));
        v["RetMsg"] = r.textField(4, 500);
        break;
    case 336: {
        v["SplitMode"] = Json::UInt(r.u8(4));
        v["PreviewMode"] = Json::UInt(r.u8(5));
        Json::Value list(Json::arrayValue);
        for (size_t i = 0; i < 32; ++i)
            list.append(Json::UInt(r.u8(8 + i)));
        v["ChnList"] = list;
        break;
    }
    case 337:
        v["MainType"] = Json::UInt(r.u8(0));
        v["SubType"] = Json::UInt(r.u8(1));
        v["RetValue"] = r.i32(4);
        break;
    case 365: v["ipValid"] = r.u32(4); break;
    case 366: break;
    case 367: v["RetVal"] = r.i32(4); break;
    case 403:
        v["ErrCode"] = r.i32(36);
        v["RetMsg"] = r.textField(0, 36);
        break;
    case 422: v["ErrorCode"] = r.i32(4); break;
    case 425:
        v["TotalBandWidth"] = double(r.u64(8));
        v["UsedBandWidth"] = double(r.u64(16));
        break;
    case 436: v = aiReply(r); break;
    case 438: v["RetVal"] = r.u32(4); break;
    case 626: v["status"] = r.i32(4); break;
    case 710:
        v["alarmType"] = Json::UInt(r.u8(0));
        v["version"] = Json::UInt(r.u8(1));
        v["channel"] = r.u32(4);
        v["report"] = itemArray(r, 8);
        v["reportExt"] = itemArray(r, 136);
        v["filename"] = true;
        break;
    default:
        v["RetVal"] = r.i32(0);
        v["RetMsg"] = r.textField(4, 500);
        break;
    }
    out = v;
    return true;
}

int CParamRemoteTest::startTest(int testType, const Json::Value &json)
{
    using namespace remote_test_records;
    if (!context)
        return -1;
    const RemoteTestPlan plan = remote_test_plan(testType, json);
    if (plan.refused)
        return -1;
    RemoteTestRequest request;
    std::memset(&request, 0, sizeof request);
    if (plan.type != 0) {
        request.type = int16_t(plan.type);
        request.input = plan.input.empty() ? nullptr : plan.input.data();
        request.inputSize = int32_t(plan.input.size());
        request.user = this;
        request.callback = &remote_test_reply_callback;
        request.timeoutMs = plan.timeoutMs;
    }
    const uint64_t session = context->connection.handle;
    switch (plan.call) {
    case RemoteTestCall::Extended:
        exHandle = YdNetRemoteTestEx(session, &request);
        return 1;
    case RemoteTestCall::StopExtended:
        YdNetRemoteTestStopEx(session, exHandle, &request);
        return 1;
    case RemoteTestCall::Plain:
        break;
    }
    return YdNetRemoteTest(session, &request);
}

int CParamRemoteTest::onTestReply(int testType, const char *reply, int length)
{
    Json::Value v;
    if (!remote_test_reply_json(testType, reply, length, v))
        return 0;
    if (context)
        sdk_notify_param_json(context, testType, 7, v);
    return 1;
}

void remote_test_reply_callback(int testType, const char *reply, int length, void *user)
{
    if (!user)
        return;
    static_cast<CParamRemoteTest *>(user)->onTestReply(int(int16_t(testType)), reply, length);
}

} // namespace ydw
