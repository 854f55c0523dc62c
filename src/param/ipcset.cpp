#include "ipcset.h"

#include "paramcodec.h"
#include "parampage.h"
#include "paramshared.h"
#include "wrapper_context.h"

#include <cstdio>

using namespace paramcodec;

namespace {

// ---- the channel record ----------------------------------------------------------------

constexpr uint32_t kChannelCodeOffset = 4, kAddressOffset = 8, kPortOffset = 12, kEnableOffset = 90;
constexpr uint32_t kMaskOffset = 284;

// What a render answers of each channel.
constexpr Field kChannelShown[] = {
    u8("IP0", 8), u8("IP1", 9), u8("IP2", 10), u8("IP3", 11),
    u32("Port", 12).shownUnsigned().port(),
    text("UserName", 16, 36),
    text("UserPW", 52, 36),
    u8("ChnNo", 88), u8("Protocol", 89), u8("Enable", 90), u8("ChnMax", 91),
    u8("IPChnStatus", 92), u8("Version", 93), u8("switchmode", 94),
    // The 64-bit device type as its two 32-bit halves.
    i32("u64devType_Low", 96).shownSigned(), i32("u64devType_High", 100).shownSigned(),
    text("macAddr", 104, 36), text("IpcName", 140, 36), text("DevType2", 176, 36),
    text("Manufacturer", 212, 36), text("SoftVersion", 248, 36),
    text("DevAlias", 288, 36), u8("AliasPos", 324), text("sIPAddr", 328, 64),
    array(u8("GateWay", 392), 4), array(u8("dns1", 396), 4), array(u8("dns2", 400), 4),
    u32("IEport", 404).shownUnsigned().port(),
    text("P2pUID", 410, 32),
    u8("poeflag", 442), u8("poePhyMode", 444),
    text("Ipv6Addr", 456, 64), u8("netMode", 520),
    text("MainStreamPath", 528, 120), text("SubStreamPath", 648, 120),
};
static_assert(fits(kChannelShown, IPCSet::kChannelSize), "IP channel record");

// What an add (set type 0) writes; "Enable" and the channel code are the
// page's own.
constexpr Field kChannelAdded[] = {
    u32("port", 12).conv(Conv::Unsigned).port(),
    text("username", 16, 36), text("password", 52, 36),
    u8("protocol", 89),
    u8("chnmax", 91).conv(Conv::Unsigned).optional(),
    u8("Version", 93).conv(Conv::Unsigned).optional(),
    text("mac", 104, 36).optional(), text("devtype", 176, 36).optional(),
    text("manufacturer", 212, 36).optional(), text("softversion", 248, 36).optional(),
    text("ip", 328, 64),
    u32("WebPort", 404).conv(Conv::Unsigned).optional().port(),
    u8("switchflag", 408).conv(Conv::Unsigned).optional(),
    u8("portnum", 409).conv(Conv::Unsigned).optional(),
    array(u8("MulChannel", 448), 8).optional(),
    text("Ipv6Addr", 456, 64).optional(),
    u8("netMode", 520).conv(Conv::Unsigned).optional(),
    text("MainStreamPath", 528, 120).optional(), text("SubStreamPath", 648, 120).optional(),
};
static_assert(fits(kChannelAdded, IPCSet::kChannelSize), "IP channel record");

// What a modify (set type 1) writes.
constexpr Field kChannelModified[] = {
    u32("port", 12).port(),
    text("username", 16, 36), text("password", 52, 36),
    u8("ChnNo", 88).optional(), u8("protocol", 89), u8("chnmax", 91).optional(),
    text("mac", 104, 36).optional(),
    u8("netmask_0", 284).conv(Conv::Unsigned), u8("netmask_1", 285).conv(Conv::Unsigned),
    u8("netmask_2", 286).conv(Conv::Unsigned), u8("netmask_3", 287).conv(Conv::Unsigned),
    text("devalias", 288, 36), u8("aliaspos", 324),
    text("ip", 328, 64),
    u8("poeflag", 442), u8("poePhyMode", 444),
    text("Ipv6Addr", 456, 64).optional(), u8("netMode", 520),
    text("MainStreamPath", 528, 120).optional(), text("SubStreamPath", 648, 120).optional(),
};
static_assert(fits(kChannelModified, IPCSet::kChannelSize), "IP channel record");

// Groups written only when the JSON carries the group's first key.
constexpr Field kAddedMask[] = {
    u8("mask_0", 284).conv(Conv::Unsigned), u8("mask_1", 285).conv(Conv::Unsigned),
    u8("mask_2", 286).conv(Conv::Unsigned), u8("mask_3", 287).conv(Conv::Unsigned),
};
constexpr Field kGateway[] = {
    u8("GateWay_0", 392).conv(Conv::Unsigned), u8("GateWay_1", 393).conv(Conv::Unsigned),
    u8("GateWay_2", 394).conv(Conv::Unsigned), u8("GateWay_3", 395).conv(Conv::Unsigned),
};
constexpr Field kDns1[] = {
    u8("Dns1_0", 396).conv(Conv::Unsigned), u8("Dns1_1", 397).conv(Conv::Unsigned),
    u8("Dns1_2", 398).conv(Conv::Unsigned), u8("Dns1_3", 399).conv(Conv::Unsigned),
};
constexpr Field kDns2[] = {
    u8("Dns2_0", 400).conv(Conv::Unsigned), u8("Dns2_1", 401).conv(Conv::Unsigned),
    u8("Dns2_2", 402).conv(Conv::Unsigned), u8("Dns2_3", 403).conv(Conv::Unsigned),
};
// The 64-bit device type, (hi << 32) + lo: its two little-endian halves.
constexpr Field kDeviceType[] = {
    u32("DevTypeULLlo", 96).conv(Conv::Unsigned), u32("DevTypeULLhi", 100).conv(Conv::Unsigned),
};
static_assert(fits(kDeviceType, IPCSet::kChannelSize), "IP channel record");

// ---- the found camera ----------------------------------------------------------------------

constexpr uint32_t kFoundAddress = 4, kFoundPort = 24, kFoundKind = 32;
constexpr Field kFoundShown[] = {
    array(u8("Netmask", 8), 4),
    u8("Netmask_0", 8), u8("Netmask_1", 9), u8("Netmask_2", 10), u8("Netmask_3", 11),
    array(u8("GateWay", 12), 4),
    u8("GateWay_0", 12), u8("GateWay_1", 13), u8("GateWay_2", 14), u8("GateWay_3", 15),
    array(u8("Dns1", 16), 4),
    u8("Dns1_0", 16), u8("Dns1_1", 17), u8("Dns1_2", 18), u8("Dns1_3", 19),
    array(u8("Dns2", 20), 4),
    u8("Dns2_0", 20), u8("Dns2_1", 21), u8("Dns2_2", 22), u8("Dns2_3", 23),
    u32("port", 24).shownUnsigned().port(), u32("WebPort", 28).shownUnsigned().port(),
    text("UserName", 40, 36), text("UserPW", 76, 36),
    u8("Protocol", 148), u8("chnmax", 149), u8("Version", 150), u8("switchmode", 151),
    text("MacAddr", 152, 36),
    u8("switchflag", 188), u8("portnum", 189), u8("NetWorekMode", 191),
    i32("DevTypeULLlo", 192).shownSigned(), i32("DevTypeULLhi", 196).shownSigned(),
    text("hardware", 200, 36), text("softversion", 236, 36), text("devtype", 272, 24),
    text("manufacturer", 296, 36),
    array(u8("MulChannel", 336), 8),
    text("Ipv6Addr", 344, 64),
};
static_assert(fits(kFoundShown, IPCSet::kSearchSize), "found camera record");

// ---- the network settings of a camera -----------------------------------------------------------

constexpr Field kNetwork[] = {
    u32("ChannelMask", 4).conv(Conv::Unsigned),
    // (high << 32) + low: the two little-endian halves of the 64-bit word.
    u32("DevTypeULL_Low", 8).conv(Conv::Unsigned), u32("DevTypeULL_High", 12).conv(Conv::Unsigned),
    u32("httpPort", 16).conv(Conv::Unsigned).port(), u32("mediaPort", 20).conv(Conv::Unsigned).port(),
    u32("Protocol", 24).conv(Conv::Unsigned),
    u8("Version", 28).conv(Conv::Unsigned), u8("netMode", 29).conv(Conv::Unsigned),
    text("DevType", 60, 64), text("Manufacturer", 124, 64), text("DevVersion", 188, 64),
    // Addresses: four bytes at the start of a 64-byte slot each.
    array(u8("oldIPAddr", 252), 4).conv(Conv::Unsigned),
    array(u8("ipaddr", 316), 4).conv(Conv::Unsigned),
    array(u8("submask", 380), 4).conv(Conv::Unsigned),
    array(u8("gateway", 444), 4).conv(Conv::Unsigned),
    text("macaddr", 508, 64),
    array(u8("dns1", 572), 4).conv(Conv::Unsigned),
    array(u8("dns2", 636), 4).conv(Conv::Unsigned),
    text("UserName", 700, 32), text("Password", 732, 32),
    text("Ipv6Addr", 764, 64).optional(),
};
static_assert(fits(kNetwork, IPCSet::kNetworkSize), "camera network record");

// ---- helpers ----------------------------------------------------------------------------------

constexpr size_t kNvrMarkLength = 3; // found recorders are named "NVR..." at offset 32

std::string dotted(const unsigned char *b)
{
    char s[20];
    std::snprintf(s, sizeof s, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return s;
}

std::string addressKey(const unsigned char *address, uint32_t port)
{
    return dotted(address) + ":" + std::to_string(port);
}

uint32_t word(const unsigned char *record, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}
void putWord(unsigned char *record, size_t offset, uint32_t v) { std::memcpy(record + offset, &v, sizeof v); }
void putSize(unsigned char *record, size_t offset, int32_t v) { std::memcpy(record + offset, &v, sizeof v); }

bool present(const Json::Value &obj, const char *key)
{
    return obj.isObject() && obj.isMember(key) && !obj[key].isNull();
}


// An index the data names ("boundchannel", "deleteindex"): a whole number
// naming one of `count` cached records, else false.
bool indexOf(const Json::Value &obj, const char *key, size_t count, size_t &out)
{
    int64_t n = 0;
    if (!obj.isObject() || !convert(obj.isMember(key) ? &obj[key] : nullptr, Conv::Integer, n))
        return false;
    if (n < 0 || uint64_t(n) >= count)
        return false;
    out = size_t(n);
    return true;
}

// Writes `table` into `record` when `obj` carries `key` (not null).
bool writeWhen(const Json::Value &obj, const char *key, const Table &table, IPCSet::ChannelRecord &record)
{
    return !present(obj, key) || write(table, obj, record.data(), record.size());
}

} // namespace

void IPCSet::onChannel(const void *record, void *user)
{
    auto *self = static_cast<IPCSet *>(user);
    if (self->m_channels.size() >= parampage::kMaxElements)
        return; // more than a recorder's channels: dropped, never stored
    ChannelRecord r;
    std::memcpy(r.data(), record, kChannelSize);
    self->m_channels.push_back(r);
}

void IPCSet::onFound(const void *record, void *user)
{
    auto *self = static_cast<IPCSet *>(user);
    if (self->m_found.size() >= parampage::kMaxElements)
        return;
    SearchRecord r;
    std::memcpy(r.data(), record, kSearchSize);
    self->m_found.push_back(r);
}

int64_t IPCSet::serialOf(const void *context)
{
    return context ? int64_t(static_cast<const ydw::wrapper_device_context *>(context)->serial) : -1;
}

bool IPCSet::readForThisDevice() const
{
    return m_readSerial >= 0 && m_readContext == context && m_readSerial == serialOf(context);
}

bool IPCSet::askedByThisDevice() const
{
    return m_askedSerial >= 0 && m_askedContext == context && m_askedSerial == serialOf(context);
}

std::string IPCSet::query(bool)
{
    m_channels.clear();
    m_added.clear();
    m_readSerial = -1;
    m_readContext = nullptr;
    m_askedSerial = serialOf(context);
    m_askedContext = context;
    const ChannelMask mask = paramshared::allChannels();
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = &mask;
    r.ElementSize = kChannelSize;
    r.ElementCallback = &IPCSet::onChannel;
    r.User = this;
    const int result = YdNetQueryParam(sessionHandle(), &r);
    if (result == 2) {
        m_channels.clear();
        return kNoRight;
    }
    if (result == 0) {
        m_channels.clear();
        m_answer = kErr;
        return kErr;
    }
    m_readSerial = serialOf(context);
    m_readContext = context;
    return queryExtra();
}

std::string IPCSet::queryExtra()
{
    // Another recorder's channels (their cameras' passwords among them) are
    // never its answer; before any read, or after this recorder's failed
    // one, the list is empty.
    if (m_askedSerial >= 0 && !askedByThisDevice())
        return kErr;
    m_added.clear();
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const ChannelRecord &rec = m_channels[i];
        json = Json::Value(Json::objectValue);
        json["ch"] = Json::Int(i);
        render(kChannelShown, rec.data(), rec.size(), json);
        json["mask"] = dotted(rec.data() + kMaskOffset);
        list.append(json);
        if (rec[kEnableOffset] != 0)
            m_added.emplace(addressKey(rec.data() + kAddressOffset, word(rec.data(), kPortOffset)), 1);
    }
    m_answer = replyText(list);
    return m_answer;
}

