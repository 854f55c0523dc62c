/*
 * Holds the one scenario the simulated calls share, and a queue whose single worker thread,
 * started by the first post, runs jobs in order until shutdown discards those still waiting.
 */
#include "dhsim_state.h"

namespace dhsim {

vendorsim::Scenario &scenario()
{
    static vendorsim::Scenario s;
    return s;
}

void Dispatcher::post(std::function<void()> job)
{
    std::lock_guard<std::mutex> g(lock_);
    if (stopping_)
        return;
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

void Dispatcher::shutdown()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // A job may itself call shutdown; joining its own thread would then fail.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Dispatcher::run()
{
    std::unique_lock<std::mutex> g(lock_);
    while (!stopping_) {
        if (jobs_.empty()) {
            wake_.wait(g);
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is open while a job runs, so the job can post another.
        g.unlock();
        job();
        g.lock();
    }
}

Json::Value call(const char *name)
{
    Json::Value v(Json::objectValue);
    v["call"] = name;
    return v;
}

} // namespace dhsim
