#include "yddevsearch.h"
#include "thread_handover.h"

#include "devevents.h"
#include "sdk_facade.h"

#include <QCoreApplication>
#include <QSet>

#include <mutex>

namespace {

// The registry of live search objects and its lock. Never destroyed: SDK
// threads may call back while the program exits.
struct SearchRegistry {
    std::mutex lock; // standard: a contended QMutex is out of the thread sanitizer's sight
    QSet<const void *> live;
};

SearchRegistry &registry()
{
    static auto *r = new SearchRegistry;
    return *r;
}

} // namespace

searchBase::searchBase(const SearchParam &param)
    : QObject(nullptr), m_loginType(param.loginType), m_receiver(param.receiver), m_user(param.user),
      m_request(param.request)
{
}

void searchBase::postResult(const char *text)
{
    if (!m_receiver)
        return;
    zez::postEvent(m_receiver, new QDevDataEvent(DevEventType::LanSearchResult, text, m_user),
                                Qt::NormalEventPriority);
}

int ydDevSearch::startSearch(const char *request)
{
    return sdk_start_lan_search(loginType(), request, &yd_dev_search_callback, this);
}

int ydDevSearch::setNetworkInfo(const char *text)
{
    return sdk_set_device_network_info(loginType(), text);
}

int ydDevSearch::stopSearch()
{
    return sdk_stop_lan_search(loginType());
}

ydDevSearch *yd_dev_search_create(const SearchParam &param)
{
    auto *search = new ydDevSearch(param);
    {
        std::lock_guard<std::mutex> g(registry().lock);
        registry().live.insert(search);
    }
    // Unlocked: a search may call back before its start returns.
    search->startSearch(search->request().isNull() ? nullptr : search->request().constData());
    return search;
}

void yd_dev_search_destroy(ydDevSearch **holder)
{
    if (!holder || !*holder)
        return;
    ydDevSearch *search = *holder;
    {
        std::lock_guard<std::mutex> g(registry().lock);
        registry().live.remove(search);
    }
    // Unlocked: the ONVIF stop joins its search threads, which may be waiting
    // for the registry lock right now.
    search->stopSearch();
    // Results the search posted before it left the registry still wait in
    // the receiver's queue: they go with it, unseen. A receiver has one
    // search at a time, so what waits there is this search's.
    if (QObject *receiver = search->receiver())
        QCoreApplication::removePostedEvents(receiver, DevEventType::LanSearchResult);
    *holder = nullptr;
    delete search;
}

extern "C" void yd_dev_search_callback(const char *text, void *search)
{
    if (!search)
        return;
    std::lock_guard<std::mutex> g(registry().lock);
    if (registry().live.contains(search))
        static_cast<ydDevSearch *>(search)->postResult(text);
}

bool yd_dev_search_registered(const void *search)
{
    std::lock_guard<std::mutex> g(registry().lock);
    return registry().live.contains(search);
}
