#include "parampageregistry.h"

#include "paramcodec.h"

#include "wrapper_context.h"
#include "ydjson.h"

#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int kNoPage = -11;
constexpr int kNoContext = -4;
constexpr int kBadJson = -3;
constexpr int kNoRoom = -6;
constexpr int kFailed = -1;
constexpr int kNoRight = -18;

// Reads "message" and "type" (missing: 0) and, for queries, "data"
// (missing: empty). A member of the wrong kind refuses the request.
bool readHeader(const char *text, ParamPageId &message, int32_t &type, std::string *data)
{
    Json::Value root;
    if (!text || !ydjson::parse_object(text, std::strlen(text), root))
        return false;
    message = 0;
    type = 0;
    if (ydjson::get_int(root, "message", message, kBadJson, "parameter request") != 0 ||
        ydjson::get_int(root, "type", type, kBadJson, "parameter request") != 0)
        return false;
    if (data && ydjson::get_string(root, "data", *data, kBadJson, "parameter request") != 0)
        return false;
    return true;
}

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The read a set relies on: the per-index read of its index, or a read of
// the whole page for every other type (per-index reads of the same device
// may follow it).
constexpr int32_t kWholePage = 1000;

// Which device context this is, also when a new one took a freed one's address.
uint64_t serialOf(void *context) { return static_cast<ydw::wrapper_device_context *>(context)->serial; }
int32_t wholeOrIndex(int32_t type) { return inRange(type, ParamIndexFirst, ParamIndexLast) ? type : kWholePage; }

// The page operation of a query type, or an empty function when nothing
// answers it.
std::function<std::string(CParamBase &)> queryOperation(int32_t type, const std::string &data)
{
    if (type == ParamQueryCurrent)
        return [](CParamBase &p) { return p.query(false); };
    if (type == ParamQueryWithData)
        return [data](CParamBase &p) { return p.queryWithData(data); };
    if (type == ParamQueryDefault)
        return [](CParamBase &p) { return p.query(true); };
    if (type == ParamQueryTemporary)
        return [](CParamBase &p) { return p.queryTemporary(); };
    if (type == ParamQueryExtra)
        return [](CParamBase &p) { return p.queryExtra(); };
    if (inRange(type, ParamQueryTypeFirst, ParamQueryTypeLast))
        return [type](CParamBase &p) { return p.queryType(type); };
    if (inRange(type, ParamIndexFirst, ParamIndexLast))
        return [type](CParamBase &p) { return p.queryIndex(type); };
    return {};
}

std::function<int32_t(CParamBase &)> setOperation(int32_t type, const std::string &data)
{
    if (type == ParamSet)
        return [data](CParamBase &p) { return p.set(data); };
    if (type == ParamSetExtra)
        return [data](CParamBase &p) { return p.setExtra(data); };
    if (type == ParamSetExtra2)
        return [data](CParamBase &p) { return p.setExtra2(data); };
    if (inRange(type, ParamIndexFirst, ParamIndexLast))
        return [type, data](CParamBase &p) { return p.setIndex(type, data); };
    return {};
}

} // namespace

ParamPageRegistry &ParamPageRegistry::instance()
{
    // Never destroyed: a caller still running on another thread at exit
    // must not meet a freed page.
    static ParamPageRegistry *registry = new ParamPageRegistry;
    return *registry;
}

namespace {

// Fills the registry's map; inserting never replaces a page.
class Filler : public ParamPageTable {
public:
    explicit Filler(std::map<ParamPageId, ParamPageRegistry::Slot> &pages) : m_pages(pages) {}
    void add(ParamPageId id, std::unique_ptr<CParamBase> page, SetRule rule) override
    {
        ParamPageRegistry::Slot slot;
        slot.page = std::move(page);
        slot.lock = std::make_unique<std::mutex>();
        slot.rule = rule;
        m_pages.emplace(id, std::move(slot));
    }
    using ParamPageTable::add;

private:
    std::map<ParamPageId, ParamPageRegistry::Slot> &m_pages;
};

} // namespace

