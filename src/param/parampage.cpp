#include "parampage.h"

#include "wrapper_context.h"
#include "ydjson.h"

#include <cstring>
#include <mutex>

namespace parampage {

namespace {

// Offsets of the login record (the device information record of the
// connection).
constexpr size_t kDeviceTypeAt = 0;
constexpr size_t kUserKey = 160;
constexpr size_t kVideoFormat = 167;
constexpr size_t kAlarmOutNum = 169;
constexpr size_t kUiType = 234;
constexpr size_t kAnalogChNum = 245;
constexpr size_t kControlBit = 464;

} // namespace

uint64_t contextSerial(const void *context)
{
    return context ? static_cast<const ydw::wrapper_device_context *>(context)->serial : 0;
}

DeviceFields deviceFields(const void *context)
{
    DeviceFields f;
    if (!context)
        return f;
    auto *ctx = static_cast<ydw::wrapper_device_context *>(const_cast<void *>(context));
    auto &c = ctx->connection;
    f.session = c.handle;
    std::lock_guard<std::mutex> g(c.info_lock);
    const unsigned char *r = c.device_info.data();
    uint64_t type;
    std::memcpy(&type, r + kDeviceTypeAt, 8);
    f.deviceKind = int(type >> 40 & 0xF);
    f.alarmOutCount = r[kAlarmOutNum];
    f.analogChannelCount = r[kAnalogChNum];
    f.uiType = r[kUiType];
    std::memcpy(&f.userKey, r + kUserKey, 4);
    std::memcpy(&f.abilityFlags, r + kControlBit, 4);
    f.tvSystem = r[kVideoFormat];
    return f;
}

std::string loginPassword(const void *context)
{
    return context ? static_cast<const ydw::wrapper_device_context *>(context)->password : std::string();
}

// ---- the cache -------------------------------------------------------------------

void RecordCache::append(const void *record)
{
    if (!record || count() >= kMaxElements)
        return;
    const auto *p = static_cast<const uint8_t *>(record);
    m_bytes.insert(m_bytes.end(), p, p + m_size);
}

void RecordCache::stampSizes(int32_t sizeWord)
{
    if (m_size < 4)
        return;
    for (size_t i = 0; i < count(); ++i)
        std::memcpy(at(i), &sizeWord, 4);
}

void RecordCache::onElement(const void *record, void *user)
{
    static_cast<RecordCache *>(user)->append(record);
}

// ---- calls --------------------------------------------------------------------------

namespace {

struct HeadTarget {
    void *head;
    size_t size;
};

void onHead(const void *record, void *user)
{
    auto *t = static_cast<HeadTarget *>(user);
    if (record && t->head)
        std::memcpy(t->head, record, t->size);
}

// The head and the elements share the request's one user pointer.
struct Targets {
    HeadTarget head;
    RecordCache *elements;
};

void onHeadOf(const void *record, void *user) { onHead(record, &static_cast<Targets *>(user)->head); }
void onElementOf(const void *record, void *user)
{
    if (auto *c = static_cast<Targets *>(user)->elements)
        c->append(record);
}

} // namespace

int queryCallback(uint64_t session, bool defaults, const CallbackQuery &q)
{
    Targets targets{{q.head, q.headSize}, q.elements};
    ParamRequest r{};
    r.ParamType = q.paramType;
    r.SubType = q.subType;
    r.Input = q.input;
    if (q.head && q.headSize > 0) {
        r.HeadSize = int64_t(q.headSize);
        r.HeadCallback = &onHeadOf;
    }
    if (q.elements) {
        r.ElementSize = int64_t(q.elements->recordSize());
        r.ElementCallback = &onElementOf;
    }
    r.User = &targets;
    return defaults ? YdNetQueryDefaultParam(session, &r, YDNET_DEFAULT_PARAM_CODE) : YdNetQueryParam(session, &r);
}

int queryBuffer(uint64_t session, bool defaults, int32_t paramType, void *record, int32_t size, const void *input)
{
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = input;
    r.Data = record;
    r.Count = size;
    return defaults ? YdNetQueryDefaultParamEx(session, &r, YDNET_DEFAULT_PARAM_CODE) : YdNetQueryParamEx(session, &r);
}

int queryArray(uint64_t session, bool defaults, int32_t paramType, void *records, int32_t recordSize, int32_t count)
{
    ParamRequest r{};
    r.ParamType = paramType;
    r.Records = records;
    r.RecordSize = recordSize;
    r.RecordCount = count;
    return defaults ? YdNetQueryDefaultParamEx(session, &r, YDNET_DEFAULT_PARAM_CODE) : YdNetQueryParamEx(session, &r);
}

namespace {

struct ChannelTarget {
    void *record;
    size_t size;
    bool filled;
};

void onChannelRecord(const void *record, void *user)
{
    auto *t = static_cast<ChannelTarget *>(user);
    if (record && !t->filled) {
        std::memcpy(t->record, record, t->size);
        t->filled = true; // a device that sends more keeps its first
    }
}

bool channelIndex(int32_t index) { return index >= 0 && index <= 254; }

} // namespace

int queryChannel(uint64_t session, bool defaults, int32_t paramType, int32_t index, void *record, size_t size)
{
    if (!record || size == 0)
        return 0;
    std::memset(record, 0, size);
    if (!channelIndex(index))
        return 0;
    const ChannelMask mask = paramshared::channelMask(index);
    ChannelTarget target{record, size, false};
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = &mask;
    r.ElementSize = int64_t(size);
    r.ElementCallback = &onChannelRecord;
    r.User = &target;
    return defaults ? YdNetQueryDefaultParam(session, &r, YDNET_DEFAULT_PARAM_CODE) : YdNetQueryParam(session, &r);
}

int32_t sendChannel(uint64_t session, int32_t paramType, int32_t index, void *record, size_t size)
{
    if (!record || size < 8 || !channelIndex(index))
        return 0;
    const int32_t sizeWord = int32_t(size);
    const uint32_t word = paramshared::channelWord(index);
    std::memcpy(record, &sizeWord, 4);
    std::memcpy(static_cast<uint8_t *>(record) + paramshared::kChannelWordOffset, &word, 4);
    return sendArray(session, paramType, record, 1);
}

std::string queryAnswer(int sdkResult, NoRight noRight)
{
    if (sdkResult == 0)
        return CParamBase::kErr;
    if (sdkResult == 2 && noRight == NoRight::Reported)
        return CParamBase::kNoRight;
    return std::string();
}

int32_t setAnswer(int sdkResult)
{
    return sdkResult == 0 ? 0 : sdkResult == 2 ? 2 : 1;
}

int32_t sendArray(uint64_t session, int32_t paramType, void *records, int64_t count, const void *input)
{
    if (!records || count <= 0)
        return 0;
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = input;
    r.Data = records;
    r.Count = count;
    return setAnswer(YdNetSetParam(session, &r));
}

int32_t sendCache(uint64_t session, int32_t paramType, RecordCache &cache, const void *input)
{
    return sendArray(session, paramType, cache.data(), int64_t(cache.count()), input);
}

int32_t sendSingle(uint64_t session, int32_t paramType, const void *record)
{
    if (!record)
        return 0;
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = record;
    return setAnswer(YdNetSetParam(session, &r));
}

int32_t sendSingle(uint64_t session, int32_t paramType, void *record, size_t size)
{
    if (!record || size < 4)
        return 0;
    const int32_t sizeWord = int32_t(size);
    std::memcpy(record, &sizeWord, 4);
    return sendSingle(session, paramType, static_cast<const void *>(record));
}

bool parseSetData(const std::string &data, Json::Value &out)
{
    return data != "null" && ydjson::parse(data, out);
}

// ---- the ordinary page -----------------------------------------------------------

RecordArrayPage::RecordArrayPage(const Layout &layout) : m_layout(layout), m_cache(layout.recordSize) {}

int32_t RecordArrayPage::paramType() const
{
    if (m_layout.ipcParamType != 0 && deviceFields(context).deviceKind == kDeviceKindIpc)
        return m_layout.ipcParamType;
    return m_layout.paramType;
}

std::string RecordArrayPage::query(bool defaults)
{
    m_cache.clear();
    const ChannelMask all = paramshared::allChannels();
    CallbackQuery q;
    q.paramType = paramType();
    q.input = &all;
    q.elements = &m_cache;
    const bool askDefaults = defaults && !m_layout.defaultsReadCurrent;
    const std::string failed = queryAnswer(queryCallback(deviceFields(context).session, askDefaults, q), askDefaults);
    if (!failed.empty())
        return failed;
    return renderCache();
}

std::string RecordArrayPage::renderCache()
{
    for (size_t i = 0; i < m_cache.count(); ++i)
        if (!recordSound(m_cache.at(i))) {
            m_cache.clear();
            return kErr;
        }
    const paramcodec::Limits limits = renderLimits();
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        json = Json::Value(Json::objectValue);
        if (m_layout.renderChannel)
            json["ch"] = Json::UInt(i);
        paramcodec::render(m_layout.table, m_cache.at(i), m_cache.recordSize(), json, limits);
        renderMore(i, m_cache.at(i), json);
        arr.append(json);
    }
    return replyText(arr);
}

int32_t RecordArrayPage::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || m_cache.empty() || v.size() > m_cache.count())
        return 0;
    RecordCache written = m_cache;
    const paramcodec::Limits limits = writeLimits();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        if (!paramcodec::write(m_layout.table, v[j], written.at(j), written.recordSize(), limits) ||
            !writeMore(j, v[j], written.at(j)))
            return 0;
    }
    // The SDK walks the array by the first record's size word, whatever the
    // device left in it.
    written.stampSizes(int32_t(m_layout.recordSize));
    m_cache = written;
    return sendCache(deviceFields(context).session, paramType(), m_cache);
}

} // namespace parampage
