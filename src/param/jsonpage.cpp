#include "jsonpage.h"

#include "ydjson.h"
#include "ydnet.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// What the SDK's thread hands back; shared so that a late answer after the
// time-out finds it alive.
struct Answer {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::string text;
};

void onAnswer(const char *data, unsigned length, void *user)
{
    auto *holder = static_cast<std::shared_ptr<Answer> *>(user);
    std::shared_ptr<Answer> a = *holder;
    std::lock_guard<std::mutex> g(a->mu);
    if (a->done)
        return;
    a->text.assign(data ? data : "", data ? length : 0);
    a->done = true;
    a->cv.notify_all();
}
} // namespace

std::string JsonPage::queryWithData(std::string data)
{
    Json::Value v;
    if (data.empty() || !ydjson::parse_object(data, v))
        return kErr;
    const uint64_t handle = sessionHandle();
    if (!handle)
        return kErr;
    auto answer = std::make_shared<Answer>();
    auto *holder = new std::shared_ptr<Answer>(answer);
    YdNetAsyncParamRecord rec{};
    rec.command = kMessageId;
    rec.json = data.c_str();
    rec.jsonLength = int32_t(data.size());
    rec.callback = &onAnswer;
    rec.user = holder;
    const uint32_t request = YdNetAsyncStartQueryParamJson(handle, &rec);
    if (!request) {
        delete holder;
        return kErr;
    }
    std::string text;
    {
        std::unique_lock<std::mutex> g(answer->mu);
        answer->cv.wait_for(g, std::chrono::milliseconds(kAnswerTimeoutMs), [&] { return answer->done; });
        answer->done = true; // later answers are dropped
        text = answer->text;
    }
    // Once stopped, the request's callback is not called again.
    YdNetAsyncStopQueryParamJson(handle, request);
    delete holder;
    return text.empty() ? std::string(kErr) : text;
}