void ParamPageRegistry::ensure()
{
    if (m_filled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> g(m_fillLock);
    if (m_filled.load(std::memory_order_relaxed))
        return;
    Filler table(m_pages);
    registerAlarmIoPages(table);
    registerLivePages(table);
    registerSchedulePages(table);
    registerAnalyticsPages(table);
    registerEncodePages(table);
    registerNetworkPages(table);
    registerSystemPages(table);
    m_filled.store(true, std::memory_order_release);
}

bool ParamPageRegistry::insert(ParamPageId id, std::unique_ptr<CParamBase> page, SetRule rule)
{
    std::lock_guard<std::mutex> g(m_fillLock);
    Slot slot;
    slot.page = std::move(page);
    slot.lock = std::make_unique<std::mutex>();
    slot.rule = rule;
    return m_pages.emplace(id, std::move(slot)).second;
}

std::vector<ParamPageId> ParamPageRegistry::ids() const
{
    std::vector<ParamPageId> out;
    for (const auto &p : m_pages)
        out.push_back(p.first);
    return out;
}

ParamPageRegistry::Slot *ParamPageRegistry::find(ParamPageId id)
{
    auto it = m_pages.find(id);
    return it == m_pages.end() ? nullptr : &it->second;
}

void param_registry_ensure()
{
    ParamPageRegistry::instance().ensure();
}

int param_query(void *context, const char *request, char *buffer, int size)
{
    param_registry_ensure();
    if (!context)
        return kNoContext;
    ParamPageId message;
    int32_t type;
    std::string data;
    if (!readHeader(request, message, type, &data))
        return kBadJson;
    ParamPageRegistry::Slot *slot = ParamPageRegistry::instance().find(message);
    if (!slot)
        return kNoPage;
    std::string reply = CParamBase::kErr;
    if (auto op = queryOperation(type, data)) {
        std::lock_guard<std::mutex> g(*slot->lock);
        slot->page->context = context;
        try {
            reply = op(*slot->page);
        } catch (const Json::Exception &e) {
            // A value of the wrong kind in the page's data: the page failed.
            ydjson::log_reason(std::string("parameter page ") + std::to_string(message) + ": " + e.what());
            reply = CParamBase::kErr;
        }
        // What a following set may write into: the records of this read,
        // or none after a failed one.
        const bool read = reply != CParamBase::kErr && reply != CParamBase::kNoRight;
        const int32_t readType = wholeOrIndex(type);
        // A per-index read refreshes the records of its channel in the
        // records of the whole read when it is of that read's device, and
        // leaves them alone when it is of another (the live view's colour
        // panel of another camera): the whole read still stands. A per-index
        // read of that device that failed may have refreshed a part.
        const bool ofWholeRead = slot->wholeContext == context && slot->wholeSerial == serialOf(context);
        if (readType == kWholePage || (!read && ofWholeRead)) {
            slot->wholeContext = read ? context : nullptr;
            slot->wholeSerial = read ? serialOf(context) : 0;
        }
        slot->readContext = read ? context : nullptr;
        slot->readSerial = read ? serialOf(context) : 0;
        slot->readType = read ? readType : -1;
    }
    if (reply == CParamBase::kErr)
        return kFailed;
    if (reply == CParamBase::kNoRight)
        return kNoRight;
    // One byte is always left for the NUL; a reply is never cut.
    if (reply.empty() || !buffer || size <= 0 || reply.size() >= size_t(size))
        return kNoRoom;
    std::memcpy(buffer, reply.data(), reply.size());
    buffer[reply.size()] = '\0';
    return 0;
}

int param_set(void *context, const char *header, const char *data)
{
    param_registry_ensure();
    ydw::note_set_refusal(std::string());
    if (!context)
        return kNoContext;
    ParamPageId message;
    int32_t type;
    if (!readHeader(header, message, type, nullptr))
        return kBadJson;
    ParamPageRegistry::Slot *slot = ParamPageRegistry::instance().find(message);
    if (!slot)
        return kNoPage;
    auto op = setOperation(type, data ? data : "");
    if (!op)
        return kFailed;
    int32_t result;
    {
        std::lock_guard<std::mutex> g(*slot->lock);
        // The page's cache holds another device's records (or none, or
        // another channel's): writing and sending them would change the
        // wrong device.
        const bool covered =
            wholeOrIndex(type) == kWholePage
                ? slot->wholeContext == context && slot->wholeSerial == serialOf(context)
                : slot->readContext == context && slot->readSerial == serialOf(context) && slot->readType == type;
        if (slot->rule == SetRule::AfterRead && !covered)
            return kFailed;
        slot->page->context = context;
        paramcodec::clearRefusal();
        try {
            result = op(*slot->page);
        } catch (const Json::Exception &e) {
            ydjson::log_reason(std::string("parameter page ") + std::to_string(message) + ": " + e.what());
            result = 0;
        }
    }
    // A value its field cannot hold failed the set before anything was
    // sent: the caller is told which one.
    const paramcodec::Refusal &refused = paramcodec::lastRefusal();
    if (result != 1 && !refused.key.empty()) {
        Json::StreamWriterBuilder compact;
        compact["indentation"] = "";
        ydw::note_set_refusal(Json::writeString(compact, paramcodec::refusalJson(refused)));
    }
    return result == 1 ? 0 : result == 2 ? kNoRight : kFailed;
}

int param_query_temp(void *context, const temporary_param_request *request)
{
    if (!context)
        return kNoContext;
    if (request)
        static_cast<ydw::wrapper_device_context *>(context)->query_temporary_param(*request);
    return 0;
}

void param_install()
{
    ydw::set_param_entries(&param_query, &param_set);
    ydw::set_param_temp_entry(&param_query_temp);
}