std::string IPCSet::queryTemporary()
{
    m_found.clear();
    // The search takes the user key of the login as its 4-byte input block
    // and hands every found camera to the callback.
    const uint32_t userKey = parampage::deviceFields(context).userKey;
    TemporaryParamRequest r{};
    r.ParamType = kSearchParamType;
    r.Input = &userKey;
    r.InputSize = sizeof userKey;
    r.RecordSize = kSearchSize;
    r.Callback = &IPCSet::onFound;
    r.User = this;
    if (YdNetQueryTemporaryParam(sessionHandle(), &r) == 0) {
        m_found.clear();
        m_answer = kErr;
        return kErr;
    }
    Json::Value list(Json::arrayValue);
    // A recorder that found nothing answers one record of zeros.
    if (m_found.size() == 1 && m_found[0][kFoundAddress] == 0)
        return replyText(list);
    for (const SearchRecord &rec : m_found) {
        const std::string key = addressKey(rec.data() + kFoundAddress, word(rec.data(), kFoundPort));
        // The added cameras are those of this recorder's list only.
        const bool added = readForThisDevice() && m_added.count(key);
        if (added || std::memcmp(rec.data() + kFoundKind, "NVR", kNvrMarkLength) == 0)
            continue;
        json = Json::Value(Json::objectValue);
        json["IPAddr"] = dotted(rec.data() + kFoundAddress);
        render(kFoundShown, rec.data(), rec.size(), json);
        list.append(json);
    }
    return replyText(list);
}

