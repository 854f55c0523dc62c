#include "devlog.h"

#include "paramrecord.h"
#include "ydjson.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// A device never answers more than this in one search; a block that claims
// more is refused rather than copied.
constexpr int64_t kMaxEntryBytes = 64 << 20;

enum class InfoKind { Text, Time, U32, U8, I8 };

struct InfoField {
    const char *key;
    int offset;
    InfoKind kind;
    int width; // texts: bytes of the field
};

// The type-specific part of an entry, by main type; main types without a
// row here carry only "MaxSize".
const std::vector<InfoField> &infoFields(int mainType)
{
    static const std::vector<InfoField> none;
    static const std::vector<InfoField> byType[] = {
        {{"UserName", 16, InfoKind::Text, 12}, {"TimeSrc", 28, InfoKind::Time, 8}, {"TimeDst", 36, InfoKind::Time, 8},
         {"IPaddr", 44, InfoKind::Text, 20}},
        {{"UserName", 16, InfoKind::Text, 16}, {"IPaddr", 32, InfoKind::Text, 32}},
        {{"ChnID", 16, InfoKind::U32, 4}, {"Record", 20, InfoKind::U8, 1}},
        {{"UserName", 16, InfoKind::Text, 12}, {"DstUser", 28, InfoKind::Text, 12}, {"IPaddr", 40, InfoKind::Text, 24}},
        {{"UserName", 16, InfoKind::Text, 16}, {"StartTime", 32, InfoKind::Time, 8}, {"EndTime", 40, InfoKind::Time, 8},
         {"IPaddr", 48, InfoKind::Text, 16}},
        {{"UserName", 16, InfoKind::Text, 12}, {"HddID", 28, InfoKind::U32, 4}, {"SeriorNo", 32, InfoKind::Text, 15},
         {"Result", 47, InfoKind::I8, 1}, {"IPaddr", 48, InfoKind::Text, 16}},
        {{"UserName", 16, InfoKind::Text, 16}, {"Record", 32, InfoKind::U8, 1}, {"IPaddr", 48, InfoKind::Text, 16}},
    };
    return mainType >= 0 && mainType < int(std::size(byType)) ? byType[mainType] : none;
}

std::string timeText(const unsigned char *p)
{
    LogTime t;
    std::memcpy(&t, p, sizeof t);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return out;
}

// Reads `key` of `data` into `out` (missing: 0); false for a value that is
// not a number or that the field cannot hold (a year 70000 would search
// another year).
template <class T>
bool take(const Json::Value &data, const char *key, T &out)
{
    int64_t n;
    if (!paramrec::intIn(data, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), n))
        return false;
    out = T(n);
    return true;
}

bool takeTime(const Json::Value &data, const char *suffix, LogTime &t)
{
    const std::string s(suffix);
    return take(data, ("year" + s).c_str(), t.year) && take(data, ("month" + s).c_str(), t.month) &&
           take(data, ("day" + s).c_str(), t.day) && take(data, ("hour" + s).c_str(), t.hour) &&
           take(data, ("minute" + s).c_str(), t.minute) && take(data, ("second" + s).c_str(), t.second);
}

} // namespace

bool Devlog::fillQuery(const Json::Value &data, LogQuery &out)
{
    out = LogQuery{};
    return takeTime(data, "1", out.start) && takeTime(data, "2", out.end) && take(data, "MainType", out.mainType) &&
           take(data, "SubType", out.subType);
}

Json::Value Devlog::entryJson(const unsigned char *entry, int32_t size)
{
    unsigned char e[kEntrySize] = {};
    std::memcpy(e, entry, size_t(std::clamp(size, 0, kEntrySize)));
    Json::Value o(Json::objectValue);
    o["time"] = timeText(e);
    o["Level"] = Json::UInt(e[8]);
    o["MainType"] = Json::UInt(e[9]);
    o["Operation"] = Json::UInt(e[12] | e[13] << 8);
    Json::Value info(Json::objectValue);
    for (const InfoField &f : infoFields(e[9])) {
        const unsigned char *p = e + f.offset;
        switch (f.kind) {
        case InfoKind::Text: info[f.key] = paramrec::text(p, 0, size_t(f.width)); break;
        case InfoKind::Time: info[f.key] = timeText(p); break;
        case InfoKind::U32: info[f.key] = Json::UInt(paramrec::get<uint32_t>(p, 0)); break;
        case InfoKind::U8: info[f.key] = Json::UInt(*p); break;
        case InfoKind::I8: info[f.key] = Json::Int(int8_t(*p)); break;
        }
    }
    info["MaxSize"] = paramrec::text(e, 16, kEntrySize - 16);
    o["LogInfo"] = info;
    return o;
}

std::string Devlog::answer(const char *entries, int32_t count, int32_t size)
{
    if (!entries || count <= 0 || size <= 0)
        return "suc";
    if (count > kMaxEntries) {
        ydjson::log_reason("device log: " + std::to_string(count) + " entries are more than an answer holds");
        return kErr;
    }
    Json::Value arr(Json::arrayValue);
    for (int32_t i = 0; i < count; ++i)
        arr.append(entryJson(reinterpret_cast<const unsigned char *>(entries) + int64_t(i) * size, size));
    Json::Value root(Json::objectValue);
    root["logArr"] = arr;
    return replyText(root);
}

void Devlog::onLog(const char *data, int32_t flag, void *user)
{
    if (!data || !flag || !user)
        return;
    auto *self = static_cast<Devlog *>(user);
    int32_t count, size;
    std::memcpy(&count, data, 4);
    std::memcpy(&size, data + 4, 4);
    self->m_entries.clear();
    self->m_count = 0;
    self->m_size = 0;
    self->m_delivered = true;
    if (count == 0)
        return; // a batch of no entries: found, but nothing in it
    if (count < 0 || size <= 0 || int64_t(count) * size > kMaxEntryBytes) {
        ydjson::log_reason("device log: refused a block of " + std::to_string(count) + " entries of " +
                           std::to_string(size) + " bytes");
        self->m_spoiled = true;
        return;
    }
    self->m_count = count;
    self->m_size = size;
    self->m_entries.assign(data + 8, data + 8 + int64_t(count) * size);
}

std::string Devlog::queryWithData(std::string data)
{
    Json::Value request;
    if (!ydjson::parse_object(data, request) || !fillQuery(request, m_query))
        return kErr;
    m_count = 0;
    m_size = 0;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_delivered = false;
    m_spoiled = false;
    LogQueryRequest search{&m_query, this, &Devlog::onLog};
    // A block that cannot be entries is a failed search, not an empty one.
    if (YdNetQueryLog(sessionHandle(), &search) == 0 || m_spoiled)
        return kErr;
    if (!m_delivered)
        return "suc";
    // A batch of no entries answers the answer object without "logArr".
    if (m_entries.empty())
        return replyText(Json::Value(Json::objectValue));
    return answer(m_entries.data(), m_count, m_size);
}
