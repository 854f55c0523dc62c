#include "parampageregistry.h"

#include "alarmencode.h"
#include "autoupgrade.h"
#include "defaultparam.h"
#include "devlog.h"
#include "switchset.h"
#include "useraf.h"
#include "mainencode.h"
#include "subencode.h"
#include "mobileencode.h"
#include "recconfig.h"
#include "recinfo.h"
#include "recplan.h"
#include "recplanipc.h"
#include "recplansmart.h"
#include "videoset.h"
#include "videocover.h"
#include "videoroi.h"
#include "videooutput.h"
#include "zerochannel.h"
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

void ParamPageRegistry::ensure()
{
    if (m_filled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> g(m_fillLock);
    if (m_filled.load(std::memory_order_relaxed))
        return;
    auto add = [this](ParamPageId id, std::unique_ptr<CParamBase> page) {
        m_pages.emplace(id, Slot{std::move(page), std::make_unique<std::mutex>()});
    };
    add(Defaultparam::kMessageId, std::make_unique<Defaultparam>());
    add(AutoUpgrade::kMessageId, std::make_unique<AutoUpgrade>());
    add(SwitchSet::kMessageId, std::make_unique<SwitchSet>());
    add(UserAF::kMessageId, std::make_unique<UserAF>());
    add(Devlog::kMessageId, std::make_unique<Devlog>());
    add(MainEncode::kMessageId, std::make_unique<MainEncode>());
    add(SubEncode::kMessageId, std::make_unique<SubEncode>());
    add(MobileEncode::kMessageId, std::make_unique<MobileEncode>());
    add(AlarmEncode::kMessageId, std::make_unique<AlarmEncode>());
    add(RecConfig::kMessageId, std::make_unique<RecConfig>());
    add(RecInfo::kMessageId, std::make_unique<RecInfo>());
    add(RecPlan::kMessageId, std::make_unique<RecPlan>());
    add(RecPlanIPC::kMessageId, std::make_unique<RecPlanIPC>());
    add(RecPlanSmart::kMessageId, std::make_unique<RecPlanSmart>());
    add(VideoSet::kMessageId, std::make_unique<VideoSet>());
    add(VideoCover::kMessageId, std::make_unique<VideoCover>());
    add(VideoRoi::kMessageId, std::make_unique<VideoRoi>());
    add(VideoOutput::kMessageId, std::make_unique<VideoOutput>());
    add(ZeroChannel::kMessageId, std::make_unique<ZeroChannel>());
    m_filled.store(true, std::memory_order_release);
}

bool ParamPageRegistry::insert(ParamPageId id, std::unique_ptr<CParamBase> page)
{
    std::lock_guard<std::mutex> g(m_fillLock);
    return m_pages.emplace(id, Slot{std::move(page), std::make_unique<std::mutex>()}).second;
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
        slot->page->context = context;
        try {
            result = op(*slot->page);
        } catch (const Json::Exception &e) {
            ydjson::log_reason(std::string("parameter page ") + std::to_string(message) + ": " + e.what());
            result = 0;
        }
    }
    return result == 1 ? 0 : result == 2 ? kNoRight : kFailed;
}

void param_install()
{
    ydw::set_param_entries(&param_query, &param_set);
}