int32_t IPCSet::send(int32_t paramType, const void *records, size_t count)
{
    return parampage::sendArray(sessionHandle(), paramType, const_cast<void *>(records), int64_t(count));
}

int32_t IPCSet::set(std::string data)
{
    Json::Value v;
    if (!parampage::parseSetData(data, v) || !v.isObject())
        return 0;
    int64_t type = -1;
    if (!convert(v.isMember("type") ? &v["type"] : nullptr, Conv::Integer, type))
        return 0;
    const Json::Value &body = v["data"];
    switch (type) {
    case 0:
        return addChannels(body);
    case 1:
        return modifyChannel(body);
    case 2:
        return deleteChannels(body);
    case 3:
        return setNetwork(body);
    default:
        return 0;
    }
}

int32_t IPCSet::addChannels(const Json::Value &list)
{
    if (!readForThisDevice() || !list.isArray() || list.empty() || list.size() > m_channels.size())
        return 0;
    // Every object is checked before a cached record changes.
    std::vector<ChannelRecord> cache = m_channels;
    std::vector<ChannelRecord> sent;
    for (const Json::Value &obj : list) {
        size_t n;
        if (!indexOf(obj, "boundchannel", cache.size(), n))
            return 0;
        ChannelRecord rec = cache[n];
        if (!write(kChannelAdded, obj, rec.data(), rec.size()) || !writeWhen(obj, "Netmask_0", kAddedMask, rec) ||
            !writeWhen(obj, "GateWay_0", kGateway, rec) || !writeWhen(obj, "Dns1_0", kDns1, rec) ||
            !writeWhen(obj, "Dns2_0", kDns2, rec))
            return 0;
        if (present(obj, "DevTypeULLlo") && present(obj, "DevTypeULLhi") && !write(kDeviceType, obj, rec.data(), rec.size()))
            return 0;
        int64_t enable = 1;
        if (present(obj, "Enable") && (!convert(&obj["Enable"], Conv::Integer, enable) || !inFieldRange("Enable", enable, 0, 255)))
            return 0;
        rec[kEnableOffset] = uint8_t(enable);
        putWord(rec.data(), kChannelCodeOffset, paramshared::channelWord(int32_t(n)));
        putSize(rec.data(), 0, kChannelSize);
        cache[n] = rec;
        sent.push_back(rec);
    }
    m_channels = cache;
    return send(kParamType, sent.data(), sent.size());
}

int32_t IPCSet::modifyChannel(const Json::Value &obj)
{
    size_t n;
    if (!readForThisDevice() || !obj.isObject() || !indexOf(obj, "boundchannel", m_channels.size(), n))
        return 0;
    ChannelRecord rec = m_channels[n];
    if (!write(kChannelModified, obj, rec.data(), rec.size()) || !writeWhen(obj, "GateWay_0", kGateway, rec))
        return 0;
    putWord(rec.data(), kChannelCodeOffset, paramshared::channelWord(int32_t(n)));
    putSize(rec.data(), 0, kChannelSize);
    m_channels[n] = rec;
    return send(kParamType, m_channels[n].data(), 1);
}

int32_t IPCSet::deleteChannels(const Json::Value &list)
{
    if (!readForThisDevice() || !list.isArray())
        return 0;
    std::vector<ChannelRecord> cache = m_channels;
    std::vector<ChannelRecord> sent;
    for (Json::ArrayIndex i = 0; i < list.size() && i < cache.size(); ++i) {
        size_t n;
        if (!indexOf(list[i], "deleteindex", cache.size(), n))
            return 0;
        cache[n][kEnableOffset] = 0;
        // The records go out at the size their first word gives: the
        // device's word may be any number.
        putSize(cache[n].data(), 0, kChannelSize);
        sent.push_back(cache[n]);
    }
    if (sent.empty())
        return 0;
    m_channels = cache;
    return send(kParamType, sent.data(), sent.size());
}

int32_t IPCSet::setNetwork(const Json::Value &obj)
{
    if (!obj.isObject())
        return 0;
    NetworkRecord rec{};
    putSize(rec.data(), 0, kNetworkSize);
    if (!write(kNetwork, obj, rec.data(), rec.size()))
        return 0;
    m_network = rec;
    return send(kNetworkParamType, m_network.data(), 1);
}
